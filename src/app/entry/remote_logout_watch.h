#pragma once
// The check that the shop owner has not ended this device's login: at start, when the
// program comes back to the front and every 120 s while it runs. When the backend says
// the device was revoked after this account signed in here, the "Signed out by your
// shop" notice shows and the account is signed out without the question about unsent
// changes (they stay in the account's file for the next sign-in).
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "core/util/clock.h"

class QWidget;

namespace qirvane {

class ProviderContainer;

class RemoteLogoutWatch : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kIntervalMs = 120'000;
  // Checks at once and then on the timer; `root` holds the notice and owns the watch.
  RemoteLogoutWatch(ProviderContainer& container, QWidget* root);
  ~RemoteLogoutWatch() override;

  // Checks now (single flight: a check under way absorbs this one).
  void check();
  // The periodic check, armed again from now.
  void startTimer();
  void stopTimer();
  bool timerArmed() const { return timer_ != 0; }
  bool checking() const { return inFlight_; }
  // Completed checks (for tests).
  int checks() const { return checks_; }

 private:
  static QCoro::Task<> run(QPointer<RemoteLogoutWatch> self);
  static QCoro::Task<> notifyAndSignOut(QPointer<RemoteLogoutWatch> self);
  void tick();

  QPointer<ProviderContainer> container_;
  QPointer<QWidget> root_;
  TimerId timer_ = 0;
  TimerSource* timerSource_ = nullptr;
  bool inFlight_ = false;
  int checks_ = 0;
};

// The watch of a root made by createRootWidget (none for any other widget).
RemoteLogoutWatch* remoteLogoutWatchOf(QWidget* root);

}  // namespace qirvane
