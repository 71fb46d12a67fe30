// The stock-in bill's rendering: the header, the item groups and the totals.
#include "features/stock/stock_in_screen.h"

#include "features/common/kit/stored_image.h"
#include "features/stock/stock_in_screen_parts.h"

#include <cmath>
#include <QPropertyAnimation>
#include <QAction>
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
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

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
#include "core/util/animation_speed.h"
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
#include "features/common/stock/item_pick_doors.h"
#include "features/stock/stock_in_bill_cards.h"
#include "features/stock/stock_in_item_screen.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/money_screen_kit.h"


namespace qirvane {

// ---- render --------------------------------------------------------------------------------

void StockInScreen::render() {
  // Without a container there are no providers to read hooks from, so nothing is drawn at all.
  if (!container_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const auto biz = bill_.businessId();
  bar_->setTitle(pageTitle());
  bar_->retheme();
  // The page is locked without a business or the stock right, for a return without
  // "supplier_returns", and for a loaded bill that has a supplier unless the user has both the
  // supplier right and "record_purchase". A loaded bill with no supplier skips that last test, so
  // stock staff can still open it.
  const bool locked = !biz || !stockRight() || (bill_.isReturn() && !perm("supplier_returns")) ||
                      (bill_.loaded && bill_.loadedHasSupplier && !(supplierRight() && perm("record_purchase")));
  // Locked is tested before loading, so a user without access sees the lock at once. A bill being
  // edited stays on the loading view until its data is in; a new bill goes straight to the form.
  if (locked) view_ = View::locked;
  else if (bill_.editing() && !bill_.loaded) view_ = View::loading;
  else view_ = View::bill;
  // The start-up work runs once for the life of the screen. A locked page does not use up the
  // flag, so if the rights arrive later, the first unlocked render still starts it.
  if (!locked && !booted_) {
    booted_ = true;
    // After the first frame of the bill page.
    QTimer::singleShot(0, this, [this] { spawn(boot(this), this, QStringLiteral("stock-in start")); });
  }
  lock_->setVisible(view_ == View::locked);
  loading_->setVisible(view_ == View::loading);
  scroll_->setVisible(view_ == View::bill);
  // The save button sits two levels inside its bar, so the grandparent is hidden to take the whole
  // bar away. Moving the button in the widget tree means changing this line too.
  save_->parentWidget()->parentWidget()->setVisible(view_ == View::bill);
  sub_->setVisible(view_ == View::bill);
  lockText_->setText(s[Txt::noAccessToThis]);
  if (auto* icon = lock_->findChild<QLabel*>(QStringLiteral("siLockIcon")))
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 40, t.muted, devicePixelRatioF()));
  siTint(lockText_, t.muted);
  // Everything below belongs to the bill view. In the other two views the hidden widgets keep
  // their last text until the bill is shown again.
  if (view_ != View::bill) return;

  const bool supplierOk = supplierRight();
  const QString supplierWord = bill_.supplierName.value_or(siText("siBazaarShort", "Bazaar"));
  // The supplier part is added only for users with the supplier right; others read just the item
  // count.
  sub_->setText(itemsWord(int(bill_.lines.size())) + (supplierOk ? QStringLiteral(" · ") + supplierWord : QString()));
  siTint(sub_, t.muted);
  siRestyle(column_->findChild<QFrame*>(QStringLiteral("siHeader")), siCardStyle(QStringLiteral("siHeader"), t.line));

  const StockInHooks& hooks = container_->read(stockInHooksProvider);
  // The row needs both the right to see suppliers and a picker behind the hook; without the hook a
  // tap could do nothing.
  supplierRow_->setVisible(supplierOk && bool(hooks.pickSupplier));
  // A truck and the supplier's name, or the shop front and the bazaar words, muted.
  const bool bazaar = !bill_.supplierName || bill_.supplierName->trimmed().isEmpty();
  // A name made only of spaces counts as no supplier here, so the row never shows an empty label.
  supplierRow_->setText(bazaar ? siText("moveBazaar", "From the bazaar — no supplier") : *bill_.supplierName);
  supplierRow_->setIcon(QIcon(IconRegistry::pixmap(bazaar ? QStringLiteral("outlined/storefront") : QStringLiteral("outlined/local_shipping"),
                                                   20, bazaar ? t.muted : t.ink, devicePixelRatioF())));
  {
    QPalette sp = supplierRow_->palette();
    sp.setColor(QPalette::ButtonText, bazaar ? t.muted : t.ink);
    supplierRow_->setPalette(sp);
  }
  if (auto* chevron = supplierRow_->findChild<QLabel*>(QStringLiteral("siSupplierChevron")))
    chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, t.muted, devicePixelRatioF()));
  supplierRow_->setEnabled(!bill_.saving);
  // Only the calendar day is compared, so a bill from earlier the same day still reads as today.
  dateBox_->setText(bill_.date.date() == now().date() ? s[Txt::recToday] : formatDate(bill_.date));
  dateBox_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/today"), 18, t.ink, devicePixelRatioF())));
  siTint(column_->findChild<QLabel*>(QStringLiteral("siBillNoCaption")), t.muted);
  dateBox_->setEnabled(!bill_.saving);
  photoCell_->setVisible(bool(hooks.pickPhoto));
  photoBox_->setText(bill_.photo ? siText("movePhotoAdded", "Photo added") : siText("purBillPhoto", "Bill photo"));
  // render() runs for many small changes, so the thumbnail is rebuilt only when the photo differs
  // from the one last shown. When the photo is removed, the old thumbnail goes and no new one is
  // made.
  if (bill_.photo != photoShown_) {
    photoShown_ = bill_.photo;
    if (photoThumb_) photoThumb_->deleteLater();
    // deleteLater() frees the old thumbnail only once control is back in the event loop, so the
    // pointer is cleared now to keep later code from using a dying widget.
    photoThumb_ = nullptr;
    if (bill_.photo && container_) {
      auto* thumb = new UploadableImage(*container_, *bill_.photo, ImageFit::cover, true, photoCell_);
      thumb->setObjectName(QStringLiteral("siPhotoThumb"));
      thumb->setFixedSize(36, 36);
      photoThumbSlot_->addWidget(thumb);
      photoThumb_ = thumb;
    }
  }
  photoClear_->setVisible(bool(bill_.photo));
  photoClear_->setEnabled(!bill_.saving);
  photoClear_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
  // The icon remembers the colour it was drawn with in its "tone" property, so the pixmap is made
  // again only when the muted colour changes, as on a theme switch.
  for (QAction* icon : billNo_->actions())
    if (icon->objectName() == u"siBillNoIcon" && icon->property("tone").value<QColor>() != t.muted) {
      icon->setProperty("tone", t.muted);
      icon->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/receipt_long"), 18, t.muted, devicePixelRatioF())));
    }
  // Text is written back only when it differs. QLineEdit::setText() moves the cursor to the end,
  // so setting the same text on each render would disturb someone typing in the middle of the
  // number.
  if (billNo_->text() != bill_.billNo) billNo_->setText(bill_.billNo);
  billNo_->setReadOnly(bill_.saving);

  // A return starts from its supplier: until one is chosen, the whole items section gives way to a
  // prompt. The test reads supplierChosen, the flag pickSupplier() sets, and not the supplier's id
  // or name.
  const bool supplierFirst = bill_.isReturn() && !bill_.supplierChosen;
  pickFirst_->setVisible(supplierFirst);
  pickFirst_->setText(siText("siReturnPickFirst", "Choose the supplier first"));
  itemsSection_->setVisible(!supplierFirst);
  itemsLabel_->setText(siText("siItems", "Items"));
  siTint(itemsLabel_, t.muted);
  // The shortcut appears from two waiting lines upwards; with one line waiting, the button is not
  // offered. Returns never show it.
  receiveAll_->setVisible(!bill_.isReturn() && bill_.waitingLines() > 1);
  receiveAll_->setText(siText("purReceiveAll", "All received — add the stock"));
  empty_->setVisible(bill_.lines.isEmpty());
  empty_->setText(siText("siItemsNone", "No items yet — add or scan."));
  siTint(empty_, t.muted);
  // The cards are synced before the totals are drawn, both from the same bill_ state.
  buildGroups();

  // The item doors: with a third "New item" door the two others take their short
  // words; a user who may not add products reads "Add item" and "Scan items".
  const bool canAdd = perm("add_product");
  // The "New item" door needs three things together: the right to add products, a purchase and not
  // a return, and a hook that can create the product.
  const bool withNew = canAdd && !bill_.isReturn() && bool(hooks.newProduct);
  // The labels are filled in only for users without "add_product"; otherwise the look keeps its
  // own default words.
  ItemPickDoorsLook doors;
  if (!canAdd) {
    doors.addLabel = siText("siAddItem", "Add item");
    doors.scanLabel = siText("siScanItems", "Scan items");
  }
  doors.scanShown = bool(hooks.scanItems);
  doors.withNew = withNew;
  doors.enabled = !bill_.saving;
  doors_->present(doors);
  note_->setReadOnly(bill_.saving);
  // The sheet is compared first because setting a style sheet makes Qt polish the widget and its
  // children again, which is wasted work when the colours are unchanged.
  if (const QString box = QStringLiteral("#siNoteBox{background:%1;border:1px solid %2;border-radius:12px;}").arg(t.card.name(), t.line.name());
      noteBox_->styleSheet() != box)
    noteBox_->setStyleSheet(box);
  noteIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/note_alt"), 20, t.muted, devicePixelRatioF()));
  siTint(noteLabel_, t.muted);
  renderTotals();
}

// Scrolls so that the card's top lands 30% of the spare height below the top of the view. With a
// card top at 1000, a view 600 high and a card 200 high, the spare height is 400, the offset 120
// and the target 880. save() uses this to bring up a line that lacks its quantity.
void StockInScreen::showGroup(QWidget* anchor) {
  QWidget* content = scroll_->widget();
  // mapTo() needs a real ancestor, so an anchor that is null or no longer inside the scrolled
  // content is ignored.
  if (!anchor || !content || !content->isAncestorOf(anchor)) return;
  QScrollBar* bar = scroll_->verticalScrollBar();
  const int top = anchor->mapTo(content, QPoint(0, 0)).y();
  const int room = scroll_->viewport()->height() - anchor->height();
  // The clamp covers cards near either end: a target above the first position or past the last one
  // becomes the nearest the bar can reach.
  const int target = std::clamp(top - int(std::lround(0.3 * room)), bar->minimum(), bar->maximum());
  if (target == bar->value()) return;
  // The animation is a child of the bar it moves, so it cannot outlive it.
  auto* move = new QPropertyAnimation(bar, "value", bar);
  move->setDuration(250);
  move->setEasingCurve(QEasingCurve::InOutCubic);
  move->setStartValue(bar->value());
  move->setEndValue(target);
  AnimationSpeed::start(move, true);
}

// The full list of cards is worked out from the bill each time and handed to cards_, so callers
// change bill_ and never touch single cards.
void StockInScreen::buildGroups() { cards_->sync(stockInCards(bill_, net_, statuses_, currentStrings())); }

void StockInScreen::renderTotals() {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const QString currency = bill_.currency();
  const bool ret = bill_.isReturn();
  // Goods already in the shop show what the lines add up to, as information, while the amount to
  // save is 0. With lines of 5000 paisa the total still shows 5000, but the button reads "Save the
  // stock" with no figure.
  const qint64 shown = bill_.alreadyHere ? bill_.linesSum() : bill_.totalPaisa();
  const qint64 saveAmount = bill_.alreadyHere ? 0 : shown;
  // A return brings money in and a purchase takes it out. The same colour paints the total and the
  // save button.
  const QColor moneyColour = ret ? money().positive : money().negative;
  const bool hasLines = !bill_.lines.isEmpty();
  totals_->setVisible(hasLines);
  siRestyle(totals_, siCardStyle(QStringLiteral("siTotalCard"), t.line));
  count_->setText(itemsWord(int(bill_.lines.size())));
  siTint(count_, t.muted);
  fromBill_->setVisible(bill_.totalOverride.has_value());
  fromBill_->setText(siText("siFromBill", "From your paper bill"));
  siTint(fromBill_, t.accent);
  totalCaption_->setText(siText("siTotal", "Total"));
  siTint(totalCaption_, t.muted);
  total_->setText(formatPaisa(shown, currency));
  siTint(total_, bill_.alreadyHere ? t.muted : moneyColour);
  alreadyNote_->setVisible(bill_.alreadyHere);
  alreadyNote_->setText(siText("siAlreadyNote", "Nobody is owed for this — only the stock is added. The rate is still saved as your buying cost."));
  siTint(alreadyNote_, t.accent);
  // The warning needs a total typed from the paper bill that differs from the lines. With 9500
  // paisa of lines and a bill of 10000, {a} shows the 9500 and {b} the 10000. Goods already here
  // owe nothing, so no comparison is made.
  mismatch_->setVisible(bill_.totalOverride && shown != bill_.linesSum() && !bill_.alreadyHere);
  mismatch_->setText(siText("siMismatch", "Items add up to {a} — the bill says {b}")
                         .replace(QStringLiteral("{a}"), formatPaisa(bill_.linesSum(), currency))
                         .replace(QStringLiteral("{b}"), formatPaisa(shown, currency)));
  siTint(mismatch_, t.warn);
  already_->setVisible(!ret && hasLines && !bill_.alreadyHereLocked());
  already_->setChecked(bill_.alreadyHere);
  already_->setText(siText("siAlready", "Already in my shop"));
  // isVisibleTo() asks whether the box would show once totals_ does. Plain isVisible() is false
  // while any ancestor is hidden, so the caption would be lost on a render made before the page
  // appears.
  alreadySub_->setVisible(already_->isVisibleTo(totals_));
  alreadySub_->setText(siText("siAlreadySub", "No money is counted"));
  siTint(alreadySub_, t.muted);

  const bool mayPay = perm("pay_suppliers");
  // The single paid field can stand for one payment only. A bill with two or more shows a note in
  // its place, and payArea_ and payMany_ are never shown together.
  const bool many = bill_.editing() && bill_.billPayments.size() >= 2;
  payArea_->setVisible(mayPay && !bill_.alreadyHere && !many);
  payMany_->setVisible(mayPay && !bill_.alreadyHere && many);
  payMany_->setText(siText("siPayManyNote", "This bill has more than one payment. Open the bill to change them."));
  siTint(payMany_, t.muted);
  paidLabel_->setText(ret ? siText("siRefundNow", "Refund received now")
                          : bill_.editing() ? siText("siPaidEditLabel", "Paid with this bill (optional)")
                                            : siText("siPaidLabel", "How much did you pay now? (optional)"));
  siTint(paidLabel_, t.muted);
  // As with the bill number, equal text is left alone so the cursor stays put while the user
  // types.
  if (paid_->text() != bill_.paid) paid_->setText(bill_.paid);
  paid_->setReadOnly(bill_.saving);
  // The currency sign is found by formatting zero and dropping digits, commas and dots, so a
  // result like "Rs 0" leaves "Rs".
  const QString symbolText = formatPaisa(0, currency).remove(QRegularExpression(QStringLiteral("[0-9.,]"))).trimmed();
  paid_->setPlaceholderText(QStringLiteral("0"));
  if (auto* symbol = paid_->findChild<QLabel*>(QStringLiteral("siPaidSymbol"))) {
    symbol->setText(symbolText + QStringLiteral("  "));
    // The label must take its new size first: the centring uses its height, and the text margin
    // uses its width to keep the typed amount clear of the sign.
    symbol->adjustSize();
    symbol->move(6, std::max(0, (paid_->height() - symbol->height()) / 2));
    paid_->setTextMargins(symbol->width(), 0, 0, 0);
  }
  refundHint_->setVisible(ret);
  refundHint_->setText(siText("siRefundZeroHint", "Empty = nothing received yet — add it later from the bill"));
  siTint(refundHint_, t.muted);
  editHelp_->setVisible(bill_.billPayment().has_value());
  editHelp_->setText(siText("siPaidEditHelp", "Change it, or leave it empty to remove the payment."));
  siTint(editHelp_, t.muted);
  payFull_->setVisible(shown > 0 && !ret);
  payFull_->setText(siText("siPayFull", "Pay full {r}").replace(QStringLiteral("{r}"), formatPaisa(shown, currency)));
  payFull_->setEnabled(!bill_.saving);

  const qint64 paidNow = bill_.paidPaisa();
  // The account card appears only once some amount is written, and it follows the pay area, so it
  // also goes away for goods already here.
  splitCard_->setVisible(paidNow > 0 && payArea_->isVisibleTo(totals_));
  if (paidNow > 0 && bill_.businessId()) {
    PaymentSplitCardInputs in;
    in.businessId = *bill_.businessId();
    in.title = ret ? s[Txt::moneyReceivedIn] : s[Txt::paidFrom];
    in.totalPaisa = paidNow;
    // With no split chosen yet, the card starts from one leg with no account and amount 0.
    in.value = bill_.split.value_or(PaymentSplit{{PaymentLeg{std::nullopt, 0}}});
    in.enabled = !bill_.saving;
    in.allowSplit = true;
    in.paymentDefault = PaymentDefault::cash;
    in.errorText = bill_.splitError;
    // The card keeps these callbacks, so they hold a guarded pointer and do nothing once the
    // screen is gone.
    QPointer<StockInScreen> self = this;
    in.onChanged = [self](const PaymentSplit& split) {
      if (!self) return;
      self->bill_.split = split;
      // Any change to the split drops the old error, since it spoke of the earlier choice.
      self->bill_.splitError.reset();
      self->touchHeader();
    };
    in.onRaiseTotal = [self](qint64 total) {
      if (!self) return;
      // The raised total is stored as the paid text, and the comparison with paid_ above carries
      // it into the field on the next render.
      self->bill_.paid = rupeesFromPaisa(total);
      self->touchHeader();
    };
    fillPaymentInputsFrom(*container_, in);
    splitCard_->setInputs(in);
  }
  QString owed;
  // Needs both amounts to be at least 1 and different, so an unpaid or fully paid bill shows no
  // line. For a purchase of 10000 paisa, paying 4000 reads as 6000 still owed and paying 12000 as
  // a 2000 advance; a return has its own two texts.
  if (shown >= 1 && paidNow >= 1 && shown != paidNow) {
    const qint64 diff = std::abs(shown - paidNow);
    const char* key = ret ? (paidNow < shown ? "siRetStillGet" : "siRetExtra") : (paidNow < shown ? "siStillOwed" : "siAdvance");
    const char* fallback = ret ? (paidNow < shown ? "You will still get {r} back" : "The extra {r} adds to what you pay him")
                               : (paidNow < shown ? "{r} will still be owed" : "This becomes {r} advance");
    owed = siText(key, fallback).replace(QStringLiteral("{r}"), formatPaisa(diff, currency));
  }
  owed_->setVisible(!owed.isEmpty());
  owed_->setText(owed);
  siTint(owed_, t.muted);

  // A return's button never carries an amount. A purchase shows one only when there is something
  // to count.
  save_->setText(ret ? siText("siReturnSave", "Save return")
                 : saveAmount < 1 ? siText("siSavePlain", "Save the stock")
                                  : siText("siSave", "Save — {r}").replace(QStringLiteral("{r}"), formatPaisa(saveAmount, currency)));
  save_->setEnabled(!bill_.saving && hasLines);
  QPalette p = save_->palette();
  p.setColor(QPalette::Button, moneyColour);
  save_->setPalette(p);
}

}  // namespace qirvane
