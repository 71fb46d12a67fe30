#pragma once
// The rules of one employee's page, free of widgets: the balance words and the sheet
// that explains the number, a pay record's card texts, the details rows, the pay-day
// words, which menu rows a user gets and how the tabs step.
#include <QColor>
#include <QList>
#include <QString>

#include "core/employees/employee_ledger.h"
#include "core/l10n/strings.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"

namespace qirvane {

// The page's figures: the totals over the live records, what he earned (dues less
// fines) and what he got (paid and advance less what he handed back).
struct EmployeeFigures {
  EmployeeTotals totals;
  qint64 earnedPaisa = 0;
  qint64 gotPaisa = 0;
};
EmployeeFigures employeeFigures(const QList<db::EmployeeTxn>& records);

// "Settled", "He is carrying our money" or "We have to pay him".
QString employeeBalanceTitle(const Strings& s, qint64 balancePaisa);
// "" for 0, "Advance" below 0, "To pay" above.
QString employeeBalanceWord(const Strings& s, qint64 balancePaisa);

// One row of "How this number is made": the sign is turned for a figure below zero.
struct EmployeeMathRow {
  QString icon;
  QString label;
  QString amount;
  QString explanation;
  QColor colour;
};
QList<EmployeeMathRow> employeeMathRows(const Strings& s, const EmployeeFigures& f, const QString& currency);

// A record's sub line: its day, its note, "Written by the app", "Expense".
QString employeeTxnSubLine(const Strings& s, const db::EmployeeTxn& t);

// Its day and, when there is one, its note (the employee's own view).
QString employeeTxnDayNote(const db::EmployeeTxn& t);

// "Sunday" for 0 (and 7), "Saturday" for -1 and 6.
QString weekdayWord(const Strings& s, qint64 weekday);
// "Every month on day 5", "Every Friday", or "Every day" and the like.
QString employeePayDayWord(const Strings& s, const db::Employee& e);

// One card of the details tab.
struct EmployeeDetailRow {
  enum class Tap { none, dial, whatsapp };
  QString key;  // "salary", "autoAdd", "attendance", "phone", "whatsapp", "cnic", "address", "joined", "left", "field", "added", "note"
  QString label;
  QString value;
  QString icon;
  int maxLines = 2;
  Tap tap = Tap::none;
};
struct EmployeePhoto {
  QString label;
  QString key;  // the stored picture; empty for a field without one
};
struct EmployeeDetails {
  QList<EmployeeDetailRow> rows;
  QList<EmployeePhoto> photos;
};
EmployeeDetails employeeDetails(const Strings& s, const db::Employee& e, const QString& currency, bool moneyVisible,
                                bool contactVisible);

// The rows of the page's menu, in order, as far as the user's rights reach.
enum class EmployeeMenuRow { slip, correct, edit, back, left, remove };
struct EmployeeMenuRights {
  bool money = false, papers = false, pay = false, manage = false, remove = false;
};
QList<EmployeeMenuRow> employeeMenuRows(const EmployeeMenuRights& r, const db::Employee& e);

// The tab a step toward `n` lands on (the missing attendance tab is jumped over in the
// direction of travel); the selected one when the step goes nowhere.
int employeeTabAfter(int selected, int n, bool hasAttendance);

// The leave dialog's message: the first paragraph, then what happens to his login.
QString employeeLeaveMessage(const Strings& s, bool removeLogin, bool hasMember);

}  // namespace qirvane
