#pragma once
// "/expenses/categories": the business's expense categories as a two-level tree of
// blocks (a main category with its sub-categories), a search box, the ready-made
// categories one tap adds, reordering of the main categories and a menu per row to
// edit, add a sub-category or hide. Opening it brings the built-in categories up to date.
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/expense_categories.h"
#include "features/common/money/expense_category_vocab.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
class WalletSaveButton;

// One main category (or an orphaned sub-category) with the sub-categories shown under it.
struct ExpenseCategoryBlock {
  db::ExpenseCategory head;
  QList<db::ExpenseCategory> children;
};
// Roots in order, then the sub-categories whose parent is not a shown root as blocks of
// their own; a query keeps a block whose label or a child's label holds it, with all
// children when the block's own label matches, else only the matching ones.
QList<ExpenseCategoryBlock> expenseCategoryBlocks(const Strings& strings, const QList<db::ExpenseCategory>& visible,
                                                  const QString& query);
// The block ids after moving the block at `from` to the list position `to` (a position
// between blocks, as a drop reports it); the list unchanged for a `from` outside it.
QStringList reorderedBlockIds(const QStringList& ids, int from, int to);

class ExpenseCategoriesScreen : public Screen {
  Q_OBJECT
 public:
  ExpenseCategoriesScreen(ProviderContainer& container, QWidget* parent = nullptr);

  const QList<ExpenseCategoryBlock>& blocks() const { return blocks_; }
  const QList<CatSuggestion>& suggestions() const { return suggestions_; }
  QLineEdit* searchField() const { return search_; }
  QLabel* message() const { return message_; }
  WalletSaveButton* addButton() const { return add_; }
  bool canManage() const;
  bool seeded() const { return seeded_; }
  // The row menu's labels for a category (a main row when `main`).
  QStringList menuLabels(const db::ExpenseCategory& c, bool main) const;
  void openMenu(const db::ExpenseCategory& c, bool main);
  void reorder(int from, int to);
  void addSuggestion(const CatSuggestion& s);
  void deleteCategory(const db::ExpenseCategory& c);

 protected:
  void render() override;

 private:
  bool perm(const char* key) const;
  void seed();
  void rebuildBody();
  static QCoro::Task<> deleteTask(QPointer<ExpenseCategoriesScreen> self, db::ExpenseCategory c);

  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  QString query_;
  bool seeded_ = false;
  bool loaded_ = false;
  QList<db::ExpenseCategory> categories_;
  QList<db::ExpenseCategory> trashed_;
  QList<ExpenseCategoryBlock> blocks_;
  QList<CatSuggestion> suggestions_;
  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> catWatch_;
  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> trashedWatch_;

  WalletAppBar* bar_;
  QLineEdit* search_;
  QLabel* message_;
  QScrollArea* scroll_;
  WalletSaveButton* add_;
};

void registerExpenseCategoriesScreen(ProviderContainer& container);

}  // namespace qirvane
