/*
 * Checks how accounts are kept between starts: a roster file that maps user ids to database names
 * and holds accounts, shared defaults and an offline pair, and a token store that keeps refresh
 * tokens apart from it. Tests put text or settings in place, load the store or call it, then look
 * at its memory, the roster's raw text or a real SQLite database. The last tests go on to the
 * startup steps that settle an opened database and claim it for a user. The roster store and the
 * current token store are shared by the whole process, so the fixture resets both around each
 * test.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "core/account/account_startup.h"
#include "core/account/account_store.h"
#include "core/account/token_store.h"
#include "core/db/app_db.h"
#include "support/await.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

class AccountStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AccountStore::resetProcessStore();
    // Loading a roster can write tokens to the current store, so a file in the test directory has
    // to be in place before any test calls load().
    RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(test::testDir() + QStringLiteral("/tokens.json")));
  }
  void TearDown() override {
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(nullptr);
  }
  // Call this before load(), which reads the text. The directory is made first because QFile::open
  // does not create missing parents. A failed ASSERT_TRUE returns from this helper only; the
  // calling test runs on.
  static void writeRoster(const QByteArray& text) {
    QDir().mkpath(QFileInfo(AccountStore::rosterPath()).absolutePath());
    QFile f(AccountStore::rosterPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  static QByteArray rosterText() {
    QFile f(AccountStore::rosterPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The reference is to the process's store, so tests take a new one after each
  // resetProcessStore() instead of using the old one.
  static AccountStore& load() { return *test::await(AccountStore::load()); }
};

TEST_F(AccountStoreTest, DatabaseNamesFirstUserDefaultLaterUsersOwnAndEntriesStay) {
  AccountStore& store = load();
  EXPECT_EQ(store.dbNameFor(QStringLiteral("u1")), QStringLiteral("qirvane"));
  // The name takes the first eight characters of the id. When another user already holds that
  // name, it grows by the id's next character, skipping the dash: 4f1c9a2e-9999 gives 4f1c9a2e9.
  EXPECT_EQ(store.dbNameFor(QStringLiteral("4f1c9a2e-77d0-4aaa-8bbb-000000000000")), QStringLiteral("qirvane_u_4f1c9a2e"));
  EXPECT_EQ(store.dbNameFor(QStringLiteral("u1")), QStringLiteral("qirvane"));
  // A claim of a file another user holds changes nothing.
  store.claimFile(QStringLiteral("u3"), QStringLiteral("qirvane"));
  EXPECT_FALSE(store.fileOf(QStringLiteral("u3")));
  EXPECT_EQ(store.ownerOf(QStringLiteral("qirvane")), QStringLiteral("u1"));
  // An id that begins as the second user's does gets a name of its own, never his database.
  EXPECT_EQ(store.dbNameFor(QStringLiteral("4f1c9a2e-9999-4aaa-8bbb-000000000000")), QStringLiteral("qirvane_u_4f1c9a2e9"));
  // Dropping this entry keeps it out of the three counted after the reload.
  store.release(QStringLiteral("4f1c9a2e-9999-4aaa-8bbb-000000000000"));
  // The second user keeps its entry after the default name is freed.
  store.release(QStringLiteral("u1"));
  // The default name is free at this point, but an existing entry wins over it; otherwise this
  // user would be moved to a different database.
  EXPECT_EQ(store.dbNameFor(QStringLiteral("4f1c9a2e-77d0-4aaa-8bbb-000000000000")), QStringLiteral("qirvane_u_4f1c9a2e"));
  // The file keeps its order and survives a reload.
  store.dbNameFor(QStringLiteral("b"));
  // User b asked first and took the freed default name. Asking for b before a is deliberate: a
  // QJsonObject sorts its keys, so a roster written through one would come back as a, b.
  store.dbNameFor(QStringLiteral("a"));
  AccountStore::resetProcessStore();
  AccountStore& again = load();
  // Index 0 is the entry of the 4f1c9a2e-77d0 user, which is older than b and a.
  ASSERT_EQ(again.files().size(), 3);
  EXPECT_EQ(again.files()[1].first, QStringLiteral("b"));
  EXPECT_EQ(again.files()[2].first, QStringLiteral("a"));
  EXPECT_EQ(again.fileOf(QStringLiteral("b")), QStringLiteral("qirvane"));
}

TEST_F(AccountStoreTest, MalformedRostersLoadEmpty) {
  // Three kinds of damage: valid JSON that is not an object, text that does not parse, and an
  // object whose values have the wrong type (a number as file name and as default).
  for (const QByteArray& text : {QByteArray("[]"), QByteArray("{not json"), QByteArray("{\"files\":{\"u\":5},\"defaults\":{\"country\":1}}")}) {
    // Without the reset, the second and third texts would be judged by the store loaded for the
    // first.
    AccountStore::resetProcessStore();
    writeRoster(text);
    AccountStore& store = load();
    EXPECT_TRUE(store.files().isEmpty()) << text.constData();
    EXPECT_TRUE(store.accounts().isEmpty());
    EXPECT_TRUE(store.defaults().isEmpty());
    EXPECT_FALSE(store.offlineUid());
  }
}

TEST_F(AccountStoreTest, InlineTokensMoveToTheTokenStoreAndNeverComeBack) {
  // The store already holds a newer token for u3: the roster's old copy is dropped.
  test::await(RefreshTokenStore::current().write(QStringLiteral("u3"), QStringLiteral("newer-3")));
  writeRoster(R"({"v":1,"files":{},"accounts":[{"userId":"u1","email":"a@b.c","label":"A","rt":"secret-1"},)"
              R"({"userId":"u3","rt":"old-3"}],"defaults":{}})");
  // Loading does the move itself: once awaited, u1's token is in the token store and the roster on
  // disk has been rewritten without either token.
  AccountStore& store = load();
  EXPECT_EQ(test::await(RefreshTokenStore::current().read(QStringLiteral("u1"))), QStringLiteral("secret-1"));
  EXPECT_EQ(test::await(RefreshTokenStore::current().read(QStringLiteral("u3"))), QStringLiteral("newer-3"));
  EXPECT_FALSE(rosterText().contains("secret-1"));
  EXPECT_FALSE(rosterText().contains("old-3"));
  EXPECT_FALSE(store.accounts().first().contains(QStringLiteral("rt")));
  // A legacy list only fills an empty roster, and its tokens move too.
  test::await(store.migrateLegacyRoster(QStringLiteral(R"([{"userId":"u2","rt":"secret-2"}])")));
  // Still u1 and u3: the roster was not empty, so u2 was not added.
  EXPECT_EQ(store.accounts().size(), 2);
  AccountStore::resetProcessStore();
  writeRoster("{}");
  AccountStore& fresh = load();
  test::await(fresh.migrateLegacyRoster(QStringLiteral(R"([{"userId":"u2","email":"x","label":"X","rt":"secret-2"}])")));
  ASSERT_EQ(fresh.accounts().size(), 1);
  EXPECT_EQ(test::await(RefreshTokenStore::current().read(QStringLiteral("u2"))), QStringLiteral("secret-2"));
  EXPECT_FALSE(rosterText().contains("secret-2"));
  // Unreadable legacy text is ignored without an error, and the one account stays.
  test::await(fresh.migrateLegacyRoster(QStringLiteral("not json")));
  EXPECT_EQ(fresh.accounts().size(), 1);
}

TEST_F(AccountStoreTest, TheTokenFileIsOwnerOnly) {
  FileTokenStore file(test::testDir() + QStringLiteral("/t/tokens.json"));
  file.writeNow(QStringLiteral("u1"), QStringLiteral("tok"));
  // The mask picks group and other access plus the user's own read bit. Equality with ReadUser
  // therefore means that the user can read and that the four other bits are clear.
  EXPECT_EQ(QFile::permissions(file.path()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                               QFileDevice::WriteOther | QFileDevice::ReadUser),
            QFileDevice::ReadUser);
  EXPECT_EQ(file.readNow(QStringLiteral("u1")), QStringLiteral("tok"));
  file.removeNow(QStringLiteral("u1"));
  EXPECT_EQ(file.readNow(QStringLiteral("u1")), QString());
}

TEST_F(AccountStoreTest, OfflinePairIsWrittenOnlyWhilePresent) {
  AccountStore& store = load();
  store.setOffline(QStringLiteral("u9"), std::nullopt);
  EXPECT_TRUE(rosterText().contains("\"offlineUid\":\"u9\""));
  EXPECT_FALSE(rosterText().contains("offlineEmail"));
  // Each call replaces the pair as a whole: passing no uid removes u9 from the file instead of
  // leaving it beside the new email.
  store.setOffline(std::nullopt, QStringLiteral("e@x"));
  EXPECT_FALSE(rosterText().contains("offlineUid"));
  EXPECT_TRUE(rosterText().contains("offlineEmail"));
  // Compares raw text, so both the key order and the compact spacing count.
  EXPECT_TRUE(rosterText().startsWith("{\"v\":1,\"files\":"));
}

TEST_F(AccountStoreTest, PurgeDeletesTheFilesOfAnEntryOnly) {
  AccountStore& store = load();
  const QString name = store.dbNameFor(QStringLiteral("u1"));
  { auto db = AppDb::open(name); db->close(); }
  // An empty file stands for SQLite's rollback journal. It has to go with its database, since
  // SQLite could apply a leftover journal to a later file of the same name.
  QFile(AppDb::fileFor(name) + QStringLiteral("-journal")).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::exists(AppDb::fileFor(name)));
  // A user without an entry leads to no file, so the database of u1 must stay.
  store.purgeAccountFile(QStringLiteral("nobody"));
  EXPECT_TRUE(QFile::exists(AppDb::fileFor(name)));
  store.purgeAccountFile(QStringLiteral("u1"));
  EXPECT_FALSE(QFile::exists(AppDb::fileFor(name)));
  EXPECT_FALSE(QFile::exists(AppDb::fileFor(name) + QStringLiteral("-journal")));
  EXPECT_FALSE(store.fileOf(QStringLiteral("u1")));
}

TEST_F(AccountStoreTest, DefaultsGoIntoAFreshDatabaseAndComeFromAnOlderOne) {
  AccountStore& store = load();
  auto first = AppDb::openFile(test::testDir() + QStringLiteral("/a.sqlite"), QStringLiteral("a"));
  first->setSetting(QStringLiteral("country"), QStringLiteral("PK"));
  first->setSetting(QStringLiteral("theme_mode"), QStringLiteral("dark"));
  first->setSetting(QStringLiteral("app_lock_pin"), QStringLiteral("abc"));
  first->setSetting(QStringLiteral("unrelated"), QStringLiteral("x"));
  // The same call works in both directions. This database has settings of its own, so the store
  // learns from it, and only the keys it shares: theme_mode is taken, unrelated is not.
  store.exchangeDefaults(*first);
  EXPECT_EQ(store.defaults().value(QStringLiteral("theme_mode")).toString(), QStringLiteral("dark"));
  EXPECT_FALSE(store.defaults().contains(QStringLiteral("unrelated")));
  auto second = AppDb::openFile(test::testDir() + QStringLiteral("/b.sqlite"), QStringLiteral("b"));
  // Nothing is set in this database, so the defaults flow from the store into it.
  store.exchangeDefaults(*second);
  EXPECT_EQ(second->getSetting(QStringLiteral("country")), QStringLiteral("PK"));
  EXPECT_EQ(second->getSetting(QStringLiteral("app_lock_pin")), QStringLiteral("abc"));
  EXPECT_FALSE(second->getSetting(QStringLiteral("unrelated")));
}

// A new account's database that refuses the copied defaults (a full disk) still opens:
// it stays unset, and the next start copies them once writes go through again.
TEST_F(AccountStoreTest, ARefusedCopyOfTheDefaultsNeverStopsTheStart) {
  AccountStore& store = load();
  auto older = AppDb::openFile(test::testDir() + QStringLiteral("/older.sqlite"), QStringLiteral("older"));
  older->setSetting(QStringLiteral("country"), QStringLiteral("PK"));
  older->setSetting(QStringLiteral("currency"), QStringLiteral("PKR"));
  store.exchangeDefaults(*older);
  auto fresh = AppDb::openFile(test::testDir() + QStringLiteral("/fresh.sqlite"), QStringLiteral("fresh"));
  // The trigger makes every insert into app_settings fail while reads and the rest of the database
  // keep working.
  fresh->connection().exec(QStringLiteral(
      "CREATE TRIGGER full_disk BEFORE INSERT ON app_settings BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  StartPlan plan;
  plan.dbName = QStringLiteral("fresh");
  EXPECT_NO_THROW(test::await(settleOpenedDatabase(*fresh, plan)));
  EXPECT_FALSE(fresh->getSetting(QStringLiteral("country")));
  EXPECT_FALSE(fresh->getSetting(QStringLiteral("currency")));  // nothing half-copied
  fresh->connection().exec(QStringLiteral("DROP TRIGGER full_disk"));
  // Plays the next start with the same plan. The failed copy left the settings unset, so the
  // database still counts as fresh and gets the defaults.
  test::await(settleOpenedDatabase(*fresh, plan));
  EXPECT_EQ(fresh->getSetting(QStringLiteral("currency")), QStringLiteral("PKR"));
}

TEST_F(AccountStoreTest, ClaimWipesOnlyForAnotherUser) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/c.sqlite"), QStringLiteral("c"));
  db->connection().exec(QStringLiteral(
      "INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('b1', 'Shop', 'A', 0, 0)"));
  db->setSetting(QStringLiteral("active_business_id"), QStringLiteral("b1"));
  db->setSetting(QStringLiteral("app_mode"), QStringLiteral("shopkeeper"));
  // The result tells whether data was wiped. With no last user recorded there is nobody to differ
  // from, so the rows are kept.
  EXPECT_FALSE(test::await(claimDatabaseFor(*db, QStringLiteral("A"))));  // no last user
  db->setSetting(QStringLiteral("last_user_id"), QStringLiteral("A"));
  EXPECT_FALSE(test::await(claimDatabaseFor(*db, QStringLiteral("A"))));
  EXPECT_EQ(db->localRowCount(QStringLiteral("businesses")), 1);
  // The recorded user is A, so B's claim empties the tables, clears the settings tied to A's
  // business and records B as the last user.
  EXPECT_TRUE(test::await(claimDatabaseFor(*db, QStringLiteral("B"))));
  EXPECT_EQ(db->localRowCount(QStringLiteral("businesses")), 0);
  EXPECT_FALSE(db->getSetting(QStringLiteral("active_business_id")));
  EXPECT_FALSE(db->getSetting(QStringLiteral("app_mode")));
  EXPECT_EQ(db->getSetting(QStringLiteral("last_user_id")), QStringLiteral("B"));
}

}  // namespace
}  // namespace qirvane
