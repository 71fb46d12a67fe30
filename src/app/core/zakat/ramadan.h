#pragma once
// The Ramadan calendar: the day 1 Ramadan of a Hijri year falls on (a built-in table,
// a rule outside it and an override from the remote configuration) and the reminder
// times of the coming Ramadans (days 1, 11 and 21 at 10:00 local time). Every step
// counts calendar days, so a clock change never moves a reminder to another day.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

#include "core/util/payload.h"

namespace qirvane {

struct ZakatReminderSlot {
  int day = 1;  // 1, 11 or 21
  QDateTime dueAt;
  int hijriYear = 0;
  QString tag() const;
  bool operator==(const ZakatReminderSlot&) const = default;
};

// 1 Ramadan of a Hijri year.
QDate ramadanStart(int hijriYear);
// The Hijri year whose Ramadan is the current or the next one (30 days long).
int nextRamadanYear(const QDateTime& now);
// The reminder slots strictly after now of `years` Ramadans from the next one, by due time.
QList<ZakatReminderSlot> upcomingZakatReminders(const QDateTime& now, int years);
// The Hijri year whose Ramadan (30 days from its first) holds the day; none outside
// the Ramadans of 1443 to 1480.
std::optional<int> ramadanYearOn(const QDate& day);
// Replaces the override with the entries of a JSON object (year → ISO date); any other value empties it.
void setRamadanOverride(const Payload::Json& value);
QMap<int, QDate> ramadanOverride();

QString zakatRemindersPrefKey(const QString& businessId);
bool zakatRemindersOnFrom(const std::optional<QString>& stored);
bool isZakatTag(const std::optional<QString>& tag);

}  // namespace qirvane
