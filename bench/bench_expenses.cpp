// Expenses on the benchmark business with its expense book (20,000 expenses over three
// years, some personal, split or due, and 20 repeating ones), offscreen, each with the
// longest turn of the UI thread meanwhile by the wall clock and by its own CPU time:
// - List/FirstPaint: the expenses screen built, its first page, totals and day totals
//   read (off the UI thread) and the window painted;
// - List/SearchKeystroke: a search taken ("rent", "5-2024", none; the typing delay
//   itself excluded) until the three reads have answered and the list is painted again;
// - List/ScrollAllPages: paging by 50 to the end of the book, the longest step and turn;
// - Report/Open: the report screen built until its totals, groups and six-month trend
//   are in and it is painted;
// - Report/Pdf1000 and Report/PdfAll: the report PDF of the newest 1,000 expenses and of
//   the whole book, read and drawn where the app does it, the event loop turning;
// - List/SplitSaved: an expense paid from three wallets saved through the expense
//   repository until the open list shows it painted, with the save alone as a counter;
//   beside List/Split_raw_sqlite, the statements that save runs (captured from one save,
//   fresh ids each time) on a plain connection in one transaction with the same
//   durability (WAL, synchronous FULL).
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QHash>

#include <cstdio>
#include <memory>

#include "bench_await.h"
#include "business/expense_gen.h"
#include "business/raw_replay.h"
#include "business/ui_turns.h"
#include "core/db/query.h"
#include "core/nav/route_table.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/money_providers.h"
#include "core/util/uuid.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_report_pdf.h"
#include "features/expenses/expense_report_screen.h"
#include "features/expenses/expenses_screen.h"
#include "raw_sqlite.h"
#include "screen_bench.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

bench::ScreenBenchShop g_shop;
constexpr int kExpenses = 20000;
constexpr int kRecurring = 20;
QList<QByteArray> g_saveStatements;

void settle() {
  bench::settleReads();
}

bool readsDone() { return BackgroundWatchBase::runsPending() == 0; }

using bench::putTurns;
using bench::turnUntil;

std::unique_ptr<ExpensesScreen> openList() {
  auto screen = std::make_unique<ExpensesScreen>(*g_shop.container, resolveLocation(QStringLiteral("/expenses"))->args);
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

bool listIn(const ExpensesScreen& s) { return readsDone() && !s.shownRows().isEmpty() && s.totals().has_value(); }

void paintList(ExpensesScreen& s) {
  s.renderNow();
  s.list()->viewport()->repaint();
}

// ---- the expenses screen ----

void listFirstPaint(benchmark::State& state) {
  bench::TurnTimer turns, build;
  int rows = 0;
  for (auto _ : state) {
    build.start();
    auto screen = openList();
    build.stop();
    turnUntil([&] { return listIn(*screen); }, &turns);
    turns.start();
    paintList(*screen);
    turns.stop();
    rows = int(screen->shownRows().size());
    state.PauseTiming();
    screen.reset();
    settle();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["build_cpu_ms"] = build.cpuMs();
  putTurns(state, turns);
}

void listSearch(benchmark::State& state) {
  auto screen = openList();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return listIn(*screen); }, &ignored);
  settle();
  const QStringList texts{QStringLiteral("rent"), QStringLiteral("5-2024"), QString()};
  int i = 0, rows = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    const QString text = texts[i++ % texts.size()];
    turns.start();
    screen->searchField()->setText(text);
    screen->applySearch();
    turns.stop();
    turnUntil(readsDone, &turns);
    turns.start();
    paintList(*screen);
    turns.stop();
    worst = std::max(worst, all.nsecsElapsed());
    if (text == QLatin1String("rent")) rows = int(screen->shownRows().size());
  }
  state.counters["rent_rows"] = rows;
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

void listPaging(benchmark::State& state) {
  qint64 worst = 0;
  bench::TurnTimer turns;
  int steps = 0, rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto screen = openList();
    bench::TurnTimer ignored;
    turnUntil([&] { return listIn(*screen); }, &ignored);
    settle();
    state.ResumeTiming();
    QScrollBar* sb = screen->list()->verticalScrollBar();
    steps = 0;
    while (int(screen->shownRows().size()) >= screen->rowLimit() && steps < 1000) {
      QElapsedTimer t;
      t.start();
      const int had = int(screen->shownRows().size());
      // Keep at the end as the view lays out the rows it got, until the next page is in.
      while (int(screen->shownRows().size()) == had || !readsDone()) {
        turns.start();
        sb->setValue(sb->maximum());
        QApplication::processEvents();
        turns.stop();
        if (t.elapsed() > 20000) break;
      }
      turns.start();
      screen->list()->viewport()->repaint();
      turns.stop();
      worst = std::max(worst, t.nsecsElapsed());
      ++steps;
    }
    rows = int(screen->shownRows().size());
    state.PauseTiming();
    screen.reset();
    settle();
    state.ResumeTiming();
  }
  state.counters["steps"] = steps;
  state.counters["rows"] = rows;
  state.counters["worst_step_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

// ---- the report ----

void reportOpen(benchmark::State& state) {
  bench::TurnTimer turns, build;
  for (auto _ : state) {
    build.start();
    auto screen = std::make_unique<ExpenseReportScreen>(*g_shop.container);
    screen->resize(1280, 800);
    screen->show();
    build.stop();
    turnUntil([&] { return readsDone() && screen->totals().has_value() && !screen->trend().isEmpty(); }, &turns);
    turns.start();
    screen->renderNow();
    screen->repaint();
    turns.stop();
    state.PauseTiming();
    screen.reset();
    settle();
    state.ResumeTiming();
  }
  state.counters["build_cpu_ms"] = build.cpuMs();
  putTurns(state, turns);
}

ExpenseReportInput reportInput(int newest) {
  AppDb& db = *g_shop.db;
  ExpenseReportInput in;
  in.businessId = g_shop.biz.businessId;
  in.categories = query::queryList<db::ExpenseCategoriesTable>(
      db.connection(), QStringLiteral("SELECT * FROM expense_categories WHERE business_id = ? ORDER BY position, created_at, id"),
      in.businessId);
  in.currency = QStringLiteral("PKR");
  in.personalIds = personalCategoryIds(in.categories);
  if (newest > 0) {
    // From the day of the newest `newest`-th expense.
    const qint64 at = query::scalar<qint64>(db.connection(),
                                            QStringLiteral("SELECT expense_date FROM expenses WHERE business_id = ? AND deleted_at IS NULL "
                                                           "ORDER BY expense_date DESC LIMIT 1 OFFSET ?"),
                                            in.businessId, qint64(newest - 1));
    in.filter.from = QDateTime::fromSecsSinceEpoch(at);
    in.filter.to = g_shop.biz.asOf;
    in.filter.periodKey = QStringLiteral("custom");
  }
  return in;
}

void reportPdf(benchmark::State& state, int newest) {
  const ExpenseReportInput in = reportInput(newest);
  bench::TurnTimer turns;
  qint64 bytes = 0;
  for (auto _ : state) {
    bool done = false;
    ExpenseReportPdf out;
    auto wrapper = [](ExpenseReportInput input, ExpenseReportPdf* o, bool* d) -> QCoro::Task<> {
      auto building = buildExpenseReportPdfBytes(g_shop.container.get(), std::move(input));
      *o = co_await building;
      *d = true;
    };
    turns.start();
    auto task = wrapper(in, &out, &done);
    turns.stop();
    turnUntil([&] { return done; }, &turns);
    bytes = out.bytes.size();
  }
  state.counters["rows"] = double(readExpenseReportData(g_shop.db->connection(), in).rows.size());
  state.counters["kib"] = double(bytes) / 1024.0;
  putTurns(state, turns);
}

// ---- a split expense saved ----

QList<WalletLeg> threeLegs() {
  return {{QStringLiteral("wallet-cash"), 500000}, {QStringLiteral("wallet-bank"), 300000}, {QStringLiteral("wallet-easypaisa"), 100000}};
}

std::optional<QString> saveSplit(int n) {
  return g_shop.container->read(expenseRepoProvider)
      .add(QStringLiteral("owner"), 900000, g_shop.biz.businessId, expCatIdFor(g_shop.biz.businessId, QStringLiteral("supplies")),
           g_shop.biz.asOf.addSecs(n + 1), std::nullopt, threeLegs(), QStringLiteral("Shelves for the godown"), std::nullopt,
           std::nullopt);
}

void splitSaved(benchmark::State& state) {
  auto screen = openList();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return listIn(*screen); }, &ignored);
  settle();
  static int n = 100;
  qint64 worst = 0, worstSave = 0, saveSum = 0, afterSum = 0;
  int count = 0;
  for (auto _ : state) {
    QElapsedTimer all, save;
    all.start();
    save.start();
    const auto id = saveSplit(n++);
    const qint64 saveNs = save.nsecsElapsed();
    if (!id) {
      state.SkipWithError("the expense was refused");
      break;
    }
    worstSave = std::max(worstSave, saveNs);
    saveSum += saveNs;
    ++count;
    turnUntil([&] { return readsDone() && !screen->shownRows().isEmpty() && screen->shownRows().first().id() == *id; }, &turns);
    turns.start();
    paintList(*screen);
    turns.stop();
    worst = std::max(worst, all.nsecsElapsed());
    afterSum += all.nsecsElapsed() - saveNs;
  }
  state.counters["list_after_save_mean_ms"] = count ? double(afterSum) / count / 1e6 : 0;
  state.counters["save_mean_ms"] = count ? double(saveSum) / count / 1e6 : 0;
  state.counters["save_worst_ms"] = double(worstSave) / 1e6;
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
  screen.reset();
  settle();
}

void splitRaw(benchmark::State& state) {
  benchutil::RawReplay raw(g_shop.db->path(), g_saveStatements);
  for (auto _ : state) raw.write();
  state.counters["statements"] = double(raw.texts.size());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("expenses"), [](bench::BusinessShape& s) {
    s.expenses = kExpenses;
    s.recurringExpenses = kRecurring;
  });
  // The statements of one split save, for the raw side (that expense stays in the book).
  g_saveStatements = bench::captureStatements(g_shop.db->connection().handle(), [] { (void)saveSplit(0); });
  if (qEnvironmentVariableIsSet("QIRVANE_BENCH_PRINT"))
    for (const QByteArray& t : g_saveStatements) std::fprintf(stderr, "%s;\n", t.constData());
  settle();

  benchmark::RegisterBenchmark("List/FirstPaint", listFirstPaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("List/SearchKeystroke", listSearch)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("List/ScrollAllPages", listPaging)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("Report/Open", reportOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Report/Pdf1000", [](benchmark::State& s) { reportPdf(s, 1000); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  benchmark::RegisterBenchmark("Report/PdfAll", [](benchmark::State& s) { reportPdf(s, 0); })->Unit(benchmark::kMillisecond)->Iterations(2);
  benchmark::RegisterBenchmark("List/SplitSaved", splitSaved)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("List/Split_raw_sqlite", splitRaw)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_shop.close();
  return 0;
}
