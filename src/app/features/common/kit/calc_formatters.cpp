/*
 * Turns a field's text and caret after an edit into the ones to show, or refuses the edit. The two
 * static step() functions hold the rules, and validate() and formatEditUpdate() both go through
 * them, so the two routes cannot disagree. Nothing is kept between edits: separators are stripped
 * and grouping is rebuilt from the digits each time, so typed, pasted and already grouped text
 * take the same path.
 */
#include "features/common/kit/calc_formatters.h"

#include <algorithm>

namespace qirvane {

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Digits 0-9 and "." only.
QString cleaned(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (isAsciiDigit(c) || c == u'.') out.append(c);
  return out;
}

// The part after the first point: further points dropped, cut to two digits.
QString decimalsAfter(const QString& clean, qsizetype point) {
  // Digits are cut, not rounded: "1.2.345" leaves "2.345", then "2345", then "23".
  QString rest = clean.mid(point + 1);
  rest.remove(u'.');
  return rest.left(2);
}

}  // namespace

MoneyGroupFormatter::MoneyGroupFormatter(QString currency, QObject* parent)
    : QValidator(parent), currency_(std::move(currency)) {}
MoneyGroupFormatter::MoneyGroupFormatter(QString currency, bool allowMinus, QObject* parent)
    : QValidator(parent), currency_(std::move(currency)), allowMinus_(allowMinus) {}

QString MoneyGroupFormatter::groupDigits(qint64 value, bool indian) {
  const QString digits = QString::number(value < 0 ? -value : value);
  QString out;
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    const qsizetype left = n - i;  // digits from here to the end
    if (i > 0) {
      // For 1234567 the Indian pattern puts commas where 5 and 3 digits are left (12,34,567), the
      // other where 6 and 3 are left (1,234,567).
      const bool comma = indian ? (left == 3 || (left > 3 && (left - 3) % 2 == 0)) : (left % 3 == 0);
      if (comma) out.append(u',');
    }
    out.append(digits.at(i));
  }
  return value < 0 ? QStringLiteral("-") + out : out;
}

std::optional<EditValue> MoneyGroupFormatter::step(const QString& currency, const EditValue& next, bool allowMinus) {
  const QString& raw = next.text;
  if (!allowMinus && raw.contains(u'-')) return std::nullopt;
  const bool negative = raw.startsWith(u'-');
  const QString clean = cleaned(raw);
  // A lone "-" has to pass, or a negative amount could not be typed from its first character.
  if (clean.isEmpty()) return negative ? EditValue{QStringLiteral("-"), 1} : EditValue{QString(), 0};
  const qsizetype point = clean.indexOf(u'.');
  const bool hasPoint = point >= 0;
  const QString whole = hasPoint ? clean.left(point) : clean;
  const QString decimals = hasPoint ? decimalsAfter(clean, point) : QString();
  // The limit counts leading zeros too, as it runs before the conversion drops them.
  if (whole.size() > 10 || whole.isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 value = whole.toLongLong(&ok);
  if (!ok) return std::nullopt;
  QString text = negative ? QStringLiteral("-") : QString();
  text += groupDigits(value, currency == u"INR");
  // The point stays even with no decimals yet, so "12." can be typed on the way to "12.5".
  if (hasPoint) text += u'.' + decimals;

  // Keep as many digits right of the caret as stood there in the typed text.
  const int caretIn = std::clamp(next.caret, 0, int(raw.size()));
  // Separators are not counted, since grouping may add or move them. "12345" with the caret after
  // the 2 has three digits to its right; in "12,345" the third digit from the end is at index 3,
  // so the caret lands just after the comma.
  int digitsAfter = 0;
  for (qsizetype i = caretIn; i < raw.size(); ++i)
    if (isAsciiDigit(raw.at(i))) ++digitsAfter;
  int caret = int(text.size());
  if (digitsAfter > 0) {
    int passed = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
      if (isAsciiDigit(text.at(i)) && ++passed == digitsAfter) {
        caret = int(i);
        break;
      }
    }
    // Dropped leading zeros or cut decimals can leave fewer digits than were counted; the caret
    // then goes to the start.
    if (passed < digitsAfter) caret = 0;
  }
  return EditValue{text, std::clamp(caret, 0, int(text.size()))};
}

EditValue MoneyGroupFormatter::formatEditUpdate(const EditValue& oldValue, const EditValue& newValue) const {
  return step(currency_, newValue, allowMinus_).value_or(oldValue);
}

QString MoneyGroupFormatter::group(const QString& text, const QString& currency) {
  const auto r = step(currency, EditValue{text, int(text.size())});
  return r ? r->text : QString();
}

QValidator::State MoneyGroupFormatter::validate(QString& input, int& pos) const {
  const auto r = step(currency_, EditValue{input, pos}, allowMinus_);
  if (!r) return Invalid;
  input = r->text;
  pos = r->caret;
  // An empty field and a lone "-" are acceptable too, so this state does not promise a complete
  // amount.
  return Acceptable;
}

PercentInputFormatter::PercentInputFormatter(QObject* parent) : QValidator(parent) {}

std::optional<EditValue> PercentInputFormatter::step(const EditValue& next) {
  QString clean = cleaned(next.text);
  if (clean.isEmpty()) return EditValue{QString(), std::clamp(next.caret, 0, 0)};
  const qsizetype point = clean.indexOf(u'.');
  if (point >= 0) clean = clean.left(point) + u'.' + decimalsAfter(clean, point);
  bool ok = false;
  const double value = clean.toDouble(&ok);
  // "100.00" passes and "100.01" is refused. A lone "." does not convert, so it skips the limit
  // and stays, ready for decimals.
  if (ok && value > 100.0) return std::nullopt;
  return EditValue{clean, std::clamp(next.caret, 0, int(clean.size()))};
}

EditValue PercentInputFormatter::formatEditUpdate(const EditValue& oldValue, const EditValue& newValue) const {
  return step(newValue).value_or(oldValue);
}

QValidator::State PercentInputFormatter::validate(QString& input, int& pos) const {
  const auto r = step(EditValue{input, pos});
  if (!r) return Invalid;
  input = r->text;
  pos = r->caret;
  return Acceptable;
}

}  // namespace qirvane
