#include "features/stock/stock_screens.h"

#include "features/stock/bare_stock_in_screen.h"
#include "features/stock/products_alerts_screen.h"
#include "features/stock/stock_history_screen.h"
#include "features/stock/stock_in_screen.h"

namespace qirvane {

void registerStockScreens(ProviderContainer& container) {
  registerBareStockInScreen(container);
  registerStockHistoryScreen(container);
  registerProductsAlertsScreen(container);
  registerStockInScreen(container);
}

}  // namespace qirvane
