#include "features/stock/stock_paint.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/qirvane_theme.h"

namespace qirvane {

void paintStockCard(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  p.fillPath(path, fill);
  p.setPen(QPen(sky().line, 1));
  p.drawPath(path);
}


}  // namespace qirvane
