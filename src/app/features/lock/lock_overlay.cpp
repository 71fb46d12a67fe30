/*
 * Keeps a lock screen on top of the root widget for as long as lockedProvider says locked, and
 * turns window events into the decision to lock. Minimising or hiding leads to paused(), coming
 * back to resumed(); isPaused_ pairs the two. Both only set the locked state, and follow() reacts
 * to it.
 */
#include "features/lock/lock_overlay.h"

#include <QEvent>
#include <QWindowStateChangeEvent>

#include <utility>

#include "core/providers/provider_container.h"
#include "features/lock/lock_screen.h"
#include "features/common/account/lock_service.h"
#include "core/util/log.h"

namespace qirvane {

LockOverlay::LockOverlay(QWidget* root, ProviderContainer& container)
    : QObject(root), root_(root), container_(&container) {
  root->installEventFilter(this);
  watchWindow();
  // Firing at once covers an app that is already locked when the overlay is built.
  container.listen(lockedProvider, this, [this](LockedNotifier& n) { follow(n.value()); }, /*fireImmediately=*/true);
}

void LockOverlay::watchWindow() {
  QWidget* w = root_ ? root_->window() : nullptr;
  if (w == window_) return;
  if (window_) window_->removeEventFilter(this);
  window_ = w;
  if (window_ && window_ != root_) window_->installEventFilter(this);
}

void LockOverlay::follow(bool locked) {
  if (!root_ || !container_) return;
  if (!locked) {
    // Deleted later, as the unlock may come from one of the screen's own handlers. The pointer is
    // cleared now so that the next lock builds a new screen.
    if (screen_) screen_->deleteLater();
    screen_ = nullptr;
    return;
  }
  if (screen_) return;
  screen_ = new LockScreen(*container_, root_);
  screen_->setGeometry(root_->rect());
  screen_->show();
  screen_->raise();
  screen_->setFocus();
}

// Minimising and hiding can both report the same leave; only the first one counts.
void LockOverlay::paused() {
  if (isPaused_ || !container_) return;
  isPaused_ = true;
  LockService& lock = container_->read(lockServiceProvider);
  if (!lock.pinIsSet()) return;
  // The lock comes first: nothing that fails after it can leave the app open.
  if (lock.lockAfterSeconds() < 1) container_->read(lockedProvider).lock();
  try {
    lock.recordLeft();
  } catch (const std::exception& e) {
    // No leave time stored reads as "never left" on return: for this run the absence
    // counts as away too long instead.
    leftUnrecorded_ = true;
    logLine("[lock] ", QStringLiteral("leave time not stored: ") + QString::fromUtf8(e.what()));
  }
}

void LockOverlay::resumed() {
  if (!isPaused_ || !container_) return;
  isPaused_ = false;
  // Read and reset together, so one failed store affects one return only.
  const bool unrecorded = std::exchange(leftUnrecorded_, false);
  LockService& lock = container_->read(lockServiceProvider);
  // Asked first, so that the stored leave time is consumed either way.
  const bool due = lock.shouldLockOnResume();
  if (due || (unrecorded && lock.pinIsSet())) container_->read(lockedProvider).lock();
}

bool LockOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == root_) {
    if (event->type() == QEvent::Resize && screen_) screen_->setGeometry(root_->rect());
    if (event->type() == QEvent::ParentChange) watchWindow();
    return false;
  }
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::WindowStateChange:
        // Maximising also arrives here; only going into or out of the minimised state matters.
        if (window_->isMinimized()) {
          paused();
        } else if (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) {
          resumed();
        }
        break;
      case QEvent::Hide:
        paused();
        break;
      case QEvent::Show:
        if (!window_->isMinimized()) resumed();
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace qirvane
