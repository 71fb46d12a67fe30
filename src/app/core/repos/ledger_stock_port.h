#pragma once
// The stock side of the ledger's seams: sale lines, entry trash and transfers write
// through the one stock-movement writer (StockOps), which keeps the stock caches and
// the cost pools in step, and pieces go through the lot writer (LotRepo). Every call
// runs inside the ledger's transaction.
#include "core/repos/ledger_seams.h"
#include "core/repos/lot_repo.h"
#include "core/repos/stock_ops.h"

namespace qirvane {

class AppDb;

class StockLedgerPort final : public LedgerStockPort {
 public:
  explicit StockLedgerPort(AppDb& db) : ops_(db), lots_(db) {}

  std::optional<QString> addMovementInTx(const StockMove& move) override;
  void reverseEntryMovements(const QString& entryId, const QString& actorUserId, bool restore,
                             const std::optional<QDateTime>& stamp) override;
  void reverseMovementGroup(const QString& actorUserId, const QString& column, bool restore,
                            const std::optional<QDateTime>& stamp, const QString& value) override;
  void reverseMovementsByIds(const QString& actorUserId, const QStringList& ids, bool restore,
                             const std::optional<QDateTime>& stamp) override;
  LotQuote quoteUnits(const QString& businessId, const QStringList& lotIds, const QString& productId,
                      const std::optional<QString>& variantId) override;
  void sellUnits(const QString& businessId, const QString& saleMovementId, const QStringList& lotIds,
                 const QString& productId, const std::optional<QString>& variantId) override;

 private:
  StockOps ops_;
  LotRepo lots_;
};

}  // namespace qirvane
