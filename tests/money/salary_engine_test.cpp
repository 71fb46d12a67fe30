// Pay ledger arithmetic, the pay of one period and the due salary periods, with the
// worked figures of each rule as tables of cases.
#include <gtest/gtest.h>

#include "core/employees/employee_ledger.h"
#include "core/employees/salary_periods.h"

namespace qirvane {
namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Halves move away from zero on both sides: -7 * 3 / 2 is -10.5 and gives -11, while 5 * -1 / -2
// is 2.5 and gives 3. A zero divisor gives 0 instead of failing, and 30000 / 26 is 1153.85, so
// 1154.
TEST(MulDiv, RoundsHalfAwayFromZero) {
  struct Case { qint64 a, b, c, want; };
  const Case cases[] = {{1, 1, 2, 1},   {3, 1, 2, 2},     {-3, 1, 2, -2}, {-7, 3, 2, -11}, {1, 1, 3, 0},
                        {2, 1, 3, 1},   {123, 456, 0, 0}, {0, 5, -7, 0},  {5, -1, -2, 3},  {30000, 1, 26, 1154},
                        {-5, 1, 2, -3}, {5, 1, -2, -3}};
  for (const auto& c : cases) EXPECT_EQ(mulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(EmployeeLedger, KindsAndTheirRules) {
  EXPECT_EQ(employeeTxnKindOf("salary_due"), EmployeeTxnKind::salaryDue);
  // Kinds match exactly, with case and spaces counting. An unknown kind has no effect on the
  // balance, no wallet direction and no kharcha, yet its expense category still falls back to
  // salary.
  for (const char* bad : {"Salary_due", " salary_due", "wage", ""}) {
    EXPECT_FALSE(employeeTxnKindOf(bad)) << bad;
    EXPECT_EQ(employeeEffectOf(bad, 500), 0);
    EXPECT_FALSE(employeeWalletDirectionOf(bad));
    EXPECT_FALSE(writesKharcha(bad));
    EXPECT_EQ(expenseCategoryKeyFor(bad, true), "salary");
  }
  // Values 0 to 8 must each have a text that reads back to the same value. A kind added after them
  // is not covered until this bound is raised.
  for (int i = 0; i < 9; ++i) {
    const auto k = static_cast<EmployeeTxnKind>(i);
    EXPECT_EQ(employeeTxnKindOf(employeeTxnKindText(k)), k);
  }
  // A direction exists where money moves: an advance leaves the wallet and a receipt enters it,
  // while salary_due is a debt without a wallet movement.
  EXPECT_EQ(employeeWalletDirectionOf("advance"), QString("out"));
  EXPECT_EQ(employeeWalletDirectionOf("received"), QString("in"));
  EXPECT_FALSE(employeeWalletDirectionOf("salary_due"));
  EXPECT_TRUE(writesKharcha("bonus_due"));
  EXPECT_FALSE(writesKharcha("salary_paid"));
  EXPECT_EQ(expenseCategoryKeyFor("bonus_paid", true), "salary_bonus");
  EXPECT_EQ(expenseCategoryKeyFor("salary_paid", true), "salary_dihari");
  EXPECT_EQ(expenseCategoryKeyFor("salary_due", false), "salary");
  EXPECT_EQ(expenseCategoryKeyFor("advance", true), "salary");
  // An adjustment carries its own sign, so -300 stays -300.
  EXPECT_EQ(employeeEffectOf("adjust", -300), -300);
  // Unlike transaction kinds, an absent or unknown salary kind falls back to monthly. Matching is
  // by exact case, so "Weekly" becomes monthly too.
  EXPECT_EQ(salaryKindOf("monthly"), SalaryKind::monthly);
  EXPECT_EQ(salaryKindOf(QString()), SalaryKind::monthly);
  EXPECT_EQ(salaryKindOf("Weekly"), SalaryKind::monthly);
  EXPECT_EQ(salaryKindOf("hourly"), SalaryKind::hourly);
}

TEST(EmployeeLedger, Totals) {
  EXPECT_EQ(employeeTotals({}), EmployeeTotals{});
  EmployeeTotals opening;
  opening.balancePaisa = -5000;
  opening.openingAdjustPaisa = -5000;
  // An opening amount goes into the balance and its own total with its sign kept. A fine of 2000
  // is instead entered as a positive number, lowers the balance to -2000 and is totalled as 2000.
  EXPECT_EQ(employeeTotals({{"opening", -5000}}), opening);
  EmployeeTotals fine;
  fine.balancePaisa = -2000;
  fine.finePaisa = 2000;
  EXPECT_EQ(employeeTotals({{"fine", 2000}}), fine);
  const auto t = employeeTotals(
      {{"salary_due", 30000}, {"advance", 5000}, {"salary_paid", 20000}, {"received", 1000}, {"Fine", 99}});
  // 30000 due - 5000 advance - 20000 paid + 1000 received = 6000. The "Fine" entry adds nothing,
  // because its capital letter makes it an unknown kind.
  EXPECT_EQ(t.balancePaisa, 6000);
  EXPECT_EQ(t.duePaisa, 30000);
  EXPECT_EQ(t.paidPaisa, 20000);
  EXPECT_EQ(t.advancePaisa, 5000);
  EXPECT_EQ(t.receivedPaisa, 1000);
  EXPECT_EQ(t.finePaisa, 0);
}

TEST(SalaryForPeriod, WorkedFigures) {
  struct Case {
    const char* name;
    SalaryTerms terms;
    // The values are positional: present, half days, absent and leave come first, while worked
    // minutes and overtime minutes are the seventh and eighth. Reordering the struct would
    // silently change these cases.
    AttendanceTally tally;
    int periodDays, workingDays;
    // The first three are in paisa, but unpaid counts whole days. A half day lowers the pay
    // without appearing in that count.
    qint64 amount, deducted, overtime, unpaid;
  };
  SalaryTerms monthlyDeduct{SalaryKind::monthly, 30000, false, true, 1, 5000, 480, 10000};
  SalaryTerms monthlyPlain{SalaryKind::monthly, 30000, false, false, 1, 5000, 480, 10000};
  SalaryTerms weekly = monthlyDeduct;
  weekly.kind = SalaryKind::weekly;
  SalaryTerms daily{SalaryKind::daily, 1000, false, false, 0, 5000, 0, 15000};
  SalaryTerms hourly{SalaryKind::hourly, 300, false, false, 0, 5000, 480, 15000};
  // In the first case 2 absent + 1 leave - 1 free leave gives 2 unpaid days, and the half day
  // makes 2.5, so 30000 * 2.5 / 26 = 2885 is deducted. With 40 absent days the 39 unpaid ones
  // would cost 45000, so the deduction stops at the rate and pay never goes below 0. Daily
  // overtime rounds twice: 1000 * 90 / 480 = 187.5 becomes 188, and 188 * 1.5 = 282, where
  // rounding once would give 281. Hourly pay is 300 * 125 / 60 = 625.
  const Case cases[] = {
      {"monthly deduction", monthlyDeduct, {0, 1, 2, 1}, 30, 26, 27115, 2885, 0, 2},
      {"monthly no deduction", monthlyPlain, {0, 1, 2, 1}, 30, 26, 30000, 0, 0, 0},
      {"monthly capped at rate", monthlyDeduct, {0, 0, 40, 0}, 30, 26, 0, 30000, 0, 39},
      {"working days 0 uses period", monthlyDeduct, {0, 0, 2, 0}, 31, 0, 30000 - 968, 968, 0, 1},
      {"period and working 0 divide by 1", monthlyDeduct, {0, 0, 2, 0}, 0, 0, 0, 30000, 0, 1},
      {"weekly like monthly", weekly, {0, 1, 2, 1}, 7, 26, 27115, 2885, 0, 2},
      {"daily no overtime", daily, {20, 2}, 30, 26, 21000, 0, 0, 0},
      {"daily overtime", daily, {0, 0, 0, 0, 0, 0, 0, 90}, 1, 1, 282, 0, 282, 0},
      {"hourly", hourly, {0, 0, 0, 0, 0, 0, 125, 0}, 1, 1, 625, 0, 0, 0},
      {"monthly zero tally", monthlyDeduct, {}, 30, 26, 30000, 0, 0, 0},
      {"daily zero tally", daily, {}, 30, 26, 0, 0, 0, 0},
      {"hourly zero tally", hourly, {}, 30, 26, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto r = salaryForPeriod(c.periodDays, c.tally, c.terms, c.workingDays);
    EXPECT_EQ(r.amountPaisa, c.amount) << c.name;
    EXPECT_EQ(r.deductedPaisa, c.deducted) << c.name;
    EXPECT_EQ(r.overtimePaisa, c.overtime) << c.name;
    EXPECT_EQ(r.unpaidDays, c.unpaid) << c.name;
  }
}

// The basis is compared as exact JSON text, so key names, key order and number format are all part
// of what is checked. Renaming or reordering a key fails here even if the pay is unchanged.
TEST(SalaryForPeriod, BasisMaps) {
  SalaryTerms monthly{SalaryKind::monthly, 30000, false, true, 1, 5000, 480, 10000};
  EXPECT_EQ(salaryForPeriod(30, {0, 1, 2, 1}, monthly, 26).basis.toString(),
            R"({"kind":"monthly","rate_paisa":30000,"period_days":30,"working_days":26,"absent":2,"leave":1,)"
            R"("half":1,"free_leaves":1,"unpaid_days":2,"deducted_paisa":2885})");
  SalaryTerms daily{SalaryKind::daily, 1000, false, false, 0, 5000, 0, 15000};
  EXPECT_EQ(salaryForPeriod(30, {20, 2}, daily, 26).basis.toString(),
            R"({"kind":"daily","rate_paisa":1000,"present":20,"half":2,"half_day_bp":5000})");
  // Daily pay lists overtime minutes when there are some and leaves the key out in the case above,
  // which has none. Hourly pay lists them even at 0.
  EXPECT_EQ(salaryForPeriod(1, {0, 0, 0, 0, 0, 0, 0, 90}, daily, 1).basis.toString(),
            R"({"kind":"daily","rate_paisa":1000,"present":0,"half":0,"half_day_bp":5000,"overtime_minutes":90})");
  SalaryTerms hourly{SalaryKind::hourly, 300, false, false, 0, 5000, 480, 15000};
  EXPECT_EQ(salaryForPeriod(1, {0, 0, 0, 0, 0, 0, 125, 0}, hourly, 1).basis.toString(),
            R"({"kind":"hourly","rate_paisa":300,"worked_minutes":125,"overtime_minutes":0,"overtime_bp":15000})");
}

TEST(WeekOffs, ParseEncodeAndWorkingDays) {
  EXPECT_EQ(parseWeekOffs(QString("0,6"), std::nullopt), (QList<int>{0, 6}));
  // Spaces are trimmed, and entries that are not numbers from 0 to 6 are dropped while the order
  // is kept. The fallback 3 is not used, because valid days remain.
  EXPECT_EQ(parseWeekOffs(QString(" 6, 0 ,x,9,-1"), 3), (QList<int>{6, 0}));
  EXPECT_EQ(parseWeekOffs(QString(""), 5), (QList<int>{5}));
  EXPECT_EQ(parseWeekOffs(std::nullopt, 5), (QList<int>{5}));
  // The fallback is held to the same range: 7 is refused, so the list is empty.
  EXPECT_EQ(parseWeekOffs(QString("abc"), 7), (QList<int>{}));
  // Encoding sorts the days, and a list without a valid day encodes to no value rather than to an
  // empty text.
  EXPECT_EQ(encodeWeekOffs({6, 0}), QString("0,6"));
  EXPECT_FALSE(encodeWeekOffs({}));
  EXPECT_FALSE(encodeWeekOffs({7, 9}));
  const SalaryPeriod april{d(2024, 4, 1), d(2024, 4, 30), d(2024, 5, 1)};
  // April 2024 has four Sundays, so 30 - 4 = 26.
  EXPECT_EQ(workingDaysIn(april, {0}), 26);
  EXPECT_EQ(workingDaysIn(april, {}), 30);
  // With all seven days off the count would be 0, so the full 30 days are used instead.
  EXPECT_EQ(workingDaysIn(april, {0, 1, 2, 3, 4, 5, 6}), 30);
  EXPECT_EQ(workingDaysIn(april, {7}), 26);  // 7 is Sunday modulo 7
  EXPECT_EQ(weekdayIndex(d(2024, 3, 3)), 0);
  EXPECT_EQ(weekdayIndex(d(2024, 3, 9)), 6);
}

TEST(DuePeriods, WorkedFigures) {
  struct Case {
    const char* name;
    SalaryKind kind;
    QDate start;
    // For monthly pay this is a day of the month, cut to the month's length. For weekly pay it is
    // a weekday with Sunday as 0.
    std::optional<int> payDay;
    QDate today;
    QList<SalaryPeriod> want;
  };
  // Each period is its first day, its last day and the day it is paid, and it appears once that
  // pay day is reached. A start on 10 January yields no January period; February is the first,
  // paid on 5 March. Pay day 31 falls on 29 February for January's salary. A weekly pay day of
  // Sunday closes the week on Saturday, so 25 February to 2 March is paid on 3 March.
  const Case cases[] = {
      {"monthly not yet due", SalaryKind::monthly, d(2024, 1, 10), 5, d(2024, 3, 4), {}},
      {"monthly due today", SalaryKind::monthly, d(2024, 1, 10), 5, d(2024, 3, 5),
       {{d(2024, 2, 1), d(2024, 2, 29), d(2024, 3, 5)}}},
      {"monthly pay day capped", SalaryKind::monthly, d(2023, 12, 1), 31, d(2024, 2, 29),
       {{d(2023, 12, 1), d(2023, 12, 31), d(2024, 1, 31)}, {d(2024, 1, 1), d(2024, 1, 31), d(2024, 2, 29)}}},
      {"daily from yesterday", SalaryKind::daily, d(2024, 3, 5), std::nullopt, d(2024, 3, 6),
       {{d(2024, 3, 5), d(2024, 3, 5), d(2024, 3, 6)}}},
      {"daily from today", SalaryKind::hourly, d(2024, 3, 6), std::nullopt, d(2024, 3, 6), {}},
      {"before start", SalaryKind::weekly, d(2024, 3, 7), 1, d(2024, 3, 6), {}},
      {"weekly sunday today", SalaryKind::weekly, d(2024, 2, 25), 0, d(2024, 3, 10),
       {{d(2024, 2, 25), d(2024, 3, 2), d(2024, 3, 3)}, {d(2024, 3, 3), d(2024, 3, 9), d(2024, 3, 10)}}},
  };
  for (const auto& c : cases) EXPECT_EQ(duePeriods(c.kind, c.start, c.payDay, c.today), c.want) << c.name;
}

TEST(DuePeriods, WeeklyAndLongRuns) {
  const auto weeks = duePeriods(SalaryKind::weekly, d(2024, 1, 1), std::nullopt, d(2024, 3, 6));
  // The pay days run from 8 January to 4 March, which makes nine. The week beginning on 4 March is
  // still open on the 6th and is left out.
  ASSERT_EQ(weeks.size(), 9);
  EXPECT_EQ(weeks.last(), (SalaryPeriod{d(2024, 2, 26), d(2024, 3, 3), d(2024, 3, 4)}));
  EXPECT_EQ(weeks.first(), (SalaryPeriod{d(2024, 1, 1), d(2024, 1, 7), d(2024, 1, 8)}));
  const auto months = duePeriods(SalaryKind::monthly, d(2020, 1, 1), 1, d(2024, 3, 6));
  // A long backlog is cut to the 12 newest periods, not the 12 oldest. From January 2020 that
  // leaves March 2023 to February 2024, and the daily run below keeps 23 February to 5 March.
  ASSERT_EQ(months.size(), 12);
  EXPECT_EQ(months.last(), (SalaryPeriod{d(2024, 2, 1), d(2024, 2, 29), d(2024, 3, 1)}));
  EXPECT_EQ(months.first().from, d(2023, 3, 1));
  EXPECT_EQ(SalaryPeriod({d(2024, 2, 1), d(2024, 2, 29), d(2024, 3, 5)}).toString(),
            QString::fromUtf8("SalaryPeriod(2024-02-01\u21922024-02-29 on 2024-03-05)"));
  const auto days = duePeriods(SalaryKind::daily, d(2024, 1, 1), std::nullopt, d(2024, 3, 6));
  ASSERT_EQ(days.size(), 12);
  EXPECT_EQ(days.first().from, d(2024, 2, 23));
}

}  // namespace
}  // namespace qirvane
