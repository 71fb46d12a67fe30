#include "features/common/kit/pull_refresh.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "core/providers/provider_container.h"
#include "core/util/async.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/common/kit/layout_aids.h"

namespace qirvane {

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, Run run) : QObject(area), area_(area), run_(std::move(run)) {
  setObjectName(QStringLiteral("pullToRefresh"));
  area->viewport()->installEventFilter(this);
}

void PullToRefresh::pull() {
  if (refreshing_ || !run_) return;
  refreshing_ = true;
  ++runs_;
  emit refreshingChanged(true);
  spawn(runOnce(QPointer<PullToRefresh>(this)), this, QStringLiteral("pull to refresh"));
}

QCoro::Task<> PullToRefresh::runOnce(QPointer<PullToRefresh> self) {
  try {
    auto running = self->run_();
    co_await running;
  } catch (const std::exception&) {
    // The list stays as it is; the next pull tries again.
  }
  if (!self) co_return;
  self->refreshing_ = false;
  emit self->refreshingChanged(false);
}

void PullToRefresh::pulledBy(double amount) {
  pulled_ = amount;
  if (pulled_ > kDistance) {
    pulled_ = 0;
    dragY_.reset();
    pull();
  }
}

bool PullToRefresh::eventFilter(QObject*, QEvent* e) {
  // Only the pointer events are read; the area may be half torn down for the others.
  if (!isPullPointerEvent(e) || area_.isNull()) return false;
  const bool atTop = area_->verticalScrollBar()->value() <= area_->verticalScrollBar()->minimum();
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::LeftButton) dragY_ = me->position().y();
      pulled_ = 0;
      break;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (dragY_ && atTop && (me->buttons() & Qt::LeftButton)) pulledBy(me->position().y() - *dragY_);
      break;
    }
    case QEvent::MouseButtonRelease:
      dragY_.reset();
      pulled_ = 0;
      break;
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(e);
      if (atTop && we->angleDelta().y() > 0) {
        // Each notch at the top pulls like a short drag.
        pulledBy(pulled_ + wheelPullStep(we));
      } else {
        pulled_ = 0;
      }
      break;
    }
    default: break;
  }
  return false;
}

namespace {
// The container goes by value into the run's frame: the puller may go while it runs.
QCoro::Task<> syncOnce(QPointer<ProviderContainer> c) {
  if (!c) co_return;
  auto running = c->read(syncNowSeamProvider).runNow();
  co_await running;
}
}  // namespace

PullToRefresh* pullToSync(QAbstractScrollArea* area, ProviderContainer& container) {
  QPointer<ProviderContainer> c(&container);
  return new PullToRefresh(area, [c] { return syncOnce(c); });
}

}  // namespace qirvane
