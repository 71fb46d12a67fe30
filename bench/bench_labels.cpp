// Labels and scanning on the benchmark business with its codes (2,000 product
// barcodes, 300 variants with barcodes, 3,000 IMEI units in stock), offscreen:
// - Scan/<kind>: resolveScan of a unit's IMEI, a variant's barcode, a product's
//   barcode and a code that names nothing, each beside the same statements on a plain
//   SQLite connection (raw_sqlite);
// - Labels/Pdf1000: a label PDF of 1,000 labels (200 products, five each, a tenth of
//   them under Urdu names) on A4 sheets of 65, from the call to the bytes, with the
//   longest turn of the UI thread meanwhile (its own pass of the right-to-left lines
//   included) and the pages;
// - Labels/CountEdit: on a labels page of 200 rows, one row's count typed until the
//   title and the sticker preview are painted again, with the longest turn of the UI
//   thread meanwhile.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "business/business_gen.h"
#include "business/query_plans.h"
#include "business/raw_replay.h"
#include "business/supplier_gen.h"
#include "business/ui_turns.h"
#include "screen_bench.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/stock/label_pdf.h"
#include "core/stock/scan_resolver.h"
#include "db/tables/products.h"
#include "features/products/label_screen.h"
#include "features/products/label_screen_logic.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

std::unique_ptr<QTemporaryDir> g_labDir;
std::unique_ptr<AppDb> g_labDb;
std::unique_ptr<ProviderContainer> g_labContainer;
bench::BenchBusiness g_labBiz;
sqlite3* g_labRaw = nullptr;

constexpr int kLabelRows = 200;
const char* kUrduNames[] = {"موبائل فون", "ایل ای ڈی ٹی وی", "فریج", "واشنگ مشین", "موٹر سائیکل", "ایئر کنڈیشنر", "لیپ ٹاپ",
                            "صوفہ سیٹ", "سونے کی انگوٹھی", "واٹر ڈسپنسر"};

void labTurn() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

QList<db::Product> firstProducts(int n) {
  return query::queryList<db::ProductsTable>(g_labDb->connection(),
                                             QStringLiteral("SELECT * FROM products WHERE business_id = ? ORDER BY id LIMIT ?"),
                                             g_labBiz.businessId, qint64(n));
}

// ---- scans ----

void scanCase(benchmark::State& state, const QString& code, ScanHitKind expected) {
  ScanResolver resolver(*g_labDb);
  const ScanHit first = resolver.resolveScan(g_labBiz.businessId, code);
  if (first.kind != expected) {
    state.SkipWithError(qPrintable(QStringLiteral("expected %1, got %2").arg(scanHitKindName(expected), first.toString())));
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(resolver.resolveScan(g_labBiz.businessId, code));
}

void scanRaw(benchmark::State& state, const QString& code) {
  bench::printQueryPlans(g_labDb->connection().handle(), g_labRaw,
                         [&] { ScanResolver(*g_labDb).resolveScan(g_labBiz.businessId, code); });
  bench::replayOnRaw(state, g_labDb->connection().handle(), g_labRaw,
                     [&] { benchmark::DoNotOptimize(ScanResolver(*g_labDb).resolveScan(g_labBiz.businessId, code)); });
}

const QString& lotCode() {
  static const QString c = bench::benchLotImei(1777);
  return c;
}
const QString& variantCode() {
  static const QString c = bench::benchVariantBarcode(211);
  return c;
}
const QString& productCode() {
  static const QString c = bench::benchProductBarcode(1499);
  return c;
}
const QString& missCode() {
  static const QString c = QStringLiteral("2999999999994");
  return c;
}

// ---- the label PDF ----

QList<LabelRun> thousandLabels() {
  QList<LabelRow> rows;
  int i = 0;
  for (db::Product p : firstProducts(kLabelRows)) {
    // A tenth of the products go under Urdu names.
    if (i % 10 == 0) p = p.copyWith({.name = QString::fromUtf8(kUrduNames[(i / 10) % 10]) + QStringLiteral(" %1").arg(i)});
    rows.append(LabelRow{p, std::nullopt, QStringLiteral("5"), std::nullopt});
    ++i;
  }
  return labelRunsOf(rows, effectiveLabelSpec(LabelSpec{}));
}

// Builds the PDF through the event loop, timing each turn of the UI thread (the call
// itself, which runs the task up to its first wait, counts as one).
LabelPdfResult buildTimed(const QList<LabelRun>& runs, bench::TurnTimer* turns) {
  bool done = false;
  std::optional<LabelPdfResult> result;
  auto wrapper = [](QList<LabelRun> r, std::optional<LabelPdfResult>* out, bool* d) -> QCoro::Task<> {
    *out = co_await buildLabelPdfBytes(QStringLiteral("PKR"), std::move(r), QStringLiteral("Bench Traders"), LabelSpec{});
    *d = true;
  };
  turns->start();
  auto task = wrapper(runs, &result, &done);
  turns->stop();
  while (!done) {
    turns->start();
    QApplication::processEvents();
    turns->stop();
  }
  return *result;
}

void labelPdf(benchmark::State& state) {
  const QList<LabelRun> runs = thousandLabels();  // A4, 65 a sheet, bar lines from the saved barcodes
  // The first build of the process loads the Urdu font: measured apart.
  bench::TurnTimer cold, turns;
  QElapsedTimer coldClock;
  coldClock.start();
  buildTimed(runs, &cold);
  const qint64 coldAll = coldClock.nsecsElapsed();
  LabelPdfResult last;
  for (auto _ : state) last = buildTimed(runs, &turns);
  state.counters["labels"] = labelTotalCount(runs);
  state.counters["pages"] = last.pageCount;
  state.counters["kib"] = double(last.bytes.size()) / 1024.0;
  state.counters["ui_turn_worst_ms"] = turns.wallMs();
  state.counters["ui_turn_cpu_worst_ms"] = turns.cpuMs();
  state.counters["cold_ms"] = double(coldAll) / 1e6;
  state.counters["cold_ui_turn_worst_ms"] = cold.wallMs();
  state.counters["cold_ui_turn_cpu_worst_ms"] = cold.cpuMs();
}

// ---- a count typed on a page of 200 rows ----

void countEdit(benchmark::State& state) {
  QList<LabelSheetItem> items;
  for (const db::Product& p : firstProducts(kLabelRows)) items.append(LabelSheetItem{p, 1, std::nullopt});
  auto screen = std::make_unique<LabelsScreen>(*g_labContainer, items);
  screen->resize(1280, 800);
  screen->show();
  while (!screen->loaded()) QApplication::processEvents();
  labTurn();
  const QString key = screen->rows().at(kLabelRows / 2).key();
  auto* box = screen->findChild<QLineEdit*>(QStringLiteral("labelQtyBox-") + key);
  auto* title = screen->findChild<QLabel*>(QStringLiteral("labelCount"));
  if (!box || !title) {
    state.SkipWithError("the count box or the title is missing");
    return;
  }
  bench::TurnTimer turns;
  qint64 worst = 0;
  int n = 2;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    const QString before = title->text();
    const int renders = screen->renderCount();
    turns.start();
    box->setText(QString::number(n++ % 40 + 2));
    turns.stop();
    while (screen->renderCount() == renders) {
      turns.start();
      QApplication::processEvents();
      turns.stop();
    }
    turns.start();
    title->repaint();
    screen->preview()->repaint();
    turns.stop();
    worst = std::max(worst, all.nsecsElapsed());
    if (title->text() == before) {
      state.SkipWithError("the title did not change");
      break;
    }
  }
  state.counters["rows"] = double(screen->rows().size());
  state.counters["worst_ms"] = double(worst) / 1e6;
  state.counters["ui_turn_worst_ms"] = turns.wallMs();
  state.counters["ui_turn_cpu_worst_ms"] = turns.cpuMs();
  screen.reset();
  labTurn();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_labDir = std::make_unique<QTemporaryDir>();
  const QString file = g_labDir->path() + QStringLiteral("/labels.sqlite");
  g_labDb = AppDb::openFile(file, QStringLiteral("labels"));
  bench::BusinessShape shape = bench::BusinessShape::fromEnvironment();
  shape.productBarcodes = 2000;
  shape.barcodeVariants = 300;
  shape.serialLots = 3000;
  QElapsedTimer t;
  t.start();
  g_labBiz = bench::generateBusiness(*g_labDb, shape);
  std::fprintf(stderr, "benchmark business with its codes: %lld rows in %.1f s\n", static_cast<long long>(g_labBiz.rows),
               t.elapsed() / 1000.0);
  if (sqlite3_open_v2(QFile::encodeName(g_labDb->path()).constData(), &g_labRaw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
  g_labContainer = bench::shopkeeperContainer(*g_labDb, g_labBiz.businessId);

  const struct {
    const char* name;
    const QString& (*code)();
    ScanHitKind kind;
  } scans[] = {{"Unit", lotCode, ScanHitKind::unit},
               {"Variant", variantCode, ScanHitKind::variant},
               {"Product", productCode, ScanHitKind::product},
               {"Miss", missCode, ScanHitKind::none}};
  for (const auto& s : scans) {
    const QString code = s.code();
    const ScanHitKind kind = s.kind;
    benchmark::RegisterBenchmark((std::string("Scan/") + s.name).c_str(),
                                 [code, kind](benchmark::State& st) { scanCase(st, code, kind); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("Scan/") + s.name + "_raw_sqlite").c_str(),
                                 [code](benchmark::State& st) { scanRaw(st, code); })
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("Labels/Pdf1000", labelPdf)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Labels/CountEdit", countEdit)->Unit(benchmark::kMillisecond)->Iterations(40);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_labContainer.reset();
  sqlite3_close(g_labRaw);
  g_labDb->close();
  return 0;
}
