/*
 * Supplies the staff screens with permission flags, live employee and attendance data, and the
 * plain functions that search and total them. The stream providers take the active business from
 * another provider and rebuild when it changes, giving an empty result while there is none.
 * Queries go through the employee repo and reach the screens as async cells. The functions at the
 * end hold no state and work on the maps and lists passed in.
 */
#include "features/common/people/employee_providers.h"

#include <algorithm>

#include "core/auth/permission_providers.h"
#include "core/format/khata_phone.h"
#include "core/providers/shared_providers.h"
#include "core/providers/watch_cell.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/prefs/account_notifiers.h"

namespace qirvane {

using db::Employee;
using db::EmployeeTxn;

namespace {
// Watches the permission rather than reading it once, so a provider built on this is recomputed
// when the permission changes.
std::shared_ptr<bool> permOf(Ref& ref, const char* key) {
  return std::make_shared<bool>(ref.watch(hasPermProvider(QString::fromLatin1(key))));
}
// A cell that already holds its value, for cases with nothing to query. Screens then get an empty
// result at once instead of waiting for data that would not come.
template <typename T>
std::shared_ptr<AsyncCell<T>> readyCell(T value) {
  auto cell = std::make_shared<AsyncCell<T>>();
  cell->setData(std::move(value));
  return cell;
}
}  // namespace

// This and the permission flags after it differ only in the key they watch. The key strings must
// match the permission catalogue's spelling, as nothing here checks them.
const Provider<bool> canSeeEmployeesProvider{QStringLiteral("canSeeEmployeesProvider"),
                                             [](Ref& ref) { return permOf(ref, "view_employees"); }};
const Provider<bool> canSeeOtherEmployeesProvider{QStringLiteral("canSeeOtherEmployeesProvider"),
                                                  [](Ref& ref) { return permOf(ref, "view_other_employees"); }};
const Provider<bool> canSeeEmployeeMoneyProvider{QStringLiteral("canSeeEmployeeMoneyProvider"),
                                                 [](Ref& ref) { return permOf(ref, "view_employee_money"); }};
const Provider<bool> canSeeEmployeeContactProvider{QStringLiteral("canSeeEmployeeContactProvider"),
                                                   [](Ref& ref) { return permOf(ref, "view_employee_contact"); }};
const Provider<bool> canManageEmployeesProvider{QStringLiteral("canManageEmployeesProvider"),
                                                [](Ref& ref) { return permOf(ref, "manage_employees"); }};
const Provider<bool> canPayEmployeeProvider{QStringLiteral("canPayEmployeeProvider"),
                                            [](Ref& ref) { return permOf(ref, "pay_employee"); }};
const Provider<bool> canMarkAttendanceProvider{QStringLiteral("canMarkAttendanceProvider"),
                                               [](Ref& ref) { return permOf(ref, "mark_attendance"); }};
const Provider<bool> canDeleteEmployeeProvider{QStringLiteral("canDeleteEmployeeProvider"),
                                               [](Ref& ref) { return permOf(ref, "delete_employee"); }};
const Provider<bool> canMakeEmployeePapersProvider{QStringLiteral("canMakeEmployeePapersProvider"),
                                                   [](Ref& ref) { return permOf(ref, "employee_papers"); }};

// The employees the current user may list: the whole business with the permission to see others,
// otherwise just the rows linked to the user's own id.
const StreamProvider<QList<Employee>> employeesProvider{
    QStringLiteral("employeesProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<QList<Employee>>> {
      const auto biz = ref.watch(activeBusinessIdProvider).value();
      if (!biz) return readyCell(QList<Employee>{});
      auto watch = ref.watch(employeeRepoProvider).watchEmployees(*biz);
      // The user's id matters only for the narrowed list, so the full list returns before the
      // sign-in state is watched.
      if (ref.watch(canSeeOtherEmployeesProvider)) return watchCell(ref, watch);
      ref.watch(authStateProvider);  // rebuilt when the user changes
      // currentUserId is a plain call that the provider can't track, which is why the sign-in
      // state is watched just before it.
      const auto user = currentUserId();
      if (!user) return readyCell(QList<Employee>{});
      // The filter runs again on each new list from the watch. The id is captured by value because
      // the lambda outlives this builder. An employee not linked to a user has no id to compare
      // and is left out.
      return watchCell(ref, watch, [user = *user](const QList<Employee>& rows) {
        QList<Employee> mine;
        for (const Employee& e : rows)
          if (e.userId() && *e.userId() == user) mine << e;
        return mine;
      });
    },
    true};

// Pay records of the active business, grouped by employee id, which is how employeeTotalsFor looks
// them up.
const StreamProvider<EmployeeTxnMap> employeeTxnsProvider{
    QStringLiteral("employeeTxnsProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<EmployeeTxnMap>> {
      const auto biz = ref.watch(activeBusinessIdProvider).value();
      if (!biz) return readyCell(EmployeeTxnMap{});
      return watchCell(ref, ref.watch(employeeRepoProvider).watchAllTxns(*biz));
    },
    true};

const StreamProvider<std::optional<Employee>> myEmployeeProfileProvider{
    QStringLiteral("myEmployeeProfileProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<std::optional<Employee>>> {
      const auto biz = ref.watch(activeBusinessIdProvider).value();
      // Watched before the check below, so that signing in later rebuilds a value that began as
      // empty.
      ref.watch(authStateProvider);
      const auto user = currentUserId();
      // An empty optional is a finished answer, "no profile", and not a sign that loading is still
      // going on.
      if (!biz || !user) return readyCell(std::optional<Employee>{});
      return watchCell(ref, ref.watch(employeeRepoProvider).watchEmployeeOfUser(*biz, *user));
    },
    true};

const Family<AsyncCell<bool>, QString> employeeHasAttendanceProvider{
    QStringLiteral("employeeHasAttendanceProvider"), [](Ref& ref, const QString& employeeId) -> std::shared_ptr<AsyncCell<bool>> {
      // An empty id, as for an employee not saved yet, answers false without a query.
      if (employeeId.isEmpty()) return readyCell(false);
      return watchCell(ref, ref.watch(employeeRepoProvider).watchHasAttendance(employeeId));
    }};

const Family<AsyncCell<AttendanceDayMap>, QDate> attendanceDayProvider{
    QStringLiteral("attendanceDayProvider"), [](Ref& ref, const QDate& day) -> std::shared_ptr<AsyncCell<AttendanceDayMap>> {
      const auto biz = ref.watch(activeBusinessIdProvider).value();
      if (!biz || !day.isValid()) return readyCell(AttendanceDayMap{});
      // The repo takes a date and time, so the day is passed as its midnight in local time.
      auto watch = ref.watch(employeeRepoProvider).watchDay(*biz, QDateTime(day, QTime(0, 0)));
      auto cell = std::make_shared<AsyncCell<AttendanceDayMap>>();
      AsyncCell<AttendanceDayMap>* raw = cell.get();
      // The listener holds a bare pointer to the cell, so it must not outlast it; tying it to the
      // provider's lifetime is what ends it.
      watch->listen(ref.lifetime(), [raw](const QList<db::EmployeeAttendance>& rows) {
        // A fresh map is built for each set of rows, so an employee whose attendance was removed
        // drops out instead of keeping the old mark.
        AttendanceDayMap byEmployee;
        for (const db::EmployeeAttendance& a : rows) byEmployee.insert(a.employeeId(), a);  // a later row wins
        raw->setData(std::move(byEmployee));
      });
      ref.onDispose([watch] {});  // the read lives as long as the value
      return cell;
    }};

// Matches a part of the name, designation, phone or WhatsApp number, ignoring letter case. A blank
// query returns the full list.
QList<Employee> filterEmployees(const QList<Employee>& employees, const QString& query) {
  const QString needle = query.trimmed().toLower();
  if (needle.isEmpty()) return employees;
  // The query is normalised in the same way as the stored numbers, so differences in how a number
  // is written don't prevent a match.
  const QString digits = normPhone(needle);
  QList<Employee> out;
  for (const Employee& e : employees) {
    // The digits must be tested for emptiness because every string contains the empty string: a
    // query that normalises to nothing would otherwise match each employee by phone.
    const bool hit = e.name().toLower().contains(needle) ||
                     e.designation().value_or(QString()).toLower().contains(needle) ||
                     (!digits.isEmpty() && normPhone(e.phone().value_or(QString())).contains(digits)) ||
                     (!digits.isEmpty() && normPhone(e.whatsapp().value_or(QString())).contains(digits));
    if (hit) out << e;
  }
  return out;
}

EmployeeTotals employeeTotalsFor(const EmployeeTxnMap& txns, const QString& employeeId) {
  QList<EmployeeLine> lines;
  const auto it = txns.constFind(employeeId);
  // An employee without records gets the totals of an empty list.
  if (it != txns.constEnd())
    for (const EmployeeTxn& t : *it) lines << EmployeeLine{t.kind(), t.amountPaisa()};
  return employeeTotals(lines);
}

// Sums salary and bonus payments across the employees in the map; other kinds of record are
// skipped. Both ends of the range are included.
qint64 employeePaidBetween(const EmployeeTxnMap& txns, const QDateTime& from, const QDateTime& to) {
  qint64 sum = 0;
  for (const auto& list : txns)
    for (const EmployeeTxn& t : list)
      if ((t.kind() == u"salary_paid" || t.kind() == u"bonus_paid") && t.txDate() >= from && t.txDate() <= to)
        sum += t.amountPaisa();
  return sum;
}

StaffMoneyFigures staffMoneyFigures(const QList<Employee>& employees, const EmployeeSumsMap& sums) {
  StaffMoneyFigures f;
  for (const Employee& e : employees) {
    const EmployeeMoneySums s = sums.value(e.id());
    // A positive balance is owed to the employee; a negative one is an advance, and subtracting it
    // adds its size. Balances of 500, -200 and 0 give 500 to pay and 200 in advances, and the two
    // don't cancel out.
    if (s.balancePaisa > 0) f.toPayPaisa += s.balancePaisa;
    else f.advancePaisa -= s.balancePaisa;
    f.paidPaisa += s.paidPaisa;
  }
  return f;
}

std::pair<QDateTime, QDateTime> employeeMonthBounds(const QDate& day) {
  const QDate first(day.year(), day.month(), 1);
  // Going to the next month's first day and back one finds the last day whatever the month's
  // length: 10 February 2024 gives 29 February, and December passes through 1 January to reach the
  // 31st.
  const QDate last = first.addMonths(1).addDays(-1);
  return {first.startOfDay(), last.startOfDay()};
}

}  // namespace qirvane
