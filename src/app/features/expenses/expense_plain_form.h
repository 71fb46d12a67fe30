#pragma once
// The fields the prefilled-expense form and the repeating-expense form share: a name,
// an amount with its error line, a slot for the form's own rows, the category, the
// accounts card (shown while the amount is above zero) and a note, with the category
// list they read and the account read back from a stored wallet id.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "db/tables/expense_categories.h"
#include "features/common/money/payment_leg_resolver.h"

class QLabel;
class QVBoxLayout;

namespace qirvane {

class AutoDirectionField;
class ExpenseFormTile;
class PaymentSplitCard;
class ProviderContainer;
class Screen;
class Strings;
class WalletAmountField;
class WalletTextBox;

class ExpensePlainForm : public QObject {
  Q_OBJECT
 public:
  // Adds the fields to `into`; `prefix` names them (prefix + "Name", "Amount", ...).
  ExpensePlainForm(Screen* screen, ProviderContainer& container, std::optional<QString> businessId,
                   QVBoxLayout* into, const QString& prefix);
  ~ExpensePlainForm() override;

  WalletTextBox* name() const { return name_; }
  WalletAmountField* amount() const { return amount_; }
  QLabel* amountError() const { return amountError_; }
  // The form's own rows, between the amount and the category.
  QVBoxLayout* slot() const { return slot_; }
  ExpenseFormTile* categoryTile() const { return categoryTile_; }
  PaymentSplitCard* card() const { return card_; }
  AutoDirectionField* note() const { return note_; }

  qint64 amountPaisa() const;
  QString nameText() const;
  std::optional<QString> noteText() const;
  std::optional<QString> categoryId() const { return categoryId_; }
  void setCategory(const std::optional<QString>& id);
  const PaymentSplit& split() const { return split_; }
  void setSplit(const PaymentSplit& split);
  // The split the card starts from (not counted as the user's choice).
  void presetSplit(const PaymentSplit& split) { split_ = split; }
  bool splitTouched() const { return splitTouched_; }
  const QList<db::ExpenseCategory>& categories() const { return categories_; }
  bool categoriesLoaded() const { return categoriesLoaded_; }
  const db::ExpenseCategory* category(const std::optional<QString>& id) const;
  QString currency() const;

  std::optional<QString> nameError;
  std::optional<QString> amountErrorText;
  std::optional<QString> accountError;

  // Shows the account a stored wallet id names, unless the user chose one meanwhile or
  // (`onlyWhenEmpty`) the split already holds a leg.
  void showStoredAccount(const std::optional<QString>& walletId, bool onlyWhenEmpty);
  void focusName();
  // Draws the fields; `mode` is the accounts card's default.
  void render(const Strings& strings, bool saving, PaymentDefault mode);

 private:
  static QCoro::Task<> pickCategory(QPointer<ExpensePlainForm> self);

  QPointer<Screen> screen_;
  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  std::optional<QString> categoryId_;
  PaymentSplit split_;
  bool splitTouched_ = false;
  QList<db::ExpenseCategory> categories_;
  bool categoriesLoaded_ = false;
  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> catWatch_;

  WalletTextBox* name_;
  WalletAmountField* amount_;
  QLabel* amountError_;
  QVBoxLayout* slot_;
  ExpenseFormTile* categoryTile_;
  QWidget* cardHolder_;
  PaymentSplitCard* card_ = nullptr;
  AutoDirectionField* note_;
};

}  // namespace qirvane
