/*
 * Names the providers through which the rest of the program reaches the money repositories, so
 * that callers ask for a shared instance instead of constructing their own.
 */
#pragma once
// The money repositories of the account's database, one per boot, rebuilt when the
// database changes.
#include "core/providers/provider_container.h"
#include "core/repos/employee_repo.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/investor_repo.h"
#include "core/repos/loan_repo.h"
#include "core/repos/recurring_expense_repo.h"
#include "core/repos/roznamcha_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/repos/zakat_repo.h"

namespace qirvane {

// Defined in another source file: the language fixes no construction order between files, so
// another global's initialiser must not read these.
extern const Provider<WalletRepo> walletRepoProvider;
extern const Provider<ExpenseRepo> expenseRepoProvider;
extern const Provider<ExpenseCategoryRepo> expenseCategoryRepoProvider;
extern const Provider<RecurringExpenseRepo> recurringExpenseRepoProvider;
extern const Provider<EmployeeRepo> employeeRepoProvider;
extern const Provider<LoanRepo> loanRepoProvider;
extern const Provider<InvestorRepo> investorRepoProvider;
extern const Provider<RoznamchaRepo> roznamchaRepoProvider;
extern const Provider<ZakatRepo> zakatRepoProvider;

}  // namespace qirvane
