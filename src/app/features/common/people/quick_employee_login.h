#pragma once
// Gives a staff record without an app login one in a short step: asks, takes the
// name and phone, makes the login, links it to the record and shows the new
// credentials once.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/employees.h"

class QLineEdit;

namespace qirvane {

class ProviderContainer;

struct QuickEmployee {
  QString name;
  QString phone;
};

// The sheet's content: the name, the phone and "Done". Pops its stack with a
// QuickEmployee (as QVariant) when the entries are good.
class AddEmployeeSheet : public QWidget {
  Q_OBJECT
 public:
  AddEmployeeSheet(const QString& name, const std::optional<QString>& phone, QWidget* parent = nullptr);
  QLineEdit* nameEdit() const { return name_; }
  QLineEdit* phoneEdit() const { return phone_; }
  void submit();
  // Set once the sheet has closed with a result.
  std::optional<QuickEmployee> result() const { return result_; }

 private:
  QLineEdit* name_;
  QLineEdit* phone_;
  bool submitted_ = false;
  std::optional<QuickEmployee> result_;
};

// Offers a login for the staff record (not for one who has left).
QCoro::Task<> offerEmployeeLogin(QPointer<QWidget> context, QPointer<ProviderContainer> container, db::Employee employee);
QCoro::Task<> showQuickAddEmployee(QPointer<QWidget> context, QPointer<ProviderContainer> container, QString employeeId,
                                   QString name, std::optional<QString> phone);
// Whether a quick login is being made right now (one at a time in the whole program).
bool quickAddEmployeeBusy();

}  // namespace qirvane

Q_DECLARE_METATYPE(qirvane::QuickEmployee)
