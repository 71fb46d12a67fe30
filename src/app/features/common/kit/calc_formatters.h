#pragma once
// The typing rules of the tools' amount and percent fields. Both work on the field's
// old and new value (text plus caret) after an edit and answer the value to show; as
// validators on a QLineEdit a refused edit keeps the previous text and caret.
#include <QString>
#include <QValidator>

#include <optional>

namespace qirvane {

// A field's text with its collapsed caret.
struct EditValue {
  QString text;
  int caret = 0;
  bool operator==(const EditValue&) const = default;
};

// Money while typing: a leading "-" stays, digits are grouped (lakhs for INR,
// thousands otherwise), at most two decimals; the caret keeps the same number of
// digits on its right. More than 10 whole digits, or none before a point, refuse.
// An amount whose save keeps no sign refuses the "-" instead (allowMinus false), so
// the field never shows a sign that the saved figure drops.
class MoneyGroupFormatter : public QValidator {
  Q_OBJECT
 public:
  explicit MoneyGroupFormatter(QString currency, QObject* parent = nullptr);
  MoneyGroupFormatter(QString currency, bool allowMinus, QObject* parent = nullptr);
  // The value to show; nullopt when the edit is refused (the old value stays).
  static std::optional<EditValue> step(const QString& currency, const EditValue& next, bool allowMinus = true);
  EditValue formatEditUpdate(const EditValue& oldValue, const EditValue& newValue) const;
  // A whole text as typed from empty: the grouped text, or empty when refused.
  static QString group(const QString& text, const QString& currency);
  // The grouped digits of a whole number (en or en_IN pattern).
  static QString groupDigits(qint64 value, bool indian);
  State validate(QString& input, int& pos) const override;
  QString currency() const { return currency_; }
  bool allowsMinus() const { return allowMinus_; }

 private:
  QString currency_;
  bool allowMinus_ = true;
};

// Percent while typing: digits and one point, two decimals, never above 100.
class PercentInputFormatter : public QValidator {
  Q_OBJECT
 public:
  explicit PercentInputFormatter(QObject* parent = nullptr);
  static std::optional<EditValue> step(const EditValue& next);
  EditValue formatEditUpdate(const EditValue& oldValue, const EditValue& newValue) const;
  State validate(QString& input, int& pos) const override;
};

}  // namespace qirvane
