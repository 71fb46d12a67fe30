// The stock-in bill: building it, its rights and title, the unsaved-change test, its
// start, and its registration and doors; picking, the header and saving, and rendering
// live in stock_in_screen_picking.cpp, _save.cpp and _render.cpp.
#include "features/stock/stock_in_screen.h"

#include "features/stock/stock_in_screen_parts.h"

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

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/supplier_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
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
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"
#include "core/stock/scan_resolver.h"
#include "features/common/stock/item_pick_doors.h"
#include "features/stock/stock_in_bill_cards.h"
#include "features/stock/stock_in_item_screen.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/money_screen_kit.h"


namespace qirvane {

// Builds the widgets and starts the listeners; the bill's own values come later, in boot(), which
// writes into the fields made here. After that the input slots write to bill_ first and then ask
// for a render where the page has to change.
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
  auto* wait = new TurningRing(loading_, 32);
  wait->setObjectName(QStringLiteral("siLoadingRing"));
  lo->addWidget(wait, 0, Qt::AlignCenter);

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
  {
    // The row's chevron at its end, under the row's own tap.
    auto* chevronRow = new QHBoxLayout(supplierRow_);
    chevronRow->setContentsMargins(0, 0, 10, 0);
    chevronRow->addStretch(1);
    auto* chevron = new QLabel(supplierRow_);
    chevron->setObjectName(QStringLiteral("siSupplierChevron"));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    chevronRow->addWidget(chevron);
  }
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
  // A picked photo shows small in the box, with a cross that takes it off the bill.
  photoCell_ = new QWidget(header);
  auto* pc = new QHBoxLayout(photoCell_);
  pc->setContentsMargins(0, 0, 0, 0);
  pc->setSpacing(6);
  photoThumbSlot_ = new QHBoxLayout;
  photoThumbSlot_->setContentsMargins(0, 0, 0, 0);
  pc->addLayout(photoThumbSlot_);
  // Adding the button to this layout moves it from the header to photoCell_, so the thumbnail, box
  // and cross share one cell beside the date.
  pc->addWidget(photoBox_, 1);
  photoClear_ = new QToolButton(photoCell_);
  photoClear_->setObjectName(QStringLiteral("siPhotoClear"));
  photoClear_->setAutoRaise(true);
  photoClear_->setFixedSize(32, 32);
  photoClear_->hide();
  connect(photoClear_, &QToolButton::clicked, this, [this] {
    // While a save runs the bill must keep the photo it was started with, so the cross does
    // nothing.
    if (bill_.saving) return;
    bill_.photo.reset();
    touchHeader();
  });
  pc->addWidget(photoClear_);
  boxes->addWidget(dateBox_, 1);
  boxes->addWidget(photoCell_, 1);
  billNo_ = new QLineEdit(header);
  billNo_->setObjectName(QStringLiteral("siBillNo"));
  billNo_->setPlaceholderText(QStringLiteral("Bill / invoice no"));
  auto* receipt = new QAction(billNo_);
  receipt->setObjectName(QStringLiteral("siBillNoIcon"));
  billNo_->addAction(receipt, QLineEdit::LeadingPosition);
  // textEdited fires for typing but not for setText(), so when boot() fills in a number the
  // suggested flag stays and the header is not marked as touched.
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
  receiveAll_->setObjectName(QStringLiteral("purReceiveAll"));
  connect(receiveAll_, &QPushButton::clicked, this, [this] {
    if (!bill_.saving) receiveAll();
  });
  cards_ = new StockInBillCards(container_, itemsSection_);
  cards_->onOpen = [this](const QString& id) {
    if (bill_.saving) return;
    // The lambda captures nothing: its object is gone when this statement ends, while the
    // coroutine may still be waiting. The pointer and the id are passed as parameters, which live
    // in the coroutine's own frame, and self is tested before use.
    spawn([](QPointer<StockInScreen> self, QString product) -> QCoro::Task<> {
      if (self) co_await self->openItem(self->bill_.linesOf(product), false, true);
    }(this, id), this);
  };
  cards_->onRemove = [this](const QString& id) { spawn(removeGroup(bill_.linesOf(id)), this); };
  cards_->onMark = [this](const QString& id) {
    if (bill_.saving) return;
    if (!StockInBill::receive(bill_.linesOf(id))) return;
    bill_.linesTouched = true;
    scheduleRender();
  };
  empty_ = siSmallLabel(itemsSection_, "siItemsNone", 14);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setMinimumHeight(72);
  doors_ = new ItemPickDoors(QStringLiteral("siAddItem"), QStringLiteral("siScanItems"), itemsSection_);
  doors_->onAdd = [this] { spawn(pickItems(), this); };
  doors_->onScan = [this] { spawn(scan(), this); };
  doors_->onNew = [this] { spawn(newItem(), this); };
  il->addWidget(itemsLabel_);
  il->addWidget(receiveAll_);
  il->addWidget(cards_);
  il->addWidget(empty_);
  il->addWidget(doors_);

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
  already_ = new ProductSwitch(QString(), totals_);
  already_->setObjectName(QStringLiteral("siAlreadySwitch"));
  connect(already_, &QCheckBox::clicked, this, [this](bool on) {
    if (bill_.saving) {
      // The click has already flipped the switch, so during a save it is put back to the bill's
      // value. setChecked() does not emit clicked, so this slot is not entered again.
      already_->setChecked(bill_.alreadyHere);
      return;
    }
    setAlreadyHere(on);
  });
  alreadySub_ = siSmallLabel(totals_, "siAlreadySub", 12.5);
  tl->addWidget(alreadyNote_);
  tl->addWidget(mismatch_);
  tl->addWidget(already_);
  tl->addWidget(alreadySub_);

  payArea_ = new QWidget(totals_);
  auto* pl = new QVBoxLayout(payArea_);
  pl->setContentsMargins(0, 6, 0, 0);
  paidLabel_ = siSmallLabel(payArea_, "siPaidLabel", 12.5, 700);
  paid_ = new QLineEdit(payArea_);
  paid_->setObjectName(QStringLiteral("siPaid"));
  paid_->setFont(controls::fontPx(20, 700));
  // Digits, at most one point and at most two decimals after it: 125.50 can be typed, 125.505 and
  // a minus sign cannot. An empty field passes too.
  paid_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]{0,2}")), paid_));
  // The amount starts with the currency's symbol, which stays while typing.
  auto* symbol = new QLabel(paid_);
  symbol->setObjectName(QStringLiteral("siPaidSymbol"));
  symbol->setFont(paid_->font());
  symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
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
    // With alreadyHere on, the amount is linesSum() in place of totalPaisa(). The bill keeps it as
    // rupee text, the same form a typed amount has.
    bill_.paid = rupeesFromPaisa(bill_.alreadyHere ? bill_.linesSum() : bill_.totalPaisa());
    // setText() does not emit textEdited, so the slot above will not copy this amount; bill_.paid
    // has to be set by hand and the touch reported below.
    paid_->setText(bill_.paid);
    touchHeader();
    // The "Paid from" card it brings comes into view once it is laid out: the account the
    // money leaves is seen before the save.
    QPointer<StockInScreen> self = this;
    // The first turn renders the new amount so that the card can appear; the second scrolls to it.
    // The page may close in between, so each tests the guarded pointer before use.
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      self->renderNow();
      // The card's rows are shown and laid out a turn later.
      QTimer::singleShot(0, self, [self] {
        if (!self) return;
        // Runs the layout requests still in the queue, for every widget, so that the card has its
        // final place before the scroll is worked out. Without it the view could stop at an old
        // position.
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

  // The note: a bordered box with the notes sign and the "Note" label at the top, over
  // one to four lines of text.
  noteBox_ = new QFrame(column_);
  noteBox_->setObjectName(QStringLiteral("siNoteBox"));
  auto* nb = new QHBoxLayout(noteBox_);
  nb->setContentsMargins(12, 8, 12, 6);
  nb->setSpacing(10);
  noteIcon_ = new QLabel(noteBox_);
  noteIcon_->setObjectName(QStringLiteral("siNoteIcon"));
  nb->addWidget(noteIcon_, 0, Qt::AlignTop);
  auto* nc = new QVBoxLayout;
  nc->setSpacing(0);
  noteLabel_ = new QLabel(QStringLiteral("Note"), noteBox_);
  noteLabel_->setObjectName(QStringLiteral("siNoteLabel"));
  noteLabel_->setFont(controls::fontPx(12, 600));
  nc->addWidget(noteLabel_);
  note_ = new QPlainTextEdit(noteBox_);
  note_->setObjectName(QStringLiteral("siNote"));
  note_->setFrameShape(QFrame::NoFrame);
  note_->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;border:none;}"));
  note_->document()->setDocumentMargin(0);
  {
    // Height is whole lines plus 6 pixels: with a line spacing of 18, from 24 for one line to 78
    // for four. Longer notes scroll inside the box. The zero document margin above keeps this sum
    // right.
    const int line = note_->fontMetrics().lineSpacing();
    note_->setMinimumHeight(line + 6);
    note_->setMaximumHeight(4 * line + 6);
  }
  nc->addWidget(note_);
  nb->addLayout(nc, 1);
  connect(note_, &QPlainTextEdit::textChanged, this, [this] {
    // textChanged also fires when boot() puts the stored note in. The text then equals bill_.note
    // and the slot stops here, so loading a bill does not mark it as edited.
    if (bill_.note == note_->toPlainText()) return;
    bill_.note = note_->toPlainText();
    bill_.headerTouched = true;
  });
  cl->addWidget(noteBox_);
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
  // The save row stays outside the scroll area, so the button does not scroll away with a long
  // bill. Its width limit equals the column's, which lets their edges line up.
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
  // These three share the same stretch, so a visible one takes the room of the hidden ones.
  l->addWidget(lock_, 1);
  l->addWidget(loading_, 1);
  l->addWidget(scroll_, 1);
  l->addWidget(saveHost);
  saveHost->setObjectName(QStringLiteral("siSaveHost"));

  // An input change can also mean another business, so the status list is followed again before
  // the render is asked for.
  followStockInputs(container, this, [this] {
    followStatuses();
    scheduleRender();
  });
  // The business row gives the currency of every amount on the page.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  // The date box reads "Today" only on the bill's own day: past midnight it names the date.
  onNewDay(container, this, [this](const QDate&) { scheduleRender(); });
  followStatuses();
  scheduleRender();
}

// Keeps one watch on the status list of the bill's business. It can be called on every input
// change: with the same business and a watch running it does nothing, otherwise it drops the old
// watch and starts anew.
void StockInScreen::followStatuses() {
  if (!container_) return;
  const QString biz = bill_.businessId().value_or(QString());
  if (statusesWatch_ && biz == statusesBiz_) return;
  statusesBiz_ = biz;
  statusesWatch_.reset();
  // The built-in list stands in until the stored text arrives, so statuses of the former business
  // are not shown for the new one. With no business it simply stays.
  statuses_ = builtInStockInStatuses();
  if (biz.isEmpty()) return;
  statusesWatch_ = container_->read(userPrefsProvider).watch(stockInStatusesKey(biz));
  statusesWatch_->listen(this, [this](const std::optional<QString>& text) {
    statuses_ = parseStockInStatuses(text);
    scheduleRender();
  });
}

// A container that is gone gives false, so the rights built on this read as not held.
bool StockInScreen::perm(const char* key) const { return container_ && stockPerm(*container_, key); }
bool StockInScreen::stockRight() const { return perm("manage_stock") || perm("record_purchase"); }
bool StockInScreen::supplierRight() const { return perm("view_suppliers") || perm("pick_supplier"); }

QString StockInScreen::pageTitle() const { return bill_.title(currentStrings()); }

// One has its own text; other counts, 0 included, fill the {n} mark, so a translation can put the
// number where its grammar wants it: 3 gives "3 items".
QString StockInScreen::itemsWord(int n) const {
  if (n == 1) return siText("siOneItem", "1 item");
  return siText("siItemsCount", "{n} items").replace(QStringLiteral("{n}"), QString::number(n));
}

bool StockInScreen::dirty() const { return bill_.hasUnsavedInput(); }

void StockInScreen::touchHeader() {
  bill_.headerTouched = true;
  scheduleRender();
}

void StockInScreen::refuse(const QString& text) { showSnack(this, text, SnackOptions{std::nullopt, true, {}}); }

// Keeps a watch on net purchased quantities only for a return with a chosen supplier, and drops it
// otherwise. It has to run again when the supplier changes; boot() calls it once the bill's
// supplier is known.
void StockInScreen::refreshNet() {
  const auto biz = bill_.businessId();
  if (!container_ || !biz || !bill_.isReturn() || !bill_.supplierChosen) {
    netWatch_.reset();
    net_.clear();
    return;
  }
  if (netWatch_ && netParty_ == bill_.supplierId) return;
  netParty_ = bill_.supplierId;
  // Emptied before the new watch answers, so figures of the former supplier cannot be taken for
  // the new one's.
  net_.clear();
  netWatch_ = SupplierQueries(container_->read(dbProvider)).watchNetPurchasedBySupplier(*biz, bill_.supplierId);
  netWatch_->listen(this, [this](const QHash<QString, double>& net) {
    net_ = net;
    scheduleRender();
  });
}

// ---- start ---------------------------------------------------------------------------------

QCoro::Task<> StockInScreen::boot(QPointer<StockInScreen> self) {
  if (!self) co_return;
  // b refers into the screen, so it may be used only while self is alive. After each wait on a
  // form below, self is tested before b is touched again, since the page can be closed in the
  // meantime.
  StockInBill& b = self->bill_;
  // A new bill gets its supplier and a suggested number; an edited one is loaded whole, and its
  // note and paid amount are put into their fields as well.
  if (!b.editing()) {
    b.seedSupplier();
    b.suggestBillNo();
    self->billNo_->setText(b.billNo);
  } else if (!b.loadEdit()) {
    self->refuse(siText("moveFailed", "Could not save. Try once more."));
    // A bill that did not load leaves nothing to edit, so the page closes. The parent is popped
    // when there is one, because newGuardedStockIn() wraps the screen in a DiscardGuard and it is
    // that wrapper the stack holds.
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
  // openFirst matters only for a new bill with at least one prefilled product. The first product's
  // lines then open in the item form straight away, as pushOneProductBill() asks for.
  if (b.args.openFirst && !b.editing() && !b.args.prefill.isEmpty()) {
    const QList<StockInLinePtr> first = b.linesOf(b.args.prefill.first().first);
    if (!first.isEmpty()) {
      const bool ok = co_await self->openItem(first, true, false);
      if (!self) co_return;
      // A form that was not completed takes its lines off the bill again and clears the touched
      // mark, so nothing of the abandoned item is left when the page closes.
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
  // Only an edited bill can ask for a line, and a blank id counts as no request. The flag is set
  // before the form is awaited, so a second run would not open it again.
  if (b.editing() && !item.isEmpty() && !self->requestedOpened_) {
    self->requestedOpened_ = true;
    // A return needs supplier_returns; a bill loaded with a supplier needs a supplier right and
    // record_purchase; another bill passes here.
    const bool allowed = b.isReturn() ? self->perm("supplier_returns")
                         : b.loadedHasSupplier ? self->supplierRight() && self->perm("record_purchase")
                                               : true;
    const QList<StockInLinePtr> lines = b.linesOf(item);
    // Without the right, or when the bill has no line of that product, the page just stays open on
    // the whole bill.
    if (allowed && !lines.isEmpty()) {
      const bool ok = co_await self->openItem(lines, false, false);
      if (!self) co_return;
      if (!ok) {
        if (NavStack* nav = NavStack::of(self)) nav->popPage(self->parentWidget() ? self->parentWidget() : self.data());
        co_return;
      }
      // If no line is left after the form, nothing is saved from here and the page stays open.
      if (!b.lines.isEmpty()) co_await self->save();
    }
  }
  Q_UNUSED(made);
}

// ---- registration --------------------------------------------------------------------------

void registerStockInScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("StockInScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   StockInArgs a;
                   // The route's path pattern decides which bill is made; a match without a route
                   // gives an empty path and ends up in the last branch, a plain new bill.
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
                     // Each entry is a map with a productId and a qty: "p1" with 3 becomes the
                     // prefill pair ("p1", 3.0). No lines argument gives an empty list, so nothing
                     // is prefilled, and a missing qty reads as 0.
                     for (const QVariant& v : m.args.raw(QStringLiteral("lines")).toList()) {
                       const QVariantMap line = v.toMap();
                       a.prefill.append({line.value(QStringLiteral("productId")).toString(), line.value(QStringLiteral("qty")).toDouble()});
                     }
                   }
                   return newGuardedStockIn(c, std::move(a), parent);
                 });
}

// Wraps the screen in a guard that asks before entered data is lost. Callers push the returned
// wrapper, not the screen; its texts are read once, in the language of that moment.
QWidget* newGuardedStockIn(ProviderContainer& container, StockInArgs args, QWidget* parent) {
  auto* screen = new StockInScreen(container, std::move(args), parent);
  const Strings& s = *container.read(stringsProvider);
  QPointer<StockInScreen> guarded = screen;
  // Tells the guard whether there is something to lose. The answer is no while a save runs and no
  // once the screen is destroyed, which the QPointer shows as null.
  return new DiscardGuard(
      true, [guarded] { return guarded && !guarded->bill().saving && guarded->dirty(); }, screen, s[Txt::discardQ],
      s[Txt::loseWhatEntered], s[Txt::discard], s[Txt::cancel], parent);
}

namespace {
// A new bill with one line of the product at 1, its item form opened at once.
void pushOneProductBill(QWidget* context, ProviderContainer& container, StockInArgs a, const QString& productId) {
  NavStack* nav = context ? NavStack::of(context) : nullptr;
  if (!nav) return;
  // The single prefilled line and openFirst work as a pair: boot() opens the form for the first
  // prefilled product and closes the page when that form is not completed.
  a.prefill.append({productId, 1.0});
  a.openFirst = true;
  nav->pushPage(newGuardedStockIn(container, std::move(a)), QStringLiteral("StockInScreen"));
}
}  // namespace

// Starts a return for one product. bazaar is set whether or not a supplier id comes with it, so a
// call with an id hands the bill both.
void openReturnBill(QWidget* context, ProviderContainer& container, std::optional<QString> supplierPartyId,
                    const QString& productId) {
  StockInArgs a;
  a.supplierId = std::move(supplierPartyId);
  a.bazaar = true;
  a.isReturn = true;
  pushOneProductBill(context, container, std::move(a), productId);
}

// Leaves the other arguments at their defaults, so unlike openReturnBill() it sets no supplier,
// bazaar or return mark.
void openProductStockIn(QWidget* context, ProviderContainer& container, const QString& productId) {
  pushOneProductBill(context, container, StockInArgs{}, productId);
}

}  // namespace qirvane
