#pragma once
// Small picture helpers shared by the document, upload and file code.
#include <QImage>

namespace qirvane {

// The picture drawn over white, without an alpha channel (for JPEG and for pages
// whose transparent parts must read as paper).
QImage flattenedOnWhite(const QImage& image);

}  // namespace qirvane
