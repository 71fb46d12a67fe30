/*
 * Moves tracked pieces between in stock, sold and trashed as the stock movements behind them come
 * and go. Pieces enter through intake, are picked by lotsInState for a quote or a sale, and are
 * changed in bulk by flip, which writes one set of changes to a list of rows. A lot keeps the id
 * of the movement that took it in and of the one that consumed it, so those ids must exist before
 * intake or sellUnits is called. Both of these end by recomputing the product's costs.
 */
#include "core/repos/lot_repo.h"

#include <QHash>
#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/stock/cost_engine.h"
#include "core/stock/cost_fold.h"
#include "core/util/uuid.h"

namespace qirvane {

using db::StockLot;
using db::StockLotsTable;

namespace {

// The queries below spell these words out in their SQL, so a changed value has to change there
// too.
const QString kLotInStock = QStringLiteral("in_stock");
const QString kLotSold = QStringLiteral("sold");

std::optional<QString> trimmedOrNone(const std::optional<QString>& v) {
  if (!v) return std::nullopt;
  const QString t = v->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Keeps the first of each id in its place and drops empty ones: b, a, b becomes b, a.
QStringList dedupe(const QStringList& ids) {
  QStringList out;
  for (const auto& id : ids)
    if (!id.isEmpty() && !out.contains(id)) out.append(id);
  return out;
}

// The condition is joined into the SQL as it stands, like the column, so callers pass fixed text
// for both and bind only the ids.
QList<StockLot> lotsWhere(AppDb& db, const QString& column, const QStringList& ids, const QString& condition) {
  // column is a fixed column name of stock_lots, never outside input
  return query::queryList<StockLotsTable>(db.connection(),
                                          QStringLiteral("SELECT * FROM stock_lots WHERE ") + column +
                                              QStringLiteral(" IN (") + query::placeholders(ids.size()) +
                                              QStringLiteral(") AND ") + condition + QStringLiteral(" ORDER BY id"),
                                          ids);
}

}  // namespace

// One piece without a cost leaves both figures unset, since a partial sum would pass for the
// whole. Costs of 100 and 200 give a total of 300 and an average of 150; 100 and none give
// neither, though both ids are still listed. An empty list has no total either, rather than a
// total of 0.
LotCost costOfLots(const QList<StockLot>& lots) {
  LotCost out;
  if (lots.isEmpty()) return out;
  qint64 total = 0;
  bool allCosted = true;
  for (const auto& l : lots) {
    out.lotIds.append(l.id());
    if (l.unitCostPaisa())
      total += *l.unitCostPaisa();
    else
      allCosted = false;
  }
  if (allCosted) {
    out.totalCostPaisa = total;
    out.avgCostPaisa = roundHalfUpPaisa(double(total) / double(lots.size()));
  }
  return out;
}

// A variant price of 0 counts as a price and is returned; the test is whether one is set.
qint64 effectiveSaleRatePaisa(const db::Product& product, const std::optional<db::ProductVariant>& variant) {
  if (variant && variant->pricePaisa()) return *variant->pricePaisa();
  return product.pricePaisa();
}

// The rows are built before the transaction opens, so a call whose codes are all blank returns
// without writing. All pieces of one call share one timestamp.
QStringList LotRepo::intake(const IntakeArgs& a) {
  if (a.units.isEmpty()) return {};
  const QDateTime at = money::nowSeconds();
  QList<db::StockLotsCompanion> rows;
  for (const auto& u : a.units) {
    const QString code = u.lotCode.trimmed();
    if (code.isEmpty()) continue;
    db::StockLotsCompanion o;
    o.createdAt = at;
    o.updatedAt = at;
    o.createdBy = a.actorUserId;
    o.variantId = a.variantId;
    o.imei2 = trimmedOrNone(u.imei2);
    o.serialNo = trimmedOrNone(u.serialNo);
    o.qtyInitial = 1.0;
    o.qtyRemaining = 1.0;
    // A unit's own cost wins even when it is 0. With no default either, the piece stays uncosted,
    // and costOfLots gives no total for a group that holds it.
    o.unitCostPaisa = u.unitCostPaisa ? u.unitCostPaisa : a.defaultUnitCostPaisa;
    o.salePricePaisa = u.salePricePaisa;
    o.status = kLotInStock;
    o.source = a.source;
    o.purchaseItemId = a.purchaseItemId;
    o.intakeMovementId = a.intakeMovementId;
    o.ptaStatus = trimmedOrNone(u.ptaStatus);
    o.ptaGraceEnds = u.ptaGraceEnds;
    o.grade = trimmedOrNone(u.grade);
    o.note = trimmedOrNone(u.note);
    rows.append(db::StockLotsCompanion::insert(uuidV7(), a.businessId, a.productId, code, o));
  }
  if (rows.isEmpty()) return {};
  OutboxTx tx(db_);
  QStringList ids;
  for (const auto& r : rows) ids.append(tx.insert<StockLotsTable>(r).id());
  recomputeProductCostsAfterWrite(db_, {a.productId});
  return ids;
}

// Both quoting and selling pass through here. An id that is sold, trashed, or of another business,
// product or variant is dropped without an error. No variant given means pieces whose variant is
// null, not pieces of any variant.
QList<StockLot> LotRepo::lotsInState(const QString& businessId, const QStringList& lotIds, const QString& productId,
                                     const std::optional<QString>& variantId) {
  const QStringList ids = dedupe(lotIds);
  if (ids.isEmpty()) return {};
  const QString head = QStringLiteral("SELECT * FROM stock_lots WHERE id IN (") + query::placeholders(ids.size()) +
                       QStringLiteral(") AND business_id = ? AND product_id = ? AND deleted_at IS NULL "
                                      "AND status = 'in_stock' AND ");
  const auto found = variantId ? query::queryList<StockLotsTable>(db_.connection(), head + QStringLiteral("variant_id = ?"),
                                                                  ids, businessId, productId, *variantId)
                               : query::queryList<StockLotsTable>(db_.connection(), head + QStringLiteral("variant_id IS NULL"),
                                                                  ids, businessId, productId);
  // IN promises no row order, so the rows are put back in the order the ids were asked for.
  QHash<QString, StockLot> byId;
  for (const auto& l : found) byId.insert(l.id(), l);
  QList<StockLot> out;
  for (const auto& id : ids)
    if (const auto it = byId.constFind(id); it != byId.cend()) out.append(*it);
  return out;
}

LotCost LotRepo::quoteUnits(const QString& businessId, const QStringList& lotIds, const QString& productId,
                            const std::optional<QString>& variantId) {
  return costOfLots(lotsInState(businessId, lotIds, productId, variantId));
}

// Pieces that are not available are left out, not refused: a caller that asks for three and gets
// two ids back has sold two, and must compare the counts if that matters. The cost is taken from
// the rows as read before the flip, which does not touch unit costs.
LotCost LotRepo::sellUnits(const QString& businessId, const QString& saleMovementId, const QStringList& lotIds,
                           const QString& productId, const std::optional<QString>& variantId) {
  const auto lots = lotsInState(businessId, lotIds, productId, variantId);
  if (!lots.isEmpty()) {
    db::StockLotsCompanion change;
    change.status = kLotSold;
    change.qtyRemaining = 0.0;
    change.consumedByMovementId = saleMovementId;
    flip(lots, money::nowSeconds(), change);
    recomputeProductCostsAfterWrite(db_, {productId});
  }
  return costOfLots(lots);
}

// Each row gets its own copy of the change with its id and time filled in. The result is the
// number of rows passed in.
int LotRepo::flip(const QList<StockLot>& lots, const QDateTime& at, const db::StockLotsCompanion& change) {
  OutboxTx tx(db_);
  for (const auto& l : lots) {
    db::StockLotsCompanion c = change;
    c.id = l.id();
    c.updatedAt = at;
    tx.update<StockLotsTable>(c);
  }
  return int(lots.size());
}

// Each query asks for the state it is about to undo, so pieces that have moved on since are passed
// over. The total adds up flips, so a piece changed by two steps counts twice. Product costs are
// not recomputed here, unlike in intake and sellUnits.
int LotRepo::reverseForMovements(const QString& actorUserId, const QStringList& movementIds, const QDateTime& at,
                                 bool restore, const QDateTime& stamp) {
  const QStringList ids = dedupe(movementIds);
  if (ids.isEmpty()) return 0;
  int total = 0;
  // Slices keep the number of bound values in a statement bounded: 450 ids run as 200, 200 and 50.
  for (qsizetype from = 0; from < ids.size(); from += 200) {
    const QStringList slice = ids.mid(from, 200);
    // Pieces sold by these movements come back in stock on a trash, go out on a restore.
    {
      const auto lots = lotsWhere(db_, QStringLiteral("consumed_by_movement_id"), slice,
                                  restore ? QStringLiteral("deleted_at IS NULL AND status = 'in_stock'")
                                          : QStringLiteral("deleted_at IS NULL AND status = 'sold'"));
      // The consuming movement's id stays on a piece that comes back in stock; a later restore
      // finds the piece by it and marks it sold again.
      db::StockLotsCompanion c;
      c.status = restore ? kLotSold : kLotInStock;
      c.qtyRemaining = restore ? 0.0 : 1.0;
      total += flip(lots, at, c);
    }
    // Returned pieces: "return" movements that carry a sale line.
    {
      const auto saleLines = query::queryMapped<QString>(
          db_.connection(),
          QStringLiteral("SELECT DISTINCT sale_item_id FROM stock_movements WHERE id IN (") +
              query::placeholders(slice.size()) + QStringLiteral(") AND reason = 'return' AND sale_item_id IS NOT NULL"),
          [](const sqlite::Statement& s) { return s.text(0); }, slice);
      if (!saleLines.isEmpty()) {
        const auto lots = lotsWhere(db_, QStringLiteral("consumed_by_movement_id"), saleLines,
                                    restore ? QStringLiteral("deleted_at IS NULL AND status = 'sold'")
                                            : QStringLiteral("deleted_at IS NULL AND status = 'in_stock'"));
        db::StockLotsCompanion c;
        c.status = restore ? kLotInStock : kLotSold;
        c.qtyRemaining = restore ? 1.0 : 0.0;
        total += flip(lots, at, c);
      }
    }
    // Pieces taken in by these movements: trashed with them while still in stock.
    {
      // On a trash this runs after the sale step, so a piece both taken in and sold by movements
      // of this slice is back in stock by now and is trashed too. A restore matches deleted_at to
      // the second, so it needs the stamp the trash used; pieces trashed at another time stay
      // trashed.
      const auto lots =
          restore ? query::queryList<StockLotsTable>(
                        db_.connection(),
                        QStringLiteral("SELECT * FROM stock_lots WHERE intake_movement_id IN (") +
                            query::placeholders(slice.size()) + QStringLiteral(") AND deleted_at = ? ORDER BY id"),
                        slice, toUnixSeconds(stamp))
                  : lotsWhere(db_, QStringLiteral("intake_movement_id"), slice,
                              QStringLiteral("deleted_at IS NULL AND status = 'in_stock'"));
      db::StockLotsCompanion c;
      c.deletedAt = restore ? std::nullopt : std::optional<QDateTime>(stamp);
      c.deletedBy = restore ? std::nullopt : std::optional<QString>(actorUserId);
      total += flip(lots, at, c);
    }
  }
  return total;
}

// Goes from the sale line to a live movement and on to the pieces it consumed; a line without a
// live movement gives an empty list.
QList<StockLot> LotRepo::unitsOnSaleLine(const QString& saleItemId) {
  const auto movement = query::scalarOpt<QString>(
      db_.connection(),
      QStringLiteral("SELECT id FROM stock_movements WHERE sale_item_id = ? AND deleted_at IS NULL LIMIT 1"),
      saleItemId);
  if (!movement) return {};
  return query::queryList<StockLotsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM stock_lots WHERE consumed_by_movement_id = ? AND deleted_at IS NULL "
                     "AND status = 'sold' ORDER BY id"),
      *movement);
}

}  // namespace qirvane
