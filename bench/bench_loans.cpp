// The loans area on the benchmark business with its loan book (2,000 people, 20,000
// lines), offscreen:
// - Board/Open: the loans board built, its read (people, lines, search, filter and the
//   card's figures, off the UI thread) answered and the window painted, with the
//   longest turn of the UI thread meanwhile;
// - Board/Search: a search typed into the board until the list holds the new rows and
//   is painted again, with the longest UI-thread turn;
// - Board/Refilter: the who-choice and "hide settled" changed, likewise;
// - Board/Read: the board's read alone as its worker runs it; beside it
//   Board/Read_raw_sqlite, the same statements (the people, the grouped lines) on a
//   plain connection;
// - Statement/Pdf1000: the statement PDF of the person with 1,000 lines;
// - Export/Pdf2000: the board's list of all 2,000 people as its PDF.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "business/business_gen.h"
#include "business/loan_gen.h"
#include "business/query_plans.h"
#include "business/raw_replay.h"
#include "business/ui_turns.h"
#include "screen_bench.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/pdf/pdf_khata_board.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/loan_repo_reads.h"
#include "core/util/clock.h"
#include "features/loans/loan_export.h"
#include "features/loans/loan_statement.h"
#include "features/loans/loans_screen.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

// State shared by the benchmarks below: main() fills it once, before the library runs them, and
// they read the one database through it. The directory is declared first so that it is destroyed
// last, after the database whose file lies in it. The container is built over the database, so
// main() drops it before closing that.
std::unique_ptr<QTemporaryDir> g_loanDir;
std::unique_ptr<AppDb> g_loanDb;
std::unique_ptr<ProviderContainer> g_loanContainer;
bench::BenchBusiness g_loanBiz;
sqlite3* g_loanRaw = nullptr;

// Three passes rather than one, because handling an event can post further events that only a
// later pass picks up.
void loanTurn() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

using bench::putTurns;
using bench::turnUntil;

// The size is fixed so that each run lays out and paints the same area. The board comes back shown
// but perhaps still without its rows; callers wait for answered() before they paint or change it.
std::unique_ptr<LoansScreen> openBoard() {
  auto screen = std::make_unique<LoansScreen>(*g_loanContainer, LoanWho::all);
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

// Counts the painting as one more UI-thread turn. repaint() paints at once, where update() would
// only queue the work for after turns->stop(). The screen must have a QListView among its
// children.
void paintBoard(LoansScreen& screen, bench::TurnTimer* turns) {
  turns->start();
  screen.renderNow();
  screen.findChild<QListView*>()->viewport()->repaint();
  turns->stop();
}

void boardOpen(benchmark::State& state) {
  bench::TurnTimer turns;
  int rows = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    // Runs from before the constructor to the end of the painting, so worst_ms is the slowest
    // whole opening, while the turn timer sees only the stretches in which the UI thread is busy.
    QElapsedTimer all;
    all.start();
    turns.start();
    auto screen = openBoard();
    turns.stop();
    turnUntil([&] { return screen->answered(); }, &turns);
    paintBoard(*screen, &turns);
    worst = std::max(worst, all.nsecsElapsed());
    rows = int(screen->shownRows().size());
    // Tearing the board down and draining the events it leaves is kept out of the measured time,
    // and is finished before the next board is built.
    state.PauseTiming();
    screen.reset();
    loanTurn();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

// Changes the board (a search or a filter) until its next answer is painted.
template <typename Change>
void boardChanges(benchmark::State& state, const Change& change) {
  auto screen = openBoard();
  bench::TurnTimer ignored, turns;
  // The first answer is waited for with a throwaway timer, so that the cost of opening the board
  // does not show up in the turns reported for the changes.
  turnUntil([&] { return screen->answered(); }, &ignored);
  int i = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    // Read before the change is made: a delivery that arrives during the change itself then still
    // counts as the new answer, and the old rows are never taken for it.
    const int before = screen->deliveries();
    turns.start();
    change(*screen, i++);
    turns.stop();
    turnUntil([&] { return screen->deliveries() != before; }, &turns);
    paintBoard(*screen, &turns);
    worst = std::max(worst, all.nsecsElapsed());
  }
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

void boardSearch(benchmark::State& state) {
  // The texts are used in rotation, step 5 being back at the first (5 % 5 = 0). Neighbours differ,
  // across the wrap too, so no step asks for the search that is already set.
  const QStringList texts{QStringLiteral("a"), QStringLiteral("khan"), QStringLiteral("03"), QStringLiteral("bilal 1"), QString()};
  boardChanges(state, [&](LoansScreen& s, int i) { s.setQuery(texts[i % texts.size()]); });
}

void boardRefilter(benchmark::State& state) {
  // Starts with willGet and ends with all because openBoard() opens on all: the first step is then
  // already a change.
  const LoanWho whos[] = {LoanWho::willGet, LoanWho::overdue, LoanWho::willGive, LoanWho::dead, LoanWho::closed, LoanWho::all};
  boardChanges(state, [&](LoansScreen& s, int i) {
    LoanFilter f = s.filter();
    // The 6 here and in the next line is the length of whos and has to follow it. Steps 0 to 5
    // walk the choices with settled people shown, steps 6 to 11 walk them again with those hidden:
    // step 7 gives 7 % 6 = 1, overdue, and 7 / 6 = 1, odd, so hidden. Step 12 starts over.
    f.who = whos[i % 6];
    f.hideSettled = (i / 6) % 2 == 1;
    s.setFilter(f);
  });
}

void boardRead(benchmark::State& state) {
  // Taken once, so that every iteration reads the board for the same moment.
  const QDateTime now = Clock::current().now().toLocalTime();
  for (auto _ : state)
    benchmark::DoNotOptimize(loanBoardRunOn(g_loanDb->connection(), g_loanBiz.businessId, QStringLiteral("khan"), LoanFilter{}, now));
}

void boardRaw(benchmark::State& state) {
  const QDateTime now = Clock::current().now().toLocalTime();
  // The work is given as repository calls, not as SQL text, so the plans and the replay both
  // follow whatever statements those functions run. There is no loop over state here;
  // replayOnRaw() is handed the state instead.
  const auto read = [now] {
    benchmark::DoNotOptimize(loanPeopleOn(g_loanDb->connection(), g_loanBiz.businessId));
    benchmark::DoNotOptimize(loanBoardFiguresOn(g_loanDb->connection(), g_loanBiz.businessId, now));
  };
  bench::printQueryPlans(g_loanDb->connection().handle(), g_loanRaw, read);
  bench::replayOnRaw(state, g_loanDb->connection().handle(), g_loanRaw, read);
}

// The reads come before the loop, so only the building of the PDF is timed. The person is an
// iterator into people, which therefore has to stay alive and unchanged until the loop ends.
void statementPdf(benchmark::State& state) {
  const QString id = bench::benchLoanStatementPerson();
  const LoanTxnMap all = loanTxnsOn(g_loanDb->connection(), g_loanBiz.businessId);
  const QList<db::LoanPerson> people = loanPeopleOn(g_loanDb->connection(), g_loanBiz.businessId);
  const auto person = std::find_if(people.begin(), people.end(), [&](const db::LoanPerson& p) { return p.id() == id; });
  // Without that person there is nothing to measure; the benchmark is reported as an error and its
  // loop is never entered.
  if (person == people.end()) return state.SkipWithError("no statement person");
  const QList<db::LoanTxn> lines = all.value(id);
  const pdf::ChromeInputs chrome = walletChromeInputs(*g_loanContainer);
  qint64 bytes = 0;
  for (auto _ : state) bytes = buildLoanStatementPdfBytes(chrome, QStringLiteral("PKR"), lines, *person, std::nullopt, std::nullopt).size();
  state.counters["lines"] = double(lines.size());
  state.counters["kib"] = double(bytes) / 1024.0;
}

// Lines and people are read once up front, but the export table is built inside the loop, so the
// time covers table and PDF together.
void exportPdf(benchmark::State& state) {
  const LoanTxnMap lines = loanTxnsOn(g_loanDb->connection(), g_loanBiz.businessId);
  const QList<db::LoanPerson> people = loanPeopleOn(g_loanDb->connection(), g_loanBiz.businessId);
  const pdf::ChromeInputs chrome = walletChromeInputs(*g_loanContainer);
  qint64 bytes = 0;
  for (auto _ : state)
    bytes = pdf::khataBoardPdfBytes(chrome, loanBoardExportTable(people, lines, QStringLiteral("PKR"), false)).size();
  state.counters["people"] = double(people.size());
  state.counters["kib"] = double(bytes) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_loanDir = std::make_unique<QTemporaryDir>();
  g_loanDb = AppDb::openFile(g_loanDir->path() + QStringLiteral("/loans.sqlite"), QStringLiteral("loans"));
  bench::BusinessShape shape = bench::BusinessShape::fromEnvironment();
  // Set after the environment has been read, so the loan book keeps its size whatever the
  // environment asks for; the rest of the shape can still vary.
  shape.loanPeople = 2000;
  shape.loanLines = 20000;
  QElapsedTimer t;
  t.start();
  g_loanBiz = bench::generateBusiness(*g_loanDb, shape);
  std::fprintf(stderr, "benchmark business with its loan book: %lld rows in %.1f s\n", static_cast<long long>(g_loanBiz.rows),
               t.elapsed() / 1000.0);
  // Opened after the business is generated, since without the create flag SQLite needs the file to
  // exist. Being read-only, this connection cannot change the data the other benchmarks read.
  if (sqlite3_open_v2(QFile::encodeName(g_loanDb->path()).constData(), &g_loanRaw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
  g_loanContainer = bench::shopkeeperContainer(*g_loanDb, g_loanBiz.businessId);

  benchmark::RegisterBenchmark("Board/Open", boardOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Board/Search", boardSearch)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Board/Refilter", boardRefilter)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Board/Read", boardRead)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Board/Read_raw_sqlite", boardRaw)->Unit(benchmark::kMillisecond);
  // The PDF benchmarks run a fixed five times; for the ones above the library picks the number of
  // iterations.
  benchmark::RegisterBenchmark("Statement/Pdf1000", statementPdf)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Export/Pdf2000", exportPdf)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The container goes first because it was built over the database closed below.
  g_loanContainer.reset();
  sqlite3_close(g_loanRaw);
  g_loanDb->close();
  return 0;
}
