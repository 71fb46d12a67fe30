#pragma once
// The longest turn of the UI thread in a screen benchmark, two ways: by the wall
// clock, and by the UI thread's own CPU time, which leaves out the time the thread
// waited for a core on a loaded machine (where the wall clock's worst turn is mostly
// the scheduler's).
#include <QElapsedTimer>
#include <QtGlobal>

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

}  // namespace qirvane::bench
