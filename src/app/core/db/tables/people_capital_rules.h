#pragma once
// Ids of people-and-capital rows that every device derives alike.

#include <QDate>
#include <QString>

namespace qirvane {

// The attendance row of an employee for one day: one row per employee and day, so a
// second mark of the same day updates it.
QString attendanceIdFor(const QString& employeeId, const QDate& day);

// The automatic "salary_due" line of an employee for the salary period starting on
// periodStart, so a period is never posted twice, whichever device posts it.
QString autoSalaryTxnId(const QString& employeeId, const QDate& periodStart);

}  // namespace qirvane
