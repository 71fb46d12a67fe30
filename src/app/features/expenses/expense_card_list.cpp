/*
 * Draws list rows as rounded cards and builds the list view and the stage it sits on. The delegate
 * asks a callback for the look of a row each time it paints, so the list keeps no copy of the
 * data. An event filter on the viewport turns a left release into a tap or an action, using the
 * same rectangle the delegate paints the action icon in. The stage lays message, list, spinner and
 * add button over one another in a single grid cell.
 */
#include "features/expenses/expense_card_list.h"

#include <cmath>

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/common/kit/scroll_foot.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/money/wallet_controls.h"

#include <QEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

ExpenseCardDelegate::ExpenseCardDelegate(std::function<ExpenseCardLook(int)> look, QObject* parent)
    : QStyledItemDelegate(parent), look_(std::move(look)) {}

// The height is the same for every row, which the view's uniform item sizes setting relies on.
QSize ExpenseCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kRowHeight};
}

// Shared by painting and hit testing, and its card inset must match the one in paint(), or the
// icon and its click area drift apart. For a row 400 wide and 80 high at the origin, the card
// spans x 16 to 383 and y 4 to 75, and the square starts at 335, 19.
QRect ExpenseCardDelegate::actionRect(const QRect& rowRect) {
  const QRect card = rowRect.adjusted(16, 4, -16, -4);
  return QRect(card.right() - 48, card.center().y() - 20, 40, 40);
}

void ExpenseCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& t = sky();
  const ExpenseCardLook look = look_(index.row());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect card = option.rect.adjusted(16, 4, -16, -4);
  QPainterPath path;
  path.addRoundedRect(card, 14, 14);
  p->fillPath(path, (option.state & QStyle::State_MouseOver) ? t.selected : t.card);
  p->setPen(QPen(t.line, 1));
  p->drawPath(path);

  const QRect box(card.left() + 12, card.center().y() - 20, 40, 40);
  QColor soft = look.iconColor;
  soft.setAlphaF(0.16f);
  QPainterPath boxPath;
  boxPath.addRoundedRect(box, 12, 12);
  p->fillPath(boxPath, soft);
  IconRegistry::paint(p, box, look.icon, 22, look.iconColor);

  // `right` is the free edge: the action icon and then the amount each move it left, and the title
  // gets what remains. On a card from x 16 to 383 with an icon and an amount 122 wide, it goes
  // 371, 331, 199; the text starts at 79, so 120 is left.
  int right = card.right() - 12;
  if (look.actionIcon) {
    const QRect a = actionRect(option.rect);
    IconRegistry::paint(p, a, *look.actionIcon, 22, t.muted);
    right = a.left() - 4;
  }
  if (look.amount) {
    p->setFont(walletFont(14.5, 700));
    // The amount takes at most a third of the card so the title keeps some room. A longer one is
    // cut at its left end, which keeps the last digits in view.
    const int w = qMin(p->fontMetrics().horizontalAdvance(*look.amount) + 2, card.width() / 3);
    const QRect ar(right - w, card.top(), w, card.height());
    p->setPen(look.amountColor);
    p->drawText(ar, Qt::AlignRight | Qt::AlignVCenter, p->fontMetrics().elidedText(*look.amount, Qt::ElideLeft, w));
    right = ar.left() - 10;
  }
  const int left = box.right() + 12;
  const int width = qMax(10, right - left);
  p->setFont(walletFont(15, 700));
  // A copy of the title font's metrics, still needed for the chip's place after the painter has
  // moved on to other fonts.
  QFontMetrics fm = p->fontMetrics();
  int chipW = 0;
  QFont chipFont = walletFont(11.5, 700);
  if (look.chip) chipW = QFontMetrics(chipFont).horizontalAdvance(*look.chip) + 16;
  // The chip's width and an 8 pixel gap are set aside before the title is cut, so a long title
  // shortens and the chip stays whole. With 120 free and a chip 46 wide, the title gets 66.
  const int titleRoom = qMax(10, width - (chipW ? chipW + 8 : 0));
  const QString title = fm.elidedText(look.title, Qt::ElideRight, titleRoom);
  const bool twoLines = !look.subtitle.isEmpty();
  const int titleTop = twoLines ? card.center().y() - fm.height() - 1 : card.center().y() - fm.height() / 2;
  p->setPen(t.ink);
  p->drawText(QRect(left, titleTop, titleRoom, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
  if (look.chip) {
    // Measured from the title as cut, not from its room, so the chip sits right beside a short
    // title.
    const int cx = left + fm.horizontalAdvance(title) + 8;
    const QRect chip(cx, titleTop + (fm.height() - 20) / 2, chipW, 20);
    QColor fill = t.warn;
    fill.setAlphaF(0.18f);
    QPainterPath cp;
    cp.addRoundedRect(chip, 10, 10);
    p->fillPath(cp, fill);
    p->setFont(chipFont);
    p->setPen(t.ink);
    p->drawText(chip, Qt::AlignCenter, *look.chip);
  }
  if (twoLines) {
    p->setFont(walletFont(13, 400));
    p->setPen(t.muted);
    const QFontMetrics sm = p->fontMetrics();
    p->drawText(QRect(left, card.center().y() + 3, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                sm.elidedText(look.subtitle, Qt::ElideRight, width));
  }
  // Pairs with the save at the top; the painter is shared between rows, so fonts and pens must not
  // carry over.
  p->restore();
}

namespace {
// Sends a release on a row to the row's tap or to its action.
class CardClicks : public QObject {
 public:
  // The view is the parent, so the filter dies with it and `view_` stays valid for the filter's
  // whole life.
  CardClicks(QListView* view, std::function<void(int)> onTap, std::function<void(int)> onAction)
      : QObject(view), view_(view), onTap_(std::move(onTap)), onAction_(std::move(onAction)) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonRelease) return false;
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() != Qt::LeftButton) return false;
    // The filter sits on the viewport, so this position is in the coordinates that indexAt() and
    // visualRect() work in.
    const QPoint at = m->position().toPoint();
    const QModelIndex i = view_->indexAt(at);
    if (!i.isValid()) return false;
    const int row = i.row();
    const bool action = ExpenseCardDelegate::actionRect(view_->visualRect(i)).contains(at);
    // The callbacks may change the model: run them after this event.
    QMetaObject::invokeMethod(this, [this, row, action] {
      // Without an action callback, a release on the action square counts as a tap on the row.
      if (action && onAction_) onAction_(row);
      else if (onTap_) onTap_(row);
    }, Qt::QueuedConnection);
    // The release is passed on, so the view still does its own handling and emits clicked().
    return false;
  }

 private:
  QListView* view_;
  std::function<void(int)> onTap_;
  std::function<void(int)> onAction_;
};
}  // namespace

QListView* newExpenseCardList(QWidget* parent, std::function<ExpenseCardLook(int)> look, std::function<void(int)> onTap,
                              std::function<void(int)> onAction) {
  auto* view = new FootedListView(parent);
  view->setUniformItemSizes(true);
  view->setAutoFillBackground(false);
  view->viewport()->setAutoFillBackground(false);
  view->setItemDelegate(new ExpenseCardDelegate(std::move(look), view));
  // A row opened by the keys (no pointer let go on it) is a tap on the row.
  QObject::connect(view, &QAbstractItemView::clicked, view, [onTap](const QModelIndex& index) {
    // A pointer release also ends in clicked() but is already answered by the filter; without this
    // test such a tap would run onTap twice.
    if (rowOpenedByKeys() && index.isValid() && onTap) onTap(index.row());
  });
  // onTap is moved away here, so the connection above must take its copy first.
  view->viewport()->installEventFilter(new CardClicks(view, std::move(onTap), std::move(onAction)));
  return view;
}

// The screen must already have a QVBoxLayout, as the cast below does not check it, and the list
// must have its object name, from which the spinner's name is made.
ExpenseListStage placeExpenseListStage(QWidget* screen, QListView* list, QWidget* message, WalletSaveButton* add) {
  ExpenseListStage out;
  out.foot = new QWidget(screen);
  auto* fl = new QHBoxLayout(out.foot);
  fl->setContentsMargins(16, 8, 16, 16);
  add->setParent(out.foot);
  add->setMinimumHeight(52);
  fl->addWidget(add);
  out.loading = new TurningRing(screen, 32);
  out.loading->setObjectName(list->objectName() + QStringLiteral("Loading"));
  // The button's row is at least 8 + 52 + 16 = 76 high, so 84 leaves 8 pixels above it.
  if (auto* footed = dynamic_cast<FootedListView*>(list)) footed->setFoot(84);  // the last card clears the button
  list->setMaximumWidth(1360);
  auto* stage = new QWidget(screen);
  auto* grid = new QGridLayout(stage);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* middle = new QWidget(stage);
  auto* ml = new QHBoxLayout(middle);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->addStretch(1);
  // The large stretch gives the list nearly all the width until it reaches its maximum; beyond
  // that the two sides share the rest and keep it centred. A stage 1600 wide leaves about 120 on
  // each side.
  ml->addWidget(list, 1000);
  ml->addStretch(1);
  auto* l = static_cast<QVBoxLayout*>(screen->layout());
  // A widget belongs to one layout at a time, so the message leaves the column before it joins the
  // grid.
  l->removeWidget(message);
  grid->addWidget(message, 0, 0);
  grid->addWidget(middle, 0, 0);
  grid->addWidget(out.loading, 0, 0, Qt::AlignCenter);
  grid->addWidget(out.foot, 0, 0, Qt::AlignBottom | Qt::AlignRight);
  // The foot overlaps the list in the same cell and must be on top to be seen and clicked.
  out.foot->raise();
  l->addWidget(stage, 1);
  return out;
}

// Colour and width are worked out at the call, so a new label or theme needs another call. A label
// 100.4 wide is rounded up to 101 and gives a minimum of 101 + 88 = 189.
void setExpenseAddButton(WalletSaveButton* add, const QString& label) {
  add->setLabel(label);
  add->setIconName(QStringLiteral("round/add"));
  add->setFill(sky().brand);
  add->setMinimumWidth(int(std::ceil(QFontMetricsF(walletFont(walletControlsStyle().saveSize, 700)).horizontalAdvance(label))) + 20 + 8 +
                       4 + 56);
}

}  // namespace qirvane
