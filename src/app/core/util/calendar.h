#pragma once
// The program's calendar: every rule that repeats by the week, the month or the year
// and every page that counts "today" goes through here.
// - A day of the month is always the chosen day clamped in the month at hand (the 31st
//   is 29 February in 2024, 30 April, then 31 May again); a later occurrence is never
//   stepped from an earlier, already clamped date.
// - A period (the week, month or year a record belongs to) is its own value, kept apart
//   from the date something falls due in it.
// - The shop's day is the computer's local day, the same on every page.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace qirvane::calendar {

enum class Frequency { daily, weekly, monthly, yearly };
// "daily", "weekly" and "yearly" by name; anything else is monthly.
Frequency frequencyOf(const QString& name);

// Day `day` of the month (year, month), clamped to 1 and to the month's last day; a
// month past 12 or below 1 runs into the next or previous years.
QDate dayOfMonth(int year, int month, int day);
// Day `day` (clamped) of the month `months` after the month of `from`.
QDate dayOfMonthAfter(const QDate& from, int months, int day);

// The first and last day of one period.
struct Span {
  QDate first;
  QDate last;
  bool contains(const QDate& d) const { return d >= first && d <= last; }
  friend bool operator==(const Span&, const Span&) = default;
};
// The period of `frequency` that holds d: the day itself, its Monday-to-Sunday week,
// its calendar month or its calendar year.
Span periodOf(Frequency frequency, const QDate& d);
// The date a repeating rule falls on inside the period holding d: the day itself; the
// given weekday (1 = Monday) of the week; day `dayOfMonth` (clamped) of the month; day
// `dayOfMonth` (clamped) of month `monthOfYear` of the year.
QDate occurrenceIn(Frequency frequency, const QDate& d, int dayOfMonth, int weekday, int monthOfYear);

// The shop's day at `now`: the local calendar day of the computer, which the Day Book,
// the ledger, the home, the lists and the change history all count in.
QDate shopDay(const QDateTime& now);
// The instant the shop's day `day` starts (its local midnight).
QDateTime shopDayStart(const QDate& day);

}  // namespace qirvane::calendar
