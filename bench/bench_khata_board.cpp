// The khata board on the benchmark business (10,000 khatas), offscreen:
// - FirstPaint: the board built, its first page read and the window painted once;
// - SearchRepaint: a search applied (the typing delay itself excluded) until the list
//   holds the new rows (read off the UI thread) and is painted again, with the
//   longest turn of the UI thread meanwhile; then, outside the measure, the totals
//   card's figures (read off the UI thread) until they arrive, with the longest turn
//   of the UI thread's event loop meanwhile;
// - PageStep: one paging step (50 more rows) read and painted, with the longest step
//   of a scroll through every page reported as a counter;
// beside the board's first-page statements on a plain SQLite connection (raw_sqlite).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include "business/business_gen.h"
#include "business/raw_replay.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "features/khatas/khatas_screen.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<AppDb> g_db;
std::unique_ptr<ProviderContainer> g_container;
bench::BenchBusiness g_biz;
sqlite3* g_raw = nullptr;

void turn() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

std::unique_ptr<KhatasScreen> openBoard() {
  KhatasScreenArgs args;
  args.standalone = true;  // no filter memory between runs
  auto screen = std::make_unique<KhatasScreen>(*g_container, args);
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

void firstPaint(benchmark::State& state) {
  for (auto _ : state) {
    auto screen = openBoard();
    while (!screen->hasResult()) QApplication::processEvents();
    screen->renderNow();
    screen->repaint();
    benchmark::DoNotOptimize(screen->model()->rowCount());
    state.PauseTiming();
    screen.reset();
    turn();
    state.ResumeTiming();
  }
}

void searchRepaint(benchmark::State& state) {
  auto screen = openBoard();
  while (!screen->hasResult()) QApplication::processEvents();
  const QStringList texts{QStringLiteral("a"), QStringLiteral("ah"), QStringLiteral("7"), QStringLiteral("ali"), QString()};
  int i = 0;
  QElapsedTimer t;
  qint64 worst = 0, worstFigures = 0, worstTurn = 0, worstRowsTurn = 0;
  for (auto _ : state) {
    const QString text = texts[i++ % texts.size()];
    t.start();
    const int before = screen->deliveries();
    const int figuresBefore = screen->figureDeliveries();
    // The typing delay is a timer; the measure starts where it fires. The rows are
    // read off the UI thread: each turn of its event loop until they are painted is
    // timed as well.
    QElapsedTimer rowsTurn;
    rowsTurn.start();
    screen->searchNow(text);
    worstRowsTurn = std::max(worstRowsTurn, rowsTurn.nsecsElapsed());
    while (screen->deliveries() == before) {
      rowsTurn.start();
      QApplication::processEvents();
      worstRowsTurn = std::max(worstRowsTurn, rowsTurn.nsecsElapsed());
    }
    rowsTurn.start();
    screen->renderNow();
    screen->list()->viewport()->repaint();
    worstRowsTurn = std::max(worstRowsTurn, rowsTurn.nsecsElapsed());

    worst = std::max(worst, t.nsecsElapsed());
    if (qEnvironmentVariableIsSet("BOARD_BENCH_TRACE"))
      std::fprintf(stderr, "search \"%s\": %.1f ms\n", qPrintable(text), double(t.nsecsElapsed()) / 1e6);
    // The totals of the card follow the painted rows (outside the measured repaint).
    state.PauseTiming();
    QElapsedTimer f, turnTimer;
    f.start();
    while (screen->figureDeliveries() == figuresBefore) {
      // The totals are read off the UI thread: no turn of its event loop may stall.
      turnTimer.start();
      QApplication::processEvents();
      worstTurn = std::max(worstTurn, turnTimer.nsecsElapsed());
    }
    worstFigures = std::max(worstFigures, f.nsecsElapsed());
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = double(worst) / 1e6;
  state.counters["ui_turn_worst_ms"] = double(worstRowsTurn) / 1e6;
  state.counters["figures_worst_ms"] = double(worstFigures) / 1e6;
  state.counters["figures_ui_turn_worst_ms"] = double(worstTurn) / 1e6;
}

void pageStep(benchmark::State& state) {
  qint64 worst = 0, worstTurn = 0;
  int steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto screen = openBoard();
    // Scrolling starts on a settled board: its rows and figures are in.
    while (!screen->hasResult() || !screen->summary()) QApplication::processEvents();
    turn();
    state.ResumeTiming();
    QScrollBar* sb = screen->list()->verticalScrollBar();
    QElapsedTimer t;
    while (screen->model()->rowCount() >= screen->state().limit) {
      t.start();
      const int had = screen->deliveries();
      // Keep at the end as the view lays out the rows it got, until the next page comes.
      while (screen->deliveries() == had) {
        QElapsedTimer turnTimer;
        turnTimer.start();
        sb->setValue(sb->maximum());
        QApplication::processEvents();
        worstTurn = std::max(worstTurn, turnTimer.nsecsElapsed());
      }
      QElapsedTimer paint;
      paint.start();
      screen->list()->viewport()->repaint();
      worstTurn = std::max(worstTurn, paint.nsecsElapsed());
      worst = std::max(worst, t.nsecsElapsed());
      ++steps;
      if (steps > 400) break;
    }
    state.PauseTiming();
    screen.reset();
    turn();
    state.ResumeTiming();
  }
  state.counters["steps"] = steps;
  state.counters["worst_step_ms"] = double(worst) / 1e6;
  state.counters["worst_ui_turn_ms"] = double(worstTurn) / 1e6;
}

void rawFirstPage(benchmark::State& state) {
  bench::replayOnRaw(state, g_db->connection().handle(), g_raw, [] {
    KhataBoardOptions opts;
    opts.hideSettled = true;
    benchmark::DoNotOptimize(RedesignHomeQueries(*g_db).khataBoard(g_biz.businessId, std::nullopt, 200, {}, opts));
  });
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_dir = std::make_unique<QTemporaryDir>();
  const QString file = g_dir->path() + QStringLiteral("/board.sqlite");
  QFile::remove(file);
  g_db = AppDb::openFile(file, QStringLiteral("board"));
  QElapsedTimer t;
  t.start();
  g_biz = bench::generateBusiness(*g_db, bench::BusinessShape::fromEnvironment());
  std::fprintf(stderr, "benchmark business: %lld rows in %.1f s\n", static_cast<long long>(g_biz.rows), t.elapsed() / 1000.0);
  g_raw = bench::openRawLikeTheApp(QFile::encodeName(g_db->path()));
  if (!g_raw) return 1;
  g_container = std::make_unique<ProviderContainer>(
      std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(g_db.get(), [](AppDb*) {}))});
  setLastKnownUserId(QStringLiteral("owner"));
  g_container->read(appModeProvider).set(QStringLiteral("shopkeeper"));
  g_container->read(activeBusinessIdProvider).setBusiness(g_biz.businessId);

  benchmark::RegisterBenchmark("Board/FirstPaint", firstPaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Board/FirstPage_raw_sqlite", rawFirstPage)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Board/SearchRepaint", searchRepaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Board/ScrollAllPages", pageStep)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_container.reset();
  sqlite3_close(g_raw);
  g_db->close();
  return 0;
}
