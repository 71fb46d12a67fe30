// A large pull into a file whose first pull is done: 10,000 payments with wallet legs,
// every one edited on the other device (its legs rewritten), pulled with the meeting of
// derived rows after it and without, on two devices at the same state (their order
// swapped each repetition). Reports each pull's time, their ratio, and the longest turn
// of the UI thread's event loop during each.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench_await.h"
#include "core/backend/http_backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/entry_repo.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_repo.h"
#include "core/sync/derived_rows.h"
#include "core/sync/unique_numbers.h"
#include "core/sync/sync_engine.h"
#include "db/tables/businesses.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "db/tables/products.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"

using namespace qirvane;

namespace {

constexpr int kEntries = 10000;
constexpr int kKhatas = 100;
const QString kBiz = QStringLiteral("biz-1");
const QString kCash = QStringLiteral("w-cash");

struct Figures {
  double onS = 0, offS = 0, onTurnMs = 0, offTurnMs = 0;
};
QList<Figures> g_meets;

std::unique_ptr<HttpBackendClient> signedInTo(localbackend::BackendServer& server, const QTemporaryDir& dir, const QString& name) {
  BackendSettings s;
  s.baseUrl = QUrl(server.baseUrl());
  s.apiKey = "bench-key";
  s.sessionFile = dir.filePath(name + QStringLiteral("-session.json"));
  auto c = std::make_unique<HttpBackendClient>(s);
  benchutil::run(c->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  return c;
}

struct Pulled {
  double seconds = 0, longestTurnMs = 0;
};

// One pull, with a zero timer beside it that notes the longest gap between two turns.
Pulled timedPull(SyncEngine& e) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, longest = 0;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  probe.start();
  const SyncReport r = benchutil::run(e.pull());
  const qint64 end = clock.nsecsElapsed();
  longest = std::max(longest, end - last);
  probe.stop();
  if (!r.ok() || r.pulled < kEntries) {
    std::fprintf(stderr, "unexpected pull: %s\n", qPrintable(r.toString().left(2000)));
    std::abort();
  }
  return {end / 1e9, longest / 1e6};
}

void BM_LargePullAfterTheFirstWithAndWithoutTheMeeting(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir dir;
    localbackend::StoreOptions o;
    o.hashIterations = 1000;
    localbackend::BackendStore store(dir.filePath(QStringLiteral("backend.sqlite")), o);
    localbackend::BackendServer server(store, QByteArray("bench-key"));
    server.start(0);
    const QString owner = store.createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
    auto c1 = signedInTo(server, dir, QStringLiteral("one"));
    auto con = signedInTo(server, dir, QStringLiteral("on"));
    auto coff = signedInTo(server, dir, QStringLiteral("off"));
    auto d1 = AppDb::openFile(dir.filePath(QStringLiteral("one.sqlite")), QStringLiteral("one"));
    auto don = AppDb::openFile(dir.filePath(QStringLiteral("on.sqlite")), QStringLiteral("on"));
    auto doff = AppDb::openFile(dir.filePath(QStringLiteral("off.sqlite")), QStringLiteral("off"));
    d1->transaction([&] {
      OutboxTx tx(*d1);
      tx.insert<db::BusinessesTable>(db::BusinessesCompanion::insert(kBiz, owner, QStringLiteral("Shop")));
      for (int k = 0; k < kKhatas; ++k) {
        const QString p = QStringLiteral("p-%1").arg(k);
        tx.insert<db::PartiesTable>(db::PartiesCompanion::insert(p, kBiz, QStringLiteral("customer"), QStringLiteral("Customer %1").arg(k)));
        auto row = db::KhatasCompanion::insert(QStringLiteral("k-%1").arg(k), kBiz, p);
        row.khataNo = k + 1;
        tx.insert<db::KhatasTable>(row);
      }
    });
    NewWallet w;
    w.actorUserId = owner;
    w.businessId = kBiz;
    w.kind = QStringLiteral("bank");
    w.name = QStringLiteral("Cash box");
    w.id = kCash;
    WalletRepo(*d1).createWallet(w);
    const QDateTime day(QDate(2026, 3, 9), QTime(0, 0));
    QStringList ids;
    for (int chunk = 0; chunk < kEntries; chunk += 1000)
      d1->transaction([&] {
        for (int i = chunk; i < chunk + 1000; ++i) {
          AddEntryArgs a;
          a.actorUserId = owner;
          a.amountPaisa = 10000 + i;
          a.businessId = kBiz;
          a.date = day;
          a.khataId = QStringLiteral("k-%1").arg(i % kKhatas);
          a.type = QStringLiteral("received");
          a.legs = QList<WalletLeg>{{kCash, 10000 + i}};
          a.notify = false;
          ids << EntryRepo(*d1).addEntry(a).id.value_or(QString());
        }
      });
    SyncEngine e1(*d1, *c1), eon(*don, *con), eoff(*doff, *coff);
    if (!benchutil::run(e1.pushNow()).ok()) std::abort();
    timedPull(eon);  // the first pulls
    timedPull(eoff);
    for (int chunk = 0; chunk < kEntries; chunk += 1000)
      d1->transaction([&] {
        for (int i = chunk; i < chunk + 1000; ++i) {
          EditEntryArgs e;
          e.actorUserId = owner;
          e.amountPaisa = 20000 + i;
          e.date = day;
          e.entryId = ids[i];
          e.notify = false;
          e.legs = std::optional<QList<WalletLeg>>(QList<WalletLeg>{{kCash, 20000 + i}});
          if (EntryRepo(*d1).editEntry(e) != LedgerResult::Written) std::abort();
        }
      });
    if (!benchutil::run(e1.pushNow()).ok()) std::abort();
    Figures f;
    const bool onFirst = g_meets.size() % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool on = (turn == 0) == onFirst;
      sync::setDerivedReconcileEnabled(on);
      const Pulled p = timedPull(on ? eon : eoff);
      (on ? f.onS : f.offS) = p.seconds;
      (on ? f.onTurnMs : f.offTurnMs) = p.longestTurnMs;
    }
    sync::setDerivedReconcileEnabled(true);
    g_meets << f;
    state.counters["with_s"] = f.onS;
    state.counters["without_s"] = f.offS;
    state.counters["ratio"] = f.onS / f.offS;
    state.counters["with_longest_turn_ms"] = f.onTurnMs;
    state.counters["without_longest_turn_ms"] = f.offTurnMs;
    std::printf("pull of %d edited payments after the first: with the meeting %.2f s (longest turn %.1f ms), without %.2f s (longest turn %.1f ms): "
                "ratio %.2f\n",
                kEntries, f.onS, f.onTurnMs, f.offS, f.offTurnMs, f.onS / f.offS);
    std::fflush(stdout);
  }
}

// Numbers unique in a business after a meeting, on a large shop: 30,000 khatas and 30,000
// products, five khata numbers and five product numbers given twice. Times the read that
// finds them (off the UI thread in a pull) and the longest of the steps that renumber
// them, one number a UI-thread turn.
void BM_RenumberingOnALargeShop(benchmark::State& state) {
  constexpr int kShopRows = 30000, kTwins = 5;
  for (auto _ : state) {
    QTemporaryDir dir;
    auto db = AppDb::openFile(dir.filePath(QStringLiteral("shop.sqlite")), QStringLiteral("shop"));
    const QString owner = QStringLiteral("owner-1");
    db->transaction([&] {
      OutboxTx tx(*db);
      tx.insert<db::BusinessesTable>(db::BusinessesCompanion::insert(kBiz, owner, QStringLiteral("Shop")));
      for (int k = 0; k < kKhatas; ++k)
        tx.insert<db::PartiesTable>(
            db::PartiesCompanion::insert(QStringLiteral("p-%1").arg(k), kBiz, QStringLiteral("customer"), QStringLiteral("Customer %1").arg(k)));
    });
    for (int chunk = 0; chunk < kShopRows; chunk += 5000)
      db->transaction([&] {
        OutboxTx tx(*db);
        for (int i = chunk; i < chunk + 5000; ++i) {
          // The last few take the numbers of the first few, as two devices apart would.
          const int number = i >= kShopRows - kTwins ? i - (kShopRows - kTwins) + 1 : i + 1;
          auto k = db::KhatasCompanion::insert(QStringLiteral("k-%1").arg(i), kBiz, QStringLiteral("p-%1").arg(i % kKhatas));
          k.khataNo = number;
          tx.insert<db::KhatasTable>(k);
          db::ProductsCompanion extra;
          extra.productNo = std::optional<qint64>(number);
          tx.insert<db::ProductsTable>(db::ProductsCompanion::insert(QStringLiteral("pr-%1").arg(i), kBiz, QStringLiteral("Item %1").arg(i), extra));
        }
      });
    db->connection().exec(QStringLiteral("DELETE FROM outbox"));
    // The read that finds the shared numbers runs on a read connection; the UI thread's
    // turn is the renumbering of those found.
    QElapsedTimer clock;
    clock.start();
    const QList<sync::SharedNumber> shared = sync::sharedNumbers(db->connection(), owner);
    const double readMs = clock.nsecsElapsed() / 1e6;
    // Each number found is renumbered in a turn of its own.
    QStringList wrote;
    double renumberMs = 0;
    for (const sync::SharedNumber& g : shared) {
      clock.restart();
      wrote += sync::renumberSharedNumber(*db, owner, g);
      renumberMs = std::max(renumberMs, clock.nsecsElapsed() / 1e6);
    }
    // A pull after it finds every number unique: nothing is left for the UI thread.
    const QList<sync::SharedNumber> again = sync::sharedNumbers(db->connection(), owner);
    const qint64 renumbered = query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM edit_logs WHERE after_json LIKE '%renumbered%'"));
    if (wrote.isEmpty() || !again.isEmpty() || renumbered != 2 * kTwins) {
      std::fprintf(stderr, "unexpected renumbering: %lld rows\n", static_cast<long long>(renumbered));
      std::abort();
    }
    state.counters["shared_read_ms"] = readMs;
    state.counters["renumber_turn_ms"] = renumberMs;
    std::printf("renumbering on %d khatas and %d products: the read of the shared numbers (off the UI thread) %.1f ms; %lld renumbered, "
                "the longest UI-thread turn %.1f ms\n",
                kShopRows, kShopRows, readMs, static_cast<long long>(renumbered), renumberMs);
    std::fflush(stdout);
  }
}

}  // namespace

BENCHMARK(BM_RenumberingOnALargeShop)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargePullAfterTheFirstWithAndWithoutTheMeeting)->Iterations(1)->Unit(benchmark::kSecond);
