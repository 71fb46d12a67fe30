/*
 * Computes installment schedules and the roundings, carried debts and texts that go with them.
 * suggestSchedule takes each date from dueDateForSeq, which counts from the start date and not
 * from the previous row, so a day clamped in a short month does not shift later rows. Rounding
 * differences are left to the last row, and balancingLastAmount works that row out again for rows
 * that were edited. Due dates are compared by calendar day, with the time of day ignored.
 */
#include "core/khata/installment_schedule.h"
#include "core/util/calendar.h"
#include "core/util/rounding.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <limits>

namespace qirvane::khata {

namespace {
QDateTime midnightOf(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
}  // namespace

QDateTime addMonthsClamped(const QDateTime& date, int months) {
  const QDate d = date.date();
  return midnightOf(calendar::dayOfMonthAfter(d, months, d.day()));
}

QDateTime dueDateForSeq(const QDateTime& start, int index, const QString& frequency, int monthDay) {
  const QDate day = start.date();
  // Calendar days: a week across a clock change is still seven dates on.
  if (frequency == kWeekly) return midnightOf(day.addDays(qint64(index) * 7));
  return midnightOf(calendar::dayOfMonthAfter(day, index, monthDay > 0 ? monthDay : day.day()));
}

QList<ScheduleRow> suggestSchedule(qint64 totalPaisa, int count, const QDateTime& start, const QString& frequency,
                                   int monthDay) {
  QList<ScheduleRow> rows;
  if (count < 1) return rows;
  // Cuts the share down to whole rupees. 100000 paisa in 3 rows gives 33333, cut to 33300, so the
  // rows are 33300, 33300 and 33400.
  const qint64 each = (totalPaisa / count) / 100 * 100;
  qint64 before = 0;
  for (int i = 0; i < count; ++i) {
    ScheduleRow r;
    r.seq = i + 1;
    r.dueDate = dueDateForSeq(start, i, frequency, monthDay);
    r.amountPaisa = i == count - 1 ? totalPaisa - before : each;
    before += r.amountPaisa;
    rows << r;
  }
  return rows;
}

QDateTime firstMonthlyDueAfter(int dueDay, const QDateTime& from) {
  // Skips to the next month even if dueDay is still ahead in this one: from 3 May with day 20 the
  // result is 20 June.
  return midnightOf(calendar::dayOfMonthAfter(from.date(), 1, dueDay));
}

qint64 installmentMarkup(qint64 principalPaisa, double pct) {
  // The finite test is needed because NaN is not caught by pct <= 0.
  if (!std::isfinite(pct) || principalPaisa <= 0 || pct <= 0) return 0;
  return roundHalfAwayPaisa(double(principalPaisa) * pct / 100.0);
}

qint64 scheduleSum(const QList<ScheduleRow>& rows) {
  qint64 sum = 0;
  for (const auto& r : rows) sum += r.amountPaisa;
  return sum;
}

// The last row's present amount is not read. The result is negative when the earlier rows already
// exceed the total.
qint64 balancingLastAmount(const QList<ScheduleRow>& rows, qint64 totalPaisa) {
  if (rows.isEmpty()) return 0;
  qint64 before = 0;
  for (int i = 0; i + 1 < rows.size(); ++i) before += rows[i].amountPaisa;
  return totalPaisa - before;
}

// An unpaid row hands its debt on once the next row's due day has come. With 500 unpaid in
// January, February and March and today past February's due day, the results are 0 (rolled), 1000
// and 500.
QList<RolledDue> rolledInstallmentDues(const QList<InstallmentDue>& rows, const QDateTime& now) {
  QList<RolledDue> out;
  const QDate today = now.date();
  qint64 carry = 0;
  for (int i = 0; i < rows.size(); ++i) {
    const qint64 remaining = std::max<qint64>(rows[i].amountPaisa - rows[i].paidPaisa, 0);
    // A settled row shows 0 and leaves the carry untouched, so older debt passes over it to a
    // later row.
    if (remaining == 0) {
      out << RolledDue{0, false};
      continue;
    }
    carry += remaining;
    if (i + 1 < rows.size() && rows[i + 1].dueDate.date() <= today) {
      out << RolledDue{0, true};
      continue;
    }
    out << RolledDue{carry, false};
    carry = 0;
  }
  // Debt is still carried here when the last row is itself paid. It is put on that row, or it
  // would drop out of the result.
  if (carry > 0 && !out.isEmpty()) out.last() = RolledDue{out.last().amountPaisa + carry, false};
  return out;
}

// The order decides: a paid row is never overdue, and a partly paid row past its day is "overdue",
// not "partial". A row due today is not overdue yet.
QString installmentStatus(qint64 amountPaisa, const QDateTime& dueDate, qint64 paidPaisa, const QDateTime& now) {
  if (paidPaisa >= amountPaisa) return QStringLiteral("paid");
  if (dueDate.date() < now.date()) return QStringLiteral("overdue");
  if (paidPaisa <= 0) return QStringLiteral("pending");
  return QStringLiteral("partial");
}

QString paisaToRupees(qint64 paisa) {
  const bool negative = paisa < 0;
  // Negating as unsigned also works for the smallest qint64, whose positive size does not fit the
  // signed type.
  const quint64 abs = negative ? quint64(0) - quint64(paisa) : quint64(paisa);
  QString text = QString::number(abs / 100);
  if (abs % 100 != 0) text += QLatin1Char('.') + QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
  return negative ? QLatin1Char('-') + text : text;
}

qint64 rupeesToPaisa(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok) return 0;
  return roundHalfAwayPaisa(v * 100.0);
}

QString fmtPct(double x) {
  if (!std::isfinite(x)) return QStringLiteral("0");
  // The bound keeps the cast within qint64; larger whole numbers take the shortest form below.
  if (x == std::floor(x) && std::abs(x) < 1e15) return QString::number(qint64(x));
  return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

bool sameDay(const QDateTime& a, const QDateTime& b) { return a.date() == b.date(); }

}  // namespace qirvane::khata
