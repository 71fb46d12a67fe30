#pragma once
// Turns the event loop until the reads that run off the UI thread have delivered.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "core/db/background_watch.h"

namespace qirvane::test {

// Returns false when a read is still running after timeoutMs of real time (bounded only
// against a hang). A read asked for and not started yet (its start waits for the next
// turn) counts as running.
inline bool settleBackgroundReads(int timeoutMs = 60000) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    if (BackgroundWatchBase::runsPending() == 0) break;
    if (t.elapsed() > timeoutMs) return false;
    QThread::msleep(1);
  }
  // What the deliveries set off (renders, follow-up reads) runs too; a follow-up read
  // is waited for as well.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  if (BackgroundWatchBase::runsPending() > 0) return t.elapsed() <= timeoutMs && settleBackgroundReads(int(timeoutMs - t.elapsed()));
  return true;
}

}  // namespace qirvane::test
