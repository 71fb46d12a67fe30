// Installment arithmetic and the planner form's model, against the worked figures.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <limits>

#include "core/khata/installment_schedule.h"
#include "core/khata/planner_model.h"
#include "core/khata/schedule_view_model.h"
#include "core/repos/entry_repo.h"

namespace qirvane::khata {
namespace {

// Checks the installment arithmetic, then the planner form built on it, then the lines a schedule
// is shown from. The arithmetic tests run small tables of inputs and wanted figures through one
// call. The planner tests build a PlannerModel at the fixed moment kNow, drive it with text as
// typed in the form, and read back its rows, boxes and submit(). The order of those edits matters,
// since a later one works on the rows an earlier one left. Stored amounts are whole paisa while
// typed text is in rupees, so "5000" in a box becomes 500000.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

// Runs a test in a chosen time zone and puts the former one back on leaving the scope, also when
// an ASSERT returns early. Declare it before building local QDateTime values, so that their
// midnights belong to that zone.
struct TzScope {
  // The old value is read in the initialiser, before the body overwrites the variable.
  explicit TzScope(const char* tz) : old(qgetenv("TZ")) {
    qputenv("TZ", tz);
    // The C library may hold on to the zone it read earlier, so changing the variable is not
    // enough by itself.
    tzset();
  }
  ~TzScope() {
    qputenv("TZ", old);
    tzset();
  }
  QByteArray old;
};

// Shares are cut to whole rupees and the last row takes what is left: 100000 / 3 is 33333, giving
// 33300 twice and then 33400. For 250 a share is under one rupee, so the early rows are 0 and the
// last holds 250. A negative total is cut toward zero, -33333 to -33300.
TEST(Schedule, SuggestedRowsAddUpAndLandOnCalendarDays) {
  TzScope tz("Asia/Karachi");
  struct Case {
    qint64 total;
    int count;
    QDateTime start;
    QString freq;
    QList<qint64> amounts;
    QList<QDate> dates;
  };
  // Monthly dates count from the start and not from the row before, otherwise 31 January, 28
  // February would go on to 28 March instead of 31 March. The 15:30 start shows that the time of
  // day is dropped.
  const QList<Case> cases = {
      {100000, 3, day(2026, 1, 31), kMonthly, {33300, 33300, 33400}, {{2026, 1, 31}, {2026, 2, 28}, {2026, 3, 31}}},
      {250, 3, day(2026, 1, 1), kMonthly, {0, 0, 250}, {{2026, 1, 1}, {2026, 2, 1}, {2026, 3, 1}}},
      {100000, 1, QDateTime(QDate(2026, 5, 9), QTime(15, 30)), kMonthly, {100000}, {{2026, 5, 9}}},
      {-100000, 3, day(2026, 1, 1), kMonthly, {-33300, -33300, -33400}, {{2026, 1, 1}, {2026, 2, 1}, {2026, 3, 1}}},
      {30000, 3, day(2026, 1, 1), kWeekly, {10000, 10000, 10000}, {{2026, 1, 1}, {2026, 1, 8}, {2026, 1, 15}}},
  };
  for (const auto& c : cases) {
    const auto rows = suggestSchedule(c.total, c.count, c.start, c.freq);
    ASSERT_EQ(rows.size(), c.amounts.size());
    for (int i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].seq, i + 1);
      EXPECT_EQ(rows[i].amountPaisa, c.amounts[i]) << c.total << " row " << i;
      EXPECT_EQ(rows[i].dueDate, QDateTime(c.dates[i], QTime(0, 0)));
      EXPECT_EQ(rows[i].paidPaisa, 0);
    }
    // Rounding may move paisa between rows but must not gain or lose one.
    EXPECT_EQ(scheduleSum(rows), c.total);
  }
}

// Two weeks counted as 14 times 24 hours would put the third row at 01:00 on 5 April, because one
// hour is skipped on 29 March. Stepping by calendar days keeps it at midnight.
TEST(Schedule, WeeklyRowsKeepMidnightAcrossAClockChange) {
  TzScope tz("Europe/Berlin");  // clocks go forward on 29 March 2026
  const auto rows = suggestSchedule(30000, 3, day(2026, 3, 22), kWeekly);
  EXPECT_EQ(rows[1].dueDate, day(2026, 3, 29));
  EXPECT_EQ(rows[2].dueDate, day(2026, 4, 5));
  EXPECT_EQ(rows[2].dueDate.time(), QTime(0, 0));
}

// The first monthly due falls in the month after the given date, even when the day is still ahead
// in the current one: day 5 seen from 1 January gives 5 February. Day 31 is clamped to 28
// February, and December leads into the next year.
TEST(Schedule, MonthArithmetic) {
  EXPECT_EQ(addMonthsClamped(day(2024, 2, 29), 12), day(2025, 2, 28));
  EXPECT_EQ(addMonthsClamped(day(2024, 1, 31), 1), day(2024, 2, 29));
  EXPECT_EQ(addMonthsClamped(day(2026, 11, 15), 3), day(2027, 2, 15));
  EXPECT_EQ(firstMonthlyDueAfter(5, day(2026, 1, 1)), day(2026, 2, 5));
  EXPECT_EQ(firstMonthlyDueAfter(31, day(2026, 1, 15)), day(2026, 2, 28));
  EXPECT_EQ(firstMonthlyDueAfter(5, day(2026, 12, 20)), day(2027, 1, 5));
}

// Half a paisa goes up, so 50 percent of 1 is 1, while 1543.125 becomes 1543. A negative, NaN or
// infinite percentage gives no markup, which keeps such values out of the integer conversion.
TEST(Schedule, MarkupRoundsHalvesUpAndIgnoresNonNumbers) {
  const struct {
    qint64 principal;
    double pct;
    qint64 want;
  } cases[] = {
      {4000000, 10, 400000}, {12345, 12.5, 1543}, {1, 50, 1}, {0, 10, 0}, {1000, -5, 0},
      {1000, std::numeric_limits<double>::quiet_NaN(), 0}, {1000, std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(installmentMarkup(c.principal, c.pct), c.want) << c.principal << " " << c.pct;
  EXPECT_EQ(scheduleSum({}), 0);
}

// Shares are rounded down and the paisa left over go to the largest remainders, the earlier share
// winning a tie. For 1001 over 500, 300, 200 the exact shares are 500.5, 300.3 and 200.2; the
// floors add up to 1000, so the first gets the last paisa. A negative total or weights adding up
// to zero give zeros. Weights near 1000000000000 make products too big for 64 bits, yet the result
// must stay exact.
TEST(Schedule, SpreadProportional) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  const struct {
    QList<qint64> weights;
    qint64 total;
    QList<qint64> want;
  } cases[] = {
      {{1, 1, 1}, 100, {34, 33, 33}},
      {{500, 300, 200}, 1001, {501, 300, 200}},
      {{1, 2}, 100, {33, 67}},
      {{2, 3}, -5, {0, 0}},
      {{}, 100, {}},
      {{0, 0}, 100, {0, 0}},
      {{1000000000000LL, 1000000000000LL}, 1000000000001LL, {500000000001LL, 500000000000LL}},
      {{1000000000000LL}, 1000000000000LL, {1000000000000LL}},
      {{3, 7}, 1000000000000LL, {300000000000LL, 700000000000LL}},
      // A negative weight: its remainder counts from 0 up (-9 mod 4 is 3, not -1), so it
      // ties the third share's 3 of 4 and, coming first, takes the paisa left.
      {{-3, 2, 5}, 3, {-1, 1, 3}},
      // Shares beyond the 64-bit range stop at its limits.
      {{kMax, -(kMax - 1)}, 3, {kMax, kMin + 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(spreadProportional(c.weights, c.total), c.want) << c.weights.size() << " " << c.total;
}

// The last amount is the total less the rows before it; what the last row holds now is ignored, so
// a single 999 becomes 500. With 400 and 400 in front, 500 - 800 leaves -300, which is returned as
// it is and not raised to 0.
TEST(Schedule, BalancingLastAmount) {
  EXPECT_EQ(balancingLastAmount({}, 500), 0);
  EXPECT_EQ(balancingLastAmount({ScheduleRow{1, {}, 999, 0}}, 500), 500);
  EXPECT_EQ(balancingLastAmount({ScheduleRow{1, {}, 400, 0}, ScheduleRow{2, {}, 400, 0}, ScheduleRow{3, {}, 1, 0}}, 500),
            -300);
}

// An installment stays current until the next due day arrives, and then its unpaid part moves to
// the next one. On 15 February January's 100 joins February's, giving 200; on 1 March both have
// moved and March shows 300. The flag is true on a row whose unpaid part moved away.
TEST(Schedule, RolledDues) {
  // Dues of 100 on the first of January to April; paid needs four values, because paid[m - 1] is
  // read for each month.
  const auto rows = [](QList<qint64> paid) {
    QList<InstallmentDue> r;
    for (int m = 1; m <= 4; ++m) r << InstallmentDue{100, day(2026, m, 1), paid[m - 1]};
    return r;
  };
  const struct {
    QList<qint64> paid;
    QDateTime now;
    QList<RolledDue> want;
  } cases[] = {
      {{0, 0, 0, 0}, day(2026, 2, 15), {{0, true}, {200, false}, {100, false}, {100, false}}},
      {{0, 100, 0, 0}, day(2026, 2, 15), {{0, true}, {0, false}, {200, false}, {100, false}}},
      {{0, 100, 100, 100}, day(2026, 4, 15), {{0, true}, {0, false}, {0, false}, {100, false}}},
      {{0, 0, 0, 0}, day(2026, 3, 1), {{0, true}, {0, true}, {300, false}, {100, false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(rolledInstallmentDues(rows(c.paid), c.now), c.want);
  EXPECT_TRUE(rolledInstallmentDues({}, day(2026, 1, 1)).isEmpty());
  // With no later installment to move to, an old due stays on its own row.
  EXPECT_EQ(rolledInstallmentDues({InstallmentDue{500, day(2020, 1, 1), 0}}, day(2026, 1, 1)),
            (QList<RolledDue>{{500, false}}));
}

// Full payment is tested before the date, and lateness before part payment, so a half-paid row
// past its day is "overdue" and not "partial". Dates compare by day: at 18:00 on the due day
// itself the row is still "pending".
TEST(Schedule, Status) {
  const QDateTime now(QDate(2026, 6, 10), QTime(18, 0));
  EXPECT_EQ(installmentStatus(100, day(2026, 6, 1), 150, now), "paid");
  EXPECT_EQ(installmentStatus(100, day(2026, 6, 10), 0, now), "pending");
  EXPECT_EQ(installmentStatus(100, day(2026, 6, 9), 50, now), "overdue");
  EXPECT_EQ(installmentStatus(100, day(2026, 6, 11), 50, now), "partial");
}

TEST(Schedule, FieldText) {
  const struct {
    qint64 paisa;
    const char* text;
  } money[] = {{150000, "1500"}, {150050, "1500.50"}, {123, "1.23"}, {-50, "-0.50"}, {0, "0"}};
  for (const auto& m : money) EXPECT_EQ(paisaToRupees(m.paisa), QString::fromLatin1(m.text));
  // 12.345 rupees are 1234.5 paisa, and the half goes up to 1235. Spaces around the number are
  // allowed, but a thousands comma makes the text count as no number, hence 0.
  EXPECT_EQ(rupeesToPaisa(QStringLiteral(" 12.345 ")), 1235);
  EXPECT_EQ(rupeesToPaisa(QStringLiteral("abc")), 0);
  EXPECT_EQ(rupeesToPaisa(QStringLiteral("1,500")), 0);
  EXPECT_EQ(rupeesToPaisa(QStringLiteral("nan")), 0);
  EXPECT_EQ(rupeesToPaisa(QStringLiteral("inf")), 0);
  // A finite number too large for 64 bits stops at the upper limit instead of wrapping round.
  EXPECT_EQ(rupeesToPaisa(QStringLiteral("1e300")), std::numeric_limits<qint64>::max());
  EXPECT_EQ(fmtPct(12.0), "12");
  EXPECT_EQ(fmtPct(12.5), "12.5");
  EXPECT_EQ(fmtPct(33.33), "33.33");
}

// ---- the planner form ----

const QDateTime kNow(QDate(2026, 1, 3), QTime(11, 0));

// Builds the form with the khata made at the same moment as "now", so dates in the planner tests
// follow from 3 January 2026. Without a draft the form starts as a new plan.
PlannerModel plan(qint64 principal, qint64 advance, bool spread = false,
                  std::optional<InstallmentDraft> draft = std::nullopt) {
  PlannerInputs in;
  in.principalPaisa = principal;
  in.advancePaisa = advance;
  in.spread = spread;
  in.draft = std::move(draft);
  in.khataDate = kNow;
  return PlannerModel(in, kNow);
}

QList<qint64> amounts(const PlannerModel& m) {
  QList<qint64> out;
  for (const auto& r : m.rows()) out << r.amountPaisa;
  return out;
}

// The profit is taken on what remains after the advance: 10 percent of 4000000 is 400000, and
// 4400000 is split. The count is left at the form's starting 3, so a share of 1466666 is cut to
// 1466600 and the last row takes 1466800.
TEST(Planner, NewPlanWithProfitOnADueDay) {
  PlannerModel m = plan(4500000, 500000);
  EXPECT_FALSE(m.dirty());
  m.setProfit(QStringLiteral("10"));
  m.setDueDay(QStringLiteral("5"));
  EXPECT_EQ(m.financed(), 4000000);
  EXPECT_EQ(m.markup(), 400000);
  EXPECT_EQ(m.toSplit(), 4400000);
  EXPECT_EQ(amounts(m), (QList<qint64>{1466600, 1466600, 1466800}));
  EXPECT_EQ(m.rows()[0].dueDate, day(2026, 2, 5));
  EXPECT_EQ(m.rows()[2].dueDate, day(2026, 4, 5));
  EXPECT_TRUE(m.dirty());
  const auto s = m.submit(false);
  ASSERT_TRUE(s.draft);
  // The draft's total is the principal before advance and profit, which travel in fields of their
  // own.
  EXPECT_EQ(s.draft->totalPaisa, 4500000);
  EXPECT_EQ(s.draft->markupPaisa, 400000);
  EXPECT_EQ(s.draft->downPaymentPaisa, 500000);
  EXPECT_EQ(s.draft->count, 3);
  EXPECT_EQ(s.draft->dueDay, 5);
  EXPECT_FALSE(m.dirty());
}

// Total and profit are two views of one figure, so typing either rewrites the other. The typed
// total includes the advance: 4900000 - 4500000 is 400000, which is 10 percent of the 4000000
// financed.
TEST(Planner, SpreadModeKeepsProfitAndTotalInStep) {
  PlannerModel m = plan(4500000, 500000, true);
  m.setTotal(QStringLiteral("49000"));
  EXPECT_EQ(m.markup(), 400000);
  EXPECT_EQ(m.profit, "10");
  PlannerModel g = plan(5000000, 0, true);
  g.setProfit(QStringLiteral("10"));
  EXPECT_EQ(g.total, "55000");
  g.setTotal(QStringLiteral("56000"));
  EXPECT_EQ(g.profit, "12");
  const auto s = g.submit(false);
  ASSERT_TRUE(s.draft);
  // In spread mode the profit is already inside the total, so the markup is 0; filling both would
  // charge it twice.
  EXPECT_EQ(s.draft->markupPaisa, 0);
  EXPECT_EQ(s.draft->totalPaisa, 5600000);
}

// A count from 1 to 120 is accepted. Outside it the rows are emptied, so the form cannot submit a
// schedule left from an earlier count.
TEST(Planner, CountAndDayLimits) {
  PlannerModel m = plan(1000000, 0);
  for (const char* bad : {"0", "121", "x"}) {
    m.setCount(QString::fromLatin1(bad));
    EXPECT_TRUE(m.rows().isEmpty()) << bad;
    EXPECT_TRUE(m.invalid());
  }
  m.setCount(QStringLiteral("120"));
  EXPECT_EQ(m.rows().size(), 120);
  m.setCount(QStringLiteral("3"));
  // A day outside 1 to 31, or none, makes the plan begin on the khata's own date.
  for (const char* day : {"0", "32", ""}) {
    m.setDueDay(QString::fromLatin1(day));
    EXPECT_EQ(m.rows()[0].dueDate.date(), kNow.date()) << day;
  }
  m.setProfit(QStringLiteral("nan"));
  EXPECT_EQ(m.markup(), 0);
  m.setProfit(QStringLiteral("inf"));
  EXPECT_EQ(m.markup(), 0);
}

// Two rows paid in full, one with 400000 of 1000000 paid and one untouched. The count of 5 differs
// from the four rows, so a test can tell whether the rows were reused or planned again.
InstallmentDraft paidDraft() {
  InstallmentDraft d;
  d.count = 5;
  d.totalPaisa = 9999;  // differs from the principal: regenerated around the paid rows
  d.rows = {ScheduleRow{1, day(2026, 2, 1), 1000000, 1000000}, ScheduleRow{2, day(2026, 3, 1), 1000000, 1000000},
            ScheduleRow{3, day(2026, 4, 1), 1000000, 400000}, ScheduleRow{4, day(2026, 5, 1), 1000000, 0}};
  return d;
}

// Rows with money on them are fixed, here 3000000 of 5000000. A count of 5 leaves two rows to
// share 2000000. A count of 2 is below the three fixed rows, so one more row is added to carry the
// rest.
TEST(Planner, RegenerationKeepsPaidAndPartlyPaidRows) {
  for (const auto& [count, want] :
       {std::pair{"5", QList<qint64>{1000000, 1000000, 1000000, 1000000, 1000000}},
        std::pair{"2", QList<qint64>{1000000, 1000000, 1000000, 2000000}}}) {
    PlannerModel m = plan(5000000, 0, false, paidDraft());
    m.setCount(QString::fromLatin1(count));
    EXPECT_EQ(amounts(m), want) << count;
    // A box holds what is still to pay on its row: 1000000 - 400000 is 6000 rupees.
    EXPECT_EQ(m.boxes()[2], "6000");
    EXPECT_EQ(m.rows()[3].dueDate, day(2026, 5, 1));
    EXPECT_EQ(m.paidInBoxes(), 400000);
    EXPECT_TRUE(m.hasLocked());
  }
}

// Changing a box leaves it as typed and shares the rest among the later rows: 1200000 - 500000
// over three rows is 233300, 233300 and 233400.
TEST(Planner, CascadeRebalanceAndSort) {
  PlannerModel m = plan(1200000, 0);
  m.setCount(QStringLiteral("4"));
  m.setBox(0, QStringLiteral("5000"));
  EXPECT_EQ(amounts(m), (QList<qint64>{500000, 233300, 233300, 233400}));
  // 20000 rupees exceed the whole 12000, so the later rows go below zero and submitting is
  // refused.
  m.setBox(0, QStringLiteral("20000"));
  EXPECT_LT(m.rows().last().amountPaisa, 0);
  EXPECT_TRUE(m.invalid());
  EXPECT_EQ(m.submit(false).error, PlannerModel::SubmitError::OverAmount);

  PlannerModel t = plan(1000000, 0);
  EXPECT_EQ(amounts(t), (QList<qint64>{333300, 333300, 333400}));
  t.setBox(0, QStringLiteral("4000"));
  EXPECT_EQ(amounts(t), (QList<qint64>{400000, 300000, 300000}));
  // Taken before the date is changed, because sorting moves the rows to other indexes.
  const QDateTime second = t.rows()[1].dueDate;
  // The first row now falls last. Its 400000 moves along with its date, and the numbers are given
  // out again from 1.
  t.pickDate(0, t.rows()[2].dueDate.addDays(5));
  EXPECT_EQ(t.rows()[0].dueDate, second);
  EXPECT_EQ(amounts(t), (QList<qint64>{300000, 300000, 400000}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.rows()[i].seq, i + 1);
  EXPECT_EQ(scheduleSum(t.rows()), 1000000);
  const auto s = t.submit(false);
  ASSERT_TRUE(s.draft);
  for (const auto& r : s.draft->rows) EXPECT_EQ(r.paidPaisa, 0);
}

// Here the draft's total equals the principal and its rows add up to it, so they are taken over
// unchanged and the form does not count as edited.
TEST(Planner, ReusesAMatchingDraftAndRefusesBrokenRows) {
  InstallmentDraft d = paidDraft();
  d.totalPaisa = 5000000;
  d.rows[3].amountPaisa = 2000000;
  PlannerModel m = plan(5000000, 0, false, d);
  EXPECT_EQ(amounts(m), (QList<qint64>{1000000, 1000000, 1000000, 2000000}));
  EXPECT_FALSE(m.dirty());
  // The partly paid row typed below what was paid on it.
  m.setBox(2, QStringLiteral("-5000"));
  // The box goes 5000 rupees below the 4000 already paid, so the row would be worth less than its
  // payments.
  EXPECT_TRUE(m.brokenRow().has_value());
  EXPECT_EQ(m.submit(false).error, PlannerModel::SubmitError::Unbalanced);
}

}  // namespace
}  // namespace qirvane::khata

namespace qirvane::khata {
namespace {

// May's unpaid 5000 moves onto June, which shows 10000 and is the next due, nine days late. May's
// own line still shows its 5000, marked as rolled.
TEST(ScheduleViewModel, RollsLateDuesOntoTheCurrentInstallment) {
  const auto at = [](int m) { return QDateTime(QDate(2026, m, 1), QTime(0, 0)); };
  const QList<ScheduleInstallment> rows = {{"a", 1, at(5), 5000, 0}, {"b", 2, at(6), 5000, 0}, {"c", 3, at(7), 5000, 0}};
  const ScheduleView v = buildScheduleView(rows, QDateTime(QDate(2026, 6, 10), QTime(9, 0)));
  ASSERT_EQ(v.lines.size(), 3);
  EXPECT_TRUE(v.lines[0].rolled);
  EXPECT_EQ(v.lines[0].status, "overdue");
  EXPECT_EQ(v.lines[0].shownPaisa, 5000);
  EXPECT_EQ(v.lines[1].shownPaisa, 10000);
  EXPECT_TRUE(v.lines[1].includesOverdue);
  EXPECT_EQ(v.lines[1].status, "overdue");
  EXPECT_EQ(v.lines[2].shownPaisa, 5000);
  ASSERT_TRUE(v.next);
  EXPECT_EQ(v.next->index, 1);
  EXPECT_EQ(v.next->amountPaisa, 10000);
  EXPECT_LT(v.next->days, 0);
  // The rolled 5000 appears on two lines but counts once in the total.
  EXPECT_EQ(v.totalPaisa, 15000);

  // Fully paid: no next due, nothing to pay. Due today: pending, not late.
  const ScheduleView paid = buildScheduleView({{"a", 1, at(5), 5000, 5000}}, QDateTime(QDate(2026, 6, 10), QTime(9, 0)));
  EXPECT_FALSE(paid.next);
  EXPECT_FALSE(paid.lines[0].canPay);
  const ScheduleView today = buildScheduleView({{"a", 1, at(6), 5000, 0}}, QDateTime(QDate(2026, 6, 1), QTime(20, 0)));
  EXPECT_EQ(today.lines[0].status, "pending");
  // Days are counted between dates, so 20:00 on the due day still gives 0.
  EXPECT_EQ(today.next->days, 0);
  // Partly paid and not yet due.
  const ScheduleView part = buildScheduleView({{"a", 1, at(7), 5000, 2000}}, QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
  EXPECT_EQ(part.lines[0].status, "partial");
  // A line shows what is left to pay, 5000 - 2000.
  EXPECT_EQ(part.lines[0].shownPaisa, 3000);
  EXPECT_TRUE(part.lines[0].showPaid);
  EXPECT_TRUE(part.lines[0].includesOverdue);
}

}  // namespace
}  // namespace qirvane::khata
