/*
 * Computes periods and occurrences from plain dates, without keeping any state. Every day-of-month
 * result goes through dayOfMonth, which first brings the month into range and then clamps the day
 * to that month's length.
 */
#include "core/util/calendar.h"

#include <algorithm>

namespace qirvane::calendar {

Frequency frequencyOf(const QString& name) {
  if (name == u"daily") return Frequency::daily;
  if (name == u"weekly") return Frequency::weekly;
  if (name == u"yearly") return Frequency::yearly;
  return Frequency::monthly;
}

QDate dayOfMonth(int year, int month, int day) {
  const int m0 = month - 1;
  // Integer division truncates toward zero, so months below 1 need their own branch. Month 14
  // gives m0 = 13: one year on, February. Month 0 gives m0 = -1: one year back, December.
  year += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
  month = ((m0 % 12) + 12) % 12 + 1;
  const QDate first(year, month, 1);
  return QDate(year, month, std::clamp(day, 1, first.daysInMonth()));
}

QDate dayOfMonthAfter(const QDate& from, int months, int day) {
  return dayOfMonth(from.year(), from.month() + months, day);
}

Span periodOf(Frequency frequency, const QDate& d) {
  switch (frequency) {
    case Frequency::daily: return {d, d};
    case Frequency::weekly: {
      // Qt numbers Monday 1 to Sunday 7, so a Wednesday (3) steps back 2 days and a Monday stays.
      const QDate monday = d.addDays(1 - d.dayOfWeek());
      return {monday, monday.addDays(6)};
    }
    case Frequency::yearly: return {QDate(d.year(), 1, 1), QDate(d.year(), 12, 31)};
    case Frequency::monthly: break;
  }
  const QDate first(d.year(), d.month(), 1);
  return {first, first.addDays(first.daysInMonth() - 1)};
}

QDate occurrenceIn(Frequency frequency, const QDate& d, int dayOfMonthValue, int weekday, int monthOfYear) {
  const Span p = periodOf(frequency, d);
  switch (frequency) {
    case Frequency::daily: return d;
    case Frequency::weekly: return p.first.addDays(std::clamp(weekday, 1, 7) - 1);
    // The month is clamped here because dayOfMonth would carry a value such as 13 into the next
    // year, outside the period.
    case Frequency::yearly: return dayOfMonth(d.year(), std::clamp(monthOfYear, 1, 12), dayOfMonthValue);
    case Frequency::monthly: break;
  }
  return dayOfMonth(d.year(), d.month(), dayOfMonthValue);
}

QDate shopDay(const QDateTime& now) { return now.toLocalTime().date(); }

QDateTime shopDayStart(const QDate& day) { return day.startOfDay(); }

}  // namespace qirvane::calendar
