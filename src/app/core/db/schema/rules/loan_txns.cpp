#include "db/tables/loan_txns.h"

#include <nlohmann/json.hpp>

#include "core/db/tables/people_capital_rules.h"

namespace qirvane::db {

// The day of a loan line and its due day travel as calendar days; a pull reads them as times.
void LoanTxnsTableRules::afterToWire(const LoanTxn& row, nlohmann::ordered_json& wire) {
  putWireDay(wire, "tx_date", row.txDate());
  putWireDay(wire, "due_date", row.dueDate());
}

void LoanTxnsTableRules::afterFromWire(const nlohmann::ordered_json&, LoanTxnsCompanion&) {}

}  // namespace qirvane::db
