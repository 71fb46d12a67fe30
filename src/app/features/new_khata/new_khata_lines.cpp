// The new-khata form's item lines, totals and the money-received card.
#include "core/text/decimal_cap_formatter.h"
#include "core/khata/khata_lines_load.h"
#include "core/theme/icons.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/common/stock/item_pick_doors.h"
#include "features/common/stock/save_to_products.h"
#include "core/auth/permission_providers.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <qcoro/qcorotimer.h>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/repos/variant_repo.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/money_format.h"
#include "core/khata/khata_opening.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/widget_tint.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/payment_split_card.h"
#include "features/new_khata/installment_planner_screen.h"
#include "features/common/khata/nk_support.h"
#include "features/common/khata/nk_texts.h"
#include "features/new_khata/planner_form.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/stock/item_scan_hook.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/common/stock/variant_picker.h"
#include "features/new_khata/new_khata_screen_logic.h"

namespace qirvane {

namespace {

// A line's total drawn as a value box: the fill and rounding of the fields beside it.
class KhataLineValueBox : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // Paints the whole label by hand and never calls QLabel's own paintEvent, so a pixmap or rich
  // text set on this label would not appear. Fill and text colours are read at paint time, so a
  // repaint is enough to pick up a changed theme.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(sky().fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    // The figure inside the box's padding, cut with an ellipsis rather than pushing
    // the box (and the card) wider than the label alone would be.
    const QRect inner = rect().adjusted(8, 0, -8, 0);
    // The box was filled with no pen to keep it free of an outline; text needs a pen again or
    // nothing would be drawn.
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    // Eliding on the left drops the leading characters, so the last digits of a long amount stay
    // visible. text() still holds the full figure.
    p.drawText(inner, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideLeft, inner.width()));
  }
};

// A line card's field under its small muted caption.
QWidget* lineCardCaptioned(QWidget* parent, const QString& caption, QWidget* field, const QString& captionName) {
  auto* box = new QWidget(parent);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  auto* label = new QLabel(caption, box);
  label->setObjectName(captionName);
  QFont f = label->font();
  f.setPixelSize(11);
  label->setFont(f);
  tint(label, QPalette::WindowText, sky().muted);
  // The caller made the field as a child of the card. Moving it under the box makes caption and
  // field one unit that is laid out, hidden and deleted together.
  field->setParent(box);
  v->addWidget(label);
  v->addWidget(field);
  return box;
}

}  // namespace

using namespace khata;

// Opens the item picker and turns what comes back into lines. Without a business or a container it
// does nothing, and a picker that returns no result leaves the lines as they were.
QCoro::Task<> NewKhataScreen::pickProduct() {
  // The screen can be closed while the picker is open, so after the co_await the code goes through
  // this guarded pointer and not through this.
  QPointer<NewKhataScreen> self = this;
  const auto business = businessId();
  if (!business || !container_) co_return;
  ItemPickConfig config;
  config.businessId = *business;
  config.multi = true;
  config.editQty = true;
  config.selling = true;
  config.inStockOnly = true;
  config.outNote = true;
  const auto picks = co_await openItemPicker(this, *container_, config);
  if (self && picks) self->addPickedLines(*picks);
}

// Puts the item named in args_ on a new khata as a first line of quantity 1. It does nothing on an
// edit, or when the product is missing, deleted or belongs to another business.
QCoro::Task<> NewKhataScreen::preloadItem() {
  QPointer<NewKhataScreen> self = this;
  if (isEdit() || !container_ || !args_.item || args_.item->isEmpty()) co_return;
  const std::optional<db::Product> product = Phase5Queries(container_->read(dbProvider)).getProduct(*args_.item);
  if (!product || product->deletedAt()) co_return;
  if (const auto business = businessId(); business && product->businessId() != *business) co_return;
  std::optional<db::ProductVariant> variant;
  // A product with live variants can't be added by itself: the user has to choose one, and closing
  // the chooser without a choice adds no line.
  if (!VariantRepo(container_->read(dbProvider)).liveVariants(product->id()).isEmpty()) {
    // The form may still be on its way to the window: the sheet opens over it once shown.
    if (!isVisible()) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The wait above gives control back to the event loop, where the screen may be destroyed, so
    // self is checked before it is used as the sheet's parent and again after the sheet closes.
    if (!self) co_return;
    variant = co_await showVariantPicker(self, *self->container_, *product);
    if (!self || !variant) co_return;
  }
  // For a product without live variants, variant is still empty here and the line takes the
  // product's own name and price.
  self->addPickedLines({PickedItem{*product, 1, variant}});
}

QCoro::Task<> NewKhataScreen::scanProduct() {
  QPointer<NewKhataScreen> self = this;
  const auto business = businessId();
  if (!business || !container_) co_return;
  // The hook is copied into the coroutine's frame, so its callable lives on while the scan is
  // suspended. An empty scan callable ends the method here; presentDoors uses the same test to
  // decide whether the scan door is shown.
  const ItemScanHook hook = container_->read(itemScanHookProvider);
  if (!hook.scan) co_return;
  ItemPickConfig config;
  config.businessId = *business;
  config.multi = true;
  config.editQty = true;
  config.selling = true;
  auto scanning = hook.scan(this, config);
  const auto picks = co_await scanning;
  if (self && picks) self->addPickedLines(*picks);
}

// Catalogue lines for picked items: the selling price, the lowest rate, the quantity.
void NewKhataScreen::addPickedLines(const QList<PickedItem>& picks) {
  // Each pick becomes a line of its own. Nothing is merged, so picking a product that is already
  // on the form gives a second line for it.
  if (!container_) return;
  for (const PickedItem& pick : picks) {
    ItemLine line;
    line.productId = pick.product.id();
    line.variantId = pick.variant ? std::optional<QString>(pick.variant->id()) : std::nullopt;
    line.name = pick.variant ? pick.product.name() + QStringLiteral(" · ") + pick.variant->name() : pick.product.name();
    // A picked quantity of zero or less becomes 1.
    line.qty = formatQty(pick.qty > 0 ? pick.qty : 1);
    // A variant's own price wins when it has one; otherwise the product's price is used. A price
    // of 0 leaves the rate box empty, so the user sees the hint and not a typed zero.
    const qint64 price = pick.variant && pick.variant->pricePaisa() ? *pick.variant->pricePaisa() : pick.product.pricePaisa();
    line.rate = price > 0 ? rupeesFromPaisa(price) : QString();  // "57.5", as the user would type it
    line.trackUnits = pick.product.trackUnits();
    // The lowest rate is looked up once and kept in the line, so the check on each keystroke in
    // the rate box needs no further query.
    line.minPricePaisa = lowestRateOf(container_->read(dbProvider), line.productId.value_or(QString()), line.variantId);
    lines_ << line;
  }
  // With nothing picked the error under the items stays, since the reason for it has not changed.
  if (picks.isEmpty()) return;
  itemsError_.clear();
  rebuildLines();
  recalcLines();
}

// Adds an empty free line, one without a productId, for the user to fill in.
void NewKhataScreen::addManualLine() {
  ItemLine line;
  // A total typed before there were lines is carried into the first one: 500 in total_ gives a
  // line with the rate 500. Later lines start without a rate, because by then total_ follows the
  // lines.
  if (lines_.isEmpty()) {
    const qint64 typed = typedPaisa(total_->text());
    if (typed > 0) line.rate = rupeesFromPaisa(typed);
  }
  lines_ << line;
  itemsError_.clear();
  rebuildLines();
  recalcLines();
}

// Sets a line from code rather than from typing. The boxes don't know about the change, so the
// cards are rebuilt from lines_. An index outside the list is ignored.
void NewKhataScreen::setLine(int i, const QString& name, const QString& qty, const QString& rate) {
  if (i < 0 || i >= lines_.size()) return;
  lines_[i].name = name;
  lines_[i].qty = qty;
  lines_[i].rate = rate;
  rebuildLines();
  recalcLines();
}

namespace {
// A discount box: 34 high and at least 82 wide, wider when its hint needs the room, so the
// hint is never cut in any language.
void fitDiscountBox(QLineEdit* box) {
  // Style sheet and font must be applied before anything is measured, or the width would be worked
  // out for the wrong font.
  box->ensurePolished();
  QStyleOptionFrame opt;
  opt.initFrom(box);
  // The 200 is only a trial width. What counts is the difference between it and the inner
  // rectangle, which is the room the style takes around the text.
  opt.rect = QRect(0, 0, 200, 34);
  opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
  const QRect inner = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box);
  const QMargins text = box->textMargins();
  // The line edit keeps two more points on each side of its text.
  const int around = opt.rect.width() - inner.width() + text.left() + text.right() + 4;
  // With 20 points around the text, a hint of 60 needs 60 + 20 + 2 = 82 and just fits the minimum,
  // while a hint of 90 makes the box 112 wide.
  box->setFixedSize(std::max(82, box->fontMetrics().horizontalAdvance(box->placeholderText()) + around + 2), 34);
}
}  // namespace

QLabel* NewKhataScreen::discountTagMark(QWidget* parent, const QString& name) {
  auto* mark = new QLabel(parent);
  mark->setObjectName(name);
  // As high as the discount box next to it, so the centred icon lines up with the text.
  mark->setFixedSize(20, 34);
  mark->setAlignment(Qt::AlignCenter);
  mark->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/local_offer"), 18, sky().muted, devicePixelRatioF()));
  return mark;
}

// Builds a two-part switch, percent on the left and currency on the right. The pill never changes
// its own look: it shows the pct it was built with, and onChanged must make the caller build a new
// one for the other choice.
QWidget* NewKhataScreen::discountKindPill(QWidget* parent, const QString& key, const QString& currency, bool pct,
                                          std::function<void(bool)> onChanged) {
  auto* pill = new QFrame(parent);
  pill->setObjectName(key);
  pill->setFixedHeight(34);
  // The frame rule is bound to the object name, so the border is not passed on to other frames
  // inside the pill. The radius of 17 is half the height of 34, which gives round ends.
  pill->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 17px; background: transparent; }")
                          .arg(key, sky().line.name()));
  auto* h = new QHBoxLayout(pill);
  h->setContentsMargins(1, 1, 1, 1);
  h->setSpacing(0);
  // half is true for the percent button and false for the amount button, so half == pct marks the
  // chosen one.
  for (const bool half : {true, false}) {
    auto* b = new QToolButton(pill);
    b->setObjectName(key + (half ? QStringLiteral("-pct") : QStringLiteral("-amt")));
    b->setText(half ? QStringLiteral("%") : currency);
    b->setCheckable(true);
    b->setChecked(half == pct);
    // The pill's 34 less the margin of 1 above and below, with corners of 16 to follow the inside
    // of the border.
    b->setFixedHeight(32);
    b->setMinimumWidth(40);
    b->setCursor(Qt::PointingHandCursor);
    const bool chosen = half == pct;
    const QString corners = half ? QStringLiteral("border-top-left-radius: 16px; border-bottom-left-radius: 16px;")
                                 : QStringLiteral("border-top-right-radius: 16px; border-bottom-right-radius: 16px;");
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; %1 padding: 0 10px; font-weight: 700; background: %2; color: %3; }")
                         .arg(corners, chosen ? sky().accent.name() : QStringLiteral("transparent"),
                              (chosen ? sky().onBrand : sky().ink).name()));
    // A checkable button flips itself when clicked, so its built state is put back first. Clicking
    // the chosen half then does nothing more, and clicking the other half reports the new kind.
    QObject::connect(b, &QToolButton::clicked, pill, [b, half, pct, onChanged] {
      b->setChecked(half == pct);
      if (half != pct) onChanged(half);
    });
    h->addWidget(b);
  }
  return pill;
}

// Throws away all line cards and builds them again from lines_, which is the source of truth.
// Handlers in a card hold their line by index, so any code that adds, removes or reorders lines
// must call this afterwards, or a card would write into another line. recalcLines is a separate
// call, as this method leaves the total alone.
void NewKhataScreen::rebuildLines() {
  while (QLayoutItem* item = linesLayout_->takeAt(0)) {
    // Rebuilding often starts in a click handler of a button on one of these cards, so the card
    // may not be deleted at once. Until the event loop removes them, old cards still exist, which
    // is one reason why the handlers check their index against lines_.size().
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const Strings& s = currentStrings();
  const QString currency = container_ ? nk::currencyOf(*container_, businessId()) : QStringLiteral("PKR");
  for (int i = 0; i < lines_.size(); ++i) {
    // A rounded, bordered card on the card colour.
    auto* card = new ProductPageCard(linesBox_);
    card->setObjectName(QStringLiteral("khLine%1").arg(i));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(10, 10, 10, 10);
    auto* top = new QHBoxLayout;
    // A free line wears a label, a catalogue line a box.
    auto* kindIcon = new QLabel(card);
    kindIcon->setObjectName(QStringLiteral("khLineIcon%1").arg(i));
    const QString iconName = lines_[i].productId ? QStringLiteral("outlined/inventory_2") : QStringLiteral("outlined/label");
    kindIcon->setProperty("iconName", iconName);
    kindIcon->setPixmap(IconRegistry::pixmap(iconName, 20, sky().muted, devicePixelRatioF()));
    auto* name = new QLineEdit(lines_[i].name, card);
    name->setObjectName(QStringLiteral("khLineName%1").arg(i));
    name->setFrame(false);
    name->setPlaceholderText(nk::keyed(s, "nkhItemNameEg", QStringLiteral("e.g. Sugar")));
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("khLineRemove%1").arg(i));
    remove->setText(QStringLiteral("\u2715"));
    remove->setToolTip(s[Txt::remove]);
    auto* discountDoor = new QToolButton(card);
    discountDoor->setObjectName(QStringLiteral("khDiscountOpen%1").arg(i));
    // The tag mark, in the accent colour while the line's discount row is open.
    discountDoor->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/local_offer"), 18,
                                                     lines_[i].discountOpen ? sky().accent : sky().muted, devicePixelRatioF())));
    discountDoor->setAutoRaise(true);
    discountDoor->setCheckable(true);
    discountDoor->setChecked(lines_[i].discountOpen);
    discountDoor->setToolTip(s[Txt::discount]);
    top->addWidget(kindIcon, 0, Qt::AlignBottom);
    top->addWidget(lineCardCaptioned(card, s[Txt::nkItemName], name, QStringLiteral("khLineNameCaption%1").arg(i)), 1);
    top->addWidget(discountDoor);
    top->addWidget(remove);
    auto* row = new QHBoxLayout;
    auto* qty = new QLineEdit(lines_[i].qty, card);
    qty->setObjectName(QStringLiteral("khLineQty%1").arg(i));
    qty->setPlaceholderText(s[Txt::nkQty]);
    qty->setFixedWidth(70);
    qty->setAlignment(Qt::AlignCenter);
    qty->setValidator(new DecimalCapFormatter(3, 2, qty));
    // The quantity is fixed when the line is tied to lots through lotIds, even though its name and
    // rate can still be edited.
    qty->setReadOnly(!lines_[i].lotIds.isEmpty() || lines_[i].keptAsStored);
    auto* rate = new QLineEdit(lines_[i].rate, card);
    rate->setObjectName(QStringLiteral("khLineRate%1").arg(i));
    capMoneyInput(rate);
    rate->setPlaceholderText(currencySymbolOf(currency) + QStringLiteral(" 0"));
    setFieldAffix(rate, currency, false);
    auto* net = new KhataLineValueBox(formatPaisa(lines_[i].netPaisa(), currency), card);
    net->setObjectName(QStringLiteral("khLineTotal%1").arg(i));
    net->setMinimumWidth(110);
    // A label is lower than a line edit by default; taking the rate field's height keeps the boxes
    // in the row level.
    net->setMinimumHeight(rate->sizeHint().height());
    net->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A line kept as stored is for reading only: its quantity is locked above, and here the name
    // and rate are locked and the discount and remove buttons hidden. It also gets no free-line
    // parts below.
    if (lines_[i].keptAsStored) {
      name->setReadOnly(true);
      rate->setReadOnly(true);
      discountDoor->hide();
      remove->hide();
    }
    row->addWidget(lineCardCaptioned(card, s[Txt::nkQty], qty, QStringLiteral("khLineQtyCaption%1").arg(i)));
    row->addWidget(lineCardCaptioned(card, s[Txt::nkUnitPrice], rate, QStringLiteral("khLineRateCaption%1").arg(i)), 1);
    row->addWidget(lineCardCaptioned(card, s[Txt::ledTotal], net, QStringLiteral("khLineTotalCaption%1").arg(i)));
    v->addLayout(top);
    v->addLayout(row);
    if (!lines_[i].productId && !lines_[i].keptAsStored) addFreeLineParts(card, v, i);
    if (lines_[i].discountOpen) {
      auto* drow = new QHBoxLayout;
      auto* disc = new QLineEdit(lines_[i].discount, card);
      disc->setObjectName(QStringLiteral("khDiscountBox%1").arg(i));
      // The digit limit follows the discount kind, which is why a change of kind rebuilds the row.
      capMoneyInput(disc, lines_[i].discountKind == kDiscountPct ? DecimalCapFormatter::kPercentDigits
                                                                 : DecimalCapFormatter::kMoneyDigits);
      disc->setPlaceholderText(s[Txt::discount]);
      QWidget* kind = discountKindPill(card, QStringLiteral("khDiscountKind%1").arg(i), currency,
                                       lines_[i].discountKind == kDiscountPct, [this, i](bool pct) {
                                         if (i >= lines_.size()) return;
                                         // Switching the kind empties what was typed.
                                         lines_[i].discountKind = pct ? kDiscountPct : kDiscountAmount;
                                         lines_[i].discount.clear();
                                         rebuildLines();
                                         recalcLines();
                                       });
      auto* off = new QLabel(card);
      off->setObjectName(QStringLiteral("khDiscountOff%1").arg(i));
      const qint64 d = lines_[i].discountPaisa();
      // With less than 1 paisa off, the label is blank instead of showing a minus and zero.
      off->setText(d >= 1 ? QStringLiteral("\u2212 ") + formatPaisa(d, currency) : QString());
      tint(off, QPalette::WindowText, money().negative);
      // The discount row: a tag mark, a small centred field, the kind pill and, at the
      // far end, what comes off the line.
      fitDiscountBox(disc);
      disc->setAlignment(Qt::AlignCenter);
      drow->addWidget(discountTagMark(card, QStringLiteral("khDiscountTag%1").arg(i)));
      drow->addWidget(disc);
      drow->addWidget(kind);
      drow->addStretch(1);
      drow->addWidget(off);
      v->addLayout(drow);
      // Typing must not rebuild the card, as that would replace the box under the cursor. The
      // handler stores the text, refreshes the two labels of this card in place and leaves the
      // form's total to recalcLines.
      connect(disc, &QLineEdit::textEdited, this, [this, i, off, net, currency](const QString& t) {
        if (i >= lines_.size()) return;
        lines_[i].discount = t;
        const qint64 d = lines_[i].discountPaisa();
        off->setText(d >= 1 ? QStringLiteral("\u2212 ") + formatPaisa(d, currency) : QString());
        net->setText(formatPaisa(lines_[i].netPaisa(), currency));
        recalcLines();
      });
    }
    // A product with a lowest rate warns as soon as the typed rate goes below it.
    QLabel* warn = nullptr;
    // Stays null for a line without a lowest rate, so the edit handler below tests it. For other
    // lines the label is built even when hidden, so that typing can show it without a rebuild.
    if (lines_[i].minPricePaisa && *lines_[i].minPricePaisa > 0) {
      warn = new QLabel(fill(nk::keyed(s, "nkhBelowMin", QStringLiteral("Below your lowest rate {x} — sell anyway?")),
                             {{QStringLiteral("{x}"), formatPaisa(*lines_[i].minPricePaisa, currency)}}),
                        card);
      warn->setObjectName(QStringLiteral("khBelowMin%1").arg(i));
      tint(warn, QPalette::WindowText, sky().warn);
      warn->setVisible(lines_[i].belowMinRate());
      v->addWidget(warn);
    }
    connect(discountDoor, &QToolButton::clicked, this, [this, i](bool open) {
      if (i >= lines_.size()) return;
      lines_[i].discountOpen = open;
      // Closing the row also empties the discount, or an amount no longer in sight would still be
      // taken off the line.
      if (!open) lines_[i].discount.clear();
      rebuildLines();
      recalcLines();
    });
    // One handler serves name, quantity and rate by copying all three into the line. It is tied to
    // textEdited, which fires for the user's typing and not for setText, so filling the boxes from
    // code does not call it.
    const auto changed = [this, i, name, qty, rate, net, warn, currency] {
      if (i >= lines_.size()) return;
      lines_[i].name = name->text();
      lines_[i].qty = qty->text();
      lines_[i].rate = rate->text();
      net->setText(formatPaisa(lines_[i].netPaisa(), currency));
      if (warn) warn->setVisible(lines_[i].belowMinRate());
      recalcLines();
    };
    connect(name, &QLineEdit::textEdited, this, changed);
    connect(qty, &QLineEdit::textEdited, this, changed);
    connect(rate, &QLineEdit::textEdited, this, changed);
    connect(remove, &QToolButton::clicked, this, [this, i] {
      if (i >= lines_.size()) return;
      // Later lines move down by one here, so the cards must be rebuilt before their indexes are
      // right again.
      lines_.removeAt(i);
      // With no lines left recalcLines does not touch total_, so on a new khata the sum of the
      // removed line is cleared here. On an edit the total stays.
      if (lines_.isEmpty() && !isEdit()) total_->clear();
      rebuildLines();
      recalcLines();
    });
    linesLayout_->addWidget(card);
  }
  builtLines_ = int(lines_.size());
  presentDoors();
}

void NewKhataScreen::presentDoors() {
  // Called at the end of each rebuild, because whether lines may be added depends on the lines
  // present. With an empty list the doors are enabled.
  ItemPickDoorsLook look;
  look.withNew = true;
  look.scanShown = container_ && bool(container_->read(itemScanHookProvider).scan);
  // Lines kept as stored are never written again, so none is added beside them.
  look.enabled = std::none_of(lines_.begin(), lines_.end(), [](const ItemLine& l) { return l.keptAsStored; });
  doors_->present(look);
}

// A line not from the catalogue: the note that it counts no stock (nor profit without a
// buying rate), and for a user who sees buying rates the door to its buying rate.
void NewKhataScreen::addFreeLineParts(QWidget* card, QVBoxLayout* v, int i) {
  const Strings& s = currentStrings();
  const bool buyRight = perms().has(permkey::viewBuyRate);
  auto* note = new QLabel(card);
  note->setObjectName(QStringLiteral("khFreeNote%1").arg(i));
  note->setWordWrap(true);
  tint(note, QPalette::WindowText, money().negative);
  // Kept as a closure so the same choice runs when the card is built and at each edit of the
  // buying rate. It reads lines_ afresh and checks the index. A user without the right to see
  // buying rates gets the note about stock alone.
  const auto noteText = [this, i, buyRight] {
    const Strings& now = currentStrings();
    const bool costTyped = i < lines_.size() && typedPaisa(lines_[i].cost) >= 1;
    return !buyRight || costTyped
               ? nk::keyed(now, "nkhFreeLineNoStock", QStringLiteral("This item is not in your products. No stock will be counted."))
               : nk::keyed(now, "nkhFreeLineNoStockProfit",
                           QStringLiteral("This item is not in your products. No stock or profit will be counted."));
  };
  note->setText(noteText());
  v->addWidget(note);
  if (!buyRight) return;
  const QString caption = nk::keyed(s, "rapidAddKharid", QStringLiteral("Buying rate (optional)"));
  // A line that already has a buying rate shows the field without a tap. costOpen keeps it there
  // when the user empties it, as a later rebuild would otherwise turn it back into the door.
  if (lines_[i].costOpen || typedPaisa(lines_[i].cost) >= 1) {
    auto* cost = new QLineEdit(lines_[i].cost, card);
    cost->setObjectName(QStringLiteral("khLineCost%1").arg(i));
    capMoneyInput(cost);
    // Captioned "Buying rate (optional)", with the rate field's hint and currency.
    const QString currency = container_ ? nk::currencyOf(*container_, businessId()) : QStringLiteral("PKR");
    auto* costCaption = new QLabel(caption, card);
    costCaption->setObjectName(QStringLiteral("khLineCostCaption%1").arg(i));
    QFont small = costCaption->font();
    small.setPixelSize(11);
    costCaption->setFont(small);
    tint(costCaption, QPalette::WindowText, sky().muted);
    v->addWidget(costCaption);
    cost->setPlaceholderText(currencySymbolOf(currency) + QStringLiteral(" 0"));
    setFieldAffix(cost, currency, false);
    cost->setToolTip(caption);
    v->addWidget(cost);
    connect(cost, &QLineEdit::textEdited, this, [this, i, note, noteText](const QString& t) {
      if (i >= lines_.size()) return;
      lines_[i].cost = t;
      note->setText(noteText());
      recalcLines();
    });
    return;
  }
  auto* door = new QPushButton(caption, card);
  door->setObjectName(QStringLiteral("khLineCostOpen%1").arg(i));
  door->setProperty("qirvaneButton", QStringLiteral("text"));
  v->addWidget(door, 0, Qt::AlignLeft);
  connect(door, &QPushButton::clicked, this, [this, i] {
    if (i >= lines_.size()) return;
    // Stored in the line and not in the widget, because the rebuild that follows makes a new card
    // from lines_.
    lines_[i].costOpen = true;
    rebuildLines();
    // The rebuild replaced the card, so the new field is found by its name; the card that held
    // this door had no field of that name.
    if (auto* field = linesBox_->findChild<QLineEdit*>(QStringLiteral("khLineCost%1").arg(i))) field->setFocus();
  });
}

// Brings everything that depends on the lines up to date and is called after each change to
// lines_. A plan made for 50,000 is dropped with a message once the lines come to 62,000. With no
// lines, or while spreading_ is set, the plan is not compared.
void NewKhataScreen::recalcLines() {
  // A plan made for other lines no longer fits; it goes first, so the total follows the lines.
  if (!isEdit() && planDraft_ && !lines_.isEmpty() && !spreading_ && linesTotalPaisa(lines_) != planDraft_->totalPaisa) {
    planDraft_.reset();
    nk::refuseSnack(this, nk::keyed(currentStrings(), "nkhItemsChanged",
                              QStringLiteral("Items changed — set up the installments again.")));
  }
  if (!amountsLocked() || spreading_) {
    const qint64 t = linesTotalPaisa(lines_);
    // Tells a real zero from an unfinished form. If the lines come to nothing although each is
    // usable and has a rate, total_ is emptied. If a line is still incomplete, total_ keeps its
    // text, so adding a blank line does not wipe it.
    bool allPriced = !lines_.isEmpty();
    for (const auto& l : lines_) allPriced = allPriced && l.usable() && !l.rate.trimmed().isEmpty();
    if (!spreading_) {
      if (t >= 1)
        total_->setText(paisaToRupees(t));
      else if (allPriced)
        total_->clear();
    }
  }
  refreshTotals();
}

// Redraws what is derived from the lines and the form: discount summary, warnings, bulk discount
// and split card. It writes no amounts, so it can be called at any time after a change.
void NewKhataScreen::refreshTotals() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QString currency = nk::currencyOf(*container_, businessId());
  const qint64 disc = linesDiscountPaisa(lines_);
  discountLines_->setVisible(disc >= 1);
  discountLines_->setText(s[Txt::items] + QStringLiteral(": ") + formatPaisa(linesGrossPaisa(lines_), currency) +
                          QStringLiteral("\n") + s[Txt::discount] + QStringLiteral(": \u2212 ") + formatPaisa(disc, currency));
  // The form is read here, after recalcLines has written total_, so the received amount is
  // compared with the new total.
  const KhataForm f = formValues();
  advanceWarnStrip_->setVisible(advanceOverTotal(f));
  advanceWarn_->setText(nk::keyed(s, "nkhReceivedOverTotal",
                                  QStringLiteral("Received is more than the total — lower it, or add more items.")));
  itemsErrorLabel_->setVisible(!itemsError_.isEmpty());
  itemsErrorLabel_->setText(QStringLiteral("\u26A0 ") + itemsError_);
  refreshBulkDiscount();
  refreshSplitCard();
}

// Can be run as often as needed: it sets the door, the row and the box from the current state and
// replaces the kind pill only when it no longer matches.
void NewKhataScreen::refreshBulkDiscount() {
  if (!container_ || !bulkDoor_) return;
  const Strings& s = currentStrings();
  const QString label = nk::keyed(s, "khDiscountAllItems", QStringLiteral("All items"));
  // Without a gross amount there is nothing to take a discount from, so door and row are both
  // hidden.
  const bool gross = linesGrossPaisa(lines_) >= 1;
  // The door while the total can be typed; the row also not while a plan is held.
  bulkDoor_->setVisible(total_->isVisibleTo(this) && !total_->isReadOnly() && gross);
  bulkDoor_->setChecked(bulkOpen_);
  bulkDoor_->setToolTip(label);
  bulkDoor_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/local_offer"), 18,
                                                bulkOpen_ ? sky().accent : sky().muted, devicePixelRatioF())));
  bulkBox_->setVisible(bulkOpen_ && !planDraft_ && !amountsLocked() && gross);
  bulkText_->setPlaceholderText(s[Txt::discount]);
  fitDiscountBox(bulkText_);
  bulkTag_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/local_offer"), 18, sky().muted, devicePixelRatioF()));
  const QString currency = nk::currencyOf(*container_, businessId());
  const bool dark = sky().brightness == Brightness::dark;
  // The pill carries the kind, currency and theme it was built for as properties. Comparing them
  // avoids a new pill at each keystroke elsewhere on the form.
  if (!bulkKind_ || bulkKind_->property("pct").toBool() != bulkPct_ || bulkKind_->property("currency").toString() != currency ||
      bulkKind_->property("dark").toBool() != dark) {
    if (bulkKind_) {
      // The old pill may be the one whose click is being handled, so it is deleted later. Until
      // then it loses its name, so a search by name finds the new pill, and is hidden so the two
      // don't show together.
      bulkKind_->setObjectName(QString());
      bulkKind_->hide();
      bulkKind_->deleteLater();
    }
    bulkKind_ = discountKindPill(bulkBox_, QStringLiteral("khDiscountAllKind"), currency, bulkPct_, [this](bool pct) {
      // Switching the kind empties what was typed.
      bulkPct_ = pct;
      bulkText_->clear();
      // QLineEdit does not delete a validator when another is set, so the old one is removed by
      // hand before the limit for the new kind is put on.
      delete bulkText_->validator();
      capMoneyInput(bulkText_, bulkPct_ ? DecimalCapFormatter::kPercentDigits : DecimalCapFormatter::kMoneyDigits);
      // bulkPct_ now differs from the pill's stored property, so this call builds the pill for the
      // new kind.
      refreshBulkDiscount();
    });
    bulkKind_->setProperty("pct", bulkPct_);
    bulkKind_->setProperty("currency", currency);
    bulkKind_->setProperty("dark", dark);
    // A fixed place in the row, so a replacement stands where the first pill stood; the old,
    // hidden one is pushed behind it.
    bulkKindRow_->insertWidget(2, bulkKind_);
  }
  bulkApply_->setText(label);
}

// The discount is written into the lines themselves. Afterwards each line can be changed on its
// own, and a line added later does not get it until this is applied again.
void NewKhataScreen::applyBulkDiscount() {
  // The same discount on every usable line: a percent as it is, an amount off each line.
  applyDiscountToAll(lines_, bulkText_->text(), bulkPct_);
  rebuildLines();
  recalcLines();
}

// Decides whether the money-received card is shown. It needs the right to add or edit entries,
// wallets switched on and a received amount above zero. On an edit the stored advance legs must
// also be loaded, the amounts unlocked and the khata not one of installments.
bool NewKhataScreen::mayTakePayment() const {
  if (!container_) return false;
  const bool money = perms().has(isEdit() ? permkey::editEntry : permkey::addEntry);
  if (!money || !nk::khataWalletsOn(*container_) || receivedPaisa(formValues()) <= 0) return false;
  return !isEdit() || (advanceLegsLoaded_ && !amountsLocked() && mode_ != KhataKind::Installments);
}

// Takes a new split from the card. The old error belonged to the previous split and is dropped,
// and the refresh hands the stored value back to the card.
void NewKhataScreen::setAdvanceSplit(const PaymentSplit& split) {
  advanceSplit_ = split;
  splitError_.reset();
  refreshSplitCard();
}

// Gives the card a full new set of inputs from the form's state. When the card is hidden,
// advanceSplit_ is kept, so the split is there again if the card comes back.
void NewKhataScreen::refreshSplitCard() {
  if (!splitCard_ || !container_) return;
  const bool on = mayTakePayment() && businessId().has_value();
  splitCard_->setVisible(on);
  if (!on) return;
  PaymentSplitCardInputs in;
  in.businessId = *businessId();
  in.title = currentStrings()[Txt::moneyReceivedIn];
  in.totalPaisa = receivedPaisa(formValues());
  in.value = advanceSplit_;
  // Locked while a save is running, so the split can't change under it.
  in.enabled = !saving_;
  in.errorText = splitError_;
  fillPaymentInputsFrom(*container_, in);
  in.picker = walletAccountPicker(*container_);
  // The callbacks run later, from the card, so they hold a guarded pointer and do nothing once the
  // screen is gone.
  QPointer<NewKhataScreen> self(this);
  in.onChanged = [self](const PaymentSplit& split) {
    if (self) self->setAdvanceSplit(split);
  };
  // Parts typed past a typed amount raise it to their sum: the advance on credit, the total
  // on a full payment. Item lines or a plan fix the amount, so then they only show "too much".
  if (mode_ != KhataKind::Installments && usableLines(lines_).isEmpty())
    in.onRaiseTotal = [self](qint64 paisa) {
      // With 500 typed and parts of 300 and 250, the card passes the sum and the field becomes
      // 550. The refresh then sends that new total back to the card and updates the warnings.
      if (!self) return;
      (self->mode_ == KhataKind::Credit ? self->advance_ : self->total_)->setText(paisaToRupees(paisa));
      self->refreshTotals();
    };
  splitCard_->setInputs(in);
}

}  // namespace qirvane
