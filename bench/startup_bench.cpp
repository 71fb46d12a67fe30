// Start-up and account switching, end to end on the offscreen platform over the
// backend fake: from the start of the app runner to the first painted home screen,
// for a signed-in owner of the benchmark business and for an owner of an empty
// business; and a switch to the other saved account up to its first painted home.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

#include "bench_await.h"
#include "business/business_gen.h"
#include "core/account/account_store.h"
#include "core/account/app_reboot.h"
#include "core/account/token_store.h"
#include "core/auth/account_switcher.h"
#include "core/boot/app_boot.h"
#include "core/db/app_db.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/shared_providers.h"
#include "core/util/animation_speed.h"
#include "entry/app_runner.h"
#include "features/common/mode_switch.h"
#include "support/fake_backend_client.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

const QString kBig = QStringLiteral("owner");  // the benchmark business's owner
const QString kEmpty = QStringLiteral("emptyshop-0000-4000-8000-000000000001");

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

// One tap on the other saved account in the switch sheet, to its painted home.
void BM_SwitchAccountToPaintedHome(benchmark::State& state) {
  world().signIn("empty@shop.pk");
  App app;
  runVoid(app.runner->start());
  app.paintedHome(kEmpty);
  world().signIn("owner@shop.pk");  // both accounts saved, owner signed in
  app.paintedHome(kBig);
  bool toEmpty = true;
  for (auto _ : state) {
    const QString target = toEmpty ? kEmpty : kBig;
    QPointer<QWidget> root = app.runner->root();
    runVoid(actOnSwitchChoice(root, &app.runner->boot()->container(), QStringLiteral("account:") + target));
    if (!app.paintedHome(target)) state.SkipWithError("the other account's home never came up");
    toEmpty = !toEmpty;
  }
}
BENCHMARK(BM_SwitchAccountToPaintedHome)->Unit(benchmark::kMillisecond)->Iterations(10);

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
