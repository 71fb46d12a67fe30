#include "db/tables/employee_txns.h"

#include <nlohmann/json.hpp>

#include "core/db/schema/convert.h"

namespace qirvane::db {

// The day of a pay line and its salary period travel as calendar days; a pull reads them as times.
void EmployeeTxnsTableRules::afterToWire(const EmployeeTxn& row, nlohmann::ordered_json& wire) {
  schema::gen::wirePutDate(wire, "tx_date", row.txDate());
  schema::gen::wirePutDate(wire, "period_start", row.periodStart());
  schema::gen::wirePutDate(wire, "period_end", row.periodEnd());
}

void EmployeeTxnsTableRules::afterFromWire(const nlohmann::ordered_json&, EmployeeTxnsCompanion&) {}

}  // namespace qirvane::db
