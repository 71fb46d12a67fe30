#include "features/stock/stock_screens.h"

#include "features/stock/bare_stock_in_screen.h"

namespace qirvane {

void registerStockScreens(ProviderContainer& container) { registerBareStockInScreen(container); }

}  // namespace qirvane
