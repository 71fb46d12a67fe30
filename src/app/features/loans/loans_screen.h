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
#include "features/common/kit/watched_list_model.h"
#include "features/common/money/loan_reads.h"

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
  QString currency = QStringLiteral("PKR");
  bool deadView = false;
};

// Paints a row from its person and figures; every row is the same height.
class LoanRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  LoanRowDelegate(const LoanRowContext* ctx, const WatchedListModel<LoanBoardRow>* model, QObject* parent);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const LoanRowContext* ctx_;
  const WatchedListModel<LoanBoardRow>* model_;
};

// What the totals card shows: every open person, whatever the search and filter.
std::pair<qint64, qint64> loanBoardCardTotals(const QList<db::LoanPerson>& people, const LoanFiguresMap& figures);

// Every person's figures in one grouped read of the live lines (people without lines
// have none).
LoanFiguresMap loanBoardFiguresOn(sqlite::Connection& c, const QString& businessId, const QDateTime& now);

// One answer of the board: the business's people and their figures read in one
// snapshot, what the search and the filter leave of them in the board's order, and
// the figures of the card.
struct LoanBoardRun {
  QList<LoanBoardRow> shown;
  bool deadView = false;
  qint64 toGet = 0, toGive = 0;  // every open person
  qint64 deadTotal = 0;          // the shown people's written-off lines
  bool anyClosed = false;
};
// Runs on a read connection off the UI thread.
LoanBoardRun loanBoardRunOn(sqlite::Connection& c, const QString& businessId, const QString& query,
                            const LoanFilter& filter, const QDateTime& now);

class LoansScreen : public Screen {
  Q_OBJECT
 public:
  LoansScreen(ProviderContainer& container, LoanWho who, QWidget* parent = nullptr);
  ~LoansScreen() override;

  const LoanFilter& filter() const { return filter_; }
  void setFilter(const LoanFilter& f);
  void setQuery(const QString& q);
  QList<db::LoanPerson> shownRows() const;
  BalanceHeroCard* card() const { return card_; }
  QToolButton* exportButton() const;
  void openFilter();
  void openExport();
  // The read of the business, search and filter shown has answered.
  bool answered() const { return answered_; }
  // Answers taken so far (each new search, filter or change of the tables gives one).
  int deliveries() const { return deliveries_; }

 protected:
  void render() override;

 private:
  bool perm(const Provider<bool>& p) const;
  void restartRead();
  void takeRun(const LoanBoardRun& run);

  QPointer<ProviderContainer> container_;
  LoanFilter filter_;
  QString query_;
  LoanRowContext ctx_;
  qint64 toGet_ = 0, toGive_ = 0, deadTotal_ = 0;
  bool anyClosed_ = false;
  std::optional<QString> watchedBiz_;
  // What the running read was started for.
  bool readStarted_ = false;
  QString readQuery_;
  LoanFilter readFilter_;
  QDate readDay_;  // the local day its late marks are counted against
  std::shared_ptr<BackgroundWatch<LoanBoardRun>> watch_;
  bool answered_ = false;
  int deliveries_ = 0;

  WalletAppBar* bar_;
  QToolButton* export_;
  WalletFilterButton* filterButton_;
  BalanceHeroCard* card_;
  QLineEdit* search_;
  QLabel* count_;
  QLabel* message_;
  QLabel* denied_;
  QListView* list_;
  WatchedListModel<LoanBoardRow>* model_;
  WalletSaveButton* add_;
  QWidget* bottom_;
};

void registerLoansScreen(ProviderContainer& container);

}  // namespace qirvane
