/*
 * Shows today's worth, the month's profit and linked rows from one State that live listeners fill
 * and render copies into the cards. The constructor builds the cards, then follow reads owner,
 * business and day, drops the old listeners and attaches new ones under a fresh watchContext_.
 * Each of those listeners updates its part of the State and schedules a render, and render calls
 * follow first, so a change of day is picked up there too. The comparison at the top of follow
 * stops that circle from running on. A viewer who is not the owner gets no figure listeners.
 */
#include "features/insights/insights_hub_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/home/insight_providers.h"
#include "features/common/home/insight_widgets.h"
#include "features/common/money/money_screen_kit.h"
#include "l10n/text_fields.h"

namespace qirvane {

InsightsHubScreen::InsightsHubScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("InsightsHubScreen"));
  page_ = buildInsightPage(this, QStringLiteral("insightsHub"));
  worth_ = new InsightHeroCard(page_.body);
  worth_->setObjectName(QStringLiteral("insightsHubWorth"));
  profit_ = new InsightHeroCard(page_.body);
  profit_->setObjectName(QStringLiteral("insightsHubProfit"));
  expenses_ = new InsightRowCard(QStringLiteral("outlined/pie_chart"), true, page_.body);
  expenses_->setObjectName(QStringLiteral("insightsHubExpenses"));
  products_ = new InsightRowCard(QStringLiteral("outlined/inventory_2"), true, page_.body);
  products_->setObjectName(QStringLiteral("insightsHubProducts"));
  soon_ = new InsightRowCard(QStringLiteral("outlined/groups"), false, page_.body);
  soon_->setObjectName(QStringLiteral("insightsHubSoon"));
  page_.column->setSpacing(0);
  page_.column->setContentsMargins(16, 16, 16, 16);
  enter_ = new StaggerIn(800, this);
  // The second value is the card's start in the entrance, rising down the column so the cards come
  // in from top to bottom.
  const QList<std::pair<QWidget*, qreal>> items{{worth_, 0}, {profit_, 0.1}, {expenses_, 0.24}, {products_, 0.34}, {soon_, 0.44}};
  for (const auto& [w, start] : items) {
    page_.column->addWidget(w);
    page_.column->addSpacing(qobject_cast<InsightHeroCard*>(w) ? 14 - 12 : 10);  // the hero keeps 12 for its shadow
    enter_->add(w, start);
  }
  page_.column->addStretch(1);
  // The inner lambda keeps the bare pointer, which works because the callers pass string literals;
  // a pointer to a temporary would dangle by the time of the tap.
  auto go = [](const char* where) { return [where] { AppRouter::instance().pushLocation(QString::fromLatin1(where)); }; };
  connect(worth_, &InsightHeroCard::tapped, this, go("/insights/worth"));
  connect(profit_, &InsightHeroCard::tapped, this, go("/insights/profit"));
  connect(expenses_, &InsightRowCard::tapped, this, go("/expenses/report"));
  connect(products_, &InsightRowCard::tapped, this, go("/insights/products"));
  connect(soon_, &InsightRowCard::tapped, this, go("/coming-soon"));

  // A language change needs new texts only, while owner and business decide which figures are
  // watched and so go through follow.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(insightsOwnerProvider, this, [this](bool&) { follow(); });
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { follow(); });
  // The business row is watched for its currency, and the clock for a new day.
  followInsightBasics(this, container, &state_.owner, &state_.currency);
  follow();
  enter_->start();
}

// Called from listeners, from the constructor and from render, so it has to be cheap and change
// nothing while the owner, business and day stay the same.
void InsightsHubScreen::follow() {
  if (!container_) return;
  ProviderContainer& c = *container_;
  const bool owner = c.read(insightsOwnerProvider);
  const QString biz = c.read(activeBusinessIdProvider).value().value_or(QString());
  const QDate today = insightToday();
  // followed_ lets the first call through whatever the values are. Without this return, render
  // would rebuild the listeners and schedule another render each time.
  if (followed_ && owner == followedOwner_ && biz == followedBusiness_ && today == followedToday_) return;
  followed_ = true;
  followedOwner_ = owner;
  followedBusiness_ = biz;
  followedToday_ = today;
  // The figure listeners were attached with this object as their context, so deleting it ends them
  // before the state is cleared; a late figure of the previous business cannot land in the new
  // state.
  delete watchContext_.data();
  watchContext_ = new QObject(this);
  // Assigned in place, because followInsightBasics holds the addresses of owner and currency in
  // state_.
  state_ = State{};
  state_.owner = owner;
  if (!owner) {
    scheduleRender();
    return;
  }
  state_.currency = insightCurrency(c);
  QObject* ctx = watchContext_;
  // On the 17th this covers the 1st to the 17th of the month.
  const InsightRange month(QDate(today.year(), today.month(), 1), QStringLiteral("month"), today);
  const InsightRange day(today, QStringLiteral("worth"), today);
  // Worth today: the enabled parts (all of them while they load) over today's parts.
  auto worthNow = [this, day] {
    if (!container_) return;
    const auto& enabled = container_->read(worthComponentsProvider).value();
    const QSet<QString> on = enabled.hasValue() ? enabled.value() : QSet<QString>(worthPartKeys().cbegin(), worthPartKeys().cend());
    // Either source may change first, so both are read afresh here; until the day's parts give a
    // total it shows as 0.
    state_.worthToday = worthTotalOf(on, container_->read(worthComponentsOfDayProvider(day))).value_or(0);
    scheduleRender();
  };
  c.listen(worthComponentsProvider, ctx, [worthNow](AsyncCell<QSet<QString>>&) { worthNow(); });
  c.listen(worthComponentsOfDayProvider(day), ctx, [worthNow](WorthComponents&) { worthNow(); });
  worthNow();
  c.listen(
      worthSeriesProvider(QStringLiteral("7d")), ctx,
      [this](AsyncCell<QList<WorthPoint>>& cell) {
        // Cleared first, so a cell without a value leaves no old trend behind.
        state_.worthTrend.clear();
        if (cell.value().hasValue())
          for (const WorthPoint& p : cell.value().value()) state_.worthTrend << p.paisa;
        scheduleRender();
      },
      true);
  c.listen(
      profitSaleRollupProvider(month), ctx,
      [this](AsyncCell<ProfitSaleRollup>& cell) {
        state_.profit = cell.value().valueOr({}).grossPaisa;
        scheduleRender();
      },
      true);
  c.listen(
      profitDayRowsProvider(month), ctx,
      [this, month](AsyncCell<QList<ProfitDayRow>>& cell) {
        state_.profitTrend.clear();
        if (cell.value().hasValue() && !cell.value().value().isEmpty())
          state_.profitTrend = profitTrend(cell.value().value(), month.from, month.to);
        scheduleRender();
      },
      true);
  c.listen(
      profitExpenseTotalsProvider(month), ctx,
      [this](AsyncCell<ExpenseTotals>& cell) {
        // No value stays apart from a true 0 here, unlike the profit above, which falls back to 0.
        // Only the paid sum is taken; dues are left out.
        state_.expensesPaid = cell.value().hasValue() ? std::optional<qint64>(cell.value().value().paidPaisa) : std::nullopt;
        scheduleRender();
      },
      true);
  c.listen(
      topSalesTotalsProvider(TopSalesQuery{month, TopSalesFilter{}}), ctx,
      [this](AsyncCell<TopSalesTotals>& cell) {
        state_.sales = cell.value().hasValue() ? std::optional<qint64>(cell.value().value().revenuePaisa) : std::nullopt;
        scheduleRender();
      },
      true);
  scheduleRender();
}

void InsightsHubScreen::render() {
  if (!container_) return;
  follow();  // a new day or business takes new windows
  const Strings& s = *container_->read(stringsProvider);
  page_.bar->setTitle(QStringLiteral("Insights"));
  showInsightRefusal(page_, state_.owner, s[Txt::noAccessToThis]);
  // A refused page hides the body, so its cards are left as they were.
  if (!state_.owner) return;
  // An alpha of 217 out of 255 is about 85 percent opacity.
  const QColor white85(255, 255, 255, 217);
  // A trend is handed to its card only with two values or more; otherwise the card has none.
  auto trend = [](const QList<qint64>& values) { return values.size() >= 2 ? values : QList<qint64>{}; };
  worth_->setTitle(keyedText(s, "nwTitle", "Total business worth"));
  worth_->setLabel(s[Txt::perToday]);
  worth_->setCurrency(state_.currency);
  worth_->setAmount(state_.worthToday);
  worth_->setExtra(keyedText(s, "nwFormula", ""));
  worth_->setSparkline(trend(state_.worthTrend), white85);
  profit_->setTitle(s[Txt::profit]);
  profit_->setLabel(keyedText(s, "insThisMonth", "This month"));
  profit_->setCurrency(state_.currency);
  profit_->setAmount(state_.profit);
  profit_->setExtra(s[Txt::grossProfit], true);
  profit_->setSparkline(trend(state_.profitTrend), white85);
  expenses_->setTitle(s[Txt::expenseInsights]);
  expenses_->setSubtitle(keyedText(s, "insThisMonth", "This month"));
  expenses_->setAmount(state_.expensesPaid, money().negative, state_.currency);
  products_->setTitle(QStringLiteral("Top products"));
  products_->setSubtitle(s[Txt::salesTrend] + QStringLiteral(" \u00B7 ") + keyedText(s, "insThisMonth", "This month"));
  products_->setAmount(state_.sales, money().positive, state_.currency);
  soon_->setTitle(QStringLiteral("Top customers & recovery"));
  soon_->setBadge(s[Txt::soon]);
}

void registerInsightsHubScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("InsightsHubScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new InsightsHubScreen(c, parent); });
}

}  // namespace qirvane
