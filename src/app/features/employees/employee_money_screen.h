#pragma once
// One pay record of one employee, new or edited: a salary or bonus given, an advance or
// money back (with the accounts it moved through), or a written salary or bonus, a fine,
// an old balance or a correction (which touch no account).
#include <QDateTime>
#include <QList>
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/employees/employee_ledger.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"
#include "features/common/people/person_money_screen.h"

class QLabel;

namespace qirvane {

class ProviderContainer;
class Strings;

// The kinds the chips offer on each side: money back coming in; salary, bonus and
// advance going out.
QList<EmployeeTxnKind> employeeMoneyCategories(bool in);
// Whether the kind moves money through an account.
bool employeeKindMovesMoney(EmployeeTxnKind kind);
// The amount a typed text stands for with this kind: none without a digit; a leading
// "-" counts only for old balances and corrections, every other kind takes the figure.
std::optional<qint64> employeeTypedAmount(const QString& text, EmployeeTxnKind kind);

class EmployeeMoneyScreen : public PersonMoneyForm<EmployeeTxnKind> {
  Q_OBJECT
 public:
  EmployeeMoneyScreen(ProviderContainer& container, db::Employee employee, EmployeeTxnKind kind,
                      std::optional<db::EmployeeTxn> existing, QWidget* parent = nullptr);

 protected:
  PersonMoneyState state() const override;
  void renderLock(const Strings& s) override;
  std::optional<qint64> typedAmount() const override;
  void write(const Strings& s, const PersonMoneyWrite& line) override;

 private:
  bool allowed() const;
  QColor ink() const;
  QString currency() const;
  void refuse(const Strings& s);

  db::Employee employee_;
  std::optional<db::EmployeeTxn> existing_;
  QLabel* lockText_;
};

// Pushes the form over the page of `context` and answers true when it saved.
QCoro::Task<bool> openEmployeeMoney(QPointer<QWidget> context, db::Employee employee, EmployeeTxnKind kind,
                                    std::optional<db::EmployeeTxn> existing = std::nullopt);

// Binds the employee page's doors to the money form and the record page.
void registerEmployeeMoneyScreen(ProviderContainer& container);

}  // namespace qirvane
