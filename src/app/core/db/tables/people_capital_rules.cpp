#include "core/db/tables/people_capital_rules.h"

#include "core/util/uuid.h"

namespace qirvane {

QString attendanceIdFor(const QString& employeeId, const QDate& day) {
  return derivedId(QStringLiteral("attendance"), employeeId + QLatin1Char(':') + day.toString(QStringLiteral("yyyy-MM-dd")));
}

QString autoSalaryTxnId(const QString& employeeId, const QDate& periodStart) {
  return derivedId(QStringLiteral("autosalary"), employeeId + QLatin1Char(':') + periodStart.toString(QStringLiteral("yyyy-MM-dd")));
}

}  // namespace qirvane
