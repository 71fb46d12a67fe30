#pragma once
// The value key of one products-board read: equal keys ask the same question, so
// they share one watched read.
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/db/queries/phase5_queries.h"
#include "core/stock/product_filter.h"

namespace qirvane {

struct ProductBoardQuery {
  static constexpr int kLimit = 500;

  QString businessId;
  ProductFilter filter;
  QStringList folderIds;  // de-duplicated and sorted
  std::optional<QStringList> idsIn;
  std::optional<QStringList> idsOut;
  bool unfiledOnly = false;

  static ProductBoardQuery make(QString businessId, ProductFilter filter, QStringList folderIds,
                                std::optional<QStringList> idsIn, std::optional<QStringList> idsOut, bool unfiledOnly = false);
  // The board query's filter: the facets, with the no-sale insights as days.
  ProductBoardFilter boardFilter() const;
  friend bool operator==(const ProductBoardQuery&, const ProductBoardQuery&) = default;
};

size_t qHash(const ProductBoardQuery& q, size_t seed = 0);

// "name" in place of "stuckValue" for a user who may not see costs.
QString clampCostSort(const QString& sort, bool mayViewCosts);

}  // namespace qirvane
