#pragma once
// The value that says which products a product list shows and in which order, with
// the small pure functions that go with it: the id lists of the board query for the
// goods and insight facets, reordering by a ranking, the stock text of a product row
// and the label of every facet value.
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/l10n/strings.h"

namespace qirvane {

namespace db {
class Product;
}

// The fields a copy changes; an absent field keeps its value.
struct ProductFilterChange {
  std::optional<QString> stockStatus;
  std::optional<QString> showcase;
  std::optional<QString> folderId;
  std::optional<QString> sort;
  std::optional<QString> query;
  std::optional<QString> goods;
  std::optional<QString> supplierId;
  std::optional<QString> supplierName;
  std::optional<QString> insight;
  std::optional<bool> noRate;
  bool clearFolder = false;    // empties the folder even when one is given
  bool clearSupplier = false;  // empties the supplier id and name even when given
};

struct ProductFilter {
  QString stockStatus = QStringLiteral("any");  // "any", "inStock", "low", "out"
  QString showcase = QStringLiteral("any");     // "any", "yes", "no"
  std::optional<QString> folderId;
  // "name", "priceLow", "priceHigh", "stockLow", "stockHigh", "recent", "stuckValue", "supplier", "folder"
  QString sort = QStringLiteral("name");
  QString query;
  QString tracking = QStringLiteral("any");  // no operation sets another value
  QString goods = QStringLiteral("any");     // "any", "received", "pending"
  std::optional<QString> supplierId;
  std::optional<QString> supplierName;
  QString insight = QStringLiteral("any");  // "any", "noSale7", "noSale30", "noSale90", "top"
  bool noRate = false;

  [[nodiscard]] ProductFilter copyWith(const ProductFilterChange& c) const;
  // The default filter keeping this one's search text.
  [[nodiscard]] ProductFilter cleared() const;
  int activeCount() const;
  bool active() const { return activeCount() > 0; }
  bool needsPendingIds() const { return goods != u"any"; }
  bool needsTopIds() const { return insight == u"top"; }

  friend bool operator==(const ProductFilter&, const ProductFilter&) = default;
};

inline size_t qHash(const ProductFilter& f, size_t seed = 0) {
  return qHashMulti(seed, f.stockStatus, f.showcase, f.folderId.value_or(QString()), f.folderId.has_value(), f.sort, f.query,
                    f.tracking, f.goods, f.supplierId.value_or(QString()), f.supplierId.has_value(),
                    f.supplierName.value_or(QString()), f.supplierName.has_value(), f.insight, f.noRate);
}

// The two id lists the board query takes for the goods and insight facets: idsIn limits
// the list to those ids (an empty list selects nothing), idsOut removes those ids.
struct ProductIdArms {
  std::optional<QStringList> idsOut;
  std::optional<QStringList> idsIn;
  friend bool operator==(const ProductIdArms&, const ProductIdArms&) = default;
};
// pendingIds is taken in sorted order so that equal sets give equal keys.
ProductIdArms productIdArms(const ProductFilter& f, const QSet<QString>& pendingIds, const QStringList& topIds);

// Orders rows by the position of their id in the ranking (the last occurrence of an id
// counts); ids not in the ranking go last.
template <typename Row, typename IdOf>
QList<Row> productsByRank(const QList<Row>& rows, const QStringList& ranking, IdOf idOf) {
  QHash<QString, qsizetype> rank;
  for (qsizetype i = 0; i < ranking.size(); ++i) rank.insert(ranking[i], i);
  QList<Row> out = rows;
  const qsizetype last = ranking.size();
  std::stable_sort(out.begin(), out.end(), [&](const Row& a, const Row& b) {
    return rank.value(idOf(a), last) < rank.value(idOf(b), last);
  });
  return out;
}
QList<db::Product> productsByRank(const QList<db::Product>& rows, const QStringList& ranking);

// "Out of stock" at 0 or less, else the quantity and unit with " · low" at or below a set threshold.
QString productStockLine(double stock, const QString& unit, const std::optional<double>& lowStockThreshold, const Strings& s);
QString productStockLine(const db::Product& p, const Strings& s);

QString productSortLabel(const Strings& s, const QString& sort);
QString productRateLabel(const Strings& s);
QString productInsightLabel(const Strings& s, const QString& insight);
QString productGoodsLabel(const Strings& s, const QString& goods);
QString productShowcaseLabel(const Strings& s, const QString& showcase);
QString productStockLabel(const Strings& s, const QString& stockStatus);

}  // namespace qirvane
