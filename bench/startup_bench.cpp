// Start-up and account switching, end to end on the offscreen platform over the
// backend fake: from the start of the app runner to the first painted home screen,
// for a signed-in owner of the benchmark business and for an owner of an empty
// business; a switch to the other saved account up to its first painted home; and a
// switch to the benchmark business away from an account whose first pull (a new
// device's) is storing its rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench_await.h"
#include "business/business_gen.h"
#include "core/account/account_store.h"
#include "core/account/app_reboot.h"
#include "core/account/token_store.h"
#include "core/auth/account_switcher.h"
#include "core/boot/app_boot.h"
#include "core/db/app_db.h"
#include "core/sync/sync_catalogue.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/shared_providers.h"
#include "core/util/animation_speed.h"
#include "entry/app_runner.h"
#include "features/common/account/mode_switch.h"
#include "support/fake_backend_client.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

const QString kBig = QStringLiteral("owner");  // the benchmark business's owner
const QString kEmpty = QStringLiteral("emptyshop-0000-4000-8000-000000000001");
const QString kFirst = QStringLiteral("firstpull-0000-4000-8000-000000000001");  // a new device's owner

QCoro::Task<bool> finished(QCoro::Task<> task) {
  co_await task;
  co_return true;
}
void runVoid(QCoro::Task<> task) { benchutil::run(finished(std::move(task))); }

struct World {
  QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/qirvane-bench-XXXXXX")};
  test::FakeBackendClient backend;
  World() {
    for (const char* sub : {"config", "data", "cache", "state"}) QDir().mkpath(dir.path() + QLatin1Char('/') + QLatin1String(sub));
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(dir.path() + QStringLiteral("/tokens.json")));
    backend.addAccount(QStringLiteral("owner@shop.pk"), QStringLiteral("pw"), BackendUser{kBig, QStringLiteral("owner@shop.pk")});
    backend.addAccount(QStringLiteral("empty@shop.pk"), QStringLiteral("pw"), BackendUser{kEmpty, QStringLiteral("empty@shop.pk")});
    backend.addAccount(QStringLiteral("first@shop.pk"), QStringLiteral("pw"), BackendUser{kFirst, QStringLiteral("first@shop.pk")});
    setBackendClient(&backend);
    QDir().mkpath(AppDb::databaseFolder());
    AccountStore* roster = benchutil::run(AccountStore::load());
    // The benchmark business in the owner's own database.
    {
      const QString name = roster->dbNameFor(kBig);
      auto db = AppDb::openFile(AppDb::fileFor(name), name);
      bench::generateBusiness(*db);
      db->setSetting(QStringLiteral("last_user_id"), kBig);
      db->close();
      roster->claimFile(kBig, name);
    }
    // An owner with one empty business in the second database.
    {
      const QString name = roster->dbNameFor(kEmpty);
      auto db = AppDb::openFile(AppDb::fileFor(name), name);
      db->connection().exec(QStringLiteral("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('b-empty', 'Empty', '") +
                            kEmpty + QStringLiteral("', 0, 0)"));
      db->setSetting(QStringLiteral("last_user_id"), kEmpty);
      db->close();
      roster->claimFile(kEmpty, name);
    }
  }
  ~World() {
    setBackendClient(nullptr);
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(nullptr);
  }
  void signIn(const char* email) { benchutil::run(backend.signInWithPassword(QString::fromUtf8(email), QStringLiteral("pw"))); }
};

World& world() {
  static World w;
  return w;
}

struct App {
  QWidget window;
  std::unique_ptr<AppRunner> runner;
  App() {
    window.resize(1280, 800);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    runner = std::make_unique<AppRunner>([this](QWidget* w) {
      if (w) window.layout()->addWidget(w);
    });
    window.show();
  }
  // Turns the event loop until the home route of the account is up, then paints it.
  bool paintedHome(const QString& user) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
      QApplication::processEvents(QEventLoop::AllEvents);
      NavStack* stack = AppRouter::instance().view();
      if (!stack || !stack->top() || !runner->boot()) continue;
      if (AppRouter::instance().currentLocation() != QStringLiteral("/")) continue;
      if (runner->boot()->db().getSetting(QStringLiteral("last_user_id")) != user) continue;
      QPixmap frame = window.grab();
      benchmark::DoNotOptimize(frame);
      return true;
    }
    return false;
  }
};

void startOnce(benchmark::State& state, const char* email, const QString& user) {
  world().signIn(email);
  for (auto _ : state) {
    App app;
    runVoid(app.runner->start());
    if (!app.paintedHome(user)) state.SkipWithError("the home screen never came up");
    state.PauseTiming();
    app.runner.reset();
    setJustRebooted(false);
    state.ResumeTiming();
  }
}

void BM_StartToPaintedHome_BenchBusiness(benchmark::State& state) { startOnce(state, "owner@shop.pk", kBig); }
BENCHMARK(BM_StartToPaintedHome_BenchBusiness)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartToPaintedHome_EmptyBusiness(benchmark::State& state) { startOnce(state, "empty@shop.pk", kEmpty); }
BENCHMARK(BM_StartToPaintedHome_EmptyBusiness)->Unit(benchmark::kMillisecond)->Iterations(10);

// Each switch's own time, the slowest as a counter (a mean hides one slow switch).
struct SwitchTimes {
  QElapsedTimer t;
  qint64 slowestNs = 0;
  QStringList each;
  void start() { t.start(); }
  void stop(const char* what) {
    const qint64 ns = t.nsecsElapsed();
    slowestNs = std::max(slowestNs, ns);
    each << QStringLiteral("%1 ms %2").arg(ns / 1e6, 0, 'f', 1).arg(QLatin1String(what));
  }
  void report(benchmark::State& state) const {
    state.counters["slowest_ms"] = slowestNs / 1e6;
    for (const QString& line : each) std::fprintf(stderr, "  switch %s\n", qPrintable(line));
  }
};

// One tap on the other saved account in the switch sheet, to its painted home.
void BM_SwitchAccountToPaintedHome(benchmark::State& state) {
  world().signIn("empty@shop.pk");
  App app;
  runVoid(app.runner->start());
  app.paintedHome(kEmpty);
  world().signIn("owner@shop.pk");  // both accounts saved, owner signed in
  app.paintedHome(kBig);
  bool toEmpty = true;
  SwitchTimes times;
  for (auto _ : state) {
    const QString target = toEmpty ? kEmpty : kBig;
    times.start();
    QPointer<QWidget> root = app.runner->root();
    runVoid(actOnSwitchChoice(root, &app.runner->boot()->container(), QStringLiteral("account:") + target));
    if (!app.paintedHome(target)) state.SkipWithError("the other account's home never came up");
    times.stop(toEmpty ? "to the empty business" : "to the benchmark business");
    toEmpty = !toEmpty;
  }
  times.report(state);
}
BENCHMARK(BM_SwitchAccountToPaintedHome)->Unit(benchmark::kMillisecond)->Iterations(10);

// The backend's rows of the new device's business (a tenth of the benchmark business),
// as its tables answer a pull, each stamped apart.
const QHash<QString, QList<Payload>>& firstPullRows() {
  static const QHash<QString, QList<Payload>> rows = [] {
    QHash<QString, QList<Payload>> out;
    const QString file = world().dir.filePath(QStringLiteral("first-source.sqlite"));
    auto source = AppDb::openFile(file, QStringLiteral("first-source"));
    bench::BusinessShape shape;
    shape.parties = 500;
    shape.khatas = 1000;
    shape.entries = 20000;
    shape.products = 200;
    shape.walletLegs = 6000;
    bench::generateBusiness(*source, shape);
    source->connection().run(QStringLiteral("UPDATE businesses SET owner_id = ?"), kFirst);
    int stamp = 0;
    for (const sync::SyncTableEntry& t : sync::pullOrderedTables()) {
      const schema::TableDef& def = *t.def;
      auto st = source->connection().prepareUncached(QStringLiteral("SELECT * FROM \"%1\"").arg(QLatin1String(def.sqlName)));
      QList<Payload>& served = out[t.table];
      while (st.step()) {
        Payload row(def.ops->rowWire(st));
        ++stamp;
        row.set(QStringLiteral("server_updated_at"),
                QStringLiteral("2026-03-01T10:%1:%2.%3Z")
                    .arg(stamp / 60'000'000 % 60, 2, 10, QLatin1Char('0'))
                    .arg(stamp / 1'000'000 % 60, 2, 10, QLatin1Char('0'))
                    .arg(stamp % 1'000'000, 6, 10, QLatin1Char('0')));
        served << row;
      }
    }
    source->close();
    return out;
  }();
  return rows;
}

// Turns the event loop until the new device's account is up and its first pull has
// stored entries (the kept sums are then left out until the pull's end).
bool firstPullStoring(App& app) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::AllEvents);
    if (!app.runner->boot() || app.runner->boot()->db().getSetting(QStringLiteral("last_user_id")) != kFirst) continue;
    if (app.runner->boot()->db().localRowCount(QStringLiteral("entries")) > 0) return true;
  }
  return false;
}

// One tap on the benchmark business's account while the new device's first pull runs,
// to the business's painted home. Between two taps (not timed) the new device's file is
// removed and the other account opened again, so each pull is a first one.
void BM_SwitchAccountDuringAFirstPull(benchmark::State& state) {
  World& w = world();
  const auto& rows = firstPullRows();
  const auto serve = [&](bool on) {
    for (auto it = rows.begin(); it != rows.end(); ++it) w.backend.table(it.key()) = on ? it.value() : QList<Payload>{};
  };
  w.signIn("owner@shop.pk");
  App app;
  runVoid(app.runner->start());
  app.paintedHome(kBig);
  serve(true);
  w.signIn("first@shop.pk");  // both accounts saved, the new device's pulling
  if (!firstPullStoring(app)) state.SkipWithError("the first pull stored nothing");
  QString firstFile = app.runner->boot()->db().path();
  SwitchTimes times;
  for (auto _ : state) {
    serve(false);  // nothing more for either account from here
    times.start();
    QPointer<QWidget> root = app.runner->root();
    runVoid(actOnSwitchChoice(root, &app.runner->boot()->container(), QStringLiteral("account:") + kBig));
    if (!app.paintedHome(kBig)) state.SkipWithError("the benchmark business's home never came up");
    times.stop("away from a first pull");
    state.PauseTiming();
    for (const char* end : {"", "-wal", "-shm"}) QFile::remove(firstFile + QLatin1String(end));
    serve(true);
    root = app.runner->root();
    runVoid(actOnSwitchChoice(root, &app.runner->boot()->container(), QStringLiteral("account:") + kFirst));
    if (!firstPullStoring(app)) state.SkipWithError("the first pull stored nothing");
    firstFile = app.runner->boot()->db().path();
    state.ResumeTiming();
  }
  serve(false);
  times.report(state);
}
BENCHMARK(BM_SwitchAccountDuringAFirstPull)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QirvaneBench"));
  AnimationSpeed::setInstant(true);
  world();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
