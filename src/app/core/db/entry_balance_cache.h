#pragma once
// Each khata's balance over its live entries, per business of the entries, kept in a
// local table of its own (`khata_entry_balances`: business_id, khata_id,
// balance_paisa), so the worth's customer sides read one row per khata instead of
// adding up every entry of the business:
//
//   balance_paisa   the signed sum of the khata's live entries of that business
//                   ("received" takes away, every other type adds)
//
// The rows are keyed by the entries' business, not the khata's, because the worth
// counts a business's own entries wherever they are filed. A row stays when its
// entries are gone (its balance is then 0).
//
// Like the khata totals (core/db/khata_cache.h), the table is a local cache: it never
// travels to the backend and is no part of a backup. Triggers on entries keep it right
// inside the very transaction of every write, whoever writes (the app's repositories,
// the sync pull, a restore, an older release of the program). The opening step makes
// the table and its triggers where missing or changed, and fills the table then and
// after every change of schema version.
#include <QString>
#include <QStringList>

#include "core/db/kept_objects.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::entry_balance_cache {

inline const QString kTable = QStringLiteral("khata_entry_balances");

// The names of the table's triggers.
QStringList triggerNames();

// Creates the table and its triggers where missing (a trigger whose stored text is not
// this release's is made again); fills the table when it made any of them or when
// `refill` is set.
void ensure(sqlite::Connection& c, bool refill);

// Every row computed again from the entries.
void rebuildAll(sqlite::Connection& c);

// A fill in steps after a bulk write (core/db/kept_objects.h): the rows of a range of
// khata ids at a time.
void startFill(sqlite::Connection& c);
bool fillStep(sqlite::Connection& c, kept::FillCursor& at);

}  // namespace qirvane::entry_balance_cache
