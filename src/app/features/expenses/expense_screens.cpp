#include "features/expenses/expense_screens.h"

#include "features/expenses/expenses_screen.h"

namespace qirvane {

void registerExpenseScreens(ProviderContainer& container) { registerExpensesScreen(container); }

}  // namespace qirvane
