#pragma once
// What the attendance register decides without widgets: the words and colours of a
// status, the line under a name, the days everyone has off, the pager's pages and
// dates, the mark a write stores (a status keeping the day's times, an hourly day's
// times, a punch, a copy of yesterday), and the days' marks the register follows.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/providers/provider_container.h"
#include "core/repos/employee_repo.h"
#include "db/tables/employee_attendance.h"
#include "db/tables/employees.h"
#include "features/common/people/employee_providers.h"
#include "features/employees/employee_punches.h"

namespace qirvane {

class Strings;

// The pager: 367 pages, the last is today.
inline constexpr int kAttendanceDaysBack = 366;
inline constexpr int kAttendanceLastPage = 366;

// "Present", "Half day", "Absent", "Leave", "Weekly off", "Holiday"; any other
// status as it is stored.
QString attendanceStatusLabel(const Strings& s, const QString& status);
QColor attendanceStatusColor(const QString& status);
// The line under an employee's name: the status label, or when not marked his
// work, else "Not marked".
QString attendanceStatusLine(const Strings& s, const db::Employee& e, const std::optional<db::EmployeeAttendance>& row);
// The days every one of the employees has off (the starting choice for everyone).
QList<int> sharedWeekOffs(const QList<db::Employee>& employees);

// The pager's pages: page 366 is today, page p the day (366 - p) days before it.
QDate attendanceDayFor(const QDate& today, int page);
// The page of a date, held to 0..366 (older dates give 0, later ones 366).
int attendancePageFor(const QDate& today, const QDate& day);

// A mark of `status` keeping what the day already holds (times, minutes, note).
AttendanceMark attendanceMarkKeeping(const QString& status, const std::optional<db::EmployeeAttendance>& row);
// The mark of an hourly day's times: present, the first in, the last out, the minutes
// split at the daily minutes, the day's note kept. The list is not empty.
AttendanceMark attendanceMarkOfSessions(const QList<PunchSession>& sessions, qint64 dailyMinutes,
                                        const std::optional<db::EmployeeAttendance>& row);
// The times after an in or out at `stamp`: an open stretch closes, else a new one
// opens (never before the last out).
QList<PunchSession> punchedSessions(QList<PunchSession> sessions, const QDateTime& stamp);
// One stretch with its in or its out moved to `at` (an out before its in is on the next day).
PunchSession movedSessionTime(const PunchSession& p, bool in, const QDateTime& at);
// Yesterday's closed stretches at the same times on `day`.
QList<PunchSession> sessionsCopiedTo(const QDate& day, const std::optional<db::EmployeeAttendance>& yesterday);

// The marks of a few days, each read through attendanceDayProvider while followed;
// `arrived` runs when a followed day's marks come in, change or are read again.
class AttendanceDayFeeds : public QObject {
 public:
  AttendanceDayFeeds(ProviderContainer& container, std::function<void(const QDate&)> arrived, QObject* parent = nullptr);
  ~AttendanceDayFeeds() override;
  // Follows exactly these days, keeping the reads of days already followed.
  void follow(const QList<QDate>& days);
  // A day's marks; none while it is not followed or still being read.
  const AttendanceDayMap* marksOf(const QDate& day) const;
  // The days followed, oldest first.
  QList<QDate> days() const;

 private:
  struct Feed {
    QDate day;
    ProviderSubscription subscription;
    std::optional<AttendanceDayMap> rows;
  };
  QPointer<ProviderContainer> container_;
  std::function<void(const QDate&)> arrived_;
  std::vector<std::unique_ptr<Feed>> feeds_;
};

}  // namespace qirvane
