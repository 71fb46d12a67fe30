#pragma once
// "/expenses/categories/new" (optionally inside a parent) and
// "/expenses/categories/<id>/edit": the name, icon, colour and level of a category with
// a live preview. A save closes the page with the category's id.
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/expense_categories.h"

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

class ExpenseCategoryFormScreen : public Screen {
  Q_OBJECT
 public:
  ExpenseCategoryFormScreen(ProviderContainer& container, std::optional<QString> id, std::optional<QString> parentId,
                            QWidget* parent = nullptr);

  bool formShown() const;
  QString title() const;
  QLabel* message() const { return message_; }
  WalletTextBox* nameBox() const { return name_; }
  QString icon() const { return icon_; }
  std::optional<QString> colour() const { return colour_; }
  std::optional<QString> parentId() const { return parentId_; }
  bool subLevel() const { return sub_; }
  std::optional<QString> nameError() const { return nameError_; }
  std::optional<QString> parentError() const { return parentError_; }
  QString previewName() const;

  void setIcon(const QString& icon);
  void setColour(const std::optional<QString>& colour);
  void setLevel(bool sub);
  void setParent(const std::optional<QString>& id);
  void save();

 protected:
  void render() override;

 private:
  bool allowed() const;
  bool perm(const char* key) const;
  const db::ExpenseCategory* find(const std::optional<QString>& id) const;
  const db::ExpenseCategory* edited() const;
  static QCoro::Task<> pickParent(QPointer<ExpenseCategoryFormScreen> self);
  static QCoro::Task<> moreIcons(QPointer<ExpenseCategoryFormScreen> self);

  QPointer<ProviderContainer> container_;
  std::optional<QString> id_;
  std::optional<QString> biz_;
  QString icon_ = QStringLiteral("category");
  std::optional<QString> colour_;
  std::optional<QString> parentId_;
  bool sub_ = false;
  std::optional<QString> nameError_;
  std::optional<QString> parentError_;
  bool saving_ = false;
  bool prefilled_ = false;
  QList<db::ExpenseCategory> categories_;
  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> catWatch_;

  WalletAppBar* bar_;
  QLabel* message_;
  QScrollArea* scroll_;
  QWidget* preview_;
  WalletTextBox* name_;
  QLabel* seededHint_;
  QLabel* iconCaption_;
  QList<QToolButton*> cells_;
  QPushButton* more_;
  QLabel* colourCaption_;
  QWidget* swatches_;
  QLabel* levelCaption_;
  QPushButton* mainPill_;
  QPushButton* subPill_;
  QLabel* levelLine_;
  ExpenseFormTile* parentTile_;
  QLabel* parentErrorLabel_;
  WalletSaveButton* saveButton_;
};

void registerExpenseCategoryFormScreen(ProviderContainer& container);

}  // namespace qirvane
