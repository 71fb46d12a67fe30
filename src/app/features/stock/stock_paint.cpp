#include "features/stock/stock_paint.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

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


StockLongPress::StockLongPress(QAbstractItemView* view) : QObject(view), view_(view), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  timer_->setInterval(kHoldMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    fired_ = true;
    if (view_->indexAt(at_).isValid()) emit view_->customContextMenuRequested(at_);
  });
  viewport_ = view->viewport();
  view->viewport()->installEventFilter(this);
}

bool StockLongPress::eventFilter(QObject* watched, QEvent* event) {
  // Compared with the viewport kept at the start: the filter also sees the viewport's
  // last events while the view is being destroyed, when the view is no view any more.
  if (watched != viewport_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      fired_ = false;
      if (e->button() == Qt::LeftButton) {
        at_ = e->position().toPoint();
        timer_->start();
      }
      return false;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (timer_->isActive() && (e->position().toPoint() - at_).manhattanLength() >= QApplication::startDragDistance())
        timer_->stop();
      return false;
    }
    case QEvent::MouseButtonRelease:
      timer_->stop();
      if (fired_) {
        fired_ = false;
        return true;  // the hold was the menu, not a tap
      }
      return false;
    default:
      return false;
  }
}

}  // namespace qirvane
