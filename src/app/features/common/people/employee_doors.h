#pragma once
// The ways out of an employee's page into the staff screens that are bound later: the
// money form, one pay record's page, his month of attendance and the salary slip.
// A door left unset hides the control that would open it.
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/employees/employee_ledger.h"
#include "core/providers/provider_container.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"

namespace qirvane {

struct EmployeeDoors {
  // The money form for a new record of `kind`, or for editing `existing`.
  std::function<QCoro::Task<>(QPointer<QWidget>, db::Employee, EmployeeTxnKind, std::optional<db::EmployeeTxn>)> money;
  // The page of one pay record.
  std::function<void(QWidget*, db::Employee, QString)> record;
  // His month of attendance, as a widget of the page.
  std::function<QWidget*(ProviderContainer&, db::Employee, QWidget*)> monthGrid;
  // The salary slip of a period, as PDF or as a picture.
  std::function<QCoro::Task<>(QPointer<QWidget>, db::Employee, QDate, QDate, QList<db::EmployeeTxn>, bool)> slip;
};

extern const Provider<EmployeeDoors> employeeDoorsProvider;

}  // namespace qirvane
