#pragma once
// The money and date arithmetic of installment plans: the suggested even schedule,
// due dates (monthly rows clamp to the month's end, weekly rows step calendar days),
// the profit of a percentage, the balancing last row, dues rolled forward from past
// installments and the status of one installment. Pure functions on integer paisa in
// local time; none reads the clock or the database.
#include <QDateTime>
#include <QList>
#include <QString>

namespace qirvane::khata {

// One installment of a plan while it is being planned.
struct ScheduleRow {
  qint64 seq = 0;
  QDateTime dueDate;
  qint64 amountPaisa = 0;
  qint64 paidPaisa = 0;
  friend bool operator==(const ScheduleRow&, const ScheduleRow&) = default;
};

inline const QString kWeekly = QStringLiteral("weekly");
inline const QString kMonthly = QStringLiteral("monthly");

// count rows from start (the first row falls on start itself); every row but the last
// is a whole number of rupees, the last takes the remainder. count must be at least 1.
// Monthly rows fall on monthDay (clamped in each month), or on start's own day when
// monthDay is 0.
QList<ScheduleRow> suggestSchedule(qint64 totalPaisa, int count, const QDateTime& start, const QString& frequency,
                                   int monthDay = 0);
// Local midnight of the row with zero-based index; anything but "weekly" is monthly:
// monthDay (start's own day when 0) of the index-th month after start's, clamped in that
// month alone, so a plan on the 31st is on 29 February and on 31 March again.
QDateTime dueDateForSeq(const QDateTime& start, int index, const QString& frequency, int monthDay = 0);
// date moved by months calendar months, the day clamped to the month's last day.
QDateTime addMonthsClamped(const QDateTime& date, int months);
// The first monthly due date on dueDay in the month after the month of from.
QDateTime firstMonthlyDueAfter(int dueDay, const QDateTime& from);
// principal × pct ÷ 100 to the nearest paisa (halves away from zero); 0 for a
// principal or percentage of 0 or less, and for a percentage that is not a finite number.
qint64 installmentMarkup(qint64 principalPaisa, double pct);
qint64 scheduleSum(const QList<ScheduleRow>& rows);
// total minus every row but the last; 0 without rows.
qint64 balancingLastAmount(const QList<ScheduleRow>& rows, qint64 totalPaisa);

struct InstallmentDue {
  qint64 amountPaisa = 0;
  QDateTime dueDate;
  qint64 paidPaisa = 0;
};
struct RolledDue {
  qint64 amountPaisa = 0;
  bool rolled = false;
  friend bool operator==(const RolledDue&, const RolledDue&) = default;
};
// Unpaid parts of past installments carried onto the current one.
QList<RolledDue> rolledInstallmentDues(const QList<InstallmentDue>& rows, const QDateTime& now);
// "paid", "overdue", "pending" or "partial".
QString installmentStatus(qint64 amountPaisa, const QDateTime& dueDate, qint64 paidPaisa, const QDateTime& now);

// Money as the planner's fields show it: rupees without grouping, no decimals when
// whole, else exactly two (150050 -> "1500.50", -50 -> "-0.50").
QString paisaToRupees(qint64 paisa);
// Typed rupees to paisa, halves away from zero; 0 for text that is not a finite number.
qint64 rupeesToPaisa(const QString& text);
// A whole number without decimals, else its shortest decimal form.
QString fmtPct(double x);
bool sameDay(const QDateTime& a, const QDateTime& b);

}  // namespace qirvane::khata
