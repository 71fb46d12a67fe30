#pragma once
// How every screen names a staff pay record: its label, the one line on what it does to
// money and to the shop's expenses, its icon and colour; the money form's chip labels;
// and the sheet that tells the owner which records are a shop expense.
#include <QColor>
#include <QString>
#include <QWidget>

#include "core/employees/employee_ledger.h"
#include "core/l10n/strings.h"

namespace qirvane {

// Each takes the stored kind, so a kind this program does not know still gets words.
QString employeeKindLabel(const Strings& s, const QString& kind);
QString employeeKindSub(const Strings& s, const QString& kind);
QString employeeKindIcon(const QString& kind);
// Old balances and corrections in the correction blue; otherwise by the record's effect
// on what the shop owes: in, out, or muted for none.
QColor employeeKindColor(const QString& kind, qint64 amountPaisa);
QString employeeCategoryLabel(const Strings& s, EmployeeTxnKind kind);

// The content of the "What is an expense here?" sheet.
QWidget* employeeMoneyHelpContent(const Strings& s);
// Opens the sheet and returns at once.
void showEmployeeMoneyHelp(QWidget* context, const Strings& s);

}  // namespace qirvane
