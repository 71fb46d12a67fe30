#pragma once
// The expense form's rules, without widgets: the checks before a save, the one-line
// summary the owner's approval request shows, when leaving asks first, the amount as
// the form shows it and the account remembered after a save.
#include <QString>

#include <optional>

#include "features/common/money/payment_leg_resolver.h"

namespace qirvane {

class Strings;

struct ExpenseFormErrors {
  std::optional<QString> amount;
  std::optional<QString> category;
  std::optional<QString> split;
  bool any() const { return amount || category || split; }
};

// The first failing check, in the form's order: the amount, the category, then (for a
// paid expense) the accounts and their sum.
ExpenseFormErrors checkExpenseForm(const Strings& strings, qint64 amountPaisa, bool hasCategory, bool due,
                                   const PaymentSplit& split, const QString& currency);

// "Rs 1,500 · Rent": the amount in the business's currency, then the category label.
QString expenseApprovalSummary(qint64 amountPaisa, const QString& currency, const std::optional<QString>& categoryLabel);

// Only a new expense with something typed (not only spaces) asks before it is left.
bool expenseFormDirty(bool isNew, bool saving, const QString& amountText, const QString& noteText);

// Paisa as the amount field shows them: rupees with exactly two decimals ("1500.00").
QString expenseAmountText(qint64 paisa);

}  // namespace qirvane
