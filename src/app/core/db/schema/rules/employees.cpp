#include "db/tables/employees.h"

#include <nlohmann/json.hpp>

#include "core/db/schema/convert.h"

namespace qirvane::db {

// Joining and leaving days travel as calendar days; a pull reads them as times.
void EmployeesTableRules::afterToWire(const Employee& row, nlohmann::ordered_json& wire) {
  schema::gen::wirePutDate(wire, "joining_date", row.joiningDate());
  schema::gen::wirePutDate(wire, "left_at", row.leftAt());
}

void EmployeesTableRules::afterFromWire(const nlohmann::ordered_json&, EmployeesCompanion&) {}

}  // namespace qirvane::db
