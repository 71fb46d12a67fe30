// The item picker on the benchmark business with its catalogue (10,000 products in 150
// folders four levels deep), offscreen at 1280x800:
// - Picker/FirstPaint: the page built at the top level, its reads (folders, counts, the
//   products without a folder, the quick-add rows, off the UI thread) answered and the
//   list painted, with the longest turn of the UI thread meanwhile;
// - Picker/FolderChange: a top-level folder opened, or left, until its products are in
//   and painted;
// - Picker/Search: a search text put in force until the list holds its rows and is
//   painted again (the 250 ms pause of typing is not counted);
// - Picker/Scroll: the search "a" scrolled page by page to the end, each page painted;
//   the longest UI-thread turn;
// - Picker/QuickAddRead: the quick-add rows read alone as the worker runs them; beside it
//   Picker/QuickAddRead_raw_sqlite, the same statements on a plain connection.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "business/business_gen.h"
#include "business/catalogue_gen.h"
#include "business/query_plans.h"
#include "business/raw_replay.h"
#include "business/ui_turns.h"
#include "screen_bench.h"
#include "core/db/app_db.h"
#include "core/db/queries/product_queries.h"
#include "core/db/query.h"
#include "core/providers/provider_container.h"
#include "db/tables/product_folders.h"
#include "features/products/product_folder_section.h"
#include "features/stock/stock_in_picker.h"

using namespace qirvane;

namespace {

bench::ScreenBenchShop g_shop;
sqlite3* g_raw = nullptr;

using bench::putTurns;
using bench::turnUntil;

void quiet() {
  bench::settleReads();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

std::unique_ptr<ItemPickerPage> openPicker() {
  auto page = std::make_unique<ItemPickerPage>(*g_shop.container, ItemPickConfig{.businessId = g_shop.biz.businessId});
  page->resize(1280, 800);
  page->show();
  return page;
}

void paint(ItemPickerPage& page, bench::TurnTimer* turns) {
  turns->start();
  page.renderNow();
  page.list()->viewport()->repaint();
  turns->stop();
}

bool pickerReady(const ItemPickerPage& p) {
  return p.deliveries() > 0 && p.list()->model()->rowCount() > 0 && !p.folderSection()->isEmptySection();
}

void firstPaint(benchmark::State& state) {
  bench::TurnTimer turns, build, answers, painting;
  int rows = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    build.start();
    auto page = openPicker();
    build.stop();
    turnUntil([&] { return pickerReady(*page); }, &answers);
    paint(*page, &painting);
    worst = std::max(worst, all.nsecsElapsed());
    rows = page->list()->model()->rowCount();
    state.PauseTiming();
    page.reset();
    quiet();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["worst_ms"] = double(worst) / 1e6;
  for (const bench::TurnTimer* t : {&build, &answers, &painting}) {
    turns.worstWallNs = std::max(turns.worstWallNs, t->worstWallNs);
    turns.worstCpuNs = std::max(turns.worstCpuNs, t->worstCpuNs);
  }
  putTurns(state, turns);
}

void folderChange(benchmark::State& state) {
  QStringList top;
  for (const auto& f : query::queryList<db::ProductFoldersTable>(
           g_shop.db->connection(),
           QStringLiteral("SELECT * FROM product_folders WHERE business_id = ? AND parent_id IS NULL AND deleted_at IS NULL "
                          "ORDER BY position LIMIT 4"),
           g_shop.biz.businessId))
    top << f.id();
  if (top.isEmpty()) {
    state.SkipWithError("the catalogue has no folders");
    return;
  }
  auto page = openPicker();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return pickerReady(*page); }, &ignored);
  int i = 0, rows = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    const int before = page->deliveries();
    turns.start();
    if (page->logic().folderPath().isEmpty()) page->openFolder(top[i++ % top.size()]);
    else page->back();
    turns.stop();
    turnUntil([&] { return page->deliveries() != before; }, &turns);
    paint(*page, &turns);
    worst = std::max(worst, all.nsecsElapsed());
    rows = std::max(rows, page->list()->model()->rowCount());
  }
  state.counters["rows_most"] = rows;
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

void search(benchmark::State& state) {
  const QStringList texts{QStringLiteral("t"), QStringLiteral("te"), QStringLiteral("tea"), QStringLiteral("tea 1"), QStringLiteral("rice"),
                          QString()};
  auto page = openPicker();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return pickerReady(*page); }, &ignored);
  int i = 0, rows = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    const int before = page->deliveries();
    turns.start();
    page->searchNow(texts[i++ % texts.size()]);
    turns.stop();
    turnUntil([&] { return page->deliveries() != before; }, &turns);
    paint(*page, &turns);
    worst = std::max(worst, all.nsecsElapsed());
    rows = std::max(rows, page->list()->model()->rowCount());
  }
  state.counters["rows_most"] = rows;
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

void scroll(benchmark::State& state) {
  auto page = openPicker();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return pickerReady(*page); }, &ignored);
  const int before = page->deliveries();
  page->searchNow(QStringLiteral("a"));
  turnUntil([&] { return page->deliveries() != before; }, &ignored);
  page->renderNow();
  QScrollBar* bar = page->list()->verticalScrollBar();
  int steps = 0;
  for (auto _ : state) {
    bar->setValue(0);
    while (true) {
      turns.start();
      bar->setValue(bar->value() + bar->pageStep());
      page->list()->viewport()->repaint();
      QApplication::processEvents();
      turns.stop();
      ++steps;
      if (bar->value() >= bar->maximum()) break;
    }
  }
  state.counters["rows"] = page->list()->model()->rowCount();
  state.counters["pages"] = double(steps) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  putTurns(state, turns);
}

ReorderQuery quickQuery() {
  ReorderQuery q;
  q.businessId = g_shop.biz.businessId;
  return q;
}

void quickAddRead(benchmark::State& state) {
  int rows = 0;
  for (auto _ : state) rows = int(ProductCostQueries::reorderRowsOn(g_shop.db->connection(), quickQuery()).size());
  state.counters["rows"] = rows;
}

void quickAddRaw(benchmark::State& state) {
  const auto read = [] { benchmark::DoNotOptimize(ProductCostQueries::reorderRowsOn(g_shop.db->connection(), quickQuery())); };
  bench::printQueryPlans(g_shop.db->connection().handle(), g_raw, read);
  bench::replayOnRaw(state, g_shop.db->connection().handle(), g_raw, read);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("item_picker"), [](bench::BusinessShape& s) {
    s.catalogueProducts = 10000;
    s.catalogueFolders = 150;
  });
  if (sqlite3_open_v2(QFile::encodeName(g_shop.db->path()).constData(), &g_raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;

  benchmark::RegisterBenchmark("Picker/FirstPaint", firstPaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Picker/FolderChange", folderChange)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Picker/Search", search)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Picker/Scroll", scroll)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Picker/QuickAddRead", quickAddRead)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Picker/QuickAddRead_raw_sqlite", quickAddRaw)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sqlite3_close(g_raw);
  g_shop.close();
  return 0;
}
