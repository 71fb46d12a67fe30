/*
 * Provides the investors and the investor transactions of the active business as live cells, each
 * filled from a repo stream, or settled at once with an empty value when there is no business id.
 */
#include "features/tools/investor_providers.h"

#include "core/prefs/account_notifiers.h"
#include "core/providers/watch_cell.h"
#include "core/repos/investor_repo.h"
#include "core/repos/money_providers.h"

namespace qirvane {

namespace {
// Wraps a value already in hand, so a provider with no stream to watch can still return a cell
// that holds data.
template <typename T>
std::shared_ptr<AsyncCell<T>> settledCell(T value) {
  auto cell = std::make_shared<AsyncCell<T>>();
  cell->setData(std::move(value));
  return cell;
}
}  // namespace

const StreamProvider<QList<db::Investor>> investorsProvider{
    QStringLiteral("investorsProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<QList<db::Investor>>> {
      const auto biz = ref.watch(activeBusinessIdProvider).value();
      // Must come before *biz, which may not be dereferenced when empty.
      if (!biz) return settledCell(QList<db::Investor>{});
      return watchCell(ref, ref.watch(investorRepoProvider).watchInvestors(*biz));
    },
    true};

const StreamProvider<InvestorLinesById> investorTxnsProvider{
    QStringLiteral("investorTxnsProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<InvestorLinesById>> {
      const auto biz = ref.watch(activeBusinessIdProvider).value();
      // Without an id no query starts, and readers get an empty InvestorLinesById as data.
      if (!biz) return settledCell(InvestorLinesById{});
      return watchCell(ref, ref.watch(investorRepoProvider).watchAllTxns(*biz));
    },
    true};

}  // namespace qirvane
