#pragma once
// "/expenses/report": the expense insights of one period and one set of criteria: the
// total against the period before, the spending by category as a donut, the paid
// spending of the last six months, by account and by who paid. It starts on the
// current month and writes nothing.
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/repos/expense_filter.h"
#include "db/tables/business_members.h"
#include "db/tables/expense_categories.h"
#include "features/expenses/expense_report_logic.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ExpenseSummaryCard;
class MonthBars;
class ProviderContainer;
class Strings;
class WalletAppBar;

// One slice of the category donut.
struct ExpenseReportSlice {
  QString label;
  qint64 paisa = 0;
  QColor color;
  QString icon;
  std::optional<QString> key;  // a category id, "__rest__", or none (cannot be opened)
  bool fixedColor = false;
};
// The six largest groups, then "Other" for the rest; groups of no known category are
// "Old categories"; repeated colours spread over the palette.
QList<ExpenseReportSlice> expenseReportSlices(const Strings& strings, const QHash<QString, qint64>& groups,
                                              const QHash<QString, db::ExpenseCategory>& categories,
                                              const QColor& muted);
// Where a slice's row leads: "/expenses?cat=<id>", one cat per remaining category for
// "Other", or empty.
QString expenseReportSliceLocation(const ExpenseReportSlice& slice, const QHash<QString, qint64>& groups);
// The current calendar month as the report's first filter.
ExpenseFilter expenseReportStartFilter(const QDate& today);
// The filter switched to the month of `month`.
ExpenseFilter expenseReportMonthFilter(const ExpenseFilter& filter, const QDate& month);

class ExpenseReportScreen : public Screen {
  Q_OBJECT
 public:
  ExpenseReportScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~ExpenseReportScreen() override;

  bool allowed() const;
  const ExpenseFilter& filter() const { return filter_; }
  void setFilter(const ExpenseFilter& filter);
  std::optional<ExpenseTotals> totals() const { return totals_; }
  // The comparison line, empty while hidden.
  QString compareText() const { return compareText_; }
  const QList<ExpenseReportSlice>& slices() const { return slices_; }
  const QList<ExpenseTrendPoint>& trend() const { return trend_; }
  QStringList sectionTitles() const;
  QLabel* message() const { return message_; }
  QToolButton* filterButton() const { return filterButton_; }
  void tapMonth(const QDate& month);
  void openFilters();

 protected:
  void render() override;

 private:
  void rewatch();
  void rebuildBody();

  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  ExpenseFilter filter_;
  QList<db::ExpenseCategory> categories_;
  bool categoriesLoaded_ = false;
  std::optional<ExpenseTotals> totals_;
  std::optional<ExpenseTotals> prevTotals_;
  std::optional<QHash<QString, qint64>> byCategory_;
  std::optional<QHash<QString, qint64>> byWallet_;
  std::optional<QHash<QString, qint64>> byPayer_;
  QList<ExpenseTrendPoint> trend_;
  QList<db::BusinessMember> members_;
  QString compareText_;
  QList<ExpenseReportSlice> slices_;
  // The six months' bars outlive a rebuild of the body, so new figures move them.
  QPointer<MonthBars> trendChart_;

  std::shared_ptr<Watch<QList<db::ExpenseCategory>>> catWatch_;
  std::shared_ptr<Watch<QList<db::BusinessMember>>> membersWatch_;
  std::shared_ptr<BackgroundWatch<ExpenseTotals>> totalsWatch_;
  std::shared_ptr<BackgroundWatch<ExpenseTotals>> prevWatch_;
  std::shared_ptr<Watch<QHash<QString, qint64>>> catGroups_;
  std::shared_ptr<Watch<QHash<QString, qint64>>> walletGroups_;
  std::shared_ptr<Watch<QHash<QString, qint64>>> payerGroups_;
  std::shared_ptr<BackgroundWatch<QHash<int, qint64>>> trendWatch_;

  WalletAppBar* bar_;
  QToolButton* filterButton_;
  QLabel* message_;
  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
};

void registerExpenseReportScreen(ProviderContainer& container);

}  // namespace qirvane
