#pragma once
// The home's breakdown of khatas by status for a whole business, kept so that it reads a
// few rows per business instead of every khata of the business. One local table over the
// shown active khatas (live, status active, in no live hidden group):
//
//   khata_status_counts (business_id, owing, due_date)
//     owing     1 when the khata's balance is above 0
//     due_date  an owing khata's own due date, kNoDue when it has none; 0 for the others
//     khatas    how many khatas have that key
//
// What is overdue depends on the moment asked about: the table keeps the due dates and a
// read compares them with it, so the breakdown moves with the date without a write.
//
// Like khata_cache (core/db/khata_cache.h), the table is a local cache, never sent and no
// part of a backup. Triggers on khatas, khata_groups and khata_group_members keep it
// inside the very transaction of every write: a change of what a khata adds takes it out
// under the old state (a BEFORE trigger) and puts it back under the new (AFTER).
#include <QString>
#include <QStringList>

#include <limits>

#include "core/db/kept_objects.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::khata_status_counts {

inline const QString kTable = QStringLiteral("khata_status_counts");
// The due_date of an owing khata without one: never overdue.
inline constexpr qint64 kNoDue = std::numeric_limits<qint64>::max();

// The names of the table's triggers.
QStringList triggerNames();

// Creates the table and its triggers where missing (a trigger whose stored text is not
// this release's is made again); fills it when it made any or when `refill` is set.
void ensure(sqlite::Connection& c, bool refill);

// Every row computed again from khatas and groups.
void rebuildAll(sqlite::Connection& c);

// A fill in steps after a bulk write (core/db/kept_objects.h): the start empties the
// table, puts the fill's edge before every khata and makes the triggers again (they
// leave out the khatas past the edge); each step adds a range of about 4,000 khatas.
void startFill(sqlite::Connection& c);
bool fillStep(sqlite::Connection& c, kept::FillCursor& at);

}  // namespace qirvane::khata_status_counts
