#pragma once
// The bound on every amount the program makes: a line, a bill or a total above the
// largest amount typed input can produce (kMaxTypedPaisa) is refused where it is made,
// never clamped; sums are checked as they add, so they never wrap.
#include <QtGlobal>

#include <cmath>
#include <limits>

#include "core/format/money_format.h"

namespace qirvane {

// The code of the AppError a repository throws for an amount past the largest.
inline constexpr char kAmountTooLarge[] = "amount_too_large";

// True when the amount is within 0 .. kMaxTypedPaisa (negatives are the caller's own rule).
inline bool withinAmountLimit(qint64 paisa) { return paisa <= kMaxTypedPaisa && paisa >= -kMaxTypedPaisa; }

// A rate times a quantity, before rounding: false when it passes the largest amount
// (or is not a number), so the caller can refuse it rather than round a clamp.
inline bool productWithinAmountLimit(qint64 ratePaisa, double qty) {
  const double v = double(ratePaisa) * qty;
  return std::isfinite(v) && std::fabs(v) < double(kMaxTypedPaisa) + 0.5;
}

// Adds b to *sum; false, and *sum left as it was, when the sum would pass the largest
// amount.
inline bool addWithinAmountLimit(qint64* sum, qint64 b) {
  qint64 r = 0;
  if (__builtin_add_overflow(*sum, b, &r) || !withinAmountLimit(r)) return false;
  *sum = r;
  return true;
}

// Adds b to *sum, holding it at the end of qint64 instead of wrapping (for figures that
// are only shown, their parts each checked where they were made).
inline void addSaturating(qint64* sum, qint64 b) {
  qint64 r = 0;
  if (__builtin_add_overflow(*sum, b, &r)) r = b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
  *sum = r;
}

}  // namespace qirvane
