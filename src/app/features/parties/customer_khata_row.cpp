/*
 * Paints one khata as a single wide button and lets mouse, Space or Enter press it. The row's data
 * is taken once in the constructor and read by the painting and measuring code from then on.
 * geometry() is the one place where the row is divided up: paintEvent() draws into its rectangles
 * and amountPixelSize() fits the amount to the same ones, so both agree at every width. It works
 * from the current size and layout direction on each call, and nothing is cached that a resize
 * could leave stale.
 */
#include "features/parties/customer_khata_row.h"

#include <QKeyEvent>

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/theme/theme_tokens.h"

namespace qirvane {

namespace {
constexpr int kCkrHeight = 66;
constexpr int kCkrPad = 12;
constexpr int kCkrTile = 38;
constexpr int kCkrGap = 12;
constexpr int kCkrChevron = 14;
constexpr int kCkrAmountPx = 16;
constexpr int kCkrAmountMinPx = 8;

QFont ckrFont(const QFont& base, int px, bool bold) {
  QFont f = base;
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}
}  // namespace

// The parameter has been moved from, so the body reads view_. The joined text is not painted;
// paintEvent() draws from view_ directly. An absent amount is left out of it too, so a hidden
// amount is not read aloud either.
CustomerKhataRow::CustomerKhataRow(CustomerKhataRowView view, QWidget* parent)
    : QAbstractButton(parent), view_(std::move(view)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
  QString text = view_.title + QLatin1Char('\n') + view_.subtitle;
  if (view_.amount) text += QLatin1Char('\n') + *view_.amount;
  setText(text);
  // The drawn title may be elided; the tooltip gives it in full.
  setToolTip(view_.title);
}

QSize CustomerKhataRow::sizeHint() const { return {360, kCkrHeight}; }
QSize CustomerKhataRow::minimumSizeHint() const { return {160, kCkrHeight}; }

bool CustomerKhataRow::event(QEvent* e) {
  if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
    // The flag is kept for paintEvent(). The event still goes on to the base class, which does its
    // own hover handling.
    hovered_ = e->type() == QEvent::HoverEnter;
    update();
  }
  return QAbstractButton::event(e);
}

// Enter and keypad Enter open the khata as Space does.
void CustomerKhataRow::keyPressEvent(QKeyEvent* e) {
  // Auto-repeat is refused so that holding Enter opens the khata once. Repeats, other keys and a
  // disabled row go to the base class.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat() && isEnabled()) {
    e->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

// At width 360 with an amount: the card spans 1 to 358, the tile 13 to 50, the chevron 333 to 346.
// That leaves 262 free from 63 on: 157 for the text, a gap of 8, then 97 for the amount.
CustomerKhataRow::Geometry CustomerKhataRow::geometry() const {
  Geometry g;
  // The extra 2 px at the bottom leave room for the shadow, which is drawn 2 lower than the card.
  g.card = rect().adjusted(1, 1, -1, -3);
  const int inner = g.card.left() + kCkrPad;
  const int right = g.card.right() - kCkrPad;
  g.tile = QRect(inner, g.card.center().y() - kCkrTile / 2, kCkrTile, kCkrTile);
  g.chevron = QRect(right - kCkrChevron + 1, g.card.top(), kCkrChevron, g.card.height());
  const int freeLeft = g.tile.right() + 1 + kCkrGap;
  const int freeRight = g.chevron.left() - 8;
  // A very narrow row would give a negative width, so it is held at 0.
  const int free = std::max(0, freeRight - freeLeft);
  // Title and subtitle take three fifths of the free width, the amount two fifths.
  const int textWidth = view_.amount ? free * 3 / 5 : free;
  g.text = QRect(freeLeft, g.card.top(), textWidth, g.card.height());
  if (view_.amount) g.amount = QRect(freeLeft + textWidth + 8, g.card.top(), std::max(0, free - textWidth - 8), g.card.height());
  if (isRightToLeft()) {
    // QRect::right() is the last pixel inside, hence the - 1: at width 360 a tile from 13 to 50
    // moves to 309 to 346. The card has equal side margins and needs no mirroring.
    auto mirror = [this](QRect& r) { r.moveLeft(width() - r.right() - 1); };
    mirror(g.tile);
    mirror(g.chevron);
    mirror(g.text);
    mirror(g.amount);
  }
  return g;
}

// Returns 0 without an amount. Otherwise the text is measured at 16 and scaled by room over need,
// rounded down: 97 of room for 121 of text gives 12. It stops shrinking at 8.
int CustomerKhataRow::amountPixelSize() const {
  if (!view_.amount) return 0;
  const int room = geometry().amount.width();
  const QFontMetrics fm(ckrFont(font(), kCkrAmountPx, true));
  const int need = fm.horizontalAdvance(*view_.amount);
  // An empty amount measures 0 and returns here, before the division.
  if (need <= room || need <= 0) return kCkrAmountPx;
  return std::max(kCkrAmountMinPx, int(kCkrAmountPx * qreal(room) / need));
}

void CustomerKhataRow::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const bool light = t.brightness == Brightness::light;
  const Geometry g = geometry();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);

  // The card: a soft shadow in the light theme, a hairline in the dark one.
  if (light) {
    QColor shade = t.shadow.isValid() ? t.shadow : QColor(0, 0, 0);
    shade.setAlphaF(0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(g.card).translated(0, 2), 14, 14);
  }
  QColor fill = t.card;
  // Press comes before hover, since hovered_ usually stays true while the button is held down.
  if (isDown()) fill = lerpColor(t.card, t.accent, 0.12);
  else if (hovered_) fill = lerpColor(t.card, t.accent, 0.06);
  p.setPen(light ? QPen(Qt::NoPen) : QPen(t.line, 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  if (hasFocus()) {
    p.setPen(QPen(t.accent, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(g.card).adjusted(1, 1, -1, -1), 13, 13);
  }

  // The status tile.
  QColor soft = t.accent;
  soft.setAlphaF(0.14);
  p.setPen(Qt::NoPen);
  p.setBrush(soft);
  p.drawRoundedRect(QRectF(g.tile), 10, 10);
  IconRegistry::paint(&p, QRectF(g.tile), view_.icon, 20, t.accent);

  // Title over subtitle.
  const QFont titleFont = ckrFont(font(), 14, true);
  const QFont subFont = ckrFont(font(), 12, false);
  const QFontMetrics tm(titleFont), sm(subFont);
  // Both lines are centred as one block: heights of 17 and 15 make 34 with the gap, so in a card
  // 62 high the title starts 14 below its top.
  const int block = tm.height() + 2 + sm.height();
  const int top = g.text.top() + (g.text.height() - block) / 2;
  const Qt::Alignment along = (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  p.setFont(titleFont);
  p.setPen(t.ink);
  p.drawText(QRect(g.text.left(), top, g.text.width(), tm.height()), along,
             tm.elidedText(view_.title, Qt::ElideRight, g.text.width()));
  p.setFont(subFont);
  p.setPen(t.muted);
  p.drawText(QRect(g.text.left(), top + tm.height() + 2, g.text.width(), sm.height()), along,
             sm.elidedText(view_.subtitle, Qt::ElideRight, g.text.width()));

  // The amount, at the end of the row, shrunk to fit.
  if (view_.amount && g.amount.width() > 0) {
    p.setFont(ckrFont(font(), amountPixelSize(), true));
    // An invalid amountColor means the normal ink colour.
    p.setPen(view_.amountColor.isValid() ? view_.amountColor : t.ink);
    p.drawText(g.amount, (isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter | Qt::TextSingleLine,
               *view_.amount);
  }

  // The chevron.
  const QPointF c = QRectF(g.chevron).center();
  // Flips the tip towards the row's end: with the centre at x 340 it lies at 342.5, or at 337.5
  // when dir is -1.
  const qreal dir = isRightToLeft() ? -1 : 1;
  QPainterPath chevron;
  chevron.moveTo(c.x() - 2.5 * dir, c.y() - 5);
  chevron.lineTo(c.x() + 2.5 * dir, c.y());
  chevron.lineTo(c.x() - 2.5 * dir, c.y() + 5);
  p.setPen(QPen(t.muted, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(chevron);
}

}  // namespace qirvane
