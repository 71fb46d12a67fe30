#pragma once
// One line of the buy list ("What to buy"): a product at or below its low-stock level with
// what to buy of it, its last cost and the supplier it was last bought from. The screen, its
// watches and the buy-list paper all use this one record.
#include <QString>

#include <optional>

#include "db/tables/products.h"

namespace qirvane {

struct ReorderRow {
  db::Product product;
  double suggestedQty = 0;
  std::optional<qint64> lastCostPaisa;
  std::optional<QString> supplierPartyId;
  std::optional<QString> supplierName;
  qint64 valuePaisa = 0;
  friend bool operator==(const ReorderRow&, const ReorderRow&) = default;
};

}  // namespace qirvane
