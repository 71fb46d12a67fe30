/*
 * Draws the tile into a pixmap of size * dpr real pixels; the ratio is set before painting, so the
 * drawing below stays in logical units (size 40 at dpr 2 gives 80 x 80 pixels).
 */
#include "features/common/logo_tile.h"

#include <QPainter>

#include <algorithm>

#include "core/theme/qirvane_theme.h"

namespace qirvane {

QPixmap logoTile(int size, const QFont& font, qreal dpr) {
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(sky().brand);
  p.drawRoundedRect(QRectF(0, 0, size, size), size / 4.0, size / 4.0);
  QFont f = font;
  f.setBold(true);
  f.setPixelSize(std::max(1, size / 2));
  p.setFont(f);
  p.setPen(sky().onBrand);
  p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Q"));
  return pm;
}

}  // namespace qirvane
