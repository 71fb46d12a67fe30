// A monthly plan keeps the day of the month it was made for: every due day from the
// 28th to the 31st, in a leap and a common year, falls on that day in each month that
// has it and on the month's last day in the others; planning again after paid rows and
// reopening a saved plan leave the rows nobody changed where they were.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "core/khata/installment_schedule.h"
#include "core/khata/planner_model.h"
#include "core/util/calendar.h"

namespace qirvane::khata {
namespace {

QDateTime day(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

QList<QDate> dates(const PlannerModel& m) {
  QList<QDate> out;
  for (const auto& r : m.rows()) out << r.dueDate.date();
  return out;
}

PlannerModel planOn(const QDate& khataDate, std::optional<InstallmentDraft> draft = std::nullopt,
                    qint64 principal = 5000000) {
  PlannerInputs in;
  in.principalPaisa = principal;
  in.draft = std::move(draft);
  in.khataDate = QDateTime(khataDate, QTime(10, 0));
  return PlannerModel(in, QDateTime(khataDate, QTime(10, 0)));
}

using D = QDate;

TEST(PlanDay, MonthlyRowsReturnToTheChosenDay) {
  struct Case {
    const char* what;
    QDate khataDate;
    const char* dueDay;  // nullptr: as the form starts (today's day)
    const char* count;
    QList<QDate> want;
  };
  const Case cases[] = {
      {"31st from 5 March 2024", D(2024, 3, 5), "31", "4", {D(2024, 4, 30), D(2024, 5, 31), D(2024, 6, 30), D(2024, 7, 31)}},
      {"31st from 10 January 2024", D(2024, 1, 10), "31", "5",
       {D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30), D(2024, 5, 31), D(2024, 6, 30)}},
      {"made on 31 January, nothing typed", D(2024, 1, 31), nullptr, "4",
       {D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30), D(2024, 5, 31)}},
      {"30th across a common February", D(2023, 1, 20), "30", "3", {D(2023, 2, 28), D(2023, 3, 30), D(2023, 4, 30)}},
      {"29th across a common February", D(2023, 1, 15), "29", "3", {D(2023, 2, 28), D(2023, 3, 29), D(2023, 4, 29)}},
      {"29th across a leap February", D(2024, 1, 15), "29", "3", {D(2024, 2, 29), D(2024, 3, 29), D(2024, 4, 29)}},
      {"28th", D(2024, 1, 31), "28", "3", {D(2024, 2, 28), D(2024, 3, 28), D(2024, 4, 28)}},
      {"31st over the year's end", D(2024, 11, 3), "31", "4", {D(2024, 12, 31), D(2025, 1, 31), D(2025, 2, 28), D(2025, 3, 31)}},
      {"no day: from the khata date of 31 January", D(2024, 1, 31), "", "4",
       {D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlannerModel m = planOn(c.khataDate);
    if (c.dueDay) m.setDueDay(QString::fromLatin1(c.dueDay));
    m.setCount(QString::fromLatin1(c.count));
    EXPECT_EQ(dates(m), c.want);
  }
}

// Every due day from the 28th to the 31st, from every month of a common and a leap
// year, for thirteen months: each row is the chosen day clamped in its own month.
TEST(PlanDay, EveryLateDayInEveryMonth) {
  for (int year : {2023, 2024})
    for (int dueDay = 28; dueDay <= 31; ++dueDay)
      for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(testing::Message() << year << "-" << month << " day " << dueDay);
        PlannerModel m = planOn(D(year, month, 15), std::nullopt, 13 * 100000);
        m.setDueDay(QString::number(dueDay));
        m.setCount(QStringLiteral("13"));
        ASSERT_EQ(m.rows().size(), 13);
        QDate first(year, month, 1);
        for (int i = 0; i < 13; ++i) {
          const QDate month1 = first.addMonths(i + 1);
          const QDate want(month1.year(), month1.month(), std::min(dueDay, month1.daysInMonth()));
          EXPECT_EQ(m.rows()[i].dueDate.date(), want) << "row " << i;
        }
      }
}

InstallmentDraft savedPlan(const QList<QDate>& rowDates, int paidRows, std::optional<int> dueDay) {
  InstallmentDraft d;
  d.count = int(rowDates.size());
  d.dueDay = dueDay;
  d.totalPaisa = 1;  // not the principal: the rows are planned again around the paid ones
  for (int i = 0; i < rowDates.size(); ++i)
    d.rows << ScheduleRow{i + 1, day(rowDates[i]), 1000000, i < paidRows ? 1000000 : 0};
  return d;
}

TEST(PlanDay, PlanningAgainAfterPaidRowsKeepsThePlansDay) {
  struct Case {
    const char* what;
    QList<QDate> saved;
    int paid;
    std::optional<int> dueDay;
    const char* count;
    QList<QDate> want;
  };
  const QList<QDate> jan31{D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30)};
  const Case cases[] = {
      {"two paid, the plan's day 31", jan31, 2, 31, "5",
       {D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30), D(2024, 5, 31)}},
      {"two paid, no day stored", jan31, 2, std::nullopt, "5",
       {D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30), D(2024, 5, 31)}},
      {"one paid on a clamped day, the plan's day 30", {D(2023, 2, 28), D(2023, 3, 30), D(2023, 4, 30)}, 1, 30, "4",
       {D(2023, 2, 28), D(2023, 3, 30), D(2023, 4, 30), D(2023, 5, 30)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlannerModel m = planOn(D(2024, 1, 31), savedPlan(c.saved, c.paid, c.dueDay));
    m.setCount(QString::fromLatin1(c.count));
    EXPECT_EQ(dates(m), c.want);
  }
}

// A saved plan opened again: changing only the number of payments keeps every row
// where it was and adds the new ones on the plan's day; a new due day moves them.
TEST(PlanDay, AReopenedPlanKeepsItsFirstDueAndDay) {
  // Saved from 31 January with no due day: on the khata date, then each month.
  PlannerModel m = planOn(D(2024, 1, 31), savedPlan({D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31)}, 0, std::nullopt),
                          3000000);
  EXPECT_EQ(m.dueDay, "31");
  m.setCount(QStringLiteral("4"));
  EXPECT_EQ(dates(m), (QList<QDate>{D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30)}));
  m.setDueDay(QStringLiteral("10"));
  EXPECT_EQ(dates(m), (QList<QDate>{D(2024, 2, 10), D(2024, 3, 10), D(2024, 4, 10), D(2024, 5, 10)}));
}

TEST(PlanDay, TheCalendarsMonthDays) {
  using calendar::dayOfMonth;
  EXPECT_EQ(dayOfMonth(2024, 2, 31), D(2024, 2, 29));
  EXPECT_EQ(dayOfMonth(2023, 2, 29), D(2023, 2, 28));
  EXPECT_EQ(dayOfMonth(2024, 13, 31), D(2025, 1, 31));
  EXPECT_EQ(dayOfMonth(2024, 0, 31), D(2023, 12, 31));
  EXPECT_EQ(dayOfMonth(2024, -11, 30), D(2023, 1, 30));
  EXPECT_EQ(dayOfMonth(2024, -12, 30), D(2022, 12, 30));
  EXPECT_EQ(dayOfMonth(2024, 4, 0), D(2024, 4, 1));
  EXPECT_EQ(calendar::dayOfMonthAfter(D(2024, 2, 29), 1, 31), D(2024, 3, 31));
  using calendar::Frequency;
  EXPECT_EQ(calendar::periodOf(Frequency::weekly, D(2024, 2, 13)), (calendar::Span{D(2024, 2, 12), D(2024, 2, 18)}));
  EXPECT_EQ(calendar::periodOf(Frequency::monthly, D(2024, 2, 13)), (calendar::Span{D(2024, 2, 1), D(2024, 2, 29)}));
  EXPECT_EQ(calendar::periodOf(Frequency::yearly, D(2024, 2, 13)), (calendar::Span{D(2024, 1, 1), D(2024, 12, 31)}));
  EXPECT_EQ(calendar::occurrenceIn(Frequency::weekly, D(2024, 2, 18), 1, 5, 1), D(2024, 2, 16));
  EXPECT_EQ(calendar::occurrenceIn(Frequency::yearly, D(2025, 6, 1), 29, 1, 2), D(2025, 2, 28));
}

}  // namespace
}  // namespace qirvane::khata
