/*
 * Encodes text as a grid of QR modules and draws that grid as one vector shape. qrMatrix does the
 * encoding and reports failure as an empty matrix; pdfQrCode turns the matrix into a path once and
 * gives the block a painter that scales it to its box.
 */
#include "core/pdf/pdf_qr.h"

#include <QPainter>
#include <QPainterPath>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace qirvane::pdf {

QrMatrix qrMatrix(const QString& text) {
  QrMatrix out;
  if (text.isEmpty()) return out;
  try {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(0);
    writer.setEccLevel(0);  // level L
    writer.setEncoding(ZXing::CharacterSet::UTF8);
    // A size of 0 asks for one unit per module.
    const ZXing::BitMatrix m = writer.encode(text.toStdWString(), 0, 0);
    if (m.width() <= 0 || m.width() != m.height()) return out;
    out.size = m.width();
    // Row-major, as dark() reads it: in a 21-module code, module (3, 2) is cell 2 * 21 + 3 = 45.
    out.cells.resize(qsizetype(out.size) * out.size);
    for (int y = 0; y < out.size; ++y)
      for (int x = 0; x < out.size; ++x) out.cells[qsizetype(y) * out.size + x] = m.get(x, y);
  } catch (const std::exception&) {
    return {};  // too long for any version
  }
  return out;
}

BlockPtr pdfQrCode(const QString& text, double side, QColor color) {
  const QrMatrix m = qrMatrix(text);
  if (m.isEmpty()) return std::make_shared<SpaceBlock>(side, side);
  // One path of every dark module, filled once: neighbouring squares meet without seams.
  auto path = std::make_shared<QPainterPath>();
  path->setFillRule(Qt::WindingFill);
  for (int y = 0; y < m.size; ++y) {
    int x = 0;
    while (x < m.size) {
      if (!m.dark(x, y)) {
        ++x;
        continue;
      }
      // Joins a run of dark modules into one rectangle: dark cells 0 to 6 become a single one of
      // width 7.
      int end = x;
      while (end < m.size && m.dark(end, y)) ++end;
      path->addRect(QRectF(x, y, end - x, 1));
      x = end;
    }
  }
  *path = path->simplified();
  const int n = m.size;
  return std::make_shared<CustomBlock>(side, side, [path, n, color](QPainter& p, const QRectF& r) {
    // The path is in module units, so a box of 84 with 21 modules scales by 4. In a box that is
    // not square the code sits at the top left.
    const double s = std::min(r.width(), r.height()) / n;
    p.save();
    p.translate(r.left(), r.top());
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(*path);
    p.restore();
  });
}

}  // namespace qirvane::pdf
