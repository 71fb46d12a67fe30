/*
 * Turns what the employee form holds into what is stored, with no widget involved.
 * employeeProfileRecord reads the typed input into a NewEmployee, employeeProfileChanges lays that
 * record out as the columns of a row, and employeeProfileEdits weighs two such sets of columns,
 * one from load and one from save, against the loaded row. Load and save must go through the same
 * two functions, so that trimming and number reading affect both sides alike and an untouched
 * field compares equal. Nothing is kept between calls; sending a photo is left to the callback the
 * caller hands in.
 */
#include "features/employees/employee_profile_form_logic.h"

#include <QSet>
#include <QTime>

#include <algorithm>

#include "core/employees/salary_periods.h"
#include "core/format/money_format.h"
#include "core/repos/investor_repo.h"
#include "core/util/typed_text.h"
#include "features/employees/employee_form_pieces.h"

namespace qirvane {

// The sign comes from the flag and not from the text: an amount read as 50000 paisa is returned as
// 50000 when the shop owes him and as -50000 for an advance.
qint64 employeeOpeningPaisa(const QString& text, bool advance) {
  const qint64 v = paisaFromText(text.trimmed());
  return advance ? -v : v;
}

qint64 employeeFreeLeavesFrom(const QString& text) {
  bool ok = false;
  // An empty text, "2.5" or a number too big for 64 bits leaves ok false and counts as 0, while "
  // 3 " gives 3.
  const qint64 v = text.trimmed().toLongLong(&ok);
  return ok ? v : 0;
}

std::optional<qint64> employeePayDayFor(SalaryKind kind, std::optional<int> payDay) {
  // The number is passed on unchanged. It means a day of the month for monthly and a weekday for
  // weekly, so a caller that changes the kind must not carry the old number over.
  if ((kind == SalaryKind::monthly || kind == SalaryKind::weekly) && payDay) return qint64(*payDay);
  return std::nullopt;
}

QList<EmployeeExtraRow> employeeExtraRows(const QString& storedJson, const QList<db::CustomFieldDef>& savedFields) {
  QList<EmployeeExtraRow> rows;
  for (const InvestorField& f : decodeInvestorFields(storedJson)) {
    EmployeeExtraRow r;
    r.label = f.label;
    // An untyped field becomes "text" here, so the record encodes it with a type the stored JSON
    // may lack. employeeProfileEdits keeps that from counting as a change.
    r.type = f.type.isEmpty() ? QStringLiteral("text") : f.type;
    r.value = f.value;
    // Both keys start out equal. The form then changes or clears currentPhoto, while storedPhoto
    // stays as the fallback. A photo field with an empty value leaves both unset, so hasPhoto() is
    // false.
    if (r.type == u"photo" && !f.value.isEmpty()) {
      r.currentPhoto = f.value;
      r.storedPhoto = f.value;
    }
    rows.append(r);
  }
  // Labels are compared in lower case, so a stored "Blood Group" keeps a saved field "blood group"
  // from adding a second row.
  QSet<QString> labels;
  for (const EmployeeExtraRow& r : rows) labels.insert(r.label.toLower());
  for (const db::CustomFieldDef& d : savedFields) {
    if (labels.contains(d.label().toLower())) continue;
    EmployeeExtraRow r;
    r.label = d.label();
    r.type = d.type();
    // Of the rows built here, those from saved fields carry a defId. A stored field has none even
    // when a saved field shares its label, so removing it leaves the saved field alone.
    r.defId = d.id();
    rows.append(r);
  }
  return rows;
}

QString employeeExtraValue(const EmployeeExtraRow& row, const QString& typed, const EmployeePhotoUpload& uploadNow) {
  if (row.type != u"photo") return typed.trimmed();
  // A photo taken off the row stores blank, even though storedPhoto still names the old one.
  if (!row.currentPhoto) return QString();
  // Staged keys are final: the media queue finishes their upload after the save.
  if (!empPhotoIsUploadToken(*row.currentPhoto)) return *row.currentPhoto;
  // An older upload's placeholder names no stored photo: bytes picked here are sent
  // now; otherwise the row keeps the key it was loaded with, and a placeholder there
  // too is never written back (the field is left out).
  if (!row.pickedBytes.isEmpty() && uploadNow) {
    const QString key = uploadNow(row.pickedBytes);
    // An upload that returns an empty key or another placeholder falls through to the key the row
    // was loaded with.
    if (!key.isEmpty() && !empPhotoIsUploadToken(key)) return key;
  }
  if (row.storedPhoto && !empPhotoIsUploadToken(*row.storedPhoto)) return *row.storedPhoto;
  return QString();
}

EmployeeProfileRefusal employeeProfileRefusal(const EmployeeProfileInput& in) {
  return in.name.trimmed().isEmpty() ? EmployeeProfileRefusal::noName : EmployeeProfileRefusal::none;
}

NewEmployee employeeProfileRecord(const EmployeeProfileInput& in, const EmployeePhotoUpload& uploadNow) {
  QList<InvestorField> fields;
  for (qsizetype i = 0; i < in.extras.size(); ++i) {
    InvestorField f;
    f.label = in.extras[i].label;
    f.type = in.extras[i].type;
    // Rows and typed texts are matched by position. A row beyond the end of extraTexts is read as
    // empty text.
    f.value = employeeExtraValue(in.extras[i], i < in.extraTexts.size() ? in.extraTexts[i] : QString(), uploadNow);
    fields.append(f);
  }
  // Sorted on a copy, so the input keeps the order picked. Days picked as 5 then 0 become 0, 5,
  // and the single week off below is then 0; with no days it stays unset.
  QList<int> offs = in.weekOffs;
  std::sort(offs.begin(), offs.end());
  NewEmployee e;
  e.name = in.name.trimmed();
  e.phone = trimmedOrNone(in.phone);
  e.whatsapp = trimmedOrNone(in.whatsapp);
  e.cnic = trimmedOrNone(in.cnic);
  e.address = trimmedOrNone(in.address);
  e.designation = trimmedOrNone(in.work);
  // Midnight in local time, which the form turns back into the same day through toLocalTime() when
  // it loads the row.
  if (in.joining) e.joiningDate = QDateTime(*in.joining, QTime(0, 0));
  e.note = trimmedOrNone(in.note);
  e.salaryKind = in.kind;
  e.salaryPaisa = paisaFromText(in.rate);
  e.payDay = employeePayDayFor(in.kind, in.payDay);
  e.autoAdd = in.autoSalary;
  e.attendanceBased = in.attendanceBased;
  e.absentDeduct = in.absentDeduct;
  e.freeLeaves = employeeFreeLeavesFrom(in.freeLeaves);
  if (!offs.isEmpty()) e.weekOff = qint64(offs.first());
  e.weekOffs = encodeWeekOffs(offs);
  e.showKhata = in.showKhata;
  e.extraJson = encodeInvestorFields(fields);
  e.openingPaisa = employeeOpeningPaisa(in.opening, in.advance);
  return e;
}

db::EmployeesCompanion employeeProfileChanges(const NewEmployee& r) {
  db::EmployeesCompanion c;
  c.name = r.name;
  c.phone = r.phone;
  c.whatsapp = r.whatsapp;
  c.cnic = r.cnic;
  c.address = r.address;
  c.designation = r.designation;
  c.joiningDate = r.joiningDate;
  c.note = r.note;
  // The kind goes in as text, the same form row.salaryKind() has, so the two can stand in for each
  // other in employeeProfileEdits.
  c.salaryKind = salaryKindText(r.salaryKind);
  c.salaryPaisa = r.salaryPaisa;
  c.payDay = r.payDay;
  c.autoAdd = r.autoAdd;
  c.attendanceBased = r.attendanceBased;
  c.absentDeduct = r.absentDeduct;
  c.freeLeaves = r.freeLeaves;
  c.weekOff = r.weekOff;
  c.weekOffs = r.weekOffs;
  c.showKhata = r.showKhata;
  c.extraJson = r.extraJson;
  return c;
}

db::EmployeesCompanion employeeProfileEdits(const db::EmployeesCompanion& atSave, const db::EmployeesCompanion& atLoad,
                                            const db::Employee& row) {
  db::EmployeesCompanion out = atSave;
  // Overwrites the field in out when it equals what the form held after load. A stored " Ali "
  // loads as "Ali"; left alone, it takes " Ali " back from the row, while "Alia" stays as typed. A
  // value changed and then typed back counts as untouched.
  const auto left = [](auto& field, const auto& loaded, const auto& stored) {
    if (field == loaded) field = stored;
  };
  left(out.name, atLoad.name, row.name());
  left(out.phone, atLoad.phone, row.phone());
  left(out.whatsapp, atLoad.whatsapp, row.whatsapp());
  left(out.cnic, atLoad.cnic, row.cnic());
  left(out.address, atLoad.address, row.address());
  left(out.designation, atLoad.designation, row.designation());
  left(out.joiningDate, atLoad.joiningDate, row.joiningDate());
  left(out.note, atLoad.note, row.note());
  left(out.salaryKind, atLoad.salaryKind, row.salaryKind());
  left(out.salaryPaisa, atLoad.salaryPaisa, row.salaryPaisa());
  left(out.payDay, atLoad.payDay, row.payDay());
  left(out.autoAdd, atLoad.autoAdd, row.autoAdd());
  left(out.attendanceBased, atLoad.attendanceBased, row.attendanceBased());
  left(out.absentDeduct, atLoad.absentDeduct, row.absentDeduct());
  left(out.freeLeaves, atLoad.freeLeaves, row.freeLeaves());
  left(out.weekOff, atLoad.weekOff, row.weekOff());
  left(out.weekOffs, atLoad.weekOffs, row.weekOffs());
  left(out.showKhata, atLoad.showKhata, row.showKhata());
  // The more-info fields left as the form read them keep the row's own text (another
  // device's key order, a number filed as a number, a value with spaces at its edges),
  // except that an older upload's placeholder the form leaves out is never kept.
  const QList<InvestorField> stored = decodeInvestorFields(row.extraJson());
  // The row's own fields are searched, not the form's, because the question is whether keeping the
  // stored text would keep a placeholder.
  const bool placeholder = std::any_of(stored.begin(), stored.end(), [](const InvestorField& f) {
    return f.type == u"photo" && empPhotoIsUploadToken(f.value);
  });
  if (!placeholder) left(out.extraJson, atLoad.extraJson, row.extraJson());
  return out;
}

bool employeeProfileDirty(bool isEdit, bool saved, const QString& name, const QString& phone) {
  return !isEdit && !saved && (!name.trimmed().isEmpty() || !phone.trimmed().isEmpty());
}

}  // namespace qirvane
