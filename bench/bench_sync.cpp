// Sync between two devices through the local backend on loopback: 10,000 rows pushed
// by one device and pulled by the other (time and rows per second of each), and the
// pull's apply step (server rows stored through the catalogue's typed writes, pages of
// 1,000 rows each stored in one transaction on the pull's page job, as the engine stores
// them) against raw SQLite inserting the same rows with the app's own upsert prepared
// once, in the app's transactions and in page-sized ones, into a file of the app's
// schema under the same settings; and a new device's first sync of the
// whole benchmark business (QIRVANE_BENCH_SIZE scales it), which must push nothing back.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "bench_await.h"
#include "file_writes.h"
#include "raw_sqlite.h"
#include "core/backend/http_backend_client.h"
#include "core/db/app_db.h"
#include "core/db/schema/registry.h"
#include "core/db/sqlite/file_layer.h"
#include "core/db/schema/table_base.h"
#include "core/repos/repo_base.h"
#include "core/sync/sync_catalogue.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_engine_parts.h"
#include "core/util/clock.h"
#include "core/db/query.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/util/async.h"
#include "business/business_gen.h"
#include "db/tables/businesses.h"
#include "db/tables/parties.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

constexpr int kRows = 10000;
constexpr int kPage = 1000;

double g_push = 0, g_pull = 0, g_apply = 0, g_raw = 0;
double g_applyCpu = 0, g_rawCpu = 0;
double g_rawPaged = 0, g_rawPagedCpu = 0;  // raw SQLite in page-sized transactions
int g_slices = 0;  // the app's transactions
QList<double> g_turnRatios, g_pagedTurnRatios;

// The clock running from another moment: the business is written as of its own day, and
// a device syncing it years later would rightly find installments gone overdue since and
// push them back. Installed for the whole process side of one run (backend included).
class ShiftedClock : public Clock {
 public:
  explicit ShiftedClock(qint64 startMs) : offset_(startMs - QDateTime::currentMSecsSinceEpoch()) { Clock::setCurrent(this); }
  ~ShiftedClock() override { Clock::setCurrent(nullptr); }
  qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch() + offset_; }

 private:
  qint64 offset_;
};

using benchutil::check;
using benchutil::run;

std::unique_ptr<HttpBackendClient> signedIn(localbackend::BackendServer& server, const QTemporaryDir& dir, const QString& name) {
  BackendSettings s;
  s.baseUrl = QUrl(server.baseUrl());
  s.apiKey = "bench-key";
  s.sessionFile = dir.filePath(name + QStringLiteral("-session.json"));
  auto c = std::make_unique<HttpBackendClient>(s);
  run(c->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  return c;
}

// The local backend in this process on a loopback port, with one owner signed up.
struct LoopbackBackend {
  explicit LoopbackBackend(const QTemporaryDir& dir)
      : store(dir.filePath(QStringLiteral("backend.sqlite")), options()), server(store, QByteArray("bench-key")) {
    server.start(0);
    owner = store.createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
  }
  static localbackend::StoreOptions options() {
    localbackend::StoreOptions o;
    o.hashIterations = 1000;
    return o;
  }
  localbackend::BackendStore store;
  localbackend::BackendServer server;
  QString owner;
};

// A field of /proc/self/io (Linux): "wchar", the bytes this process has handed to
// write() so far (its sockets' included), or "write_bytes", those it sent to the storage.
double ioField(const char* field) {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return 0;
  const QByteArray key = QByteArray(field) + ':';
  for (const QByteArray& line : io.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().toDouble();
  return 0;
}
double writtenBytes() { return ioField("wchar"); }

// What SQLite wrote of the new device's file and of its log, in MB.
struct DeviceWrites {
  double file = 0, log = 0;
  double sum() const { return file + log; }
};
DeviceWrites deviceWrites() {
  const benchutil::FileWrites::Kind* k = benchutil::FileWrites::install({}).kind("new.sqlite");
  if (!k) return {};
  return {double(k->file.bytes.load()) / 1e6, double(k->log.bytes.load()) / 1e6};
}

// This process's processor time (the pull's pages are stored on a worker thread): on a
// shared machine the wall clock also counts the turns other processes took on the same
// cores.
double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The process's peak resident memory in MB since the last resetPeakResident() (Linux:
// VmHWM, which writing "5" to clear_refs sets back to what is resident now).
double peakResidentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}
// A field of /proc/self/status in MB ("VmRSS", "RssAnon", "RssFile").
double statusMb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  const QByteArray key = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}
double residentMb() { return statusMb("VmRSS"); }
// The process's heap (every thread's) and what it maps of two files, in MB (Linux smaps).
struct Resident {
  double anon = 0, device = 0, backend = 0;
};
// One mapping of a file: its addresses and where in the file it starts.
struct FileMapping {
  quint64 begin = 0, end = 0, offset = 0;
};
// The pages of a file that some mapping of it holds resident, in MB, each page once: every
// connection maps the file from its start, so the mappings' own Rss figures count a page
// once per connection that maps it. A mapping's pages are looked up in /proc/self/pagemap
// (bit 63: present) and marked by their page of the file.
double residentOnce(const QList<FileMapping>& mappings) {
  QFile pagemap(QStringLiteral("/proc/self/pagemap"));
  if (!pagemap.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return 0;
  constexpr quint64 kPage = 4096;
  std::vector<bool> held;
  quint64 count = 0;
  for (const auto& [begin, end, offset] : mappings) {
    const quint64 pages = (end - begin) / kPage;
    if (!pagemap.seek(qint64(begin / kPage * 8))) continue;
    const QByteArray bits = pagemap.read(qint64(pages * 8));
    const quint64 read = quint64(bits.size()) / 8;
    if (held.size() < offset / kPage + read) held.resize(offset / kPage + read);
    for (quint64 i = 0; i < read; ++i) {
      quint64 entry = 0;
      std::memcpy(&entry, bits.constData() + i * 8, 8);
      if (!(entry >> 63)) continue;
      const quint64 filePage = offset / kPage + i;
      if (!held[filePage]) {
        held[filePage] = true;
        ++count;
      }
    }
  }
  return double(count * kPage) / (1024.0 * 1024.0);
}
Resident residentNow(const QString& deviceFile, const QString& backendFile) {
  Resident out;
  out.anon = statusMb("RssAnon");
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return out;
  const QByteArray device = deviceFile.toUtf8(), backend = backendFile.toUtf8();
  QList<FileMapping> ofDevice, ofBackend;
  // A line: its range, rights, offset, device, inode and path.
  for (const QByteArray& line : maps.readAll().split('\n')) {
    QList<FileMapping>* into = line.endsWith(device) ? &ofDevice : line.endsWith(backend) ? &ofBackend : nullptr;
    if (!into) continue;
    const QList<QByteArray> fields = line.simplified().split(' ');
    const QList<QByteArray> range = fields.value(0).split('-');
    bool ok1 = false, ok2 = false, ok3 = false;
    const quint64 begin = range.value(0).toULongLong(&ok1, 16), end = range.value(1).toULongLong(&ok2, 16);
    const quint64 offset = fields.value(2).toULongLong(&ok3, 16);
    if (ok1 && ok2 && ok3 && end > begin) into->append({begin, end, offset});
  }
  out.device = residentOnce(ofDevice);
  out.backend = residentOnce(ofBackend);
  return out;
}
void resetPeakResident() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// The wire rows device two received, to replay through the apply step alone.
QList<Payload> g_wireRows;

// One page stored as the pull stores it, on its page job.
QCoro::Task<bool> storedOnPageJob(sync::PageJob* job, const sync::SyncTableEntry* tbl, QList<Payload> rows) {
  auto stored = job->run([tbl, rows](sqlite::Connection& c, const LongJobControl& control) {
    sync::storePulledPage(c, *tbl, rows, std::nullopt, std::nullopt, control);
  });
  co_await stored;
  co_return true;
}

void BM_PushAndPull10k(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir dir;
    LoopbackBackend backend(dir);
    localbackend::BackendStore& store = backend.store;
    localbackend::BackendServer& server = backend.server;
    const QString& owner = backend.owner;
    auto c1 = signedIn(server, dir, QStringLiteral("one"));
    auto c2 = signedIn(server, dir, QStringLiteral("two"));
    auto d1 = AppDb::openFile(dir.filePath(QStringLiteral("one.sqlite")), QStringLiteral("one"));
    auto d2 = AppDb::openFile(dir.filePath(QStringLiteral("two.sqlite")), QStringLiteral("two"));
    d1->transaction([&] {
      OutboxTx tx(*d1);
      tx.insert<db::BusinessesTable>(db::BusinessesCompanion::insert(QStringLiteral("biz-1"), owner, QStringLiteral("Shop")));
      for (int i = 0; i < kRows; ++i)
        tx.insert<db::PartiesTable>(db::PartiesCompanion::insert(QStringLiteral("party-%1").arg(i, 6, 10, QLatin1Char('0')),
                                                                 QStringLiteral("biz-1"), QStringLiteral("customer"),
                                                                 QStringLiteral("Customer %1").arg(i)));
    });
    SyncEngine e1(*d1, *c1), e2(*d2, *c2);
    QElapsedTimer t;
    t.start();
    const SyncReport pushed = run(e1.pushNow());
    g_push = t.nsecsElapsed() / 1e9;
    t.restart();
    const SyncReport pulled = run(e2.pull());
    g_pull = t.nsecsElapsed() / 1e9;
    if (pushed.pushed != kRows + 1 || pulled.pulled < kRows) {
      std::fprintf(stderr, "unexpected: %s / %s\n", qPrintable(pushed.toString()), qPrintable(pulled.toString()));
      std::abort();
    }
    // The parties exactly as the backend sends them, for the apply comparison.
    g_wireRows.clear();
    auto st = store.db().prepare(QStringLiteral("SELECT body FROM \"rest_parties\" ORDER BY row_id"));
    while (st->step()) g_wireRows << Payload::parse(st->text(0));
    st->reset();
  }
}

void BM_ApplyVsRawSqlite(benchmark::State& state) {
  for (auto _ : state) {
    if (g_wireRows.size() != kRows) {
      state.SkipWithError("run BM_PushAndPull10k first");
      return;
    }
    QTemporaryDir dir;
    // Both files start alike: made by the app's open, closed, opened again.
    const QString appFile = dir.filePath(QStringLiteral("apply.sqlite"));
    AppDb::openFile(appFile, QStringLiteral("apply"))->close();
    auto db = AppDb::openFile(appFile, QStringLiteral("apply"));
    const sync::SyncTableEntry& tbl = *sync::findSyncTable(QStringLiteral("parties"));
    // The statement the apply step writes a row with, as SQLite prepared it (one row
    // stored the same way on this thread, in a file thrown away after).
    QByteArray upsert;
    {
      auto probe = AppDb::openFile(dir.filePath(QStringLiteral("traced.sqlite")), QStringLiteral("traced"));
      sqlite3_trace_v2(
          probe->connection().handle(), SQLITE_TRACE_STMT,
          [](unsigned, void* ctx, void* p, void*) {
            auto* out = static_cast<QByteArray*>(ctx);
            const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
            if (out->isEmpty() && text && std::strncmp(text, "INSERT INTO \"parties\"", 21) == 0) *out = text;
            return 0;
          },
          &upsert);
      sync::storePulledPage(probe->connection(), tbl, g_wireRows.mid(0, 1), std::nullopt, std::nullopt);
      sqlite3_trace_v2(probe->connection().handle(), 0, nullptr, nullptr);
    }
    // As the engine stores a page: in one transaction on the pass's page job (its
    // connection's commits do not wait for the disk: synchronous=NORMAL), the UI thread
    // waiting meanwhile. The raw side replays the same transactions at the same level.
    // The raw side's file is open and its statement prepared before its clock starts; so
    // is the page job's connection (opened, its schema read, by a first piece that writes
    // nothing).
    QList<int> sliceEnds;
    QElapsedTimer t;
    double applied = 0, appliedCpu = 0;
    {
      sync::PageJob pages(*db);
      run(storedOnPageJob(&pages, &tbl, {}));
      const double cpu = processCpuSeconds();
      t.start();
      for (int page = 0; page < kRows; page += kPage) {
        run(storedOnPageJob(&pages, &tbl, g_wireRows.mid(page, kPage)));
        sliceEnds << std::min(page + kPage, kRows);
      }
      applied = t.nsecsElapsed() / 1e9;
      appliedCpu = processCpuSeconds() - cpu;
    }
    if (upsert.isEmpty()) {
      state.SkipWithError("the apply step wrote no party");
      return;
    }
    // Raw SQLite: a file with the app's whole schema (its tables, the triggers and indexes
    // made at open), the app's connection settings, the same column values (converted
    // once, outside the timing), the app's own upsert prepared once.
    const schema::TableDef* def = schema::findTable("parties");
    struct Cell {
      int type = 0;  // 0 null, 1 integer, 2 real, 3 text
      qint64 i = 0;
      double d = 0;
      QByteArray text;
    };
    QList<QList<Cell>> cells;
    for (const Payload& row : g_wireRows) {
      const schema::ColumnMap m = def->ops->wireColumns(row.json());
      QList<Cell> r;
      for (const auto& [name, v] : m) {
        Cell c;
        if (const auto* n = std::get_if<qint64>(&v)) c = Cell{1, *n, 0, {}};
        else if (const auto* b = std::get_if<bool>(&v)) c = Cell{1, *b ? 1 : 0, 0, {}};
        else if (const auto* t = std::get_if<QDateTime>(&v)) c = Cell{1, t->toSecsSinceEpoch(), 0, {}};
        else if (const auto* x = std::get_if<double>(&v)) c = Cell{2, 0, *x, {}};
        else if (const auto* q = std::get_if<QString>(&v)) c = Cell{3, 0, 0, q->toUtf8()};
        r << c;
      }
      cells << r;
    }
    // The rows into a fresh file in transactions ending at `ends`: its wall and processor time.
    const auto rawRun = [&](const QString& name, const QList<int>& ends) {
      const QString rawFile = dir.filePath(name + QStringLiteral(".sqlite"));
      AppDb::openFile(rawFile, name)->close();
      sqlite3* raw = nullptr;
      // Opened as the app opens its connection (no locking of SQLite's own mutexes).
      check(sqlite3_open_v2(QFile::encodeName(rawFile).constData(), &raw,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
            raw);
      check(sqlite3_exec(raw,
                         "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=8388608; "
                         "PRAGMA cache_size=-32768; PRAGMA mmap_size=268435456; PRAGMA temp_store=MEMORY;",
                         nullptr, nullptr, nullptr),
            raw);
      sqlite3_stmt* ins = nullptr;
      check(sqlite3_prepare_v2(raw, upsert.constData(), int(upsert.size()), &ins, nullptr), raw);
      QElapsedTimer wall;
      wall.start();
      const double cpuStart = processCpuSeconds();
      int from = 0;
      for (const int end : ends) {
        check(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), raw);
        for (int i = from; i < end; ++i) {
          const QList<Cell>& r = cells[i];
          for (int c = 0; c < r.size(); ++c) {
            const Cell& v = r[c];
            if (v.type == 0) sqlite3_bind_null(ins, c + 1);
            else if (v.type == 1) sqlite3_bind_int64(ins, c + 1, v.i);
            else if (v.type == 2) sqlite3_bind_double(ins, c + 1, v.d);
            else sqlite3_bind_text(ins, c + 1, v.text.constData(), int(v.text.size()), SQLITE_STATIC);
          }
          check(sqlite3_step(ins), raw);
          sqlite3_reset(ins);
        }
        check(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), raw);
        from = end;
      }
      const auto out = std::pair(wall.nsecsElapsed() / 1e9, processCpuSeconds() - cpuStart);
      sqlite3_finalize(ins);
      sqlite3_close(raw);
      return out;
    };
    const auto [rawTime, rawCpu] = rawRun(QStringLiteral("raw"), sliceEnds);
    // And in one transaction a page of 1,000 rows.
    QList<int> pageEnds;
    for (int page = kPage; page <= kRows; page += kPage) pageEnds << page;
    const auto [pagedTime, pagedCpu] = rawRun(QStringLiteral("raw-paged"), pageEnds);
    // Each turn is the app then raw SQLite on fresh files; the figure is the best of each
    // (the other work on a shared machine only ever adds time).
    if (g_apply == 0 || applied < g_apply) g_apply = applied;
    if (g_raw == 0 || rawTime < g_raw) g_raw = rawTime;
    if (g_rawPaged == 0 || pagedTime < g_rawPaged) g_rawPaged = pagedTime;
    if (g_applyCpu == 0 || appliedCpu < g_applyCpu) g_applyCpu = appliedCpu;
    if (g_rawCpu == 0 || rawCpu < g_rawCpu) g_rawCpu = rawCpu;
    if (g_rawPagedCpu == 0 || pagedCpu < g_rawPagedCpu) g_rawPagedCpu = pagedCpu;
    g_slices = int(sliceEnds.size());
    g_turnRatios << applied / rawTime;
    g_pagedTurnRatios << applied / pagedTime;
  }
}

// The benchmark business stored in the backend as its owner's rows (through the
// store's own upsert, the checks of a client's push included), then pulled whole by a
// device with an empty file: the time of that first sync, and what it queued to push
// back (nothing, or it would echo every row to the backend).
// Each first sync's size, time and bytes written, in the order they ran, for the ratios
// printed at the end (a larger shop against the one run just before it).
struct FirstSyncFigures {
  int size = 1;
  double seconds = 0, deviceWrittenPerFile = 0, storageWrittenPerFile = 0;
};
QList<FirstSyncFigures> g_firstSyncs;

// state.range(0): the shop's size (0: QIRVANE_BENCH_SIZE's).
void BM_FirstSyncOfTheBenchmarkBusiness(benchmark::State& state) {
  for (auto _ : state) {
    const int size = int(state.range(0)) > 0 ? int(state.range(0)) : std::max(1, qEnvironmentVariableIntValue("QIRVANE_BENCH_SIZE"));
    bench::BusinessShape shape = size > 1 ? bench::BusinessShape().scaled(size) : bench::BusinessShape();
    const bool madeOrder = qEnvironmentVariable("QIRVANE_BENCH_FIRST_SYNC_ORDER") == QLatin1String("made");
    shape.entryIdsByTime = madeOrder;
    ShiftedClock clock(shape.asOf.toMSecsSinceEpoch());
    QTemporaryDir dir;
    LoopbackBackend backend(dir);
    localbackend::BackendStore& store = backend.store;
    const QString& owner = backend.owner;
    qint64 loaded = 0, refused = 0;
    {
      auto source = AppDb::openFile(dir.filePath(QStringLiteral("source.sqlite")), QStringLiteral("source"));
      bench::generateBusiness(*source, shape);
      source->connection().run(QStringLiteral("UPDATE businesses SET owner_id = ?"), owner);
      localbackend::Identity who;
      who.userId = owner;
      who.kind = QStringLiteral("owner");
      who.sessionId = QStringLiteral("bench");
      for (const sync::SyncTableEntry& t : sync::pullOrderedTables()) {
        const schema::TableDef& def = *t.def;
        QStringList columns;
        bool stamped = false;
        for (const auto& c : def.columns) {
          columns << QLatin1Char('"') + QString::fromLatin1(c.sqlName) + QLatin1Char('"');
          stamped = stamped || QLatin1String(c.sqlName) == QLatin1String("updated_at");
        }
        // By default each table's rows reach the backend in the order the generator made
        // them, a khata's together; with QIRVANE_BENCH_FIRST_SYNC_ORDER=made in the order
        // of their own times, as a shop's rows reach it over the years, the entries' ids
        // following their times as the app's do (the pull then brings them by date).
        auto st = source->connection().prepareUncached(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) +
                                                       QStringLiteral(" FROM \"") + QString::fromLatin1(def.sqlName) +
                                                       QLatin1Char('"') + (madeOrder && stamped ? QStringLiteral(" ORDER BY updated_at") : QString()));
        Payload batch(Payload::Json::array());
        const auto flush = [&] {
          const qint64 n = qint64(batch.json().size());
          if (n == 0) return;
          try {
            store.upsert(who, t.table, batch, {}, false);
            loaded += n;
          } catch (const std::exception& e) {
            refused += n;
            std::fprintf(stderr, "%s: %lld rows refused: %s\n", qPrintable(t.table), static_cast<long long>(n), e.what());
          }
          batch = Payload(Payload::Json::array());
        };
        while (st.step()) {
          batch.json().push_back(def.ops->rowWire(st));
          if (batch.json().size() == 500) flush();
        }
        flush();
      }
    }
#ifdef __GLIBC__
    // What the set-up freed (the source file's cache, its sorts by time) goes back to the
    // system, so that the device's figures below count none of it.
    malloc_trim(0);
#endif
    // From here the backend answers on a thread of its own, as a remote one would: its
    // work is no part of the device's UI thread.
    QThread backendThread;
    backendThread.start();
    QObject onBackend;
    onBackend.moveToThread(&backendThread);
    std::unique_ptr<localbackend::BackendServer> remote;
    QMetaObject::invokeMethod(
        &onBackend,
        [&] {
          remote = std::make_unique<localbackend::BackendServer>(store, QByteArray("bench-key"));
          remote->start(0);
        },
        Qt::BlockingQueuedConnection);
    const auto stopBackend = qScopeGuard([&] {
      QMetaObject::invokeMethod(&onBackend, [&] { remote.reset(); }, Qt::BlockingQueuedConnection);
      backendThread.quit();
      backendThread.wait();
    });
    auto client = signedIn(*remote, dir, QStringLiteral("new"));
    auto db = AppDb::openFile(dir.filePath(QStringLiteral("new.sqlite")), QStringLiteral("new"));
    SyncEngine engine(*db, *client);
    // Beside the sync, the UI thread's view of it: the longest gap between two turns of
    // its event loop (the probe's own writes left out), and the longest a write of the
    // user's (a device setting on the UI connection, every 200 ms) took while the pull ran.
    QString lastLine, longestAfter;  // the engine's log line before the longest turn
    QElapsedTimer turns;
    turns.start();
    // Where the time goes: the engine's lines with their time into the sync, the
    // requests' own lines summed (the time the pull awaited the backend and transport).
    QStringList timeline;
    qint64 requests = 0, requestMs = 0;
    struct Span {
      int answers = 0;
      qint64 firstMs = 0, lastMs = 0;
      double firstMb = 0, lastMb = 0;
    };
    QHash<QString, Span> spans;
    QStringList spanOrder;
    // While the indexes are built after the rows: what a screen's reads take then, on a
    // read connection (the board's first page, and a ledger's: the entries of the khata
    // of the last row pulled, newest first), timed once at the start of the builds.
    auto phaseReads = std::make_shared<std::pair<double, double>>(-1, -1);
    const QDateTime asOf = shape.asOf;
    engine.logSink = [&, phaseReads, asOf](const QString& line) {
      lastLine = line;
      if (line.startsWith(QLatin1String("index builds after the rows")) && phaseReads->first < 0) {
        phaseReads->first = 0;
        spawn(db->runBackgroundRead([phaseReads, asOf](sqlite::Connection& c, const LongJobControl&) {
          const QString biz = query::scalar<QString>(c, QStringLiteral("SELECT id FROM businesses ORDER BY id LIMIT 1"));
          const QString khata = query::scalar<QString>(
              c, QStringLiteral("SELECT khata_id FROM entries ORDER BY rowid DESC LIMIT 1"));
          QElapsedTimer t;
          t.start();
          KhataBoardOptions o;
          o.asOf = asOf;
          o.sort = QStringLiteral("recentOpened");
          benchmark::DoNotOptimize(RedesignHomeQueries::khataBoardOn(c, biz, std::nullopt, 200, {}, o));
          phaseReads->first = t.nsecsElapsed() / 1e6;
          t.restart();
          benchmark::DoNotOptimize(query::scalar<qint64>(
              c, QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM entries WHERE khata_id = ? AND deleted_at IS NULL "
                                "ORDER BY entry_date DESC, client_created_at DESC, id DESC LIMIT 200)"),
              khata));
          phaseReads->second = t.nsecsElapsed() / 1e6;
        }),
              nullptr, QStringLiteral("reads while the indexes are built"));
      }
      const qsizetype ok = line.lastIndexOf(QLatin1String(" ok in "));
      if (ok > 0 && line.endsWith(QLatin1String("ms"))) {
        ++requests;
        requestMs += line.mid(ok + 7, line.size() - ok - 9).toLongLong();
        // Each table's span of answers, and what the device had written at its ends.
        const QString what = line.left(ok);
        const DeviceWrites w = deviceWrites();
        auto& span = spans[what];
        if (span.answers++ == 0) {
          span.firstMs = turns.elapsed();
          span.firstMb = w.sum();
          spanOrder << what;
        }
        span.lastMs = turns.elapsed();
        span.lastMb = w.sum();
        return;
      }
      const DeviceWrites w = deviceWrites();
      timeline << QStringLiteral("%1 ms [%2 MB written: file %3, log %4]: %5")
                      .arg(turns.elapsed())
                      .arg(w.sum(), 0, 'f', 0)
                      .arg(w.file, 0, 'f', 0)
                      .arg(w.log, 0, 'f', 0)
                      .arg(line);
    };
    qint64 lastTurnNs = 0, lastWriteNs = -1, longestTurnNs = 0, longestWriteNs = 0, writes = 0;
    const bool steadyUser = qEnvironmentVariable("QIRVANE_BENCH_FIRST_SYNC_USER") == QLatin1String("steady");
    // Every turn over 16 ms and every write over 50 ms, with the line before it.
    QStringList slowTurns, slowWrites;
    double deviceMost = 0, backendFileMost = 0;
    int residentSamples = 0;
    Resident mapped;
    QString deviceMostAt, longestWriteSpent;
    std::vector<std::pair<qint64, qint64>> writeTimes;  // each user write: its time, its syncs' time
    qint64 slowTurnCount = 0, slowWriteCount = 0;
    benchutil::FileWrites::timeThisThread(true);
    const auto untime = qScopeGuard([] { benchutil::FileWrites::timeThisThread(false); });
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const qint64 now = turns.nsecsElapsed();
      if (now - lastTurnNs > longestTurnNs) {
        longestTurnNs = now - lastTurnNs;
        longestAfter = lastLine;
      }
      if (now - lastTurnNs > 16'000'000) {
        ++slowTurnCount;
        slowTurns << QStringLiteral("%1 ms at %2 ms after: %3").arg((now - lastTurnNs) / 1e6, 7, 'f', 1).arg(now / 1'000'000).arg(lastLine);
      }
      lastTurnNs = now;
      if (lastWriteNs >= 0 && now - lastWriteNs < 200'000'000) return;
      // The notice of the index builds holds the user's input: no write while it shows.
      if (engine.indexHold().value()) return;
      // The cashier writes every 200 ms for 5 s, then none for 3 s; the steady user never
      // pauses.
      if (!steadyUser && now % 8'000'000'000 >= 5'000'000'000) return;
      const qint64 waitedBefore = db->longestWriteWaitUs();
      const benchutil::FileWrites::Spent spentBefore = benchutil::FileWrites::spentHere();
      db->setSetting(QStringLiteral("bench_user_write"), QString::number(writes++));
      lastWriteNs = turns.nsecsElapsed();
      // Of the write's time, what its syncs, reads and file locks took.
      const benchutil::FileWrites::Spent& spent = benchutil::FileWrites::spentHere();
      const QString spentText = QStringLiteral("syncs %1 ms (%2), reads %3 ms (%4), writes %5 ms, file locks %6 ms")
                                    .arg((spent.syncNs - spentBefore.syncNs) / 1e6, 0, 'f', 1)
                                    .arg(spent.syncs - spentBefore.syncs)
                                    .arg((spent.readNs - spentBefore.readNs) / 1e6, 0, 'f', 1)
                                    .arg(spent.reads - spentBefore.reads)
                                    .arg((spent.writeNs - spentBefore.writeNs) / 1e6, 0, 'f', 1)
                                    .arg((spent.lockNs - spentBefore.lockNs) / 1e6, 0, 'f', 1);
      if (lastWriteNs - now > longestWriteNs) longestWriteSpent = spentText;
      writeTimes.push_back({lastWriteNs - now, (spent.syncNs - spentBefore.syncNs)});
      longestWriteNs = std::max(longestWriteNs, lastWriteNs - now);
      if (lastWriteNs - now > 50'000'000) {
        ++slowWriteCount;
        // Of it, the wait for the lock when it is the longest so far (else at most that).
        const qint64 waited = db->longestWriteWaitUs();
        slowWrites << QStringLiteral("%1 ms (lock %2 %3 ms; %4) at %5 ms after: %6")
                          .arg((lastWriteNs - now) / 1e6, 7, 'f', 1)
                          .arg(waited > waitedBefore ? QStringLiteral("wait") : QStringLiteral("wait at most"))
                          .arg(waited / 1e3, 0, 'f', 1)
                          .arg(spentText)
                          .arg(now / 1'000'000)
                          .arg(lastLine);
      }
      // What is resident, sampled after each write (outside its time): the heap, and
      // every 25th time (reading the mappings holds the UI thread for tens of
      // milliseconds late in the pull) the device's file mapped and the backend's.
      if (residentSamples++ % 25 == 0) mapped = residentNow(QStringLiteral("new.sqlite"), QStringLiteral("backend.sqlite"));
      Resident r = mapped;
      r.anon = statusMb("RssAnon");
      if (r.anon + r.device > deviceMost) {
        deviceMost = r.anon + r.device;
        deviceMostAt = QStringLiteral("%1 MB (heap %2, device file %3; backend file %4) at %5 ms after: %6")
                           .arg(deviceMost, 0, 'f', 0).arg(r.anon, 0, 'f', 0).arg(r.device, 0, 'f', 0).arg(r.backend, 0, 'f', 0)
                           .arg(now / 1'000'000).arg(lastLine);
      }
      backendFileMost = std::max(backendFileMost, r.backend);
      lastTurnNs = turns.nsecsElapsed();
    });
    const double writtenBefore = writtenBytes();
    const double storedBefore = ioField("write_bytes");
    const DeviceWrites deviceBefore = deviceWrites();
    // The device's memory: the process's peak over the sync (the backend's thread and its
    // store included, so an upper bound of the device's own).
    const double residentBefore = residentMb();
    const qint64 letGosBefore = sqlite::mapLetGos();
    resetPeakResident();
    QElapsedTimer t;
    t.start();
    lastTurnNs = turns.nsecsElapsed();
    probe.start();
    // The business at its own size through a whole run; larger ones through the pull alone.
    const bool whole = shape.entries <= bench::BusinessShape().entries;
    const SyncReport first = run(whole ? engine.syncNow() : engine.pull());
    const double seconds = t.nsecsElapsed() / 1e9;
    probe.stop();
    const double logAtEnd = QFileInfo(dir.filePath(QStringLiteral("new.sqlite-wal"))).size() / 1e6;
    state.counters["peak_rss_mb"] = peakResidentMb();
    state.counters["rss_before_mb"] = residentBefore;
    state.counters["device_rss_most_mb"] = deviceMost;
    // The times the long jobs' maps were let go of at their bound.
    state.counters["map_let_gos"] = double(sqlite::mapLetGos() - letGosBefore);
    state.counters["backend_file_rss_most_mb"] = backendFileMost;
    std::fprintf(stderr, "heap and device file resident at most (sampled): %s\n", qPrintable(deviceMostAt));
    std::fprintf(stderr, "the longest user write: %.1f ms (%s)\n", longestWriteNs / 1e6, qPrintable(longestWriteSpent));
    {
      std::sort(writeTimes.begin(), writeTimes.end(), std::greater<>());
      QStringList top;
      int over25 = 0;
      for (const auto& [took, synced] : writeTimes) over25 += took > 25'000'000 ? 1 : 0;
      for (size_t i = 0; i < std::min<size_t>(8, writeTimes.size()); ++i)
        top << QStringLiteral("%1 (sync %2)").arg(writeTimes[i].first / 1e6, 0, 'f', 1).arg(writeTimes[i].second / 1e6, 0, 'f', 1);
      std::fprintf(stderr, "the longest user writes, ms: %s; %d of %d over 25 ms\n", qPrintable(top.join(QStringLiteral(", "))), over25,
                   int(writeTimes.size()));
    }
    state.counters["longest_ui_turn_ms"] = longestTurnNs / 1e6;
    state.counters["longest_user_write_ms"] = longestWriteNs / 1e6;
    // Of which the longest wait for the write lock (the rest: its own statement and commit).
    state.counters["longest_user_write_lock_wait_ms"] = double(db->longestWriteWaitUs()) / 1000.0;
    state.counters["user_writes"] = double(writes);
    // The indexes built after the rows: from the rows' end to the last build, the builds
    // that gave way to a write, the longest build, and how long the notice held the input.
    const IndexBuildFigures& builds = engine.indexBuildFigures();
    state.counters["index_builds_s"] = builds.phaseMs / 1e3;
    state.counters["index_builds_gave_way"] = builds.gaveWay;
    state.counters["index_build_longest_ms"] = double(builds.longestBuildMs);
    state.counters["index_hold_ms"] = double(builds.holdMs);
    state.counters["index_build_quiet_ms"] = builds.longestQuietMs;
    state.counters["index_build_seen_after_ms"] = builds.longestSeenAfterMs;
    state.counters["index_build_unwind_ms"] = builds.longestUnwindMs;
    state.counters["index_build_commit_ms"] = builds.longestCommitMs;
    state.counters["phase_board_read_ms"] = phaseReads->first;
    state.counters["phase_ledger_read_ms"] = phaseReads->second;
    std::fprintf(stderr, "the longest UI turn came after: %s\n", qPrintable(longestAfter));
    std::fprintf(stderr, "%lld UI turns over 16 ms, %lld user writes over 50 ms\n", static_cast<long long>(slowTurnCount),
                 static_cast<long long>(slowWriteCount));
    // The longest first (the texts start with the time, padded).
    for (QStringList* slow : {&slowTurns, &slowWrites}) {
      std::sort(slow->begin(), slow->end(), std::greater<>());
      for (qsizetype i = 0; i < std::min<qsizetype>(slow->size(), 25); ++i)
        std::fprintf(stderr, "  slow %s %s\n", slow == &slowTurns ? "turn" : "write", qPrintable(slow->at(i)));
    }
    std::fprintf(stderr, "%lld requests awaited for %lld ms in all\n", static_cast<long long>(requests),
                 static_cast<long long>(requestMs));
    for (const QString& line : timeline) std::fprintf(stderr, "  %s\n", qPrintable(line));
    // The requests that answered for longest, with the device's writes over their span
    // (tables pulled side by side share theirs).
    std::sort(spanOrder.begin(), spanOrder.end(),
              [&](const QString& a, const QString& b) { return spans[a].lastMs - spans[a].firstMs > spans[b].lastMs - spans[b].firstMs; });
    for (qsizetype i = 0; i < std::min<qsizetype>(spanOrder.size(), 12); ++i) {
      const Span& sp = spans[spanOrder[i]];
      std::fprintf(stderr, "  %s: %d answers from %lld to %lld ms, the device writing %.0f MB meanwhile\n", qPrintable(spanOrder[i]),
                   sp.answers, static_cast<long long>(sp.firstMs), static_cast<long long>(sp.lastMs), sp.lastMb - sp.firstMb);
    }
    state.counters["written_mb"] = (writtenBytes() - writtenBefore) / 1e6;
    // What reached the storage (the kernel's count, the backend's few writes included),
    // and what SQLite wrote of the device's file and its log, beside the file's size.
    state.counters["storage_written_mb"] = (ioField("write_bytes") - storedBefore) / 1e6;
    const DeviceWrites device = deviceWrites();
    state.counters["device_file_written_mb"] = device.file - deviceBefore.file;
    state.counters["device_log_written_mb"] = device.log - deviceBefore.log;
    const double fileMb = QFileInfo(dir.filePath(QStringLiteral("new.sqlite"))).size() / 1e6;
    state.counters["device_written_per_file"] = fileMb > 0 ? (device.sum() - deviceBefore.sum()) / fileMb : 0;
    state.counters["storage_written_per_file"] = fileMb > 0 ? (ioField("write_bytes") - storedBefore) / 1e6 / fileMb : 0;
    g_firstSyncs << FirstSyncFigures{size, seconds, state.counters["device_written_per_file"],
                                     state.counters["storage_written_per_file"]};
    // What the UI connection copied of the log inside its own commits, at most.
    const AppDb::LogCopyFigures logCopies = db->logCopyFigures();
    state.counters["ui_log_copy_ms"] = logCopies.writerCopyUsMost / 1e3;
    state.counters["log_pages_most"] = double(logCopies.logPagesMost);
    state.counters["device_file_mb"] = QFileInfo(dir.filePath(QStringLiteral("new.sqlite"))).size() / 1e6;
    const qint64 queued = query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox"));
    state.counters["first_sync_s"] = seconds;
    state.counters["rows_in_backend"] = double(loaded);
    state.counters["rows_refused"] = double(refused);
    state.counters["rows_pulled"] = double(first.pulled);
    state.counters["pushed_back"] = double(first.pushed);
    state.counters["queued_after"] = double(queued);
    if (!first.ok()) std::fprintf(stderr, "first sync: %s\n", qPrintable(first.toString()));
    auto queuedBy = db->connection().prepareUncached(
        QStringLiteral("SELECT table_name || ': ' || COUNT(*) FROM outbox GROUP BY table_name ORDER BY COUNT(*) DESC"));
    while (queuedBy.step()) std::fprintf(stderr, "queued after the first sync: %s\n", qPrintable(queuedBy.text(0)));
    auto queuedRows = db->connection().prepareUncached(
        QStringLiteral("SELECT table_name || ' ' || row_id || ' ' || substr(payload_json, 1, 400) FROM outbox ORDER BY seq LIMIT 10"));
    while (queuedRows.step()) std::fprintf(stderr, "  %s\n", qPrintable(queuedRows.text(0)));
    {
      // The log's file when the pull ends, and once a user's write has started the log
      // again and the jobs after it (its cut back) are done.
      const QString logFile = dir.filePath(QStringLiteral("new.sqlite-wal"));
      const double atEnd = logAtEnd;
      run(db->longJobsDone());
      db->setSetting(QStringLiteral("bench_user_write"), QStringLiteral("after"));
      run(db->longJobsDone());
      db->setSetting(QStringLiteral("bench_user_write"), QStringLiteral("after, again"));
      run(db->longJobsDone());
      std::fprintf(stderr, "the log's file: %.0f MB as the pull ends, %.1f MB after the user's next writes\n", atEnd,
                   QFileInfo(logFile).size() / 1e6);
    }
  }
}

// Device A's whole business pushed through the engine (`pushNow`): every synchronised
// row queued in the outbox as its repository would queue it (its wire form), sent in
// 25-row requests one after another into a backend that holds nothing of it yet. The
// backend runs on a thread of its own, as a remote one would, and its time is that
// thread's processor time (its sockets, request heads, routes, store and answers); the
// client's is the rest: the engine, the client with its transport and the device's own
// outbox work. QIRVANE_BENCH_BACKEND_THREAD=0 runs the backend on the device's thread
// instead, where only the time inside its routes is told apart as the backend's.
void BM_WholeBusinessPushFromDeviceA(benchmark::State& state) {
  for (auto _ : state) {
    const bench::BusinessShape shape = bench::BusinessShape::fromEnvironment();
    ShiftedClock clock(shape.asOf.toMSecsSinceEpoch());
    QTemporaryDir dir;
    localbackend::BackendStore store(dir.filePath(QStringLiteral("backend.sqlite")), LoopbackBackend::options());
    const QString owner = store.createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
    auto db = AppDb::openFile(dir.filePath(QStringLiteral("a.sqlite")), QStringLiteral("a"));
    bench::generateBusiness(*db, shape);
    db->connection().run(QStringLiteral("UPDATE businesses SET owner_id = ?"), owner);
    qint64 queued = 0;
    db->transaction([&] {
      OutboxTx tx(*db);
      for (const sync::SyncTableEntry& t : sync::pullOrderedTables()) {
        const schema::TableDef& def = *t.def;
        QStringList columns;
        for (const auto& c : def.columns) columns << QLatin1Char('"') + QString::fromLatin1(c.sqlName) + QLatin1Char('"');
        auto st = db->connection().prepareUncached(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM \"") +
                                                   QString::fromLatin1(def.sqlName) + QLatin1Char('"'));
        while (st.step()) {
          const Payload wire(def.ops->rowWire(st));
          tx.queueOutbox(t.table, t.rowId(wire), wire);
          ++queued;
        }
      }
    });
    const bool ownThread = qEnvironmentVariable("QIRVANE_BENCH_BACKEND_THREAD") != QLatin1String("0");
    std::optional<localbackend::BackendServer> sameThread;
    std::optional<localbackend::BackendHost> host;
    BackendSettings s;
    s.apiKey = "bench-key";
    s.sessionFile = dir.filePath(QStringLiteral("a-session.json"));
    if (ownThread) {
      host.emplace(store, QByteArray("bench-key"));
      host->start(0);
      s.baseUrl = QUrl(host->baseUrl());
    } else {
      sameThread.emplace(store, QByteArray("bench-key"));
      sameThread->start(0);
      s.baseUrl = QUrl(sameThread->baseUrl());
    }
    // On the backend's own thread when it has one.
    const auto onBackend = [&](const std::function<void()>& fn) {
      if (host) host->call([&](localbackend::BackendServer&) { fn(); });
      else fn();
    };
    const auto backendNs = [&] {
      if (host) return host->busyNs();
      return store.busyNs();
    };
    auto client = std::make_unique<HttpBackendClient>(s);
    run(client->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
    SyncEngine engine(*db, *client);
    const auto requestCount = [&] {
      int n = 0;
      if (host) host->call([&](localbackend::BackendServer& server) { n = server.requestCount(); });
      else n = sameThread->requestCount();
      return n;
    };
    const auto routeNs = [&] {
      qint64 ns = 0;
      onBackend([&] { ns = store.busyNs(); });
      return ns;
    };
    // The backend's own waits inside its routes (the store's disk flushes): time its
    // thread is off the processor, which its processor time leaves out.
    const auto routeWaitNs = [&] {
      qint64 ns = 0;
      if (host) host->call([&](localbackend::BackendServer& server) { ns = server.routeWaitNs(); });
      else ns = sameThread->routeWaitNs();
      return ns;
    };
    // The processor time of the device's own thread, where the engine, the client and
    // the outbox work run: what of the client's share is work, and what is waiting.
    const auto ownThreadNs = [] {
      timespec ts{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
      return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    };
    const int requestsBefore = requestCount();
    const qint64 routeBefore = routeNs(), busyBefore = backendNs(), waitBefore = routeWaitNs();
    const qint64 ownBefore = ownThreadNs();
    QElapsedTimer t;
    t.start();
    const SyncReport pushed = run(engine.pushNow());
    const double seconds = t.nsecsElapsed() / 1e9;
    const double ownSeconds = (ownThreadNs() - ownBefore) / 1e9;
    const double backendSeconds = (backendNs() - busyBefore) / 1e9;
    const double routeSeconds = (routeNs() - routeBefore) / 1e9;
    const double backendWaitSeconds = (routeWaitNs() - waitBefore) / 1e9;
    const int requests = requestCount() - requestsBefore;
    const qint64 left = query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox"));
    state.counters["push_s"] = seconds;
    state.counters["backend_s"] = backendSeconds;
    state.counters["backend_routes_s"] = routeSeconds;
    // The client's share: the push's time less the backend's, that is its thread's
    // processor time and, with its own thread, its routes' waits for the disk (which
    // no processor time holds, and which the client only waits out). The share without
    // those waits (the backend's processor time alone) is kept beside it.
    const double backendAll = backendSeconds + (ownThread ? backendWaitSeconds : 0.0);
    state.counters["backend_waits_s"] = backendWaitSeconds;
    state.counters["client_s"] = seconds - backendAll;
    state.counters["client_share_pct"] = 100.0 * (seconds - backendAll) / seconds;
    state.counters["client_share_cpu_only_pct"] = 100.0 * (seconds - backendSeconds) / seconds;
    state.counters["requests"] = requests;
    state.counters["client_ms_per_request"] = 1000.0 * (seconds - backendAll) / std::max(requests, 1);
    // The client's share split: its thread on the processor, and the time when neither
    // thread was (the device's disk flushes, the backend's, the hand-overs between them).
    state.counters["client_thread_s"] = ownSeconds;
    state.counters["client_thread_ms_per_request"] = 1000.0 * ownSeconds / std::max(requests, 1);
    state.counters["neither_thread_s"] = seconds - backendAll - ownSeconds;
    state.counters["rows_queued"] = double(queued);
    state.counters["rows_pushed"] = double(pushed.pushed);
    state.counters["left_in_outbox"] = double(left);
    state.counters["errors"] = double(pushed.errors.size());
    state.counters["backend_own_thread"] = ownThread ? 1 : 0;
    if (!pushed.ok()) std::fprintf(stderr, "whole-business push: %s\n", qPrintable(pushed.toString().left(2000)));
  }
}

}  // namespace

BENCHMARK(BM_PushAndPull10k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyVsRawSqlite)->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qirvane::readLocalZoneOnce();
  // Before any connection opens: every file SQLite writes is counted from here on.
  benchutil::FileWrites::install({"new.sqlite", "backend.sqlite"});
  QCoreApplication app(argc, argv);
  // The first sync once at QIRVANE_BENCH_SIZE's size, or at each size of
  // QIRVANE_BENCH_FIRST_SYNC_SIZES ("1,4,1,4" runs them in that order, one after the other).
  {
    QList<int> sizes;
    for (const QString& part : qEnvironmentVariable("QIRVANE_BENCH_FIRST_SYNC_SIZES").split(QLatin1Char(','), Qt::SkipEmptyParts))
      if (part.trimmed().toInt() > 0) sizes << part.trimmed().toInt();
    if (sizes.isEmpty()) sizes << 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
      const std::string name = sizes[i] == 0 ? std::string("BM_FirstSyncOfTheBenchmarkBusiness")
                                             : "BM_FirstSyncOfTheBenchmarkBusiness/" + std::to_string(sizes[i]) + "x/run:" + std::to_string(i + 1);
      benchmark::RegisterBenchmark(name.c_str(), BM_FirstSyncOfTheBenchmarkBusiness)
          ->Arg(sizes[i])
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
    }
  }
  benchmark::RegisterBenchmark("BM_WholeBusinessPushFromDeviceA", BM_WholeBusinessPushFromDeviceA)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_push > 0)
    std::printf("push %d rows: %.3f s (%.0f rows/s); pull of them on the other device: %.3f s (%.0f rows/s)\n", kRows + 1,
                g_push, (kRows + 1) / g_push, g_pull, (kRows + 1) / g_pull);
  for (qsizetype i = 0; i < g_firstSyncs.size(); ++i) {
    const FirstSyncFigures& f = g_firstSyncs[i];
    std::printf("first sync %dx: %.2f s, the device's file and log written %.1fx the file (%.1fx reached the storage)", f.size, f.seconds,
                f.deviceWrittenPerFile, f.storageWrittenPerFile);
    // Against the nearest smaller shop run before it.
    for (qsizetype j = i - 1; j >= 0; --j) {
      if (g_firstSyncs[j].size >= f.size) continue;
      std::printf("; %.2fx the time of the %dx run before it, for %dx the shop", f.seconds / g_firstSyncs[j].seconds,
                  g_firstSyncs[j].size, f.size / g_firstSyncs[j].size);
      break;
    }
    std::printf("\n");
  }
  if (g_apply > 0) {
    std::printf("pull apply step %.3f s (%.0f rows/s, %d transactions) vs raw sqlite in the same transactions %.3f s (%.0f rows/s): ratio %.2f (best "
                "of %d turns; each turn:",
                g_apply, kRows / g_apply, g_slices, g_raw, kRows / g_raw, g_apply / g_raw, int(g_turnRatios.size()));
    for (const double r : g_turnRatios) std::printf(" %.2f", r);
    std::printf("); processor time %.3f s vs %.3f s: ratio %.2f\n", g_applyCpu, g_rawCpu, g_applyCpu / g_rawCpu);
    std::printf("pull apply step %.3f s vs raw sqlite in page-sized transactions (%d rows) %.3f s: ratio %.2f (each turn:", g_apply,
                kPage, g_rawPaged, g_apply / g_rawPaged);
    for (const double r : g_pagedTurnRatios) std::printf(" %.2f", r);
    std::printf("); processor time %.3f s vs %.3f s: ratio %.2f\n", g_applyCpu, g_rawPagedCpu, g_applyCpu / g_rawPagedCpu);
  }
  return 0;
}
