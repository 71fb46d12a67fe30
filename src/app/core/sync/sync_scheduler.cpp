/*
 * Turns outside events and timers into sync runs, all of which go through kick(). A kick spawns a
 * coroutine that runs the engine, after a session restore in offline-account mode, and a finished
 * run ends in afterRun(), which arms or clears the back-off. Beside this, updateRetryArm() keeps a
 * periodic retry going while changes or media wait. A timer id of 0 means not armed, so each timer
 * callback zeroes its own id before anything else.
 */
#include "core/sync/sync_scheduler.h"

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/watch.h"
#include "core/sync/sync_engine.h"
#include "core/util/async.h"

namespace qirvane {

SyncScheduler::SyncScheduler(SyncEngine& engine, Services services, QObject* parent)
    : QObject(parent), engine_(engine), services_(std::move(services)) {}

SyncScheduler::~SyncScheduler() { dispose(); }

void SyncScheduler::start() {
  if (started_) return;
  started_ = true;
  if (services_.touchPresence) services_.touchPresence();
  armPresence();
  outboxWatch_ = engine_.db().watchOutboxCount();
  outboxListener_ = outboxWatch_->listen(this, [this](const qint64& c) { outboxCount(c); });
  kick();
}

void SyncScheduler::dispose() {
  if (!started_) return;
  started_ = false;
  if (outboxWatch_ && outboxListener_ >= 0) outboxWatch_->unlisten(outboxListener_);
  outboxWatch_.reset();
  outboxListener_ = -1;
  for (TimerId* t : {&debounce_, &presenceTimer_, &retryTimer_, &backoffTimer_}) {
    if (*t) TimerSource::current().cancel(*t);
    *t = 0;
  }
}

void SyncScheduler::connectivityChanged(bool online) {
  if (!started_) return;
  // An online event while already online with no back-off armed starts nothing, so repeated events
  // are harmless.
  if (online && (wasOffline_ || backoffTimer_)) kick();
  wasOffline_ = !online;
}

void SyncScheduler::backendReached() {
  // The engine check keeps answers that arrive during a run from starting another one.
  if (started_ && backoffTimer_ && !engine_.isRunning()) kick();
}

void SyncScheduler::appResumed() {
  if (!started_) return;
  kick();
  if (services_.touchPresence) services_.touchPresence();
}

void SyncScheduler::mediaQueueChanged() {
  if (started_) updateRetryArm();
}

void SyncScheduler::outboxCount(qint64 c) {
  const bool first = !sawOutboxCount_;
  sawOutboxCount_ = true;
  // Growth means new changes: going from 2 to 3 arms the debounce, while a drop from 3 to 1 does
  // not.
  if (lastOutboxCount_ < c || (first && c > 0)) {
    // Restarting the delay folds a burst of changes into one kick after the last of them.
    if (debounce_) TimerSource::current().cancel(debounce_);
    debounce_ = TimerSource::current().start(kDebounceMs, this, [this] {
      debounce_ = 0;
      kick();
    });
  }
  lastOutboxCount_ = c;
  updateRetryArm();
}

QCoro::Task<> SyncScheduler::restoreThenSync(bool joined) {
  // The scheduler may be destroyed while the coroutine is suspended, so self is tested before any
  // member is read.
  QPointer<SyncScheduler> self(this);
  auto restore = services_.tryRestore();
  const bool ok = co_await restore;
  if (!self || !ok || !started_) co_return;
  auto run = syncThenCatchUp(joined);
  co_await run;
}

QCoro::Task<> SyncScheduler::syncThenCatchUp(bool joined) {
  QPointer<SyncScheduler> self(this);
  auto run = engine_.syncNow();
  co_await run;
  if (!self || !started_) co_return;
  // A run that was already under way may have pushed before the change that kicked
  // this one was written: one more run follows it, or the change would wait for the
  // retry.
  if (joined && lastOutboxCount_ > 0) {
    auto again = engine_.syncNow();
    co_await again;
    if (!self || !started_) co_return;
  }
  afterRun();
}

void SyncScheduler::afterRun() {
  const bool offline = engine_.status().value().phase == SyncStatus::Phase::waitingForNetwork;
  const int media = services_.pendingMedia ? services_.pendingMedia() : 0;
  if (!offline || (lastOutboxCount_ < 1 && media < 1)) {
    clearBackoff();
    return;
  }
  if (backoffTimer_) TimerSource::current().cancel(backoffTimer_);
  // Steps 0, 1 and 2 give 5000, 10000 and 20000 ms; step 6 would give 320000 and is cut to 300000.
  // The inner min bounds the shift however long the network stays away.
  backoffMs_ = std::min(kRetryMs, kBackoffFirstMs << std::min(backoffStep_, 8));
  ++backoffStep_;
  backoffTimer_ = TimerSource::current().start(backoffMs_, this, [this] {
    backoffTimer_ = 0;
    if (started_) kick();
  });
}

void SyncScheduler::clearBackoff() {
  if (backoffTimer_) TimerSource::current().cancel(backoffTimer_);
  backoffTimer_ = 0;
  backoffStep_ = 0;
  backoffMs_ = 0;
}

void SyncScheduler::kick() {
  ++kicks_;
  // Read before spawning, or this kick's own run could be taken for an earlier one.
  const bool joined = engine_.isRunning();
  if (services_.offlineAccountMode && services_.offlineAccountMode() && services_.tryRestore) {
    spawn(restoreThenSync(joined), this, QStringLiteral("sync kick"));
  } else {
    spawn(syncThenCatchUp(joined), this, QStringLiteral("sync kick"));
  }
  if (services_.drainMedia) services_.drainMedia();
}

void SyncScheduler::updateRetryArm() {
  const int media = services_.pendingMedia ? services_.pendingMedia() : 0;
  if (lastOutboxCount_ > 0 || media > 0) {
    // A timer already armed is left alone, so further changes don't push the tick back.
    if (!retryTimer_) armRetry();
  } else if (retryTimer_) {
    TimerSource::current().cancel(retryTimer_);
    retryTimer_ = 0;
  }
}

void SyncScheduler::armRetry() {
  retryTimer_ = TimerSource::current().start(kRetryMs, this, [this] {
    retryTimer_ = 0;
    // Armed before the work, so that updateRetryArm() at the end of retryTick() can cancel it when
    // nothing waits.
    armRetry();  // periodic: the next tick keeps the phase
    retryTick();
  });
}

void SyncScheduler::retryTick() {
  // With no changes queued only media can be waiting, so the engine is left alone.
  if (lastOutboxCount_ < 1) {
    if (services_.drainMedia) services_.drainMedia();
  } else {
    kick();
  }
  updateRetryArm();
}

void SyncScheduler::armPresence() {
  presenceTimer_ = TimerSource::current().start(kPresenceMs, this, [this] {
    presenceTimer_ = 0;
    if (!started_) return;
    if (services_.touchPresence) services_.touchPresence();
    armPresence();
  });
}

}  // namespace qirvane
