/*
 * Restricts amount fields by judging the whole text that an edit would leave, so typing and
 * pasting pass the same test.
 */
#include "core/text/decimal_cap_formatter.h"

#include "core/format/quantity.h"

#include <QLineEdit>

namespace qirvane {

DecimalCapFormatter::DecimalCapFormatter(int wholeDigits, int decimals, QObject* parent)
    : QValidator(parent), wholeDigits_(wholeDigits), decimals_(decimals) {}

bool DecimalCapFormatter::accepts(QStringView text, int wholeDigits, int decimals) {
  if (text.isEmpty()) return true;
  qsizetype point = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('.')) {
      if (point >= 0) return false;
      point = i;
    } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      return false;
    }
  }
  // For "12.5" the point is at 2, giving 2 digits before it and 4 - 2 - 1 = 1 after. "5." and a
  // lone "." pass too.
  const qsizetype whole = point < 0 ? text.size() : point;
  const qsizetype after = point < 0 ? 0 : text.size() - point - 1;
  return whole <= wholeDigits && after <= decimals;
}

QValidator::State DecimalCapFormatter::validate(QString& input, int&) const {
  // Invalid makes the line edit refuse the change, so each step of typing a number must itself be
  // acceptable.
  return accepts(input, wholeDigits_, decimals_) ? Acceptable : Invalid;
}

void capMoneyInput(QLineEdit* field, int wholeDigits) {
  if (!field) return;
  // The field is the validator's parent and deletes it.
  field->setValidator(new DecimalCapFormatter(wholeDigits, 2, field));
}

void capQtyInput(QLineEdit* field) {
  if (!field) return;
  field->setValidator(new DecimalCapFormatter(kQtyWholeDigits, kQtyDecimals, field));
}

}  // namespace qirvane
