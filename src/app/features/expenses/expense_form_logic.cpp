/*
 * Checks the expense form's values and words its amounts, working only on its arguments and
 * keeping no state.
 */
#include "features/expenses/expense_form_logic.h"

#include "core/format/money_format.h"
#include "core/l10n/strings.h"

namespace qirvane {

ExpenseFormErrors checkExpenseForm(const Strings& s, qint64 amountPaisa, bool hasCategory, bool due,
                                   const PaymentSplit& split, const QString& currency) {
  ExpenseFormErrors e;
  if (amountPaisa <= 0) {
    e.amount = s[Txt::writeTheAmount];
    return e;
  }
  if (!hasCategory) {
    e.category = s[Txt::chooseACategory];
    return e;
  }
  // A due expense has not been paid yet, so its accounts are not looked at.
  if (due) return e;
  if (split.legs.isEmpty()) {
    e.split = s[Txt::choosePaidFrom];
    return e;
  }
  // The sum is compared only when the payment is split; a single leg passes whatever amount it
  // carries.
  if (split.isSplit() && split.sumPaisa() != amountPaisa)
    e.split = fill(s[Txt::partsMustAddUp], {{QStringLiteral("{r}"), formatPaisa(amountPaisa, currency)}});
  return e;
}

QString expenseApprovalSummary(qint64 amountPaisa, const QString& currency, const std::optional<QString>& categoryLabel) {
  QString out = formatPaisa(amountPaisa, currency);
  if (categoryLabel && !categoryLabel->isEmpty()) out += QStringLiteral(" \u00B7 ") + *categoryLabel;
  return out;
}

bool expenseFormDirty(bool isNew, bool saving, const QString& amountText, const QString& noteText) {
  return isNew && !saving && (!amountText.trimmed().isEmpty() || !noteText.trimmed().isEmpty());
}

QString expenseAmountText(qint64 paisa) {
  const qint64 whole = paisa / 100;
  // The remainder is padded to two digits: 150005 paisa gives 1500 and 5, shown as "1500.05"
  // rather than "1500.5".
  const qint64 cents = qAbs(paisa % 100);
  return QString::number(whole) + QLatin1Char('.') + QString::number(cents).rightJustified(2, QLatin1Char('0'));
}

}  // namespace qirvane
