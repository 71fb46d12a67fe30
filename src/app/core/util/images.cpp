#include "core/util/images.h"

#include <QPainter>

namespace qirvane {

QImage flattenedOnWhite(const QImage& image) {
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, image);
  painter.end();
  return flat;
}

}  // namespace qirvane
