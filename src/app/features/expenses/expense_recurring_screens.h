#pragma once
// Repeating expenses: "/expenses/recurring" lists the business's schedules (pause,
// start again, delete), "/expenses/recurring/new" and "/expenses/recurring/<id>/edit"
// write one. The start-up pass books what falls due; these screens never write expenses.
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/expense_categories.h"
#include "db/tables/recurring_expenses.h"

class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVariantAnimation;

namespace qirvane {

class ExpenseFormTile;
class ExpensePlainForm;
class ProviderContainer;
class Strings;
class WalletAppBar;
class WalletSaveButton;
class TurningRing;
template <typename Row>
class WatchedListModel;

// "Every day", "Every week", "Every year"; "Every month" for monthly, none and anything else.
QString recurringFrequencyText(const Strings& strings, const std::optional<QString>& frequency);
// "Every month · Next: 05/02/2026".
QString recurringRowSubtitle(const Strings& strings, const db::RecurringExpense& row);
// The rows without those whose category is hidden (rows without a category stay).
QList<db::RecurringExpense> visibleTemplates(const QList<db::RecurringExpense>& rows, const QSet<QString>& hidden);
// "January" .. "December", the same in every language.
QString recurringMonthName(int month);
// The weekday (1 = Monday .. 7 = Sunday) in the user's language.
QString recurringWeekdayName(const Strings& strings, int weekday);

class ExpenseRecurringScreen : public Screen {
  Q_OBJECT
 public:
  ExpenseRecurringScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~ExpenseRecurringScreen() override;

  bool allowed() const;
  bool canManage() const;
  const QList<db::RecurringExpense>& shown() const { return shown_; }
  QLabel* message() const { return message_; }
  QListView* listView() const { return view_; }
  WalletSaveButton* addButton() const { return add_; }
  // The menu's labels for a row, in order.
  QStringList menuLabels(const db::RecurringExpense& row) const;
  void tapRow(int row);
  void setActive(const db::RecurringExpense& row, bool active);
  void deleteTemplate(const db::RecurringExpense& row);

 protected:
  void render() override;

 private:
  void refilter();
  static QCoro::Task<> deleteTask(QPointer<ExpenseRecurringScreen> self, QString id);

  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  QList<db::RecurringExpense> rows_;
  bool rowsLoaded_ = false;
  std::optional<QSet<QString>> personalCats_;
  QHash<QString, db::ExpenseCategory> categories_;
  QList<db::RecurringExpense> shown_;
  std::shared_ptr<BackgroundWatch<QList<db::RecurringExpense>>> rowsWatch_;
  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> catWatch_;
  std::shared_ptr<Watch<QSet<QString>>> personalWatch_;

  WalletAppBar* bar_;
  QLabel* message_;
  QListView* view_;
  WatchedListModel<db::RecurringExpense>* model_;
  QWidget* foot_;
  WalletSaveButton* add_;
  TurningRing* loading_;   // turns until the rows (and the categories to hide) are read
  QLabel* emptyIcon_;      // the repeat mark over the empty list's words
  QLabel* emptySub_;       // the smaller line under them
};

class ExpenseRecurringFormScreen : public Screen {
  Q_OBJECT
 public:
  ExpenseRecurringFormScreen(ProviderContainer& container, std::optional<QString> id, QWidget* parent = nullptr);
  ~ExpenseRecurringFormScreen() override;

  bool allowed() const;
  bool formShown() const;
  bool saving() const { return saving_; }
  bool saved() const { return saved_; }
  ExpensePlainForm* form() const { return form_; }
  QLabel* message() const { return message_; }
  WalletSaveButton* saveButton() const { return saveButton_; }
  QString title() const;
  QString frequency() const { return frequency_; }
  int dayOfMonth() const { return day_; }
  int weekday() const { return weekday_; }
  int month() const { return month_; }
  ExpenseFormTile* dayTile() const { return dayTile_; }
  ExpenseFormTile* weekdayTile() const { return weekdayTile_; }
  ExpenseFormTile* monthTile() const { return monthTile_; }

  void setFrequency(const QString& frequency);
  void setDayOfMonth(int day);
  void setWeekday(int weekday);
  void setMonth(int month);
  void save();

 protected:
  void render() override;

 private:
  void prefill(const db::RecurringExpense& row);
  static QCoro::Task<> pickDay(QPointer<ExpenseRecurringFormScreen> self);
  static QCoro::Task<> pickWeekday(QPointer<ExpenseRecurringFormScreen> self);
  static QCoro::Task<> pickMonth(QPointer<ExpenseRecurringFormScreen> self);

  QPointer<ProviderContainer> container_;
  std::optional<QString> id_;
  std::optional<QString> biz_;
  QString frequency_ = QStringLiteral("monthly");
  int day_ = 1;
  int weekday_ = 1;
  int month_ = 1;
  bool saving_ = false;
  bool saved_ = false;
  bool prefilled_ = false;
  std::optional<db::RecurringExpense> row_;
  std::optional<QSet<QString>> personalCats_;
  std::shared_ptr<Watch<std::optional<db::RecurringExpense>>> rowWatch_;
  std::shared_ptr<Watch<QSet<QString>>> personalWatch_;

  WalletAppBar* bar_;
  QLabel* message_;
  QScrollArea* scroll_;
  ExpensePlainForm* form_;
  QLabel* howOften_;
  QList<QToolButton*> pills_;
  // The frequency pills fade between their two looks over 220 ms.
  void paintPills(qreal progress);
  QString pillsShown_;
  QString pillsLeaving_;
  QVariantAnimation* pillFade_ = nullptr;
  ExpenseFormTile* dayTile_;
  ExpenseFormTile* weekdayTile_;
  ExpenseFormTile* monthTile_;
  WalletSaveButton* saveButton_;
};

void registerExpenseRecurringScreens(ProviderContainer& container);

}  // namespace qirvane
