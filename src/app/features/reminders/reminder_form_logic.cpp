/*
 * Works out local wall-clock times for the reminder form and the arithmetic of its wheels, with no
 * state of its own.
 */
#include "features/reminders/reminder_form_logic.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qirvane {

QDateTime reminderAtNine(const QDateTime& time) {
  return QDateTime(time.toLocalTime().date(), QTime(9, 0), Qt::LocalTime);
}

QDateTime reminderDefaultWhen(const QDateTime& now) { return reminderAtNine(now.toLocalTime().addSecs(86'400)); }

QDateTime reminderEveningSlot(const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  const QDateTime today(local.date(), QTime(18, 0), Qt::LocalTime);
  // The comparison is strict, so at exactly 18:00 the slot is already tomorrow's.
  if (today > local) return today;
  return QDateTime(local.date().addDays(1), QTime(18, 0), Qt::LocalTime);
}

bool reminderSameMinute(const std::optional<QDateTime>& a, const QDateTime& b) {
  if (!a) return false;
  const QDateTime x = a->toLocalTime();
  const QDateTime y = b.toLocalTime();
  return x.date() == y.date() && x.time().hour() == y.time().hour() && x.time().minute() == y.time().minute();
}

bool reminderAlertsOff(const QString& json) {
  const QJsonDocument doc = QJsonDocument::fromJson((json.isEmpty() ? QStringLiteral("{}") : json).toUtf8());
  if (!doc.isObject()) return false;
  const QJsonValue v = doc.object().value(QStringLiteral("promise_reminders"));
  // Only a real JSON false counts; the text "false" or a 0 does not.
  return v.isBool() && !v.toBool();
}

int wheelSpinSteps(int current, int target, int count) {
  if (count <= 0) return target - current;
  // The second remainder makes a negative difference positive: from 1 to 23 of 24 gives 22, more
  // than half, so -2.
  int d = ((target - current) % count + count) % count;
  if (d > count / 2) d -= count;
  return d;
}

// Item 0 is the "12": after 15 it gives 12, after 9 it gives 0.
int hourFromTwelveHourWheel(int item, int previousHour) { return item % 12 + (previousHour > 11 ? 12 : 0); }

int hourFromAmPm(int hour, int amPm) { return hour % 12 + (amPm == 1 ? 12 : 0); }

}  // namespace qirvane
