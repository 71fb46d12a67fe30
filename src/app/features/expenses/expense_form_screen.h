#pragma once
// "/expense/new" and "/expense/<id>/edit": the day, the amount, the category, the
// accounts it was paid from (split over several when asked) and a note. A new expense
// starts from the last account and category used on this device, or from a saved
// prefilled expense; an edited due expense stays due.
#include <QDateTime>
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/repos/wallet_legs.h"
#include "db/tables/expense_categories.h"
#include "db/tables/expenses.h"
#include "features/expenses/expense_form_logic.h"
#include "features/expenses/expense_templates.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace qirvane {

class AutoDirectionField;
class ExpenseFormTile;
class PaymentSplitCard;
class ProviderContainer;
class WalletAmountField;
class WalletAppBar;
class WalletDateTile;
class WalletSaveButton;

// What the route hands the form.
struct ExpenseFormArgs {
  std::optional<QString> id;  // present: edits that expense
  std::optional<qint64> amountPaisa;
  std::optional<QString> categoryId;
  std::optional<QString> walletId;
  std::optional<QDateTime> date;
  std::optional<QString> note;
};

class ExpenseFormScreen : public Screen {
  Q_OBJECT
 public:
  ExpenseFormScreen(ProviderContainer& container, ExpenseFormArgs args, QWidget* parent = nullptr);
  ~ExpenseFormScreen() override;

  bool dirty() const;
  bool formShown() const;
  bool saving() const { return saving_; }
  bool saved() const { return saved_; }
  const ExpenseFormErrors& errors() const { return errors_; }
  std::optional<QString> categoryId() const { return categoryId_; }
  const PaymentSplit& split() const { return split_; }
  QDateTime date() const { return date_; }
  const QList<ExpenseTemplate>& templates() const { return templates_; }
  WalletAmountField* amountField() const { return amount_; }
  AutoDirectionField* noteField() const { return note_; }
  ExpenseFormTile* categoryTile() const { return categoryTile_; }
  QLabel* message() const { return message_; }
  QToolButton* templateButton() const { return templateButton_; }
  WalletSaveButton* saveButton() const { return saveButton_; }
  QString title() const;

  void setCategory(const std::optional<QString>& id);
  void setSplit(const PaymentSplit& split);
  void setDate(const QDateTime& date);
  void useTemplate(const ExpenseTemplate& t);
  void save();

 protected:
  void render() override;

 private:
  bool allowed() const;
  bool perm(const char* key) const;
  QString currency() const;
  const db::ExpenseCategory* category(const std::optional<QString>& id) const;
  void prefill(const db::Expense& e);
  void prefillAccount();
  void stickyPrefill();
  void loadTemplates();
  void renderCard();
  // Draws now, whether or not a draw was pending.
  void redraw();
  static QCoro::Task<> pickCategory(QPointer<ExpenseFormScreen> self);
  static QCoro::Task<> pickDateTask(QPointer<ExpenseFormScreen> self);
  static QCoro::Task<> pickTemplate(QPointer<ExpenseFormScreen> self);

  QPointer<ProviderContainer> container_;
  ExpenseFormArgs args_;
  std::optional<QString> biz_;
  QDateTime date_;
  std::optional<QString> categoryId_;
  PaymentSplit split_;
  std::optional<QString> paidBy_;
  std::optional<QString> photoUrl_;
  std::optional<QString> status_;
  std::optional<QDateTime> dueDate_;
  // An edit's expense and split as the form was filled from them.
  std::optional<db::Expense> loadedRow_;
  std::optional<QList<WalletLeg>> loadedLegs_;
  bool saving_ = false;
  bool saved_ = false;
  bool prefilled_ = false;
  bool loaded_ = false;   // edit: the row's first answer came
  bool missing_ = false;  // edit: no such row, or it is trashed
  ExpenseFormErrors errors_;
  QList<ExpenseTemplate> templates_;
  QList<db::ExpenseCategory> categories_;
  bool categoriesLoaded_ = false;

  std::shared_ptr<Watch<std::optional<db::Expense>>> rowWatch_;
  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> catWatch_;

  WalletAppBar* bar_;
  QToolButton* templateButton_;
  QLabel* message_;
  QScrollArea* scroll_;
  WalletDateTile* dateTile_;
  WalletAmountField* amount_;
  QLabel* amountError_;
  ExpenseFormTile* categoryTile_;
  QLabel* categoryError_;
  QWidget* cardHolder_;
  PaymentSplitCard* card_ = nullptr;
  AutoDirectionField* note_;
  WalletSaveButton* saveButton_;
};

ExpenseFormArgs expenseFormArgsFrom(const QString& id, const class RouteArgs& args);
void registerExpenseFormScreen(ProviderContainer& container);

}  // namespace qirvane
