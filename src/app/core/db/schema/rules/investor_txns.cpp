#include "db/tables/investor_txns.h"

#include <nlohmann/json.hpp>

#include "core/db/schema/convert.h"

namespace qirvane::db {

// The day of a ledger line travels as a calendar day; a pull reads it as a time.
void InvestorTxnsTableRules::afterToWire(const InvestorTxn& row, nlohmann::ordered_json& wire) {
  schema::gen::wirePutDate(wire, "tx_date", row.txDate());
}

void InvestorTxnsTableRules::afterFromWire(const nlohmann::ordered_json&, InvestorTxnsCompanion&) {}

}  // namespace qirvane::db
