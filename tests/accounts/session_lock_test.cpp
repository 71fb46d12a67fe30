/*
 * Covers three parts of session safety: the rule that compares a revocation time with a login
 * stamp, the guard that writes those stamps, and the lock service with its PINs, timing and
 * back-off. The guard listens to a fake backend and writes to the settings database, where the
 * tests read the stamps back. Virtual time makes every stamp and wait exact, so limits are tested
 * to the millisecond.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/auth/remote_logout.h"
#include "core/auth/session_guard.h"
#include "core/db/app_db.h"
#include "core/util/clock.h"
#include "features/common/account/lock_service.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

TEST(RemoteLogoutTest, OnlyALaterRevocationSignsOut) {
  struct Case {
    std::optional<QString> revoked, stamp;
    bool out;
  };
  // Signing out needs two readable times and a revocation strictly later than the stamp: equal
  // times keep the session, one microsecond more ends it. 15:00+05:00 is 10:00 UTC, one second
  // after 09:59:59Z. A missing, empty or unreadable value never signs out.
  const std::vector<Case> cases = {
      {QStringLiteral("2026-01-01T10:00:00.000000Z"), QStringLiteral("2026-01-01T10:00:00.000000Z"), false},
      {QStringLiteral("2026-01-01T10:00:00.000001Z"), QStringLiteral("2026-01-01T10:00:00.000000Z"), true},
      {QStringLiteral("2026-01-01T15:00:00+05:00"), QStringLiteral("2026-01-01T09:59:59Z"), true},  // zones compared in UTC
      {QStringLiteral("2026-01-01T09:00:00Z"), QStringLiteral("2026-01-01T10:00:00Z"), false},
      {std::nullopt, QStringLiteral("2026-01-01T10:00:00Z"), false},
      {QStringLiteral("2026-01-02T10:00:00Z"), std::nullopt, false},
      {QStringLiteral("2026-01-02T10:00:00Z"), QString(), false},
      {QStringLiteral("2026-01-02T10:00:00Z"), QStringLiteral("yesterday"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemoteLogout::shouldSignOutRaw(c.revoked, c.stamp), c.out)
        << c.revoked.value_or("-").toStdString() << " / " << c.stamp.value_or("-").toStdString();
  }
}

// Holds two known accounts and no session. Each test creates its guard as a local after these
// members exist, so the guard is gone before the database and backend it refers to.
class SessionGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/g.sqlite"), QStringLiteral("g"));
    backend.addAccount(QStringLiteral("a@x.pk"), QStringLiteral("pw"), BackendUser{QStringLiteral("A"), QStringLiteral("a@x.pk")});
    backend.addAccount(QStringLiteral("b@x.pk"), QStringLiteral("pw"), BackendUser{QStringLiteral("B"), QStringLiteral("b@x.pk")});
  }
  std::optional<QString> stamp(const QString& user) { return db->getSetting(RemoteLogout::loginStampKey(user)); }
  ScopedVirtualTime time;
  std::unique_ptr<AppDb> db;
  test::FakeBackendClient backend;
};

TEST_F(SessionGuardTest, StampsOnStartOnlyWhenMissingAndOnEverySignIn) {
  BackendSession s;
  s.user.id = QStringLiteral("A");
  s.refreshToken = QStringLiteral("r");
  backend.restoreSession(s);
  // Session and old stamp are both in place before the guard starts, so an unchanged 2020 value
  // shows that starting does not overwrite a stamp.
  db->setSetting(RemoteLogout::loginStampKey(QStringLiteral("A")), QStringLiteral("2020-01-01T00:00:00Z"));
  SessionGuard guard(*db, &backend);
  guard.start();
  EXPECT_EQ(stamp(QStringLiteral("A")), QStringLiteral("2020-01-01T00:00:00Z"));
  EXPECT_EQ(db->getSetting(QStringLiteral("last_user_id")), QStringLiteral("A"));
  test::await(backend.refreshSession());  // a token refresh changes nothing
  EXPECT_EQ(stamp(QStringLiteral("A")), QStringLiteral("2020-01-01T00:00:00Z"));
  test::await(backend.signInWithPassword(QStringLiteral("a@x.pk"), QStringLiteral("pw")));
  const auto first = stamp(QStringLiteral("A"));
  EXPECT_NE(first, QStringLiteral("2020-01-01T00:00:00Z"));
  // Without this step both sign-ins would carry the same virtual time, and equal stamps do not
  // count as later.
  time.advance(5000);
  test::await(backend.signInWithPassword(QStringLiteral("a@x.pk"), QStringLiteral("pw")));
  // The sign-out rule serves here as a plain "is later than" test, with the new stamp in the place
  // of the revocation.
  EXPECT_TRUE(RemoteLogout::shouldSignOutRaw(stamp(QStringLiteral("A")), first));  // the later stamp
  // Another user signing in is stamped but never takes over "last_user_id".
  test::await(backend.signInWithPassword(QStringLiteral("b@x.pk"), QStringLiteral("pw")));
  EXPECT_TRUE(stamp(QStringLiteral("B")));
  EXPECT_EQ(db->getSetting(QStringLiteral("last_user_id")), QStringLiteral("A"));
  // Stopping twice must be harmless. B's stamp is then deleted, so that finding none after another
  // sign-in proves the guard no longer reacts.
  guard.stop();
  guard.stop();
  db->deleteSetting(RemoteLogout::loginStampKey(QStringLiteral("B")));
  test::await(backend.signInWithPassword(QStringLiteral("b@x.pk"), QStringLiteral("pw")));
  EXPECT_FALSE(stamp(QStringLiteral("B")));
}

TEST_F(SessionGuardTest, StartWithoutStampWritesOne) {
  BackendSession s;
  s.user.id = QStringLiteral("A");
  backend.restoreSession(s);
  SessionGuard guard(*db, &backend);
  guard.start();
  EXPECT_TRUE(stamp(QStringLiteral("A")));
}

class LockServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { db = AppDb::openFile(test::testDir() + QStringLiteral("/l.sqlite"), QStringLiteral("l")); }
  ScopedVirtualTime time;
  std::unique_ptr<AppDb> db;
};

TEST_F(LockServiceTest, PinHashIsSaltColonPin) {
  // Fixes the exact hash for a known PIN and salt. Stored PINs are checked against such hashes, so
  // a change of format would lock out everyone who has already set one.
  EXPECT_EQ(LockService::hashPin(QStringLiteral("1234"), QStringLiteral("salt")), QStringLiteral("35c56314f89066056408d6d269daf9e69217b9953215f286eec86cec3076271a"));
  EXPECT_NE(LockService::hashPin(QStringLiteral("1234"), QStringLiteral("1")), LockService::hashPin(QStringLiteral("1234"), QStringLiteral("2")));
  LockService lock(*db);
  EXPECT_FALSE(lock.verifyPin(QStringLiteral("1234")));
  lock.setPin(QStringLiteral("1234"));
  EXPECT_TRUE(lock.pinIsSet());
  EXPECT_TRUE(lock.verifyPin(QStringLiteral("1234")));
  EXPECT_FALSE(lock.verifyPin(QStringLiteral("1235")));
  // The salt is read from the settings at each check, so replacing it makes the right PIN fail
  // even on the same service object.
  db->setSetting(QStringLiteral("app_lock_salt"), QStringLiteral("other"));
  EXPECT_FALSE(lock.verifyPin(QStringLiteral("1234")));
}

TEST_F(LockServiceTest, ResumeAndColdStartTiming) {
  LockService lock(*db);
  EXPECT_FALSE(lock.shouldLockOnColdStart());  // no PIN
  lock.setPin(QStringLiteral("1111"));
  lock.setLockAfter(60);
  // With a PIN set but no leave time there is nothing to measure from, and a cold start then
  // locks.
  EXPECT_TRUE(lock.shouldLockOnColdStart());  // no leave time recorded
  lock.recordLeft();
  // One millisecond short of the 60 s limit does not lock; exactly 60 s does. Recording the leave
  // again restarts the count, so the two spans do not add up.
  time.advance(59999);
  EXPECT_FALSE(lock.shouldLockOnResume());
  lock.recordLeft();
  time.advance(60000);
  EXPECT_TRUE(lock.shouldLockOnResume());
  EXPECT_FALSE(lock.shouldLockOnResume());  // the leave time is used once
  // Zero means locking at the moment of leaving, so resuming asks for no second lock even after
  // ten minutes, while a cold start still locks.
  lock.setLockAfter(0);
  lock.recordLeft();
  time.advance(600000);
  EXPECT_FALSE(lock.shouldLockOnResume());  // locked already on leaving
  EXPECT_TRUE(lock.shouldLockOnColdStart());
  lock.setLockAfter(30);
  // Disabling removes the PIN but keeps the chosen delay of 30 s.
  lock.disable();
  EXPECT_FALSE(lock.pinIsSet());
  EXPECT_EQ(lock.lockAfterSeconds(), 30);
  EXPECT_FALSE(lock.biometricEnabled());
}

TEST_F(LockServiceTest, BackupPinUsesTheProfileRow) {
  LockService lock(*db);
  // No profile row exists yet, and that counts as a failed check.
  EXPECT_FALSE(lock.verifyBackupPin(QStringLiteral("1234"), QStringLiteral("u1")));
  // The row is written directly with the hash the service expects, using the fixed backup salt and
  // not the device's own app lock salt.
  db->connection().exec(QStringLiteral("INSERT INTO profiles (user_id, backup_pin_hash) VALUES ('u1', '") +
                        LockService::hashPin(QStringLiteral("4321"), LockService::backupPinSalt()) + QStringLiteral("')"));
  EXPECT_TRUE(lock.verifyBackupPin(QStringLiteral("4321"), QStringLiteral("u1")));
  // Even the right PIN is refused without a user id, as there is no row to look up.
  EXPECT_FALSE(lock.verifyBackupPin(QStringLiteral("4321"), QString()));
  EXPECT_FALSE(lock.verifyBackupPin(QStringLiteral("1234"), QStringLiteral("u1")));
}

TEST_F(LockServiceTest, BackOffSurvivesANewServiceAndEndsOnSuccess) {
  {
    LockService lock(*db);
    // The first four failures cost no wait; the fifth returns the time at which a 30 s wait ends.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(lock.recordFailure());
    const auto until = lock.recordFailure();
    ASSERT_TRUE(until);
    EXPECT_EQ(*until, time.nowMs() + 30000);
  }
  LockService restarted(*db);  // what a restart sees
  EXPECT_EQ(restarted.failedAttempts(), 5);
  ASSERT_TRUE(restarted.waitUntilMs());
  // The wait is over exactly at its end time, but the count of five remains. The next failure is
  // therefore the sixth and brings 60 s, not a fresh start; only a success resets the count.
  time.advance(30000);
  EXPECT_FALSE(restarted.waitUntilMs());
  EXPECT_EQ(*restarted.recordFailure(), time.nowMs() + 60000);
  restarted.recordSuccess();
  EXPECT_EQ(restarted.failedAttempts(), 0);
  EXPECT_FALSE(restarted.waitUntilMs());
}

}  // namespace
}  // namespace qirvane
