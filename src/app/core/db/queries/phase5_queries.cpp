/*
 * Builds the SQL for a business's products and stock and runs it against the account database: the
 * filtered product board, offers and showcase, product numbers, stock history, lines still to be
 * received, and counts. The board's list, count and summary share one WHERE builder, so the same
 * filter and time select the same products. Static forms ending in On take a connection, plain
 * forms pass the database's own, and watch forms wrap a read that can be run again. A few methods
 * write: they rebuild stock caches from the movements, or align lot states and showcase flags with
 * a given truth.
 */
#include "core/db/queries/phase5_queries.h"

#include <QVariant>

#include <algorithm>

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/queries/hard_delete.h"
#include "core/db/queries/trash_queries.h"
#include "core/db/query.h"
#include "core/util/clock.h"

namespace qirvane {

namespace {

// The bytes are read as Latin-1, so a literal passed here has to stay within ASCII; UTF-8 text
// would turn into wrong letters. Text from the user goes in as a bound value or through p5Contains
// instead.
QString p5(const char* s) { return QString::fromLatin1(s); }
using P5Args = QList<QVariant>;

// A LIKE pattern that finds the text as typed anywhere in a value: "%" and "_" (and the
// escape character itself) stand for themselves; the SQL names the backslash as its ESCAPE.
QString p5Contains(const QString& text) {
  // For example, 50%_a becomes %50\%\_a%, which finds only values holding exactly those
  // characters, while the outer two signs still match whatever stands before and after.
  QString escaped;
  escaped.reserve(text.size() + 2);
  for (const QChar ch : text) {
    if (ch == u'\\' || ch == u'%' || ch == u'_') escaped += u'\\';
    escaped += ch;
  }
  return p5("%") + escaped + p5("%");
}

// Reads only the first column, as text, so the statement has to select the id first.
QStringList p5ReadIds(sqlite::Connection& c, const QString& sql, const P5Args& args) {
  return query::queryMapped<QString>(c, sql, [](const sqlite::Statement& s) { return s.text(0); }, args);
}

// These three expressions are correlated with the outer row by the table name products, so a query
// using them has to select from products without an alias. This one is null for a product with no
// folder, and also when its folder is trashed or belongs to another business; the folder sort
// relies on that null.
const char* kFolderNameExpr =
    "(SELECT f.name FROM product_folders f WHERE f.id = products.folder_id AND f.business_id = products.business_id "
    "AND f.deleted_at IS NULL)";
// A purchase line's item_key may hold the product's id or one of its variants' ids, so both are
// tried. The line with the latest purchase_date decides; with no live line, or no supplier on that
// line, the result is null.
const char* kLastSupplierNameExpr =
    "(SELECT pa.name FROM parties pa WHERE pa.id = (SELECT pi.supplier_party_id FROM purchase_items pi "
    "WHERE pi.business_id = products.business_id AND pi.deleted_at IS NULL AND (pi.item_key = products.id OR pi.item_key IN "
    "(SELECT v.id FROM product_variants v WHERE v.product_id = products.id)) ORDER BY pi.purchase_date DESC LIMIT 1))";
// Adds up the product's cost rows, since one product may have several; a product without any gives
// 0, not null, so it can be sorted and summed.
const char* kStuckValueExpr =
    "(SELECT COALESCE(SUM(pc.on_hand_value_paisa), 0) FROM product_costs pc WHERE pc.business_id = products.business_id "
    "AND pc.product_id = products.id)";

// The board selection on `products`, its values appended to args.
QString boardWhere(const QString& businessId, const ProductBoardFilter& f, const QDateTime& now, P5Args& args) {
  // The placeholders are positional, so each condition has to append its values to args at the
  // moment it is added to w. A condition inserted without its values, or in another order, would
  // shift the values of the conditions after it. Callers add their own values, such as the limit,
  // only after this returns.
  QStringList w{p5("products.business_id = ? AND products.deleted_at IS NULL")};
  args << businessId;
  // The same pattern is bound four times, once for each place searched: name, barcode, extra_json
  // and the barcodes of live variants. A hit on a variant's barcode brings up its product, and
  // EXISTS keeps that product to one row however many variants match.
  if (!f.query.isEmpty()) {
    const QString pattern = p5Contains(f.query);
    w << p5("(products.name LIKE ? ESCAPE '\\' OR products.barcode LIKE ? ESCAPE '\\' OR products.extra_json LIKE ? ESCAPE '\\' "
           "OR EXISTS (SELECT 1 FROM product_variants pv WHERE pv.product_id = products.id AND pv.deleted_at IS NULL AND "
           "pv.barcode LIKE ? ESCAPE '\\'))");
    args << pattern << pattern << pattern << pattern;
  }
  if (!f.folderIds.isEmpty()) {
    w << p5("products.folder_id IN (") + query::placeholders(f.folderIds.size()) + p5(")");
    for (const auto& id : f.folderIds) args << id;
  }
  // A folder id alone is not enough to count as filed: a product whose folder is trashed or no
  // longer there is treated as unfiled, so it can still be found.
  if (f.unfiledOnly)
    w << p5("(products.folder_id IS NULL OR NOT EXISTS (SELECT 1 FROM product_folders uf WHERE uf.id = products.folder_id AND "
           "uf.deleted_at IS NULL))");
  // Out and low overlap. With a threshold of 5, a stock of 5 or of 0 is low, and the 0 is out as
  // well; without a threshold a product is never low, even at 0.
  if (f.stockStatus == p5("out")) w << p5("products.stock_cached <= 0.0");
  else if (f.stockStatus == p5("inStock")) w << p5("products.stock_cached > 0.0");
  else if (f.stockStatus == p5("low"))
    w << p5("products.low_stock_threshold IS NOT NULL AND products.stock_cached <= products.low_stock_threshold");
  if (f.showcase == p5("yes")) w << p5("products.is_visible_in_showcase = 1");
  else if (f.showcase == p5("no")) w << p5("products.is_visible_in_showcase = 0");
  if (f.noRate) w << p5("products.price_paisa <= 0");
  // Asks for the absence of a recent sale, not for an old one, so a product with no cost row or a
  // null last_sold_at is kept too. With 30 days the cutoff is now minus 30 × 86400 = 2592000
  // seconds, and a sale exactly at the cutoff still counts as recent.
  if (f.noSaleDays) {
    w << p5("NOT EXISTS (SELECT 1 FROM product_costs ns WHERE ns.business_id = ? AND ns.product_id = products.id AND ns.last_sold_at >= ?)");
    args << businessId << now.toSecsSinceEpoch() - qint64(*f.noSaleDays) * 86400;
  }
  // The purchase line may name the product itself or one of its variants, as in
  // kLastSupplierNameExpr, but here any live line from the supplier is enough, not just the
  // latest.
  if (f.supplierId) {
    w << p5("EXISTS (SELECT 1 FROM purchase_items sp WHERE sp.business_id = ? AND sp.supplier_party_id = ? AND sp.deleted_at IS NULL AND "
           "(sp.item_key = products.id OR EXISTS (SELECT 1 FROM product_variants sv WHERE sv.id = sp.item_key AND sv.product_id = "
           "products.id)))");
    args << businessId << *f.supplierId;
  }
  // An absent set puts no limit on the products, while a set that is present but empty means that
  // no product qualifies; the constant 0 is a condition that is false for each row.
  if (f.idsIn) {
    if (f.idsIn->isEmpty()) w << p5("0");
    else {
      w << p5("products.id IN (") + query::placeholders(f.idsIn->size()) + p5(")");
      for (const auto& id : *f.idsIn) args << id;
    }
  }
  // Leaving out nothing needs no condition, so unlike idsIn an empty set here changes nothing.
  if (f.idsOut && !f.idsOut->isEmpty()) {
    w << p5("NOT (products.id IN (") + query::placeholders(f.idsOut->size()) + p5("))");
    for (const auto& id : *f.idsOut) args << id;
  }
  return w.join(p5(" AND "));
}

// Returns only fixed text with no placeholders, so it can stand between the WHERE clause and the
// LIMIT without disturbing the order of the bound values. An unknown sort falls back to the name,
// and the caller's string itself never reaches the SQL.
QString boardOrder(const QString& sort) {
  if (sort == p5("priceLow")) return p5("products.price_paisa ASC");
  if (sort == p5("priceHigh")) return p5("products.price_paisa DESC");
  if (sort == p5("stockLow")) return p5("products.stock_cached ASC");
  if (sort == p5("stockHigh")) return p5("products.stock_cached DESC");
  if (sort == p5("recent")) return p5("products.created_at DESC, products.id DESC");
  if (sort == p5("stuckValue")) return p5(kStuckValueExpr) + p5(" DESC, products.name ASC");
  // SQLite sorts nulls first in ascending order. The leading IS NULL term is 0 for a known
  // supplier and 1 for none, which moves products without a supplier to the end; the folder sort
  // below does the same.
  if (sort == p5("supplier"))
    return p5(kLastSupplierNameExpr) + p5(" IS NULL ASC, ") + p5(kLastSupplierNameExpr) + p5(" ASC, products.name ASC");
  if (sort == p5("folder")) return p5(kFolderNameExpr) + p5(" IS NULL ASC, ") + p5(kFolderNameExpr) + p5(" ASC, products.name ASC");
  return p5("products.name ASC");
}

// A stock pool condition on `variant_id`.
QString variantIs(const std::optional<QString>& variantId, P5Args& args) {
  // Comparing with = NULL is never true in SQL, so the pool without a variant needs its own test.
  // That branch binds nothing, and the other appends one value, so args must already hold the
  // values of the placeholders that come before this condition.
  if (!variantId) return p5("variant_id IS NULL");
  args << *variantId;
  return p5("variant_id = ?");
}

// Both sides are turned to upper case by the database's own rule (ASCII letters only), so
// a prefix with any other letter still matches itself.
QString seriesCondition(const std::optional<QString>& prefix, const std::optional<QString>& suffix, P5Args& args) {
  // An absent prefix or suffix selects the rows where that column is null; it doesn't mean any
  // prefix. So A-1, B-1 and a plain 1 belong to three separate series.
  QString w;
  if (prefix) {
    w = p5("UPPER(product_no_prefix) = UPPER(?)");
    args << *prefix;
  } else w = p5("product_no_prefix IS NULL");
  if (suffix) {
    w += p5(" AND UPPER(product_no_suffix) = UPPER(?)");
    args << *suffix;
  } else w += p5(" AND product_no_suffix IS NULL");
  return w;
}

// Writes one flag (or the soft delete) over ids in chunks of 200; returns the rows changed.
int updateChunks(sqlite::Connection& c, const QString& head, const QStringList& ids, const QVariant& value) {
  // The head has to contain exactly one placeholder, the new value, because the ids are bound from
  // position 2 on. Slicing keeps the number of bound values per statement bounded, and the last
  // slice may be shorter, which is why the SQL is built anew for each one.
  int changed = 0;
  for (const auto& chunk : harddelete::slices(ids, 200)) {
    auto s = c.prepareUncached(head + p5(" WHERE id IN (") + query::placeholders(chunk.size()) + p5(")"));
    s.bind(1, value);
    query::bindList(s, 2, chunk);
    s.run();
    // SQLite reports the rows of the latest statement only, so the count has to be taken after
    // each run and added up. It counts the rows the WHERE matched, including a row that already
    // held the value.
    changed += int(c.changes());
  }
  return changed;
}

}  // namespace

// ---------------------------------------------------------------- product board

QList<db::Product> Phase5Queries::productBoard(const QString& businessId, int limit, const ProductBoardFilter& f, const QString& sort,
                                               const QDateTime& now) {
  // Runs on the database's own connection; the static form exists for callers that hold another
  // one.
  return productBoardOn(db_.connection(), businessId, limit, f, sort, now);
}

QList<db::Product> Phase5Queries::productBoardOn(sqlite::Connection& c, const QString& businessId, int limit, const ProductBoardFilter& f,
                                                 const QString& sort, const QDateTime& now) {
  P5Args args;
  // Called before the limit is appended, because the LIMIT placeholder is the last one in the
  // statement.
  const QString where = boardWhere(businessId, f, now, args);
  args << qint64(limit);
  return query::queryList<db::ProductsTable>(
      c, p5("SELECT products.* FROM products WHERE ") + where + p5(" ORDER BY ") + boardOrder(sort) + p5(" LIMIT ?"), args);
}

qint64 Phase5Queries::productBoardCount(const QString& businessId, const ProductBoardFilter& f, const QDateTime& now) {
  return productBoardCountOn(db_.connection(), businessId, f, now);
}

// Uses the same conditions as productBoardOn without its limit, so given the same filter and time
// it tells how many rows the list would have if it were not cut off.
qint64 Phase5Queries::productBoardCountOn(sqlite::Connection& c, const QString& businessId, const ProductBoardFilter& f,
                                          const QDateTime& now) {
  P5Args args;
  const QString where = boardWhere(businessId, f, now, args);
  return query::scalar<qint64>(c, p5("SELECT COUNT(*) FROM products WHERE ") + where, args);
}

ProductBoardSummary Phase5Queries::productBoardSummary(const QString& businessId, const ProductBoardFilter& f, const QDateTime& now) {
  return productBoardSummaryOn(db_.connection(), businessId, f, now);
}

// Takes the whole summary from one pass over the selection. In-stock and out split the products by
// stock, but low overlaps both: with stocks 10 (no threshold), 3 (threshold 5) and 0 (threshold 5)
// the result is 3 products, 2 in stock, 2 low and 1 out. The sums are wrapped in COALESCE because
// SUM over no rows is null, so an empty selection gives zeros.
ProductBoardSummary Phase5Queries::productBoardSummaryOn(sqlite::Connection& c, const QString& businessId, const ProductBoardFilter& f,
                                                         const QDateTime& now) {
  P5Args args;
  const QString where = boardWhere(businessId, f, now, args);
  const auto rows = query::queryMapped<ProductBoardSummary>(
      c,
      p5("SELECT COUNT(*), COALESCE(SUM(CASE WHEN products.stock_cached > 0 THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN products.low_stock_threshold IS NOT NULL AND products.stock_cached <= products.low_stock_threshold "
        "THEN 1 ELSE 0 END), 0), COALESCE(SUM(CASE WHEN products.stock_cached <= 0 THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(products.stock_cached), 0.0), COALESCE(SUM(") +
          p5(kStuckValueExpr) + p5("), 0) FROM products WHERE ") + where,
      [](const sqlite::Statement& s) {
        // The positions follow the order of the SELECT list above; moving a column there means
        // moving it here too.
        ProductBoardSummary r;
        r.products = s.i64(0);
        r.inStock = s.i64(1);
        r.low = s.i64(2);
        r.out = s.i64(3);
        r.totalQty = s.dbl(4);
        r.valuePaisa = s.i64(5);
        return r;
      },
      args);
  // An aggregate without GROUP BY yields one row even for an empty selection; value(0) would fall
  // back to a default summary if there were none.
  return rows.value(0);
}

// The closure keeps its own copies of the arguments and makes a fresh query object on each run, so
// the watch doesn't depend on this object staying alive, only on the database. The time is read
// once here, so re-runs keep the same noSaleDays cutoff.
std::shared_ptr<Watch<QList<db::Product>>> Phase5Queries::watchProductBoard(const QString& businessId, int limit, const ProductBoardFilter& f,
                                                                             const QString& sort) {
  const QDateTime now = qirvane::now();
  return db_.watch<QList<db::Product>>(
      [db = &db_, businessId, limit, f, sort, now] { return Phase5Queries(*db).productBoard(businessId, limit, f, sort, now); });
}

std::shared_ptr<Watch<qint64>> Phase5Queries::watchProductBoardCount(const QString& businessId, const ProductBoardFilter& f) {
  const QDateTime now = qirvane::now();
  return db_.watch<qint64>([db = &db_, businessId, f, now] { return Phase5Queries(*db).productBoardCount(businessId, f, now); });
}

std::shared_ptr<Watch<ProductBoardSummary>> Phase5Queries::watchProductBoardSummary(const QString& businessId, const ProductBoardFilter& f) {
  const QDateTime now = qirvane::now();
  return db_.watch<ProductBoardSummary>([db = &db_, businessId, f, now] { return Phase5Queries(*db).productBoardSummary(businessId, f, now); });
}

std::shared_ptr<Watch<QList<db::Product>>> Phase5Queries::watchProducts(const QString& businessId, int limit) {
  return db_.watch<QList<db::Product>>([db = &db_, businessId, limit] {
    return query::queryList<db::ProductsTable>(
        db->connection(), p5("SELECT * FROM products WHERE business_id = ? AND deleted_at IS NULL ORDER BY name ASC LIMIT ?"), businessId,
        qint64(limit));
  });
}

// Goes through the board's conditions with only the text set, so a search finds the same products
// as the board does. An empty text adds no condition and gives the first 50 live products by name.
QList<db::Product> Phase5Queries::searchProducts(const QString& businessId, const QString& text) {
  ProductBoardFilter f;
  f.query = text;
  P5Args args;
  const QString where = boardWhere(businessId, f, qirvane::now(), args);
  return query::queryList<db::ProductsTable>(db_.connection(),
                                             p5("SELECT products.* FROM products WHERE ") + where + p5(" ORDER BY products.name ASC LIMIT 50"), args);
}

std::shared_ptr<Watch<std::optional<db::Product>>> Phase5Queries::watchProduct(const QString& id) {
  return db_.watch<std::optional<db::Product>>([db = &db_, id] { return Phase5Queries(*db).getProduct(id); });
}

// Has no test on deleted_at, so a trashed product is returned as well; a caller that wants live
// ones has to check.
std::optional<db::Product> Phase5Queries::getProduct(const QString& id) {
  return query::queryOne<db::ProductsTable>(db_.connection(), p5("SELECT * FROM products WHERE id = ?"), id);
}

// An exact match on the product's own barcode among live rows. Variant barcodes are not looked at
// here, unlike in the board's text search.
std::optional<db::Product> Phase5Queries::productByBarcode(const QString& businessId, const QString& barcode) {
  return query::queryOne<db::ProductsTable>(
      db_.connection(), p5("SELECT * FROM products WHERE business_id = ? AND deleted_at IS NULL AND barcode = ? LIMIT 1"), businessId, barcode);
}

qint64 Phase5Queries::countActiveProducts(const QString& businessId) {
  return query::scalar<qint64>(db_.connection(), p5("SELECT COUNT(*) FROM products WHERE business_id = ? AND deleted_at IS NULL"), businessId);
}

// Counts khatas, not sales: a khata with three entries that sold this product counts once. Both
// the sale line and its entry have to be live, and a line without an entry belongs to no khata, so
// it is left out.
qint64 Phase5Queries::countKhatasUsingProduct(const QString& productId) {
  return query::scalar<qint64>(db_.connection(),
                               p5("SELECT COUNT(DISTINCT e.khata_id) FROM sale_items si JOIN entries e ON e.id = si.entry_id "
                                 "WHERE si.product_id = ? AND si.entry_id IS NOT NULL AND si.deleted_at IS NULL AND e.deleted_at IS NULL"),
                               productId);
}

// ---------------------------------------------------------------- stock caches and lots

void Phase5Queries::rebuildStockCaches(const QStringList& productIds) {
  // The caches are computed afresh from the movements instead of being adjusted, so running this
  // twice gives the same result. It opens no transaction itself.
  auto& c = db_.connection();
  for (const auto& chunk : harddelete::slices(productIds, 200)) {
    const QString in = p5(" IN (") + query::placeholders(chunk.size()) + p5(")");
    // Movements with reason revalue don't count towards the quantity. IS NOT is used because <>
    // would give null for a movement without a reason and drop it from the sum. Rounding to 3
    // places removes the noise of adding doubles, so 0.1 + 0.2 is stored as 0.3, and a variant
    // without movements gets 0.
    auto v = c.prepareUncached(
        p5("UPDATE product_variants SET stock_cached = COALESCE((SELECT ROUND(SUM(m.qty), 3) FROM stock_movements m WHERE m.product_id = "
          "product_variants.product_id AND m.variant_id = product_variants.id AND m.deleted_at IS NULL AND m.reason IS NOT 'revalue'), 0) "
          "WHERE product_id") +
        in);
    query::bindList(v, 1, chunk);
    v.run();
    // The product's figure comes from its movements, not from the variants' caches, and has no
    // condition on the variant. With 4 of one variant, 2 of another and 1 without a variant, the
    // variants hold 4 and 2 and the product holds 7.
    auto p = c.prepareUncached(p5("UPDATE products SET stock_cached = COALESCE((SELECT ROUND(SUM(m.qty), 3) FROM stock_movements m WHERE "
                                 "m.product_id = products.id AND m.deleted_at IS NULL AND m.reason IS NOT 'revalue'), 0) WHERE id") +
                               in);
    query::bindList(p, 1, chunk);
    p.run();
  }
}

// Brings a lot's status in line with the movement that consumed it, and returns how many lots
// changed. Lots with another status, with no consuming movement, or whose movement row isn't there
// are left as they are. A second run with unchanged movements returns 0.
int Phase5Queries::reconcileLotStates(const QStringList& productIds) {
  auto& c = db_.connection();
  int changed = 0;
  for (const auto& chunk : harddelete::slices(productIds, 200)) {
    const QString in = p5("product_id IN (") + query::placeholders(chunk.size()) + p5(")");
    // The movement was trashed, so the lot is back in stock. Its consumed_by_movement_id is kept
    // on purpose of the next statement: if the movement is restored later, that link is what turns
    // the lot to sold again.
    auto back = c.prepareUncached(
        p5("UPDATE stock_lots SET status = 'in_stock' WHERE ") + in +
        p5(" AND status = 'sold' AND consumed_by_movement_id IS NOT NULL AND EXISTS (SELECT 1 FROM stock_movements m WHERE m.id = "
          "stock_lots.consumed_by_movement_id AND m.deleted_at IS NOT NULL)"));
    query::bindList(back, 1, chunk);
    back.run();
    changed += int(c.changes());
    // The opposite case, a live movement on a lot still marked in stock. The two statements test
    // opposite states of the same movement, so this one can't undo what the first has just done.
    auto sold = c.prepareUncached(
        p5("UPDATE stock_lots SET status = 'sold' WHERE ") + in +
        p5(" AND status = 'in_stock' AND consumed_by_movement_id IS NOT NULL AND EXISTS (SELECT 1 FROM stock_movements m WHERE m.id = "
          "stock_lots.consumed_by_movement_id AND m.deleted_at IS NULL)"));
    query::bindList(sold, 1, chunk);
    sold.run();
    changed += int(c.changes());
  }
  return changed;
}

// Sums one pool only. Without a variant that means the movements that name no variant, not the
// product's total: with 4 booked on a variant and 1 on none, the call without a variant gives 1.
double Phase5Queries::poolLiveQty(const QString& businessId, const QString& productId, const std::optional<QString>& variantId) {
  P5Args args{businessId, productId};
  const QString cond = variantIs(variantId, args);
  return query::scalar<double>(db_.connection(),
                               p5("SELECT COALESCE(ROUND(SUM(qty), 3), 0.0) FROM stock_movements WHERE business_id = ? AND product_id = ? AND ") + cond +
                                   p5(" AND deleted_at IS NULL"),
                               args);
}

// Oldest lots come first; the lot code and then the id settle lots created in the same second, so
// the order is the same on each read.
QList<db::StockLot> Phase5Queries::liveLotsForPurchaseItem(const QString& purchaseItemId) {
  return query::queryList<db::StockLotsTable>(db_.connection(),
                                              p5("SELECT * FROM stock_lots WHERE purchase_item_id = ? AND deleted_at IS NULL AND status = "
                                                "'in_stock' ORDER BY created_at ASC, lot_code ASC, id ASC"),
                                              purchaseItemId);
}

// Finds a live lot by its lot code, second IMEI or serial number. When several match, one in stock
// wins over the rest because the comparison in ORDER BY is 1 for it and 0 for the others, and
// after that the newest wins.
std::optional<db::StockLot> Phase5Queries::lotByCode(const QString& businessId, const QString& code) {
  const QString c = code.trimmed();
  // A blank code ends here, so it can't match lots whose code fields are stored empty.
  if (c.isEmpty()) return std::nullopt;
  return query::queryOne<db::StockLotsTable>(
      db_.connection(),
      // The business in every branch of the OR, so each branch is looked up in its own
      // (business_id, code) index instead of reading every lot of the business.
      p5("SELECT * FROM stock_lots WHERE deleted_at IS NULL AND ((business_id = ?1 AND lot_code = ?2) OR (business_id = ?1 AND imei2 = ?2) "
        "OR (business_id = ?1 AND serial_no = ?2)) ORDER BY (status = 'in_stock') DESC, created_at DESC LIMIT 1"),
      businessId, c);
}

// The parameters come product first, but the statement binds the business first. Both are strings,
// so the compiler won't notice if they are swapped.
qint64 Phase5Queries::liveProductLotCount(const QString& productId, const QString& businessId) {
  return query::scalar<qint64>(
      db_.connection(),
      p5("SELECT COUNT(*) FROM stock_lots WHERE business_id = ? AND product_id = ? AND deleted_at IS NULL AND status = 'in_stock'"),
      businessId, productId);
}

// ---------------------------------------------------------------- showcase and offers

int Phase5Queries::reconcileShowcaseVisibility(const QSet<QString>& offerIds, const QSet<QString>& productIds,
                                               const QSet<QString>& variantIds) {
  // Treats the given sets as the complete truth for all businesses in the database, since the
  // reads below have no business condition. A live product or offer missing from its set is
  // switched off; with three empty sets all of them go off, while no variant is trashed. The sets
  // therefore have to be complete before they are passed in.
  auto& c = db_.connection();
  struct Flag {
    QString id;
    bool on;
  };
  // A null flag is read as off, so such a row is written only when it should be on.
  auto flags = [&](const char* sql) {
    return query::queryMapped<Flag>(c, p5(sql), [](const sqlite::Statement& s) { return Flag{s.text(0), !s.isNull(1) && s.i64(1) != 0}; });
  };
  int changed = 0;
  // Compares in memory first and writes only the rows whose flag differs, in one batch to switch
  // on and one to switch off. When the database already agrees, both lists are empty and nothing
  // is written.
  auto reconcile = [&](const char* read, const char* update, const QSet<QString>& expected) {
    QStringList on, off;
    for (const auto& f : flags(read)) {
      const bool want = expected.contains(f.id);
      if (want != f.on) (want ? on : off).append(f.id);
    }
    changed += updateChunks(c, p5(update), on, QVariant(qint64(1)));
    changed += updateChunks(c, p5(update), off, QVariant(qint64(0)));
  };
  reconcile("SELECT id, is_visible_in_showcase FROM products WHERE deleted_at IS NULL", "UPDATE products SET is_visible_in_showcase = ?",
            productIds);
  reconcile("SELECT id, is_active FROM offers WHERE deleted_at IS NULL", "UPDATE offers SET is_active = ?", offerIds);
  QStringList gone;
  struct Variant {
    QString id, productId;
  };
  const auto variants = query::queryMapped<Variant>(c, p5("SELECT id, product_id FROM product_variants WHERE deleted_at IS NULL"),
                                                    [](const sqlite::Statement& s) { return Variant{s.text(0), s.text(1)}; });
  // A variant is judged only when its product is in the set, because a product that is missing
  // says nothing about its variants. If a product is in the set with variants 1 and 2 stored here,
  // and only 1 is in variantIds, variant 2 is trashed; the variants of a product that was just
  // hidden stay.
  for (const auto& v : variants)
    if (productIds.contains(v.productId) && !variantIds.contains(v.id)) gone.append(v.id);
  if (!gone.isEmpty())
    changed += updateChunks(c, p5("UPDATE product_variants SET deleted_at = ?"), gone, QVariant(qirvane::now().toSecsSinceEpoch()));
  return changed;
}

// True when there is at least one visible product or one offer running now. A null start or end
// leaves the offer open on that side, and both bounds are inclusive. The time is captured once, so
// re-runs test the offers against the moment the watch was made.
std::shared_ptr<Watch<bool>> Phase5Queries::watchShopHasContent(const QString& businessId) {
  const qint64 now = qirvane::now().toSecsSinceEpoch();
  return db_.watch<bool>([db = &db_, businessId, now] {
    return query::scalar<qint64>(
               db->connection(),
               p5("SELECT (EXISTS (SELECT 1 FROM products WHERE business_id = ?1 AND deleted_at IS NULL AND is_visible_in_showcase = 1) OR "
                 "EXISTS (SELECT 1 FROM offers WHERE business_id = ?1 AND deleted_at IS NULL AND is_active = 1 AND (starts_at IS NULL OR "
                 "starts_at <= ?2) AND (ends_at IS NULL OR ends_at >= ?2))) AS v"),
               businessId, now) == 1;
  });
}

std::shared_ptr<Watch<QList<db::Product>>> Phase5Queries::watchShowcaseProducts(const QString& businessId) {
  return db_.watch<QList<db::Product>>([db = &db_, businessId] {
    return query::queryList<db::ProductsTable>(
        db->connection(),
        p5("SELECT * FROM products WHERE business_id = ? AND deleted_at IS NULL AND is_visible_in_showcase = 1 ORDER BY name ASC"),
        businessId);
  });
}

// Applies the same offer window as watchShopHasContent, so the two have to be changed together or
// the shop could claim content with no offer to list.
std::shared_ptr<Watch<QList<db::Offer>>> Phase5Queries::watchActiveOffers(const QString& businessId) {
  const qint64 now = qirvane::now().toSecsSinceEpoch();
  return db_.watch<QList<db::Offer>>([db = &db_, businessId, now] {
    return query::queryList<db::OffersTable>(
        db->connection(),
        p5("SELECT * FROM offers WHERE business_id = ?1 AND deleted_at IS NULL AND is_active = 1 AND (starts_at IS NULL OR starts_at <= ?2) "
          "AND (ends_at IS NULL OR ends_at >= ?2) ORDER BY created_at DESC, id DESC"),
        businessId, now);
  });
}

std::shared_ptr<Watch<QList<db::Offer>>> Phase5Queries::watchOffers(const QString& businessId) {
  return db_.watch<QList<db::Offer>>([db = &db_, businessId] {
    return query::queryList<db::OffersTable>(
        db->connection(), p5("SELECT * FROM offers WHERE business_id = ? AND deleted_at IS NULL ORDER BY created_at DESC, id DESC"), businessId);
  });
}

std::optional<db::Offer> Phase5Queries::getOffer(const QString& id) {
  return query::queryOne<db::OffersTable>(db_.connection(), p5("SELECT * FROM offers WHERE id = ?"), id);
}

std::shared_ptr<Watch<QList<db::ProductReport>>> Phase5Queries::watchProductReports(const QString& businessId) {
  return db_.watch<QList<db::ProductReport>>([db = &db_, businessId] {
    return query::queryList<db::ProductReportsTable>(
        db->connection(), p5("SELECT * FROM product_reports WHERE business_id = ? AND deleted_at IS NULL ORDER BY created_at DESC, id DESC"),
        businessId);
  });
}

// Reads the ids of live rows from the server, table by table and page by page. The list of
// businesses is taken by value because a coroutine may continue after the caller's own list is
// gone; the backend is a bare pointer and has to outlive the task.
QCoro::Task<ShowcaseServerIds> fetchShowcaseServerIds(BackendClient* backend, QStringList businessIds) {
  ShowcaseServerIds out;
  // With no business there is nothing to ask for, so no request is sent.
  if (businessIds.isEmpty()) co_return out;
  for (const char* table : {"products", "offers", "product_variants"}) {
    // The name is wrapped in a string_view because == on two char pointers would compare
    // addresses, not text. The last branch takes whatever is neither products nor offers, so
    // another table added to the loop would need its own branch here.
    QSet<QString>& into = std::string_view(table) == "products" ? out.productIds
                          : std::string_view(table) == "offers" ? out.offerIds
                                                                : out.variantIds;
    for (int offset = 0;; offset += 1000) {
      TableQuery query;
      query.table = p5(table);
      query.columns = p5("id");
      query.filters = {RowFilter::in(p5("business_id"), businessIds), RowFilter::isNull(p5("deleted_at"))};
      query.order = {p5("id")};  // a stable order, so pages by offset neither skip nor repeat rows
      query.offset = offset;
      query.limit = 1000;
      auto task = backend->select(query);
      const QList<Payload> page = co_await task;
      for (const auto& row : page) into.insert(row.str(p5("id")));
      // A page that isn't full is the last one. With 2500 rows the offsets 0, 1000 and 2000 are
      // read and the third page holds 500; with exactly 2000 rows a third, empty page is what ends
      // the loop. The limit, the step of the offset and this test must stay the same number.
      if (page.size() < 1000) break;
    }
  }
  co_return out;
}

// ---------------------------------------------------------------- product numbers

ProductNoParts Phase5Queries::lastProductNoParts(const QString& businessId) {
  // Takes the parts from the newest live product that has a number, so the next product can carry
  // on in the same style. When no product is numbered, both parts come back absent.
  const auto rows = query::queryMapped<ProductNoParts>(
      db_.connection(),
      p5("SELECT product_no_prefix, product_no_suffix FROM products WHERE business_id = ? AND product_no IS NOT NULL AND deleted_at IS "
        "NULL ORDER BY created_at DESC, id DESC LIMIT 1"),
      [](const sqlite::Statement& s) { return ProductNoParts{s.optText(0), s.optText(1)}; }, businessId);
  return rows.value(0);
}

qint64 Phase5Queries::nextProductNo(const QString& businessId, const std::optional<QString>& prefix, const std::optional<QString>& suffix) {
  P5Args args{businessId};
  const QString series = seriesCondition(prefix, suffix, args);
  // Starts from the most recently created product of the series, not from its highest number, so a
  // user who jumps back to a lower range carries on from there.
  qint64 candidate = query::scalar<qint64>(db_.connection(),
                                           p5("SELECT product_no FROM products WHERE business_id = ? AND product_no IS NOT NULL AND ") +
                                               series + p5(" ORDER BY created_at DESC, product_no DESC LIMIT 1"),
                                           args) +
                     1;
  while (productNoExists(businessId, candidate, std::nullopt, prefix, suffix)) ++candidate;
  return candidate;
}

bool Phase5Queries::productNoExists(const QString& businessId, qint64 productNo, const std::optional<QString>& exceptProductId,
                                    const std::optional<QString>& prefix, const std::optional<QString>& suffix) {
  P5Args args{businessId, productNo};
  const QString series = seriesCondition(prefix, suffix, args);
  // Two rows are enough to decide: at most one of them can be the excepted product, so a second
  // row is always another holder. With LIMIT 1 the excepted product could hide it.
  const QStringList ids =
      p5ReadIds(db_.connection(), p5("SELECT id FROM products WHERE business_id = ? AND product_no = ? AND ") + series + p5(" LIMIT 2"), args);
  for (const auto& id : ids)
    if (!exceptProductId || id != *exceptProductId) return true;
  return false;
}

// ---------------------------------------------------------------- stock history and pending intake

QList<StockHistoryRow> Phase5Queries::stockHistory(const QString& businessId, const StockHistoryArgs& a) {
  return stockHistoryOn(db_.connection(), businessId, a);
}

QList<StockHistoryRow> Phase5Queries::stockHistoryOn(sqlite::Connection& c, const QString& businessId, const StockHistoryArgs& a) {
  // Without a business there is no history to show, and the database isn't asked.
  if (businessId.isEmpty()) return {};
  P5Args args{businessId};
  QStringList w{p5("m.business_id = ? AND m.deleted_at IS NULL")};
  if (a.productId) {
    w << p5("m.product_id = ?");
    args << *a.productId;
  }
  // A movement with a quantity of zero is neither in nor out, so it shows only when no direction
  // is chosen.
  if (a.direction == p5("in")) w << p5("m.qty > 0.0");
  else if (a.direction == p5("out")) w << p5("m.qty < 0.0");
  if (!a.reasons.isEmpty()) {
    w << p5("m.reason IN (") + query::placeholders(a.reasons.size()) + p5(")");
    for (const auto& r : a.reasons) args << r;
  }
  // The chosen day starts at local midnight.
  if (a.from) {
    w << p5("m.created_at >= ?");
    args << QDateTime(*a.from, QTime(0, 0)).toSecsSinceEpoch();
  }
  // The last day is included in full: the bound is the start of the following day, exclusive. For
  // 5 March it is everything before 6 March 00:00. Adding a calendar day instead of 86400 seconds
  // keeps this right on days when the clocks change.
  if (a.to) {
    w << p5("m.created_at < ?");
    args << QDateTime(a.to->addDays(1), QTime(0, 0)).toSecsSinceEpoch();
  }
  // The text and the names are lower-cased alike, by the database's own rule, so a name
  // is found by its own spelling whatever letters it holds.
  const QString text = a.query.trimmed();
  if (!text.isEmpty()) {
    // The marker ?1x is never seen by SQLite; it is replaced by LOWER(?) before the text is used.
    // It stands in the condition six times, so the loop below has to append the pattern six times,
    // and a further searched column needs both changed.
    w << p5("(LOWER(p.name) LIKE ?1x OR LOWER(cu.name) LIKE ?1x OR LOWER(sup_party.name) LIKE ?1x OR LOWER(cs.customer_label) LIKE ?1x "
           "OR LOWER(sp.bill_no) LIKE ?1x OR LOWER(m.note) LIKE ?1x)")
             .replace(p5("?1x"), p5("LOWER(?)"));
    for (int i = 0; i < 6; ++i) args << p5("%") + text + p5("%");
  }
  // Over all products the movements are folded into one row for each bill, entry or counter sale.
  // For a single product each movement is shown by itself.
  const bool grouped = !a.productId;
  const QString fields =
      p5("SELECT m.*, p.name AS h_product, k.id AS h_khata, cu.name AS h_customer, sp.id AS h_purchase, sp.supplier_party_id AS h_sup_id, "
        "sup_party.name AS h_sup_name, sp.bill_no AS h_bill, sp.amount_paisa AS h_bill_amount, cs.customer_label AS h_counter");
  // Kept apart from the other joins because grouping needs the bill. It has to come before
  // otherJoins in the statement, since the supplier join there reads sp.
  const QString billJoins =
      p5(" LEFT JOIN purchase_items pi ON pi.id = m.purchase_item_id LEFT JOIN supplier_purchases sp ON sp.id = pi.purchase_id");
  const QString otherJoins =
      p5(" LEFT JOIN products p ON p.id = m.product_id LEFT JOIN entries e ON e.id = m.entry_id "
        "LEFT JOIN khatas k ON k.id = e.khata_id LEFT JOIN parties cu ON cu.id = k.party_id "
        "LEFT JOIN parties sup_party ON sup_party.id = sp.supplier_party_id LEFT JOIN counter_sales cs ON cs.id = m.counter_sale_id");
  // A bill whose 3 lines made 3 movements becomes one row with h_lines 3, carrying the fields of
  // the movement with the greatest id. A movement tied to no bill, entry or counter sale is
  // grouped by its own id and stands alone. The filters apply before the grouping, so h_lines
  // counts only the movements that passed them. In SQLite, CROSS JOIN also fixes the join order,
  // so the few picked rows drive the lookups.
  QString sql;
  if (grouped) {
    // The page's groups are picked from the movements alone (the bill of a purchase line is
    // all the grouping needs; the other joins only when the search reads them), and only
    // the newest movement of each picked group is joined to its names afterwards.
    sql = p5("WITH picked AS (SELECT MAX(m.id) AS h_max, COUNT(m.id) AS h_lines FROM stock_movements m") + billJoins +
          (text.isEmpty() ? QString() : otherJoins) + p5(" WHERE ") + w.join(p5(" AND ")) +
          p5(" GROUP BY COALESCE(sp.id, m.entry_id, m.counter_sale_id, m.id) ORDER BY MAX(m.id) DESC LIMIT ?) ") + fields +
          p5(", picked.h_lines AS h_lines FROM picked CROSS JOIN stock_movements m ON m.id = picked.h_max") + billJoins + otherJoins +
          p5(" ORDER BY picked.h_max DESC");
  } else {
    sql = fields + p5(", 1 AS h_lines FROM stock_movements m") + billJoins + otherJoins + p5(" WHERE ") + w.join(p5(" AND ")) +
          p5(" ORDER BY m.created_at DESC, m.id DESC LIMIT ?");
  }
  // In both forms the LIMIT is the last placeholder: the grouped one has it inside the picked
  // part, and the outer SELECT that follows binds nothing.
  args << qint64(a.limit);
  QList<StockHistoryRow> out;
  auto s = c.prepareUncached(sql);
  query::bindList(s, 1, args);
  // An empty result leaves before the reader and the column lookups are set up. Otherwise the
  // first row is already loaded, which is why the loop below steps at its end.
  if (!s.step()) return out;
  db::StockMovementsTable::Reader reader(s);
  // Positions are looked up once by name instead of for each row. The h_ aliases keep these
  // columns from clashing with those of m.*, which the movement reader picks out itself.
  const int product = s.column(p5("h_product")), khata = s.column(p5("h_khata")), customer = s.column(p5("h_customer")),
            purchase = s.column(p5("h_purchase")), supId = s.column(p5("h_sup_id")), supName = s.column(p5("h_sup_name")),
            bill = s.column(p5("h_bill")), billAmount = s.column(p5("h_bill_amount")), counter = s.column(p5("h_counter")),
            lines = s.column(p5("h_lines"));
  do {
    StockHistoryRow r{reader.read()};
    r.productName = s.optText(product);
    r.khataId = s.optText(khata);
    r.customerName = s.optText(customer);
    r.purchaseId = s.optText(purchase);
    r.supplierPartyId = s.optText(supId);
    r.supplierName = s.optText(supName);
    r.billNo = s.optText(bill);
    r.billAmountPaisa = s.optI64(billAmount);
    r.counterLabel = s.optText(counter);
    r.lineCount = s.optI64(lines).value_or(1);
    out.append(std::move(r));
  } while (s.step());
  return out;
}

std::shared_ptr<Watch<QList<StockHistoryRow>>> Phase5Queries::watchStockHistory(const QString& businessId, const StockHistoryArgs& args) {
  return db_.watch<QList<StockHistoryRow>>([db = &db_, businessId, args] { return Phase5Queries(*db).stockHistory(businessId, args); });
}

namespace {
// A line is pending only when it has a status and that status isn't received; a line with no
// status at all doesn't count as pending. The pending lists below share this condition, so they
// agree on what is still to come.
const char* kPendingLine = "pi.deleted_at IS NULL AND pi.status IS NOT NULL AND pi.status <> 'received'";
// The tests on deleted_at stand in the ON clauses and not in WHERE. A pending line whose bill or
// supplier is trashed is therefore still returned, with those columns null, instead of
// disappearing.
const char* kPendingJoins =
    " LEFT JOIN supplier_purchases sp ON sp.id = pi.purchase_id AND sp.deleted_at IS NULL"
    " LEFT JOIN parties sup ON sup.id = sp.supplier_party_id AND sup.deleted_at IS NULL";
}  // namespace

QList<PendingIntakeRow> Phase5Queries::pendingIntakeForProductOn(sqlite::Connection& c, const QString& productId) {
  // Gives the latest 50 pending lines that name this product directly; the id settles lines with
  // the same purchase date.
  return query::queryMapped<PendingIntakeRow>(
      c,
      p5("SELECT pi.id, pi.purchase_id, sp.bill_no, sup.name, pi.qty, pi.unit, pi.rate_paisa, pi.amount_paisa, pi.purchase_date, "
        "pi.status FROM purchase_items pi") +
          p5(kPendingJoins) + p5(" WHERE pi.product_id = ? AND ") + p5(kPendingLine) + p5(" ORDER BY pi.purchase_date DESC, pi.id DESC LIMIT 50"),
      [](const sqlite::Statement& s) {
        PendingIntakeRow r;
        r.lineId = s.text(0);
        r.purchaseId = s.text(1);
        r.billNo = s.optText(2);
        r.supplierName = s.optText(3);
        // A null quantity leaves the row's default in place, whereas a missing rate or amount
        // becomes 0 below.
        if (!s.isNull(4)) r.qty = s.dbl(4);
        r.unit = s.optText(5);
        r.ratePaisa = s.optI64(6).value_or(0);
        r.amountPaisa = s.optI64(7).value_or(0);
        r.purchaseDate = QDateTime::fromSecsSinceEpoch(s.i64(8));
        r.status = s.optText(9);
        return r;
      },
      productId);
}

std::shared_ptr<Watch<QList<PendingIntakeRow>>> Phase5Queries::watchPendingIntakeForProduct(const QString& productId) {
  return db_.watch<QList<PendingIntakeRow>>([db = &db_, productId] { return pendingIntakeForProductOn(db->connection(), productId); });
}

PendingSuppliers Phase5Queries::pendingSuppliersOn(sqlite::Connection& c, const QString& businessId) {
  PendingSuppliers out;
  const auto names = query::queryMapped<std::optional<QString>>(
      c,
      p5("SELECT DISTINCT sup.name FROM purchase_items pi") + p5(kPendingJoins) + p5(" WHERE pi.business_id = ? AND ") + p5(kPendingLine) +
          p5(" ORDER BY sup.name"),
      [](const sqlite::Statement& s) { return s.optText(0); }, businessId);
  // A line without a live bill or supplier has a null name, and it is folded with blank names into
  // the single flag hasBazaar. For example, null, two spaces and Alpha give the one name Alpha
  // with the flag set.
  for (const auto& n : names) {
    const QString t = n.value_or(QString()).trimmed();
    if (t.isEmpty()) out.hasBazaar = true;
    else out.names.append(t);
  }
  return out;
}

std::shared_ptr<Watch<PendingSuppliers>> Phase5Queries::watchPendingSuppliers(const QString& businessId) {
  return db_.watch<PendingSuppliers>([db = &db_, businessId] { return pendingSuppliersOn(db->connection(), businessId); });
}

QSet<QString> Phase5Queries::pendingStockProductIdsOn(sqlite::Connection& c, const QString& businessId) {
  // A line may name its product directly or only through its variant, and the direct one is
  // preferred. Lines with neither are dropped, so no empty id gets into the set.
  const QStringList ids = p5ReadIds(c,
                                  p5("SELECT DISTINCT COALESCE(pi.product_id, pv.product_id) FROM purchase_items pi LEFT JOIN product_variants "
                                    "pv ON pv.id = pi.variant_id WHERE pi.business_id = ? AND ") +
                                      p5(kPendingLine) + p5(" AND COALESCE(pi.product_id, pv.product_id) IS NOT NULL"),
                                  P5Args{businessId});
  return QSet<QString>(ids.begin(), ids.end());
}

std::shared_ptr<Watch<QSet<QString>>> Phase5Queries::watchPendingStockProductIds(const QString& businessId) {
  return db_.watch<QSet<QString>>([db = &db_, businessId] { return pendingStockProductIdsOn(db->connection(), businessId); });
}

// ---------------------------------------------------------------- counts

std::shared_ptr<Watch<qint64>> Phase5Queries::watchBuyListCount(const QString& businessId, const QStringList& idsLeftOut) {
  return db_.watch<qint64>([db = &db_, businessId, idsLeftOut] {
    if (businessId.isEmpty()) return qint64(0);
    // Counts products at or below their threshold and also those at or below 0 without one. A
    // product with stock 0 and no threshold is therefore on the buy list but not in
    // watchLowStockCount.
    QString sql = p5("SELECT COUNT(*) AS c FROM products p WHERE p.business_id = ?1 AND p.deleted_at IS NULL AND ((p.low_stock_threshold IS "
                    "NOT NULL AND p.stock_cached <= p.low_stock_threshold) OR p.stock_cached <= 0)");
    P5Args args{businessId};
    for (int i = 0; i < idsLeftOut.size(); ++i) {
      // The business is ?1, so the ids left out are numbered from 2: two ids become ?2 and ?3.
      // Appending to args in the same loop keeps each value at its number.
      sql += QStringLiteral(" AND p.id <> ?%1").arg(i + 2);
      args << idsLeftOut[i];
    }
    return query::scalar<qint64>(db->connection(), sql, args);
  });
}

// Uses the same rule as the board's low filter, so the figure matches a board filtered by it and
// nothing else.
std::shared_ptr<Watch<qint64>> Phase5Queries::watchLowStockCount(const QString& businessId) {
  return db_.watch<qint64>([db = &db_, businessId] {
    return query::scalar<qint64>(db->connection(),
                                 p5("SELECT COUNT(*) FROM products WHERE business_id = ? AND deleted_at IS NULL AND low_stock_threshold IS "
                                   "NOT NULL AND stock_cached <= low_stock_threshold"),
                                 businessId);
  });
}

QStringList Phase5Queries::topSoldProductIds(const QString& businessId, const QDateTime& now) {
  return topSoldProductIdsOn(db_.connection(), businessId, now);
}

QStringList Phase5Queries::topSoldProductIdsOn(sqlite::Connection& c, const QString& businessId, const QDateTime& now) {
  // Sales are stored as negative quantities, so the sign is turned: movements of -3 and -2 count
  // as 5 sold. HAVING drops products whose sum isn't positive. The window is the last 2592000
  // seconds, which is 30 × 86400, and equal sums are ordered by name so that the ten stay stable.
  return p5ReadIds(c,
                 p5("SELECT m.product_id FROM stock_movements m JOIN products p ON p.id = m.product_id WHERE m.business_id = ? AND m.reason = "
                   "'sale' AND m.deleted_at IS NULL AND p.deleted_at IS NULL AND m.created_at >= ? GROUP BY m.product_id "
                   "HAVING SUM(-m.qty) > 0 ORDER BY SUM(-m.qty) DESC, p.name ASC LIMIT 10"),
                 P5Args{businessId, now.toSecsSinceEpoch() - 2'592'000});
}

std::shared_ptr<Watch<QStringList>> Phase5Queries::watchTopSoldProductIds(const QString& businessId) {
  // Read once for the life of the watch, so the start of the 30 days doesn't move when the read
  // runs again.
  const QDateTime now = qirvane::now();
  return db_.watch<QStringList>([db = &db_, businessId, now] { return Phase5Queries(*db).topSoldProductIds(businessId, now); });
}

// Leaves the choice of rows to TrashQueries, so the watched list and a direct read of the trash
// can't drift apart.
std::shared_ptr<Watch<QList<db::Product>>> Phase5Queries::watchTrashedProducts(const QString& businessId) {
  return db_.watch<QList<db::Product>>([db = &db_, businessId] { return TrashQueries(*db).trashedProducts(businessId); });
}

}  // namespace qirvane
