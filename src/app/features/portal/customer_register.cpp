/*
 * Passes one container to the registration function of each customer area, so that a route can
 * later build its screen through the registered factory; a route opened before that finds no
 * factory.
 */
#include "features/portal/customer_register.h"

#include "features/portal/customer_ledger_screen.h"
#include "features/portal/customer_mode.h"
#include "features/portal/customer_shell.h"
#include "features/portal/guarantees_screens.h"
#include "features/portal/shop_features.h"
#include "features/portal/shop_screen.h"

namespace qirvane {

void registerCustomerScreens(ProviderContainer& container) {
  (void)customerTabsProvider;
  registerCustomerLedgerScreen(container);
  registerCustomerShell(container);
  registerGuaranteeScreens(container);
  registerCustomerShopScreens(container);
  registerShopFeaturesScreen(container);
}

}  // namespace qirvane
