#pragma once
// The longest turn of the UI thread in a screen benchmark, two ways: by the wall
// clock, and by the UI thread's own CPU time, which leaves out the time the thread
// waited for a core on a loaded machine (where the wall clock's worst turn is mostly
// the scheduler's).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace qirvane::bench {

inline qint64 uiThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct TurnTimer {
  qint64 worstWallNs = 0;
  qint64 worstCpuNs = 0;
  void start() {
    wall_.start();
    cpu_ = uiThreadCpuNs();
  }
  void stop() {
    worstWallNs = std::max(worstWallNs, wall_.nsecsElapsed());
    worstCpuNs = std::max(worstCpuNs, uiThreadCpuNs() - cpu_);
  }
  double wallMs() const { return double(worstWallNs) / 1e6; }
  double cpuMs() const { return double(worstCpuNs) / 1e6; }

 private:
  QElapsedTimer wall_;
  qint64 cpu_ = 0;
};

// Turns the event loop until `ready`, timing each turn.
template <typename Ready>
void turnUntil(const Ready& ready, TurnTimer* turns) {
  while (!ready()) {
    turns->start();
    QCoreApplication::processEvents();
    turns->stop();
  }
}

// The worst turns as the benchmark's counters.
inline void putTurns(benchmark::State& state, const TurnTimer& t) {
  state.counters["ui_turn_worst_ms"] = t.wallMs();
  state.counters["ui_turn_cpu_worst_ms"] = t.cpuMs();
}

}  // namespace qirvane::bench
