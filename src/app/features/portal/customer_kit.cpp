/*
 * Draws the shared pieces of the customer's pages. CustomerEntryList keeps its entries in a model
 * and its delegate reads them, with the currency, back from the list, so both must be set before a
 * row is painted. CustomerFiguresRow shows three amounts and shrinks their fonts to the space they
 * get. The free functions colour text and icons from the current theme; cards and rules carry
 * dynamic properties by which customerRestyle finds them again after a theme change.
 */
#include "features/portal/customer_kit.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/format/money_format.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/kit/control_support.h"
#include "features/portal/customer_view_logic.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// The list neither scrolls nor selects: setEntries gives it the height of its rows, and a click is
// passed on as the entry's id. Its background is transparent because the delegate paints a card
// for each row on the page's canvas.
CustomerEntryList::CustomerEntryList(QWidget* parent) : QListView(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::NoSelection);
  // Rows share kRowHeight, so the view can measure one and reuse the result.
  setUniformItemSizes(true);
  // The delegate fills a row differently under the mouse, so the view has to see moves made with
  // no button held.
  setMouseTracking(true);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  // The id identifies a row across updates. The display role gives just the note; painting takes
  // the entry itself from entries() and asks for no role.
  model_ = new WatchedListModel<db::Entry>(
      nullptr, [](const db::Entry& e) { return e.id(); },
      [](const db::Entry& e, int role) { return role == Qt::DisplayRole ? QVariant(e.note().value_or(QString())) : QVariant(); },
      this);
  setModel(model_);
  setItemDelegate(new CustomerEntryDelegate(this));
  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid() && index.row() < model_->rows().size()) emit entryClicked(model_->rowAt(index.row()).id());
  });
}

// The currency is stored before the rows, since the delegate reads it while painting them. The
// height is rows times kRowHeight: 5 entries give 310 pixels, an empty list gives 0.
void CustomerEntryList::setEntries(const QList<db::Entry>& entries, const QString& currency) {
  currency_ = currency;
  model_->setRows(entries);
  setFixedHeight(int(entries.size()) * kRowHeight);
  // A change of currency alone alters no row, so the repaint is asked for here.
  viewport()->update();
}

// A view does not take ownership of its delegate. The list becomes the parent here so that it
// deletes the delegate; the cast is needed because the pointer is kept const for reading.
CustomerEntryDelegate::CustomerEntryDelegate(const CustomerEntryList* list) : QStyledItemDelegate(nullptr), list_(list) {
  setParent(const_cast<CustomerEntryList*>(list));
}

QSize CustomerEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), CustomerEntryList::kRowHeight};
}

// Paints from the list's entry at the index's row. The amount is measured first and the title is
// elided into what remains. In a 360 wide row with a 90 wide amount, the text starts at 62.5, the
// amount at 257.5, and the title gets 257.5 - 10 - 62.5 = 185.
void CustomerEntryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (index.row() >= list_->entries().size()) return;
  const db::Entry& entry = list_->entries()[index.row()];
  const CustomerEntryRow row = customerEntryRow(currentStrings(), entry, list_->currency());
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  QColor color = customerDueColor();  // a purchase: what the customer owes
  QColor tint = t.brand;
  QString icon = QStringLiteral("outlined/shopping_bag");
  if (row.kind == CustomerEntryKind::settled) {
    color = m.zero;  // the settled mark sits on the same blue tint as a purchase
    icon = QStringLiteral("outlined/check_circle");
  } else if (row.kind == CustomerEntryKind::received) {
    color = customerPaidColor();
    tint = customerPaidColor();
    icon = QStringLiteral("outlined/account_balance_wallet");
  }
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // Of the 62 pixels of a row the card takes 54, and the 3.5 below plus the 4.5 above the next
  // card make a gap of 8. The half pixels put the 1 pixel outline on pixel centres, so it stays
  // sharp.
  const QRectF card = QRectF(option.rect).adjusted(0.5, 4.5, -0.5, -3.5);
  QPainterPath path;
  path.addRoundedRect(card, 12, 12);
  p->fillPath(path, option.state & QStyle::State_MouseOver ? t.fill : t.card);
  p->setPen(QPen(t.line, 1));
  p->drawPath(path);
  const QRectF tile(card.left() + 12, card.center().y() - 19, 38, 38);
  QColor soft = tint;
  soft.setAlphaF(0.14);
  QPainterPath tp;
  tp.addRoundedRect(tile, 10, 10);
  p->fillPath(tp, soft);
  // A purchase has its amount in the due colour but its icon in the brand colour; the other kinds
  // use one colour for both.
  const QColor iconColor = row.kind == CustomerEntryKind::purchase ? t.brand : color;
  // The pixmap is made for the device's pixel ratio to stay sharp when scaled; the empty source
  // rectangle means the whole pixmap.
  p->drawPixmap(QRectF(tile.center().x() - 9.5, tile.center().y() - 9.5, 19, 19),
                IconRegistry::pixmap(icon, 19, iconColor, p->device()->devicePixelRatioF()), QRectF());
  const bool rtl = option.direction == Qt::RightToLeft;
  QFont amountFont = walletFont(15.5, 700);
  const int amountW = QFontMetrics(amountFont).horizontalAdvance(row.amount) + 4;
  const QRectF amountBox(card.right() - 12 - amountW, card.top(), amountW, card.height());
  p->setFont(amountFont);
  p->setPen(color);
  p->drawText(amountBox, Qt::AlignVCenter | Qt::AlignRight, row.amount);
  const qreal textLeft = tile.right() + 12;
  // The floor of 10 keeps the width positive when a long amount leaves no room for the title.
  const qreal textW = qMax<qreal>(10, amountBox.left() - 10 - textLeft);
  QFont titleFont = walletFont(14, 600);
  p->setFont(titleFont);
  p->setPen(t.ink);
  const QString title = QFontMetrics(titleFont).elidedText(row.title, Qt::ElideRight, int(textW));
  p->drawText(QRectF(textLeft, card.top() + 9, textW, 22), (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, title);
  p->setFont(walletFont(12));
  p->setPen(t.muted);
  p->drawText(QRectF(textLeft, card.top() + 31, textW, 18), Qt::AlignLeft | Qt::AlignVCenter, row.date);
  p->restore();
}

// Builds three cells of equal stretch with a rule before the second and third. Texts, icons and
// colours stay empty until setFigures.
CustomerFiguresRow::CustomerFiguresRow(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      auto* rule = new QFrame(this);
      // This mark lets customerRestyle recolour the rule when the theme changes.
      rule->setProperty("customerRule", true);
      rule->setFixedSize(1, 34);
      rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(sky().line.name()));
      row->addWidget(rule, 0, Qt::AlignVCenter);
    }
    auto* cell = new QWidget(this);
    auto* col = new QVBoxLayout(cell);
    col->setContentsMargins(i > 0 ? 12 : 0, 0, 4, 0);
    col->setSpacing(3);
    auto* top = new QHBoxLayout;
    top->setSpacing(5);
    auto* icon = new QLabel(cell);
    auto* caption = new AutoText(cell);
    caption->setObjectName(QStringLiteral("figureCaption%1").arg(i));
    top->addWidget(icon);
    top->addWidget(caption, 1);
    col->addLayout(top);
    auto* amount = new QLabel(cell);
    amount->setObjectName(QStringLiteral("figureAmount%1").arg(i));
    // Ignoring the text's own width stops a long amount from widening its cell; fitAmounts shrinks
    // the font instead.
    amount->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    amount->installEventFilter(this);
    col->addWidget(amount);
    icons_.append(icon);
    captions_.append(caption);
    amounts_.append(amount);
    row->addWidget(cell, 1);
  }
}

void CustomerFiguresRow::setFigures(qint64 purchased, qint64 paid, qint64 late, const QString& currency) {
  const Strings& s = currentStrings();
  const MoneyColors& m = money();
  // A late amount of zero or less is shown in the neutral colour.
  const QColor lateColor = late < 1 ? m.zero : customerDueColor();
  const QString iconsOf[3] = {QStringLiteral("outlined/shopping_bag"), QStringLiteral("outlined/check_circle"),
                              QStringLiteral("outlined/error")};
  const QString captionsOf[3] = {s[Txt::purchased], s[Txt::paid], s[Txt::homeLate]};
  const qint64 values[3] = {purchased, paid, late};
  const QColor colors[3] = {sky().ink, customerPaidColor(), lateColor};
  for (int i = 0; i < 3; ++i) {
    customerSetIcon(icons_[i], iconsOf[i], 14, colors[i]);
    captions_[i]->setContent(controls::labelContent(captionsOf[i], walletFont(12), sky().muted));
    amounts_[i]->setText(formatPaisa(values[i], currency));
    customerInk(amounts_[i], colors[i], 15.5, 700);
  }
  // customerInk has just put the amounts back to 15.5, and a new text need not cause a resize, so
  // the fit is made again here, after the loop.
  fitAmounts();
}

// Refits when an amount label changes size. The event is passed on, so the label still handles it.
bool CustomerFiguresRow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize &&
      std::any_of(amounts_.cbegin(), amounts_.cend(), [watched](const QLabel* l) { return l == watched; }))
    fitAmounts();
  return QWidget::eventFilter(watched, e);
}

void CustomerFiguresRow::fitAmounts() {
  for (QLabel* amount : std::as_const(amounts_)) {
    const int room = amount->contentsRect().width();
    const qreal natural = QFontMetricsF(walletFont(15.5, 700)).horizontalAdvance(amount->text());
    // The first guess scales the size by the room: 80 pixels for a text of 100 gives 15.5 * 80 /
    // 100 = 12.4. Glyph widths don't scale exactly, so the loop below takes off half a pixel at a
    // time until the text fits or the size is 8 or less. Before the first layout the room may be
    // 0, and the full size stands.
    qreal px = room > 0 && natural > room ? std::max<qreal>(8, 15.5 * room / natural) : 15.5;
    while (room > 0 && px > 8 && QFontMetricsF(walletFont(px, 700)).horizontalAdvance(amount->text()) > room) px -= 0.5;
    const QFont f = walletFont(px, 700);
    // Setting a font can cause a new layout and another resize event, so an unchanged font is left
    // alone.
    if (amount->font() != f) amount->setFont(f);
  }
}

// An index outside the three figures gives an empty string.
QString CustomerFiguresRow::figureText(int i) const { return amounts_.value(i) ? amounts_[i]->text() : QString(); }

QColor customerDueColor() { return money().negative; }
QColor customerPaidColor() { return money().positive; }
// A positive balance is owed by the customer, a negative one is in their favour.
QColor customerBalanceColor(qint64 b) { return b > 0 ? customerDueColor() : b < 0 ? customerPaidColor() : money().zero; }

QFrame* customerDivider(QWidget* parent) {
  auto* rule = new QFrame(parent);
  rule->setProperty("customerRule", true);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(sky().line.name()));
  return rule;
}

QFrame* customerCard(QWidget* parent, const QString& objectName, QVBoxLayout** body) {
  QFrame* card = commsCard(parent, objectName, body);
  card->setProperty("customerCard", true);
  return card;
}

// Labels are frames too, so findChildren returns many that are neither card nor rule; the two
// properties pick out the right ones. A new frame has no stored theme and therefore gets styled on
// its first pass.
void customerRestyle(QWidget* root) {
  paintCanvas(root);
  // A style sheet set again re-polishes the frame and everything in it: only frames new
  // since the last pass, or styled for another theme, are styled.
  const QString theme = sky().card.name() + sky().line.name();
  for (QFrame* f : root->findChildren<QFrame*>()) {
    const bool card = f->property("customerCard").toBool();
    const bool rule = f->property("customerRule").toBool();
    if ((!card && !rule) || f->property("customerStyledFor").toString() == theme) continue;
    f->setProperty("customerStyledFor", theme);
    if (card) commsRestyleCard(f);
    if (rule) f->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(sky().line.name()));
  }
}

void customerMuted(QLabel* label, qreal px, int weight) { customerInk(label, sky().muted, px, weight); }

// The colour goes through the palette, not a style sheet, so repeated renders don't re-polish the
// label.
void customerInk(QLabel* label, const QColor& color, qreal px, int weight) {
  label->setFont(walletFont(px, weight));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

QLabel* customerIcon(QWidget* parent, const QString& icon, int size, const QColor& color) {
  auto* label = new QLabel(parent);
  customerSetIcon(label, icon, size, color);
  return label;
}

void customerSetIcon(QLabel* label, const QString& icon, int size, const QColor& color) {
  label->setFixedSize(size, size);
  label->setPixmap(IconRegistry::pixmap(icon, size, color, label->devicePixelRatioF()));
}

void closeOnEscape(QWidget* screen) {
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), screen);
  // Escape works while the focus is in this screen or a child of it, so another page in the same
  // window doesn't trigger it.
  esc->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(esc, &QShortcut::activated, screen, [screen] { closeWalletPage(screen); });
}

}  // namespace qirvane
