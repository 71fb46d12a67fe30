#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <string_view>

namespace qirvane {

// ISO-8601 in UTC with milliseconds and "Z": 2024-03-05T07:08:09.010Z.
QString isoUtc(const QDateTime& t);
// The same from microseconds since the epoch; the microsecond digits appear only
// when they are not zero (2024-03-05T07:08:09.010200Z).
QString isoUtcMicros(qint64 unixMicros);
// yyyy-MM-dd.
QString dateOnly(const QDate& d);
QString dateOnly(const QDateTime& t);  // the local calendar day of t
// The local midnight that starts the day of t.
QDateTime localMidnight(const QDateTime& t);
QDateTime localMidnight(const QDate& d);
// The calendar day a stored day's midnight stands for, read alike in every time zone: the
// local day when t is a local midnight here, else (another zone's midnight) the day of the
// UTC midnight nearest to t, which is that day for every zone within 12 hours of UTC.
QDate dayOfStoredMidnight(const QDateTime& t);

// Lenient ISO-8601: date only, 'T' or a space before the time, minutes or seconds
// optional, any number of fraction digits, and "Z", "+05:00", "+0500" or "+05" as the
// zone. Without a zone the time is local. Returns nothing for text that is not a time.
std::optional<QDateTime> parseIsoLenient(const QString& text);

// Milliseconds since the epoch of the common wire shape that carries its own zone
// (yyyy-MM-dd, 'T' or a space, HH:mm, optional :ss and fraction, then "Z" or an
// offset), worked out by arithmetic alone: no time-zone lookup, no regular
// expression. Nothing for any other text, which parseIsoLenient then decides; for
// every text it takes, the instant equals parseIsoLenient's.
std::optional<qint64> isoZonedMillis(std::string_view text);

// Database times: integer unix seconds, floored (a pre-1970 time with a fraction
// goes to the earlier second), read back as local time.
qint64 toUnixSeconds(const QDateTime& t);
QDateTime fromUnixSeconds(qint64 s);

}  // namespace qirvane
