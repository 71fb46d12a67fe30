#pragma once
// The read side of the staff screens: the employees the user may see, their pay records,
// the user's own profile, the permission switches, and the plain functions every list
// and card of staff uses (search, one employee's totals, pay handed out in a range).
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "core/employees/employee_ledger.h"
#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "core/repos/employee_money_sums.h"
#include "db/tables/employee_attendance.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"

namespace qirvane {

using EmployeeTxnMap = QHash<QString, QList<db::EmployeeTxn>>;
// One day's live marks of the business by employee id.
using AttendanceDayMap = QHash<QString, db::EmployeeAttendance>;

extern const StreamProvider<QList<db::Employee>> employeesProvider;
extern const StreamProvider<EmployeeTxnMap> employeeTxnsProvider;
extern const StreamProvider<std::optional<db::Employee>> myEmployeeProfileProvider;
extern const Family<AsyncCell<bool>, QString> employeeHasAttendanceProvider;
// The active business's marks of one day, read off the UI thread; empty without a
// business. Of two rows of one employee the later wins.
extern const Family<AsyncCell<AttendanceDayMap>, QDate> attendanceDayProvider;

extern const Provider<bool> canSeeEmployeesProvider;         // "view_employees"
extern const Provider<bool> canSeeOtherEmployeesProvider;    // "view_other_employees"
extern const Provider<bool> canSeeEmployeeMoneyProvider;     // "view_employee_money"
extern const Provider<bool> canSeeEmployeeContactProvider;   // "view_employee_contact"
extern const Provider<bool> canManageEmployeesProvider;      // "manage_employees"
extern const Provider<bool> canPayEmployeeProvider;          // "pay_employee"
extern const Provider<bool> canMarkAttendanceProvider;       // "mark_attendance"
extern const Provider<bool> canDeleteEmployeeProvider;       // "delete_employee"
extern const Provider<bool> canMakeEmployeePapersProvider;   // "employee_papers"

// Name or designation containing the query (any letter case), or a phone or WhatsApp
// number containing its digits; a blank query keeps the list as it is.
QList<db::Employee> filterEmployees(const QList<db::Employee>& employees, const QString& query);
EmployeeTotals employeeTotalsFor(const EmployeeTxnMap& txns, const QString& employeeId);
// Salary and bonus paid from `from` through `to` (moments, both included).
qint64 employeePaidBetween(const EmployeeTxnMap& txns, const QDateTime& from, const QDateTime& to);

// The figures of the staff's money card: what the shop owes over all positive balances,
// the advances over the negative ones, and what was paid in the range the sums were
// taken over. Only the employees listed count.
struct StaffMoneyFigures {
  qint64 toPayPaisa = 0;
  qint64 advancePaisa = 0;
  qint64 paidPaisa = 0;
  friend bool operator==(const StaffMoneyFigures&, const StaffMoneyFigures&) = default;
};
StaffMoneyFigures staffMoneyFigures(const QList<db::Employee>& employees, const EmployeeSumsMap& sums);

// The first and last moment of the local month holding `day` as the staff screens count
// it: the first day at midnight to the last day at midnight (records carry day dates).
std::pair<QDateTime, QDateTime> employeeMonthBounds(const QDate& day);

}  // namespace qirvane
