#pragma once
// What the stock screens paint alike: a card with the theme's surface and line.
#include <QColor>
#include <QRectF>

#include <QObject>
#include <QPoint>
#include <QPointer>

class QAbstractItemView;
class QPainter;
class QTimer;
class QWidget;

namespace qirvane {

// A rounded card: the fill, then the theme's line around it.
void paintStockCard(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill);

// Holding the left button on a row of the view for half a second asks for the row's
// menu as a right click does (customContextMenuRequested at the press); the release
// that ends the hold is no tap.
class StockLongPress : public QObject {
 public:
  static constexpr int kHoldMs = 500;
  explicit StockLongPress(QAbstractItemView* view);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAbstractItemView* view_;
  QPointer<QObject> viewport_;
  QTimer* timer_;
  QPoint at_;
  bool fired_ = false;
};

}  // namespace qirvane
