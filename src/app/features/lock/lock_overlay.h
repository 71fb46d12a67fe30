#pragma once
// The app lock on the desktop: while the boot's locked state is set the lock screen
// lies over every route of the root. "Paused" is the window minimised or hidden,
// "resumed" shown again; focus moving to another window is neither.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "features/lock/lock_screen.h"

namespace qirvane {

class ProviderContainer;

class LockOverlay : public QObject {
  Q_OBJECT
 public:
  // Follows root's window; owned by root.
  LockOverlay(QWidget* root, ProviderContainer& container);
  LockScreen* screen() const { return screen_; }
  // The lifecycle steps, public for tests.
  void paused();
  void resumed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow(bool locked);
  void watchWindow();

  QPointer<QWidget> root_;
  QPointer<QWidget> window_;
  QPointer<ProviderContainer> container_;
  QPointer<LockScreen> screen_;
  bool isPaused_ = false;
  // The last leave could not be stored: the return locks whatever the delay.
  bool leftUnrecorded_ = false;
};

}  // namespace qirvane
