/*
 * Publishes the viewer's loan rights, the active business's people and lines, and the overdue
 * summary as providers. The builders use ref.watch, so a change of right, business or repository
 * runs the dependent ones again. The two business-wide lists feed the summary, which first asks
 * the right to see loans; the per-person families are keyed by id and do not look at the active
 * business.
 */
#include "features/common/money/loan_providers.h"

#include "core/prefs/user_prefs.h"
#include "core/nav/app_router.h"
#include "core/l10n/language_notifier.h"
#include "core/auth/permission_providers.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/shared_providers.h"
#include "core/providers/watch_cell.h"
#include "core/repos/money_providers.h"
#include "core/util/clock.h"

namespace qirvane {

using db::LoanPerson;
using db::LoanTxn;

namespace {
// Watches the permission rather than reading it once, so each right built on this follows a change
// of the viewer's permissions.
std::shared_ptr<bool> loanPermOf(Ref& ref, const char* key) {
  return std::make_shared<bool>(ref.watch(hasPermProvider(QString::fromLatin1(key))));
}
// A cell that holds its value from the start, so watchers see loaded data and not a load that
// would never finish.
template <typename T>
std::shared_ptr<AsyncCell<T>> loanReadyCell(T value) {
  auto cell = std::make_shared<AsyncCell<T>>();
  cell->setData(std::move(value));
  return cell;
}
}  // namespace

const Provider<bool> canSeeLoansProvider{QStringLiteral("canSeeLoansProvider"),
                                         [](Ref& ref) { return loanPermOf(ref, "view_loans"); }};
const Provider<bool> canManageLoansProvider{QStringLiteral("canManageLoansProvider"),
                                            [](Ref& ref) { return loanPermOf(ref, "manage_loans"); }};
const Provider<bool> canMoveLoanMoneyProvider{QStringLiteral("canMoveLoanMoneyProvider"),
                                              [](Ref& ref) { return loanPermOf(ref, "loan_money"); }};
const Provider<bool> canEditLoanMoneyProvider{QStringLiteral("canEditLoanMoneyProvider"),
                                              [](Ref& ref) { return loanPermOf(ref, "edit_loan_money"); }};
const Provider<bool> canWriteOffLoanProvider{QStringLiteral("canWriteOffLoanProvider"),
                                             [](Ref& ref) { return loanPermOf(ref, "write_off_loan"); }};

// Watching the business id ties the list to the active shop: a switch runs the builder again and
// opens a watch for the new id.
const StreamProvider<QList<LoanPerson>> loanPeopleProvider{
    QStringLiteral("loanPeopleProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<QList<LoanPerson>>> {
      const auto biz = ref.watch(activeBusinessIdProvider).value();
      // No active business means an empty, already loaded list.
      if (!biz) return loanReadyCell(QList<LoanPerson>{});
      return watchCell(ref, ref.watch(loanRepoProvider).watchPeople(*biz));
    },
    true};

// The same pattern as the people list, but with the lines of all the business's people in one map,
// so the summary needs no watch per person.
const StreamProvider<LoanTxnMap> loanTxnsProvider{
    QStringLiteral("loanTxnsProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<LoanTxnMap>> {
      const auto biz = ref.watch(activeBusinessIdProvider).value();
      if (!biz) return loanReadyCell(LoanTxnMap{});
      return watchCell(ref, ref.watch(loanRepoProvider).watchAllTxns(*biz));
    },
    true};

const Family<AsyncCell<QList<LoanTxn>>, QString> loanTxnsOfProvider{
    QStringLiteral("loanTxnsOfProvider"), [](Ref& ref, const QString& personId) -> std::shared_ptr<AsyncCell<QList<LoanTxn>>> {
      return watchCell(ref, ref.watch(loanRepoProvider).watchTxns(personId));
    }};

// The optional sits inside the cell, which keeps "loaded, but no such person" apart from "not
// loaded yet".
const Family<AsyncCell<std::optional<LoanPerson>>, QString> loanPersonProvider{
    QStringLiteral("loanPersonProvider"),
    [](Ref& ref, const QString& personId) -> std::shared_ptr<AsyncCell<std::optional<LoanPerson>>> {
      return watchCell(ref, ref.watch(loanRepoProvider).watchPerson(personId));
    }};

const Provider<LoanOverdueSummary> loanOverdueSummaryProvider{
    QStringLiteral("loanOverdueSummaryProvider"),
    [](Ref& ref) {
      // Returns before the lists are watched, so for a viewer without the right this provider
      // subscribes to neither and gives a default summary.
      if (!ref.watch(canSeeLoansProvider)) return std::make_shared<LoanOverdueSummary>();
      // A list that has no value yet counts as empty, so the summary can be computed before both
      // have loaded; it is computed again when either one changes. The local time is taken at each
      // run.
      const auto people = ref.watch(loanPeopleProvider).value().valueOr(QList<LoanPerson>{});
      const auto lines = ref.watch(loanTxnsProvider).value().valueOr(LoanTxnMap{});
      return std::make_shared<LoanOverdueSummary>(
          loanOverdueCountOf(people, lines, Clock::current().now().toLocalTime()));
    },
    true};

// Looked up at each call, so it follows the signed-in user. Without a user id it gives "offline",
// and callers get a plain string with no empty optional to handle.
QString loanActor() { return currentUserId().value_or(QStringLiteral("offline")); }

}  // namespace qirvane
