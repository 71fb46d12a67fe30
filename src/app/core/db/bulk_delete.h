#pragma once
// Removing a business's local data, emptying a business of its working data, and
// wiping everything synchronised. Plain set-based deletes in one unit of work: no
// outbox rows, edit logs or notifications. They run on whatever connection they are
// given; AppDb runs them as long jobs on a second connection.
#include <QString>
#include <QStringList>

#include "core/db/sqlite/sqlite.h"

namespace qirvane::bulk {

// The stock-count session ids of a business: from its settings list (unreadable
// content is skipped) and from its draft rows, first-seen order, no duplicates.
QStringList razerSessionIdsOf(sqlite::Connection& c, const QString& businessId);

// Every row of the business, its stock-count settings and its unsent changes.
void deleteBusiness(sqlite::Connection& c, const QString& businessId);
// The business's working data and its unsent changes (not its set-up lists, its team
// or the business row); the cached totals go to zero.
void resetBusinessData(sqlite::Connection& c, const QString& businessId);
// Everything pulled from or waiting for the server, the tables derived from it and
// the pull cursors. Nested in an open transaction it is a savepoint of it.
void wipeSyncedData(sqlite::Connection& c);

}  // namespace qirvane::bulk
