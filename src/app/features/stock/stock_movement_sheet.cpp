/*
 * Records one stock movement of a product: stock in, stock out, damage or a transfer to another
 * shop. The four doors share one form; door_ decides which parts render shows and which write
 * saveTask makes. Controls change a field through a setter, and the setter calls render, which
 * brings the widgets in line with the fields. Saving checks the entries, then the payment parts,
 * sets saving_ and writes through a repo or persistStockIn; the outcome goes to endSave. Dialogs
 * and pickers run as tasks that hold the sheet by QPointer, since it can close while they wait.
 */
#include "features/stock/stock_movement_sheet.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

#include "core/nav/page_in_focus.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/repos/repo_base.h"
#include "core/platform/facades.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/product_repo.h"
#include "core/repos/transfer_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/qirvane_theme.h"
#include "core/text/auto_text.h"
#include "features/common/kit/control_support.h"
#include "core/util/async.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/image_picking.h"
#include "features/common/account/local_media.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/stock/stock_sheet_kit.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

struct DoorFace {
  StockMoveDoor door;
  const char* chipKey;
  const char* chipText;
  const char* saveKey;
  const char* saveText;
};
// The order is the order of the chips on the sheet, and render pairs kDoors[i] with doorChips_[i].
// A new door needs a row here, and its own branches in render and in the switch of saveTask.
constexpr DoorFace kDoors[] = {
    {StockMoveDoor::stockIn, "moveIn", "Stock in", "moveInSave", "Add stock"},
    {StockMoveDoor::stockOut, "moveOut", "Stock out", "moveOutSave", "Take out"},
    {StockMoveDoor::damage, "moveDamage", "Broken / spoiled", "moveDamageSave", "Save the loss"},
    {StockMoveDoor::transfer, "moveTransfer", "Sent to other shop", "moveTransferSave", "Send"},
};

// kind is the value held in outKind_ or damageKind_ and used in the chip's object name; the other
// two make its label.
struct KindFace {
  const char* kind;
  const char* key;
  const char* text;
};
constexpr KindFace kOutKinds[] = {{"returned", "moveOutReturned", "Sent back"},
                                  {"given", "moveOutGiven", "Gave to someone"},
                                  {"other", "moveOutOther", "Some other reason"}};
constexpr KindFace kDamageKinds[] = {{"broken", "damageBroken", "Broken"},
                                     {"expired", "damageExpired", "Expired"},
                                     {"spoiled", "damageSpoiled", "Spoiled"}};

WalletTextBox* numberBox(QWidget* parent, const char* name) {
  auto* box = new WalletTextBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  capQtyInput(box->edit());
  return box;
}

QPushButton* rowButton(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(walletFont(14, 600));
  return b;
}

void styleRowButton(QPushButton* b) {
  const SkyTokens& t = sky();
  b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;border:1px solid %1;border-radius:12px;padding:11px 14px;"
                                  "background:%2;color:%3;}QPushButton:disabled{color:%4;}")
                       .arg(t.line.name(), t.card.name(), t.ink.name(), t.muted.name()));
}

}  // namespace

StockMovementSheet::StockMovementSheet(ProviderContainer& container, db::Product product, StockMoveDoor door,
                                       QWidget* parent)
    : StockSheet(container, std::move(product), QStringLiteral("stockMovementSheet"), parent), door_(door) {
  AppDb& db = container.read(dbProvider);
  variants_ = ProductVariantQueries(db).liveVariants(product_.id());
  if (product_.trackUnits()) livePieces_ = hasLivePieces(db, product_.businessId(), product_.id());
  // The shops a transfer may go to follow the shop list and the member's grants while
  // the sheet is open: a shop trashed, or whose grant was taken away, leaves the chips.
  targetsWatch_ = db.watch<QList<db::Business>>(
      [db = &db, user = currentUserId(), biz = activeBizOf(container)] { return transferTargets(*db, user, biz); });
  targets_ = targetsWatch_->value();

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(18, 14, 18, 18);
  l->setSpacing(10);
  // The product's name on one line, cut with an ellipsis at the sheet's width.
  name_ = new AutoText(this);
  name_->setObjectName(QStringLiteral("moveItemName"));
  stock_ = stockSheetText(this, 13, 500, true);
  l->addWidget(name_);
  l->addWidget(stock_);

  doors_ = new ChipFlow(this);
  for (const DoorFace& f : kDoors) {
    auto* chip = new StockChip(QString(), doors_);
    chip->setObjectName(QStringLiteral("moveDoor-") + QString::fromLatin1(f.chipKey));
    const StockMoveDoor d = f.door;
    connect(chip, &QPushButton::clicked, this, [this, d] { setDoor(d); });
    doors_->add(chip);
    doorChips_ << chip;
  }
  l->addWidget(doors_);

  variantBtn_ = rowButton(this, "moveVariant");
  connect(variantBtn_, &QPushButton::clicked, this, [this] { pickVariant(); });
  l->addWidget(variantBtn_);

  tracked_ = stockSheetText(this, 13, 500, true);
  tracked_->setObjectName(QStringLiteral("moveTracked"));
  l->addWidget(tracked_);

  auto* qtyRow = new QHBoxLayout();
  qtyRow->setSpacing(10);
  packs_ = numberBox(this, "movePacks");
  loose_ = numberBox(this, "moveQty");
  qtyRow->addWidget(packs_, 1);
  qtyRow->addWidget(loose_, 1);
  l->addLayout(qtyRow);
  sum_ = stockSheetText(this, 13, 600, true);
  sum_->setObjectName(QStringLiteral("moveSum"));
  l->addWidget(sum_);

  // Stock in.
  rate_ = numberBox(this, "moveRate");
  capMoneyInput(rate_->edit());
  l->addWidget(rate_);
  lastRate_ = stockSheetText(this, 13, 500, true);
  lastRate_->setObjectName(QStringLiteral("moveLastRate"));
  l->addWidget(lastRate_);
  supplierBtn_ = rowButton(this, "moveSupplierRow");
  connect(supplierBtn_, &QPushButton::clicked, this, [this] { pickSupplier(); });
  l->addWidget(supplierBtn_);
  paid_ = new QCheckBox(this);
  paid_->setObjectName(QStringLiteral("movePaidNow"));
  paid_->setFont(walletFont(14, 600));
  connect(paid_, &QCheckBox::toggled, this, [this](bool on) {
    // render calls setChecked, which fires toggled too. Passing on just a real difference stops
    // setPaidNow and render from calling each other.
    if (on != paidNow_) setPaidNow(on);
  });
  l->addWidget(paid_);
  paidHint_ = stockSheetText(this, 12, 400, true);
  l->addWidget(paidHint_);
  cardHolder_ = new QWidget(this);
  auto* cl = new QVBoxLayout(cardHolder_);
  cl->setContentsMargins(0, 0, 0, 0);
  l->addWidget(cardHolder_);

  // Stock out.
  outKinds_ = new ChipFlow(this);
  for (const KindFace& k : kOutKinds) {
    auto* chip = new StockChip(QString(), outKinds_);
    chip->setObjectName(QStringLiteral("moveOutKind-") + QString::fromLatin1(k.kind));
    const QString kind = QString::fromLatin1(k.kind);
    connect(chip, &QPushButton::clicked, this, [this, kind] { setOutKind(kind); });
    outKinds_->add(chip);
    outChips_ << chip;
  }
  l->addWidget(outKinds_);
  outCostNote_ = stockSheetText(this, 12, 400, true);
  l->addWidget(outCostNote_);

  // Damage.
  dmgKinds_ = new ChipFlow(this);
  for (const KindFace& k : kDamageKinds) {
    auto* chip = new StockChip(QString(), dmgKinds_);
    chip->setObjectName(QStringLiteral("moveDamageKind-") + QString::fromLatin1(k.kind));
    const QString kind = QString::fromLatin1(k.kind);
    connect(chip, &QPushButton::clicked, this, [this, kind] { setDamageKind(kind); });
    dmgKinds_->add(chip);
    dmgChips_ << chip;
  }
  l->addWidget(dmgKinds_);
  photoBtn_ = rowButton(this, "movePhoto");
  connect(photoBtn_, &QPushButton::clicked, this, [this] { takePhoto(); });
  l->addWidget(photoBtn_);
  addPhotoRow(this, l, QStringLiteral("move"));
  loss_ = addStockText(this, l, 14, 700, false, QStringLiteral("moveLoss"));

  // Transfer.
  where_ = stockSheetText(this, 14, 700);
  l->addWidget(where_);
  targetChips_ = new ChipFlow(this);
  l->addWidget(targetChips_);
  dest_ = new WalletTextBox(this);
  dest_->setObjectName(QStringLiteral("moveDest"));
  l->addWidget(dest_);
  itemThere_ = stockSheetText(this, 13, 600, true);
  l->addWidget(itemThere_);
  itemBtn_ = rowButton(this, "moveDestItem");
  connect(itemBtn_, &QPushButton::clicked, this, [this] { pickDestination(); });
  l->addWidget(itemBtn_);
  matched_ = addStockText(this, l, 12, 500, true, QStringLiteral("moveMatched"));

  note_ = new WalletTextBox(this);
  note_->setObjectName(QStringLiteral("moveNote"));
  l->addWidget(note_);
  error_ = addStockText(this, l, 13, 600, false, QStringLiteral("moveError"));
  save_ = addSaveButton(this, l, QStringLiteral("moveSave"), [this] { save(); });
  l->addStretch(1);

  // A keystroke here redraws the sheet, as the pack sum, the loss and the payment card hang on the
  // numbers typed. render never writes into these four text fields, so it cannot set itself off.
  // The note is read at save time and needs no redraw.
  for (WalletTextBox* box : {packs_, loose_, rate_, dest_})
    connect(box->edit(), &QLineEdit::textChanged, this, [this] { render(); });
  // The chips must exist before the first render, which gives them their selection and gives the
  // last one its text.
  rebuildTargets();
  targetsWatch_->listen(this, [this](const QList<db::Business>& list) {
    // An unchanged list is dropped to keep the chips as they are, and once saved() holds a new
    // list is left alone too.
    if (list == targets_ || saved()) return;
    targets_ = list;
    // A chosen shop that left the list is dropped together with the item picked in it, so a save
    // cannot send to a shop no longer offered.
    if (target_ && std::none_of(list.begin(), list.end(), [this](const db::Business& b) { return b.id() == target_->id(); }))
      setTargetShop(std::nullopt);
    rebuildTargets();
    render();
  });
  watchCost();
  render();
  followLive([this] {
    if (!container_) return;
    // Pieces can come or go while the sheet is open, so the block on transfers is worked out again
    // with each live change.
    if (product_.trackUnits()) livePieces_ = hasLivePieces(container_->read(dbProvider), product_.businessId(), product_.id());
    render();
  });
  focusWhenPageIn(loose_->edit());
}

QList<StockChip*> StockMovementSheet::doorChips() const { return doorChips_; }
QLineEdit* StockMovementSheet::looseField() const { return loose_->edit(); }
QLineEdit* StockMovementSheet::packField() const { return packs_->edit(); }
QLineEdit* StockMovementSheet::rateField() const { return rate_->edit(); }
QLineEdit* StockMovementSheet::noteField() const { return note_->edit(); }
QLineEdit* StockMovementSheet::destinationField() const { return dest_->edit(); }

// Read from the fields at each call and not stored, so the loss line, the payment card and the
// save work from the same number.
double StockMovementSheet::enteredQuantity() const {
  return enteredQty(product_, packs_->edit()->text(), loose_->edit()->text());
}

// A chosen type is measured against its own stock, not the product's figure. The same number is
// shown at the top and given to stockMoveProblem.
double StockMovementSheet::liveStock() const {
  return variant_ ? variant_->stockCached() : product_.stockCached();
}

bool StockMovementSheet::transferBlocked() const { return product_.trackUnits() && livePieces_; }

// The transfer door is refused without manage_stock, though its chip is hidden then as well. Typed
// quantity, note and picks survive a change of door; only the error is cleared, since it belonged
// to the old one.
void StockMovementSheet::setDoor(StockMoveDoor door) {
  if (door == StockMoveDoor::transfer && !(container_ && stockPerm(*container_, "manage_stock"))) return;
  door_ = door;
  errorText_.reset();
  render();
}

void StockMovementSheet::setSupplier(const StockSupplierChoice& choice) {
  supplier_ = choice;
  render();
}

// The payment card needs a row to fill in, so switching on with no legs puts one blank leg there.
// Switching off keeps the legs, and a later switch on shows them again; saveTask sends an empty
// split while it is off.
void StockMovementSheet::setPaidNow(bool on) {
  paidNow_ = on;
  if (on && split_.legs.isEmpty()) split_.legs = {PaymentLeg{}};
  render();
}

// Comes from the card's own onChanged. The mismatch message is dropped as soon as the parts
// change, and render hands the new split back to the card.
void StockMovementSheet::setSplit(const PaymentSplit& split) {
  split_ = split;
  payError_.reset();
  render();
}

void StockMovementSheet::setOutKind(const QString& kind) {
  outKind_ = kind;
  render();
}

void StockMovementSheet::setDamageKind(const QString& kind) {
  damageKind_ = kind;
  render();
}

// The item in the other shop belongs to that shop, so each choice, even of the same chip again,
// clears the product, its type and the barcode mark. Otherwise a transfer to shop B could carry an
// item id from shop A.
void StockMovementSheet::setTargetShop(std::optional<db::Business> shop) {
  target_ = std::move(shop);
  destProduct_.reset();
  destVariant_.reset();
  matchedByBarcode_ = false;
  errorText_.reset();
  render();
}

void StockMovementSheet::setDestination(std::optional<db::Product> product, std::optional<db::ProductVariant> variant,
                                        bool byBarcode) {
  destProduct_ = std::move(product);
  destVariant_ = std::move(variant);
  matchedByBarcode_ = byBarcode && destProduct_.has_value();
  errorText_.reset();
  render();
}

// With no shops there are no chips, not even "Just write it down": target_ is then empty, and
// render shows the text field for the destination by itself. The shop's id goes into the object
// name, where render finds it again.
void StockMovementSheet::rebuildTargets() {
  targetChips_->clear();
  if (targets_.isEmpty()) return;
  for (const db::Business& b : targets_) {
    auto* chip = new StockChip(b.name(), targetChips_);
    chip->setObjectName(QStringLiteral("moveTarget-") + b.id());
    connect(chip, &QPushButton::clicked, this, [this, b] { setTargetShop(b); });
    targetChips_->add(chip);
  }
  auto* none = new StockChip(QString(), targetChips_);
  none->setObjectName(QStringLiteral("moveTarget-none"));
  connect(none, &QPushButton::clicked, this, [this] { setTargetShop(std::nullopt); });
  targetChips_->add(none);
}

// Looks in the damage table for any door but stock out, so it is meant for those two doors alone.
// A kind not in the table gives an empty label.
QString StockMovementSheet::kindLabel() const {
  const auto find = [](const auto& table, const QString& kind) {
    for (const KindFace& k : table)
      if (kind == QLatin1String(k.kind)) return moveText(k.key, k.text);
    return QString();
  };
  return door_ == StockMoveDoor::stockOut ? find(kOutKinds, outKind_) : find(kDamageKinds, damageKind_);
}

// Sets all four doors' widgets at each call and hides those of the other doors, so a switch needs
// no teardown. The text fields are read but not rewritten, which keeps the cursor and the typed
// text while the user types.
void StockMovementSheet::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  const bool manage = stockPerm(*container_, "manage_stock");
  const bool buyRate = stockPerm(*container_, "view_buy_rate");
  const QString currency = activeCurrencyOf(*container_);
  const bool in = door_ == StockMoveDoor::stockIn, out = door_ == StockMoveDoor::stockOut,
             dmg = door_ == StockMoveDoor::damage, tr = door_ == StockMoveDoor::transfer;
  // While blocked, the transfer door shows the explanation and hides quantity, destination and
  // note. The save button stays; stockMoveProblem is given the same block.
  const bool blocked = tr && transferBlocked();
  const double qty = enteredQuantity();

  name_->setContent(controls::labelContent(product_.name(), walletFont(17, 700), sky().ink, 1));
  stock_->setText(moveText("currentStock", "Now in stock:") + QLatin1Char(' ') + packQtyLabel(product_, liveStock()));
  for (int i = 0; i < doorChips_.size(); ++i) {
    doorChips_[i]->setText(moveText(kDoors[i].chipKey, kDoors[i].chipText));
    doorChips_[i]->setSelected(kDoors[i].door == door_);
    doorChips_[i]->setEnabled(!saving_);
    if (kDoors[i].door == StockMoveDoor::transfer) doorChips_[i]->setVisible(manage);
  }
  variantBtn_->setVisible(!variants_.isEmpty());
  variantBtn_->setText(variant_ ? variant_->name() : moveText("typeAll", "All types"));
  variantBtn_->setEnabled(!saving_);
  styleRowButton(variantBtn_);

  tracked_->setVisible(blocked);
  tracked_->setText(moveText("trTracked", "Per-piece items cannot be sent to another shop yet. Sell or write them off first."));
  const bool qtyShown = !blocked;
  const bool packs = soldInPacks(product_);
  packs_->setVisible(qtyShown && packs);
  packs_->setCaption(product_.packUnit().value_or(QString()).trimmed());
  loose_->setVisible(qtyShown);
  loose_->setCaption(moveText("moveQty", "How many") + QStringLiteral(" (") + product_.unit() + QLatin1Char(')'));
  const auto sum = packSumLabel(product_, typedNumber(packs_->edit()->text()), typedNumber(loose_->edit()->text()));
  sum_->setVisible(qtyShown && packs && sum);
  if (sum) sum_->setText(*sum);

  rate_->setVisible(in);
  rate_->setCaption(moveText("moveCostRate", "Buying rate") + QStringLiteral(" (") + product_.unit() + QLatin1Char(')'));
  rate_->edit()->setPlaceholderText(moveText("moveOptional", "Optional"));
  // The last buying rate wins and the average fills in for it: with 1250 last and 1200 average the
  // line shows 1250, with no last rate it shows 1200. With no cost at all, or without
  // view_buy_rate, the line is hidden.
  const std::optional<qint64> lastCost = cost_ ? (cost_->lastCostPaisa ? cost_->lastCostPaisa : cost_->avgCostPaisa)
                                               : std::nullopt;
  lastRate_->setVisible(in && buyRate && lastCost);
  if (lastCost) lastRate_->setText(moveText("moveLastCost", "Last buying rate") + QLatin1Char(' ') + formatPaisa(*lastCost, currency));
  const StockMoveHooks& hooks = container_->read(stockMoveHooksProvider);
  // This local hides the method of the same name inside render. The row needs a picker lent
  // through the hooks and one of the two rights; either will do.
  const bool pickSupplier = bool(hooks.pickSupplier) &&
                            (stockPerm(*container_, "view_suppliers") || stockPerm(*container_, "pick_supplier"));
  supplierBtn_->setVisible(in && pickSupplier);
  supplierBtn_->setText(supplier_.name.value_or(moveText("moveBazaar", "From the bazaar \u2014 no supplier")));
  supplierBtn_->setEnabled(!saving_);
  styleRowButton(supplierBtn_);
  const bool pay = stockPerm(*container_, "pay_suppliers");
  paid_->setVisible(in && pay);
  paid_->setText(moveText("movePaidNow", "Paid for it?"));
  paid_->setChecked(paidNow_);
  paid_->setEnabled(!saving_);
  paidHint_->setVisible(in && pay);
  paidHint_->setText(moveText("movePaidNowHint", "Off = only the stock goes in, no money is recorded."));
  // Has to come after paid_ was shown or hidden, since renderCard asks paid_ whether it is
  // visible.
  renderCard();

  outKinds_->setVisible(out);
  for (int i = 0; i < outChips_.size(); ++i) {
    outChips_[i]->setText(moveText(kOutKinds[i].key, kOutKinds[i].text));
    outChips_[i]->setSelected(outKind_ == QLatin1String(kOutKinds[i].kind));
  }
  outCostNote_->setVisible(out && buyRate);
  outCostNote_->setText(moveText("moveOutCostNote", "This leaves at the average buying rate of today."));

  dmgKinds_->setVisible(dmg);
  for (int i = 0; i < dmgChips_.size(); ++i) {
    dmgChips_[i]->setText(moveText(kDamageKinds[i].key, kDamageKinds[i].text));
    dmgChips_[i]->setSelected(damageKind_ == QLatin1String(kDamageKinds[i].kind));
  }
  photoBtn_->setVisible(dmg && !photo_);
  photoBtn_->setText(moveText("movePhoto", "Take a photo"));
  photoBtn_->setEnabled(!saving_);
  styleRowButton(photoBtn_);
  photoRow_->setVisible(dmg && photo_);
  photoAdded_->setText(moveText("movePhotoAdded", "Photo added"));
  photoRemove_->setEnabled(!saving_);
  // A loss needs an average cost and a quantity above 0. At 1250 paisa average, 2.5 damaged gives
  // 2.5 × 1250 = 3125 paisa. It is a preview: saveTask does not send it, only the quantity.
  const bool lossShown = dmg && buyRate && cost_ && cost_->avgCostPaisa && qty > 0;
  loss_->setVisible(lossShown);
  if (lossShown)
    loss_->setText(moveText("moveLoss", "Loss") + QLatin1Char(' ') +
                   formatPaisa(roundHalfAwayPaisa(qty * double(*cost_->avgCostPaisa)), currency));

  const bool trBody = tr && !blocked;
  where_->setVisible(trBody);
  where_->setText(moveText("trWhere", "Where did it go?"));
  targetChips_->setVisible(trBody && !targets_.isEmpty());
  for (QWidget* w : targetChips_->items()) {
    auto* chip = static_cast<StockChip*>(w);
    // The id is cut out of the object name: "moveTarget-b7" gives "b7". Change the prefix in
    // rebuildTargets and here together.
    const QString id = chip->objectName().mid(QStringLiteral("moveTarget-").size());
    if (chip->objectName() == u"moveTarget-none") {
      chip->setText(moveText("trNoteOnly", "Just write it down"));
      chip->setSelected(!target_);
    } else {
      chip->setSelected(target_ && target_->id() == id);
    }
  }
  // The typed destination and the picked item stand in for each other: without a shop there is
  // only a name to write down, with one there is an item to pick.
  dest_->setVisible(trBody && !target_);
  dest_->setCaption(moveText("trWhere", "Where did it go?"));
  dest_->edit()->setPlaceholderText(moveText("trDestHint", "e.g. Sadar shop"));
  itemThere_->setVisible(trBody && target_);
  itemThere_->setText(moveText("trItemThere", "Item in that shop"));
  itemBtn_->setVisible(trBody && target_);
  QString item = destProduct_ ? destProduct_->name() : moveText("trItemPick", "Pick item");
  if (destProduct_ && destVariant_) item += QStringLiteral(" \u00b7 ") + destVariant_->name();
  itemBtn_->setText(item);
  itemBtn_->setEnabled(!saving_);
  styleRowButton(itemBtn_);
  matched_->setVisible(trBody && target_ && matchedByBarcode_);
  matched_->setText(moveText("trMatched", "Matched by barcode"));

  note_->setVisible(!blocked);
  note_->setCaption(moveText("moveNote", "Note"));
  note_->edit()->setPlaceholderText(moveText("moveOptional", "Optional"));
  error_->setVisible(errorText_.has_value());
  error_->setText(errorText_.value_or(QString()));
  restyleStockText(error_, 13, 600, m.negative);
  for (const DoorFace& f : kDoors)
    if (f.door == door_) save_->setLabel(moveText(f.saveKey, f.saveText).isEmpty() ? s[Txt::save] : moveText(f.saveKey, f.saveText));
  save_->setFill(dmg || out || tr ? m.negative : t.brand);
  save_->setBusy(saving_);
}

// The card appears when stock in is marked as paid and the total from quantity and rate is above
// 0. The visibility of paid_ carries the pay_suppliers right; isVisible is also false while the
// sheet itself is not on screen.
void StockMovementSheet::renderCard() {
  const qint64 total = paidTotalPaisa(enteredQuantity(), paisaFromText(rate_->edit()->text()));
  const auto biz = activeBizOf(*container_);
  const bool show = door_ == StockMoveDoor::stockIn && paidNow_ && total > 0 && biz && paid_->isVisible();
  cardHolder_->setVisible(show);
  if (!show) return;
  PaymentSplitCardInputs in;
  in.businessId = *biz;
  fillPaymentInputsFrom(*container_, in);
  in.title = moveText("movePaidFrom", "Paid from");
  in.totalPaisa = total;
  in.value = split_;
  QPointer<StockMovementSheet> self(this);
  in.onChanged = [self](const PaymentSplit& split) {
    if (self) self->setSplit(split);
  };
  in.enabled = !saving_;
  in.allowSplit = true;
  in.paymentDefault = PaymentDefault::cash;
  in.errorText = payError_;
  in.picker = walletAccountPicker(*container_);
  // The card is built at its first showing and then kept, with new inputs put into the same
  // widget. Rebuilding would delete it in the middle of its own onChanged, which leads here
  // through setSplit and render.
  if (!card_) {
    card_ = new PaymentSplitCard(in, cardHolder_);
    card_->setObjectName(QStringLiteral("movePaidFrom"));
    cardHolder_->layout()->addWidget(card_);
  } else {
    card_->setInputs(in);
  }
}

void StockMovementSheet::pickVariant() {
  if (!container_ || saving_ || variants_.isEmpty()) return;
  QPointer<StockMovementSheet> self(this);
  spawn(askStockVariant(this, *container_, product_, variants_,
                        [self](const db::ProductVariant& v) {
                          if (self) self->setVariant(v);
                        }),
        this, QStringLiteral("stock variant"));
}

void StockMovementSheet::pickSupplier() {
  if (!container_ || saving_) return;
  // The lambda captures nothing. A coroutine's parameters are copied into its frame, while
  // captures would live in the lambda object, which is gone once this statement ends and perhaps
  // before the picker answers.
  spawn([](QPointer<StockMovementSheet> self) -> QCoro::Task<> {
    const StockMoveHooks hooks = self->container_->read(stockMoveHooksProvider);
    if (!hooks.pickSupplier) co_return;
    auto picking = hooks.pickSupplier(self);
    const auto choice = co_await picking;
    if (self && choice) self->setSupplier(*choice);
  }(this), this, QStringLiteral("stock supplier"));
}

void StockMovementSheet::pickDestination() {
  if (!container_ || saving_ || !target_) return;
  spawn(destinationTask(this), this, QStringLiteral("stock destination"));
}

// Tries three ways in turn: the same barcode in the other shop, then that shop's item picker, then
// an offer to add the product there. pickDestination has made sure that target_ is set, and the
// shop id is copied at once so later steps do not depend on it.
QCoro::Task<> StockMovementSheet::destinationTask(QPointer<StockMovementSheet> self) {
  const QString shop = self->target_->id();
  const QString barcode = self->product_.barcode().value_or(QString()).trimmed();
  // The barcode is tried just while no item is chosen. Once one stands there, a further press goes
  // on to the picker, so a wrong match can be replaced.
  if (!self->destProduct_ && !barcode.isEmpty()) {
    if (auto found = Phase5Queries(self->container_->read(dbProvider)).productByBarcode(shop, barcode)) {
      self->setDestination(*found, std::nullopt, true);
      co_return;
    }
  }
  const StockMoveHooks hooks = self->container_->read(stockMoveHooksProvider);
  if (hooks.pickItemInShop) {
    auto picking = hooks.pickItemInShop(self, shop);
    const auto picked = co_await picking;
    if (!self) co_return;
    // A dismissed picker does not end the task: it falls through to the offer to add the item.
    if (picked) {
      self->setDestination(picked->product, picked->variant, false);
      co_return;
    }
  }
  if (!hooks.addItemInShop) co_return;
  const QString add = moveText("trItemNew", "Add it there");
  const bool yes = co_await confirmDialog(self, add, self->product_.name(), add);
  if (!yes || !self) co_return;
  auto adding = hooks.addItemInShop(self, shop, self->product_);
  const auto made = co_await adding;
  if (self && made) self->setDestination(*made, std::nullopt, false);
}

void StockMovementSheet::takePhoto() {
  if (!container_ || saving_ || !activeBizOf(*container_)) return;
  QPointer<StockMovementSheet> self(this);
  spawn(takeStockPhoto(this, container_,
                       [self](const QString& key) {
                         if (self) self->setPhoto(key);
                       }),
        this, QStringLiteral("stock photo"));
}

void StockMovementSheet::save() {
  if (!container_ || saving_) return;
  spawn(saveTask(this), this, QStringLiteral("stock movement save"));
}

// Has no await inside, so me stays a plain reference through the checks and the write. Each early
// return comes before saving_ is set and leaves the form editable; after that point the outcome
// has to reach endSave.
QCoro::Task<> StockMovementSheet::saveTask(QPointer<StockMovementSheet> self) {
  StockMovementSheet& me = *self;
  StockMoveCheck check;
  check.door = me.door_;
  check.qty = me.enteredQuantity();
  check.liveStock = me.liveStock();
  check.transferBlocked = me.transferBlocked();
  check.hasTargetShop = me.target_.has_value();
  check.typedDestination = me.dest_->edit()->text();
  check.hasDestinationProduct = me.destProduct_.has_value();
  if (const auto problem = stockMoveProblem(check)) {
    me.errorText_ = problem;
    me.render();
    co_return;
  }
  const QString currency = activeCurrencyOf(*me.container_);
  const qint64 rate = paisaFromText(me.rate_->edit()->text());
  const qint64 paidTotal = paidTotalPaisa(check.qty, rate);
  // Asks paid_ as renderCard does, so a tick left over from another door or a right since
  // withdrawn does not lead to a payment.
  const bool paying = me.door_ == StockMoveDoor::stockIn && me.paidNow_ && me.paid_->isVisible();
  if (paying && !me.split_.isCompleteFor(paidTotal)) {
    me.payError_ = fill(currentStrings()[Txt::partsMustAddUp], {{QStringLiteral("{r}"), formatPaisa(paidTotal, currency)}});
    me.render();
    co_return;
  }
  const auto biz = activeBizOf(*me.container_);
  if (!biz) co_return;
  // With nobody signed in the write still goes ahead, under the name "offline".
  const QString actor = currentUserId().value_or(QStringLiteral("offline"));
  // saving_ is raised before the write: it disables the controls through render and makes a second
  // save() return at once.
  me.saving_ = true;
  me.errorText_.reset();
  me.payError_.reset();
  me.render();
  ProviderContainer& c = *me.container_;
  const std::optional<QString> variantId =
      me.variant_ ? std::optional<QString>(me.variant_->id()) : std::nullopt;
  std::optional<QString> refused;
  try {
    switch (me.door_) {
      case StockMoveDoor::stockIn: {
        StockInWrite w(me.product_);
        w.actor = actor;
        w.businessId = *biz;
        // A rate under 1 paisa leaves cost and total unset, so a missing rate is not recorded as a
        // price of 0.
        if (rate >= 1) {
          w.unitCostPaisa = rate;
          w.totalPaisa = paidTotalPaisa(check.qty, rate);
        }
        w.note = me.note_->edit()->text();
        // An empty split stands for no payment, matching the hint under the tick box.
        w.split = paying ? me.split_ : PaymentSplit{};
        w.qty = check.qty;
        w.supplierName = me.supplier_.name;
        w.supplierPartyId = me.supplier_.partyId;
        w.variantId = variantId;
        const StockInOutcome o = persistStockIn(c, w);
        if (o != StockInOutcome::saved) refused = stockInOutcomeText(currentStrings(), o);
        break;
      }
      case StockMoveDoor::stockOut:
      case StockMoveDoor::damage: {
        const bool dmg = me.door_ == StockMoveDoor::damage;
        StockAdjustment a;
        a.actorUserId = actor;
        a.businessId = *biz;
        a.productId = me.product_.id();
        // The chips' finer kinds share one reason: "returned", "given" and "other" all go in as
        // "return", and the three damage kinds as "damage". The kind's label is joined with the
        // typed note below, so the difference is kept there.
        a.reason = dmg ? QStringLiteral("damage") : QStringLiteral("return");
        a.variantId = variantId;
        // Going out is negative: 3 entered is written as −3. The transfer below passes its
        // quantity as positive.
        a.qty = -check.qty;
        a.note = composedMoveNote(me.kindLabel(), me.note_->edit()->text());
        // A staged photo's key is final: it is written as it is while it uploads.
        if (dmg) a.photoUrl = me.photo_;
        c.read(productRepoProvider).adjustStock(a);
        break;
      }
      case StockMoveDoor::transfer: {
        TransferArgsOut a;
        a.actorUserId = actor;
        a.businessId = *biz;
        // With a shop chosen, its id goes along and its name is the label. With "Just write it
        // down" the id is empty and the label is the typed text, so no item in another shop is
        // named.
        a.destBusinessId = me.target_ ? std::optional<QString>(me.target_->id()) : std::nullopt;
        a.destLabel = me.target_ ? me.target_->name() : me.dest_->edit()->text().trimmed();
        a.destProductId = me.destProduct_ ? std::optional<QString>(me.destProduct_->id()) : std::nullopt;
        a.qty = check.qty;
        a.destVariantId = me.destVariant_ ? std::optional<QString>(me.destVariant_->id()) : std::nullopt;
        a.note = me.note_->edit()->text();
        a.productId = me.product_.id();
        a.variantId = variantId;
        c.read(transferRepoProvider).send(a);
        break;
      }
    }
  } catch (const RowGone&) {
    // The item (or its variant) went while the sheet was open: nothing was written.
    refused = currentStrings()[Txt::deletedFindInTrash];
  } catch (const std::exception&) {
    refused = moveText("moveFailed", "Could not save. Try once more.");
  }
  if (self) me.endSave(refused);
}

QCoro::Task<bool> showStockMovementSheet(QWidget* context, ProviderContainer& container, db::Product product,
                                         StockMoveDoor door) {
  // The builder owns the product and hands each sheet a copy, so it does not lean on the argument,
  // which may be gone by the time it runs.
  return openStockSheet(context, container, [product = std::move(product), door](ProviderContainer& c) -> QWidget* {
    return new StockMovementSheet(c, product, door);
  });
}

}  // namespace qirvane
