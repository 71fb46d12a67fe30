// Remote configuration: what the backend's app_config rows turn into, and how
// values of unknown keys or wrong types are taken (ignored, defaults).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/providers/shared_providers.h"
#include "core/repos/app_config_provider.h"
#include "core/repos/app_config_repo.h"
#include "features/common/account/update_notices.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/log_lines.h"

namespace qirvane {
namespace {

using Json = Payload::Json;

Payload row(const char* key, const char* valueJson) {
  Payload p;
  p.json()["key"] = key;
  p.json()["value"] = Json::parse(valueJson);
  return p;
}

class AppConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfigRepo::setInstalledVersion("1.2.3");
    AppConfigRepo(nullptr).applyRows({row("features", "{}"), row("auth", "{}")});
  }
  test::FakeBackendClient backend;
  AppConfigRepo repo{&backend};
};

// Signed out, a backend that keeps its settings for signed-in users refuses the read:
// a healthy start, which logs nothing; any other failure, or that refusal with a session,
// is logged.
TEST_F(AppConfigTest, ARefusalBeforeSignInIsNoLogLine) {
  const struct {
    const char* name;
    const char* failure;
    bool signedIn;
    bool logged;
  } cases[] = {{"SignedOutNoSession", "401", false, false},
               {"SignedInNoSession", "401", true, true},
               {"SignedOutServerDown", "503", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeBackendClient client;
    if (c.signedIn) {
      BackendSession s;
      s.user.id = QStringLiteral("u1");
      s.accessToken = QStringLiteral("t");
      client.restoreSession(s);
    }
    AppConfigRepo config(&client);
    client.failNext(QString::fromLatin1(c.failure));
    test::LogLines log;
    test::await(config.refresh());
    EXPECT_EQ(log.contains(QStringLiteral("refresh skipped")), c.logged) << log.joined().toStdString();
  }
}

// The support number the start-up refresh read stays with the boot: the support action
// reads it from the same place later, with no connection.
TEST_F(AppConfigTest, TheBootKeepsTheSupportNumberBetweenReads) {
  backend.table("app_config") = {row("support", R"({"whatsapp":"0300 1234567"})")};
  setBackendClient(&backend);
  ProviderContainer boot;
  test::await(boot.read(appConfigRepoProvider)->refresh());
  backend.table("app_config").clear();  // offline from now on: nothing more to read
  EXPECT_EQ(boot.read(appConfigRepoProvider)->supportWhatsapp, "0300 1234567");
  ProviderContainer next;  // another boot starts from the built-in values
  EXPECT_EQ(next.read(appConfigRepoProvider)->supportWhatsapp, "");
  setBackendClient(nullptr);
}

TEST_F(AppConfigTest, RefreshAppliesRowsAndToleratesWrongTypes) {
  auto& rows = backend.table("app_config");
  rows = {row("features", R"({"wallets":"no","expenses":false,"surprise":[1,2]})"),
          row("pdf_footer", R"({"enabled":"false","title":"   ","tagline":7,"download_url":"shop.example"})"),
          row("support", R"({"whatsapp":" 0300 ","email":"  "})"),
          row("auth", R"({"apple_web_enabled":"true"})"),
          row("app_versions", R"({"latest_macos_version":2,"download_macos_url":["x"]})"),
          row("referral", R"({"code_window_days":"30","banner":"soon","inviter_roles":{"customer":true}})"),
          row("zakat", R"([1])"),
          row("unknown_area", R"({"anything":{"deep":null}})")};
  Payload oddKey;
  oddKey.json()["key"] = 5;
  oddKey.json()["value"] = Json::object();
  rows.append(oddKey);
  test::await(repo.refresh());
  const auto& n = AppConfigRepo::notifiers();
  EXPECT_TRUE(n.walletsEnabled.value());
  EXPECT_FALSE(n.expensesEnabled.value());
  EXPECT_TRUE(n.suppliersEnabled.value());
  EXPECT_TRUE(repo.footer.enabled);
  EXPECT_EQ(repo.footer.title, "");
  EXPECT_EQ(repo.footer.tagline, "");
  EXPECT_EQ(repo.footer.appDownloadLink(), "https://shop.example");
  EXPECT_EQ(repo.supportWhatsapp, "0300");
  EXPECT_EQ(repo.supportEmail, AppConfigRepo::kSupportEmail);
  EXPECT_FALSE(n.appleWebEnabled.value());
  EXPECT_FALSE(n.desktopUpdate.value());
  EXPECT_EQ(n.referralWindowDays.value(), 30);
  EXPECT_EQ(n.referralBannerMinDays.value(), 4);
  EXPECT_TRUE(n.referralInviterCustomer.value());

  // A failed read changes nothing.
  rows = {row("features", R"({"expenses":true})")};
  backend.failNext("network");
  test::await(repo.refresh());
  EXPECT_FALSE(n.expensesEnabled.value());
  // A support row without "whatsapp" clears the number.
  test::await(repo.refresh());
  EXPECT_TRUE(n.expensesEnabled.value());
  repo.applyRows({row("support", R"({"email":" help@x.pk "})")});
  EXPECT_EQ(repo.supportWhatsapp, "");
  EXPECT_EQ(repo.supportEmail, "help@x.pk");
}

TEST_F(AppConfigTest, ReferralNumbersAndDefaults) {
  struct Case {
    const char* json;
    qint64 expected;
  };
  const Case window[] = {{"0", 7}, {"365", 365}, {"366", 7}, {"\"30\"", 30}, {"12.9", 12}, {"null", 7}, {"\"x\"", 7}};
  for (const auto& c : window) {
    AppConfigRepo::applyReferralConfig(Json::parse(std::string(R"({"code_window_days":)") + c.json + "}"));
    EXPECT_EQ(AppConfigRepo::notifiers().referralWindowDays.value(), c.expected) << c.json;
  }
  AppConfigRepo::applyReferralConfig(Json::parse(R"({"banner":{"min_days":0,"repeat_days":0}})"));
  EXPECT_EQ(AppConfigRepo::notifiers().referralBannerMinDays.value(), 0);
  EXPECT_EQ(AppConfigRepo::notifiers().referralBannerRepeatDays.value(), 15);
  AppConfigRepo::applyReferralConfig(Json::parse(R"({"banner":{"min_days":-2000000000}})"));
  EXPECT_EQ(AppConfigRepo::notifiers().referralBannerMinDays.value(), 1'000'000'000);
  // A referral value that is a list is skipped, so the defaults apply.
  repo.applyRows({row("referral", R"({"enabled":{"android":true}})")});
  EXPECT_TRUE(AppConfigRepo::notifiers().referralAndroid.value());
  repo.applyRows({row("referral", "[1]")});
  EXPECT_FALSE(AppConfigRepo::notifiers().referralAndroid.value());
  EXPECT_EQ(AppConfigRepo::notifiers().referralWindowDays.value(), 7);
}

TEST_F(AppConfigTest, VersionsAndDesktopUpdate) {
  EXPECT_TRUE(AppConfigRepo::isNewerVersion("1.10.0", "1.9.9"));
  EXPECT_FALSE(AppConfigRepo::isNewerVersion("2.0", "2.0.0"));
  EXPECT_TRUE(AppConfigRepo::isNewerVersion("1.2.3+45", "1.2.3+44"));
  EXPECT_FALSE(AppConfigRepo::isNewerVersion("1.3.0-beta", "1.3.0"));
  repo.applyDesktopUpdate(Json::parse(R"({"latest_macos_version":"1.3.0","download_macos_url":""})"));
  EXPECT_FALSE(AppConfigRepo::notifiers().desktopUpdate.value());
  repo.applyDesktopUpdate(Json::parse(R"({"latest_macos_version":" 1.3.0 ","download_macos_url":"https://d","desktop_message":" New "})"));
  EXPECT_TRUE(AppConfigRepo::notifiers().desktopUpdate.value());
  EXPECT_EQ(AppConfigRepo::notifiers().desktopMessage, "New");
  QirvaneFooterConfig f;
  f.website = "";
  EXPECT_EQ(f.appDownloadLink(), "https://");
  f.appStoreUrl = "HTTP://store";
  EXPECT_EQ(f.appDownloadLink(), "HTTP://store");
}

// The update band and card of a boot follow what the configuration's desktop check
// finds: a boot made after the refresh shows it at once, one made before follows it.
TEST_F(AppConfigTest, TheDesktopCheckReachesTheUpdateNotices) {
  ProviderContainer before;
  DesktopUpdateSwitch& early = before.read(desktopUpdateSwitchProvider);
  repo.applyRows({row("app_versions",
                      R"({"latest_macos_version":"1.3","download_macos_url":" https://d/x ","desktop_message":" Faster "})")});
  ProviderContainer after;
  for (DesktopUpdateSwitch* s : {&early, &after.read(desktopUpdateSwitchProvider)}) {
    EXPECT_TRUE(s->isOn());
    EXPECT_EQ(s->downloadUrl(), "https://d/x");
    EXPECT_EQ(s->message(), "Faster");
  }
  repo.applyRows({row("app_versions", R"({"latest_macos_version":"1.2.3","download_macos_url":"https://d/x"})")});
  EXPECT_FALSE(early.isOn());
}

// A field of the wrong kind ends its row's work where it stands: what was set before it
// stays, and nothing after it is applied.
TEST_F(AppConfigTest, AFieldOfTheWrongKindEndsItsRow) {
  const auto& n = AppConfigRepo::notifiers();
  repo.applyRows({row("support", R"({"whatsapp":"0300","email":"a@x.pk"})"),
                  row("app_versions", R"({"latest_macos_version":"2.0","download_macos_url":"https://a","desktop_message":"A"})")});
  struct Case {
    const char* key;
    const char* value;
    const char* whatsapp;
    const char* email;
    const char* url;
    const char* message;
    bool update;
  };
  const Case cases[] = {
      {"support", R"({"whatsapp":300,"email":"b@x.pk"})", "0300", "a@x.pk", "https://a", "A", true},
      {"support", R"({"whatsapp":" 0311 ","email":["b@x.pk"]})", "0311", "a@x.pk", "https://a", "A", true},
      {"app_versions", R"({"latest_macos_version":2,"download_macos_url":"https://b"})", "0311", "a@x.pk", "https://a", "A",
       true},
      {"app_versions", R"({"latest_macos_version":"1.0","download_macos_url":"https://b","desktop_message":{}})", "0311",
       "a@x.pk", "https://b", "A", true},
      {"app_versions", R"({"latest_macos_version":"1.0","download_macos_url":"https://b","desktop_message":null})", "0311",
       "a@x.pk", "https://b", "", false},
  };
  for (const Case& c : cases) {
    repo.applyRows({row(c.key, c.value)});
    EXPECT_EQ(repo.supportWhatsapp, c.whatsapp) << c.value;
    EXPECT_EQ(repo.supportEmail, c.email) << c.value;
    EXPECT_EQ(n.desktopDownloadUrl, c.url) << c.value;
    EXPECT_EQ(n.desktopMessage, c.message) << c.value;
    EXPECT_EQ(n.desktopUpdate.value(), c.update) << c.value;
  }
}

}  // namespace
}  // namespace qirvane
