#pragma once
// The all-employees statement: one row per employee picked on the staff list, with his
// salary terms, what was earned, paid and advanced in the period and his whole balance,
// under cards of what the shop owes its staff and what they hold as advances. It follows
// the person statement's document settings; its words are fixed English.
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/pdf/pdf_chrome.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"
#include "features/employees/employee_filter.h"

class QWidget;

namespace qirvane {

class ProviderContainer;

struct EmployeeSheetRow {
  db::Employee employee;
  qint64 earnedPaisa = 0;   // salary and bonus written in the period
  qint64 paidPaisa = 0;     // salary and bonus paid in the period
  qint64 advancePaisa = 0;  // advances in the period
  qint64 balancePaisa = 0;  // over every record: above 0 the shop owes him
};
// Both period ends optional and included.
EmployeeSheetRow employeeSheetRowFor(const db::Employee& employee, const QList<db::EmployeeTxn>& records,
                                     const std::optional<QDate>& from, const std::optional<QDate>& to);

// "All time", "From dd/MM/yyyy", "To dd/MM/yyyy" or "dd/MM/yyyy - dd/MM/yyyy".
QString employeesStatementPeriodText(const std::optional<QDate>& from, const std::optional<QDate>& to);

struct EmployeesStatementTable {
  QStringList headers;
  QSet<int> rightAligned;
  QList<QStringList> rows;
  int totalRow = -1;  // the bold total row; none without rows
  qint64 owedPaisa = 0;
  qint64 heldPaisa = 0;
  qint64 paidPaisa = 0;
};
EmployeesStatementTable employeesStatementTable(const QList<EmployeeSheetRow>& rows, const QString& currency);

QByteArray buildEmployeesStatementPdfBytes(const pdf::ChromeInputs& chrome, const QString& currency,
                                           const EmployeeListFilter& filter, const QList<EmployeeSheetRow>& rows,
                                           const QStringList& chips);

// Builds the statement behind a progress dialog and presents it while the screen is shown.
QCoro::Task<> shareEmployeesStatementPdf(QPointer<QWidget> screen, QPointer<ProviderContainer> container, bool asPng,
                                         QString currency, EmployeeListFilter filter, QList<EmployeeSheetRow> rows,
                                         QStringList chips);

// Every live pay record of the business, by employee.
QHash<QString, QList<db::EmployeeTxn>> employeeRecordsByEmployee(ProviderContainer& container, const QString& businessId);

}  // namespace qirvane
