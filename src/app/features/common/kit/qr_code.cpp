/*
 * Draws the QR modules of a text as a square image and packs the same drawing as PNG bytes; a null
 * image or an empty byte array tells the caller that it failed.
 */
#include "features/common/kit/qr_code.h"

#include <QBuffer>
#include <QPainter>
#include <QRect>

namespace qirvane {

QImage qrImage(const QString& text, int side, const QColor& dark) {
  const QrModules m = qrModules(text);
  if (m.isEmpty() || side <= 0) return {};
  QImage img(side, side, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(Qt::NoPen);
  p.setBrush(dark);
  // Module edges on whole pixels so neighbouring modules meet without gaps.
  auto edge = [&](int i) { return int(qint64(i) * side / m.size); };
  // Edges round down, so module widths differ by at most one pixel: 21 modules on 640 pixels have
  // edges at 0, 30, 60 and 91.
  for (int y = 0; y < m.size; ++y)
    for (int x = 0; x < m.size; ++x)
      if (m.dark(x, y)) p.drawRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)));
  return img;
}

QByteArray qrPng(const QString& text) {
  const QImage img = qrImage(text, 640, Qt::black);
  if (img.isNull()) return {};
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  if (!img.save(&buf, "PNG")) return {};
  return bytes;
}

}  // namespace qirvane
