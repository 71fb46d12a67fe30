// Documents: a 1,000-entry khata statement read from SQLite and built as PDF, its first
// page as PNG, and a 10,000-row khata list as PDF and as a workbook. The SQLite read of
// the same entries is the baseline the statement build is compared with.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/pdf/pdf_exports.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_khata_docs.h"
#include "core/pdf/pdf_png.h"
#include "core/pdf/pdf_records.h"
#include "core/util/local_zone.h"

using namespace qirvane;
using namespace qirvane::pdf;

namespace {

// Made by seed() and freed by hand in main(), so that its removal from disk can be placed after
// the database has closed.
QTemporaryDir* g_dir = nullptr;
std::unique_ptr<AppDb> g_db;

// Every benchmark that reads the khata calls this before its timed loop. The first call creates
// the database and later calls return at once, so they all read the same 1,000 entries in whatever
// order or selection they run.
void seed() {
  if (g_db) return;
  g_dir = new QTemporaryDir;
  g_db = AppDb::openFile(g_dir->filePath(QStringLiteral("bench.sqlite")), QStringLiteral("bench"));
  auto& c = g_db->connection();
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1','b','customer','Green Valley Store',0,0)"));
  c.run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, khata_no, status, created_at, updated_at) VALUES ('k1','b','p1',7,'active',0,0)"));
  const qint64 t0 = QDateTime(QDate(2025, 1, 1), QTime(10, 0)).toSecsSinceEpoch();
  // One transaction around the inserts. Without it SQLite would commit each of the 1,000 rows on
  // its own.
  c.exec(QStringLiteral("BEGIN"));
  // Every third entry is a payment: i = 2, 5, ... 998 gives 333 "received" rows without a note and
  // leaves 667 "gave" rows with one. Amounts run from 10000 to 10999 paisa and dates step by an
  // hour, so no two entries share a date and the order is fixed.
  for (int i = 0; i < 1000; ++i)
    c.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, created_at, updated_at) "
                         "VALUES (?, 'b', 'k1', ?, ?, ?, ?, 0, 0)"),
          QStringLiteral("e%1").arg(i, 4, 10, QLatin1Char('0')), i % 3 == 2 ? QStringLiteral("received") : QStringLiteral("gave"),
          qint64(10000 + i), t0 + i * 3600, i % 3 == 2 ? QString() : QStringLiteral("Item %1").arg(i));
  c.exec(QStringLiteral("COMMIT"));
}

DocEnv env() {
  DocEnv e;
  PdfBusinessInfo b;
  b.name = QStringLiteral("Green Valley Store");
  b.phonesJson = QStringLiteral("[\"0300-1234567\"]");
  // The full chrome: a logo in the header, the promotional footer with its logo and QR code.
  b.logo = QImage(256, 256, QImage::Format_RGB32);
  // A QImage made from a size alone has uninitialised pixels, so the fill is what gives the logo
  // defined content.
  b.logo.fill(QColor(0xE1, 0x1D, 0x48));
  e.chrome.business = b;
  e.chrome.footer.enabled = true;
  e.chrome.footer.title = QStringLiteral("Qirvane");
  e.chrome.footer.tagline = QStringLiteral("Digital Khata for your business");
  e.chrome.footer.website = QStringLiteral("qirvane.app");
  e.chrome.footer.showQr = true;
  e.chrome.footer.qrData = QStringLiteral("https://qirvane.app/install");
  e.chrome.footer.logo = builtInLogo();
  // A fixed time, later than all seeded entries, keeps the document the same from run to run. The
  // chrome gets the same value, so header and body cannot disagree.
  e.now = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
  e.chrome.now = e.now;
  return e;
}

void BM_RawSqliteRead1000(benchmark::State& state) {
  seed();
  for (auto _ : state) {
    // Prepared inside the loop, so the baseline pays for obtaining the statement as well as for
    // stepping it.
    auto s = g_db->connection().prepare(QStringLiteral(
        "SELECT id, khata_id, type, amount_paisa, entry_date, note, payment_type, settlement FROM entries WHERE khata_id = 'k1' "
        "AND deleted_at IS NULL ORDER BY entry_date, client_created_at, id"));
    // Amounts and note lengths go into one sum, which forces both columns to be fetched for each
    // row and gives the optimiser a result it must keep.
    qint64 sum = 0;
    while (s->step()) sum += s->i64(3) + s->text(5).size();
    benchmark::DoNotOptimize(sum);
  }
}

// Each pass reads the khata and the party again and then builds the PDF, so the time covers the
// whole path from database to bytes. The party is dereferenced unchecked and depends on seed()
// having inserted 'p1'.
void BM_Statement1000Pdf(benchmark::State& state) {
  seed();
  const DocEnv e = env();
  QByteArray bytes;
  for (auto _ : state) {
    const KhataDocData d = loadKhataDocData(g_db->connection(), QStringLiteral("k1"), e.now);
    const auto party = loadDocParty(g_db->connection(), QStringLiteral("p1"));
    bytes = buildStatementPdfBytes(e, d, *party);
    benchmark::DoNotOptimize(bytes.size());
  }
  state.counters["pages"] = pdfPageCount(bytes);
  state.counters["kb"] = bytes.size() / 1024.0;
}

// The PDF is built once before the loop, which leaves the rasterising of its first page as the
// only timed work.
void BM_Statement1000FirstPng(benchmark::State& state) {
  seed();
  const DocEnv e = env();
  const KhataDocData d = loadKhataDocData(g_db->connection(), QStringLiteral("k1"), e.now);
  const QByteArray bytes = buildStatementPdfBytes(e, d, *loadDocParty(g_db->connection(), QStringLiteral("p1")));
  for (auto _ : state) {
    const QByteArray png = rasterFirstPageWhitePng(bytes, 150);
    benchmark::DoNotOptimize(png.size());
  }
}

TableReport khataList(int n) {
  TableReport t;
  t.headings = {"Khata", "Customer name", "Item / product", "Guarantor name", "Total", "Paid", "Remaining"};
  // Zero-based columns: 4, 5 and 6 are Total, Paid and Remaining. Changing the headings means
  // changing these too.
  t.rightAligned = {4, 5, 6};
  t.title = QStringLiteral("Khatas");
  // Each row balances: for i = 5, 6000005 paisa in total less 2000000 paid leaves 4000005.
  for (int i = 0; i < n; ++i)
    t.rows << QStringList{QString::number(100 + i), QStringLiteral("Customer %1").arg(i), QStringLiteral("LED 32 inch"), QString(),
                          formatPaisaAscii(6000000 + i), formatPaisaAscii(2000000), formatPaisaAscii(4000000 + i)};
  return t;
}

void BM_KhataList10000Pdf(benchmark::State& state) {
  const TableReport t = khataList(10000);
  const DocEnv e = env();
  QByteArray bytes;
  for (auto _ : state) {
    bytes = buildTablePdfBytes(e.chrome, t);
    benchmark::DoNotOptimize(bytes.size());
  }
  state.counters["pages"] = pdfPageCount(bytes);
}

void BM_KhataList10000Xlsx(benchmark::State& state) {
  const TableReport t = khataList(10000);
  QList<SheetCell> header;
  for (const auto& h : t.headings) header << SheetCell::t(h);
  QList<QList<SheetCell>> rows;
  // The workbook gets real numbers in rupees where the report holds formatted text. Row 250 has
  // 6000250 paisa in the report and 60000 + 2.5 = 60002.5 here. The cells are built before the
  // loop, so encoding alone is timed.
  for (int i = 0; i < t.rows.size(); ++i)
    rows << QList<SheetCell>{SheetCell::t(t.rows[i][0]), SheetCell::t(t.rows[i][1]), SheetCell::t(t.rows[i][2]), SheetCell::t({}),
                             SheetCell::n(60000 + i / 100.0), SheetCell::n(20000), SheetCell::n(40000 + i / 100.0)};
  QByteArray bytes;
  for (auto _ : state) {
    bytes = encodeXlsx(header, rows, QStringLiteral("Khatas"), 12);
    benchmark::DoNotOptimize(bytes.size());
  }
  state.counters["kb"] = bytes.size() / 1024.0;
}

}  // namespace

BENCHMARK(BM_RawSqliteRead1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statement1000Pdf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Statement1000FirstPng)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_KhataList10000Pdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_KhataList10000Xlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The database must close before its directory goes, because deleting the QTemporaryDir removes
  // the files in it. If a filter left out every benchmark that seeds, both pointers are null and
  // these two lines do nothing.
  g_db.reset();
  delete g_dir;
  return 0;
}
