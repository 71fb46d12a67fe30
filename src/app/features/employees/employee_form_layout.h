#pragma once
// The order and visibility of the employee form's sections, per user and business:
// a preference holding a JSON array of {"id", "on"} entries. Name and phone are
// always shown. The customise page stores every change at once.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "core/providers/provider_container.h"
#include "features/common/people/party_form_settings.h"

class QVBoxLayout;

namespace qirvane {

class Strings;
class UserPrefs;

using EmployeeFormLayout = QList<LayoutEntry>;

// The eleven sections in their default order.
QStringList employeeFormSections();
EmployeeFormLayout defaultEmployeeFormLayout();
// "employee.form.layout:" + business id.
QString employeeFormLayoutKey(const QString& businessId);
// Always eleven entries: bad text gives the default, unknown and repeated ids are
// dropped, missing ones come back at their default places, name and phone are on.
EmployeeFormLayout parseEmployeeFormLayout(const std::optional<QString>& stored);
QString encodeEmployeeFormLayout(const EmployeeFormLayout& layout);
void setEmployeeFormLayout(UserPrefs& prefs, const QString& businessId, const EmployeeFormLayout& layout);
QString employeeFormSectionName(const Strings& s, const QString& id);
QString employeeFormSectionIcon(const QString& id);

// The layout of a business's form: the default for the empty id, else the stored
// one, followed as it changes.
extern const Family<AsyncCell<EmployeeFormLayout>, QString> employeeFormLayoutProvider;

class EmployeeFormCustomizePage : public QWidget {
  Q_OBJECT
 public:
  EmployeeFormCustomizePage(ProviderContainer& container, QString businessId, EmployeeFormLayout current,
                            QWidget* parent = nullptr);
  const EmployeeFormLayout& rows() const { return rows_; }
  void setOn(const QString& id, bool on);
  void reorder(int from, int to);
  void resetToDefault();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void write(EmployeeFormLayout next);
  void rebuild();
  QPointer<ProviderContainer> container_;
  QString businessId_;
  EmployeeFormLayout rows_;
  QWidget* bar_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

}  // namespace qirvane
