#include "db/tables/employee_attendance.h"

#include <nlohmann/json.hpp>

#include "core/db/tables/people_capital_rules.h"

namespace qirvane::db {

// The marked day travels as a calendar day; a pull reads it as a time.
void EmployeeAttendancesTableRules::afterToWire(const EmployeeAttendance& row, nlohmann::ordered_json& wire) {
  putWireDay(wire, "day", row.day());
}

void EmployeeAttendancesTableRules::afterFromWire(const nlohmann::ordered_json&, EmployeeAttendancesCompanion&) {}

}  // namespace qirvane::db
