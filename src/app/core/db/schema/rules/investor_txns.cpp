#include "db/tables/investor_txns.h"

#include <nlohmann/json.hpp>

#include "core/db/tables/people_capital_rules.h"

namespace qirvane::db {

// The day of a ledger line travels as a calendar day; a pull reads it as a time.
void InvestorTxnsTableRules::afterToWire(const InvestorTxn& row, nlohmann::ordered_json& wire) {
  putWireDay(wire, "tx_date", row.txDate());
}

void InvestorTxnsTableRules::afterFromWire(const nlohmann::ordered_json&, InvestorTxnsCompanion&) {}

}  // namespace qirvane::db
