#pragma once
// What came in and went out, kept by business and quarter hour in a local table
// (`business_flow_quarters`), so the home's daily flow adds up to 96 rows a day instead
// of reading every entry of the days it shows. One row per business and quarter hour
// (`quarter`, the entry's unix seconds floored to 900) that has held a counted entry
// (live, no settlement):
//
//   in_paisa    the amounts of its entries received
//   out_paisa   the amounts of its entries given
//
// Every zone's offset is a whole number of quarter hours, so a local day is a whole
// range of quarters; a day whose bounds are not (an old local mean time) is read off
// the entries instead.
//
// Like khata_cache (core/db/khata_cache.h), the table is a local cache, never sent and no
// part of a backup. Triggers on entries add each entry's difference inside the very
// transaction of the write.
#include <QString>
#include <QStringList>

#include "core/db/kept_objects.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::flow_quarters {

inline const QString kTable = QStringLiteral("business_flow_quarters");
inline constexpr qint64 kQuarterSeconds = 900;

// The names of the table's triggers.
QStringList triggerNames();

// Creates the table and its triggers where missing (a trigger whose stored text is not
// this release's is made again); fills it when it made any or when `refill` is set.
void ensure(sqlite::Connection& c, bool refill);

// Every row computed again from the entries.
void rebuildAll(sqlite::Connection& c);

// A fill in steps after a bulk write (core/db/kept_objects.h): the start empties the
// table and makes the triggers again; each step computes the rows of a range of
// (business, quarter) that holds about 16,000 entries.
void startFill(sqlite::Connection& c);
bool fillStep(sqlite::Connection& c, kept::FillCursor& at);

}  // namespace qirvane::flow_quarters
