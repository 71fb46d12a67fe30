#include "features/stock/stock_screens.h"

#include <QPointer>

#include "features/stock/bare_stock_in_screen.h"
#include "features/stock/low_stock_screen.h"
#include "features/stock/products_alerts_screen.h"
#include "features/stock/stock_history_screen.h"
#include "features/stock/stock_move_hooks.h"
#include "features/stock/stock_supplier_picker.h"
#include "features/stock/stock_in_screen.h"

namespace qirvane {

namespace {
// The coroutine owns its arguments, so it outlives nothing it was handed.
QCoro::Task<std::optional<StockSupplierChoice>> pickStockSupplier(QPointer<ProviderContainer> c, QWidget* context) {
  if (!c) co_return std::nullopt;
  auto picking = showStockSupplierPicker(context, *c);
  co_return co_await picking;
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
}

}  // namespace qirvane
