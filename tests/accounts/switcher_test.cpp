#include <QFile>
#include <gtest/gtest.h>

#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/token_store.h"
#include "core/auth/account_switcher.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

TEST(AccountSwitcherTest, LabelsPhonesAndDeadTokens) {
  EXPECT_EQ(AccountSwitcher::label(QStringLiteral("a@x.pk"), QStringLiteral("  Ali Raza ")), QStringLiteral("Ali Raza"));
  EXPECT_EQ(AccountSwitcher::label(QStringLiteral("a@x.pk"), QString()), QStringLiteral("a@x.pk"));
  EXPECT_EQ(AccountSwitcher::label(QString(), QString()), QStringLiteral("Account"));
  EXPECT_EQ(AccountSwitcher::label(QStringLiteral("e.03001234567.b1@") + employeeLoginDomain(), QString()),
            QStringLiteral("Employee (03001234567)"));
  EXPECT_EQ(AccountSwitcher::phone(QStringLiteral("c.0311.x@") + customerLoginDomain()), QStringLiteral("0311"));
  struct Case {
    int status;
    const char* code;
    const char* message;
    bool dead;
  };
  for (const Case& c : std::vector<Case>{{400, "refresh_token_already_used", "", true},
                                         {500, "refresh_token_not_found", "", false},
                                         {401, "", "Invalid Refresh Token: Not Found", true},
                                         {401, "", "session not found", true},
                                         {403, "invalid_grant", "", false},
                                         {400, "weak_password", "", false}}) {
    const BackendError e(QString::fromUtf8(c.code), QString::fromUtf8(c.message), c.status, Payload());
    EXPECT_EQ(AccountSwitcher::isDeadToken(e), c.dead) << c.status << c.code << c.message;
  }
  EXPECT_FALSE(AccountSwitcher::isDeadToken(AppError::withCode(QStringLiteral("network"))));
}

TEST(AccountSwitcherTest, RememberedAccountsKeepTheirTokensOutOfTheRoster) {
  AccountStore::resetProcessStore();
  RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(test::testDir() + QStringLiteral("/tokens.json")));
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/s.sqlite"), QStringLiteral("s"));
  test::FakeBackendClient backend;
  backend.addAccount(QStringLiteral("a@x.pk"), QStringLiteral("pw"), BackendUser{QStringLiteral("A"), QStringLiteral("a@x.pk")});
  test::await(backend.signInWithPassword(QStringLiteral("a@x.pk"), QStringLiteral("pw")));
  AccountSwitcher switcher(*db, &backend);
  test::await(switcher.rememberCurrent());
  test::await(backend.refreshSession());
  test::await(switcher.rememberCurrent());  // one entry, the newer token
  const auto all = test::await(switcher.all());
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all[0].rt, backend.currentSession()->refreshToken);
  EXPECT_EQ(all[0].label, QStringLiteral("a@x.pk"));
  QFile roster(AccountStore::rosterPath());
  ASSERT_TRUE(roster.open(QIODevice::ReadOnly));
  EXPECT_FALSE(roster.readAll().contains(backend.currentSession()->refreshToken.toUtf8()));
  test::await(switcher.remove(QStringLiteral("A")));
  EXPECT_TRUE(test::await(switcher.all()).isEmpty());
  EXPECT_EQ(test::await(RefreshTokenStore::current().read(QStringLiteral("A"))), QString());
  OfflineSwitch::expectedRestoreUid() = QStringLiteral("A");
  EXPECT_FALSE(OfflineSwitch::consumeExpectedRestore(QStringLiteral("B")));
  EXPECT_TRUE(OfflineSwitch::consumeExpectedRestore(QStringLiteral("A")));
  EXPECT_FALSE(OfflineSwitch::consumeExpectedRestore(QStringLiteral("A")));
  AccountStore::resetProcessStore();
  RefreshTokenStore::setCurrent(nullptr);
}

}  // namespace
}  // namespace qirvane
