#include "core/repos/money_db.h"

namespace qirvane::money {

bool isTombstoned(AppDb& db, const QString& businessId, const QString& table, const QString& rowId) {
  return query::scalar<qint64>(db.connection(),
                               QStringLiteral("SELECT 1 FROM deleted_rows WHERE business_id = ? AND table_name = ? "
                                              "AND row_id = ? LIMIT 1"),
                               businessId, table, rowId) == 1;
}

void rebuildWalletCache(AppDb& db, const QString& walletId) {
  db.connection().run(
      QStringLiteral("UPDATE wallets SET balance_paisa = opening_paisa + COALESCE((SELECT SUM(CASE WHEN direction = 'in' "
                     "THEN amount_paisa ELSE -amount_paisa END) FROM wallet_transactions WHERE wallet_id = ?1 AND "
                     "deleted_at IS NULL), 0) WHERE id = ?1"),
      walletId);
}

}  // namespace qirvane::money
