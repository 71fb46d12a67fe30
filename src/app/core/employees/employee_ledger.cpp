/*
 * Turns staff pay records into balances and works out the pay of one salary period. Stored kind
 * texts are mapped to the enum first, and the sign, wallet direction and totals of a record follow
 * from that; a text that maps to no kind has no effect on them. Salary goes by its own path:
 * salaryForPeriod() takes attendance counts and terms, rounds each division through mulDiv(), and
 * returns the amount with the figures it was based on.
 */
#include "core/employees/employee_ledger.h"

#include <algorithm>
#include <array>

namespace qirvane {

namespace {
struct KindRow {
  EmployeeTxnKind kind;
  const char* text;
};
// The rows must stand in the order of the enum, because employeeTxnKindText() uses the enum value
// as index: fine is 6 and finds row 6.
constexpr std::array<KindRow, 9> kKinds{{
    {EmployeeTxnKind::opening, "opening"},
    {EmployeeTxnKind::salaryDue, "salary_due"},
    {EmployeeTxnKind::bonusDue, "bonus_due"},
    {EmployeeTxnKind::salaryPaid, "salary_paid"},
    {EmployeeTxnKind::bonusPaid, "bonus_paid"},
    {EmployeeTxnKind::advance, "advance"},
    {EmployeeTxnKind::fine, "fine"},
    {EmployeeTxnKind::received, "received"},
    {EmployeeTxnKind::adjust, "adjust"},
}};
}  // namespace

QString employeeTxnKindText(EmployeeTxnKind kind) {
  return QString::fromLatin1(kKinds[static_cast<size_t>(kind)].text);
}

std::optional<EmployeeTxnKind> employeeTxnKindOf(const QString& text) {
  for (const auto& row : kKinds)
    if (text == QLatin1String(row.text)) return row.kind;
  return std::nullopt;
}

QString salaryKindText(SalaryKind kind) {
  switch (kind) {
    case SalaryKind::weekly: return QStringLiteral("weekly");
    case SalaryKind::daily: return QStringLiteral("daily");
    case SalaryKind::hourly: return QStringLiteral("hourly");
    case SalaryKind::monthly: break;
  }
  return QStringLiteral("monthly");
}

SalaryKind salaryKindOf(const QString& text) {
  if (text == QLatin1String("weekly")) return SalaryKind::weekly;
  if (text == QLatin1String("daily")) return SalaryKind::daily;
  if (text == QLatin1String("hourly")) return SalaryKind::hourly;
  return SalaryKind::monthly;
}

// Amounts are stored unsigned by kind and get their sign here: salary_due 50000 and advance 20000
// leave 30000 owed. An adjust keeps the sign it was stored with.
qint64 employeeEffectOf(const QString& kind, qint64 amountPaisa) {
  const auto k = employeeTxnKindOf(kind);
  if (!k) return 0;
  switch (*k) {
    case EmployeeTxnKind::salaryPaid:
    case EmployeeTxnKind::bonusPaid:
    case EmployeeTxnKind::advance:
    case EmployeeTxnKind::fine: return -amountPaisa;
    default: return amountPaisa;
  }
}

// A fine lowers the balance but moves no money, so it has no direction, like the due kinds,
// opening and adjust.
std::optional<QString> employeeWalletDirectionOf(const QString& kind) {
  const auto k = employeeTxnKindOf(kind);
  if (!k) return std::nullopt;
  switch (*k) {
    case EmployeeTxnKind::salaryPaid:
    case EmployeeTxnKind::bonusPaid:
    case EmployeeTxnKind::advance: return QStringLiteral("out");
    case EmployeeTxnKind::received: return QStringLiteral("in");
    default: return std::nullopt;
  }
}

bool writesKharcha(const QString& kind) {
  return kind == QLatin1String("salary_due") || kind == QLatin1String("bonus_due");
}

// Bonus is tested before daily, so the bonus of a daily-paid employee is still salary_bonus.
QString expenseCategoryKeyFor(const QString& kind, bool daily) {
  if (kind == QLatin1String("bonus_due") || kind == QLatin1String("bonus_paid")) return QStringLiteral("salary_bonus");
  if (daily && (kind == QLatin1String("salary_due") || kind == QLatin1String("salary_paid")))
    return QStringLiteral("salary_dihari");
  return QStringLiteral("salary");
}

EmployeeTotals employeeTotals(const QList<EmployeeLine>& lines) {
  EmployeeTotals t;
  for (const auto& line : lines) {
    const auto k = employeeTxnKindOf(line.kind);
    if (!k) continue;
    // The balance therefore equals openingAdjust + due + received - paid - advance - fine; a new
    // kind needs both its sign and its total.
    t.balancePaisa += employeeEffectOf(line.kind, line.amountPaisa);
    switch (*k) {
      case EmployeeTxnKind::opening:
      case EmployeeTxnKind::adjust: t.openingAdjustPaisa += line.amountPaisa; break;
      case EmployeeTxnKind::salaryDue:
      case EmployeeTxnKind::bonusDue: t.duePaisa += line.amountPaisa; break;
      case EmployeeTxnKind::salaryPaid:
      case EmployeeTxnKind::bonusPaid: t.paidPaisa += line.amountPaisa; break;
      case EmployeeTxnKind::advance: t.advancePaisa += line.amountPaisa; break;
      case EmployeeTxnKind::fine: t.finePaisa += line.amountPaisa; break;
      case EmployeeTxnKind::received: t.receivedPaisa += line.amountPaisa; break;
    }
  }
  return t;
}

// Works on magnitudes and puts the sign back last, so halves round alike on both sides: -5 * 1 / 2
// gives (5 + 1) / 2 = 3, then -3. The product of the magnitudes plus half the divisor must fit in
// qint64.
qint64 mulDiv(qint64 a, qint64 b, qint64 c) {
  if (c == 0) return 0;
  const bool productNegative = (a < 0) != (b < 0) && a != 0 && b != 0;
  const bool negative = productNegative != (c < 0);
  const qint64 absA = a < 0 ? -a : a;
  const qint64 absB = b < 0 ? -b : b;
  const qint64 absC = c < 0 ? -c : c;
  const qint64 magnitude = (absA * absB + absC / 2) / absC;
  return negative ? -magnitude : magnitude;
}

const AttendanceTally& AttendanceTally::zero() {
  static const AttendanceTally z;
  return z;
}

SalaryComputation salaryForPeriod(int periodDays, const AttendanceTally& tally, const SalaryTerms& terms,
                                  int workingDays) {
  SalaryComputation r;
  const qint64 rate = terms.ratePaisa;
  switch (terms.kind) {
    case SalaryKind::hourly: {
      const qint64 base = mulDiv(rate, tally.workedMinutes, 60);
      // Rounded twice, first to plain pay and then by the overtime rate: 101 paisa for 30 minutes
      // gives 51, and 15000 bp makes that 77, where a single division would give 76. Merging the
      // steps changes stored figures.
      const qint64 overtime = mulDiv(mulDiv(rate, tally.overtimeMinutes, 60), terms.overtimeBp, 10000);
      r.amountPaisa = base + overtime;
      r.overtimePaisa = overtime;
      r.basis.set("kind", "hourly")
          .set("rate_paisa", rate)
          .set("worked_minutes", tally.workedMinutes)
          .set("overtime_minutes", tally.overtimeMinutes)
          .set("overtime_bp", terms.overtimeBp);
      return r;
    }
    case SalaryKind::daily: {
      // One half day is rounded before it is multiplied: at rate 101 and 5000 bp it is 51, so
      // three half days pay 153.
      const qint64 halfPay = mulDiv(rate, terms.halfDayBp, 10000);
      const qint64 base = rate * tally.present + halfPay * tally.half;
      qint64 overtime = 0;
      if (tally.overtimeMinutes > 0) {
        const qint64 dayMinutes = terms.dailyMinutes > 0 ? terms.dailyMinutes : 480;
        overtime = mulDiv(mulDiv(rate, tally.overtimeMinutes, dayMinutes), terms.overtimeBp, 10000);
      }
      r.amountPaisa = base + overtime;
      r.overtimePaisa = overtime;
      r.basis.set("kind", "daily")
          .set("rate_paisa", rate)
          .set("present", tally.present)
          .set("half", tally.half)
          .set("half_day_bp", terms.halfDayBp);
      if (overtime > 0) r.basis.set("overtime_minutes", tally.overtimeMinutes);
      return r;
    }
    case SalaryKind::monthly:
    case SalaryKind::weekly: break;
  }
  // Monthly and weekly pay start from the full rate and only lose deductions; overtime minutes add
  // nothing here. Both day counts are forced to at least 1, since mulDiv() would return a day rate
  // of 0 for a zero divisor.
  const int p = periodDays > 0 ? periodDays : 1;
  const int w = workingDays > 0 ? workingDays : p;
  qint64 deducted = 0;
  qint64 unpaid = 0;
  if (terms.absentDeduct) {
    // Free leaves cover absences and leave together: 2 absent + 1 leave - 1 free is 2 unpaid days.
    // Free leaves left over are dropped and do not offset half days.
    unpaid = qint64(tally.absent) + tally.leave - terms.freeLeaves;
    if (unpaid < 1) unpaid = 0;
    const qint64 dayRate = mulDiv(rate, 1, w);
    // The cap matters because the day rate is rounded: 3000000 over 26 days is 115385, and 26 such
    // days come to 3000010, more than the whole rate.
    if (unpaid >= 1) deducted = std::min(unpaid * dayRate, rate);
    // A half day loses the share that halfDayBp does not pay, and the sum is capped at the rate
    // again.
    if (tally.half > 0)
      deducted = std::min(deducted + mulDiv(qint64(tally.half) * dayRate, 10000 - terms.halfDayBp, 10000), rate);
  }
  r.amountPaisa = rate - deducted;
  r.deductedPaisa = deducted;
  r.unpaidDays = unpaid;
  r.basis.set("kind", terms.kind == SalaryKind::weekly ? "weekly" : "monthly")
      .set("rate_paisa", rate)
      .set("period_days", p)
      .set("working_days", w)
      .set("absent", tally.absent)
      .set("leave", tally.leave)
      .set("half", tally.half)
      .set("free_leaves", terms.freeLeaves)
      .set("unpaid_days", unpaid)
      .set("deducted_paisa", deducted);
  return r;
}

}  // namespace qirvane
