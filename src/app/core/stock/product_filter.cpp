/*
 * Holds the operations on a product filter and the wording of its facets. Copies and resets return
 * new values, while the goods and insight facets are turned into id lists that the caller passes
 * on to the board query. Since such lists carry no ranking into the result, rows can be put in
 * rank order afterwards by productsByRank. The label functions at the end fall back to a default
 * wording for values they don't know.
 */
#include "core/stock/product_filter.h"

#include <algorithm>

#include "core/format/money_format.h"
#include "core/format/quantity.h"
#include "db/tables/products.h"

namespace qirvane {

ProductFilter ProductFilter::copyWith(const ProductFilterChange& c) const {
  ProductFilter f = *this;
  if (c.stockStatus) f.stockStatus = *c.stockStatus;
  if (c.showcase) f.showcase = *c.showcase;
  if (c.folderId) f.folderId = *c.folderId;
  // Clearing runs after the assignment above, so it wins when a change carries both; the supplier
  // pair below relies on the same order.
  if (c.clearFolder) f.folderId.reset();
  if (c.sort) f.sort = *c.sort;
  if (c.query) f.query = *c.query;
  if (c.goods) f.goods = *c.goods;
  if (c.supplierId) f.supplierId = *c.supplierId;
  if (c.supplierName) f.supplierName = *c.supplierName;
  if (c.clearSupplier) {
    f.supplierId.reset();
    f.supplierName.reset();
  }
  if (c.insight) f.insight = *c.insight;
  if (c.noRate) f.noRate = *c.noRate;
  f.tracking = QStringLiteral("any");
  return f;
}

// Starting from a default filter also resets the sort, so the result has an activeCount of 0.
ProductFilter ProductFilter::cleared() const {
  ProductFilter f;
  f.query = query;
  return f;
}

// The search text is not counted, and a supplier counts once through its id, its name adding
// nothing. A filter with stock "low", sort "recent" and a query gives 2.
int ProductFilter::activeCount() const {
  return int(stockStatus != u"any") + int(showcase != u"any") + int(folderId.has_value()) + int(sort != u"name") +
         int(goods != u"any") + int(supplierId.has_value()) + int(insight != u"any") + int(noRate);
}

// Pending goods limit the list, received goods exclude the pending ids. With "received" and "top"
// together both arms are set: idsIn holds the top ids and idsOut the pending ones.
ProductIdArms productIdArms(const ProductFilter& f, const QSet<QString>& pendingIds, const QStringList& topIds) {
  ProductIdArms arms;
  QStringList pending(pendingIds.begin(), pendingIds.end());
  // A QSet has no stable iteration order, so without this sort equal sets could give unequal arms.
  std::sort(pending.begin(), pending.end());
  if (f.goods == u"pending") arms.idsIn = pending;
  else if (f.goods == u"received") arms.idsOut = pending;
  if (f.insight != u"top") return arms;
  if (!arms.idsIn) {
    arms.idsIn = topIds;
  } else {
    // Both facets limit the list here, so only ids in both remain. Pending a, b, c with top c, x,
    // a gives a, c: the sorted pending order, not the ranking. No overlap leaves an empty list,
    // which is not the same as an absent one.
    const QSet<QString> top(topIds.begin(), topIds.end());
    QStringList both;
    for (const QString& id : *arms.idsIn)
      if (top.contains(id)) both << id;
    arms.idsIn = both;
  }
  return arms;
}

QList<db::Product> productsByRank(const QList<db::Product>& rows, const QStringList& ranking) {
  return productsByRank(rows, ranking, [](const db::Product& p) { return p.id(); });
}

QString productStockLine(double stock, const QString& unit, const std::optional<double>& lowStockThreshold, const Strings& s) {
  // Compared at the quantity resolution: a stock sold to its last gram is out, one at its alert is low.
  stock = exactQty(stock);
  // Tested before the low tag, so a stock of 0 with a threshold of 5 reads as out of stock, not as
  // low.
  if (stock <= 0) return keyedText(s, "outOfStock", "Out of stock");
  QString line = formatQty(stock) + QLatin1Char(' ') + unit;
  if (lowStockThreshold && stock <= exactQty(*lowStockThreshold)) line += QStringLiteral(" · ") + keyedText(s, "lowTag", "low");
  return line;
}

QString productStockLine(const db::Product& p, const Strings& s) {
  return productStockLine(p.stockCached(), p.unit(), p.lowStockThreshold(), s);
}

QString productSortLabel(const Strings& s, const QString& sort) {
  if (sort == u"priceLow") return keyedText(s, "sortPriceLow", "Price: low first");
  if (sort == u"priceHigh") return keyedText(s, "sortPriceHigh", "Price: high first");
  if (sort == u"stockLow") return keyedText(s, "sortStockLow", "Stock: low first");
  if (sort == u"stockHigh") return keyedText(s, "sortStockHigh", "Stock: high first");
  if (sort == u"recent") return keyedText(s, "sortNewest", "Newest first");
  if (sort == u"stuckValue") return keyedText(s, "sortStuckValue", "Stuck money");
  if (sort == u"supplier") return keyedText(s, "sortSupplier", "Supplier (A–Z)");
  if (sort == u"folder") return keyedText(s, "sortFolder", "Folder (A–Z)");
  // Reached for "name" and for any sort not listed above, so a new sort value needs its own line.
  return keyedText(s, "sortName", "Name (A–Z)");
}

QString productRateLabel(const Strings& s) { return keyedText(s, "rateMissing", "No selling rate"); }

QString productInsightLabel(const Strings& s, const QString& insight) {
  if (insight == u"top") return keyedText(s, "insightTop", "Most selling");
  // The day count is both the end of the facet value and the number shown: "noSale30" fills {n}
  // with 30. These three counts must stay in step with the ones ProductBoardQuery::boardFilter
  // understands.
  for (const char* days : {"7", "30", "90"})
    if (insight == QStringLiteral("noSale") + QLatin1String(days))
      return fill(keyedText(s, "insightNoSale", "No sale in {n} days"), {{QStringLiteral("{n}"), QLatin1String(days)}});
  return keyedText(s, "any", "Any");
}

QString productGoodsLabel(const Strings& s, const QString& goods) {
  if (goods == u"received") return keyedText(s, "siiStatusReceived", "Received");
  if (goods == u"pending") return keyedText(s, "siiStatusPending", "Pending");
  return keyedText(s, "any", "Any");
}

QString productShowcaseLabel(const Strings& s, const QString& showcase) {
  if (showcase == u"yes") return keyedText(s, "inShowcase", "Shown");
  if (showcase == u"no") return keyedText(s, "notInShowcase", "Hidden");
  return keyedText(s, "any", "Any");
}

QString productStockLabel(const Strings& s, const QString& stockStatus) {
  if (stockStatus == u"inStock") return keyedText(s, "inStock", "In stock");
  if (stockStatus == u"low") return keyedText(s, "lowStock", "Low stock");
  if (stockStatus == u"out") return keyedText(s, "outOfStock", "Out of stock");
  return keyedText(s, "any", "Any");
}

}  // namespace qirvane
