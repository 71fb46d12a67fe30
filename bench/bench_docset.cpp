// Document settings on the benchmark business (with one khata of 1,000 entries holding
// its newest entry, so that the statement preview draws it), offscreen:
// - Docset/ToggleStored: a switch of the open statement settings clicked on the page:
//   the change applied, merged into the business settings and stored, until the page is
//   back in the event loop (the longest UI-thread turn by wall clock and by CPU time);
// - Docset/Statement1000Preview: from a change to the new picture of page 1 (the 400 ms
//   pause included, read and drawn off the UI thread), the event loop turning meanwhile;
// - Docset/StampPreview: the stamp maker's picture of a design never drawn before.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <cstdio>

#include "business/ui_turns.h"
#include "core/db/app_db.h"
#include "core/pdf/pdf_stamps.h"
#include "features/settings/doc_settings_editor.h"
#include "features/settings/doc_settings_screen.h"
#include "features/settings/doc_settings_widgets.h"
#include "screen_bench.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

bench::ScreenBenchShop g_shop;

// A customer whose khata has 1,000 entries, the last one the business's newest.
void addBigKhata() {
  auto& c = g_shop.db->connection();
  const QString biz = g_shop.biz.businessId;
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) "
                       "VALUES ('bench-p1', ?, 'customer', 'Green Valley Store', 0, 0)"),
        biz);
  c.run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, khata_no, status, created_at, updated_at) "
                       "VALUES ('bench-k1', ?, 'bench-p1', 9001, 'active', 0, 0)"),
        biz);
  const qint64 last = g_shop.biz.asOf.toSecsSinceEpoch() + 3600;
  c.exec(QStringLiteral("BEGIN"));
  for (int i = 0; i < 1000; ++i)
    c.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, created_at, updated_at) "
                         "VALUES (?, ?, 'bench-k1', ?, ?, ?, ?, 0, 0)"),
          QStringLiteral("bench-e%1").arg(i, 4, 10, QLatin1Char('0')), biz,
          i % 3 == 2 ? QStringLiteral("received") : QStringLiteral("gave"), qint64(10000 + i), last - qint64(999 - i) * 3600,
          i % 3 == 2 ? QString() : QStringLiteral("Item %1").arg(i));
  c.exec(QStringLiteral("COMMIT"));
  g_shop.db->announce({QStringLiteral("parties"), QStringLiteral("khatas"), QStringLiteral("entries")});
}

void toggleStored(benchmark::State& state) {
  DocSettingsPage page(*g_shop.container, QStringLiteral("statement_khata"));
  page.editor()->setRenderer({});
  page.resize(1280, 800);
  page.show();
  bench::settleReads();
  auto* sw = qobject_cast<QAbstractButton*>(page.toggle(QStringLiteral("sum_show_paid")));
  if (!sw) {
    state.SkipWithError("no switch");
    return;
  }
  bench::TurnTimer turns;
  for (auto _ : state) {
    turns.start();
    sw->click();
    turns.stop();
    turns.start();
    QApplication::processEvents();
    turns.stop();
  }
  bench::putTurns(state, turns);
}

void statementPreview(benchmark::State& state) {
  DocSettingsEditor editor(*g_shop.container, QStringLiteral("statement_khata"));
  bench::TurnTimer turns;
  bool on = false;
  qint64 kib = 0;
  for (auto _ : state) {
    const int before = editor.previewGeneration();
    on = !on;
    editor.update(editor.config().copyWith([on](pdf::PdfDocConfig& c) { c.colNote = on; }));
    bench::turnUntil([&] { return editor.previewGeneration() > before && !editor.previewBusy() && !editor.previewPending(); }, &turns);
    if (editor.previewPng().isEmpty()) state.SkipWithError("no picture");
    kib = editor.previewPng().size() / 1024;
  }
  state.counters["png_kib"] = double(kib);
  bench::putTurns(state, turns);
}

// A stamp never drawn before (each round another name), at the preview's scale.
void stampPreview(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    pdf::StampDesign s;
    s.design = n % 2 ? QStringLiteral("rect") : QStringLiteral("circle");
    s.businessName = QStringLiteral("Green Valley Store %1").arg(n++);
    s.proprietor = QStringLiteral("Imran Ali");
    s.phone = QStringLiteral("0300-1234567");
    benchmark::DoNotOptimize(pdf::renderStampPng(s, 3.0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("docset"));
  addBigKhata();
  bench::settleReads();
  benchmark::RegisterBenchmark("Docset/ToggleStored", toggleStored)->Unit(benchmark::kMillisecond)->Iterations(50);
  benchmark::RegisterBenchmark("Docset/Statement1000Preview", statementPreview)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Docset/StampPreview", stampPreview)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_shop.close();
  return 0;
}
