// Ledger and home reads on the benchmark business (5,000 parties, 10,000 khatas,
// 200,000 entries; QIRVANE_BENCH_SIZE=4 four times as many of each): the khata board's first page, its summary, the needs-attention
// list and count, the home figures and a balance-cache rebuild. Each read runs through
// its query class (statement cache, typed rows, result records) and, beside it, the
// same statements on a plain SQLite connection to the same file (with the app's page
// cache, memory map and in-memory temporaries; prepared once,
// stepped to the end, every column read). The statements are captured from the query
// class's own run, so both sides execute exactly the same SQL.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "business/business_gen.h"
#include "business/raw_replay.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/util/time_util.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<AppDb> g_db;
bench::BenchBusiness g_biz;
sqlite3* g_raw = nullptr;

KhataBoardOptions boardOptions(const QString& sort) {
  KhataBoardOptions o;
  o.asOf = g_biz.asOf;
  o.sort = sort;
  return o;
}

NeedsAttentionArgs attentionArgs() {
  return NeedsAttentionArgs{g_biz.businessId, QDateTime(g_biz.asOf.date(), QTime(23, 59, 59)), std::nullopt, QStringLiteral("due"),
                            g_biz.asOf};
}

// The reads measured, by name.
const std::map<std::string, std::function<void()>>& reads() {
  static const std::map<std::string, std::function<void()>> r{
      {"BoardPage_recentOpened",
       [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).khataBoard(g_biz.businessId, std::nullopt, 200, {}, boardOptions("recentOpened"))); }},
      {"BoardPage_mostLateAmount",
       [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).khataBoard(g_biz.businessId, std::nullopt, 200, {}, boardOptions("mostLateAmount"))); }},
      {"BoardPage_latestEntry",
       [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).khataBoard(g_biz.businessId, std::nullopt, 200, {}, boardOptions("latestEntry"))); }},
      {"BoardSummary",
       [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).khataBoardSummary(g_biz.businessId, std::nullopt, std::nullopt, boardOptions("recentOpened"))); }},
      {"NeedsAttentionList", [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).needsAttention(attentionArgs())); }},
      {"NeedsAttentionCount", [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).needsAttentionCount(attentionArgs())); }},
      {"HomeTabPeriodTotals",
       [] {
         const QDateTime monthStart(QDate(g_biz.asOf.date().year(), g_biz.asOf.date().month(), 1), QTime());
         benchmark::DoNotOptimize(Phase1Queries(*g_db).tabPeriodTotals(g_biz.businessId, monthStart, g_biz.asOf, std::nullopt));
       }},
      {"HomeLifetimeTotals",
       [] { benchmark::DoNotOptimize(Phase1Queries(*g_db).tabPeriodTotals(g_biz.businessId, std::nullopt, std::nullopt, std::nullopt)); }},
      {"BoardPage_mostOverdue",
       [] { benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).khataBoard(g_biz.businessId, std::nullopt, 200, {}, boardOptions("mostOverdue"))); }},
      {"HomeList_recent",
       [] { benchmark::DoNotOptimize(Phase1Queries(*g_db).homeList(g_biz.businessId, QStringLiteral("customer"), 50, {}, {})); }},
      {"HomeList_overdue",
       [] {
         HomeListOptions o;
         o.sort = QStringLiteral("overdue");
         benchmark::DoNotOptimize(Phase1Queries(*g_db).homeList(g_biz.businessId, QStringLiteral("customer"), 50, {}, o));
       }},
      {"HomeList_khatas",
       [] {
         HomeListOptions o;
         o.sort = QStringLiteral("khatas");
         benchmark::DoNotOptimize(Phase1Queries(*g_db).homeList(g_biz.businessId, QStringLiteral("customer"), 50, {}, o));
       }},
      {"HomeDailyFlow", [] { benchmark::DoNotOptimize(Phase1Queries(*g_db).dailyFlow(g_biz.businessId, g_biz.asOf, std::nullopt)); }},
      {"HomeKhataStatusBreakdown",
       [] { benchmark::DoNotOptimize(Phase1Queries(*g_db).khataStatusBreakdown(g_biz.businessId, g_biz.asOf, std::nullopt)); }},
      {"HomeTopDebtors", [] { benchmark::DoNotOptimize(Phase1Queries(*g_db).topDebtors(g_biz.businessId, std::nullopt)); }},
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

// One khata's cache rebuilt from its entries, its party and the business totals, as a
// writer runs it: inside the writer's open transaction (the commit is the writer's own
// cost, measured by bench_db). The transaction is rolled back at the end.
void balanceCacheRebuild(benchmark::State& state) {
  int i = 0;
  Phase1Queries q(*g_db);
  struct Stop {};
  try {
    g_db->transaction([&] {
      for (auto _ : state) {
        const QString khata = g_biz.khataIds.at((i++ * 7919) % g_biz.khataIds.size());
        q.recomputeBalancesForKhata(khata);
      }
      throw Stop{};
    });
  } catch (const Stop&) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  qirvane::readLocalZoneOnce();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_dir = std::make_unique<QTemporaryDir>();
  // QIRVANE_BENCH_DB keeps the generated file at that path (for looking at query plans).
  const QString file = qEnvironmentVariableIsSet("QIRVANE_BENCH_DB") ? qEnvironmentVariable("QIRVANE_BENCH_DB")
                                                                     : g_dir->path() + QStringLiteral("/bench.sqlite");
  QFile::remove(file);
  g_db = AppDb::openFile(file, QStringLiteral("bench"));
  QElapsedTimer t;
  t.start();
  g_biz = bench::generateBusiness(*g_db, bench::BusinessShape::fromEnvironment());
  std::fprintf(stderr, "benchmark business: %lld rows in %.1f s\n", static_cast<long long>(g_biz.rows), t.elapsed() / 1000.0);
  g_raw = bench::openRawLikeTheApp(QFile::encodeName(g_db->path()));
  if (!g_raw) return 1;

  for (const auto& [name, read] : reads()) {
    benchmark::RegisterBenchmark((name + "/query_class").c_str(), queryClass, name)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/raw_sqlite").c_str(), rawSqlite, name)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BalanceCacheRebuild/one_khata", balanceCacheRebuild)->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sqlite3_close(g_raw);
  g_db->close();
  return 0;
}
