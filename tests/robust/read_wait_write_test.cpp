// Actions that read, wait (a picker, a question, the server's answer) and then write:
// the world moves during the wait, and the write takes what stands at its own moment.
// A group deleted while its members were picked takes none; "Delete forever" deletes
// only what is still in the trash once the server answered, and a delete cut short is
// finished at the next start, never left with half of a khata's entries.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/row_writes.h"
#include "core/db/schema/registry.h"
#include "core/db/queries/deletion_queries.h"
#include "core/db/queries/forever_delete.h"
#include "core/repos/repo_base.h"
#include "core/repos/tag_repo.h"
#include "core/repos/trash_repo.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/fresh_db.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

enum class Moved { trashed, removed };

class ReadWaitWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = test::openNewDb(dir.filePath(u"rww.sqlite"_s));
  }
  void TearDown() override {
    if (db) db->close();
  }
  void run(const QString& sql) { db->connection().run(sql); }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
  qint64 written() { return count(u"SELECT COUNT(*) FROM outbox"_s) + count(u"SELECT COUNT(*) FROM edit_logs"_s); }
  void moveAway(const QString& table, const QString& id, Moved how) {
    if (how == Moved::trashed) db->connection().run(u"UPDATE %1 SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = ?"_s.arg(table), id);
    else db->connection().run(u"DELETE FROM %1 WHERE id = ?"_s.arg(table), id);
  }
  // A row of `table` with the given columns and a plain value in each other column it
  // must have (a time, a number, "x").
  void row(const char* table, schema::ColumnMap given) {
    const schema::TableDef& t = *schema::findTable(table);
    given.emplace_back(u"business_id"_s, u"biz"_s);
    for (const schema::ColumnDef& c : t.columns) {
      if (!c.requiredOnInsert() || schema::findColumn(given, QLatin1StringView(c.sqlName))) continue;
      schema::Value v;
      switch (c.kind) {
        case schema::Kind::Text: v = u"x"_s; break;
        case schema::Kind::Integer: v = qint64(1); break;
        case schema::Kind::Real: v = 1.0; break;
        case schema::Kind::Boolean: v = false; break;
        case schema::Kind::DateTime: v = QDateTime::fromSecsSinceEpoch(1'749'600'000); break;
      }
      given.emplace_back(QString::fromLatin1(c.sqlName), v);
    }
    rows::insertColumns(db->connection(), t, given, [] { return u"a row"_s; });
  }
  void party(const QString& id) { row("parties", {{u"id"_s, id}}); }

  QTemporaryDir dir;
  std::unique_ptr<AppDb> db;
};

TEST_F(ReadWaitWriteTest, MembersPickedForAGroupDeletedMeanwhileAreNotAdded) {
  for (const Moved how : {Moved::trashed, Moved::removed}) {
    SCOPED_TRACE(how == Moved::trashed ? "trashed meanwhile" : "removed for good meanwhile");
    TagRepo tags(*db);
    const QString group = tags.create(u"biz"_s, u"u1"_s, u"Wholesale"_s);
    party(group + u"-ali"_s);
    party(group + u"-sara"_s);
    // The picker was open while the group went (here, or a pull of another device's delete).
    moveAway(u"tags"_s, group, how);
    const qint64 before = written();
    EXPECT_THROW(tags.addMember(u"biz"_s, group, group + u"-ali"_s, u"u1"_s, false), RowGone) << "add one";
    EXPECT_THROW(tags.setMembers(u"biz"_s, group, u"u1"_s, {group + u"-ali"_s, group + u"-sara"_s}), RowGone) << "set the members";
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM party_tags WHERE tag_id = '%1'"_s.arg(group)), 0);
    EXPECT_EQ(written(), before) << "nothing pushed";
  }
  // A customer who went while the group's members were picked is refused too.
  TagRepo tags(*db);
  const QString group = tags.create(u"biz"_s, u"u1"_s, u"Retail"_s);
  party(u"p-live"_s);
  party(u"p-gone"_s);
  moveAway(u"parties"_s, u"p-gone"_s, Moved::trashed);
  EXPECT_THROW(tags.setMembers(u"biz"_s, group, u"u1"_s, {u"p-live"_s, u"p-gone"_s}), RowGone);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM party_tags WHERE tag_id = '%1'"_s.arg(group)), 0) << "not half the list";
  tags.setMembers(u"biz"_s, group, u"u1"_s, {u"p-live"_s});
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM party_tags WHERE tag_id = '%1' AND deleted_at IS NULL"_s.arg(group)), 1);
}

// Each arm of "Delete forever", with its row restored (by a pull of another device's
// restore) while the server was asked: the restored row stays with what hangs from it.
TEST_F(ReadWaitWriteTest, DeleteForeverKeepsWhatWasRestoredWhileTheServerWasAsked) {
  struct Arm {
    const char* name;
    const char* rpc;
    const char* table;
    const char* child;  // a row under it, "" for none
    std::function<QCoro::Task<bool>(TrashRepo&, const QString&)> call;
  };
  row("parties", {{u"id"_s, u"p"_s}});
  const Arm arms[] = {
      {"wallet", "purge_wallets_now", "wallets", "wallet_transactions",
       [](TrashRepo& r, const QString& id) { return r.permanentDeleteWallets(u"biz"_s, {}, {id}); }},
      {"wallet entry", "purge_wallets_now", "wallet_transactions", "",
       [](TrashRepo& r, const QString& id) { return r.permanentDeleteWallets(u"biz"_s, {id}); }},
      {"khata", "purge_now", "khatas", "entries",
       [](TrashRepo& r, const QString& id) { return r.permanentDelete(u"biz"_s, {}, {id}); }},
      {"loan person", "purge_loans_now", "loan_people", "loan_txns",
       [](TrashRepo& r, const QString& id) { return r.permanentDeleteLoans(u"biz"_s, {id}); }},
      {"expense", "purge_expenses_now", "expenses", "",
       [](TrashRepo& r, const QString& id) { return r.permanentDeleteExpenses(u"biz"_s, {id}); }},
      {"purchase", "purge_supplier_records_now", "supplier_purchases", "purchase_items",
       [](TrashRepo& r, const QString& id) { return r.permanentDeleteSupplierRecords(u"biz"_s, {}, {id}); }},
  };
  const QHash<QString, QString> parentColumn{{u"wallet_transactions"_s, u"wallet_id"_s},
                                              {u"entries"_s, u"khata_id"_s},
                                              {u"loan_txns"_s, u"loan_person_id"_s},
                                              {u"purchase_items"_s, u"purchase_id"_s}};
  for (const Arm& arm : arms) {
    SCOPED_TRACE(arm.name);
    const QString table = QString::fromLatin1(arm.table);
    const QString id = u"row-"_s + table;
    schema::ColumnMap own{{u"id"_s, id}, {u"deleted_at"_s, qint64(5)}, {u"deleted_by"_s, u"u1"_s}};
    if (table == u"khatas") own.emplace_back(u"party_id"_s, u"p"_s);
    if (table == u"wallet_transactions") own.emplace_back(u"wallet_id"_s, u"w-live"_s);
    row(arm.table, own);
    const QString child = QString::fromLatin1(arm.child);
    if (!child.isEmpty()) row(arm.child, {{u"id"_s, u"child-"_s + child}, {parentColumn.value(child), id}});
    test::FakeBackendClient backend;
    backend.setRpc(QString::fromLatin1(arm.rpc), [&](const Payload&) {
      // Restored on another device; the pull brings it back while the server answers.
      run(u"UPDATE %1 SET deleted_at = NULL, deleted_by = NULL WHERE id = '%2'"_s.arg(table, id));
      return Payload();
    });
    TrashRepo repo(*db, &backend);
    EXPECT_TRUE(test::await(arm.call(repo, id)));
    EXPECT_EQ(backend.requestCount(), 1) << "the server was asked";
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM %1 WHERE id = '%2' AND deleted_at IS NULL"_s.arg(table, id)), 1) << "kept";
    if (!child.isEmpty()) {
      EXPECT_EQ(count(u"SELECT COUNT(*) FROM %1 WHERE id = 'child-%1'"_s.arg(child)), 1) << "kept with what hangs from it";
    }
  }
  // Still in the trash once the server answered: gone, with its lines.
  row("wallets", {{u"id"_s, u"w2"_s}, {u"deleted_at"_s, qint64(5)}});
  row("wallet_transactions", {{u"id"_s, u"w2-leg"_s}, {u"wallet_id"_s, u"w2"_s}});
  TrashRepo offline(*db, nullptr);
  EXPECT_TRUE(test::await(offline.permanentDeleteWallets(u"biz"_s, {}, {u"w2"_s})));
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM wallets WHERE id = 'w2'"_s), 0);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM wallet_transactions WHERE id = 'w2-leg'"_s), 0);
}

// A khata deleted forever goes in slices of its entries; the program ended before the
// last one: the next start finishes it, and no khata stays with half its entries.
TEST_F(ReadWaitWriteTest, ADeleteForeverCutShortIsFinishedAtTheNextStart) {
  row("parties", {{u"id"_s, u"p"_s}});
  row("khatas", {{u"id"_s, u"k"_s}, {u"party_id"_s, u"p"_s}, {u"deleted_at"_s, qint64(5)}});
  row("khatas", {{u"id"_s, u"k-live"_s}, {u"party_id"_s, u"p"_s}});
  for (int i = 0; i < 5; ++i) row("entries", {{u"id"_s, u"e%1"_s.arg(i)}, {u"khata_id"_s, u"k"_s}});
  row("entries", {{u"id"_s, u"e-live"_s}, {u"khata_id"_s, u"k-live"_s}});
  // The program ends as the last step begins (the khata's own row).
  run(u"CREATE TEMP TRIGGER cut BEFORE DELETE ON khatas BEGIN SELECT RAISE(ABORT, 'the program ended'); END"_s);
  harddelete::SubtreeSets sets;
  sets.khataIds = {u"k"_s, u"k-live"_s};
  EXPECT_ANY_THROW(foreverdelete::run(db->connection(), u"biz"_s, sets, {}, 2));
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM entries WHERE khata_id = 'k'"_s), 0) << "the slices before the end committed";
  EXPECT_TRUE(foreverdelete::hasPending(db->connection()));
  run(u"DROP TRIGGER cut"_s);
  // The next start.
  DeletionQueries deletion(*db);
  ASSERT_TRUE(deletion.hasPendingForeverDeletes());
  test::await(deletion.finishForeverDeletesAsJob());
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM khatas WHERE id = 'k'"_s), 0) << "finished";
  EXPECT_FALSE(deletion.hasPendingForeverDeletes());
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM khatas WHERE id = 'k-live'"_s), 1) << "a live khata never goes";
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM entries WHERE id = 'e-live'"_s), 1);
  // Nothing in the trash any more: nothing is marked.
  EXPECT_FALSE(foreverdelete::run(db->connection(), u"biz"_s, sets));
  EXPECT_FALSE(foreverdelete::hasPending(db->connection()));
}

}  // namespace
}  // namespace qirvane
