#pragma once
// The reminders list's filter sheet (reminder date, written on, repeat, person,
// photos: every tap reports the new filter at once) and the month picker it opens.
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

#include "core/providers/provider_container.h"
#include "core/reminders/reminder_list.h"
#include "features/reminders/reminders_screen.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class FilterShell;

// A person picked for a reminder: the party's id and name.
struct ReminderPersonPick {
  QString id;
  QString name;
};
// Opens the picker of customers and suppliers of a business; the area that builds the
// picker binds it. Left unset, the controls that pick a person are hidden.
struct ReminderPersonPickerHook {
  std::function<QCoro::Task<std::optional<ReminderPersonPick>>(QWidget* context, QString businessId)> pick;
};
extern const Provider<ReminderPersonPickerHook> reminderPersonPickerProvider;

class ReminderFilterSheet : public QWidget {
  Q_OBJECT
 public:
  ReminderFilterSheet(ProviderContainer& container, ReminderFilter filter, ReminderParties parties,
                      std::function<void(const ReminderFilter&)> onChanged, QWidget* parent = nullptr);
  const ReminderFilter& filter() const { return filter_; }
  void set(const ReminderFilter& filter);
  FilterShell* shell() const { return shell_; }
  // A chosen month for due (true) or written (false) dates, as the month picker answers.
  void applyMonth(bool due, const std::pair<QDate, QDate>& range);

 private:
  void rebuild();
  static QCoro::Task<> pickMonth(QPointer<ReminderFilterSheet> self, bool due);
  static QCoro::Task<> pickRange(QPointer<ReminderFilterSheet> self, bool due);
  static QCoro::Task<> pickPerson(QPointer<ReminderFilterSheet> self);

  QPointer<ProviderContainer> container_;
  ReminderFilter filter_;
  ReminderParties parties_;
  QString personName_;
  std::function<void(const ReminderFilter&)> onChanged_;
  QVBoxLayout* layout_;
  FilterShell* shell_ = nullptr;
};

// Opens the filter sheet; `onChanged` hears every new filter while it is open.
void showReminderFilterSheet(QWidget* context, ProviderContainer& container, const ReminderFilter& filter,
                             const ReminderParties& parties, std::function<void(const ReminderFilter&)> onChanged);

// The month picker: a year with arrows between the bounds and the twelve months.
class ReminderMonthSheet : public QWidget {
  Q_OBJECT
 public:
  ReminderMonthSheet(QString title, std::optional<QDate> initial, int firstYear, int lastYear, QWidget* parent = nullptr);
  int year() const { return year_; }
  void stepYear(int delta);
  std::optional<int> selectedMonth() const;
  QPushButton* monthButton(int month) const;
  bool canStep(int delta) const;

 private:
  void rebuild();
  QString title_;
  std::optional<QDate> initial_;
  int first_, last_, year_;
  QLabel* yearLabel_;
  QPushButton* prev_;
  QPushButton* next_;
  QList<QPushButton*> months_;
};

// First and last day of the chosen month, or none when dismissed.
QCoro::Task<std::optional<std::pair<QDate, QDate>>> showMonthPickerSheet(QWidget* context, int firstYear,
                                                                         std::optional<QDate> initial, int lastYear,
                                                                         QString title);

}  // namespace qirvane
