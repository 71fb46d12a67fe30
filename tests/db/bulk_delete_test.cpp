// Deleting a business, resetting its data and wiping synchronised data: exactly the
// listed rows go, announced on the UI thread; a delete stopped part-way is finished
// on the next open; a UI-thread write never waits long behind one.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/db/app_db.h"
#include "core/db/bulk_delete.h"
#include "core/db/migrations.h"
#include "core/db/schema/registry.h"
#include "core/db/long_job.h"
#include "support/await.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

// Two businesses; the first id holds LIKE wildcards, so a pattern match on it would
// also hit the second.
const QString kA = QStringLiteral("b%");
const QString kB = QStringLiteral("b2");

// The tables that keep a deleted business's rows.
const std::set<QString> kKeptOnDelete{QStringLiteral("deleted_rows"), QStringLiteral("home_snoozes")};
const std::set<QString> kSetupTables{QStringLiteral("member_tag_assignments"), QStringLiteral("customer_visibility_settings"),
                                     QStringLiteral("custom_field_defs"), QStringLiteral("payment_methods"), QStringLiteral("tags"),
                                     QStringLiteral("khata_groups"), QStringLiteral("sections"), QStringLiteral("agreement_templates"),
                                     QStringLiteral("notifications"), QStringLiteral("business_members")};

class Bulk : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/bulk.sqlite"), QStringLiteral("bulk"));
    db->transaction([&] {
      for (const QString& biz : {kA, kB}) seedBusiness(biz);
      auto& c = db->connection();
      for (const char* payload : {R"({"id":"x1","business_id":"b%"})", R"({"id":"x2","business_id":"b2"})", "not json",
                                  R"({"id":"x3","note":"\"business_id\":\"b%\""})"})
        c.run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('tags', 'x', ?)"), QString::fromUtf8(payload));
      for (const QString& biz : {kA, kB})
        c.run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('businesses', ?, '{}')"), biz);
      db->setSetting(QStringLiteral("products.razer.sessions.v1:") + kA, QStringLiteral(R"([{"id":"s1"},{"id":""},3,{"id":5},{"id":"s1"}])"));
      db->setSetting(QStringLiteral("products.razerNudge.v1:") + kA, QStringLiteral("1"));
      db->setSetting(QStringLiteral("products.razer.units.v1:s1"), QStringLiteral("u"));
      db->setSetting(QStringLiteral("products.razer.sessions.v1:") + kB, QStringLiteral("[]"));
      db->setSetting(QStringLiteral("products.other"), QStringLiteral("keep"));
      db->setSetting(QStringLiteral("active_business_id"), kA);
      db->setSetting(QStringLiteral("sync_biz_complete_v1"), QStringLiteral("[]"));
      db->setSetting(QStringLiteral("resume_last_place"), QStringLiteral("{}"));
      db->setSetting(QStringLiteral("last_user_id"), QStringLiteral("u1"));
      c.run(QStringLiteral("INSERT INTO sync_refusals (table_name, row_id, payload_json, error) VALUES ('t', 'r', '{}', 'e')"));
      db->setCursor(QStringLiteral("parties"), QDateTime::currentDateTime());
    });
  }

  // One row in every described table with a business column, and the business row.
  void seedBusiness(const QString& biz) {
    auto& c = db->connection();
    for (const auto* t : schema::tables()) {
      const bool owned = t->column("business_id") != nullptr;
      const bool isBusiness = std::string_view(t->sqlName) == "businesses";
      if (!owned && !isBusiness) continue;
      QStringList cols, marks;
      std::vector<QVariant> values;
      for (const auto& col : t->columns) {
        const QString name = QString::fromLatin1(col.sqlName);
        QVariant v;
        if (name == QStringLiteral("business_id") || (isBusiness && name == QStringLiteral("id"))) v = biz;
        else if (name == QStringLiteral("id")) v = biz + QLatin1Char('-') + QString::fromLatin1(t->sqlName);
        else if (name == QStringLiteral("lena_paisa") || name == QStringLiteral("dena_paisa")) v = qint64(700);
        else if (col.requiredOnInsert() || col.primaryKey) v = col.kind == schema::Kind::Text ? QVariant(biz + name) : QVariant(qint64(0));
        else continue;
        cols << QLatin1Char('"') + name + QLatin1Char('"');
        marks << QStringLiteral("?");
        values.push_back(v);
      }
      auto s = c.prepareUncached(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(QString::fromLatin1(t->sqlName), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
      for (size_t i = 0; i < values.size(); ++i) s.bind(int(i) + 1, values[i]);
      s.run();
    }
  }

  qint64 count(const QString& sqlText, const QString& arg = {}) {
    auto s = db->connection().prepareUncached(sqlText);
    if (!arg.isNull()) s.bind(1, arg);
    s.step();
    return s.i64(0);
  }
  qint64 rowsOf(const char* table, const QString& biz) {
    return count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE %2 = ?")
                     .arg(QLatin1String(table), std::string_view(table) == "businesses" ? QStringLiteral("id") : QStringLiteral("business_id")),
                 biz);
  }
  std::set<QString> outboxPayloads() {
    std::set<QString> out;
    auto s = db->connection().prepareUncached(QStringLiteral("SELECT table_name || ':' || row_id || ':' || payload_json FROM outbox"));
    while (s.step()) out.insert(s.text(0));
    return out;
  }
  bool hasSetting(const QString& key) { return db->getSetting(key).has_value(); }

  void expectBusinessADeleted() {
    for (const auto* t : schema::tables()) {
      const QString name = QString::fromLatin1(t->sqlName);
      if (!t->column("business_id") && name != QStringLiteral("businesses")) continue;
      EXPECT_EQ(rowsOf(t->sqlName, kA), kKeptOnDelete.count(name) ? 1 : 0) << t->sqlName;
      EXPECT_EQ(rowsOf(t->sqlName, kB), 1) << t->sqlName;
    }
    const std::set<QString> wantOutbox{QStringLiteral(R"(tags:x:{"id":"x2","business_id":"b2"})"), QStringLiteral("tags:x:not json"),
                                       QStringLiteral(R"(tags:x:{"id":"x3","note":"\"business_id\":\"b%\""})"),
                                       QStringLiteral("businesses:b2:{}")};
    EXPECT_EQ(outboxPayloads(), wantOutbox);
    EXPECT_FALSE(hasSetting(QStringLiteral("products.razer.sessions.v1:") + kA));
    EXPECT_FALSE(hasSetting(QStringLiteral("products.razerNudge.v1:") + kA));
    EXPECT_FALSE(hasSetting(QStringLiteral("products.razer.units.v1:s1")));
    EXPECT_FALSE(hasSetting(QStringLiteral("products.razer.units.v1:") + kA + QStringLiteral("session_id")));
    EXPECT_TRUE(hasSetting(QStringLiteral("products.razer.sessions.v1:") + kB));
    EXPECT_EQ(db->getSetting(QStringLiteral("active_business_id")), std::optional<QString>(kA)) << "the caller picks another";
    EXPECT_FALSE(bulk::hasPending(db->connection()));
  }

  std::unique_ptr<AppDb> db;
  QObject ctx;
};

TEST_F(Bulk, StockCountSessionIds) {
  // The seeded draft row of each business carries the session id "<business>session_id".
  const QStringList fromDrafts{kA + QStringLiteral("session_id")};
  EXPECT_EQ(db->razerSessionIdsOf(kA), QStringList{QStringLiteral("s1")} + fromDrafts);
  // A session id both listed and drafted yields one id.
  db->setSetting(QStringLiteral("products.razer.sessions.v1:") + kA, QStringLiteral(R"([{"id":"%1"}])").arg(fromDrafts.front()));
  EXPECT_EQ(db->razerSessionIdsOf(kA), fromDrafts);
  db->setSetting(QStringLiteral("products.razer.sessions.v1:") + kA, QStringLiteral("{not json"));
  EXPECT_EQ(db->razerSessionIdsOf(kA), fromDrafts) << "unreadable settings give no ids; the drafts still count";
  EXPECT_TRUE(db->razerSessionIdsOf(QStringLiteral("none")).isEmpty());
}

TEST_F(Bulk, DeleteBusinessRemovesExactlyItsRowsAndAnnouncesThem) {
  auto parties = db->watch<qint64>([this] { return count(QStringLiteral("SELECT COUNT(*) FROM parties")); });
  std::vector<qint64> seen;
  parties->listen(&ctx, [&](const qint64& n) { seen.push_back(n); });

  test::await(db->deleteBusinessLocal(kA));
  expectBusinessADeleted();

  for (int i = 0; i < 5 && seen.size() < 2; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(seen, (std::vector<qint64>{2, 1})) << "watched reads hear of the job's tables";
}

TEST_F(Bulk, ResetKeepsTheBusinessItsTeamAndSetupLists) {
  test::await(db->resetBusinessDataLocal(kA));
  for (const auto* t : schema::tables()) {
    const QString name = QString::fromLatin1(t->sqlName);
    if (!t->column("business_id")) continue;
    const bool kept = kKeptOnDelete.count(name) || kSetupTables.count(name);
    EXPECT_EQ(rowsOf(t->sqlName, kA), kept ? 1 : 0) << t->sqlName;
    EXPECT_EQ(rowsOf(t->sqlName, kB), 1) << t->sqlName;
  }
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = ? AND lena_paisa = 0 AND dena_paisa = 0"), kA), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = 'b2' AND lena_paisa = 700")), 1);
  const std::set<QString> wantOutbox{QStringLiteral(R"(tags:x:{"id":"x2","business_id":"b2"})"), QStringLiteral("tags:x:not json"),
                                     QStringLiteral(R"(tags:x:{"id":"x3","note":"\"business_id\":\"b%\""})"),
                                     QStringLiteral("businesses:b%:{}"), QStringLiteral("businesses:b2:{}")};
  EXPECT_EQ(outboxPayloads(), wantOutbox);
}

TEST_F(Bulk, WipeEmptiesSyncedDataAndKeepsDeviceSettings) {
  test::await(db->wipeSyncedData());
  for (const auto* t : schema::tables()) {
    const QString name = QString::fromLatin1(t->sqlName);
    const bool kept = name == QStringLiteral("home_snoozes") || name == QStringLiteral("doc_gen_consumed") ||
                      name == QStringLiteral("app_settings");
    if (kept) continue;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(name)), 0) << t->sqlName;
  }
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM home_snoozes")), 2);
  for (const char* gone : {"sync_biz_complete_v1", "resume_last_place", "products.razer.units.v1:s1", "products.razer.sessions.v1:b2"})
    EXPECT_FALSE(hasSetting(QLatin1String(gone))) << gone;
  for (const char* kept : {"products.other", "products.razerNudge.v1:b%", "last_user_id", "active_business_id", "whats_new_last_seen_version"})
    EXPECT_TRUE(hasSetting(QLatin1String(kept))) << kept;
}

TEST_F(Bulk, WipeInsideAFailingTransactionLeavesNothing) {
  const auto before = outboxPayloads();
  EXPECT_THROW(db->transaction([&] {
    bulk::wipeSyncedData(db->connection());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
    throw std::runtime_error("restore failed");
  }), std::runtime_error);
  EXPECT_EQ(outboxPayloads(), before);
  EXPECT_EQ(rowsOf("parties", kA), 1);
  EXPECT_FALSE(bulk::hasPending(db->connection())) << "a nested wipe is part of its caller's unit, never marked";
}

TEST_F(Bulk, ADeleteStoppedPartWayIsFinishedOnTheNextOpen) {
  // The last step fails: the error reaches the caller, and the delete stays marked.
  db->setSetting(QStringLiteral("products.razer.units.v1:") + kA + QStringLiteral("session_id"), QStringLiteral("u"));
  db->connection().exec(QStringLiteral("CREATE TRIGGER keep_business BEFORE DELETE ON businesses BEGIN SELECT RAISE(ABORT, 'kept'); END"));
  EXPECT_THROW(test::await(db->deleteBusinessLocal(kA)), std::exception);
  EXPECT_TRUE(bulk::hasPending(db->connection()));
  EXPECT_EQ(rowsOf("businesses", kA), 1);
  EXPECT_EQ(rowsOf("parties", kA), 0) << "the short transactions before the failure stay";

  db->connection().exec(QStringLiteral("DROP TRIGGER keep_business"));
  const QString path = db->path();
  db.reset();
  db = AppDb::openFile(path, QStringLiteral("bulk"));
  test::await(db->finishPendingBulkDeletes());
  // The units key came from a draft row that the first run had already deleted: the
  // mark kept it.
  expectBusinessADeleted();
}

TEST_F(Bulk, AResetAndAWipeStoppedPartWayAreFinishedToo) {
  db->connection().exec(QStringLiteral("CREATE TRIGGER keep_totals BEFORE UPDATE ON businesses BEGIN SELECT RAISE(ABORT, 'kept'); END"));
  EXPECT_THROW(test::await(db->resetBusinessDataLocal(kA)), std::exception);
  db->connection().exec(QStringLiteral("DROP TRIGGER keep_totals"));
  db->connection().exec(QStringLiteral("CREATE TRIGGER keep_cursors BEFORE DELETE ON sync_cursors BEGIN SELECT RAISE(ABORT, 'kept'); END"));
  EXPECT_THROW(test::await(db->wipeSyncedData()), std::exception);
  db->connection().exec(QStringLiteral("DROP TRIGGER keep_cursors"));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'bulk!_job:%' ESCAPE '!'")), 2);

  int finished = 0;
  test::await(db->runLongJob([&finished](sqlite::Connection& c, const LongJobControl& control) { finished = bulk::finishPending(c, control); }));
  EXPECT_EQ(finished, 2);
  for (const auto* t : schema::tables()) {
    const QString name = QString::fromLatin1(t->sqlName);
    const bool kept = name == QStringLiteral("home_snoozes") || name == QStringLiteral("doc_gen_consumed") ||
                      name == QStringLiteral("app_settings");
    if (!kept) {
      EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(name)), 0) << t->sqlName;
    }
  }
  EXPECT_FALSE(hasSetting(QStringLiteral("sync_biz_complete_v1")));
  EXPECT_TRUE(hasSetting(QStringLiteral("products.other")));
  EXPECT_FALSE(bulk::hasPending(db->connection()));
}

// A long job over 60,000 rows while the UI thread keeps writing: each UI write waits
// for one short transaction at most. (One transaction for the whole job made a write
// wait over half a second; a larger job would have failed it with SQLITE_BUSY.)
// The figure itself (printed below; 12 to 23 ms on a loaded machine) is a measurement,
// not a pass mark: a loaded CI machine must not fail the suite. What is asserted is the
// shape that one long transaction breaks: a write then waits for most of the job.
TEST_F(Bulk, UiWritesWaitBrieflyDuringALongDelete) {
  // What is measured is the wait for the job's write lock, never the disk: the UI
  // connection commits here without a sync to the disk of its own. At the app's
  // synchronous=FULL every one of the thousands of UI writes below is a sync, and the
  // job yields to each until it has reached the disk, so on a slow disk the test
  // took minutes (one sync of 20 to 50 ms per UI write, the job starved meanwhile)
  // while the lock waits it checks stayed the same.
  db->connection().exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
  // Long enough for hundreds of UI writes to meet the job (each batch of the job
  // is timed, so more rows only make the test longer, not the check stronger).
  constexpr qint64 kRows = 60000;
  db->connection().run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                      "INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date) "
                                      "SELECT 'e' || i, ?, 'k' || (i % 50), 'given', i, 1700000000 + i FROM n"),
                       kRows, kA);
  ASSERT_EQ(rowsOf("entries", kA), kRows + 1);

  // The same write with no job running, for comparison.
  qint64 aloneUs = 0;
  for (int k = 0; k < 50; ++k) {
    QElapsedTimer t;
    t.start();
    db->setSetting(QStringLiteral("probe"), QString::number(k));
    aloneUs = std::max(aloneUs, t.nsecsElapsed() / 1000);
  }

  std::vector<qint64> waits;
  QTimer writer;
  writer.setInterval(10);
  int i = 0;
  QObject::connect(&writer, &QTimer::timeout, [&] {
    QElapsedTimer t;
    t.start();
    db->setSetting(QStringLiteral("probe"), QString::number(++i));
    waits.push_back(t.nsecsElapsed() / 1000);
  });
  QElapsedTimer job;
  job.start();
  writer.start();
  test::await(db->deleteBusinessLocal(kA), 240000);
  writer.stop();
  const qint64 jobMs = job.elapsed();

  EXPECT_EQ(rowsOf("entries", kA), 0);
  EXPECT_EQ(rowsOf("entries", kB), 1);
  // The wait for the job's write lock is what the job controls; the rest of a write
  // is its own commit, which a loaded disk slows with or without a job.
  const qint64 lockWaitUs = db->longestWriteWaitUs();
  ASSERT_FALSE(waits.empty());
  std::sort(waits.begin(), waits.end());
  std::printf("[bulk] %lld rows deleted in %lld ms; %zu UI writes meanwhile: longest wait for the job %.1f ms; "
              "write times median %.1f ms, slowest %.1f ms (%.1f ms with no job)\n",
              (long long)kRows, (long long)jobMs, waits.size(), double(lockWaitUs) / 1000.0, double(waits[waits.size() / 2]) / 1000.0,
              double(waits.back()) / 1000.0, double(aloneUs) / 1000.0);
  EXPECT_GT(lockWaitUs, 0) << "some writes met the job's transactions";
  EXPECT_LT(lockWaitUs, jobMs * 1000 / 5) << "a UI write waited for a large part of the job";
  EXPECT_GE(waits.size(), 20u) << "the UI thread wrote throughout the job";
}

}  // namespace
