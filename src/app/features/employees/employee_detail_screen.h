#pragma once
// "/employee/:id": one employee's page: who he is, what the shop and he owe each other
// (with the sheet that explains the number), whether he can sign in, the buttons that
// write his pay records, and the tabs of his khata, his attendance and his details.
// The app bar's menu holds the slip, the correction, leaving and coming back, and delete.
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "db/tables/business_members.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"
#include "features/common/kit/watched_list_model.h"
#include "features/employees/employee_detail_cards.h"
#include "features/employees/employee_detail_logic.h"

class QLabel;
class QListView;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class BalanceHeroCard;
class HighlightPulse;
class WalletAppBar;

class EmployeeDetailScreen : public Screen {
  Q_OBJECT
 public:
  EmployeeDetailScreen(ProviderContainer& container, QString id, std::optional<QString> txn, QWidget* parent = nullptr);
  ~EmployeeDetailScreen() override;

  int selectedTab() const { return tab_; }
  // The tab bar's tap and the swipe over the tab body (velocity in pixels a second).
  void selectTab(int n);
  void swipe(double velocity);
  QList<int> tabsShown() const;
  const std::optional<db::Employee>& employee() const { return employee_; }
  QList<db::EmployeeTxn> shownRecords() const { return model_->rows(); }
  // The record a link pointed at, once it has been found and marked.
  QString focusedId() const { return focus_; }
  // The highlight over the card a link pointed at (none until it is pointed at).
  HighlightPulse* focusPulse() const { return pulse_; }
  BalanceHeroCard* balanceCard() const { return balance_; }
  EmployeeLoginCard* loginCard() const { return login_; }
  QLabel* message() const { return message_; }
  QLabel* listText() const { return listText_; }
  QWidget* buttons() const { return buttons_; }
  QWidget* heroCard() const { return hero_; }
  QWidget* details() const { return details_; }
  QWidget* moneyHelpChip() const { return chip_; }
  QListView* list() const { return list_; }

  void openMenu();
  void openBalanceHelp();
  void openLineMenu(int row);
  void tapLine(int row);

  static QCoro::Task<> leftJob(QPointer<EmployeeDetailScreen> self);
  static QCoro::Task<> correctBalance(QPointer<EmployeeDetailScreen> self);
  static QCoro::Task<> deleteEmployee(QPointer<EmployeeDetailScreen> self);
  static QCoro::Task<> deleteLine(QPointer<EmployeeDetailScreen> self, db::EmployeeTxn record);
  static QCoro::Task<> slip(QPointer<EmployeeDetailScreen> self, QList<db::EmployeeTxn> records, bool asPicture);

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  bool perm(const Provider<bool>& p) const;
  bool mayView() const;
  bool contactVisible() const;
  bool ownerView() const;
  bool hasAttendance() const;
  QString currency() const;
  void followMembers();
  void refreshRecords();
  void renderHero(const Strings& s);
  void renderBalance(const Strings& s);
  void renderLogin(const Strings& s);
  void renderButtons(const Strings& s);
  void renderTabs(const Strings& s);
  void renderDetails(const Strings& s);
  void door(EmployeeTxnKind kind);
  void tapLogin();
  // Lays the pointed card's highlight over it: it plays when the card is first shown
  // and again whenever the card is shown anew (back on the khata tab).
  void placePulse();

  QPointer<ProviderContainer> container_;
  QString id_;
  std::optional<QString> txn_;
  int tab_ = 0;
  bool slideForward_ = true;
  bool focusArmed_ = false;
  QString focus_;
  bool pulseOn_ = false;
  HighlightPulse* pulse_ = nullptr;
  std::optional<db::Employee> employee_;
  bool employeeKnown_ = false;
  QList<db::EmployeeTxn> records_;
  bool recordsKnown_ = false;  // his records have been read once
  std::optional<QList<db::BusinessMember>> members_;
  QString membersBiz_;
  std::shared_ptr<Watch<std::optional<db::Employee>>> employeeWatch_;
  std::shared_ptr<BackgroundWatch<QList<db::EmployeeTxn>>> txnWatch_;
  std::shared_ptr<Watch<QList<db::BusinessMember>>> memberWatch_;
  QString buttonsShown_, tabsShown_, detailsShown_;
  QPoint pressAt_;
  qint64 pressMs_ = -1;
  QString currency_ = QStringLiteral("PKR");

  WalletAppBar* bar_;
  QToolButton* more_;
  QScrollArea* scroll_;
  QWidget* column_;
  QWidget* hero_;
  QWidget* avatar_ = nullptr;
  QString avatarName_;
  QLabel* name_;
  QLabel* designation_;
  QLabel* phone_;
  QToolButton* whatsApp_;
  QToolButton* call_;
  BalanceHeroCard* balance_;
  QPushButton* chip_;
  EmployeeLoginCard* login_;
  QWidget* buttons_;
  QWidget* tabBar_;
  QWidget* body_;
  QListView* list_;
  WatchedListModel<db::EmployeeTxn>* model_;
  QLabel* listText_;
  QWidget* grid_ = nullptr;
  QWidget* details_;
  QLabel* message_;
};

void registerEmployeeDetailScreen(ProviderContainer& container);

}  // namespace qirvane
