#pragma once
// "/employee/new" and "/employee/:id/edit": an employee's name, work, phone and
// WhatsApp, salary terms, old balance (new employees only), identity card, address,
// joining date, note and extra fields (text, number or photo), in the order and with
// the sections the user chose for the business. Saving writes one employees row (and
// the opening record of a new one) and, for a new employee in the owner's view,
// offers him a login.
#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QSet>

#include <optional>

#include "core/employees/employee_ledger.h"
#include "core/nav/screen.h"
#include "db/tables/employees.h"
#include "features/employees/employee_form_layout.h"
#include "features/employees/employee_profile_form_logic.h"
#include "features/common/money/tools_support.h"

namespace qirvane {

class AutoFormField;
class CalcField;
class CalcSaveButton;
class ProviderContainer;

// One extra field on the form, with its input (none for a photo row).
struct EmployeeFieldRow : EmployeeExtraRow {
  AutoFormField* input = nullptr;
};

class EmployeeProfileFormScreen : public Screen {
  Q_OBJECT
 public:
  EmployeeProfileFormScreen(ProviderContainer& container, std::optional<QString> id, QWidget* parent = nullptr);
  ~EmployeeProfileFormScreen() override;

  bool isEdit() const { return id_.has_value(); }
  bool missing() const { return missing_; }
  bool loaded() const { return loaded_; }
  bool allowed() const;
  bool saving() const { return saving_; }
  bool dirty() const;
  const EmployeeFormLayout& layoutShown() const { return layoutShown_; }

  AutoFormField* nameField() const { return name_; }
  AutoFormField* workField() const { return work_; }
  AutoFormField* phoneField() const { return phone_; }
  AutoFormField* whatsappField() const { return whatsapp_; }
  AutoFormField* cnicField() const { return cnic_; }
  AutoFormField* addressField() const { return address_; }
  AutoFormField* rateField() const { return rate_; }
  AutoFormField* openingField() const { return opening_; }
  AutoFormField* noteField() const { return note_; }
  AutoFormField* freeLeavesField() const { return freeLeaves_; }
  const QList<EmployeeFieldRow>& extraRows() const { return rows_; }

  SalaryKind salaryKind() const { return kind_; }
  std::optional<int> payDay() const { return payDay_; }
  const QList<int>& weekOffs() const { return weekOffs_; }
  bool openingIsAdvance() const { return advance_; }
  std::optional<QDate> joiningDate() const { return joining_; }
  qint64 openingPaisa() const;
  std::optional<int> firstWeekOff() const;

  void setSalaryKind(SalaryKind kind);
  void setAutoSalary(bool on);
  void setAttendanceBased(bool on);
  void setAbsentDeduct(bool on);
  void setPayDay(std::optional<int> day);
  void setWeekOffs(QList<int> days);
  void setJoiningDate(std::optional<QDate> day);
  void toggleOpeningSign();

  // What the add-field dialog does once it closed with a name.
  void addFieldRow(const QString& name, const QString& type, bool saveForAll);
  QCoro::Task<> addFieldDialog();
  QCoro::Task<> removeRow(int index);
  QCoro::Task<> pickRowImage(int index);
  QCoro::Task<> tapPhotoRow(int index);
  QCoro::Task<> pickPayDay();
  QCoro::Task<> pickWeekOffs();
  QCoro::Task<> pickJoiningDate();
  void openCustomize();
  // Validates and writes; answers whether it was written.
  QCoro::Task<bool> save();

 protected:
  void render() override;

 private:
  void load();
  // Fills the edit afresh from the row as it stands (after a save refused because a field
  // was changed here and elsewhere meanwhile).
  void reload();
  void build();
  QWidget* section(const QString& id, QWidget* body);
  QWidget* salaryCard(QWidget* body);
  QWidget* pickerRow(const QString& key, const QString& icon, const QString& caption, const std::optional<QString>& value,
                     const QString& placeholder, std::function<void()> onTap, QWidget* body);
  QWidget* openingField(QWidget* body);
  QWidget* joiningRow(QWidget* body);
  QWidget* photoRow(int index, QWidget* body);
  QWidget* extrasSection(QWidget* body);
  AutoFormField* newInput(const QString& name);
  EmployeeProfileInput input() const;
  QString currency() const;

  QPointer<ProviderContainer> container_;
  std::optional<QString> id_;
  std::optional<db::Employee> loadedRow_;
  std::optional<db::EmployeesCompanion> loadedForm_;  // the edit's fields as filled from loadedRow_
  ToolsPage page_;
  QWidget* foot_ = nullptr;  // the bar under the scrolled body that holds Save
  AutoFormField* name_;
  AutoFormField* work_;
  AutoFormField* phone_;
  AutoFormField* whatsapp_;
  AutoFormField* cnic_;
  AutoFormField* address_;
  AutoFormField* rate_;
  AutoFormField* opening_;
  AutoFormField* note_;
  AutoFormField* freeLeaves_;
  QList<EmployeeFieldRow> rows_;
  CalcField* nameBox_ = nullptr;
  EmployeeFormLayout layout_;
  EmployeeFormLayout layoutShown_;
  SalaryKind kind_ = SalaryKind::monthly;
  std::optional<int> payDay_;
  QList<int> weekOffs_;
  bool advance_ = false;
  bool autoSalary_ = false;
  bool attendanceBased_ = false;
  bool absentDeduct_ = false;
  bool showKhata_ = true;
  std::optional<QDate> joining_;
  bool loaded_ = false;
  bool saving_ = false;
  bool saved_ = false;
  bool whatsappEdited_ = false;
  bool missing_ = false;
  bool autovalidate_ = false;
};

void registerEmployeeProfileFormScreen(ProviderContainer& container);

}  // namespace qirvane
