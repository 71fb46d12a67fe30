#pragma once
// The search for suspected duplicate entries, on any connection (a background read's too).
#include <QList>

#include "core/db/sqlite/sqlite.h"
#include "db/tables/entries.h"

namespace qirvane {

// The live entries not yet flagged that share khata, amount and date with another live
// entry from another device, in a group none of whose entries was resolved.
QList<db::Entry> unflaggedDuplicateEntries(sqlite::Connection& c);

}  // namespace qirvane
