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

}  // namespace qirvane
