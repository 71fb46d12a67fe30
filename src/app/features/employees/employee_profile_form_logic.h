#pragma once
// The employee form's rules that need no screen: the plain readings of its typed
// fields, the extra-field rows it opens with and what each one stores, the record a
// save writes (a new row, or the changes to the edited one), and what counts as
// input that a discard would lose.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/employees/employee_ledger.h"
#include "core/repos/employee_repo.h"
#include "db/tables/custom_field_defs.h"
#include "db/tables/employees.h"

namespace qirvane {

// The signed old balance: positive when the shop owes him, negative for an advance.
qint64 employeeOpeningPaisa(const QString& text, bool advance);
// The trimmed text as a whole number; 0 when it is not one.
qint64 employeeFreeLeavesFrom(const QString& text);
// The pay day kept for a kind: the day for monthly and weekly, none otherwise.
std::optional<qint64> employeePayDayFor(SalaryKind kind, std::optional<int> payDay);

// One extra field of the form, without its input.
struct EmployeeExtraRow {
  QString label;
  QString type;
  QString value;                        // the text as loaded (text rows)
  std::optional<QString> currentPhoto;  // photo rows: the key now on the row
  std::optional<QString> storedPhoto;   // photo rows: the key it was loaded with
  QByteArray pickedBytes;               // photo rows: picked in this form
  std::optional<QString> defId;         // the saved field it came from
  bool hasPhoto() const { return !pickedBytes.isEmpty() || currentPhoto.has_value(); }
};

// The rows a form opens with: the employee's stored fields ("text" when untyped),
// then each of the business's saved fields whose label (in any case) is not among
// them yet, empty.
QList<EmployeeExtraRow> employeeExtraRows(const QString& storedJson, const QList<db::CustomFieldDef>& savedFields);
// Sends picked bytes to the photo store now; the object key, empty when it failed.
using EmployeePhotoUpload = std::function<QString(const QByteArray& bytes)>;
// What a row stores: a photo row the key now on it; for an older upload's "local://"
// placeholder the key of its picked bytes sent now, else the key it was loaded with,
// blank when that is a placeholder too or there is none. Any other row its trimmed text.
QString employeeExtraValue(const EmployeeExtraRow& row, const QString& typed, const EmployeePhotoUpload& uploadNow = {});

// What the form holds as a save reads it.
struct EmployeeProfileInput {
  QString name, work, phone, whatsapp, cnic, address, note;
  QString rate;        // the salary as typed
  QString opening;     // the old balance as typed (a new employee only)
  bool advance = false;
  QString freeLeaves;  // as typed
  SalaryKind kind = SalaryKind::monthly;
  std::optional<int> payDay;
  QList<int> weekOffs;  // in the order picked
  bool autoSalary = false;
  bool attendanceBased = false;
  bool absentDeduct = false;
  bool showKhata = true;
  std::optional<QDate> joining;
  QList<EmployeeExtraRow> extras;
  QStringList extraTexts;  // each row's typed text, in row order
};

// Why a save is refused before anything is written; none when it may go on.
enum class EmployeeProfileRefusal { none, noName };
EmployeeProfileRefusal employeeProfileRefusal(const EmployeeProfileInput& in);

// The record a save writes: trimmed texts (blank ones as none), the salary and old
// balance in paisa, the pay day its kind keeps, the week offs sorted (the first also
// as the single week off), the joining day at midnight and the extra fields as JSON.
NewEmployee employeeProfileRecord(const EmployeeProfileInput& in, const EmployeePhotoUpload& uploadNow = {});
// The same record as the changes to an edited row (its old balance is not among them).
db::EmployeesCompanion employeeProfileChanges(const NewEmployee& record);
// The changes of an edit as the user made them: each field that stands as the form held
// it once filled from `row` (`atLoad`) takes the row's own value, so the form's spelling of
// it (a trimmed text, a pay day its kind drops, more-info fields in another spelling) is no
// change of his. More-info fields holding an older upload's placeholder are the form's own
// as it holds them, so the placeholder is left out.
db::EmployeesCompanion employeeProfileEdits(const db::EmployeesCompanion& atSave, const db::EmployeesCompanion& atLoad,
                                            const db::Employee& row);

// Unsaved input that a discard would lose: a new employee's name or phone, until the
// form has saved. An edit never asks.
bool employeeProfileDirty(bool isEdit, bool saved, const QString& name, const QString& phone);

}  // namespace qirvane
