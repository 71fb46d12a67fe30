#pragma once
// The parties the home's needs-attention count may count, kept in a local table of their
// own (`attention_parties`), so the count reads the parties already due instead of every
// khata of the business. One row per party and business that has a counted khata (live,
// with a party that exists, is live and is not a supplier, in no live hidden group) that
// owes and has an effective due date (the earliest unpaid installment of its live active
// plans, else its own due date):
//
//   party_id, business_id   the party, and the business of its khatas
//   first_due               the earliest effective due date of those khatas
//
// A party is due by a moment when its first_due is at or before it, so the read compares
// the kept date with the day asked for and the count moves with the date alone.
// `idx_attention_parties_due (business_id, first_due)` serves that range.
//
// Like khata_cache (core/db/khata_cache.h), the table is a local cache, never sent and no
// part of a backup. Triggers on khatas, khata_cache, parties, khata_groups and
// khata_group_members work the rows of the parties a write reaches out again, inside the
// very transaction of the write. It reads khata_cache, so a rebuild of both runs
// khata_cache's first.
#include <QString>
#include <QStringList>

#include "core/db/kept_objects.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::attention_parties {

inline const QString kTable = QStringLiteral("attention_parties");

// The names of the table's triggers.
QStringList triggerNames();

// Creates the table, its index and its triggers where missing (a trigger whose stored text
// is not this release's is made again); fills it when it made any or when `refill` is set.
void ensure(sqlite::Connection& c, bool refill);

// Every row computed again from khatas, parties, groups and khata_cache (which must be
// right already).
void rebuildAll(sqlite::Connection& c);

// A fill in steps after a bulk write (core/db/kept_objects.h): the start empties the
// table and makes the triggers again; each step computes the rows of a range of about
// 2000 parties.
void startFill(sqlite::Connection& c);
bool fillStep(sqlite::Connection& c, kept::FillCursor& at);

}  // namespace qirvane::attention_parties
