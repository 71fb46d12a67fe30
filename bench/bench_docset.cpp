// Document settings: one switch stored on the UI thread (read, merge, write of the
// settings), the live preview of a 1,000-entry khata statement from the change to the
// picture (read and drawn off the UI thread), and the stamp maker's picture.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include "bench_await.h"
#include "core/db/app_db.h"
#include "core/pdf/pdf_stamps.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "features/settings/doc_settings_editor.h"

using namespace qirvane;

namespace {

const char* const kBiz = "0190ab12-0000-7000-8000-0000000000d5";
QTemporaryDir* g_dir = nullptr;
std::unique_ptr<AppDb> g_db;
std::unique_ptr<ProviderContainer> g_container;

void seed() {
  if (g_db) return;
  g_dir = new QTemporaryDir;
  g_db = AppDb::openFile(g_dir->filePath(QStringLiteral("docset.sqlite")), QStringLiteral("docset"));
  g_container = std::make_unique<ProviderContainer>(
      std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(g_db.get(), [](AppDb*) {}))});
  auto& c = g_db->connection();
  c.run(QStringLiteral("INSERT INTO businesses (id, name, owner_id, currency, settings_json, created_at, updated_at) "
                       "VALUES (?, 'Green Valley Store', 'owner-1', 'PKR', '{\"stamp\":{\"design\":\"rect\",\"business_name\":\"GV\"}}', 0, 0)"),
        QString::fromLatin1(kBiz));
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1',?,'customer','Green Valley Store',0,0)"),
        QString::fromLatin1(kBiz));
  c.run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, khata_no, status, created_at, updated_at) VALUES ('k1',?,'p1',7,'active',0,0)"),
        QString::fromLatin1(kBiz));
  const qint64 t0 = QDateTime(QDate(2025, 1, 1), QTime(10, 0)).toSecsSinceEpoch();
  c.exec(QStringLiteral("BEGIN"));
  for (int i = 0; i < 1000; ++i)
    c.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, created_at, updated_at) "
                         "VALUES (?, ?, 'k1', ?, ?, ?, ?, 0, 0)"),
          QStringLiteral("e%1").arg(i, 4, 10, QLatin1Char('0')), QString::fromLatin1(kBiz),
          i % 3 == 2 ? QStringLiteral("received") : QStringLiteral("gave"), qint64(10000 + i), t0 + i * 3600,
          i % 3 == 2 ? QString() : QStringLiteral("Item %1").arg(i));
  c.exec(QStringLiteral("COMMIT"));
  g_container->read(activeBusinessIdProvider).setBusiness(QString::fromLatin1(kBiz));
}

// The UI thread's share of a switch: the change applied and stored, back to the loop.
void BM_ToggleStores(benchmark::State& state) {
  seed();
  DocSettingsEditor editor(*g_container, QStringLiteral("statement_khata"));
  editor.setRenderer({});
  bool on = false;
  for (auto _ : state) {
    on = !on;
    editor.update(editor.config().copyWith([on](pdf::PdfDocConfig& c) { c.colNote = on; }));
  }
}

// From the change to the picture of page 1 at 110 dpi (the 400 ms pause not counted).
void BM_Statement1000Preview(benchmark::State& state) {
  seed();
  for (auto _ : state) {
    const pdf::PreviewResult r = benchutil::run(renderDocPreview(g_container.get(), QStringLiteral("statement_khata"),
                                                                 pdf::PdfDocConfig::defaultsFor(QStringLiteral("statement_khata")), 110, false));
    if (r.png.isEmpty()) state.SkipWithError("no picture");
  }
}

// A stamp never drawn before (each round another name), at the preview's scale.
void BM_StampPreview(benchmark::State& state) {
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

BENCHMARK(BM_ToggleStores)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_Statement1000Preview)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StampPreview)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_container.reset();
  g_db.reset();
  delete g_dir;
  return 0;
}
