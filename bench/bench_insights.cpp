// The insight screens on the benchmark business, offscreen, the clock pinned to the
// business's "now"; each screen figure reports its time and the longest turn of the
// UI thread meanwhile (`ui_turn_worst_ms`):
// - Profit/MonthFigures: the profit screen opened on this month until the month's and
//   the month before's figures are in and painted;
// - TopProducts/Year: the top products of the last 365 days until the totals and the
//   ranked list are in and painted;
// - Worth/Today: the worth screen opened until today's worth (read off the UI thread)
//   is shown;
// - Worth/Series30d_cold, Worth/Series30d_warm: the "30d" worth series with the memo
//   of past days empty, then with it filled by an earlier read;
// - Frames/<screen>: each insight screen at phone size opened, its entry animations
//   run out (1.2 s) and its page scrolled to the end and back, reporting only the
//   longest turn of the UI thread.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "core/insights/insight_math.h"
#include "core/insights/top_products_filter.h"
#include "features/insights/insight_providers.h"
#include "features/insights/insights_hub_screen.h"
#include "features/insights/profit_insight_screen.h"
#include "features/insights/top_products_screen.h"
#include "features/insights/worth_insight_screen.h"
#include "screen_bench.h"

using namespace qirvane;

namespace {

bench::ScreenBenchShop g_shop;

bool readsDone() { return BackgroundWatchBase::runsPending() == 0; }

template <typename S, typename Make, typename Done>
void screenFigures(benchmark::State& state, Make make, Done done) {
  bench::UiTurns ui;
  for (auto _ : state) {
    std::unique_ptr<S> screen;
    ui.turn([&] {
      screen = make();
      screen->resize(1280, 800);
      screen->show();
    });
    if (!ui.spinUntil([&] { return done(*screen); })) state.SkipWithError("the figures never arrived");
    ui.turn([&] {
      screen->renderNow();
      screen->repaint();
    });
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

void profitMonth(benchmark::State& state) {
  screenFigures<ProfitInsightScreen>(
      state, [] { return std::make_unique<ProfitInsightScreen>(*g_shop.container); },
      [](ProfitInsightScreen& s) {
        const auto& st = s.state();
        return readsDone() && st.now.rollup && st.prev.rollup && profitHeadline(st.enabled, st.now).has_value() && s.comparison().has_value();
      });
}

void topProductsYear(benchmark::State& state) {
  TopSalesFilter f;
  f.period = QStringLiteral("custom");
  f.customTo = g_shop.biz.asOf.date();
  f.customFrom = f.customTo->addDays(-364);
  int rows = 0;
  screenFigures<TopProductsScreen>(
      state, [f] { return std::make_unique<TopProductsScreen>(*g_shop.container, f); },
      [&rows](TopProductsScreen& s) {
        rows = int(s.state().rows.size());
        return readsDone() && s.state().now.has_value() && s.state().prev.has_value() && !s.state().rows.isEmpty();
      });
  state.counters["rows"] = rows;
}

void worthToday(benchmark::State& state) {
  screenFigures<WorthInsightScreen>(
      state, [] { return std::make_unique<WorthInsightScreen>(*g_shop.container); },
      [](WorthInsightScreen& s) { return s.total().has_value(); });
}

// The "30d" series read through its provider until it holds its points.
void worthSeries(benchmark::State& state, bool cold) {
  bench::UiTurns ui;
  int points = 0;
  {
    // Every input of the series (parts, staff records) settled once beforehand.
    QObject warmup;
    bool have = false;
    g_shop.container->listen(
        worthSeriesProvider(QStringLiteral("30d")), &warmup,
        [&have](AsyncCell<QList<WorthPoint>>& cell) { have = cell.value().hasValue() && !cell.value().value().isEmpty(); }, true);
    ui.spinUntil([&] { return have; });
  }
  bench::settleReads();
  ui.reset();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      PastWorthMemo::instance().clear();
      state.ResumeTiming();
    }
    auto ctx = std::make_unique<QObject>();
    bool have = false;
    ui.turn([&] {
      g_shop.container->listen(
          worthSeriesProvider(QStringLiteral("30d")), ctx.get(),
          [&have, &points](AsyncCell<QList<WorthPoint>>& cell) {
            if (!cell.value().hasValue() || cell.value().value().isEmpty()) return;
            have = true;
            points = int(cell.value().value().size());
          },
          true);
    });
    if (!ui.spinUntil([&] { return have; })) state.SkipWithError("the series never arrived");
    state.PauseTiming();
    ctx.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["points"] = points;
  state.counters["memo"] = PastWorthMemo::instance().size();
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

// A screen at phone size opened, left to animate, then scrolled to the end and back.
void frames(benchmark::State& state, std::function<std::unique_ptr<Screen>()> make) {
  bench::UiTurns ui;
  int steps = 0;
  for (auto _ : state) {
    std::unique_ptr<Screen> screen;
    ui.turn([&] {
      screen = make();
      screen->resize(390, 844);
      screen->show();
    });
    ui.spinFor(1200);
    QScrollArea* area = screen->findChild<QScrollArea*>();
    if (area) {
      QScrollBar* sb = area->verticalScrollBar();
      for (int v = 0; v <= sb->maximum() + 40; v += 40, ++steps)
        ui.turn([&] {
          sb->setValue(v);
          QApplication::processEvents();
          screen->repaint();
        });
      for (int v = sb->maximum(); v >= 0; v -= 120)
        ui.turn([&] {
          sb->setValue(v);
          QApplication::processEvents();
          screen->repaint();
        });
    }
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["scroll_steps"] = steps;
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("insights"));
  ProviderContainer& c = *g_shop.container;

  benchmark::RegisterBenchmark("Profit/MonthFigures", profitMonth)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TopProducts/Year", topProductsYear)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Worth/Today", worthToday)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Worth/Series30d_cold", worthSeries, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Worth/Series30d_warm", worthSeries, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Frames/Hub", frames, [&c] { return std::make_unique<InsightsHubScreen>(c); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark("Frames/Profit", frames, [&c] { return std::make_unique<ProfitInsightScreen>(c); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark("Frames/Worth", frames, [&c] { return std::make_unique<WorthInsightScreen>(c); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark("Frames/TopProducts", frames, [&c] { return std::make_unique<TopProductsScreen>(c); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_shop.close();
  return 0;
}
