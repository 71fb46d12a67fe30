#pragma once
// Each khata's totals that the khata lists sort, filter and sum by, kept in a local
// table of their own (`khata_cache`), so a list reads one row per khata instead of
// adding up the khata's entries and installments on every read:
//
//   given_paisa      every live "gave" entry
//   sale_paisa       the live "gave" entries that are not installment profit
//   paid_paisa       the live plain payments ("received", no settlement)
//   forgiven_paisa   the live settled payments ("received" with a settlement)
//   last_entry_date  the latest entry date of the live entries (NULL when none)
//   last_entry_at    the latest creation time of the live entries (NULL when none)
//   is_installment   1 when the khata has a live active installment plan
//   installment_due  the earliest due date of the unpaid live installments of its live
//                    active plans (NULL when none); a list's effective due date is this,
//                    else the khata's own due date
//   due_order        that effective due date, kNoDue when there is none: the lists'
//                    order by due date (none last), read off its index
//   installment_unpaid  what those unpaid installments still owe (0 when none): the
//                    most any day can find late on the khata's installments
//   opened_at        the khata's own opening time, which breaks ties of the order by
//                    latest entry within the same index
//
// Like the balances, the table is a local cache: it never travels to the backend and is
// no part of a backup. Triggers on entries, installments, installment plans and khatas
// keep it right inside the very transaction of every write, whoever writes (the app's
// repositories, the sync pull, a restore, an older release of the program). The
// opening step creates it and fills it whenever it or one of its triggers is missing
// or changed (core/db/kept_objects.h), and after every change of schema version.
//
// Beside it, `business_khata_totals` keeps each business's sums of paid_paisa and
// given_paisa over its counted khatas (live, with a party that exists, is live and is not
// a supplier, in no live hidden group), so the home's lifetime totals read one row
// instead of every khata of the business. Its triggers (on khata_cache, entries, khatas,
// parties, khata_groups and khata_group_members) keep it inside the same transactions,
// and it is filled with the khatas' table. `business_hour_totals` keeps the same sums by the
// entries' hour (entry_date / 3600) and business, so this month's totals add whole hours'
// rows and read only the entries of the two part hours at its ends.
#include <QString>
#include <QStringList>

#include <limits>

#include "core/db/kept_objects.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::khata_cache {

inline const QString kTable = QStringLiteral("khata_cache");
// The due order of a khata without any due date: after every date.
inline constexpr qint64 kNoDue = std::numeric_limits<qint64>::max();
inline const QString kBusinessTable = QStringLiteral("business_khata_totals");
inline const QString kHoursTable = QStringLiteral("business_hour_totals");

// The names of the two tables' triggers.
QStringList triggerNames();

// The names of the indexes made on khata_cache.
QStringList indexNames();

// Creates the tables and their triggers where missing (a trigger whose stored text is
// not this release's is made again); fills them when it made any or when `refill` is set.
void ensure(sqlite::Connection& c, bool refill);

// Every khata's row computed again from the entries and installments.
void rebuildAll(sqlite::Connection& c);

// Each business's sums and hour sums computed again (part of rebuildAll).
void rebuildBusinessTotals(sqlite::Connection& c);

// A fill in steps after a bulk write (core/db/kept_objects.h): the start empties the
// three tables and makes the triggers again; the steps compute the khatas' rows a range
// of khata ids at a time (each khata's business sums follow through the triggers on
// khata_cache), then the hour sums a range of (business, hour) at a time.
void startFill(sqlite::Connection& c);
bool fillStep(sqlite::Connection& c, kept::FillCursor& at);

// One khata's row computed again (removed when the khata is gone).
void rebuildKhata(sqlite::Connection& c, const QString& khataId);

}  // namespace qirvane::khata_cache
