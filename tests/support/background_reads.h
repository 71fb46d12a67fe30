#pragma once
// Turns the event loop until the reads that run off the UI thread have delivered.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "core/db/background_watch.h"

namespace qirvane::test {

// Returns false when a read is still running after timeoutMs of real time.
inline bool settleBackgroundReads(int timeoutMs = 10000) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    if (BackgroundWatchBase::runsInFlight() == 0) break;
    if (t.elapsed() > timeoutMs) return false;
    QThread::msleep(1);
  }
  // What the deliveries set off (renders, follow-up reads) runs too.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  return true;
}

}  // namespace qirvane::test
