// Stock and insight reads and the two long deletes on the benchmark business.
//
// Reads: the product board's first page (200 rows, by name and by stuck value), its
// count and summary, and the insight figures of the last 30 days (sales profit
// rollup and days, top sellers' totals and list, settlement write-offs), each through
// its query class and, beside it, the same statements on a plain SQLite connection to
// the same file, captured from the query class's own run.
//
// Deletes: the 30-day trash purge (a tenth of the entries, a twentieth of the khatas
// and a fiftieth of the parties trashed 40 days ago) and the subtree delete of one
// khata grown to 10,000 entries, each as a long job in short transactions on its
// worker connection while the UI thread writes a setting every 10 ms. Each reports
// its time and the longest wait of a UI-thread write for the job's write lock.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "business/business_gen.h"
#include "business/raw_replay.h"
#include "core/db/app_db.h"
#include "core/db/long_job.h"
#include "core/db/queries/hard_delete.h"
#include "core/db/queries/insight_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<AppDb> g_db;
bench::BenchBusiness g_biz;
sqlite3* g_raw = nullptr;

QDate periodTo() { return g_biz.asOf.date(); }
QDate periodFrom() { return g_biz.asOf.date().addDays(-29); }

// The reads measured, by name.
const std::map<std::string, std::function<void()>>& reads() {
  static const std::map<std::string, std::function<void()>> r{
      {"ProductBoardPage_name",
       [] { benchmark::DoNotOptimize(Phase5Queries(*g_db).productBoard(g_biz.businessId, 200, {}, QStringLiteral("name"), g_biz.asOf)); }},
      {"ProductBoardPage_stuckValue",
       [] { benchmark::DoNotOptimize(Phase5Queries(*g_db).productBoard(g_biz.businessId, 200, {}, QStringLiteral("stuckValue"), g_biz.asOf)); }},
      {"ProductBoardCount", [] { benchmark::DoNotOptimize(Phase5Queries(*g_db).productBoardCount(g_biz.businessId, {}, g_biz.asOf)); }},
      {"ProductBoardSummary", [] { benchmark::DoNotOptimize(Phase5Queries(*g_db).productBoardSummary(g_biz.businessId, {}, g_biz.asOf)); }},
      {"InsightProfitSaleRollup",
       [] { benchmark::DoNotOptimize(InsightQueries(*g_db).profitSaleRollup(g_biz.businessId, periodFrom(), periodTo())); }},
      {"InsightProfitDayRows", [] { benchmark::DoNotOptimize(InsightQueries(*g_db).profitDayRows(g_biz.businessId, periodFrom(), periodTo())); }},
      {"InsightTopSalesTotals",
       [] { benchmark::DoNotOptimize(InsightQueries(*g_db).topSalesTotals(g_biz.businessId, periodFrom(), periodTo(), {})); }},
      {"InsightTopProducts",
       [] {
         benchmark::DoNotOptimize(
             InsightQueries(*g_db).topProducts(g_biz.businessId, periodFrom(), periodTo(), {}, 20, QStringLiteral("revenue")));
       }},
      {"InsightSettlementWriteOffs",
       [] { benchmark::DoNotOptimize(InsightQueries(*g_db).settlementWriteOffs(g_biz.businessId, periodFrom(), periodTo())); }},
  };
  return r;
}

void queryClass(benchmark::State& state, const std::string& name) {
  const auto& read = reads().at(name);
  for (auto _ : state) read();
}

void rawSqlite(benchmark::State& state, const std::string& name) {
  bench::replayOnRaw(state, g_db->connection().handle(), g_raw, reads().at(name));
}

qint64 countOf(AppDb& db, const QString& sqlText) {
  auto s = db.connection().prepareUncached(sqlText);
  s.step();
  return s.i64(0);
}

// The longest single step (one short transaction) of the last job run.
double g_longestStepMs = 0;
int g_steps = 0;

// A job's runAll with each step timed.
template <class Job>
void runTimed(Job job, sqlite::Connection& c, const LongJobControl& control) {
  g_longestStepMs = 0;
  g_steps = 0;
  while (true) {
    control.throwIfCancelled();
    QElapsedTimer t;
    t.start();
    const bool more = job.step(c);
    g_longestStepMs = std::max(g_longestStepMs, double(t.nsecsElapsed()) / 1e6);
    ++g_steps;
    if (!more) break;
    control.yieldToWriters();
  }
}

// Runs one long job on a fresh handle to the business file (so the longest wait is
// this job's alone) while the UI thread writes a setting every 10 ms.
void runJobWithUiWriter(benchmark::State& state, LongJobWork work) {
  auto db = AppDb::openFile(g_db->path(), QStringLiteral("bench"));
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
  QCoro::waitFor(db->runLongJob(std::move(work)));
  writer.stop();
  const double jobMs = double(job.nsecsElapsed()) / 1e6;
  std::sort(waits.begin(), waits.end());
  state.SetIterationTime(jobMs / 1000.0);
  state.counters["job_ms"] = jobMs;
  state.counters["ui_writes"] = double(waits.size());
  state.counters["steps"] = double(g_steps);
  state.counters["longest_step_ms"] = g_longestStepMs;
  state.counters["longest_lock_wait_ms"] = double(db->longestWriteWaitUs()) / 1000.0;
  state.counters["slowest_ui_write_ms"] = waits.empty() ? 0.0 : double(waits.back()) / 1000.0;
  state.counters["median_ui_write_ms"] = waits.empty() ? 0.0 : double(waits[waits.size() / 2]) / 1000.0;
}

// Trashes rows 40 days before now, the purge's own clock.
qint64 trashForPurge() {
  const qint64 old = QDateTime::currentDateTime().addDays(-40).toSecsSinceEpoch();
  auto& c = g_db->connection();
  g_db->transaction([&] {
    c.run(QStringLiteral("UPDATE entries SET deleted_at = ? WHERE rowid % 10 = 0 AND deleted_at IS NULL"), old);
    c.run(QStringLiteral("UPDATE khatas SET deleted_at = ? WHERE rowid % 20 = 0 AND deleted_at IS NULL"), old);
    c.run(QStringLiteral("UPDATE parties SET deleted_at = ? WHERE rowid % 50 = 0 AND deleted_at IS NULL"), old);
  });
  return countOf(*g_db, QStringLiteral("SELECT (SELECT COUNT(*) FROM entries WHERE deleted_at IS NOT NULL) + "
                                       "(SELECT COUNT(*) FROM khatas WHERE deleted_at IS NOT NULL) + "
                                       "(SELECT COUNT(*) FROM parties WHERE deleted_at IS NOT NULL)"));
}

void trashPurge(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const qint64 trashed = trashForPurge();
    state.ResumeTiming();
    const QDateTime now = QDateTime::currentDateTime();
    runJobWithUiWriter(state, [now](sqlite::Connection& c, const LongJobControl& control) { runTimed(harddelete::TrashPurgeJob(now), c, control); });
    state.counters["trashed_rows"] = double(trashed);
    state.counters["left_trashed"] =
        double(countOf(*g_db, QStringLiteral("SELECT COUNT(*) FROM entries WHERE deleted_at IS NOT NULL")));
  }
}

// One live khata grown to 10,000 entries, then deleted with its subtree, in slices of
// state.range(0) entries (500 is the job's default).
void subtreeDelete(benchmark::State& state) {
  constexpr qint64 kEntries = 10000;
  for (auto _ : state) {
    state.PauseTiming();
    const QString khata = g_biz.khataIds.at(g_biz.khataIds.size() / 2 + 1);
    g_db->connection().run(
        QStringLiteral("UPDATE khatas SET deleted_at = NULL WHERE id = ?"), khata);
    g_db->connection().run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                          "INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date) "
                                          "SELECT 'bulk-' || i, ?, ?, 'given', 100 + i, ? - i * 600 FROM n"),
                           kEntries, g_biz.businessId, khata, g_biz.asOf.toSecsSinceEpoch());
    const qint64 under = countOf(*g_db, QStringLiteral("SELECT COUNT(*) FROM entries WHERE khata_id = '%1'").arg(khata));
    state.ResumeTiming();
    harddelete::SubtreeSets sets;
    sets.khataIds = {khata};
    const QString biz = g_biz.businessId;
    const int slice = int(state.range(0));
    runJobWithUiWriter(state, [biz, sets, slice](sqlite::Connection& c, const LongJobControl& control) {
      runTimed(harddelete::SubtreeDeleteJob(biz, sets, slice), c, control);
    });
    state.counters["entries_deleted"] = double(under);
    state.counters["left"] = double(countOf(*g_db, QStringLiteral("SELECT COUNT(*) FROM entries WHERE khata_id = '%1'").arg(khata)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  qirvane::readLocalZoneOnce();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_dir = std::make_unique<QTemporaryDir>();
  const QString file = g_dir->path() + QStringLiteral("/bench.sqlite");
  g_db = AppDb::openFile(file, QStringLiteral("bench"));
  QElapsedTimer t;
  t.start();
  g_biz = bench::generateBusiness(*g_db, bench::BusinessShape::fromEnvironment());
  std::fprintf(stderr, "benchmark business: %lld rows in %.1f s\n", static_cast<long long>(g_biz.rows), t.elapsed() / 1000.0);
  if (sqlite3_open_v2(QFile::encodeName(g_db->path()).constData(), &g_raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;

  for (const auto& [name, read] : reads()) {
    benchmark::RegisterBenchmark((name + "/query_class").c_str(), queryClass, name)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/raw_sqlite").c_str(), rawSqlite, name)->Unit(benchmark::kMillisecond);
  }
  // The deletes change the business, so they run last, once each.
  benchmark::RegisterBenchmark("Job_SubtreeDeleteKhata10k", subtreeDelete)->Arg(500)->Arg(150)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Job_TrashPurge30Days", trashPurge)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sqlite3_close(g_raw);
  g_db->close();
  return 0;
}
