/*
 * Gathers the expense feature's register functions behind one call, handing the same container to
 * each in turn, so the code that sets up the app names one function instead of ten.
 */
#include "features/expenses/expense_screens.h"

#include "features/expenses/expense_categories_screen.h"
#include "features/expenses/expense_category_form_screen.h"
#include "features/expenses/expense_detail_screen.h"
#include "features/expenses/expense_form_screen.h"
#include "features/expenses/expense_icon_picker_screen.h"
#include "features/expenses/expense_recurring_screens.h"
#include "features/expenses/expense_report_pdf.h"
#include "features/expenses/expense_report_screen.h"
#include "features/expenses/expense_template_screens.h"
#include "features/expenses/expenses_screen.h"

namespace qirvane {

// A new group of expense screens joins by adding its register call to this list. Nothing is
// returned and no call here uses another's result.
void registerExpenseScreens(ProviderContainer& container) {
  registerExpensesScreen(container);
  registerExpenseFormScreen(container);
  registerExpenseDetailScreen(container);
  registerExpenseCategoriesScreen(container);
  registerExpenseCategoryFormScreen(container);
  registerExpenseIconPickerScreen(container);
  registerExpenseTemplateScreens(container);
  registerExpenseRecurringScreens(container);
  registerExpenseReportScreen(container);
  bindExpenseReportMaker(container);
}

}  // namespace qirvane
