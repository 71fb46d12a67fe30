#pragma once
// Small shared steps of the money repositories: the write time, row look-ups by id,
// the server's tombstones and the wallet balance cache.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"

namespace qirvane::money {

// Now, in the whole seconds the database keeps.
inline QDateTime nowSeconds() { return fromUnixSeconds(toUnixSeconds(now())); }

// The row of table with that id, trashed or not.
template <typename Table>
std::optional<typename Table::Row> rowById(AppDb& db, const QString& id) {
  static const QString sql = QStringLiteral("SELECT * FROM ") + QString::fromLatin1(Table::definition().sqlName) +
                             QStringLiteral(" WHERE id = ?");
  return query::queryOne<Table>(db.connection(), sql, id);
}

// True when the server deleted that row for good (the tombstone registry holds it).
bool isTombstoned(AppDb& db, const QString& businessId, const QString& table, const QString& rowId);

// The wallet's balance_paisa becomes opening_paisa plus its live "in" legs minus its
// other live legs. Nothing else changes.
void rebuildWalletCache(AppDb& db, const QString& walletId);

inline void appendOnce(QStringList& list, const QString& v) {
  if (!list.contains(v)) list.append(v);
}

// The user owns the business: its owner_id, or else an active live membership with
// the role "owner".
bool isBusinessOwner(AppDb& db, const QString& businessId, const QString& userId);

// Binds an optional date-time as unix seconds or NULL.
inline std::optional<qint64> secondsOrNull(const std::optional<QDateTime>& t) {
  if (!t) return std::nullopt;
  return toUnixSeconds(*t);
}

}  // namespace qirvane::money
