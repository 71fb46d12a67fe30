#pragma once
// A table's pull cursor row written on any connection to the account file (a pull's
// page job writes it after the page, on the job's own connection).
#include <QDateTime>
#include <QString>

#include <optional>

#include "core/db/pull_cursor.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane {

// Without a keyset any earlier keyset of the table is erased.
void storePullCursor(sqlite::Connection& c, const QString& table, const QDateTime& time, const std::optional<PullCursor>& keyset);

}  // namespace qirvane
