#pragma once
// "/team/new" and "/team/edit": one member of staff with his login. Adds a new
// employee with a login, or edits an existing one's name, phone (the login's user
// name), permissions, approvals, customer and wallet scope and own-khata view.
// Nothing is stored until "Save"; the server must accept the login or the
// permissions before any local row is written.
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "features/common/people/employee_form_logic.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace qirvane {

class ProviderContainer;
class PermAreaHub;

class EmployeeFormScreen : public Screen {
  Q_OBJECT
 public:
  EmployeeFormScreen(ProviderContainer& container, std::optional<db::BusinessMember> member, QWidget* parent = nullptr);

  const EmployeeFormState& state() const { return state_; }
  EmployeeFormState& editState() { return state_; }
  void setName(const QString& name);
  void setPhone(const QString& phone);
  void setViewMode(const QString& mode);
  void setWalletScope(const QString& scope);
  void setOwnKhata(bool on);

  // The buttons' actions.
  void save();
  void openAccountSheet();
  void togglePerm(const QString& key, bool on);
  void toggleApproval(const QString& key, bool on);
  void commitPhoneChange();
  void showLogin();
  void resetPassword();
  void deactivate();
  void reactivate();
  void deleteForever();
  void openDevicesSheet();
  void pickAssigned();
  void pickTags();
  void pickWalletIds();

  // Set when the screen has finished (saved, deactivated, deleted).
  bool left() const { return left_; }
  PermAreaHub* permissionsHub() const { return permHub_; }
  PermAreaHub* approvalsHub() const { return apprHub_; }
  QTabWidget* tabs() const { return tabs_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* accountButton() const { return account_; }
  ProviderContainer* container() const;

  void setBusy(bool busy);
  void leave();

 protected:
  void render() override;

 private:
  friend struct EmployeeFormSteps;
  QWidget* scopeBlock(QWidget* parent);
  QWidget* walletBlock(QWidget* parent);
  QWidget* ownKhataBlock(QWidget* parent);
  void loadLinked();

  QPointer<ProviderContainer> container_;
  EmployeeFormState state_;
  bool left_ = false;
  QLabel* title_;
  QPushButton* account_;
  QTabWidget* tabs_;
  PermAreaHub* permHub_;
  PermAreaHub* apprHub_;
  QPushButton* save_;
};

void registerEmployeeFormScreen(ProviderContainer& container);

}  // namespace qirvane
