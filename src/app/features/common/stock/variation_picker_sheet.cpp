/*
 * Draws the sheet on which library kinds and values are tapped to build a product's variations,
 * and the dialog that edits one combination. Choices live in the VariationStage and not in the
 * sheet: a tap changes the stage, its changed signal calls rebuild, and rebuild redraws list and
 * summary from the kinds, the values and the stage. A listener on the kinds keeps one value
 * listener per kind through followValues. Only the open input row and its half-typed text are kept
 * by the sheet, so that they survive a redraw. openVariationPicker reports whether the sheet was
 * confirmed, and openAddVariations then commits the stage.
 */
#include "features/common/stock/variation_picker_sheet.h"
#include "core/l10n/count_text.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/queries/phase5_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/nav/nav_stack.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/stock/label_codes.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/kit/staged_combo_chips.h"
#include "features/common/stock/variant_providers.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
QString pickSheetText(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }

QLabel* vpLabel(QWidget* parent, const QString& text, qreal px, int weight, const QColor& color) {
  auto* l = new QLabel(text, parent);
  l->setFont(walletFont(px, weight));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  return l;
}

// The pixmap is drawn for the parent's pixel ratio, or for 1.0 without a parent, while the label
// keeps its logical size.
QLabel* vpIcon(QWidget* parent, const QString& icon, int size, const QColor& color) {
  auto* l = new QLabel(parent);
  l->setPixmap(IconRegistry::pixmap(icon, size, color, parent ? parent->devicePixelRatioF() : 1.0));
  l->setFixedSize(size, size);
  return l;
}

// Goes by the kind's key and not by its displayed name, so translation does not change the icon. A
// kind without a key, or with one not listed here, gets the general icon.
QString kindIcon(const db::VariationType& kind) {
  const QString key = kind.key().value_or(QString());
  if (key == u"colour") return QStringLiteral("outlined/palette");
  if (key == u"size") return QStringLiteral("round/tag");
  if (key == u"storage") return QStringLiteral("outlined/memory");
  if (key == u"weight") return QStringLiteral("outlined/scale");
  return QStringLiteral("outlined/category");
}

// Both states share the same padding, border width and font weight, so a chip keeps its size when
// tapped and the flow around it does not shift.
QString chipStyle(bool selected) {
  const SkyTokens& t = sky();
  return selected ? QStringLiteral("QPushButton{background:%1;color:white;border:1px solid %1;border-radius:16px;"
                                   "padding:6px 12px;font-weight:600;}")
                        .arg(t.brand.name())
                  : QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:16px;"
                                   "padding:6px 12px;font-weight:600;}")
                        .arg(t.fill.name(), t.ink.name(), t.line.name());
}

// The ring is near white on a selected chip, whose background is the brand colour, and the line
// colour otherwise. The circle spans 2 to 22 and the pen is 2 wide, so the ring reaches from 1 to
// 23 and is not cut off by the 24-pixel image.
QIcon swatchIcon(const QColor& colour, bool selected) {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(selected ? QColor(255, 255, 255, 220) : sky().line, 2));
  p.setBrush(colour);
  p.drawEllipse(QRectF(2, 2, 20, 20));
  return QIcon(pm);
}

// The object name matters: showsNoTypes and showsCap look for these boxes by it.
QWidget* vpNotice(QWidget* parent, const QString& text, const QString& name) {
  auto* box = new QWidget(parent);
  box->setObjectName(name);
  box->setAutoFillBackground(true);
  QPalette p = box->palette();
  p.setColor(QPalette::Window, sky().fill);
  box->setPalette(p);
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(12, 10, 12, 10);
  l->setSpacing(8);
  l->addWidget(vpIcon(box, QStringLiteral("round/info"), 18, sky().muted));
  auto* t = vpLabel(box, text, 13, 500, sky().muted);
  t->setWordWrap(true);
  l->addWidget(t, 1);
  return box;
}

// Empties a layout and disposes of its widgets. Only widgets placed directly in the layout are
// reached, not those inside a nested layout, so anything added to list_ or summaryLayout_ with
// content of its own must be wrapped in a widget.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Out of the tree at once (a tapped chip may still be running its handler).
      w->hide();
      // Without this, findChild in methods such as comboTexts could return a widget of the
      // previous drawing that still waits for its deletion.
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt gives up ownership of the item, so it is deleted here. That does not delete the
    // widget it held.
    delete item;
  }
}
}  // namespace

// Looks up the value's key, not its shown name. An unknown key, or the empty one of a value
// without a key, gives none, and the chip then has no dot.
std::optional<QColor> varSwatchOf(const QString& valueKey) {
  static const QHash<QString, QColor> swatches{
      {QStringLiteral("black"), QColor(0, 0, 0)},        {QStringLiteral("white"), QColor(255, 255, 255)},
      {QStringLiteral("red"), QColor(0xF4, 0x43, 0x36)},  {QStringLiteral("blue"), QColor(0x21, 0x96, 0xF3)},
      {QStringLiteral("green"), QColor(0x4C, 0xAF, 0x50)}, {QStringLiteral("yellow"), QColor(0xFF, 0xEB, 0x3B)},
      {QStringLiteral("grey"), QColor(0x9E, 0x9E, 0x9E)},  {QStringLiteral("brown"), QColor(0x79, 0x55, 0x48)}};
  const auto it = swatches.constFind(valueKey);
  if (it == swatches.constEnd()) return std::nullopt;
  return *it;
}

// ---- the sheet -----------------------------------------------------------------------

VariationPickerSheet::VariationPickerSheet(ProviderContainer& container, QString businessId, VariationStage* stage,
                                           VariationPickerOptions options, QWidget* parent)
    : QWidget(parent), container_(&container), businessId_(std::move(businessId)), stage_(stage),
      options_(std::move(options)) {
  setObjectName(QStringLiteral("variationPickerSheet"));
  // Read once while the sheet is built. If the businesses are not loaded yet, or this one has no
  // currency, currency_ keeps its initial value.
  for (const auto& b : container.read(businessesProvider).value().valueOr({}))
    if (b.id() == businessId_ && !b.currency().isEmpty()) currency_ = b.currency();
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(16, 12, 16, 16);
  root->setSpacing(10);
  title_ = vpLabel(this, QString(), 17, 700, sky().ink);
  sub_ = vpLabel(this, QString(), 13, 400, sky().muted);
  root->addWidget(title_);
  root->addWidget(sub_);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("varPickerList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listBody_ = new QWidget(scroll);
  list_ = new QVBoxLayout(listBody_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(14);
  scroll->setWidget(listBody_);
  root->addWidget(scroll, 1);
  summaryBox_ = new QWidget(this);
  summaryBox_->setObjectName(QStringLiteral("varStagedBox"));
  summaryLayout_ = new QVBoxLayout(summaryBox_);
  summaryLayout_->setContentsMargins(0, 0, 0, 0);
  summaryLayout_->setSpacing(8);
  auto* summaryScroll = new QScrollArea(this);
  // fitSummary gives the content its size by hand, so the scroll area must not resize it as well.
  summaryScroll->setWidgetResizable(false);
  summaryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  summaryScroll->setFrameShape(QFrame::NoFrame);
  summaryScroll->setMaximumHeight(168);
  summaryScroll->setWidget(summaryBox_);
  root->addWidget(summaryScroll);
  auto* doneBtn = new QPushButton(this);
  doneBtn->setObjectName(QStringLiteral("varPickerDone"));
  doneBtn->setProperty("qirvaneButton", QStringLiteral("filled"));
  doneBtn->setMinimumHeight(48);
  connect(doneBtn, &QPushButton::clicked, this, [this] { done(); });
  root->addWidget(doneBtn);

  // The present right is read first and then followed. A change redraws the list, which makes the
  // add chips appear or disappear while the sheet is open.
  canEdit_ = container.read(hasPermProvider(QStringLiteral("edit_product")));
  container.listen(hasPermProvider(QStringLiteral("edit_product")), this, [this](bool& may) {
    canEdit_ = may;
    rebuild();
  });
  // Set up after the layouts exist, since its handler redraws. followValues comes before rebuild
  // so that the values of a vanished kind are dropped and new kinds have their listeners when the
  // list is drawn.
  container.listen(
      variationTypesProvider(businessId_), this,
      [this](AsyncCell<QList<db::VariationType>>& cell) {
        kinds_ = cell.value().valueOr({});
        followValues();
        rebuild();
      },
      true);
  // tapValue and removeCombo rely on this signal and do not redraw by themselves.
  if (stage_) connect(stage_, &VariationStage::changed, this, [this] { rebuild(); });
  rebuild();
}

// Limits the height to a share of the window. With a window 800 high, 656 less 48 gives 608, and
// less the frame's 40 leaves 568. At 300 the result would be 198, so the floor of 240 applies and
// leaves 200. A sheet that is its own window measures the screen, or takes 800 without one.
QSize VariationPickerSheet::sizeHint() const {
  QSize hint = QWidget::sizeHint();
  const QWidget* host = window();
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  const int windowH = host && host != this ? host->height() : shown ? shown->availableGeometry().height() : 800;
  constexpr int kSheetFrame = 40;  // the bottom sheet adds its handle and margins to this
  hint.setHeight(std::min(hint.height(), std::max(240, int(windowH * 0.82) - 48) - kSheetFrame));
  return hint;
}

// Texts and colours are fixed into the widgets when they are drawn, so a new language or palette
// needs a full redraw.
void VariationPickerSheet::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) rebuild();
}

// Brings the value listeners in line with kinds_: one for each kind present, none for the others.
// Calling it again with the same kinds changes nothing.
void VariationPickerSheet::followValues() {
  if (!container_) return;
  QSet<QString> ids;
  for (const auto& k : kinds_) ids.insert(k.id());
  for (auto it = valueSubs_.begin(); it != valueSubs_.end();) {
    if (!ids.contains(it.key())) {
      // The listener is closed and its values removed before the entry goes. erase returns the
      // next position, which is why the loop header does not advance the iterator.
      it->close();
      values_.remove(it.key());
      it = valueSubs_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& k : kinds_) {
    // A kind that stays keeps its listener, so the values already loaded for it are not lost when
    // the list of kinds is sent again.
    if (valueSubs_.contains(k.id())) continue;
    // Copied because the handler below outlives this loop and the kind it refers to.
    const QString id = k.id();
    valueSubs_.insert(id, container_->listen(
                              variationValuesProvider(id), this,
                              [this, id](AsyncCell<QList<db::VariationValue>>& cell) {
                                values_.insert(id, cell.value().valueOr({}));
                                rebuild();
                              },
                              true));
  }
}

// The pointer leads into kinds_ and is valid only until that list is replaced. Callers that go on
// to change the stage copy the kind first.
const db::VariationType* VariationPickerSheet::kind(const QString& typeId) const {
  for (const auto& k : kinds_)
    if (k.id() == typeId) return &k;
  return nullptr;
}

// Finds the staged axis that belongs to a kind, by id over all axes first and only then by name.
// The name step ignores case and outer spaces, so an axis labelled "size " without this kind's id
// is still found for the kind Size and no second axis is made.
StagedAxis* VariationPickerSheet::axisOf(const db::VariationType& k) const {
  if (!stage_) return nullptr;
  const QList<StagedAxis*> axes = stage_->axes();
  for (StagedAxis* a : axes)
    if (a->type.id() == k.id()) return a;
  const QString name = variationTypeName(currentStrings(), k).trimmed().toLower();
  for (StagedAxis* a : axes)
    if (a->label.trimmed().toLower() == name) return a;
  return nullptr;
}

// Returns the kind's axis and adds one if needed. At the limit, axes with no value picked give up
// their place first; if all are in use, a message is shown and the result is null, which callers
// must check.
StagedAxis* VariationPickerSheet::ensureAxis(const db::VariationType& k) {
  if (!stage_) return nullptr;
  if (StagedAxis* a = axisOf(k)) return a;
  if (stage_->axes().size() >= VariationStage::kMaxAxes)
    for (StagedAxis* a : stage_->axes())
      if (a->values.isEmpty()) stage_->removeType(a);
  if (stage_->axes().size() < VariationStage::kMaxAxes) {
    stage_->addType(variationTypeName(currentStrings(), k), k);
    // Looked up again after adding, so the caller gets the axis that the stage now holds for this
    // kind.
    return axisOf(k);
  }
  showSnack(this, pickSheetText("typesLimit", "A product can have 3 kinds of type at most"));
  return nullptr;
}

QStringList VariationPickerSheet::kindTitles() const {
  QStringList out;
  for (const auto& k : kinds_) out << variationTypeName(currentStrings(), k);
  return out;
}

// Library values come first, then the values typed only for this product, unless the library has
// them in any letter case. Library values Red and Blue with extras "red" and "Teal" give Red,
// Blue, Teal. Values with a blank name are left out.
QStringList VariationPickerSheet::chipTexts(const QString& typeId) const {
  QStringList out;
  const db::VariationType* k = kind(typeId);
  if (!k) return out;
  QSet<QString> lower;
  for (const auto& v : values_.value(typeId)) {
    const QString text = variationValueName(currentStrings(), v, k->key()).trimmed();
    if (text.isEmpty()) continue;
    out << text;
    lower.insert(text.toLower());
  }
  if (const StagedAxis* a = axisOf(*k))
    for (const QString& extra : a->extraValues)
      if (!lower.contains(extra.toLower())) out << extra;
  return out;
}

// The comparison is exact, unlike the one in chipTexts. A value has to be staged in the spelling
// its chip shows, or the chip would look unselected.
bool VariationPickerSheet::chipSelected(const QString& typeId, const QString& text) const {
  const db::VariationType* k = kind(typeId);
  const StagedAxis* a = k ? axisOf(*k) : nullptr;
  return a && a->values.contains(text);
}

QString VariationPickerSheet::summary() const {
  return stage_ && stage_->hasStaged()
             ? countKeyed(currentStrings(), stage_->staged().size(), "varStagedSummary", "{n} variation ready", "{n} variations ready")
             : QString();
}

// The buy rate wins when several options are on. With none of the three options there is no hint,
// because comboChip then makes chips that do not open.
QString VariationPickerSheet::hint() const {
  if (!stage_ || !stage_->hasStaged()) return {};
  if (options_.showBuyRate) return pickSheetText("varChipHintBuy", "Tap a type to give it its own buy rate");
  if (options_.showRate || options_.withQty) return pickSheetText("varChipHint", "Tap a variation to put its own rate");
  return {};
}

// Reads back the chips as drawn and not the stage, so it is empty while nothing is staged and
// shows the state of the last rebuild.
QStringList VariationPickerSheet::comboTexts() const {
  QStringList out;
  if (const auto* chips = summaryBox_->findChild<StagedComboChips*>())
    for (const StagedComboChip& c : chips->chips()) out << c.text;
  return out;
}

bool VariationPickerSheet::comboOpens(int index) const {
  const auto* chips = summaryBox_->findChild<StagedComboChips*>();
  return chips && index >= 0 && index < chips->chips().size() && chips->chips()[index].opens;
}

// Both questions are answered from the drawn list, so the names must match the ones rebuild gives
// to the notices.
bool VariationPickerSheet::showsNoTypes() const { return listBody_->findChild<QWidget*>(QStringLiteral("varNoTypes")); }
bool VariationPickerSheet::showsCap() const { return listBody_->findChild<QWidget*>(QStringLiteral("varComboCap")); }

void VariationPickerSheet::tapValue(const QString& typeId, const QString& text) {
  const db::VariationType* k = kind(typeId);
  if (!k || !stage_) return;
  // k points into kinds_, while the calls below change the stage and set off redraws, so they work
  // on a copy.
  const db::VariationType copy = *k;
  if (StagedAxis* a = ensureAxis(copy)) stage_->toggleValue(a, text);
}

// Only one input row is open at a time. Opening it for another kind moves the row there and drops
// the text typed so far.
void VariationPickerSheet::openInput(const QString& typeId) {
  if (!canEdit_) return;
  editingTypeId_ = typeId;
  valueText_.clear();
  rebuild();
}

// Picks a typed value for this product and, when the library lacks it, stores it there too. Typing
// "red" while the library has Red selects Red and saves nothing.
void VariationPickerSheet::addValue(const QString& typeId, const QString& text) {
  if (!canEdit_ || !stage_) return;
  // The input's handlers pass valueText_ itself by reference, so text becomes empty once
  // valueText_ is cleared below. From there on only this trimmed copy can be used.
  const QString t = text.trimmed();
  if (t.isEmpty()) return;
  const db::VariationType* k = kind(typeId);
  if (!k) return;
  const db::VariationType copy = *k;
  // A value the library has already (ignoring case) is picked in the library's spelling
  // and not saved a second time.
  QString spelling = t;
  bool inLibrary = false;
  for (const auto& v : values_.value(typeId)) {
    const QString name = variationValueName(currentStrings(), v, copy.key()).trimmed();
    if (name.compare(t, Qt::CaseInsensitive) == 0) {
      spelling = name;
      inLibrary = true;
      break;
    }
  }
  // Asked for before the input row is closed, so that a refusal at the limit of kinds does not
  // lose what was typed.
  StagedAxis* axis = ensureAxis(copy);
  if (!axis) {
    valueText_ = text;  // the row stays open with its text
    return;
  }
  editingTypeId_.reset();
  valueText_.clear();
  if (inLibrary) {
    // toggleValue would take away a value that is already picked, so it is called only when the
    // value is not there yet.
    if (!axis->values.contains(spelling)) stage_->toggleValue(axis, spelling);
    // Needed for the case where the value was already picked: the stage does not change then, and
    // the input row would otherwise stay on screen.
    rebuild();
    return;
  }
  // Staged before the library is touched, so the pick holds even with nobody signed in or when the
  // library write fails.
  stage_->addCustomValue(axis, t);
  rebuild();
  const auto user = currentUserId();
  if (!user || !container_) return;
  try {
    container_->read(optionLibraryRepoProvider).addValue(*user, copy.id(), t);
    requestSync(*container_, this);
  } catch (const std::exception& e) {
    // The value stays picked on this product; the library simply lacks it.
    logLine("[products] ", QStringLiteral("variation value not saved: ") + QString::fromUtf8(e.what()));
  }
}

// Chips and staged() share one order, so a chip's index names its combination. The range check
// covers a stage that has become shorter since the chips were drawn.
void VariationPickerSheet::removeCombo(int index) {
  if (!stage_) return;
  const QList<StagedVariant*> staged = stage_->staged();
  if (index >= 0 && index < staged.size()) stage_->removeStaged(staged[index]);
}

// The true value is what marks the sheet as confirmed; openVariationPicker takes a close without a
// value as not confirmed.
void VariationPickerSheet::done() {
  if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(true));
}

// Closes the sheet without a value, so the caller sees it as not confirmed and openAddVariations
// commits nothing.
void VariationPickerSheet::manage() {
  NavStack* nav = NavStack::of(this);
  if (nav) nav->pop();
  // Opened after the sheet has gone, from the router's own context.
  QTimer::singleShot(0, &AppRouter::instance(), [] {
    // The coroutine captures nothing, so it does not depend on the sheet or on the lambda, both of
    // which may be gone while the manager page is open.
    spawn([]() -> QCoro::Task<> { co_await AppRouter::instance().push(QStringLiteral("/products/variations")); }(),
          &AppRouter::instance(), QStringLiteral("variations manager"));
  });
}

// Throws away the drawn list and summary and builds them anew. Anything that must survive has to
// be a member: the open row is restored from editingTypeId_ and its text from valueText_.
void VariationPickerSheet::rebuild() {
  if (!list_ || !summaryLayout_) return;
  // Without withQty the editor has no quantity field, so a quantity left on the stage could be
  // neither seen nor changed here. It is cleared before the chips are drawn.
  if (stage_ && !options_.withQty) stage_->clearQtys();
  title_->setText(pickSheetText("varPickTitle", "Choose variations"));
  sub_->setText(pickSheetText("varPickSub", "Tap what this product has"));
  // Title and subtitle are not recreated, so their colours are set again here to follow a change
  // of theme.
  for (auto [label, colour] : {std::pair{title_, sky().ink}, std::pair{sub_, sky().muted}}) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
  }
  if (auto* d = findChild<QPushButton*>(QStringLiteral("varPickerDone"))) d->setText(currentStrings()[Txt::done]);
  const SkyTokens& t = sky();

  clearLayout(list_);
  // The old input has just been given up for deletion. The pointer stays null unless typeBlock
  // makes a new one for the open kind.
  valueInput_ = nullptr;
  // The door to the saved kinds.
  auto* manageRow = new QPushButton(listBody_);
  manageRow->setObjectName(QStringLiteral("varManageRow"));
  manageRow->setCursor(Qt::PointingHandCursor);
  manageRow->setMinimumHeight(78);
  manageRow->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:14px;text-align:left;}")
                               .arg(t.card.name(), t.line.name()));
  auto* ml = new QHBoxLayout(manageRow);
  ml->setContentsMargins(12, 8, 12, 8);
  ml->setSpacing(10);
  ml->addWidget(vpIcon(manageRow, QStringLiteral("round/tune"), 22, t.brand));
  auto* mt = new QVBoxLayout;
  mt->setSpacing(2);
  mt->addWidget(vpLabel(manageRow, pickSheetText("varManageDoor", "Manage saved variations"), 14, 700, t.ink));
  // The subtitle on at most two lines, then an ellipsis.
  auto* msub = new AutoText(
      controls::labelContent(pickSheetText("varManageSub", "Create, edit and delete your variation types"), walletFont(12, 400), t.muted, 2),
      manageRow);
  msub->setObjectName(QStringLiteral("varManageSub"));
  msub->setAttribute(Qt::WA_TransparentForMouseEvents);
  mt->addWidget(msub);
  ml->addLayout(mt, 1);
  ml->addWidget(vpIcon(manageRow, QStringLiteral("round/chevron_right"), 20, t.muted));
  // Lets mouse events pass through the labels to the button beneath, so the whole row acts as one
  // target. The subtitle is made by another class and got the same attribute above.
  for (QLabel* l : manageRow->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(manageRow, &QPushButton::clicked, this, [this] { manage(); });
  list_->addWidget(manageRow);

  for (const auto& k : kinds_) list_->addWidget(typeBlock(k, listBody_));
  if (kinds_.isEmpty()) list_->addWidget(vpNotice(listBody_, pickSheetText("varNoTypes", "No variation types yet"), QStringLiteral("varNoTypes")));
  if (stage_ && stage_->capped())
    list_->addWidget(vpNotice(listBody_, pickSheetText("varComboCap", "One product can have 200 variations at most"),
                              QStringLiteral("varComboCap")));
  // Takes up the spare height, so a few kinds stay together at the top and do not spread over the
  // list.
  list_->addStretch(1);

  clearLayout(summaryLayout_);
  const bool any = stage_ && stage_->hasStaged();
  // The box sits in the scroll area's viewport, so its grandparent is the scroll area. That whole
  // area is hidden when nothing is staged.
  summaryBox_->parentWidget()->parentWidget()->setVisible(any);
  if (any) {
    auto* head = vpLabel(summaryBox_, summary(), 13, 700, t.ink);
    head->setObjectName(QStringLiteral("varStagedSummary"));
    summaryLayout_->addWidget(head);
    if (!hint().isEmpty()) {
      auto* h = vpLabel(summaryBox_, hint(), 12, 400, t.muted);
      h->setObjectName(QStringLiteral("varChipHint"));
      h->setWordWrap(true);
      summaryLayout_->addWidget(h);
    }
    // One painted flow for every combination: a widget per chip made a tap that reaches
    // 200 of them a long stall.
    auto* chips = new StagedComboChips(summaryBox_);
    QList<StagedComboChip> list;
    const QList<StagedVariant*> staged = stage_->staged();
    list.reserve(staged.size());
    for (StagedVariant* v : staged) list << comboChip(v);
    // The chips must keep the order of staged(), because both callbacks below report a position
    // and not a combination.
    chips->setChips(std::move(list));
    chips->onRemove = [this](int index) { removeCombo(index); };
    chips->onOpen = [this](int index) {
      if (!stage_) return;
      // The staged list is read again at the tap. Pointers taken while drawing could belong to
      // combinations that have been removed since.
      const QList<StagedVariant*> now = stage_->staged();
      if (index >= 0 && index < now.size()) editCombo(now[index]);
    };
    summaryLayout_->addWidget(chips);
  }
  // Comes last because the height depends on the widgets just added.
  fitSummary();
}

void VariationPickerSheet::fitSummary() {
  // The staged chips take the room they need, up to 168 points, then scroll.
  auto* scroll = qobject_cast<QScrollArea*>(summaryBox_->parentWidget()->parentWidget());
  if (!scroll) return;
  // Before the first layout pass the viewport can be very narrow; the floor of 100 keeps the chips
  // from being measured as one endless column.
  const int w = qMax(100, scroll->viewport()->width());
  int h = 0;
  for (int i = 0; i < summaryLayout_->count(); ++i) {
    QWidget* item = summaryLayout_->itemAt(i)->widget();
    if (!item) continue;
    // Spacing is added before each item except the first. Heights of 20, 16 and 120 with spacing 8
    // give 172: the box is then 172 high, the scroll area stops at 168 and scrolls. Items that
    // wrap are measured for the actual width.
    h += (item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height()) + (h > 0 ? summaryLayout_->spacing() : 0);
  }
  summaryBox_->setFixedSize(w, qMax(0, h));
  scroll->setFixedHeight(qMin(168, qMax(0, h)));
}

void VariationPickerSheet::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A new width wraps the chips differently and so changes their height, which has to be measured
  // again.
  if (summaryLayout_) fitSummary();
}

// Builds one kind's heading, value chips and, while it is being edited, the input row. The result
// is only a picture of the present state: a later change reaches the screen through the next
// rebuild.
QWidget* VariationPickerSheet::typeBlock(const db::VariationType& k, QWidget* parent) {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  auto* block = new QWidget(parent);
  block->setObjectName(QStringLiteral("varKind_") + k.id());
  auto* bl = new QVBoxLayout(block);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(vpIcon(block, kindIcon(k), 20, t.brand));
  head->addWidget(vpLabel(block, variationTypeName(s, k), 14, 700, t.ink));
  const StagedAxis* axis = axisOf(k);
  if (axis && !axis->values.isEmpty()) {
    auto* badge = vpLabel(block, QString::number(axis->values.size()), 11, 700, Qt::white);
    badge->setObjectName(QStringLiteral("varKindCount_") + k.id());
    badge->setAlignment(Qt::AlignCenter);
    badge->setMinimumSize(20, 20);
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;padding:0 5px;").arg(t.brand.name()));
    head->addWidget(badge);
  }
  head->addStretch(1);
  bl->addLayout(head);

  auto* flow = new ChipFlow(block);
  // Dots are keyed by the shown text because chipTexts returns only texts. Values typed for this
  // product alone have no entry here and therefore no dot.
  QHash<QString, std::optional<QColor>> swatches;
  for (const auto& v : values_.value(k.id())) {
    const QString text = variationValueName(s, v, k.key()).trimmed();
    if (!text.isEmpty() && k.key() == u"colour") swatches.insert(text, varSwatchOf(v.key().value_or(QString())));
  }
  // The handlers below outlive this call and the kind passed in, so they capture this copy of the
  // id.
  const QString typeId = k.id();
  for (const QString& text : chipTexts(typeId)) {
    const bool selected = axis && axis->values.contains(text);
    auto* chip = new QPushButton(text, flow);
    chip->setObjectName(QStringLiteral("varValue_") + typeId + u'_' + text);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(chipStyle(selected));
    if (const auto sw = swatches.value(text)) chip->setIcon(swatchIcon(*sw, selected));
    connect(chip, &QPushButton::clicked, this, [this, typeId, text] { tapValue(typeId, text); });
    flow->add(chip);
  }
  const bool editing = editingTypeId_ == typeId;
  // The add chip is left out while this kind's input row is open, and for users without the right
  // to edit.
  if (!editing && canEdit_) {
    auto* add = new QPushButton(pickSheetText("varAddValue", "Add value"), flow);
    if (add->text().isEmpty()) add->setText(s[Txt::add]);
    add->setObjectName(QStringLiteral("varAddValue_") + typeId);
    add->setCursor(Qt::PointingHandCursor);
    add->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 18, t.brand, devicePixelRatioF())));
    add->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %1;border-radius:16px;"
                                      "padding:6px 12px;font-weight:600;}")
                           .arg(t.brand.name()));
    connect(add, &QPushButton::clicked, this, [this, typeId] { openInput(typeId); });
    flow->add(add);
  }
  bl->addWidget(flow);
  if (editing) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    valueInput_ = new QLineEdit(block);
    valueInput_->setObjectName(QStringLiteral("varValueInput"));
    valueInput_->setPlaceholderText(pickSheetText("varValueHint", "Type a value and press add"));
    // Puts back what was typed before the redraw. The handler below listens to textEdited, which
    // fires only for the user's own changes, so this call does not trigger it.
    valueInput_->setText(valueText_);
    valueInput_->setMinimumHeight(40);
    connect(valueInput_, &QLineEdit::textEdited, this, [this](const QString& v) { valueText_ = v; });
    connect(valueInput_, &QLineEdit::returnPressed, this, [this, typeId] { addValue(typeId, valueText_); });
    row->addWidget(valueInput_, 1);
    auto* addBtn = new QPushButton(s[Txt::add], block);
    addBtn->setObjectName(QStringLiteral("varValueAdd"));
    addBtn->setProperty("qirvaneButton", QStringLiteral("filled"));
    connect(addBtn, &QPushButton::clicked, this, [this, typeId] { addValue(typeId, valueText_); });
    row->addWidget(addBtn);
    auto* close = new QToolButton(block);
    close->setObjectName(QStringLiteral("varValueClose"));
    close->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
    // Closing drops the typed text, unlike a redraw, which keeps it.
    connect(close, &QToolButton::clicked, this, [this] {
      editingTypeId_.reset();
      valueText_.clear();
      rebuild();
    });
    row->addWidget(close);
    bl->addLayout(row);
    // Focus is set once control returns to the event loop, when the block has been placed in the
    // sheet. Another redraw may give up this input before that, hence the weak pointer.
    QTimer::singleShot(0, valueInput_, [input = QPointer<QLineEdit>(valueInput_)] {
      if (input) input->setFocus();
    });
  }
  return block;
}

// Makes the chip for one combination: the name, then the rate if there is one, then the quantity
// if asked for and above 0. A variant Red without a rate but with quantity 3 shows the name and
// the quantity only. With showBuyRate the buy rate is shown even if the sale rate is edited too.
StagedComboChip VariationPickerSheet::comboChip(StagedVariant* v) const {
  const QString rate = (options_.showBuyRate ? v->buyRateText() : v->rateText()).trimmed();
  QString text = v->name();
  if (!rate.isEmpty()) text += QStringLiteral(" \u2014 ") + formatPaisa(paisaFromText(rate), currency_, false);
  const double qty = stagedNumber(v->qtyText());
  if (options_.withQty && qty > 0) text += QStringLiteral(" \u00D7 ") + formatQty(qty);
  StagedComboChip chip;
  chip.text = text;
  chip.rated = !rate.isEmpty();
  chip.coded = !v->barcodeText().trimmed().isEmpty();
  // The same three options give the editor a field besides the barcode. With none of them a chip
  // can be removed but not opened.
  chip.opens = options_.showRate || options_.withQty || options_.showBuyRate;
  return chip;
}

void VariationPickerSheet::editCombo(StagedVariant* v) {
  if (!container_) return;
  // The sheet is the dialog's parent, so the dialog can be destroyed along with the sheet while
  // the task below still waits.
  auto* dialog = new VariationComboEditor(*container_, businessId_, v, options_, this);
  QPointer<VariationPickerSheet> self(this);
  // Dialog and sheet are passed as parameters, not captured: parameters live as long as the
  // coroutine does, while the lambda is a temporary that ends with this statement.
  spawn(
      [](QDialog* d, QPointer<VariationPickerSheet> sheet) -> QCoro::Task<> {
        QPointer<QDialog> guard(d);
        co_await runDialog(d);
        if (guard) guard->deleteLater();
        // The editor may have changed the rate, quantity or code that the chip shows. The sheet is
        // checked first because it can close while the dialog is open.
        if (sheet) sheet->refresh();
      }(dialog, self),
      this, QStringLiteral("variation edit"));
}

// ---- one combination's editor ---------------------------------------------------------

VariationComboEditor::VariationComboEditor(ProviderContainer& container, QString businessId, StagedVariant* variant,
                                           VariationPickerOptions options, QWidget* parent)
    : QDialog(parent), container_(&container), businessId_(std::move(businessId)), variant_(variant) {
  setObjectName(QStringLiteral("varComboEditor"));
  setWindowTitle(variant->name());
  const SkyTokens& t = sky();
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(18, 16, 18, 14);
  layout_->setSpacing(10);
  auto* head = new QHBoxLayout;
  head->addWidget(vpIcon(this, QStringLiteral("outlined/sell"), 20, t.brand));
  auto* name = vpLabel(this, variant->name(), 16, 700, t.ink);
  name->setObjectName(QStringLiteral("varComboName"));
  head->addWidget(name, 1);
  layout_->addLayout(head);
  // Each option adds its own field and the barcode is present in any case. Skipped fields leave
  // their pointers as they were, and the choice of the first field below depends on that.
  if (options.showBuyRate)
    buyRate_ = bound(StagedVariant::Field::buyRate, pickSheetText("varBuyRate", "Buy rate (kharid)"),
                     pickSheetText("varBuyRateHint", "Empty = same rate as the bill line"), QStringLiteral("outlined/shopping_cart"));
  if (options.showRate)
    saleRate_ = bound(StagedVariant::Field::rate, pickSheetText("varSaleRate", "Sale rate"), pickSheetText("typeSameRate", "Same as the product"),
                      QStringLiteral("outlined/sell"));
  if (options.withQty)
    qty_ = bound(StagedVariant::Field::qty, pickSheetText("varStagedQty", "Qty") + QStringLiteral(" (") + options.unit + u')', QString(),
                 QStringLiteral("round/tag"));
  barcode_ = bound(StagedVariant::Field::barcode, pickSheetText("varBarcode", "Barcode"),
                   pickSheetText("varBarcodeAuto", "Leave empty \u2014 a code is made for you"), QStringLiteral("round/qr_code_2"));
  // bound asks for a number keyboard; the barcode field goes back to the plain one.
  barcode_->setInputMethodHints(Qt::ImhNone);
  auto* codeRow = new QHBoxLayout;
  codeRow->addStretch(1);
  const ProductHooks hooks = container.read(productHooksProvider);
  // The scan button exists only where a scanner hook is provided. The hook is read again at the
  // tap and checked once more.
  if (hooks.scanBarcode) {
    auto* scan = new QToolButton(this);
    scan->setObjectName(QStringLiteral("varBarcodeScan"));
    scan->setToolTip(currentStrings()[Txt::scanBarcode]);
    scan->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/qr_code_2"), 20, t.brand, devicePixelRatioF())));
    connect(scan, &QToolButton::clicked, this, [this] {
      QPointer<VariationComboEditor> self(this);
      spawn(
          [](QPointer<VariationComboEditor> ed) -> QCoro::Task<> {
            if (!ed || !ed->container_) co_return;
            const ProductHooks h = ed->container_->read(productHooksProvider);
            if (!h.scanBarcode) co_return;
            auto scanning = h.scanBarcode(ed);
            const std::optional<QString> code = co_await std::move(scanning);
            // The dialog may have closed during the scan, or the scan may have ended without a
            // code. In both cases the field keeps its text.
            if (!ed || !code) co_return;
            ed->barcode_->setText(*code);
            if (ed->variant_) ed->variant_->setText(StagedVariant::Field::barcode, *code);
          }(self),
          this, QStringLiteral("variation barcode scan"));
    });
    codeRow->addWidget(scan);
  }
  auto* make = new QToolButton(this);
  make->setObjectName(QStringLiteral("varBarcodeMake"));
  make->setToolTip(pickSheetText("varBarcodeMake", "Make a code"));
  make->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, t.brand, devicePixelRatioF())));
  connect(make, &QToolButton::clicked, this, [this] { makeCode(); });
  codeRow->addWidget(make);
  layout_->addLayout(codeRow);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(currentStrings()[Txt::done], QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("varComboDone"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout_->addWidget(buttons);
  // Focus goes to the buy rate, or else to the sale rate. A dialog with only quantity and barcode
  // sets no focus.
  QLineEdit* first = buyRate_ ? buyRate_ : saleRate_;
  if (first) QTimer::singleShot(0, first, [first] { first->setFocus(); });
  resize(360, sizeHint().height());
}

// Adds a captioned field tied to one text of the variant. Each change is written to the variant at
// once, so the done button only closes the dialog and closing it another way does not undo what
// was typed.
QLineEdit* VariationComboEditor::bound(StagedVariant::Field field, const QString& label, const QString& hint,
                                       const QString& icon) {
  auto* caption = new QHBoxLayout;
  caption->setSpacing(6);
  caption->addWidget(vpIcon(this, icon, 16, sky().muted));
  caption->addWidget(vpLabel(this, label, 12.5, 600, sky().muted), 1);
  layout_->addLayout(caption);
  auto* e = new QLineEdit(this);
  e->setMinimumHeight(40);
  e->setPlaceholderText(hint);
  e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Filled before the connection is made, so showing the stored text does not count as a change
  // and is not written back.
  if (variant_) e->setText(variant_->text(field));
  connect(e, &QLineEdit::textChanged, this, [this, field](const QString& text) {
    if (variant_) variant_->setText(field, text);
  });
  layout_->addWidget(e);
  return e;
}

// Makes a code that is free within the business and puts it in place of whatever the field holds.
// Without a business id there is nothing to check against, so it does nothing.
void VariationComboEditor::makeCode() {
  if (!container_ || businessId_.isEmpty()) return;
  try {
    VariantRepo& repo = container_->read(variantRepoProvider);
    const QString biz = businessId_;
    // The callback answers true for a code that is taken, which makes the generator try another.
    const auto code = generateUniqueEan13([&repo, &biz](const QString& c) { return repo.barcodeConflict(biz, c).has_value(); });
    // Setting the field runs the handler from bound, which stores the code in the variant. If no
    // free code was found, the field is left as it is.
    if (code) barcode_->setText(*code);
  } catch (const std::exception& e) {
    logLine("[products] ", QStringLiteral("variant code not made: ") + QString::fromUtf8(e.what()));
  }
}

// ---- openers ----------------------------------------------------------------------------

QCoro::Task<bool> openVariationPicker(QWidget* context, ProviderContainer& container, QString businessId,
                                      VariationStage* stage, VariationPickerOptions options) {
  SheetOptions sheet;
  sheet.intent = SheetIntent::form;
  sheet.showDragHandle = true;
  // Container and stage are held weakly, because either may be gone when the builder runs. Without
  // a container an empty widget is shown; without a stage the sheet opens but taps have no effect.
  QPointer<ProviderContainer> c(&container);
  QPointer<VariationStage> s(stage);
  // A named builder: a lambda made inside the awaited call would be destroyed twice.
  SheetBuilder build = [c, s, businessId, options]() -> QWidget* {
        if (!c) return new QWidget;
        return new VariationPickerSheet(*c, businessId, s, options);
      };
  const NavResult r = co_await showAppSheet(context, build, sheet);
  // Only done closes the sheet with true. Any close without a value gives false.
  co_return r.value && r.value->toBool();
}

QCoro::Task<bool> openAddVariations(QWidget* context, ProviderContainer& container, QString businessId,
                                    db::Product product, VariationStage* stage) {
  // The task is suspended while the sheet is open, and container, stage and widget may all go in
  // that time. They are held weakly and checked before each later use.
  QPointer<ProviderContainer> c(&container);
  QPointer<VariationStage> s(stage);
  QPointer<QWidget> at(context);
  VariationPickerOptions options;
  options.unit = product.unit();
  const bool confirmed = co_await openVariationPicker(context, container, businessId, stage, options);
  // The result says whether the matter is settled and not whether something was added. A sheet
  // closed without confirming therefore gives true, just as a successful commit does, while false
  // leaves it to the caller to report a failure.
  if (!confirmed) co_return true;
  if (!c || !s) co_return false;
  if (commitStagedVariations(*c, businessId, product, *s)) co_return true;
  // Refused because the product went while the picker stood (trashed here or by a pull,
  // or removed for good), or the right to add to it: said here in those words, and there
  // is nothing more to say.
  const auto now = Phase5Queries(c->read(dbProvider)).getProduct(product.id());
  // A missing row and a row with a deletion time both count as gone. If the product is present and
  // the right to add is too, the reason is unknown here, so the answer is false.
  const bool gone = !now || now->deletedAt();
  if (!gone && c->read(hasPermProvider(QStringLiteral("add_product")))) co_return false;
  // A product that is gone takes precedence over a missing right when the message is chosen. The
  // widget that opened the picker may have closed by now, and then no message is shown.
  if (at)
    showSnack(at, currentStrings()[gone ? Txt::deletedFindInTrash : Txt::noAccessToThis], SnackOptions{std::nullopt, true, {}});
  co_return true;
}

}  // namespace qirvane
