#pragma once
// The salary slip: one employee, one period, on a receipt roll. His name and work, the
// rate, the period's attendance, what was written, given, taken and returned in the
// period, and the balance between the shop and him over every record. The slip follows
// the person statement's document settings (roll width from its paper size, header,
// footer, signature); its words are fixed English, only the name and work print as stored.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/employees/employee_ledger.h"
#include "core/pdf/pdf_chrome.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"

class QWidget;

namespace qirvane {

class ProviderContainer;

struct SalarySlipSums {
  qint64 salary = 0;
  qint64 bonus = 0;
  qint64 paid = 0;
  qint64 advance = 0;
  qint64 fine = 0;
  qint64 returned = 0;
  qint64 balance = 0;  // over every record: above 0 the shop owes him
  friend bool operator==(const SalarySlipSums&, const SalarySlipSums&) = default;
};
// The period's sums over the records dated from `from` to `to` (both days included); a
// salary or bonus written for a period is placed by its period's first day, not its due day.
SalarySlipSums salarySlipSums(const QList<db::EmployeeTxn>& records, const QDate& from, const QDate& to);
// Lower case, runs of anything but a-z and 0-9 as one "-", no "-" at the ends; "employee"
// when nothing is left.
QString salarySlipSlug(const QString& name);
// "salary-<slug>-<year>-<month>.pdf" of the period's first day.
QString salarySlipFileName(const QString& name, const QDate& from);
// "week", "day", "hour", else "month".
QString salarySlipKindWord(const QString& salaryKind);

QByteArray buildSalarySlipPdfBytes(const pdf::ChromeInputs& chrome, const QString& currency,
                                   const std::optional<AttendanceTally>& attendance, const db::Employee& employee,
                                   const QDate& from, const QList<db::EmployeeTxn>& records, const QDate& to);

// Builds the slip and, while the screen is still shown, presents it. Failures reach the caller.
QCoro::Task<> shareSalarySlipPdf(QPointer<QWidget> screen, QPointer<ProviderContainer> container, QString currency,
                                 std::optional<AttendanceTally> attendance, db::Employee employee, QDate from,
                                 QList<db::EmployeeTxn> records, QDate to, bool asPng = false);

// Binds the employee page's and "My khata"'s slip door. The slip carries the period's
// attendance when the employee has any marked day; a failure shows as an error snack.
void registerSalarySlip(ProviderContainer& container);

}  // namespace qirvane
