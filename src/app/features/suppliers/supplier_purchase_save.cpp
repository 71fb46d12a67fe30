// The purchase bill's save: the payment it makes and the bill, its items and stock.
#include "features/suppliers/supplier_purchase_screen.h"

#include "features/suppliers/supplier_purchase_parts.h"

#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/nav/app_router.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/product_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/product_repo.h"
#include "core/repos/repo_base.h"
#include "core/repos/supplier_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/stock_in_line.h"
#include "features/common/stock/post_stock_question.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/suppliers/supplier_form_bits.h"
#include "features/common/people/supplier_providers.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"


namespace qirvane {

// Gives a payment only when the bill exists and exactly one payment was made with it. No value
// therefore covers a new bill, an unpaid bill and one with several payments; saveTask tells the
// last two apart by looking at born_.
std::optional<db::SupplierPayment> SupplierPurchaseScreen::billPayment() const {
  if (args_.billId && born_.size() == 1) return born_.first();
  return std::nullopt;
}

void SupplierPurchaseScreen::save() {
  // The right is checked again at the click, since it may have changed after the last render.
  if (busy_ || !container_ || !allowed()) return;
  spawn(saveTask(this), this, QStringLiteral("purchase save"));
}

// The task outlives single events and the page can close during any question, so it holds a
// guarded pointer and tests it after each co_await before touching the form.
QCoro::Task<> SupplierPurchaseScreen::saveTask(QPointer<SupplierPurchaseScreen> self) {
  if (!self || self->busy_ || !self->container_) co_return;
  QPointer<ProviderContainer> c = self->container_;
  // This reference is used only before the first co_await. Texts needed later call
  // currentStrings() afresh, as the language may change while a question is open.
  const Strings& s = currentStrings();
  const qint64 a = paisaFromText(self->amount_->text());
  self->amountError_.reset();
  self->splitError_.reset();
  // A return, or a switch that is off, counts as 0 whatever the paid field still holds.
  const qint64 b = self->paidNow_ && !self->returnMode_ ? paisaFromText(self->paid_->text()) : 0;
  const bool paying = b >= 1;
  // Each failed check sets its message and leaves before busy_ is set, so there is nothing to
  // undo.
  switch (purchaseEntryCheck(a, b, self->split_.legs.size(), self->split_.sumPaisa())) {
    case PurchaseEntryCheck::ok:
      break;
    case PurchaseEntryCheck::noAmount:
      self->amountError_ = s[Txt::enterAmount];
      self->scheduleRender();
      co_return;
    case PurchaseEntryCheck::noAccount:
      self->splitError_ = s[Txt::choosePaidFrom];
      self->scheduleRender();
      co_return;
    case PurchaseEntryCheck::partsMismatch:
      self->splitError_ = fill(s[Txt::partsMustAddUp], {{QStringLiteral("{r}"), formatPaisa(b, self->currency())}});
      self->scheduleRender();
      co_return;
  }
  const auto biz = self->businessId();
  const auto actor = currentUserId();
  if (!biz || !actor) co_return;
  // Set before the first co_await: from here a second click is turned away by save(), and the next
  // render disables the inputs that depend on busy_.
  self->busy_ = true;
  self->scheduleRender();
  const auto stop = [&self] {
    if (!self) return;
    self->busy_ = false;
    self->scheduleRender();
  };
  // From here on busy is set: every read, question and write below clears it when it
  // fails, so Save never stays stuck and the form keeps what was typed.
  try {
    QList<WalletLeg> legs;
    if (paying) {
      const auto resolved = resolveSplitLegs(*c, *actor, *biz, self->split_, b);
      if (!resolved) {
        // Without a cash wallet on this device the payment would reach no balance: the bill
        // is not saved without it.
        stop();
        self->splitError_ = keyedText(s, "entCashNotReady", "The cash account isn't on this device yet \u2014 sync once, then save again");
        self->scheduleRender();
        co_return;
      }
      legs = *resolved;
    }
    AppDb& db = c->read(dbProvider);
    SupplierRepo& repo = c->read(supplierRepoProvider);
    QString legNote = keyedText(s, "bazaar", "Bazaar");
    // The payment's legs carry the supplier's name as their note, or the bazaar wording when there
    // is no supplier or its row is not found.
    if (self->supplierId_)
      if (const auto party = Phase1Queries(db).getParty(*self->supplierId_)) legNote = party->name();
    const std::optional<QString> note = purTrimmed(self->note_->text());
    const std::optional<QString> billNo = purTrimmed(self->billNo_->text());
    const std::optional<QString> photo = resolveSupplierPhoto(self->photo_);
    const bool editing = self->args_.billId.has_value();
    // The rows are copied before any question is asked, so the answers and the lines written refer
    // to the same rows.
    QList<PurchaseEditorRow> rows;
    for (const auto& r : self->rows_) rows.append(*r);

    PostStockAnswer answer = PostStockAnswer::none;
    if (editing && self->itemised_) {
      // Asked only for an existing itemised bill that brings fresh stock and has not moved stock
      // before. In every other case the answer stays none.
      if (purchaseEditorBringsFreshStock(rows) && !repo.purchaseMovedStock(*self->args_.billId)) {
        auto asking = askPostStock(self.data());
        const std::optional<bool> yes = co_await asking;
        if (!self) co_return;
        // No value means the question was closed, which ends the save. A plain "no" goes on and
        // saves without posting the stock.
        if (!yes) {
          stop();
          co_return;
        }
        answer = *yes ? PostStockAnswer::yes : PostStockAnswer::no;
      }
    }
    // Built after the question, because the answer goes into the lines.
    const QList<PurchaseLine> lines = purchaseEditorLines(rows, answer);
    std::optional<bool> billPosts;
    if (editing && self->itemised_) billPosts = purchaseEditorBillPosts(lines);
    // The check needs the final lines, so it follows the stock question. Declining ends the save
    // with the bill unwritten.
    if (editing && self->itemised_ && repo.rateChangeHitsSoldStock(*self->args_.billId, lines)) {
      auto asking = confirmDialog(self.data(),
                                  keyedText(currentStrings(), "supRateSoldBody",
                                            "You changed the buying rate on goods that are already sold. Qirvane will not touch the old profit \u2014 "
                                            "the difference is added to TODAY, so your old days stay as they were."),
                                  keyedText(currentStrings(), "supRateSoldTitle", "Some of this is already sold"), keyedText(currentStrings(), "supRateSoldYes", "Save"));
      const bool yes = co_await asking;
      if (!self) co_return;
      if (!yes) {
        stop();
        co_return;
      }
    }
    const std::optional<db::SupplierPayment> bornPayment = self->billPayment();
    // Turning the switch off or bringing the paid amount to 0 on a bill with one payment means
    // removing that payment, so it is confirmed first.
    if (bornPayment && !paying) {
      auto asking = confirmDialog(
          self.data(),
          fill(keyedText(currentStrings(), "siPayRemoveBody", "The {r} paid with this bill goes to Trash and the account gets it back. The bill stays."),
               {{QStringLiteral("{r}"), formatPaisa(bornPayment->amountPaisa(), self->currency())}}),
          keyedText(currentStrings(), "siPayRemoveTitle", "Remove this payment?"), keyedText(currentStrings(), "siPayRemoveYes", "Delete"));
      const bool yes = co_await asking;
      if (!self) co_return;
      if (!yes) {
        stop();
        co_return;
      }
    }

    // All questions are answered by now. There is no co_await between here and writePurchasePlan,
    // so the form cannot change while the plan is read from it.
    PurchaseWritePlan plan;
    plan.billId = self->args_.billId;
    const std::optional<QString> walletId = primaryLegId(legs);
    if (!editing) {
      NewPurchase& p = plan.bill;
      p.actorUserId = *actor;
      p.amountPaisa = a;
      p.businessId = *biz;
      p.lines = lines;
      p.note = note;
      p.date = self->date_;
      p.supplierPartyId = self->supplierId_;
      p.billNo = billNo;
      p.photoUrl = photo;
      // The first payment travels in the same plan as the bill. It gets no purchaseId, unlike the
      // one in the edit branch, since the form has no bill id yet.
      if (paying) {
        NewPayment pay;
        pay.actorUserId = *actor;
        pay.amountPaisa = b;
        pay.businessId = *biz;
        pay.legNote = legNote;
        pay.legs = legs;
        pay.date = self->date_;
        pay.supplierPartyId = self->supplierId_;
        pay.walletId = walletId;
        plan.addPayment = pay;
      }
    } else {
      // Both sides are optional, so going from a supplier to none, or the other way, counts as a
      // move too; moveTo is then empty in the first case.
      plan.moveSupplier = self->supplierId_ != self->loadedSupplierId_;
      plan.moveTo = self->supplierId_;
      PurchaseEdit& e = plan.edit;
      e.purchaseId = *self->args_.billId;
      e.actorUserId = *actor;
      e.amountPaisa = a;
      e.billNo = billNo;
      e.note = note;
      e.photoUrl = photo;
      e.date = self->date_;
      e.postStock = billPosts;
      e.asLoaded = self->loadedBill_;
      // Lines left as they loaded are not written again: lines changed elsewhere meanwhile
      // stay; lines changed here go over those loaded, or the save is refused.
      if (self->itemised_) {
        // The rows are turned into lines with the answer none, just as load() made loadedLines_.
        // Comparing `lines` instead could make untouched rows look changed because of the stock
        // answer.
        if (self->loadedBill_ && samePurchaseLines(purchaseEditorLines(rows, PostStockAnswer::none), self->loadedLines_)) {
          e.postStock.reset();
        } else {
          e.items = lines;
          plan.itemsAsLoaded = self->loadedItems_;
        }
      }
      if (!bornPayment) {
        // No single payment can also mean several. The test for an empty born_ keeps a bill with
        // two payments from getting a third.
        if (self->born_.isEmpty() && paying && !legs.isEmpty()) {
          NewPayment pay;
          pay.actorUserId = *actor;
          pay.amountPaisa = b;
          pay.businessId = *biz;
          pay.legNote = legNote;
          pay.legs = legs;
          pay.date = self->date_;
          pay.purchaseId = *self->args_.billId;
          pay.supplierPartyId = self->supplierId_;
          pay.walletId = walletId;
          plan.addPayment = pay;
        }
      } else if (paying) {
        // Unchanged total and split leave the payment unwritten. If 500 was paid from one account
        // and only the bill's note changed, no payment edit is planned.
        const bool same = b == self->paidBefore_ && self->splitBefore_ && self->split_ == *self->splitBefore_;
        if (!same && !legs.isEmpty()) {
          SupplierRepo::PaymentEdit pe;
          pe.paymentId = bornPayment->id();
          pe.actorUserId = *actor;
          pe.amountPaisa = b;
          pe.direction = bornPayment->direction();
          pe.legs = legs;
          pe.method = bornPayment->method();
          pe.note = bornPayment->note();
          // The payment keeps its own date, method, note, reference and photo; a new bill date
          // does not move it.
          pe.date = bornPayment->paymentDate();
          pe.photoUrl = bornPayment->photoUrl();
          pe.walletId = walletId;
          pe.refNo = bornPayment->refNo();
          pe.legNote = legNote;
          plan.editPayment = pe;
        }
      } else {
        // Reached only after the removal was confirmed above.
        plan.trashPaymentId = bornPayment->id();
        plan.trashSummary = QStringLiteral("Removed with bill edit: payment ") + formatPaisa(bornPayment->amountPaisa(), self->currency());
      }
    }

    const PurchaseWriteResult result = writePurchasePlan(db, repo, plan);
    if (!self) co_return;
    // A refusal is a result with its own wording, not an exception. The page stays open with what
    // was typed.
    if (!result.saved) {
      stop();
      showSnack(self, purchaseRefusalText(currentStrings(), result.refusal), SnackOptions{std::nullopt, true, {}});
      co_return;
    }
    // busy_ stays set after a success, so no second save can start while the page closes.
    closeWalletPage(self, QVariant(true));
  } catch (const ChangedMeanwhile& e) {
    // What the form changed was changed elsewhere too: nothing was written; the form shows
    // the bill as it stands and says so.
    if (!self) co_return;
    stop();
    // Typed changes are dropped here. The reread also renews loadedBill_, loadedItems_ and
    // loadedLines_, so the next save is compared with the bill as it now stands.
    self->reread();
    showFailure(self, e, QStringLiteral("purchase save"));
  } catch (const std::exception& e) {
    if (!self) co_return;
    stop();
    // A right taken away or a row gone meanwhile has its own words; anything else the bill's.
    showFailure(self, e, QStringLiteral("purchase save"),
                keyedText(currentStrings(), "purchaseFailed", "Could not save the purchase. Please try again."));
  }
}

}  // namespace qirvane
