// Switching a destination of the desktop and phone shells, render and paint, on
// the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QVBoxLayout>

#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/util/animation_speed.h"
#include "entry/app_root.h"
#include "features/shell/home_shell.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

struct Shell {
  QWidget window;
  ProviderContainer container;
  // Found through the router, and not deleted by this struct.
  HomeShell* shell = nullptr;
  // Leaves the shell built, fed and shown once, so the timed loops hold only switches.
  Shell(int w, int h) {
    window.resize(w, h);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(createRootWidget(&window, &container));
    // The root opens the splash first: the shell is built by its own route.
    AppRouter::instance().go(QStringLiteral("/"));
    // The cast gives null when another kind of page is on top. The run then stops, as the
    // benchmarks use this pointer unchecked.
    shell = qobject_cast<HomeShell*>(AppRouter::instance().view()->top());
    if (!shell) qFatal("the shell route built no home shell");
    ShellFeeds f;
    f.businessId = QStringLiteral("b1");
    f.businessName = QStringLiteral("Madina Traders");
    f.businessCount = 1;
    f.access.appMode = QStringLiteral("shopkeeper");
    shell->setFeeds(f);
    window.show();
    // Handles the events of the first show here, outside the timed loop.
    QApplication::processEvents();
  }
  // The router outlives this struct. Its view is cleared in the destructor's body, which runs
  // before the window and its widgets are destroyed.
  ~Shell() { AppRouter::instance().setView(nullptr); }
};

// One switch: the tab or in-shell destination changes, the shell renders, and the
// window paints one frame.
void BM_DesktopSwitchDestination(benchmark::State& state) {
  Shell s(1280, 800);
  const std::optional<QString> dests[] = {std::nullopt, QStringLiteral("/chat-inbox"), QStringLiteral("/logs"),
                                          QStringLiteral("/approvals"), QStringLiteral("/settings")};
  int i = 0;
  for (auto _ : state) {
    ++i;
    // The tab changes on each pass and the destination on every fifth: i = 7 gives tab 2 with
    // "/chat-inbox". The pairs repeat after 25 passes.
    s.container.read(homeTabProvider).set(i % 5);
    s.container.read(wideDestProvider).set(dests[(i / 5) % 5]);
    s.shell->renderNow();
    // Grabbing paints the window into a pixmap at once, without waiting for a paint event.
    QPixmap frame = s.window.grab();
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_DesktopSwitchDestination)->Unit(benchmark::kMillisecond);

void BM_PhoneSwitchTab(benchmark::State& state) {
  Shell s(390, 844);
  int i = 0;
  for (auto _ : state) {
    // Counts up before use, so the tabs run 1, 2, 3, 4, 0 and each pass changes the tab.
    s.container.read(homeTabProvider).set(++i % 5);
    s.shell->renderNow();
    QPixmap frame = s.window.grab();
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_PhoneSwitchTab)->Unit(benchmark::kMillisecond);

}  // namespace

// Written out instead of using BENCHMARK_MAIN because widgets need a QApplication that lives
// through all the benchmarks.
int main(int argc, char** argv) {
  // Qt picks its platform when the QApplication is constructed, so this comes first. A platform
  // already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  AnimationSpeed::setInstant(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
