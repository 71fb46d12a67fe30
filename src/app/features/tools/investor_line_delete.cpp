/*
 * Deletes one ledger line for the screens that show it, and turns each way it can fail into a
 * snack and the same kind of text as the return value.
 */
#include "features/tools/investor_line_delete.h"

#include <QWidget>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/providers/provider_container.h"
#include "core/repos/investor_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/util/errors.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/tools_support.h"

namespace qirvane {

QString deleteInvestorLine(QWidget* context, ProviderContainer& container, const db::InvestorTxn& line,
                           const db::Investor& investor) {
  const Strings& s = *container.read(stringsProvider);
  // Handlers are tried in order, so the two specific refusals stand before the general
  // std::exception one.
  try {
    InvestorRepo& repo = container.read(investorRepoProvider);
    // The investor is read again so the delete works with his present record; the caller's copy
    // serves only when that read finds nobody.
    repo.deleteTxn(line, repo.getInvestor(investor.id()).value_or(investor), toolsActor());
    // Reached only when deleteTxn did not throw, so a refused delete asks for no sync.
    requestSync(container, context);
    return {};
  } catch (const InvestorCapitalNegative&) {
    const QString refused = keyedText(
        s, "invCantTrash", "Delete the later lines first \u2014 without this line, his money in the shop goes below zero.");
    showSnack(context, refused, SnackOptions{std::nullopt, true, {}});
    return refused;
  } catch (const RowGone&) {
    // Deleted meanwhile (here, or on another device): nothing was written.
    showSnack(context, s[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}});
    return s[Txt::deletedFindInTrash];
  } catch (const std::exception& e) {
    // The database's words go to the log; the user reads the error snack.
    showRefusalOrFailure(context, e, QStringLiteral("delete investor line"));
    // An app error without a code and with a message answers its own words; anything else answers
    // the general failure text.
    const auto* own = dynamic_cast<const AppError*>(&e);
    return own && !own->hasCode() && !own->message().isEmpty() ? own->message() : s[Txt::somethingWentWrong];
  }
}

}  // namespace qirvane
