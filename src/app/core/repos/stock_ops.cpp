/*
 * Appends stock movements to the ledger, and trashes or restores groups of them, carrying each
 * change on to the cached quantities, the lots and the product costs. The public reversal calls
 * differ only in the scope they build and the input they turn away; the work itself is done in
 * reverse(), which selects rows through rowsOf(). A trashed group shares one deletion second, and
 * a restore finds the group again by that second. A new movement shifts the cached quantities by
 * its own amount, while a reversal has them rebuilt from the ledger. In both cases the movement
 * rows are written first, because caches, lots and costs follow from them.
 */
#include "core/repos/stock_ops.h"

#include <stdexcept>

#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/query.h"
#include "core/repos/lot_repo.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/stock/cost_engine.h"
#include "core/util/errors.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

using db::StockMovement;
using db::StockMovementsTable;

namespace {

// The one reason whose movement is written even with quantity 0, and whose quantity never reaches
// the cached stock.
const QString kOpsRevalue = QStringLiteral("revalue");
// rowsOf puts the column name into the SQL text as it stands, so this list is also what keeps a
// caller's arbitrary text out of the query.
const QStringList kLinkColumns{QStringLiteral("counter_sale_id"),  QStringLiteral("count_id"),
                               QStringLiteral("purchase_item_id"), QStringLiteral("transfer_pair_id"),
                               QStringLiteral("sale_item_id"),     QStringLiteral("entry_id")};
// Seconds the legacy restore looks past a stamp for rows trashed with a later one.
constexpr qint64 kLegacyStampWindow = 5;

}  // namespace

std::optional<db::Product> getProduct(AppDb& db, const QString& productId) {
  return money::rowById<db::ProductsTable>(db, productId);
}

std::optional<db::ProductVariant> getVariant(AppDb& db, const QString& variantId) {
  return money::rowById<db::ProductVariantsTable>(db, variantId);
}

void rebuildStockCaches(AppDb& db, const QStringList& productIds) { Phase5Queries(db).rebuildStockCaches(productIds); }

bool StockOps::isLinkColumn(const QString& column) { return kLinkColumns.contains(column); }

// The row is written before the caches and costs that follow from it. A quantity of -3 lowers the
// product's cached stock by 3, and the variant's too when one is given.
std::optional<QString> StockOps::addMovementInTx(const MovementArgs& a, QSet<QString>* costsOwed) {
  if (a.qty == 0 && a.reason != kOpsRevalue) return std::nullopt;
  const QString id = a.id.value_or(uuidV7());
  const QDateTime at = money::nowSeconds();
  // Only the place in the stock history can be set by the caller; updatedAt stays the moment of
  // this write.
  const QDateTime createdAt = a.createdAt.value_or(at);
  db::StockMovementsCompanion others;
  others.createdAt = createdAt;
  others.updatedAt = at;
  others.createdBy = a.actorUserId;
  others.variantId = a.variantId;
  others.unitCostPaisa = a.unitCostPaisa;
  others.costValuePaisa = a.costValuePaisa;
  others.entryId = a.entryId;
  others.saleItemId = a.saleItemId;
  others.purchaseItemId = a.purchaseItemId;
  others.transferPairId = a.transferPairId;
  others.photoUrl = a.photoUrl;
  others.note = a.note;
  OutboxTx(db_).insert<StockMovementsTable>(
      db::StockMovementsCompanion::insert(id, a.businessId, a.productId, a.qty, a.reason, others));
  // A variant's quantity is part of its product's stock, so both caches move by the same amount.
  if (a.reason != kOpsRevalue) {
    if (a.variantId) bumpVariantCache(*a.variantId, at, a.qty);
    bumpCache(a.productId, at, a.qty);
  }
  // A caller that passes a set and then drops it leaves the product's costs behind the ledger.
  if (costsOwed)
    costsOwed->insert(a.productId);
  else
    recomputeProductCostsAfterWrite(db_, {a.productId});
  return id;
}

// The row is read afresh at each call, so several movements of one product in one transaction add
// up: 10, then +5, then -2 gives 13. A product without a row is passed over, and its movement
// stays.
void StockOps::bumpCache(const QString& productId, const QDateTime& at, double qty) {
  const auto row = getProduct(db_, productId);
  if (!row) return;
  db::ProductsCompanion changes;
  changes.id = productId;
  changes.stockCached = row->stockCached() + qty;
  changes.updatedAt = at;
  // The kept stock follows the movements, of a product in the trash too.
  OutboxTx(db_, OutboxTx::Checks::program).update<db::ProductsTable>(changes);
}

void StockOps::bumpVariantCache(const QString& variantId, const QDateTime& at, double qty) {
  const auto row = getVariant(db_, variantId);
  if (!row) return;
  db::ProductVariantsCompanion changes;
  changes.id = variantId;
  changes.stockCached = row->stockCached() + qty;
  changes.updatedAt = at;
  OutboxTx(db_, OutboxTx::Checks::program).update<db::ProductVariantsTable>(changes);
}

void StockOps::reverseMovementGroup(const QString& actorUserId, const QString& column, bool restore,
                                    const std::optional<QDateTime>& stamp, const QString& value) {
  reverseMovementGroupIn(actorUserId, column, restore, stamp, QStringList{value});
}

void StockOps::reverseMovementGroupIn(const QString& actorUserId, const QString& column, bool restore,
                                      const std::optional<QDateTime>& stamp, const QStringList& values) {
  if (!isLinkColumn(column)) throw ArgumentError(QStringLiteral("reverseMovementGroup: bad column ") + column);
  if (values.isEmpty()) return;
  reverse(actorUserId, restore, {column, values}, stamp);
}

// "id" is not a link column, so this goes straight to reverse() instead of through the column
// check.
void StockOps::reverseMovementsByIds(const QString& actorUserId, const QStringList& ids, bool restore,
                                     const std::optional<QDateTime>& stamp) {
  if (ids.isEmpty()) return;
  reverse(actorUserId, restore, {QStringLiteral("id"), ids}, stamp);
}

void StockOps::reverseEntryMovements(const QString& entryId, const QString& actorUserId, bool restore,
                                     const std::optional<QDateTime>& stamp) {
  reverse(actorUserId, restore, {QStringLiteral("entry_id"), {entryId}}, stamp);
}

void StockOps::reverseByPurchaseItems(const QStringList& purchaseItemIds, const QString& actorUserId, bool restore,
                                      const std::optional<QDateTime>& stamp) {
  reverseMovementGroupIn(actorUserId, QStringLiteral("purchase_item_id"), restore, stamp, purchaseItemIds);
}

// Trashes only. With no stamp given, reverse() picks a free second itself.
void StockOps::reverseByCountId(const QString& countId, const QString& actorUserId) {
  reverse(actorUserId, false, {QStringLiteral("count_id"), {countId}}, std::nullopt);
}

// Queries at most 200 values at a time, so 450 values take three queries. The order holds within
// one slice, not across the joined result. The condition must have as many placeholders as the
// times passed, and b counts only together with a.
QList<StockMovement> StockOps::rowsOf(const MovementScope& scope, const QString& condition,
                                      const std::optional<qint64>& a, const std::optional<qint64>& b) {
  // The column is one of the six link columns or "id", never outside input.
  QList<StockMovement> out;
  for (qsizetype from = 0; from < scope.values.size(); from += 200) {
    const QStringList slice = scope.values.mid(from, 200);
    const QString sql = QStringLiteral("SELECT * FROM stock_movements WHERE ") + scope.column + QStringLiteral(" IN (") +
                        query::placeholders(slice.size()) + QStringLiteral(") AND ") + condition +
                        QStringLiteral(" ORDER BY created_at, id");
    if (a && b)
      out += query::queryList<StockMovementsTable>(db_.connection(), sql, slice, *a, *b);
    else if (a)
      out += query::queryList<StockMovementsTable>(db_.connection(), sql, slice, *a);
    else
      out += query::queryList<StockMovementsTable>(db_.connection(), sql, slice);
  }
  return out;
}

// Two groups of one scope trashed in the same second could not be told apart at a restore. With
// 100 and 101 already taken, a start of 100 gives 102.
QDateTime StockOps::distinctStockCascadeStamp(const QDateTime& start, const MovementScope& scope) {
  qint64 candidate = toUnixSeconds(start);
  while (!rowsOf(scope, QStringLiteral("deleted_at = ?"), candidate).isEmpty()) ++candidate;
  return fromUnixSeconds(candidate);
}

void StockOps::reverse(const QString& actorUserId, bool restore, const MovementScope& scope,
                       const std::optional<QDateTime>& stampIn) {
  // Without a stamp nothing tells which trashed group is meant, so a restore does nothing.
  if (restore && !stampIn) return;
  // Deletion times are compared in whole seconds. A stamp handed in is used without a search for a
  // free one, so a caller that shares it with other tables has to pick a free second first.
  QDateTime stamp = stampIn ? fromUnixSeconds(toUnixSeconds(*stampIn))
                            : distinctStockCascadeStamp(money::nowSeconds(), scope);
  QList<StockMovement> targets = restore ? rowsOf(scope, QStringLiteral("deleted_at = ?"), toUnixSeconds(stamp))
                                         : rowsOf(scope, QStringLiteral("deleted_at IS NULL"));
  // Only the earliest later second is taken as the group. For stamp 100 with rows at 102 and 104,
  // those of 102 come back and those of 104 stay in the trash.
  if (restore && targets.isEmpty()) {
    const qint64 s = toUnixSeconds(stamp);
    const auto later = rowsOf(scope, QStringLiteral("deleted_at BETWEEN ? AND ?"), s, s + kLegacyStampWindow);
    if (!later.isEmpty()) {
      std::optional<qint64> earliest;
      for (const auto& r : later) {
        const qint64 d = toUnixSeconds(*r.deletedAt());
        if (!earliest || d < *earliest) earliest = d;
      }
      stamp = fromUnixSeconds(*earliest);
      targets = rowsOf(scope, QStringLiteral("deleted_at = ?"), *earliest);
    }
  }
  if (targets.isEmpty()) return;
  // A trashed row carries the same time as deletion and as last change, even where the search
  // moved the stamp past the present second.
  const QDateTime at = restore ? money::nowSeconds() : stamp;
  OutboxTx tx(db_);
  QStringList productIds;
  QStringList variantIds;
  QStringList movementIds;
  for (const auto& r : targets) {
    db::StockMovementsCompanion changes;
    changes.id = r.id();
    changes.updatedAt = at;
    changes.deletedAt = restore ? std::nullopt : std::optional<QDateTime>(stamp);
    changes.deletedBy = restore ? std::nullopt : std::optional<QString>(actorUserId);
    tx.update<StockMovementsTable>(changes);
    money::appendOnce(productIds, r.productId());
    if (r.variantId()) money::appendOnce(variantIds, *r.variantId());
    movementIds.append(r.id());
  }
  // The lots get the stamp as settled above, which for a legacy group is later than the one passed
  // in.
  LotRepo(db_).reverseForMovements(actorUserId, movementIds, at, restore, stamp);
  // The rebuild queues nothing, so the variant and product rows are queued by hand below. They are
  // read after it, or the outbox would carry the old stock.
  rebuildStockCaches(db_, productIds);
  for (const auto& v : variantIds)
    if (const auto row = getVariant(db_, v))
      tx.queueOutbox(QStringLiteral("product_variants"), v, Payload(row->copyWith({.updatedAt = at}).toWire()));
  for (const auto& p : productIds)
    if (const auto row = getProduct(db_, p))
      tx.queueOutbox(QStringLiteral("products"), p, Payload(row->copyWith({.updatedAt = at}).toWire()));
  recomputeProductCostsAfterWrite(db_, QSet<QString>(productIds.begin(), productIds.end()));
}

}  // namespace qirvane
