#pragma once
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include "core/pdf/pdf_qr.h"

namespace qirvane {

// The modules of a QR code of a text (error correction level L, version chosen by
// the encoder, no quiet zone): the same code the documents draw.
using QrModules = pdf::QrMatrix;
inline QrModules qrModules(const QString& text) { return pdf::qrMatrix(text); }

// The code drawn over the whole of a square image of `side` pixels filled white,
// square dark modules with no gaps between them. A null image when the text
// cannot be encoded.
QImage qrImage(const QString& text, int side, const QColor& dark = QColor(0x15, 0x19, 0x1C));

// The code on a 640 by 640 white canvas in black, encoded as PNG; empty when the
// code or the encoding gives nothing.
QByteArray qrPng(const QString& text);

}  // namespace qirvane
