#include "features/common/stock/stock_paint.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>

#include "core/theme/qirvane_theme.h"

namespace qirvane {

namespace {
void drawStockCard(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill, const QColor& line) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  p.fillPath(path, fill);
  p.setPen(QPen(line, 1));
  p.drawPath(path);
}
}  // namespace

void paintStockCard(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill) {
  const QColor line = sky().line;
  // A list paints the same few cards over and over: on a screen the card is drawn once
  // into a picture and copied after. Other painters (paper, a scaled view), a card that
  // does not sit on whole pixels, or a huge one are drawn as they are.
  QPaintDevice* device = p.device();
  const int type = device ? device->devType() : 0;
  const bool screenLike = type == QInternal::Widget || type == QInternal::Pixmap || type == QInternal::Image;
  const QPointF at = p.transform().map(rect.topLeft());
  const qreal dpr = device ? device->devicePixelRatioF() : 1.0;
  const auto whole = [dpr](qreal v) { return std::abs(v * dpr - std::round(v * dpr)) < 1e-6; };
  if (!screenLike || p.transform().type() > QTransform::TxTranslate || !whole(at.x()) || !whole(at.y()) || !whole(rect.width()) ||
      !whole(rect.height()) || rect.width() > 4096 || rect.height() > 2048 || rect.isEmpty()) {
    drawStockCard(p, rect, radius, fill, line);
    return;
  }
  // One pixel around the card for the half of the line that falls outside it.
  const QString key = QStringLiteral("stockCard:%1x%2:%3:%4:%5:%6:%7")
                          .arg(rect.width())
                          .arg(rect.height())
                          .arg(radius)
                          .arg(fill.rgba(), 8, 16)
                          .arg(line.rgba(), 8, 16)
                          .arg(dpr)
                          .arg(p.testRenderHint(QPainter::Antialiasing) ? 1 : 0);
  QPixmap card;
  if (!QPixmapCache::find(key, &card)) {
    card = QPixmap(QSize(int(std::round((rect.width() + 2) * dpr)), int(std::round((rect.height() + 2) * dpr))));
    card.setDevicePixelRatio(dpr);
    card.fill(Qt::transparent);
    QPainter q(&card);
    q.setRenderHints(p.renderHints());
    drawStockCard(q, QRectF(1, 1, rect.width(), rect.height()), radius, fill, line);
    q.end();
    QPixmapCache::insert(key, card);
  }
  p.drawPixmap(rect.topLeft() - QPointF(1, 1), card);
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
