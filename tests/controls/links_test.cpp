#include <gtest/gtest.h>

#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/util/errors.h"
#include "features/common/kit/outside_links.h"
#include "support/await.h"

namespace qirvane {
namespace {

struct WhatsAppCase {
  const char* typed;
  const char* digits;
};

TEST(OutsideLinks, WhatsAppDigitsFromTypedNumbers) {
  const WhatsAppCase cases[] = {
      {"0300-123 4567", "923001234567"},   // national: single 0 becomes 92
      {"+92 300 1234567", "923001234567"}, // plus dropped
      {"0092 300 1234567", "923001234567"},// international prefix dropped, not 920092...
      {"92300 1234567", "923001234567"},   // unchanged start
      {"(0300) 123-4567 ext", "923001234567"},
      {"3001+234", "3001+234"},            // a plus in the middle stays
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(whatsAppDigits(QString::fromUtf8(c.typed)), QString::fromLatin1(c.digits)) << c.typed;
}

TEST(OutsideLinks, LinkBuilding) {
  struct Case {
    QUrl url;
    const char* expected;
  };
  const Case cases[] = {
      {whatsAppLink(QStringLiteral("0300-1234567"), QStringLiteral("Hi there")), "https://wa.me/923001234567?text=Hi%20there"},
      {whatsAppLink(QStringLiteral("+92 300 1234567")), "https://wa.me/923001234567"},
      {whatsAppLink(QStringLiteral("0300"), QString()), "https://wa.me/92300?text="},
      {whatsAppLink(QStringLiteral("0300"), QStringLiteral("a&b=c?")), "https://wa.me/92300?text=a%26b%3Dc%3F"},
      {telLink(QStringLiteral("(0300) 123-45 67")), "tel:03001234567"},
      {telLink(QStringLiteral("+92 300")), "tel:+92300"},
      {smsLink(QStringLiteral("0300 1"), QString()), "sms:03001"},
      {smsLink(QStringLiteral("0300 1"), QStringLiteral("Pay Rs 500")), "sms:03001?body=Pay%20Rs%20500"},
      {mailtoLink(QStringLiteral("  shop@example.com ")), "mailto:shop%40example.com"},
      {mailtoLink(QStringLiteral("a@b.com?cc=x@y.com&body=hi")), "mailto:a%40b.com%3Fcc%3Dx%40y.com%26body%3Dhi"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.expected));
  }
  // A "?" in the address stays part of the address: no query, so no headers.
  EXPECT_FALSE(mailtoLink(QStringLiteral("a@b.com?cc=x@y.com&body=hi")).hasQuery());
  EXPECT_TRUE(telLink(QStringLiteral("call me")).isEmpty());
  EXPECT_TRUE(mailtoLink(QStringLiteral("   ")).isEmpty());
}

// A URL launcher that answers from a script and remembers what it was asked.
class LaunchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.registrarFor(QStringLiteral("UrlLauncherPlugin"))
        ->channel(channels::urlLauncher())
        .onSync(QStringLiteral("launch"), [this](const QVariantMap& a) -> QVariant {
          opened << pluginargs::string(a, "url");
          if (failWith) throw AppError::withCode(*failWith);
          return answers.isEmpty() ? true : answers.takeFirst();
        });
  }
  PluginRegistry registry;
  QStringList opened;
  QList<bool> answers;
  std::optional<QString> failWith;
};

TEST_F(LaunchFixture, DialAndMailAskOnceMoreOnlyWhenNotOpened) {
  answers = {false, true};
  test::await(dialPhone(QStringLiteral("0300 1234567"), &registry));
  EXPECT_EQ(opened, QStringList({QStringLiteral("tel:03001234567"), QStringLiteral("tel:03001234567")}));
  opened.clear();
  test::await(openEmail(QStringLiteral("a@b.co"), &registry));
  EXPECT_EQ(opened.size(), 1);
  opened.clear();
  answers = {false};
  test::await(openSms(QStringLiteral("0300"), QString(), &registry));
  EXPECT_EQ(opened, QStringList{QStringLiteral("sms:0300")}) << "sms never asks twice";
}

TEST_F(LaunchFixture, FailuresAreSwallowedExceptForWhatsApp) {
  failWith = QStringLiteral("unavailable");
  EXPECT_NO_THROW(test::await(dialPhone(QStringLiteral("0300"), &registry)));
  EXPECT_NO_THROW(test::await(openEmail(QStringLiteral("a@b.co"), &registry)));
  EXPECT_NO_THROW(test::await(openSms(QStringLiteral("0300"), QStringLiteral("x"), &registry)));
  EXPECT_THROW(test::await(openWhatsApp(QStringLiteral("0300"), std::nullopt, &registry)), AppError);
  opened.clear();
  test::await(dialPhone(QStringLiteral("no digits"), &registry));
  test::await(openEmail(QStringLiteral("  "), &registry));
  test::await(openSms(QStringLiteral("--"), QStringLiteral("x"), &registry));
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
}  // namespace qirvane
