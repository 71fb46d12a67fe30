#include "core/format/money_format.h"

#include "core/format/quantity.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qirvane {

namespace money_detail {

constexpr char16_t kMinus = u'\u2212';

// Writes the grouped whole rupees right-aligned ending at `end`; returns the new start.
char16_t* writeGrouped(quint64 whole, bool indian, char16_t* end) {
  char16_t* p = end;
  int digits = 0;
  int groupSize = 3;
  do {
    if (digits == groupSize) {
      *--p = u',';
      digits = 0;
      if (indian) groupSize = 2;
    }
    *--p = static_cast<char16_t>(u'0' + whole % 10);
    whole /= 10;
    ++digits;
  } while (whole != 0);
  return p;
}

// Shortest decimal form of a double that reads back to the same value; whole values
// are written without decimals.
QString shortestDecimal(double value) {
  char buf[400];
  if (!std::isfinite(value)) return QString::number(value);
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (res.ec != std::errc()) return QString::number(value, 'g', 17);
  return QString::fromLatin1(buf, res.ptr - buf);
}

}  // namespace money_detail

QString formatPaisa(qint64 paisa, QStringView currency, bool withSymbol) {
  using namespace money_detail;
  const bool negative = paisa < 0;
  const quint64 magnitude = negative ? quint64(0) - quint64(paisa) : quint64(paisa);
  const quint64 whole = magnitude / 100;
  const unsigned cents = unsigned(magnitude % 100);
  const bool inr = currency == u"INR";

  // Number part, built backwards in a stack buffer.
  char16_t num[40];
  char16_t* end = num + 40;
  char16_t* p = end;
  if (cents != 0) {
    *--p = static_cast<char16_t>(u'0' + cents % 10);
    *--p = static_cast<char16_t>(u'0' + cents / 10);
    *--p = u'.';
  }
  p = writeGrouped(whole, inr, p);
  const qsizetype numLen = end - p;

  QStringView symbol;
  if (withSymbol) {
    if (currency == u"PKR") symbol = u"Rs";
    else if (inr) symbol = u"\u20B9";
    else symbol = currency;
  }
  const qsizetype symLen = withSymbol ? symbol.size() + 1 : 0;
  QString out(qsizetype(negative ? 1 : 0) + symLen + numLen, Qt::Uninitialized);
  QChar* o = out.data();
  if (negative) *o++ = QChar(kMinus);
  if (withSymbol) {
    for (QChar c : symbol) *o++ = c;
    *o++ = u' ';
  }
  for (char16_t* q = p; q != end; ++q) *o++ = QChar(*q);
  return out;
}

QString formatPaisaAscii(qint64 paisa, QStringView currency) {
  QString s = formatPaisa(paisa, currency, true);
  for (QChar& c : s)
    if (c == QChar(money_detail::kMinus)) c = u'-';
  return s;
}

QString formatPaisaTenths(qint64 paisa, QStringView currency) {
  QString s = formatPaisa(paisa, currency, true);
  if (s.contains(u'.') && s.endsWith(u'0')) s.chop(1);
  return s;
}

qint64 paisaFromText(QStringView text) {
  // Keep ASCII digits and points. Longer inputs than the buffer are read in a
  // heap copy (rare: typed amounts are short).
  char small[64];
  std::string large;
  char* buf = small;
  if (text.size() > qsizetype(sizeof small)) {
    large.resize(size_t(text.size()));
    buf = large.data();
  }
  qsizetype n = 0;
  int points = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= u'0' && u <= u'9') || u == u'.') {
      if (u == u'.') ++points;
      buf[n++] = char(u);
    }
  }
  if (n == 0 || points > 1 || (n == 1 && points == 1)) return 0;

  double value = 0;
  auto res = std::from_chars(buf, buf + n, value, std::chars_format::fixed);
  if (res.ec == std::errc::result_out_of_range) {
    // Out of range either way: a huge whole part overflows (the cap), while a long
    // run of zeros after the point underflows to less than a paisa (0).
    for (qsizetype i = 0; i < n && buf[i] != '.'; ++i)
      if (buf[i] != '0') return kMaxTypedPaisa;
    return 0;
  }
  if (res.ec != std::errc() || res.ptr != buf + n) return 0;
  if (value < 0) return 0;
  if (value >= 9'999'999'999.99) return kMaxTypedPaisa;
  return static_cast<qint64>(std::round(value * 100.0));
}

QString rupeesFromPaisa(qint64 paisa) {
  const double rupees = double(paisa) / 100.0;
  return money_detail::shortestDecimal(rupees);
}

// At the quantity resolution, so a sum of thousandths reads as typed; a negative zero
// (a sum of moves that cancel out) reads as a plain "0".
QString formatQty(double quantity) { return money_detail::shortestDecimal(exactQty(quantity)); }

}  // namespace qirvane
