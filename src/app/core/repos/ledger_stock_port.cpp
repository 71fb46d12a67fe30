/*
 * Connects the ledger's stock interface to the two stock writers: movements and their trash or
 * restore go to ops_, while piece quotes and piece sales go to lots_. Both writers are built on
 * the same database, so their rows fall under one transaction, which the caller must already have
 * opened. Data crosses by copying between the interface's structs and the writers' own.
 */
#include "core/repos/ledger_stock_port.h"

namespace qirvane {

namespace {

// The braces fill LotQuote by position. Its two costs share one type, so swapping them would still
// compile and would exchange total and average.
LotQuote toQuote(const LotCost& c) { return LotQuote{c.lotIds, c.totalCostPaisa, c.avgCostPaisa}; }

}  // namespace

// A field added to StockMove reaches the writer only if it is copied here too. The writer's empty
// result is passed on and means that no movement was written.
std::optional<QString> StockLedgerPort::addMovementInTx(const StockMove& move) {
  MovementArgs a;
  a.actorUserId = move.actorUserId;
  a.businessId = move.businessId;
  a.productId = move.productId;
  a.reason = move.reason;
  a.qty = move.qty;
  a.variantId = move.variantId;
  a.unitCostPaisa = move.unitCostPaisa;
  a.costValuePaisa = move.costValuePaisa;
  a.entryId = move.entryId;
  a.saleItemId = move.saleItemId;
  a.transferPairId = move.transferPairId;
  a.note = move.note;
  return ops_.addMovementInTx(a);
}

void StockLedgerPort::reverseEntryMovements(const QString& entryId, const QString& actorUserId, bool restore,
                                            const std::optional<QDateTime>& stamp) {
  ops_.reverseEntryMovements(entryId, actorUserId, restore, stamp);
}

void StockLedgerPort::reverseMovementGroup(const QString& actorUserId, const QString& column, bool restore,
                                           const std::optional<QDateTime>& stamp, const QString& value) {
  ops_.reverseMovementGroup(actorUserId, column, restore, stamp, value);
}

void StockLedgerPort::reverseMovementsByIds(const QString& actorUserId, const QStringList& ids, bool restore,
                                            const std::optional<QDateTime>& stamp) {
  ops_.reverseMovementsByIds(actorUserId, ids, restore, stamp);
}

LotQuote StockLedgerPort::quoteUnits(const QString& businessId, const QStringList& lotIds, const QString& productId,
                                     const std::optional<QString>& variantId) {
  return toQuote(lots_.quoteUnits(businessId, lotIds, productId, variantId));
}

void StockLedgerPort::sellUnits(const QString& businessId, const QString& saleMovementId, const QStringList& lotIds,
                                const QString& productId, const std::optional<QString>& variantId) {
  lots_.sellUnits(businessId, saleMovementId, lotIds, productId, variantId);
}

}  // namespace qirvane
