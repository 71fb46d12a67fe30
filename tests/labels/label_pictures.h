#pragma once
// The program's own label symbol as a picture: the bars of labelCodeBars drawn on white
// with a quiet zone of ten modules, at any size; and a camera frame holding such labels.
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>


#include "core/stock/label_codes.h"

namespace qirvane::test {

// The symbol fills `symbol` pixels; the white label around it adds the quiet zone.
// A null picture when the code gives no bars.
inline QImage labelSymbolPicture(LabelCodeKind kind, const QString& code, QSizeF symbol) {
  const QList<BarRect> bars = labelCodeBars(kind, code);
  const int modules = labelCodeModules(kind, code);
  if (bars.isEmpty() || modules <= 0) return {};
  const double quiet = 10 * symbol.width() / modules;
  QImage out(QSize(int(symbol.width() + 2 * quiet), int(symbol.height() + 2 * quiet)), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  for (const BarRect& b : bars)
    p.fillRect(QRectF(quiet + b.left * symbol.width() / 1000, quiet + b.top * symbol.height() / 1000, b.width * symbol.width() / 1000,
                      b.height * symbol.height() / 1000),
               Qt::black);
  return out;
}

// A `frame`-sized camera picture of a shelf with `count` equal labels side by side in its
// middle, turned by `turn` degrees; `soft` blurs it the way an out-of-focus lens does.
inline QImage labelFrame(const QImage& label, QSize frame, int count = 1, double turn = 0, bool soft = false) {
  QImage out(frame, QImage::Format_RGB32);
  out.fill(QColor(0xD8, 0xD2, 0xC4));
  QPainter p(&out);
  p.translate(frame.width() / 2.0, frame.height() / 2.0);
  p.rotate(turn);
  const double gap = label.width() / 20.0;
  const double row = count * label.width() + (count - 1) * gap;
  for (int i = 0; i < count; ++i) p.drawImage(QPointF(-row / 2 + i * (label.width() + gap), -label.height() / 2.0), label);
  p.end();
  if (soft)
    out = out.scaled(frame / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).scaled(frame, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return out;
}

}  // namespace qirvane::test
