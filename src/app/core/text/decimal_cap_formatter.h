#pragma once
#include <QStringView>
#include <QValidator>

class QLineEdit;

namespace qirvane {

// The input rule of decimal amounts: an edit is taken only when the new text is empty
// or holds nothing but the digits 0-9 and at most one ".", with at most `wholeDigits`
// characters before the point and at most `decimals` after it. Any other edit, typed
// or pasted, keeps the previous text (letters, exponents, signs, grouping commas and
// over-long numbers never reach the reader of the amount).
class DecimalCapFormatter : public QValidator {
  Q_OBJECT
 public:
  // Money amounts: 10 whole digits; a percentage: 3.
  static constexpr int kMoneyDigits = 10;
  static constexpr int kPercentDigits = 3;

  explicit DecimalCapFormatter(int wholeDigits, int decimals = 2, QObject* parent = nullptr);
  static bool accepts(QStringView text, int wholeDigits, int decimals = 2);
  State validate(QString& input, int& pos) const override;

 private:
  int wholeDigits_;
  int decimals_;
};

// Puts the money rule (10 whole digits, 2 decimals) on a field.
void capMoneyInput(QLineEdit* field, int wholeDigits = DecimalCapFormatter::kMoneyDigits);
// Puts the quantity rule on a field: what qtyFromText reads (kQtyWholeDigits whole
// digits, three decimals), so a scanned code or an exponent is never taken.
void capQtyInput(QLineEdit* field);

}  // namespace qirvane
