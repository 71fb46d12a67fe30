#pragma once
// The figures the insight screens watch. Every provider first takes the insight scope
// (the active business and whether the app runs in shopkeeper mode); out of scope it
// yields its empty value at once and reads nothing. Range- and query-keyed providers
// are families keyed by value, released with their last watcher.
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "core/db/queries/insight_queries.h"
#include "core/insights/insight_math.h"
#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "core/repos/expense_filter.h"
#include "db/tables/expense_categories.h"

namespace qirvane {

// True exactly in shopkeeper mode.
extern const Provider<bool> insightsOwnerProvider;

struct InsightScope {
  QString businessId;
  bool owner = false;
  bool in() const { return owner && !businessId.isEmpty(); }
};
// Watches the active business and the owner rule.
InsightScope insightScope(Ref& ref);
// Today at local midnight.
QDate insightToday();
// Today as providers follow it: moves on to the new day at midnight (the program's
// clock step), so a figure that reads "today" is worked out again then.
extern const Provider<ValueNotifier<QDate>> insightDayProvider;

// ---- profit ----
extern const Family<AsyncCell<QList<ProfitDayRow>>, InsightRange> profitDayRowsProvider;
extern const Family<AsyncCell<ProfitSaleRollup>, InsightRange> profitSaleRollupProvider;
extern const Family<AsyncCell<ExpenseTotals>, InsightRange> profitExpenseTotalsProvider;
extern const Family<AsyncCell<ExpenseTotals>, InsightRange> profitSalaryTotalsProvider;
extern const Family<AsyncCell<ExpenseTotals>, InsightRange> profitPersonalTotalsProvider;
extern const Family<AsyncCell<CountPaisa>, InsightRange> supplierBonusProvider;
extern const Family<AsyncCell<CountPaisa>, InsightRange> loanWriteOffProvider;
extern const Family<AsyncCell<CountPaisa>, InsightRange> rateCorrectionProvider;
extern const Family<AsyncCell<SettlementWriteOffs>, InsightRange> settlementWriteOffsProvider;
extern const FutureProvider<ProfitCountingFrom> profitCountingFromProvider;
// The business's expense categories (loading until they arrive).
extern const StreamProvider<QList<db::ExpenseCategory>> insightExpenseCategoriesProvider;

// The salary categories and the set kept out of plain expenses (khata-close losses,
// salaries, loan losses).
QStringList salaryCategoryIds(const QString& businessId);
QSet<QString> profitHiddenExpenseCategoryIds(const QString& businessId);

// ---- top sales ----
extern const Family<AsyncCell<TopSalesTotals>, TopSalesQuery> topSalesTotalsProvider;
extern const Family<AsyncCell<QList<TopProduct>>, TopSalesQuery> topProductsProvider;
extern const Family<AsyncCell<QList<TopProduct>>, TopSalesQuery> topProfitLeadersProvider;
extern const Family<AsyncCell<QList<TopSalesDayRow>>, TopSalesQuery> topSalesDayRowsProvider;
// Everything the top-products screen shows in one read off the UI thread: the window's
// rows, leaders, totals and day rows, the earlier window's totals and the day rows of the
// last seven days and six months (narrowed as the window).
struct TopSalesViewKey {
  TopSalesQuery now;
  InsightRange prev, week7, six;
  friend bool operator==(const TopSalesViewKey&, const TopSalesViewKey&) = default;
  friend size_t qHash(const TopSalesViewKey& k, size_t seed = 0) { return qHashMulti(seed, k.now, k.prev, k.week7, k.six); }
};
extern const Family<AsyncCell<TopSalesView>, TopSalesViewKey> topSalesViewProvider;

// ---- enabled parts ----
extern const StreamProvider<QSet<QString>> profitComponentsProvider;
extern const StreamProvider<QSet<QString>> worthComponentsProvider;
void saveProfitComponents(ProviderContainer& container, const QSet<QString>& enabled);
void saveWorthComponents(ProviderContainer& container, const QSet<QString>& enabled);

// ---- worth ----

// What the worth takes from the loans and investors areas. Each unset callback leaves
// its part out: the loans part is neither summed nor offered, the investors' band is
// not shown. A callback watches what it needs through the Ref it is given and answers
// none while its figures load.
struct WorthLoanBook {
  QList<WorthLine> lines;
  QSet<QString> people;      // every live loan person
  QSet<QString> openPeople;  // those not closed
  std::function<qint64(const QString& kind, qint64 amountPaisa)> effectOf;
};
struct WorthOutsideHooks {
  std::function<std::optional<WorthLoanBook>(Ref&)> loans;
  std::function<std::optional<qint64>(Ref&, const QDate& day, const QDate& today)> investorCapital;
};
extern const Provider<WorthOutsideHooks> worthOutsideHooksProvider;
// The part keys this build can show (without "loans" or "investor" while their hook is unset).
QStringList worthOfferedParts(const WorthOutsideHooks& hooks);

struct StaffArms {
  qint64 advance = 0;
  qint64 salaryDue = 0;
  friend bool operator==(const StaffArms&, const StaffArms&) = default;
};
struct WorthPoint {
  QDate day;
  qint64 paisa = 0;
  friend bool operator==(const WorthPoint&, const WorthPoint&) = default;
};

// Counts the commits that changed a table the worth reads.
class WorthChangeCount : public ValueNotifier<quint64> {};
extern const Provider<WorthChangeCount> worthChangeCountProvider;
// The tables a business's worth is read from.
const QSet<QString>& worthTables();

extern const Family<AsyncCell<WorthMoney>, InsightRange> worthMoneyProvider;
extern const Family<AsyncCell<qint64>, InsightRange> worthLoanNetProvider;
extern const Family<AsyncCell<StaffArms>, InsightRange> worthStaffArmsProvider;
extern const Family<AsyncCell<qint64>, InsightRange> worthInvestorCapitalProvider;
extern const Family<WorthComponents, InsightRange> worthComponentsOfDayProvider;
// "7d", "30d", "6m" or "1y"; read off the UI thread, past days kept in the memo.
extern const Family<AsyncCell<QList<WorthPoint>>, QString> worthSeriesProvider;
// False while today's figures differ from the cached balances (old records still
// arriving); true out of scope and while anything loads.
extern const Provider<bool> worthTodayMatchesCachesProvider;

}  // namespace qirvane
