#pragma once
#include <QDateTime>
#include <QString>

namespace qirvane {

// Dates and clock times always use English month names and AM/PM, whatever the
// language of the texts. The time's own fields are used as they are (no conversion
// between local time and UTC).
QString formatDate(const QDateTime& time);           // 05/03/2025
QString formatDateShort(const QDateTime& time);      // 5 Mar
QString formatDateShortYear(const QDateTime& time);  // 5 Mar 2025
QString formatClock(const QDateTime& time, bool twentyFourHour = false);  // 3:05 PM / 15:05
// Hours and minutes in the computer's own time-of-day format (its short format without
// the seconds that some locales put in it): 15:05, or 3:05 PM where the user set a 12-hour clock.
QString formatSystemClock(const QTime& time);

}  // namespace qirvane
