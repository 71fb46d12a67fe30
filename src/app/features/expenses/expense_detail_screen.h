#pragma once
// "/expense/<id>": one expense, following its row live: the amount, the category, the
// day, the accounts it was paid from, the note, when it was added and edited, and Edit
// and Delete for those allowed. A personal expense is locked for viewers without the
// right to see personal expenses, also when its category has been trashed.
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/expense_categories.h"
#include "db/tables/expenses.h"
#include "db/tables/wallets.h"

class QFontMetrics;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class TurningRing;

class ProviderContainer;
class WalletAppBar;

// A leg chip's line in `width`: the account's name cut with an ellipsis, its tail
// ("•••• 1234") always whole after it.
QString expenseLegChipLine(const QString& text, const QString& tail, const QFontMetrics& fm, int width);

// One leg of an expense: its amount, its account transaction and the account.
struct ExpenseLeg {
  qint64 amountPaisa = 0;
  QString txId;
  db::Wallet wallet;
};
// The expense's live legs, oldest first; a leg whose account row is missing is left out.
QList<ExpenseLeg> expenseLegsOf(ProviderContainer& container, const QString& expenseId);

class ExpenseDetailScreen : public Screen {
  Q_OBJECT
 public:
  ExpenseDetailScreen(ProviderContainer& container, QString id, QWidget* parent = nullptr);

  enum class Page { locked, loading, deleted, detail };
  Page page() const { return page_; }
  QLabel* message() const { return message_; }
  QPushButton* editButton() const { return edit_; }
  QPushButton* deleteButton() const { return delete_; }
  // Caption and value of each detail row, in order (the test's view of the page).
  QList<std::pair<QString, QString>> rowTexts() const;
  QString amountText() const;
  const QList<ExpenseLeg>& legs() const { return legs_; }
  // Asks, then moves the expense to the trash.
  void deleteExpense();

 protected:
  void render() override;

 private:
  bool perm(const char* key) const;
  void buildDetail(const db::Expense& e);
  static QCoro::Task<> deleteTask(QPointer<ExpenseDetailScreen> self);

  QPointer<ProviderContainer> container_;
  QString id_;
  std::optional<QString> biz_;
  Page page_ = Page::loading;
  bool rowLoaded_ = false;
  std::optional<db::Expense> row_;
  QList<db::ExpenseCategory> categories_;
  bool categoriesLoaded_ = false;
  std::optional<QSet<QString>> personalIds_;
  QList<ExpenseLeg> legs_;
  QList<std::pair<QString, QString>> rows_;

  std::shared_ptr<Watch<std::optional<db::Expense>>> rowWatch_;
  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> catWatch_;
  std::shared_ptr<Watch<QSet<QString>>> personalWatch_;

  WalletAppBar* bar_;
  QLabel* message_;
  QWidget* state_;      // the lock or loading ring over the message
  QLabel* lockIcon_;
  TurningRing* loading_;
  QScrollArea* scroll_;
  QWidget* body_ = nullptr;
  QWidget* foot_;
  QPushButton* delete_;
  QPushButton* edit_;
};

void registerExpenseDetailScreen(ProviderContainer& container);

}  // namespace qirvane
