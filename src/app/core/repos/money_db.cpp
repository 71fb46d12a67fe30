/*
 * Answers from the local database whether a row is tombstoned and whether a user owns a business,
 * and passes the wallet balance rebuild on to Phase1Queries. The two checks open no transaction of
 * their own, so they can be called from within a caller's action.
 */
#include "core/repos/money_db.h"

#include "core/db/queries/phase1_queries.h"

namespace qirvane::money {

bool isTombstoned(AppDb& db, const QString& businessId, const QString& table, const QString& rowId) {
  return query::scalar<qint64>(db.connection(),
                               QStringLiteral("SELECT 1 FROM deleted_rows WHERE business_id = ? AND table_name = ? "
                                              "AND row_id = ? LIMIT 1"),
                               businessId, table, rowId) == 1;
}

void rebuildWalletCache(AppDb& db, const QString& walletId) { Phase1Queries(db).rebuildWalletCache(walletId); }

bool isBusinessOwner(AppDb& db, const QString& businessId, const QString& userId) {
  const auto owner = query::scalarOpt<QString>(db.connection(), QStringLiteral("SELECT owner_id FROM businesses WHERE id = ?"),
                                               businessId);
  // Asked apart from owner_id, so a business that is not in the database is refused even when a
  // membership row still names it.
  const bool exists = query::scalar<qint64>(db.connection(), QStringLiteral("SELECT 1 FROM businesses WHERE id = ?"),
                                            businessId) == 1;
  if (!exists) return false;
  if (owner && *owner == userId) return true;
  // is_active is judged after the fetch: a live row with the role "owner" but turned off gives
  // false.
  auto rows = query::queryMapped<std::pair<bool, QString>>(
      db.connection(),
      QStringLiteral("SELECT is_active, role FROM business_members WHERE business_id = ? AND user_id = ? AND "
                     "deleted_at IS NULL LIMIT 1"),
      [](const sqlite::Statement& s) { return std::pair<bool, QString>(s.i64(0) != 0, s.text(1)); }, businessId, userId);
  return !rows.isEmpty() && rows.first().first && rows.first().second == QLatin1String("owner");
}

}  // namespace qirvane::money
