#pragma once
// "/expenses/categories/new" (optionally inside a parent) and
// "/expenses/categories/<id>/edit": the name, icon, colour and level of a category with
// a live preview. A save closes the page with the category's id.
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "db/tables/expense_categories.h"
#include "features/common/money/look_form_kit.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace qirvane {

class ExpenseFormTile;
class ProviderContainer;
class WalletAppBar;
class WalletSaveButton;
class WalletTextBox;

// The five quick icon cells: the quick icons, or the chosen icon before the first four.
QStringList expCatIconCells(const QString& icon);

class ExpenseCategoryFormScreen : public LookFormScreen {
  Q_OBJECT
 public:
  ExpenseCategoryFormScreen(ProviderContainer& container, std::optional<QString> id, std::optional<QString> parentId,
                            QWidget* parent = nullptr);

  std::optional<QString> parentId() const { return parentId_; }
  bool subLevel() const { return sub_; }
  std::optional<QString> parentError() const { return parentError_; }
  QString previewName() const;

  void setLevel(bool sub);
  void setParent(const std::optional<QString>& id);
  void save() override;

 protected:
  void render() override;

 private:
  bool allowed() const;
  bool perm(const char* key) const;
  const db::ExpenseCategory* find(const std::optional<QString>& id) const;
  const db::ExpenseCategory* edited() const;
  static QCoro::Task<> pickParent(QPointer<ExpenseCategoryFormScreen> self);
  static QCoro::Task<> moreIcons(QPointer<ExpenseCategoryFormScreen> self);

  std::optional<QString> biz_;
  std::optional<QString> routeParentId_;  // the parent the page was opened for
  std::optional<QString> parentId_;
  bool sub_ = false;
  std::optional<QString> parentError_;
  QList<db::ExpenseCategory> categories_;
  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> catWatch_;

  QPushButton* more_;
  QLabel* levelCaption_;
  QPushButton* mainPill_;
  QPushButton* subPill_;
  QLabel* levelLine_;
  ExpenseFormTile* parentTile_;
  QLabel* parentErrorLabel_;
};

void registerExpenseCategoryFormScreen(ProviderContainer& container);

}  // namespace qirvane
