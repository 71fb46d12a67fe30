#pragma once
// QR codes in documents: the modules of a code at error correction level L, drawn as
// filled squares (vector shapes in the PDF, so they stay sharp at any zoom), without
// human-readable text.
#include <QColor>
#include <QList>
#include <QString>

#include "core/pdf/pdf_layout.h"

namespace qirvane::pdf {

// The square module matrix of the text's QR code (UTF-8, level L, no quiet zone);
// empty when the text is empty or too long for any code.
struct QrMatrix {
  int size = 0;
  QList<bool> cells;  // row by row
  bool isEmpty() const { return size == 0; }
  bool dark(int x, int y) const { return cells[qsizetype(y) * size + x]; }
};
QrMatrix qrMatrix(const QString& text);

// A side x side block of the text's code in the colour; an empty box of that size when
// the text cannot be encoded.
BlockPtr pdfQrCode(const QString& text, double side, QColor color);

}  // namespace qirvane::pdf
