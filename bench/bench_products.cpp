// The products area on the benchmark business with its catalogue (10,000 products in
// 150 folders four levels deep, a fifth with variants, buying rates and costed stock,
// a bill of 50 lines on its way), offscreen:
// - Board/FirstPaint: the board built at the root, its reads (list, count, summary,
//   folders, off the UI thread) answered and the window painted, with the longest
//   turn of the UI thread meanwhile;
// - Board/Search: a search typed into the board until the list holds the new rows
//   and is painted again, likewise (the flattened list of the whole business);
// - Board/Scroll: the search "a" (its first page of rows) scrolled page by page to the
//   end, each page painted; the longest UI-thread turn;
// - Board/Read: the board's list read alone as its worker runs it (search "tea"); beside
//   it Board/Read_raw_sqlite, the same statements on a plain connection;
// - Detail/Open: the page of the product with 200 variants and 50 pending lines,
//   until both lists are in and the page is painted;
// - Form/Save200Variants: "Add product" on a new product's form with 200 staged
//   combinations (20 colours by 10 sizes, a sale rate typed on each), until it has
//   written the product and its variants;
// - Report/Rows: every product's report row with folder path and cost facts;
// - Report/Pdf1000: the stock report of 1,000 of those rows as its PDF;
// - Report/Preview: "Preview" on the stock paper's sheet until page 1 of every product's
//   paper is shown, with the longest UI-thread turn meanwhile.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "business/business_gen.h"
#include "business/catalogue_gen.h"
#include "business/query_plans.h"
#include "business/raw_replay.h"
#include "business/ui_turns.h"
#include "paper_pages.h"
#include "screen_bench.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase5_queries.h"
#include "core/pdf/pdf_stock.h"
#include "core/providers/provider_container.h"
#include "core/repos/option_library_repo.h"
#include "core/stock/product_board_query.h"
#include "core/util/clock.h"
#include "features/products/product_detail_screen.h"
#include "features/products/product_form_screen.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/variation_stage.h"
#include "features/products/variation_stage_section.h"
#include "features/products/products_screen.h"
#include "features/products/stock_export_sheet.h"
#include "features/common/kit/paper_zoom.h"
#include "core/util/async.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "core/util/local_zone.h"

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

std::unique_ptr<ProductsScreen> openBoard() {
  auto screen = std::make_unique<ProductsScreen>(*g_shop.container, ProductsScreenArgs{});
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

void paint(ProductsScreen& screen, bench::TurnTimer* turns) {
  turns->start();
  screen.renderNow();
  screen.list()->viewport()->repaint();
  turns->stop();
}

bool boardReady(const ProductsScreen& s) { return s.deliveries() > 0 && s.model()->rowCount() > 0 && s.summary().has_value(); }

void boardFirstPaint(benchmark::State& state) {
  bench::TurnTimer turns, build, answers, painting;
  int rows = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    build.start();
    auto screen = openBoard();
    build.stop();
    turnUntil([&] { return boardReady(*screen); }, &answers);
    paint(*screen, &painting);
    worst = std::max(worst, all.nsecsElapsed());
    rows = screen->model()->rowCount();
    state.PauseTiming();
    screen.reset();
    quiet();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["worst_ms"] = double(worst) / 1e6;
  // The longest turn: building the screen, taking the answers, the paint.
  for (const bench::TurnTimer* t : {&build, &answers, &painting}) {
    turns.worstWallNs = std::max(turns.worstWallNs, t->worstWallNs);
    turns.worstCpuNs = std::max(turns.worstCpuNs, t->worstCpuNs);
  }
  putTurns(state, turns);
  state.counters["build_cpu_ms"] = build.cpuMs();
  state.counters["answers_cpu_worst_ms"] = answers.cpuMs();
  state.counters["paint_cpu_ms"] = painting.cpuMs();
}

void boardSearch(benchmark::State& state) {
  const QStringList texts{QStringLiteral("t"), QStringLiteral("te"), QStringLiteral("tea"), QStringLiteral("tea 1"), QStringLiteral("rice"),
                          QString()};
  auto screen = openBoard();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return boardReady(*screen); }, &ignored);
  int i = 0, rows = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    const int before = screen->deliveries();
    turns.start();
    screen->searchNow(texts[i++ % texts.size()]);
    turns.stop();
    turnUntil([&] { return screen->deliveries() != before; }, &turns);
    paint(*screen, &turns);
    worst = std::max(worst, all.nsecsElapsed());
    rows = std::max(rows, screen->model()->rowCount());
  }
  state.counters["rows_most"] = rows;
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

void boardScroll(benchmark::State& state) {
  auto screen = openBoard();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return boardReady(*screen); }, &ignored);
  const int before = screen->deliveries();
  screen->searchNow(QStringLiteral("a"));
  turnUntil([&] { return screen->deliveries() != before; }, &ignored);
  screen->renderNow();
  QScrollBar* bar = screen->list()->verticalScrollBar();
  int steps = 0;
  for (auto _ : state) {
    bar->setValue(0);
    while (true) {
      turns.start();
      bar->setValue(bar->value() + bar->pageStep());
      screen->list()->viewport()->repaint();
      QApplication::processEvents();
      turns.stop();
      ++steps;
      if (bar->value() >= bar->maximum()) break;
    }
  }
  state.counters["rows"] = screen->model()->rowCount();
  state.counters["pages"] = double(steps) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  putTurns(state, turns);
}

ProductBoardFilter searchFilter() {
  ProductBoardFilter f;
  f.query = QStringLiteral("tea");
  return f;
}

void boardRead(benchmark::State& state) {
  const QDateTime now = Clock::current().now();
  for (auto _ : state)
    benchmark::DoNotOptimize(Phase5Queries::productBoardOn(g_shop.db->connection(), g_shop.biz.businessId, ProductBoardQuery::kLimit,
                                                           searchFilter(), QStringLiteral("name"), now));
}

void boardRaw(benchmark::State& state) {
  const QDateTime now = Clock::current().now();
  const auto read = [now] {
    benchmark::DoNotOptimize(Phase5Queries::productBoardOn(g_shop.db->connection(), g_shop.biz.businessId, ProductBoardQuery::kLimit,
                                                           searchFilter(), QStringLiteral("name"), now));
  };
  bench::printQueryPlans(g_shop.db->connection().handle(), g_raw, read);
  bench::replayOnRaw(state, g_shop.db->connection().handle(), g_raw, read);
}

void detailOpen(benchmark::State& state) {
  bench::TurnTimer turns;
  qint64 worst = 0;
  int variants = 0, pending = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    turns.start();
    auto screen = std::make_unique<ProductDetailScreen>(*g_shop.container, ProductDetailArgs{bench::benchCatalogueDetailProduct()});
    screen->resize(1280, 800);
    screen->show();
    turns.stop();
    turnUntil([&] {
      return screen->product() && screen->variantLines().size() >= bench::kCatalogueDetailVariants && !screen->pendingLines().isEmpty();
    }, &turns);
    turns.start();
    screen->renderNow();
    screen->repaint();
    turns.stop();
    worst = std::max(worst, all.nsecsElapsed());
    variants = int(screen->variantLines().size());
    pending = int(screen->pendingLines().size());
    state.PauseTiming();
    screen.reset();
    quiet();
    state.ResumeTiming();
  }
  state.counters["variants"] = variants;
  state.counters["pending_lines"] = pending;
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

void formSave200(benchmark::State& state) {
  // The form's variations section, as the shell binds it.
  ProductHooks& hooks = g_shop.container->read(productHooksProvider);
  QPointer<ProviderContainer> c(g_shop.container.get());
  hooks.variationsSection = [c](QWidget* parent, const QString& businessId, const std::optional<QString>& productId) {
    return c ? productVariationsSection(*c, parent, businessId, productId) : nullptr;
  };
  hooks.commitVariations = commitProductVariations;
  hooks.hasStagedVariations = productVariationsStaged;
  OptionLibraryRepo lib(*g_shop.db);
  const QString biz = g_shop.biz.businessId;
  const QString colour = *lib.createType(QStringLiteral("owner"), biz, QStringLiteral("Bench colour"));
  const QString size = *lib.createType(QStringLiteral("owner"), biz, QStringLiteral("Bench size"));
  QStringList colours, sizes;
  for (int i = 0; i < 20; ++i) colours << QStringLiteral("Colour %1").arg(i);
  for (int i = 0; i < 10; ++i) sizes << QStringLiteral("Size %1").arg(i);
  for (const QString& v : colours) lib.addValue(QStringLiteral("owner"), colour, v);
  for (const QString& v : sizes) lib.addValue(QStringLiteral("owner"), size, v);
  int n = 0, staged = 0;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<ProductFormScreen>(*g_shop.container, ProductFormArgs{});
    form->resize(1280, 800);
    form->show();
    ProductVariationsSection* section = nullptr;
    for (int i = 0; i < 400 && !(section = form->findChild<ProductVariationsSection*>()); ++i) {
      form->renderNow();
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (!section) {
      state.SkipWithError("the form shows no variations");
      break;
    }
    quiet();
    VariationStage* stage = section->stage();
    stage->addType(QStringLiteral("Bench colour"), *lib.getType(colour));
    stage->addType(QStringLiteral("Bench size"), *lib.getType(size));
    for (const QString& v : colours) stage->toggleValue(stage->axes()[0], v);
    for (const QString& v : sizes) stage->toggleValue(stage->axes()[1], v);
    for (StagedVariant* v : stage->staged()) v->setText(StagedVariant::Field::rate, QStringLiteral("450"));
    staged = int(stage->staged().size());
    form->nameField()->setText(QStringLiteral("Bench shirt %1").arg(++n));
    state.ResumeTiming();
    ok = form->save() && ok;
    state.PauseTiming();
    form.reset();
    quiet();
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("a save failed");
  state.counters["staged"] = staged;
  state.counters["written"] = double(query::scalar<qint64>(
      g_shop.db->connection(),
      QStringLiteral("SELECT COUNT(*) FROM product_variants v JOIN products p ON p.id = v.product_id WHERE p.name = ?"),
      QStringLiteral("Bench shirt %1").arg(n)));
}

void reportRows(benchmark::State& state) {
  int rows = 0;
  for (auto _ : state) rows = int(pdf::loadStockReportRows(g_shop.db->connection(), g_shop.biz.businessId, true).size());
  state.counters["rows"] = rows;
}

void reportPdf(benchmark::State& state) {
  pdf::StockReportInput in;
  in.rows = pdf::loadStockReportRows(g_shop.db->connection(), g_shop.biz.businessId, true).mid(0, 1000);
  in.canViewBuyRate = true;
  in.canViewCost = true;
  in.today = Clock::current().now().date();
  const pdf::ChromeInputs chrome = walletChromeInputs(*g_shop.container);
  qint64 bytes = 0;
  for (auto _ : state) bytes = pdf::buildStockReportPdfBytes(chrome, in).bytes.size();
  state.counters["rows"] = double(in.rows.size());
  state.counters["kib"] = double(bytes) / 1024.0;
}

// "Preview" on the stock paper's sheet until page 1 of every product's paper is shown,
// with the longest turn of the UI thread meanwhile: the paper is read on a read
// connection's thread, drawn and turned into a picture on a worker.
void reportPreview(benchmark::State& state) {
  QWidget window;
  window.resize(1280, 800);
  window.show();
  bench::TurnTimer turns;
  for (auto _ : state) {
    auto* sheet = new StockExportSheet(*g_shop.container, true, ProductFilter{}, {}, [](const ProductFilter&) {}, &window);
    sheet->show();
    quiet();
    bool done = false;
    turns.start();
    spawn([](StockExportSheet* s, bool* d) -> QCoro::Task<> {
      auto previewing = s->preview();
      co_await previewing;
      *d = true;
    }(sheet, &done), sheet);
    turns.stop();
    if (!bench::closePagesUntil(window, done, &turns)) state.SkipWithError("page 1 was not shown");
    delete sheet;
    quiet();
  }
  putTurns(state, turns);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("products"), [](bench::BusinessShape& s) {
    s.catalogueProducts = 10000;
    s.catalogueFolders = 150;
  });
  if (sqlite3_open_v2(QFile::encodeName(g_shop.db->path()).constData(), &g_raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;

  benchmark::RegisterBenchmark("Board/FirstPaint", boardFirstPaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Board/Search", boardSearch)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Board/Scroll", boardScroll)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Board/Read", boardRead)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Board/Read_raw_sqlite", boardRaw)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Detail/Open", detailOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Form/Save200Variants", formSave200)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Report/Rows", reportRows)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Report/Pdf1000", reportPdf)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Report/Preview", reportPreview)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sqlite3_close(g_raw);
  g_shop.close();
  return 0;
}
