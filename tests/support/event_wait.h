#pragma once
// A wait's turn of the event loop that sleeps instead of spinning.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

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

}  // namespace qirvane::test
