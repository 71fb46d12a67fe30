#pragma once
// Staff pay records (with their wallet legs and salary expenses), attendance marks,
// the automatic posting of salary that has fallen due, and employee trash and restore.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/employees/employee_ledger.h"
#include "core/db/tables/people_capital_rules.h"
#include "core/repos/approval_seam.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/wallet_legs.h"
#include "core/repos/wallet_ops.h"
#include "core/repos/write_result.h"
#include "db/tables/business_members.h"
#include "db/tables/employee_attendance.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"

namespace qirvane {

class AppDb;

// The derived id of an automatic salary line (attendanceIdFor, for a day's mark,
// lives beside it).
inline QString autoSalaryIdFor(const QString& employeeId, const QDate& periodStart) {
  return autoSalaryTxnId(employeeId, periodStart);
}

// The employee profile of a team member: 32 hex digits of MD5 over
// "qirvane:employee-from-member:" + member id, grouped 8-4-4-4-12.
QString employeeIdForMember(const QString& memberId);

struct NewEmployee {
  QString name;
  std::optional<QString> phone;
  bool absentDeduct = false;
  std::optional<QString> address;
  bool attendanceBased = false;
  bool autoAdd = false;
  std::optional<QString> cnic;
  std::optional<QString> designation;
  QString extraJson = QStringLiteral("[]");
  qint64 freeLeaves = 0;
  std::optional<QString> id;
  std::optional<QDateTime> joiningDate;
  std::optional<QString> note;
  qint64 openingPaisa = 0;
  std::optional<qint64> payDay;
  bool queueApproval = true;
  SalaryKind salaryKind = SalaryKind::monthly;
  qint64 salaryPaisa = 0;
  bool showKhata = true;
  std::optional<QString> userId;
  std::optional<qint64> weekOff;
  std::optional<QString> weekOffs;
  std::optional<QString> whatsapp;
};

struct AddTxnArgs {
  bool autoPosted = false;
  std::optional<Payload> basis;
  std::optional<QString> id;
  QList<WalletLeg> legs;
  bool mintDueKharcha = true;
  std::optional<QString> note;
  std::optional<QDateTime> periodEnd;
  std::optional<QDateTime> periodStart;
  bool queueApproval = true;
};

struct AutoSalaryPosted {
  qint64 amountPaisa = 0;
  QString employeeId;
  QString name;
  QString txnId;
};
struct AutoSalarySkipped {
  QString employeeId;
  QString key;
  QString name;
};
struct AutoSalaryResult {
  QList<AutoSalaryPosted> created;
  QList<AutoSalarySkipped> skipped;
  QStringList skippedNames;
};

struct AttendanceMark {
  QString status;
  std::optional<QDateTime> inAt;
  std::optional<QDateTime> outAt;
  std::optional<QString> punches;
  std::optional<qint64> minutes;
  std::optional<qint64> overtimeMinutes;
  std::optional<QString> note;
};

class EmployeeRepo {
 public:
  explicit EmployeeRepo(AppDb& db, ApprovalQueue* approvals = nullptr);

  std::optional<db::Employee> getEmployee(const QString& id);
  QString createEmployee(const QString& actorUserId, const QString& businessId, const NewEmployee& e);
  // Refused with "not_found" when the employee row is gone.
  WriteResult updateEmployee(const QString& actorUserId, const db::EmployeesCompanion& changes, const db::Employee& current,
                      const std::optional<Payload>& logAfter = std::nullopt, bool queueApproval = true);
  // The profile form's save: `form` is every field of the form as it stands at Save,
  // `asLoaded` the row it was filled from. Only what the user changed against it is
  // written onto the row as it stands (OutboxTx::updateEdited): a field another device
  // changed meanwhile (a pull) and the user left keeps that value, and one changed in both
  // places throws ChangedMeanwhile with nothing written. Refused with "not_found" when the
  // row is gone; a form left as it loaded writes nothing.
  WriteResult updateEmployeeAs(const QString& actorUserId, const db::EmployeesCompanion& form, const db::Employee& asLoaded);
  std::optional<QString> ensureProfileForMember(const QString& actorUserId, const db::BusinessMember& member);
  std::shared_ptr<Watch<std::optional<db::Employee>>> watchEmployee(const QString& id);
  std::shared_ptr<Watch<QList<db::Employee>>> watchEmployees(const QString& businessId);
  std::shared_ptr<Watch<std::optional<db::Employee>>> watchEmployeeOfUser(const QString& businessId,
                                                                          const QString& userId);

  // Pay records.
  std::optional<QString> addTxn(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                const db::Employee& employee, EmployeeTxnKind kind, const QDateTime& day,
                                const AddTxnArgs& args = {});
  std::optional<QString> editTxn(const QString& actorUserId, qint64 amountPaisa, const db::Employee& employee,
                                 const std::optional<QString>& note, const QDateTime& day, const db::EmployeeTxn& txn,
                                 std::optional<EmployeeTxnKind> kind = std::nullopt, const QList<WalletLeg>& legs = {});
  void deleteTxn(const db::EmployeeTxn& txn, const QString& actorUserId, bool queueApproval = true);
  bool restoreTxn(const db::EmployeeTxn& txn, const QString& actorUserId);
  std::optional<db::EmployeeTxn> getTxn(const QString& id);
  QList<db::EmployeeTxn> liveTxnsOf(const QString& employeeId);
  QList<db::EmployeeTxn> txnsOf(const QString& employeeId);
  std::shared_ptr<Watch<QList<db::EmployeeTxn>>> watchTxns(const QString& employeeId);
  // His live records, newest first, on the given connection; and the same read watched
  // off the UI thread (for pages that list them all).
  static QList<db::EmployeeTxn> liveTxnsOn(sqlite::Connection& c, const QString& employeeId);
  std::shared_ptr<BackgroundWatch<QList<db::EmployeeTxn>>> watchLiveTxnsInBackground(const QString& employeeId);

  // Attendance.
  QString markDay(const QString& actorUserId, const QDateTime& day, const db::Employee& employee,
                  const AttendanceMark& mark);
  void clearDay(const QString& actorUserId, const QDateTime& day, const db::Employee& employee);
  std::optional<db::EmployeeAttendance> dayFor(const QString& employeeId, const QDateTime& day);
  AttendanceTally tallyFor(const QString& employeeId, const QDate& first, const QDate& last);
  // The business's live marks of one day, read off the UI thread.
  std::shared_ptr<BackgroundWatch<QList<db::EmployeeAttendance>>> watchDay(const QString& businessId, const QDateTime& day);
  std::shared_ptr<Watch<QList<db::EmployeeAttendance>>> watchRange(const QString& employeeId, const QDateTime& first,
                                                                   const QDateTime& last);
  std::shared_ptr<Watch<bool>> watchHasAttendance(const QString& employeeId);
  WriteResult setWeekOffs(const QString& actorUserId, const QList<int>& days, const db::Employee& employee);
  std::shared_ptr<Watch<QHash<QString, QList<db::EmployeeTxn>>>> watchAllTxns(const QString& businessId);

  // Automatic salary.
  AutoSalaryResult postAutoSalary(const QString& businessId, const QString& actorUserId);

  // Trash and restore of an employee with his records and attendance.
  void deleteEmployee(const db::Employee& employee, const QString& actorUserId, bool queueApproval = true);
  bool restoreEmployee(const QString& employeeId, const QString& actorUserId);

  ExpenseRepo& expenses() { return expenses_; }

 private:
  std::optional<QString> ensureCategory(const QString& businessId, const QString& actorUserId, const QString& key);
  void mintLegacyPayKharcha(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                            const QDateTime& day, const db::Employee& employee, const std::optional<QString>& note,
                            const QString& kind, const QString& txnId);
  void linkExpense(const QString& txnId, const QString& expenseId);
  void offer(const ApprovalOffer& o);

  AppDb& db_;
  WalletOps ops_;
  ExpenseRepo expenses_;
  ExpenseCategoryRepo categories_;
  ApprovalQueue* approvals_;
};

}  // namespace qirvane
