// Photos, backups and import on the benchmark business, offscreen:
// - Backup/Collect: the owner's backup document collected (off the UI thread), with the
//   longest UI-thread turn meanwhile;
// - Backup/Restore: that document restored over the same data in one transaction (the
//   app shows a modal progress meanwhile), with the longest turn;
// - Photo/CachedThumb: a cached photo's thumbnail asked for and decoded, as a list row
//   does in the frame it is drawn in;
// - Import/Csv10000 and Import/Xlsx10000: a 10,000-row customer file read off the UI
//   thread, with the longest turn;
// - Import/Customers1000: 1,000 customers imported through the importer; beside it
//   Import/Customers1000_raw_sqlite, the statements it ran replayed on a plain
//   connection to the same database.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "bench_await.h"
#include "business/business_gen.h"
#include "business/raw_replay.h"
#include "business/ui_turns.h"
#include "core/backup/backup_format.h"
#include "core/backup/backup_service.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/import/customer_import.h"
#include "core/import/import_reading.h"
#include "core/media/upload_service.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/party_repo.h"
#include "core/util/local_zone.h"

using namespace qirvane;
using importing::parseCsvRows;
using importing::parseXlsxRows;
using importing::RowGrid;

namespace {

// The benchmarks here share one temporary directory and one generated business, both set up by
// main(). The directory holds the live database, the pristine copy, the import copy, the workbook
// and the staged photo. It is declared first so that it outlives the database object and removes
// the files last.
std::unique_ptr<QTemporaryDir> g_mediaDir;
std::unique_ptr<AppDb> g_mediaDb;
bench::BenchBusiness g_mediaBiz;
const QString kMediaOwner = QStringLiteral("owner");

// Runs a task to its end, timing every turn of the UI thread meanwhile.
template <typename T>
T mediaRunTimed(QCoro::Task<T> task, bench::TurnTimer* turns) {
  std::optional<T> out;
  bool done = false;
  // The lambda captures nothing and takes all it needs as parameters, because a coroutine keeps
  // its parameters in its own frame but not the captures of its lambda. The two pointers lead to
  // locals of this function, so the wait below must last until the task is through. The flag is
  // set after the value, so done means the result is there to be moved out.
  auto wrapper = [](QCoro::Task<T> t, std::optional<T>* o, bool* d) -> QCoro::Task<> {
    *o = co_await t;
    *d = true;
  };
  auto w = wrapper(std::move(task), &out, &done);
  bench::turnUntil([&] { return done; }, turns);
  return std::move(*out);
}

void backupCollect(benchmark::State& state) {
  bench::TurnTimer turns;
  qint64 rows = 0;
  for (auto _ : state) {
    backup::BackupService service(*g_mediaDb, nullptr);
    const backup::Json doc = mediaRunTimed(service.collectServer(kMediaOwner), &turns);
    rows = 0;
    // A document without counts gives an empty object and so 0 rows. The object is kept in a
    // variable so that it lives as long as the loop over its items.
    const backup::Json counts = doc.value("counts", backup::Json::object());
    for (const auto& [name, count] : counts.items()) rows += count.get<qint64>();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = double(rows);
  bench::putTurns(state, turns);
}

// The document is collected from the very database it is restored into, once and before the timed
// loop, so the time covers applying it and not making it.
void backupRestore(benchmark::State& state) {
  backup::BackupService collector(*g_mediaDb, nullptr);
  const QByteArray encoded = backup::encodeBackup(benchutil::run(collector.collectServer(kMediaOwner)), false);
  bench::TurnTimer turns;
  for (auto _ : state) {
    state.PauseTiming();
    // Parsed afresh for each pass because applyRestore() is handed the parsed document by move.
    // The pause keeps the parsing out of the measured time.
    backup::ParsedBackup parsed = backup::parseBackupDocument(encoded);
    state.ResumeTiming();
    backup::BackupService service(*g_mediaDb, nullptr);
    benchmark::DoNotOptimize(mediaRunTimed(service.applyRestore(std::move(parsed), kMediaOwner, {}), &turns));
  }
  state.counters["document_mb"] = double(encoded.size()) / 1e6;
  bench::putTurns(state, turns);
}

void photoCachedThumb(benchmark::State& state) {
  UploadService uploads(g_mediaDir->filePath(QStringLiteral("media")), [] { return nullptr; });
  // A picture of 1600 by 1200 at four bytes a pixel is about 7.7 MB in memory. It is saved as JPEG
  // because stage() is given encoded bytes, like those of a photo file.
  QImage picture(1600, 1200, QImage::Format_RGB32);
  picture.fill(QColor(40, 120, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 80);
  const QString key = uploads.stage(g_mediaBiz.businessId, bytes, QStringLiteral("party_photo"));
  // Asked once: the full photo answers and a thumbnail is cut for the next frame.
  uploads.localThumbBytes(key);
  while (!uploads.cachedThumb(key)) QCoreApplication::processEvents();
  for (auto _ : state) {
    // The wait above has already seen the thumbnail in the cache, which is why the optional is
    // dereferenced directly. It holds encoded bytes, so the decoding belongs to what a drawn row
    // costs and is timed too.
    const std::optional<QByteArray> thumb = uploads.peekImage(key, true);
    QImage shown;
    shown.loadFromData(*thumb);
    benchmark::DoNotOptimize(shown.width());
  }
}

// Row 100 becomes "Customer 100", phone 03001000100, "House 100, Street 3" (100 % 97) and "Block
// 9" (100 % 13). The phone differs for every row, so no two rows are the same customer by number.
// The address is quoted because it contains a comma, which would otherwise split it into two
// columns.
QString mediaCsvText(int rows) {
  QString text = QStringLiteral("Full Name,Phone,Email,Address,Profession,Area\n");
  for (int i = 0; i < rows; ++i)
    text += QStringLiteral("Customer %1,0300%2,c%1@shop.test,\"House %1, Street %3\",Trader,Block %4\n")
                .arg(i)
                .arg(1000000 + i, 7, 10, QLatin1Char('0'))
                .arg(i % 97)
                .arg(i % 13);
  return text;
}

// Writes the same columns and values as mediaCsvText(), so the two readers get the same customers.
// The finished file is returned as bytes, which leaves the disk read outside the timed parsing.
QByteArray mediaWorkbook(int rows) {
  const QString path = g_mediaDir->filePath(QStringLiteral("customers.xlsx"));
  lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  const char* headers[] = {"Full Name", "Phone", "Email", "Address", "Profession", "Area"};
  for (int c = 0; c < 6; ++c) worksheet_write_string(sheet, 0, lxw_col_t(c), headers[c], nullptr);
  for (int r = 0; r < rows; ++r) {
    const QByteArray name = QStringLiteral("Customer %1").arg(r).toUtf8();
    // Written as text and not as a number, or the leading zero would be lost.
    const QByteArray phone = QStringLiteral("0300%1").arg(1000000 + r, 7, 10, QLatin1Char('0')).toUtf8();
    const QByteArray email = QStringLiteral("c%1@shop.test").arg(r).toUtf8();
    const QByteArray address = QStringLiteral("House %1, Street %2").arg(r).arg(r % 97).toUtf8();
    const QByteArray area = QStringLiteral("Block %1").arg(r % 13).toUtf8();
    // Row 0 holds the headers, so customer r goes to row r + 1.
    const lxw_row_t row = lxw_row_t(r + 1);
    worksheet_write_string(sheet, row, 0, name.constData(), nullptr);
    worksheet_write_string(sheet, row, 1, phone.constData(), nullptr);
    worksheet_write_string(sheet, row, 2, email.constData(), nullptr);
    worksheet_write_string(sheet, row, 3, address.constData(), nullptr);
    worksheet_write_string(sheet, row, 4, "Trader", nullptr);
    worksheet_write_string(sheet, row, 5, area.constData(), nullptr);
  }
  // Closing is what writes the file and frees the workbook, so the bytes can only be read after
  // it.
  workbook_close(book);
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Runs the reader on a pool thread while this thread goes on turning its events; the turns then
// show how far the parsing disturbs the UI. QtConcurrent::run() takes its own copy of the
// callable, so the reader must carry its input by value, as both callers do.
template <typename Read>
void importRead(benchmark::State& state, const Read& read) {
  bench::TurnTimer turns;
  qsizetype rows = 0;
  for (auto _ : state) {
    QFuture<RowGrid> reading = QtConcurrent::run(read);
    bench::turnUntil([&] { return reading.isFinished(); }, &turns);
    rows = reading.result().size();
  }
  state.counters["rows"] = double(rows);
  bench::putTurns(state, turns);
}

void importCsv(benchmark::State& state) {
  // Made once outside the loop. The lambda's copy shares the same string data, so capturing it by
  // value costs next to nothing.
  const QString text = mediaCsvText(10000);
  importRead(state, [text] { return parseCsvRows(text); });
}

void importXlsx(benchmark::State& state) {
  const QByteArray bytes = mediaWorkbook(10000);
  importRead(state, [bytes] { return parseXlsxRows(bytes); });
}

// 1,000 new customers (phones the business does not know yet).
QList<importing::ParsedCustomer> mediaCustomers() {
  const importing::ImportPreview preview = importing::customersFromRows(parseCsvRows(mediaCsvText(1000)));
  return preview.customers;
}

// Each side starts from the same database: a copy of the business before any import.
QString mediaFreshCopy() {
  const QString copy = g_mediaDir->filePath(QStringLiteral("import.sqlite"));
  // QFile::copy() does not overwrite, so the previous copy has to go first. Its -wal and -shm
  // files go with it, as SQLite would otherwise find the log of the old database beside the new
  // one.
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(copy + suffix);
  QFile::copy(g_mediaDir->filePath(QStringLiteral("pristine.sqlite")), copy);
  return copy;
}

// Filled by the first pass of importCustomers() and replayed by importCustomersRaw(); empty means
// nothing has been captured yet.
QList<QByteArray> g_importStatements;

void importCustomers(benchmark::State& state) {
  const QList<importing::ParsedCustomer> customers = mediaCustomers();
  int created = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass opens its own fresh copy, so the customers are new every time. Imported into one
    // file twice, they would meet their own phones from the pass before.
    std::unique_ptr<AppDb> db = AppDb::openFile(mediaFreshCopy(), QStringLiteral("import"));
    PartyRepo parties(*db);
    importing::CsvImporter importer(*db, parties);
    const bool capture = g_importStatements.isEmpty();
    state.ResumeTiming();
    importing::ImportResult result;
    const auto importAll = [&] {
      result = benchutil::run(importer.run(kMediaOwner, g_mediaBiz.businessId, QStringLiteral("customer"), customers, false));
    };
    // Only the first pass records the statements. The import still runs once in that pass, inside
    // captureStatements(), and its result is used like any other.
    if (capture)
      g_importStatements = bench::captureStatements(db->connection().handle(), importAll);
    else
      importAll();
    created = result.created;
    state.PauseTiming();
    db->close();
    state.ResumeTiming();
  }
  state.counters["created"] = created;
}

void importCustomersRaw(benchmark::State& state) {
  // Happens when a filter selects this benchmark alone: the statements exist only after the
  // importer's benchmark has run in the same process.
  if (g_importStatements.isEmpty()) {
    state.SkipWithError("run Import/Customers1000 first");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(mediaFreshCopy()).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", nullptr, nullptr,
                 nullptr);
    state.ResumeTiming();
    // The app's own settings (a commit reaches the disk). Prepared and stepped one after
    // another: later statements read what earlier ones wrote.
    qint64 sink = 0;
    // The sum of column counts has no meaning of its own; it makes every result row be stepped
    // through and gives the loop a value to keep.
    for (const QByteArray& text : g_importStatements) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(raw, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK) continue;
      while (sqlite3_step(s) == SQLITE_ROW) sink += sqlite3_column_count(s);
      // Each statement is finalized before the next, and sqlite3_close() below needs that: it
      // refuses to close a connection that still has open statements.
      sqlite3_finalize(s);
    }
    benchmark::DoNotOptimize(sink);
    state.PauseTiming();
    sqlite3_close(raw);
    state.ResumeTiming();
  }
  state.counters["statements"] = double(g_importStatements.size());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_mediaDir = std::make_unique<QTemporaryDir>();
  g_mediaDb = AppDb::openFile(g_mediaDir->filePath(QStringLiteral("media.sqlite")), QStringLiteral("media"));
  QElapsedTimer t;
  t.start();
  g_mediaBiz = bench::generateBusiness(*g_mediaDb, bench::BusinessShape::fromEnvironment());
  std::fprintf(stderr, "benchmark business: %lld rows in %.1f s\n", static_cast<long long>(g_mediaBiz.rows),
               t.elapsed() / 1000.0);
  setLastKnownUserId(kMediaOwner);
  // Taken before the benchmarks run, because the restore writes to this database. VACUUM INTO
  // gives one complete file with no log beside it, so mediaFreshCopy() can duplicate it with a
  // plain file copy.
  g_mediaDb->connection().run(QStringLiteral("VACUUM INTO ?"), g_mediaDir->filePath(QStringLiteral("pristine.sqlite")));

  benchmark::RegisterBenchmark("Backup/Collect", backupCollect)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Backup/Restore", backupRestore)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("Photo/CachedThumb", photoCachedThumb)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Import/Csv10000", importCsv)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Import/Xlsx10000", importXlsx)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Import/Customers1000", importCustomers)->Unit(benchmark::kMillisecond)->Iterations(3);
  // Registered after Import/Customers1000 because it replays what that one captured; benchmarks
  // normally run in the order of registration.
  benchmark::RegisterBenchmark("Import/Customers1000_raw_sqlite", importCustomersRaw)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_mediaDb->close();
  return 0;
}
