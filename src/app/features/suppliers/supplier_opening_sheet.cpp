/*
 * Corrects a supplier's balance to a typed figure and moves a supplier to the trash, each with its
 * own messages. For a correction, the current balance is read and shown in a sheet, and the
 * sheet's commit callback does the write while the sheet is still open. The outcome travels back
 * through a shared record, from which the waiting coroutine picks the sync request and the snack.
 * Trashing runs straight through without waiting and closes the page only after a write that went
 * through.
 */
#include "features/suppliers/supplier_opening_sheet.h"

#include <memory>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/repos/supplier_repo.h"
#include "core/sync/request_sync.h"
#include "core/util/errors.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/trash/trash_restore.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

qint64 supplierCorrectionCurrent(ProviderContainer& container, const QString& businessId, const QString& partyId) {
  const auto account = container.read(supplierRepoProvider).accountOf(businessId, partyId);
  return account ? account->owedPaisa() : 0;
}

std::optional<QString> saveSupplierCorrection(ProviderContainer& container, const QString& partyId, const CorrectionResult& result) {
  const auto actor = currentUserId();
  // Actor and business are read again at the moment of writing, not taken from when the sheet
  // opened, as either can change while it is open. The test below also refuses a supplier who
  // belongs to another business than the active one.
  const auto biz = container.read(activeBusinessIdProvider).value();
  if (!actor || !biz) return std::nullopt;
  // A supplier trashed meanwhile takes no correction.
  const auto party = Phase1Queries(container.read(dbProvider)).getParty(partyId);
  if (!party || party->deletedAt() || party->businessId() != *biz) return std::nullopt;
  return container.read(supplierRepoProvider).addCorrection(*actor, *biz, result.when, result.note, partyId, result.targetPaisa);
}

QCoro::Task<bool> showSupplierCorrectBalanceSheet(QPointer<QWidget> context, QPointer<ProviderContainer> container, QString partyId) {
  if (!context || !container) co_return false;
  const auto biz = container->read(activeBusinessIdProvider).value();
  if (!biz || !currentUserId()) co_return false;
  const Strings& s = currentStrings();
  const qint64 current = supplierCorrectionCurrent(*container, *biz, partyId);
  const QString currency = walletCurrencyOf(container->read(dbProvider), biz);
  // The correction is written from the sheet: a write that fails shows its error and
  // keeps the sheet with the typed amount, date and note for another try.
  struct Outcome {
    // Three endings are told apart: done false means the sheet ended without a completed write,
    // done true without an id means the correction was refused, and done true with an id means it
    // was saved.
    bool done = false;
    std::optional<QString> id;
  };
  // Shared because both the commit callback kept by the sheet and this coroutine use it, and
  // neither is sure to outlive the other.
  auto outcome = std::make_shared<Outcome>();
  CorrectionCommit commit = [container, partyId, outcome](QWidget* sheet, const CorrectionResult& r) {
    // With the container gone there is nothing to write to; true lets the sheet go, and done stays
    // false so no snack follows.
    if (!container) return true;
    // The outer optional is empty when the write failed, which keeps the sheet open; the inner one
    // is the correction's id, or none for a refusal.
    const std::optional<std::optional<QString>> written =
        userWriteValue(sheet, [&] { return saveSupplierCorrection(*container, partyId, r); }, QStringLiteral("supplier correction"));
    if (!written) return false;
    outcome->done = true;
    outcome->id = *written;
    return true;
  };
  auto asking = showCorrectBalanceSheet(context, currency, current, s, directionLabels(Txt::advanceWord, Txt::toPay), std::nullopt,
                                        std::nullopt, keyedText(s, "supCorrectBalSub", "Write what you still have to pay him right now. We will fix the balance for you."),
                                        keyedText(s, "supCorrectBal", "Correct balance"), commit);
  co_await asking;
  const std::optional<QString> id = outcome->id;
  // If the page went away after the write, sync and snack are skipped but the answer still tells
  // whether a correction was saved.
  if (!outcome->done || !context || !container) co_return id.has_value();
  if (id) requestSync(*container, context);
  if (id) showSnack(context, keyedText(s, "supCorrectBalSaved", "Balance corrected"));
  else showSnack(context, s[Txt::belongsToDeletedSupplier], SnackOptions{std::nullopt, true, {}});
  co_return id.has_value();
}

bool trashSupplierFromPage(QPointer<QWidget> page, ProviderContainer& container, const QString& partyId) {
  const auto actor = currentUserId();
  if (!actor) return false;
  // This adapter does the party's part of the trashing and remembers whether its last write took
  // effect, which is asked for below.
  PartyRepoTrash parties(container.read(partyRepoProvider));
  bool done = false;
  QString why;
  try {
    // Both answers are needed: the supplier repository must agree and the party itself must have
    // been written. The order matters, since lastWritten speaks of the call before it.
    done = container.read(supplierRepoProvider).trashSupplierPerson(partyId, *actor, parties) && parties.lastWritten();
    if (!done) why = currentStrings()[Txt::belongsToDeletedSupplier];
  } catch (const std::exception& e) {
    // The detail goes to the log: a database message means nothing to the shopkeeper.
    showFailure(page, e, QStringLiteral("supplier trash"));
    return false;
  }
  // With the page gone there is nowhere to show a message and nothing to close, so only the result
  // is passed on.
  if (!page) return done;
  if (!done) {
    showSnack(page, why, SnackOptions{std::nullopt, true, {}});
    return false;
  }
  // The page is handed to the sync request, so this comes before the page is closed.
  requestSync(container, page);
  closeWalletPage(page);
  return true;
}

}  // namespace qirvane
