#pragma once
// The two live cards of the home that are not charts: this month's gross profit with
// its daily line, and the staff pay card (salary to pay, advances, paid this month).
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/db/queries/insight_queries.h"
#include "core/db/watch.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"

namespace qirvane {

class BalanceHeroCard;
class ProviderContainer;

// ---- staff pay ----
struct HomeStaffFigures {
  qint64 toPayPaisa = 0;    // the sum of the positive balances
  qint64 advancePaisa = 0;  // the sum of the amounts of the negative balances
  qint64 paidPaisa = 0;     // salary and bonus handed out within the days
  friend bool operator==(const HomeStaffFigures&, const HomeStaffFigures&) = default;
};
// Balances are taken over all live records of each employee; the paid figure over the
// records dated from `from` through `to` (local days, both included).
HomeStaffFigures homeStaffFigures(const QList<db::Employee>& employees,
                                  const QHash<QString, QList<db::EmployeeTxn>>& txns, const QDate& from,
                                  const QDate& to);

class HomeStaffCard : public QWidget {
  Q_OBJECT
 public:
  HomeStaffCard(ProviderContainer& container, bool preview, QWidget* parent = nullptr);
  std::optional<HomeStaffFigures> figures() const { return figures_; }
  BalanceHeroCard* hero() const { return hero_; }

 private:
  void follow();
  void recompute();
  QPointer<ProviderContainer> container_;
  bool preview_;
  QString businessId_;
  std::shared_ptr<Watch<QList<db::Employee>>> employeesWatch_;
  std::shared_ptr<Watch<QHash<QString, QList<db::EmployeeTxn>>>> txnsWatch_;
  std::optional<QList<db::Employee>> employees_;
  std::optional<QHash<QString, QList<db::EmployeeTxn>>> txns_;
  std::optional<HomeStaffFigures> figures_;
  QPointer<QObject> watchContext_;
  BalanceHeroCard* hero_ = nullptr;
};

// ---- profit ----
// The daily line of the month so far: one value per day from `first` to `today` (0 for
// days without a row), without the leading days before the first non-zero value (all
// kept when every value is 0). A line is drawn only for more than 3 values.
QList<qint64> homeProfitLine(const QList<ProfitDayRow>& rows, const QDate& first, const QDate& today);

class HomeProfitCard : public QWidget {
  Q_OBJECT
 public:
  HomeProfitCard(ProviderContainer& container, bool preview, QWidget* parent = nullptr);
  qint64 grossPaisa() const { return rollup_.grossPaisa; }
  const QList<qint64>& line() const { return line_; }
  bool drawsLine() const { return line_.size() > 3; }
  QSize sizeHint() const override { return QSize(360, 176); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void follow();
  QPointer<ProviderContainer> container_;
  bool preview_;
  QString businessId_;
  QString currency_;
  QDate today_;
  ProfitSaleRollup rollup_;
  QList<ProfitDayRow> rows_;
  QList<qint64> line_;
  std::shared_ptr<Watch<ProfitSaleRollup>> rollupWatch_;
  std::shared_ptr<Watch<QList<ProfitDayRow>>> rowsWatch_;
  QPointer<QObject> watchContext_;
};

}  // namespace qirvane
