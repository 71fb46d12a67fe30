// A bulk delete of 400,000 rows as a long job (marked, in short transactions, on a
// worker connection) against one DELETE statement on raw SQLite over the same rows
// with the same settings: the price of never holding the write lock for long.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include <qcoro/qcorotask.h>

#include "core/db/app_db.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

// Bound as the limit of the recursive count, so the ids run from e1 to e400000.
constexpr qint64 kRows = 400000;
// The benchmark leaves both timings here for main to print once the run is over.
double g_jobSeconds = 0;
double g_rawSeconds = 0;

// Both files are filled by this one statement, so the two deletes meet the same rows, spread over
// the fifty khata ids k0 to k49. The local handle goes away on return, and the caller opens the
// file again by its path.
QString seededFile(QTemporaryDir& dir, const char* name) {
  const QString file = dir.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".sqlite");
  auto db = AppDb::openFile(file, QStringLiteral("bench"));
  db->connection().run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                      "INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date) "
                                      "SELECT 'e' || i, 'biz', 'k' || (i % 50), 'given', i, 1700000000 + i FROM n"),
                       kRows);
  return file;
}

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

void BM_BulkDeleteJobVsOneStatement(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir dir;
    const QString jobFile = seededFile(dir, "job");
    const QString rawFile = seededFile(dir, "raw");

    auto db = AppDb::openFile(jobFile, QStringLiteral("bench"));
    QElapsedTimer t;
    t.start();
    // Waits for the whole job here, so the timing covers every one of its transactions.
    QCoro::waitFor(db->deleteBusinessLocal(QStringLiteral("biz")));
    g_jobSeconds = t.nsecsElapsed() / 1e9;
    db.reset();

    sqlite3* raw = nullptr;
    check(sqlite3_open(rawFile.toUtf8().constData(), &raw), raw);
    // Set before the clock restarts, so the switch to WAL is not counted.
    check(sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), raw);
    t.restart();
    // COMMIT is inside the timed call, so the cost of making the delete durable counts too.
    check(sqlite3_exec(raw, "BEGIN IMMEDIATE; DELETE FROM entries WHERE business_id = 'biz'; COMMIT", nullptr, nullptr, nullptr), raw);
    g_rawSeconds = t.nsecsElapsed() / 1e9;
    sqlite3_close(raw);

    state.counters["job_s"] = g_jobSeconds;
    state.counters["raw_s"] = g_rawSeconds;
    state.counters["ratio"] = g_jobSeconds / g_rawSeconds;
  }
}

}  // namespace

BENCHMARK(BM_BulkDeleteJobVsOneStatement)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qirvane::readLocalZoneOnce();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Stays zero when a filter leaves the benchmark out; there is then no ratio to print.
  if (g_rawSeconds > 0)
    std::printf("bulk delete of %lld rows: long job %.3f s, one raw DELETE %.3f s, ratio %.2f\n", (long long)kRows, g_jobSeconds,
                g_rawSeconds, g_jobSeconds / g_rawSeconds);
  return 0;
}
