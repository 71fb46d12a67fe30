#pragma once
// A wait's turn of the event loop that sleeps instead of spinning.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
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

// How long a wait for something that must happen may take before the test calls it
// lost. A bound says when a test hangs, never how fast the program must be: two cores
// shared by two suites under the sanitizers run a step several times slower than a
// quiet machine, and a bound that a busy machine outlasts fails a sound test. Speed is
// measured in the benchmarks.
inline constexpr int kHangBoundMs = 60000;

// The bound of a wait for something that must happen: what the call asks, raised to the
// hang bound (a call may ask more, for a step that is long by nature).
inline int hangBound(int askedMs = kHangBoundMs) { return std::max(askedMs, kHangBoundMs); }

// Waits for something that must happen, turning the event loop as QTest::qWaitFor does,
// bounded only against a hang. A wait for something that must NOT happen gives its own
// short bound to QTest::qWaitFor or runEventsUntil and expects false.
template <class Predicate>
[[nodiscard]] bool waitFor(Predicate predicate, int askedMs = kHangBoundMs) {
  return QTest::qWaitFor(std::move(predicate), hangBound(askedMs));
}

// runEventsUntil for something that must happen: bounded only against a hang.
inline bool eventually(const std::function<bool()>& done, int askedMs = kHangBoundMs) {
  return runEventsUntil(done, hangBound(askedMs));
}

// Turns the event loop, sleeping between turns (waitForEvents), until `done` holds,
// bounded only against a hang: for waits on another thread or process.
inline bool sleepUntil(const std::function<bool()>& done, int askedMs = kHangBoundMs) {
  const int bound = hangBound(askedMs);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < bound) {
    if (done()) return true;
    waitForEvents();
  }
  return done();
}

// Turns the event loop for `ms` of real time whatever happens: for a step that lets
// work run on without waiting for anything in particular.
inline void runEventsFor(int ms) { (void)runEventsUntil([] { return false; }, ms); }

}  // namespace qirvane::test
