/*
 * Builds a function that sums a business's live pay records per employee in one SQL statement. The
 * sign of each kind comes from the ledger rule, asked through quotedKinds while the statement's
 * text is put together. What is returned holds the business id and two second counts, and prepares
 * the statement on the connection it is given.
 */
#include "core/repos/employee_money_sums.h"

#include <QStringList>

#include "core/employees/employee_ledger.h"

namespace qirvane {

namespace {
// The kinds that raise and lower the balance, taken from the ledger's own rule so the
// statement and employeeTotals never disagree.
QString quotedKinds(int sign) {
  QStringList out;
  for (EmployeeTxnKind k : {EmployeeTxnKind::opening, EmployeeTxnKind::salaryDue, EmployeeTxnKind::bonusDue,
                            EmployeeTxnKind::salaryPaid, EmployeeTxnKind::bonusPaid, EmployeeTxnKind::advance,
                            EmployeeTxnKind::fine, EmployeeTxnKind::received, EmployeeTxnKind::adjust}) {
    const QString text = employeeTxnKindText(k);
    // The rule is probed with an amount of 1, so the kind's own sign decides. A kind without
    // effect would fall in the lowering list.
    if ((employeeEffectOf(text, 1) > 0) == (sign > 0)) out << QLatin1Char('\'') + text + QLatin1Char('\'');
  }
  return out.join(QLatin1Char(','));
}
}  // namespace

std::function<EmployeeSumsMap(sqlite::Connection&)> employeeMoneySumsQuery(const QString& businessId,
                                                                           const QDateTime& from, const QDateTime& to) {
  // Built on the first call and kept, as the kinds do not depend on the arguments.
  static const QString sql =
      QStringLiteral("SELECT employee_id, "
                     "COALESCE(SUM(CASE WHEN kind IN (") +
      quotedKinds(+1) + QStringLiteral(") THEN amount_paisa WHEN kind IN (") + quotedKinds(-1) +
      QStringLiteral(") THEN -amount_paisa ELSE 0 END), 0), "
                     "COALESCE(SUM(CASE WHEN kind IN ('salary_paid', 'bonus_paid') AND tx_date >= ? AND tx_date <= ? "
                     "THEN amount_paisa ELSE 0 END), 0) "
                     "FROM employee_txns WHERE business_id = ? AND deleted_at IS NULL GROUP BY employee_id");
  const qint64 fromSecs = from.toSecsSinceEpoch();
  const qint64 toSecs = to.toSecsSinceEpoch();
  return [businessId, fromSecs, toSecs](sqlite::Connection& conn) {
    EmployeeSumsMap out;
    auto s = conn.prepare(sql);
    // The values follow the order of the marks in the text: the two dates of the SELECT, then the
    // business id of the WHERE.
    s->bindAll(fromSecs, toSecs, businessId);
    while (s->step()) out.insert(s->text(0), EmployeeMoneySums{s->i64(1), s->i64(2)});
    return out;
  };
}

}  // namespace qirvane
