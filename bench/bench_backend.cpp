// The local backend: a push of 10,000 outbox rows over loopback in chunks of 25
// through the HTTP client (total time and the share spent outside the backend, with the
// backend on a thread of its own and, for comparison, on the client's thread), the
// rows given once as the outbox keeps them (JSON text, as the sync engine sends them)
// and once as parsed rows (`upsert`), and
// the store's upsert and keyset read throughput against raw SQLite doing the same
// writes and reads (same table shape, same settings, same chunking).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "bench_await.h"
#include "raw_sqlite.h"
#include "core/backend/http_backend_client.h"
#include "core/util/payload.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"
#include "core/util/local_zone.h"

using namespace qirvane;
using namespace qirvane::localbackend;

namespace {

constexpr int kRows = 10000;
constexpr int kChunk = 25;
constexpr int kPage = 1000;

// [form][hosting] of BM_PushOverLoopback: the push's time, the backend's share of it, and
// the time inside its routes alone.
double g_pushSeconds[2][2] = {}, g_pushBackendSeconds[2][2] = {}, g_pushRouteSeconds[2][2] = {};
double g_storeWrite = 0, g_rawWrite = 0, g_storeRead = 0, g_rawRead = 0;

Payload partyRow(int i) {
  Payload p;
  p.set(QStringLiteral("id"), QStringLiteral("party-%1").arg(i, 6, 10, QLatin1Char('0')));
  p.set(QStringLiteral("business_id"), QStringLiteral("biz-1"));
  p.set(QStringLiteral("kind"), QStringLiteral("customer"));
  p.set(QStringLiteral("name"), QStringLiteral("Customer %1").arg(i));
  p.set(QStringLiteral("opening_balance_paisa"), qint64(i) * 100);
  p.set(QStringLiteral("created_at"), QStringLiteral("2024-05-01T10:00:00.000Z"));
  return p;
}

using benchutil::check;
using benchutil::run;

// state.range(0): 0 the rows as text (the sync engine's push), 1 as parsed rows.
// state.range(1): where the backend runs. 1: on a thread of its own, as a separate process
// would (its time is that thread's processor time: sockets, heads, routes, store,
// answers). 0: on the client's own thread, where only its routes can be told apart (the
// time inside them is counted as the backend's, the rest as the client's).
void BM_PushOverLoopback(benchmark::State& state) {
  const int form = int(state.range(0));
  const int hosting = int(state.range(1));
  for (auto _ : state) {
    QTemporaryDir dir;
    StoreOptions o;
    o.hashIterations = 1000;
    BackendStore store(dir.filePath(QStringLiteral("b.sqlite")), o);
    const QString owner = store.createOwner(QStringLiteral("o@bench.test"), QStringLiteral("bench-password"));
    std::optional<BackendServer> sameThread;
    std::optional<BackendHost> ownThread;
    BackendSettings s;
    s.apiKey = "bench-key";
    if (hosting == 0) {
      sameThread.emplace(store, "bench-key");
      sameThread->start(0);
      s.baseUrl = QUrl(sameThread->baseUrl());
    } else {
      ownThread.emplace(store, "bench-key");
      ownThread->start(0);
      s.baseUrl = QUrl(ownThread->baseUrl());
    }
    const auto routeNs = [&] {
      qint64 ns = 0;
      if (ownThread) ownThread->call([&](BackendServer&) { ns = store.busyNs(); });
      else ns = store.busyNs();
      return ns;
    };
    const auto backendNs = [&] { return ownThread ? ownThread->busyNs() : store.busyNs(); };
    HttpBackendClient client(s);
    run(client.signInWithPassword(QStringLiteral("o@bench.test"), QStringLiteral("bench-password")));
    Payload biz;
    biz.set(QStringLiteral("id"), "biz-1").set(QStringLiteral("owner_id"), owner).set(QStringLiteral("name"), "Bench");
    run(client.upsert(QStringLiteral("businesses"), {biz}));
    QList<Payload> rows;
    QList<QByteArray> texts;
    for (int i = 0; i < kRows; ++i) {
      rows << partyRow(i);
      texts << rows.last().toUtf8();
    }
    const qint64 busyBefore = backendNs(), routeBefore = routeNs();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRows; i += kChunk) {
      if (form == 0) run(client.upsertTexts(QStringLiteral("parties"), texts.mid(i, kChunk)));
      else run(client.upsert(QStringLiteral("parties"), rows.mid(i, kChunk)));
    }
    g_pushSeconds[form][hosting] = t.nsecsElapsed() / 1e9;
    g_pushBackendSeconds[form][hosting] = (backendNs() - busyBefore) / 1e9;
    g_pushRouteSeconds[form][hosting] = (routeNs() - routeBefore) / 1e9;
    TableQuery q;
    q.table = QStringLiteral("parties");
    if (run(client.count(q)) != kRows) std::abort();
  }
}

// The same writes and reads on the C API: one table of the store's shape, the
// body as JSON text, insert-or-update per row, one transaction per chunk.
struct Raw {
  sqlite3* db = nullptr;
  explicit Raw(const QString& file) {
    check(sqlite3_open(file.toUtf8().constData(), &db), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                           "CREATE TABLE t (row_id TEXT PRIMARY KEY, business_id TEXT, user_id TEXT, server_updated_at TEXT NOT NULL, body TEXT NOT NULL);"
                           "CREATE INDEX t_keyset ON t (server_updated_at, row_id); CREATE INDEX t_biz ON t (business_id, server_updated_at);",
                       nullptr, nullptr, nullptr),
          db);
  }
  ~Raw() { sqlite3_close(db); }
};

void BM_StoreVsRawSqlite(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir dir;
    StoreOptions o;
    o.hashIterations = 1000;
    BackendStore store(dir.filePath(QStringLiteral("b.sqlite")), o);
    const QString owner = store.createOwner(QStringLiteral("o@bench.test"), QStringLiteral("bench-password"));
    const Payload session = store.passwordGrant(QStringLiteral("o@bench.test"), QStringLiteral("bench-password"));
    const Identity who = store.authenticate(session.str(QStringLiteral("access_token")).toUtf8());
    Payload biz;
    biz.set(QStringLiteral("id"), "biz-1").set(QStringLiteral("owner_id"), owner);
    store.upsert(who, QStringLiteral("businesses"), Payload(Payload::Json::array({biz.json()})), QStringLiteral("id"), false);
    std::vector<Payload::Json> chunks;
    for (int i = 0; i < kRows; i += kChunk) {
      Payload::Json a = Payload::Json::array();
      for (int j = i; j < i + kChunk; ++j) a.push_back(partyRow(j).json());
      chunks.push_back(a);
    }
    QElapsedTimer t;
    t.start();
    for (const auto& c : chunks) store.upsert(who, QStringLiteral("parties"), Payload(c), QStringLiteral("id"), false);
    g_storeWrite = t.nsecsElapsed() / 1e9;

    t.restart();
    QString stamp, id;
    int read = 0;
    for (;;) {
      QUrlQuery q;
      q.addQueryItem(QStringLiteral("order"), QStringLiteral("server_updated_at.asc,id.asc"));
      q.addQueryItem(QStringLiteral("limit"), QString::number(kPage));
      if (!stamp.isEmpty())
        q.addQueryItem(QStringLiteral("or"), QStringLiteral("(server_updated_at.gt.%1,and(server_updated_at.eq.%1,id.gt.%2))").arg(stamp, id));
      const auto page = store.select(who, QStringLiteral("parties"), q);
      read += int(page.size());
      if (page.size() < kPage) break;
      stamp = page.last().str(QStringLiteral("server_updated_at")).replace(QStringLiteral("+00:00"), QStringLiteral("Z"));
      id = page.last().str(QStringLiteral("id"));
    }
    g_storeRead = t.nsecsElapsed() / 1e9;
    if (read != kRows) std::abort();

    // Raw SQLite: the same rows (stamped, serialised) with one statement each.
    Raw raw(dir.filePath(QStringLiteral("raw.sqlite")));
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(raw.db,
                             "INSERT INTO t (row_id, business_id, user_id, server_updated_at, body) VALUES (?, ?, NULL, ?, ?)"
                             " ON CONFLICT(row_id) DO UPDATE SET business_id = excluded.business_id, server_updated_at = excluded.server_updated_at, body = excluded.body",
                             -1, &ins, nullptr),
          raw.db);
    t.restart();
    int n = 0;
    for (const auto& c : chunks) {
      check(sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), raw.db);
      for (const auto& row : c) {
        Payload p(row);
        p.set(QStringLiteral("server_updated_at"), QStringLiteral("2024-05-01T10:00:00.%1+00:00").arg(n++, 6, 10, QLatin1Char('0')));
        const QByteArray rid = p.str(QStringLiteral("id")).toUtf8(), b = p.str(QStringLiteral("business_id")).toUtf8();
        const QByteArray st = p.str(QStringLiteral("server_updated_at")).toUtf8(), body = p.toUtf8();
        sqlite3_bind_text(ins, 1, rid.constData(), int(rid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, st.constData(), int(st.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 4, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(ins), raw.db);
        sqlite3_reset(ins);
      }
      check(sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr), raw.db);
    }
    g_rawWrite = t.nsecsElapsed() / 1e9;
    sqlite3_finalize(ins);

    sqlite3_stmt* sel = nullptr;
    check(sqlite3_prepare_v2(raw.db,
                             "SELECT body, server_updated_at, row_id FROM t WHERE business_id IN ('biz-1') AND"
                             " (server_updated_at > ?1 OR (server_updated_at = ?1 AND row_id > ?2)) ORDER BY server_updated_at, row_id LIMIT ?3",
                             -1, &sel, nullptr),
          raw.db);
    t.restart();
    QByteArray lastStamp(""), lastId("");
    int got = 0;
    for (;;) {
      sqlite3_bind_text(sel, 1, lastStamp.constData(), int(lastStamp.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(sel, 2, lastId.constData(), int(lastId.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(sel, 3, kPage);
      int inPage = 0;
      while (sqlite3_step(sel) == SQLITE_ROW) {
        // The rows are parsed as the store parses them.
        Payload p = Payload::parse(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(sel, 0)), sqlite3_column_bytes(sel, 0)));
        benchmark::DoNotOptimize(p);
        lastStamp = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(sel, 1)));
        lastId = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(sel, 2)));
        ++inPage;
      }
      sqlite3_reset(sel);
      got += inPage;
      if (inPage < kPage) break;
    }
    g_rawRead = t.nsecsElapsed() / 1e9;
    sqlite3_finalize(sel);
    if (got != kRows) std::abort();
  }
}

}  // namespace

BENCHMARK(BM_PushOverLoopback)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreVsRawSqlite)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qirvane::readLocalZoneOnce();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int hosting = 1; hosting >= 0; --hosting)
    for (int form = 0; form < 2; ++form) {
      const double total = g_pushSeconds[form][hosting], backend = g_pushBackendSeconds[form][hosting];
      if (total <= 0) continue;
      std::printf("push 10,000 rows (%s, backend on %s) in chunks of 25 over loopback: %.3f s (%.0f rows/s); backend %.3f s "
                  "(routes alone %.3f s), client and transport %.3f s (%.1f%%)\n",
                  form == 0 ? "outbox text" : "parsed rows", hosting == 1 ? "its own thread" : "the client's thread", total,
                  kRows / total, backend, g_pushRouteSeconds[form][hosting], total - backend, 100.0 * (total - backend) / total);
    }
  if (g_storeWrite > 0)
    std::printf("store upsert %.3f s (%.0f rows/s) vs raw sqlite %.3f s: ratio %.2f\n"
                "store keyset read %.3f s (%.0f rows/s) vs raw sqlite %.3f s: ratio %.2f\n",
                g_storeWrite, kRows / g_storeWrite, g_rawWrite, g_storeWrite / g_rawWrite, g_storeRead, kRows / g_storeRead, g_rawRead,
                g_storeRead / g_rawRead);
  return 0;
}
