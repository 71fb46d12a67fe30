#pragma once
// The people list's orders by a khata figure, kept per party in a local table of its own
// (`party_khata_figures`), so a page by earliest due date or by most active khatas walks
// the parties in that order instead of working the figure out for every party of the
// business. One row per party that has a counted khata (live, in no live hidden group)
// making either figure:
//
//   party_id, business_id   the party, and its own business
//   active_khatas           its counted khatas whose status is active
//   min_due                 the earliest due date of its counted khatas that owe; NULL
//                           when none has one
//
// A party without a row has no active khata and no due date: it sorts after every party
// with a row. `idx_party_khata_figures_due (business_id, min_due)` and
// `idx_party_khata_figures_active (business_id, active_khatas)` serve the two pages.
//
// Like khata_cache (core/db/khata_cache.h), the table is a local cache, never sent and no
// part of a backup. Triggers on khatas, parties, khata_groups and khata_group_members work
// the rows of the parties a write reaches out again, inside the very transaction of the
// write.
#include <QString>
#include <QStringList>

#include "core/db/kept_objects.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::party_khata_figures {

inline const QString kTable = QStringLiteral("party_khata_figures");
inline const QStringList kIndexes = {QStringLiteral("idx_party_khata_figures_due"), QStringLiteral("idx_party_khata_figures_active")};

// The names of the table's triggers.
QStringList triggerNames();

// Creates the table, its indexes and its triggers where missing (a trigger whose stored
// text is not this release's is made again); fills it when it made any or when `refill`
// is set.
void ensure(sqlite::Connection& c, bool refill);

// Every row computed again from khatas, parties and groups.
void rebuildAll(sqlite::Connection& c);

// A fill in steps after a bulk write (core/db/kept_objects.h): the start empties the
// table and makes the triggers again; each step computes the rows of a range of about
// 2000 parties.
void startFill(sqlite::Connection& c);
bool fillStep(sqlite::Connection& c, kept::FillCursor& at);

}  // namespace qirvane::party_khata_figures
