/*
 * Shows a bill as a column of cards, one for each product, and keeps those widgets in step as the
 * bill changes. stockInCards folds the bill's lines into plain facts (texts and colours), sync
 * matches the facts to the existing cards by product id, and present compares them with what the
 * card showed last and updates it. Ink colours are read from the theme while the facts are built,
 * so a theme change reaches the texts through fresh facts and another sync. Clicks travel the
 * other way: a card's buttons end in the column's onOpen, onRemove and onMark callbacks, which
 * receive the product id.
 */
#include "features/stock/stock_in_bill_cards.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

#include "core/theme/icons.h"
#include "core/l10n/strings.h"
#include "core/stock/stock_facts.h"
#include "core/theme/qirvane_theme.h"
#include "core/format/money_format.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/stock/stock_in_bill.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/kit/stored_image.h"

namespace qirvane {

namespace {

QLabel* cardLabel(QWidget* parent, const char* name, qreal px, int weight) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFont(controls::fontPx(px, weight));
  l->setWordWrap(true);
  return l;
}

// Both text roles are set on a copy of the widget's own palette, so its other colours stay as they
// were.
void inkOf(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  w->setPalette(p);
}

// A row of the card shown while its text is set: made when first needed, dropped when
// its text goes.
template <typename W>
void optionalRow(W*& w, const QString& text, QWidget* card, QVBoxLayout* layout, int at, Qt::Alignment align,
                 W* (*make)(QWidget*)) {
  // w is a reference to the card's own pointer, so setting it to null here is what later tells
  // present that the row is absent. The row is hidden at once because deleteLater destroys it only
  // when control returns to the event loop, and a widget taken out of a layout would stay painted
  // until then.
  if (text.isEmpty()) {
    if (w) {
      layout->removeWidget(w);
      w->hide();
      w->deleteLater();
      w = nullptr;
    }
    return;
  }
  if (!w) {
    // The position counts only when the row is made; a row that already exists keeps its place and
    // just gets the new text.
    w = make(card);
    layout->insertWidget(at, w, 0, align);
  }
  w->setText(text);
}

}  // namespace

// Cards come out in the order in which each product first appears on the bill. Lines for products
// A, B, A give two cards, A with two chips and then B with one. An id enters the order together
// with its first line, so no group is empty and lines.first() is valid below.
QList<StockInCard> stockInCards(const StockInBill& bill, const QHash<QString, double>& net,
                                const QList<StockInStatus>& statuses, const Strings& s) {
  const SkyTokens& t = sky();
  // A return brings money in and a purchase takes it out, hence the opposite colours.
  const QColor moneyColour = bill.isReturn() ? money().positive : money().negative;
  const QString currency = bill.currency();
  QStringList order;
  QHash<QString, QList<StockInLinePtr>> byProduct;
  for (const auto& l : bill.lines) {
    auto it = byProduct.find(l->product.id());
    if (it == byProduct.end()) {
      order << l->product.id();
      it = byProduct.insert(l->product.id(), {});
    }
    it->append(l);
  }
  QList<StockInCard> out;
  out.reserve(order.size());
  for (const QString& id : order) {
    const QList<StockInLinePtr>& lines = byProduct[id];
    const db::Product& product = lines.first()->product;
    bool needs = false, held = false, old = false;
    qint64 sum = 0;
    double qty = 0;
    QStringList chips, tags;
    for (const auto& l : lines) {
      needs = needs || l->needsQty;
      held = held || StockInBill::isHeld(*l);
      sum += l->totalPaisa();
      // Quantities are added in base units, so lines of different variants of one product count
      // together against what was bought.
      qty += l->baseQty();
      chips << (l->variant ? l->variant->name() + QStringLiteral(" \u00d7 ") : QString()) + packQtyLabel(product, l->baseQty());
      // "Old" (any line) leads, then each status label once, in line order.
      if (l->condition.trimmed() == u"old") old = true;
      // A status the list no longer holds shows its key as stored, as the item form does.
      const QString status = l->status.trimmed();
      // An empty status and "received" are the ordinary cases and get no tag.
      if (!status.isEmpty() && status != u"received") {
        const QString tag = stockInStatusLabelFor(s, status, statuses);
        if (!tags.contains(tag)) tags << tag;
      }
    }
    if (old) tags.prepend(keyedText(s, "siiCondOld", "Old"));
    StockInCardFacts f;
    f.name = product.name();
    f.photo = product.photoUrl().value_or(QString()).trimmed();
    // A total of zero or less gives an empty text, and present then hides the amount.
    f.amount = sum > 0 ? formatPaisa(sum, currency) : QString();
    f.amountColour = moneyColour;
    f.chips = chips;
    tags.removeAll(QString());
    f.tags = tags.join(QStringLiteral(" \u00b7 "));
    f.lineColour = t.muted;
    if (needs) f.needText = keyedText(s, "siNeedQty", "Write how many");
    f.needColour = money().negative;
    if (bill.isReturn()) {
      // The bought quantity is the product's net figure plus, while a bill is being edited, the
      // quantity that bill was loaded with. With net 6 and 4 loaded, bought is 10: returning 10
      // gives no warning, returning 11 does. The check for a quantity above zero keeps a line
      // without a quantity from warning when bought is negative.
      const double bought = net.value(id) + (bill.editing() ? bill.loadedBaseQty.value(id) : 0);
      // A hair over is rounding of fractional quantities, not a return of more.
      if (qty > 0 && qty > bought + 0.0001)
        f.overText = keyedText(s, "siReturnOverQty", "Bought {b}, returning {q} — more than records show")
                         .replace(QStringLiteral("{b}"), packQtyLabel(product, bought))
                         .replace(QStringLiteral("{q}"), packQtyLabel(product, qty));
      f.overColour = t.warn;
    } else if (held) {
      // Reached only for bills that are not returns, so a return never offers to mark goods
      // received. One held line is enough to show the offer for the whole product.
      f.markText = keyedText(s, "purMarkReceived", "Mark received — add to stock");
      f.heldText = keyedText(s, "siiStatusPendingNote", "Stock not added yet.");
      f.heldColour = money().negative;
    }
    out.append({id, std::move(f)});
  }
  return out;
}

// ---- one card ----------------------------------------------------------------------------

StockInBillCard::StockInBillCard(ProviderContainer* container, const QString& productId, QWidget* parent)
    : QFrame(parent), container_(container), id_(productId) {
  setObjectName(QStringLiteral("siCard-") + productId);
  setProperty("siBillCard", true);
  setFrameShape(QFrame::StyledPanel);
  setCursor(Qt::PointingHandCursor);
  // present relies on this layout's first two items staying fixed: the title row at 0 and the
  // chips with the amount at 1. Optional rows are counted from 2, so another fixed row here would
  // shift them all.
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(14, 10, 8, 10);
  auto* row = new QHBoxLayout;
  thumb_ = new QLabel(this);
  thumb_->setObjectName(QStringLiteral("siGroupThumb"));
  thumb_->setProperty("siThumb", true);
  thumb_->setFixedSize(40, 40);
  thumb_->setAlignment(Qt::AlignCenter);
  title_ = new QPushButton(this);
  title_->setObjectName(QStringLiteral("siOpen-") + productId);
  title_->setProperty("siCardTitle", true);
  title_->setFlat(true);
  title_->setFont(controls::fontPx(15, 700));
  // The name on one line, cut with an ellipsis at the card's width (whole in the tooltip).
  title_->setSizePolicy(QSizePolicy::Ignored, title_->sizePolicy().verticalPolicy());
  title_->installEventFilter(new ElideButtonText(title_));
  remove_ = new QPushButton(QStringLiteral("\u2715"), this);
  remove_->setObjectName(QStringLiteral("siCardX-") + productId);
  remove_->setFlat(true);
  remove_->setFixedSize(32, 32);
  row->addWidget(thumb_);
  row->addWidget(title_, 1);
  row->addWidget(remove_);
  layout_->addLayout(row);
  // One pill per line, wrapping as needed, and the group's amount at the row's end.
  auto* second = new QHBoxLayout;
  second->setSpacing(10);
  chips_ = new ChipFlow(this, 6);
  chips_->setObjectName(QStringLiteral("siGroupChips"));
  amount_ = cardLabel(this, "siGroupAmount", 15, 700);
  amount_->setWordWrap(false);
  second->addWidget(chips_, 1);
  second->addWidget(amount_, 0, Qt::AlignBottom);
  layout_->addLayout(second);
}

// Returns the whole text of each chip from its property, since the label itself may hold a
// shortened one.
QStringList StockInBillCard::chipTexts() const {
  QStringList out;
  for (QWidget* w : chips_->items())
    if (auto* l = qobject_cast<QLabel*>(w)) out << l->property("siChipText").toString();
  return out;
}

// Must run before present stores the new facts, because facts_.photo has to be the photo shown
// until now. Without a photo or a container the box icon is drawn, and drawing it again is how it
// picks up a new accent colour.
void StockInBillCard::showThumb(const QString& photo) {
  // The product's photo cut to the square, else the box sign on the accent tint.
  auto* image = thumb_->findChild<UploadableImage*>();
  if (photo.isEmpty() || !container_) {
    delete image;
    thumb_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/inventory_2"), 22, sky().accent, devicePixelRatioF()));
    return;
  }
  thumb_->clear();
  // The same photo keeps its image widget, so a change of colour alone does not load it again.
  if (image && facts_.photo == photo) return;
  delete image;
  image = new UploadableImage(*container_, photo, ImageFit::cover, true, thumb_);
  image->setGeometry(thumb_->rect());
  // Lets clicks on the photo reach the widgets beneath it.
  image->setAttribute(Qt::WA_TransparentForMouseEvents);
  image->show();
}

// Brings the card to the given facts. The first call sets everything; later ones compare with
// facts_ and leave unchanged chips, photo and inks alone, and equal facts return at once.
void StockInBillCard::present(const StockInCardFacts& f) {
  if (shown_ && f == facts_) return;
  const bool first = !shown_;
  shown_ = true;
  if (first || f.photo != facts_.photo || f.amountColour != facts_.amountColour) {
    if (first) facts_.photo.clear();
    showThumb(f.photo);
  }
  ElideButtonText::setFullText(title_, f.name);
  amount_->setText(f.amount);
  amount_->setVisible(!f.amount.isEmpty());
  if (first || f.amountColour != facts_.amountColour) inkOf(amount_, f.amountColour);
  if (first || f.chips != facts_.chips) {
    // Chips are rebuilt as a set when any of them differs, with no matching of old to new.
    chips_->clear();
    const QFont font = controls::fontPx(12.5, 600);
    for (const QString& text : f.chips) {
      auto* chip = new QLabel(chips_);
      chip->setObjectName(QStringLiteral("siQtyChip"));
      chip->setProperty("siChip", true);
      chip->setProperty("siChipText", text);
      chip->setFont(font);
      // A chip's text is cut at 240 pixels, so one long variant name cannot stretch the pill; the
      // tooltip keeps it whole.
      chip->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, 240));
      chip->setToolTip(text);
      chips_->add(chip);
    }
    chips_->updateGeometry();
  }
  // Under the chips: the labels, the over-return warning, the waiting goods, then the
  // missing quantity.
  const bool tagsBefore = tags_ != nullptr;
  // Naming QLabel explicitly lets the lambda convert to the function pointer that optionalRow
  // takes; deducing the type from a lambda would not compile.
  optionalRow<QLabel>(tags_, f.tags, this, layout_, 2, {}, [](QWidget* card) {
    QLabel* l = cardLabel(card, "siGroupTags", 12.5, 500);
    l->setWordWrap(false);
    return l;
  });
  // A freshly made label has no ink yet, so it is coloured even when the colour itself did not
  // change.
  if (tags_ && (!tagsBefore || f.lineColour != facts_.lineColour)) inkOf(tags_, f.lineColour);
  const bool overBefore = over_ != nullptr;
  optionalRow<QLabel>(over_, f.overText, this, layout_, 2 + (tags_ ? 1 : 0), {}, [](QWidget* card) {
    return cardLabel(card, "siOverQty", 12.5, 600);
  });
  if (over_) {
    // The name is completed here because the maker lambda captures nothing and so cannot know the
    // product id.
    over_->setObjectName(QStringLiteral("siOverQty-") + id_);
    if (!overBefore || f.overColour != facts_.overColour) inkOf(over_, f.overColour);
  }
  // With both tags and the over-return warning shown they sit at 2 and 3, and the waiting goods go
  // in at 4; with neither, they go in at 2.
  const int after = 2 + (tags_ ? 1 : 0) + (over_ ? 1 : 0);
  // The waiting goods: the note and, beside it, the door that puts them on the shelf.
  if (f.markText.isEmpty() && heldRow_) {
    layout_->removeWidget(heldRow_);
    heldRow_->hide();
    heldRow_->deleteLater();
    heldRow_ = nullptr;
    // The note and the button are children of the row and die with it, so their pointers are
    // cleared too; a later call then builds all three anew.
    held_ = nullptr;
    mark_ = nullptr;
  } else if (!f.markText.isEmpty()) {
    if (!heldRow_) {
      heldRow_ = new QWidget(this);
      auto* h = new QHBoxLayout(heldRow_);
      h->setContentsMargins(0, 0, 0, 0);
      h->setSpacing(8);
      held_ = cardLabel(heldRow_, "siGroupHeld", 12.5, 600);
      held_->setWordWrap(false);
      mark_ = new QPushButton(heldRow_);
      mark_->setObjectName(QStringLiteral("purMarkReceived-") + id_);
      connect(mark_, &QPushButton::clicked, this, [this] {
        // The callback is looked up at the click, so it may be set after the row was built.
        if (onMark) onMark();
      });
      h->addWidget(held_);
      h->addWidget(mark_);
      h->addStretch(1);
      layout_->insertWidget(after, heldRow_);
    }
    held_->setText(f.heldText);
    inkOf(held_, f.heldColour);
    mark_->setText(f.markText);
    mark_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/check"), 16, sky().accent, devicePixelRatioF())));
  }
  const bool needed = need_ != nullptr;
  // Placed at the current end of the layout. Rows added later go in at lower positions, so the
  // missing quantity stays last.
  optionalRow<QLabel>(need_, f.needText, this, layout_, layout_->count(), {}, [](QWidget* card) {
    return cardLabel(card, "siGroupNeedQty", 12.5, 600);
  });
  if (need_ && (!needed || f.needColour != facts_.needColour)) inkOf(need_, f.needColour);
  if (needed != (need_ != nullptr)) {
    // The border turns to the warning colour with the quantity warning.
    setProperty("siNeedsQty", need_ != nullptr);
    // Qt does not evaluate property selectors in a style sheet again when a property changes;
    // polishing the card anew is what makes the border take its new colour.
    style()->unpolish(this);
    style()->polish(this);
    update();
  }
  // Stored last, since every comparison above needs the previous facts.
  facts_ = f;
}

// ---- the column ----------------------------------------------------------------------------

StockInBillCards::StockInBillCards(ProviderContainer* container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("siCards"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(10);
  setVisible(false);
}

// Builds the one style sheet that all cards inherit, matched through their properties. The thumb's
// tint is written as HexArgb because a plain colour name would drop its transparency.
void StockInBillCards::retheme() {
  const SkyTokens& t = sky();
  const QString sheet =
      QStringLiteral("QFrame[siBillCard=\"true\"] { background: %1; border: 1px solid %2; border-radius: 14px; }"
                     "QFrame[siBillCard=\"true\"][siNeedsQty=\"true\"] { border-color: %3; }"
                     "QPushButton[siCardTitle=\"true\"] { text-align: left; border: none; }"
                     "QLabel[siThumb=\"true\"] { background: %4; border: none; border-radius: 10px; }"
                     "QLabel[siChip=\"true\"] { background: %5; color: %6; border: 1px solid %2; border-radius: 10px; padding: 2px 8px; }")
          .arg(t.card.name(), t.line.name(), money().negative.name(), controls::withAlpha(t.accent, 0.14).name(QColor::HexArgb),
               t.fill.name(), t.ink.name());
  // Setting a style sheet restyles every child widget, so an unchanged one is skipped; sync can
  // therefore call this each time.
  if (sheet == sheet_) return;
  sheet_ = sheet;
  setStyleSheet(sheet);
}

// Makes the column show exactly these cards in this order, reusing the widget of each product that
// stays. Product ids must not repeat in the list, which stockInCards ensures by grouping. An empty
// list removes all cards and hides the column.
void StockInBillCards::sync(const QList<StockInCard>& cards) {
  retheme();
  // Shown first: the cards added to a shown column show on the next turn of the event
  // loop, so a bill of many lines is not laid out and shown in the turn that builds it.
  setVisible(!cards.isEmpty());
  QSet<QString> keep;
  for (const StockInCard& c : cards) keep.insert(c.productId);
  for (auto it = cards_.begin(); it != cards_.end();) {
    if (keep.contains(it.key())) {
      ++it;
      continue;
    }
    StockInBillCard* gone = it.value();
    layout_->removeWidget(gone);
    gone->hide();
    // Deferred deletion keeps the card alive until its signal has returned, should this sync run
    // from a click on that card's own button.
    gone->deleteLater();
    it = cards_.erase(it);
  }
  // Before step i, positions 0 to i-1 already hold the right cards, so only position i needs
  // checking. Going from A, B, C to C, A, B moves C to the front at step 0, after which A and B
  // match and stay put.
  for (int i = 0; i < cards.size(); ++i) {
    const StockInCard& c = cards[i];
    StockInBillCard* card = cards_.value(c.productId);
    if (!card) {
      card = new StockInBillCard(container_, c.productId, this);
      // The lambdas hold their own copy of the id, since c refers into the caller's list and they
      // outlive this call.
      const QString id = c.productId;
      connect(card->title(), &QPushButton::clicked, this, [this, id] {
        if (onOpen) onOpen(id);
      });
      connect(card->removeButton(), &QPushButton::clicked, this, [this, id] {
        if (onRemove) onRemove(id);
      });
      card->onMark = [this, id] {
        if (onMark) onMark(id);
      };
      cards_.insert(c.productId, card);
      // Filled before it enters the layout, so the column never measures an empty card.
      card->present(c.facts);
      layout_->insertWidget(i, card);
      continue;
    }
    card->present(c.facts);
    // A card out of place moves to the bill's order.
    QLayoutItem* at = layout_->itemAt(i);
    if (!at || at->widget() != card) {
      layout_->removeWidget(card);
      layout_->insertWidget(i, card);
    }
  }
}

// Read from the layout because the hash of cards keeps no order.
QStringList StockInBillCards::order() const {
  QStringList out;
  for (int i = 0; i < layout_->count(); ++i)
    if (auto* card = dynamic_cast<StockInBillCard*>(layout_->itemAt(i)->widget())) out << card->productId();
  return out;
}

}  // namespace qirvane
