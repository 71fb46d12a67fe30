/*
 * Passes one container to the register functions of seven supplier screens in turn, so a caller
 * sets up the whole group with a single call.
 */
#include "features/suppliers/supplier_screens.h"

#include "features/suppliers/bazaar_purchases_screen.h"
#include "features/suppliers/supplier_detail_screen.h"
#include "features/suppliers/supplier_details_screen.h"
#include "features/suppliers/supplier_pay_screen.h"
#include "features/suppliers/supplier_payment_view_screen.h"
#include "features/suppliers/supplier_purchase_screen.h"
#include "features/suppliers/suppliers_screen.h"

namespace qirvane {

// A new supplier screen needs its register call added here, otherwise this entry point leaves it
// out.
void registerSupplierScreens(ProviderContainer& container) {
  registerSuppliersScreen(container);
  registerSupplierDetailScreen(container);
  registerSupplierPayScreen(container);
  registerSupplierDetailsScreen(container);
  registerBazaarPurchasesScreen(container);
  registerSupplierPaymentViewScreen(container);
  registerSupplierPurchaseScreen(container);
}

}  // namespace qirvane
