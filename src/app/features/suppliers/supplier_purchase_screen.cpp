#include "features/suppliers/supplier_purchase_screen.h"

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
#include "features/common/date_pick.h"
#include "features/common/form_aids.h"
#include "features/common/snack_bar.h"
#include "features/common/stock_in_line.h"
#include "features/stock/stock_in_picker.h"
#include "features/stock/stock_in_screen.h"
#include "features/common/stock_supplier_picker.h"
#include "features/suppliers/supplier_form_bits.h"
#include "features/common/supplier_providers.h"
#include "features/common/account_picker_sheet.h"
#include "features/common/payment_split_card.h"
#include "features/common/wallet_controls.h"
#include "features/common/money_screen_kit.h"
#include "features/common/wallet_screen_logic.h"

namespace qirvane {

namespace {

void purInk(QWidget* l, const QColor& c, qreal px, int weight = 500) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::ButtonText, c);
  l->setPalette(p);
  l->setFont(walletFont(px, weight));
}

std::optional<QString> purTrimmed(const QString& t) {
  const QString v = t.trimmed();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

QLineEdit* purField(QWidget* parent, const QString& name, bool decimal) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMinimumHeight(40);
  e->setMinimumWidth(0);
  if (decimal) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), e));
  return e;
}

QPushButton* purTextButton(QWidget* parent, const QString& name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setProperty("qirvaneButton", QStringLiteral("text"));
  return b;
}

QIcon purIcon(const QString& name, const QColor& c) { return QIcon(IconRegistry::pixmap(name, 20, c, 2.0)); }

// Runs an action when the watched widget is clicked.

QString purText(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }

}  // namespace

// ---- one item row ------------------------------------------------------------------------

PurchaseRowWidget::PurchaseRowWidget(SupplierPurchaseScreen* screen, std::shared_ptr<PurchaseEditorRow> row, QWidget* parent)
    : QFrame(parent), screen_(screen), row_(std::move(row)) {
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
    captions_.append(caption);
    cell->addWidget(caption);
    cell->addWidget(edit);
    nums->addLayout(cell, stretch);
  }
  nums->addSpacing(40);
  col->addLayout(nums);
  item_->setText(row_->name);
  qty_->setText(row_->qty);
  unit_->setText(row_->unit);
  rate_->setText(row_->rate);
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
  col->addWidget(mark_, 0, Qt::AlignLeft);
  received_ = new QLabel(this);
  received_->setObjectName(QStringLiteral("purReceived"));
  col->addWidget(received_);
}

void PurchaseRowWidget::refresh(const Strings& s, int index, const QList<StockInStatus>& statuses) {
  const SkyTokens& t = sky();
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
  if (linked && r.product && q && *q > 0) {
    const QString unit = r.unit.trimmed();
    if (packFactor(*r.product, unit.isEmpty() ? std::nullopt : std::optional<QString>(unit)) != 1.0) {
      PurchaseLine line;
      line.productId = r.productId;
      line.qty = q;
      line.unit = unit;
      line.ratePaisa = paisaFromText(r.rate);
      intake = formatQty(*q) + QLatin1Char(' ') + unit + QStringLiteral(" = ") + formatQty(baseIntakeOf(*r.product, line).qty) + QLatin1Char(' ') +
               r.product->unit();
    }
  }
  intake_->setVisible(!intake.isEmpty());
  intake_->setText(intake);
  purInk(intake_, t.muted, 12.5, 600);
  saveProduct_->setVisible(!linked && !r.productOffered && !r.name.trimmed().isEmpty());
  saveProduct_->setText(keyedText(s, "purSaveToProducts", "Save to products?"));
  purInk(saveProduct_, t.primary, 12.5, 600);
  const bool held = r.isHeld();
  held_->setVisible(held);
  mark_->setVisible(held);
  received_->setVisible(!held && r.flipped);
  if (held) {
    const auto status = stockInStatusFor(statuses, r.statusKey);
    const QString label = stockInStatusLabelFor(s, r.statusKey, statuses);
    status_->setVisible(!(status && status->intoStock) && !label.isEmpty());
    status_->setText(label);
    purInk(status_, t.ink, 12, 600);
    status_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 9px; padding: 2px 8px; }").arg(t.line.name()));
    heldNote_->setText(keyedText(s, "siiStatusPendingNote", "Stock not added yet."));
    purInk(heldNote_, money().negative, 12.5, 600);
    mark_->setObjectName(QStringLiteral("purMarkReceived-%1").arg(index));
    mark_->setText(keyedText(s, "purMarkReceived", "Mark received \u2014 add to stock"));
    mark_->setIcon(purIcon(QStringLiteral("round/check"), money().positive));
  }
  if (r.flipped) {
    received_->setText(QStringLiteral("\u2714 ") + keyedText(s, "siiStatusReceived", "Received"));
    purInk(received_, money().positive, 13, 700);
  }
}

// ---- the screen ------------------------------------------------------------------------

SupplierPurchaseScreen::SupplierPurchaseScreen(ProviderContainer& container, SupplierPurchaseArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("SupplierPurchaseScreen"));
  supplierId_ = args_.supplierId;
  date_ = Clock::current().now().toLocalTime();
  split_.legs = {PaymentLeg{}};
  paintCanvas(this);
  bar_ = new WalletAppBar(this);

  body_ = new QWidget;
  body_->setMaximumWidth(620);
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(10);
  amount_ = new WalletAmountField([this] {
    amountError_.reset();
    scheduleRender();
  }, body_);
  amount_->setObjectName(QStringLiteral("purAmount"));
  bl->addWidget(amount_);
  amountErrorLabel_ = new QLabel(body_);
  amountErrorLabel_->setObjectName(QStringLiteral("purAmountError"));
  bl->addWidget(amountErrorLabel_);
  supplierRow_ = new SupplierPickRow(body_);
  supplierRow_->setObjectName(QStringLiteral("purSupplier"));
  bl->addWidget(supplierRow_);
  dateTile_ = new WalletDateTile(
      [this] {
        spawn([](QPointer<SupplierPurchaseScreen> self) -> QCoro::Task<> {
          const QDate today = Clock::current().now().toLocalTime().date();
          auto picking = pickDate(self, self->date_.date(), QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1));
          const std::optional<QDate> d = co_await picking;
          if (!self || !d) co_return;
          self->setDate(QDateTime(*d, self->date_.time()));
        }(this), this, QStringLiteral("purchase date"));
      },
      body_);
  dateTile_->setObjectName(QStringLiteral("purDate"));
  bl->addWidget(dateTile_);
  billNo_ = purField(body_, QStringLiteral("purBillNo"), false);
  note_ = purField(body_, QStringLiteral("purNote"), false);
  billNo_->setMinimumHeight(44);
  note_->setMinimumHeight(44);
  connect(note_, &QLineEdit::textChanged, this, [this] { scheduleRender(); });
  bl->addWidget(billNo_);
  bl->addWidget(note_);
  photoRow_ = new SupplierPhotoRow(container, QStringLiteral("pur"), body_);
  photoRow_->onPick([this] { pickPhoto(); });
  photoRow_->onClear([this] {
    if (!busy_) setPhoto(std::nullopt);
  });
  bl->addWidget(photoRow_);

  items_ = new QWidget(body_);
  auto* il = new QVBoxLayout(items_);
  il->setContentsMargins(0, 4, 0, 4);
  il->setSpacing(8);
  openItems_ = new QPushButton(items_);
  openItems_->setObjectName(QStringLiteral("purOpenItems"));
  openItems_->setMinimumHeight(44);
  openItems_->setCursor(Qt::PointingHandCursor);
  connect(openItems_, &QPushButton::clicked, this, &SupplierPurchaseScreen::openItems);
  il->addWidget(openItems_);
  itemsHeading_ = new QLabel(items_);
  itemsHeading_->setObjectName(QStringLiteral("purItemsHeading"));
  il->addWidget(itemsHeading_);
  receiveAll_ = new QPushButton(items_);
  receiveAll_->setObjectName(QStringLiteral("purReceiveAll"));
  receiveAll_->setCursor(Qt::PointingHandCursor);
  connect(receiveAll_, &QPushButton::clicked, this, &SupplierPurchaseScreen::receiveAll);
  il->addWidget(receiveAll_, 0, Qt::AlignLeft);
  auto* rowsHost = new QWidget(items_);
  rowsLayout_ = new QVBoxLayout(rowsHost);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(8);
  il->addWidget(rowsHost);
  addItems_ = purTextButton(items_, QStringLiteral("purAddRow"));
  connect(addItems_, &QPushButton::clicked, this, &SupplierPurchaseScreen::addRow);
  il->addWidget(addItems_, 0, Qt::AlignLeft);
  itemsNote_ = new QLabel(items_);
  itemsNote_->setObjectName(QStringLiteral("purItemsNote"));
  itemsNote_->setWordWrap(true);
  il->addWidget(itemsNote_);
  bl->addWidget(items_);

  paidSection_ = new QWidget(body_);
  auto* pl = new QVBoxLayout(paidSection_);
  pl->setContentsMargins(0, 4, 0, 4);
  pl->setSpacing(8);
  paidSwitch_ = new QCheckBox(paidSection_);
  paidSwitch_->setObjectName(QStringLiteral("purPaidNow"));
  connect(paidSwitch_, &QCheckBox::toggled, this, [this](bool on) {
    if (on != paidNow_) setPaidNow(on);
  });
  pl->addWidget(paidSwitch_);
  paid_ = purField(paidSection_, QStringLiteral("purPaidAmount"), true);
  capMoneyInput(paid_);
  paid_->setMinimumHeight(44);
  connect(paid_, &QLineEdit::textChanged, this, [this] { scheduleRender(); });
  pl->addWidget(paid_);
  cardHolder_ = new QWidget(paidSection_);
  new QVBoxLayout(cardHolder_);
  cardHolder_->layout()->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(cardHolder_);
  bl->addWidget(paidSection_);
  manyNote_ = new QLabel(body_);
  manyNote_->setObjectName(QStringLiteral("purManyPayments"));
  manyNote_->setWordWrap(true);
  bl->addWidget(manyNote_);
  bl->addStretch(1);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidget(centredBody(scroll_, body_));
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->widget()->setAutoFillBackground(false);
  saveButton_ = new WalletSaveButton(this);
  saveButton_->setObjectName(QStringLiteral("purSave"));
  saveButton_->setMinimumHeight(52);
  connect(saveButton_, &QPushButton::clicked, this, &SupplierPurchaseScreen::save);
  auto* saveHost = new QWidget;
  auto* sl = new QHBoxLayout(saveHost);
  sl->setContentsMargins(16, 4, 16, 12);
  saveButton_->setMaximumWidth(588);
  sl->addWidget(saveButton_);
  lock_ = new QLabel(this);
  lock_->setObjectName(QStringLiteral("purLock"));
  lock_->setAlignment(Qt::AlignCenter);
  lock_->setWordWrap(true);
  spinner_ = new QLabel(QStringLiteral("\u2026"), this);
  spinner_->setAlignment(Qt::AlignCenter);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll_, 1);
  l->addWidget(saveHost);
  l->addWidget(lock_, 1);
  l->addWidget(spinner_, 1);
  saveHost->setObjectName(QStringLiteral("purSaveHost"));

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(myMembershipProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(suppliersEnabledProvider, this, [this](auto&) { scheduleRender(); });
  load();
  amount_->edit()->setFocus();
  scheduleRender();
}

SupplierPurchaseScreen::~SupplierPurchaseScreen() = default;

bool SupplierPurchaseScreen::allowed() const {
  return container_ && suppliersAllowed(*container_) && container_->read(hasPermProvider(QStringLiteral("record_purchase")));
}
bool SupplierPurchaseScreen::mayPay() const { return container_ && container_->read(hasPermProvider(QStringLiteral("pay_suppliers"))); }
bool SupplierPurchaseScreen::seesRates() const {
  return container_ && container_->read(hasPermProvider(QStringLiteral("view_supplier_rates")));
}

std::optional<QString> SupplierPurchaseScreen::businessId() const {
  return container_ ? container_->read(activeBusinessIdProvider).value() : std::nullopt;
}

QString SupplierPurchaseScreen::currency() const {
  return container_ ? walletCurrencyOf(container_->read(dbProvider), businessId()) : QStringLiteral("PKR");
}

QString SupplierPurchaseScreen::title() const {
  const Strings& s = currentStrings();
  if (!args_.billId) return s[Txt::newPurchase];
  if (returnMode_) return keyedText(s, "supReturnEdit", "Return");
  return s[Txt::editPurchase];
}

bool SupplierPurchaseScreen::dirty() const {
  return !args_.billId && (!amount_->text().trimmed().isEmpty() || !note_->text().trimmed().isEmpty());
}

void SupplierPurchaseScreen::load() {
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  Phase1Queries q1(db);
  if (supplierId_) {
    if (const auto party = q1.getParty(*supplierId_)) supplierName_ = party->name();
  }
  if (args_.billId) {
    if (const auto bill = q1.getSupplierPurchase(*args_.billId); bill && !bill->deletedAt()) {
      returnMode_ = bill->kind() == u"return";
      supplierId_ = loadedSupplierId_ = bill->supplierPartyId();
      supplierName_.reset();
      if (supplierId_)
        if (const auto party = q1.getParty(*supplierId_)) supplierName_ = party->name();
      photo_ = bill->photoUrl();
      amount_->setText(purchaseEditorRupees(bill->amountPaisa()));
      billNo_->setText(bill->billNo().value_or(QString()));
      note_->setText(bill->note().value_or(QString()));
      date_ = bill->purchaseDate().toLocalTime();
      SupplierRepo& repo = container_->read(supplierRepoProvider);
      for (const db::PurchaseItem& item : repo.itemsOf(*args_.billId)) {
        auto row = std::make_shared<PurchaseEditorRow>(purchaseEditorRowFrom(item));
        hydrate(*row);
        rows_.append(row);
      }
      itemised_ = !rows_.isEmpty();
      if (!returnMode_) {
        born_ = repo.paymentsBornWith(*args_.billId);
        if (born_.size() == 1) {
          const db::SupplierPayment& p = born_.first();
          paidBefore_ = p.amountPaisa();
          split_ = hydrateSplit(*container_, p.walletId(), QStringLiteral("supplier_payment"), p.id());
          splitBefore_ = split_;
          paidNow_ = true;
          paid_->setText(rupeesFromPaisa(p.amountPaisa()));
        }
      }
    }
  }
  paidSwitch_->setChecked(paidNow_);
  loaded_ = true;
}

void SupplierPurchaseScreen::hydrate(PurchaseEditorRow& row) {
  if (!container_ || !row.isLinked()) return;
  AppDb& db = container_->read(dbProvider);
  row.product = Phase5Queries(db).getProduct(*row.productId);
  row.tracksUnits = row.product && row.product->trackUnits();
  if (row.variantId && !row.variantId->isEmpty())
    if (const auto v = ProductVariantQueries(db).getVariant(*row.variantId)) row.variantName = v->name();
  if (row.tracksUnits && row.itemId && row.product) {
    const QList<db::StockLot> lots = Phase5Queries(db).liveLotsForPurchaseItem(*row.itemId);
    if (!lots.isEmpty()) {
      PurchaseEditorRow only = row;
      const QList<PurchaseLine> lines = purchaseEditorLines({only}, PostStockAnswer::none);
      if (!lines.isEmpty()) row.units = purchaseEditorUnitsFromLots(lots, baseIntakeOf(*row.product, lines.first()).unitCostPaisa);
    }
  }
}

PurchaseRowWidget* SupplierPurchaseScreen::rowWidget(int i) const { return i >= 0 && i < rowWidgets_.size() ? rowWidgets_[i] : nullptr; }

void SupplierPurchaseScreen::openItems() {
  itemised_ = true;
  if (rows_.isEmpty()) addRow();
  scheduleRender();
}

void SupplierPurchaseScreen::addRow() {
  rows_.append(std::make_shared<PurchaseEditorRow>());
  rowsDirty_ = true;
  scheduleRender();
}

void SupplierPurchaseScreen::removeRow(int i) {
  if (i < 0 || i >= rows_.size()) return;
  rows_.removeAt(i);
  rowsDirty_ = true;
  scheduleRender();
}

void SupplierPurchaseScreen::flipRow(int i) {
  if (i < 0 || i >= rows_.size()) return;
  rows_[i]->flip();
  scheduleRender();
}

void SupplierPurchaseScreen::receiveAll() {
  for (const auto& r : rows_)
    if (r->isHeld()) r->flip();
  scheduleRender();
}

void SupplierPurchaseScreen::unlinkRow(int i) {
  if (i < 0 || i >= rows_.size()) return;
  rows_[i]->unlink();
  scheduleRender();
}

void SupplierPurchaseScreen::applyPick(int i, const PickedItem& pick) {
  if (i < 0 || i >= rows_.size()) return;
  PurchaseEditorRow& r = *rows_[i];
  const std::optional<QString> variantId = pick.variant ? std::optional<QString>(pick.variant->id()) : std::nullopt;
  if (r.productId != std::optional<QString>(pick.product.id()) || r.variantId != variantId) r.units.clear();
  r.productId = pick.product.id();
  r.product = pick.product;
  r.variantId = variantId;
  r.variantName = pick.variant ? std::optional<QString>(pick.variant->name()) : std::nullopt;
  r.tracksUnits = pick.product.trackUnits();
  r.productOffered = true;
  r.name = pick.variant ? pick.product.name() + QStringLiteral(" \u00b7 ") + pick.variant->name() : pick.product.name();
  if (r.unit.trimmed().isEmpty()) r.unit = pick.product.unit();
  if (paisaFromText(r.rate) < 1) {
    const qint64 price = pick.variant && pick.variant->pricePaisa() ? *pick.variant->pricePaisa() : pick.product.pricePaisa();
    if (price > 0) r.rate = purchaseEditorRupees(price);
  }
  scheduleRender();
}

void SupplierPurchaseScreen::pickProductFor(int i) {
  const auto biz = businessId();
  if (!container_ || !biz || i < 0 || i >= rows_.size()) return;
  const std::shared_ptr<PurchaseEditorRow> row = rows_[i];
  spawn(
      [](QPointer<SupplierPurchaseScreen> self, QPointer<ProviderContainer> c, QString business, std::shared_ptr<PurchaseEditorRow> row) -> QCoro::Task<> {
        if (!self || !c) co_return;
        ItemPickConfig config;
        config.businessId = business;
        config.multi = false;
        config.outNote = true;
        auto picking = openItemPicker(self.data(), *c, config);
        const auto picks = co_await picking;
        if (!self || !picks || picks->isEmpty()) co_return;
        // The row may have moved or gone while the picker was open.
        self->applyPick(int(self->rows_.indexOf(row)), picks->first());
      }(this, container_, *biz, row),
      this, QStringLiteral("purchase item pick"));
}

void SupplierPurchaseScreen::offerSaveToProducts(int i) {
  const auto biz = businessId();
  const auto user = currentUserId();
  if (!container_ || !biz || !user || i < 0 || i >= rows_.size()) return;
  const std::shared_ptr<PurchaseEditorRow> row = rows_[i];
  spawn(
      [](QPointer<SupplierPurchaseScreen> self, QPointer<ProviderContainer> c, QString business, QString actor,
         std::shared_ptr<PurchaseEditorRow> row) -> QCoro::Task<> {
        const QString name = row->name.trimmed();
        SheetBuilder builder = [name]() -> QWidget* {
          const Strings& s = currentStrings();
          const SkyTokens& t = sky();
          auto* w = new QWidget;
          w->setObjectName(QStringLiteral("purSaveProductSheet"));
          auto* l = new QVBoxLayout(w);
          l->setContentsMargins(20, 16, 20, 20);
          l->setSpacing(10);
          auto* title = new QLabel(keyedText(s, "purSaveProdTitle", "Save this item to your products"), w);
          title->setWordWrap(true);
          purInk(title, t.ink, 17, 700);
          auto* item = new QLabel(name, w);
          purInk(item, t.muted, 14);
          auto* rate = purField(w, QStringLiteral("purSaveProdRate"), true);
          rate->setPlaceholderText(keyedText(s, "purSaveProdRate", "Sale rate (optional)"));
          auto* hint = new QLabel(keyedText(s, "purSaveProdHint", "The buying rate and the stock come from this line \u2014 nothing to type twice."), w);
          hint->setWordWrap(true);
          purInk(hint, t.muted, 12.5);
          auto* save = new QPushButton(s[Txt::save], w);
          save->setObjectName(QStringLiteral("purSaveProdSave"));
          save->setProperty("qirvaneButton", QStringLiteral("filled"));
          save->setMinimumHeight(46);
          QObject::connect(save, &QPushButton::clicked, w, [w, rate] { closeWalletPage(w, QVariant(rate->text())); });
          for (QWidget* x : {static_cast<QWidget*>(title), static_cast<QWidget*>(item), static_cast<QWidget*>(rate), static_cast<QWidget*>(hint),
                             static_cast<QWidget*>(save)})
            l->addWidget(x);
          return w;
        };
        SheetOptions o;
        o.intent = SheetIntent::form;
        o.showDragHandle = true;
        auto asking = showAppSheet(self.data(), builder, o);
        const NavResult r = co_await asking;
        if (!self || !c || r.cancelled || !r.value) co_return;
        NewProduct p;
        p.actorUserId = actor;
        p.businessId = business;
        p.name = name;
        p.pricePaisa = std::max<qint64>(0, paisaFromText(r.value->toString()));
        const QString unit = row->unit.trimmed();
        p.unit = unit.isEmpty() ? QStringLiteral("piece") : unit;
        QString id;
        try {
          id = c->read(productRepoProvider).createProduct(p);
        } catch (const std::exception& e) {
          showSnack(self, errorText(e), SnackOptions{std::nullopt, true, {}});
          co_return;
        }
        row->productId = id;
        row->product = Phase5Queries(c->read(dbProvider)).getProduct(id);
        row->productOffered = true;
        self->scheduleRender();
        showSnack(self, keyedText(currentStrings(), "purSaveToProductsSaved", "Saved to your products"));
      }(this, container_, *biz, *user, row),
      this, QStringLiteral("purchase save to products"));
}

void SupplierPurchaseScreen::setPaidNow(bool on) {
  paidNow_ = on;
  if (paidSwitch_->isChecked() != on) paidSwitch_->setChecked(on);
  splitError_.reset();
  scheduleRender();
}

void SupplierPurchaseScreen::setSplit(const PaymentSplit& split) {
  split_ = split;
  splitError_.reset();
  scheduleRender();
}

void SupplierPurchaseScreen::chooseSupplier(const std::optional<QString>& partyId, const std::optional<QString>& name) {
  supplierId_ = partyId && !partyId->trimmed().isEmpty() ? partyId : std::nullopt;
  supplierName_ = supplierId_ ? name : std::nullopt;
  if (supplierId_ && !supplierName_ && container_)
    if (const auto party = Phase1Queries(container_->read(dbProvider)).getParty(*supplierId_)) supplierName_ = party->name();
  scheduleRender();
}

void SupplierPurchaseScreen::setPhoto(const std::optional<QString>& photo) {
  photo_ = resolveSupplierPhoto(photo);
  scheduleRender();
}

void SupplierPurchaseScreen::pickSupplier() {
  if (!container_ || busy_) return;
  spawn(pickSupplierTask(this), this, QStringLiteral("purchase supplier picker"));
}

QCoro::Task<> SupplierPurchaseScreen::pickSupplierTask(QPointer<SupplierPurchaseScreen> self) {
  if (!self || !self->container_) co_return;
  auto picking = showStockSupplierPicker(self.data(), *self->container_);
  const auto choice = co_await picking;
  if (!choice || !self) co_return;
  const std::optional<QString> picked = choice->partyId && !choice->partyId->isEmpty() ? choice->partyId : std::nullopt;
  if (self->args_.billId && self->returnMode_ && picked != self->supplierId_) {
    const QString name = self->supplierName_.value_or(purText("moveBazaar", "From the bazaar \u2014 no supplier"));
    const QString body =
        fill(purText("purMoveReturnBody", "These items were sent back to {name}. Moving the bill keeps the same items under the new supplier."),
             {{QStringLiteral("{name}"), name}});
    auto asking = confirmDialog(self.data(), body, purText("purMoveReturnAsk", "Move this return?"), currentStrings()[Txt::ok]);
    const bool yes = co_await asking;
    if (!yes || !self) co_return;
  }
  self->chooseSupplier(picked, choice->name);
}

void SupplierPurchaseScreen::pickPhoto() {
  if (!container_ || busy_) return;
  const auto biz = businessId();
  if (!biz) return;
  spawn(
      [](QPointer<SupplierPurchaseScreen> self, QPointer<ProviderContainer> c, QString business) -> QCoro::Task<> {
        auto picking = pickSupplierPhoto(self.data(), c, business);
        const auto key = co_await picking;
        if (key && self) self->setPhoto(key);
      }(this, container_, *biz),
      this, QStringLiteral("purchase bill photo"));
}

std::optional<db::SupplierPayment> SupplierPurchaseScreen::billPayment() const {
  if (args_.billId && born_.size() == 1) return born_.first();
  return std::nullopt;
}

void SupplierPurchaseScreen::save() {
  if (busy_ || !container_ || !allowed()) return;
  spawn(saveTask(this), this, QStringLiteral("purchase save"));
}

QCoro::Task<> SupplierPurchaseScreen::saveTask(QPointer<SupplierPurchaseScreen> self) {
  if (!self || self->busy_ || !self->container_) co_return;
  QPointer<ProviderContainer> c = self->container_;
  const Strings& s = currentStrings();
  const qint64 a = paisaFromText(self->amount_->text());
  self->amountError_.reset();
  self->splitError_.reset();
  if (a <= 0) {
    self->amountError_ = s[Txt::enterAmount];
    self->scheduleRender();
    co_return;
  }
  const qint64 b = self->paidNow_ && !self->returnMode_ ? paisaFromText(self->paid_->text()) : 0;
  const bool paying = b >= 1;
  if (paying && self->split_.legs.isEmpty()) {
    self->splitError_ = s[Txt::choosePaidFrom];
    self->scheduleRender();
    co_return;
  }
  if (paying && self->split_.isSplit() && self->split_.sumPaisa() != b) {
    self->splitError_ = fill(s[Txt::partsMustAddUp], {{QStringLiteral("{r}"), formatPaisa(b, self->currency())}});
    self->scheduleRender();
    co_return;
  }
  const auto biz = self->businessId();
  const auto actor = currentUserId();
  if (!biz || !actor) co_return;
  self->busy_ = true;
  self->scheduleRender();
  const auto stop = [&self] {
    if (!self) return;
    self->busy_ = false;
    self->scheduleRender();
  };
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
  if (self->supplierId_)
    if (const auto party = Phase1Queries(db).getParty(*self->supplierId_)) legNote = party->name();
  const std::optional<QString> note = purTrimmed(self->note_->text());
  const std::optional<QString> billNo = purTrimmed(self->billNo_->text());
  const std::optional<QString> photo = resolveSupplierPhoto(self->photo_);
  const bool editing = self->args_.billId.has_value();
  QList<PurchaseEditorRow> rows;
  for (const auto& r : self->rows_) rows.append(*r);

  PostStockAnswer answer = PostStockAnswer::none;
  if (editing && self->itemised_) {
    bool fresh = false;
    for (const PurchaseEditorRow& r : rows) fresh = fresh || (r.isFreshStockLine() && r.movesStock());
    if (fresh && !repo.purchaseMovedStock(*self->args_.billId)) {
      auto asking = askPostStock(self.data());
      const std::optional<bool> yes = co_await asking;
      if (!self) co_return;
      if (!yes) {
        stop();
        co_return;
      }
      answer = *yes ? PostStockAnswer::yes : PostStockAnswer::no;
    }
  }
  const QList<PurchaseLine> lines = purchaseEditorLines(rows, answer);
  std::optional<bool> billPosts;
  if (editing && self->itemised_) billPosts = purchaseEditorBillPosts(lines);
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
    if (self->itemised_) e.items = lines;
    if (!bornPayment) {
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
        pe.date = bornPayment->paymentDate();
        pe.photoUrl = bornPayment->photoUrl();
        pe.walletId = walletId;
        pe.refNo = bornPayment->refNo();
        pe.legNote = legNote;
        plan.editPayment = pe;
      }
    } else {
      plan.trashPaymentId = bornPayment->id();
      plan.trashSummary = QStringLiteral("Removed with bill edit: payment ") + formatPaisa(bornPayment->amountPaisa(), self->currency());
    }
  }

  PurchaseWriteResult result;
  try {
    result = writePurchasePlan(db, repo, plan);
  } catch (const std::exception& e) {
    if (!self) co_return;
    stop();
    qWarning().noquote() << QStringLiteral("purchase save failed: ") + QString::fromUtf8(e.what());
    showSnack(self, keyedText(currentStrings(), "purchaseFailed", "Could not save the purchase. Please try again."), SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  if (!self) co_return;
  if (!result.saved) {
    stop();
    showSnack(self, purchaseRefusalText(currentStrings(), result.refusal), SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  closeWalletPage(self, QVariant(true));
}

// ---- drawing ---------------------------------------------------------------------------

void SupplierPurchaseScreen::rebuildRows() {
  for (PurchaseRowWidget* w : rowWidgets_) w->deleteLater();
  rowWidgets_.clear();
  for (const auto& r : rows_) {
    auto* w = new PurchaseRowWidget(this, r, rowsLayout_->parentWidget());
    rowsLayout_->addWidget(w);
    rowWidgets_.append(w);
  }
  rowsDirty_ = false;
}

void SupplierPurchaseScreen::renderItems(const Strings& s) {
  const SkyTokens& t = sky();
  const bool show = seesRates();
  items_->setVisible(show);
  if (!show) return;
  openItems_->setVisible(!itemised_);
  openItems_->setText(s[Txt::addItems] + QStringLiteral(" (") + s[Txt::optional].toLower() + QLatin1Char(')'));
  openItems_->setIcon(purIcon(QStringLiteral("round/add"), t.primary));
  itemsHeading_->setVisible(itemised_);
  addItems_->setVisible(itemised_);
  itemsHeading_->setText(s[Txt::itemsRates]);
  purInk(itemsHeading_, t.ink, 15, 700);
  addItems_->setText(s[Txt::addItems]);
  addItems_->setIcon(purIcon(QStringLiteral("round/add"), t.primary));
  purInk(addItems_, t.primary, 13.5, 600);
  if (rowsDirty_) rebuildRows();
  const QList<StockInStatus> statuses =
      businessId() ? parseStockInStatuses(container_->read(userPrefsProvider).get(stockInStatusesKey(*businessId()))) : builtInStockInStatuses();
  int held = 0;
  for (int i = 0; i < rowWidgets_.size(); ++i) {
    rowWidgets_[i]->setVisible(itemised_);
    rowWidgets_[i]->refresh(s, i, statuses);
    if (rows_[i]->isHeld()) ++held;
  }
  receiveAll_->setVisible(itemised_ && held >= 2);
  receiveAll_->setText(keyedText(s, "purReceiveAll", "All received \u2014 add the stock"));
  receiveAll_->setIcon(purIcon(QStringLiteral("round/check"), money().positive));
  QList<PurchaseEditorRow> rows;
  for (const auto& r : rows_) rows.append(*r);
  const qint64 sum = purchaseEditorLinesSum(rows);
  const qint64 amount = paisaFromText(amount_->text());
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
  const bool many = !returnMode_ && born_.size() >= 2;
  manyNote_->setVisible(many);
  manyNote_->setText(QStringLiteral("\u24d8 ") + keyedText(s, "siPayManyNote", "This bill has more than one payment. Open the bill to change them."));
  purInk(manyNote_, t.muted, 13);
  const bool show = !returnMode_ && !many && mayPay();
  paidSection_->setVisible(show);
  if (!show) return;
  paidSwitch_->setText(s[Txt::paidSomethingNow]);
  purInk(paidSwitch_, t.ink, 14, 600);
  paid_->setVisible(paidNow_);
  paid_->setPlaceholderText(s[Txt::colAmount]);
  const qint64 b = paisaFromText(paid_->text());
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
  QPointer<SupplierPurchaseScreen> self(this);
  in.onChanged = [self](const PaymentSplit& split) {
    if (self) self->setSplit(split);
  };
  in.enabled = !busy_;
  in.paymentDefault = PaymentDefault::cash;
  in.errorText = splitError_;
  in.onRaiseTotal = [self](qint64 paisa) {
    if (!self) return;
    self->paid_->setText(rupeesFromPaisa(paisa));
    self->scheduleRender();
  };
  in.picker = walletAccountPicker(*container_);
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
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  const bool ok = allowed();
  lock_->setVisible(!ok);
  spinner_->setVisible(ok && !loaded_);
  scroll_->setVisible(ok && loaded_);
  findChild<QWidget*>(QStringLiteral("purSaveHost"))->setVisible(ok && loaded_);
  if (!ok) {
    bar_->setTitle(title());
    purInk(lock_, t.muted, 15);
    lock_->setText(QStringLiteral("\U0001F512\n") + s[Txt::noAccessToThis]);
    return;
  }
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
  supplierRow_->setSupplier(supplierId_ ? std::optional<QString>(name) : std::nullopt);
  supplierRow_->setOnTap(busy_ ? std::function<void()>() : [this] { pickSupplier(); });
  dateTile_->setDate(date_);
  billNo_->setPlaceholderText(s[Txt::billInvoiceNo]);
  note_->setPlaceholderText(s[Txt::note]);
  photoRow_->setValues(keyedText(s, "purBillPhoto", "Bill photo"), keyedText(s, "movePhotoAdded", "Photo added"), photo_, !busy_);
  renderItems(s);
  renderPaid(s);
  saveButton_->setFill(ink);
  saveButton_->setBusy(busy_);
  saveButton_->setEnabled(!busy_);
}

void registerSupplierPurchaseScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("SupplierPurchaseScreen"), [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    SupplierPurchaseArgs a;
    const QString id = m.args.str(QStringLiteral("id"));
    if (!id.isEmpty() && id != u"bazaar" && !(m.route && m.route->path.startsWith(u"/suppliers/bazaar"))) a.supplierId = id;
    const QString pid = m.args.str(QStringLiteral("pid"));
    if (!pid.isEmpty()) a.billId = pid;
    auto* screen = new SupplierPurchaseScreen(c, a, parent);
    const Strings& s = *c.read(stringsProvider);
    QPointer<SupplierPurchaseScreen> guarded = screen;
    // Only a new bill asks before its typed amount or note is lost.
    auto* guard = new DiscardGuard(!a.billId.has_value(), [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ],
                                   s[Txt::loseWhatEntered], s[Txt::discard], s[Txt::cancel], parent);
    guard->setObjectName(QStringLiteral("SupplierPurchaseGuard"));
    return guard;
  });
}

}  // namespace qirvane
