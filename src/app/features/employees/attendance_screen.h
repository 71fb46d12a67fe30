#pragma once
// "/attendance": the day's register of the current staff. One day at a time, today or
// up to 366 days back; each employee is marked with a status chip, or everyone at once
// from the bulk menu; a mark tapped again is cleared; weekly days off are set for
// everyone from here. Every write goes one at a time through the screen's guard.
#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/employee_attendance.h"
#include "db/tables/employees.h"
#include "features/employees/employee_punches.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QPushButton;
class QToolButton;

namespace qirvane {

class ProviderContainer;
class Strings;
class WalletAppBar;

// "Present", "Half day", "Absent", "Leave", "Weekly off", "Holiday"; any other
// status as it is stored.
QString attendanceStatusLabel(const Strings& s, const QString& status);
QColor attendanceStatusColor(const QString& status);
// The line under an employee's name: the status label, or when not marked his
// work, else "Not marked".
QString attendanceStatusLine(const Strings& s, const db::Employee& e, const std::optional<db::EmployeeAttendance>& row);
// The days every one of the employees has off (the starting choice for everyone).
QList<int> sharedWeekOffs(const QList<db::Employee>& employees);

class AttendanceScreen : public Screen {
  Q_OBJECT
 public:
  static constexpr int kDaysBack = 366;
  explicit AttendanceScreen(ProviderContainer& container, QWidget* parent = nullptr);

  QDate today() const { return today_; }
  QDate day() const { return day_; }
  // Moves to a day, held between 366 days back and today.
  void goTo(const QDate& day);
  void setQuery(const QString& query);
  bool busy() const { return busy_; }
  QList<db::Employee> shownEmployees() const;
  std::optional<db::EmployeeAttendance> rowOf(const QString& employeeId) const;

  // Marks one employee (the status already there clears the day).
  bool mark(const QString& employeeId, const QString& status);
  void markEveryone(const QString& status);
  QCoro::Task<> clearEveryone();
  QCoro::Task<> weekOffForAll();
  QCoro::Task<> bulkMenu();
  QCoro::Task<> rowMenu(QString employeeId);
  QCoro::Task<> pickDay();

  // An hourly employee's times of the day, as his row holds them.
  QList<PunchSession> sessionsOf(const QString& employeeId) const;
  // In or out now: an open stretch closes, else a new one opens (never before the last out).
  bool punch(const QString& employeeId);
  // Writes the day's times (present, first in, last out, minutes), or clears the day
  // for an empty list.
  bool applySessions(const QString& employeeId, const QList<PunchSession>& sessions);
  QCoro::Task<> addSession(QString employeeId);
  QCoro::Task<> editSessionTime(QString employeeId, int index, bool in);
  // Drops one stretch and offers "Undo".
  void removeSession(const QString& employeeId, int index);
  QCoro::Task<> hours(QString employeeId);
  QCoro::Task<> editTimes(QString employeeId);
  QCoro::Task<> copyYesterday(QString employeeId);

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool canMark() const;
  bool perm(const char* which) const;
  // Runs one write; a second while one runs is refused. True when it ran without error.
  bool guard(const std::function<void()>& action);
  void watchDay();
  QWidget* dayRow(const db::Employee& e, QWidget* parent);
  QWidget* punchRow(const db::Employee& e, QWidget* parent);
  QWidget* timesList(const db::Employee& e, QWidget* parent);
  std::optional<db::Employee> employeeOf(const QString& id) const;
  QDateTime stampOn(const QTime& time) const;
  QWidget* dayBar(QWidget* parent);
  QString actor() const;

  QPointer<ProviderContainer> container_;
  QDate today_;
  QDate day_;
  QString query_;
  bool busy_ = false;
  QList<db::Employee> employees_;
  QHash<QString, db::EmployeeAttendance> rows_;
  std::shared_ptr<Watch<QList<db::EmployeeAttendance>>> dayWatch_;
  int dayListen_ = 0;
  WalletAppBar* bar_ = nullptr;
  QToolButton* bulk_ = nullptr;
  QLineEdit* search_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QPushButton* fab_ = nullptr;
};

void registerAttendanceScreen(ProviderContainer& container);

}  // namespace qirvane
