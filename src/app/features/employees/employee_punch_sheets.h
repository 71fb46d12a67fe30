#pragma once
// The controls of an hourly employee's day: one row per stretch of in and out, the time
// picker on the day, the sheet that sets the day's hours from a grid, and the sheet that
// edits the list of times. They write nothing: the caller stores what they return.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/employees.h"
#include "features/employees/employee_punches.h"

namespace qirvane {

class Strings;

// The day's pay of `total` minutes at the employee's hourly rate, overtime at his rate.
qint64 employeeDayPay(const db::Employee& e, qint64 totalMinutes);

// A time of day on `day` (seconds zero), or none when cancelled.
QCoro::Task<std::optional<QDateTime>> pickPunchTime(QWidget* context, QDate day, QString label, QDateTime start);

// One stretch: its number, the in cell, an arrow, the out cell (or the still-inside text),
// an optional trailing text and a remove button.
class PunchSessionRow : public QWidget {
  Q_OBJECT
 public:
  PunchSessionRow(int index, const PunchSession& session, const QString& openText, std::function<void()> editIn,
                  std::function<void()> editOut, std::function<void()> remove, std::optional<QString> trailing, bool dense,
                  QWidget* parent = nullptr);
};

// "How many hours?": the day's total from a grid of hours and quarter hours; the answer
// split at the employee's working day.
QCoro::Task<std::optional<PunchTotal>> showEmployeeHoursSheet(QWidget* context, QString currency, QDate day,
                                                              db::Employee employee, qint64 startMinutes, const Strings& s,
                                                              bool showMoney);
// "In and out": edits a copy of the day's times; Save answers the list (maybe empty).
QCoro::Task<std::optional<QList<PunchSession>>> showPunchSessionsSheet(QWidget* context, QDate day, db::Employee employee,
                                                                      const Strings& s, QList<PunchSession> sessions);

}  // namespace qirvane
