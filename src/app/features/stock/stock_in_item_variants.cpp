// The item page's quantity box of the line without a type, and the product's types:
// the chips choose which types arrived; one row per chosen type holds its own quantity,
// rates, barcode, extra fields and total; three actions write a type at once.
#include "features/stock/stock_in_item_screen.h"
#include "features/stock/stock_in_item_kit.h"

#include <QFrame>
#include <QSet>
#include <algorithm>
#include "core/repos/member_rights.h"
#include "core/repos/variant_matrix.h"
#include "core/repos/variant_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/text/decimal_cap_formatter.h"
#include "core/util/log.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/variant_providers.h"
#include "features/common/stock/variant_sheets.h"
#include "features/common/stock/variation_picker_sheet.h"
#include "features/common/stock/variation_stage.h"
#include "features/common/stock/stock_sheet_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPalette>
#include <QDialog>
#include <QIcon>
#include <QToolButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/prefs/account_notifiers.h"
#include "core/repos/party_repo.h"
#include "core/repos/product_repo.h"
#include "core/theme/icons.h"
#include "core/util/async.h"
#include "features/common/money/dialog_run.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/text/auto_text.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {




using namespace siikit;

// Without a container each section counts as shown; otherwise the business's layout is read on
// each call, so a changed layout takes effect at the next render through linesSignature().
bool StockInItemScreen::sectionOn(const QString& id) const {
  return !container_ || stockInSectionOn(stockInItemLayoutOf(*container_, args_.businessId), id);
}

// Guards both the "Add variations" chip and openVarPicker() itself: a return bill offers no way to
// make new types, even to a user who may edit the product.
bool StockInItemScreen::doorAllowed() const { return canEdit() && !args_.isReturn; }

// True once a type has a line, or when the line without a type is a row of the variations section.
// With the section hidden and only that line on the page the answer is false, because buildLines()
// then shows it in the plain quantity box.
bool StockInItemScreen::variantMode() const {
  const bool hasVariants = variantsLoaded_ && !variants_.isEmpty();
  return hasVariants && (!lines_.variantLines().isEmpty() || (lines_.base() && sectionOn(QStringLiteral("variations"))));
}

// Both callbacks skip a cell that has no value, so the last known types and loose stock stay on
// the page while a provider is loading or has failed. Each new list replaces variants_ as a whole,
// and variantsLoaded_ stays set from the first one on.
void StockInItemScreen::followVariants() {
  if (!container_) return;
  const QString id = product_.id();
  container_->listen(productVariantsProvider(id), this, [this](AsyncCell<QList<db::ProductVariant>>& cell) {
    if (!cell.value().hasValue()) return;
    const bool hadVariants = !variants_.isEmpty();
    const bool first = !variantsLoaded_;
    variants_ = cell.value().value();
    // The flags above must be taken before variants_ and variantsLoaded_ are set, since they
    // compare the old state with the new one. Going from no types to some, or back, remakes the
    // cost watch; going from two types to three keeps it.
    variantsLoaded_ = true;
    // The last buying rate: the product's own pool, or over all its pools once it has types.
    if (first || hadVariants != !variants_.isEmpty()) {
      // The old figure goes together with its watch, so a rate read for the product's own pool is
      // not shown as the rate over all its pools while the new watch is still loading.
      productCost_.reset();
      productCostWatch_.reset();
      // The right is read only when the watch is made. Without it there is no watch and
      // productCost_ stays empty.
      if (container_ && container_->read(hasPermProvider(QStringLiteral("view_cost")))) {
        ProductCostQueries q(container_->read(dbProvider));
        productCostWatch_ = variants_.isEmpty() ? q.watchPoolCostFacts(CostPoolKey{product_.id(), std::nullopt}, args_.businessId)
                                                : q.watchProductCostFacts(product_.id(), args_.businessId);
        productCostWatch_->listen(this, [this](const CostFacts& c) {
          productCost_ = c;
          scheduleRender();
        });
      }
    }
    scheduleRender();
  }, true);
  container_->listen(productLooseStockProvider(id), this, [this](AsyncCell<double>& cell) {
    if (!cell.value().hasValue()) return;
    looseStock_ = cell.value().value();
    scheduleRender();
  }, true);
}

// What the lines region is built from; a change rebuilds it, anything else only
// refreshes the texts in place (so a box being typed in keeps its focus). The stock
// figures are refreshed in place: they change whenever a sale lands, from this device
// or another, and the late first read of the loose stock comes while the user may be
// typing already.
QString StockInItemScreen::linesSignature() const {
  // Each part is something the boxes are built from once and that no refresher sets again. A new
  // thing drawn at build time has to be added here, or the page keeps showing the old one.
  QStringList parts;
  parts << QString::number(variantsLoaded_) << QString::number(args_.isReturn);
  for (const char* key : kLinesRights) parts << QString::number(container_ && stockPerm(*container_, key));
  // The language's table and the shop's currency.
  parts << QString::number(quintptr(&currentStrings()));
  if (container_) parts << walletCurrencyOf(container_->read(dbProvider), args_.businessId);
  for (const char* id : {"variations", "moreInfo", "saleRate"}) parts << QString::number(sectionOn(QString::fromLatin1(id)));
  // Name and barcode are painted when a row is built, so a change to either has to rebuild. The
  // type's stock is left out here and reaches the rows through stockOfRow() and emptyTypes().
  for (const auto& v : variants_) parts << v.id() + u'|' + v.name() + u'|' + v.barcode().value_or(QString());
  // Lines count by identity, not content: choosing, dropping or replacing one changes the
  // signature, while typing a quantity or a rate into it does not.
  parts << QString::number(quintptr(lines_.base().get()));
  for (const auto& l : lines_.variantLines()) parts << QString::number(quintptr(l.get()));
  // A field counts by its label and type. Only a photo adds its value, so that a newly picked
  // photo rebuilds the row; the value of another field is left out, as each keystroke would
  // otherwise rebuild the box being typed in.
  for (auto it = varExtras_.begin(); it != varExtras_.end(); ++it) {
    parts << it.key();
    for (const Extra& e : it.value()) parts << e.label + u'/' + e.type + (e.isPhoto() ? u'/' + e.value : QString());
  }
  return parts.join(u'\n');
}

// The types are searched by id, and an id no longer in the list gives 0, so the row of a type that
// has just gone looks like one without stock.
double StockInItemScreen::stockOfRow(const QString& key) const {
  if (key == QLatin1String(kLooseKey)) return looseStock_;
  for (const auto& v : variants_)
    if (v.id() == key) return v.stockCached();
  return 0;
}

// Serves as a value to compare, not to show: with stocks of 5, 0 and -1 it holds the ids of the
// second and third type, in list order. It changes only when the set of empty types or their order
// does.
QString StockInItemScreen::emptyTypes() const {
  QStringList ids;
  for (const auto& v : variants_)
    if (v.stockCached() <= 0) ids << v.id();
  return ids.join(u'|');
}

// The refreshers hold bare pointers to the widgets removed below, so they have to be cleared
// first, or a later refresh would write to deleted labels. The cost follows belong to the old rows
// and go with them.
void StockInItemScreen::buildLines() {
  refreshers_.clear();
  costFollows_.clear();
  // takeAt() hands over the layout item, which is deleted here by hand. The widget itself goes
  // through deleteLater(), as it may still be handling the event that led to the rebuild, and is
  // hidden so the old row does not show under the new one meanwhile.
  while (QLayoutItem* it = linesBox_->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete it;
  }
  const bool hasVariants = variantsLoaded_ && !variants_.isEmpty();
  const bool variationsOn = sectionOn(QStringLiteral("variations"));
  // The plain box stands when the product has no types or the variations section is hidden. Before
  // the types are loaded it appears only if the bill has a line without a type and none with one,
  // so such a line can be typed in without waiting. There is no return after it: the variation
  // section below can still add the "Add variations" chip, or the rows of types already chosen.
  if ((!hasVariants || !variationsOn) &&
      (variantsLoaded_ || (lines_.base() && lines_.variantLines().isEmpty()))) {
    linesBox_->addWidget(qtySection(lines_.baseLine(product_, rate_->text())));
    // Without this the next render would find a line pointer the stored signature does not know,
    // and would build everything a second time, taking the focus from the box.
    linesSig_ = linesSignature();  // the base line may have just been made
  }
  addVariationSection(linesBox_);
}

namespace {
// The box's object name decides which input cap it gets: "siiRowSale-" plus an id takes an amount,
// "siiVarQty-" plus an id a quantity. A new money box needs its prefix here, or it is capped as a
// quantity.
bool isRateBox(const QString& key) {
  return key == QLatin1String("siiRate") || key.startsWith(QLatin1String("siiRowRate-")) ||
         key.startsWith(QLatin1String("siiRowSale-"));
}
}  // namespace

// Builds one bordered box of caption, input and unit. The caller's `onChanged` is what ties it to
// a line or a text map; `field`, when given, receives the input so the caller can refresh it or
// set a placeholder. The box and its input belong to `parent`.
QWidget* StockInItemScreen::numBox(QWidget* parent, const QString& key, const QString& label, const QString& text,
                                   const QString& suffix, std::function<void(const QString&)> onChanged, QLineEdit** field) {
  auto* box = new QFrame(parent);
  box->setObjectName(QStringLiteral("siiBox"));
  box->setStyleSheet(QStringLiteral("#siiBox{background:%1;border:1px solid %2;border-radius:10px;}")
                         .arg(sky().card.name(), sky().line.name()));
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(10, 6, 10, 6);
  l->setSpacing(2);
  if (!label.isEmpty()) {
    QLabel* cap = ivSmall(box, QString(), 11.5, 700);
    cap->setWordWrap(false);
    cap->setText(label);
    l->addWidget(cap);
  }
  auto* row = new QHBoxLayout;
  auto* e = new QLineEdit(box);
  e->setObjectName(key);
  e->setFrame(false);
  e->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
  // The zero hint stands in only where there is no caption to say what the box is for.
  e->setPlaceholderText(label.isEmpty() ? QStringLiteral("0") : QString());
  // A count takes what a stock quantity holds; a rate what an amount does.
  if (isRateBox(key))
    capMoneyInput(e);
  else
    capQtyInput(e);
  e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  e->setMinimumHeight(28);
  e->setText(text);
  // textEdited reports the user's typing only. A setText() from a refresher must not come back
  // through here, or a rate copied into a row would be judged as if typed there and would clear
  // the warning. The value is stored first, so the render asked for afterwards already sees it.
  connect(e, &QLineEdit::textEdited, this, [this, onChanged](const QString& t) {
    if (onChanged) onChanged(t);
    typedInBox();
  });
  row->addWidget(e, 1);
  if (!suffix.trimmed().isEmpty()) {
    QLabel* s = ivSmall(box, QString());
    s->setWordWrap(false);
    s->setText(suffix);
    row->addWidget(s);
  }
  l->addLayout(row);
  if (field) *field = e;
  return box;
}

void StockInItemScreen::typedInBox() {
  // Typing in any box of the form takes the "Write how many" warning away until Done is
  // pressed again; totals and warnings follow the typing.
  tried_ = false;
  scheduleRender();
}

// The label starts empty and is filled at each refresh from the line and its effective rate, so it
// follows the quantity, the row's rate and the shared rate alike. A total under 1 paisa hides it.
QWidget* StockInItemScreen::lineTotal(QWidget* parent, const StockInLinePtr& line) {
  QLabel* total = ivSmall(parent, QString(), 13);
  refreshers_ << [this, total, line] {
    const qint64 sum = line->toPurchaseLine(effRateText(*line)).amountPaisa();
    total->setVisible(sum >= 1);
    if (sum < 1) return;
    const QString amount = formatPaisa(sum, walletCurrencyOf(container_->read(dbProvider), args_.businessId));
    // The label takes rich text, so the translated words and the amount are escaped and only the
    // bold tag is markup. Giving all three values to a single arg() call keeps a percent sign
    // followed by a digit in a translation from being taken as a place marker.
    total->setText(QStringLiteral("%1 <b style=\"color:%2\">%3</b>")
                       .arg(ivText("siLineTotal", "Line total").toHtmlEscaped(), money().negative.name(), amount.toHtmlEscaped()));
  };
  return total;
}

// The quantity form of the line without a type. A packed line writes its two boxes to packsText
// and looseText; any other line keeps its whole quantity in looseText, so looseText is not always
// a remainder beside packs.
QWidget* StockInItemScreen::qtySection(const StockInLinePtr& line) {
  auto* sec = new QWidget;
  sec->setObjectName(QStringLiteral("siiQtySection"));
  auto* l = new QVBoxLayout(sec);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(6);
  if (line->packed()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The handler holds the line by shared pointer, as the boxes and refreshers below do: it
    // writes to the very line it was built for, and that line stays alive as long as the box can
    // call back.
    row->addWidget(numBox(sec, QStringLiteral("siiPacks"), product_.packUnit().value_or(QString()).trimmed(), line->packsText,
                          QString(), [line](const QString& t) { line->packsText = t; }), 1);
    row->addWidget(numBox(sec, QStringLiteral("siiLoose"), product_.unit(), line->looseText, QString(),
                          [line](const QString& t) { line->looseText = t; }), 1);
    l->addLayout(row);
    QLabel* sum = ivSmall(sec, QStringLiteral("siiPackSum"));
    refreshers_ << [this, sum, line] {
      const auto text = packSumLabel(product_, line->packs(), line->loose());
      sum->setVisible(text.has_value());
      sum->setText(text.value_or(QString()));
    };
    l->addWidget(sum);
  } else {
    l->addWidget(numBox(sec, QStringLiteral("siiQty"), ivText("moveQty", "How many"), line->looseText, product_.unit(),
                        [line](const QString& t) { line->looseText = t; }));
  }
  QLabel* warn = ivSmall(sec, QStringLiteral("siiNeedQty"), 12.5, 700);
  refreshers_ << [this, warn, line] {
    // Written as "not above zero" so that a quantity that is not a number also counts as missing.
    // Before Done has been pressed tried_ is false, and an empty box shows no warning.
    warn->setVisible(tried_ && !(line->baseQty() > 0));
    warn->setText(ivText("siNeedQty", "Write how many"));
    ivColour(warn, money().negative);
  };
  l->addWidget(warn);
  l->addWidget(lineTotal(sec, line));
  return sec;
}

// The label and the remove cross are two buttons in one frame, so pressing the cross does not also
// toggle the chip. An empty `onRemove` leaves the cross out.
QWidget* StockInItemScreen::chip(QWidget* parent, const QString& key, const QString& label, bool selected, bool muted,
                                 std::function<void()> onTap, const QString& removeKey, std::function<void()> onRemove) {
  const SkyTokens& t = sky();
  auto* wrap = new QFrame(parent);
  wrap->setObjectName(QStringLiteral("siiChip"));
  wrap->setMaximumWidth(330);
  wrap->setStyleSheet(QStringLiteral("#siiChip{background:%1;border:1px solid %2;border-radius:16px;}")
                          .arg(selected ? t.brand.name() : t.card.name(), selected ? t.brand.name() : t.line.name()));
  auto* l = new QHBoxLayout(wrap);
  l->setContentsMargins(4, 0, onRemove ? 2 : 4, 0);
  l->setSpacing(0);
  auto* b = new QPushButton(wrap);
  b->setObjectName(key);
  b->setFlat(true);
  // The check mark only mirrors `selected`. The stylesheet has no rule for a checked button, so
  // the colours come from the values passed in, and a tap changes the look only once the chips are
  // built again.
  b->setCheckable(true);
  b->setChecked(selected);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(controls::fontPx(13, 700));
  // Being chosen wins over being empty: a selected type without stock is drawn in the colour for
  // text on the brand, not muted.
  const QColor ink = selected ? t.onBrand : muted ? t.muted : t.ink;
  b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;padding:6px 8px;color:%1;text-align:left;}")
                       .arg(ink.name()));
  // Cut to fit the frame's 330 pixels: 300 of text, 16 of padding and 8 of margins make 324. With
  // the cross it is 270, 16 and 6, or 292, which leaves 38 for the button. This has to come after
  // setFont(), since the width is measured with the button's own font.
  b->setText(b->fontMetrics().elidedText(label, Qt::ElideRight, onRemove ? 270 : 300));
  connect(b, &QPushButton::clicked, this, [onTap] {
    if (onTap) onTap();
  });
  l->addWidget(b);
  if (onRemove) {
    auto* x = new QToolButton(wrap);
    x->setObjectName(removeKey);
    x->setAutoRaise(true);
    x->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 14, ink, devicePixelRatioF())));
    connect(x, &QToolButton::clicked, this, [onRemove] { onRemove(); });
    l->addWidget(x);
  }
  return wrap;
}

// Works on the lines only; the chip and the row follow because the changed set of lines alters
// linesSignature(). The shared rate's text is passed along when a type is chosen, and an id not in
// the list chooses nothing.
void StockInItemScreen::toggleVariant(const QString& variantId) {
  if (lines_.hasVariant(variantId)) {
    lines_.deselectVariant(variantId);
  } else {
    for (const auto& v : std::as_const(variants_))
      if (v.id() == variantId) lines_.selectVariant(product_, v, rate_->text());
  }
  scheduleRender();
}

// The line without a type is switched independently of the typed ones, so a bill can hold both at
// once.
void StockInItemScreen::toggleBase() {
  if (lines_.base()) lines_.deselectBase();
  else lines_.selectBase(product_, rate_->text());
  scheduleRender();
}

void StockInItemScreen::addVariationSection(QVBoxLayout* into) {
  const bool door = doorAllowed();
  const bool hasVariants = variantsLoaded_ && !variants_.isEmpty();
  const bool on = sectionOn(QStringLiteral("variations"));
  // A product without types gets this section only for its "Add variations" chip, so a user who
  // may not add types sees nothing here.
  if (!hasVariants && !door) return;
  QList<db::ProductVariant> chosen;
  for (const auto& v : std::as_const(variants_))
    if (lines_.hasVariant(v.id())) chosen << v;
  // A hidden section still shows the rows of types already chosen, without the chips; otherwise
  // their quantities would be part of the bill with no place to see or change them.
  if (!on && chosen.isEmpty()) return;
  auto* sec = new QWidget;
  if (door && on && container_)  // keeps the library loaded (and seeded) for the door while shown
    container_->listen(variationTypesProvider(args_.businessId), sec, [](AsyncCell<QList<db::VariationType>>&) {});
  sec->setObjectName(QStringLiteral("siiVariations"));
  auto* l = new QVBoxLayout(sec);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  QLabel* title = ivSmall(sec, QString(), 12.5, 700);
  title->setText(ivText("varStagedTitle", "Variations"));
  l->addWidget(title);
  if (on) {
    auto* flow = new ChipFlow(sec, 8);
    flow->setObjectName(QStringLiteral("siiVarChips"));
    // Rebuilds the chips alone, for the first showing, the search box and the stock refresher. It
    // keeps `hasVariants` and `door` as they were when the section was built, which holds because
    // the first type to come or the last to go changes the signature and makes a new section.
    auto fill = [this, flow, hasVariants, door] {
      flow->clear();
      if (hasVariants) {
        for (const auto& v : variantChipsFor(variants_, varQuery_)) {
          const QString id = v.id();
          // A copy, because the watch may replace variants_ before the cross is pressed, and
          // killVariant() needs the type's name and id for its question.
          const db::ProductVariant row = v;
          flow->add(chip(flow, QStringLiteral("siiVarChip-") + id, v.name(), lines_.hasVariant(id), v.stockCached() <= 0,
                         [this, id] { toggleVariant(id); }, QStringLiteral("siiVarKill-") + id,
                         canEdit() ? std::function<void()>([this, row] { spawn(killVariant(row), this); }) : nullptr));
        }
        // Added outside the filtered loop, so "Without variation" stays in reach whatever is typed
        // in the search box.
        flow->add(chip(flow, QStringLiteral("siiVarChip-loose"), ivText("siiNoType", "Without variation"),
                       bool(lines_.base()), false, [this] { toggleBase(); }));
      }
      if (door)
        flow->add(chip(flow, QStringLiteral("siiVarDoor"), QStringLiteral("+ ") + ivText("varAddDoor", "Add variations"), false,
                       false, [this] { spawn(openVarPicker(), this); }));
    };
    // Twelve types get no search box, thirteen do. The query lives in varQuery_, not in the box,
    // so a rebuild of the section sets the same text and the same filter again.
    if (hasVariants && variants_.size() > 12) {
      auto* search = new QLineEdit(sec);
      search->setObjectName(QStringLiteral("siiVarSearch"));
      search->setPlaceholderText(currentStrings()[Txt::searchNamePhoneBill]);
      search->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 18, sky().muted)), QLineEdit::LeadingPosition);
      search->setMinimumHeight(38);
      search->setText(varQuery_);
      // Only the chips follow the filter; the rows of chosen types stay.
      connect(search, &QLineEdit::textEdited, this, [this, fill](const QString& t) {
        varQuery_ = t.trimmed();
        fill();
      });
      l->addWidget(search);
    }
    fill();
    // A type that runs out or gets stock again changes its chip's look, not the rows.
    refreshers_ << [this, fill, shown = std::make_shared<QString>(emptyTypes())] {
      // Only crossing zero counts: a sale taking a type from 5 to 3 leaves the chips alone, one
      // taking it from 3 to 0 refills them. The last value sits behind a shared pointer because
      // the refresher cannot change what it captured by value.
      if (const QString now = emptyTypes(); now != *shown) {
        *shown = now;
        fill();
      }
    };
    l->addWidget(flow);
  }
  if (!hasVariants) {
    into->addWidget(sec);
    return;
  }
  // The rows follow the order of the product's types, not the order in which they were chosen.
  for (const auto& v : chosen) l->addWidget(varRow(lines_.lineOf(v.id()), v, v.name(), v.id()));
  // With the section hidden buildLines() has already put this line into the plain quantity box; a
  // row here as well would give one line two sets of boxes.
  if (on && lines_.base())
    l->addWidget(varRow(lines_.base(), std::nullopt, ivText("siiNoType", "Without variation"), QString::fromLatin1(kLooseKey)));
  QLabel* counted = ivSmall(sec, QStringLiteral("siiLooseCounted"), 12.5, 600);
  QLabel* need = ivSmall(sec, QStringLiteral("siiVarNeedQty"), 12.5, 700);
  // The note appears when the line without a type and at least one type both have a quantity: 5
  // loose and 2 of a type show it, 5 loose alone do not. The warning looks at all lines together,
  // unlike the one in qtySection(), so a chosen row left blank is accepted as long as another line
  // is filled.
  refreshers_ << [this, counted, need] {
    bool anyVar = false;
    for (const auto& line : lines_.variantLines()) anyVar = anyVar || line->baseQty() > 0;
    counted->setVisible(lines_.base() && lines_.base()->baseQty() > 0 && anyVar);
    counted->setText(QStringLiteral("ⓘ ") + ivText("siiLooseCounted", "The no-type line is also counted."));
    need->setVisible(tried_ && lines_.filled().isEmpty());
    need->setText(ivText("siNeedQty", "Write how many"));
    ivColour(need, sky().warn);  // a warning, not money going out
  };
  l->addWidget(counted);
  l->addWidget(need);
  into->addWidget(sec);
}

// Builds the row of one chosen type, or of the line without a type when `variant` is empty; that
// one gets no sale rate and no barcode. `key` names the row's widgets and is also what its stock,
// cost and extra fields are looked up by.
QWidget* StockInItemScreen::varRow(const StockInLinePtr& line, const std::optional<db::ProductVariant>& variant,
                                   const QString& label, const QString& key) {
  const SkyTokens& t = sky();
  auto* row = new QFrame;
  row->setObjectName(QStringLiteral("siiVarRow-") + key);
  row->setStyleSheet(QStringLiteral("QFrame#siiVarRow-%1{background:%2;border:1px solid %3;border-radius:12px;}")
                         .arg(key, t.card.name(), t.line.name()));
  auto* l = new QVBoxLayout(row);
  l->setContentsMargins(12, 8, 8, 10);
  l->setSpacing(6);
  auto* head = new QHBoxLayout;
  auto* name = new QLabel(label, row);
  name->setFont(controls::fontPx(14, 700));
  // Stock is not part of the signature, so the name's colour has to be set by a refresher; set
  // once here, it would stay as it was when the row was built.
  refreshers_ << [this, name, key] { ivColour(name, stockOfRow(key) > 0 ? sky().ink : sky().muted); };
  head->addWidget(name, 1);
  auto* x = new QToolButton(row);
  x->setObjectName(QStringLiteral("siiVarX-") + key);
  x->setAutoRaise(true);
  x->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 16, t.muted, devicePixelRatioF())));
  const bool loose = !variant;
  // The handlers below run long after this call, while `variant` is only a reference to the
  // caller's value, so they take a copy of the id.
  const QString vid = variant ? variant->id() : QString();
  connect(x, &QToolButton::clicked, this, [this, loose, vid] {
    if (loose) lines_.deselectBase();
    else lines_.deselectVariant(vid);
    scheduleRender();
  });
  head->addWidget(x);
  l->addLayout(head);

  QLineEdit* rate = nullptr;
  QWidget* rateBox = numBox(row, QStringLiteral("siiRowRate-") + key, ivText("moveCostRate", "Buying rate"), line->rateText,
                            QString(), [this, line](const QString& text) {
                              line->rateText = text;
                              // Each edit decides anew whether the rate is the row's own, measured
                              // against what the shared rate box holds at that moment. The flag
                              // therefore has to be set together with the text.
                              line->ownRate = rowRateIsOwn(text, rate_->text());
                            }, &rate);
  // The line's rate can change from outside the row, so the box is brought in step here. The box
  // with the focus is left alone, as it belongs to the user, and equal text is not set again.
  refreshers_ << [rate, line] {
    if (!rate->hasFocus() && rate->text() != line->rateText) rate->setText(line->rateText);
  };
  QWidget* saleBox = nullptr;
  if (variant && canEdit() && !args_.isReturn && sectionOn(QStringLiteral("saleRate"))) {
    // Filled once per type and kept in maps, so neither a rebuild nor dropping and choosing the
    // type again loses a typed sale rate, and a price arriving later does not overwrite it.
    // saleWas_ keeps the stored price from that same moment for saleMsgFor() to compare with.
    if (!saleTexts_.contains(vid)) {
      const std::optional<qint64> own = variant->pricePaisa();
      saleWas_.insert(vid, own);
      QString start;
      // A change already on the line goes before the stored price: a cleared one opens blank, one
      // of 12500 paisa opens as 125 rupees. Only without such a change does the type's own price
      // fill the box.
      if (line->variantSale) start = line->variantSale->clear ? QString() : rupeesFromPaisa(line->variantSale->paisa.value_or(0));
      else if (own && *own > 0) start = rupeesFromPaisa(*own);
      saleTexts_.insert(vid, start);
    }
    QLineEdit* sale = nullptr;
    saleBox = numBox(row, QStringLiteral("siiRowSale-") + vid, ivText("saleRate", "Sale rate"), saleTexts_.value(vid), QString(),
                     [this, vid](const QString& text) { saleTexts_[vid] = text; }, &sale);
    // A type without its own price shows the product's as a hint. A placeholder is not text, so
    // saleMsgFor() still sees the box as blank.
    sale->setPlaceholderText(product_.pricePaisa() >= 1 ? rupeesFromPaisa(product_.pricePaisa())
                                                        : ivText("typeSameRate", "Same as the product"));
  }
  if (line->packed()) {
    auto* qty = new QHBoxLayout;
    qty->setSpacing(8);
    qty->addWidget(numBox(row, QStringLiteral("siiVarPacks-") + key, product_.packUnit().value_or(QString()).trimmed(),
                          line->packsText, QString(), [line](const QString& text) { line->packsText = text; }), 1);
    qty->addWidget(numBox(row, QStringLiteral("siiVarLoose-") + key, product_.unit(), line->looseText, QString(),
                          [line](const QString& text) { line->looseText = text; }), 1);
    l->addLayout(qty);
    auto* rates = new QHBoxLayout;
    rates->setSpacing(8);
    rates->addWidget(rateBox, 1);
    if (saleBox) rates->addWidget(saleBox, 1);
    l->addLayout(rates);
    QLabel* sum = ivSmall(row, QString());
    refreshers_ << [this, sum, line] {
      const auto text = packSumLabel(product_, line->packs(), line->loose());
      sum->setVisible(text.has_value());
      sum->setText(text.value_or(QString()));
    };
    l->addWidget(sum);
  } else {
    auto* one = new QHBoxLayout;
    one->setSpacing(8);
    one->addWidget(numBox(row, QStringLiteral("siiVarQty-") + key, ivText("moveQty", "How many"), line->looseText,
                          product_.unit(), [line](const QString& text) { line->looseText = text; }), 1);
    one->addWidget(rateBox, 1);
    if (saleBox) one->addWidget(saleBox, 1);
    l->addLayout(one);
  }

  // In stock, and the pool's last buying rate (per pack on a packed line).
  QLabel* facts = ivSmall(row, QStringLiteral("siiRowFacts-") + key);
  facts->setWordWrap(false);
  refreshers_ << [this, facts, key, line] {
    // A stock below zero is shown as zero; the figure in stockOfRow() itself is not changed.
    QString text = ivText("siNowInStock", "In stock:") + u' ' + packQtyLabel(product_, std::max(0.0, stockOfRow(key)));
    const CostFacts cost = rowCosts_.value(key);
    // The average stands in only when there is no last cost at all. A last cost that is present
    // but under 1 paisa is not replaced by it, and then no rate is shown.
    std::optional<qint64> last = cost.lastCostPaisa ? cost.lastCostPaisa : cost.avgCostPaisa;
    if (last && *last >= 1) {
      qint64 shown = *last;
      // Costs are kept per unit, while a packed line is bought by the pack: 250 paisa a unit with
      // 12 to the pack shows as 3000 paisa. A product without a pack size keeps the unit figure.
      if (line->packed()) shown = qint64(std::llround(double(shown) * product_.packSize().value_or(1)));
      text += QStringLiteral(" · ") + ivText("moveLastCost", "Last buying rate") + u' ' +
              formatPaisa(shown, walletCurrencyOf(container_->read(dbProvider), args_.businessId));
    }
    facts->setText(text);
  };
  // costFollows_ holds the follow until buildLines() clears it. Its figures go to rowCosts_, which
  // is not cleared there, so a rebuilt row can show the last known rate at once instead of waiting
  // for the first answer.
  auto follow = std::make_shared<StockCostFollow>();
  follow->follow(container_, row, product_.id(), variant ? std::optional<QString>(vid) : std::nullopt,
                 [this, key](const CostFacts& c) {
                   rowCosts_.insert(key, c);
                   scheduleRender();
                 });
  costFollows_ << follow;
  l->addWidget(facts);

  // The type's barcode: muted when set, an invitation to add one otherwise.
  if (variant) {
    // A code of blanks only counts as none. A user who may not edit sees a set code as plain text,
    // and no strip at all when there is none. A new code is part of the signature, so the row is
    // rebuilt to show it.
    const QString code = variant->barcode().value_or(QString()).trimmed();
    if (!code.isEmpty() || canEdit()) {
      auto* bar = new QWidget(row);
      bar->setObjectName(QStringLiteral("siiRowBarcode-") + key);
      auto* bl = new QHBoxLayout(bar);
      bl->setContentsMargins(0, 0, 0, 0);
      const QColor c = code.isEmpty() ? t.brand : t.muted;
      auto* icon = new QLabel(bar);
      icon->setPixmap(IconRegistry::pixmap(QStringLiteral("round/qr_code_2"), 16, c, devicePixelRatioF()));
      bl->addWidget(icon);
      const QString text = code.isEmpty() ? ivText("varBarcodeAdd", "Add barcode") : code;
      if (canEdit()) {
        auto* door = new QPushButton(text, bar);
        door->setObjectName(QStringLiteral("siiRowBarcodeDoor-") + key);
        door->setFlat(true);
        door->setCursor(Qt::PointingHandCursor);
        door->setFont(controls::fontPx(12.5, code.isEmpty() ? 700 : 400));
        door->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:%1;text-align:left;padding:0;}").arg(c.name()));
        const db::ProductVariant v = *variant;
        connect(door, &QPushButton::clicked, this, [this, v] { spawn(editVariantBarcode(v), this); });
        bl->addWidget(door);
      } else {
        QLabel* plain = ivSmall(bar, QString());
        plain->setText(text);
        bl->addWidget(plain);
      }
      bl->addStretch(1);
      l->addWidget(bar);
    }
  }

  // Switching this section off hides the row's extra fields and the button for more, but leaves
  // them in varExtras_, so they are back when it is shown again.
  if (sectionOn(QStringLiteral("moreInfo"))) {
    if (varExtras_.contains(key)) {
      auto* box = new QVBoxLayout;
      box->setSpacing(6);
      buildExtraFields(box, key);
      l->addLayout(box);
    }
    auto* add = new QPushButton(QStringLiteral("+ ") + currentStrings()[Txt::addExtraField], row);
    add->setObjectName(QStringLiteral("siiRowAddField-") + key);
    add->setFlat(true);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:%1;text-align:left;padding:2px 0;}")
                           .arg(t.brand.name()));
    connect(add, &QPushButton::clicked, this, [this, key] { spawn(promptAddFieldTo(key), this); });
    l->addWidget(add, 0, Qt::AlignLeft);
  }
  l->addWidget(lineTotal(row, line));
  return row;
}

// Turns the sale box into a change, or none when nothing differs from the stored price. With 12500
// paisa stored, "125" gives none, "130" gives a change to 13000, and a blank box gives a clear. A
// blank box with no stored price gives none, and so does a key whose row had no sale box. As the
// comparison is with the stored price, a change the line already carried is reported again when
// left untouched.
std::optional<VariantSaleChange> StockInItemScreen::saleMsgFor(const QString& key) const {
  if (!saleTexts_.contains(key)) return std::nullopt;
  const QString text = saleTexts_.value(key).trimmed();
  const std::optional<qint64> was = saleWas_.value(key);
  if (!text.isEmpty()) {
    const qint64 paisa = paisaFromText(text);
    if (!was || *was != paisa) return VariantSaleChange{false, paisa};
    return std::nullopt;
  }
  if (was) return VariantSaleChange{true, std::nullopt};
  return std::nullopt;
}

// ---- actions that write a type at once -------------------------------------------------

QCoro::Task<> StockInItemScreen::openVarPicker() {
  // The page can be closed while the picker is open, so after the wait `self` is checked before
  // any member is used.
  QPointer<StockInItemScreen> self = this;
  if (!container_ || varBusy_ || !doorAllowed()) co_return;
  VariationPickerOptions options;
  options.withQty = false;
  options.showRate = false;
  options.showBuyRate = true;
  options.unit = product_.unit();
  QPointer<VariationStage> stage = stage_;
  const bool confirmed = co_await openVariationPicker(this, *container_, args_.businessId, stage_, options);
  // Confirming is not enough: the picks are read from the stage, so an empty stage, or one that
  // has gone, ends it here with nothing written.
  if (!self || !confirmed || !stage || !stage->hasStaged() || !container_) co_return;

  VariantRepo& repo = container_->read(variantRepoProvider);
  QHash<QString, QString> byKey, byName;
  // Read from the store and not from variants_, which may lag behind it. A type is found by its
  // options; only types without options can also be found by name, so two types that share a name
  // but differ in options are not mixed up.
  for (const auto& v : repo.liveVariants(product_.id())) {
    const OptionMap options = decodeVariantOptions(v.optionsJson());
    byKey.insert(variantOptionsKey(options), v.id());
    if (options.isEmpty()) byName.insert(v.name().trimmed().toLower(), v.id());
  }
  struct Pick {
    QString existingId;  // a type the product has
    QString newKey;      // or the options of one made now
    QString buyRate;
  };
  QList<Pick> picks;
  QSet<QString> met;
  QList<VariantDraft> drafts;
  for (const StagedVariant* v : stage->staged()) {
    const QString key = variantOptionsKey(v->options());
    // Options are tried first, then the name without regard to case or outer blanks. If the
    // product has a type "Red" without options, a staged "red " whose options match no type leads
    // to that one, and no second type is made.
    const QString found = byKey.value(key, byName.value(v->name().trimmed().toLower()));
    const QString buy = v->buyRateText().trimmed();
    if (!found.isEmpty()) {
      picks << Pick{found, QString(), buy};
      continue;
    }
    // The same new options staged twice make one type; the buying rate of the first is the one
    // used.
    if (met.contains(key)) continue;
    met.insert(key);
    // The type has no id yet, so the pick remembers the options key and is matched to the stored
    // type after the write.
    picks << Pick{QString(), key, buy};
    VariantDraft d;
    d.name = v->name();
    d.options = v->options();
    const QString code = v->barcodeText().trimmed();
    if (!code.isEmpty()) d.barcode = code;
    drafts << d;
  }
  // An ordinary failure does not end the pick: types the product already had still get their rows.
  // The stage is then not replaced, so what was staged is still there when the picker is opened
  // again.
  bool failed = false;
  if (!drafts.isEmpty()) {
    try {
      repo.convertToVariants(currentUserId().value_or(QStringLiteral("offline")),
                             withAutoVariantBarcodes(*container_, args_.businessId, drafts), product_.id());
    } catch (const AppError& e) {
      // The product went while the picker stood, or the right to add to it: said in their
      // words, and nothing of the pick is put on the page.
      if (e.code() == QLatin1String(kRowGoneCode) || e.code() == QLatin1String(kNoAccessCode)) {
        showFailure(this, e, QStringLiteral("stock-in variation create"));
        co_return;
      }
      logLine("[stock] ", QStringLiteral("stock-in variation create failed: ") + QString::fromUtf8(e.what()));
      failed = true;
    } catch (const std::exception& e) {
      logLine("[stock] ", QStringLiteral("stock-in variation create failed: ") + QString::fromUtf8(e.what()));
      failed = true;
    }
  }
  // Read again because the ids of the types just made are known only from the store.
  const QList<db::ProductVariant> live = repo.liveVariants(product_.id());
  QHash<QString, db::ProductVariant> liveById, liveByKey;
  for (const auto& v : live) {
    liveById.insert(v.id(), v);
    liveByKey.insert(variantOptionsKey(decodeVariantOptions(v.optionsJson())), v);
  }
  int made = 0;
  for (const Pick& p : std::as_const(picks))
    if (!p.newKey.isEmpty() && liveByKey.contains(p.newKey)) ++made;
  // A write that raised no error but left a type out counts as failed too: three new types asked
  // for and two found means the message is shown and the stage is kept.
  if (made < int(met.size())) failed = true;
  // The rows come from the list read just now; the watch follows with the same list.
  variants_ = live;
  variantsLoaded_ = true;
  for (const Pick& p : std::as_const(picks)) {
    const auto it = p.existingId.isEmpty() ? liveByKey.constFind(p.newKey) : liveById.constFind(p.existingId);
    if (it == liveByKey.cend() || it == liveById.cend()) continue;
    const StockInLinePtr line = lines_.variantLine(product_, *it, rate_->text());
    // A type just picked starts with a quantity so that its line is not blank. One that already
    // has a quantity keeps it: picking it again does not add to a typed 4.
    if (line->baseQty() <= 0) line->bumpOne();
    if (!p.buyRate.isEmpty()) {
      line->rateText = p.buyRate;
      // A rate given in the picker is marked as the row's own without comparing it to the shared
      // box, so it counts as own even when the two are equal.
      line->ownRate = true;
    }
  }
  if (!failed) stage_ = new VariationStage(this);  // the used one stays a child until the page goes
  scheduleRender();
  if (failed) showSnack(this, ivText("moveFailed", "Could not save. Try once more."), SnackOptions{std::nullopt, true, {}});
}

QCoro::Task<> StockInItemScreen::editVariantBarcode(db::ProductVariant variant) {
  QPointer<StockInItemScreen> self = this;
  if (!container_) co_return;
  const auto business = container_->read(activeBusinessIdProvider).value();
  const auto user = currentUserId();
  if (!business || business->isEmpty() || !user) co_return;
  const QString biz = *business;
  QPointer<ProviderContainer> c = container_;
  const QString start = variant.barcode().value_or(QString());
  // The sheet returns only a yes or no; the code itself comes back through this shared string,
  // which does not depend on the sheet's widgets still being there. It begins with the current
  // code, so saving without typing compares as unchanged.
  auto text = std::make_shared<QString>(start);
  SheetBuilder build = [c, variant, start, text, biz]() -> QWidget* {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("siiVarBarcodeSheet"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(20, 16, 20, 20);
    l->setSpacing(12);
    // The title, centred on at most two lines, then an ellipsis.
    AutoTextContent titleLook = controls::labelContent(ivText("varBarcode", "Barcode") + QStringLiteral(" — ") + variant.name(),
                                                       controls::fontPx(17, 700), sky().ink, 2);
    titleLook.align = Qt::AlignHCenter;
    auto* title = new AutoText(titleLook, page);
    title->setObjectName(QStringLiteral("siiVarBarcodeTitle"));
    l->addWidget(title);
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(start, page);
    field->setObjectName(QStringLiteral("siiVarBarcodeBox"));
    field->setPlaceholderText(ivText("varBarcode", "Barcode"));
    field->setMinimumHeight(42);
    // textChanged and not textEdited here, because scanning and "Make a code" fill the box with
    // setText(), which textEdited does not report; their codes would otherwise not reach the
    // shared string.
    QObject::connect(field, &QLineEdit::textChanged, page, [text](const QString& t) { *text = t; });
    row->addWidget(field, 1);
    // The scan and make buttons appear only when their hooks are set; without a container both are
    // left out and the code can still be typed.
    const ProductHooks hooks = c ? c->read(productHooksProvider) : ProductHooks{};
    if (hooks.scanBarcode) {
      auto* scan = new QToolButton(page);
      scan->setObjectName(QStringLiteral("siiVarBarcodeScan"));
      scan->setToolTip(currentStrings()[Txt::scanBarcode]);
      scan->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/qr_code_2"), 20, sky().ink)));
      QPointer<QLineEdit> f(field);
      QObject::connect(scan, &QToolButton::clicked, page, [hooks, f, page] {
        // The values are passed as arguments, not captured, because this lambda is a temporary:
        // its captures would be gone when the coroutine resumes, whereas its parameters live in
        // the coroutine's own frame. The guarded pointer covers a sheet closed while the scan is
        // running.
        spawn([](auto scanBarcode, QPointer<QLineEdit> f, QPointer<QWidget> at) -> QCoro::Task<> {
          auto reading = scanBarcode(at);
          const std::optional<QString> code = co_await reading;
          if (f && code) f->setText(*code);
        }(hooks.scanBarcode, f, page), page);
      });
      row->addWidget(scan);
    }
    if (hooks.generateUniqueEan13) {
      auto* make = new QToolButton(page);
      make->setObjectName(QStringLiteral("siiVarBarcodeMake"));
      make->setToolTip(ivText("varBarcodeMake", "Make a code"));
      make->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/bolt"), 20, sky().ink)));
      QObject::connect(make, &QToolButton::clicked, page, [hooks, c, field, biz] {
        if (!c) return;
        VariantRepo& repo = c->read(variantRepoProvider);
        // The test given to the generator accepts a code only if it is free within this business.
        // The result just fills the box, nothing is stored before Save; when no code comes back
        // the box keeps its text.
        const auto code =
            hooks.generateUniqueEan13([&repo, biz](const QString& code) { return !repo.barcodeConflict(biz, code); });
        if (code) field->setText(*code);
      });
      row->addWidget(make);
    }
    l->addLayout(row);
    auto* save = new QPushButton(currentStrings()[Txt::save], page);
    save->setObjectName(QStringLiteral("siiVarBarcodeSave"));
    save->setProperty("qirvaneButton", QStringLiteral("filled"));
    save->setMinimumHeight(46);
    // Saving is what returns true. A sheet closed in another way yields no true value, and the
    // check after the wait then leaves the barcode alone.
    QObject::connect(save, &QPushButton::clicked, page, [page] {
      if (NavStack* nav = NavStack::of(page)) nav->pop(QVariant(true));
    });
    l->addWidget(save);
    l->addStretch(1);
    return page;
  };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  const NavResult r = co_await showAppSheet(this, build, options);
  if (!self || !container_ || r.cancelled || !r.value || !r.value->toBool()) co_return;
  VariantChange change;
  const QString code = text->trimmed();
  // Saved as shown: nothing to write, and a code another device gave it meanwhile stays.
  if (code == start.trimmed()) co_return;
  // An emptied box is sent as a wish to remove the code, so the type ends up without a barcode,
  // not with an empty one.
  if (code.isEmpty()) change.clearBarcode = true;
  else change.barcode = code;
  // Written over the code the sheet showed only: one changed elsewhere meanwhile refuses.
  change.barcodeAsRead = variant.barcode();
  const std::optional<bool> written = userWriteValue(
      this, [&] { return container_->read(variantRepoProvider).update(variant.id(), *user, change); }, QStringLiteral("variant barcode change"));
  // The write has three outcomes: no value means it did not go through and the page does nothing
  // further, false means the type was refused as described below, and true leads to a sync.
  if (!self || !written) co_return;
  // Refused only for a kind that went while the sheet stood (a pull, another page).
  if (!*written) showSnack(this, currentStrings()[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}});
  else requestSync(*container_, this);
  scheduleRender();
}

QCoro::Task<> StockInItemScreen::killVariant(db::ProductVariant variant) {
  QPointer<StockInItemScreen> self = this;
  if (!container_ || !canEdit()) co_return;
  const Strings& s = currentStrings();
  // The name goes in after the text has been looked up, so each language can place {name} where
  // its sentence needs it.
  const bool yes = co_await confirmDialog(this, ivText("siiVarKillSub", "It moves to Trash for 30 days."),
                                          ivText("siiVarKillQ", "Delete '{name}' from this product?")
                                              .replace(QStringLiteral("{name}"), variant.name()),
                                          s[Txt::deleteAction], s[Txt::cancel]);
  if (!self || !yes || !container_) co_return;
  const std::optional<bool> trashed = userWriteValue(this, [&] {
    return container_->read(variantRepoProvider).trash(variant.id(), currentUserId().value_or(QStringLiteral("offline")));
  }, QStringLiteral("variant trash"));
  // No value means the write did not go through, which is different from a refusal: only a plain
  // false goes on to the search for a reason below.
  if (!self || !trashed) co_return;
  if (*trashed) {
    // The line is dropped at once instead of waiting for the watch to bring the shorter list, so
    // the row of a trashed type does not linger on the page.
    lines_.deselectVariant(variant.id());
    scheduleRender();
    requestSync(*container_, this);
    co_return;
  }
  // Refused because it went while the question stood (trashed by a pull, or removed for
  // good): said as such, not as stock that keeps it.
  const auto now = ProductVariantQueries(container_->read(dbProvider)).getVariant(variant.id());
  // A type that is missing and one marked as deleted get the same message.
  if (!now || now->deletedAt()) {
    showSnack(this, s[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  // Reached only when the type was found and is not marked as deleted, so the refusal has to do
  // with the type itself and the sheet can explain it.
  co_await showVariantTrashBlockedSheet(this, variant);
}

}  // namespace qirvane
