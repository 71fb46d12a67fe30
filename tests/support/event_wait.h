#pragma once
// A wait's turn of the event loop that sleeps instead of spinning.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace qirvane::test {

// Runs the events that are pending; when there are none, sleeps until one arrives or
// `ms` pass. A loop that waits for another thread or process turns with this, so it
// leaves the processor to what it waits for (a bare processEvents loop spins on it,
// which on a two-core machine running several suites slows everything it waits for).
inline void waitForEvents(int ms = 5) {
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(ms);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the event loop (no sleeps between turns, a check every 5 ms) until `done` holds
// or `timeoutMs` pass; whether it held. The answer is the check that ended the wait:
// `done` may be a condition that holds for a moment (a quiet time), and the turn in
// which the loop ends can start new work (a timer due at the same instant) that a
// second reading would take for a wait that failed.
inline bool runEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  bool held = false;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (held || !done()) return;
    held = true;
    poll.stop();
    loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  poll.start();
  loop.exec();
  return held || done();
}

}  // namespace qirvane::test
