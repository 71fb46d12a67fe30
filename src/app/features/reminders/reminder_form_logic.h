#pragma once
// The reminder form's times and the wheels' turning, as plain functions of "now".
#include <QDateTime>
#include <QString>

#include <optional>

namespace qirvane {

// Tomorrow at 09:00.
QDateTime reminderDefaultWhen(const QDateTime& now);
// Today at 18:00 when that is still ahead, else tomorrow at 18:00.
QDateTime reminderEveningSlot(const QDateTime& now);
// The day of `time` at 09:00.
QDateTime reminderAtNine(const QDateTime& time);
// Same year, month, day, hour and minute; false without a first time.
bool reminderSameMinute(const std::optional<QDateTime>& a, const QDateTime& b);
// True when the user's notification preferences switch reminder alerts off
// ("promise_reminders": false); anything else, malformed text included, is false.
bool reminderAlertsOff(const QString& notificationPrefsJson);
// The steps a looping wheel of `count` items turns from item `current` to show
// `target`: the shorter way round, forward at exactly half a turn.
int wheelSpinSteps(int current, int target, int count);
// The hour a 12-hour wheel item gives, keeping the half of the day.
int hourFromTwelveHourWheel(int item, int previousHour);
// The hour after the AM (0) / PM (1) wheel moved.
int hourFromAmPm(int hour, int amPm);

}  // namespace qirvane
