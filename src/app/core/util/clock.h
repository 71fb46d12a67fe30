#pragma once
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>

namespace qirvane {

// The time source of the whole program. Code asks Clock::current() instead of the
// system clock, so tests can pin and step time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual qint64 nowMs() const = 0;
  QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

  static Clock& current();
  // Install a clock (not owned); nullptr restores the system clock.
  static void setCurrent(Clock* clock);
};

inline qint64 nowMs() { return Clock::current().nowMs(); }
inline QDateTime now() { return Clock::current().now(); }

// One-shot timers. The scheduler's delays go through this, so tests can run them
// with a virtual timer source instead of sleeping.
using TimerId = quint64;

class TimerSource {
 public:
  virtual ~TimerSource() = default;
  // Calls fn once after delayMs, unless cancelled or the context object is gone.
  virtual TimerId start(qint64 delayMs, QObject* context, std::function<void()> fn) = 0;
  virtual void cancel(TimerId id) = 0;

  static TimerSource& current();
  static void setCurrent(TimerSource* source);  // nullptr restores real timers
};

// A virtual clock and timer source: time stands still until advance() moves it,
// firing the due timers in order of their due time.
class VirtualTime : public Clock, public TimerSource {
 public:
  explicit VirtualTime(qint64 startMs = 1'700'000'000'000);
  qint64 nowMs() const override { return now_; }
  TimerId start(qint64 delayMs, QObject* context, std::function<void()> fn) override;
  void cancel(TimerId id) override;

  void setNow(qint64 ms) { now_ = ms; }
  void advance(qint64 ms);
  int pendingTimers() const;

 private:
  struct Pending {
    TimerId id;
    qint64 due;
    QPointer<QObject> context;
    bool hasContext;
    std::function<void()> fn;
  };
  qint64 now_;
  TimerId next_ = 1;
  std::vector<Pending> pending_;
};

// Installs a VirtualTime as the current clock and timer source for its lifetime.
class ScopedVirtualTime : public VirtualTime {
 public:
  explicit ScopedVirtualTime(qint64 startMs = 1'700'000'000'000);
  ~ScopedVirtualTime() override;
};

}  // namespace qirvane
