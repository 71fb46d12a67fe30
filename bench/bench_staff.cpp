// The staff area on the benchmark business with its staff (60 employees of all four
// salary kinds, 40,000 pay records over three years, 50,000 attendance marks, hourly
// ones with punches), offscreen, each with the longest turn of the UI thread meanwhile
// by the wall clock and by its own CPU time:
// - Employees/FirstPaint: the employees screen built until its rows and every
//   employee's sums (one grouped read off the UI thread) are in and it is painted;
// - Employees/SearchKeystroke: a search typed ("a", "03", "salesman 1", none) until the
//   list is painted again;
// - Attendance/DayChange: the attendance pager stepped back a day (a slide) until the
//   new day's marks are in and painted (the repaint's CPU time on the first step and
//   the worst of the later ones), and the slide's turns until it stops;
// - Detail/Open1000: the page of the employee with 1,000 records built until they are
//   listed and it is painted;
// - Detail/SalaryTwoWallets: a salary paid from two wallets saved through the employee
//   repository until the open page lists it painted, with the save alone as a counter;
//   beside Detail/Salary_raw_sqlite, the statements that save runs (captured from one
//   save, fresh ids each time) on a plain connection in one transaction with the same
//   durability (WAL, synchronous FULL); besides the page after the save, the part until
//   it lists the salary and the UI thread's own CPU time until painted;
// - Detail/Records1000Read: the page's read of his records alone, beside
//   Detail/Records1000Read_raw_sqlite stepping the same statement on a plain connection;
// - Statement/Pdf1000: the all-employees statement of 1,000 rows (the staff's sheet
//   rows repeated under numbered names), from the records read to the PDF;
// - Slip/Pdf: the salary slip of the page's employee for the last month, his
//   attendance tallied.
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "business/raw_replay.h"
#include "business/staff_gen.h"
#include "business/ui_turns.h"
#include "core/db/query.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/util/uuid.h"
#include "features/employees/attendance_screen.h"
#include "features/employees/employee_detail_screen.h"
#include "features/employees/employees_screen.h"
#include "features/employees/employees_statement_pdf.h"
#include "features/employees/salary_slip_pdf.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "raw_sqlite.h"
#include "screen_bench.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

bench::ScreenBenchShop g_shop;
QList<QByteArray> g_saveStatements;

using bench::putTurns;
using bench::turnUntil;

bool readsDone() { return BackgroundWatchBase::runsPending() == 0; }

// ---- the employees screen ----

std::unique_ptr<EmployeesScreen> openList() {
  auto screen = std::make_unique<EmployeesScreen>(*g_shop.container);
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

bool listIn(const EmployeesScreen& s) { return readsDone() && s.sumsKnown() && !s.shownRows().isEmpty(); }

void paintList(EmployeesScreen& s) {
  s.renderNow();
  s.list()->viewport()->repaint();
}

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
    bench::settleReads();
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
  bench::settleReads();
  const QStringList texts{QStringLiteral("a"), QStringLiteral("03"), QStringLiteral("salesman 1"), QString()};
  int i = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    turns.start();
    screen->searchField()->setText(texts[i++ % texts.size()]);
    turns.stop();
    turnUntil(readsDone, &turns);
    turns.start();
    paintList(*screen);
    turns.stop();
    worst = std::max(worst, all.nsecsElapsed());
  }
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
  screen.reset();
  bench::settleReads();
}

// ---- the attendance pager ----

void attendanceDayChange(benchmark::State& state) {
  auto screen = std::make_unique<AttendanceScreen>(*g_shop.container);
  screen->resize(1280, 800);
  screen->show();
  bench::TurnTimer ignored, turns, slide, step, paint, firstPaint;
  turnUntil([&] { return readsDone() && screen->dayReady() && !screen->shownEmployees().isEmpty(); }, &ignored);
  qint64 worst = 0, slideWorst = 0;
  int steps = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    const int to = screen->page() > 1 ? screen->page() - 1 : AttendanceScreen::kLastPage;
    turns.start();
    step.start();
    screen->goToPage(to);
    step.stop();
    turns.stop();
    turnUntil([&] { return screen->dayReady(); }, &turns);
    turns.start();
    bench::TurnTimer& painting = steps++ == 0 ? firstPaint : paint;
    painting.start();
    screen->renderNow();
    screen->list()->viewport()->repaint();
    painting.stop();
    turns.stop();
    worst = std::max(worst, all.nsecsElapsed());
    state.PauseTiming();
    // The slide runs on; its turns are what a moving pager costs the UI thread.
    QElapsedTimer moving;
    moving.start();
    while (screen->animating() && moving.elapsed() < 5000) {
      slide.start();
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      slide.stop();
    }
    slideWorst = std::max(slideWorst, moving.nsecsElapsed());
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = double(worst) / 1e6;
  state.counters["marks_shown"] = double(screen->shownEmployees().size());
  state.counters["slide_turn_worst_ms"] = slide.wallMs();
  state.counters["slide_turn_cpu_worst_ms"] = slide.cpuMs();
  state.counters["step_cpu_worst_ms"] = step.cpuMs();
  state.counters["paint_cpu_first_ms"] = firstPaint.cpuMs();
  state.counters["paint_cpu_later_worst_ms"] = paint.cpuMs();
  putTurns(state, turns);
  screen.reset();
  bench::settleReads();
}

// ---- an employee's page ----

std::unique_ptr<EmployeeDetailScreen> openPage() {
  auto screen = std::make_unique<EmployeeDetailScreen>(*g_shop.container, bench::benchStaffPageEmployee(), std::nullopt);
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

void paintPage(EmployeeDetailScreen& s) {
  s.renderNow();
  s.repaint();
  s.list()->viewport()->repaint();
}

void pageOpen(benchmark::State& state) {
  bench::TurnTimer turns, build;
  int rows = 0;
  for (auto _ : state) {
    build.start();
    auto screen = openPage();
    build.stop();
    turnUntil([&] { return readsDone() && screen->employee() && screen->shownRecords().size() >= bench::kStaffPageRecords; },
              &turns);
    turns.start();
    paintPage(*screen);
    turns.stop();
    rows = int(screen->shownRecords().size());
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["records"] = rows;
  state.counters["build_cpu_ms"] = build.cpuMs();
  putTurns(state, turns);
}

std::optional<QString> saveSalary(int n) {
  EmployeeRepo& repo = g_shop.container->read(employeeRepoProvider);
  const auto employee = repo.getEmployee(bench::benchStaffPageEmployee());
  if (!employee) return std::nullopt;
  AddTxnArgs args;
  args.legs = {{QStringLiteral("wallet-cash"), 2000000}, {QStringLiteral("wallet-bank"), 1500000}};
  args.note = QStringLiteral("Salary for the month");
  return repo.addTxn(QStringLiteral("owner"), 3500000, g_shop.biz.businessId, *employee, EmployeeTxnKind::salaryPaid,
                     g_shop.biz.asOf.addSecs(n + 1), args);
}

void salarySaved(benchmark::State& state) {
  auto screen = openPage();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return readsDone() && screen->employee() && !screen->shownRecords().isEmpty(); }, &ignored);
  bench::settleReads();
  static int n = 100;
  qint64 worst = 0, worstSave = 0, saveSum = 0, afterSum = 0, listedSum = 0, uiCpuSum = 0;
  int count = 0;
  const auto listed = [&](const QString& id) {
    const QList<db::EmployeeTxn> rows = screen->shownRecords();
    return std::any_of(rows.begin(), rows.end(), [&](const db::EmployeeTxn& t) { return t.id() == id; });
  };
  for (auto _ : state) {
    QElapsedTimer all, save;
    all.start();
    save.start();
    const auto id = saveSalary(n++);
    const qint64 saveNs = save.nsecsElapsed();
    if (!id) {
      state.SkipWithError("the salary was refused");
      break;
    }
    worstSave = std::max(worstSave, saveNs);
    saveSum += saveNs;
    ++count;
    const qint64 cpu0 = bench::uiThreadCpuNs();
    turnUntil([&] { return readsDone() && listed(*id); }, &turns);
    listedSum += all.nsecsElapsed() - saveNs;
    turns.start();
    paintPage(*screen);
    turns.stop();
    uiCpuSum += bench::uiThreadCpuNs() - cpu0;
    worst = std::max(worst, all.nsecsElapsed());
    afterSum += all.nsecsElapsed() - saveNs;
  }
  state.counters["page_after_save_mean_ms"] = count ? double(afterSum) / count / 1e6 : 0;
  // Of that: until the page lists it (the read off the UI thread and its delivery), and
  // the UI thread's own CPU time after the save until painted.
  state.counters["listed_after_save_mean_ms"] = count ? double(listedSum) / count / 1e6 : 0;
  state.counters["ui_cpu_after_save_mean_ms"] = count ? double(uiCpuSum) / count / 1e6 : 0;
  state.counters["save_mean_ms"] = count ? double(saveSum) / count / 1e6 : 0;
  state.counters["save_worst_ms"] = double(worstSave) / 1e6;
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
  screen.reset();
  bench::settleReads();
}

// The page's read of his records alone (on the UI connection), beside raw SQLite
// stepping the same statement and touching every column.
void recordsRead(benchmark::State& state) {
  int rows = 0;
  for (auto _ : state) rows = int(EmployeeRepo::liveTxnsOn(g_shop.db->connection(), bench::benchStaffPageEmployee()).size());
  state.counters["rows"] = rows;
}

void recordsRaw(benchmark::State& state) {
  benchutil::RawWriterBase raw(g_shop.db->path(), true);
  sqlite3_stmt* s = raw.prep(
      "SELECT * FROM employee_txns WHERE employee_id = ? AND deleted_at IS NULL ORDER BY tx_date DESC, id DESC");
  const QByteArray id = bench::benchStaffPageEmployee().toUtf8();
  int rows = 0;
  qint64 sink = 0;
  for (auto _ : state) {
    benchutil::RawWriterBase::text(s, 1, id);
    rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        if (sqlite3_column_type(s, c) == SQLITE_TEXT) sink += sqlite3_column_bytes(s, c);
        else sink += sqlite3_column_int64(s, c);
      }
    }
    sqlite3_reset(s);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["rows"] = rows;
}

void salaryRaw(benchmark::State& state) {
  benchutil::RawReplay raw(g_shop.db->path(), g_saveStatements);
  for (auto _ : state) raw.write();
  state.counters["statements"] = double(raw.texts.size());
}

// ---- documents ----

void statementPdf(benchmark::State& state) {
  const pdf::ChromeInputs chrome = walletChromeInputs(*g_shop.container);
  const auto list = query::queryList<db::EmployeesTable>(
      g_shop.db->connection(), QStringLiteral("SELECT * FROM employees WHERE business_id = ? AND deleted_at IS NULL ORDER BY id"),
      g_shop.biz.businessId);
  qint64 bytes = 0;
  int rows = 0;
  for (auto _ : state) {
    const auto records = employeeRecordsByEmployee(*g_shop.container, g_shop.biz.businessId);
    QList<EmployeeSheetRow> sheet;
    sheet.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
      const db::Employee& e = list[i % list.size()];
      EmployeeSheetRow row = employeeSheetRowFor(e, records.value(e.id()), std::nullopt, std::nullopt);
      db::Employee::Changes renamed;
      renamed.name = e.name() + QStringLiteral(" / %1").arg(i);
      row.employee = e.copyWith(renamed);
      sheet.append(row);
    }
    rows = int(sheet.size());
    bytes = buildEmployeesStatementPdfBytes(chrome, QStringLiteral("PKR"), EmployeeListFilter{}, sheet, {}).size();
  }
  state.counters["rows"] = rows;
  state.counters["kib"] = double(bytes) / 1024.0;
}

void slipPdf(benchmark::State& state) {
  const pdf::ChromeInputs chrome = walletChromeInputs(*g_shop.container);
  EmployeeRepo& repo = g_shop.container->read(employeeRepoProvider);
  const auto employee = repo.getEmployee(bench::benchStaffPageEmployee());
  if (!employee) return state.SkipWithError("no page employee");
  const QDate last = g_shop.biz.asOf.date();
  const QDate from(last.year(), last.month(), 1);
  qint64 bytes = 0;
  for (auto _ : state) {
    const QList<db::EmployeeTxn> records = repo.liveTxnsOf(employee->id());
    const AttendanceTally tally = repo.tallyFor(employee->id(), from, last);
    bytes = buildSalarySlipPdfBytes(chrome, QStringLiteral("PKR"), tally, *employee, from, records, last).size();
  }
  state.counters["kib"] = double(bytes) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("staff"), [](bench::BusinessShape& s) {
    s.employees = 60;
    s.employeePayRecords = 40000;
    s.attendanceMarks = 50000;
  });
  // The statements of one save, for the raw side (that record stays on the page).
  g_saveStatements = bench::captureStatements(g_shop.db->connection().handle(), [] { (void)saveSalary(0); });
  if (qEnvironmentVariableIsSet("QIRVANE_BENCH_PRINT"))
    for (const QByteArray& t : g_saveStatements) std::fprintf(stderr, "%s;\n", t.constData());
  bench::settleReads();

  benchmark::RegisterBenchmark("Employees/FirstPaint", listFirstPaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Employees/SearchKeystroke", listSearch)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Attendance/DayChange", attendanceDayChange)->Unit(benchmark::kMillisecond)->Iterations(30);
  benchmark::RegisterBenchmark("Detail/Open1000", pageOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Detail/SalaryTwoWallets", salarySaved)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("Detail/Salary_raw_sqlite", salaryRaw)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("Detail/Records1000Read", recordsRead)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Detail/Records1000Read_raw_sqlite", recordsRaw)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Statement/Pdf1000", statementPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Slip/Pdf", slipPdf)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_shop.close();
  return 0;
}
