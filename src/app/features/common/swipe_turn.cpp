/*
 * Turns mouse and wheel events into calls on the pager's hooks. A press stores the starting point,
 * moves may grow into a drag that a release settles, and wheel travel is summed separately.
 * Presses and small moves return false, so they still reach the widgets below.
 */
#include "features/common/swipe_turn.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qirvane {

bool SwipeTurn::handle(QEvent* e, bool rtl) {
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      const auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton) return false;
      pressed_ = true;
      dragging_ = false;
      from_ = m->globalPosition();
      return false;
    }
    case QEvent::MouseMove: {
      if (!pressed_) return false;
      const auto* m = static_cast<QMouseEvent*>(e);
      const QPointF d = m->globalPosition() - from_;
      // A move of (20, 5) starts a drag; (20, 12) does not, as 20 is under twice 12. Once started,
      // it lasts until release, even if the finger returns.
      if (!dragging_ && std::abs(d.x()) > 16 && std::abs(d.x()) > 2 * std::abs(d.y())) {
        dragging_ = true;
        if (hooks_.took) hooks_.took();
      }
      if (!dragging_) return false;
      // At least 1, so the division below never meets a zero width.
      const double width = std::max(1.0, hooks_.width ? hooks_.width() : 1.0);
      const double share = std::clamp(std::abs(d.x()) / width, 0.0, 1.0);
      if (hooks_.follow) hooks_.follow(stepFor(d.x(), rtl) * share);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!pressed_) return false;
      pressed_ = false;
      if (!dragging_) return false;
      dragging_ = false;
      const auto* m = static_cast<QMouseEvent*>(e);
      const double dx = m->globalPosition().x() - from_.x();
      const double width = hooks_.width ? hooks_.width() : 0.0;
      // On a 500 px page, 101 px turns and 100 px falls back.
      if (hooks_.settle) hooks_.settle(std::abs(dx) > width / 5.0 ? stepFor(dx, rtl) : 0);
      return true;
    }
    case QEvent::Wheel: {
      const auto* w = static_cast<QWheelEvent*>(e);
      const QPoint a = w->angleDelta();
      if (std::abs(a.x()) <= std::abs(a.y())) return false;
      // Small deltas add up: four of 30 make one step of 120. Any excess is dropped.
      wheelX_ += a.x();
      if (std::abs(wheelX_) >= 120) {
        const int step = stepFor(wheelX_, rtl);
        wheelX_ = 0;
        if (hooks_.wheel) hooks_.wheel(step);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace qirvane
