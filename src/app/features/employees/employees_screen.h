#pragma once
// "/employees": the staff of the business that the user may see, with what the shop owes
// each of them, a card of the whole staff's money, search, the list filter, and the way
// to attendance, a new employee and the team's logins.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "core/repos/employee_money_sums.h"
#include "db/tables/employees.h"
#include "features/common/kit/watched_list_model.h"
#include "features/employees/employee_filter.h"
#include "core/providers/provider_container.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace qirvane {

class BalanceHeroCard;
class ProviderContainer;
class ScrollTopFab;
class WalletAppBar;
class WalletSaveButton;

// The list as shown: the search first, then the filter (kept and ordered).
QList<db::Employee> employeeListRows(const QList<db::Employee>& employees, const QString& query,
                                     const EmployeeListFilter& filter,
                                     const std::function<qint64(const db::Employee&)>& balanceOf);
// "Rs 25,000 / month", or "Salary not set".
QString employeeSalaryLine(const Strings& s, const db::Employee& e, const QString& currency);
// "month", "week", "day" or "hour".
QString employeeSalaryKindWord(const Strings& s, const QString& storedKind);

// What every painted row reads.
struct EmployeeRowContext {
  EmployeeSumsMap sums;
  QString currency = QStringLiteral("PKR");
  bool showMoney = false;
};

class EmployeeRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  EmployeeRowDelegate(const EmployeeRowContext* ctx, const WatchedListModel<db::Employee>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const EmployeeRowContext* ctx_;
  const WatchedListModel<db::Employee>* model_;
  // Room under the last row for the floating buttons.
  static constexpr int kFootRoom = 76;
};

class EmployeesScreen : public Screen {
  Q_OBJECT
 public:
  EmployeesScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~EmployeesScreen() override;

  const EmployeeListFilter& filter() const { return filter_; }
  void setFilter(const EmployeeListFilter& f);
  QList<db::Employee> shownRows() const;
  QLineEdit* searchField() const { return search_; }
  QListView* list() const { return list_; }
  BalanceHeroCard* card() const { return card_; }
  QLabel* countLabel() const { return count_; }
  QPushButton* leftToggle() const { return leftToggle_; }
  QLabel* message() const { return message_; }
  QPushButton* addButton() const;
  QPushButton* attendanceButton() const;
  // Whether the money of the staff has been summed for the current business.
  bool sumsKnown() const { return sumsKnown_; }
  void openFilter();
  // The documents button (present with the money and papers rights, enabled while rows show).
  QToolButton* papersButton() const { return papers_; }
  // The documents menu; the statement itself, confirmed on the filter page first.
  void openPapers();
  void makeStatement(bool asPng);

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void follow();
  void refreshRows();
  void ensureProfiles();
  bool perm(const Provider<bool>& p) const;

  QPointer<ProviderContainer> container_;
  EmployeeListFilter filter_;
  QString query_;
  std::optional<QString> lastBiz_;
  QList<db::Employee> employees_;
  bool sumsKnown_ = false;
  bool profilesRun_ = false;
  EmployeeRowContext ctx_;
  std::shared_ptr<BackgroundWatch<EmployeeSumsMap>> sumsWatch_;
  QDateTime sumsFrom_;  // the first moment of the month the sums are of
  quint64 monthTimer_ = 0;  // wakes the sums at the next month's start

  WalletAppBar* bar_;
  QToolButton* filterButton_;
  QLabel* badge_;
  QToolButton* papers_;
  QToolButton* team_;
  BalanceHeroCard* card_;
  QLineEdit* search_;
  QWidget* header_;
  QLabel* count_;
  QPushButton* leftToggle_;
  QLabel* message_;
  QLabel* denied_;
  QListView* list_;
  WatchedListModel<db::Employee>* model_;
  ScrollTopFab* fab_;
  QWidget* bottom_;
  WalletSaveButton* attendance_;
  WalletSaveButton* add_;
};

void registerEmployeeScreens(ProviderContainer& container);

}  // namespace qirvane
