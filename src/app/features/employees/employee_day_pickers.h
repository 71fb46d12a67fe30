#pragma once
// The sheets that pick the days an employee's pay hangs on: weekly days off (any
// number), the pay weekday (one, or none) and the pay day of the month (1 to 31, 31
// standing for the last day). The sheets only answer; the caller stores.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qirvane {

class Strings;

// Sunday for 0 (the number is taken modulo 7 first: 7 is Sunday, -1 Saturday).
QString employeeWeekdayName(const Strings& s, int weekday);
// The names in ascending weekday order joined by " · "; none for an empty set.
std::optional<QString> employeeWeekOffWords(const Strings& s, const QList<int>& days);

// One selectable weekday row: a check box (many) or a radio mark (one) and the name.
class EmployeeWeekdayRow : public QWidget {
  Q_OBJECT
 public:
  EmployeeWeekdayRow(QString label, bool selected, bool many, std::function<void()> onTap, QWidget* parent = nullptr);
  bool selected() const { return selected_; }
  void setSelected(bool on);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  QString label_;
  bool selected_, many_;
  std::function<void()> onTap_;
};

// The week-off sheet's content: works on its own copy, in the order days were added.
class EmployeeWeekOffSheet : public QWidget {
  Q_OBJECT
 public:
  EmployeeWeekOffSheet(const Strings& s, QList<int> current, QString title, QString subtitle, QWidget* parent = nullptr);
  const QList<int>& days() const { return days_; }
  void toggle(int weekday);

 private:
  QList<int> days_;
  QList<EmployeeWeekdayRow*> rows_;
};

QCoro::Task<std::optional<QList<int>>> showEmployeeWeekOffSheet(QWidget* context, const Strings& s, QList<int> current,
                                                                QString title = {}, QString subtitle = {});
// 0..6 for a weekday, -1 for "None", nothing when dismissed.
QCoro::Task<std::optional<int>> showEmployeeWeekdaySheet(QWidget* context, const Strings& s, std::optional<int> current,
                                                         QString title);
// 1..31, nothing when dismissed.
QCoro::Task<std::optional<int>> showEmployeeDayOfMonthSheet(QWidget* context, const Strings& s,
                                                            std::optional<int> current);

}  // namespace qirvane
