#include "db/tables/employee_txns.h"

#include <nlohmann/json.hpp>

#include "core/db/tables/people_capital_rules.h"

namespace qirvane::db {

// The day of a pay line and its salary period travel as calendar days; a pull reads them as times.
void EmployeeTxnsTableRules::afterToWire(const EmployeeTxn& row, nlohmann::ordered_json& wire) {
  putWireDay(wire, "tx_date", row.txDate());
  putWireDay(wire, "period_start", row.periodStart());
  putWireDay(wire, "period_end", row.periodEnd());
}

void EmployeeTxnsTableRules::afterFromWire(const nlohmann::ordered_json&, EmployeeTxnsCompanion&) {}

}  // namespace qirvane::db
