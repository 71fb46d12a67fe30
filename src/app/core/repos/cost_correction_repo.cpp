#include "core/repos/cost_correction_repo.h"

#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/bill_stock_ids.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/stock/cost_engine.h"
#include "core/util/uuid.h"
#include "db/tables/cost_corrections.h"

namespace qirvane {

QStringList CostCorrectionRepo::captureMany(const QString& actorUserId, const QString& businessId,
                                            const CostChanges& changes, const std::function<void()>& body,
                                            const QString& billId) {
  if (changes.isEmpty()) {
    body();
    return {};
  }
  // Each pool is folded from its movements as they stand (a device that only pulled them
  // may hold no cost of them yet), so the edit books what the device that wrote them would.
  QSet<QString> products;
  for (const auto& [pool, change] : changes) products.insert(pool.productId);
  recomputeProductCostsAfterWrite(db_.connection(), products);
  // The version's movement of a pool: the first of the bill's live ones.
  const auto movementOf = [&](const CostPoolKey& pool) -> std::optional<QString> {
    if (billId.isEmpty()) return std::nullopt;
    auto movement = query::scalarOpt<QString>(
        db_.connection(),
        QStringLiteral("SELECT min(m.id) FROM stock_movements m JOIN purchase_items i ON i.id = m.purchase_item_id WHERE i.purchase_id = ? "
                       "AND m.product_id = ? AND m.variant_id IS ? AND m.deleted_at IS NULL"),
        billId, pool.productId, pool.variantId);
    if (movement && movement->isEmpty()) movement.reset();
    return movement;
  };
  QList<std::optional<db::ProductCost>> before;
  QList<std::optional<QString>> movedBefore;
  for (const auto& [pool, change] : changes) {
    before.append(readProductCost(db_.connection(), businessId, pool.productId, pool.variantId));
    movedBefore.append(movementOf(pool));
  }
  body();
  QStringList ids;
  for (qsizetype i = 0; i < changes.size(); ++i) {
    const auto& [pool, change] = changes[i];
    const auto after = readProductCost(db_.connection(), businessId, pool.productId, pool.variantId);
    if (!before[i] || !after || !before[i]->avgCostPaisa() || !after->avgCostPaisa()) continue;
    const qint64 stockChange = after->onHandValuePaisa() - before[i]->onHandValuePaisa();
    const qint64 lineChange = change.newValuePaisa - change.oldValuePaisa;
    if (stockChange == lineChange) continue;
    // The id tells the version it was booked for: the one holding the pool's movement, or,
    // for a version that took the pool's stock off the bill, the one that held it before.
    std::optional<QString> own;
    if (const auto movement = movementOf(pool))
      own = rateFixId(billId, pool.productId, pool.variantId, *movement);
    else if (movedBefore[i])
      own = rateFixId(billId, pool.productId, pool.variantId, rateFixGoneFrom(*movedBefore[i]));
    // A pool the bill did not carry before is booked under the line that brings it in.
    std::optional<QString> source = change.sourceRowId;
    if (!source && !billId.isEmpty())
      source = query::scalarOpt<QString>(db_.connection(),
                                         QStringLiteral("SELECT min(id) FROM purchase_items WHERE purchase_id = ? AND product_id = ? AND "
                                                        "variant_id IS ? AND deleted_at IS NULL"),
                                         billId, pool.productId, pool.variantId);
    if (source && source->isEmpty()) source.reset();
    if (const auto id = post({actorUserId, stockChange - lineChange, businessId, change.newUnitCostPaisa,
                              change.oldUnitCostPaisa, pool.productId, source, pool.variantId, own}))
      ids.append(*id);
  }
  return ids;
}

std::optional<QString> CostCorrectionRepo::post(const CorrectionArgs& a) {
  if (a.amountPaisa == 0 || a.businessId.trimmed().isEmpty()) return std::nullopt;
  // The version's correction is booked once.
  if (a.id && query::scalar<qint64>(db_.connection(), QStringLiteral("SELECT EXISTS(SELECT 1 FROM cost_corrections WHERE id = ?)"), *a.id) == 1)
    return std::nullopt;
  const QString id = a.id.value_or(uuidV7());
  const QDateTime at = money::nowSeconds();
  db::CostCorrectionsCompanion o;
  o.createdAt = at;
  o.updatedAt = at;
  o.createdBy = a.actorUserId;
  o.productId = a.productId;
  o.variantId = a.variantId;
  o.reason = QStringLiteral("rate_fix");
  o.sourceTable = QStringLiteral("purchase_items");
  o.sourceRowId = a.sourceRowId;
  o.oldUnitCostPaisa = a.oldUnitCostPaisa;
  o.newUnitCostPaisa = a.newUnitCostPaisa;
  OutboxTx tx(db_);
  tx.insert<db::CostCorrectionsTable>(
      db::CostCorrectionsCompanion::insert(id, a.businessId, localMidnight(at), a.amountPaisa, o));
  Payload after;
  after.set("amount_paisa", a.amountPaisa).set("reason", QStringLiteral("rate_fix"));
  if (a.oldUnitCostPaisa) after.set("old_unit_cost_paisa", *a.oldUnitCostPaisa);
  if (a.newUnitCostPaisa) after.set("new_unit_cost_paisa", *a.newUnitCostPaisa);
  if (a.sourceRowId) after.set("source_row_id", *a.sourceRowId);
  tx.writeEditLog({QStringLiteral("create"), a.actorUserId, a.businessId, id, QStringLiteral("cost_corrections"),
                   std::nullopt, after});
  return id;
}

}  // namespace qirvane
