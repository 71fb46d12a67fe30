#pragma once
// What a product's cost pools add up to: its average and last cost, when it was last bought
// and sold, and what its stock on hand is worth. The cost queries, the stock sheets and the
// stock-report paper all use this one record.
#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace qirvane {

struct CostFacts {
  std::optional<qint64> avgCostPaisa;
  std::optional<qint64> lastCostPaisa;
  std::optional<QDateTime> lastPurchaseAt;
  std::optional<QDateTime> lastSoldAt;
  qint64 onHandValuePaisa = 0;
  friend bool operator==(const CostFacts&, const CostFacts&) = default;
};

// One cost pool: a product and one of its variants, or none for its loose stock.
struct CostPoolKey {
  QString productId;
  std::optional<QString> variantId;
  friend bool operator==(const CostPoolKey&, const CostPoolKey&) = default;
  friend size_t qHash(const CostPoolKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.productId, k.variantId.has_value(), k.variantId.value_or(QString()));
  }
};

}  // namespace qirvane
