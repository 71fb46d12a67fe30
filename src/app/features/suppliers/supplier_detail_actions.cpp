// The supplier page's menus: the starting balance (details, correct, its date, remove),
// a correction (details, edit, trash), and a bill's or a payment's (open, delete).
#include <QListView>

#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/supplier_repo.h"
#include "core/sync/request_sync.h"
#include "core/util/clock.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/people/supplier_providers.h"
#include "features/suppliers/purchase_edit_door.h"
#include "features/suppliers/supplier_detail_screen.h"
#include "features/suppliers/supplier_opening_sheet.h"

namespace qirvane {

namespace {

QString supActText(const Strings& s, const char* key, const char* fallback) { return keyedText(s, key, fallback); }

// Options for the message of a refused write; the messages of a finished write pass none.
SnackOptions supActError() { return SnackOptions{std::nullopt, true, {}}; }

// Why a starting balance was not written: the supplier went while the picker or the
// question was open (trashed here or on another device, or removed for good), or a
// failure of its own.
QString openingRefusal(ProviderContainer& c, const QString& partyId, const Strings& s) {
  // Asked only after setOpening has returned false, so the count shows the supplier as it is at
  // that moment. A trashed row and a removed one both count 0 and get the same text; a count above
  // 0 means the refusal had another cause.
  const qint64 live = query::scalar<qint64>(c.read(dbProvider).connection(),
                                            QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = ? AND deleted_at IS NULL"), partyId);
  return live == 0 ? s[Txt::deletedFindInTrash] : s[Txt::somethingWentWrong];
}

// A door run for its effect alone: the page redraws from its watched rows.
QCoro::Task<> supActRun(QCoro::Task<bool> door) { co_await door; }

}  // namespace

// The currency for the amounts in this page's menus, sheets and questions. An empty lastBiz_ is
// passed on as no business rather than as an empty id.
QString SupplierDetailScreen::currencyNow() const {
  return walletCurrencyOf(container_->read(dbProvider), lastBiz_.isEmpty() ? std::nullopt : std::optional<QString>(lastBiz_));
}

// The menu of one bill or one payment, used by openRowMenu. The entry and the party id are taken
// by value because the coroutine outlives the caller's local list while the menu is open.
QCoro::Task<> showSupplierRecordMenu(QWidget* page, ProviderContainer* container, SupplierEntry entry, std::optional<QString> partyId) {
  // Page and container are held weakly: either may be destroyed while the menu is up, and the row
  // actions check both again before they start a delete.
  QPointer<QWidget> self(page);
  QPointer<ProviderContainer> c(container);
  if (!self || !c) co_return;
  const Strings& s = *c->read(stringsProvider);
  QList<SheetAction> actions;
  // Read once while the menu is built. Without the permission the delete row is left out
  // altogether, for bills and payments alike, and only the open row remains.
  const bool canDelete = c->read(canDeleteSupplierRecordProvider);
  if (entry.purchase) {
    const QString id = entry.purchase->id();
    actions.append(SheetAction{QStringLiteral("outlined/receipt_long"), supActText(s, "phOpenBill", "Open bill"), std::nullopt,
                               [id, partyId] { openPurchaseView(id, partyId); }, {}, false, QStringLiteral("supBillOpenRow")});
    if (canDelete)
      actions.append(SheetAction{QStringLiteral("round/delete"), supActText(s, "pvDeleteBill", "Delete bill"), std::nullopt,
                               [self, c, id] {
                                 // The delete runs as its own task tied to the page, and its bool
                                 // answer is dropped by supActRun.
                                 if (self && c) spawn(supActRun(confirmDeleteBill(self, c, id)), self, QStringLiteral("supplier bill delete"));
                               },
                               {}, true, QStringLiteral("supBillDeleteRow")});
  } else if (entry.payment) {
    const QString id = entry.payment->id();
    // A payment without a supplier lives under the bazaar path. For payment x1, party p7 gives
    // /supplier/p7/payment/x1, and no party gives /suppliers/bazaar/payment/x1.
    const QString location = partyId ? QStringLiteral("/supplier/") + *partyId + QStringLiteral("/payment/") + id
                                     : QStringLiteral("/suppliers/bazaar/payment/") + id;
    actions.append(SheetAction{QStringLiteral("outlined/payments"), supActText(s, "supPayOpen", "Open payment"), std::nullopt,
                               [location] { AppRouter::instance().pushLocation(location); }, {}, false, QStringLiteral("supPayOpenRow")});
    if (canDelete)
      actions.append(SheetAction{QStringLiteral("round/delete"), supActText(s, "supPayDelete", "Delete payment"), std::nullopt,
                               [self, c, id, partyId] {
                                 if (self && c)
                                   spawn(supActRun(confirmDeletePayment(self, c, id, partyId)), self, QStringLiteral("supplier payment delete"));
                               },
                               {}, true, QStringLiteral("supPayDeleteRow")});
  }
  // An entry with neither a purchase nor a payment adds no rows, so no empty sheet is opened.
  if (actions.isEmpty()) co_return;
  co_await showActionSheet(self, actions);
}

// Opens the menu that fits a row of the timeline. A row out of range, a page whose data has not
// arrived and a row that is not tappable are all ignored.
void SupplierDetailScreen::openRowMenu(int row) {
  if (!container_ || row < 0 || row >= rows_->rowCount() || !data_) return;
  const SupplierTimelineRow& r = rows_->rowAt(row);
  if (!r.tappable) return;
  // Corrections and the opening are not supplier entries, so they must leave here, before the
  // card's index is used to look one up.
  if (r.card.kind == SupplierTimelineCard::Kind::correction || r.card.kind == SupplierTimelineCard::Kind::opening) {
    tapRow(row);  // these cards open their menus on a tap
    return;
  }
  // The card's index counts within the entries of the current lens, not within data_->entries. The
  // same filter has to be applied here, or the menu would open for another record.
  const QList<SupplierEntry> entries = entriesOfLens(data_->entries, lens_);
  spawn(showSupplierRecordMenu(this, container_, entries[r.card.index], partyId_), this, QStringLiteral("supplier row menu"));
}

// Everyone gets the details row; edit and trash need the manage_suppliers permission. The actions
// copy the correction because they run after this function has returned, when the caller's
// reference may be gone.
void SupplierDetailScreen::openCorrectionMenu(const db::SupplierCorrection& c) {
  const Strings& s = *container_->read(stringsProvider);
  const DirectionLabels labels{s[Txt::advanceWord], s[Txt::toPay]};
  const QString currency = currencyNow();
  QPointer<SupplierDetailScreen> self(this);
  QList<SheetAction> actions;
  actions.append(SheetAction{QStringLiteral("outlined/info"), s[Txt::details], std::nullopt,
                             [self, currency, c, labels] {
                               // The texts are fetched when the row is chosen, not captured with
                               // the menu, since the Strings reference above is only used to build
                               // the rows.
                               if (!self) return;
                               spawn(showCorrectionDetails(self, currency, c.targetPaisa(), currentStrings(), c.correctedOn(), labels, c.note(),
                                                           c.wasPaisa()),
                                     self, QStringLiteral("supplier correction details"));
                             },
                             {}, false, QStringLiteral("supFixDetailsRow")});
  if (perm("manage_suppliers")) {
    actions.append(SheetAction{QStringLiteral("round/edit"), s[Txt::editEntry], std::nullopt,
                               [self, c] {
                                 if (self) spawn(editCorrectionTask(self, c), self, QStringLiteral("supplier correction edit"));
                               },
                               {}, false, QStringLiteral("supFixEditRow")});
    actions.append(SheetAction{QStringLiteral("round/delete"), s[Txt::moveToTrash], std::nullopt,
                               [self, c] {
                                 if (self) spawn(deleteCorrectionTask(self, c), self, QStringLiteral("supplier correction delete"));
                               },
                               {}, true, QStringLiteral("supFixDeleteRow")});
  }
  spawn(showActionSheet(this, actions), this, QStringLiteral("supplier correction menu"));
}

// Builds the menu from the data the page holds now; the details row shows the amounts captured
// here, while the date and remove tasks read the database again before they write.
void SupplierDetailScreen::openOpeningMenu() {
  if (!container_ || !data_) return;
  const Strings& s = *container_->read(stringsProvider);
  const DirectionLabels labels{s[Txt::advanceWord], s[Txt::toPay]};
  const QString currency = currencyNow();
  // The stored opening already contains the shifts of the corrections, so they are taken off to
  // get the starting balance itself. With 5000 paisa stored and corrections adding up to 2000, the
  // details show 3000. No account counts as 0.
  const qint64 start = (data_->account ? data_->account->openingOwedPaisa() : 0) - correctionsSum(data_->corrections);
  const std::optional<QDateTime> asOf = data_->account ? data_->account->openingAsOf() : std::nullopt;
  QPointer<SupplierDetailScreen> self(this);
  QList<SheetAction> actions;
  actions.append(SheetAction{QStringLiteral("outlined/info"), s[Txt::details], std::nullopt,
                             [self, currency, start, asOf, labels] {
                               if (!self) return;
                               spawn(showCorrectionDetails(self, currency, start, currentStrings(), asOf, labels), self,
                                     QStringLiteral("supplier opening details"));
                             },
                             {}, false, QStringLiteral("supOpenDetailsRow")});
  actions.append(SheetAction{QStringLiteral("round/tune"), supActText(s, "supCorrectBal", "Correct balance"), std::nullopt,
                             [self] {
                               if (self)
                                 spawn(supActRun(showSupplierCorrectBalanceSheet(QPointer<QWidget>(self.data()), self->container_, self->partyId_)), self,
                                       QStringLiteral("supplier correct balance"));
                             },
                             {}, false, QStringLiteral("supOpenCorrectRow")});
  // The second line of this row shows the present start date, or says that there is none.
  actions.append(SheetAction{QStringLiteral("outlined/event"), supActText(s, "walOpenDate", "Change the start date"),
                             asOf ? formatDate(*asOf) : supActText(s, "walOpenNoDate", "No start date \u2014 from the day the account was made"),
                             [self] {
                               if (self) spawn(openingDateTask(self), self, QStringLiteral("supplier opening date"));
                             },
                             {}, false, QStringLiteral("supOpenDateRow")});
  actions.append(SheetAction{QStringLiteral("round/delete"), supActText(s, "walOpenDelete", "Remove the starting balance"), std::nullopt,
                             [self] {
                               if (self) spawn(removeOpeningTask(self), self, QStringLiteral("supplier opening remove"));
                             },
                             {}, true, QStringLiteral("supOpenDeleteRow")});
  spawn(showActionSheet(this, actions), this, QStringLiteral("supplier opening menu"));
}

// Only the date changes: the stored opening (the starting balance with the corrections'
// shifts) is written back as it is.
QCoro::Task<> SupplierDetailScreen::openingDateTask(QPointer<SupplierDetailScreen> self) {
  // Page and container are checked here and again after the picker, because the page can be closed
  // while the coroutine waits.
  if (!self || !self->container_) co_return;
  const auto biz = self->container_->read(activeBusinessIdProvider).value();
  const auto user = currentUserId();
  if (!biz || !user) co_return;
  // Today is the local calendar day and also the last day the picker is given, so a start date
  // cannot lie in the future.
  const QDate today = Clock::current().now().toLocalTime().date();
  const std::optional<QDate> day = co_await pickDate(self, today, QDate(2000, 1, 1), today);
  if (!day || !self || !self->container_) co_return;
  SupplierRepo& repo = self->container_->read(supplierRepoProvider);
  // Read after the picker has closed, so an opening that changed in the meantime is written back
  // with its new amount. A supplier without an account row gets an opening of 0 with the chosen
  // date.
  const auto account = repo.accountOf(*biz, self->partyId_);
  const std::optional<bool> done = userWriteValue(self, [&] {
    return repo.setOpening(*user, *biz, account ? account->openingOwedPaisa() : 0, self->partyId_, false, QDateTime(*day, QTime(0, 0)));
  }, QStringLiteral("supplier opening date"));
  // No value means the write itself failed, and nothing more is shown here. A value of false means
  // setOpening refused, and openingRefusal then finds the text for it.
  if (!self || !done) co_return;
  const Strings& s = currentStrings();
  if (*done) showSnack(self, supActText(s, "walOpenSaved", "Starting balance saved"));
  else showSnack(self, openingRefusal(*self->container_, self->partyId_, s), supActError());
}

// The starting balance becomes zero and loses its date; the corrections keep their effect.
QCoro::Task<> SupplierDetailScreen::removeOpeningTask(QPointer<SupplierDetailScreen> self) {
  // Asks first, then writes. The business is the one that was active before the question, while
  // the user is read again after it, so a sign-out in between stops the removal.
  if (!self || !self->container_) co_return;
  const auto biz = self->container_->read(activeBusinessIdProvider).value();
  if (!biz || !currentUserId()) co_return;
  const Strings& s = currentStrings();
  const bool yes = co_await confirmDialog(self, supActText(s, "walOpenDeleteBody", "The account will start from zero. Your entries are not touched."),
                                          supActText(s, "walOpenDelete", "Remove the starting balance"), s[Txt::deleteAction], s[Txt::cancel]);
  const auto user = currentUserId();
  if (!yes || !self || !self->container_ || !user) co_return;
  SupplierRepo& repo = self->container_->read(supplierRepoProvider);
  // Zeroing the starting balance means storing the corrections' sum, not 0. With 5000 stored and
  // corrections of 2000, 2000 is written, and the menu then works out 2000 - 2000 = 0. Trashed
  // corrections are left out, and with none at all COALESCE gives 0. The sum is taken after the
  // question so that it includes late changes.
  const qint64 corr = query::scalar<qint64>(self->container_->read(dbProvider).connection(),
                                           QStringLiteral("SELECT COALESCE(SUM(delta_paisa), 0) FROM supplier_corrections "
                                                          "WHERE business_id = ? AND supplier_party_id = ? AND deleted_at IS NULL"),
                                           *biz, self->partyId_);
  const std::optional<bool> done = userWriteValue(self, [&] { return repo.setOpening(*user, *biz, corr, self->partyId_, false, std::nullopt); },
                                                  QStringLiteral("supplier opening removal"));
  if (!self || !done) co_return;
  // Texts are fetched anew after the wait instead of using the reference taken before the
  // question.
  const Strings& now = currentStrings();
  if (*done) showSnack(self, supActText(now, "walOpenRemoved", "Starting balance removed"));
  else showSnack(self, openingRefusal(*self->container_, self->partyId_, now), supActError());
}

// Opens the balance sheet filled with the correction's day and note, and lets the commit callback
// write while the sheet is still open. The callback leaves its result in outcome, and the message
// is chosen from it once the sheet has closed.
QCoro::Task<> SupplierDetailScreen::editCorrectionTask(QPointer<SupplierDetailScreen> self, db::SupplierCorrection c) {
  if (!self || !self->container_) co_return;
  const auto biz = self->container_->read(activeBusinessIdProvider).value();
  if (!biz || !currentUserId()) co_return;
  const Strings& s = currentStrings();
  // This is the balance as it stands now, not the target the correction once had. It goes to the
  // sheet and is also what the commit compares the typed amount with.
  const auto account = self->container_->read(supplierRepoProvider).accountOf(*biz, self->partyId_);
  const qint64 owed = account ? account->owedPaisa() : 0;
  // The edit is written from the sheet: a write that fails shows its error and keeps the
  // sheet with what was typed for another try.
  struct Outcome {
    // Set when the sheet was confirmed with nothing different, so that no write is made and a
    // message of its own is shown.
    bool unchanged = false;
    std::optional<bool> edited;  // none: closed without a write
  };
  // Shared by the callback and this coroutine, so it stays valid whichever of them ends first.
  auto outcome = std::make_shared<Outcome>();
  QPointer<ProviderContainer> container = self->container_;
  // Returning true lets the sheet close, and false keeps it open. If the container or the user is
  // gone it returns true with outcome untouched, and the page then says nothing.
  CorrectionCommit commit = [container, c, owed, outcome](QWidget* sheet, const CorrectionResult& r) {
    const auto user = currentUserId();
    if (!container || !user) return true;
    // Amount, note and day must all match for the edit to count as unchanged. A missing note
    // equals an empty one, and the time of day is ignored. The same amount with a new note is
    // still written.
    if (r.targetPaisa == owed && r.note.value_or(QString()) == c.note().value_or(QString()) &&
        r.when.date() == c.correctedOn().date()) {
      outcome->unchanged = true;
      return true;
    }
    // What the sheet left as it was takes the correction as it stands now: a note or a
    // day another device gave it while the sheet was open is kept.
    std::optional<QString> note = r.note;
    // Example: the sheet opened with note A and another device has since stored B. If the sheet
    // still returns A, B is kept; if it returns C, C is written. The day works the same way, and
    // an untouched day also keeps its stored time.
    QDateTime when = r.when;
    const auto stored = query::queryOne<db::SupplierCorrectionsTable>(
        container->read(dbProvider).connection(), QStringLiteral("SELECT * FROM supplier_corrections WHERE id = ?"), c.id());
    if (stored) {
      if (r.note.value_or(QString()) == c.note().value_or(QString())) note = stored->note();
      if (r.when.date() == c.correctedOn().date()) when = stored->correctedOn();
    }
    const std::optional<bool> edited = userWriteValue(sheet, [&] {
      return container->read(supplierRepoProvider).editCorrection(c.id(), *user, when, note, r.targetPaisa);
    }, QStringLiteral("supplier correction edit"));
    // The failed write has left outcome empty, so closing the sheet afterwards without another try
    // ends silently.
    if (!edited) return false;
    outcome->edited = *edited;
    return true;
  };
  auto asking = showCorrectBalanceSheet(
      self, self->currencyNow(), owed, s, directionLabels(Txt::advanceWord, Txt::toPay), c.correctedOn(), c.note(),
      supActText(s, "supCorrectBalSub", "Write what you still have to pay him right now. We will fix the balance for you."),
      supActText(s, "supCorrectBal", "Correct balance"), commit);
  co_await asking;
  // The write may already be done when the page is gone; only the message and the sync request
  // from here are skipped then.
  if (!self || !self->container_) co_return;
  const Strings& now = currentStrings();
  if (outcome->unchanged) {
    showSnack(self, supActText(now, "balFixNothing", "The balance is already that"));
    co_return;
  }
  // Reached with no value when the sheet was closed without a completed write.
  if (!outcome->edited) co_return;
  if (*outcome->edited) {
    showSnack(self, supActText(now, "supCorrectBalSaved", "Balance corrected"));
    requestSync(*self->container_, self);
  } else {
    // The correction, or its supplier, went while the sheet was open.
    showSnack(self, now[Txt::deletedFindInTrash], supActError());
  }
}

// Moves one correction to the trash after a question, and asks for a sync only when the row was
// really trashed.
QCoro::Task<> SupplierDetailScreen::deleteCorrectionTask(QPointer<SupplierDetailScreen> self, db::SupplierCorrection c) {
  if (!self || !self->container_ || !currentUserId()) co_return;
  const Strings& s = currentStrings();
  // The amount is put in without its sign, so targets of -50000 and 50000 paisa read the same in
  // the question.
  const QString body = fill(supActText(s, "supFixDeleteBody",
                                       "The balance goes back to what it was before you corrected it to {r}. No bill and no payment changes."),
                            {{QStringLiteral("{r}"), formatPaisa(qAbs(c.targetPaisa()), self->currencyNow())}});
  const bool yes = co_await confirmDialog(self, body, supActText(s, "supFixDeleteTitle", "Remove this correction?"), s[Txt::moveToTrash]);
  // The user is read again after the wait, and the write follows without another wait, so the
  // pointers checked here still hold inside the callback.
  const auto user = currentUserId();
  if (!yes || !self || !self->container_ || !user) co_return;
  const Strings& now = currentStrings();
  const std::optional<bool> trashed =
      userWriteValue(self, [&] { return self->container_->read(supplierRepoProvider).trashCorrection(c.id(), *user); },
                     QStringLiteral("supplier correction trash"));
  // No value is a failed write and ends here; false is a refusal and gets the message below.
  if (!trashed || !self) co_return;
  if (*trashed) {
    showSnack(self, now[Txt::apDeleted]);
    requestSync(*self->container_, self);
  } else {
    // The correction, or its supplier, went while the question was open.
    showSnack(self, now[Txt::deletedFindInTrash], supActError());
  }
}

}  // namespace qirvane
