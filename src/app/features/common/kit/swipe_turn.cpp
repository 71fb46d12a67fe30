/*
 * Turns raw mouse and wheel events into pager calls. A press records the start, moves decide
 * whether a sideways drag has begun and report its offset, and the release settles it. The return
 * value tells the caller whether to drop the event. A press is passed on, so the widget under it
 * stays pressed until releaseAway() ends that press from outside.
 */
#include "features/common/kit/swipe_turn.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/util/clock.h"

namespace qirvane {

bool SwipeTurn::handle(QEvent* e, bool rtl) {
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      const auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton) return false;
      pressed_ = true;
      dragging_ = false;
      from_ = m->globalPosition();
      sampleAt_ = lastAt_ = from_;
      sampleMs_ = lastMs_ = nowMs();
      return false;
    }
    case QEvent::MouseMove: {
      if (!pressed_) return false;
      const auto* m = static_cast<QMouseEvent*>(e);
      const QPointF d = m->globalPosition() - from_;
      const qint64 ms = nowMs();
      // The speed at the end is measured from a point of the last 100 ms or so.
      if (ms - sampleMs_ > 100) {
        // The sample steps to the previous move, not the current one. With moves at 60 and 120 ms
        // after the press, the second sets the sample to 60, and a release at 130 measures over 70
        // ms.
        sampleAt_ = lastAt_;
        sampleMs_ = lastMs_;
      }
      lastAt_ = m->globalPosition();
      lastMs_ = ms;
      // With 20 px across, 8 px down starts a drag but 12 px down does not (20 < 24). Once begun,
      // the drag is not tested again.
      if (!dragging_ && std::abs(d.x()) > 16 && std::abs(d.x()) > 2 * std::abs(d.y())) {
        dragging_ = true;
        if (hooks_.took) hooks_.took();
      }
      if (!dragging_) return false;
      const double width = std::max(1.0, hooks_.width ? hooks_.width() : 1.0);
      const double share = std::clamp(std::abs(d.x()) / width, 0.0, 1.0);
      // In a left-to-right layout, 100 px to the right on a 400 px page gives -0.25.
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
      if (hooks_.settle) hooks_.settle(std::abs(dx) > width / 5.0 ? stepFor(dx, rtl) : 0);
      if (hooks_.fling) {
        // At least 1 ms, so the division below never meets zero.
        const qint64 ms = std::max<qint64>(1, nowMs() - sampleMs_);
        hooks_.fling((m->globalPosition().x() - sampleAt_.x()) * 1000.0 / double(ms));
      }
      return true;
    }
    case QEvent::Wheel: {
      const auto* w = static_cast<QWheelEvent*>(e);
      const QPoint a = w->angleDelta();
      if (std::abs(a.x()) <= std::abs(a.y())) return false;
      // Small touchpad deltas add up to a notch: 50 + 50 + 50 makes 150, one step, and the extra
      // 30 is dropped.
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

void SwipeTurn::releaseAway(QPointer<QWidget>& target, bool& sending) {
  // The target is emptied before anything is sent, so a nested call finds nothing to release.
  QPointer<QWidget> under = std::exchange(target, nullptr);
  if (!under) return;
  const QPointF away(-100000.0, -100000.0);
  QMouseEvent release(QEvent::MouseButtonRelease, away, under->mapToGlobal(away), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  sending = true;
  QApplication::sendEvent(under, &release);
  sending = false;
}

}  // namespace qirvane
