#pragma once
// "/tools/investor/:id": one investor: his name and contacts, a banner when his stored
// capital and his ledger disagree (with the line that mends it), his capital, share and
// profit figures, and his ledger lines (read off the UI thread, newest first).
#include <QPointer>
#include <QStyledItemDelegate>
#include <qcoro/qcorotask.h>

#include <memory>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "features/common/kit/swipe_turn.h"
#include "features/common/kit/watched_list_model.h"
#include "core/repos/investor_repo.h"
#include "core/tools/investor_filters.h"
#include "features/tools/investor_list_logic.h"
#include "core/l10n/strings.h"

class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
class WalletFilterButton;

// A line's label: its kind's keyed text ("Money added", ...); the stored text for no kind.
QString investorTxnLabel(const Strings& s, const QString& kind);
// The capital the record holds minus what the ledger adds up to (0 without lines).
qint64 investorCapitalMismatch(const db::Investor& investor, const InvestorTotals& totals);
// A saved calculation's row: its trimmed name, else its day; then "day · share%".
QString investorCalcTitle(const InvestorHistoryEntry& entry);
QString investorCalcSub(const InvestorHistoryEntry& entry);

// A line card's second line: its day, the trimmed note, "From a calculation" for a line
// posted from a saved calculation, "No account" for money that moved through no account.
QString investorLineSubtitle(const Strings& s, const db::InvestorTxn& line);

class InvestorLineDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  InvestorLineDelegate(const QString* currency, const WatchedListModel<db::InvestorTxn>* model, QObject* parent);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // A card is one subtitle line taller when its subtitle needs two in a row `width` wide.
  int rowHeight(const db::InvestorTxn& line, int width) const;

 private:
  const QString* currency_;
  const WatchedListModel<db::InvestorTxn>* model_;
};

// A saved calculation he took part in: its name or day, the day and his share, his money.
class InvestorCalcDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  InvestorCalcDelegate(const QString* currency, const WatchedListModel<InvestorHistoryEntry>* model, QObject* parent);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const QString* currency_;
  const WatchedListModel<InvestorHistoryEntry>* model_;
};

class InvestorDetailScreen : public Screen {
  Q_OBJECT
 public:
  InvestorDetailScreen(ProviderContainer& container, QString id, QWidget* parent = nullptr);
  ~InvestorDetailScreen() override;
  bool loaded() const { return loaded_; }
  bool gone() const { return !investor_; }
  bool locked() const { return locked_; }
  qint64 mismatch() const;
  InvestorTotals totals() const { return totals_; }
  QList<db::InvestorTxn> lines() const { return model_->rows(); }
  // Writes the difference between the stored capital and the ledger as one line.
  void writeMissingLine();
  // Opens the money form for a new line of `kind`, or for editing `existing`.
  void openMoney(InvestorTxnKind kind, std::optional<db::InvestorTxn> existing = std::nullopt);
  // His lines in the khata's filter and order, and all of them (newest first).
  const InvestorTxnFilter& filter() const { return filter_; }
  void setFilter(const InvestorTxnFilter& filter);
  QList<db::InvestorTxn> allLines() const { return allLines_; }
  // The period band's figures (the filter's dates only).
  InvestorPeriod period() const;
  void openFilter();
  void openMenu();
  // The saved calculations he took part in, newest first.
  QList<InvestorHistoryEntry> calculations() const { return calcModel_->rows(); }
  // 0: his khata; 1: his particulars and photos. A change slides the new body in from
  // the side it lies on.
  int tab() const { return tab_; }
  void setTab(int tab);
  bool slideFromRight() const { return slideFromRight_; }
  // A sideways fling over the tab body (pixels a second): below -250 the next tab, above
  // 250 the previous one.
  void fling(double velocityX);
  // Pushes the page of one of his lines.
  void openLine(const QString& lineId);
  // A line's menu: edit it, or delete it after asking.
  void openLineMenu(const db::InvestorTxn& line);
  // Deletes the line with its wallet legs. A refusal or a failed write shows the error
  // snack and answers its words; empty when the line went.
  QString deleteLine(const db::InvestorTxn& line);
  void statement(bool asPng);

 protected:
  void render() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void follow();
  void refreshLines();
  // The lists are as tall as their rows: the page scrolls as one column.
  void fitLists();
  void watchSwipes(QWidget* w);
  void letGoOfPress();
  QCoro::Task<> deleteInvestor();
  QWidget* moneyButtons(const Strings& s);
  QWidget* periodBand(const Strings& s);
  QPointer<ProviderContainer> container_;
  QString id_;
  WalletAppBar* bar_;
  WalletFilterButton* filterButton_;
  QScrollArea* scroll_;
  QWidget* top_;
  QVBoxLayout* topColumn_;
  QWidget* body_;
  QWidget* khataTop_;
  QVBoxLayout* khataColumn_;
  QListView* list_;
  InvestorLineDelegate* lineDelegate_;
  QWidget* details_;
  SwipeTurn swipe_;
  QPointer<QWidget> pressTarget_;
  bool letGo_ = false;
  QLabel* calcHead_;
  QListView* calcs_;
  WatchedListModel<InvestorHistoryEntry>* calcModel_;
  std::shared_ptr<BackgroundWatch<QList<InvestorHistoryEntry>>> historyWatch_;
  WatchedListModel<db::InvestorTxn>* model_;
  std::shared_ptr<BackgroundWatch<InvestorBook>> watch_;
  std::optional<db::Investor> investor_;
  InvestorTotals totals_;
  QList<db::InvestorTxn> allLines_;
  InvestorTxnFilter filter_;
  qint64 totalCapital_ = 0;
  QString currency_ = QStringLiteral("PKR");
  bool loaded_ = false;
  bool locked_ = false;
  bool busy_ = false;
  int tab_ = 0;
  bool slideFromRight_ = true;
  int fittedWidth_ = -1;
};

void registerInvestorDetailScreen(ProviderContainer& container);

}  // namespace qirvane
