#pragma once
// The narrowing and order of the staff list, and the period of the all-employees
// statement: an immutable filter value, the function that applies it, the short texts
// of its choices and the filter page that changes it one chip at a time.
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/employees/employee_ledger.h"
#include "core/l10n/strings.h"
#include "db/tables/employees.h"

class QVBoxLayout;

namespace qirvane {

class FilterShell;

enum class EmployeeMoneySide { all, toPay, advance, settled };
enum class EmployeeWho { working, left, all };
enum class EmployeeSort { name, mostToPay, mostAdvance, newest };

struct EmployeeListFilter {
  EmployeeMoneySide side = EmployeeMoneySide::all;
  EmployeeWho who = EmployeeWho::working;
  std::optional<SalaryKind> salaryKind;
  std::optional<bool> hasLogin;
  std::optional<QDate> from;
  std::optional<QDate> to;
  EmployeeSort sort = EmployeeSort::name;

  // A field not given keeps its value; a clear flag empties its field and wins over a
  // value given for it in the same call.
  struct Changes {
    std::optional<EmployeeMoneySide> side;
    std::optional<EmployeeWho> who;
    std::optional<SalaryKind> salaryKind;
    std::optional<bool> hasLogin;
    std::optional<QDate> from;
    std::optional<QDate> to;
    std::optional<EmployeeSort> sort;
    bool clearSalaryKind = false;
    bool clearLogin = false;
    bool clearDates = false;
  };
  EmployeeListFilter copyWith(const Changes& c) const;
  // One for each facet off its default (the period counts once); the sort never counts.
  int activeCount() const;
  bool isNarrowed() const { return activeCount() > 0; }
};

extern const EmployeeListFilter kDefaultEmployeeFilter;

QString employeeSideLabel(const Strings& s, EmployeeMoneySide side);
QString employeeWhoLabel(const Strings& s, EmployeeWho who);
QString employeeSalaryKindLabel(const Strings& s, SalaryKind kind);
QString employeeSortLabel(const Strings& s, EmployeeSort sort);
// "", "From dd/MM/yyyy", "To dd/MM/yyyy" or "dd/MM/yyyy - dd/MM/yyyy".
QString employeeDateSummary(const Strings& s, const std::optional<QDate>& from, const std::optional<QDate>& to);

// The employees that pass, in the filter's order (one key, no second); the period
// plays no part. `balanceOf` gives an employee's balance in paisa.
QList<db::Employee> applyEmployeeFilter(const QList<db::Employee>& employees, const EmployeeListFilter& filter,
                                        const std::function<qint64(const db::Employee&)>& balanceOf);

// The filter page. Every tap reaches `onChange` at once; the page completes with true
// only when a confirm label was given and its button pressed.
class EmployeeFilterBody : public QWidget {
  Q_OBJECT
 public:
  EmployeeFilterBody(EmployeeListFilter filter, std::function<void(const EmployeeListFilter&)> onChange,
                     std::optional<QString> confirmLabel, QWidget* parent = nullptr);
  const EmployeeListFilter& filter() const { return filter_; }
  FilterShell* shell() const;
  void set(const EmployeeListFilter& f);

 private:
  void rebuild();
  static QCoro::Task<> chooseDates(QPointer<EmployeeFilterBody> self);
  EmployeeListFilter filter_;
  std::function<void(const EmployeeListFilter&)> onChange_;
  std::optional<QString> confirmLabel_;
  QVBoxLayout* layout_;
  QPointer<FilterShell> shell_;
};

QCoro::Task<bool> showEmployeeFilterPage(QWidget* context, EmployeeListFilter filter,
                                         std::function<void(const EmployeeListFilter&)> onChange,
                                         std::optional<QString> confirmLabel = std::nullopt);

}  // namespace qirvane
