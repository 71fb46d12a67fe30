#include "features/stock/stock_in_screen.h"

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
#include "features/common/button_text_align.h"
#include "features/common/control_support.h"
#include "features/common/date_pick.h"
#include "features/common/dialog_run.h"
#include "features/common/form_aids.h"
#include "features/common/snack_bar.h"
#include "core/stock/scan_resolver.h"
#include "features/stock/stock_in_bill_cards.h"
#include "features/stock/stock_in_item_screen.h"
#include "features/stock/stock_in_picker.h"
#include "features/common/stock_labels.h"
#include "features/common/payment_split_card.h"
#include "features/common/money_screen_kit.h"

namespace qirvane {

namespace {

constexpr int kBillWidth = 760;

QString siText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

QLabel* siSmallLabel(QWidget* parent, const char* name, qreal px = 12.5, int weight = 400) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFont(controls::fontPx(px, weight));
  l->setWordWrap(true);
  return l;
}

QFrame* siCard(QWidget* parent, const QString& name) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setFrameShape(QFrame::StyledPanel);
  return f;
}

void siTint(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  w->setPalette(p);
}

QString siCardStyle(const QString& name, const QColor& border) {
  return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
      .arg(name, sky().card.name(), border.name());
}

// A style sheet set again polishes the widget and all it holds once more: only on a change.
void siRestyle(QWidget* w, const QString& sheet) {
  if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
}

}  // namespace

// The three-way question of an edit that never moved stock: yes, no, or dismissed.
QCoro::Task<std::optional<bool>> askPostStock(QWidget* context) {
  auto* d = new QDialog(context->window());
  d->setObjectName(QStringLiteral("siPostStockDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(siText("purAddStockAsk", "Add this to your stock?"));
  auto* l = new QVBoxLayout(d);
  l->setContentsMargins(24, 20, 24, 20);
  auto* title = new QLabel(siText("purAddStockAsk", "Add this to your stock?"), d);
  title->setFont(controls::fontPx(18, 700));
  auto* body = new QLabel(siText("purAddStockBody", "This bill never moved stock before. Saying yes puts the picked items on the shelf now."), d);
  body->setWordWrap(true);
  auto* row = new QHBoxLayout;
  auto* no = new QPushButton(siText("purAddStockNo", "No, only the rate"), d);
  no->setObjectName(QStringLiteral("purAddStockNo"));
  auto* yes = new QPushButton(siText("purAddStockYes", "Yes, add to stock"), d);
  yes->setObjectName(QStringLiteral("purAddStockYes"));
  yes->setProperty("qirvaneButton", QStringLiteral("filled"));
  QObject::connect(no, &QPushButton::clicked, d, [d] { d->done(2); });
  QObject::connect(yes, &QPushButton::clicked, d, [d] { d->done(1); });
  row->addStretch(1);
  row->addWidget(no);
  row->addWidget(yes);
  l->addWidget(title);
  l->addWidget(body);
  l->addLayout(row);
  d->resize(380, d->sizeHint().height());
  const int code = co_await runDialog(d);
  if (code == 1) co_return true;
  if (code == 2) co_return false;
  co_return std::nullopt;
}


StockInScreen::StockInScreen(ProviderContainer& container, StockInArgs args, QWidget* parent)
    : Screen(parent), container_(&container), bill_(container, std::move(args)) {
  setObjectName(QStringLiteral("StockInScreen"));
  paintCanvas(this);
  const StockInHooks& hooks = container.read(stockInHooksProvider);

  bar_ = new WalletAppBar(this);
  sub_ = siSmallLabel(this, "siSubtitle", 12.5);
  sub_->setContentsMargins(56, 0, 16, 4);

  lock_ = new QWidget(this);
  auto* ll = new QVBoxLayout(lock_);
  ll->addStretch(1);
  auto* lockIcon = new QLabel(lock_);
  lockIcon->setObjectName(QStringLiteral("siLockIcon"));
  lockIcon->setAlignment(Qt::AlignCenter);
  lockText_ = siSmallLabel(lock_, "siLockText", 15);
  lockText_->setAlignment(Qt::AlignCenter);
  ll->addWidget(lockIcon);
  ll->addWidget(lockText_);
  ll->addStretch(2);

  loading_ = new QWidget(this);
  auto* lo = new QVBoxLayout(loading_);
  auto* wait = new QLabel(QStringLiteral("…"), loading_);
  wait->setAlignment(Qt::AlignCenter);
  wait->setFont(controls::fontPx(28, 700));
  lo->addWidget(wait);

  column_ = new QWidget;
  column_->setMaximumWidth(kBillWidth);
  auto* cl = new QVBoxLayout(column_);
  cl->setContentsMargins(16, 8, 16, 24);
  cl->setSpacing(12);

  // Header card: supplier, date and photo, bill number.
  auto* header = siCard(column_, QStringLiteral("siHeader"));
  auto* hl = new QVBoxLayout(header);
  hl->setContentsMargins(14, 12, 14, 12);
  supplierRow_ = new QPushButton(header);
  supplierRow_->setObjectName(QStringLiteral("siSupplierRow"));
  supplierRow_->setMinimumHeight(44);
  alignButtonTextLeft(supplierRow_, 10);
  connect(supplierRow_, &QPushButton::clicked, this, [this] { spawn(pickSupplier(), this); });
  supplierRow_->setVisible(bool(hooks.pickSupplier));
  auto* boxes = new QHBoxLayout;
  dateBox_ = new QPushButton(header);
  dateBox_->setObjectName(QStringLiteral("siDateBox"));
  dateBox_->setMinimumHeight(40);
  connect(dateBox_, &QPushButton::clicked, this, [this] { spawn(pickDate(), this); });
  photoBox_ = new QPushButton(header);
  photoBox_->setObjectName(QStringLiteral("siPhotoBox"));
  photoBox_->setMinimumHeight(40);
  photoBox_->setVisible(bool(hooks.pickPhoto));
  connect(photoBox_, &QPushButton::clicked, this, [this] { spawn(pickPhoto(), this); });
  boxes->addWidget(dateBox_, 1);
  boxes->addWidget(photoBox_, 1);
  billNo_ = new QLineEdit(header);
  billNo_->setObjectName(QStringLiteral("siBillNo"));
  billNo_->setPlaceholderText(QStringLiteral("Bill / invoice no"));
  connect(billNo_, &QLineEdit::textEdited, this, [this](const QString& t) {
    bill_.billNo = t;
    bill_.billNoSuggested = false;
    touchHeader();
  });
  auto* billNoCaption = siSmallLabel(header, "siBillNoCaption", 12, 600);
  billNoCaption->setText(QStringLiteral("Bill / invoice no"));
  hl->addWidget(supplierRow_);
  hl->addLayout(boxes);
  hl->addWidget(billNoCaption);
  hl->addWidget(billNo_);
  cl->addWidget(header);

  pickFirst_ = siSmallLabel(column_, "siReturnPickFirst", 14, 600);
  pickFirst_->setAlignment(Qt::AlignCenter);
  pickFirst_->setMinimumHeight(64);
  cl->addWidget(pickFirst_);

  // Items: the label, the receive-all row, the group cards or the empty box, the doors.
  itemsSection_ = new QWidget(column_);
  auto* il = new QVBoxLayout(itemsSection_);
  il->setContentsMargins(0, 0, 0, 0);
  il->setSpacing(10);
  itemsLabel_ = siSmallLabel(itemsSection_, "siItemsLabel", 12.5, 700);
  receiveAll_ = new QPushButton(itemsSection_);
  receiveAll_->setObjectName(QStringLiteral("siReceiveAll"));
  connect(receiveAll_, &QPushButton::clicked, this, [this] {
    if (!bill_.saving) receiveAll();
  });
  cards_ = new StockInBillCards(itemsSection_);
  cards_->onOpen = [this](const QString& id) {
    if (bill_.saving) return;
    spawn([](QPointer<StockInScreen> self, QString product) -> QCoro::Task<> {
      if (self) co_await self->openItem(self->bill_.linesOf(product), false, true);
    }(this, id), this);
  };
  cards_->onRemove = [this](const QString& id) { spawn(removeGroup(bill_.linesOf(id)), this); };
  cards_->onMark = [this](const QString& id) {
    if (bill_.saving) return;
    for (const auto& l : bill_.linesOf(id)) {
      if (l->toShelf) continue;
      l->toShelf = l->shelvedNow = true;
      l->status = QStringLiteral("received");
    }
    bill_.linesTouched = true;
    scheduleRender();
  };
  empty_ = siSmallLabel(itemsSection_, "siItemsNone", 14);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setMinimumHeight(72);
  auto* doors = new QHBoxLayout;
  addItem_ = new QPushButton(itemsSection_);
  addItem_->setObjectName(QStringLiteral("siAddItem"));
  addItem_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  addItem_->setMinimumHeight(44);
  connect(addItem_, &QPushButton::clicked, this, [this] { spawn(pickItems(), this); });
  scan_ = new QPushButton(itemsSection_);
  scan_->setObjectName(QStringLiteral("siScanItems"));
  scan_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  scan_->setMinimumHeight(44);
  connect(scan_, &QPushButton::clicked, this, [this] { spawn(scan(), this); });
  newItem_ = new QPushButton(itemsSection_);
  newItem_->setObjectName(QStringLiteral("siNewItem"));
  newItem_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  newItem_->setMinimumHeight(44);
  connect(newItem_, &QPushButton::clicked, this, [this] { spawn(newItem(), this); });
  doors->addWidget(addItem_, 1);
  doors->addWidget(scan_, 1);
  doors->addWidget(newItem_, 1);
  il->addWidget(itemsLabel_);
  il->addWidget(receiveAll_);
  il->addWidget(cards_);
  il->addWidget(empty_);
  il->addLayout(doors);

  // Totals card: count and total, notes, the already-here switch and the payment area.
  totals_ = siCard(itemsSection_, QStringLiteral("siTotalCard"));
  auto* tl = new QVBoxLayout(totals_);
  tl->setContentsMargins(14, 12, 14, 12);
  auto* top = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  count_ = siSmallLabel(totals_, "siCount", 12.5, 700);
  fromBill_ = siSmallLabel(totals_, "siFromBill", 12);
  left->addWidget(count_);
  left->addWidget(fromBill_);
  auto* right = new QVBoxLayout;
  totalCaption_ = siSmallLabel(totals_, "siTotalCaption", 12);
  totalCaption_->setAlignment(Qt::AlignRight);
  total_ = siSmallLabel(totals_, "siTotal", 22, 800);
  total_->setAlignment(Qt::AlignRight);
  total_->setWordWrap(false);
  right->addWidget(totalCaption_);
  right->addWidget(total_);
  top->addLayout(left, 1);
  top->addLayout(right);
  tl->addLayout(top);
  alreadyNote_ = siSmallLabel(totals_, "siAlreadyNote", 12.5);
  mismatch_ = siSmallLabel(totals_, "siMismatch", 12.5);
  already_ = new QCheckBox(totals_);
  already_->setObjectName(QStringLiteral("siAlreadySwitch"));
  connect(already_, &QCheckBox::clicked, this, [this](bool on) {
    if (bill_.saving) {
      already_->setChecked(bill_.alreadyHere);
      return;
    }
    setAlreadyHere(on);
  });
  tl->addWidget(alreadyNote_);
  tl->addWidget(mismatch_);
  tl->addWidget(already_);

  payArea_ = new QWidget(totals_);
  auto* pl = new QVBoxLayout(payArea_);
  pl->setContentsMargins(0, 6, 0, 0);
  paidLabel_ = siSmallLabel(payArea_, "siPaidLabel", 12.5, 700);
  paid_ = new QLineEdit(payArea_);
  paid_->setObjectName(QStringLiteral("siPaid"));
  paid_->setFont(controls::fontPx(20, 700));
  paid_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]{0,2}")), paid_));
  connect(paid_, &QLineEdit::textEdited, this, [this](const QString& t) {
    bill_.paid = t;
    touchHeader();
  });
  refundHint_ = siSmallLabel(payArea_, "siRefundZeroHint", 12);
  editHelp_ = siSmallLabel(payArea_, "siPaidEditHelp", 12);
  payFull_ = new QPushButton(payArea_);
  payFull_->setObjectName(QStringLiteral("siPayFull"));
  connect(payFull_, &QPushButton::clicked, this, [this] {
    if (bill_.saving) return;
    bill_.paid = rupeesFromPaisa(bill_.alreadyHere ? bill_.linesSum() : bill_.totalPaisa());
    paid_->setText(bill_.paid);
    touchHeader();
    // The "Paid from" card it brings comes into view once it is laid out: the account the
    // money leaves is seen before the save.
    QPointer<StockInScreen> self = this;
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      self->renderNow();
      // The card's rows are shown and laid out a turn later.
      QTimer::singleShot(0, self, [self] {
        if (!self) return;
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (self->splitCard_->isVisibleTo(self)) self->scroll_->ensureWidgetVisible(self->splitCard_, 0, 24);
      });
    });
  });
  PaymentSplitCardInputs in;
  splitCard_ = new PaymentSplitCard(in, payArea_);
  splitCard_->setObjectName(QStringLiteral("siSplit"));
  owed_ = siSmallLabel(payArea_, "siOwed", 12.5);
  pl->addWidget(paidLabel_);
  pl->addWidget(paid_);
  pl->addWidget(refundHint_);
  pl->addWidget(editHelp_);
  pl->addWidget(payFull_, 0, Qt::AlignLeft);
  pl->addWidget(splitCard_);
  pl->addWidget(owed_);
  tl->addWidget(payArea_);
  payMany_ = siSmallLabel(totals_, "siPayManyNote", 12.5);
  tl->addWidget(payMany_);
  il->addWidget(totals_);
  cl->addWidget(itemsSection_);

  note_ = new QPlainTextEdit(column_);
  note_->setObjectName(QStringLiteral("siNote"));
  note_->setPlaceholderText(QStringLiteral("Note"));
  note_->setMaximumHeight(96);
  connect(note_, &QPlainTextEdit::textChanged, this, [this] {
    if (bill_.note == note_->toPlainText()) return;
    bill_.note = note_->toPlainText();
    bill_.headerTouched = true;
  });
  cl->addWidget(note_);
  cl->addStretch(1);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("siScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QWidget* body = centredBody(this, column_);
  body->setAutoFillBackground(false);
  scroll_->setWidget(body);
  scroll_->viewport()->setAutoFillBackground(false);

  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("stockInSave"));
  save_->setProperty("qirvaneButton", QStringLiteral("filled"));
  save_->setMinimumHeight(48);
  save_->setFont(controls::fontPx(15, 700));
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), this, QStringLiteral("stock-in save")); });
  auto* saveRow = new QWidget;
  saveRow->setMaximumWidth(kBillWidth);
  auto* sr = new QHBoxLayout(saveRow);
  sr->setContentsMargins(16, 8, 16, 12);
  sr->addWidget(save_);
  QWidget* saveHost = centredBody(this, saveRow);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(sub_);
  l->addWidget(lock_, 1);
  l->addWidget(loading_, 1);
  l->addWidget(scroll_, 1);
  l->addWidget(saveHost);
  saveHost->setObjectName(QStringLiteral("siSaveHost"));

  followStockInputs(container, this, [this] { scheduleRender(); });
  scheduleRender();
}

bool StockInScreen::perm(const char* key) const { return container_ && stockPerm(*container_, key); }
bool StockInScreen::stockRight() const { return perm("manage_stock") || perm("record_purchase"); }
bool StockInScreen::supplierRight() const { return perm("view_suppliers") || perm("pick_supplier"); }

QString StockInScreen::pageTitle() const {
  if (bill_.isReturn())
    return bill_.editing() ? siText("siReturnEditTitle", "Edit return") : siText("siReturnTitle", "Return to supplier");
  return bill_.editing() ? siText("siEditTitle", "Edit bill") : siText("siTitle", "Stock in");
}

QString StockInScreen::itemsWord(int n) const {
  if (n == 1) return siText("siOneItem", "1 item");
  return siText("siItemsCount", "{n} items").replace(QStringLiteral("{n}"), QString::number(n));
}

bool StockInScreen::dirty() const {
  if (bill_.editing()) return bill_.headerTouched || bill_.linesTouched;
  if (!bill_.lines.isEmpty()) return true;
  const bool billNoTyped = !bill_.billNoSuggested && !bill_.billNo.trimmed().isEmpty();
  return bill_.headerTouched || (bill_.supplierChosen && !bill_.args.supplierId && !bill_.args.bazaar) ||
         bill_.photo.has_value() || bill_.totalOverride.has_value() || billNoTyped || !bill_.note.trimmed().isEmpty() ||
         !bill_.paid.trimmed().isEmpty();
}

void StockInScreen::touchHeader() {
  bill_.headerTouched = true;
  scheduleRender();
}

void StockInScreen::refuse(const QString& text) { showSnack(this, text, SnackOptions{std::nullopt, true, {}}); }

void StockInScreen::refreshNet() {
  net_ = bill_.isReturn() && bill_.supplierChosen ? bill_.netBought() : QHash<QString, double>{};
}

// ---- start ---------------------------------------------------------------------------------

QCoro::Task<> StockInScreen::boot(QPointer<StockInScreen> self) {
  if (!self) co_return;
  StockInBill& b = self->bill_;
  if (!b.editing()) {
    b.seedSupplier();
    b.suggestBillNo();
    self->billNo_->setText(b.billNo);
  } else if (!b.loadEdit()) {
    self->refuse(siText("moveFailed", "Could not save. Try once more."));
    if (NavStack* nav = NavStack::of(self)) nav->popPage(self->parentWidget() ? self->parentWidget() : self.data());
    co_return;
  } else {
    self->billNo_->setText(b.billNo);
    self->note_->setPlainText(b.note);
    self->paid_->setText(b.paid);
  }
  self->refreshNet();
  const QList<StockInLinePtr> made = b.loadPrefill();
  self->scheduleRender();
  if (b.args.openFirst && !b.editing() && !b.args.prefill.isEmpty()) {
    const QList<StockInLinePtr> first = b.linesOf(b.args.prefill.first().first);
    if (!first.isEmpty()) {
      const bool ok = co_await self->openItem(first, true, false);
      if (!self) co_return;
      if (!ok) {
        b.removeLines(first);
        b.linesTouched = false;
        if (NavStack* nav = NavStack::of(self)) nav->popPage(self->parentWidget() ? self->parentWidget() : self.data());
        co_return;
      }
    }
  }
  // The requested line of a stored bill: its form, then the save at once.
  const QString item = b.args.item.value_or(QString()).trimmed();
  if (b.editing() && !item.isEmpty() && !self->requestedOpened_) {
    self->requestedOpened_ = true;
    const bool allowed = b.isReturn() ? self->perm("supplier_returns")
                         : b.loadedHasSupplier ? self->supplierRight() && self->perm("record_purchase")
                                               : true;
    const QList<StockInLinePtr> lines = b.linesOf(item);
    if (allowed && !lines.isEmpty()) {
      const bool ok = co_await self->openItem(lines, false, false);
      if (!self) co_return;
      if (!ok) {
        if (NavStack* nav = NavStack::of(self)) nav->popPage(self->parentWidget() ? self->parentWidget() : self.data());
        co_return;
      }
      if (!b.lines.isEmpty()) co_await self->save();
    }
  }
  Q_UNUSED(made);
}

// ---- picking -------------------------------------------------------------------------------

QCoro::Task<> StockInScreen::pickItems() {
  QPointer<StockInScreen> self = this;
  const auto biz = bill_.businessId();
  if (!biz || !container_ || bill_.saving) co_return;
  ItemPickConfig config;
  config.businessId = *biz;
  config.multi = true;
  config.editQty = true;
  if (bill_.isReturn()) config.allowedIds = bill_.allowedForReturn();
  const auto picks = co_await openItemPicker(this, *container_, config);
  if (!self || !picks || picks->isEmpty()) co_return;
  co_await addPickedItems(*picks);
}

QCoro::Task<> StockInScreen::addPickedItems(QList<PickedItem> picks) {
  QPointer<StockInScreen> self = this;
  QStringList order;
  QHash<QString, QList<PickedItem>> byProduct;
  for (const PickedItem& p : picks) {
    if (!byProduct.contains(p.product.id())) order << p.product.id();
    byProduct[p.product.id()].append(p);
  }
  for (const QString& id : order) {
    if (!self) co_return;
    bool seeded = false;
    const QList<StockInLinePtr> lines = bill_.linesForPicks(byProduct[id], &seeded);
    if (lines.isEmpty()) continue;
    co_await openItem(lines, seeded, true);
  }
}

QCoro::Task<bool> StockInScreen::openItem(QList<StockInLinePtr> lines, bool seeded, bool allowAnother) {
  QPointer<StockInScreen> self = this;
  const auto biz = bill_.businessId();
  if (!biz || !container_ || lines.isEmpty()) co_return false;
  StockInItemArgs a;
  a.isReturn = bill_.isReturn();
  a.businessId = *biz;
  a.lines = lines;
  a.seeded = seeded;
  a.allowAnother = allowAnother;
  const auto result = co_await openStockInItem(this, *container_, a);
  if (!self) co_return false;
  if (!result) co_return false;
  bill_.applyResult(result->lines, lines);
  scheduleRender();
  if (result->another) co_await pickItems();
  co_return true;
}

QCoro::Task<> StockInScreen::scan() {
  QPointer<StockInScreen> self = this;
  const auto biz = bill_.businessId();
  if (!container_ || !biz || bill_.saving) co_return;
  const auto scanner = container_->read(stockInHooksProvider).scanItems;
  if (!scanner) co_return;
  // A return takes only what was bought from the supplier, fixed while the scanner is open.
  std::optional<QSet<QString>> allowed;
  if (bill_.isReturn()) {
    const QStringList ids = bill_.allowedForReturn();
    allowed = QSet<QString>(ids.begin(), ids.end());
  }
  const QString business = *biz;
  auto onCode = [self, allowed, business](QWidget* page, QString code) {
    return scanAnswer(self, page, allowed, business, std::move(code));
  };
  auto panel = [self](QWidget* parent) -> QWidget* { return self ? self->scanStripWidget(parent) : new QWidget(parent); };
  auto running = scanner(this, ScanFeed::capture, onCode, panel);
  co_await running;
  if (self) self->scheduleRender();
}

QCoro::Task<ScanAck> StockInScreen::scanAnswer(QPointer<StockInScreen> self, QPointer<QWidget> scanner,
                                               std::optional<QSet<QString>> allowed, QString businessId, QString code) {
  const ScanAck gone{false, std::nullopt, 0};
  if (!self || !scanner || !self->container_) co_return gone;
  const ScanHit hit = ScanResolver(self->container_->read(dbProvider)).resolveScan(businessId, code);
  const QString skipped = siText("siScanSkipped", "Skipped");
  if (allowed && (!hit.product || !allowed->contains(hit.product->id()))) co_return ScanAck{false, skipped, 0};
  if (hit.kind != ScanHitKind::none && hit.product) {
    const std::optional<db::ProductVariant> variant = hit.kind == ScanHitKind::product ? std::nullopt : hit.variant;
    const StockInLinePtr line = self->addScanned(*hit.product, variant);
    co_return ScanAck{true, line->itemName() + QStringLiteral(" · ") + formatQty(line->baseQty()) + QStringLiteral(" ") + line->product.unit(), 1};
  }
  const auto notFound = self->container_->read(stockInHooksProvider).scanNotFound;
  if (!notFound) co_return ScanAck{false, skipped, 0};
  auto asking = notFound(scanner, businessId, hit.code);
  const std::optional<db::Product> made = co_await asking;
  if (!self || !made) co_return ScanAck{false, skipped, 0};
  const StockInLinePtr line = self->addScanned(*made, std::nullopt);
  co_return ScanAck{true, line->itemName(), 1};
}

StockInLinePtr StockInScreen::addScanned(const db::Product& product, const std::optional<db::ProductVariant>& variant) {
  const StockInLinePtr line = bill_.addScanned(product, variant);
  emit scannedLinesChanged();
  scheduleRender();
  // The product's card comes into view once it is laid out.
  const QString id = product.id();
  QPointer<StockInScreen> self = this;
  QTimer::singleShot(0, this, [self, id] {
    if (!self) return;
    self->renderNow();
    if (QWidget* anchor = self->cards_->cardOf(id)) self->scroll_->ensureWidgetVisible(anchor, 0, 24);
  });
  return line;
}

// The strip over the camera view: one chip per line, the last at the trailing end.
QWidget* StockInScreen::scanStripWidget(QWidget* parent) {
  auto* strip = new QScrollArea(parent);
  strip->setObjectName(QStringLiteral("siScanStrip"));
  strip->setFrameShape(QFrame::NoFrame);
  strip->setWidgetResizable(true);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setFixedHeight(44);
  strip->viewport()->setAutoFillBackground(false);
  // One style for the strip and every chip in it.
  strip->setStyleSheet(QStringLiteral("QScrollArea#siScanStrip, QScrollArea#siScanStrip > QWidget > QWidget { background: transparent; }"
                                      "QLabel#siScanChip { background: rgba(0, 0, 0, 140); color: white; border-radius: 16px; padding: 6px 12px; }"));
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addStretch(1);
  strip->setWidget(inner);
  QPointer<QScrollArea> guarded(strip);
  // The chips stay from one change to the next: each takes its line's text, new lines
  // get a chip at the trailing end, chips past the last line go.
  auto fill = [this, guarded, row, inner] {
    if (!guarded) return;
    const QStringList texts = bill_.scanStrip();
    for (int i = 0; i < texts.size(); ++i) {
      QLayoutItem* at = row->itemAt(i + 1);
      auto* chip = at ? qobject_cast<QLabel*>(at->widget()) : nullptr;
      if (!chip) {
        chip = new QLabel(inner);
        chip->setObjectName(QStringLiteral("siScanChip"));
        chip->setFont(controls::fontPx(13, 700));
        row->addWidget(chip);
      }
      chip->setText(texts[i]);
    }
    while (row->count() > texts.size() + 1) {
      QLayoutItem* it = row->takeAt(row->count() - 1);
      delete it->widget();  // a label: nothing of it is running now
      delete it;
    }
    QTimer::singleShot(0, guarded, [guarded] {
      if (guarded) guarded->horizontalScrollBar()->setValue(guarded->horizontalScrollBar()->maximum());
    });
  };
  connect(this, &StockInScreen::scannedLinesChanged, strip, fill);
  fill();
  return strip;
}

QCoro::Task<> StockInScreen::newItem() {
  QPointer<StockInScreen> self = this;
  const auto biz = bill_.businessId();
  if (!container_ || !biz || bill_.saving) co_return;
  const StockInHooks hooks = container_->read(stockInHooksProvider);
  if (!hooks.newProduct) co_return;
  const auto product = co_await hooks.newProduct(this, *biz);
  if (!self || !product) co_return;
  QList<StockInLinePtr> lines = bill_.linesOf(product->id());
  if (lines.isEmpty()) lines << StockInBill::newProductLine(*product);
  co_await openItem(lines, false, true);
}

// ---- header --------------------------------------------------------------------------------

QCoro::Task<> StockInScreen::pickSupplier() {
  QPointer<StockInScreen> self = this;
  if (!container_ || bill_.saving) co_return;
  const StockInHooks hooks = container_->read(stockInHooksProvider);
  if (!hooks.pickSupplier) co_return;
  const auto choice = co_await hooks.pickSupplier(this);
  if (!self || !choice) co_return;
  const Strings& s = currentStrings();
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
  bill_.supplierChosen = true;
  refreshNet();
  touchHeader();
}

QCoro::Task<> StockInScreen::pickDate() {
  QPointer<StockInScreen> self = this;
  if (bill_.saving) co_return;
  const QDate today = now().date();
  const auto picked = co_await qirvane::pickDate(this, bill_.date.date(), QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1));
  if (!self || !picked) co_return;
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
  if (!self || !token) co_return;
  bill_.photo = token;
  touchHeader();
}

void StockInScreen::setAlreadyHere(bool on) {
  bill_.alreadyHere = on;
  bill_.headerTouched = true;
  if (on) {
    bill_.paid.clear();
    paid_->clear();
    bill_.split.reset();
    bill_.splitError.reset();
  } else if (bill_.totalOverride == 0) {
    bill_.totalOverride.reset();
  }
  scheduleRender();
}

void StockInScreen::receiveAll() {
  for (const auto& l : bill_.lines) {
    if (l->toShelf) continue;
    l->toShelf = true;
    l->shelvedNow = true;
    l->status = QStringLiteral("received");
  }
  bill_.linesTouched = true;
  scheduleRender();
}

QCoro::Task<> StockInScreen::removeGroup(QList<StockInLinePtr> lines) {
  QPointer<StockInScreen> self = this;
  if (bill_.saving) co_return;
  bool stored = false;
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
  QPointer<StockInScreen> self = this;
  if (bill_.saving || bill_.lines.isEmpty() || !container_) co_return;
  // Guarded from the first step: a second tap during the questions starts nothing.
  bill_.saving = true;
  scheduleRender();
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
      if (QWidget* anchor = cards_->cardOf(missing->product.id()))
        QTimer::singleShot(0, this, [this, a = QPointer<QWidget>(anchor)] {
          if (a) scroll_->ensureWidgetVisible(a, 0, scroll_->viewport()->height() * 3 / 10);
        });
      refuse(siText("siNeedQty", "Write how many"));
      co_return;
    }
    case StockInBill::Check::paidNoBill:
      stop();
      refuse(siText("siPaidNoBill", "You wrote a payment, but the items have no amount — write a rate first."));
      co_return;
    default: stop(); co_return;
  }
  if (!bill_.businessId()) {
    stop();
    co_return;
  }
  const QString actor = currentActorId();
  std::optional<bool> answer;
  if (bill_.asksPostStock()) {
    answer = co_await askPostStock(this);
    if (!self) co_return;
    if (!answer) {
      stop();
      co_return;
    }
  }
  if (bill_.editing()) bill_.resolveEditShelfAnswers(answer);
  if (bill_.rateChangeHitsSoldStock()) {
    const bool ok = co_await confirmDialog(this, siText("supRateSoldBody", ""), siText("supRateSoldTitle", "Some of this is already sold"),
                                           siText("supRateSoldYes", "Save anyway"));
    if (!self) co_return;
    if (!ok) {
      stop();
      co_return;
    }
  }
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
  const int count = int(bill_.lines.size());
  const int held = bill_.heldLines();
  QString error;
  const StockInBill::Outcome outcome = bill_.write(actor, perm("edit_product"), &error);
  const Strings& s = currentStrings();
  switch (outcome) {
    case StockInBill::Outcome::saved: break;
    case StockInBill::Outcome::supplierGone: scheduleRender(); refuse(s[Txt::belongsToDeletedSupplier]); co_return;
    case StockInBill::Outcome::cashMissing:
      scheduleRender();
      refuse(siText("entCashNotReady", "The cash account isn't on this device yet — sync once, then save again"));
      co_return;
    case StockInBill::Outcome::failed:
      scheduleRender();
      qDebug().noquote() << QStringLiteral("stock-in save failed: ") + error;
      refuse(siText("moveFailed", "Could not save. Try once more."));
      co_return;
  }
  QString done = bill_.isReturn() ? siText("moveReturnDone", "Return saved - stock went back") : siText("moveInDone", "Stock added");
  done += QStringLiteral(" · ") + itemsWord(count);
  if (held >= 1) done += QStringLiteral(" · ") + siText("siiStatusPendingNote", "Stock not added yet.");
  ProviderContainer* c = container_;
  QWidget* window = this->window();
  showSnack(window, done);
  if (NavStack* nav = NavStack::of(this)) nav->popPage(parentWidget() ? parentWidget() : this, QVariant(true));
  requestSync(*c, c);
}

// ---- render --------------------------------------------------------------------------------

void StockInScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const auto biz = bill_.businessId();
  bar_->setTitle(pageTitle());
  bar_->retheme();
  const bool locked = !biz || !stockRight() || (bill_.isReturn() && !perm("supplier_returns")) ||
                      (bill_.loaded && bill_.loadedHasSupplier && !(supplierRight() && perm("record_purchase")));
  if (locked) view_ = View::locked;
  else if (bill_.editing() && !bill_.loaded) view_ = View::loading;
  else view_ = View::bill;
  if (!locked && !booted_) {
    booted_ = true;
    // After the first frame of the bill page.
    QTimer::singleShot(0, this, [this] { spawn(boot(this), this, QStringLiteral("stock-in start")); });
  }
  lock_->setVisible(view_ == View::locked);
  loading_->setVisible(view_ == View::loading);
  scroll_->setVisible(view_ == View::bill);
  save_->parentWidget()->parentWidget()->setVisible(view_ == View::bill);
  sub_->setVisible(view_ == View::bill);
  lockText_->setText(s[Txt::noAccessToThis]);
  if (auto* icon = lock_->findChild<QLabel*>(QStringLiteral("siLockIcon")))
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 40, t.muted, devicePixelRatioF()));
  siTint(lockText_, t.muted);
  if (view_ != View::bill) return;

  const bool supplierOk = supplierRight();
  const QString supplierWord = bill_.supplierName.value_or(siText("siBazaarShort", "Bazaar"));
  sub_->setText(itemsWord(int(bill_.lines.size())) + (supplierOk ? QStringLiteral(" · ") + supplierWord : QString()));
  siTint(sub_, t.muted);
  siRestyle(column_->findChild<QFrame*>(QStringLiteral("siHeader")), siCardStyle(QStringLiteral("siHeader"), t.line));

  const StockInHooks& hooks = container_->read(stockInHooksProvider);
  supplierRow_->setVisible(supplierOk && bool(hooks.pickSupplier));
  supplierRow_->setText(bill_.supplierName && !bill_.supplierName->trimmed().isEmpty()
                            ? *bill_.supplierName
                            : siText("moveBazaar", "From the bazaar — no supplier"));
  supplierRow_->setEnabled(!bill_.saving);
  dateBox_->setText(bill_.date.date() == now().date() ? s[Txt::recToday] : formatDate(bill_.date));
  dateBox_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/today"), 18, t.ink, devicePixelRatioF())));
  siTint(column_->findChild<QLabel*>(QStringLiteral("siBillNoCaption")), t.muted);
  dateBox_->setEnabled(!bill_.saving);
  photoBox_->setVisible(bool(hooks.pickPhoto));
  photoBox_->setText(bill_.photo ? siText("movePhotoAdded", "Photo added") : siText("purBillPhoto", "Bill photo"));
  if (billNo_->text() != bill_.billNo) billNo_->setText(bill_.billNo);
  billNo_->setReadOnly(bill_.saving);

  const bool supplierFirst = bill_.isReturn() && !bill_.supplierChosen;
  pickFirst_->setVisible(supplierFirst);
  pickFirst_->setText(siText("siReturnPickFirst", "Choose the supplier first"));
  itemsSection_->setVisible(!supplierFirst);
  itemsLabel_->setText(siText("siItems", "Items"));
  siTint(itemsLabel_, t.muted);
  receiveAll_->setVisible(!bill_.isReturn() && bill_.heldLines() > 1);
  receiveAll_->setText(siText("purReceiveAll", "All received — add the stock"));
  empty_->setVisible(bill_.lines.isEmpty());
  empty_->setText(siText("siItemsNone", "No items yet — add or scan."));
  siTint(empty_, t.muted);
  buildGroups();

  const bool canAdd = perm("add_product");
  addItem_->setText(siText("siAddItem", "Add item"));
  scan_->setText(siText("siScanItems", "Scan items"));
  scan_->setVisible(bool(hooks.scanItems));
  newItem_->setText(siText("siNew", "New"));
  newItem_->setVisible(canAdd && !bill_.isReturn() && bool(hooks.newProduct));
  for (QPushButton* b : {addItem_, scan_, newItem_}) b->setEnabled(!bill_.saving);
  note_->setReadOnly(bill_.saving);
  renderTotals();
}

void StockInScreen::buildGroups() {
  const QList<StockInStatus> statuses = parseStockInStatuses(
      bill_.businessId() ? container_->read(userPrefsProvider).get(stockInStatusesKey(*bill_.businessId())) : std::nullopt);
  cards_->sync(stockInCards(bill_, net_, statuses, currentStrings()));
}

void StockInScreen::renderTotals() {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const QString currency = bill_.currency();
  const bool ret = bill_.isReturn();
  const qint64 shown = bill_.alreadyHere ? bill_.linesSum() : bill_.totalPaisa();
  const qint64 saveAmount = bill_.alreadyHere ? 0 : shown;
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
  mismatch_->setVisible(bill_.totalOverride && shown != bill_.linesSum() && !bill_.alreadyHere);
  mismatch_->setText(siText("siMismatch", "Items add up to {a} — the bill says {b}")
                         .replace(QStringLiteral("{a}"), formatPaisa(bill_.linesSum(), currency))
                         .replace(QStringLiteral("{b}"), formatPaisa(shown, currency)));
  siTint(mismatch_, t.warn);
  already_->setVisible(!ret && hasLines);
  already_->setChecked(bill_.alreadyHere);
  already_->setText(siText("siAlready", "Already in my shop") + QStringLiteral(" — ") + siText("siAlreadySub", "No money is counted"));

  const bool mayPay = perm("pay_suppliers");
  const bool many = bill_.editing() && bill_.billPayments.size() >= 2;
  payArea_->setVisible(mayPay && !bill_.alreadyHere && !many);
  payMany_->setVisible(mayPay && !bill_.alreadyHere && many);
  payMany_->setText(siText("siPayManyNote", "This bill has more than one payment. Open the bill to change them."));
  siTint(payMany_, t.muted);
  paidLabel_->setText(ret ? siText("siRefundNow", "Refund received now")
                          : bill_.editing() ? siText("siPaidEditLabel", "Paid with this bill (optional)")
                                            : siText("siPaidLabel", "How much did you pay now? (optional)"));
  siTint(paidLabel_, t.muted);
  if (paid_->text() != bill_.paid) paid_->setText(bill_.paid);
  paid_->setReadOnly(bill_.saving);
  paid_->setPlaceholderText(formatPaisa(0, currency).remove(QRegularExpression(QStringLiteral("[0-9.,]"))).trimmed() + QStringLiteral("  0"));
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
  splitCard_->setVisible(paidNow > 0 && payArea_->isVisibleTo(totals_));
  if (paidNow > 0 && bill_.businessId()) {
    PaymentSplitCardInputs in;
    in.businessId = *bill_.businessId();
    in.title = ret ? s[Txt::moneyReceivedIn] : s[Txt::paidFrom];
    in.totalPaisa = paidNow;
    in.value = bill_.split.value_or(PaymentSplit{{PaymentLeg{std::nullopt, 0}}});
    in.enabled = !bill_.saving;
    in.allowSplit = true;
    in.paymentDefault = PaymentDefault::cash;
    in.errorText = bill_.splitError;
    QPointer<StockInScreen> self = this;
    in.onChanged = [self](const PaymentSplit& split) {
      if (!self) return;
      self->bill_.split = split;
      self->bill_.splitError.reset();
      self->touchHeader();
    };
    in.onRaiseTotal = [self](qint64 total) {
      if (!self) return;
      self->bill_.paid = rupeesFromPaisa(total);
      self->touchHeader();
    };
    fillPaymentInputsFrom(*container_, in);
    splitCard_->setInputs(in);
  }
  QString owed;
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

  save_->setText(ret ? siText("siReturnSave", "Save return")
                 : saveAmount < 1 ? siText("siSavePlain", "Save the stock")
                                  : siText("siSave", "Save — {r}").replace(QStringLiteral("{r}"), formatPaisa(saveAmount, currency)));
  save_->setEnabled(!bill_.saving && hasLines);
  QPalette p = save_->palette();
  p.setColor(QPalette::Button, moneyColour);
  save_->setPalette(p);
}

// ---- registration --------------------------------------------------------------------------

void registerStockInScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("StockInScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   StockInArgs a;
                   const QString path = m.route ? m.route->path : QString();
                   if (path == u"/products/stock-in/edit/:pid") {
                     a.pid = m.args.str(QStringLiteral("pid"));
                     a.item = m.args.optStr(QStringLiteral("item"));
                   } else if (path == u"/supplier/:id/return/new") {
                     a.supplierId = m.args.str(QStringLiteral("id"));
                     a.isReturn = true;
                   } else if (path == u"/suppliers/bazaar/return/new") {
                     a.bazaar = true;
                     a.isReturn = true;
                   } else {
                     a.supplierId = m.args.optStr(QStringLiteral("supplier"));
                     a.bazaar = m.args.flag(QStringLiteral("bazaar"));
                     for (const QVariant& v : m.args.raw(QStringLiteral("lines")).toList()) {
                       const QVariantMap line = v.toMap();
                       a.prefill.append({line.value(QStringLiteral("productId")).toString(), line.value(QStringLiteral("qty")).toDouble()});
                     }
                   }
                   return newGuardedStockIn(c, std::move(a), parent);
                 });
}

QWidget* newGuardedStockIn(ProviderContainer& container, StockInArgs args, QWidget* parent) {
  auto* screen = new StockInScreen(container, std::move(args), parent);
  const Strings& s = *container.read(stringsProvider);
  QPointer<StockInScreen> guarded = screen;
  return new DiscardGuard(
      true, [guarded] { return guarded && !guarded->bill().saving && guarded->dirty(); }, screen, s[Txt::discardQ],
      s[Txt::loseWhatEntered], s[Txt::discard], s[Txt::cancel], parent);
}

namespace {
// A new bill with one line of the product at 1, its item form opened at once.
void pushOneProductBill(QWidget* context, ProviderContainer& container, StockInArgs a, const QString& productId) {
  NavStack* nav = context ? NavStack::of(context) : nullptr;
  if (!nav) return;
  a.prefill.append({productId, 1.0});
  a.openFirst = true;
  nav->pushPage(newGuardedStockIn(container, std::move(a)), QStringLiteral("StockInScreen"));
}
}  // namespace

void openReturnBill(QWidget* context, ProviderContainer& container, std::optional<QString> supplierPartyId,
                    const QString& productId) {
  StockInArgs a;
  a.supplierId = std::move(supplierPartyId);
  a.bazaar = true;
  a.isReturn = true;
  pushOneProductBill(context, container, std::move(a), productId);
}

void openProductStockIn(QWidget* context, ProviderContainer& container, const QString& productId) {
  pushOneProductBill(context, container, StockInArgs{}, productId);
}

}  // namespace qirvane
