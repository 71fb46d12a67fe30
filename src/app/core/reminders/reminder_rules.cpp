/*
 * Works out when a repeating reminder is next due and holds the tests for undated reminders and
 * the user's own notes. nextReminderDue() estimates a step count from the mean period, then
 * corrects it against real calendar dates from occurrence(), which uses addCalendarMonths() for
 * months and years.
 */
#include "core/reminders/reminder_rules.h"

#include <QTimeZone>
#include <cmath>

namespace qirvane {

namespace reminder_detail {

// Used only for the first estimate and to refuse unknown rules. The refusal must come before
// occurrence(), which treats any rule it does not name as yearly.
std::optional<double> meanPeriodDays(const QString& rule) {
  if (rule == u"daily") return 1.0;
  if (rule == u"weekly") return 7.0;
  if (rule == u"monthly") return 30.4;
  if (rule == u"yearly") return 365.25;
  return std::nullopt;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, since it indexes the table directly.
int daysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Every step is taken on the anchor's local date and clock time: days so a reminder
// keeps its clock time across a daylight-saving change (a fixed 24 h step would move
// 9:00 to 10:00 or 8:00), months and years so "the 1st at 00:30" stays on the 1st
// where the local day and the UTC day differ.
QDateTime occurrence(const QDateTime& anchorUtc, const QString& rule, qint64 n) {
  const QDateTime local = anchorUtc.toLocalTime();
  if (rule == u"daily") return local.addDays(n).toUTC();
  if (rule == u"weekly") return local.addDays(n * 7).toUTC();
  if (rule == u"monthly") return addCalendarMonths(local, int(n)).toUTC();
  return addCalendarMonths(local, int(12 * n)).toUTC();
}

}  // namespace reminder_detail

QDateTime addCalendarMonths(const QDateTime& time, int k) {
  const bool utc = time.timeSpec() == Qt::UTC;
  const QDate d = time.date();
  const QTime t = time.time();
  const int index = d.month() - 1 + k;
  // Rounds down for negative indexes, where plain division would round towards zero. January moved
  // by -1 has index -1, so yearShift is -1 and the month is -1 + 12 + 1 = 12, December of the year
  // before.
  const int yearShift = index >= 0 ? index / 12 : -((-index + 11) / 12);
  const int year = d.year() + yearShift;
  const int month = index - yearShift * 12 + 1;
  const int day = std::min(d.day(), reminder_detail::daysInMonth(year, month));
  // Milliseconds are dropped here.
  const QTime hms(t.hour(), t.minute(), t.second());
  return QDateTime(QDate(year, month, day), hms, utc ? Qt::UTC : Qt::LocalTime);
}

std::optional<QDateTime> nextReminderDue(const QDateTime& anchor, const std::optional<QString>& rule,
                                         const QDateTime& now) {
  if (!rule) return std::nullopt;
  const auto period = reminder_detail::meanPeriodDays(*rule);
  if (!period) return std::nullopt;
  const QDateTime a = anchor.toUTC();
  const QDateTime current = now.toUTC();
  const double daysElapsed = double(a.secsTo(current)) / 86'400.0;
  // An anchor still ahead gives n = 0, so the anchor itself is the next due time.
  qint64 n = daysElapsed > 0 ? qint64(std::floor(daysElapsed / *period)) : 0;
  int tries = 0;
  int forward = 0;
  // For a monthly anchor of 31 January 9:00 and now 1 March 10:00 in a common year, n starts at 0,
  // passes 28 February at 1 and stops at 31 March with n = 2.
  while (!(reminder_detail::occurrence(a, *rule, n) > current) && forward < 500) {
    ++n;
    ++forward;
    ++tries;
  }
  // Months average slightly more than 30.4 days, so over a long span the estimate can overshoot;
  // this walks back to the earliest occurrence after now.
  while (n > 0 && reminder_detail::occurrence(a, *rule, n - 1) > current && tries < 1000) {
    --n;
    ++tries;
  }
  const QDateTime next = reminder_detail::occurrence(a, *rule, n);
  // Checked again because the first loop may have stopped at its limit rather than at a match.
  if (next > current) return next.toLocalTime();
  return std::nullopt;
}

const QDateTime& kNoDueAt() {
  static const QDateTime marker(QDate(2999, 12, 31), QTime(0, 0), Qt::UTC);
  return marker;
}

bool isNoDueSentinel(const QDateTime& time) {
  static const QDateTime reservedFrom(QDate(2999, 1, 1), QTime(0, 0), Qt::UTC);
  return time > reservedFrom;
}

bool isMyReminderRow(const QString& kind, const std::optional<QString>& tag, const std::optional<QDateTime>& deletedAt) {
  return !deletedAt && kind == u"self" && !tag;
}

}  // namespace qirvane
