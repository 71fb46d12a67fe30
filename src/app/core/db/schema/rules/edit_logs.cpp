// The pushed form of an edit log names an entry and carries the before and after
// objects only when it has them: the keys are left out rather than sent as null.

#include <nlohmann/json.hpp>

#include "db/tables/edit_logs.h"

namespace qirvane::db {

void EditLogsTableRules::afterToWire(const EditLog& row, nlohmann::ordered_json& wire) {
  if (!row.entryId()) wire.erase("entry_id");
  if (!row.beforeJson()) wire.erase("before");
  if (!row.afterJson()) wire.erase("after");
}

void EditLogsTableRules::afterFromWire(const nlohmann::ordered_json&, EditLogsCompanion&) {}

}  // namespace qirvane::db
