#pragma once
// The rows a row hangs on, read from the table descriptions: which of a table's columns
// name another table's row (a khata's party, an entry's khata, a group member's group).
// The one write path (OutboxTx) asks this for every row it adds or re-points, so a row
// is never written under a parent that is in the trash or removed for good, whatever
// repository writes it.
//
// Every column of a synchronised table whose name ends in "_id" is either a parent here
// or named in notParentColumns() (a user, a device, a link kept for the record, a row
// that may stay behind when its target goes); EveryIdColumn.IsAParentOrSaidNotToBe
// fails on a column that is neither, so a new table cannot leave one out.
#include <span>
#include <string_view>

#include "core/db/schema/schema_def.h"

namespace qirvane {

struct RowParent {
  const char* column;              // khata_id
  const schema::TableDef* parent;  // khatas
};

// The parents of a row of `table`; empty for a table with none.
std::span<const RowParent> parentsOf(const schema::TableDef& table);

// "table.column" of every id column that is not a parent.
std::span<const std::string_view> notParentColumns();

}  // namespace qirvane
