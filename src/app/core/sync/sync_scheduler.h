#pragma once
// Starts sync runs without the user asking: at start, when the app comes back to the
// foreground, when the network comes back, 300 ms after changes are queued, and every
// 300 s while changes or photos still wait. A run that found no network while changes
// wait is tried again sooner, after 5 s, 10 s, 20 s... up to the 300 s of the retry;
// while it waits so, a connectivity event or any answer from the backend starts a run
// at once. Keeps the device's presence fresh every 120 s. Every delay runs on
// TimerSource, so tests step it with virtual time.
#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "core/util/clock.h"

namespace qirvane {

class SyncEngine;
template <typename T>
class Watch;

class SyncScheduler : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kDebounceMs = 300;
  static constexpr qint64 kPresenceMs = 120000;
  static constexpr qint64 kRetryMs = 300000;
  static constexpr qint64 kBackoffFirstMs = 5000;

  // What the scheduler uses of other areas; the boot fills them in. An empty one is
  // skipped (no offline-account mode, no photo queue, no presence).
  struct Services {
    std::function<void()> touchPresence;
    std::function<bool()> offlineAccountMode;
    // Restores the offline account's session; true when a run may start.
    std::function<QCoro::Task<bool>()> tryRestore;
    std::function<void()> drainMedia;
    std::function<int()> pendingMedia;
  };

  SyncScheduler(SyncEngine& engine, Services services = {}, QObject* parent = nullptr);
  ~SyncScheduler() override;

  void start();
  // Stops every trigger and timer; no kick, no flush.
  void dispose();

  // Inputs the boot connects: a connectivity event (true when any link is up), the
  // app coming back to the foreground, and a change of the photo queue.
  void connectivityChanged(bool online);
  void appResumed();
  void mediaQueueChanged();
  // The backend answered a request (any request of the app).
  void backendReached();

  bool retryArmed() const { return retryTimer_ != 0; }
  // The delay of the back-off now armed after a run without network, or 0.
  qint64 backoffMs() const { return backoffTimer_ ? backoffMs_ : 0; }
  int kicks() const { return kicks_; }

 private:
  void kick();
  void outboxCount(qint64 count);
  void updateRetryArm();
  void retryTick();
  void armPresence();
  void armRetry();
  // After each run: without network and with changes waiting, the next run comes
  // after the next step of the back-off; otherwise the back-off starts over.
  void afterRun();
  void clearBackoff();
  QCoro::Task<> restoreThenSync(bool joined);
  QCoro::Task<> syncThenCatchUp(bool joined);

  SyncEngine& engine_;
  Services services_;
  bool started_ = false;
  qint64 lastOutboxCount_ = 0;
  bool sawOutboxCount_ = false;
  bool wasOffline_ = false;
  TimerId debounce_ = 0;
  TimerId presenceTimer_ = 0;
  TimerId retryTimer_ = 0;
  TimerId backoffTimer_ = 0;
  qint64 backoffMs_ = 0;
  int backoffStep_ = 0;
  int kicks_ = 0;
  std::shared_ptr<Watch<qint64>> outboxWatch_;
  int outboxListener_ = -1;
};

}  // namespace qirvane
