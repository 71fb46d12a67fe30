#pragma once
// What a product's cost pools add up to: its average and last cost, when it was last bought
// and sold, and what its stock on hand is worth. The cost queries, the stock sheets and the
// stock-report paper all use this one record.
#include <QDateTime>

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

}  // namespace qirvane
