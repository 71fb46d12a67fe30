// The stock-in bill's header (supplier, date, photo, goods already here, receive all,
// removing a group) and its save.
#include "features/stock/stock_in_screen.h"

#include "features/stock/stock_in_screen_parts.h"

#include <QCheckBox>
#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/date_pick.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "core/stock/scan_resolver.h"
#include "features/stock/stock_in_bill_cards.h"
#include "features/stock/stock_in_item_screen.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/stock/post_stock_question.h"
#include "features/common/money/money_screen_kit.h"


namespace qirvane {

// ---- header --------------------------------------------------------------------------------

QCoro::Task<> StockInScreen::pickSupplier() {
  // The screen may be deleted while a dialog is open, so every co_await here is followed by a test
  // of self before any member is used.
  QPointer<StockInScreen> self = this;
  if (!container_ || bill_.saving) co_return;
  // The hooks are copied, so the function being awaited stays alive in this frame for as long as
  // the picker is open.
  const StockInHooks hooks = container_->read(stockInHooksProvider);
  if (!hooks.pickSupplier) co_return;
  const auto choice = co_await hooks.pickSupplier(this);
  if (!self || !choice) co_return;
  const Strings& s = currentStrings();
  // Changing the supplier of a return has two paths. A saved return keeps its lines and only asks
  // about the move; a new one asks and then drops its lines, since they were picked under the
  // earlier supplier. Choosing the same supplier again asks nothing.
  if (bill_.editing() && bill_.isReturn() && choice->partyId != bill_.supplierId) {
    const QString name = bill_.supplierName.value_or(siText("moveBazaar", "From the bazaar — no supplier"));
    const bool ok = co_await confirmDialog(
        this, siText("purMoveReturnBody", "These items were sent back to {name}. Moving the bill keeps the same items under the new supplier.").replace(QStringLiteral("{name}"), name),
        siText("purMoveReturnAsk", "Move this return?"), QStringLiteral("OK"));
    if (!self || !ok) co_return;
  } else if (!bill_.editing() && bill_.isReturn() && !bill_.lines.isEmpty() && choice->partyId != bill_.supplierId) {
    const bool ok = co_await confirmDialog(this, s[Txt::loseWhatEntered], s[Txt::discardQ], s[Txt::discard]);
    if (!self || !ok) co_return;
    bill_.removeLines(bill_.lines);
  }
  bill_.supplierId = choice->partyId;
  bill_.supplierName = choice->name;
  // Set for any accepted choice, whatever its partyId; for a return this is what makes render()
  // show the items section.
  bill_.supplierChosen = true;
  refreshNet();
  touchHeader();
}

QCoro::Task<> StockInScreen::pickDate() {
  QPointer<StockInScreen> self = this;
  if (bill_.saving) co_return;
  const QDate today = now().date();
  // The namespace is spelled out because the member of the same name would hide the free function.
  // Dates run from 2000 to the first day of the fifth year ahead.
  const auto picked = co_await qirvane::pickDate(this, bill_.date.date(), QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1));
  if (!self || !picked) co_return;
  // Only the day changes: a bill written at 14:20 and moved to another day is still at 14:20.
  bill_.date = QDateTime(*picked, bill_.date.time());
  touchHeader();
}

QCoro::Task<> StockInScreen::pickPhoto() {
  QPointer<StockInScreen> self = this;
  const auto biz = bill_.businessId();
  if (!container_ || !biz || bill_.saving) co_return;
  const StockInHooks hooks = container_->read(stockInHooksProvider);
  if (!hooks.pickPhoto) co_return;
  const auto token = co_await hooks.pickPhoto(this, *biz);
  // Closing the picker without a choice keeps the photo the bill already has.
  if (!self || !token) co_return;
  bill_.photo = token;
  touchHeader();
}

void StockInScreen::setAlreadyHere(bool on) {
  // The tapped box has already flipped itself. Drawing again sets it back to bill_.alreadyHere, so
  // the refusal is visible.
  if (on && bill_.alreadyHereLocked()) {
    scheduleRender();
    return;
  }
  bill_.alreadyHere = on;
  bill_.headerTouched = true;
  // Goods already here owe nothing, so the payment, its split and any split error go too. Both the
  // bill's text and the field are emptied, so they agree before the next render.
  if (on) {
    bill_.paid.clear();
    paid_->clear();
    bill_.split.reset();
    bill_.splitError.reset();
  } else if (bill_.totalOverride == 0) {
    // Only a stored 0 is dropped, since an empty override does not equal 0. A real total from the
    // paper bill, such as 10000, stays.
    bill_.totalOverride.reset();
  }
  scheduleRender();
}

void StockInScreen::receiveAll() {
  // Works on all the bill's lines at once. The change stays in bill_ until save() writes it.
  StockInBill::receive(bill_.lines);
  bill_.linesTouched = true;
  scheduleRender();
}

// The list is taken by value, so the lines to remove stay fixed while the question is open, even
// if the bill's own list changes.
QCoro::Task<> StockInScreen::removeGroup(QList<StockInLinePtr> lines) {
  QPointer<StockInScreen> self = this;
  if (bill_.saving) co_return;
  bool stored = false;
  // One stored line in the group is enough to ask. A group made only of lines not yet saved goes
  // at once.
  for (const auto& l : lines) stored = stored || l->stored;
  if (stored) {
    const bool ok = co_await confirmDialog(this, QString(), siText("siRemoveItemQ", "Remove this item from the bill?"),
                                           currentStrings()[Txt::deleteAction]);
    if (!self || !ok) co_return;
  }
  bill_.removeLines(lines);
  scheduleRender();
}

// ---- save ----------------------------------------------------------------------------------

QCoro::Task<> StockInScreen::save() {
  // The order matters: check the bill, ask every question, then write once. Nothing is written
  // before the last answer, so backing out of any question leaves the stored bill as it was.
  QPointer<StockInScreen> self = this;
  if (bill_.saving || bill_.lines.isEmpty() || !container_) co_return;
  // Guarded from the first step: a second tap during the questions starts nothing.
  bill_.saving = true;
  scheduleRender();
  // Each way out before the write must go through stop(), or the form would stay read-only with
  // its button disabled. It tests self, so it may also be called after an await.
  const auto stop = [self] {
    if (!self) return;
    self->bill_.saving = false;
    self->scheduleRender();
  };
  StockInLinePtr missing;
  switch (bill_.check(&missing)) {
    case StockInBill::Check::ok: break;
    case StockInBill::Check::needQty: {
      stop();
      // The scroll waits for the event loop, and the card is held by a guarded pointer because a
      // render in between may replace it.
      if (QWidget* anchor = cards_->cardOf(missing->product.id()))
        QTimer::singleShot(0, this, [this, a = QPointer<QWidget>(anchor)] {
          if (a) showGroup(a);
        });
      refuse(siText("siNeedQty", "Write how many"));
      co_return;
    }
    case StockInBill::Check::paidNoBill:
      stop();
      refuse(siText("siPaidNoBill", "You wrote a payment, but the items have no amount — write a rate first."));
      co_return;
    // Any other check result ends the save without a message.
    default: stop(); co_return;
  }
  if (!bill_.businessId()) {
    stop();
    co_return;
  }
  const QString actor = currentActorId();
  // Three states: empty, yes or no. Empty means either that the question was not needed or that it
  // was closed, which is why the cancel test sits inside the branch that asks.
  std::optional<bool> answer;
  if (bill_.asksPostStock()) {
    answer = co_await askPostStock(this);
    if (!self) co_return;
    if (!answer) {
      stop();
      co_return;
    }
  }
  // Also runs when nothing was asked; the answer passed on is then empty.
  if (bill_.editing()) bill_.resolveEditShelfAnswers(answer);
  if (bill_.rateChangeHitsSoldStock()) {
    const bool ok = co_await confirmDialog(this, siText("supRateSoldBody", ""), siText("supRateSoldTitle", "Some of this is already sold"),
                                           siText("supRateSoldYes", "Save anyway"));
    // A vanished screen and a "no" are handled apart: the first has nothing left to unlock, while
    // the second must release the form.
    if (!self) co_return;
    if (!ok) {
      stop();
      co_return;
    }
  }
  // The question reads billPayment() without a test, so removesPayment() may be true only when the
  // bill has a payment.
  if (bill_.removesPayment()) {
    const bool ok = co_await confirmDialog(
        this,
        siText("siPayRemoveBody", "The {r} paid with this bill goes to Trash and the account gets it back. The bill stays.")
            .replace(QStringLiteral("{r}"), formatPaisa(bill_.billPayment()->amountPaisa(), bill_.currency())),
        siText("siPayRemoveTitle", "Remove this payment?"), siText("siPayRemoveYes", "Remove payment"));
    if (!self) co_return;
    if (!ok) {
      stop();
      co_return;
    }
  }
  // Both counts are taken before the write, so the closing message speaks of what the user saved,
  // whatever write() does to the lines.
  const int count = int(bill_.lines.size());
  const int held = bill_.heldLines();
  QString error;
  // The permission decides whether the write may also touch the products. The error text goes only
  // to the debug log; the user reads a plain sentence instead.
  const StockInBill::Outcome outcome = bill_.write(actor, perm("edit_product"), &error);
  const Strings& s = currentStrings();
  switch (outcome) {
    case StockInBill::Outcome::saved: break;
    case StockInBill::Outcome::supplierGone: scheduleRender(); refuse(s[Txt::belongsToDeletedSupplier]); co_return;
    case StockInBill::Outcome::paymentRefused:
      scheduleRender();
      refuse(supplierPayRefusalText(s, bill_.payRefusal));
      co_return;
    case StockInBill::Outcome::cashMissing:
      scheduleRender();
      refuse(siText("entCashNotReady", "The cash account isn't on this device yet — sync once, then save again"));
      co_return;
    case StockInBill::Outcome::noAccess:
      scheduleRender();
      refuse(s[Txt::noAccessToThis]);
      co_return;
    case StockInBill::Outcome::failed:
      scheduleRender();
      qDebug().noquote() << QStringLiteral("stock-in save failed: ") + error;
      refuse(siText("moveFailed", "Could not save. Try once more."));
      co_return;
  }
  QString done = bill_.isReturn() ? siText("moveReturnDone", "Return saved - stock went back") : siText("moveInDone", "Stock added");
  // The parts are joined in order. Three purchase items with one held back give "Stock added", the
  // item count, and then the note that stock is not added yet.
  done += QStringLiteral(" · ") + itemsWord(count);
  if (held >= 1) done += QStringLiteral(" · ") + siText("siiStatusPendingNote", "Stock not added yet.");
  // The container and window are taken now because popPage() may destroy this screen. After it,
  // only these locals are used.
  ProviderContainer* c = container_;
  QWidget* window = this->window();
  showSnack(window, done);
  // The page on the stack is the parent that wraps this screen, or the screen itself when it has
  // none. The true value tells the opener that something was saved.
  if (NavStack* nav = NavStack::of(this)) nav->popPage(parentWidget() ? parentWidget() : this, QVariant(true));
  requestSync(*c, c);
}

}  // namespace qirvane
