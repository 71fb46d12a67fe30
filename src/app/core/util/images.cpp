/*
 * Normalises pictures by compositing them onto white or by decoding them with their orientation
 * applied.
 */
#include "core/util/images.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace qirvane {

QImage flattenedOnWhite(const QImage& image) {
  QImage flat(image.size(), QImage::Format_RGB32);
  // A new QImage holds uninitialised pixels, so the white must be laid down before transparent
  // parts are drawn over it.
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, image);
  painter.end();
  return flat;
}

QImage uprightImageFrom(const QByteArray& bytes) {
  QBuffer source;
  source.setData(bytes);
  source.open(QIODevice::ReadOnly);
  QImageReader reader(&source);
  reader.setAutoTransform(true);
  return reader.read();
}

}  // namespace qirvane
