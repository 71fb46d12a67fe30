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

QListView* newPaintedList(QWidget* parent) {
  auto* list = new QListView(parent);
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setUniformItemSizes(false);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setMouseTracking(true);
  list->setAutoFillBackground(false);
  list->viewport()->setAutoFillBackground(false);
  return list;
}

}  // namespace qirvane
