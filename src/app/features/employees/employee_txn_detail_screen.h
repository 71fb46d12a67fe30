#pragma once
// One pay record of one employee on its own page: kind and amount, day and period, who
// wrote it, the accounts it moved through, its expense, how an automatic salary was
// worked out, and (for a user who pays staff) edit and delete.
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/common/money/detail_rows.h"
#include "core/nav/screen.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

template <typename T>
class Watch;
class ProviderContainer;
class Strings;
class WalletAppBar;

struct EmployeeBasisRow {
  QString key;
  QString label;
  QString value;
  friend bool operator==(const EmployeeBasisRow&, const EmployeeBasisRow&) = default;
};

// The rows of "How this was worked out" from a stored basis: only values above 0, in
// the page's order; none for a blank text, text that is not JSON or not an object.
QList<EmployeeBasisRow> employeeBasisRows(const Strings& s, const QString& basisJson, const QString& currency);
// What the shop owed before `recordId`: the records before it by day, and on the same
// day by id.
qint64 employeeBalanceBefore(const QList<db::EmployeeTxn>& records, const QString& recordId);
// The balance over every record but `recordId`.
qint64 employeeBalanceWithout(const QList<db::EmployeeTxn>& records, const QString& recordId);

class EmployeeTxnDetailScreen : public Screen {
  Q_OBJECT
 public:
  EmployeeTxnDetailScreen(ProviderContainer& container, db::Employee employee, QString recordId, QWidget* parent = nullptr);
  ~EmployeeTxnDetailScreen() override;

  const std::optional<db::EmployeeTxn>& record() const { return record_; }
  bool busy() const { return busy_; }
  bool hasActions() const;
  // The labels and values of the shown rows, in order (details, accounts, basis).
  QStringList rowTexts() const;
  void edit();
  void remove();

 protected:
  void render() override;

 private:
  bool mayView() const;
  void followMoneyRight();
  bool mayPay() const;
  QString currency() const;
  void rebuild();
  QWidget* group(const QString& name);
  void addRow(QWidget* group, const QString& icon, const QString& label, const QString& value,
              std::function<void()> onTap = {}, const QString& key = {});
  static QCoro::Task<> editTask(QPointer<EmployeeTxnDetailScreen> self);
  static QCoro::Task<bool> editCorrection(QPointer<EmployeeTxnDetailScreen> self);
  static QCoro::Task<> removeTask(QPointer<EmployeeTxnDetailScreen> self);

  QPointer<ProviderContainer> container_;
  db::Employee employee_;
  QString recordId_;
  std::shared_ptr<Watch<QList<db::EmployeeTxn>>> watch_;
  bool emitted_ = false;
  QList<db::EmployeeTxn> records_;
  std::optional<db::EmployeeTxn> record_;
  bool busy_ = false;
  QStringList rowTexts_;

  RecordPageFrame page_;
};

// Pushes the page of one record over the page of `context`; ends when it closes.
QCoro::Task<> openEmployeeTxnDetail(QPointer<QWidget> context, db::Employee employee, QString recordId);

}  // namespace qirvane
