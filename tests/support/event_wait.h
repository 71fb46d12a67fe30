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
// or `timeoutMs` pass; whether it holds.
inline bool runEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  poll.start();
  loop.exec();
  return done();
}

}  // namespace qirvane::test
