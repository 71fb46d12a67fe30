// The purchase bill's drawing: the item rows, the paid part and the whole bill.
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
#include "core/repos/supplier_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/stock_in_line.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/suppliers/supplier_form_bits.h"
#include "features/common/people/supplier_providers.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"


namespace qirvane {

// ---- drawing ---------------------------------------------------------------------------

void SupplierPurchaseScreen::rebuildRows() {
  // A row's own signal may have led here, so the widgets are deleted once control is back in the
  // event loop. The list is cleared at once, so nothing reaches an old widget by its index.
  for (PurchaseRowWidget* w : rowWidgets_) w->deleteLater();
  rowWidgets_.clear();
  for (const auto& r : rows_) {
    // The widget is given the shared row itself, not a copy. Widgets are appended in the order of
    // rows_, so widget i belongs to row i; renderItems relies on that.
    auto* w = new PurchaseRowWidget(this, r, rowsLayout_->parentWidget());
    rowsLayout_->addWidget(w);
    rowWidgets_.append(w);
  }
  rowsDirty_ = false;
}

void SupplierPurchaseScreen::renderItems(const Strings& s) {
  const SkyTokens& t = sky();
  // Without the right to see supplier rates the whole items part is hidden. A pending rowsDirty_
  // stays set, so the rows are built by the first render after the right is given.
  const bool show = seesRates();
  items_->setVisible(show);
  if (!show) return;
  openItems_->setVisible(!itemised_);
  openItems_->setText(s[Txt::addItems] + QStringLiteral(" (") + s[Txt::optional].toLower() + QLatin1Char(')'));
  openItems_->setIcon(purIcon(QStringLiteral("round/playlist_add"), t.primary));
  itemsHeading_->setVisible(itemised_);
  addItems_->setVisible(itemised_);
  itemsHeading_->setText(s[Txt::itemsRates]);
  purInk(itemsHeading_, t.ink, 15, 700);
  addItems_->setText(s[Txt::addItems]);
  addItems_->setIcon(purIcon(QStringLiteral("round/add"), t.primary));
  purInk(addItems_, t.primary, 13.5, 600);
  // Widgets are rebuilt only when the list of rows changed; flipping or editing a row just
  // refreshes them. This has to come before the loop: after removeRow the old widgets outnumber
  // rows_, and rows_[i] would run past its end.
  if (rowsDirty_) rebuildRows();
  int held = 0;
  for (int i = 0; i < rowWidgets_.size(); ++i) {
    rowWidgets_[i]->setVisible(itemised_);
    rowWidgets_[i]->refresh(s, i, statuses_);
    if (rows_[i]->isHeld()) ++held;
  }
  // With a single held row the button stays hidden; it appears from the second one on.
  receiveAll_->setVisible(itemised_ && held >= 2);
  receiveAll_->setText(keyedText(s, "purReceiveAll", "All received \u2014 add the stock"));
  receiveAll_->setIcon(purIcon(QStringLiteral("round/done_all"), money().positive));
  QList<PurchaseEditorRow> rows;
  for (const auto& r : rows_) rows.append(*r);
  const qint64 sum = purchaseEditorLinesSum(rows);
  const qint64 amount = paisaFromText(amount_->text());
  // A mismatch is only pointed out here; the check in saveTask is not given the lines' sum. Lines
  // of 1,200 against an amount of 1,000 show the note, while a zero on either side shows nothing,
  // so a half-filled bill is not marked.
  const bool differ = itemised_ && sum > 0 && amount > 0 && sum != amount;
  itemsNote_->setVisible(differ);
  if (differ) {
    const QString cur = currency();
    itemsNote_->setText(fill(s[Txt::itemsAddUpXOfY], {{QStringLiteral("{x}"), formatPaisa(sum, cur)}, {QStringLiteral("{y}"), formatPaisa(amount, cur)}}));
    purInk(itemsNote_, t.warn, 13, 600);
  }
}

void SupplierPurchaseScreen::renderPaid(const Strings& s) {
  const SkyTokens& t = sky();
  // The form can edit one payment at most. With two or more the paid part gives way to a note, and
  // saveTask leaves those payments alone.
  const bool many = !returnMode_ && born_.size() >= 2;
  manyNote_->setVisible(many);
  manyNote_->setText(QStringLiteral("\u24d8 ") + keyedText(s, "siPayManyNote", "This bill has more than one payment. Open the bill to change them."));
  purInk(manyNote_, t.muted, 13);
  // Hiding the section does not reset paidNow_ or split_, so a loaded payment still reaches
  // saveTask as it was.
  const bool show = !returnMode_ && !many && mayPay();
  paidSection_->setVisible(show);
  if (!show) return;
  paidSwitch_->setText(s[Txt::paidSomethingNow]);
  purInk(paidSwitch_, t.ink, 14, 600);
  paid_->setVisible(paidNow_);
  paid_->setPlaceholderText(s[Txt::colAmount]);
  supplierFieldMark(paid_, QStringLiteral("outlined/payments"));
  const qint64 b = paisaFromText(paid_->text());
  // The accounts card needs a positive total to split, so ticking the switch alone shows just the
  // amount field.
  const bool card = paidNow_ && b > 0;
  cardHolder_->setVisible(card);
  const auto biz = businessId();
  if (!card || !biz) return;
  PaymentSplitCardInputs in;
  in.businessId = *biz;
  fillPaymentInputsFrom(*container_, in);
  in.currency = currency();
  in.title = s[Txt::paidFrom];
  in.totalPaisa = b;
  in.value = split_;
  // The card's callbacks may run at any later time, so they hold a guarded pointer and check it on
  // each call.
  QPointer<SupplierPurchaseScreen> self(this);
  in.onChanged = [self](const PaymentSplit& split) {
    if (self) self->setSplit(split);
  };
  in.enabled = !busy_;
  in.paymentDefault = PaymentDefault::cash;
  in.errorText = splitError_;
  // The paid field is the one source of the total: the callback changes its text, and the next
  // render hands the new total back to the card.
  in.onRaiseTotal = [self](qint64 paisa) {
    if (!self) return;
    self->paid_->setText(rupeesFromPaisa(paisa));
    self->scheduleRender();
  };
  in.picker = walletAccountPicker(*container_);
  // The card is made once and then only fed new inputs, so a render does not replace the widget
  // the user is working in.
  if (!card_) {
    card_ = new PaymentSplitCard(in, cardHolder_);
    card_->setObjectName(QStringLiteral("purSplit"));
    cardHolder_->layout()->addWidget(card_);
  } else {
    card_->setInputs(in);
  }
}

void SupplierPurchaseScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  bar_->retheme();
  const bool ok = allowed();
  spinner_->setVisible(ok && !loaded_);
  scroll_->setVisible(ok && loaded_);
  // The host is no member, so it is found by the object name given in the constructor. The result
  // is used without a null check: both names must stay the same.
  findChild<QWidget*>(QStringLiteral("purSaveHost"))->setVisible(ok && loaded_);
  if (!ok) {
    bar_->setTitle(title());
    lock_.show(s[Txt::noAccessToThis]);
    return;
  }
  lock_.hide();
  // title() depends on returnMode_, which is known only after load(), so the bar stays blank until
  // then.
  if (!loaded_) {
    bar_->setTitle(QString());
    return;
  }
  bar_->setTitle(title());
  const QColor ink = returnMode_ ? money().positive : money().negative;
  const QString cur = currency();
  amount_->setCurrency(cur);
  amount_->setColor(ink);
  amountErrorLabel_->setVisible(amountError_.has_value());
  amountErrorLabel_->setText(amountError());
  purInk(amountErrorLabel_, money().negative, 12.5, 600);
  const QString name = supplierName_.value_or(QString()).trimmed();
  // No value means no supplier was chosen; an empty name means one was chosen but its name was not
  // found.
  supplierRow_->setSupplier(supplierId_ ? std::optional<QString>(name) : std::nullopt);
  // During a save the row gets an empty handler, so the supplier cannot change under the running
  // task.
  supplierRow_->setOnTap(busy_ ? std::function<void()>() : [this] { pickSupplier(); });
  dateTile_->setDate(date_);
  billNo_->setPlaceholderText(s[Txt::billInvoiceNo]);
  note_->setPlaceholderText(s[Txt::note]);
  supplierFieldMark(billNo_, QStringLiteral("outlined/receipt"));
  supplierFieldMark(note_, QStringLiteral("outlined/edit_note"));
  photoRow_->setValues(keyedText(s, "purBillPhoto", "Bill photo"), keyedText(s, "movePhotoAdded", "Photo added"), photo_, !busy_);
  renderItems(s);
  renderPaid(s);
  saveButton_->setFill(ink);
  saveButton_->setBusy(busy_);
  saveButton_->setEnabled(!busy_);
}

}  // namespace qirvane
