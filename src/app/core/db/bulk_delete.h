#pragma once
// Removing a business's local data, emptying a business of its working data, and
// wiping everything synchronised: plain deletes, no outbox rows, edit logs or
// notifications. AppDb runs them as long jobs on a second connection.
//
// Run outside a transaction, a bulk delete first marks itself in the settings, then
// deletes in short transactions of at most kRowsPerTransaction rows, sized to take a
// few milliseconds each (a UI-thread write waits for one of them at most), and ends with one transaction that does its last
// small steps and removes the mark. Once marked it is carried through: a delete that
// stops part-way (cancelled, failed, the process ended) is finished by
// finishPending() on the next open, so it never stays half done. Nested in an open
// transaction, the whole delete is one savepoint of it instead.
#include <QString>
#include <QStringList>

#include "core/db/long_job.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::bulk {

// The stock-count session ids of a business: from its settings list (unreadable
// content is skipped) and from its draft rows, first-seen order, no duplicates.
QStringList razerSessionIdsOf(sqlite::Connection& c, const QString& businessId);

inline constexpr int kRowsPerTransaction = 2000;

// Every row of the business, its stock-count settings and its unsent changes.
void deleteBusiness(sqlite::Connection& c, const QString& businessId, const LongJobControl& control = {});
// The business's working data and its unsent changes (not its set-up lists, its team
// or the business row); the cached totals go to zero. Only what was there when it began
// goes: a row written while it runs, whose upload is queued after that, keeps both, and so
// do the rows derived from it (its wallet legs and stock movements); such a row written
// under a row that was there before goes with that row, with its upload and what derives
// from it, so nothing is left whose parent is gone.
void resetBusinessData(sqlite::Connection& c, const QString& businessId, const LongJobControl& control = {});
// Everything pulled from or waiting for the server, the tables derived from it and
// the pull cursors.
void wipeSyncedData(sqlite::Connection& c, const LongJobControl& control = {});

// Finishes every bulk delete that an earlier run marked and did not end, oldest
// first; returns how many it finished.
int finishPending(sqlite::Connection& c, const LongJobControl& control = {});
// Whether a bulk delete is marked and not yet finished.
bool hasPending(sqlite::Connection& c);

}  // namespace qirvane::bulk
