/*
 * Paints a list of chips in wrapping rows and turns taps and keys on them into the onOpen and
 * onRemove callbacks. Text is measured when setChips runs; rows are placed later, on demand, for
 * the width the widget has by then. chipRect guards that cached placement, so tapAt and paintEvent
 * call it before they read rects_. The lists chips_, widths_, shown_ and rects_ share one index,
 * which the callbacks also receive. A removal is only reported: the list itself changes through
 * setChips alone.
 */
#include "features/common/kit/staged_combo_chips.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

namespace {
constexpr qreal kChipH = 32;
constexpr qreal kChipGap = 8;
// The longest text with both marks needs 10 + 16 + 4 + 230 + 4 + 18 + 18 + 28 = 328, just inside
// this cap. Raise it together with kMaxTextW, or the text gets squeezed.
constexpr qreal kMaxChipW = 330;
constexpr qreal kMaxTextW = 230;
constexpr qreal kPadStart = 10;
constexpr qreal kTagSide = 16;
constexpr qreal kMarkSide = 14;
constexpr qreal kCloseBox = 24;
constexpr qreal kSpace = 4;

QFont chipFont() { return controls::fontPx(13, 600); }
}  // namespace

StagedComboChips::StagedComboChips(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("varComboChips"));
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void StagedComboChips::setChips(QList<StagedComboChip> chips) {
  chips_ = std::move(chips);
  // With the keyboard on index 2, a new list of two chips moves it to 1; an empty list gives 0.
  current_ = std::clamp(current_, 0, std::max(0, int(chips_.size()) - 1));
  measure();
  // No real width equals -1, so the next chipRect places the new chips even when the width is
  // unchanged, and heightForWidth stops answering the old height.
  placedWidth_ = -1;
  updateGeometry();
  update();
}

// The parts summed here must match what paintEvent takes off again. A text 100 wide with a code
// mark gives 180; painting subtracts 30 at the start and 50 at the end, which leaves 100.
void StagedComboChips::measure() {
  const QFontMetricsF fm(chipFont());
  widths_.clear();
  shown_.clear();
  widths_.reserve(chips_.size());
  shown_.reserve(chips_.size());
  for (const StagedComboChip& c : chips_) {
    const QString shown = fm.elidedText(c.text, Qt::ElideRight, kMaxTextW);
    qreal w = kPadStart + kTagSide + kSpace + std::ceil(fm.horizontalAdvance(shown)) + kSpace;
    if (c.coded) w += kMarkSide + kSpace;
    if (c.opens) w += kMarkSide + kSpace;
    w += kCloseBox + kSpace;
    shown_ << shown;
    widths_ << std::min(w, kMaxChipW);
  }
}

// Leaves the cache alone, so heightForWidth can try out widths the widget does not have.
QList<QRectF> StagedComboChips::placed(int width, qreal* height) const {
  QList<QRectF> out;
  out.reserve(widths_.size());
  const qreal w = std::max(60, width);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  qreal x = 0, y = 0;
  for (qreal cw : widths_) {
    cw = std::min(cw, w);
    // The first chip of a row never wraps, which rules out empty rows. At width 220, chips of 100
    // and 112 share a row (108 + 112 = 220), while 100 and 120 take two rows, 72 high in all.
    if (x > 0 && x + cw > w) {
      x = 0;
      y += kChipH + kChipGap;
    }
    out << QRectF(rtl ? w - x - cw : x, y, cw, kChipH);
    x += cw + kChipGap;
  }
  if (height) *height = widths_.isEmpty() ? 0 : y + kChipH;
  return out;
}

int StagedComboChips::heightForWidth(int width) const {
  if (width == placedWidth_) return int(std::ceil(height_));
  qreal h = 0;
  placed(width, &h);
  return int(std::ceil(h));
}

QSize StagedComboChips::sizeHint() const { return {220, heightForWidth(width() > 0 ? width() : 220)}; }

QRectF StagedComboChips::chipRect(int index) const {
  if (placedWidth_ != width()) {
    rects_ = placed(width(), &height_);
    // Stored with the rectangles and height_, since heightForWidth trusts height_ whenever its
    // width equals this one.
    placedWidth_ = width();
  }
  return index >= 0 && index < rects_.size() ? rects_[index] : QRectF();
}

QRectF StagedComboChips::closeRect(int index) const {
  const QRectF r = chipRect(index);
  if (r.isNull()) return r;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  return QRectF(rtl ? r.left() + kSpace : r.right() - kSpace - kCloseBox, r.center().y() - kCloseBox / 2, kCloseBox, kCloseBox);
}

void StagedComboChips::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placedWidth_ = -1;
}

void StagedComboChips::tapAt(const QPointF& pos) {
  chipRect(0);  // places the rows for the current width
  for (int i = 0; i < rects_.size(); ++i) {
    if (!rects_[i].contains(pos)) continue;
    // The 24-wide box grows to 32, the full chip height and right up to the end edge, so a near
    // miss removes the chip instead of opening it.
    if (closeRect(i).adjusted(-4, -4, 4, 4).contains(pos)) {
      if (onRemove) onRemove(i);
    } else if (chips_[i].opens && onOpen) {
      onOpen(i);
    }
    // Leaves at once, because a callback may call setChips and change the lists being walked.
    return;
  }
}

void StagedComboChips::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
  tapAt(e->position());
}

void StagedComboChips::keyPressEvent(QKeyEvent* e) {
  // The code below needs at least one chip: the clamp would get an upper bound of -1, and
  // chips_[current_] would read past the end.
  if (chips_.isEmpty()) return QWidget::keyPressEvent(e);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const auto moveTo = [this](int i) {
    current_ = std::clamp(i, 0, int(chips_.size()) - 1);
    update();
  };
  switch (e->key()) {
    // Arrows follow the screen, so right to left flips the step. The ends stop the move; it does
    // not wrap round.
    case Qt::Key_Right: moveTo(current_ + (rtl ? -1 : 1)); break;
    case Qt::Key_Left: moveTo(current_ + (rtl ? 1 : -1)); break;
    case Qt::Key_Home: moveTo(0); break;
    case Qt::Key_End: moveTo(int(chips_.size()) - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (chips_[current_].opens && onOpen) onOpen(current_);
      break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (onRemove) onRemove(current_);
      break;
    default: return QWidget::keyPressEvent(e);
  }
  e->accept();
}

void StagedComboChips::paintEvent(QPaintEvent* e) {
  chipRect(0);
  const SkyTokens& t = sky();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QFont font = chipFont();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF dirty = QRectF(e->rect()).adjusted(-1, -1, 1, 1);
  for (int i = 0; i < rects_.size(); ++i) {
    const QRectF r = rects_[i];
    if (!r.intersects(dirty)) continue;
    const StagedComboChip& c = chips_[i];
    QPainterPath face;
    face.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kChipH / 2, kChipH / 2);
    p.fillPath(face, c.rated ? t.selected : t.fill);
    const bool focused = hasFocus() && i == current_;
    p.setPen(QPen(focused ? t.accent : t.line, focused ? 2 : 1));
    p.drawPath(face);
    // From the start edge: the tag, the text, then the marks and the close box at the end.
    const auto at = [&](qreal from, qreal side) {
      // Takes a distance from the start edge and mirrors it for right to left, so the drawing
      // below is written once for both directions.
      return QRectF(rtl ? r.right() - from - side : r.left() + from, r.center().y() - side / 2, side, side);
    };
    IconRegistry::paint(&p, at(kPadStart, kTagSide), QStringLiteral("outlined/sell"), kTagSide, c.rated ? t.brand : t.muted);
    // Width already used at the end edge, 32 for the close box and its gaps. Each mark adds 18, so
    // a chip without an edit mark has its code mark closer to the end.
    qreal end = kSpace + kCloseBox + kSpace;
    const QRectF close = closeRect(i);
    IconRegistry::paint(&p, close.adjusted(4, 4, -4, -4), QStringLiteral("round/close"), 16, t.muted);
    if (c.opens) {
      IconRegistry::paint(&p, at(r.width() - end - kMarkSide, kMarkSide), QStringLiteral("round/edit"), kMarkSide, t.muted);
      end += kMarkSide + kSpace;
    }
    if (c.coded) {
      IconRegistry::paint(&p, at(r.width() - end - kMarkSide, kMarkSide), QStringLiteral("round/qr_code_2"), kMarkSide, t.muted);
      end += kMarkSide + kSpace;
    }
    const qreal textFrom = kPadStart + kTagSide + kSpace;
    const qreal textW = std::max<qreal>(0, r.width() - textFrom - end);
    const QRectF textRect(rtl ? r.right() - textFrom - textW : r.left() + textFrom, r.top(), textW, r.height());
    controls::drawText(&p, textRect, shown_[i], font, t.ink, 1, rtl ? Qt::AlignRight : Qt::AlignLeft);
  }
}

}  // namespace qirvane
