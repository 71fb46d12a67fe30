#pragma once
// "/attendance": the day's register of the current staff. One day at a time, today or
// up to 366 days back, on a pager of 367 pages (the last is today); each employee is
// marked with a status chip, or everyone at once from the bulk menu; a mark tapped
// again is cleared; weekly days off are set for everyone from here. Every write goes
// one at a time through the screen's guard.
//
// The day's marks are read off the UI thread, for the shown day and the days either
// side of it, so a step to the next day finds its marks read; the rows are painted.
// Before a write the screen reads the one employee's mark of the day by its key, so a
// write never acts on a mark the list has not caught up with.
#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/nav/screen.h"
#include "db/tables/employee_attendance.h"
#include "db/tables/employees.h"
#include "features/common/kit/watched_list_model.h"
#include "features/employees/attendance_day_list.h"
#include "features/employees/attendance_logic.h"
#include "features/employees/employee_punches.h"
#include "features/common/kit/swipe_turn.h"

class QLineEdit;
class QListView;
class QPushButton;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace qirvane {

class AutoText;
class PageTurn;
class PageTurnLabel;
class ProviderContainer;
class Strings;
class WalletAppBar;

class AttendanceScreen : public Screen {
  Q_OBJECT
 public:
  static constexpr int kDaysBack = kAttendanceDaysBack;
  static constexpr int kLastPage = kAttendanceLastPage;
  explicit AttendanceScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~AttendanceScreen() override;

  QDate today() const { return today_; }
  QDate day() const { return day_; }
  int page() const { return page_; }
  // Moves the pager: one or two pages away it slides there, further it jumps.
  void goToPage(int page);
  // Moves to a day, held between 366 days back and today.
  void goTo(const QDate& day);
  bool animating() const;
  // Where the pager stands now, between pages while a drag or a slide moves it.
  double position() const { return pos_; }
  void setQuery(const QString& query);
  bool busy() const { return busy_; }
  // The shown day's marks have been read.
  bool dayReady() const;
  QList<db::Employee> shownEmployees() const;
  // An employee's mark as the list shows it.
  std::optional<db::EmployeeAttendance> rowOf(const QString& employeeId) const;
  // The days whose marks are read or being read now (the shown day and its neighbours).
  QList<QDate> daysRead() const;
  QListView* list() const { return list_; }
  // The cards of the days either side are still to be drawn ahead.
  bool drawingAhead() const { return aheadWanted_; }
  // Where a part of an employee's card is, in the list's viewport (scrolled into view
  // first); none when he is not listed or his card has no such part.
  std::optional<QRect> partRect(const QString& employeeId, AttPart part, const QString& status = {}, int index = -1);
  // Acts on a part of a card as a tap on it does.
  void tapPart(const QString& employeeId, const AttHit& hit);

  // Marks one employee on the shown day, or on `on` (the status already there clears the day).
  bool mark(const QString& employeeId, const QString& status, std::optional<QDate> on = std::nullopt);
  // Removes one employee's mark of the shown day (or of `on`), whatever it is.
  bool clearMark(const QString& employeeId, std::optional<QDate> on = std::nullopt);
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
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool canMark() const;
  // Runs one write; a second while one runs is refused. True when it ran without error.
  bool guard(const std::function<void()>& action);
  // Changes an employee's times of `day` from the day's row as stored at the write (read
  // inside its transaction): `change` answers the list to store (empty: the day is
  // cleared), or none to leave the day as it is.
  using SessionChange = std::function<std::optional<QList<PunchSession>>(QList<PunchSession>)>;
  bool writeSessions(const QString& employeeId, const QDate& day, const SessionChange& change);
  // Reads the shown day and its neighbours, keeping the reads already under way.
  void pointFeeds();
  void showPage(int page);
  // The pager follows a sideways drag over the list (or a sideways wheel) to the day
  // before or after; true when the event was taken.
  bool swipeEvent(QEvent* e);
  // Slides from where the pager stands to `page` (the same page: back into place).
  void settleTo(int page);
  // The shown day's marks; none while they are being read.
  const AttendanceDayMap* shownMarks() const;
  // The employee's mark of the shown day as stored now (read by its key).
  std::optional<db::EmployeeAttendance> storedRowOf(const QString& employeeId) const;
  void refreshRows();
  // The rows a day's marks make, for the employees shown.
  QList<AttendanceDayRow> rowsOf(const AttendanceDayMap* marks) const;
  // Asks for the cards of the days either side to be drawn ahead once the pager stands.
  void wantAhead();
  // Draws some of them, within one turn's budget; asks again for the rest.
  void drawAhead();
  std::optional<db::Employee> employeeOf(const QString& id) const;
  QDateTime stampOn(const QTime& time) const;
  QString dayLabel(int page) const;
  QString actor() const;

  QPointer<ProviderContainer> container_;
  QDate today_;
  QDate day_;
  QDate rowsDay_;  // the day whose marks the list shows
  int page_ = kLastPage;
  double pos_ = kLastPage;
  SwipeTurn swipe_;
  QString query_;
  bool busy_ = false;
  QList<db::Employee> employees_;
  AttendanceDayFeeds* feeds_ = nullptr;
  AttendanceListState listState_;
  WalletAppBar* bar_ = nullptr;
  QToolButton* bulk_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* dayBar_ = nullptr;
  QToolButton* prev_ = nullptr;
  QToolButton* next_ = nullptr;
  PageTurnLabel* label_ = nullptr;
  QLineEdit* search_ = nullptr;
  AutoText* notice_ = nullptr;
  PageTurn* turn_ = nullptr;
  QListView* list_ = nullptr;
  WatchedListModel<AttendanceDayRow>* model_ = nullptr;
  AttendanceRowDelegate* delegate_ = nullptr;
  QTimer* ahead_ = nullptr;
  bool aheadWanted_ = false;
  static constexpr int kAheadBudgetMs = 4;
  QVariantAnimation* anim_ = nullptr;
  QPushButton* fab_ = nullptr;
};

void registerAttendanceScreen(ProviderContainer& container);

}  // namespace qirvane
