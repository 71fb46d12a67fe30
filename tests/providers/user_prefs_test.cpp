/*
 * Runs preference reads, writes and watches against a real SQLite file, with a fake backend client
 * deciding who is signed in. A signed-out preference lands in the device settings; a signed-in one
 * becomes a user_settings row plus an outbox entry, and the tests check both the returned value
 * and the tables behind it. The sidebar choice and the account notifiers are then tested through a
 * ProviderContainer that borrows the fixture's database. The backend client and last known user id
 * are set through free functions and outlive a fixture, so both are reset around each test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "../shell/qt_print.h"
#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "features/common/account/sidebar_prefs.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "features/common/account/sidebar_catalog.h"
#include "support/test_env.h"
#include "support/event_wait.h"

using namespace qirvane;

namespace {

class UserPrefsTest : public ::testing::Test {
 protected:
  // Starts signed out: the backend has no session until a test calls signIn or signs in by
  // password, and no user id remembered from an earlier test remains.
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/prefs.sqlite"), QStringLiteral("prefs"));
    setBackendClient(&backend);
    setLastKnownUserId(std::nullopt);
  }
  void TearDown() override {
    // The client is a member of this fixture, so the shared pointer has to be cleared before the
    // member is destroyed, or it would dangle into the next test.
    setBackendClient(nullptr);
    setLastKnownUserId(std::nullopt);
  }
  // Puts a session in place directly, with no account or password needed. The user id is what the
  // row ids and per-user setting keys below depend on.
  void signIn(const char* userId) {
    BackendSession s;
    s.accessToken = QStringLiteral("t");
    s.user.id = QString::fromLatin1(userId);
    backend.restoreSession(s);
  }
  // Meant for COUNT queries, which yield one row even over an empty table; that is why the result
  // of step() is not checked. The reset ends the read, so the statement does not stay open across
  // later writes.
  qint64 count(const char* sql) {
    auto s = db->connection().prepare(QString::fromLatin1(sql));
    s->step();
    const qint64 n = s->i64(0);
    s->reset();
    return n;
  }
  std::unique_ptr<AppDb> db;
  test::FakeBackendClient backend;
};

TEST_F(UserPrefsTest, SignedOutUsesTheDeviceSettings) {
  UserPrefs prefs(*db);
  prefs.set(QStringLiteral("language"), QStringLiteral("ur"));
  EXPECT_EQ(db->getSetting(QStringLiteral("language")), QStringLiteral("ur"));
  EXPECT_EQ(prefs.get(QStringLiteral("language")), QStringLiteral("ur"));
  // Setting no value removes the device setting altogether, so the next read finds nothing rather
  // than an empty string.
  prefs.set(QStringLiteral("language"), std::nullopt);
  EXPECT_FALSE(db->getSetting(QStringLiteral("language")).has_value());
  // A signed-out change belongs to no account, so nothing may be queued for the backend.
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings"), 0);
}

TEST_F(UserPrefsTest, SignedInWritesTheSyncedRowAndItsOutboxEntryTogether) {
  signIn("u1");
  UserPrefs prefs(*db);
  prefs.set(QStringLiteral("language"), QStringLiteral("hi"));
  // The second write to the same key updates the row in place but queues its own outbox entry: one
  // row, two entries.
  prefs.set(QStringLiteral("language"), QStringLiteral("en"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE table_name = 'user_settings'"), 2);
  auto s = db->connection().prepare(QStringLiteral("SELECT id, value FROM user_settings"));
  ASSERT_TRUE(s->step());
  EXPECT_EQ(s->text(0), userPrefId(QStringLiteral("u1"), QStringLiteral("language")));
  EXPECT_EQ(s->text(1), QStringLiteral("en"));
  s->reset();
  // The highest seq is the newest entry, so this is the payload of the "en" write, not of "hi".
  auto o = db->connection().prepare(QStringLiteral("SELECT payload_json FROM outbox ORDER BY seq DESC LIMIT 1"));
  ASSERT_TRUE(o->step());
  const Payload p = Payload::parse(o->text(0));
  o->reset();
  EXPECT_EQ(p.keys(), (QStringList{"id", "created_at", "updated_at", "user_id", "key", "value"})) << "the row's wire form";
  EXPECT_EQ(p.str(QStringLiteral("value")), QStringLiteral("en"));
  // While signed in, the device setting is left alone; otherwise one user's choice would show up
  // for whoever uses the device next.
  EXPECT_FALSE(db->getSetting(QStringLiteral("language")).has_value());
}

TEST_F(UserPrefsTest, AfterSignOutNothingIsWrittenForTheOldUser) {
  BackendUser u;
  u.id = QStringLiteral("u1");
  backend.addAccount(QStringLiteral("a@b.c"), QStringLiteral("pw"), u);
  test::await(backend.signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("pw")));
  // Created while signed in and kept across the sign-out, so the second set() passes only if the
  // user is looked up at each write and not remembered from construction.
  UserPrefs prefs(*db);
  prefs.set(QStringLiteral("language"), QStringLiteral("hi"));
  ASSERT_EQ(count("SELECT COUNT(*) FROM user_settings"), 1);
  test::await(backend.signOut());
  prefs.set(QStringLiteral("language"), QStringLiteral("ur"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings WHERE value = 'ur'"), 0);
  // The one entry is the earlier "hi" write: sign-out neither drops it nor adds to it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 1);
  EXPECT_EQ(db->getSetting(QStringLiteral("language")), QStringLiteral("ur"));
}

TEST_F(UserPrefsTest, DeviceValuesAreAdoptedOnlyAfterTheFirstPull) {
  db->setSetting(QStringLiteral("khatas_sort"), QStringLiteral("name"));
  signIn("u1");
  UserPrefs prefs(*db);
  // With no synced row the read falls back to the device value, but writes nothing yet: before the
  // first pull, a missing row may only mean that it has not arrived.
  EXPECT_EQ(prefs.get(QStringLiteral("khatas_sort")), QStringLiteral("name"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings"), 0);
  // A cursor for user_settings marks that table as pulled. From here a missing row really is
  // missing, and the read itself copies the device value into the account.
  db->setCursor(QStringLiteral("user_settings"), QDateTime::currentDateTimeUtc());
  EXPECT_EQ(prefs.get(QStringLiteral("khatas_sort")), QStringLiteral("name"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings WHERE value = 'name'"), 1);
}

// A device that refuses the adopting write (a full disk) still reads and watches the
// device value; nothing half-written is left to push, and the next read adopts it.
TEST_F(UserPrefsTest, ARefusedAdoptionNeverFailsTheRead) {
  db->setSetting(QStringLiteral("khatas_sort"), QStringLiteral("name"));
  // Without the cursor no adoption would be attempted, and the trigger below would never be
  // reached.
  db->setCursor(QStringLiteral("user_settings"), QDateTime::currentDateTimeUtc());
  db->connection().exec(QStringLiteral(
      "CREATE TRIGGER full_disk BEFORE INSERT ON user_settings BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  signIn("u1");
  UserPrefs prefs(*db);
  EXPECT_EQ(prefs.get(QStringLiteral("khatas_sort")), QStringLiteral("name"));
  std::shared_ptr<Watch<std::optional<QString>>> watch;
  ASSERT_NO_THROW(watch = prefs.watch(QStringLiteral("khatas_sort")));
  std::optional<QString> seen;
  QObject ctx;
  watch->listen(&ctx, [&](const std::optional<QString>& v) { seen = v; });
  // The listener has already run by the time listen() returns, so the value can be checked without
  // turning the event loop.
  EXPECT_EQ(seen, QStringLiteral("name"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings"), 0);
  // The row and its outbox entry stand or fall together: an entry left behind would push a value
  // that the table does not hold.
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);
  db->connection().exec(QStringLiteral("DROP TRIGGER full_disk"));
  // The failed attempt is not remembered as done, so the same object adopts the value as soon as
  // inserts work again.
  EXPECT_EQ(prefs.get(QStringLiteral("khatas_sort")), QStringLiteral("name"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings WHERE value = 'name'"), 1);
}

TEST_F(UserPrefsTest, ANullRowHidesTheDeviceValueAndWatchSwitchesInOneStep) {
  db->setSetting(QStringLiteral("scan_sound"), QStringLiteral("1"));
  signIn("u1");
  UserPrefs prefs(*db);
  auto watch = prefs.watch(QStringLiteral("scan_sound"));
  QList<std::optional<QString>> seen;
  QObject ctx;
  watch->listen(&ctx, [&](const std::optional<QString>& v) { seen << v; });
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen[0], QStringLiteral("1"));
  // Signed in, clearing writes a row with a null value instead of deleting it. The row's presence
  // is what hides the device's "1"; without it the read would fall back to that value.
  prefs.set(QStringLiteral("scan_sound"), std::nullopt);
  (void)test::waitFor([&] { return seen.size() >= 2; }, 5000);
  // Exactly two: the first value and the cleared one. A third would mean that the switch from
  // device value to synced row showed an in-between state.
  ASSERT_EQ(seen.size(), 2);
  EXPECT_FALSE(seen[1].has_value());
  EXPECT_FALSE(prefs.get(QStringLiteral("scan_sound")).has_value());
}

TEST_F(UserPrefsTest, RowIdsAreDerivedFromUserAndKey) {
  EXPECT_EQ(userPrefId(QStringLiteral("u1"), QStringLiteral("language")), userPrefId(QStringLiteral("u1"), QStringLiteral("language")));
  EXPECT_NE(userPrefId(QStringLiteral("u1"), QStringLiteral("language")), userPrefId(QStringLiteral("u2"), QStringLiteral("language")));
  // Name-based (version 5) in the URL namespace, so other devices and the backend
  // derive the very same id.
  EXPECT_EQ(userPrefId(QStringLiteral("u1"), QStringLiteral("language")), QStringLiteral("49380f55-d76e-5cdf-a13d-21f1b01eab16"));
  EXPECT_EQ(userPrefId(QStringLiteral("7f3a-user"), QStringLiteral("sidebar_items:b1")),
            QStringLiteral("aaf86fab-864a-508a-9fe7-d91bd0ae4db6"));
}

TEST_F(UserPrefsTest, SidebarChoiceFollowsThePreference) {
  // The shared_ptr has an empty deleter because the fixture's unique_ptr owns the database; a
  // normal one would delete it twice.
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  // The database provider has no default: a container without the override throws on the first
  // read.
  EXPECT_THROW(ProviderContainer().read(dbProvider), AppError);
  QStringList got;
  c.listen(sidebarIdsProvider(QStringLiteral("b1")), nullptr, [&](AsyncCell<QStringList>& cell) {
    // Cells that are loading or failed are skipped, so got keeps the last good list.
    if (cell.value().hasValue()) got = cell.value().value();
  }, true);
  EXPECT_EQ(got, defaultSidebarIds());
  // Only the middle choices are passed; "home" and "more" come back around them at the two ends.
  saveSidebarIds(c.read(userPrefsProvider), QStringLiteral("b1"), {"customers", "khatas"});
  const QStringList saved{"home", "customers", "khatas", "more"};
  (void)test::waitFor([&] { return got == saved; }, 5000);
  EXPECT_EQ(got, saved);
  // The choice is kept per business, so b2 still has the defaults after b1 was changed.
  EXPECT_EQ(loadSidebarIds(c.read(userPrefsProvider), QStringLiteral("b2")), defaultSidebarIds());
}

}  // namespace

#include "core/prefs/account_notifiers.h"

namespace {

TEST_F(UserPrefsTest, AccountNotifiersPersistInTheDatabaseSettings) {
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  auto& theme = c.read(themeModeProvider);
  db->setSetting(QStringLiteral("theme_mode"), QStringLiteral("sepia"));
  // The notifier was created before the setting existed, so it has to load again to see it. An
  // unknown mode name such as "sepia" falls back to light.
  theme.load();
  EXPECT_EQ(theme.value(), ThemeMode::light);
  theme.setMode(ThemeMode::dark);
  EXPECT_EQ(db->getSetting(QStringLiteral("theme_mode")), QStringLiteral("dark"));

  auto& active = c.read(activeBusinessIdProvider);
  active.setBusiness(QStringLiteral("b1"));  // signed out: only the active id
  EXPECT_EQ(db->getSetting(QStringLiteral("active_business_id")), QStringLiteral("b1"));
  EXPECT_FALSE(db->getSetting(ActiveBusinessNotifier::lastKeyFor(QStringLiteral("u1"))).has_value());
  signIn("u1");
  // With a user signed in, the choice is stored twice: as the active business and as that user's
  // last one.
  active.setBusiness(QStringLiteral("b2"));
  EXPECT_EQ(db->getSetting(QStringLiteral("last_business:u1")), QStringLiteral("b2"));
  // Clearing forgets the active business but keeps last_business:u1.
  active.clear();
  EXPECT_FALSE(active.value().has_value());
  EXPECT_FALSE(db->getSetting(QStringLiteral("active_business_id")).has_value());
  EXPECT_EQ(db->getSetting(QStringLiteral("last_business:u1")), QStringLiteral("b2"));

  // A new boot over the same file reads the stored values back.
  db->setSetting(QStringLiteral("active_business_id"), QStringLiteral("b3"));
  {
    ProviderContainer restarted({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    EXPECT_EQ(restarted.read(themeModeProvider).value(), ThemeMode::dark);
    EXPECT_EQ(restarted.read(activeBusinessIdProvider).value(), QStringLiteral("b3"));
  }

  const QString id = c.read(deviceIdProvider).value().value();
  // 36 characters is the length of a UUID written with hyphens and no braces.
  EXPECT_EQ(id.size(), 36);
  ProviderContainer again({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  // A second container has no state in common with the first except the database, so an equal id
  // proves that it was stored there.
  EXPECT_EQ(again.read(deviceIdProvider).value().value(), id);
  EXPECT_TRUE(c.read(businessesProvider).value().hasValue());
}

}  // namespace
