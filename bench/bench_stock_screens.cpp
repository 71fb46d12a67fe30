// The stock screens on the benchmark business (2,000 products with purchases in and
// sales out), offscreen, each reporting its time and the longest turn of the UI
// thread meanwhile (`ui_turn_worst_ms`):
// - History/FirstPage_In, History/FirstPage_Out: the stock history opened on a tab
//   until that tab's first page (60 rows, read off the UI thread) is painted;
// - History/SearchRepaint: a search applied (the typing delay excluded) until the rows
//   are painted again; History/FilterRepaint: the same for a filter change;
// - History/PageThrough2000: the In tab (2,000 movements) scrolled to its end page by
//   page until every row is in;
// - BuyList/FirstPaint500: "What to buy" with 500 products at or below their level,
//   over 20 suppliers and the bazaar, read, grouped and painted;
// - Alerts/Counts: "Needs attention" until its cards carry their counts;
//   Alerts/OutOfStockList300: the out-of-stock list of 300 products painted;
// - BuyList/Pdf500: the 500-row buy list read and drawn as a PDF.
// The fixture gives every product 50 in stock, then 500 of them a low-stock level (300
// of them out of stock) and a last purchase from one of 20 suppliers.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "core/db/queries/product_queries.h"
#include "core/pdf/pdf_stock.h"
#include "core/stock/buy_list.h"
#include "core/stock/stock_history_filter.h"
#include "features/stock/low_stock_screen.h"
#include "features/stock/products_alerts_screen.h"
#include "features/stock/stock_history_screen.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "screen_bench.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

bench::ScreenBenchShop g_shop;
constexpr int kLowProducts = 500;
constexpr int kOutProducts = 300;
constexpr int kSuppliers = 20;

// 500 products at or below their level (the first 300 at nothing), each last bought
// from one of 20 suppliers.
void addLowStock() {
  AppDb& db = *g_shop.db;
  auto& c = db.connection();
  const QString biz = g_shop.biz.businessId;
  QStringList suppliers;
  {
    auto s = c.prepare(QStringLiteral("SELECT id FROM parties WHERE business_id = ? AND kind = 'supplier' ORDER BY id LIMIT ?"));
    s->bindAll(biz, qint64(kSuppliers));
    while (s->step()) suppliers << s->text(0);
  }
  const qint64 when = g_shop.biz.asOf.addDays(-20).toSecsSinceEpoch();
  db.transaction([&] {
    // The generated stock levels are not kept: every other product holds 50.
    c.run(QStringLiteral("UPDATE products SET stock_cached = 50 WHERE business_id = ?"), biz);
    for (int i = 0; i < kLowProducts; ++i) {
      const QString id = QStringLiteral("product-%1").arg(i, 6, 10, QLatin1Char('0'));
      c.run(QStringLiteral("UPDATE products SET low_stock_threshold = 5, stock_cached = ? WHERE id = ?"), i < kOutProducts ? 0.0 : double(1 + i % 4),
            id);
      if (suppliers.isEmpty()) continue;
      c.run(QStringLiteral("INSERT INTO purchase_items (id, business_id, purchase_id, supplier_party_id, purchase_date, product_id, item_name, "
                           "item_key, qty, unit, rate_paisa, amount_paisa, created_at, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 10, 'pcs', 10000, 100000, ?, ?)"),
            QStringLiteral("bench-pitem-%1").arg(i), biz, QStringLiteral("bench-bill-%1").arg(i % 50), suppliers[i % suppliers.size()], when, id,
            QStringLiteral("item %1").arg(i), id, when, when);
    }
    return 0;
  });
  db.announce({QStringLiteral("products"), QStringLiteral("purchase_items")});
}

void turn() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

std::unique_ptr<StockHistoryScreen> openHistory() {
  auto screen = std::make_unique<StockHistoryScreen>(*g_shop.container);
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

void historyFirstPage(benchmark::State& state, int tab) {
  bench::UiTurns ui;
  int rows = 0;
  for (auto _ : state) {
    std::unique_ptr<StockHistoryScreen> screen;
    ui.turn([&] {
      screen = openHistory();
      if (tab == 1) screen->goTab(1);
    });
    ui.spinUntil([&] { return screen->deliveries(tab) > 0; });
    ui.turn([&] {
      screen->renderNow();
      screen->list(tab)->viewport()->repaint();
    });
    rows = screen->list(tab)->model()->rowCount();
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

// One change of what the In tab shows, timed from its start to the repainted rows.
template <typename Change>
void historyChange(benchmark::State& state, Change change) {
  auto screen = openHistory();
  bench::UiTurns ui;
  ui.spinUntil([&] { return screen->deliveries(0) > 0 && screen->deliveries(1) > 0; });
  ui.reset();
  int i = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const int before = screen->deliveries(0);
    ui.turn([&] { change(*screen, i++); });
    ui.spinUntil([&] { return screen->deliveries(0) != before; });
    ui.turn([&] {
      screen->renderNow();
      screen->list(0)->viewport()->repaint();
    });
    worst = std::max(worst, t.nsecsElapsed());
    state.PauseTiming();
    bench::settleReads();  // the Out tab's read of the same change
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = double(worst) / 1e6;
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

void historySearch(benchmark::State& state) {
  const QStringList texts{QStringLiteral("m"), QStringLiteral("mo"), QStringLiteral("LED"), QStringLiteral("model 7"), QString()};
  historyChange(state, [&](StockHistoryScreen& s, int i) {
    s.searchField()->setText(texts[i % texts.size()]);
    s.applySearch();
  });
}

void historyFilter(benchmark::State& state) {
  const QDate asOf = g_shop.biz.asOf.date();
  historyChange(state, [asOf](StockHistoryScreen& s, int i) {
    StockHistoryFilter f;
    switch (i % 4) {
      case 0:
        f.from = asOf.addYears(-1);
        f.to = asOf;
        break;
      case 1:
        f.group = StockHistoryGroup::purchase;
        break;
      case 2:
        f.from = asOf.addYears(-3);
        f.to = asOf.addYears(-2);
        f.group = StockHistoryGroup::purchase;
        break;
      default:
        break;
    }
    s.setFilter(f);
  });
}

void historyPaging(benchmark::State& state) {
  bench::UiTurns ui;
  int steps = 0, rows = 0;
  qint64 worstStep = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto screen = openHistory();
    bench::settleReads();
    turn();
    ui.reset();
    state.ResumeTiming();
    QListView* list = screen->list(0);
    QScrollBar* sb = list->verticalScrollBar();
    while (true) {
      const int had = screen->deliveries(0);
      const int shown = list->model()->rowCount();
      QElapsedTimer t;
      t.start();
      ui.turn([&] { sb->setValue(sb->maximum()); });
      // A page is asked for only while the last one came full; at the end no read starts.
      if (!ui.spinUntil([&] { return screen->deliveries(0) != had; }, 3000)) break;
      ui.turn([&] { list->viewport()->repaint(); });
      worstStep = std::max(worstStep, t.nsecsElapsed());
      if (qEnvironmentVariableIsSet("STOCK_BENCH_TRACE"))
        std::fprintf(stderr, "page: %d rows, limit %d, bar max %d\n", list->model()->rowCount(), screen->limit(0), sb->maximum());
      ++steps;
      if (list->model()->rowCount() == shown || steps > 400) break;
    }
    // Scroll through what was loaded, one screenful at a time.
    for (int v = sb->maximum(); v >= 0; v -= list->viewport()->height())
      ui.turn([&] {
        sb->setValue(v);
        list->viewport()->repaint();
      });
    rows = list->model()->rowCount();
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["steps"] = steps;
  state.counters["worst_step_ms"] = double(worstStep) / 1e6;
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

void buyListFirstPaint(benchmark::State& state) {
  bench::UiTurns ui;
  int rows = 0, groups = 0;
  for (auto _ : state) {
    std::unique_ptr<LowStockScreen> screen;
    ui.turn([&] {
      screen = std::make_unique<LowStockScreen>(*g_shop.container);
      screen->resize(1280, 800);
      screen->show();
    });
    ui.spinUntil([&] { return screen->mainLoaded(); });
    ui.turn([&] {
      screen->renderNow();
      screen->list()->viewport()->repaint();
    });
    rows = int(screen->shownRows().size());
    groups = int(screen->groups().size());
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["groups"] = groups;
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

void alertCounts(benchmark::State& state) {
  bench::UiTurns ui;
  qint64 out = 0;
  for (auto _ : state) {
    std::unique_ptr<ProductsAlertsScreen> screen;
    ui.turn([&] {
      screen = std::make_unique<ProductsAlertsScreen>(*g_shop.container);
      screen->resize(1280, 800);
      screen->show();
    });
    auto counted = [&] {
      for (const AlertCard& c : screen->cards())
        if (c.kind == ProductAlertKind::outOfStock && c.count) return true;
      return false;
    };
    ui.spinUntil(counted);
    ui.turn([&] {
      screen->renderNow();
      screen->repaint();
    });
    for (const AlertCard& c : screen->cards())
      if (c.kind == ProductAlertKind::outOfStock && c.count) out = *c.count;
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["out_of_stock"] = double(out);
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

void alertList(benchmark::State& state) {
  bench::UiTurns ui;
  int rows = 0;
  for (auto _ : state) {
    std::unique_ptr<ProductAlertListPage> page;
    ui.turn([&] {
      page = std::make_unique<ProductAlertListPage>(*g_shop.container, ProductAlertKind::outOfStock);
      page->resize(1280, 800);
      page->show();
    });
    ui.spinUntil([&] { return page->shownRows().size() >= kOutProducts; });
    ui.turn([&] {
      page->renderNow();
      page->repaint();
    });
    rows = int(page->shownRows().size());
    state.PauseTiming();
    page.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

void buyListPdf(benchmark::State& state) {
  const pdf::ChromeInputs chrome = walletChromeInputs(*g_shop.container);
  qint64 bytes = 0;
  int rows = 0;
  for (auto _ : state) {
    pdf::BuyListInput in;
    in.rows = ProductCostQueries::reorderRowsOn(g_shop.db->connection(), ReorderQuery{g_shop.biz.businessId});
    in.canViewCost = true;
    in.today = g_shop.biz.asOf.date();
    rows = int(in.rows.size());
    const QByteArray pdf = pdf::buildBuyListPdfBytes(chrome, in);
    bytes = pdf.size();
    benchmark::DoNotOptimize(pdf);
  }
  state.counters["rows"] = rows;
  state.counters["kbytes"] = double(bytes) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("stock_screens"));
  addLowStock();

  benchmark::RegisterBenchmark("History/FirstPage_In", historyFirstPage, 0)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("History/FirstPage_Out", historyFirstPage, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("History/SearchRepaint", historySearch)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("History/FilterRepaint", historyFilter)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("History/PageThrough2000", historyPaging)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("BuyList/FirstPaint500", buyListFirstPaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Alerts/Counts", alertCounts)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Alerts/OutOfStockList300", alertList)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BuyList/Pdf500", buyListPdf)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_shop.close();
  return 0;
}
