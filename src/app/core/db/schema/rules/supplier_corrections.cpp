// A correction's day is pulled as a time (a date-only text reads as local midnight of
// that day), but pushed and backed up as the date alone.

#include <nlohmann/json.hpp>

#include "core/db/schema/convert.h"
#include "db/tables/supplier_corrections.h"

namespace qirvane::db {

void SupplierCorrectionsTableRules::afterToWire(const SupplierCorrection& row, nlohmann::ordered_json& wire) {
  schema::gen::wirePutDate(wire, "corrected_on", row.correctedOn());
}

void SupplierCorrectionsTableRules::afterFromWire(const nlohmann::ordered_json&, SupplierCorrectionsCompanion&) {}

}  // namespace qirvane::db
