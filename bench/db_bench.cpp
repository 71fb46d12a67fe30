// The database layer's own cost: 10,000 single-row transactions that each insert a
// row and queue its outbox row, against the same statements on raw SQLite with the
// same settings, once with the disk flush of every commit (synchronous=FULL, as the
// application runs) and once without it (synchronous=OFF), where the flush no longer
// hides the layer's own work; and the time from a commit to a watched read's new value.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "core/db/app_db.h"
#include "core/repos/repo_base.h"
#include "core/util/payload.h"
#include "core/util/uuid.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

// Must stay a multiple of the round size, 500, because each round runs in full: 20 rounds here.
constexpr int kTransactions = 10000;
const char* kCreateBenchTable = "CREATE TABLE IF NOT EXISTS bench_rows (id TEXT NOT NULL PRIMARY KEY, business_id TEXT NOT NULL, name TEXT NOT NULL, amount_paisa INTEGER NOT NULL)";
// Both sides run this same text, so a change to the columns must be made in both binding
// sequences.
const char* kInsertRow = "INSERT INTO bench_rows (id, business_id, name, amount_paisa) VALUES (?, ?, ?, ?)";
const char* kInsertOutbox = "INSERT INTO outbox (table_name, row_id, payload_json, op_group) VALUES (?, ?, ?, ?)";

// [0]: synchronous=OFF, [1]: synchronous=FULL.
double g_appDbSeconds[2] = {0, 0};
// Indexed by the flush flag. Zero means that case has not run, which main() relies on.
double g_rawSeconds[2] = {0, 0};
double g_watchMedianUs = 0;

// The path lies inside the temporary directory, so the file goes when that directory object is
// destroyed.
QString freshFile(QTemporaryDir& dir, const char* name) { return dir.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".sqlite"); }

// Used by both writers, so building the payload costs each side the same.
Payload payloadFor(const QString& id, int i) {
  Payload p;
  p.set(QStringLiteral("id"), id);
  p.set(QStringLiteral("business_id"), QStringLiteral("biz-1"));
  p.set(QStringLiteral("name"), QStringLiteral("row %1").arg(i));
  p.set(QStringLiteral("amount_paisa"), qint64(i) * 100);
  return p;
}

// Takes done and row as success too, since it also checks sqlite3_step. Anything else ends the
// process, because timings after a failed write would mean nothing.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

void bindText(sqlite3_stmt* s, int i, const QString& v) {
  const QByteArray u = v.toUtf8();
  // SQLITE_TRANSIENT makes SQLite take its own copy; the UTF-8 buffer is gone when this function
  // returns. The length is in bytes, not characters.
  sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// The same statements on the C API alone, with the same settings.
struct RawWriter {
  sqlite3* db = nullptr;
  sqlite3_stmt *row = nullptr, *outbox = nullptr, *begin = nullptr, *commit = nullptr;
  // The file must exist and already hold both tables: the open flags do not create it, and
  // preparing an insert fails without its table.
  RawWriter(const QString& file, bool flush) {
    // NOMUTEX leaves out the connection's own locking, so it may be used by one thread at a time
    // only.
    check(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db);
    check(sqlite3_exec(db, flush ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL" : "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF",
                       nullptr, nullptr, nullptr),
          db);
    // Prepared once and reset after each use, so the loop measures execution without repeated
    // parsing.
    check(sqlite3_prepare_v2(db, kInsertRow, -1, &row, nullptr), db);
    check(sqlite3_prepare_v2(db, kInsertOutbox, -1, &outbox, nullptr), db);
    check(sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr), db);
    check(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr), db);
  }
  ~RawWriter() {
    // Statements go first, as sqlite3_close refuses to close a connection that still has some;
    // finalizing a null pointer does nothing.
    for (auto* s : {row, outbox, begin, commit}) sqlite3_finalize(s);
    sqlite3_close(db);
  }
  // One transaction with two inserts, mirroring the AppDb side of the benchmark.
  void write(int i) {
    const QString id = QStringLiteral("row-%1").arg(i);
    check(sqlite3_step(begin), db);
    sqlite3_reset(begin);
    bindText(row, 1, id);
    bindText(row, 2, QStringLiteral("biz-1"));
    bindText(row, 3, QStringLiteral("row %1").arg(i));
    sqlite3_bind_int64(row, 4, qint64(i) * 100);
    check(sqlite3_step(row), db);
    // A statement that has been stepped must be reset before it can be bound again in the next
    // call.
    sqlite3_reset(row);
    bindText(outbox, 1, QStringLiteral("bench_rows"));
    bindText(outbox, 2, id);
    bindText(outbox, 3, QString::fromUtf8(payloadFor(id, i).toUtf8()));
    bindText(outbox, 4, uuidV7());
    check(sqlite3_step(outbox), db);
    sqlite3_reset(outbox);
    check(sqlite3_step(commit), db);
    sqlite3_reset(commit);
  }
};

// 10,000 transactions each way, interleaved in rounds of 500 so that both see the
// same disk and machine load. The argument: 1 flushes every commit, 0 does not.
void BM_WritePathAppDbVsRawSqlite(benchmark::State& state) {
  const bool flush = state.range(0) != 0;
  for (auto _ : state) {
    // Declared first and so destroyed last, after the connections to the files inside it have
    // closed.
    QTemporaryDir dir;
    const QString appFile = freshFile(dir, "appdb");
    auto db = AppDb::openFile(appFile, QStringLiteral("bench"));
    if (!flush) db->setDiskFlush(false);
    db->connection().exec(QLatin1String(kCreateBenchTable));
    OutboxTx tx(*db);
    // AppDb opens this file first and closes it again, because the outbox table comes with the
    // database it sets up and not from the SQL here.
    const QString rawFile = freshFile(dir, "raw");
    { AppDb::openFile(rawFile, QStringLiteral("bench"))->connection().exec(QLatin1String(kCreateBenchTable)); }
    RawWriter raw(rawFile, flush);
    qint64 appNs = 0, rawNs = 0;
    constexpr int kRound = 500;
    for (int start = 0; start < kTransactions; start += kRound) {
      QElapsedTimer t;
      t.start();
      for (int i = start; i < start + kRound; ++i) {
        const QString id = QStringLiteral("row-%1").arg(i);
        // The row and its outbox entry share one transaction, as in RawWriter::write.
        db->transaction([&] {
          db->connection().run(QLatin1String(kInsertRow), id, QStringLiteral("biz-1"), QStringLiteral("row %1").arg(i), qint64(i) * 100);
          tx.queueOutbox(QStringLiteral("bench_rows"), id, payloadFor(id, i));
        });
      }
      appNs += t.nsecsElapsed();
      t.restart();
      // Repeats the same range of i, so both sides write the same ids, names and amounts.
      for (int i = start; i < start + kRound; ++i) raw.write(i);
      rawNs += t.nsecsElapsed();
    }
    g_appDbSeconds[flush] = appNs / 1e9;
    g_rawSeconds[flush] = rawNs / 1e9;
    state.counters["appdb_s"] = g_appDbSeconds[flush];
    state.counters["raw_s"] = g_rawSeconds[flush];
    state.counters["ratio"] = g_appDbSeconds[flush] / g_rawSeconds[flush];
    // The log's size after the 10,000 commits (raw SQLite checkpoints inside its commits).
    state.counters["appdb_wal_mb"] = QFileInfo(appFile + QStringLiteral("-wal")).size() / 1e6;
    // Read while the connections are open, since SQLite normally deletes the -wal file when the
    // last one closes.
    state.counters["raw_wal_mb"] = QFileInfo(rawFile + QStringLiteral("-wal")).size() / 1e6;
  }
}

struct BenchItem {
  qint64 id;
  QString name;
  qint64 amount;
  bool operator==(const BenchItem&) const = default;
};

// Each sample runs from just before the transaction until the listener has been called, so it
// covers the commit, the repeated query over 1,000 rows and the delivery through the event loop.
void BM_CommitToWatchedRead(benchmark::State& state) {
  QTemporaryDir dir;
  auto db = AppDb::openFile(freshFile(dir, "watch"), QStringLiteral("bench"));
  auto& c = db->connection();
  c.exec(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL, amount INTEGER NOT NULL)"));
  db->transaction([&] {
    for (int i = 0; i < 1000; ++i) c.run(QStringLiteral("INSERT INTO items (name, amount) VALUES (?, ?)"), QStringLiteral("item %1").arg(i), qint64(i));
  });
  // The query captures the connection by reference, so the database must outlive the watch.
  auto w = db->watch<std::vector<BenchItem>>([&c] {
    std::vector<BenchItem> out;
    out.reserve(1000);
    auto s = c.prepare(QStringLiteral("SELECT id, name, amount FROM items ORDER BY id"));
    while (s->step()) out.push_back({s->i64(0), s->text(1), s->i64(2)});
    return out;
  });
  QObject listener;
  bool delivered = false;
  w->listen(&listener, [&](const std::vector<BenchItem>&) { delivered = true; });
  std::vector<double> samples;
  qint64 n = 0;
  for (auto _ : state) {
    // Cleared before the update, so the loop below waits for a new call of the listener.
    delivered = false;
    QElapsedTimer t;
    t.start();
    // A different amount each time, so the update really changes row 500 and the watched result
    // with it.
    ++n;
    db->transaction([&] { c.run(QStringLiteral("UPDATE items SET amount = ? WHERE id = 500"), n); });
    while (!delivered) QCoreApplication::processEvents(QEventLoop::AllEvents);
    samples.push_back(t.nsecsElapsed() / 1e3);
  }
  std::sort(samples.begin(), samples.end());
  // With 2,000 samples this is index 1000, the upper of the two middle values.
  g_watchMedianUs = samples.empty() ? 0 : samples[samples.size() / 2];
  state.counters["median_us"] = g_watchMedianUs;
}

}  // namespace

// One iteration is enough, as it already holds 10,000 transactions per side; repeating it would
// also overwrite the stored seconds.
BENCHMARK(BM_WritePathAppDbVsRawSqlite)->ArgName("flush")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommitToWatchedRead)->Iterations(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  qirvane::readLocalZoneOnce();
  // Must exist before the benchmarks run, because the watch benchmark turns the event loop.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const bool flush : {true, false}) {
    // A case left out by a benchmark filter has no time, and skipping it also avoids dividing by
    // zero.
    if (g_rawSeconds[flush] <= 0) continue;
    std::printf("write path, synchronous=%s: appdb %.3f s, raw sqlite %.3f s, ratio %.3f (target <= 1.3)\n",
                flush ? "FULL" : "OFF", g_appDbSeconds[flush], g_rawSeconds[flush], g_appDbSeconds[flush] / g_rawSeconds[flush]);
  }
  if (g_watchMedianUs > 0) std::printf("commit to watched read, 1,000 rows: median %.1f us (target < 1000)\n", g_watchMedianUs);
  return 0;
}
