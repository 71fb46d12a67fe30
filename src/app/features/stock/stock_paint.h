#pragma once
// What the stock screens paint alike: a card with the theme's surface and line.
#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace qirvane {

// A rounded card: the fill, then the theme's line around it.
void paintStockCard(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill);

}  // namespace qirvane
