#include "core/repos/money_providers.h"

#include "core/zakat/ramadan.h"

#include "core/prefs/user_prefs.h"

namespace qirvane {

const Provider<WalletRepo> walletRepoProvider{QStringLiteral("walletRepoProvider"), [](Ref& ref) {
  return std::make_shared<WalletRepo>(ref.watch(dbProvider));
}};

const Provider<ExpenseRepo> expenseRepoProvider{QStringLiteral("expenseRepoProvider"), [](Ref& ref) {
  return std::make_shared<ExpenseRepo>(ref.watch(dbProvider));
}};

const Provider<ExpenseCategoryRepo> expenseCategoryRepoProvider{QStringLiteral("expenseCategoryRepoProvider"),
                                                                [](Ref& ref) {
  return std::make_shared<ExpenseCategoryRepo>(ref.watch(dbProvider));
}};

const Provider<RecurringExpenseRepo> recurringExpenseRepoProvider{QStringLiteral("recurringExpenseRepoProvider"),
                                                                  [](Ref& ref) {
  return std::make_shared<RecurringExpenseRepo>(ref.watch(dbProvider));
}};

const Provider<EmployeeRepo> employeeRepoProvider{QStringLiteral("employeeRepoProvider"), [](Ref& ref) {
  return std::make_shared<EmployeeRepo>(ref.watch(dbProvider));
}};

const Provider<LoanRepo> loanRepoProvider{QStringLiteral("loanRepoProvider"), [](Ref& ref) {
  return std::make_shared<LoanRepo>(ref.watch(dbProvider));
}};

const Provider<InvestorRepo> investorRepoProvider{QStringLiteral("investorRepoProvider"), [](Ref& ref) {
  return std::make_shared<InvestorRepo>(ref.watch(dbProvider));
}};

const Provider<RoznamchaRepo> roznamchaRepoProvider{QStringLiteral("roznamchaRepoProvider"), [](Ref& ref) {
  return std::make_shared<RoznamchaRepo>(ref.watch(dbProvider));
}};

const Provider<ZakatRepo> zakatRepoProvider{QStringLiteral("zakatRepoProvider"), [](Ref& ref) {
  return std::make_shared<ZakatRepo>(ref.watch(dbProvider), [](const QDate& day) { return ramadanYearOn(day); });
}};

}  // namespace qirvane
