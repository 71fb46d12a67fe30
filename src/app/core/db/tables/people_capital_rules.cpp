/*
 * Derives ids from an employee and a day in one fixed text form, and writes day columns into an
 * outgoing JSON row.
 */
#include "core/db/tables/people_capital_rules.h"

#include <nlohmann/json.hpp>

#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

QString attendanceIdFor(const QString& employeeId, const QDate& day) {
  return derivedId(QStringLiteral("attendance"), employeeId + QLatin1Char(':') + day.toString(QStringLiteral("yyyy-MM-dd")));
}

QString autoSalaryTxnId(const QString& employeeId, const QDate& periodStart) {
  return derivedId(QStringLiteral("autosalary"), employeeId + QLatin1Char(':') + periodStart.toString(QStringLiteral("yyyy-MM-dd")));
}

void putWireDay(nlohmann::ordered_json& wire, const char* key, const std::optional<QDateTime>& day) {
  if (!day) return;
  const QDateTime local = day->toLocalTime();
  // Checked in local time, since the same instant can show another hour in UTC. Returning here
  // leaves what wire already holds under key.
  if (local.time() != QTime(0, 0)) return;
  wire[key] = dateOnly(local).toStdString();
}

}  // namespace qirvane
