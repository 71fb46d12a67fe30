/*
 * Builds the key of a board read and turns it into the filter which the database query takes. The
 * factory puts the id lists into one canonical form, so that equality and hashing don't depend on
 * the order ids arrived in. The goods facet and the "top" insight are not translated here; they
 * can act only through the id lists given to the factory.
 */
#include "core/stock/product_board_query.h"

#include <algorithm>

namespace qirvane {

namespace {
// std::unique drops only neighbouring repeats, so the sort must come first: b, a, b becomes a, b.
QStringList sortedUnique(QStringList ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}
}  // namespace

ProductBoardQuery ProductBoardQuery::make(QString businessId, ProductFilter filter, QStringList folderIds,
                                          std::optional<QStringList> idsIn, std::optional<QStringList> idsOut, bool unfiledOnly) {
  ProductBoardQuery q;
  q.businessId = std::move(businessId);
  q.filter = std::move(filter);
  q.folderIds = sortedUnique(std::move(folderIds));
  if (idsIn) q.idsIn = sortedUnique(*idsIn);
  if (idsOut) q.idsOut = sortedUnique(*idsOut);
  q.unfiledOnly = unfiledOnly;
  return q;
}

ProductBoardFilter ProductBoardQuery::boardFilter() const {
  ProductBoardFilter f;
  f.folderIds = folderIds;
  f.unfiledOnly = unfiledOnly;
  f.stockStatus = filter.stockStatus;
  f.showcase = filter.showcase;
  f.noRate = filter.noRate;
  if (filter.insight == u"noSale7") f.noSaleDays = 7;
  else if (filter.insight == u"noSale30") f.noSaleDays = 30;
  else if (filter.insight == u"noSale90") f.noSaleDays = 90;
  f.supplierId = filter.supplierId;
  f.idsIn = idsIn;
  f.idsOut = idsOut;
  f.query = filter.query.trimmed();
  return f;
}

size_t qHash(const ProductBoardQuery& q, size_t seed) {
  // Hashing has_value beside the value lets an absent list and an empty one, which are unequal,
  // hash differently.
  return qHashMulti(seed, q.businessId, q.filter, q.folderIds, q.idsIn.value_or(QStringList()), q.idsIn.has_value(),
                    q.idsOut.value_or(QStringList()), q.idsOut.has_value(), q.unfiledOnly);
}

QString clampCostSort(const QString& sort, bool mayViewCosts) {
  return sort == u"stuckValue" && !mayViewCosts ? QStringLiteral("name") : sort;
}

}  // namespace qirvane
