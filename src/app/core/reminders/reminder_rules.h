#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace qirvane {

// The next occurrence of a repeating reminder after `now`, in local time. Rules:
// "daily", "weekly", "monthly", "yearly"; any other rule, or no occurrence reachable
// within the step limit, gives none. Every step is counted from the anchor on its
// local date and clock time, so a monthly reminder on the 31st returns to the 31st
// whenever the month has one, and one set just after local midnight keeps its day.
std::optional<QDateTime> nextReminderDue(const QDateTime& anchor, const std::optional<QString>& rule,
                                         const QDateTime& now);

// Moves a time by k calendar months, keeping the time of day and clamping the day
// to the new month's length; UTC stays UTC, anything else is stepped in local time.
QDateTime addCalendarMonths(const QDateTime& time, int k);

// The stored due time of a reminder without a due date (2999-12-31 00:00 UTC): it
// sorts after every dated reminder.
const QDateTime& kNoDueAt();

// True for any time after 2999-01-01 00:00 UTC: the last year of the millennium is
// reserved for the marker.
bool isNoDueSentinel(const QDateTime& time);

// The row test behind "is this the user's own note to self": not deleted, kind
// "self" and no tag.
bool isMyReminderRow(const QString& kind, const std::optional<QString>& tag, const std::optional<QDateTime>& deletedAt);

}  // namespace qirvane
