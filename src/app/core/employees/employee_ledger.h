#pragma once
// The vocabulary of staff pay records and the arithmetic over them: kinds, the signed
// effect of a record on what the shop owes the employee, wallet directions, expense
// categories, totals, and the pay of one salary period. Pure functions: no state, no
// database, integer paisa throughout, every division through mulDiv so that every
// device computes the same figure.
#include <QList>
#include <QString>

#include <optional>

#include "core/util/payload.h"

namespace qirvane {

enum class EmployeeTxnKind { opening, salaryDue, bonusDue, salaryPaid, bonusPaid, advance, fine, received, adjust };

// The stored text of a kind ("salary_due", ...).
QString employeeTxnKindText(EmployeeTxnKind kind);
// The kind whose stored text equals text exactly; nullopt for any other text.
std::optional<EmployeeTxnKind> employeeTxnKindOf(const QString& text);

enum class SalaryKind { monthly, weekly, daily, hourly };

QString salaryKindText(SalaryKind kind);
// "weekly", "daily", "hourly"; anything else (also null or empty) is monthly.
SalaryKind salaryKindOf(const QString& text);

// Signed effect on the balance (what the shop owes): 0 for an unknown kind.
qint64 employeeEffectOf(const QString& kind, qint64 amountPaisa);
// "out" for salary_paid, bonus_paid, advance; "in" for received; nullopt otherwise.
std::optional<QString> employeeWalletDirectionOf(const QString& kind);
// True for salary_due and bonus_due: writing such a record books an expense.
bool writesKharcha(const QString& kind);
// "salary_bonus", "salary_dihari" (daily-paid salary) or "salary".
QString expenseCategoryKeyFor(const QString& kind, bool daily);

struct EmployeeLine {
  QString kind;
  qint64 amountPaisa = 0;
};

struct EmployeeTotals {
  qint64 balancePaisa = 0;
  qint64 duePaisa = 0;
  qint64 paidPaisa = 0;
  qint64 advancePaisa = 0;
  qint64 finePaisa = 0;
  qint64 receivedPaisa = 0;
  qint64 openingAdjustPaisa = 0;
  friend bool operator==(const EmployeeTotals&, const EmployeeTotals&) = default;
};

EmployeeTotals employeeTotals(const QList<EmployeeLine>& lines);

// a * b / c rounded half away from zero; 0 when c is 0.
qint64 mulDiv(qint64 a, qint64 b, qint64 c);

struct SalaryTerms {
  SalaryKind kind = SalaryKind::monthly;
  qint64 ratePaisa = 0;
  bool attendanceBased = false;
  bool absentDeduct = false;
  int freeLeaves = 0;
  int halfDayBp = 5000;
  int dailyMinutes = 480;
  int overtimeBp = 10000;
};

struct AttendanceTally {
  int present = 0;
  int half = 0;
  int absent = 0;
  int leave = 0;
  int off = 0;
  int holiday = 0;
  qint64 workedMinutes = 0;
  qint64 overtimeMinutes = 0;
  static const AttendanceTally& zero();
  friend bool operator==(const AttendanceTally&, const AttendanceTally&) = default;
};

struct SalaryComputation {
  qint64 amountPaisa = 0;
  qint64 deductedPaisa = 0;
  qint64 overtimePaisa = 0;
  qint64 unpaidDays = 0;
  Payload basis;  // keys in their stored order
};

// The pay of one period. periodDays counts first to last day inclusive; workingDays is
// workingDaysIn(period, weekOffs).
SalaryComputation salaryForPeriod(int periodDays, const AttendanceTally& tally, const SalaryTerms& terms,
                                  int workingDays);

}  // namespace qirvane
