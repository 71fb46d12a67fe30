/*
 * Gives the controls one way to build curves, size fonts and paint text and shadows. Text goes
 * through labelContent into an AutoTextItem whether it is measured by textWidth or painted by
 * drawText. The text scale is one process-wide number that is only stored here; none of these
 * helpers applies it.
 */
#include "features/common/kit/control_support.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVariant>

#include <cmath>

namespace qirvane::controls {

namespace {
QEasingCurve bezierCurve(qreal x1, qreal y1, qreal x2, qreal y2) {
  QEasingCurve c(QEasingCurve::BezierSpline);
  // The curve starts at (0, 0) implicitly and has to end at (1, 1), so only the two control points
  // vary.
  c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return c;
}
}  // namespace

QEasingCurve easeOut() { return bezierCurve(0.0, 0.0, 0.58, 1.0); }
QEasingCurve easeOutCubic() { return bezierCurve(0.215, 0.61, 0.355, 1.0); }
QEasingCurve easeOutBack() { return bezierCurve(0.175, 0.885, 0.32, 1.275); }

QFont fontPx(qreal px, int weight) {
  QFont f;
  // Points are 72 to the inch against 96 logical pixels, so 16 px becomes 12 pt; cssFontSize uses
  // the same factor.
  f.setPointSizeF(px * 0.75);
  f.setWeight(QFont::Weight(weight));
  return f;
}

QString cssFontSize(qreal px) { return QStringLiteral("font-size: %1pt;").arg(px * 0.75); }

QColor withAlpha(QColor c, qreal opacity) {
  // Scales the alpha the colour already has: half-transparent at opacity 0.5 gives 0.25.
  c.setAlphaF(float(c.alphaF() * opacity));
  return c;
}

AutoTextContent labelContent(const QString& text, const QFont& font, const QColor& color, int maxLines) {
  AutoTextContent s;
  s.text = text;
  s.style.font = font;
  s.style.color = color;
  // Zero or less: as many lines as the text needs.
  if (maxLines > 0) s.maxLines = maxLines;
  s.overflow = TextOverflow::ellipsis;
  s.softWrap = maxLines != 1;
  return s;
}

QSizeF drawText(QPainter* p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                int maxLines, Qt::Alignment horizontal, qreal lineHeight) {
  if (text.isEmpty() || rect.width() <= 0) return {};
  AutoTextContent look = labelContent(text, font, color, maxLines);
  look.softWrap = true;
  look.align = horizontal;
  AutoTextItem item(std::move(look));
  item.setSurrounding(font, Qt::LeftToRight);
  QSizeF size = item.layout(rect.width());
  // lineHeight is a multiple of the pixel size, which dividing by 0.75 restores: 16 px at 1.5
  // reserves at least 24 px. It only ever raises the height, which then decides the centring and
  // the returned size.
  if (lineHeight > 0 && item.isPlain()) size.setHeight(std::max(size.height(), lineHeight * font.pointSizeF() / 0.75));
  const qreal y = rect.top() + (rect.height() - size.height()) / 2;
  p->save();
  p->setClipRect(rect.adjusted(0, -2, 0, 2));
  item.draw(p, QPointF(rect.left(), y), color);
  p->restore();
  return size;
}

qreal textWidth(const QString& text, const QFont& font) {
  AutoTextItem item(labelContent(text, font, Qt::black, 1));
  item.setSurrounding(font, Qt::LeftToRight);
  return std::ceil(item.naturalSize().width());
}

void paintShadow(QPainter* p, const QRectF& rect, qreal radius, const QColor& color, QPointF offset, qreal blur,
                 qreal spread) {
  // A few widening translucent layers approximate a blurred shadow cheaply.
  if (color.alpha() == 0) return;
  p->save();
  p->setPen(Qt::NoPen);
  const int steps = 6;
  for (int i = steps; i >= 1; --i) {
    // With blur 12 and no spread the layers grow from 6 px down to 1 px. The widest is the
    // faintest, and the overlap darkens towards the middle.
    const qreal grow = spread + blur * qreal(i) / steps / 2;
    QColor c = color;
    c.setAlphaF(float(color.alphaF() / steps * 1.6 * (1.0 - qreal(i - 1) / steps)));
    p->setBrush(c);
    p->drawRoundedRect(rect.translated(offset).adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
  }
  p->restore();
}

namespace {
double& textScaleValue() {
  static double v = 1.0;
  return v;
}
}  // namespace

double textScale() { return textScaleValue(); }
void setTextScale(double scale) { textScaleValue() = scale; }

}  // namespace qirvane::controls

namespace qirvane {

// Enter presses the dialog's main button: its one filled button, unless the dialog
// named a default itself (a button that holds the keys takes Enter while it has them).
void defaultToFilledButton(QDialog* dialog) {
  QPushButton* filled = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
    if (b->isDefault()) return;
    if (b->property("qirvaneButton").toString() != QLatin1String("filled")) continue;
    // Two filled buttons leave no clear main one, so neither becomes the default. Setting it waits
    // until the loop ends, because a later button may already be the default.
    if (filled) return;
    filled = b;
  }
  if (filled) filled->setDefault(true);
}

}  // namespace qirvane
