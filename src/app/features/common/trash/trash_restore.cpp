/*
 * Brings one trashed record back by switching on its kind and calling the repository that owns it.
 * Each repository answers in its own way (a LedgerResult, a bool, or nothing), and trashRestore
 * folds these into one TrashRestoreOutcome: restored or not, the words to show on a refusal, and
 * whether a sync run should follow. Suppliers take a longer path: the supplier repository works
 * through PartyRepoTrash, which forwards to the party repository and remembers its answer for
 * trashRestore to read afterwards.
 */
#include "features/common/trash/trash_restore.h"

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/expense_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/loan_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/party_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/variant_repo.h"
#include "core/repos/wallet_repo.h"
#include "features/common/money/payment_leg_resolver.h"
#include "l10n/text_fields.h"

namespace qirvane {

// The overridden method returns nothing, so the party repository's answer is kept in last_. Each
// call, in either direction, overwrites the one before.
void PartyRepoTrash::moveToTrash(const QString& partyId, const QString& actorUserId) {
  last_ = parties_.moveToTrash(partyId, actorUserId);
}

void PartyRepoTrash::restoreFromTrash(const QString& partyId, const QString& actorUserId) {
  last_ = parties_.restoreFromTrash(partyId, actorUserId);
}

TrashRestoreOutcome trashRestore(ProviderContainer& c, TrashKind kind, const QString& id, const QString& actor) {
  const Strings& s = currentStrings();
  const auto done = [](bool sync) { return TrashRestoreOutcome{true, {}, sync}; };
  const auto refused = [](const QString& text, bool sync = false) { return TrashRestoreOutcome{false, text, sync}; };
  // For repositories whose answer is a LedgerResult: Written is a success with no sync asked for,
  // and every other result becomes the general failure text.
  const auto ledger = [&](LedgerResult r) {
    return r == LedgerResult::Written ? done(false) : refused(s[Txt::somethingWentWrong]);
  };
  switch (kind) {
    case TrashKind::customers: return ledger(c.read(partyRepoProvider).restoreFromTrash(id, actor));
    case TrashKind::khatas: return ledger(c.read(khataRepoProvider).restoreFromTrash(id, actor));
    case TrashKind::entries:
      return c.read(entryRepoProvider).restoreFromTrash(id, actor) == LedgerResult::Written ? done(true)
                                                                                            : refused(s[Txt::entryIntoDeletedAccount]);
    case TrashKind::products:
      c.read(productRepoProvider).restoreFromTrash(id, actor);
      return done(false);
    case TrashKind::variations:
      return VariantRepo(c.read(dbProvider)).restore(id, actor)
                 ? done(true)
                 : refused(keyedText(s, "varRestoreProductFirst", "Something went wrong"));
    case TrashKind::wallets:
      return c.read(walletRepoProvider).restoreWallet(id, actor, paymentHeals(c)) ? done(true)
                                                                                   : refused(s[Txt::somethingWentWrong]);
    case TrashKind::walletEntries:
      return c.read(walletRepoProvider).restoreTransaction(id, actor) ? done(true) : refused(s[Txt::entryOfDeletedAccount]);
    case TrashKind::expenses:
      return c.read(expenseRepoProvider).restore(id, actor) ? done(true) : refused(s[Txt::expPaidFromDeletedAccount]);
    case TrashKind::loanPeople:
      // A refused loan restore still asks for a sync run, unlike the other refusals here; the loan
      // lines below do the same.
      return c.read(loanRepoProvider).restorePerson(id, actor)
                 ? done(true)
                 : refused(keyedText(s, "loanRestoreFailed", "Something went wrong"), true);
    case TrashKind::loanLines: {
      LoanRepo& loans = c.read(loanRepoProvider);
      // restoreTxn takes the whole row, so it is looked up by id first. An id with no row stops at
      // the left of && and ends as the same refusal.
      const auto row = loans.getTxn(id);
      return row && loans.restoreTxn(*row, actor) ? done(true)
                                                  : refused(keyedText(s, "loanRestoreFailed", "Something went wrong"), true);
    }
    case TrashKind::suppliers: {
      // Restored only when the party itself came back: a refused party write is a refusal.
      PartyRepoTrash parties(c.read(partyRepoProvider));
      // The order matters: lastWritten() is read after the call has run. If the party was never
      // reached, last_ is still empty and compares unequal to Written, so that too is a refusal.
      const bool ok = c.read(supplierRepoProvider).restoreSupplierPerson(id, actor, parties) && parties.lastWritten();
      return ok ? done(true) : refused(s[Txt::somethingWentWrong]);
    }
    case TrashKind::purchases:
      return c.read(supplierRepoProvider).restorePurchase(id, actor) ? done(true) : refused(s[Txt::belongsToDeletedSupplier]);
    case TrashKind::supplierPayments:
      return c.read(supplierRepoProvider).restorePayment(id, actor) ? done(true) : refused(s[Txt::belongsToDeletedSupplier]);
  }
  // Each case above returns, so this is reached just for a kind value outside the enumerators.
  return refused(s[Txt::somethingWentWrong]);
}

}  // namespace qirvane
