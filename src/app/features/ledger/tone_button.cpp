#include "features/ledger/tone_button.h"

#include <QPainter>
#include <QPainterPath>

namespace qirvane {

ToneButton::ToneButton(QWidget* parent) : QPushButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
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

QSize ToneButton::sizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(text()) + 32, qMax(36, fm.height() + 16)};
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
  if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.5);
  if (isDown()) fill = fill.darker(110);
  p.fillPath(path, fill);
  if (hasFocus()) {
    p.setPen(QPen(soft_ ? fill_ : ink_, 1.5));
    p.drawPath(path);
  }
  QFont f = font();
  f.setBold(true);
  const int room = width() - 16;
  qreal size = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
  QFontMetricsF fm(f);
  while (fm.horizontalAdvance(text()) > room && size > 8) {
    size -= 0.5;
    if (f.pixelSize() > 0) f.setPixelSize(int(size));
    else f.setPointSizeF(size);
    fm = QFontMetricsF(f);
  }
  p.setFont(f);
  p.setPen(soft_ ? fill_ : ink_);
  p.drawText(rect(), Qt::AlignCenter, fm.elidedText(text(), Qt::ElideRight, room));
}

}  // namespace qirvane
