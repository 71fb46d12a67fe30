#pragma once
// The sale lines that count as sales, kept in a local table of their own
// (`counted_sale_lines`), with the columns the top products' pass sums, so that pass
// reads one index in sale-date order instead of checking each line's entry or counter
// sale. A line counts when it is live and either its entry is live, a "gave" and on a
// khata in no live hidden group, or its counter sale is live and no return (the rule the
// insight reads write out as SQL, `countedRule` in queries/insight_queries.cpp).
//
//   id                the sale line's id
//   business_id, sale_date, product_id, name, unit, qty, amount_paisa,
//   unit_cost_paisa, cost_value_paisa
//                     the line's own values, as stored
//
// `idx_counted_sale_lines_window (business_id, sale_date, ...)` holds every column, so
// a window of a business is read off the index alone.
//
// Like the khata totals (core/db/khata_cache.h), the table is a local cache: it never
// travels to the backend and is no part of a backup. Triggers on sale_items, entries,
// counter_sales, khata_groups and khata_group_members keep it right inside the very
// transaction of every write, whoever writes (the app's repositories, the sync pull, a
// restore, bulk deletes): a line written is checked again; a change of what decides
// whether a line counts (an entry's trash mark, type, khata or id; a counter sale's trash
// mark, kind or id; a live hidden group's members, a group hidden, shown or trashed)
// checks again the lines it reaches. The opening step makes the table, its index and
// its triggers where missing or changed, and fills the table then and after every change
// of schema version.
#include <QString>
#include <QStringList>

#include "core/db/kept_objects.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::counted_sale_lines {

inline const QString kTable = QStringLiteral("counted_sale_lines");
inline const QString kWindowIndex = QStringLiteral("idx_counted_sale_lines_window");

// The names of the table's triggers.
QStringList triggerNames();

// Creates the table, its index and its triggers where missing (a trigger whose stored
// text is not this release's is made again); fills the table when it made the table or a
// trigger, or when `refill` is set.
void ensure(sqlite::Connection& c, bool refill);

// Every row computed again from the sale lines.
void rebuildAll(sqlite::Connection& c);

// A fill in steps after a bulk write (core/db/kept_objects.h): the rows of a range of
// sale line ids at a time.
void startFill(sqlite::Connection& c);
bool fillStep(sqlite::Connection& c, kept::FillCursor& at);

}  // namespace qirvane::counted_sale_lines
