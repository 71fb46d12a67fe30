#pragma once
// A spinner's arc that turns once a second: painted where it is, it asks its widget to
// paint again shortly, for as long as the widget keeps painting it.
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qirvane {

inline void paintTurningArc(QPainter& p, QWidget* widget, const QRectF& box, qreal stroke, const QColor& color) {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  const int start = int(-(clock.elapsed() % 1000) * 360 / 1000) * 16;
  p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(box, start, 270 * 16);
  // Only the arc's own square is painted again, not the whole widget under it.
  const QRect dirty = box.adjusted(-stroke, -stroke, stroke, stroke).toAlignedRect();
  QTimer::singleShot(40, widget, [w = QPointer<QWidget>(widget), dirty] {
    if (w) w->update(dirty);
  });
}

}  // namespace qirvane
