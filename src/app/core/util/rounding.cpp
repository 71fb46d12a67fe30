#include "core/util/rounding.h"

#include <cmath>
#include <limits>

namespace qirvane {

namespace {

// A whole-valued finite double into qint64, clamped: 2^63 itself is out of range,
// and every double below it converts exactly.
qint64 clampedWhole(double whole) {
  constexpr double kTop = 9223372036854775808.0;  // 2^63
  if (whole >= kTop) return std::numeric_limits<qint64>::max();
  if (whole <= -kTop) return std::numeric_limits<qint64>::min();
  return qint64(whole);
}

}  // namespace

qint64 roundHalfAwayPaisa(double value) {
  if (!std::isfinite(value)) return 0;
  return clampedWhole(std::round(value));
}

qint64 roundHalfUpPaisa(double value) {
  if (!std::isfinite(value)) return 0;
  const double f = std::floor(value);
  return clampedWhole(value - f >= 0.5 ? f + 1.0 : f);
}

}  // namespace qirvane
