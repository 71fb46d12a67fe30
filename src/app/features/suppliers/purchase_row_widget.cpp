// One item row of the purchase bill: its fields, product link, intake and received
// marks, and how it shows a row's state.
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

// ---- one item row ------------------------------------------------------------------------

PurchaseRowWidget::PurchaseRowWidget(SupplierPurchaseScreen* screen, std::shared_ptr<PurchaseEditorRow> row, QWidget* parent)
    : QFrame(parent), screen_(screen), row_(std::move(row)) {
  // The constructor builds every widget once, whatever the row's state, and leaves the translated
  // texts, colours, icons and visibility to refresh(). Until refresh() has run, the captions and
  // buttons are blank.
  setObjectName(QStringLiteral("purRow"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(12, 10, 8, 10);
  col->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  item_ = purField(this, QStringLiteral("purItem"), false);
  pick_ = new QToolButton(this);
  pick_->setObjectName(QStringLiteral("purPickProduct"));
  pick_->setAutoRaise(true);
  pick_->setCursor(Qt::PointingHandCursor);
  remove_ = new QToolButton(this);
  remove_->setObjectName(QStringLiteral("purRemoveRow"));
  remove_->setAutoRaise(true);
  remove_->setCursor(Qt::PointingHandCursor);
  top->addWidget(item_, 1);
  top->addWidget(pick_);
  top->addWidget(remove_);
  col->addLayout(top);
  auto* nums = new QHBoxLayout;
  nums->setSpacing(6);
  qty_ = purField(this, QStringLiteral("purQty"), true);
  unit_ = purField(this, QStringLiteral("purUnit"), false);
  rate_ = purField(this, QStringLiteral("purRate"), true);
  // Each number field keeps its name above it once something is typed in.
  for (const auto& [edit, stretch] : {std::pair<QLineEdit*, int>{qty_, 2}, {unit_, 2}, {rate_, 3}}) {
    auto* cell = new QVBoxLayout;
    cell->setSpacing(2);
    auto* caption = new QLabel(this);
    caption->setObjectName(edit->objectName() + QStringLiteral("Caption"));
    // Captions are kept in the order quantity, unit, rate. refresh() names them by position from a
    // list in that same order, so a field added or moved here has to be added or moved there too.
    captions_.append(caption);
    cell->addWidget(caption);
    cell->addWidget(edit);
    nums->addLayout(cell, stretch);
  }
  nums->addSpacing(40);
  col->addLayout(nums);
  // The fields are filled before textChanged is connected below. Filling them later would write
  // the same texts back into the row and ask the screen for a render while the row is still being
  // built.
  item_->setText(row_->name);
  qty_->setText(row_->qty);
  unit_->setText(row_->unit);
  rate_->setText(row_->rate);
  // Makes the slot for one field from a pointer to the row's member, so the four fields share one
  // body. The text goes into the shared row exactly as typed, untrimmed and unparsed; readers such
  // as refresh() do the trimming and number reading. The render it schedules is what brings the
  // intake line and the save offer up to date while typing.
  const auto edited = [this](QString PurchaseEditorRow::*field) {
    return [this, field](const QString& text) {
      (*row_).*field = text;
      if (screen_) screen_->scheduleRender();
    };
  };
  connect(item_, &QLineEdit::textChanged, this, edited(&PurchaseEditorRow::name));
  connect(qty_, &QLineEdit::textChanged, this, edited(&PurchaseEditorRow::qty));
  connect(unit_, &QLineEdit::textChanged, this, edited(&PurchaseEditorRow::unit));
  connect(rate_, &QLineEdit::textChanged, this, edited(&PurchaseEditorRow::rate));
  // The position is looked up at the moment of the click, because rows removed earlier in the list
  // shift the ones after them. A number captured here would then act on the wrong row. It gives -1
  // when there is no screen or the widget is not in the screen's list.
  const auto indexOfMe = [this] { return screen_ ? screen_->rowWidgets_.indexOf(this) : -1; };
  connect(pick_, &QToolButton::clicked, this, [this, indexOfMe] {
    if (screen_) screen_->pickProductFor(indexOfMe());
  });
  connect(remove_, &QToolButton::clicked, this, [this, indexOfMe] {
    if (screen_) screen_->removeRow(indexOfMe());
  });

  linkLine_ = new QWidget(this);
  auto* ll = new QHBoxLayout(linkLine_);
  ll->setContentsMargins(0, 0, 0, 0);
  ll->setSpacing(8);
  link_ = new QLabel(linkLine_);
  link_->setObjectName(QStringLiteral("purLinked"));
  link_->setWordWrap(true);
  unlink_ = purTextButton(linkLine_, QStringLiteral("purUnlink"));
  connect(unlink_, &QPushButton::clicked, this, [this, indexOfMe] {
    if (screen_) screen_->unlinkRow(indexOfMe());
  });
  ll->addWidget(link_, 1);
  ll->addWidget(unlink_);
  col->addWidget(linkLine_);
  intake_ = new QLabel(this);
  intake_->setObjectName(QStringLiteral("purIntake"));
  col->addWidget(intake_);
  saveProduct_ = purTextButton(this, QStringLiteral("purSaveToProducts"));
  connect(saveProduct_, &QPushButton::clicked, this, [this, indexOfMe] {
    if (screen_) screen_->offerSaveToProducts(indexOfMe());
  });
  col->addWidget(saveProduct_, 0, Qt::AlignLeft);

  held_ = new QWidget(this);
  auto* hl = new QHBoxLayout(held_);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->setSpacing(8);
  status_ = new QLabel(held_);
  status_->setObjectName(QStringLiteral("purStatusChip"));
  heldNote_ = new QLabel(held_);
  heldNote_->setObjectName(QStringLiteral("purHeldNote"));
  heldNote_->setWordWrap(true);
  mark_ = new QPushButton(held_);
  mark_->setCursor(Qt::PointingHandCursor);
  connect(mark_, &QPushButton::clicked, this, [this, indexOfMe] {
    if (screen_) screen_->flipRow(indexOfMe());
  });
  hl->addWidget(status_);
  hl->addWidget(heldNote_, 1);
  col->addWidget(held_);
  // The button is created under held_, but adding it to the outer column makes it a child of the
  // row itself. Hiding held_ therefore does not hide it, and refresh() has to set the visibility
  // of both.
  col->addWidget(mark_, 0, Qt::AlignLeft);
  receivedStrip_ = new QWidget(this);
  receivedStrip_->setObjectName(QStringLiteral("purReceivedStrip"));
  auto* rl = new QHBoxLayout(receivedStrip_);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(6);
  receivedIcon_ = new QLabel(receivedStrip_);
  receivedIcon_->setObjectName(QStringLiteral("purReceivedIcon"));
  received_ = new QLabel(receivedStrip_);
  received_->setObjectName(QStringLiteral("purReceived"));
  rl->addWidget(receivedIcon_);
  rl->addWidget(received_, 1);
  col->addWidget(receivedStrip_);
}

// Brings every widget in line with the row as it reads now, and can be called any number of times.
// The index is this row's current place in the list and goes into the mark button's object name;
// the statuses are used to word the chip of a held row.
void PurchaseRowWidget::refresh(const Strings& s, int index, const QList<StockInStatus>& statuses) {
  const SkyTokens& t = sky();
  // The selector names purRow, so the border and background stay on the frame and do not spread to
  // the labels and fields inside. Colours are set on each call, which lets a change of theme show
  // at the next refresh.
  setStyleSheet(QStringLiteral("QFrame#purRow { background: %1; border: 1px solid %2; border-radius: 12px; }").arg(t.card.name(), t.line.name()));
  item_->setPlaceholderText(s[Txt::item]);
  qty_->setPlaceholderText(s[Txt::nkQty]);
  unit_->setPlaceholderText(s[Txt::unit]);
  rate_->setPlaceholderText(s[Txt::rate]);
  const QString names[] = {s[Txt::nkQty], s[Txt::unit], s[Txt::rate]};
  for (int i = 0; i < captions_.size(); ++i) {
    captions_[i]->setText(names[i]);
    purInk(captions_[i], t.muted, 11.5, 600);
  }
  pick_->setIcon(purIcon(QStringLiteral("round/inventory_2"), t.primary));
  pick_->setToolTip(keyedText(s, "purPickProduct", "Choose from your products"));
  remove_->setIcon(purIcon(QStringLiteral("round/close"), t.muted));
  const PurchaseEditorRow& r = *row_;
  // Texts set from outside (a pick) show in the fields; typing is not disturbed.
  const auto sync = [](QLineEdit* e, const QString& v) {
    // Setting the text fires textChanged, which stores the same text in the row and schedules one
    // more render; the comparison ends that loop on the next pass. It also spares the cursor,
    // which setText would throw to the end of the field on every keystroke.
    if (e->text() != v) e->setText(v);
  };
  sync(item_, r.name);
  sync(qty_, r.qty);
  sync(unit_, r.unit);
  sync(rate_, r.rate);
  const bool linked = r.isLinked();
  linkLine_->setVisible(linked);
  if (linked) {
    QString text = keyedText(s, "purLinkedTo", "From your products");
    if (r.variantName && !r.variantName->isEmpty()) text += QStringLiteral(" \u00b7 ") + *r.variantName;
    link_->setText(text);
    purInk(link_, t.muted, 12.5);
    unlink_->setText(keyedText(s, "purUnlink", "Remove the link"));
    purInk(unlink_, t.primary, 12.5, 600);
  }
  // How many base units the row takes in, when its unit is a pack.
  QString intake;
  const auto q = purchaseEditorQty(r.qty);
  // A row can be linked while its product is not loaded, as the product row is read apart from the
  // item, so both are tested. A quantity that is not a number, or is zero or less, gives no intake
  // line.
  if (linked && r.product && q && *q > 0) {
    const QString unit = r.unit.trimmed();
    // A blank unit is passed as none. A factor of 1 means the typed unit already counts the same
    // as the product's own, and repeating the quantity would tell nothing.
    if (packFactor(*r.product, unit.isEmpty() ? std::nullopt : std::optional<QString>(unit)) != 1.0) {
      PurchaseLine line;
      line.productId = r.productId;
      line.qty = q;
      line.unit = unit;
      line.ratePaisa = paisaFromText(r.rate);
      // For a pack of 12, a quantity of 2 in "box" on a product counted in "pcs" reads "2 box = 24
      // pcs". The right side comes from baseIntakeOf rather than a multiplication here.
      intake = formatQty(*q) + QLatin1Char(' ') + unit + QStringLiteral(" = ") + formatQty(baseIntakeOf(*r.product, line).qty) + QLatin1Char(' ') +
               r.product->unit();
    }
  }
  intake_->setVisible(!intake.isEmpty());
  intake_->setText(intake);
  purInk(intake_, t.muted, 12.5, 600);
  // The offer is for a typed item only: not linked, not offered before, and with a name that is
  // more than spaces.
  saveProduct_->setVisible(!linked && !r.productOffered && !r.name.trimmed().isEmpty());
  saveProduct_->setText(keyedText(s, "purSaveToProducts", "Save to products?"));
  purInk(saveProduct_, t.primary, 12.5, 600);
  const bool held = r.isHeld();
  held_->setVisible(held);
  mark_->setVisible(held);
  // The held block and the received strip exclude each other. A flipped row shows the strip only
  // once isHeld() no longer holds for it.
  receivedStrip_->setVisible(!held && r.flipped);
  if (held) {
    const auto status = stockInStatusFor(statuses, r.statusKey);
    const QString label = stockInStatusLabelFor(s, r.statusKey, statuses);
    // The chip is left out for a status that counts as into stock, since it would contradict the
    // note beside it that stock is not added yet. A status key missing from the list still shows
    // its chip when a label is found for it.
    status_->setVisible(!(status && status->intoStock) && !label.isEmpty());
    status_->setText(label);
    purInk(status_, t.ink, 12, 600);
    status_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 9px; padding: 2px 8px; }").arg(t.line.name()));
    heldNote_->setText(keyedText(s, "siiStatusPendingNote", "Stock not added yet."));
    purInk(heldNote_, money().negative, 12.5, 600);
    // The name carries the row's current index, for example purMarkReceived-2 on the third row, so
    // it is set again on each refresh and follows the row when others are removed.
    mark_->setObjectName(QStringLiteral("purMarkReceived-%1").arg(index));
    mark_->setText(keyedText(s, "purMarkReceived", "Mark received \u2014 add to stock"));
    mark_->setIcon(purIcon(QStringLiteral("round/check"), money().positive));
  }
  if (r.flipped) {
    receivedIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/check_circle"), 18, money().positive, devicePixelRatioF()));
    received_->setText(keyedText(s, "siiStatusReceived", "Received"));
    purInk(received_, money().positive, 13, 700);
  }
}

}  // namespace qirvane
