#pragma once
// One pay record of one employee, new or edited: a salary or bonus given, an advance or
// money back (with the accounts it moved through), or a written salary or bonus, a fine,
// an old balance or a correction (which touch no account).
#include <QDateTime>
#include <QList>
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/employees/employee_ledger.h"
#include "core/nav/screen.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class MoneyDirectionSwitch;
class MoneyFormBase;
class PersonKindChips;
class PersonNoAccountCard;
class ProviderContainer;
class Strings;
class WalletAppBar;
class WalletDateTile;
class WalletSaveButton;

// The kinds the chips offer on each side: money back coming in; salary, bonus and
// advance going out.
QList<EmployeeTxnKind> employeeMoneyCategories(bool in);
// Whether the kind moves money through an account.
bool employeeKindMovesMoney(EmployeeTxnKind kind);
// The amount a typed text stands for with this kind: none without a digit; a leading
// "-" counts only for old balances and corrections, every other kind takes the figure.
std::optional<qint64> employeeTypedAmount(const QString& text, EmployeeTxnKind kind);

class EmployeeMoneyScreen : public Screen {
  Q_OBJECT
 public:
  EmployeeMoneyScreen(ProviderContainer& container, db::Employee employee, EmployeeTxnKind kind,
                      std::optional<db::EmployeeTxn> existing, QWidget* parent = nullptr);
  ~EmployeeMoneyScreen() override;

  EmployeeTxnKind kind() const { return kind_; }
  bool isMoney() const { return employeeKindMovesMoney(kind_); }
  bool isIn() const;
  bool saving() const { return saving_; }
  bool editing() const { return existing_.has_value(); }
  MoneyFormBase& form() const { return *form_; }
  const QDateTime& date() const { return date_; }
  void setDate(const QDateTime& date);
  // The direction switch: money back when in, else a given salary.
  void setDirection(bool in);
  void setKind(EmployeeTxnKind kind);
  void setNote(const QString& text);
  // The amount or the note holds text (a new record only).
  bool dirty() const;
  void save();

 protected:
  void render() override;

 private:
  bool allowed() const;
  QColor ink() const;
  QString currency() const;
  void refuse(const Strings& s);

  QPointer<ProviderContainer> container_;
  db::Employee employee_;
  EmployeeTxnKind kind_;
  std::optional<db::EmployeeTxn> existing_;
  QDateTime date_;
  bool saving_ = false;

  WalletAppBar* bar_;
  QLabel* lock_;
  QScrollArea* scroll_;
  QWidget* body_;
  MoneyDirectionSwitch* switch_;
  PersonKindChips* chips_;
  PersonNoAccountCard* who_;
  WalletDateTile* dateTile_;
  MoneyFormBase* form_;
  QLineEdit* note_;
  WalletSaveButton* save_;
};

// Pushes the form over the page of `context` and answers true when it saved.
QCoro::Task<bool> openEmployeeMoney(QPointer<QWidget> context, db::Employee employee, EmployeeTxnKind kind,
                                    std::optional<db::EmployeeTxn> existing = std::nullopt);

// Binds the employee page's doors to the money form and the record page.
void registerEmployeeMoneyScreen(ProviderContainer& container);

}  // namespace qirvane
