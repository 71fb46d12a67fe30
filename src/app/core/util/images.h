#pragma once
// Small picture helpers shared by the document, upload and file code.
#include <QImage>

namespace qirvane {

// The picture drawn over white, without an alpha channel (for JPEG and for pages
// whose transparent parts must read as paper).
QImage flattenedOnWhite(const QImage& image);

// The picture of encoded bytes turned upright by its orientation metadata; a null
// image for bytes no decoder reads.
QImage uprightImageFrom(const QByteArray& bytes);

}  // namespace qirvane
