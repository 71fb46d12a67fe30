// The purchase bill: building it, its rights and title, loading a bill, its item rows,
// the product picks, the supplier, paid-now and photo, and its registration; saving and
// drawing live in supplier_purchase_save.cpp and supplier_purchase_render.cpp.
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
#include "features/common/kit/turning_spinner.h"
#include "features/common/stock/stock_in_line.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/suppliers/supplier_form_bits.h"
#include "features/common/people/supplier_providers.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/kit/user_write.h"
#include "core/nav/page_in_focus.h"


namespace qirvane {

// ---- the screen ------------------------------------------------------------------------

SupplierPurchaseScreen::SupplierPurchaseScreen(ProviderContainer& container, SupplierPurchaseArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("SupplierPurchaseScreen"));
  // This is the supplier named by the route. For an existing bill load() replaces it with the
  // bill's own.
  supplierId_ = args_.supplierId;
  date_ = Clock::current().now().toLocalTime();
  // The split starts with one empty part; reread() goes back to the same start.
  split_.legs = {PaymentLeg{}};
  paintCanvas(this);
  bar_ = new WalletAppBar(this);

  body_ = new QWidget;
  body_->setMaximumWidth(620);
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(10);
  // Typing in the amount clears its error at once, without waiting for the next save.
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
        // The coroutine lambda captures nothing and takes the screen as a parameter. Parameters
        // are kept in the coroutine's frame, while captures would be gone with the temporary
        // lambda at the first suspension.
        spawn([](QPointer<SupplierPurchaseScreen> self) -> QCoro::Task<> {
          const QDate today = Clock::current().now().toLocalTime().date();
          // Dates run from 1 January 2000 to 1 January five years ahead: in 2025 the last one is 1
          // January 2030.
          auto picking = pickDate(self, self->date_.date(), QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1));
          const std::optional<QDate> d = co_await picking;
          if (!self || !d) co_return;
          // The picker gives only a day, so the time already held in date_ is kept.
          self->setDate(QDateTime(*d, self->date_.time()));
        }(this), this, QStringLiteral("purchase date"));
      },
      body_);
  dateTile_->setObjectName(QStringLiteral("purDate"));
  dateTile_->setShowToday(true);  // the current day reads "Today"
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
    // A running save must not lose its photo halfway, so clearing is ignored while busy; pickPhoto
    // makes the same check itself.
    if (!busy_) setPhoto(std::nullopt);
  });
  bl->addWidget(photoRow_);

  items_ = new QWidget(body_);
  auto* il = new QVBoxLayout(items_);
  il->setContentsMargins(0, 4, 0, 4);
  il->setSpacing(8);
  openItems_ = new QPushButton(items_);
  openItems_->setObjectName(QStringLiteral("purOpenItems"));
  openItems_->setProperty("qirvaneButton", QStringLiteral("outlined"));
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
  // The rows have a host of their own. rebuildRows can thus append to rowsLayout_ without minding
  // the buttons around it, and it uses this host as the new widgets' parent.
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
  // The comparison stops a loop: setPaidNow sets the box, which emits toggled again. It also keeps
  // load() from passing through setPaidNow when it ticks the box for a loaded payment.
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
  // The layout installs itself on the holder through its parent argument. It stays empty until
  // renderPaid makes the card.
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
  // The button sits outside the scroll area, so it stays in view however long the bill gets.
  auto* saveHost = new QWidget;
  auto* sl = new QHBoxLayout(saveHost);
  sl->setContentsMargins(16, 4, 16, 12);
  // The body is at most 620 wide with margins of 16 on both sides: 620 - 32 = 588, so the button
  // is no wider than the fields.
  saveButton_->setMaximumWidth(588);
  sl->addWidget(saveButton_);
  auto* ring = new TurningRing(this, 32);
  ring->setObjectName(QStringLiteral("purLoading"));
  ring->setColor(sky().primary);
  spinner_ = ring;
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll_, 1);
  l->addWidget(saveHost);
  lock_ = productLockView(this, l, QStringLiteral("purLockIcon"), QStringLiteral("purLock"));
  l->addWidget(spinner_, 1, Qt::AlignCenter);
  saveHost->setObjectName(QStringLiteral("purSaveHost"));

  // These listeners only schedule a render, and render() reads the providers again. A right taken
  // away while the page is open therefore swaps the form for the lock view.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(myMembershipProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(suppliersEnabledProvider, this, [this](auto&) { scheduleRender(); });
  // The shop's row: a currency changed elsewhere shows on the amounts at once.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  // The paid-now card lists the business's accounts, and the held rows name the
  // business's own stock-in statuses: a change of either made elsewhere shows at once.
  container.listen(walletsProvider, this, [this](AsyncCell<QList<db::Wallet>>&) { scheduleRender(); });
  if (const auto biz = businessId()) {
    statusesWatch_ = container.read(userPrefsProvider).watch(stockInStatusesKey(*biz));
    // The statuses are parsed when they arrive and kept in statuses_, which renderItems hands to
    // each row.
    statusesWatch_->listen(this, [this](const std::optional<QString>& text) {
      statuses_ = parseStockInStatuses(text);
      scheduleRender();
    });
  }
  // Has to follow the building of the widgets, because load() writes straight into the amount,
  // bill number, note, paid field and switch.
  load();
  focusWhenPageIn(amount_->edit());
  scheduleRender();
}

SupplierPurchaseScreen::~SupplierPurchaseScreen() = default;

// Both render() and save() ask this, so the form is shown and saved under the same condition:
// suppliers allowed, and the right to record purchases.
bool SupplierPurchaseScreen::allowed() const {
  return container_ && suppliersAllowed(*container_) && container_->read(hasPermProvider(QStringLiteral("record_purchase")));
}
// A right of its own: someone may record a bill without being offered the paid part.
bool SupplierPurchaseScreen::mayPay() const { return container_ && container_->read(hasPermProvider(QStringLiteral("pay_suppliers"))); }
bool SupplierPurchaseScreen::seesRates() const {
  return container_ && container_->read(hasPermProvider(QStringLiteral("view_supplier_rates")));
}

// No value while there is no container or no active business; the pickers and the save then do
// nothing.
std::optional<QString> SupplierPurchaseScreen::businessId() const {
  return container_ ? container_->read(activeBusinessIdProvider).value() : std::nullopt;
}

QString SupplierPurchaseScreen::currency() const {
  return container_ ? walletCurrencyOf(container_->read(dbProvider), businessId()) : QStringLiteral("PKR");
}

QString SupplierPurchaseScreen::title() const {
  const Strings& s = currentStrings();
  if (!args_.billId) return s[Txt::newPurchase];
  // Returns are only edited here: returnMode_ is set by load() from an existing bill, so a new
  // bill is always titled as a purchase.
  if (returnMode_) return keyedText(s, "supReturnEdit", "Return");
  return s[Txt::editPurchase];
}

// Only a typed amount or note on a new bill counts. Choosing just a supplier or a date does not
// make the form dirty.
bool SupplierPurchaseScreen::dirty() const {
  return !args_.billId && (!amount_->text().trimmed().isEmpty() || !note_->text().trimmed().isEmpty());
}

// Runs in one go without suspending and serves both the constructor and reread(). It appends to
// rows_ and sets several fields only if the bill has them, so a repeated call needs the clearing
// that reread() does first.
void SupplierPurchaseScreen::load() {
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  Phase1Queries q1(db);
  if (supplierId_) {
    if (const auto party = q1.getParty(*supplierId_)) supplierName_ = party->name();
  }
  if (args_.billId) {
    // A bill in the trash opens with what it holds; saving it is refused with its own words.
    if (const auto bill = q1.getSupplierPurchase(*args_.billId)) {
      returnMode_ = bill->kind() == u"return";
      // The loaded supplier is kept beside the editable one; saveTask compares the two to see
      // whether the bill moves.
      supplierId_ = loadedSupplierId_ = bill->supplierPartyId();
      // Without the reset, the name of the route's supplier would remain on a bill that has no
      // supplier.
      supplierName_.reset();
      if (supplierId_)
        if (const auto party = q1.getParty(*supplierId_)) supplierName_ = party->name();
      photo_ = bill->photoUrl();
      amount_->setText(purchaseEditorRupees(bill->amountPaisa()));
      billNo_->setText(bill->billNo().value_or(QString()));
      note_->setText(bill->note().value_or(QString()));
      date_ = bill->purchaseDate().toLocalTime();
      SupplierRepo& repo = container_->read(supplierRepoProvider);
      // The bill and its items are kept as they were read. saveTask sends them along with the
      // edit, so that a change made elsewhere meanwhile can be noticed.
      loadedBill_ = *bill;
      loadedItems_ = repo.itemsOf(*args_.billId);
      QList<PurchaseEditorRow> loadedRows;
      for (const db::PurchaseItem& item : loadedItems_) {
        // The form shares this row by pointer, while loadedRows takes a copy that later typing
        // cannot alter. hydrate runs before the copy, so both start from the same completed row.
        auto row = std::make_shared<PurchaseEditorRow>(purchaseEditorRowFrom(item));
        hydrate(*row);
        rows_.append(row);
        loadedRows.append(*row);
      }
      // Must be made with the same answer, none, that saveTask uses for its comparison; otherwise
      // an untouched bill would seem edited.
      loadedLines_ = purchaseEditorLines(loadedRows, PostStockAnswer::none);
      // A bill saved with only an amount opens without the item list; the button to add items
      // shows instead.
      itemised_ = !rows_.isEmpty();
      if (!returnMode_) {
        born_ = repo.paymentsBornWith(*args_.billId);
        // Exactly one payment can be edited in the form. Its total and split are also kept as
        // paidBefore_ and splitBefore_, against which saveTask decides whether the payment needs
        // writing.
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
  // paidNow_ already has its final value, so the toggled handler finds no difference and does
  // nothing.
  paidSwitch_->setChecked(paidNow_);
  loaded_ = true;
}

// Puts the form back to what is stored, dropping unsaved typing. The clearing comes first because
// load() appends: without it a bill of three items would show six rows.
void SupplierPurchaseScreen::reread() {
  rows_.clear();
  born_.clear();
  split_ = PaymentSplit{};
  split_.legs = {PaymentLeg{}};
  splitBefore_.reset();
  // load() sets this only when it finds one payment. If the payment has gone meanwhile, the false
  // set here is what unticks the box.
  paidNow_ = false;
  paidBefore_ = 0;
  paid_->clear();
  itemised_ = false;
  amountError_.reset();
  splitError_.reset();
  load();
  // load() does not mark the rows itself, and the present widgets still belong to the rows just
  // dropped.
  rowsDirty_ = true;
  scheduleRender();
}

// Completes a row that holds only ids with its product, variant name and units. A line typed by
// hand, with no product link, is left as it is.
void SupplierPurchaseScreen::hydrate(PurchaseEditorRow& row) {
  if (!container_ || !row.isLinked()) return;
  AppDb& db = container_->read(dbProvider);
  row.product = Phase5Queries(db).getProduct(*row.productId);
  // The product may not be found; the row then counts as not tracking units, and the units below
  // are skipped.
  row.tracksUnits = row.product && row.product->trackUnits();
  if (row.variantId && !row.variantId->isEmpty())
    if (const auto v = ProductVariantQueries(db).getVariant(*row.variantId)) row.variantName = v->name();
  // Units can be read back only for a line already saved, since the lots are looked up by the
  // purchase item's id.
  if (row.tracksUnits && row.itemId && row.product) {
    const QList<db::StockLot> lots = Phase5Queries(db).liveLotsForPurchaseItem(*row.itemId);
    if (!lots.isEmpty()) {
      // The unit cost has to be known before the units can be rebuilt from the lots. So the line
      // is worked out from a copy of the row whose units are not filled yet, and its cost per base
      // unit goes in with the lots.
      PurchaseEditorRow only = row;
      const QList<PurchaseLine> lines = purchaseEditorLines({only}, PostStockAnswer::none);
      if (!lines.isEmpty()) row.units = purchaseEditorUnitsFromLots(lots, baseIntakeOf(*row.product, lines.first()).unitCostPaisa);
    }
  }
}

// Gives null for an index out of range. The widgets follow rows_ only after the next render, so a
// row just added has none yet.
PurchaseRowWidget* SupplierPurchaseScreen::rowWidget(int i) const { return i >= 0 && i < rowWidgets_.size() ? rowWidgets_[i] : nullptr; }

void SupplierPurchaseScreen::openItems() {
  itemised_ = true;
  // The list opens with one blank row to type in; rows already there are kept.
  if (rows_.isEmpty()) addRow();
  scheduleRender();
}

void SupplierPurchaseScreen::addRow() {
  rows_.append(std::make_shared<PurchaseEditorRow>());
  // A changed list needs new widgets. The flag leaves that to the next render, so several changes
  // in a row cost one rebuild.
  rowsDirty_ = true;
  scheduleRender();
}

// An index out of range is ignored. Removing the last row leaves itemised_ set, so saving an
// existing bill still compares its now empty lines with the loaded ones.
void SupplierPurchaseScreen::removeRow(int i) {
  if (i < 0 || i >= rows_.size()) return;
  rows_.removeAt(i);
  rowsDirty_ = true;
  scheduleRender();
}

void SupplierPurchaseScreen::flipRow(int i) {
  if (i < 0 || i >= rows_.size()) return;
  // The row changes in place and the list stays the same, so no rebuild is asked for.
  rows_[i]->flip();
  scheduleRender();
}

// Only held rows are flipped; flipping the others would change their state as well.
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
  // This also catches the -1 that pickProductFor passes when the row was removed while the picker
  // was open.
  if (i < 0 || i >= rows_.size()) return;
  PurchaseEditorRow& r = *rows_[i];
  const std::optional<QString> variantId = pick.variant ? std::optional<QString>(pick.variant->id()) : std::nullopt;
  // Units belong to one product and variant, so choosing another clears them, while picking the
  // same one again keeps them. The comparison must come before productId and variantId are
  // overwritten.
  if (r.productId != std::optional<QString>(pick.product.id()) || r.variantId != variantId) r.units.clear();
  r.productId = pick.product.id();
  r.product = pick.product;
  r.variantId = variantId;
  r.variantName = pick.variant ? std::optional<QString>(pick.variant->name()) : std::nullopt;
  r.tracksUnits = pick.product.trackUnits();
  r.productOffered = true;
  // A variant is added after a dot: product "Shirt" with variant "Red" becomes "Shirt · Red".
  r.name = pick.variant ? pick.product.name() + QStringLiteral(" \u00b7 ") + pick.variant->name() : pick.product.name();
  // A unit already typed wins over the product's own.
  if (r.unit.trimmed().isEmpty()) r.unit = pick.product.unit();
  // A typed rate of at least one paisa is kept. Otherwise the variant's price is used, or the
  // product's when the variant has none: with a product price of 25,000 paisa the field gets 250
  // rupees. A price of 0 leaves the field alone.
  if (paisaFromText(r.rate) < 1) {
    const qint64 price = pick.variant && pick.variant->pricePaisa() ? *pick.variant->pricePaisa() : pick.product.pricePaisa();
    if (price > 0) r.rate = purchaseEditorRupees(price);
  }
  scheduleRender();
}

void SupplierPurchaseScreen::pickProductFor(int i) {
  const auto biz = businessId();
  if (!container_ || !biz || i < 0 || i >= rows_.size()) return;
  // The row is held by pointer, not by index: rows above it may be removed while the picker is
  // open, and its position is looked up again afterwards.
  const std::shared_ptr<PurchaseEditorRow> row = rows_[i];
  spawn(
      [](QPointer<SupplierPurchaseScreen> self, QPointer<ProviderContainer> c, QString business, std::shared_ptr<PurchaseEditorRow> row) -> QCoro::Task<> {
        if (!self || !c) co_return;
        ItemPickConfig config;
        config.businessId = business;
        // One line takes one product, so only the first pick is used below.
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

// Makes a product from a line typed by hand and links the line to it. The shared pointer keeps the
// row alive through the sheet even if it is removed from the bill.
void SupplierPurchaseScreen::offerSaveToProducts(int i) {
  const auto biz = businessId();
  const auto user = currentUserId();
  if (!container_ || !biz || !user || i < 0 || i >= rows_.size()) return;
  const std::shared_ptr<PurchaseEditorRow> row = rows_[i];
  spawn(
      [](QPointer<SupplierPurchaseScreen> self, QPointer<ProviderContainer> c, QString business, QString actor,
         std::shared_ptr<PurchaseEditorRow> row) -> QCoro::Task<> {
        // Taken before the sheet opens, so the name shown there is the name saved.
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
          // The sheet closes with the rate's text as its result. A dismissed sheet is told apart
          // by being cancelled or having no value, and then no product is made.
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
        // The sale rate is optional, and a result below 0 is raised to 0.
        p.pricePaisa = std::max<qint64>(0, paisaFromText(r.value->toString()));
        const QString unit = row->unit.trimmed();
        p.unit = unit.isEmpty() ? QStringLiteral("piece") : unit;
        QString id;
        try {
          // A refusal arrives as an exception. It is shown and the task ends, with the row still
          // unlinked.
          id = c->read(productRepoProvider).createProduct(p);
        } catch (const std::exception& e) {
          if (self) showRefusalOrFailure(self, e, QStringLiteral("purchase line saved to products"));
          co_return;
        }
        row->productId = id;
        // The new product is read back by its id, so the row holds the stored record rather than
        // the values sent.
        row->product = Phase5Queries(c->read(dbProvider)).getProduct(id);
        row->productOffered = true;
        self->scheduleRender();
        showSnack(self, keyedText(currentStrings(), "purSaveToProductsSaved", "Saved to your products"));
      }(this, container_, *biz, *user, row),
      this, QStringLiteral("purchase save to products"));
}

void SupplierPurchaseScreen::setPaidNow(bool on) {
  // Set before the box is touched: setChecked emits toggled, whose handler then finds the values
  // equal and stops.
  paidNow_ = on;
  if (paidSwitch_->isChecked() != on) paidSwitch_->setChecked(on);
  // Switching off clears only the error. The typed amount and the split stay, so switching on
  // again brings them back; saveTask counts them as 0 meanwhile.
  splitError_.reset();
  scheduleRender();
}

void SupplierPurchaseScreen::setSplit(const PaymentSplit& split) {
  // The card reports its changes here and gets the same split back as its input on the next
  // render.
  split_ = split;
  splitError_.reset();
  scheduleRender();
}

void SupplierPurchaseScreen::chooseSupplier(const std::optional<QString>& partyId, const std::optional<QString>& name) {
  // A blank id means no supplier, and the name is then dropped too, so no name is left without an
  // id.
  supplierId_ = partyId && !partyId->trimmed().isEmpty() ? partyId : std::nullopt;
  supplierName_ = supplierId_ ? name : std::nullopt;
  // The caller may pass an id alone; the name is then looked up.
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
  // Closing the picker gives no choice and changes nothing. A choice without a party id is
  // different: it means buying from the bazaar, and takes the supplier off the bill.
  if (!choice || !self) co_return;
  // An empty id is turned into none, so choosing the bazaar on a bill without a supplier does not
  // look like a move.
  const std::optional<QString> picked = choice->partyId && !choice->partyId->isEmpty() ? choice->partyId : std::nullopt;
  // Only an existing return asks before it moves. Picking the supplier it already has passes
  // without a question.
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
        // No key leaves the present photo as it is; calling setPhoto with none would remove it.
        if (key && self) self->setPhoto(key);
      }(this, container_, *biz),
      this, QStringLiteral("purchase bill photo"));
}

void registerSupplierPurchaseScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("SupplierPurchaseScreen"), [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    SupplierPurchaseArgs a;
    const QString id = m.args.str(QStringLiteral("id"));
    // The route's id is a supplier unless it is the word "bazaar" or the path starts with
    // /suppliers/bazaar; in both cases the bill opens without a supplier.
    if (!id.isEmpty() && id != u"bazaar" && !(m.route && m.route->path.startsWith(u"/suppliers/bazaar"))) a.supplierId = id;
    const QString pid = m.args.str(QStringLiteral("pid"));
    // A bill id turns the form into an edit of that bill. Without one a new bill is begun.
    if (!pid.isEmpty()) a.billId = pid;
    auto* screen = new SupplierPurchaseScreen(c, a, parent);
    const Strings& s = *c.read(stringsProvider);
    // The guard's question may be asked after the screen is gone, so the lambda holds a guarded
    // pointer and then answers that nothing would be lost.
    QPointer<SupplierPurchaseScreen> guarded = screen;
    // Only a new bill asks before its typed amount or note is lost.
    auto* guard = new DiscardGuard(!a.billId.has_value(), [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ],
                                   s[Txt::loseWhatEntered], s[Txt::discard], s[Txt::cancel], parent);
    guard->setObjectName(QStringLiteral("SupplierPurchaseGuard"));
    // The guard is returned in place of the screen, so the router shows the screen through it.
    return guard;
  });
}

}  // namespace qirvane
