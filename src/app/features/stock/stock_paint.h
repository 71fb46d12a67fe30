#pragma once
// What the stock screens paint alike: a card with the theme's surface and line, and
// a list view that its painted delegate draws on the canvas.
#include <QColor>
#include <QRectF>

class QListView;
class QPainter;
class QWidget;

namespace qirvane {

// A rounded card: the fill, then the theme's line around it.
void paintStockCard(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill);
// A list without frame, sideways scrolling or selection, scrolling by pixels, its
// rows left to a painted delegate.
QListView* newPaintedList(QWidget* parent);

}  // namespace qirvane
