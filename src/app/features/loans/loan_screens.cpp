/*
 * Passes one container to the register function of each loan screen or group of screens in turn.
 */
#include "features/loans/loan_screens.h"

#include "features/loans/loan_adjust_screens.h"
#include "features/loans/loan_detail_screen.h"
#include "features/loans/loan_entry_view_screen.h"
#include "features/loans/loan_form_screen.h"
#include "features/loans/loan_money_screen.h"
#include "features/loans/loan_person_details_screen.h"
#include "features/loans/loans_screen.h"

namespace qirvane {

// A loan screen added later needs its own call here, since the list is written out by hand.
void registerLoanScreens(ProviderContainer& container) {
  registerLoansScreen(container);
  registerLoanMoneyScreen(container);
  registerLoanFormScreen(container);
  registerLoanDetailScreen(container);
  registerLoanAdjustScreens(container);
  registerLoanEntryViewScreen(container);
  registerLoanPersonDetailsScreen(container);
}

}  // namespace qirvane
