/*
 * Supplies time and one-shot timers from replaceable global sources, falling back to the system
 * clock and QTimer when none is installed. Real timers sit in a table by id until they fire or are
 * cancelled. VirtualTime keeps its timers in a list and runs them only inside advance(), moving
 * its clock to each due time first.
 */
#include "core/util/clock.h"

#include <QHash>
#include <QTimer>
#include <algorithm>

namespace qirvane {

namespace {
class SystemClock final : public Clock {
 public:
  qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

class QtTimerSource final : public TimerSource {
 public:
  TimerId start(qint64 delayMs, QObject* context, std::function<void()> fn) override {
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    // Ids start at 1, which leaves 0 free to mean "no timer", as LimitTimer uses it.
    const TimerId id = next_++;
    timers_.insert(id, timer);
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, ctx, hasContext, fn = std::move(fn)]() {
      timers_.remove(id);
      // The timer is still emitting timeout here, so its deletion waits for the event loop.
      timer->deleteLater();
      if (hasContext && !ctx) return;
      fn();
    });
    if (context) QObject::connect(context, &QObject::destroyed, timer, [this, id]() { cancel(id); });
    // QTimer takes an int: a negative delay becomes 0 and a longer one is cut to INT_MAX
    // milliseconds, about 24.8 days.
    timer->start(int(std::clamp<qint64>(delayMs, 0, INT_MAX)));
    return id;
  }
  void cancel(TimerId id) override {
    // take() gives null for an id that has fired or was cancelled before, so repeating a cancel
    // does nothing.
    if (auto* t = timers_.take(id)) {
      t->stop();
      t->deleteLater();
    }
  }

 private:
  TimerId next_ = 1;
  QHash<TimerId, QTimer*> timers_;
};

SystemClock& systemClock() {
  static SystemClock c;
  return c;
}
QtTimerSource& qtTimers() {
  static QtTimerSource t;
  return t;
}
Clock* g_clock = nullptr;
TimerSource* g_timers = nullptr;
}  // namespace

Clock& Clock::current() { return g_clock ? *g_clock : systemClock(); }
void Clock::setCurrent(Clock* clock) { g_clock = clock; }
TimerSource& TimerSource::current() { return g_timers ? *g_timers : qtTimers(); }
void TimerSource::setCurrent(TimerSource* source) { g_timers = source; }

VirtualTime::VirtualTime(qint64 startMs) : now_(startMs) {}

TimerId VirtualTime::start(qint64 delayMs, QObject* context, std::function<void()> fn) {
  const TimerId id = next_++;
  pending_.push_back({id, now_ + std::max<qint64>(0, delayMs), QPointer<QObject>(context), context != nullptr, std::move(fn)});
  return id;
}

void VirtualTime::cancel(TimerId id) {
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; }),
                 pending_.end());
}

// With now at 0 and timers due at 10 and 30, advance(20) runs the first while nowMs() reads 10,
// then leaves the clock at 20 with the second pending. A timer started by a callback also runs in
// this call if it falls due by the target.
void VirtualTime::advance(qint64 ms) {
  const qint64 target = now_ + ms;
  for (;;) {
    // Searched afresh on each round because a callback may start or cancel timers. Equal due times
    // run in the order they were started, by id.
    auto it = std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
      return a.due != b.due ? a.due < b.due : a.id < b.id;
    });
    if (it == pending_.end() || it->due > target) break;
    // Taken out of the list before the call, since fn may change pending_ and invalidate the
    // iterator.
    Pending p = std::move(*it);
    pending_.erase(it);
    // setNow() may have moved the clock past this due time; max() keeps it from stepping back.
    now_ = std::max(now_, p.due);
    if (p.hasContext && !p.context) continue;
    p.fn();
  }
  now_ = target;
}

int VirtualTime::pendingTimers() const { return int(pending_.size()); }

ScopedVirtualTime::ScopedVirtualTime(qint64 startMs) : VirtualTime(startMs) {
  Clock::setCurrent(this);
  TimerSource::setCurrent(this);
}
ScopedVirtualTime::~ScopedVirtualTime() {
  Clock::setCurrent(nullptr);
  TimerSource::setCurrent(nullptr);
}

}  // namespace qirvane
