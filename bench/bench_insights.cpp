// The insight screens on the benchmark business, offscreen, the clock pinned to the
// business's "now"; each screen figure reports its time and the longest turn of the
// UI thread meanwhile (`ui_turn_worst_ms`):
// - Profit/MonthFigures: the profit screen opened on this month until the month's and
//   the month before's figures are in and painted;
// - TopProducts/Year: the top products of the last 365 days until the totals and the
//   ranked list are in and painted;
// - Worth/Today: the worth screen opened until today's worth (read off the UI thread)
//   is shown;
// - Worth/Series30d_cold, Worth/Series30d_warm: the worth screen's "30d" series with
//   the memo of past days empty, then with it filled by an earlier read;
// The fixture adds the sale lines the profit and top-product figures read (below).
// - Frames/<screen>: each insight screen at phone size opened, its entry animations
//   run out (1.2 s) and its page scrolled to the end and back, reporting only the
//   longest turn of the UI thread.
// Every longest turn is given twice: by the wall clock (`ui_turn_worst_ms`) and by the
// UI thread's own CPU time (`ui_turn_cpu_worst_ms`), which leaves out the time the
// thread waited for a core on a loaded machine.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QList>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <utility>

#include "core/insights/insight_math.h"
#include "core/insights/top_products_filter.h"
#include "features/common/home/insight_providers.h"
#include "features/insights/insights_hub_screen.h"
#include "features/insights/profit_insight_screen.h"
#include "features/insights/top_products_screen.h"
#include "features/insights/worth_insight_screen.h"
#include "business/ui_turns.h"
#include "screen_bench.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

bench::ScreenBenchShop g_shop;

bool readsDone() { return BackgroundWatchBase::runsPending() == 0; }

using Turns = bench::UiTurns;

// The generated business's sales carry no product lines: the fixture gives 20,000 of
// its sales ("gave" entries) three lines each (60,000 lines over the three years, over
// the 2,000 products, seven in ten with their cost).
constexpr int kSaleEntries = 20000;
void addSaleLines() {
  AppDb& db = *g_shop.db;
  const QString biz = g_shop.biz.businessId;
  QList<std::pair<QString, qint64>> sales;
  {
    auto q = db.connection().prepare(
        QStringLiteral("SELECT id, entry_date FROM entries WHERE business_id = ? AND type = 'gave' AND deleted_at IS NULL ORDER BY id LIMIT ?"));
    q->bindAll(biz, qint64(kSaleEntries));
    while (q->step()) sales.append({q->text(0), q->i64(1)});
  }
  db.transaction([&] {
    auto s = db.connection().prepare(QStringLiteral(
        "INSERT INTO sale_items (id, business_id, entry_id, sale_date, product_id, name, qty, unit, unit_price_paisa, amount_paisa, "
        "unit_cost_paisa, cost_value_paisa, cost_source, position, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'pcs', ?, ?, ?, ?, ?, ?, ?, ?)"));
    int n = 0;
    for (const auto& sale : sales)
      for (int line = 0; line < 3; ++line, ++n) {
        const int product = int((qint64(n) * 7919) % 2000);
        const double qty = 1 + n % 5;
        const qint64 price = 1000 + qint64(product % 200) * 250;
        const bool costed = n % 10 < 7;
        s->bindAll(QStringLiteral("bench-sale-%1").arg(n), biz, sale.first, sale.second,
                   QStringLiteral("product-%1").arg(product, 6, 10, QLatin1Char('0')), QStringLiteral("Product %1").arg(product), qty, price,
                   qint64(qty * double(price)), costed ? QVariant(price * 8 / 10) : QVariant(),
                   costed ? QVariant(qint64(qty * double(price * 8 / 10))) : QVariant(), costed ? QVariant(QStringLiteral("avg")) : QVariant(),
                   qint64(line), sale.second, sale.second);
        s->run();
      }
    return 0;
  });
  db.announce({QStringLiteral("sale_items")});
}

template <typename S, typename Make, typename Done>
void screenFigures(benchmark::State& state, Make make, Done done) {
  Turns ui;
  for (auto _ : state) {
    std::unique_ptr<S> screen;
    ui.turn([&] {
      screen = make();
      screen->resize(1280, 800);
      screen->show();
    });
    if (!ui.spinUntil([&] { return done(*screen); })) {
      state.SkipWithError("the figures never arrived");
      break;
    }
    ui.turn([&] {
      screen->renderNow();
      screen->repaint();
    });
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  ui.put(state);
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

// The "30d" series as the worth screen shows it (its default period): the screen
// opened until the series is in, with the memo of past days emptied first (cold) or
// left filled by the run before (warm).
void worthSeries(benchmark::State& state, bool cold) {
  Turns ui;
  int points = 0;
  auto open = [] {
    auto s = std::make_unique<WorthInsightScreen>(*g_shop.container);
    s->resize(1280, 800);
    s->show();
    return s;
  };
  {
    auto first = open();
    ui.spinUntil([&] { return first->state().series && !first->state().series->isEmpty(); }, 120000);
  }
  bench::settleReads();
  ui.reset();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      PastWorthMemo::instance().clear();
      state.ResumeTiming();
    }
    std::unique_ptr<WorthInsightScreen> screen;
    ui.turn([&] { screen = open(); });
    // The cold series may take far longer than a frame budget: wait up to two minutes.
    if (!ui.spinUntil([&] { return screen->state().series && !screen->state().series->isEmpty(); }, 120000)) {
      state.SkipWithError("the series never arrived");
      break;
    }
    ui.turn([&] {
      screen->renderNow();
      screen->repaint();
    });
    points = int(screen->state().series->size());
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["points"] = points;
  state.counters["memo"] = PastWorthMemo::instance().size();
  ui.put(state);
}

// A screen at phone size opened, left to animate, then scrolled to the end and back.
// Beside the longest turn of all, the longest of each phase: the opening turn, the
// animations, the scrolling (`open_cpu_ms`, `anim_cpu_worst_ms`, `scroll_cpu_worst_ms`).
void frames(benchmark::State& state, std::function<std::unique_ptr<Screen>()> make) {
  Turns ui, opening, anim, scroll;
  int steps = 0;
  for (auto _ : state) {
    std::unique_ptr<Screen> screen;
    const auto both = [&](Turns& phase, auto&& f) {
      phase.turn([&] { ui.turn(f); });
    };
    both(opening, [&] {
      screen = make();
      screen->resize(390, 844);
      screen->show();
    });
    QElapsedTimer animating;
    animating.start();
    while (animating.elapsed() < 1200) both(anim, [] { QApplication::processEvents(QEventLoop::AllEvents, 5); });
    QScrollArea* area = screen->findChild<QScrollArea*>();
    if (area) {
      QScrollBar* sb = area->verticalScrollBar();
      for (int v = 0; v <= sb->maximum() + 40; v += 40, ++steps)
        both(scroll, [&] {
          sb->setValue(v);
          QApplication::processEvents();
          screen->repaint();
        });
      for (int v = sb->maximum(); v >= 0; v -= 120)
        both(scroll, [&] {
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
  ui.put(state);
  state.counters["open_cpu_ms"] = opening.cpuMs();
  state.counters["anim_cpu_worst_ms"] = anim.cpuMs();
  state.counters["scroll_cpu_worst_ms"] = scroll.cpuMs();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("insights"));
  addSaleLines();
  ProviderContainer& c = *g_shop.container;

  benchmark::RegisterBenchmark("Profit/MonthFigures", profitMonth)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TopProducts/Year", topProductsYear)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Worth/Today", worthToday)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Worth/Series30d_cold", worthSeries, true)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("Worth/Series30d_warm", worthSeries, false)->Unit(benchmark::kMillisecond)->Iterations(2);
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
