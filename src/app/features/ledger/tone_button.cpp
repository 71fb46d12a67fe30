/*
 * Paints a flat push button by hand: a rounded fill, an outline while focused, then an optional
 * icon and a bold label centred as one group. The setters store the look and ask for a repaint;
 * paintEvent works the rest out from the current size and state, so nothing is cached between
 * paints.
 */
#include "features/ledger/tone_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/icons.h"

namespace qirvane {

ToneButton::ToneButton(QWidget* parent) : QPushButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
}

void ToneButton::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  // Only the keypad flag is ignored, because keypad Enter carries it; Enter with Shift, Ctrl or
  // Alt goes to QPushButton. A held key clicks once, and its repeats are accepted without a click.
  if (enter && !(e->modifiers() & ~Qt::KeypadModifier)) {
    if (!e->isAutoRepeat() && isEnabled()) click();
    e->accept();
    return;
  }
  QPushButton::keyPressEvent(e);
}

void ToneButton::setTone(const QColor& fill, const QColor& ink) {
  fill_ = fill;
  ink_ = ink;
  update();
}

void ToneButton::setSoft(bool soft) {
  soft_ = soft;
  update();
}

void ToneButton::setIconName(const QString& icon) {
  iconName_ = icon;
  updateGeometry();
  update();
}

namespace {
constexpr int kIconGap = 6;
int iconSizeFor(bool soft) { return soft ? 16 : 20; }
}  // namespace

QSize ToneButton::sizeHint() const {
  QFont f = font();
  f.setBold(true);
  const QFontMetrics fm(f);
  const int icon = iconName_.isEmpty() ? 0 : iconSizeFor(soft_) + kIconGap;
  return {fm.horizontalAdvance(text()) + icon + 32, qMax(36, fm.height() + 16)};
}

void ToneButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = soft_ ? 10 : r.height() / 2;
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  QColor fill = fill_;
  if (soft_) fill.setAlphaF(0.12);
  // Halves whatever alpha is there by now: a disabled soft button ends at 6 %, a disabled full one
  // at half its own.
  if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.5);
  if (isDown()) fill = fill.darker(110);
  p.fillPath(path, fill);
  if (hasFocus()) {
    p.setPen(QPen(soft_ ? fill_ : ink_, 1.5));
    p.drawPath(path);
  }
  QFont f = font();
  f.setBold(true);
  const int iconSize = iconName_.isEmpty() ? 0 : iconSizeFor(soft_);
  const int iconRoom = iconSize ? iconSize + kIconGap : 0;
  const int room = qMax(0, width() - 16 - iconRoom);
  qreal size = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
  QFontMetricsF fm(f);
  // Pixel sizes are whole, so 14.5 and 14.0 both measure at 14 px. The loop stops once size is 8
  // or less, and a label still too long is elided.
  while (fm.horizontalAdvance(text()) > room && size > 8) {
    size -= 0.5;
    if (f.pixelSize() > 0) f.setPixelSize(int(size));
    else f.setPointSizeF(size);
    fm = QFontMetricsF(f);
  }
  const QColor ink = soft_ ? fill_ : ink_;
  const QString label = fm.elidedText(text(), Qt::ElideRight, room);
  // The icon and the label are centred together.
  const qreal group = iconRoom + fm.horizontalAdvance(label);
  const qreal left = (width() - group) / 2;
  if (iconSize) IconRegistry::paint(&p, QRectF(left, (height() - iconSize) / 2.0, iconSize, iconSize), iconName_, iconSize, ink);
  p.setFont(f);
  p.setPen(ink);
  p.drawText(QRectF(left + iconRoom, 0, width() - left - iconRoom, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

}  // namespace qirvane
