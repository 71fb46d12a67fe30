#pragma once
// The one writer of the stock-movement ledger. Appends movements, trashes and
// restores groups of them under one shared deletion stamp, keeps the cached
// quantities of products and variants in step, hands the change to the lots and to
// the cost runner. Every operation runs inside the caller's transaction and opens
// none of its own, so its outbox rows join the caller's operation group.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "db/tables/product_variants.h"
#include "db/tables/products.h"
#include "db/tables/stock_movements.h"

namespace qirvane {

class AppDb;

struct MovementArgs {
  QString actorUserId;
  QString businessId;
  QString productId;
  QString reason;
  double qty = 0;
  std::optional<QString> variantId;
  std::optional<qint64> unitCostPaisa;
  std::optional<qint64> costValuePaisa;
  std::optional<QString> entryId;
  std::optional<QString> saleItemId;
  std::optional<QString> purchaseItemId;
  std::optional<QString> transferPairId;
  std::optional<QString> note;
  std::optional<QString> photoUrl;
  // The movement's place in the stock history. None: now. A movement written again to
  // replace a trashed one keeps the time of the one it replaces, so the cost history
  // keeps its order.
  std::optional<QDateTime> createdAt;
  // The movement's id. None: a new one of its own (a bill's line tags its movement's
  // with the line and the movement it replaces, bill_stock_ids.h). Either way time-ordered.
  std::optional<QString> id;
};

// The movements of a scope: one of the six link columns equal to one of the values,
// or the movements with those ids.
struct MovementScope {
  QString column;  // a link column, or "id"
  QStringList values;
};

class StockOps {
 public:
  explicit StockOps(AppDb& db) : db_(db) {}

  // The new movement's id; none when the quantity is 0 and the reason is not "revalue".
  // With costsOwed the product's cost pools are not folded here: its id is added to the
  // set, and the caller folds the set once (recomputeProductCostsAfterWrite) after its
  // last movement, so a writer of many lines folds each pool once.
  std::optional<QString> addMovementInTx(const MovementArgs& a, QSet<QString>* costsOwed = nullptr);

  void reverseMovementGroup(const QString& actorUserId, const QString& column, bool restore,
                            const std::optional<QDateTime>& stamp, const QString& value);
  // Throws ArgumentError "reverseMovementGroup: bad column <name>" for a column
  // outside the six link columns, also for an empty list.
  void reverseMovementGroupIn(const QString& actorUserId, const QString& column, bool restore,
                              const std::optional<QDateTime>& stamp, const QStringList& values);
  void reverseMovementsByIds(const QString& actorUserId, const QStringList& ids, bool restore,
                             const std::optional<QDateTime>& stamp = std::nullopt);
  void reverseEntryMovements(const QString& entryId, const QString& actorUserId, bool restore,
                             const std::optional<QDateTime>& stamp = std::nullopt);
  void reverseByPurchaseItems(const QStringList& purchaseItemIds, const QString& actorUserId, bool restore,
                              const std::optional<QDateTime>& stamp);
  void reverseByCountId(const QString& countId, const QString& actorUserId);

  // The first time from start on, in steps of one second, that no movement of the
  // scope carries as deleted_at.
  QDateTime distinctStockCascadeStamp(const QDateTime& start, const MovementScope& scope);

  static bool isLinkColumn(const QString& column);

 private:
  void reverse(const QString& actorUserId, bool restore, const MovementScope& scope,
               const std::optional<QDateTime>& stamp);
  QList<db::StockMovement> rowsOf(const MovementScope& scope, const QString& condition,
                                  const std::optional<qint64>& a = std::nullopt,
                                  const std::optional<qint64>& b = std::nullopt);
  void bumpCache(const QString& productId, const QDateTime& at, double qty);
  void bumpVariantCache(const QString& variantId, const QDateTime& at, double qty);

  AppDb& db_;
};

// ---- seams to the stock queries (the stock caches and reads of the stock screens) ----

// The products row by id, trashed rows included.
std::optional<db::Product> getProduct(AppDb& db, const QString& productId);
std::optional<db::ProductVariant> getVariant(AppDb& db, const QString& variantId);
// stock_cached of each product (all its live movements) and of each of its variants
// (the variant's live movements) recomputed from the ledger; "revalue" movements never
// count. Caches only: nothing is queued here.
void rebuildStockCaches(AppDb& db, const QStringList& productIds);

}  // namespace qirvane
