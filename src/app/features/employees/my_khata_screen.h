#pragma once
// "/my-khata": an employee's own, read-only view of his pay account: what he will get
// or must give back, his salary, his month of attendance and his records over a
// period he picks, with the salary slip of that period.
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/employees/employee_ledger.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"
#include "features/common/kit/watched_list_model.h"

class QLabel;
class QListView;
class QPushButton;
class QScrollArea;

namespace qirvane {

class AutoText;
class WalletAppBar;

// Whether a record's day lies within the period (both ends included, either open).
bool myKhataKeeps(const db::EmployeeTxn& t, std::optional<QDate> from, std::optional<QDate> to);
// The first day a period without a start counts from: the joining day, else the
// earliest record's day, else `fallback`.
QDate myKhataStart(const db::Employee& e, const QList<db::EmployeeTxn>& records, std::optional<QDate> from, QDate fallback);

// The balance and his three totals, tinted by the side of the balance.
class MyKhataBalanceCard : public QWidget {
  Q_OBJECT
 public:
  explicit MyKhataBalanceCard(QWidget* parent = nullptr);
  void setValues(const EmployeeTotals& totals, const QString& currency);
  QString heading() const;
  QSize sizeHint() const override { return {360, 160}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  EmployeeTotals totals_;
  QString currency_ = QStringLiteral("PKR");
};

class MyKhataScreen : public Screen {
  Q_OBJECT
 public:
  explicit MyKhataScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~MyKhataScreen() override;

  void setPeriod(std::optional<QDate> from, std::optional<QDate> to);
  QString periodText() const;
  QList<db::EmployeeTxn> shownRecords() const { return model_->rows(); }
  MyKhataBalanceCard* card() const { return card_; }
  QLabel* message() const { return message_; }
  QLabel* emptyText() const { return empty_; }
  QPushButton* slipButton() const { return slip_; }
  void pickPeriod();

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  static QCoro::Task<> pickPeriodTask(QPointer<MyKhataScreen> self);
  static QCoro::Task<> slipTask(QPointer<MyKhataScreen> self);
  void follow();
  void refreshRows();

  QPointer<ProviderContainer> container_;
  std::optional<db::Employee> me_;
  QString followed_;
  ProviderSubscription attendanceSub_;
  QList<db::EmployeeTxn> records_;
  std::optional<QDate> from_, to_;
  QString currency_ = QStringLiteral("PKR");
  std::shared_ptr<Watch<QList<db::EmployeeTxn>>> txnWatch_;
  QWidget* grid_ = nullptr;
  QString gridFor_;

  WalletAppBar* bar_;
  QScrollArea* scroll_;
  QWidget* column_;
  MyKhataBalanceCard* card_;
  QWidget* salaryRow_;
  QLabel* salaryIcon_;
  QLabel* salaryCaption_;
  AutoText* salary_;
  QWidget* gridHost_;
  QLabel* khataCaption_;
  QPushButton* period_;
  QPushButton* slip_;
  QListView* list_;
  WatchedListModel<db::EmployeeTxn>* model_;
  QLabel* empty_;
  QLabel* message_;
};

void registerMyKhataScreen(ProviderContainer& container);

}  // namespace qirvane
