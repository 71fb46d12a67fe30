/*
 * Paints the logo in logical units onto a transparent pixmap of size times dpr pixels, so a size
 * of 34 at dpr 2 gives 68 pixels a side with the corners still in proportion.
 */
#include "features/common/kit/logo_tile.h"

#include <QPainter>
#include <QPainterPath>

namespace qirvane {

QPixmap logoTile(int size, qreal dpr) {
  static const QPixmap logo(QStringLiteral(":/assets/icon/logo.png"));
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  const qreal radius = size / 4.0;
  clip.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
  p.setClipPath(clip);
  p.drawPixmap(QRectF(0, 0, size, size), logo, QRectF(logo.rect()));
  return pm;
}

}  // namespace qirvane
