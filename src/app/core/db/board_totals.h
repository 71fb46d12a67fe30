#pragma once
// The khata board's totals card for a whole business, kept so that it reads a few rows
// per business instead of every khata of the business. Two local tables, filled over
// the counted khatas only (live, with a party that exists, is live and is not a
// supplier, in no live hidden group, with their row of khata_cache):
//
//   board_totals (business_id, settled, late_from)
//     settled      1 when the khata's balance is 0
//     late_from    the day from which the khata's whole balance is late: its own due
//                  date when it owes, has no installment plan and has a due date;
//                  kNever otherwise
//     khatas, balance_paisa, owed_paisa (the positive balances), given_paisa,
//     sale_paisa, paid_paisa, forgiven_paisa (the khatas' kept totals): the sums
//
//   board_installment_totals (business_id, settled, due_date)
//     unpaid_paisa what the unpaid live installments of the live active plans of those
//                  khatas, due on that day, still owe
//
// What is late depends on the day: the tables keep the days things fall due, and a read
// adds the rows before today, so the late amount moves with the date without a write.
//
// Like khata_cache (core/db/khata_cache.h), the tables are a local cache, never sent and
// no part of a backup. Triggers on khatas, khata_cache, parties, installments,
// installment_plans, khata_groups and khata_group_members keep them inside the very
// transaction of every write: a change of what a khata adds takes the khata's rows out
// under the old state (a BEFORE trigger) and puts them back under the new (AFTER). They
// read khata_cache, so a rebuild of both runs khata_cache's first.
#include <QString>
#include <QStringList>

#include <limits>

#include "core/db/kept_objects.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::board_totals {

inline const QString kTable = QStringLiteral("board_totals");
inline const QString kInstallmentTable = QStringLiteral("board_installment_totals");
// The late_from of a khata whose balance is never late by its own due date.
inline constexpr qint64 kNever = std::numeric_limits<qint64>::max();

// The names of the tables' triggers.
QStringList triggerNames();

// Creates the tables and their triggers where missing (a trigger whose stored text is
// not this release's is made again); fills them when it made any or when `refill` is set.
void ensure(sqlite::Connection& c, bool refill);

// Both tables computed again from khatas, parties, groups, installments and khata_cache
// (which must be right already).
void rebuildAll(sqlite::Connection& c);

// A fill in steps after a bulk write (core/db/kept_objects.h): the start empties both
// tables, puts the fill's edge before every khata and makes the triggers again (they
// leave out the khatas past the edge); each step adds a range of about 2,000 khatas.
void startFill(sqlite::Connection& c);
bool fillStep(sqlite::Connection& c, kept::FillCursor& at);

}  // namespace qirvane::board_totals
