// A correction's day is pulled as a time (a date-only text reads as local midnight of
// that day). The day the repository writes, a local midnight, is pushed and backed up
// as the date alone; a pulled value that carries a time of day goes back as that time,
// so pushing it again loses nothing.

#include <nlohmann/json.hpp>

#include "core/db/schema/convert.h"
#include "core/util/time_util.h"
#include "db/tables/supplier_corrections.h"

namespace qirvane::db {

void SupplierCorrectionsTableRules::afterToWire(const SupplierCorrection& row, nlohmann::ordered_json& wire) {
  const QDateTime& day = row.correctedOn();
  if (localMidnight(day) == day) schema::gen::wirePutDate(wire, "corrected_on", day);
}

void SupplierCorrectionsTableRules::afterFromWire(const nlohmann::ordered_json&, SupplierCorrectionsCompanion&) {}

}  // namespace qirvane::db
