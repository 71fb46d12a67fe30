#include "core/db/queries/product_queries.h"

#include <QVariant>

#include <cmath>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/util/rounding.h"

namespace qirvane {

namespace {

QString prodq(const char* s) { return QString::fromLatin1(s); }
using PqArgs = QList<QVariant>;

// ---- attention list conditions on `p`
const char* kAlertOut = "p.stock_cached <= 0";
// A buying rate saved on the product itself counts as one where no cost record stands.
const char* kAlertNoCost =
    "(COALESCE(p.buy_rate_paisa, 0) <= 0 AND NOT EXISTS (SELECT 1 FROM product_costs pc WHERE pc.business_id = p.business_id AND "
    "pc.product_id = p.id AND pc.last_cost_paisa IS NOT NULL))";
const char* kAlertNoBarcode =
    "(p.track_units = 0 AND COALESCE(TRIM(p.barcode), '') = '' AND NOT EXISTS (SELECT 1 FROM product_variants v WHERE v.product_id = p.id "
    "AND v.business_id = p.business_id AND v.deleted_at IS NULL AND COALESCE(TRIM(v.barcode), '') <> ''))";
const char* kAlertNoPhoto =
    "(p.is_visible_in_showcase = 1 AND COALESCE(TRIM(p.photo_url), '') = '' AND COALESCE(TRIM(p.images_json), '[]') IN ('[]', ''))";
const char* kAlertPending =
    "EXISTS (SELECT 1 FROM purchase_items pi WHERE pi.product_id = p.id AND pi.deleted_at IS NULL AND pi.status IS NOT NULL AND pi.status <> "
    "'received')";

const char* alertCondition(ProductAlertKind kind) {
  switch (kind) {
    case ProductAlertKind::outOfStock: return kAlertOut;
    case ProductAlertKind::noCost: return kAlertNoCost;
    case ProductAlertKind::noBarcode: return kAlertNoBarcode;
    case ProductAlertKind::noPhoto: return kAlertNoPhoto;
    case ProductAlertKind::pending: return kAlertPending;
  }
  return kAlertOut;
}

QString pqCountOf(const char* condition) { return prodq("COALESCE(SUM(CASE WHEN ") + prodq(condition) + prodq(" THEN 1 ELSE 0 END), 0)"); }

bool pqLater(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
  if (!a) return false;
  if (!b) return true;
  return *a > *b;
}

}  // namespace

// ---------------------------------------------------------------- alerts

ProductAlertCounts ProductAlertQueries::productAlertCounts(const QString& businessId) {
  return productAlertCountsOn(db_.connection(), businessId);
}

ProductAlertCounts ProductAlertQueries::productAlertCountsOn(sqlite::Connection& c, const QString& businessId) {
  if (businessId.isEmpty()) return {};
  const auto rows = query::queryMapped<ProductAlertCounts>(
      c,
      prodq("SELECT ") + pqCountOf(kAlertNoBarcode) + prodq(", ") + pqCountOf(kAlertNoCost) + prodq(", ") + pqCountOf(kAlertNoPhoto) + prodq(", ") +
          pqCountOf(kAlertOut) + prodq(", ") + pqCountOf(kAlertPending) + prodq(" FROM products p WHERE p.business_id = ? AND p.deleted_at IS NULL"),
      [](const sqlite::Statement& s) { return ProductAlertCounts{s.i64(0), s.i64(1), s.i64(2), s.i64(3), s.i64(4)}; }, businessId);
  return rows.value(0);
}

QList<db::Product> ProductAlertQueries::productAlertRows(const QString& businessId, ProductAlertKind kind, const QString& search) {
  return productAlertRowsOn(db_.connection(), businessId, kind, search);
}

QList<db::Product> ProductAlertQueries::productAlertRowsOn(sqlite::Connection& c, const QString& businessId, ProductAlertKind kind,
                                                           const QString& search) {
  if (businessId.isEmpty()) return {};
  const QString pattern = prodq("%") + search.trimmed() + prodq("%");
  return query::queryList<db::ProductsTable>(
      c,
      prodq("SELECT p.* FROM products p WHERE p.business_id = ?1 AND p.deleted_at IS NULL AND ") + prodq(alertCondition(kind)) +
          prodq(" AND (?2 = '%%' OR p.name LIKE ?2 OR p.barcode LIKE ?2) ORDER BY p.name ASC, p.id ASC LIMIT ?3"),
      businessId, pattern, qint64(300));
}

std::shared_ptr<Watch<ProductAlertCounts>> ProductAlertQueries::watchProductAlertCounts(const QString& businessId) {
  return db_.watch<ProductAlertCounts>([db = &db_, businessId] { return ProductAlertQueries(*db).productAlertCounts(businessId); });
}

std::shared_ptr<Watch<QList<db::Product>>> ProductAlertQueries::watchProductAlertRows(const QString& businessId, ProductAlertKind kind,
                                                                                       const QString& search) {
  return db_.watch<QList<db::Product>>(
      [db = &db_, businessId, kind, search] { return ProductAlertQueries(*db).productAlertRows(businessId, kind, search); });
}

// ---------------------------------------------------------------- variants

QList<db::ProductVariant> ProductVariantQueries::liveVariants(const QString& productId) {
  return query::queryList<db::ProductVariantsTable>(
      db_.connection(),
      prodq("SELECT * FROM product_variants WHERE product_id = ? AND deleted_at IS NULL ORDER BY position ASC, created_at ASC, id ASC"), productId);
}

std::shared_ptr<Watch<QList<db::ProductVariant>>> ProductVariantQueries::watchVariants(const QString& productId) {
  return db_.watch<QList<db::ProductVariant>>([db = &db_, productId] { return ProductVariantQueries(*db).liveVariants(productId); });
}

std::optional<db::ProductVariant> ProductVariantQueries::getVariant(const QString& id) {
  return query::queryOne<db::ProductVariantsTable>(db_.connection(), prodq("SELECT * FROM product_variants WHERE id = ?"), id);
}

std::shared_ptr<Watch<QList<db::VariationType>>> ProductVariantQueries::watchVariationTypes(const QString& businessId) {
  return db_.watch<QList<db::VariationType>>([db = &db_, businessId] {
    return query::queryList<db::VariationTypesTable>(
        db->connection(),
        prodq("SELECT * FROM variation_types WHERE business_id = ? AND deleted_at IS NULL ORDER BY position ASC, created_at ASC, id ASC"),
        businessId);
  });
}

std::optional<db::VariationType> ProductVariantQueries::getVariationType(const QString& id) {
  return query::queryOne<db::VariationTypesTable>(db_.connection(), prodq("SELECT * FROM variation_types WHERE id = ?"), id);
}

std::optional<db::VariationValue> ProductVariantQueries::getVariationValue(const QString& id) {
  return query::queryOne<db::VariationValuesTable>(db_.connection(), prodq("SELECT * FROM variation_values WHERE id = ?"), id);
}

std::shared_ptr<Watch<QList<db::VariationValue>>> ProductVariantQueries::watchVariationValues(const QString& typeId) {
  return db_.watch<QList<db::VariationValue>>([db = &db_, typeId] {
    return query::queryList<db::VariationValuesTable>(
        db->connection(),
        prodq("SELECT * FROM variation_values WHERE type_id = ? AND deleted_at IS NULL ORDER BY position ASC, created_at ASC, id ASC"), typeId);
  });
}

QList<std::pair<QString, QList<db::VariationValue>>> ProductVariantQueries::variationValuesByType(const QString& businessId) {
  QList<std::pair<QString, QList<db::VariationValue>>> out;
  QHash<QString, qsizetype> at;
  const auto values = query::queryList<db::VariationValuesTable>(
      db_.connection(),
      prodq("SELECT * FROM variation_values WHERE business_id = ? AND deleted_at IS NULL ORDER BY position ASC, created_at ASC, id ASC"),
      businessId);
  for (const auto& v : values) {
    auto it = at.find(v.typeId());
    if (it == at.end()) {
      it = at.insert(v.typeId(), out.size());
      out.append({v.typeId(), {}});
    }
    out[*it].second.append(v);
  }
  return out;
}

std::shared_ptr<Watch<QList<std::pair<QString, QList<db::VariationValue>>>>> ProductVariantQueries::watchVariationValuesByType(
    const QString& businessId) {
  return db_.watch<QList<std::pair<QString, QList<db::VariationValue>>>>(
      [db = &db_, businessId] { return ProductVariantQueries(*db).variationValuesByType(businessId); });
}

std::optional<db::ProductRate> ProductVariantQueries::rateFor(const QString& productId, const std::optional<QString>& variantId) {
  if (variantId)
    return query::queryOne<db::ProductRatesTable>(
        db_.connection(), prodq("SELECT * FROM product_rates WHERE product_id = ? AND deleted_at IS NULL AND variant_id = ? LIMIT 1"), productId,
        *variantId);
  return query::queryOne<db::ProductRatesTable>(
      db_.connection(), prodq("SELECT * FROM product_rates WHERE product_id = ? AND deleted_at IS NULL AND variant_id IS NULL LIMIT 1"), productId);
}

std::shared_ptr<Watch<std::optional<db::ProductRate>>> ProductVariantQueries::watchRate(const QString& productId,
                                                                                        const std::optional<QString>& variantId) {
  return db_.watch<std::optional<db::ProductRate>>(
      [db = &db_, productId, variantId] { return ProductVariantQueries(*db).rateFor(productId, variantId); });
}

QList<db::Product> ProductVariantQueries::productsByBarcode(const QString& businessId, const QString& code,
                                                            const std::optional<QString>& leaveOut) {
  const QString c = code.trimmed();
  if (c.isEmpty()) return {};
  if (leaveOut)
    return query::queryList<db::ProductsTable>(
        db_.connection(), prodq("SELECT * FROM products WHERE business_id = ? AND deleted_at IS NULL AND barcode = ? AND id <> ? LIMIT 10"),
        businessId, c, *leaveOut);
  return query::queryList<db::ProductsTable>(
      db_.connection(), prodq("SELECT * FROM products WHERE business_id = ? AND deleted_at IS NULL AND barcode = ? LIMIT 10"), businessId, c);
}

QList<db::ProductVariant> ProductVariantQueries::variantsByBarcode(const QString& businessId, const QString& code,
                                                                  const std::optional<QString>& leaveOut) {
  const QString c = code.trimmed();
  if (c.isEmpty()) return {};
  if (leaveOut)
    return query::queryList<db::ProductVariantsTable>(
        db_.connection(),
        prodq("SELECT * FROM product_variants WHERE business_id = ? AND deleted_at IS NULL AND barcode = ? AND id <> ? LIMIT 10"), businessId,
        c, *leaveOut);
  return query::queryList<db::ProductVariantsTable>(
      db_.connection(), prodq("SELECT * FROM product_variants WHERE business_id = ? AND deleted_at IS NULL AND barcode = ? LIMIT 10"),
      businessId, c);
}

double ProductVariantQueries::looseStock(const QString& productId) {
  return query::scalar<double>(
      db_.connection(),
      prodq("SELECT COALESCE((SELECT stock_cached FROM products WHERE id = ?1), 0) - COALESCE((SELECT SUM(stock_cached) FROM product_variants "
         "WHERE product_id = ?1 AND deleted_at IS NULL), 0) AS loose"),
      productId);
}

std::shared_ptr<Watch<double>> ProductVariantQueries::watchLooseStock(const QString& productId) {
  return db_.watch<double>([db = &db_, productId] { return ProductVariantQueries(*db).looseStock(productId); });
}

qint64 ProductVariantQueries::liveInStockLotCount(const QString& variantId) {
  return query::scalar<qint64>(db_.connection(),
                               prodq("SELECT COUNT(id) FROM stock_lots WHERE variant_id = ? AND deleted_at IS NULL AND status = 'in_stock'"),
                               variantId);
}

std::shared_ptr<Watch<QList<TrashedVariant>>> ProductVariantQueries::watchTrashedVariantRows(const QString& businessId) {
  return TrashQueries(db_).watchTrashedVariantRows(businessId);
}

// ---------------------------------------------------------------- cost facts

CostFacts rollUpCostFacts(const QList<db::ProductCost>& rows) {
  CostFacts out;
  if (rows.isEmpty()) return out;
  const db::ProductCost* purchase = nullptr;
  const db::ProductCost* averaged = nullptr;
  double qtyBase = 0;
  for (const auto& r : rows) {
    out.onHandValuePaisa += r.onHandValuePaisa();
    if (r.lastPurchaseAt() && (!purchase || pqLater(r.lastPurchaseAt(), purchase->lastPurchaseAt()))) purchase = &r;
    if (r.lastSoldAt() && pqLater(r.lastSoldAt(), out.lastSoldAt)) out.lastSoldAt = r.lastSoldAt();
    if (r.avgCostPaisa() && (!averaged || pqLater(r.costAsOf(), averaged->costAsOf()))) averaged = &r;
    if (r.onHandValuePaisa() > 0 && r.poolQty() > 0) qtyBase += r.poolQty();
  }
  if (purchase) {
    out.lastPurchaseAt = purchase->lastPurchaseAt();
    out.lastCostPaisa = purchase->lastCostPaisa();
  }
  if (!out.lastCostPaisa)
    for (const auto& r : rows)
      if (r.lastCostPaisa()) {
        out.lastCostPaisa = r.lastCostPaisa();
        break;
      }
  if (out.onHandValuePaisa > 0 && qtyBase > 0) out.avgCostPaisa = roundHalfAwayPaisa(double(out.onHandValuePaisa) / qtyBase);
  else if (averaged) out.avgCostPaisa = averaged->avgCostPaisa();
  return out;
}

QList<std::pair<QString, CostFacts>> ProductCostQueries::costFactsFor(const QStringList& productIds, const std::optional<QString>& businessId) {
  QStringList ids;
  QSet<QString> seen;
  for (const auto& id : productIds) {
    if (ids.size() >= kMaxCostFactIds) break;
    if (!seen.contains(id)) {
      seen.insert(id);
      ids.append(id);
    }
  }
  QList<std::pair<QString, CostFacts>> out;
  if (ids.isEmpty()) return out;
  QString sql = prodq("SELECT * FROM product_costs WHERE product_id IN (") + query::placeholders(ids.size()) + prodq(")");
  QList<db::ProductCost> rows;
  if (businessId)
    rows = query::queryList<db::ProductCostsTable>(db_.connection(), sql + prodq(" AND business_id = ?"), ids, *businessId);
  else
    rows = query::queryList<db::ProductCostsTable>(db_.connection(), sql, ids);
  QList<std::pair<QString, QList<db::ProductCost>>> groups;
  QHash<QString, qsizetype> at;
  for (const auto& r : rows) {
    auto it = at.find(r.productId());
    if (it == at.end()) {
      it = at.insert(r.productId(), groups.size());
      groups.append({r.productId(), {}});
    }
    groups[*it].second.append(r);
  }
  for (const auto& [id, group] : groups) out.append({id, rollUpCostFacts(group)});
  return out;
}

std::shared_ptr<Watch<QList<std::pair<QString, CostFacts>>>> ProductCostQueries::watchCostFactsFor(const QStringList& productIds,
                                                                                                     const std::optional<QString>& businessId) {
  return db_.watch<QList<std::pair<QString, CostFacts>>>(
      [db = &db_, productIds, businessId] { return ProductCostQueries(*db).costFactsFor(productIds, businessId); });
}

std::shared_ptr<Watch<CostFacts>> ProductCostQueries::watchPoolCostFacts(const CostPoolKey& pool, const std::optional<QString>& businessId) {
  return db_.watch<CostFacts>([db = &db_, productId = pool.productId, businessId, variantId = pool.variantId] {
    PqArgs args{productId};
    QString sql = prodq("SELECT * FROM product_costs WHERE product_id = ?");
    if (businessId) {
      sql += prodq(" AND business_id = ?");
      args << *businessId;
    }
    if (variantId) {
      sql += prodq(" AND variant_id = ?");
      args << *variantId;
    } else sql += prodq(" AND variant_id IS NULL");
    return rollUpCostFacts(query::queryList<db::ProductCostsTable>(db->connection(), sql + prodq(" LIMIT 1"), args));
  });
}

std::shared_ptr<Watch<CostFacts>> ProductCostQueries::watchProductCostFacts(const QString& productId, const std::optional<QString>& businessId) {
  return db_.watch<CostFacts>([db = &db_, productId, businessId] {
    if (businessId)
      return rollUpCostFacts(query::queryList<db::ProductCostsTable>(
          db->connection(), prodq("SELECT * FROM product_costs WHERE product_id = ? AND business_id = ?"), productId, *businessId));
    return rollUpCostFacts(
        query::queryList<db::ProductCostsTable>(db->connection(), prodq("SELECT * FROM product_costs WHERE product_id = ?"), productId));
  });
}

QString ProductCostQueries::buyListArmWhere(const QString& arm, bool onlyWithAlert) {
  QString w;
  if (arm == prodq("low")) w = prodq("(p.low_stock_threshold IS NOT NULL AND p.stock_cached <= p.low_stock_threshold AND p.stock_cached > 0)");
  else if (arm == prodq("out")) w = prodq("(p.stock_cached <= 0)");
  else w = prodq("((p.low_stock_threshold IS NOT NULL AND p.stock_cached <= p.low_stock_threshold) OR p.stock_cached <= 0)");
  if (onlyWithAlert) w += prodq(" AND p.low_stock_threshold IS NOT NULL");
  return w;
}

namespace {
const char* kReorderSelect =
    "SELECT p.*, lc.last_cost_paisa AS last_cost, ls.supplier_party_id AS sup_id, sp.name AS sup_name FROM products p "
    "LEFT JOIN product_costs lc ON lc.business_id = p.business_id AND lc.product_id = p.id AND lc.variant_id IS NULL "
    "LEFT JOIN purchase_items ls ON ls.id = (SELECT x.id FROM purchase_items x WHERE x.business_id = p.business_id AND x.deleted_at IS NULL "
    "AND x.product_id = p.id AND x.supplier_party_id IS NOT NULL ORDER BY x.purchase_date DESC, x.id DESC LIMIT 1) "
    "LEFT JOIN parties sp ON sp.id = ls.supplier_party_id WHERE p.business_id = ?1 AND p.deleted_at IS NULL";

QList<ReorderRow> readReorderRows(sqlite::Connection& c, const QString& sql, const PqArgs& args) {
  QList<ReorderRow> out;
  auto s = c.prepareUncached(sql);
  query::bindList(s, 1, args);
  if (!s.step()) return out;
  db::ProductsTable::Reader reader(s);
  do {
    ReorderRow r{reader.read()};
    const auto& p = r.product;
    if (p.reorderQty() && *p.reorderQty() > 0) r.suggestedQty = *p.reorderQty();
    else {
      const double d = p.lowStockThreshold().value_or(0.0) - p.stockCached();
      r.suggestedQty = (std::isfinite(d) && d > 0) ? d : 1.0;
    }
    r.lastCostPaisa = s.optI64(prodq("last_cost"));
    r.supplierPartyId = s.optText(prodq("sup_id"));
    r.supplierName = s.optText(prodq("sup_name"));
    r.valuePaisa = r.lastCostPaisa ? roundHalfAwayPaisa(r.suggestedQty * double(*r.lastCostPaisa)) : 0;
    out.append(std::move(r));
  } while (s.step());
  return out;
}
}  // namespace

QList<ReorderRow> ProductCostQueries::reorderRows(const ReorderQuery& q) { return reorderRowsOn(db_.connection(), q); }

QList<ReorderRow> ProductCostQueries::reorderRowsOn(sqlite::Connection& c, const ReorderQuery& a) {
  if (a.businessId.isEmpty()) return {};
  const QString pattern = prodq("%") + a.query.trimmed() + prodq("%");
  PqArgs args{a.businessId, pattern, qint64(a.limit)};
  QString sql = prodq(kReorderSelect) + prodq(" AND ") + buyListArmWhere(a.arm, a.onlyWithAlert);
  if (a.bazaarOnly) sql += prodq(" AND ls.supplier_party_id IS NULL");
  else if (a.supplierId) {
    args << *a.supplierId;
    sql += QStringLiteral(" AND ls.supplier_party_id = ?%1").arg(args.size());
  }
  for (const auto& id : a.excludeIds) {
    args << id;
    sql += QStringLiteral(" AND p.id <> ?%1").arg(args.size());
  }
  if (pattern != prodq("%%")) sql += prodq(" AND (p.name LIKE ?2 OR p.barcode LIKE ?2)");
  if (a.sort == prodq("name")) sql += prodq(" ORDER BY p.name ASC, p.id ASC");
  else if (a.sort == prodq("costly")) sql += prodq(" ORDER BY (lc.last_cost_paisa IS NULL) ASC, lc.last_cost_paisa DESC, p.name ASC");
  else sql += prodq(" ORDER BY (p.stock_cached <= 0) DESC, p.stock_cached ASC, p.name ASC");
  sql += prodq(" LIMIT ?3");
  return readReorderRows(c, sql, args);
}

std::shared_ptr<Watch<QList<ReorderRow>>> ProductCostQueries::watchReorderRows(const ReorderQuery& q) {
  return db_.watch<QList<ReorderRow>>([db = &db_, q] { return ProductCostQueries(*db).reorderRows(q); });
}

QList<ReorderRow> ProductCostQueries::reorderRowsFor(const ExtraReorderQuery& q) { return reorderRowsForOn(db_.connection(), q); }

QList<ReorderRow> ProductCostQueries::reorderRowsForOn(sqlite::Connection& c, const ExtraReorderQuery& q) {
  if (q.businessId.isEmpty() || q.ids.isEmpty()) return {};
  PqArgs args{q.businessId};
  QStringList marks;
  for (const auto& id : q.ids) {
    args << id;
    marks << QStringLiteral("?%1").arg(args.size());
  }
  return readReorderRows(c,
                         prodq(kReorderSelect) + prodq(" AND p.id IN (") + marks.join(prodq(", ")) + prodq(") ORDER BY p.name ASC, p.id ASC"), args);
}

std::shared_ptr<Watch<QList<ReorderRow>>> ProductCostQueries::watchReorderRowsFor(const ExtraReorderQuery& q) {
  return db_.watch<QList<ReorderRow>>([db = &db_, q] { return ProductCostQueries(*db).reorderRowsFor(q); });
}

// ---------------------------------------------------------------- folders

QList<db::ProductFolder> ProductFolderQueries::liveFolders(const QString& businessId) {
  return query::queryList<db::ProductFoldersTable>(
      db_.connection(),
      prodq("SELECT * FROM product_folders WHERE business_id = ? AND deleted_at IS NULL ORDER BY position ASC, created_at ASC, id ASC"),
      businessId);
}

std::shared_ptr<Watch<QList<db::ProductFolder>>> ProductFolderQueries::watchFolders(const QString& businessId) {
  return db_.watch<QList<db::ProductFolder>>([db = &db_, businessId] { return ProductFolderQueries(*db).liveFolders(businessId); });
}

std::optional<db::ProductFolder> ProductFolderQueries::getFolder(const QString& folderId) {
  return query::queryOne<db::ProductFoldersTable>(db_.connection(), prodq("SELECT * FROM product_folders WHERE id = ?"), folderId);
}

QHash<QString, qint64> ProductFolderQueries::folderCounts(const QString& businessId) {
  QHash<QString, qint64> out;
  auto s = db_.connection().prepare(
      prodq("SELECT folder_id, COUNT(id) FROM products WHERE business_id = ? AND deleted_at IS NULL AND folder_id IS NOT NULL GROUP BY folder_id"));
  s->bind(1, businessId);
  while (s->step()) out.insert(s->text(0), s->i64(1));
  return out;
}

std::shared_ptr<Watch<QHash<QString, qint64>>> ProductFolderQueries::watchFolderCounts(const QString& businessId) {
  return db_.watch<QHash<QString, qint64>>([db = &db_, businessId] { return ProductFolderQueries(*db).folderCounts(businessId); });
}

QHash<QString, FolderWorth> ProductFolderQueries::folderWorth(const QString& businessId) {
  QHash<QString, FolderWorth> out;
  auto s = db_.connection().prepare(prodq(
      "SELECT p.folder_id, CAST(ROUND(COALESCE(SUM(CASE WHEN EXISTS (SELECT 1 FROM product_costs pc WHERE pc.business_id = p.business_id AND "
      "pc.product_id = p.id) THEN (SELECT SUM(pc2.on_hand_value_paisa) FROM product_costs pc2 WHERE pc2.business_id = p.business_id AND "
      "pc2.product_id = p.id) ELSE MAX(p.stock_cached, 0) * COALESCE(p.buy_rate_paisa, 0) END), 0)) AS INTEGER), "
      "CAST(ROUND(COALESCE(SUM(MAX(p.stock_cached, 0) * p.price_paisa), 0)) AS INTEGER), COALESCE(SUM(MAX(p.stock_cached, 0)), 0.0) "
      "FROM products p WHERE p.business_id = ? AND p.deleted_at IS NULL AND p.folder_id IS NOT NULL GROUP BY p.folder_id"));
  s->bind(1, businessId);
  while (s->step()) out.insert(s->text(0), FolderWorth{s->i64(1), s->i64(2), s->dbl(3)});
  return out;
}

std::shared_ptr<Watch<QHash<QString, FolderWorth>>> ProductFolderQueries::watchFolderWorth(const QString& businessId) {
  return db_.watch<QHash<QString, FolderWorth>>([db = &db_, businessId] { return ProductFolderQueries(*db).folderWorth(businessId); });
}

QStringList ProductFolderQueries::convertibleCategories(const QString& businessId) {
  const auto all = query::queryMapped<QString>(
      db_.connection(),
      prodq("SELECT DISTINCT category FROM products WHERE business_id = ? AND deleted_at IS NULL AND folder_id IS NULL AND category IS NOT NULL "
         "ORDER BY category ASC"),
      [](const sqlite::Statement& s) { return s.text(0); }, businessId);
  QStringList out;
  for (const auto& c : all)
    if (!c.trimmed().isEmpty()) out.append(c);
  return out;
}

std::shared_ptr<Watch<QStringList>> ProductFolderQueries::watchConvertibleCategories(const QString& businessId) {
  return db_.watch<QStringList>([db = &db_, businessId] { return ProductFolderQueries(*db).convertibleCategories(businessId); });
}

}  // namespace qirvane
