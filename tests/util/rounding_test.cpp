// The two money rounding rules over halves of both signs, huge values and values
// that are no number at all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/util/rounding.h"

namespace qirvane {
namespace {

// Each row holds one input and the answer of both rules, which differ only on negative halves:
// -2.5 goes to -3 away from zero but to -2 upward, while 2.5 gives 3 under both.
TEST(MoneyRounding, HalvesAwayFromZeroAndHalvesUpOverTheWholeRange) {
  // kMax is 2^63 - 1, which no double holds exactly: converted, it becomes 2^63, so a range check
  // has to stop at equality too.
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in;
    qint64 away;
    qint64 up;
  };
  // For 0.49999999999999994 a plain floor(x + 0.5) would answer 1, because the sum rounds to 1.0.
  // Finite values out of range stop at kMax or kMin, while infinities and NaN give 0.
  const Case cases[] = {
      {2.5, 3, 3},
      {-2.5, -3, -2},
      {-0.5, -1, 0},
      {0.5, 1, 1},
      {-1.5, -2, -1},
      {-2.4999, -2, -2},
      {-2.5001, -3, -3},
      {0.49999999999999994, 0, 0},
      {-0.49999999999999994, 0, 0},
      {1234567.5, 1234568, 1234568},
      {-1234567.5, -1234568, -1234567},
      {0.0, 0, 0},
      {-0.0, 0, 0},
      {9.2e18, 9'200'000'000'000'000'000LL, 9'200'000'000'000'000'000LL},
      {-9.2e18, -9'200'000'000'000'000'000LL, -9'200'000'000'000'000'000LL},
      {9223372036854775808.0, kMax, kMax},  // 2^63: one past the top
      {-9223372036854775808.0, kMin, kMin},
      {1e19, kMax, kMax},
      {-1e19, kMin, kMin},
      {1e300, kMax, kMax},
      {-1e300, kMin, kMin},
      {inf, 0, 0},
      {-inf, 0, 0},
      {std::nan(""), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roundHalfAwayPaisa(c.in), c.away) << c.in;
    EXPECT_EQ(roundHalfUpPaisa(c.in), c.up) << c.in;
  }
}

}  // namespace
}  // namespace qirvane
