#include "features/stock/stock_screens.h"

#include <QPointer>

#include "features/stock/bare_stock_in_screen.h"
#include "features/stock/low_stock_screen.h"
#include "features/stock/products_alerts_screen.h"
#include "features/stock/stock_history_screen.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/stock/stock_in_screen.h"
#include "features/stock/stock_item_scanner.h"

namespace qirvane {

namespace {
// The coroutine owns its arguments, so it outlives nothing it was handed.
QCoro::Task<std::optional<StockSupplierChoice>> pickStockSupplier(QPointer<ProviderContainer> c, QWidget* context) {
  if (!c) co_return std::nullopt;
  auto picking = showStockSupplierPicker(context, *c);
  co_return co_await picking;
}

// Items for the buy list by hand: the picker or the item scanner, with quantities.
QCoro::Task<QList<BuyPick>> pickBuyItemsVia(QPointer<ProviderContainer> c, QWidget* context, QString businessId, bool scan) {
  if (!c) co_return {};
  ItemPickConfig config;
  config.businessId = businessId;
  config.multi = true;
  config.editQty = true;
  std::optional<QList<PickedItem>> picks;
  if (scan) {
    auto scanning = openItemScanner(context, *c, config);
    picks = co_await scanning;
  } else {
    auto picking = openItemPicker(context, *c, config);
    picks = co_await picking;
  }
  QList<BuyPick> out;
  if (picks)
    for (const PickedItem& p : *picks) out << BuyPick{p.product.id(), p.qty};
  co_return out;
}
}  // namespace

void registerStockScreens(ProviderContainer& container) {
  registerBareStockInScreen(container);
  registerStockHistoryScreen(container);
  registerProductsAlertsScreen(container);
  registerLowStockScreen(container);
  // The stock sheets choose suppliers with the stock supplier picker.
  StockMoveHooks& hooks = container.read(stockMoveHooksProvider);
  if (!hooks.pickSupplier) {
    QPointer<ProviderContainer> c(&container);
    hooks.pickSupplier = [c](QWidget* context) { return pickStockSupplier(c, context); };
  }
  registerStockInScreen(container);
  QPointer<ProviderContainer> c(&container);
  // Returns to a supplier go through the stock-in bill.
  if (!hooks.openReturnBill)
    hooks.openReturnBill = [c](QWidget* context, std::optional<QString> supplier, db::Product product) {
      if (c) openReturnBill(context, *c, std::move(supplier), product.id());
    };
  // "Add items" and "Scan items" of the buy list; scanning needs the scanner page lent.
  if (!hooks.pickBuyItems)
    hooks.pickBuyItems = [c](QWidget* context, QString businessId, bool scan) {
      return pickBuyItemsVia(c, context, std::move(businessId), scan);
    };
  if (!hooks.historyPage)
    hooks.historyPage = [c](std::optional<QString> productId, QWidget* parent) -> QWidget* {
      return c ? new StockHistoryScreen(*c, std::move(productId), parent) : nullptr;
    };
  if (!hooks.productStockIn)
    hooks.productStockIn = [c](QWidget* context, QString productId) {
      if (c) openProductStockIn(context, *c, productId);
    };
}

}  // namespace qirvane
