#pragma once
// The loan reads every loan screen watches: the active business's live people and
// their lines grouped by person, one person and one person's lines, the late-loan
// summary and the five loan permissions. Empty while no business is active.
#include <QList>

#include <optional>

#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "features/common/money/loan_reads.h"

namespace qirvane {

extern const StreamProvider<QList<db::LoanPerson>> loanPeopleProvider;
extern const StreamProvider<LoanTxnMap> loanTxnsProvider;
// The person's live lines, newest first.
extern const Family<AsyncCell<QList<db::LoanTxn>>, QString> loanTxnsOfProvider;
// The row by id, trashed or not; screens treat a trashed row as missing.
extern const Family<AsyncCell<std::optional<db::LoanPerson>>, QString> loanPersonProvider;
extern const Provider<LoanOverdueSummary> loanOverdueSummaryProvider;

extern const Provider<bool> canSeeLoansProvider;        // "view_loans"
extern const Provider<bool> canManageLoansProvider;     // "manage_loans"
extern const Provider<bool> canMoveLoanMoneyProvider;   // "loan_money"
extern const Provider<bool> canEditLoanMoneyProvider;   // "edit_loan_money"
extern const Provider<bool> canWriteOffLoanProvider;    // "write_off_loan"

// The acting user of a write: the signed-in user, or "offline".
QString loanActor();

}  // namespace qirvane
