#pragma once
// Quantities are exact to the thousandth, the finest any quantity field takes: every
// quantity the table layer stores or reads, every sum of quantities the program keeps
// and every quantity it shows is held to that resolution, so 0.1 + 0.2 kg is 0.3 kg,
// a stock sold to its last gram is 0 and a stock at its alert compares equal to it.
#include <QStringView>

#include <cmath>

namespace qirvane {

inline constexpr int kQtyDecimals = 3;

// The quantity at the resolution (halves away from zero); no negative zero. A value too
// large for thousandths to be exact, or not a number, is left as it is.
inline double exactQty(double q) {
  if (!std::isfinite(q) || std::fabs(q) >= 1e12) return q;
  const double r = std::round(q * 1000.0) / 1000.0;
  return r == 0.0 ? 0.0 : r;
}

// The most whole digits a typed quantity takes: any real count fits, and no barcode (8
// digits and more) scanned into a quantity box can become one.
inline constexpr int kQtyWholeDigits = 7;

// A typed quantity: digits with at most one "." (blanks around it ignored), at most
// kQtyWholeDigits before the point, at the resolution. Anything else (an exponent, a
// sign, letters, a longer number) gives 0, so "1e30" is never read as a count.
inline double qtyFromText(QStringView text) {
  text = text.trimmed();
  double whole = 0, frac = 0, scale = 1;
  int wholeDigits = 0;
  bool point = false, any = false;
  for (const QChar c : text) {
    if (c == u'.') {
      if (point) return 0;
      point = true;
    } else if (c >= u'0' && c <= u'9') {
      any = true;
      const int d = c.unicode() - '0';
      if (point) {
        scale /= 10;
        frac += d * scale;
      } else {
        if (++wholeDigits > kQtyWholeDigits && !(whole == 0 && d == 0)) return 0;
        if (whole == 0 && d == 0) --wholeDigits;
        whole = whole * 10 + d;
      }
    } else {
      return 0;
    }
  }
  return any ? exactQty(whole + frac) : 0;
}

}  // namespace qirvane
