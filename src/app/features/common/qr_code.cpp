/*
 * Encodes text as a square grid of QR modules with ZXing, then paints that grid as an image or
 * saves it as PNG bytes. Each step is built on the one before, so text that gives no grid ends as
 * a null image and as empty bytes.
 */
#include "features/common/qr_code.h"

#include <QBuffer>
#include <QPainter>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <exception>

namespace qirvane {

QrModules qrModules(const QString& text) {
  QrModules out;
  if (text.isEmpty()) return out;
  try {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    // The grid holds the modules alone, with no light border, so the outermost modules touch the
    // edge of the painted image.
    writer.setMargin(0);
    writer.setEccLevel(0);  // level L
    writer.setEncoding(ZXing::CharacterSet::UTF8);
    // A size of 0 asks for one pixel per module.
    const ZXing::BitMatrix m = writer.encode(text.toStdWString(), 0, 0);
    if (m.width() <= 0 || m.width() != m.height()) return out;
    out.size = m.width();
    out.cells.resize(qsizetype(out.size) * out.size);
    for (int y = 0; y < out.size; ++y)
      for (int x = 0; x < out.size; ++x) out.cells[y * out.size + x] = m.get(x, y);
  } catch (const std::exception&) {
    // Too long for any version: no code.
    return {};
  }
  return out;
}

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
  // At side 640 with 25 modules the edges fall at 0, 25, 51 and 76, so modules are 25 or 26 pixels
  // wide. The -1 is needed because a QRect made from two points includes both corners.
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
