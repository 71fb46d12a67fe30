/*
 * Builds the money repositories on the database that dbProvider gives, and wires in what some of
 * them need besides it: the approval repository, the expenses switch, the Ramadan year. The
 * builders name other providers only inside their lambdas, so nothing is looked up while these
 * globals are being constructed, only when a repository is first asked for.
 */
#include "core/repos/money_providers.h"

#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/zakat/ramadan.h"

namespace qirvane {

const Provider<WalletRepo> walletRepoProvider{QStringLiteral("walletRepoProvider"), [](Ref& ref) {
  // The approval repository goes in as a pointer, so it has to live as long as this one uses it.
  // Watching its provider, rather than reading it once, ties the two together.
  return std::make_shared<WalletRepo>(ref.watch(dbProvider), &ref.watch(approvalRepoProvider));
}};

const Provider<ExpenseRepo> expenseRepoProvider{QStringLiteral("expenseRepoProvider"), [](Ref& ref) {
  // A trashed expense takes its pending reminder with it (the repository's own cancel).
  return std::make_shared<ExpenseRepo>(ref.watch(dbProvider), &ref.watch(approvalRepoProvider));
}};

const Provider<ExpenseCategoryRepo> expenseCategoryRepoProvider{QStringLiteral("expenseCategoryRepoProvider"),
                                                                [](Ref& ref) {
  return std::make_shared<ExpenseCategoryRepo>(ref.watch(dbProvider));
}};

// The switch is passed as a function, not as a value read once, so the repository sees a later
// change of it at its next call.
const Provider<RecurringExpenseRepo> recurringExpenseRepoProvider{QStringLiteral("recurringExpenseRepoProvider"),
                                                                  [](Ref& ref) {
  // Nothing repeats while the server has the expenses feature switched off.
  return std::make_shared<RecurringExpenseRepo>(ref.watch(dbProvider),
                                                [] { return AppConfigRepo::notifiers().expensesEnabled.value(); });
}};

const Provider<EmployeeRepo> employeeRepoProvider{QStringLiteral("employeeRepoProvider"), [](Ref& ref) {
  return std::make_shared<EmployeeRepo>(ref.watch(dbProvider), &ref.watch(approvalRepoProvider));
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
