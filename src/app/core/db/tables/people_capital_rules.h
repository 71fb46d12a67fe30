#pragma once
// Rules of the people and capital tables beyond their columns: the ids every device
// derives alike, and the calendar days that travel as dates.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace qirvane {

// The attendance row of an employee for one day: one row per employee and day, so a
// second mark of the same day updates it.
QString attendanceIdFor(const QString& employeeId, const QDate& day);

// The automatic "salary_due" line of an employee for the salary period starting on
// periodStart, so a period is never posted twice, whichever device posts it.
QString autoSalaryTxnId(const QString& employeeId, const QDate& periodStart);

// The day columns of these tables (a ledger line's day, a due day, a joining day) hold
// local midnight and travel as "yyyy-MM-dd"; a pull reads them as times. A stored
// value that is not a local midnight (a pulled date-and-time) is pushed as the instant
// it holds, so that pushing a row never moves its time.
void putWireDay(nlohmann::ordered_json& wire, const char* key, const std::optional<QDateTime>& day);

}  // namespace qirvane
