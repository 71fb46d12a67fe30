/*
 * Turns a salary kind, a start day and a pay day into the finished pay periods that have fallen
 * due, and counts the working days in one. All weekday arithmetic goes through one numbering with
 * Sunday as 0, which the stored week-off text uses too. Periods are whole: a week or month that
 * began before the start day is left out rather than shortened.
 */
#include "core/employees/salary_periods.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "core/util/calendar.h"

namespace qirvane {

namespace {
QString dayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Steps back 0 to 6 days. For a Wednesday (3) and weekday 5, (3 - 5 + 7) % 7 = 5 days back is
// Friday. The + 7 keeps the remainder from going negative, provided weekday is in 0..6.
QDate onOrBefore(const QDate& day, int weekday) {
  const int back = (weekdayIndex(day) - weekday + 7) % 7;
  return day.addDays(-back);
}
}  // namespace

QString SalaryPeriod::toString() const {
  return QStringLiteral("SalaryPeriod(") + dayText(from) + QChar(0x2192) + dayText(to) + QStringLiteral(" on ") +
         dayText(due) + QLatin1Char(')');
}

// Covers the same three days that equality compares, so equal periods hash alike.
size_t SalaryPeriod::hash(size_t seed) const {
  const SalaryPeriod& p = *this;
  return qHashMulti(seed, p.from.toJulianDay(), p.to.toJulianDay(), p.due.toJulianDay());
}

// Qt numbers Monday 1 to Sunday 7; the remainder turns only Sunday's 7 into 0.
int weekdayIndex(const QDate& day) { return day.dayOfWeek() % 7; }

QList<int> parseWeekOffs(const std::optional<QString>& weekOffs, std::optional<int> legacy) {
  QList<int> out;
  if (weekOffs && !weekOffs->trimmed().isEmpty()) {
    for (const QString& piece : weekOffs->split(QLatin1Char(','))) {
      bool ok = false;
      const int v = piece.trimmed().toInt(&ok);
      if (ok && v >= 0 && v <= 6 && !out.contains(v)) out.append(v);
    }
  }
  // The legacy value counts only when the text gave no usable day, so "9,x" falls back to it while
  // "6,0,6" gives 6, 0 and ignores it.
  if (!out.isEmpty()) return out;
  if (legacy && *legacy >= 0 && *legacy <= 6) out.append(*legacy);
  return out;
}

std::optional<QString> encodeWeekOffs(const QList<int>& days) {
  QList<int> kept;
  for (int d : days)
    if (d >= 0 && d <= 6 && !kept.contains(d)) kept.append(d);
  if (kept.isEmpty()) return std::nullopt;
  std::sort(kept.begin(), kept.end());
  QStringList parts;
  for (int d : kept) parts.append(QString::number(d));
  return parts.join(QLatin1Char(','));
}

int workingDaysIn(const SalaryPeriod& period, const QList<int>& weekOffs) {
  const int length = int(period.from.daysTo(period.to)) + 1;
  if (weekOffs.isEmpty()) return length;
  QSet<int> off;
  // Brings any integer into 0..6: 7 becomes 0 and -1 becomes 6.
  for (int d : weekOffs) off.insert(((d % 7) + 7) % 7);
  int count = 0;
  for (QDate d = period.from; d <= period.to; d = d.addDays(1))
    if (!off.contains(weekdayIndex(d))) ++count;
  // A one-day period that falls on a week-off therefore counts as 1, not 0, and the result can
  // serve as a divisor for any period of at least one day.
  return count == 0 ? length : count;
}

QList<SalaryPeriod> duePeriods(SalaryKind kind, const QDate& s, std::optional<int> payDay, const QDate& t) {
  QList<SalaryPeriod> newestFirst;
  if (t < s) return {};
  switch (kind) {
    case SalaryKind::daily:
    case SalaryKind::hourly:
      // Starts at yesterday, because a day falls due only on the day after it; payDay plays no
      // part here.
      for (int i = 1; i <= 12; ++i) {
        const QDate d = t.addDays(-i);
        if (d < s) break;
        newestFirst.append({d, d, d.addDays(1)});
      }
      break;
    case SalaryKind::weekly: {
      const int w = ((payDay.value_or(1) % 7) + 7) % 7;
      QDate p = onOrBefore(t, w);
      for (int i = 0; i < 12; ++i) {
        // The seven days before the pay day, which is itself outside the period. With Friday pay
        // and today a Friday, the period runs from last Friday to yesterday and is due today.
        const SalaryPeriod period{p.addDays(-7), p.addDays(-1), p};
        if (period.from < s) break;
        newestFirst.append(period);
        p = p.addDays(-7);
      }
      break;
    }
    case SalaryKind::monthly: {
      const int d = payDay.value_or(1);
      QDate m(t.year(), t.month(), 1);
      // Goes past 12 because the newest month may not be due yet: on 10 March with pay day 15,
      // February is skipped and January is the first one kept.
      for (int i = 0; i < 14; ++i) {
        const QDate from = m.addMonths(-1);
        const QDate to = m.addDays(-1);
        const SalaryPeriod period{from, to, calendar::dayOfMonth(m.year(), m.month(), d)};
        if (period.due <= t && period.from >= s) newestFirst.append(period);
        if (period.from < s) break;
        m = from;
      }
      break;
    }
  }
  // The list is still newest first, so the cut drops the oldest; reversing before it would drop
  // the newest.
  if (newestFirst.size() > 12) newestFirst.resize(12);
  std::reverse(newestFirst.begin(), newestFirst.end());
  return newestFirst;
}

QList<SalaryPeriod> duePeriods(SalaryKind kind, const QDateTime& start, std::optional<int> payDay,
                               const QDateTime& today) {
  return duePeriods(kind, start.toLocalTime().date(), payDay, today.toLocalTime().date());
}

}  // namespace qirvane
