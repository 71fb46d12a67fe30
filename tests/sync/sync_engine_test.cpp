// Two devices syncing through the local backend: rows written on one reach the other,
// edits converge, deletes travel, and every kind of failure of the way (time-outs,
// server errors, schema-cache waits, expired tokens, dropped connections, refused
// rows) ends with both databases holding the same rows, nothing lost, nothing twice.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdlib>
#include <optional>

#include "core/db/queries/deletion_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/team_repos.h"
#include "core/providers/shared_providers.h"
#include "core/sync/push_errors.h"
#include "core/sync/sync_catalogue.h"
#include "core/sync/sync_providers.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"
#include "db/tables/notifications.h"
#include "core/nav/nav_stack.h"

#include "two_devices.h"

namespace qirvane {
namespace {

using localbackend::Fault;
using test::await;
using test::TwoDevicesTest;

const QDateTime kDay = QDateTime(QDate(2026, 3, 14), QTime(0, 0));

void khataWithPayment(test::Device& d, const QString& biz, const QString& partyId, const QString& khataId, const QString& entryId,
                      qint64 paisa) {
  d.db->transaction([&] {
    OutboxTx tx(*d.db);
    tx.insert<db::KhatasTable>(db::KhatasCompanion::insert(khataId, biz, partyId));
    tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(entryId, biz, khataId, QStringLiteral("payment"), paisa, kDay));
  });
}

qint64 serverRows(localbackend::BackendStore& store, const QString& table) {
  auto s = store.db().prepare(QStringLiteral("SELECT count(*) FROM \"rest_%1\"").arg(table));
  s->step();
  const qint64 n = s->i64(0);
  s->reset();
  return n;
}

TEST_F(TwoDevicesTest, APaymentWrittenOnOneReachesTheOther) {
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  khataWithPayment(one, biz, QStringLiteral("p1"), QStringLiteral("k1"), QStringLiteral("e1"), 150000);

  const SyncReport pushed = await(one.engine->syncNow());
  EXPECT_TRUE(pushed.ok()) << pushed.toString().toStdString();
  EXPECT_EQ(pushed.pushed, 4);
  EXPECT_EQ(outboxRows(one), 0);

  const SyncReport pulled = await(two.engine->syncNow());
  EXPECT_TRUE(pulled.ok()) << pulled.toString().toStdString();
  EXPECT_TRUE(pulled.entriesChanged);
  EXPECT_EQ(query::scalar<qint64>(two.db->connection(), QStringLiteral("SELECT amount_paisa FROM entries WHERE id = 'e1'")),
            150000);
  EXPECT_TRUE(two.db->getSetting(QStringLiteral("last_synced_at")).has_value());
  EXPECT_EQ(outboxRows(two), 0);  // pulled rows queue nothing
  EXPECT_EQ(two.engine->status().value().phase, SyncStatus::Phase::idle);

  converge();
  expectSameRows();
}

// The user's own profile is keyed by the user: an edit on one device is taken by the
// backend (not refused for its key) and reaches the other.
TEST_F(TwoDevicesTest, AProfileEditedOnOneReachesTheOther) {
  converge();
  ProfileUpdate u;
  u.fullName = QStringLiteral("Ali Raza");
  ProfileRepo(*one.db).updateProfile(owner, u);
  const SyncReport pushed = await(one.engine->syncNow());
  EXPECT_TRUE(pushed.ok()) << pushed.toString().toStdString();
  EXPECT_EQ(outboxRows(one), 0);
  EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT COUNT(*) FROM sync_refusals")), 0);
  ASSERT_TRUE(await(two.engine->syncNow()).ok());
  EXPECT_EQ(query::scalar<QString>(two.db->connection(), QStringLiteral("SELECT full_name FROM profiles WHERE user_id = ?"), owner),
            QStringLiteral("Ali Raza"));
}

TEST_F(TwoDevicesTest, CachesOfRowsStoredByARunThatDiedBeforeItsRebuildAreRebuiltByTheNextPull) {
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  khataWithPayment(one, biz, QStringLiteral("p1"), QStringLiteral("k1"), QStringLiteral("e1"), 150000);
  ASSERT_TRUE(await(one.engine->syncNow()).ok());
  ASSERT_TRUE(await(two.engine->syncNow()).ok());
  const auto balance = [&] {
    return query::scalar<qint64>(two.db->connection(), QStringLiteral("SELECT balance_paisa FROM khatas WHERE id = 'k1'"));
  };
  const qint64 rebuilt = balance();
  ASSERT_NE(rebuilt, 0);
  EXPECT_FALSE(two.db->getSetting(QStringLiteral("sync_recompute_pending")).has_value());

  // What a process killed between storing the entries and rebuilding leaves behind:
  // the rows, stale caches and the mark stored with the rows.
  two.db->connection().run(QStringLiteral("UPDATE khatas SET balance_paisa = 0"));
  two.db->setSetting(QStringLiteral("sync_recompute_pending"), QStringLiteral("entries"));
  two.engine = std::make_unique<SyncEngine>(*two.db, *two.client);  // the next start

  const SyncReport next = await(two.engine->syncNow());
  EXPECT_TRUE(next.ok()) << next.toString().toStdString();
  EXPECT_EQ(balance(), rebuilt);
  EXPECT_FALSE(two.db->getSetting(QStringLiteral("sync_recompute_pending")).has_value());
}

// The backend holds the khata as it was pushed (no entries yet counted); its copy
// coming back in a pull must not show that figure until the pull's rebuild.
TEST_F(TwoDevicesTest, APulledCopyOfARowKeepsTheBalancesThisDeviceRebuilds) {
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  khataWithPayment(one, biz, QStringLiteral("p1"), QStringLiteral("k1"), QStringLiteral("e1"), 150000);
  ASSERT_TRUE(await(one.engine->pushNow()).ok());
  auto& c = one.db->connection();
  c.run(QStringLiteral("UPDATE khatas SET entries_local_complete = 1 WHERE id = 'k1'"));
  Phase1Queries(*one.db).recomputeAllBalances(true);
  const auto figures = [&] {
    return query::scalar<QString>(
        c, QStringLiteral("SELECT k.balance_paisa || '/' || p.balance_paisa || '/' || b.lena_paisa FROM khatas k "
                          "JOIN parties p ON p.id = k.party_id JOIN businesses b ON b.id = k.business_id WHERE k.id = 'k1'"));
  };
  ASSERT_EQ(figures(), QStringLiteral("150000/150000/150000"));

  // The backend's copies, applied as a pull page applies them.
  const auto applyServerCopies = [&] {
    for (const char* table : {"businesses", "parties", "khatas"}) {
      TableQuery q;
      q.table = QString::fromLatin1(table);
      const QList<Payload> rows = await(one.client->select(q));
      ASSERT_FALSE(rows.isEmpty()) << table;
      one.db->transaction([&] {
        for (const Payload& row : rows) sync::findSyncTable(q.table)->apply(*one.db, row);
      });
    }
  };
  applyServerCopies();
  EXPECT_EQ(figures(), QStringLiteral("150000/150000/150000"));

  // A khata whose entries are not all here takes the balance the backend knows.
  c.run(QStringLiteral("UPDATE khatas SET entries_local_complete = 0 WHERE id = 'k1'"));
  applyServerCopies();
  EXPECT_EQ(query::scalar<qint64>(c, QStringLiteral("SELECT balance_paisa FROM khatas WHERE id = 'k1'")), 0);
}

// The connection's flush level, read through SQLite itself (a commit listener may not
// run statements through the connection's own wrapper).
int flushLevel(AppDb& db) {
  int level = -1;
  sqlite3_exec(
      db.connection().handle(), "PRAGMA synchronous",
      [](void* out, int, char** values, char**) {
        *static_cast<int*>(out) = values[0] ? std::atoi(values[0]) : -1;
        return 0;
      },
      &level, nullptr);
  return level;
}

// Pulled pages are stored on a job connection off the UI thread, without the flush (the
// next pull fetches a lost page again): the UI connection writes none of the pulled rows,
// and its own writes, during the pull and after it, keep their full flush.
TEST_F(TwoDevicesTest, PulledPagesAreStoredOffTheUiConnectionAndItsWritesKeepTheFlush) {
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  khataWithPayment(one, biz, QStringLiteral("p1"), QStringLiteral("k1"), QStringLiteral("e1"), 150000);
  ASSERT_TRUE(await(one.engine->syncNow()).ok());
  ASSERT_EQ(flushLevel(*two.db), 2);

  // A temporary trigger fires only for the rows its own connection writes.
  auto& ui = two.db->connection();
  ui.exec(QStringLiteral("CREATE TEMP TABLE written_here (tbl TEXT)"));
  for (const char* table : {"businesses", "parties", "khatas", "entries"})
    ui.exec(QStringLiteral("CREATE TEMP TRIGGER seen_%1 AFTER INSERT ON main.%1 BEGIN INSERT INTO written_here VALUES ('%1'); END")
                .arg(QLatin1String(table)));
  QList<int> atPulledCommits;
  QList<int> atOtherCommits;
  QObject::connect(&two.db->changes(), &ChangeBus::committed, [&](const QSet<QString>& tables) {
    (tables.contains(QStringLiteral("entries")) ? atPulledCommits : atOtherCommits) << flushLevel(*two.db);
  });
  const SyncReport pulled = await(two.engine->syncNow());
  ASSERT_TRUE(pulled.ok()) << pulled.toString().toStdString();
  EXPECT_EQ(rowsOf(two, QStringLiteral("entries")), 1);
  ASSERT_FALSE(atPulledCommits.isEmpty());
  EXPECT_EQ(query::scalar<QString>(ui, QStringLiteral("SELECT COALESCE(group_concat(tbl, ' '), '') FROM written_here")), QString());
  EXPECT_EQ(flushLevel(*two.db), 2);

  atOtherCommits.clear();
  two.db->setSetting(QStringLiteral("after_pull"), QStringLiteral("x"));
  ASSERT_FALSE(atOtherCommits.isEmpty());
  for (int level : atOtherCommits) EXPECT_EQ(level, 2);
}

// Rows the backend accepted leave the outbox without waiting for the disk's flush: a
// power cut that loses their delete leaves them queued again, and sending them once more
// changes nothing on the backend. Every other write of the connection keeps the flush.
TEST_F(TwoDevicesTest, SentRowsLeaveTheOutboxWithoutTheFlushAndSendingThemAgainChangesNothing) {
  converge();
  for (int i = 0; i < 30; ++i) party(one, QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("A%1").arg(i));
  auto& ui = one.db->connection();
  // What a lost delete leaves behind: the same texts queued again.
  ui.exec(QStringLiteral("CREATE TEMP TABLE sent AS SELECT table_name, row_id, payload_json FROM outbox"));
  QList<int> atDeletes;
  QObject::connect(&one.db->changes(), &ChangeBus::committed, [&](const QSet<QString>& tables) {
    if (tables == QSet<QString>{QStringLiteral("outbox")}) atDeletes << flushLevel(*one.db);
  });
  const SyncReport first = await(one.engine->pushNow());
  ASSERT_TRUE(first.ok()) << first.toString().toStdString();
  EXPECT_EQ(first.pushed, 30);
  ASSERT_FALSE(atDeletes.isEmpty());
  for (int level : atDeletes) EXPECT_EQ(level, 1);
  EXPECT_EQ(flushLevel(*one.db), 2);
  ASSERT_TRUE(await(two.engine->syncNow()).ok());
  const QString names = QStringLiteral("SELECT group_concat(id || '=' || name, ' ') FROM (SELECT id, name FROM parties ORDER BY id)");
  const QString pulled = query::scalar<QString>(two.db->connection(), names);
  ASSERT_TRUE(pulled.contains(QStringLiteral("p29=A29")));

  ui.exec(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) SELECT table_name, row_id, payload_json FROM sent"));
  const SyncReport again = await(one.engine->pushNow());
  EXPECT_TRUE(again.ok()) << again.toString().toStdString();
  EXPECT_EQ(again.pushed, 30);
  EXPECT_EQ(query::scalar<qint64>(ui, QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
  EXPECT_EQ(query::scalar<qint64>(ui, QStringLiteral("SELECT COUNT(*) FROM sync_refusals")), 0);
  ASSERT_TRUE(await(two.engine->syncNow()).ok());
  EXPECT_EQ(query::scalar<QString>(two.db->connection(), names), pulled);
}

TEST_F(TwoDevicesTest, EditsOnBothDevicesConverge) {
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  party(one, QStringLiteral("p2"), QStringLiteral("Bilal"));
  converge();
  // Each edits its own party, and both edit p2: the later push wins on both.
  auto rename = [](test::Device& d, const QString& id, const QString& name) {
    d.db->transaction([&] {
      db::PartiesCompanion c;
      c.id = id;
      c.name = name;
      OutboxTx(*d.db).update<db::PartiesTable>(c);
    });
  };
  rename(one, QStringLiteral("p1"), QStringLiteral("Ali Khan"));
  rename(two, QStringLiteral("p2"), QStringLiteral("Bilal (two)"));
  rename(one, QStringLiteral("p2"), QStringLiteral("Bilal (one)"));
  party(two, QStringLiteral("p3"), QStringLiteral("Chand"));
  converge();
  expectSameRows();
  EXPECT_EQ(rowsOf(one, QStringLiteral("parties")), 3);
  EXPECT_EQ(query::scalar<QString>(two.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = 'p1'")),
            QStringLiteral("Ali Khan"));
  // Device two pushed p2 after device one, in the second run of the round.
  EXPECT_EQ(query::scalar<QString>(one.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = 'p2'")),
            query::scalar<QString>(two.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = 'p2'")));
}

TEST_F(TwoDevicesTest, DeletesTravelAsSoftDeletesAndTombstones) {
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  khataWithPayment(one, biz, QStringLiteral("p1"), QStringLiteral("k1"), QStringLiteral("e1"), 5000);
  khataWithPayment(one, biz, QStringLiteral("p1"), QStringLiteral("k2"), QStringLiteral("e2"), 7000);
  converge();
  // A soft delete is an ordinary row change.
  one.db->transaction([&] { OutboxTx(*one.db).softDelete<db::EntriesTable>(QStringLiteral("e1"), owner); });
  converge();
  EXPECT_TRUE(query::scalarOpt<qint64>(two.db->connection(), QStringLiteral("SELECT deleted_at FROM entries WHERE id = 'e1'")));
  // Deleting it for good on the backend leaves a tombstone that both devices apply.
  Payload args;
  Payload::Json ids = Payload::Json::array();
  ids.push_back("e1");
  args.set(QStringLiteral("p_business"), biz);
  args.json()["p_entry_ids"] = ids;
  await(one.client->rpc(QStringLiteral("purge_now"), args));
  converge();
  EXPECT_EQ(rowsOf(two, QStringLiteral("entries")), 1);
  EXPECT_EQ(rowsOf(one, QStringLiteral("entries")), 1);
  EXPECT_EQ(rowsOf(two, QStringLiteral("deleted_rows")), 1);
  expectSameRows();
}

TEST_F(TwoDevicesTest, TheSameAmountOnTheSameDayFromTwoDevicesIsFlaggedOnceOnEach) {
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  auto entry = [&](test::Device& d, const QString& id, const QString& device) {
    d.db->transaction([&] {
      db::EntriesCompanion others;
      others.sourceDeviceId = device;
      OutboxTx(*d.db).insert<db::EntriesTable>(
          db::EntriesCompanion::insert(id, biz, QStringLiteral("k1"), QStringLiteral("payment"), 500, kDay, others));
    });
  };
  one.db->transaction([&] { OutboxTx(*one.db).insert<db::KhatasTable>(db::KhatasCompanion::insert(QStringLiteral("k1"), biz, QStringLiteral("p1"))); });
  entry(one, QStringLiteral("e1"), QStringLiteral("dev-one"));
  converge();
  entry(two, QStringLiteral("e2"), QStringLiteral("dev-two"));
  await(two.engine->pushNow());
  int flagged = 0;
  one.engine->onDuplicatesFlagged = [&](int n) { flagged = n; };
  const SyncReport r = await(one.engine->syncNow());
  EXPECT_TRUE(r.entriesChanged);
  EXPECT_EQ(flagged, 2);
  EXPECT_EQ(outboxRows(one), 2);  // the flags travel with the next push
  converge();
  EXPECT_EQ(query::scalar<qint64>(two.db->connection(), QStringLiteral("SELECT COUNT(*) FROM entries WHERE duplicate_flag = 1")), 2);
  expectSameRows();
}

// Failures on the way: each scenario writes rows on both devices, scripts a fault,
// and runs rounds until both settle; then every table matches and no row is lost.
struct FaultCase {
  const char* name;
  Fault fault;
};

class FaultScenarioTest : public TwoDevicesTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultScenarioTest, BothDevicesConvergeWithNothingLostOrTwice) {
  converge();  // the business first
  for (int i = 0; i < 30; ++i) party(one, QStringLiteral("one-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("A"));
  for (int i = 0; i < 30; ++i) party(two, QStringLiteral("two-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("B"));
  server->addFault(GetParam().fault);
  converge();
  server->clearFaults();
  EXPECT_EQ(rowsOf(one, QStringLiteral("parties")), 60);
  EXPECT_EQ(rowsOf(two, QStringLiteral("parties")), 60);
  EXPECT_EQ(serverRows(*store, QStringLiteral("parties")), 60);
  EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT COUNT(*) FROM sync_refusals")), 0);
  expectSameRows();
}

// A delayed answer comes long after any attempt's time limit, whatever the load: the
// limit always wins the race.
constexpr qint64 kAnswersTooLateMs = 10 * 60 * 1000;

Fault fault(const char* method, int times, qint64 delayMs, int status, const char* code, const char* message, bool drop) {
  return Fault{QStringLiteral("/rest/v1/parties"), QByteArray(method), times, delayMs, status, QString::fromUtf8(code),
               QString::fromUtf8(message), drop};
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultScenarioTest,
    ::testing::Values(FaultCase{"PushTimesOut", fault("POST", 2, kAnswersTooLateMs, 0, "", "", false)},
                      FaultCase{"PullTimesOut", fault("GET", 2, kAnswersTooLateMs, 0, "", "", false)},
                      FaultCase{"ServerError", fault("POST", 3, 0, 503, "", "down", false)},
                      FaultCase{"SchemaCacheWait", fault("POST", 2, 0, 400, "PGRST204", "schema cache", false)},
                      FaultCase{"ExpiredToken", fault("", 1, 0, 401, "PGRST301", "JWT expired", false)},
                      FaultCase{"DroppedMidPush", fault("POST", 2, 0, 0, "", "", true)},
                      FaultCase{"DroppedMidPull", fault("GET", 2, 0, 0, "", "", true)}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST_F(TwoDevicesTest, AnExpiredTokenIsRefreshedAndTheRequestRetriedInTheSameRun) {
  converge();
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  server->addFault(Fault{QStringLiteral("/rest/v1/parties"), "POST", 1, 0, 401, QStringLiteral("PGRST301"),
                         QStringLiteral("JWT expired"), false});
  QStringList lines;
  one.engine->logSink = [&](const QString& l) { lines << l; };
  const SyncReport r = await(one.engine->syncNow());
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  EXPECT_EQ(r.pushed, 1);
  EXPECT_TRUE(lines.filter(QStringLiteral("auth error")).size() == 1) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("session refreshed")));
  EXPECT_EQ(one.engine->authRejectStreak(), 0);
}

// When the backend keeps refusing the session, the engine signs this device out for a
// clean sign-in, and only this one: the owner's other device keeps its session and goes on
// syncing.
TEST_F(TwoDevicesTest, AnUnrecoverableSessionSignsOutThisDeviceAlone) {
  converge();
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  server->addFault(Fault{QStringLiteral("/rest/v1/"), "", 1000, 0, 401, QStringLiteral("PGRST301"), QStringLiteral("JWT expired"), false});
  QStringList lines;
  one.engine->logSink = [&](const QString& l) { lines << l; };
  for (int run = 0; run < 5 && one.client->currentSession(); ++run) await(one.engine->pushNow());
  EXPECT_FALSE(one.client->currentSession().has_value());
  EXPECT_EQ(lines.filter(QStringLiteral("signing out for a clean re-login")).size(), 1) << lines.join('\n').toStdString();
  server->clearFaults();
  party(two, QStringLiteral("p2"), QStringLiteral("Bilal"));
  const SyncReport other = await(two.engine->syncNow());
  EXPECT_TRUE(other.ok()) << other.toString().toStdString();
  EXPECT_TRUE(two.client->currentSession().has_value());
  EXPECT_EQ(serverRows(*store, QStringLiteral("parties")), 1) << "this device's change waits for its next sign-in";
}

// A refusal of the session on a second attempt counts towards that clean sign-in also
// when the first attempt timed out (and so got no refresh).
TEST_F(TwoDevicesTest, ARefusalAfterATimeOutCountsTowardsTheCleanSignIn) {
  converge();
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  // The first attempt is cut late, unwritten: the second sends the row again.
  server->addFault(Fault{QStringLiteral("/rest/v1/parties"), "POST", 1, kAnswersTooLateMs, 0, {}, {}, true});
  server->addFault(Fault{QStringLiteral("/rest/v1/parties"), "POST", 1, 0, 401, QStringLiteral("PGRST301"), QStringLiteral("JWT expired"), false});
  await(one.engine->pushNow());
  EXPECT_EQ(one.engine->authRejectStreak(), 1);
}

// ---- the push's own rules ----

TEST_F(TwoDevicesTest, ARefusedRowDropsOnlyItselfNotItsChunk) {
  converge();
  for (int i = 0; i < 24; ++i) party(one, QStringLiteral("ok-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("A"));
  // Owner a may not write into owner b's business: the backend refuses that row.
  party(one, QStringLiteral("zz-foreign"), QStringLiteral("X"), foreignBiz);
  for (int i = 0; i < 5; ++i) party(one, QStringLiteral("after-%1").arg(i), QStringLiteral("C"));
  const SyncReport r = await(one.engine->pushNow());
  EXPECT_EQ(r.pushed, 29);
  ASSERT_FALSE(r.errors.isEmpty());
  EXPECT_TRUE(r.errors.first().startsWith(QLatin1String("parties dropped (forbidden): "))) << r.toString().toStdString();
  EXPECT_EQ(outboxRows(one), 0);
  EXPECT_EQ(serverRows(*store, QStringLiteral("parties")), 29);
  const QStringList refused = query::queryMapped<QString>(
      one.db->connection(), QStringLiteral("SELECT row_id || ':' || kind FROM sync_refusals"),
      [](const sqlite::Statement& s) { return s.text(0); });
  EXPECT_EQ(refused, QStringList{QStringLiteral("zz-foreign:forbidden")});
}

// The end-of-pull wipe removes only a stamped business of this owner that the server
// no longer lists. A business the backend refused (never stamped), whether it took
// another owner's business id or named another owner, leaves the device with its rows
// as each is refused: the backend holds none of them for this owner, and each waits in
// the refusals with what was sent, however often the device syncs.
TEST_F(TwoDevicesTest, ARefusedBusinessAndItsRowsLeaveTheDeviceAndWaitInTheRefusals) {
  converge();
  struct Case {
    const char* what;
    QString id, ownerId;
  };
  for (const Case& c : {Case{"another owner's id", foreignBiz, owner}, Case{"another owner named", QStringLiteral("biz-theirs"), other}}) {
    SCOPED_TRACE(c.what);
    one.db->transaction([&] {
      OutboxTx(*one.db).insert<db::BusinessesTable>(db::BusinessesCompanion::insert(c.id, c.ownerId, QStringLiteral("Refused")));
    });
    const QString p = party(one, c.id + QStringLiteral("-p"), QStringLiteral("Kept"), c.id);
    khataWithPayment(one, c.id, p, c.id + QStringLiteral("-k"), c.id + QStringLiteral("-e"), 5000);
    for (int run = 0; run < 3; ++run) await(one.engine->syncNow());
    EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = ?"), c.id), 0);
    for (const char* table : {"parties", "khatas", "entries"})
      EXPECT_EQ(query::scalar<qint64>(one.db->connection(),
                                      QStringLiteral("SELECT COUNT(*) FROM %1 WHERE business_id = ?").arg(QLatin1String(table)), c.id),
                0)
          << table;
    for (const QString& row : {c.id, p, c.id + QStringLiteral("-k"), c.id + QStringLiteral("-e")})
      EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT COUNT(*) FROM sync_refusals WHERE row_id = ?"), row), 1)
          << row.toStdString();
  }
  EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = ?"), biz), 1);
}

// A stamped business the server still lists stays, with every row the backend holds,
// even when the backend refuses all of this device's pushes: the refused rename goes
// back to the backend's name and the refused new rows leave (nothing of it is pending
// afterwards, and each waits in the refusals).
TEST_F(TwoDevicesTest, AListedBusinessIsNeverWipedWhenEveryPushIsRefused) {
  party(one, QStringLiteral("p-old"), QStringLiteral("Synced"));
  converge();
  Fault refuseAll;
  refuseAll.pathPrefix = QStringLiteral("/rest/v1/");
  refuseAll.method = "POST";
  refuseAll.times = 1000;
  refuseAll.status = 403;
  refuseAll.code = QStringLiteral("42501");
  refuseAll.message = QStringLiteral("new row violates row-level security policy");
  server->addFault(refuseAll);
  one.db->transaction([&] {
    db::BusinessesCompanion c;
    c.id = biz;
    c.name = QStringLiteral("Renamed");
    OutboxTx(*one.db).update<db::BusinessesTable>(c);
  });
  party(one, QStringLiteral("p-new"), QStringLiteral("Refused"));
  khataWithPayment(one, biz, QStringLiteral("p-old"), QStringLiteral("k-new"), QStringLiteral("e-new"), 7000);
  for (int run = 0; run < 3; ++run) await(one.engine->syncNow());
  server->clearFaults();
  EXPECT_EQ(outboxRows(one), 0);  // every push refused and dropped
  EXPECT_EQ(query::scalar<QString>(one.db->connection(), QStringLiteral("SELECT name FROM businesses WHERE id = ?"), biz),
            QStringLiteral("Shop"));
  EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT COUNT(*) FROM parties WHERE business_id = ?"), biz), 1);
  EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT COUNT(*) FROM entries WHERE business_id = ?"), biz), 0);
  for (const char* row : {"p-new", "k-new", "e-new"})
    EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT COUNT(*) FROM sync_refusals WHERE row_id = ?"),
                                    QString::fromLatin1(row)),
              1)
        << row;
}

TEST_F(TwoDevicesTest, APermanentErrorOnOneRowIsIsolatedBeforeAttemptsAreCounted) {
  converge();
  for (int i = 0; i < 10; ++i) party(one, QStringLiteral("a-%1").arg(i), QStringLiteral("A"));
  // A queued change the backend can never take (a text where it keeps a number).
  one.db->connection().run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('parties', 'bad', ?)"),
                           QStringLiteral("{\"id\":\"bad\",\"business_id\":\"biz-1\",\"kind\":\"customer\",\"name\":\"B\","
                                          "\"balance_paisa\":\"lots\"}"));
  for (int i = 0; i < 30; ++i) party(one, QStringLiteral("b-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("B"));
  const SyncReport r = await(one.engine->pushNow());
  EXPECT_EQ(r.pushed, 40) << r.toString().toStdString();
  EXPECT_EQ(serverRows(*store, QStringLiteral("parties")), 40);
  EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox")), 1);
  EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT attempts FROM outbox WHERE row_id = 'bad'")), 1);
}

TEST_F(TwoDevicesTest, NotificationsSurviveAPassingFailureAndOnlyARefusalOrALastingFaultDropsThem) {
  converge();
  auto notify = [&](const QString& id, const QString& user, const QString& business) {
    one.db->transaction([&] {
      db::NotificationsCompanion others;
      others.businessId = business;
      OutboxTx(*one.db).insert<db::NotificationsTable>(
          db::NotificationsCompanion::insert(id, user, QStringLiteral("note"), QStringLiteral("Hello"), others));
    });
  };
  notify(QStringLiteral("n1"), owner, biz);
  // Both attempts cut late, unwritten (one the backend wrote is not sent again).
  server->addFault(Fault{QStringLiteral("/rest/v1/notifications"), "POST", 2, kAnswersTooLateMs, 0, {}, {}, true});
  const SyncReport failed = await(one.engine->pushNow());
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(outboxRows(one), 1);  // kept for the next push
  EXPECT_EQ(one.engine->status().value().phase, SyncStatus::Phase::waitingForNetwork);
  server->clearFaults();
  const SyncReport later = await(one.engine->pushNow());
  EXPECT_EQ(later.pushed, 1) << later.toString().toStdString();
  EXPECT_EQ(serverRows(*store, QStringLiteral("notifications")), 1);

  notify(QStringLiteral("n2"), other, foreignBiz);  // refused by the backend: dropped
  const SyncReport refused = await(one.engine->pushNow());
  EXPECT_EQ(refused.pushed, 0);
  EXPECT_EQ(outboxRows(one), 0);
  EXPECT_EQ(one.engine->status().value().phase, SyncStatus::Phase::error);
  EXPECT_TRUE(one.engine->status().value().reason.contains(QLatin1String("42501")));
  EXPECT_TRUE(one.engine->status().value().reason.startsWith(QLatin1String("notifications dropped: ")))
      << one.engine->status().value().reason.toStdString();
  EXPECT_EQ(serverRows(*store, QStringLiteral("notifications")), 1);

  // One the backend can never take (a time it cannot read) goes too, alone or among good
  // ones, and leaves nothing behind that would count as unsent.
  const QString never = QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('notifications', ?, ?)");
  const auto badNotice = [&](const QString& id) {
    one.db->connection().run(never, id,
                             QStringLiteral("{\"id\":\"%1\",\"user_id\":\"%2\",\"business_id\":\"%3\",\"kind\":\"note\","
                                            "\"title\":\"Hi\",\"created_at\":\"lots\"}")
                                 .arg(id, owner, biz));
  };
  badNotice(QStringLiteral("bad-alone"));
  const SyncReport alone = await(one.engine->pushNow());
  EXPECT_EQ(outboxRows(one), 0) << alone.toString().toStdString();
  notify(QStringLiteral("n3"), owner, biz);
  badNotice(QStringLiteral("bad-among"));
  notify(QStringLiteral("n4"), owner, biz);
  const SyncReport among = await(one.engine->pushNow());
  EXPECT_EQ(among.pushed, 2) << among.toString().toStdString();
  EXPECT_EQ(outboxRows(one), 0);
  EXPECT_EQ(serverRows(*store, QStringLiteral("notifications")), 3);
  EXPECT_EQ(query::scalar<qint64>(one.db->connection(), QStringLiteral("SELECT COUNT(*) FROM sync_refusals")), 0);
}

TEST_F(TwoDevicesTest, APassingFailureThreePushesInARowSendsTheChunkRowByRow) {
  converge();
  for (int i = 0; i < 3; ++i) party(one, QStringLiteral("p%1").arg(i), QStringLiteral("A"));
  QStringList lines;
  one.engine->logSink = [&](const QString& l) { lines << l; };
  for (int push = 1; push <= 3; ++push) {
    server->addFault(Fault{QStringLiteral("/rest/v1/parties"), "POST", 1, 0, 503, {}, QStringLiteral("down"), false});
    await(one.engine->pushNow());
    const auto head = Payload::parse(*one.db->getSetting(QStringLiteral("outbox_transient_head")));
    EXPECT_EQ(head.i64(QStringLiteral("count")), push);
  }
  EXPECT_EQ(lines.filter(QStringLiteral("alone")).size(), 3) << lines.join('\n').toStdString();
  EXPECT_EQ(outboxRows(one), 0);
  await(one.engine->pushNow());
  EXPECT_FALSE(one.db->getSetting(QStringLiteral("outbox_transient_head")).has_value());
}

TEST_F(TwoDevicesTest, ChangesOfOneRowGoOnceAndChunksFollowTheQueue) {
  converge();
  for (int i = 0; i < 60; ++i) party(one, QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("A"));
  for (int i = 0; i < 2; ++i) {
    one.db->transaction([&] {
      db::PartiesCompanion c;
      c.id = QStringLiteral("p00");
      c.name = QStringLiteral("A%1").arg(i);
      OutboxTx(*one.db).update<db::PartiesTable>(c);
    });
  }
  QStringList labels;
  one.engine->logSink = [&](const QString& l) {
    if (l.startsWith(QLatin1String("push "))) labels << l.section(QLatin1Char(' '), 0, 2);
  };
  const SyncReport r = await(one.engine->pushNow());
  EXPECT_EQ(r.pushed, 62);
  EXPECT_EQ(labels, (QStringList{QStringLiteral("push parties 25/60"), QStringLiteral("push parties 50/60"),
                                 QStringLiteral("push parties 60/60")}));
  await(two.engine->syncNow());
  EXPECT_EQ(query::scalar<QString>(two.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = 'p00'")),
            QStringLiteral("A1"));
}

// The push sends the stored texts as they are, so it checks them first: a payload that
// is not one JSON text (cut short, two texts that would add a row of their own to the
// request, the relaxed forms JSON does not allow) fails the push before any request and
// leaves the outbox as it was.
TEST_F(TwoDevicesTest, AStoredPayloadThatIsNotJsonFailsThePushBeforeAnyRequest) {
  converge();
  party(one, QStringLiteral("p1"), QStringLiteral("A"));
  const char* const texts[] = {
      "{\"id\":\"p2\",\"name\":",
      "{\"id\":\"p2\"},{\"id\":\"p3\",\"business_id\":\"b\"}",
      "{'id':'p2'}",
      "{\"id\":\"p2\",}",
      "",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    one.db->connection().run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('parties', 'p2', ?)"),
                             QString::fromUtf8(text));
    const int requests = server->requestCount();
    const QString outbox = QStringLiteral("SELECT group_concat(seq || ':' || attempts || ':' || ifnull(last_error, '')) FROM outbox");
    const QString before = query::scalar<QString>(one.db->connection(), outbox);
    try {
      await(one.engine->pushNow());
      ADD_FAILURE() << "the push went on";
    } catch (const AppError& e) {
      EXPECT_EQ(e.code(), QStringLiteral("bad_json"));
    }
    EXPECT_EQ(server->requestCount(), requests);
    EXPECT_EQ(query::scalar<QString>(one.db->connection(), outbox), before);
    one.db->connection().run(QStringLiteral("DELETE FROM outbox WHERE row_id = 'p2'"));
  }
  // A good text after them goes.
  EXPECT_TRUE(await(one.engine->pushNow()).ok());
}

// ---- the pull's own rules ----

TEST_F(TwoDevicesTest, IdsWithReservedCharactersPageAcrossTheKeysetBoundary) {
  converge();
  // 501 parties: the page boundary falls on ids holding characters of the filter syntax.
  for (int i = 0; i < 501; ++i)
    party(one, QStringLiteral("p,(%1). x").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("N"));
  converge();
  EXPECT_EQ(rowsOf(two, QStringLiteral("parties")), 501);
  const auto cursor = two.db->pullCursorFor(QStringLiteral("parties"));
  ASSERT_TRUE(cursor.has_value());
  EXPECT_TRUE(cursor->id.startsWith(QLatin1String("p,(")));
  expectSameRows();
}

TEST_F(TwoDevicesTest, APulledRowWaitingInTheOutboxIsNotOverwritten) {
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  converge();
  two.db->transaction([&] {
    db::PartiesCompanion c;
    c.id = QStringLiteral("p1");
    c.name = QStringLiteral("Local");
    OutboxTx(*two.db).update<db::PartiesTable>(c);
  });
  one.db->transaction([&] {
    db::PartiesCompanion c;
    c.id = QStringLiteral("p1");
    c.name = QStringLiteral("Remote");
    OutboxTx(*one.db).update<db::PartiesTable>(c);
  });
  await(one.engine->pushNow());
  await(two.engine->pull());
  EXPECT_EQ(query::scalar<QString>(two.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = 'p1'")),
            QStringLiteral("Local"));
  converge();
  expectSameRows();
}

TEST_F(TwoDevicesTest, RunsAreSingleFlightAndEmptyWithoutASessionOrWhileRestoring) {
  converge();
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  int requestsBefore = server->requestCount();
  auto first = one.engine->syncNow();
  auto second = one.engine->syncNow();
  const SyncReport a = await(std::move(first));
  const SyncReport b = await(std::move(second));
  EXPECT_EQ(a.toString(), b.toString());
  EXPECT_EQ(a.pushed, 1);
  EXPECT_GT(server->requestCount(), requestsBefore);

  one.engine->setRestoring(true);
  party(one, QStringLiteral("p2"), QStringLiteral("Bilal"));
  requestsBefore = server->requestCount();
  const SyncReport paused = await(one.engine->syncNow());
  EXPECT_EQ(paused.pushed, 0);
  EXPECT_EQ(server->requestCount(), requestsBefore);
  one.engine->setRestoring(false);

  await(one.client->signOut());
  const SyncReport none = await(one.engine->syncNow());
  EXPECT_EQ(none.toString(), QStringLiteral("pushed=0 pulled=0"));
}

TEST(PushErrorsTest, StoredErrorsSortIntoTheBannerKinds) {
  using sync::OutboxErrorKind;
  const std::pair<const char*, OutboxErrorKind> cases[] = {
      {"JWT expired", OutboxErrorKind::login},
      {"401: no session", OutboxErrorKind::login},
      {"503: down", OutboxErrorKind::server},
      {"PGRST204: schema cache", OutboxErrorKind::server},
      {"timeout", OutboxErrorKind::net},
      {"network: Connection refused", OutboxErrorKind::net},
      {"23505: duplicate key value violates unique constraint", OutboxErrorKind::rejected},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(sync::classifyOutboxError(QString::fromUtf8(text)), kind) << text;
  EXPECT_EQ(sync::outboxTransientHeadCount(QStringLiteral("{\"seq\":1042,\"count\":2}"), 1042), 2);
  EXPECT_EQ(sync::outboxTransientHeadCount(QStringLiteral("{\"seq\":1042,\"count\":2}"), 7), 0);
  EXPECT_EQ(sync::outboxTransientHeadCount(QStringLiteral("not json"), 1042), 0);
}

TEST_F(TwoDevicesTest, ARunWaitingOnItsHoldCheckEndsQuietlyWhenTheEngineGoesMeanwhile) {
  // Sign-out or an account switch drops the engine while the hold check still waits
  // for the server; the runs waiting on it must end without touching the engine.
  auto gate = std::make_shared<NavResultSlot>();
  one.engine->holdWhile = [gate]() -> QCoro::Task<bool> {
    auto answered = awaitNavResult(gate);
    co_await answered;
    co_return false;
  };
  auto run = one.engine->syncNow();
  auto push = one.engine->pushNow();
  auto pull = one.engine->pull();
  one.engine.reset();
  gate->complete(NavResult{});
  for (auto* task : {&run, &push, &pull}) EXPECT_EQ(await(std::move(*task)).pushed, 0);
  one.engine = std::make_unique<SyncEngine>(*one.db, *one.client);  // the fixture's end expects one
}

// The second-factor hold of the account's engine fails closed: a factor check that
// cannot be made (the backend answers an error, or the connection drops) holds the run
// and the push, each says so in its report, nothing leaves the outbox, and the next
// trigger asks again.
TEST_F(TwoDevicesTest, AFailedSecondFactorCheckHoldsEveryPushUntilItIsAnswered) {
  setBackendClient(one.client.get());
  std::unique_ptr<ProviderContainer> c(
      new ProviderContainer({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(one.db.get(), [](AppDb*) {}))}));
  SyncEngine* engine = c->read(syncEngineProvider).engine.get();
  ASSERT_TRUE(engine);
  party(one, QStringLiteral("p-held"), QStringLiteral("Ali"));
  const qint64 waiting = outboxRows(one);
  const QStringList held{QString::fromLatin1(sync::kHeldError)};
  Fault answered;
  answered.pathPrefix = QStringLiteral("/auth/v1/user");
  answered.times = 2;
  answered.status = 503;
  answered.code = QStringLiteral("unavailable");
  Fault dropped = answered;
  dropped.times = 8;  // a dropped request is sent again once
  dropped.status = 0;
  dropped.drop = true;
  for (const Fault& fault : {answered, dropped}) {
    SCOPED_TRACE(fault.drop ? "dropped" : "answered 503");
    server->addFault(fault);
    EXPECT_EQ(await(engine->syncNow()).errors, held);
    EXPECT_EQ(await(engine->pushNow()).errors, held);
    EXPECT_EQ(outboxRows(one), waiting);
    EXPECT_EQ(serverRows(*store, QStringLiteral("parties")), 0);
    server->clearFaults();
  }
  // The check answers: the run asks again and pushes.
  const SyncReport sent = await(engine->syncNow());
  EXPECT_TRUE(sent.ok()) << sent.toString().toStdString();
  EXPECT_EQ(outboxRows(one), 0);
  EXPECT_EQ(serverRows(*store, QStringLiteral("parties")), 1);
  c.reset();
  setBackendClient(nullptr);
}

TEST(SyncCatalogueTest, EightyTablesInPullOrder) {
  const auto& ordered = sync::pullOrderedTables();
  ASSERT_EQ(ordered.size(), 80);
  QStringList names;
  for (const auto& s : ordered) names << s.table;
  EXPECT_EQ(names.mid(0, 5), (QStringList{"profiles", "user_settings", "businesses", "business_members", "parties"}));
  EXPECT_EQ(names.mid(74), (QStringList{"cost_corrections", "stock_movements", "messages", "notifications", "edit_logs", "entries"}));
  int scoped = 0, customer = 0;
  for (const auto& s : ordered) {
    scoped += s.scoped;
    customer += s.customerPulled;
    EXPECT_EQ(s.pageSize, s.def->pageSize) << s.table.toStdString();
  }
  EXPECT_EQ(scoped, 71);
  EXPECT_EQ(customer, 30);
  EXPECT_EQ(sync::findSyncTable("profiles")->idColumn(), QStringLiteral("user_id"));
}

// Pulled texts go to SQLite through one reused buffer: whatever their length, script
// or order (a short one after a long one), each column holds exactly what was sent,
// an absent optional text stays NULL, and a restore's connection stores the same.
TEST(SyncCatalogueTest, PulledTextsAreStoredExactlyAsSent) {
  QTemporaryDir dir;
  auto db = AppDb::openFile(dir.filePath(QStringLiteral("pulled.sqlite")), QStringLiteral("pulled"));
  const sync::SyncTableEntry& parties = *sync::findSyncTable(QStringLiteral("parties"));
  struct Case {
    const char* id;
    QString name;
    std::optional<QString> address;
    bool onOtherConnection = false;
  };
  const QString longText = QString(QStringLiteral("دکان ")).repeated(3000);
  const Case cases[] = {
      {"p-long", longText, longText + QStringLiteral("!")},
      {"p-short-after-long", QStringLiteral("a"), QStringLiteral("b")},
      {"p-empty", QString(), QString()},
      {"p-urdu-emoji", QStringLiteral("ناصر 😀 Khan"), std::nullopt},
      {"p-tab-newline", QStringLiteral("Line one\n\tline two"), QStringLiteral("\"quoted\" ' text")},
      {"p-restore", QStringLiteral("Bahi khata 😀"), QStringLiteral("Lahore"), true},
  };
  sqlite::Connection other;
  other.open(db->connection().path());
  for (const Case& c : cases) {
    Payload row(Payload::Json{{"id", c.id}, {"business_id", "b1"}, {"kind", "customer"}, {"name", toStd(c.name)},
                              {"opening_balance_paisa", 0}, {"balance_paisa", 0}, {"is_archived", false},
                              {"created_at", "2024-03-01T10:00:00Z"}, {"updated_at", "2024-03-01T10:00:00Z"},
                              {"server_updated_at", "2024-03-01T10:00:01Z"}});
    if (c.address) row.json()["address"] = toStd(*c.address);
    if (c.onOtherConnection) parties.applyOn(other, row);
    else db->transaction([&] { parties.apply(*db, row); });
  }
  other.close();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto st = db->connection().prepareUncached(QStringLiteral("SELECT name, address FROM parties WHERE id = ?"));
    st.bind(1, QString::fromLatin1(c.id));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), c.name);
    EXPECT_EQ(st.isNull(1), !c.address);
    if (c.address) {
      EXPECT_EQ(st.text(1), *c.address);
    }
  }
}

}  // namespace
}  // namespace qirvane
