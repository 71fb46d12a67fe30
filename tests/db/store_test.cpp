// Settings, the outbox, refusals, pull cursors and the shared write operations.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/db/app_db.h"
#include "core/db/migrations.h"
#include "core/db/row_writes.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/schema/registry.h"
#include "core/repos/repo_base.h"
#include "core/util/clock.h"
#include "core/util/uuid.h"
#include "core/whatsnew/release_notes.h"
#include "db/tables/businesses.h"
#include "db/tables/outbox.h"
#include "db/tables/supplier_accounts.h"
#include "db/tables/supplier_payments.h"
#include "db/tables/supplier_purchases.h"
#include "db/tables/sync_refusals.h"
#include "db/tables/tags.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

// Tests the local database through one AppDb file that the fixture opens for each test: what the
// settings, outbox, refusal and cursor calls write, and what the watches then tell their
// listeners. queue() puts a change into the outbox, a test acts on the row by the seq it returns,
// and count() checks the tables with plain SQL. Changes to a watched value reach a listener while
// events are processed, so a test has to write, call spin(), and only then look at what its
// listener collected. Writes made before the same spin() may arrive as one value.
class Store : public ::testing::Test {
 protected:
  void SetUp() override { db = AppDb::openFile(test::testDir() + QStringLiteral("/store.sqlite"), QStringLiteral("store")); }
  // Several rounds, because handling one event can post another that a single pass would leave
  // waiting.
  static void spin() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The returned id is the seq of the new outbox row, which the error, refusal and clear calls
  // take. It is the connection's last insert, so it must be read before anything else inserts.
  // Called inside an open transaction, the row joins that transaction's action; called alone, it
  // is an action of its own.
  qint64 queue(const QString& table = QStringLiteral("parties"), const QString& rowId = QStringLiteral("r")) {
    db->transaction([&] { OutboxTx(*db).queueOutbox(table, rowId, Payload().set(QStringLiteral("id"), rowId)); });
    return db->connection().lastInsertRowId();
  }
  // For queries that give exactly one row with an integer first, as COUNT(*) does even over an
  // empty table; the result of step() is not looked at.
  qint64 count(const QString& sqlText) {
    auto s = db->connection().prepareUncached(sqlText);
    s.step();
    return s.i64(0);
  }
  std::unique_ptr<AppDb> db;
  QObject ctx;
};

TEST_F(Store, SettingsWatchEmitsAbsentValueAbsentAndEmptyIsAValue) {
  const QString key = QStringLiteral("language");
  auto w = db->watchSetting(key);
  std::vector<std::optional<QString>> got;
  w->listen(&ctx, [&](const std::optional<QString>& v) { got.push_back(v); });
  db->setSetting(key, QStringLiteral("ur"));
  spin();
  db->setSetting(key, QStringLiteral("en"));
  spin();
  db->deleteSetting(key);
  spin();
  // The final list holds a single nullopt between "en" and the empty text, so this second delete
  // must not emit.
  db->deleteSetting(key);  // absent: nothing happens, nothing fails
  spin();
  // Stored as a value: the watch gives an optional that holds an empty text, which differs from
  // the nullopt of a deleted key. Writing the key again and again leaves one row.
  db->setSetting(key, QString());
  spin();
  const std::vector<std::optional<QString>> want{std::nullopt, QStringLiteral("ur"), QStringLiteral("en"), std::nullopt, QString()};
  EXPECT_EQ(got, want);
  EXPECT_EQ(db->getSetting(key), std::optional<QString>(QString()));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE key = 'language'")), 1);
}

TEST_F(Store, BatchSkipsStuckRowsAndErrorsCountOrNot) {
  // The outer transaction takes in the 230 that queue() opens, one inside the other. 230 is more
  // than the batch limit of 200, so the limit still shows once a row is skipped: 229 are left and
  // the batch is full again.
  db->transaction([&] {
    for (int i = 0; i < 230; ++i) queue(QStringLiteral("parties"), QStringLiteral("p%1").arg(i));
  });
  const qint64 first = db->nextOutboxBatch().front().seq();
  auto batch = db->nextOutboxBatch();
  ASSERT_EQ(batch.size(), 200);
  EXPECT_EQ(batch.front().op(), QStringLiteral("upsert"));
  EXPECT_EQ(batch.front().attempts(), 0);
  EXPECT_FALSE(batch.front().lastError().has_value());
  EXPECT_LE(std::abs(batch.front().queuedAt().secsTo(QDateTime::currentDateTime())), 2);

  auto head = db->watchHeadOutboxError();
  auto stuck = db->watchStuckOutboxCount();
  std::vector<std::optional<QString>> heads;
  std::vector<qint64> stucks;
  head->listen(&ctx, [&](const std::optional<QString>& v) { heads.push_back(v); });
  stuck->listen(&ctx, [&](const qint64& v) { stucks.push_back(v); });

  // A noted error becomes the row's last error but adds no attempt, so the 24 marks that follow
  // bring the row to 24 and not 25.
  db->noteOutboxError({first}, QStringLiteral("transient"));
  spin();
  for (int i = 0; i < 24; ++i) db->markOutboxError({first}, QStringLiteral("e%1").arg(i));
  spin();
  EXPECT_EQ(db->nextOutboxBatch().front().seq(), first) << "24 attempts: still pushed";
  db->markOutboxError({first}, QStringLiteral("final"));
  spin();
  EXPECT_NE(db->nextOutboxBatch().front().seq(), first) << "25 attempts: stuck, skipped";
  EXPECT_EQ(db->nextOutboxBatch().size(), 200);
  // The 24 marks changed the row each time but left the stuck count at 0, and an unchanged count
  // is not sent again. Only the 25th mark emits, from 0 to 1.
  EXPECT_EQ(stucks, (std::vector<qint64>{0, 1}));
  EXPECT_EQ(heads.front(), std::nullopt);
  EXPECT_EQ(heads[1], std::optional<QString>(QStringLiteral("transient")));
  EXPECT_EQ(heads.back(), std::nullopt) << "the head moved on to the next pending row";
  // The stuck row's error has left the head watch and is found in this one instead.
  EXPECT_EQ(db->watchStuckOutboxError()->value(), std::optional<QString>(QStringLiteral("final")));

  db->noteOutboxError({first}, QStringLiteral("note"));
  auto rows = db->watchOutboxRows()->value();
  EXPECT_EQ(rows.back().seq(), first) << "newest first";
  EXPECT_EQ(rows.back().attempts(), 25) << "a noted error does not count";
  // The row keeps its seq, so once it is no longer stuck it is the oldest pending row again and
  // leads the batch.
  db->retryStuckOutbox();
  EXPECT_EQ(db->nextOutboxBatch().front().seq(), first);
}

TEST_F(Store, ActionCountsAndOldestQueuedTime) {
  auto actions = db->watchOutboxActionCount();
  auto oldest = db->watchOldestOutboxQueuedAt();
  std::vector<qint64> counts;
  std::vector<bool> hasOldest;
  actions->listen(&ctx, [&](const qint64& n) { counts.push_back(n); });
  oldest->listen(&ctx, [&](const std::optional<QDateTime>& t) { hasOldest.push_back(t.has_value()); });
  QList<qint64> seqs;
  db->transaction([&] {
    // Three rows in one transaction are one action; the two queued after it, each in its own
    // transaction, are two more. Five rows therefore count as 3.
    seqs << queue() << queue() << queue();
  });
  seqs << queue() << queue();
  spin();
  // No 1 or 2 in between: all the writes came before the one spin(), so the listener sees just the
  // final count.
  EXPECT_EQ(counts, (std::vector<qint64>{0, 3}));
  db->markOutboxError(seqs, QStringLiteral("x"));
  // The call above gave all five rows one attempt; 24 more take the first two to 25, the limit.
  // The third row of their action stays at 1, and the action still counts as stuck, once.
  for (int i = 0; i < 24; ++i) db->markOutboxError(seqs.mid(0, 2), QStringLiteral("x"));
  EXPECT_EQ(db->watchStuckOutboxActionCount()->value(), 1) << "two stuck rows of one action";
  db->clearOutboxRows(seqs);
  spin();
  EXPECT_EQ(counts.back(), 0);
  // The oldest time stays the same while rows are added behind it or marked with errors, so the
  // watch speaks only when the first row comes and when the last one goes.
  EXPECT_EQ(hasOldest, (std::vector<bool>{false, true, false}));
}

TEST_F(Store, RefusalsAreCutTrimmedRetriedOnceAndRecordedWithTheirRemoval) {
  const qint64 seq = queue(QStringLiteral("parties"), QStringLiteral("refused"));
  // 800 characters are cut to 500. No kind is passed, and the row is recorded as "forbidden".
  ASSERT_TRUE(db->recordRefusal({seq}, QString(800, QLatin1Char('e'))));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0) << "recorded and removed together";
  auto refusals = db->watchRefusals()->value();
  ASSERT_EQ(refusals.size(), 1);
  EXPECT_EQ(refusals.front().error().size(), 500);
  EXPECT_EQ(refusals.front().kind(), QStringLiteral("forbidden"));
  EXPECT_EQ(refusals.front().rowId(), QStringLiteral("refused"));

  // The second call must add nothing: the refusal stays listed with its retry time set, and one
  // fresh outbox row exists, without an action group.
  db->retryRefusal(refusals.front().seq());
  db->retryRefusal(refusals.front().seq());
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE row_id = 'refused' AND op_group IS NULL")), 1);
  EXPECT_TRUE(db->watchRefusals()->value().front().retriedAt().has_value());

  // With the refusal above these make 202 recordings. The table keeps the newest 200, so the first
  // refusal is among those dropped, and the watch lists no more than 100 of them.
  for (int i = 0; i < 201; ++i) db->recordRefusal({queue()}, QStringLiteral("no"), QStringLiteral("invalid"));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_refusals")), 200);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_refusals WHERE row_id = 'refused'")), 0) << "the oldest went";
  EXPECT_EQ(db->watchRefusals()->value().size(), 100);

  // A recording that fails leaves the change queued.
  const qint64 kept = queue(QStringLiteral("parties"), QStringLiteral("kept"));
  // Every insert into sync_refusals now aborts, while deletes still work, so clearRefusals() below
  // is not affected. recordRefusal must answer false instead of throwing, and the outbox row must
  // survive, which holds only if recording and removal succeed or fail together.
  db->connection().exec(QStringLiteral("CREATE TRIGGER refuse_fail BEFORE INSERT ON sync_refusals BEGIN SELECT RAISE(ABORT, 'disk'); END"));
  EXPECT_FALSE(db->recordRefusal({kept}, QStringLiteral("denied")));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE row_id = 'kept'")), 1);
  db->clearRefusals();
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_refusals")), 0);

  // The cut counts characters: an emoji at the limit is kept whole, not halved.
  db->connection().exec(QStringLiteral("DROP TRIGGER refuse_fail"));
  // One character, but two UTF-16 units in a QString. After 499 letters it is the 500th character
  // and fills units 500 and 501, so a cut at 500 units would leave half of it.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  ASSERT_TRUE(db->recordRefusal({queue()}, QString(499, QLatin1Char('e')) + emoji + QStringLiteral("tail")));
  EXPECT_EQ(db->watchRefusals()->value().front().error(), QString(499, QLatin1Char('e')) + emoji);
}

TEST_F(Store, PullCursors) {
  const QString t = QStringLiteral("parties");
  EXPECT_FALSE(db->cursorFor(t).has_value());
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'123);
  // The time and the keyset are stored side by side and read by separate calls. The keyset's
  // timestamp is text and must come back with all six decimals.
  db->setCursor(t, at, PullCursor{QStringLiteral("2024-03-05T07:08:09.123456Z"), QStringLiteral("abc")});
  EXPECT_EQ(db->cursorFor(t), std::optional<QDateTime>(at));
  EXPECT_EQ(db->pullCursorFor(t), (std::optional<PullCursor>(PullCursor{QStringLiteral("2024-03-05T07:08:09.123456Z"), QStringLiteral("abc")})));
  db->setCursor(t, at);
  EXPECT_FALSE(db->pullCursorFor(t).has_value()) << "a cursor without keyset erases the old one";
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_cursors WHERE cursor_v2 IS NULL")), 1);

  // In turn: no time, no id, not a date, an offset where a Z is required even though the instant
  // is the same, and no separator.
  for (const char* bad : {"|x", "2024-01-01T00:00:00Z|", "nodate|x", "2024-01-01T00:00:00+00:00|x", "plain"}) {
    EXPECT_FALSE(PullCursor::decode(QString::fromLatin1(bad)).has_value()) << bad;
  }
  EXPECT_FALSE(db->entriesHistoryComplete());
  // The mere presence of this cursor row is the flag, so even time 0 turns it on.
  db->setCursor(QStringLiteral("_entries_complete"), QDateTime::fromSecsSinceEpoch(0));
  EXPECT_TRUE(db->entriesHistoryComplete()) << "true whatever the time";
  db->setCursor(QStringLiteral("custom_fields_unscoped"), at);
  db->resetScopeCursors();
  EXPECT_FALSE(db->cursorFor(t).has_value());
  EXPECT_TRUE(db->cursorFor(QStringLiteral("custom_fields_unscoped")).has_value());
  db->resetCursorFor(QStringLiteral("custom_fields_unscoped"));
  EXPECT_FALSE(db->cursorFor(QStringLiteral("custom_fields_unscoped")).has_value());
}

// The scope reset forgets the cursor of every business-scoped table (44 of them, a
// misspelt name would leave one behind) and of no other table.
TEST_F(Store, ScopeResetForgetsExactlyTheBusinessScopedCursors) {
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  QStringList all;
  for (const auto* t : schema::tables()) all << QString::fromLatin1(t->sqlName);
  // A cursor is set for every table of the schema, so whatever is missing after the reset was
  // forgotten by it.
  db->transaction([&] {
    for (const QString& t : all) db->setCursor(t, at);
    db->setCursor(QStringLiteral("_entries_complete"), at);
  });
  db->resetScopeCursors();
  QStringList forgotten;
  for (const QString& t : all) {
    if (db->cursorFor(t)) continue;
    forgotten << t;
    const auto* def = schema::findTable(t.toStdString());
    // businesses is the one table allowed without a business_id column.
    EXPECT_TRUE(t == QStringLiteral("businesses") || def->column("business_id")) << t.toStdString() << " is not business-scoped";
  }
  EXPECT_EQ(forgotten.size(), 44) << forgotten.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(db->entriesHistoryComplete());
}

TEST_F(Store, SharedWritesCarryTheActionGroupAndExactPayloads) {
  OutboxTx tx(*db);
  // The first row is queued directly and the second inside a nested transaction; both must carry
  // the group of the surrounding action.
  db->asOneAction([&] {
    tx.queueOutbox(QStringLiteral("parties"), QStringLiteral("p1"),
                   Payload().set(QStringLiteral("id"), QStringLiteral("p1")).set(QStringLiteral("business_id"), QStringLiteral("b")).set(QStringLiteral("amount_paisa"), qint64(5)));
    db->transaction([&] { tx.queueOutbox(QStringLiteral("parties"), QStringLiteral("p2"), Payload()); });
  });
  auto s = db->connection().prepareUncached(QStringLiteral("SELECT payload_json, op_group FROM outbox ORDER BY seq"));
  ASSERT_TRUE(s.step());
  // Compared as text, so the keys must keep the order in which they were set and the amount must
  // stay a bare number.
  EXPECT_EQ(s.text(0), QStringLiteral("{\"id\":\"p1\",\"business_id\":\"b\",\"amount_paisa\":5}"));
  const QString group = s.text(1);
  ASSERT_TRUE(s.step());
  EXPECT_EQ(s.text(1), group);
  // A version 5 UUID depends only on its input, so the same business and party give the same id
  // wherever it is computed. A change to the prefix or the order of the parts would give existing
  // pairs new ids.
  EXPECT_EQ(conversationIdFor(QStringLiteral("b"), QStringLiteral("p")), uuidV5Url(QStringLiteral("qirvane:conv:b:p")));
  EXPECT_EQ(docTargetIdFor(QStringLiteral("loan-board:b")), uuidV5Url(QStringLiteral("qirvane:doctarget:loan-board:b")));
}

TEST_F(Store, EditLogNotificationAndHistoryPurge) {
  // Freezes the clock at a time with 250 milliseconds, so the payload's "at" can be compared
  // exactly, fraction included.
  ScopedVirtualTime time(1'700'000'000'250);
  OutboxTx tx(*db);
  db->transaction([&] {
    tx.writeEditLog({QStringLiteral("create"), QStringLiteral("u1"), QStringLiteral("b"), QStringLiteral("r1"), QStringLiteral("parties"), {}, {}, {}});
  });
  auto s = db->connection().prepareUncached(QStringLiteral("SELECT payload_json FROM outbox WHERE table_name = 'edit_logs'"));
  ASSERT_TRUE(s.step());
  const Payload p = Payload::parse(s.text(0));
  // The list is compared in order. The three fields passed empty give no key at all in the
  // payload, while their columns are NULL in the local table.
  EXPECT_EQ(p.keys(), (QStringList{"id", "business_id", "table_name", "row_id", "actor_user_id", "action", "at", "client_created_at"}));
  EXPECT_EQ(p.str(QStringLiteral("at")), QStringLiteral("2023-11-14T22:13:20.250Z"));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM edit_logs WHERE at = client_created_at AND before_json IS NULL AND entry_id IS NULL")), 1);

  const QString nid = db->transaction([&] {
    return tx.queueNotification({QStringLiteral("b"), Payload().set(QStringLiteral("khata_id"), QStringLiteral("k")), QStringLiteral("entry_added"), QStringLiteral("Shop"), QStringLiteral("u2"), {}});
  });
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE body IS NULL AND id = '%1'").arg(nid)), 1);
  auto n = db->connection().prepareUncached(QStringLiteral("SELECT payload_json FROM outbox WHERE table_name = 'notifications'"));
  ASSERT_TRUE(n.step());
  EXPECT_EQ(Payload::parse(n.text(0)).keys(), (QStringList{"id", "user_id", "business_id", "kind", "title", "data", "created_at"}));

  // 1,000 ids: three slices and three markers; another business's row stays.
  QStringList ids;
  db->transaction([&] {
    for (int i = 0; i < 1000; ++i) {
      ids << QStringLiteral("e%1").arg(i);
      db->connection().run(QStringLiteral("INSERT INTO edit_logs (id, business_id, table_name, row_id, actor_user_id, action, at, client_created_at) VALUES (?, 'b', 't', 'r', 'u', 'edit', 0, 0)"), ids.back());
    }
    db->connection().run(QStringLiteral("INSERT INTO edit_logs (id, business_id, table_name, row_id, actor_user_id, action, at, client_created_at) VALUES ('e5x', 'other', 't', 'r', 'u', 'edit', 0, 0)"));
  });
  // 1,001 ids go in, as e5x is added at the end. Its row belongs to "other", so a purge for "b"
  // must pass over it although its id is named.
  tx.purgeHistory(QStringLiteral("b"), ids + QStringList{QStringLiteral("e5x")});
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM edit_logs WHERE id LIKE 'e%' AND id <> 'e5x'")), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM edit_logs WHERE id = 'e5x'")), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM history_purges WHERE kind = 'ids'")), 3);
  // An empty list writes no marker: the outbox still holds the three from the purge before.
  tx.purgeHistory(QStringLiteral("b"), {});
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = 'history_purges'")), 3);
}

}  // namespace

namespace {

TEST_F(Store, BusinessesRowCountsAndReleaseNotes) {
  auto& c = db->connection();
  c.exec(QStringLiteral("INSERT INTO businesses (id, created_at, updated_at, owner_id, name) VALUES ('b1', 0, 0, 'u', 'Zed'), ('b2', 0, 0, 'u', 'Alpha')"));
  c.exec(QStringLiteral("INSERT INTO businesses (id, created_at, updated_at, owner_id, name, deleted_at) VALUES ('b3', 0, 0, 'u', 'Gone', 5)"));
  // Live businesses come sorted by name, so Alpha (b2) precedes Zed (b1), and the deleted b3 is
  // left out. The id set and the row count below include it.
  const auto live = Phase1Queries(*db).watchBusinesses()->value();
  ASSERT_EQ(live.size(), 2);
  EXPECT_EQ(live[0].name(), QStringLiteral("Alpha"));
  EXPECT_EQ(Phase1Queries(*db).allBusinessIds(), (QSet<QString>{"b1", "b2", "b3"}));
  EXPECT_EQ(db->localRowCount(QStringLiteral("businesses")), 3);
  // A table name cannot be bound as an SQL parameter, so text that is not a table name must be
  // refused before it becomes part of a query.
  EXPECT_THROW(db->localRowCount(QStringLiteral("businesses; DROP TABLE outbox")), ArgumentError);
  rows::insert<db::SupplierAccountsTable>(
      c, db::SupplierAccountsCompanion::insert(QStringLiteral("sa1"), QStringLiteral("b1"), QStringLiteral("party")));
  c.exec(QStringLiteral("UPDATE supplier_accounts SET deleted_at = 9"));
  ASSERT_TRUE(Phase1Queries(*db).getSupplierAccount(QStringLiteral("sa1")).has_value()) << "soft-deleted rows included";
  EXPECT_EQ(Phase1Queries(*db).getSupplierAccount(QStringLiteral("sa1"))->id(), QStringLiteral("sa1"));
  // The id exists, but in supplier_accounts: each getter looks in its own table and gives nullopt
  // for an id it lacks.
  EXPECT_FALSE(Phase1Queries(*db).getSupplierPayment(QStringLiteral("sa1")).has_value());
  EXPECT_FALSE(Phase1Queries(*db).getSupplierPurchase(QStringLiteral("nope")).has_value());

  auto signedOut = AppDb::open(QStringLiteral("qirvane"));
  EXPECT_EQ(signedOut->dbName(), QStringLiteral("qirvane"));
  EXPECT_TRUE(signedOut->path().endsWith(QStringLiteral("/qirvane.sqlite")));
  EXPECT_EQ(AppDb::fileFor(QStringLiteral("qirvane_u_1234abcd")), AppDb::databaseFolder() + QStringLiteral("/qirvane_u_1234abcd.sqlite"));

  // A name that could leave the folder never becomes a path.
  for (const char* bad : {"", ".", "..", "../qirvane", "a/b", "a\\b", "/etc/passwd", "C:evil", "x\ny"}) {
    EXPECT_THROW(AppDb::fileFor(QString::fromLatin1(bad)), ArgumentError) << bad;
    EXPECT_THROW(AppDb::open(QString::fromLatin1(bad)), ArgumentError) << bad;
  }
  EXPECT_TRUE(AppDb::fileFor(QStringLiteral("qirvane")).endsWith(QStringLiteral("/qirvane.sqlite")));

  // The count and the latest version are fixed here, so adding a release means changing these
  // expectations too.
  EXPECT_EQ(releaseNotes().size(), 30u);
  EXPECT_EQ(latestReleaseVersion(), QStringLiteral("2.4.0"));
  // Spaces around the version are dropped and its dots become dashes in the address; the flag
  // chooses between the two articles.
  EXPECT_EQ(updateArticleUrl(QStringLiteral(" 2.4.0 "), true), updateArticleUrl(QStringLiteral("2.4.0"), true));
  EXPECT_TRUE(updateArticleUrl(QStringLiteral("2.4.0"), true).endsWith(QStringLiteral("/blog/updates/whats-new-2-4-0/")));
  EXPECT_TRUE(updateArticleUrl(QStringLiteral("2.4.0"), false).endsWith(QStringLiteral("/blog/ur/qirvane-update-2-4-0/")));
}

}  // namespace
