/*
 * Builds the sheet that asks where a product's stock is going, first as a chooser of doors and
 * then, for a loss, as a short form in the same page. Permissions, the suppliers who sold the
 * product and the loose stock decide which doors rebuildDoors makes; kind_ decides in render
 * whether chooser or form shows. Doors that lead elsewhere go through handOff, which closes this
 * sheet before it opens the next page on the caller. A loss stays here: openLoss sets kind_,
 * render shows the form, and saveLoss starts saveTask, which checks the quantity and writes. Live
 * updates of sold rows and stock rebuild the doors and render again, so state must sit in the
 * members and not in the widgets that are rebuilt.
 */
#include "features/stock/stock_out_sheet.h"

#include <algorithm>

#include <QEvent>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/nav/page_in_focus.h"
#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/platform/facades.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/rounding.h"
#include "core/util/clock.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/control_support.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/image_picking.h"
#include "features/common/account/local_media.h"
#include "features/common/kit/stored_image.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/stock/stock_move_logic.h"
#include "features/stock/stock_movement_sheet.h"
#include "features/common/stock/stock_sheet_kit.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using controls::labelContent;

// These words are written with the loss as its reason and also choose its label, so changing one
// changes saved data as well as the screen.
QString stockLossReason(StockLoss kind) {
  switch (kind) {
    case StockLoss::broken: return QStringLiteral("broken");
    case StockLoss::lost: return QStringLiteral("lost");
    case StockLoss::waste: return QStringLiteral("waste");
  }
  // Reached only by a value outside the three cases; the result is then a null string.
  return {};
}

// Goes through the saved reason word, so the form's title and the kindLabel stored by saveTask
// come from one source, in the language current at the call.
QString stockLossLabel(StockLoss kind) { return stockReasonLabel(currentStrings(), stockLossReason(kind), -1); }

// A row without a supplier name, null or empty, is shown as the open market. The picker's search
// matches this same text, so what the user reads is what can be found.
QString soldRowName(const ProductSupplierQty& row) {
  if (row.supplierName && !row.supplierName->isEmpty()) return *row.supplierName;
  const QString bazaar = moveText("bazaar", "Bazaar");
  return moveText("moveBazaar", bazaar.toUtf8().constData());
}

// Matches any part of the shown name, ignoring case and outer spaces, and keeps the order of the
// rows. A blank search returns them all. For example " ALI " becomes "ali" and finds "Khalil".
QList<ProductSupplierQty> matchingSoldRows(const QList<ProductSupplierQty>& rows, const QString& search) {
  const QString q = search.trimmed().toLower();
  if (q.isEmpty()) return rows;
  QList<ProductSupplierQty> out;
  for (const auto& r : rows)
    if (soldRowName(r).toLower().contains(q)) out << r;
  return out;
}

namespace {

// The sheet that asks which supplier the goods go back to.
class ReturnSupplierPicker : public QWidget {
 public:
  // Works on its own copy of the rows, so the list doesn't change while the picker is open. It
  // closes with the chosen supplier's id, or with a marker for the open market; toSupplier reads
  // that value.
  ReturnSupplierPicker(QList<ProductSupplierQty> rows, QWidget* parent = nullptr) : QWidget(parent), rows_(std::move(rows)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(16, 14, 16, 16);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("soutSupplierSearch"));
    search_->setPlaceholderText(currentStrings()[Txt::searchNamePhoneBill]);
    search_->setFont(walletFont(14));
    l->addWidget(search_);
    list_ = new QWidget(this);
    list_->setObjectName(QStringLiteral("soutSupplierList"));
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    l->addWidget(list_);
    l->addStretch(1);
    connect(search_, &QLineEdit::textChanged, this, [this] { fillRows(); });
    fillRows();
  }

 private:
  void fillRows() {
    // takeAt gives up the layout item but leaves its widget under list_, so both are deleted;
    // otherwise old rows would stay on screen under the new ones.
    while (QLayoutItem* it = listLayout_->takeAt(0)) {
      delete it->widget();
      delete it;
    }
    for (const auto& r : matchingSoldRows(rows_, search_->text())) {
      // The sign, then the name on one line (cut with an ellipsis) over the quantity sold.
      const SkyTokens& t = sky();
      auto* b = new QPushButton(list_);
      b->setObjectName(QStringLiteral("soutSupplier-") + r.supplierPartyId.value_or(QStringLiteral("bazaar")));
      b->setFlat(true);
      b->setCursor(Qt::PointingHandCursor);
      auto* bl = new QHBoxLayout(b);
      bl->setContentsMargins(10, 6, 10, 6);
      bl->setSpacing(12);
      auto* sign = new QLabel(b);
      sign->setPixmap(IconRegistry::pixmap(r.supplierPartyId ? QStringLiteral("filled/person") : QStringLiteral("outlined/storefront"), 20,
                                           t.ink, b->devicePixelRatioF()));
      auto* texts = new QVBoxLayout;
      texts->setSpacing(0);
      auto* name = new AutoText(labelContent(soldRowName(r), walletFont(14, 600), t.ink, 1), b);
      name->setObjectName(QStringLiteral("soutSupplierName"));
      auto* qty = new AutoText(labelContent(formatQty(r.netQty), walletFont(12.5, 500), t.muted, 1), b);
      texts->addWidget(name);
      texts->addWidget(qty);
      bl->addWidget(sign);
      bl->addLayout(texts, 1);
      // The labels let clicks through, so a tap on the name, quantity or sign reaches the button
      // underneath.
      for (QWidget* w : {static_cast<QWidget*>(sign), static_cast<QWidget*>(name), static_cast<QWidget*>(qty)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
      // A push button sizes itself by its own text and icon, of which it has none here, so the
      // height has to be taken from the inner layout.
      b->setMinimumHeight(bl->sizeHint().height());
      // The click comes after the loop has ended, so the handler holds a copy and not the loop's
      // reference.
      const ProductSupplierQty row = r;
      connect(b, &QPushButton::clicked, this, [this, row] {
        // A null supplier id can't be returned as no value, because toSupplier takes no value as a
        // dismissal. The marker stands for it, and the literal must stay identical in both places.
        closeWalletPage(this, QVariant(row.supplierPartyId ? *row.supplierPartyId : QStringLiteral("\x01bazaar")));
      });
      listLayout_->addWidget(b);
    }
  }
  QList<ProductSupplierQty> rows_;
  QLineEdit* search_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
};

// Builds one door with its title, subtitle and chevron, but connects nothing; rebuildDoors adds
// the tap. The name becomes the object name by which doorNames and door find it.
QPushButton* doorButton(QWidget* parent, const QString& name, const QString& title, const QString& sub) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setCursor(Qt::PointingHandCursor);
  const SkyTokens& t = sky();
  b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:12px;background:%2;}")
                       .arg(t.line.name(), t.card.name()));
  auto* l = new QHBoxLayout(b);
  l->setContentsMargins(14, 10, 10, 10);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* head = stockSheetText(b, 14, 700);
  head->setObjectName(QStringLiteral("doorTitle"));
  head->setText(title);
  // The subtitle takes at most two lines, cut with an ellipsis.
  auto* line = new AutoText(labelContent(sub, walletFont(12, 500), t.muted, 2), b);
  line->setObjectName(QStringLiteral("doorSubtitle"));
  head->setAttribute(Qt::WA_TransparentForMouseEvents);
  line->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addWidget(head);
  texts->addWidget(line);
  l->addLayout(texts, 1);
  auto* chevron = new QLabel(b);
  chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, t.muted));
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  l->addWidget(chevron);
  // The button's own size hint doesn't count the texts laid out inside it, so without this minimum
  // a subtitle of two lines could be cut off.
  b->setMinimumHeight(l->sizeHint().height());
  return b;
}

}  // namespace

// Builds both the chooser and the form once, since render touches the widgets of both and only
// switches their visibility. The first rebuildDoors and render must therefore come after all
// widgets exist. The caller is kept apart from the parent because handOff needs it once this sheet
// has closed.
StockOutSheet::StockOutSheet(ProviderContainer& container, QWidget* caller, db::Product product, QWidget* parent)
    : StockSheet(container, std::move(product), QStringLiteral("stockOutSheet"), parent), caller_(caller) {
  AppDb& db = container.read(dbProvider);
  ProductVariantQueries vq(db);
  variants_ = vq.liveVariants(product_.id());
  // Loose stock has meaning only beside types; a product without types gets 0, which also keeps
  // the distribute door away.
  looseStock_ = variants_.isEmpty() ? 0 : vq.looseStock(product_.id());

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(18, 14, 18, 18);
  l->setSpacing(10);
  auto* head = new QHBoxLayout();
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("soutBack"));
  back_->setAutoRaise(true);
  connect(back_, &QToolButton::clicked, this, [this] { backToChooser(); });
  head->addWidget(back_, 0, Qt::AlignTop);
  auto* names = new QVBoxLayout();
  name_ = stockSheetText(this, 17, 700);
  stock_ = stockSheetText(this, 13, 500, true);
  names->addWidget(name_);
  names->addWidget(stock_);
  head->addLayout(names, 1);
  l->addLayout(head);

  title_ = stockSheetText(this, 14, 700, true);
  l->addWidget(title_);
  doorsBox_ = new QWidget(this);
  doorsLayout_ = new QVBoxLayout(doorsBox_);
  doorsLayout_->setContentsMargins(0, 0, 0, 0);
  doorsLayout_->setSpacing(8);
  l->addWidget(doorsBox_);
  noAccess_ = stockSheetText(this, 14, 600, true);
  noAccess_->setObjectName(QStringLiteral("soutNoAccess"));
  noAccess_->setAlignment(Qt::AlignCenter);
  l->addWidget(noAccess_);

  form_ = new QWidget(this);
  auto* fl = new QVBoxLayout(form_);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(10);
  kindTitle_ = stockSheetText(form_, 15, 700);
  fl->addWidget(kindTitle_);
  variantBtn_ = new QPushButton(form_);
  variantBtn_->setObjectName(QStringLiteral("soutVariant"));
  variantBtn_->setFont(walletFont(14, 600));
  connect(variantBtn_, &QPushButton::clicked, this, [this] {
    if (saving_ || !container_) return;
    // The question can still be open when the sheet goes away, so the answer comes in through a
    // guarded pointer and is dropped if the sheet is gone.
    QPointer<StockOutSheet> self(this);
    spawn(askStockVariant(this, *container_, product_, variants_,
                          [self](const db::ProductVariant& v) {
                            if (self) self->setVariant(v);
                          }),
          this, QStringLiteral("loss variant"));
  });
  fl->addWidget(variantBtn_);
  auto* qtyRow = new QHBoxLayout();
  packs_ = new WalletTextBox(form_);
  packs_->setObjectName(QStringLiteral("soutPacks"));
  loose_ = new WalletTextBox(form_);
  loose_->setObjectName(QStringLiteral("soutQty"));
  qtyRow->addWidget(packs_, 1);
  qtyRow->addWidget(loose_, 1);
  fl->addLayout(qtyRow);
  sum_ = stockSheetText(form_, 13, 600, true);
  fl->addWidget(sum_);
  photoBtn_ = new QPushButton(form_);
  photoBtn_->setObjectName(QStringLiteral("soutPhoto"));
  photoBtn_->setFont(walletFont(14, 600));
  connect(photoBtn_, &QPushButton::clicked, this, [this] {
    // Checked at the tap, not when the sheet is built, because the container or the active
    // business may have changed since. The photo's key also returns through a guarded pointer.
    if (saving_ || !container_ || !activeBizOf(*container_)) return;
    QPointer<StockOutSheet> self(this);
    spawn(takeStockPhoto(this, container_,
                         [self](const QString& key) {
                           if (self) self->setPhoto(key);
                         }),
          this, QStringLiteral("loss photo"));
  });
  fl->addWidget(photoBtn_);
  addPhotoRow(form_, fl, QStringLiteral("sout"));
  note_ = new WalletTextBox(form_);
  note_->setObjectName(QStringLiteral("soutNote"));
  fl->addWidget(note_);
  loss_ = addStockText(form_, fl, 14, 700, false, QStringLiteral("soutLoss"));
  kharcha_ = addStockText(form_, fl, 12, 500, true, QStringLiteral("soutKharchaHint"));
  error_ = addStockText(form_, fl, 13, 600, false, QStringLiteral("soutError"));
  save_ = addSaveButton(form_, fl, QStringLiteral("stockOutSave"), [this] { saveLoss(); });
  l->addWidget(form_);
  l->addStretch(1);

  // Each keystroke renders again to refresh the pack sum and the loss amount. For that reason
  // render must not set the text of these two fields: the change would call it again.
  for (WalletTextBox* box : {packs_, loose_}) {
    box->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(box->edit(), &QLineEdit::textChanged, this, [this] { render(); });
  }
  rebuildDoors();
  watchCost();
  render();
  // The return door depends on these rows. Until the first result arrives, or with no active
  // business, soldMe_ is empty and the door is not offered.
  if (const auto biz = activeBizOf(container)) {
    soldWatch_ = SupplierQueries(db).watchSuppliersWhoSoldProduct(*biz, product_.id());
    soldWatch_->listen(this, [this](const QList<ProductSupplierQty>& rows) {
      soldMe_ = rows;
      rebuildDoors();
      render();
    });
  }
  followLive([this] {
    // Loose stock: what the types do not hold, never below zero.
    double held = 0;
    // With 10 in stock and types holding 4 and 3, 3 are loose. If the types hold 7 against a total
    // of 5, the result is 0 and not -2.
    for (const db::ProductVariant& v : variants_) held += v.stockCached();
    looseStock_ = variants_.isEmpty() ? 0 : std::max(0.0, product_.stockCached() - held);
    rebuildDoors();
    render();
  });
}

QLineEdit* StockOutSheet::looseField() const { return loose_->edit(); }
QLineEdit* StockOutSheet::packField() const { return packs_->edit(); }
QLineEdit* StockOutSheet::noteField() const { return note_->edit(); }

QStringList StockOutSheet::doorNames() const {
  QStringList out;
  for (QPushButton* b : doors_) out << b->objectName();
  return out;
}

// Returns null when the door isn't offered at the moment. The pointer holds only until the next
// rebuildDoors, which deletes the buttons.
QPushButton* StockOutSheet::door(const QString& name) const {
  for (QPushButton* b : doors_)
    if (b->objectName() == name) return b;
  return nullptr;
}

// Closes this sheet, then runs the action on the page that opened it. The caller is copied to a
// local first because the sheet may be gone after the close; for the same reason an action must
// capture values and never the sheet. If the caller no longer exists, the sheet closes and nothing
// else opens.
void StockOutSheet::handOff(std::function<void(QWidget* caller)> action) {
  QPointer<QWidget> caller = caller_;
  closeWalletPage(this);
  if (caller) action(caller);
}

// Throws away the old buttons and adds those that permissions, hooks and stock allow now; the
// order of the calls is the order on screen. It must run again when soldMe_ or looseStock_
// changes, and render must follow, because title, doors and the no-access text depend on the
// result.
void StockOutSheet::rebuildDoors() {
  while (QLayoutItem* it = doorsLayout_->takeAt(0)) {
    delete it->widget();
    delete it;
  }
  // The list holds plain pointers to the buttons just deleted, so it is emptied before anything
  // can read it.
  doors_.clear();
  if (!container_) return;
  ProviderContainer& c = *container_;
  const StockMoveHooks& hooks = c.read(stockMoveHooksProvider);
  const bool manage = stockPerm(c, "manage_stock");
  const auto add = [&](const char* name, const QString& title, const QString& sub, std::function<void()> tap) {
    auto* b = doorButton(doorsBox_, QString::fromLatin1(name), title, sub);
    connect(b, &QPushButton::clicked, this, std::move(tap));
    doorsLayout_->addWidget(b);
    doors_ << b;
  };
  QPointer<ProviderContainer> cp(&c);
  // The handlers run after the sheet has closed, so they carry their own copy of the product and a
  // guarded pointer to the container.
  const db::Product product = product_;
  if (stockPerm(c, "add_khata"))
    add("soutKhata", moveText("soutKhata", "Sell on khata"), moveText("soutKhataSub", "Make a khata entry for a customer"),
        [this, product] {
          handOff([product](QWidget*) { AppRouter::instance().pushLocation(QStringLiteral("/new-khata?item=") + product.id()); });
        });
  // Needs the permission, an active business, at least one supplier row and a hook that can open
  // the bill; if one is missing the door is left out rather than shown disabled.
  if (stockPerm(c, "supplier_returns") && activeBizOf(c) && !soldMe_.isEmpty() && hooks.openReturnBill)
    add("soutToSupplier", moveText("soutToSupplier", "Return to supplier"),
        moveText("soutToSupplierSub", "Make a return bill \u2014 supplier owes you back"), [this] { toSupplier(); });
  // Selling on khata and returning to a supplier have their own permissions and are added above;
  // the doors below all need manage_stock. With none of them allowed the list stays empty and
  // render shows the no-access text.
  if (!manage) return;
  add("soutStockOut", moveText("moveOut", "Stock out"), moveText("soutReturnSub", "Sent back, or given to someone"),
      [this, cp, product] {
        handOff([cp, product](QWidget* caller) {
          // The coroutine lambda captures nothing and takes its values as parameters. Parameters
          // are copied into the coroutine's frame, while captures would die with the temporary
          // lambda at the first suspension.
          if (cp) spawn([](QPointer<QWidget> at, QPointer<ProviderContainer> c, db::Product p) -> QCoro::Task<> {
                  if (at && c) co_await showStockMovementSheet(at, *c, p, StockMoveDoor::stockOut);
                }(caller, cp, product), caller, QStringLiteral("stock out"));
        });
      });
  // The three loss doors don't hand off; they switch this sheet to its form, so the user can come
  // back to the chooser.
  add("soutBroken", moveText("damageBroken", "Broken"), moveText("soutBrokenSub", "It broke \u2014 write off the stock"),
      [this] { openLoss(StockLoss::broken); });
  add("soutLost", moveText("soutLost", "Lost"), moveText("soutLostSub", "Missing \u2014 nobody knows where it went"),
      [this] { openLoss(StockLoss::lost); });
  add("soutWaste", moveText("soutWaste", moveText("damageSpoiled", "Thrown away").toUtf8().constData()),
      moveText("soutWasteSub", "Expired or spoiled \u2014 thrown out"), [this] { openLoss(StockLoss::waste); });
  add("soutTransfer", moveText("moveTransfer", "Sent to other shop"),
      moveText("soutTransferSub", "Move it to another shop of yours"), [this, cp, product] {
        handOff([cp, product](QWidget* caller) {
          if (cp) spawn([](QPointer<QWidget> at, QPointer<ProviderContainer> c, db::Product p) -> QCoro::Task<> {
                  if (at && c) co_await showStockMovementSheet(at, *c, p, StockMoveDoor::transfer);
                }(caller, cp, product), caller, QStringLiteral("stock transfer"));
        });
      });
  // The loose quantity is fixed in the handler when the door is built; a live stock change
  // rebuilds the door with the new figure.
  if (looseStock_ > 0 && !variants_.isEmpty() && hooks.distributeToVariants) {
    const auto distribute = hooks.distributeToVariants;
    const double loose = looseStock_;
    add("soutDistribute", moveText("typeDistribute", "Give this stock to the types"),
        moveText("typeLooseSub", "Old stock that came in before you made types."), [this, distribute, product, loose] {
          handOff([distribute, product, loose](QWidget* caller) { distribute(caller, product, loose); });
        });
  }
}

// With exactly one row there is nothing to ask, so the bill opens at once, even if that row is the
// open market and its id is null. Otherwise the picker opens over this sheet, which stays until a
// choice is made.
void StockOutSheet::toSupplier() {
  if (!container_) return;
  const auto open = container_->read(stockMoveHooksProvider).openReturnBill;
  if (!open) return;
  const db::Product product = product_;
  if (soldMe_.size() == 1) {
    const auto supplier = soldMe_.first().supplierPartyId;
    handOff([open, supplier, product](QWidget* caller) { open(caller, supplier, product); });
    return;
  }
  spawn([](QPointer<StockOutSheet> self, QList<ProductSupplierQty> rows,
           std::function<void(QWidget*, std::optional<QString>, db::Product)> open) -> QCoro::Task<> {
    SheetBuilder builder = [rows] { return static_cast<QWidget*>(new ReturnSupplierPicker(rows)); };
    SheetOptions o;
    o.intent = SheetIntent::picker;
    o.showDragHandle = true;
    const NavResult r = co_await showAppSheet(self, builder, o);
    // The sheet may have gone while the picker was open, and a picker closed without a choice
    // gives no value; in both cases nothing happens and the chooser stays as it was.
    if (!self || !r.value) co_return;
    const QString picked = r.value->toString();
    const std::optional<QString> supplier =
        picked == QStringLiteral("\x01bazaar") ? std::nullopt : std::optional<QString>(picked);
    const db::Product product = self->product_;
    self->handOff([open, supplier, product](QWidget* caller) { open(caller, supplier, product); });
  }(this, soldMe_, open), this, QStringLiteral("return supplier"));
}

// Clears only the error. Quantity, type, note and photo remain from an earlier visit to the form,
// so going back to choose another kind of loss doesn't lose what was typed.
void StockOutSheet::openLoss(StockLoss kind) {
  kind_ = kind;
  errorText_.reset();
  render();
  // Comes after render, since a field in a hidden form can't take the focus.
  focusWhenPageIn(loose_->edit());
}

void StockOutSheet::backToChooser() {
  if (saving_) return;
  kind_.reset();
  errorText_.reset();
  render();
}

// Sets every visible text and state from the members, so it can be called after any change. The
// chooser and the header come first; the form's part runs only while a kind is chosen.
void StockOutSheet::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  const bool form = kind_.has_value();
  back_->setVisible(form);
  back_->setEnabled(!saving_);
  back_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 20, t.ink)));
  name_->setText(product_.name());
  // A chosen type shows its own stock, otherwise the whole product's. saveTask compares the
  // quantity with the same figure, so the two must be changed together.
  const double live = variant_ ? variant_->stockCached() : product_.stockCached();
  stock_->setText(moveText("currentStock", "Now in stock:") + QLatin1Char(' ') + packQtyLabel(product_, live));
  title_->setVisible(!form && !doors_.isEmpty());
  title_->setText(moveText("soutTitle", "Where is it going?"));
  doorsBox_->setVisible(!form);
  for (QPushButton* b : doors_) b->setEnabled(!saving_);
  noAccess_->setVisible(!form && doors_.isEmpty());
  noAccess_->setText(s[Txt::noAccessToThis]);
  form_->setVisible(form);
  // Below this line kind_ is known to be set and is read without a check.
  if (!form) return;

  kindTitle_->setText(stockLossLabel(*kind_));
  variantBtn_->setVisible(!variants_.isEmpty());
  variantBtn_->setText(variant_ ? variant_->name() : moveText("siiNoType", "Without variation"));
  variantBtn_->setEnabled(!saving_);
  const bool packs = soldInPacks(product_);
  packs_->setVisible(packs);
  packs_->setCaption(product_.packUnit().value_or(QString()).trimmed());
  loose_->setCaption(moveText("moveQty", "How many") + QStringLiteral(" (") + product_.unit() + QLatin1Char(')'));
  const double qty = enteredQty(product_, packs_->edit()->text(), loose_->edit()->text());
  const auto sum = packSumLabel(product_, typedNumber(packs_->edit()->text()), typedNumber(loose_->edit()->text()));
  // The sum is useful only for goods sold in packs and once a quantity is entered; otherwise the
  // line stays hidden.
  sum_->setVisible(packs && qty > 0 && sum);
  if (sum) sum_->setText(*sum);
  photoBtn_->setVisible(!photo_);
  photoBtn_->setText(moveText("movePhoto", "Take a photo"));
  photoBtn_->setEnabled(!saving_);
  photoRow_->setVisible(photo_.has_value());
  photoAdded_->setText(moveText("movePhotoAdded", "Photo added"));
  photoRemove_->setEnabled(!saving_);
  note_->setCaption(moveText("moveNote", "Note"));
  note_->edit()->setPlaceholderText(moveText("moveOptional", "Optional"));
  // The loss gives away the buying rate, so it needs that permission as well as a known average
  // cost and a quantity above zero. At 333 paisa each, 2.5 units make 832.5, shown as 833 paisa.
  const bool lossShown = stockPerm(*container_, "view_buy_rate") && cost_ && cost_->avgCostPaisa && qty > 0;
  loss_->setVisible(lossShown);
  if (lossShown)
    loss_->setText(moveText("moveLoss", "Loss") + QLatin1Char(' ') +
                   formatPaisa(roundHalfUpPaisa(qty * double(*cost_->avgCostPaisa)), activeCurrencyOf(*container_)));
  // Uses the same permission that sets writeExpense in saveTask, so the hint appears just when the
  // expense is asked for.
  kharcha_->setVisible(stockPerm(*container_, "manage_expenses"));
  kharcha_->setText(moveText("soutKharchaHint", "An Expense is written for this loss too"));
  error_->setVisible(errorText_.has_value());
  error_->setText(errorText_.value_or(QString()));
  restyleStockText(error_, 13, 600, m.negative);
  const QString saveText = moveText("moveDamageSave", "Save the loss");
  save_->setLabel(saveText.isEmpty() ? s[Txt::save] : saveText);
  save_->setFill(m.negative);
  save_->setBusy(saving_);
}

// Makes sure of the container, kind and active business that saveTask reads without checking, and
// ignores a second tap while a save is running.
void StockOutSheet::saveLoss() {
  if (!container_ || saving_ || !kind_ || !activeBizOf(*container_)) return;
  spawn(saveTask(this), this, QStringLiteral("stock loss save"));
}

QCoro::Task<> StockOutSheet::saveTask(QPointer<StockOutSheet> self) {
  StockOutSheet& me = *self;
  ProviderContainer& c = *me.container_;
  const double qty = enteredQty(me.product_, me.packs_->edit()->text(), me.loose_->edit()->text());
  const double live = me.variant_ ? me.variant_->stockCached() : me.product_.stockCached();
  // Written as a negation so that a value that isn't a number is refused too, along with zero and
  // negative ones.
  if (!(qty > 0)) {
    me.errorText_ = moveText("moveNeedQty", "Write how many");
    me.render();
    co_return;
  }
  // Taking out everything is allowed: with 5 in stock, 5 passes and 5.5 is refused. Both refusals
  // come before saving_ is set, so the form stays open for correction.
  if (qty > live) {
    me.errorText_ = moveText("moveNothingLeft", "Nothing left in stock");
    me.render();
    co_return;
  }
  // Set and rendered before the write so that the save button shows busy and the other controls
  // are locked.
  me.saving_ = true;
  me.errorText_.reset();
  me.render();
  StockLossWrite w;
  w.actor = currentUserId().value_or(QStringLiteral("offline"));
  w.businessId = *activeBizOf(c);
  w.productId = me.product_.id();
  w.productName = me.product_.name();
  w.reason = stockLossReason(*me.kind_);
  w.kindLabel = stockLossLabel(*me.kind_);
  w.qty = qty;
  // Left unset when no type is chosen, so the loss is recorded for the product alone.
  if (me.variant_) w.variantId = me.variant_->id();
  w.photoUrl = me.photo_;
  const QString note = me.note_->edit()->text().trimmed();
  if (!note.isEmpty()) w.note = note;
  w.writeExpense = stockPerm(c, "manage_expenses");
  w.now = Clock::current().now();
  bool ok = true;
  try {
    saveStockLoss(c, w);
  } catch (const std::exception&) {
    ok = false;
  }
  // The sheet is checked again before it is touched, as it may not have outlived the write. No
  // text means success; a failure passes its message to endSave.
  if (self) me.endSave(ok ? std::nullopt : std::optional<QString>(moveText("moveFailed", "Could not save. Try once more.")));
}

// Keeps the opening page in a guarded pointer and gives it to the sheet as its caller, so that a
// door can later open the next page there, or do nothing if that page has gone.
QCoro::Task<bool> showProductStockOut(QWidget* context, ProviderContainer& container, db::Product product) {
  QPointer<QWidget> caller(context);
  return openStockSheet(context, container, [caller, product = std::move(product)](ProviderContainer& c) -> QWidget* {
    return new StockOutSheet(c, caller, product);
  });
}

}  // namespace qirvane
