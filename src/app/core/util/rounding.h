#pragma once
// Rounding of a computed money value (a double of paisa) to whole paisa: the two
// rules of the program. Both give 0 for not-a-number and infinity and clamp a finite
// value beyond the range of qint64 to its nearest end, so no out-of-range double is
// ever converted.
#include <QtGlobal>

namespace qirvane {

// Halves away from zero: 2.5 -> 3, -2.5 -> -3. Every money amount of a form, a line,
// a schedule, an entry, a supplier bill or a cost fact rounds this way.
qint64 roundHalfAwayPaisa(double value);

// Halves up: floor(x), plus one when the fraction is at least one half (2.5 -> 3,
// -2.5 -> -2). The stock cost fold's rule.
qint64 roundHalfUpPaisa(double value);

}  // namespace qirvane
