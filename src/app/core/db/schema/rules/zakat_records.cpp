#include "db/tables/zakat_records.h"

#include <nlohmann/json.hpp>

#include "core/db/tables/people_capital_rules.h"

namespace qirvane::db {

// The day of the working travels as a calendar day; a pull reads it as a time.
void ZakatRecordsTableRules::afterToWire(const ZakatRecord& row, nlohmann::ordered_json& wire) {
  putWireDay(wire, "as_of_date", row.asOfDate());
}

void ZakatRecordsTableRules::afterFromWire(const nlohmann::ordered_json&, ZakatRecordsCompanion&) {}

}  // namespace qirvane::db
