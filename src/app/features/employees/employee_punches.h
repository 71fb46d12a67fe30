#pragma once
// The in and out times of an hourly employee's day: the stored list of sessions (one
// JSON object per stretch between an in and an out, in the order they were added), its
// total split into regular and overtime minutes, and the words for hours.
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace qirvane {

class Strings;

struct PunchSession {
  QDateTime in;
  std::optional<QDateTime> out;  // none while he is still inside
  friend bool operator==(const PunchSession&, const PunchSession&) = default;
};

struct PunchTotal {
  qint64 minutes = 0;
  qint64 overtimeMinutes = 0;
  friend bool operator==(const PunchTotal&, const PunchTotal&) = default;
};

// The sessions of a stored text; elements that cannot be read are skipped. Without any
// usable session, one from `inAt` to `outAt` (none without `inAt`).
QList<PunchSession> parsePunches(const std::optional<QString>& text, const std::optional<QDateTime>& inAt,
                                 const std::optional<QDateTime>& outAt);
// Compact JSON, or none for an empty list (the column stays empty).
std::optional<QString> encodePunches(const QList<PunchSession>& sessions);
// Closed sessions summed to whole minutes; up to the daily minutes (480 when below 1)
// regular, the rest overtime.
PunchTotal totalOfPunches(const QList<PunchSession>& sessions, qint64 dailyMinutes);
// An out before its in is on the next day.
QDateTime closePunchAt(const QDateTime& in, const QDateTime& out);
// The local time of day as "09:05".
QString punchHhmm(const QDateTime& at);

// "8h 30m", "8h", "45m", "0m" (the hour unit from the text table, "m" everywhere).
QString employeeHoursWord(const Strings& s, qint64 minutes);

}  // namespace qirvane
