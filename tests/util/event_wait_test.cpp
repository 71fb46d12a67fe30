// The wait the screen suites settle with: its answer is the check that ended it.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "support/event_wait.h"

namespace qirvane {
namespace {

// A quiet time is a condition that holds for a moment: the turn that ends the wait may
// start new work (a five-minute mark's timer due at the same instant renews the home's
// reads), and from then on the same check says "not quiet". The wait held all the same.
TEST(EventWait, AQuietTimeThatHeldIsNotTakenBackByTheWorkTheNextTurnStarts) {
  QElapsedTimer quiet;
  quiet.start();
  bool working = false;
  int checks = 0;
  const bool settled = test::runEventsUntil(
      [&] {
        ++checks;
        if (working) quiet.restart();
        if (quiet.elapsed() < 20) return false;
        working = true;  // the work that starts right after
        return true;
      },
      2000);
  EXPECT_TRUE(settled);
  EXPECT_GT(checks, 1);
}

TEST(EventWait, AConditionThatNeverHoldsEndsTheWaitAtItsTime) {
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(test::runEventsUntil([] { return false; }, 50));
  EXPECT_GE(t.elapsed(), 45);
}

}  // namespace
}  // namespace qirvane
