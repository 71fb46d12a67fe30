#include "db/tables/employees.h"

#include <nlohmann/json.hpp>

#include "core/db/tables/people_capital_rules.h"

namespace qirvane::db {

// Joining and leaving days travel as calendar days; a pull reads them as times.
void EmployeesTableRules::afterToWire(const Employee& row, nlohmann::ordered_json& wire) {
  putWireDay(wire, "joining_date", row.joiningDate());
  putWireDay(wire, "left_at", row.leftAt());
}

void EmployeesTableRules::afterFromWire(const nlohmann::ordered_json&, EmployeesCompanion&) {}

}  // namespace qirvane::db
