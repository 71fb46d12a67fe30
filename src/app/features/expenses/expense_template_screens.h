#pragma once
// Prefilled expenses: "/expenses/templates" lists the business's saved form values,
// "/expenses/templates/new" and "/expenses/templates/<id>/edit" write one.
#include <QHash>
#include <QList>
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/expense_categories.h"
#include "features/expenses/expense_templates.h"

class QLabel;
class QListView;
class QScrollArea;

namespace qirvane {

class TurningRing;

class ExpensePlainForm;
class ProviderContainer;
class Strings;
class WalletAppBar;
class WalletSaveButton;
template <typename Row>
class WatchedListModel;

struct ExpenseCardLook;

// The template picker of the expense form: "Use prefilled" over the templates in their
// order; the tapped one, or none when dismissed.
QCoro::Task<std::optional<ExpenseTemplate>> showExpenseTemplatePicker(QWidget* context, QString currency,
                                                                      QList<ExpenseTemplate> templates);
// A template's card in the list and the picker.
ExpenseCardLook expenseTemplateLook(const ExpenseTemplate& t, const QString& currency);

// The list's subtitle: the category's name when the business has it, then the note.
QString expenseTemplateSubtitle(const Strings& strings, const ExpenseTemplate& t,
                                const QHash<QString, db::ExpenseCategory>& categories);
// The list with `t` in place of the template of the same id, else with `t` appended.
QList<ExpenseTemplate> withExpenseTemplate(QList<ExpenseTemplate> list, const ExpenseTemplate& t);

class ExpenseTemplatesScreen : public Screen {
  Q_OBJECT
 public:
  ExpenseTemplatesScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~ExpenseTemplatesScreen() override;

  bool allowed() const;
  bool loaded() const { return loaded_; }
  const QList<ExpenseTemplate>& templates() const { return list_; }
  QLabel* message() const { return message_; }
  QListView* listView() const { return view_; }
  WalletSaveButton* addButton() const { return add_; }
  QString subtitleOf(int row) const;

  void reload();
  void open(const QString& location);
  void deleteTemplate(const ExpenseTemplate& t);

 protected:
  void render() override;

 private:
  static QCoro::Task<> openTask(QPointer<ExpenseTemplatesScreen> self, QString location);
  static QCoro::Task<> deleteTask(QPointer<ExpenseTemplatesScreen> self, ExpenseTemplate t);
  // Reads the current shop and watches its categories and its stored list.
  void watchShop();

  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  QList<ExpenseTemplate> list_;
  bool loaded_ = false;
  QHash<QString, db::ExpenseCategory> categories_;
  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> catWatch_;
  std::shared_ptr<Watch<std::optional<QString>>> listWatch_;  // the stored list, as another device changes it

  WalletAppBar* bar_;
  QLabel* message_;
  QListView* view_;
  WatchedListModel<ExpenseTemplate>* model_;
  QWidget* foot_;
  WalletSaveButton* add_;
  TurningRing* loading_;  // turns until the list is read
};

class ExpenseTemplateFormScreen : public Screen {
  Q_OBJECT
 public:
  ExpenseTemplateFormScreen(ProviderContainer& container, std::optional<QString> id, QWidget* parent = nullptr);
  ~ExpenseTemplateFormScreen() override;

  bool allowed() const;
  bool formShown() const;
  bool saving() const { return saving_; }
  bool saved() const { return saved_; }
  ExpensePlainForm* form() const { return form_; }
  QLabel* message() const { return message_; }
  WalletSaveButton* saveButton() const { return saveButton_; }
  QString title() const;

  void save();

 protected:
  void render() override;

 private:
  void prefill();

  QPointer<ProviderContainer> container_;
  std::optional<QString> id_;
  std::optional<QString> biz_;
  bool saving_ = false;
  bool saved_ = false;

  WalletAppBar* bar_;
  QLabel* message_;
  QScrollArea* scroll_;
  ExpensePlainForm* form_;
  WalletSaveButton* saveButton_;
};

void registerExpenseTemplateScreens(ProviderContainer& container);

}  // namespace qirvane
