// The investors area on the benchmark business with its investor book (200 investors,
// 50,000 ledger lines), offscreen:
// - List/Open: the investors list built, its read (the investors, every line in a small
//   form and each one's totals, off the UI thread) answered and the window painted,
//   with the longest UI-thread turn;
// - List/Search: a search typed into the list until it is painted again;
// - List/Filter: the list filter changed (status, order, a date window) likewise;
// - List/Read: the list's read alone as its worker runs it; beside it
//   List/Read_raw_sqlite, the same statements on a plain connection;
// - Split/Investors200: a profit divided among all 200 investors to the paisa;
// - Statement/One1000: the statement PDF of the investor with 1,000 lines;
// - Statement/All: the statement of all investors (summary), and Statement/AllDetail
//   with every investor's ledger under it (all 50,000 lines);
// - Receipt/Picture9: the roll receipt of a 9-share split drawn as its picture.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "business/investor_gen.h"
#include "business/query_plans.h"
#include "business/raw_replay.h"
#include "business/ui_turns.h"
#include "screen_bench.h"
#include "core/l10n/language_notifier.h"
#include "core/pdf/pdf_png.h"
#include "core/tools/investor_math.h"
#include "features/tools/investor_list_logic.h"
#include "features/tools/investor_statement.h"
#include "features/tools/investors_screen.h"
#include "features/tools/profit_split_doc.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

// Times the investors screen, and the sums and documents made from its book, against one generated
// business that all the benchmarks share through the globals below. The screen runs open a window,
// turn the event loop until its read is in, then paint, with a TurnTimer started and stopped
// around each stretch of UI-thread work. The split, statement and receipt runs use no window and
// take their figures from the book held in memory. main has to open the shop, then the raw
// connection, then read the book, before any benchmark runs.
bench::ScreenBenchShop g_invShop;
// A second connection to the shop's own database file, opened read-only in main and used only for
// the raw replay.
sqlite3* g_invRaw = nullptr;
// Read once in main, so the split and document timings contain no database work.
InvestorBook g_invBook;

using bench::putTurns;
using bench::turnUntil;

// Returns before the rows are in, so callers wait for loaded() before they paint. The fixed size
// keeps the painted area equal from run to run.
std::unique_ptr<InvestorsScreen> openList() {
  auto screen = std::make_unique<InvestorsScreen>(*g_invShop.container);
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

// repaint() paints at once, where update() would only post a request and the cost would fall
// outside the timer.
void paintList(InvestorsScreen& screen, bench::TurnTimer* turns) {
  turns->start();
  screen.renderNow();
  screen.findChild<QListView*>()->viewport()->repaint();
  turns->stop();
}

void listOpen(benchmark::State& state) {
  bench::TurnTimer turns;
  int rows = 0;
  // Wall time of a whole iteration, waiting for the read included, while turns keeps the longest
  // single stretch on the UI thread.
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    turns.start();
    auto screen = openList();
    turns.stop();
    // The same timer goes in here, so a slow turn while the answer arrives counts as well as the
    // building and the painting.
    turnUntil([&] { return screen->loaded(); }, &turns);
    paintList(*screen, &turns);
    worst = std::max(worst, all.nsecsElapsed());
    rows = int(screen->shownRows().size());
    // Destroying the window and letting its reads finish stay out of the timing, and no read is
    // left to run into the next iteration.
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

// Changes the list (a search or a filter) and paints it again; both run on the UI thread
// over the lines already read.
template <typename Change>
void listChanges(benchmark::State& state, const Change& change) {
  // One window serves all iterations, so each change starts from the state the previous one left.
  // Its first load goes to the ignored timer.
  auto screen = openList();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return screen->loaded(); }, &ignored);
  int i = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    turns.start();
    change(*screen, i++);
    turns.stop();
    paintList(*screen, &turns);
    worst = std::max(worst, all.nsecsElapsed());
  }
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

void listSearch(benchmark::State& state) {
  // The null string clears the field, so the fifth change brings back the full list and the sixth
  // types "a" into an empty field. Neighbouring texts must differ, because QLineEdit reports no
  // change when the same text is set again.
  const QStringList texts{QStringLiteral("a"), QStringLiteral("khalid"), QStringLiteral("0300"), QStringLiteral("traders"),
                          QString()};
  listChanges(state, [&](InvestorsScreen& s, int i) { s.searchField()->setText(texts[i % texts.size()]); });
}

void listFilter(benchmark::State& state) {
  const QDateTime asOf = g_invShop.biz.asOf;
  listChanges(state, [&](InvestorsScreen& s, int i) {
    // Starts from a default filter each time, so nothing carries over from the previous case; i =
    // 3 sets the plain default, which undoes the date window of i = 2.
    InvestorListFilter f;
    switch (i % 4) {
      case 0: f.status = InvestorListStatus::owed; f.sort = QStringLiteral("due"); break;
      case 1: f.workingOnly = true; f.sort = QStringLiteral("capital"); break;
      // Counted back from the business's own date rather than today's, so the window does not move
      // with the day of the run.
      case 2: f.from = asOf.addMonths(-6); f.to = asOf; break;
      default: break;
    }
    s.setFilter(f);
  });
}

void listRead(benchmark::State& state) {
  const auto read = investorListBookQuery(g_invShop.biz.businessId);
  for (auto _ : state) benchmark::DoNotOptimize(read(g_invShop.db->connection()));
}

void listRaw(benchmark::State& state) {
  const auto query = investorListBookQuery(g_invShop.biz.businessId);
  const auto read = [&query] { benchmark::DoNotOptimize(query(g_invShop.db->connection())); };
  // The plans are printed before the timed part; the loop over state runs inside replayOnRaw.
  bench::printQueryPlans(g_invShop.db->connection().handle(), g_invRaw, read);
  bench::replayOnRaw(state, g_invShop.db->connection().handle(), g_invRaw, read);
}

void split200(benchmark::State& state) {
  QList<InvestorStake> stakes;
  // The capitals are summed from the ledger here, outside the loop, so only the division is timed.
  for (const auto& i : g_invBook.investors)
    stakes.append({i.id(), i.name(), i.shopName(), capitalOf(g_invBook.lines, i), investorKindOf(i.kind()),
                   workShareKindOf(i.workShareKind()), i.workShareValue()});
  // Grows by one paisa each iteration, so the rounding has a different amount to settle each time.
  qint64 profit = 123'456'789;
  for (auto _ : state) benchmark::DoNotOptimize(splitInvestorProfit(stakes, profit++));
  state.counters["investors"] = double(stakes.size());
}

void statementOne(benchmark::State& state) {
  const QString id = bench::benchInvestorStatementInvestor();
  const auto who = std::find_if(g_invBook.investors.begin(), g_invBook.investors.end(),
                                [&](const db::Investor& i) { return i.id() == id; });
  // Leaves before the iterator is dereferenced below.
  if (who == g_invBook.investors.end()) return state.SkipWithError("no statement investor");
  const QList<db::InvestorTxn> lines = g_invBook.lines.value(id);
  const qint64 total = totalCapitalOf(g_invBook.lines, g_invBook.investors);
  const pdf::ChromeInputs chrome = walletChromeInputs(*g_invShop.container);
  qint64 bytes = 0;
  for (auto _ : state)
    bytes = buildInvestorStatementPdfBytes(chrome, {}, QStringLiteral("PKR"), {}, *who, lines, total).size();
  state.counters["lines"] = double(lines.size());
  state.counters["kib"] = double(bytes) / 1024.0;
}

// Registered twice, with the flag bound at registration; the two runs differ only in
// istmAllDetail.
void statementAll(benchmark::State& state, bool detail) {
  const QList<InvestorSheetRow> rows = investorSheetRows(g_invBook.investors, g_invBook.lines, {});
  const pdf::ChromeInputs chrome = walletChromeInputs(*g_invShop.container);
  pdf::PdfDocConfig config = pdf::PdfDocConfig::defaultsFor(QStringLiteral("statement_investor"));
  config.istmAllDetail = detail;
  qint64 bytes = 0;
  for (auto _ : state)
    bytes = buildAllInvestorsStatementPdfBytes(chrome, QStringLiteral("PKR"), rows, {}, {}, {}, config).size();
  state.counters["investors"] = double(rows.size());
  state.counters["kib"] = double(bytes) / 1024.0;
}

// The split and its shares exist only in memory and nothing is saved. Nine shares of 10,000,000
// make up the split's 90,000,000, so a change to the share count needs a new total.
void receipt9(benchmark::State& state) {
  const QDateTime at = g_invShop.biz.asOf;
  const db::ProfitSplit split(QStringLiteral("split-bench"), at, QStringLiteral("owner"), at, std::nullopt, std::nullopt,
                              std::nullopt, g_invShop.biz.businessId, QStringLiteral("June profit"), 90'000'000, 0,
                              0, at);
  QList<db::ProfitSplitShare> shares;
  for (int i = 0; i < 9; ++i) {
    const db::Investor& who = g_invBook.investors.at(i);
    shares.append(db::ProfitSplitShare(QStringLiteral("share-%1").arg(i), at, QStringLiteral("owner"), at, std::nullopt,
                                       std::nullopt, std::nullopt, g_invShop.biz.businessId, split.id(), who.id(),
                                       who.name(), who.shopName(), who.kind(), capitalOf(g_invBook.lines, who),
                                       10'000'000, 0, 1111));
  }
  const pdf::ChromeInputs chrome = walletChromeInputs(*g_invShop.container);
  // Depends on the number of shares, so it is taken after the list is filled.
  const double dpi = profitSplitPreviewDpi(int(shares.size()));
  qint64 bytes = 0;
  for (auto _ : state) {
    const QByteArray pdfBytes = buildProfitSplitPdfBytes(chrome, QStringLiteral("PKR"), currentStrings(), shares, split);
    // The timing covers building the PDF and drawing it; the size reported is the picture's, not
    // the PDF's.
    bytes = pdf::rasterFirstPageWhitePng(pdfBytes, dpi).size();
  }
  state.counters["dpi"] = dpi;
  state.counters["kib"] = double(bytes) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  // QApplication picks its platform plugin when constructed, so this has to be set before it.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_invShop.open(QStringLiteral("investors"), [](bench::BusinessShape& s) {
    s.investors = 200;
    s.investorLines = 50000;
  });
  if (sqlite3_open_v2(QFile::encodeName(g_invShop.db->path()).constData(), &g_invRaw, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK)
    return 1;
  g_invBook = investorBookQuery(g_invShop.biz.businessId)(g_invShop.db->connection());
  std::fprintf(stderr, "investor book: %lld investors\n", static_cast<long long>(g_invBook.investors.size()));

  benchmark::RegisterBenchmark("List/Open", listOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("List/Search", listSearch)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("List/Filter", listFilter)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("List/Read", listRead)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("List/Read_raw_sqlite", listRaw)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Split/Investors200", split200)->Unit(benchmark::kMicrosecond);
  // A fixed count replaces the library's own choice of how often to repeat.
  benchmark::RegisterBenchmark("Statement/One1000", statementOne)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Statement/All", statementAll, false)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Statement/AllDetail", statementAll, true)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Receipt/Picture9", receipt9)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sqlite3_close(g_invRaw);
  g_invShop.close();
  return 0;
}
