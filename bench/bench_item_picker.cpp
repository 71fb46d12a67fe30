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
//   Picker/QuickAddRead_raw_sqlite, the same statements on a plain connection;
// - StockIn/ScanToStrip: a product's barcode answered on the open stock-in bill (the
//   code resolved, the line added) until the scanner's strip of chips and the bill are
//   painted again, the strip growing to 50 products and starting over;
// - StockIn/LoadBill50: a stored bill of 50 lines, each with two captured pieces in
//   stock, opened for editing until its lines are on the page and painted;
// - StockIn/SaveBill50Split3: a new bill of 50 lines from a supplier, paid over three
//   wallets, written as its one action; beside it StockIn/SaveBill50Split3_raw_sqlite,
//   the statements that write runs (captured from one save, fresh ids each time) on a
//   plain connection in one transaction with the same durability (WAL, synchronous FULL).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "business/business_gen.h"
#include "business/catalogue_gen.h"
#include "business/query_plans.h"
#include "bench_await.h"
#include "business/raw_replay.h"
#include "business/supplier_gen.h"
#include "business/ui_turns.h"
#include "raw_sqlite.h"
#include "screen_bench.h"
#include "core/db/app_db.h"
#include "core/db/queries/product_queries.h"
#include "core/db/query.h"
#include "core/providers/provider_container.h"
#include "core/db/queries/phase5_queries.h"
#include "core/repos/wallet_repo.h"
#include "core/repos/money_providers.h"
#include "core/util/uuid.h"
#include "db/tables/product_folders.h"
#include "db/tables/products.h"
#include "features/common/stock/product_folder_section.h"
#include "features/common/stock/stock_in_bill.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/stock/stock_in_screen.h"
#include "features/suppliers/purchase_editor_logic.h"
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

// ---- the stock-in bill ----

constexpr int kBillLines = 50;
QList<db::Product> g_billProducts;  // 50 catalogue products without variants
QList<db::Product> g_pieceProducts; // 50 others, whose pieces are kept one by one
QString g_supplierId;
QString g_storedBillId;             // the bill with captured pieces, for the load
QList<QByteArray> g_saveStatements;

void settle() { quiet(); }

PaymentSplit threeWallets() {
  WalletRepo& wallets = g_shop.container->read(walletRepoProvider);
  return PaymentSplit{{PaymentLeg{std::nullopt, 5000000}, PaymentLeg{wallets.getWallet(QStringLiteral("wallet-bank")), 3000000},
                       PaymentLeg{wallets.getWallet(QStringLiteral("wallet-easypaisa")), 2000000}}};
}

// A new bill of the 50 products from the supplier, paid Rs 100,000 over three wallets;
// with `pieces`, each line brings two captured pieces (codes from `serial`).
std::unique_ptr<StockInBill> fiftyLineBill(bool pieces, int serial) {
  StockInArgs args;
  args.supplierId = g_supplierId;
  auto bill = std::make_unique<StockInBill>(*g_shop.container, args);
  bill->seedSupplier();
  for (int i = 0; i < kBillLines; ++i) {
    auto line = std::make_shared<StockInLine>(pieces ? g_pieceProducts[i] : g_billProducts[i]);
    line->setBase(pieces ? 2 : 3 + i % 5);
    line->rateText = QString::number(200 + 10 * i);
    if (pieces)
      for (int u = 0; u < 2; ++u) {
        CapturedUnit unit;
        unit.code = QStringLiteral("35%1%2%3").arg(serial, 6, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0')).arg(u, 4, 10, QLatin1Char('0'));
        line->units.append(unit);
      }
    bill->lines.append(line);
  }
  bill->paid = QStringLiteral("100000");
  bill->split = threeWallets();
  return bill;
}

bool saveBill(StockInBill& bill) {
  if (bill.check() != StockInBill::Check::ok) return false;
  return bill.write(QStringLiteral("owner"), true) == StockInBill::Outcome::saved;
}

void saveFifty(benchmark::State& state) {
  static int serial = 100;
  qint64 worst = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto bill = fiftyLineBill(false, serial++);
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    if (!saveBill(*bill)) {
      state.SkipWithError("the bill was refused");
      break;
    }
    worst = std::max(worst, t.nsecsElapsed());
  }
  state.counters["worst_ms"] = double(worst) / 1e6;
  settle();
}

void saveFiftyRaw(benchmark::State& state) {
  benchutil::RawReplay raw(g_shop.db->path(), g_saveStatements);
  for (auto _ : state) raw.write();
  state.counters["statements"] = double(raw.texts.size());
}

void loadFifty(benchmark::State& state) {
  bench::TurnTimer turns;
  qint64 worst = 0;
  int lines = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    StockInArgs args;
    args.pid = g_storedBillId;
    turns.start();
    auto screen = std::make_unique<StockInScreen>(*g_shop.container, args);
    screen->resize(1280, 800);
    screen->show();
    turns.stop();
    turnUntil([&] { return screen->view() == StockInScreen::View::bill && screen->bill().loaded; }, &turns);
    turns.start();
    screen->renderNow();
    screen->repaint();
    turns.stop();
    worst = std::max(worst, all.nsecsElapsed());
    lines = int(screen->bill().lines.size());
    state.PauseTiming();
    screen.reset();
    settle();
    state.ResumeTiming();
  }
  state.counters["lines"] = lines;
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

void scanToStrip(benchmark::State& state) {
  bench::TurnTimer ignored, turns;
  std::unique_ptr<StockInScreen> screen;
  std::unique_ptr<QWidget> scanner;
  QScrollArea* strip = nullptr;
  const auto fresh = [&] {
    strip = nullptr;
    scanner.reset();
    screen = std::make_unique<StockInScreen>(*g_shop.container, StockInArgs{.bazaar = true});
    screen->resize(1280, 800);
    screen->show();
    turnUntil([&] { return screen->view() == StockInScreen::View::bill; }, &ignored);
    settle();
    scanner = std::make_unique<QWidget>();
    scanner->resize(1280, 120);
    strip = qobject_cast<QScrollArea*>(screen->scanStripWidget(scanner.get()));
    strip->setGeometry(0, 0, 1280, 44);
    scanner->show();
    settle();
  };
  fresh();
  int n = 0, chipsMost = 0;
  qint64 worst = 0, answerSum = 0, layoutSum = 0, paintSum = 0;
  for (auto _ : state) {
    if (n > 0 && n % kBillLines == 0) {
      state.PauseTiming();
      fresh();
      state.ResumeTiming();
    }
    const QString code = bench::benchProductBarcode(n++ % kBillLines);
    QElapsedTimer all;
    all.start();
    turns.start();
    const ScanAck ack = benchutil::run(StockInScreen::scanAnswer(screen.get(), scanner.get(), std::nullopt, g_shop.biz.businessId, code));
    turns.stop();
    const qint64 answered = all.nsecsElapsed();
    answerSum += answered;
    if (!ack.hit) {
      state.SkipWithError("a barcode was not found");
      break;
    }
    // The strip's chips are rebuilt at once; the old ones go, the bill lays out, and the
    // strip scrolls to its newest chip on the next turns.
    for (int i = 0; i < 3; ++i) {
      turns.start();
      QApplication::processEvents();
      turns.stop();
    }
    // What the application's event loop does on its own: the replaced widgets go.
    turns.start();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    turns.stop();
    const qint64 laidOut = all.nsecsElapsed();
    layoutSum += laidOut - answered;
    turns.start();
    strip->viewport()->repaint();
    screen->repaint();
    turns.stop();
    paintSum += all.nsecsElapsed() - laidOut;
    worst = std::max(worst, all.nsecsElapsed());
    chipsMost = std::max(chipsMost, int(strip->widget()->findChildren<QWidget*>(QStringLiteral("siScanChip")).size()));
  }
  state.counters["chips_most"] = chipsMost;
  // Where the time goes: the answer (the code resolved, the line added, the strip's chips
  // rebuilt), the bill laid out again on the next turns, the painting.
  state.counters["answer_mean_ms"] = double(answerSum) / std::max(1, n) / 1e6;
  state.counters["layout_mean_ms"] = double(layoutSum) / std::max(1, n) / 1e6;
  state.counters["paint_mean_ms"] = double(paintSum) / std::max(1, n) / 1e6;
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
  strip = nullptr;
  scanner.reset();
  screen.reset();
  settle();
}

void prepareBills() {
  const QString biz = g_shop.biz.businessId;
  g_supplierId = bench::benchSupplierOfRank(*g_shop.db, biz, 0);
  const QString plain = QStringLiteral("SELECT * FROM products WHERE business_id = ? AND deleted_at IS NULL AND id NOT IN "
                                       "(SELECT product_id FROM product_variants WHERE deleted_at IS NULL) ORDER BY id LIMIT ? OFFSET ?");
  g_billProducts = query::queryList<db::ProductsTable>(g_shop.db->connection(), plain, biz, kBillLines, 0);
  QStringList tracked;
  for (const auto& p : query::queryList<db::ProductsTable>(g_shop.db->connection(), plain, biz, kBillLines, kBillLines)) tracked << p.id();
  g_shop.db->connection().run(QStringLiteral("UPDATE products SET track_units = 1 WHERE id IN ('%1')").arg(tracked.join(QStringLiteral("','"))));
  g_pieceProducts = query::queryList<db::ProductsTable>(g_shop.db->connection(), plain, biz, kBillLines, kBillLines);
  g_shop.db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
  StockInHooks& hooks = g_shop.container->read(stockInHooksProvider);
  hooks.unitsFromLots = purchaseEditorUnitsFromLots;
  // The stored bill the load opens: 50 lines, two pieces each.
  const auto stored = fiftyLineBill(true, 1);
  if (!saveBill(*stored)) {
    std::fprintf(stderr, "the stored bill was refused\n");
    std::abort();
  }
  g_storedBillId = query::scalar<QString>(g_shop.db->connection(),
                                          QStringLiteral("SELECT id FROM supplier_purchases WHERE business_id = ? AND deleted_at IS NULL "
                                                         "ORDER BY created_at DESC, rowid DESC LIMIT 1"),
                                          biz);
  std::fprintf(stderr, "stored bill %s: %lld lots\n", qPrintable(g_storedBillId),
               static_cast<long long>(query::scalar<qint64>(
                   g_shop.db->connection(),
                   QStringLiteral("SELECT COUNT(*) FROM stock_lots WHERE purchase_item_id IN (SELECT id FROM purchase_items WHERE purchase_id = ?)"),
                   g_storedBillId)));
  // The statements of one plain save, for the raw side (that bill stays in the book).
  g_saveStatements = bench::captureStatements(g_shop.db->connection().handle(), [] {
    auto bill = fiftyLineBill(false, 2);
    if (!saveBill(*bill)) std::abort();
  });
  if (qEnvironmentVariableIsSet("QIRVANE_BENCH_PRINT"))
    for (const QByteArray& t : g_saveStatements) std::fprintf(stderr, "%s;\n", t.constData());
  settle();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("item_picker"), [](bench::BusinessShape& s) {
    s.catalogueProducts = 10000;
    s.catalogueFolders = 150;
    s.productBarcodes = 2000;
  });
  if (sqlite3_open_v2(QFile::encodeName(g_shop.db->path()).constData(), &g_raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;

  benchmark::RegisterBenchmark("Picker/FirstPaint", firstPaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Picker/FolderChange", folderChange)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Picker/Search", search)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Picker/Scroll", scroll)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Picker/QuickAddRead", quickAddRead)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Picker/QuickAddRead_raw_sqlite", quickAddRaw)->Unit(benchmark::kMillisecond);
  prepareBills();
  benchmark::RegisterBenchmark("StockIn/ScanToStrip", scanToStrip)->Unit(benchmark::kMillisecond)->Iterations(100);
  benchmark::RegisterBenchmark("StockIn/LoadBill50", loadFifty)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("StockIn/SaveBill50Split3", saveFifty)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("StockIn/SaveBill50Split3_raw_sqlite", saveFiftyRaw)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sqlite3_close(g_raw);
  g_shop.close();
  return 0;
}
