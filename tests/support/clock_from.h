#pragma once
// The program's clock set to a fixed moment for a test's life and running on from it in
// real time (timers stay real), so that "today" is the day the test names whatever the
// day it runs on.
#include <QDateTime>
#include <QElapsedTimer>

#include "core/util/clock.h"

namespace qirvane::test {

class ClockFrom : public Clock {
 public:
  explicit ClockFrom(const QDateTime& at) : startMs_(at.toMSecsSinceEpoch()) {
    running_.start();
    Clock::setCurrent(this);
  }
  ~ClockFrom() override { Clock::setCurrent(nullptr); }
  ClockFrom(const ClockFrom&) = delete;
  ClockFrom& operator=(const ClockFrom&) = delete;

  qint64 nowMs() const override { return startMs_ + running_.elapsed(); }
  // Sets the clock to another moment; it runs on from there.
  void set(const QDateTime& at) {
    startMs_ = at.toMSecsSinceEpoch();
    running_.restart();
  }

 private:
  qint64 startMs_;
  QElapsedTimer running_;
};

}  // namespace qirvane::test
