#pragma once
// One employee's month of attendance: a bar that steps between months (never past the
// current one), a calendar of the month's days coloured by their marks, and a card with
// the month's counts, its hours and, for attendance-based pay, what the month comes to so
// far. It only reads: nothing is written from here.
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/employees/employee_ledger.h"
#include "db/tables/employee_attendance.h"
#include "db/tables/employees.h"

class QLabel;
class QToolButton;

namespace qirvane {

class ProviderContainer;

// "March 2025".
QString formatMonthYear(const QDate& date);

struct EmployeeMonthTally {
  int present = 0;
  int half = 0;
  int absent = 0;
  int leave = 0;
  qint64 workedMinutes = 0;
  qint64 overtimeMinutes = 0;
  int daysWithHours = 0;  // days whose worked plus overtime minutes is above 0
  friend bool operator==(const EmployeeMonthTally&, const EmployeeMonthTally&) = default;
};
// The month's rows by day; a later row of the same day replaces an earlier one.
QHash<QDate, db::EmployeeAttendance> employeeMonthDays(const QList<db::EmployeeAttendance>& rows);
EmployeeMonthTally employeeMonthTally(const QHash<QDate, db::EmployeeAttendance>& days);
// What the month of `first` comes to for an attendance-based employee with a salary;
// none otherwise. A weekly rate is scaled to the month's days and paid by the monthly rule.
std::optional<SalaryComputation> employeeMonthWorth(const db::Employee& e, const EmployeeMonthTally& tally,
                                                    const QDate& first);

class EmployeeMonthGrid : public QWidget {
  Q_OBJECT
 public:
  EmployeeMonthGrid(ProviderContainer& container, db::Employee employee, QWidget* parent = nullptr);
  ~EmployeeMonthGrid() override;

  // A new row of the same employee (or another one) keeps the month on show.
  void setEmployee(db::Employee employee);
  QDate month() const { return month_; }
  bool canGoForward() const;
  void stepBack();
  void stepForward();
  const QHash<QDate, db::EmployeeAttendance>& days() const { return days_; }
  QToolButton* backButton() const { return back_; }
  QToolButton* forwardButton() const { return forward_; }
  QString title() const;
  // The texts of the tally card, top to bottom (for tests and for reading aloud).
  QStringList cardTexts() const;

  QSize sizeHint() const override;
  int heightForWidth(int w) const override;
  bool hasHeightForWidth() const override { return true; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  struct CardLine {
    QString left, right;
    QColor leftColour, rightColour;
    int leftWeight = 400, rightWeight = 400;
    qreal px = 13;
    bool rule = false;
    QString icon;  // drawn before the left text, in its colour
  };
  void watchMonth();
  void restyle();
  QList<CardLine> cardLines() const;
  QDate today() const;
  int gridHeight(int w) const;

  QPointer<ProviderContainer> container_;
  db::Employee employee_;
  QDate month_;
  QHash<QDate, db::EmployeeAttendance> days_;
  std::shared_ptr<Watch<QList<db::EmployeeAttendance>>> watch_;
  int listen_ = 0;
  QToolButton* back_ = nullptr;
  QToolButton* forward_ = nullptr;
};

// Binds the employee page's month door to this view.
void registerEmployeeMonthGrid(ProviderContainer& container);

}  // namespace qirvane
