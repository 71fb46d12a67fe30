#pragma once
// "/tools/investors": everybody whose money is in the shop, with each one's capital,
// share of all capital and the profit still owed to him, the business's totals, a
// search, and the doors to the investor, a new investor and the profit split. The
// investors and their lines are read together off the UI thread.
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "features/common/kit/watched_list_model.h"
#include "features/tools/investor_list_logic.h"
#include "core/l10n/strings.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace qirvane {

class BalanceHeroCard;
class ProviderContainer;
class WalletAppBar;
class WalletFilterButton;

struct InvestorRowContext {
  QString currency = QStringLiteral("PKR");
  bool anyCapital = false;
  bool windowed = false;  // the filter has dates: the rows show what moved in them
};

class InvestorRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  InvestorRowDelegate(const InvestorRowContext* ctx, const WatchedListModel<InvestorListRow>* model,
                      QObject* parent = nullptr);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The line under the name and its colour role: "Shopkeeper", the profit owed, or "Sleeping partner".
  static QString subLine(const Strings& s, const InvestorListRow& row, const QString& currency);
  // The window column: "Money in", "Money out" and "Profit" lines that are not zero; none for "—".
  struct PeriodLine {
    QString label;
    qint64 amountPaisa = 0;
    int role = 0;  // 0 money in, 1 money out, 2 profit
  };
  static QList<PeriodLine> periodLines(const Strings& s, const InvestorListRow& row);

 private:
  const InvestorRowContext* ctx_;
  const WatchedListModel<InvestorListRow>* model_;
};

class InvestorsScreen : public Screen {
  Q_OBJECT
 public:
  explicit InvestorsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~InvestorsScreen() override;
  QList<InvestorListRow> shownRows() const { return model_->rows(); }
  bool loaded() const { return loaded_; }
  QLineEdit* searchField() const { return search_; }
  BalanceHeroCard* totalsCard() const { return card_; }
  QLabel* message() const { return message_; }
  QLabel* countLine() const { return count_; }
  QLabel* emptyIcon() const { return emptyIcon_; }
  bool locked() const { return locked_; }
  const InvestorListFilter& filter() const { return filter_; }
  void setFilter(const InvestorListFilter& filter);
  QPushButton* clearButton() const { return clear_; }
  // The investors as listed now (after the search and the filter, in list order).
  QList<db::Investor> shownInvestors() const;
  const InvestorListBook& book() const { return book_; }

 protected:
  void render() override;
  // The count line is cut again to its width whenever that width changes.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
  void elideCount();
  void refreshRows();
  void openFilter();
  void openPaperMenu();

  QPointer<ProviderContainer> container_;
  WalletAppBar* bar_;
  QWidget* lockedBody_;
  QWidget* content_;
  BalanceHeroCard* card_;
  QLineEdit* search_;
  QLabel* count_;
  QPushButton* clear_;
  WalletFilterButton* filterButton_;
  QWidget* empty_;
  QLabel* emptyIcon_;
  QLabel* message_;
  QListView* list_;
  QPushButton* add_;
  WatchedListModel<InvestorListRow>* model_;
  InvestorRowContext ctx_;
  std::shared_ptr<BackgroundWatch<InvestorListBook>> watch_;
  std::optional<QString> biz_;
  InvestorListBook book_;
  InvestorListFilter filter_;
  bool loaded_ = false;
  bool locked_ = false;
};

void registerInvestorsScreen(ProviderContainer& container);

}  // namespace qirvane
