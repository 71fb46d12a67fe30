#pragma once
// "/expenses": the business's expense book. Expenses under the current criteria and
// search text, newest first, a header with the day's total above each new day, the
// total card, paging by 50 rows, and the way to the form, the report, the repeating
// and prefilled expenses and the categories.
#include <QDate>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/repos/expense_filter.h"
#include "core/repos/expense_repo.h"
#include "features/expenses/expense_filter_page.h"
#include "db/tables/business_members.h"
#include "db/tables/expense_categories.h"
#include "db/tables/expenses.h"
#include "features/common/kit/delayed_input.h"
#include "features/common/kit/watched_list_model.h"
#include "features/expenses/expense_query.h"

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class QHBoxLayout;

namespace qirvane {

class ProviderContainer;
class RouteArgs;
class WalletAppBar;
class WalletSaveButton;
class ExpenseSummaryCard;
class ScrollTopFab;
class HighlightPulse;

// What every painted row of the list reads.
struct ExpenseRowContext {
  QHash<QString, db::ExpenseCategory> categories;
  QSet<QString> personalIds;
  QMap<QDate, qint64> dayTotals;
  QString currency = QStringLiteral("PKR");
  bool showAmounts = true;
  QDate today;
  // The list's first item is the summary slot: this much room above the first row
  // (0 while no card shows).
  int leadHeight = 0;
};

// One run of the list's watched read: the rows from the top and the limit it read with.
struct ExpenseListRead {
  int limit = 0;
  QList<db::Expense> rows;
  friend bool operator==(const ExpenseListRead&, const ExpenseListRead&) = default;
};

// "Today", "Yesterday" or dd/MM/yyyy.
QString expenseDayLabel(const QDateTime& date, const QDate& today);
// Whether row i of the list opens a new day.
bool expenseRowStartsDay(const QList<db::Expense>& rows, int i);
// The filter the route opens with.
ExpenseFilter expenseFilterFromRoute(const RouteArgs& args);

class ExpenseRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ExpenseRowDelegate(const ExpenseRowContext* ctx, const WatchedListModel<db::Expense>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  static constexpr int kRowHeight = 72;
  static constexpr int kHeaderHeight = 34;

 private:
  const ExpenseRowContext* ctx_;
  const WatchedListModel<db::Expense>* model_;
};

class ExpensesScreen : public Screen {
  Q_OBJECT
 public:
  ExpensesScreen(ProviderContainer& container, const RouteArgs& args, QWidget* parent = nullptr);
  ~ExpensesScreen() override;

  const ExpenseFilter& filter() const { return filter_; }
  void setFilter(const ExpenseFilter& filter, bool resetLimit);
  int rowLimit() const { return limit_; }
  const ExpenseQuery& query() const { return query_; }
  QList<db::Expense> shownRows() const;
  std::optional<ExpenseTotals> totals() const { return totals_; }
  // The day the rows are read against ("Today", "Yesterday").
  QDate today() const { return ctx_.today; }
  QLineEdit* searchField() const { return search_; }
  QListView* list() const { return list_; }
  // The totals card: the list's first item, so it scrolls away with the rows.
  QWidget* summaryCard() const;
  ScrollTopFab* scrollTop() const { return scrollTop_; }
  QLabel* message() const { return message_; }
  QPushButton* addButton() const;
  QWidget* chips() const { return chips_; }
  // Takes the typed search text now (the debounce cut short).
  void applySearch();
  // What a scroll leaving `remaining` pixels to the end does to the row limit.
  void scrolledTo(int remaining);
  // The menu's rows as offered now.
  QStringList menuLabels() const;
  // Asks, then moves the expense to the trash.
  void deleteRow(const QString& expenseId);
  bool focusPulsing() const { return pulse_; }
  QToolButton* filterButton() const { return filterButton_; }
  // What the filter page is opened with now.
  ExpenseFilterInputs filterInputs();
  void openFilters();
  // The mark over the message: `icon` (none: no mark), or the turning ring.
  void showMark(const QString& icon, bool loading = false);
  // The report of what the list shows (same filter, search and hidden categories,
  // without the row limit), as a PDF or page images; one at a time.
  void downloadReport(bool asPng);
  bool reportBusy() const { return reportBusy_; }

 protected:
  void render() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildWatches();
  void applyValues();
  void openMenu();
  void rowActions(const QString& expenseId);
  void bootstrap();
  void maybeFocus();
  // Reads the next rows off the UI thread and appends them; the watch reads the larger
  // limit from its next run on.
  void nextPage();
  void takeList(const ExpenseListRead& read);
  void watchList();
  bool allowed() const;
  bool perm(const char* key) const;

  QToolButton* filterButton_ = nullptr;
  QPointer<ProviderContainer> container_;
  ExpenseFilter filter_;
  int limit_ = 50;
  std::optional<QString> focusId_;
  bool focused_ = false;
  bool pulse_ = false;
  // The highlight over the row a link pointed at; it plays once and fades.
  QPointer<HighlightPulse> pulseView_;
  void placePulse();
  // Lays the totals card over the list's summary slot, above the first row.
  void placeCard();
  bool bootstrapped_ = false;
  std::optional<QString> lastBiz_;
  ExpenseQuery query_;
  bool watching_ = false;
  bool listAnswered_ = false;
  bool reportBusy_ = false;
  QList<db::ExpenseCategory> categories_;
  bool categoriesLoaded_ = false;
  std::optional<ExpenseTotals> totals_;
  ExpenseRowContext ctx_;

  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> catWatch_;
  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> trashedWatch_;
  std::shared_ptr<Watch<QList<db::BusinessMember>>> membersWatch_;
  QList<db::BusinessMember> members_;
  std::shared_ptr<BackgroundWatch<ExpenseListRead>> listWatch_;
  // The list's read for any range of rows, and the limit its watch reads (raised by a
  // page, read on the watch's worker).
  ExpenseRepo::RangeRead listRange_;
  std::shared_ptr<std::atomic<int>> listLimit_;
  // A page under way; an answer of the watch or a new query makes it stale.
  bool paging_ = false;
  // The rows shown are the current query's (its watch has answered).
  bool listCurrent_ = false;
  int listTurn_ = 0;
  std::shared_ptr<BackgroundWatch<ExpenseTotals>> totalsWatch_;
  std::shared_ptr<BackgroundWatch<QMap<QDate, qint64>>> dayWatch_;

  WalletAppBar* bar_;
  QToolButton* more_;
  QLineEdit* search_;
  QWidget* chips_;
  QHBoxLayout* chipsLayout_;
  ExpenseSummaryCard* card_;
  QLabel* message_;
  // Over the message: the lock of a refused page, the receipt of an empty list, or the
  // turning ring while the categories load.
  QLabel* mark_;
  QWidget* ring_;
  QListView* list_;
  QWidget* topCorner_ = nullptr;
  ScrollTopFab* scrollTop_ = nullptr;
  QAction* searchIcon_ = nullptr;
  WatchedListModel<db::Expense>* model_;
  QWidget* bottom_;
  WalletSaveButton* add_;
  // The typed search, applied 250 ms after the last key.
  DelayedInput searchWait_{250, [this] { applySearch(); }};
};

// The total card above the list and on the report.
class ExpenseSummaryCard : public QWidget {
  Q_OBJECT
 public:
  explicit ExpenseSummaryCard(QWidget* parent = nullptr);
  void setValues(const ExpenseTotals& totals, const QString& currency, bool showPersonal);
  bool showsPersonalRow() const { return showPersonal_ && totals_.personalPaisa > 0; }
  const QString& currency() const { return currency_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ExpenseTotals totals_;
  QString currency_ = QStringLiteral("PKR");
  bool showPersonal_ = false;
};

void registerExpensesScreen(ProviderContainer& container);

}  // namespace qirvane
