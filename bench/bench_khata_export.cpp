// The khata list PDF of a shop of 22,000 khatas (the benchmark business with its khatas
// and customers brought to that many), offscreen:
// - ListPdf: "Export" pressed on the board's export sheet until the made PDF is offered,
//   with the longest turn of the UI thread meanwhile (by the wall clock and by its own CPU
//   time): the list is read on a read connection's thread and the pages drawn on a worker;
// - ListPreview: "Preview" of the PDF until page 1 is shown as a picture, with the longest
//   turn of the UI thread meanwhile: the pages are drawn and page 1 turned into a picture
//   on a worker;
// - ListReadInOneTurn: the same read of the list done at once on the UI connection, which
//   is what one UI turn held before the read moved off it.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "business/business_gen.h"
#include "business/ui_turns.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/util/async.h"
#include "core/util/local_zone.h"
#include "features/common/account/control_seams.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/kit/paper_zoom.h"
#include "features/khatas/khata_export_sheet.h"
#include "features/khatas/khatas_screen.h"
#include "paper_pages.h"

using namespace qirvane;

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<AppDb> g_db;
std::unique_ptr<ProviderContainer> g_container;
bench::BenchBusiness g_biz;

struct Board {
  Board() {
    window.resize(1280, 800);
    auto* l = new QVBoxLayout(&window);
    KhatasScreenArgs args;
    args.standalone = true;
    board = new KhatasScreen(*g_container, args, &window);
    l->addWidget(board);
    window.show();
    while (!board->hasResult() || !board->summary()) QApplication::processEvents();
  }
  QWidget window;
  KhatasScreen* board = nullptr;
};

DocReadyDialog* offered() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<DocReadyDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

QCoro::Task<> exportOnce(KhataExportSheet* sheet, bool* done) {
  auto exporting = sheet->exportNow();
  co_await exporting;
  *done = true;
}

void listPdf(benchmark::State& state) {
  Board b;
  bench::TurnTimer turns;
  qint64 rows = 0;
  for (auto _ : state) {
    KhataExportSheet sheet(b.board);
    sheet.show();
    QApplication::processEvents();
    bool done = false, seen = false;
    turns.start();
    auto task = exportOnce(&sheet, &done);
    turns.stop();
    bench::turnUntil(
        [&] {
          if (DocReadyDialog* d = offered()) {
            seen = true;
            d->reject();
          }
          return done;
        },
        &turns);
    if (!seen) state.SkipWithError("the PDF was not offered");
    rows = b.board->summary() ? b.board->summary()->khataCount : 0;
  }
  bench::putTurns(state, turns);
  state.counters["khatas"] = double(rows);
}

QCoro::Task<> previewOnce(KhatasScreen* board, bool* done) {
  auto previewing = showKhataExportPreview(board, board);
  co_await previewing;
  *done = true;
}

void listPreview(benchmark::State& state) {
  Board b;
  bench::TurnTimer turns;
  for (auto _ : state) {
    bool done = false;
    turns.start();
    auto task = previewOnce(b.board, &done);
    turns.stop();
    if (!bench::closePagesUntil(b.window, done, &turns)) state.SkipWithError("page 1 was not shown");
  }
  bench::putTurns(state, turns);
}

void listReadInOneTurn(benchmark::State& state) {
  Board b;
  int items = 0;
  for (auto _ : state) {
    const auto built = b.board->buildExport();
    items = built ? built->items : 0;
    benchmark::DoNotOptimize(items);
  }
  state.counters["khatas"] = items;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_dir = std::make_unique<QTemporaryDir>();
  const QString file = g_dir->path() + QStringLiteral("/export.sqlite");
  g_db = AppDb::openFile(file, QStringLiteral("export"));
  bench::BusinessShape shape = bench::BusinessShape::fromEnvironment();
  shape.khatas = std::max(shape.khatas, 22000);
  shape.parties = std::max(shape.parties, 11000);
  QElapsedTimer t;
  t.start();
  g_biz = bench::generateBusiness(*g_db, shape);
  std::fprintf(stderr, "benchmark business: %lld rows in %.1f s\n", static_cast<long long>(g_biz.rows), t.elapsed() / 1000.0);
  g_container = std::make_unique<ProviderContainer>(
      std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(g_db.get(), [](AppDb*) {}))});
  setLastKnownUserId(QStringLiteral("owner"));
  g_container->read(appModeProvider).set(QStringLiteral("shopkeeper"));
  g_container->read(activeBusinessIdProvider).setBusiness(g_biz.businessId);
  // The owner's documents need no approval.
  g_container->read(docGenGateSeamProvider).gate = [](AppDb&, QString, QString, QString, QString,
                                                      QString) -> QCoro::Task<DocGenGate> { co_return DocGenGate::allow; };

  benchmark::RegisterBenchmark("KhataExport/ListPdf", listPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("KhataExport/ListPreview", listPreview)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("KhataExport/ListReadInOneTurn", listReadInOneTurn)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_container.reset();
  g_db->close();
  return 0;
}
