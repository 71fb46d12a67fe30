#pragma once
// A one-line stock-in as the stock-in sheet writes it, for the tests that save one
// through persistStockIn.
#include <optional>
#include <utility>

#include "core/db/queries/phase5_queries.h"
#include "features/common/stock/stock_move_logic.h"
#include "stock_screens/stock_shop.h"

namespace qirvane::test {

// The owner's stock-in of the product `id`: `qty` at `ratePaisa` each, paid in full from
// the cash account, bought from `supplier` (its id and name) when one is given.
inline StockInWrite paidStockIn(StockShop& shop, const char* id, double qty, qint64 ratePaisa,
                                std::optional<std::pair<QString, QString>> supplier = std::nullopt) {
  StockInWrite w(*Phase5Queries(*shop.db).getProduct(QString::fromLatin1(id)));
  w.actor = QStringLiteral("owner");
  w.businessId = QStringLiteral("biz");
  w.qty = qty;
  w.unitCostPaisa = ratePaisa;
  w.totalPaisa = qint64(qty * double(ratePaisa));
  if (supplier) {
    w.supplierPartyId = supplier->first;
    w.supplierName = supplier->second;
  }
  w.split.legs = {PaymentLeg{}};
  return w;
}

}  // namespace qirvane::test
