#pragma once
// "/loans": everybody the shop lent money to or borrowed from, with the totals card
// (or the written-off card in the dead view), a search, the loan filter and one row
// per person with the balance and its side.
#include <QDateTime>
#include <QPointer>
#include <QStyledItemDelegate>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "features/common/watched_list_model.h"
#include "features/loans/loan_reads.h"

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

namespace qirvane {

class BalanceHeroCard;
class ProviderContainer;
class WalletAppBar;
class WalletFilterButton;
class WalletSaveButton;

struct LoanRowContext {
  LoanTxnMap lines;
  QString currency = QStringLiteral("PKR");
  bool deadView = false;
  QDateTime now;
};

class LoanRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  LoanRowDelegate(const LoanRowContext* ctx, const WatchedListModel<db::LoanPerson>* model, QObject* parent);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const LoanRowContext* ctx_;
  const WatchedListModel<db::LoanPerson>* model_;
};

// What the totals card shows: every open person, whatever the search and filter.
std::pair<qint64, qint64> loanBoardCardTotals(const QList<db::LoanPerson>& people, const LoanTxnMap& lines);

class LoansScreen : public Screen {
  Q_OBJECT
 public:
  LoansScreen(ProviderContainer& container, LoanWho who, QWidget* parent = nullptr);
  ~LoansScreen() override;

  const LoanFilter& filter() const { return filter_; }
  void setFilter(const LoanFilter& f);
  void setQuery(const QString& q);
  QList<db::LoanPerson> shownRows() const { return model_->rows(); }
  BalanceHeroCard* card() const { return card_; }
  QToolButton* exportButton() const;
  void openFilter();
  void openExport();
  // Both background reads have answered for the business shown.
  bool answered() const { return peopleAnswered_ && linesAnswered_; }

 protected:
  void render() override;

 private:
  bool perm(const Provider<bool>& p) const;
  void refreshRows();
  void followBusiness();

  QPointer<ProviderContainer> container_;
  LoanFilter filter_;
  QString query_;
  QList<db::LoanPerson> people_;
  LoanRowContext ctx_;
  std::optional<QString> watchedBiz_;
  std::shared_ptr<BackgroundWatch<QList<db::LoanPerson>>> peopleWatch_;
  std::shared_ptr<BackgroundWatch<LoanTxnMap>> linesWatch_;
  bool peopleAnswered_ = false;
  bool linesAnswered_ = false;

  WalletAppBar* bar_;
  QToolButton* export_;
  WalletFilterButton* filterButton_;
  BalanceHeroCard* card_;
  QLineEdit* search_;
  QLabel* count_;
  QLabel* message_;
  QLabel* denied_;
  QListView* list_;
  WatchedListModel<db::LoanPerson>* model_;
  WalletSaveButton* add_;
  QWidget* bottom_;
};

void registerLoansScreen(ProviderContainer& container);

}  // namespace qirvane
