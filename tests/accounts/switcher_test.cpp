/*
 * Checks how saved accounts are labelled, stored, switched between and dropped, against a fake
 * backend, a SQLite file and a JSON token file in the test directory. The backend holds the one
 * signed-in session; rememberCurrent keeps that session's refresh token, and switchTo spends a
 * kept token to get a session for another account. The account store, the current token store, the
 * network probe and the offline-switch state are reached through static functions and outlive a
 * test, so they have to be reset around each use.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/token_store.h"
#include "core/auth/account_switcher.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/providers/shared_providers.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

TEST(AccountSwitcherTest, LabelsPhonesAndDeadTokens) {
  // The name wins once trimmed, then the email, then the plain word Account.
  EXPECT_EQ(AccountSwitcher::label(QStringLiteral("a@x.pk"), QStringLiteral("  Ali Raza ")), QStringLiteral("Ali Raza"));
  EXPECT_EQ(AccountSwitcher::label(QStringLiteral("a@x.pk"), QString()), QStringLiteral("a@x.pk"));
  EXPECT_EQ(AccountSwitcher::label(QString(), QString()), QStringLiteral("Account"));
  // An employee's login address carries the phone between its first two dots: e.03001234567.b1
  // gives 03001234567.
  EXPECT_EQ(AccountSwitcher::label(QStringLiteral("e.03001234567.b1@") + employeeLoginDomain(), QString()),
            QStringLiteral("Employee (03001234567)"));
  EXPECT_EQ(AccountSwitcher::phone(QStringLiteral("c.0311.x@") + customerLoginDomain()), QStringLiteral("0311"));
  struct Case {
    int status;
    const char* code;
    const char* message;
    bool dead;
  };
  // A token counts as dead when a 400 or 401 names the refresh token or the session, in the code
  // or in the message. The same kind of code under a 500 does not, since a server fault says
  // nothing about the token, and neither do other refusals such as weak_password.
  for (const Case& c : std::vector<Case>{{400, "refresh_token_already_used", "", true},
                                         {500, "refresh_token_not_found", "", false},
                                         {401, "", "Invalid Refresh Token: Not Found", true},
                                         {401, "", "session not found", true},
                                         {403, "invalid_grant", "", false},
                                         {400, "weak_password", "", false}}) {
    const BackendError e(QString::fromUtf8(c.code), QString::fromUtf8(c.message), c.status, Payload());
    EXPECT_EQ(AccountSwitcher::isDeadToken(e), c.dead) << c.status << c.code << c.message;
  }
  // Losing the network must not cost a saved account its token.
  EXPECT_FALSE(AccountSwitcher::isDeadToken(AppError::withCode(QStringLiteral("network"))));
}

TEST(AccountSwitcherTest, RememberedAccountsKeepTheirTokensOutOfTheRoster) {
  // Without this the test could see a roster left in memory by an earlier one.
  AccountStore::resetProcessStore();
  RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(test::testDir() + QStringLiteral("/tokens.json")));
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/s.sqlite"), QStringLiteral("s"));
  test::FakeBackendClient backend;
  backend.addAccount(QStringLiteral("a@x.pk"), QStringLiteral("pw"), BackendUser{QStringLiteral("A"), QStringLiteral("a@x.pk")});
  test::await(backend.signInWithPassword(QStringLiteral("a@x.pk"), QStringLiteral("pw")));
  AccountSwitcher switcher(*db, &backend);
  test::await(switcher.rememberCurrent());
  // A refresh replaces the session's token, so the copy remembered above is out of date until the
  // next rememberCurrent.
  test::await(backend.refreshSession());
  test::await(switcher.rememberCurrent());  // one entry, the newer token
  const auto all = test::await(switcher.all());
  // An assertion rather than an expectation, because all[0] is read next.
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all[0].rt, backend.currentSession()->refreshToken);
  EXPECT_EQ(all[0].label, QStringLiteral("a@x.pk"));
  QFile roster(AccountStore::rosterPath());
  ASSERT_TRUE(roster.open(QIODevice::ReadOnly));
  // Searching the raw bytes finds the token wherever in the roster it might have been written.
  EXPECT_FALSE(roster.readAll().contains(backend.currentSession()->refreshToken.toUtf8()));
  // Removing by user id has to clear two places, the roster entry and the stored token; a missing
  // token reads as an empty string.
  test::await(switcher.remove(QStringLiteral("A")));
  EXPECT_TRUE(test::await(switcher.all()).isEmpty());
  EXPECT_EQ(test::await(RefreshTokenStore::current().read(QStringLiteral("A"))), QString());
  // The mark works once and for one user: B does not match and leaves it in place, A matches and
  // clears it, so asking for A again fails.
  OfflineSwitch::expectedRestoreUid() = QStringLiteral("A");
  EXPECT_FALSE(OfflineSwitch::consumeExpectedRestore(QStringLiteral("B")));
  EXPECT_TRUE(OfflineSwitch::consumeExpectedRestore(QStringLiteral("A")));
  EXPECT_FALSE(OfflineSwitch::consumeExpectedRestore(QStringLiteral("A")));
  AccountStore::resetProcessStore();
  RefreshTokenStore::setCurrent(nullptr);
}


// A switcher over a fresh database with two accounts of the fake, A signed in and B
// remembered with a live token.
class SwitchingTest : public ::testing::Test {
 protected:
  // The order matters: B signs in and is remembered, then A signs in and is not. The roster
  // therefore starts with B alone while the session is A's.
  void SetUp() override {
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(test::testDir() + QStringLiteral("/tokens.json")));
    db = AppDb::openFile(test::testDir() + QStringLiteral("/s.sqlite"), QStringLiteral("s"));
    backend.addAccount(QStringLiteral("a@x.pk"), QStringLiteral("pw"), BackendUser{QStringLiteral("A"), QStringLiteral("a@x.pk")});
    backend.addAccount(QStringLiteral("b@x.pk"), QStringLiteral("pw"), BackendUser{QStringLiteral("B"), QStringLiteral("b@x.pk")});
    switcher = std::make_unique<AccountSwitcher>(*db, &backend);
    test::await(backend.signInWithPassword(QStringLiteral("b@x.pk"), QStringLiteral("pw")));
    test::await(switcher->rememberCurrent());
    test::await(backend.signInWithPassword(QStringLiteral("a@x.pk"), QStringLiteral("pw")));
    // The probe answers whether the network is missing; false lets a switch go on to the fake
    // backend.
    AccountSwitcher::noNetworkProbe() = [] { return answer(false); };
  }
  // All of this is static state, and a probe or an active offline user left behind would change
  // the next test.
  void TearDown() override {
    AccountSwitcher::noNetworkProbe() = {};
    OfflineSwitch::activeUid().reset();
    OfflineSwitch::activeEmail().reset();
    OfflineSwitch::expectedRestoreUid().reset();
    AccountSwitcher::switchingOffline() = false;
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(nullptr);
  }
  // The value is a parameter, so it is copied into the coroutine's frame and stays valid however
  // late the task is awaited.
  static QCoro::Task<bool> answer(bool v) { co_return v; }
  // An account that is not remembered comes back with its id and an empty token, so a test can
  // check rt without a separate lookup.
  SavedAccount saved(const QString& uid) {
    for (const SavedAccount& a : test::await(switcher->all()))
      if (a.userId == uid) return a;
    return SavedAccount{uid, {}, {}, {}};
  }
  QStringList ids() {
    QStringList out;
    for (const SavedAccount& a : test::await(switcher->all())) out << a.userId;
    return out;
  }

  std::unique_ptr<AppDb> db;
  test::FakeBackendClient backend;
  // Declared last so that it is destroyed before the database and the backend it was built on.
  std::unique_ptr<AccountSwitcher> switcher;
};

TEST_F(SwitchingTest, SwitchToTheCurrentUserAsksNothing) {
  const int before = backend.requestCount();
  // The id alone decides this: the entry has no token, so any attempt to use it could not succeed.
  EXPECT_EQ(test::await(switcher->switchTo(SavedAccount{QStringLiteral("A"), {}, {}, {}})), SwitchResult::ok);
  EXPECT_EQ(backend.requestCount(), before);
}

TEST_F(SwitchingTest, SwitchMovesTheSessionAndKeepsAFreshTokenForTheAccountLeft) {
  // Taken before the switch, since A was never remembered in SetUp and switchTo itself has to save
  // its token on leaving.
  const QString aToken = backend.currentSession()->refreshToken;
  EXPECT_EQ(test::await(switcher->switchTo(saved(QStringLiteral("B")))), SwitchResult::ok);
  EXPECT_EQ(backend.currentSession()->user.id, QStringLiteral("B"));
  EXPECT_EQ(saved(QStringLiteral("A")).rt, aToken);  // A can be switched back to
  EXPECT_EQ(test::await(switcher->switchTo(saved(QStringLiteral("A")))), SwitchResult::ok);
  EXPECT_EQ(backend.currentSession()->user.id, QStringLiteral("A"));
}

TEST_F(SwitchingTest, FailuresOfASwitchAreSortedIntoExpiredAndOffline) {
  SavedAccount b = saved(QStringLiteral("B"));
  // This copy keeps the token that the first switch to B uses up, while the store goes on to hold
  // B's newer one.
  const SavedAccount spent = b;
  EXPECT_EQ(test::await(switcher->switchTo(b)), SwitchResult::ok);
  test::await(switcher->switchTo(saved(QStringLiteral("A"))));
  EXPECT_EQ(test::await(switcher->switchTo(spent)), SwitchResult::expired);  // a spent token is dead
  EXPECT_EQ(backend.currentSession()->user.id, QStringLiteral("A"));         // nothing changed
  // A server error or a lost connection leaves the token's state unknown, so the result is offline
  // and not expired, and the entry stays usable for another try.
  backend.failNext(QStringLiteral("500"));
  EXPECT_EQ(test::await(switcher->switchTo(saved(QStringLiteral("B")))), SwitchResult::offline);
  backend.failNext(QStringLiteral("network"));
  EXPECT_EQ(test::await(switcher->switchTo(saved(QStringLiteral("B")))), SwitchResult::offline);
  // With the network known to be missing the switch gives up before any request, which the
  // unchanged count shows.
  AccountSwitcher::noNetworkProbe() = [] { return answer(true); };
  const int before = backend.requestCount();
  EXPECT_EQ(test::await(switcher->switchTo(saved(QStringLiteral("B")))), SwitchResult::offline);
  EXPECT_EQ(backend.requestCount(), before);
}

TEST_F(SwitchingTest, SignOutIntoAnotherAccountDropsTheOldEntryOnlyOnSuccess) {
  // SetUp leaves A out of the roster, so it is added here and comes after B.
  test::await(switcher->rememberCurrent());
  ASSERT_EQ(ids(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
  backend.failNext(QStringLiteral("500"));
  // The switch comes before the removal: if A were dropped first, a failure would leave the user
  // with A's entry gone and no move made.
  EXPECT_FALSE(test::await(switcher->signOutCurrentAndSwitch()));
  EXPECT_EQ(ids(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
  EXPECT_TRUE(test::await(switcher->signOutCurrentAndSwitch()));
  EXPECT_EQ(backend.currentSession()->user.id, QStringLiteral("B"));
  EXPECT_EQ(ids(), QStringList{QStringLiteral("B")});
  // Only the current account is left: nothing to move to.
  EXPECT_FALSE(test::await(switcher->signOutCurrentAndSwitch()));
  // The refused call must not remove the last entry either.
  EXPECT_EQ(ids(), QStringList{QStringLiteral("B")});
}

TEST_F(SwitchingTest, OfflineSwitchAndRestore) {
  // Loaded up front because the checks below go through AccountStore::loaded().
  test::await(AccountStore::load());
  const SavedAccount b = saved(QStringLiteral("B"));
  test::await(switcher->beginOfflineSwitch(b));
  // The mode has no backend session; currentUserId answers B from the offline state, which is held
  // both in OfflineSwitch and in the account store.
  EXPECT_FALSE(backend.currentSession());
  EXPECT_TRUE(AccountSwitcher::switchingOffline());
  EXPECT_EQ(OfflineSwitch::activeUid(), QStringLiteral("B"));
  EXPECT_EQ(AccountStore::loaded()->offlineUid(), QStringLiteral("B"));
  EXPECT_EQ(currentUserId(), QStringLiteral("B"));
  EXPECT_FALSE(saved(QStringLiteral("A")).rt.isEmpty());  // A was remembered first

  // A failed restore keeps the mode on and expects nothing.
  backend.failNext(QStringLiteral("500"));
  EXPECT_FALSE(test::await(OfflineSwitch::tryRestore(&backend)));
  EXPECT_EQ(OfflineSwitch::activeUid(), QStringLiteral("B"));
  // A mark left here would make a later ordinary sign-in of B pass for a restore.
  EXPECT_FALSE(OfflineSwitch::expectedRestoreUid());

  bool restoredSeen = false;
  QObject listener;
  backend.listenAuthState(&listener, [&](const AuthState& st) {
    // The mark has to be set before the signedIn event arrives, as it is consumed inside the
    // handler. A second such event would find it gone and turn restoredSeen back to false.
    if (st.event == AuthEvent::signedIn && st.session) restoredSeen = OfflineSwitch::consumeExpectedRestore(st.session->user.id);
  });
  EXPECT_TRUE(test::await(OfflineSwitch::tryRestore(&backend)));
  EXPECT_TRUE(restoredSeen);  // the listener took it for the restore, not a new sign-in
  EXPECT_EQ(backend.currentSession()->user.id, QStringLiteral("B"));
  EXPECT_FALSE(OfflineSwitch::activeUid());
  // Both records of the mode must go, the one in OfflineSwitch and the one in the store.
  EXPECT_FALSE(AccountStore::loaded()->offlineUid());
  // The new session's token is the one kept: a later switch back to B works.
  EXPECT_EQ(test::await(RefreshTokenStore::current().read(QStringLiteral("B"))), backend.currentSession()->refreshToken);

  // With a session already there a restore only ends the mode.
  OfflineSwitch::begin(QStringLiteral("B"), QStringLiteral("b@x.pk"));
  const int before = backend.requestCount();
  EXPECT_TRUE(test::await(OfflineSwitch::tryRestore(&backend)));
  EXPECT_EQ(backend.requestCount(), before);
  EXPECT_FALSE(OfflineSwitch::activeUid());
  EXPECT_FALSE(test::await(OfflineSwitch::tryRestore(&backend)));  // not in the mode
}

}  // namespace
}  // namespace qirvane
