/*
 * Supplies the profit, expense, top-sales and worth figures of the active business as cells that
 * screens watch. The reads take an InsightScope first, hand back an empty value when it is not in,
 * and otherwise feed a cell from a background read or a repository watch. Worth is put together
 * from three sources: money from the database, staff balances from the employee providers, and
 * loans through optional hooks. The worth series also keeps totals of past days in a shared memo,
 * which must be reset for the current inputs before anything is taken from it.
 */
#include "features/common/home/insight_providers.h"

#include <QPointer>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/db/change_bus.h"
#include "core/db/queries/supplier_queries.h"
#include "core/employees/employee_ledger.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/watch_cell.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/money_providers.h"
#include "core/util/clock.h"
#include "features/common/people/employee_providers.h"
#include "features/common/money/expense_category_vocab.h"

namespace qirvane {

namespace {

// A cell that has its value from the start, so its watcher never sees it loading. Nothing updates
// it later; a new figure comes from the provider being built again.
template <typename T>
std::shared_ptr<AsyncCell<T>> readyValue(T v) {
  auto cell = std::make_shared<AsyncCell<T>>();
  cell->setData(std::move(v));
  return cell;
}

// A cell fed by a read that runs off the UI thread.
template <typename T>
std::shared_ptr<AsyncCell<T>> backgroundCell(Ref& ref, std::shared_ptr<BackgroundWatch<T>> watch) {
  // The callback holds only a raw pointer and relies on ref.lifetime() to end the listening along
  // with the cell. The watch needs the extra owner below, because this function's own pointer to
  // it ends on return.
  auto cell = std::make_shared<AsyncCell<T>>();
  AsyncCell<T>* raw = cell.get();
  watch->listen(ref.lifetime(), [raw](const T& v) { raw->setData(v); });
  ref.onDispose([watch] {});  // the read lives as long as the value
  return cell;
}

// A range-keyed family over one insight read, run off the UI thread.
template <typename T>
Family<AsyncCell<T>, InsightRange> rangeFamily(const char* name, T empty,
                                               std::function<T(InsightQueries&, const QString&, const QDate&, const QDate&)> read) {
  return Family<AsyncCell<T>, InsightRange>(
      QString::fromLatin1(name), [empty, read](Ref& ref, const InsightRange& r) -> std::shared_ptr<AsyncCell<T>> {
        // The scope is taken on the calling side, and it is watched, so a switch of business
        // rebuilds every range of the family that is in use.
        const InsightScope scope = insightScope(ref);
        if (!scope.in()) return readyValue(empty);
        // The read runs on another thread, so it captures copies of the business id and the two
        // days. Neither ref nor the key reference may be used inside it; the connection to use is
        // the one handed in.
        return backgroundCell(ref, ref.watch(dbProvider).watchInBackground<T>([read, biz = scope.businessId, from = r.from, to = r.to](
                                                                                 sqlite::Connection& c) {
          InsightQueries q(c);
          return read(q, biz, from, to);
        }));
      });
}

// A family keyed by a top-sales query, run off the UI thread.
template <typename T>
Family<AsyncCell<T>, TopSalesQuery> queryFamily(const char* name, T empty,
                                                std::function<T(InsightQueries&, const QString&, const TopSalesQuery&)> read) {
  return Family<AsyncCell<T>, TopSalesQuery>(
      QString::fromLatin1(name), [empty, read](Ref& ref, const TopSalesQuery& k) -> std::shared_ptr<AsyncCell<T>> {
        const InsightScope scope = insightScope(ref);
        if (!scope.in()) return readyValue(empty);
        // The whole query is copied into the read, since `k` is only a reference to the family's
        // key.
        return backgroundCell(ref, ref.watch(dbProvider).watchInBackground<T>([read, biz = scope.businessId, k](sqlite::Connection& c) {
          InsightQueries q(c);
          return read(q, biz, k);
        }));
      });
}

// Midnight in local time, the moment the day begins.
QDateTime insightDayStartOf(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// The three expense reads: loading until the categories arrive.
enum class ExpensePart { plain, salary, personal };
// The three parts share the range and the set of personal categories and differ only in their
// category filters. The categories are watched, so marking one as personal builds the totals again
// with the new set.
std::shared_ptr<AsyncCell<ExpenseTotals>> expensePartCell(Ref& ref, const InsightRange& r, ExpensePart part) {
  const InsightScope scope = insightScope(ref);
  if (!scope.in()) return readyValue(ExpenseTotals{});
  const AsyncValue<QList<db::ExpenseCategory>>& cats = ref.watch(insightExpenseCategoriesProvider).value();
  if (!cats.hasValue()) return std::make_shared<AsyncCell<ExpenseTotals>>();
  const QSet<QString> personal = personalCategoryIds(cats.value());
  ExpenseFilter f;
  f.from = insightDayStartOf(r.from);
  // This is 00:00 at the start of the last day, not its end, which is why the filter goes through
  // normalized() in each read below.
  f.to = insightDayStartOf(r.to);
  ExpenseRepo& repo = ref.watch(expenseRepoProvider);
  switch (part) {
    case ExpensePart::plain:
      // The last argument joins the hidden ids with the personal ones. Salary ids are among the
      // hidden, and the salary case totals those by itself.
      return watchCell(ref, repo.watchExpenseTotals(scope.businessId, f.normalized(), personal,
                                                    profitHiddenExpenseCategoryIds(scope.businessId) | personal));
    case ExpensePart::salary:
      f.categoryIds = salaryCategoryIds(scope.businessId);
      return watchCell(ref, repo.watchExpenseTotals(scope.businessId, f.normalized(), personal));
    case ExpensePart::personal:
      // Answers zero before an empty id list can reach the filter, where it would name no category
      // at all.
      if (personal.isEmpty()) return readyValue(ExpenseTotals{});
      f.categoryIds = QStringList(personal.cbegin(), personal.cend());
      // Set in this case alone; the other two leave the flag at its default.
      f.includePersonal = true;
      return watchCell(ref, repo.watchExpenseTotals(scope.businessId, f.normalized(), personal));
  }
  // No enumerator gets here, since each case returns; it gives the function a value on every path.
  return readyValue(ExpenseTotals{});
}

// The enabled parts of the active business from the user's preferences.
std::shared_ptr<AsyncCell<QSet<QString>>> partsCell(Ref& ref, QString (*keyOf)(const QString&),
                                                    QSet<QString> (*parse)(const QString&), QSet<QString> fallback) {
  // The preferences are captured by reference in the listener below, so they have to outlive this
  // provider's lifetime.
  UserPrefs& prefs = ref.watch(userPrefsProvider);
  const QString biz = ref.watch(activeBusinessIdProvider).value().value_or(QString());
  const QString key = keyOf(biz);
  // The key for an empty business id. Its value stands in for a business that has none of its own.
  const QString bare = keyOf(QString());
  auto cell = std::make_shared<AsyncCell<QSet<QString>>>();
  AsyncCell<QSet<QString>>* raw = cell.get();
  auto watch = prefs.watch(key);
  watch->listen(ref.lifetime(), [raw, &prefs, key, bare, parse, fallback](const std::optional<QString>& stored) {
    std::optional<QString> v = stored;
    // Only the business's own key is watched; the bare one is looked up each time that watch
    // reports a missing value. With no active business the two keys are equal, and a second lookup
    // would find the same nothing.
    if (partsValueMissing(v) && key != bare) v = prefs.get(bare);
    // A value missing under both keys gives the fallback, which both callers set to every part.
    // Anything else goes to the parser.
    raw->setData(partsValueMissing(v) ? fallback : parse(*v));
  });
  ref.onDispose([watch] {});
  return cell;
}

QSet<QString> insightAllOf(const QStringList& keys) { return QSet<QString>(keys.cbegin(), keys.cend()); }

// Writes the key that partsCell watches, so the new set comes back to the screens through the
// provider. With no active business the write goes to the bare key and then serves each business
// without a value of its own. `order` is passed along because a QSet has no order to encode by.
void saveParts(ProviderContainer& c, QString (*keyOf)(const QString&), const QSet<QString>& enabled, const QStringList& order) {
  const QString biz = c.read(activeBusinessIdProvider).value().value_or(QString());
  c.read(userPrefsProvider).set(keyOf(biz), encodeParts(enabled, order));
}

}  // namespace

// Watches the app mode, so changing it rebuilds this flag and, through insightScope, the figures
// that depend on it.
const Provider<bool> insightsOwnerProvider{
    QStringLiteral("insightsOwnerProvider"),
    [](Ref& ref) { return std::make_shared<bool>(ref.watch(appModeProvider).value() == appmode::kShopkeeper); }, true};

// Both inputs are watched and not just read: a provider that calls this is rebuilt when the
// business or the mode changes. No active business becomes an empty id, and callers test in()
// before they query.
InsightScope insightScope(Ref& ref) {
  InsightScope s;
  s.businessId = ref.watch(activeBusinessIdProvider).value().value_or(QString());
  s.owner = ref.watch(insightsOwnerProvider);
  return s;
}

// The calendar day in local time. Calling it subscribes to nothing, so a provider that must move
// on at midnight has to watch insightDayProvider as well.
QDate insightToday() { return now().toLocalTime().date(); }

const Provider<ValueNotifier<QDate>> insightDayProvider{QStringLiteral("insightDayProvider"), [](Ref& ref) {
  // The clock is read and not watched, so one notifier lives on and its value is changed in place
  // instead of the provider being rebuilt.
  ClockStepNotifier* clock = &ref.read(clockStepProvider);
  auto day = std::make_shared<ValueNotifier<QDate>>(clock->value().day);
  // The notifier is also the connection's context object: Qt drops the connection when it is
  // destroyed, which is what allows the raw pointer in the lambda.
  QObject::connect(clock, &NotifierBase::changed, day.get(), [d = day.get(), clock] { d->set(clock->value().day); });
  return day;
}};

// ---- profit ----

const Family<AsyncCell<QList<ProfitDayRow>>, InsightRange> profitDayRowsProvider = rangeFamily<QList<ProfitDayRow>>(
    "profitDayRowsProvider", {},
    [](InsightQueries& q, const QString& b, const QDate& f, const QDate& t) { return q.profitDayRows(b, f, t); });
const Family<AsyncCell<ProfitSaleRollup>, InsightRange> profitSaleRollupProvider = rangeFamily<ProfitSaleRollup>(
    "profitSaleRollupProvider", {},
    [](InsightQueries& q, const QString& b, const QDate& f, const QDate& t) { return q.profitSaleRollup(b, f, t); });
const Family<AsyncCell<CountPaisa>, InsightRange> supplierBonusProvider = rangeFamily<CountPaisa>(
    "supplierBonusProvider", {},
    [](InsightQueries& q, const QString& b, const QDate& f, const QDate& t) { return q.supplierBonusPaisa(b, f, t); });
const Family<AsyncCell<CountPaisa>, InsightRange> loanWriteOffProvider = rangeFamily<CountPaisa>(
    "loanWriteOffProvider", {},
    [](InsightQueries& q, const QString& b, const QDate& f, const QDate& t) { return q.loanWriteOffs(b, f, t); });
const Family<AsyncCell<CountPaisa>, InsightRange> rateCorrectionProvider = rangeFamily<CountPaisa>(
    "rateCorrectionProvider", {},
    [](InsightQueries& q, const QString& b, const QDate& f, const QDate& t) { return q.rateCorrections(b, f, t); });
const Family<AsyncCell<SettlementWriteOffs>, InsightRange> settlementWriteOffsProvider = rangeFamily<SettlementWriteOffs>(
    "settlementWriteOffsProvider", {},
    [](InsightQueries& q, const QString& b, const QDate& f, const QDate& t) { return q.settlementWriteOffs(b, f, t); });

// One watched list for the active business, shared by the expense parts of every range instead of
// being read for each of them.
const StreamProvider<QList<db::ExpenseCategory>> insightExpenseCategoriesProvider{
    QStringLiteral("insightExpenseCategoriesProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<QList<db::ExpenseCategory>>> {
      const InsightScope scope = insightScope(ref);
      if (!scope.in()) return readyValue(QList<db::ExpenseCategory>{});
      return watchCell(ref, ref.watch(expenseCategoryRepoProvider).watchCategories(scope.businessId));
    },
    true};

const Family<AsyncCell<ExpenseTotals>, InsightRange> profitExpenseTotalsProvider{
    QStringLiteral("profitExpenseTotalsProvider"),
    [](Ref& ref, const InsightRange& r) { return expensePartCell(ref, r, ExpensePart::plain); }};
const Family<AsyncCell<ExpenseTotals>, InsightRange> profitSalaryTotalsProvider{
    QStringLiteral("profitSalaryTotalsProvider"),
    [](Ref& ref, const InsightRange& r) { return expensePartCell(ref, r, ExpensePart::salary); }};
const Family<AsyncCell<ExpenseTotals>, InsightRange> profitPersonalTotalsProvider{
    QStringLiteral("profitPersonalTotalsProvider"),
    [](Ref& ref, const InsightRange& r) { return expensePartCell(ref, r, ExpensePart::personal); }};

// The key has no range: there is one value for each active business, whatever days a screen shows.
const FutureProvider<ProfitCountingFrom> profitCountingFromProvider{
    QStringLiteral("profitCountingFromProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<ProfitCountingFrom>> {
      const InsightScope scope = insightScope(ref);
      if (!scope.in()) return readyValue(ProfitCountingFrom{});
      return backgroundCell(ref, ref.watch(dbProvider).watchInBackground<ProfitCountingFrom>([biz = scope.businessId](sqlite::Connection& c) {
        return InsightQueries(c).profitCountingFrom(biz);
      }));
    },
    true};

// The ids are built from the business id and fixed slugs, without looking at the category list, so
// three ids come back even if the business has no such category.
QStringList salaryCategoryIds(const QString& businessId) {
  return {expCatIdFor(businessId, QStringLiteral("salary")), expCatIdFor(businessId, QStringLiteral("salary_dihari")),
          expCatIdFor(businessId, QStringLiteral("salary_bonus"))};
}

// The two loss categories and the three salary ones. The salary ids come from salaryCategoryIds,
// so the plain and the salary totals cannot drift apart when that list changes.
QSet<QString> profitHiddenExpenseCategoryIds(const QString& businessId) {
  QSet<QString> out{expCatIdFor(businessId, QStringLiteral("khata_loss")), expCatIdFor(businessId, QStringLiteral("loan_loss"))};
  for (const QString& id : salaryCategoryIds(businessId)) out.insert(id);
  return out;
}

// ---- top sales ----

const Family<AsyncCell<TopSalesTotals>, TopSalesQuery> topSalesTotalsProvider = queryFamily<TopSalesTotals>(
    "topSalesTotalsProvider", {}, [](InsightQueries& q, const QString& b, const TopSalesQuery& k) {
      // The filter's limit and rank are not passed on: the totals cover the whole narrowed range,
      // not only the products that make the list.
      return q.topSalesTotals(b, k.range.from, k.range.to, k.filter.narrowing());
    });
const Family<AsyncCell<QList<TopProduct>>, TopSalesQuery> topProductsProvider = queryFamily<QList<TopProduct>>(
    "topProductsProvider", {}, [](InsightQueries& q, const QString& b, const TopSalesQuery& k) {
      return q.topProducts(b, k.range.from, k.range.to, k.filter.narrowing(), k.filter.limit, topRankOrder(k.filter.rank));
    });
const Family<AsyncCell<QList<TopProduct>>, TopSalesQuery> topProfitLeadersProvider = queryFamily<QList<TopProduct>>(
    "topProfitLeadersProvider", {}, [](InsightQueries& q, const QString& b, const TopSalesQuery& k) {
      // Five products by profit, whatever limit and rank the filter holds; only the range and the
      // narrowing follow the screen.
      return q.topProducts(b, k.range.from, k.range.to, k.filter.narrowing(), 5, QStringLiteral("profit"));
    });
const Family<AsyncCell<QList<TopSalesDayRow>>, TopSalesQuery> topSalesDayRowsProvider = queryFamily<QList<TopSalesDayRow>>(
    "topSalesDayRowsProvider", {}, [](InsightQueries& q, const QString& b, const TopSalesQuery& k) {
      return q.topSalesDayRows(b, k.range.from, k.range.to, k.filter.narrowing());
    });

// Collects the current range and three further ranges in one background read, so the parts of the
// view arrive together in a single update and not one by one.
const Family<AsyncCell<TopSalesView>, TopSalesViewKey> topSalesViewProvider{
    QStringLiteral("topSalesViewProvider"), [](Ref& ref, const TopSalesViewKey& k) -> std::shared_ptr<AsyncCell<TopSalesView>> {
      const InsightScope scope = insightScope(ref);
      if (!scope.in()) return readyValue(TopSalesView{});
      // The key is unpacked here into plain arguments, which the read then captures by copy.
      TopSalesViewArgs a;
      a.from = k.now.range.from;
      a.to = k.now.range.to;
      a.prevFrom = k.prev.from;
      a.prevTo = k.prev.to;
      a.weekFrom = k.week7.from;
      a.weekTo = k.week7.to;
      a.sixFrom = k.six.from;
      a.sixTo = k.six.to;
      a.narrowing = k.now.filter.narrowing();
      a.limit = k.now.filter.limit;
      a.rank = topRankOrder(k.now.filter.rank);
      // With the rank set to profit the main list is already in that order, so the separate
      // leaders are not asked for.
      a.leaders = k.now.filter.rank != TopRank::profit;
      return backgroundCell(ref, ref.watch(dbProvider).watchInBackground<TopSalesView>([biz = scope.businessId, a](sqlite::Connection& c) {
        InsightQueries q(c);
        return q.topSalesView(biz, a);
      }));
    }};

// ---- enabled parts ----

const StreamProvider<QSet<QString>> profitComponentsProvider{
    QStringLiteral("profitComponentsProvider"),
    [](Ref& ref) { return partsCell(ref, &profitComponentsPrefKey, &parseProfitParts, insightAllOf(profitPartKeys())); }, true};

// With nothing stored, every worth part counts as enabled. The worth series waits for this set
// before it draws.
const StreamProvider<QSet<QString>> worthComponentsProvider{
    QStringLiteral("worthComponentsProvider"),
    [](Ref& ref) { return partsCell(ref, &worthComponentsPrefKey, &parseWorthParts, insightAllOf(worthPartKeys())); }, true};

void saveProfitComponents(ProviderContainer& c, const QSet<QString>& enabled) {
  saveParts(c, &profitComponentsPrefKey, enabled, profitPartKeys());
}

// A save reaches the worth series through worthComponentsProvider. The enabled set is part of the
// memo's stale key, so totals worked out with the old set are not taken again.
void saveWorthComponents(ProviderContainer& c, const QSet<QString>& enabled) {
  saveParts(c, &worthComponentsPrefKey, enabled, worthPartKeys());
}

// ---- worth ----

const Provider<WorthOutsideHooks> worthOutsideHooksProvider{
    QStringLiteral("worthOutsideHooksProvider"), [](Ref&) { return std::make_shared<WorthOutsideHooks>(); }};

// Keeps the order of worthPartKeys and drops a part only when its hook is not set. With a loans
// hook but no investor hook, only "investor" is left out.
QStringList worthOfferedParts(const WorthOutsideHooks& hooks) {
  QStringList out;
  for (const QString& k : worthPartKeys()) {
    if (k == u"loans" && !hooks.loans) continue;
    if (k == u"investor" && !hooks.investorCapital) continue;
    out << k;
  }
  return out;
}

// The tables whose commits count as a change of worth. One that feeds a past day's figure has to
// be listed: otherwise a commit to it leaves the change count, and with it the memo's stale key,
// as it was, and old totals stay in use.
const QSet<QString>& worthTables() {
  static const QSet<QString> tables{
      QStringLiteral("wallets"),           QStringLiteral("wallet_transactions"), QStringLiteral("entries"),
      QStringLiteral("khatas"),            QStringLiteral("parties"),             QStringLiteral("khata_group_members"),
      QStringLiteral("khata_groups"),      QStringLiteral("supplier_accounts"),   QStringLiteral("supplier_purchases"),
      QStringLiteral("supplier_payments"), QStringLiteral("stock_movements"),     QStringLiteral("products"),
      QStringLiteral("product_costs"),     QStringLiteral("employees"),           QStringLiteral("employee_txns"),
      QStringLiteral("loan_people"),       QStringLiteral("loan_txns"),           QStringLiteral("investors"),
      QStringLiteral("investor_txns")};
  return tables;
}

// Goes up by one for each commit that touches a listed table, however many it touches: a commit to
// both wallets and entries adds 1. Only the fact that the number moved matters to the series, not
// its size.
const Provider<WorthChangeCount> worthChangeCountProvider{
    QStringLiteral("worthChangeCountProvider"), [](Ref& ref) {
      auto counter = std::make_shared<WorthChangeCount>();
      // A guarded pointer, so a commit reported after the counter is gone does nothing.
      QPointer<WorthChangeCount> raw(counter.get());
      QObject::connect(&ref.watch(dbProvider).changes(), &ChangeBus::committed, ref.lifetime(), [raw](const QSet<QString>& tables) {
        if (raw && tables.intersects(worthTables())) raw->set(raw->value() + 1);
      });
      return counter;
    }};

// Worth is a standing on a day, not a sum over days, so only r.to is used. Two ranges that end on
// the same day give the same figures.
const Family<AsyncCell<WorthMoney>, InsightRange> worthMoneyProvider{
    QStringLiteral("worthMoneyProvider"), [](Ref& ref, const InsightRange& r) -> std::shared_ptr<AsyncCell<WorthMoney>> {
      const InsightScope scope = insightScope(ref);
      if (!scope.in()) return readyValue(WorthMoney{});
      const QDate today = insightToday();
      return backgroundCell(ref, ref.watch(dbProvider).watchInBackground<WorthMoney>(
                                     [biz = scope.businessId, day = r.to, today](sqlite::Connection& c) {
                                       return WorthQueries::worthMoneyAsOfOn(c, biz, day, today);
                                     }));
    }};

namespace {
// Flattens the map into one list. The keys can be dropped because each line carries its employee's
// id.
QList<WorthLine> staffLinesOf(const EmployeeTxnMap& txns) {
  QList<WorthLine> lines;
  for (auto it = txns.cbegin(); it != txns.cend(); ++it)
    for (const db::EmployeeTxn& t : it.value()) lines << WorthLine{t.employeeId(), t.kind(), t.amountPaisa(), t.txDate()};
  return lines;
}
QSet<QString> employeeIdsOf(const QList<db::Employee>& employees) {
  QSet<QString> ids;
  for (const db::Employee& e : employees) ids.insert(e.id());
  return ids;
}
// The split comes as a pair with the negative side first. For staff that side is the advance and
// the positive side is the salary due, so {300, 500} means 300 in advances and 500 to pay.
StaffArms staffArmsOf(const std::pair<qint64, qint64>& split) { return StaffArms{split.first, split.second}; }
// A past day counts all people of the book, today only the open ones. The net is positive less
// negative: neg 300 and pos 500 give 200.
qint64 loanNetOf(const WorthLoanBook& book, const QDate& day, const QDate& today) {
  const auto [neg, pos] = worthSplitAsOf(worthBoundOf(day, today), book.effectOf, book.lines, day < today ? book.people : book.openPeople);
  return pos - neg;
}
}  // namespace

const Family<AsyncCell<qint64>, InsightRange> worthLoanNetProvider{
    QStringLiteral("worthLoanNetProvider"), [](Ref& ref, const InsightRange& r) -> std::shared_ptr<AsyncCell<qint64>> {
      const InsightScope scope = insightScope(ref);
      const WorthOutsideHooks& hooks = ref.watch(worthOutsideHooksProvider);
      if (!scope.in() || !hooks.loans) return readyValue(qint64(0));
      const std::optional<WorthLoanBook> book = hooks.loans(ref);
      // A hook that has no book yet, or a book without an effect function, leaves the cell
      // loading. A zero here would pass for a real net; zero is given only when there is no hook
      // or the scope is not in.
      if (!book || !book->effectOf) return std::make_shared<AsyncCell<qint64>>();
      return readyValue(loanNetOf(*book, r.to, insightToday()));
    }};

const Family<AsyncCell<StaffArms>, InsightRange> worthStaffArmsProvider{
    QStringLiteral("worthStaffArmsProvider"), [](Ref& ref, const InsightRange& r) -> std::shared_ptr<AsyncCell<StaffArms>> {
      const InsightScope scope = insightScope(ref);
      if (!scope.in()) return readyValue(StaffArms{});
      const auto& employees = ref.watch(employeesProvider).value();
      const auto& txns = ref.watch(employeeTxnsProvider).value();
      // Lines and ids come from two separate providers. Both are watched before this test, so
      // whichever arrives last builds the split.
      if (!employees.hasValue() || !txns.hasValue()) return std::make_shared<AsyncCell<StaffArms>>();
      return readyValue(staffArmsOf(worthSplitAsOf(worthBoundOf(r.to, insightToday()), &employeeEffectOf,
                                                   staffLinesOf(txns.value()), employeeIdsOf(employees.value()))));
    }};

const Family<AsyncCell<qint64>, InsightRange> worthInvestorCapitalProvider{
    QStringLiteral("worthInvestorCapitalProvider"), [](Ref& ref, const InsightRange& r) -> std::shared_ptr<AsyncCell<qint64>> {
      const InsightScope scope = insightScope(ref);
      const WorthOutsideHooks& hooks = ref.watch(worthOutsideHooksProvider);
      if (!scope.in() || !hooks.investorCapital) return readyValue(qint64(0));
      const std::optional<qint64> capital = hooks.investorCapital(ref, r.to, insightToday());
      // None from the hook means the figure is still on its way, unlike a missing hook, which
      // gives 0 above.
      if (!capital) return std::make_shared<AsyncCell<qint64>>();
      return readyValue(*capital);
    }};

// Fills in what has arrived and leaves the rest at its defaults, so a caller gets a partial result
// and not a loading state. All three sources are watched on each build, and a late one causes
// another build.
const Family<WorthComponents, InsightRange> worthComponentsOfDayProvider{
    QStringLiteral("worthComponentsOfDayProvider"), [](Ref& ref, const InsightRange& r) {
      auto c = std::make_shared<WorthComponents>();
      const auto& money = ref.watch(worthMoneyProvider(r)).value();
      // This replaces the whole struct, so it has to come before the loan and staff fields are
      // set; later it would wipe them.
      if (money.hasValue()) *c = worthComponentsOfMoney(money.value());
      const auto& loans = ref.watch(worthLoanNetProvider(r)).value();
      if (loans.hasValue()) c->loanNet = loans.value();
      const auto& staff = ref.watch(worthStaffArmsProvider(r)).value();
      if (staff.hasValue()) {
        c->staffAdv = staff.value().advance;
        c->salaryDue = staff.value().salaryDue;
      }
      return c;
    }};

namespace {
using DaySnapshots = QList<std::pair<QDate, WorthMoney>>;
}

// Builds one point for each sampling day of the period. Days found in the memo are used as they
// are, other past days are read in the background, and today comes from worthMoneyProvider. The
// points are set only when both the past and today are in.
const Family<AsyncCell<QList<WorthPoint>>, QString> worthSeriesProvider{
    QStringLiteral("worthSeriesProvider"), [](Ref& ref, const QString& period) -> std::shared_ptr<AsyncCell<QList<WorthPoint>>> {
      const InsightScope scope = insightScope(ref);
      if (!scope.in()) return readyValue(QList<WorthPoint>{});
      const auto& enabledCell = ref.watch(worthComponentsProvider).value();
      const auto& employees = ref.watch(employeesProvider).value();
      const auto& txns = ref.watch(employeeTxnsProvider).value();
      const WorthOutsideHooks& hooks = ref.watch(worthOutsideHooksProvider);
      // With no hook the empty book counts as loaded. With a hook, none means loading and holds
      // the series back.
      std::optional<WorthLoanBook> loans = WorthLoanBook{};
      if (hooks.loans) loans = hooks.loans(ref);
      // Watched for two reasons: a commit to a worth table builds the series again, and the new
      // number makes the memo stale.
      const quint64 changes = ref.watch(worthChangeCountProvider).value();
      ref.watch(insightDayProvider);  // a new day moves every sampling day on
      auto loading = std::make_shared<AsyncCell<QList<WorthPoint>>>();
      // Stands after all the watches, so each input that is still loading can wake this provider
      // when it arrives.
      if (!enabledCell.hasValue() || !employees.hasValue() || !txns.hasValue() || !loans) return loading;

      const QSet<QString> enabled = enabledCell.value();
      const QDate today = insightToday();
      const QList<QDate> days = worthSeriesDays(period, today);
      const QList<WorthLine> staffLines = staffLinesOf(txns.value());
      const QSet<QString> staffIds = employeeIdsOf(employees.value());
      const QString biz = scope.businessId;
      PastWorthMemo& memo = PastWorthMemo::instance();
      // Must run before the first take(). The memo is one instance shared by all series, and its
      // totals hold only for this business, day, enabled set, line counts and change count.
      memo.resetIfStale(worthStaleKey(biz, today, enabled, loans->lines.size(), staffLines.size(), changes));

      // Only the days the memo does not hold are read, all in one snapshot, off the UI thread.
      // Today's worth is the one the day's worth provider reads (the worth screen, the hub
      // and zakat watch it already): taken from there rather than read a second time.
      QList<QDate> missing;
      QHash<QDate, qint64> known;  // taken now: another line may empty the memo before the read ends
      bool wantsToday = false;
      for (const QDate& d : days) {
        // Today is never taken from the memo, since its figure can still move. With days 1, 2 and
        // 3, today the 3rd and the 1st in the memo, `known` gets 1, `missing` gets 2 and
        // wantsToday is set.
        const std::optional<qint64> v = d < today ? memo.take(PastWorthMemo::keyOf(biz, d)) : std::nullopt;
        if (v) known.insert(d, *v);
        else if (d == today) wantsToday = true;
        else missing << d;
      }
      auto cell = std::make_shared<AsyncCell<QList<WorthPoint>>>();
      AsyncCell<QList<WorthPoint>>* raw = cell.get();
      // What the points wait for: the read of the missing past days and today's worth.
      struct Parts {
        std::optional<DaySnapshots> past;
        std::optional<WorthMoney> today;
      };
      // Shared by the two listeners, which can finish in either order; each fills its half and
      // calls put().
      auto parts = std::make_shared<Parts>();
      // A blank stands in when today is not among the days, so that put() does not wait for it. It
      // is never drawn.
      if (!wantsToday) parts->today = WorthMoney{};
      // Runs after this function has returned, so everything it needs is captured by value.
      auto put = [raw, parts, biz, days, today, enabled, staffLines, staffIds, known, book = *loans] {
        // The first half to arrive stops here and the second one draws. Later updates pass
        // straight through and build the whole list again.
        if (!parts->past || !parts->today) return;
        PastWorthMemo& m = PastWorthMemo::instance();
        QHash<QDate, WorthMoney> byDay;
        for (const auto& [d, money] : *parts->past) byDay.insert(d, money);
        byDay.insert(today, *parts->today);
        QList<WorthPoint> points;
        for (const QDate& d : days) {
          const QString key = PastWorthMemo::keyOf(biz, d);
          if (known.contains(d)) {
            points << WorthPoint{d, known.value(d)};
            continue;
          }
          // The snapshot brings only the money. Loans and staff are worked out for each day from
          // the lines already in memory.
          WorthComponents c = worthComponentsOfMoney(byDay.value(d));
          const QDateTime bound = worthBoundOf(d, today);
          // The empty book used when there is no hook has no effect function, and counts as 0.
          c.loanNet = book.effectOf ? loanNetOf(book, d, today) : 0;
          const StaffArms staff = staffArmsOf(worthSplitAsOf(bound, &employeeEffectOf, staffLines, staffIds));
          c.staffAdv = staff.advance;
          c.salaryDue = staff.salaryDue;
          // No total becomes 0, so the line keeps a point for every day.
          const qint64 worth = worthTotalOf(enabled, c).value_or(0);
          // Only finished days are kept, under the same test that take() was guarded by.
          if (d < today) m.put(key, worth);
          points << WorthPoint{d, worth};
        }
        raw->setData(points);
      };
      // Nothing to read: an empty result marks the past as done.
      if (missing.isEmpty()) parts->past = DaySnapshots{};
      else {
        auto watch = ref.watch(dbProvider).watchInBackground<DaySnapshots>([biz, missing, today](sqlite::Connection& c) {
          DaySnapshots out;
          const QList<WorthMoney> money = WorthQueries::worthMoneyAsOfDays(c, biz, missing, today);
          // Results are matched to days by index, so the query has to return one entry per
          // requested day in the order given.
          for (int i = 0; i < missing.size(); ++i) out.append({missing[i], money[i]});
          return out;
        });
        watch->listen(ref.lifetime(), [parts, put](const DaySnapshots& snaps) {
          parts->past = snaps;
          put();
        });
        ref.onDispose([watch] {});
      }
      // Listens instead of watching, so a change in today's money only runs put() again and does
      // not rebuild the series. Without today, put() is tried at once: it draws if the memo held
      // every day, and otherwise returns until the read is in.
      if (wantsToday)
        ref.container().listen(
            worthMoneyProvider(InsightRange(today, QStringLiteral("worth"), today)), ref.lifetime(),
            [parts, put](AsyncCell<WorthMoney>& money) {
              // While today's money has no value the points drawn so far stay as they are.
              if (!money.value().hasValue()) return;
              parts->today = money.value().value();
              put();
            },
            true);
      else put();
      return cell;
    }};

namespace {
const StreamProvider<KhataSignTotals> khataCachedSignTotalsProvider{
    QStringLiteral("khataCachedSignTotalsProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<KhataSignTotals>> {
      const InsightScope scope = insightScope(ref);
      if (!scope.in()) return readyValue(KhataSignTotals{});
      // A sum over every khata of the business: read off the UI thread.
      return backgroundCell(ref, ref.watch(dbProvider).watchInBackground<KhataSignTotals>([biz = scope.businessId](sqlite::Connection& c) {
        return WorthQueries::khataCachedSignTotalsOn(c, biz);
      }));
    },
    true};
const StreamProvider<SupplierTotals> supplierCachedTotalsProvider{
    QStringLiteral("supplierCachedTotalsProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<SupplierTotals>> {
      const InsightScope scope = insightScope(ref);
      if (!scope.in()) return readyValue(SupplierTotals{});
      return watchCell(ref, SupplierQueries(ref.watch(dbProvider)).watchSupplierTotals(scope.businessId));
    },
    true};
const StreamProvider<SupplierTotals> bazaarCachedTotalsProvider{
    QStringLiteral("bazaarCachedTotalsProvider"),
    [](Ref& ref) -> std::shared_ptr<AsyncCell<SupplierTotals>> {
      const InsightScope scope = insightScope(ref);
      if (!scope.in()) return readyValue(SupplierTotals{});
      return watchCell(ref, SupplierQueries(ref.watch(dbProvider)).watchBazaarTotals(scope.businessId));
    },
    true};
}  // namespace

// Compares today's worth with the cached customer and supplier totals. It answers true when the
// scope is not in or one of the four values is still missing, so false means a real difference
// between loaded figures.
const Provider<bool> worthTodayMatchesCachesProvider{
    QStringLiteral("worthTodayMatchesCachesProvider"),
    [](Ref& ref) {
      const InsightScope scope = insightScope(ref);
      if (!scope.in()) return std::make_shared<bool>(true);
      const QDate today = insightToday();
      // The same key as the series uses for today, so both share one read.
      const auto& money = ref.watch(worthMoneyProvider(InsightRange(today, QStringLiteral("worth"), today))).value();
      const auto& khata = ref.watch(khataCachedSignTotalsProvider).value();
      const auto& sup = ref.watch(supplierCachedTotalsProvider).value();
      const auto& bazaar = ref.watch(bazaarCachedTotalsProvider).value();
      if (!money.hasValue() || !khata.hasValue() || !sup.hasValue() || !bazaar.hasValue()) return std::make_shared<bool>(true);
      const SupplierTotals& b = bazaar.value();
      // Purchases less returns, minus payments less refunds. Purchased 1000, returned 200, paid
      // 500 and refunded 0 give 800 - 500 = 300 still owed.
      const qint64 bazaarNet = (b.purchasedPaisa - b.returnedPaisa) - (b.paidPaisa - b.refundedPaisa);
      const qint64 supDena = sup.value().owedPaisa + (bazaarNet >= 1 ? bazaarNet : 0);
      // A negative net is money paid ahead, and subtracting it adds its amount: advance 100 and
      // net -50 give 150, while supDena gains nothing. A net of 0 changes neither side.
      const qint64 supLena = sup.value().advancePaisa - (bazaarNet < 0 ? bazaarNet : 0);
      const WorthMoney& m = money.value();
      return std::make_shared<bool>(m.custLenaPaisa == khata.value().receive && m.custDenaPaisa == khata.value().pay &&
                                    m.supDenaPaisa == supDena && m.supLenaPaisa == supLena);
    },
    true};

}  // namespace qirvane
