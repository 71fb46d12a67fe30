/*
 * Shows profit for a chosen period: a headline compared with the period before, a breakdown by
 * part, bars for recent days and months, and two notes. The choice lives in state_.period with two
 * optional custom dates. Taps on bars and picks in the date sheet change those and call follow,
 * which swaps the listeners when its key changes; the listeners store figures and schedule
 * renders. render calls follow again, then derives the page from state_. profitParts turns figures
 * into rows, and rows and bars are redone only when a signature of their content changes.
 */
#include "features/insights/profit_insight_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "core/l10n/count_text.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/repos/expense_category_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/responsive/app_sheet.h"
#include "core/util/async.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/common/home/home_charts.h"
#include "features/common/home/insight_providers.h"
#include "features/insights/insight_rows.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/money/money_screen_kit.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {
QString insightYmd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
// Gives bare query text with no leading ? or &, so each route has to add its own joiner.
QString insightDatesOf(const InsightRange& r) { return QStringLiteral("from=") + insightYmd(r.from) + QStringLiteral("&to=") + insightYmd(r.to); }
QColor insightHex(const char* rgb) { return QColor(QString::fromLatin1("#") + QString::fromLatin1(rgb)); }

QWidget* profitExplainerSheet(const Strings& s) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("profitExplainer"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(20, 16, 20, 24);
  l->setSpacing(14);
  auto* title = new QLabel(s[Txt::grossVsNet], w);
  title->setFont(walletFont(18, 800));
  l->addWidget(title);
  // Captures by reference, which holds because both calls happen before the function returns.
  auto row = [&](const QString& icon, const QColor& color, const QString& head, const QString& body) {
    auto* r = new QHBoxLayout;
    r->setSpacing(12);
    auto* tile = new QLabel(w);
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(IconRegistry::pixmap(icon, 20, color, w->devicePixelRatioF()));
    QColor tint = color;
    tint.setAlphaF(0.16);
    // HexArgb writes the alpha into the style; the default colour name leaves it out and the tile
    // would come out solid.
    tile->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(tint.name(QColor::HexArgb)));
    r->addWidget(tile, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    auto* h = new QLabel(head, w);
    h->setFont(walletFont(14, 800));
    auto* b = new QLabel(body, w);
    b->setWordWrap(true);
    b->setFont(walletFont(13));
    col->addWidget(h);
    col->addWidget(b);
    r->addLayout(col, 1);
    l->addLayout(r);
  };
  row(QStringLiteral("outlined/storefront"), money().positive, s[Txt::grossProfit], s[Txt::grossProfitHelp]);
  row(QStringLiteral("outlined/flag"), sky().primary, s[Txt::netProfit], s[Txt::netProfitHelp]);
  return w;
}

// A coroutine that waits while the sheet is open. The screen can be destroyed in that time, so it
// is held by QPointer and tested again after the wait; a sheet that ends without a result changes
// nothing.
QCoro::Task<> openProfitDates(QPointer<ProfitInsightScreen> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  FilterDateSheetArgs a;
  a.firstDate = QDate(2015, 1, 1);
  a.lastDate = insightToday();
  a.mode = QStringLiteral("past");
  a.title = s[Txt::profit] + QStringLiteral(" \u2014 ") + s[Txt::date];
  a.hint = QStringLiteral("Insights");
  a.initialFrom = self->range().from;
  a.initialTo = self->range().to;
  auto ask = showFilterDateSheet(self, a);
  const std::optional<FilterDateResult> r = co_await ask;
  if (!self || !r) co_return;
  self->pickDates(r->from, r->to);
}
}  // namespace

QString insightRangeWord(const InsightRange& r) {
  const QString a = formatDateShort(QDateTime(r.from, QTime(0, 0)));
  if (r.from == r.to) return a;
  return a + QStringLiteral(" \u2013 ") + formatDateShort(QDateTime(r.to, QTime(0, 0)));
}

// Builds the rows from figures that may still be loading: an absent one counts as 0. Gross comes
// first whatever is enabled; the others follow the order of profitPartKeys, not of the set, whose
// order is not fixed. Deductions are marked by `adds` being false rather than by a minus sign.
QList<ProfitPart> profitParts(const Strings& s, const QSet<QString>& enabled, const ProfitFigures& f, const InsightRange& range,
                              const QString& businessId, const QString& currency,
                              const std::optional<QList<db::ExpenseCategory>>& categories, qint64 expenseDue, qint64 salaryDue) {
  QList<ProfitPart> out;
  const QString dates = insightDatesOf(range);
  out << ProfitPart{QStringLiteral("gross"), s[Txt::grossProfit], QStringLiteral("outlined/storefront"), insightHex("10B981"),
                    f.rollup ? f.rollup->grossPaisa : 0, true, QString(),
                    QStringLiteral("/insights/products?") + dates + QStringLiteral("&rank=profit")};
  const QSet<QString> hidden = profitHiddenExpenseCategoryIds(businessId);
  const QSet<QString> personal = categories ? personalCategoryIds(*categories) : QSet<QString>{};
  // Ids a and b give "&cat=a&cat=b"; an empty list gives nothing, which leaves the route without a
  // category filter.
  auto catQuery = [](const QStringList& ids) {
    QString q;
    for (const QString& id : ids) q += QStringLiteral("&cat=") + id;
    return q;
  };
  // Without a due amount the sub-line is empty, which also makes the row 40 high instead of 50.
  auto dueLine = [&](qint64 due) {
    return due > 0 ? s[Txt::unpaidExpensesDue] + QStringLiteral(": ") + formatPaisa(due, currency) : QString();
  };
  for (const QString& key : profitPartKeys()) {
    if (!enabled.contains(key)) continue;
    ProfitPart p;
    p.key = key;
    if (key == u"bonus") {
      p = {key, s[Txt::supplierBonus], QStringLiteral("outlined/card_giftcard"), insightHex("0EA5E9"), f.bonus ? f.bonus->paisa : 0, true, {},
           QStringLiteral("/suppliers?bonusFrom=") + insightYmd(range.from) + QStringLiteral("&bonusTo=") + insightYmd(range.to)};
    } else if (key == u"expenses") {
      // Stays empty until the categories are loaded, so the row leads nowhere rather than to a
      // list that could not leave out the hidden and personal ones.
      QString route;
      if (categories) {
        QStringList ids;
        for (const db::ExpenseCategory& c : *categories)
          if (!hidden.contains(c.id()) && !personal.contains(c.id())) ids << c.id();
        route = QStringLiteral("/expenses?") + dates + catQuery(ids);
      }
      p = {key, keyedText(s, "insExpensesRow", "Expenses"), QStringLiteral("outlined/receipt_long"), insightHex("EF4444"), f.expenses.value_or(0), false,
           dueLine(expenseDue), route};
    } else if (key == u"salary") {
      p = {key, keyedText(s, "insSalary", "Salaries"), QStringLiteral("outlined/badge"), insightHex("6366F1"), f.salary.value_or(0), false,
           dueLine(salaryDue), QStringLiteral("/expenses?") + dates + catQuery(salaryCategoryIds(businessId))};
    } else if (key == u"personal") {
      QString route;
      if (categories && !personal.isEmpty()) {
        // A set has no fixed order. Sorting keeps the route the same from one render to the next;
        // the route is part of the row signature, so a shuffled one would rebuild the rows for
        // nothing.
        QStringList ids(personal.cbegin(), personal.cend());
        ids.sort();
        route = QStringLiteral("/expenses?") + dates + QStringLiteral("&personal=1") + catQuery(ids);
      }
      p = {key, s[Txt::personalZaatiExpenses], QStringLiteral("outlined/person_outline"), insightHex("EC4899"), f.personal.value_or(0), false, {},
           route};
    } else if (key == u"loss") {
      p = {key, s[Txt::khataCloseLoss], QStringLiteral("outlined/trending_down"), insightHex("F97316"), f.writeOffs ? f.writeOffs->lossPaisa : 0,
           false, {}, QStringLiteral("/expenses?") + dates + QStringLiteral("&cat=") + expCatIdFor(businessId, QStringLiteral("khata_loss"))};
    } else if (key == u"discount") {
      p = {key, s[Txt::discountGiven], QStringLiteral("outlined/percent"), insightHex("8B5CF6"), f.writeOffs ? f.writeOffs->discountPaisa : 0,
           false, keyedText(s, "insDiscountSub", ""),
           QStringLiteral("/khatas?discountFrom=") + insightYmd(range.from) + QStringLiteral("&discountTo=") + insightYmd(range.to)};
    } else if (key == u"ratefix") {
      // The correction can go either way: -500 becomes amount 500 with `adds` false, while 500
      // keeps its amount with `adds` true. The loan row below does the same.
      const qint64 v = f.rateFix ? f.rateFix->paisa : 0;
      p = {key, keyedText(s, "insRateFix", "Rate correction"), QStringLiteral("outlined/published_with_changes"), insightHex("0EA5E9"), std::abs(v), v >= 0,
           keyedText(s, "insRateFixSub", ""), QStringLiteral("/logs?table=cost_corrections&") + dates};
    } else if (key == u"loanoff") {
      const qint64 v = f.loanOff ? f.loanOff->paisa : 0;
      p = {key, keyedText(s, "insLoanOff", "Loan written off"), QStringLiteral("outlined/heart_broken"), insightHex("EF4444"), std::abs(v), v >= 0,
           keyedText(s, "insLoanOffSub", ""), QStringLiteral("/loans?who=dead")};
    }
    out << p;
  }
  return out;
}

// render moves this start, to 0.2 without the breakdown and 0.3 with it.
qreal ProfitInsightScreen::dayBarsStart() const { return enter_->startOf(days_); }
qreal ProfitInsightScreen::monthBarsStart() const { return enter_->startOf(months_); }

ProfitInsightScreen::ProfitInsightScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ProfitInsightScreen"));
  page_ = buildInsightPage(this, QStringLiteral("profit"));
  explainButton_ = page_.bar->addAction(QStringLiteral("profitExplainDoor"), QStringLiteral("outlined/info"), QString());
  filterButton_ = page_.bar->addAction(QStringLiteral("profitFilterDoor"), QStringLiteral("round/date_range"), QString());
  customizeButton_ = page_.bar->addAction(QStringLiteral("profitCustomizeDoor"), QStringLiteral("outlined/settings"), QString());
  // showInsightRefusal hides the bar's children that carry this property when the viewer is not
  // the owner.
  for (QToolButton* b : {explainButton_, filterButton_, customizeButton_}) b->setProperty("insightAction", true);
  connect(explainButton_, &QToolButton::clicked, this, [this] {
    const Strings& s = currentStrings();
    SheetOptions o;
    o.intent = SheetIntent::menu;
    o.showDragHandle = true;
    openAppSheet(this, [&s] { return profitExplainerSheet(s); }, o);
  });
  connect(filterButton_, &QToolButton::clicked, this,
          [this] { spawn(openProfitDates(QPointer<ProfitInsightScreen>(this)), this, QStringLiteral("profit dates")); });
  connect(customizeButton_, &QToolButton::clicked, this,
          [] { AppRouter::instance().pushLocation(QStringLiteral("/insights/profit/customize")); });

  hero_ = new InsightHeroCard(page_.body);
  hero_->setObjectName(QStringLiteral("profitHero"));
  hero_->setCursor(Qt::ArrowCursor);
  breakdown_ = new InsightCard(page_.body);
  breakdown_->setObjectName(QStringLiteral("profitBreakdown"));
  donut_ = new InsightDonut(breakdown_);
  breakdown_->content()->addWidget(donut_, 0, Qt::AlignHCenter);
  // The part rows live in their own widget so renderBreakdown can clear them all without touching
  // the donut.
  rows_ = new QWidget(breakdown_);
  auto* rl = new QVBoxLayout(rows_);
  rl->setContentsMargins(0, 6, 0, 0);
  rl->setSpacing(2);
  breakdown_->content()->addWidget(rows_);
  days_ = new InsightCard(page_.body);
  days_->setObjectName(QStringLiteral("profitDays"));
  months_ = new InsightCard(page_.body);
  months_->setObjectName(QStringLiteral("profitMonths"));
  uncosted_ = new InsightNote(page_.body);
  uncosted_->setObjectName(QStringLiteral("profitUncosted"));
  counting_ = new InsightNote(page_.body);
  counting_->setObjectName(QStringLiteral("profitCountingFrom"));
  page_.column->addWidget(hero_);
  page_.column->addWidget(breakdown_);
  page_.column->addWidget(days_);
  page_.column->addWidget(months_);
  page_.column->addWidget(uncosted_, 0, Qt::AlignHCenter);
  page_.column->addWidget(counting_, 0, Qt::AlignHCenter);
  page_.column->addStretch(1);
  enter_ = new StaggerIn(900, this);
  enter_->add(hero_, 0);
  enter_->add(breakdown_, 0.2);
  enter_->add(days_, 0.3);
  enter_->add(months_, 0.38);
  enter_->add(uncosted_, 0.44);
  enter_->add(counting_, 0.48);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(insightsOwnerProvider, this, [this](bool&) { follow(); });
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { follow(); });
  followInsightBasics(this, container, &state_.owner, &state_.currency);
  follow();
  enter_->start();
}

// Worked out from the period and the current day at each call, so a named period needs no stored
// dates that could go stale overnight.
InsightRange ProfitInsightScreen::range() const {
  return profitRange(state_.period, insightToday(), state_.customFrom, state_.customTo);
}
InsightRange ProfitInsightScreen::prevRange() const { return profitPrevRange(range()); }

// Falls back to gross profit when profitHeadline has no answer, and to 0 before the sales figures
// arrive.
qint64 ProfitInsightScreen::shownProfit() const {
  if (const auto h = profitHeadline(state_.enabled, state_.now)) return *h;
  return state_.now.rollup ? state_.now.rollup->grossPaisa : 0;
}

// Both sides use the same enabled parts, so a part switched on or off applies to them together.
// There is no comparison for all time, nor before the current sales figures and an earlier
// headline are there.
std::optional<InsightComparison> ProfitInsightScreen::comparison() const {
  if (state_.period == u"all" || !state_.now.rollup) return std::nullopt;
  const std::optional<qint64> earlier = profitHeadline(state_.enabled, state_.prev);
  if (!earlier) return std::nullopt;
  return InsightComparison{insightRangeWord(prevRange()) + QStringLiteral(" \u00B7 ") + formatPaisa(*earlier, state_.currency),
                           percentChange(shownProfit(), *earlier)};
}

void ProfitInsightScreen::tapDay(const QDate& day) {
  const QDate today = insightToday();
  // Today is stored as the named period, not as fixed dates, so the choice is not tied to this one
  // date.
  if (day == today) {
    state_.period = QStringLiteral("today");
    state_.customFrom = state_.customTo = std::nullopt;
  } else {
    state_.period = QStringLiteral("custom");
    state_.customFrom = state_.customTo = day;
  }
  follow();
}

void ProfitInsightScreen::tapMonth(const QDate& month) {
  const QDate today = insightToday();
  const QDate first(month.year(), month.month(), 1);
  if (first == QDate(today.year(), today.month(), 1)) {
    state_.period = QStringLiteral("month");
    state_.customFrom = state_.customTo = std::nullopt;
  } else {
    state_.period = QStringLiteral("custom");
    state_.customFrom = first;
    // First of the next month less a day: from 1 April it goes to 1 May and back to 30 April, so
    // short months and leap years need no case of their own.
    state_.customTo = first.addMonths(1).addDays(-1);
  }
  follow();
}

void ProfitInsightScreen::pickDates(const std::optional<QDate>& from, const std::optional<QDate>& to) {
  const PickedPeriod p = profitPeriodForPick(from, to, insightToday());
  state_.period = p.period;
  state_.customFrom = p.from;
  state_.customTo = p.to;
  follow();
}

void ProfitInsightScreen::openPart(const QString& route) {
  if (!route.isEmpty()) AppRouter::instance().pushLocation(route);
}

// Brings the listeners in line with the owner, business, period and day. The tap and pick methods
// set the period first and then call this; it returns at once if the key is the one already
// followed, which is what lets render call it every time.
void ProfitInsightScreen::follow() {
  if (!container_) return;
  ProviderContainer& c = *container_;
  const bool owner = c.read(insightsOwnerProvider);
  const QString biz = c.read(activeBusinessIdProvider).value().value_or(QString());
  // Read before state_ is cleared, as range works from the period and custom dates in it.
  const InsightRange r = range();
  const QDate today = insightToday();
  // The period is in the key as well as the dates, because two periods, such as today and month on
  // the 1st, can span the same dates. The current day is there because the seven-day and six-month
  // windows end on it even when the chosen range is fixed.
  const QString key = QStringList{owner ? QStringLiteral("1") : QStringLiteral("0"), biz, insightYmd(r.from), insightYmd(r.to), r.period,
                                  insightYmd(today)}
                          .join(QLatin1Char('|'));
  if (key == followedKey_) return;
  followedKey_ = key;
  // Ends the old listeners with their context before the state is replaced, so a figure for the
  // previous range cannot arrive in the new one.
  delete watchContext_.data();
  watchContext_ = new QObject(this);
  QObject* ctx = watchContext_;
  // The chosen period and dates are the user's input, not loaded figures, so they are carried over
  // the reset.
  const QString period = state_.period;
  const auto customFrom = state_.customFrom, customTo = state_.customTo;
  state_ = State{};
  state_.period = period;
  state_.customFrom = customFrom;
  state_.customTo = customTo;
  state_.owner = owner;
  if (!owner) {
    scheduleRender();
    return;
  }
  state_.currency = insightCurrency(c);
  const InsightRange prev = profitPrevRange(r);
  // `slot` picks the half of the state to fill, so the current and the previous window share the
  // code of these eight listeners. `dues` is true for the current window alone, as the state has
  // one pair of due fields for both.
  auto figures = [this, &c, ctx](const InsightRange& w, ProfitFigures State::*slot, bool dues) {
    auto on = [this](auto apply) {
      // Can run long after `figures` has returned, so the handlers hold `slot` and `dues` by
      // value.
      return [this, apply](auto& cell) {
        apply(cell.value());
        scheduleRender();
      };
    };
    // When the cell holds no value the figure goes back to none, so what was stored before does
    // not stay on the page.
    c.listen(profitSaleRollupProvider(w), ctx, on([this, slot](const AsyncValue<ProfitSaleRollup>& v) {
               (state_.*slot).rollup = v.hasValue() ? std::optional(v.value()) : std::nullopt;
             }), true);
    c.listen(supplierBonusProvider(w), ctx, on([this, slot](const AsyncValue<CountPaisa>& v) {
               (state_.*slot).bonus = v.hasValue() ? std::optional(v.value()) : std::nullopt;
             }), true);
    c.listen(rateCorrectionProvider(w), ctx, on([this, slot](const AsyncValue<CountPaisa>& v) {
               (state_.*slot).rateFix = v.hasValue() ? std::optional(v.value()) : std::nullopt;
             }), true);
    c.listen(loanWriteOffProvider(w), ctx, on([this, slot](const AsyncValue<CountPaisa>& v) {
               (state_.*slot).loanOff = v.hasValue() ? std::optional(v.value()) : std::nullopt;
             }), true);
    c.listen(settlementWriteOffsProvider(w), ctx, on([this, slot](const AsyncValue<SettlementWriteOffs>& v) {
               (state_.*slot).writeOffs = v.hasValue() ? std::optional(v.value()) : std::nullopt;
             }), true);
    // What is owed counts as spent: 800 paid and 200 due give 1,000. The due part is also kept by
    // itself for the sub-line of the row.
    c.listen(profitExpenseTotalsProvider(w), ctx, on([this, slot, dues](const AsyncValue<ExpenseTotals>& v) {
               (state_.*slot).expenses = v.hasValue() ? std::optional(v.value().paidPaisa + v.value().duePaisa) : std::nullopt;
               if (dues) state_.expenseDue = v.hasValue() ? v.value().duePaisa : 0;
             }), true);
    c.listen(profitSalaryTotalsProvider(w), ctx, on([this, slot, dues](const AsyncValue<ExpenseTotals>& v) {
               (state_.*slot).salary = v.hasValue() ? std::optional(v.value().paidPaisa + v.value().duePaisa) : std::nullopt;
               if (dues) state_.salaryDue = v.hasValue() ? v.value().duePaisa : 0;
             }), true);
    c.listen(profitPersonalTotalsProvider(w), ctx, on([this, slot](const AsyncValue<ExpenseTotals>& v) {
               (state_.*slot).personal = v.hasValue() ? std::optional(v.value().paidPaisa + v.value().duePaisa) : std::nullopt;
             }), true);
  };
  figures(r, &State::now, true);
  figures(prev, &State::prev, false);
  c.listen(
      profitComponentsProvider, ctx,
      [this](AsyncCell<QSet<QString>>& cell) {
        // Without a value the set is empty, which render takes as no parts: a gross title and no
        // breakdown.
        state_.enabled = cell.value().valueOr({});
        scheduleRender();
      },
      true);
  c.listen(
      insightExpenseCategoriesProvider, ctx,
      [this](AsyncCell<QList<db::ExpenseCategory>>& cell) {
        state_.categories = cell.value().hasValue() ? std::optional(cell.value().value()) : std::nullopt;
        scheduleRender();
      },
      true);
  c.listen(
      profitCountingFromProvider, ctx,
      [this](AsyncCell<ProfitCountingFrom>& cell) {
        state_.countingFrom = cell.value().hasValue() ? std::optional(cell.value().value()) : std::nullopt;
        scheduleRender();
      },
      true);
  // Today less six days, with both ends counted, makes seven.
  c.listen(
      profitDayRowsProvider(InsightRange(today.addDays(-6), QStringLiteral("week7"), today)), ctx,
      [this](AsyncCell<QList<ProfitDayRow>>& cell) {
        state_.week7 = cell.value().valueOr({});
        scheduleRender();
      },
      true);
  // Going to the 1st before stepping back keeps addMonths from clipping the day in a shorter
  // month. In March this is 1 October, which makes six months with the current one.
  const QDate sixFirst = QDate(today.year(), today.month(), 1).addMonths(-5);
  c.listen(
      profitDayRowsProvider(InsightRange(sixFirst, QStringLiteral("six"), today)), ctx,
      [this](AsyncCell<QList<ProfitDayRow>>& cell) {
        state_.six = cell.value().valueOr({});
        scheduleRender();
      },
      true);
  scheduleRender();
}

void ProfitInsightScreen::renderBreakdown(const Strings& s) {
  const QString biz = container_->read(activeBusinessIdProvider).value().value_or(QString());
  parts_ = profitParts(s, state_.enabled, state_.now, range(), biz, state_.currency, state_.categories, state_.expenseDue,
                       state_.salaryDue);
  qint64 total = 0;
  // Sizes are added without their signs, so additions and deductions do not cancel out: gross
  // 1,000, expenses 300 and salary 200 total 1,500, and expenses are a fifth of that.
  for (const ProfitPart& p : parts_) total += std::abs(p.amount);
  QList<InsightSlice> slices;
  for (const ProfitPart& p : parts_) slices << InsightSlice{p.color, p.label, p.amount};
  donut_->setSlices(slices, formatPaisa(shownProfit(), state_.currency, false), s[Txt::netProfit]);
  // The rows are made again only when what they show changed.
  QStringList sig;
  for (const ProfitPart& p : parts_)
    sig << p.key + QString::number(p.amount) + p.label + p.sub + p.route + QString::number(sharePercent(p.amount, total));
  // The currency and the headline are added because the band shows them. A new value drawn in the
  // rows has to go into the signature too, or its change would go unseen.
  sig << state_.currency << QString::number(shownProfit());
  const QString signature = sig.join(QLatin1Char('|'));
  if (rows_->property("sig").toString() == signature) return;
  rows_->setProperty("sig", signature);
  auto* rl = static_cast<QVBoxLayout*>(rows_->layout());
  // takeAt gives up only the layout item, so the widget is deleted as well. The spacer above the
  // band has no widget, and deleting null does nothing.
  while (QLayoutItem* item = rl->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const ProfitPart& p : parts_) {
    auto* row = new InsightPartRow({QStringLiteral("profitGo_") + (p.route.isEmpty() ? p.key : p.route), p.label, p.sub, p.icon, p.color,
                                    p.amount, p.adds, sharePercent(p.amount, total), p.route},
                                   state_.currency, rows_);
    row->onTap = [this](const QString& route) { openPart(route); };
    rl->addWidget(row);
  }
  auto* band = new InsightNetBand(QStringLiteral("outlined/flag"), rows_);
  band->setObjectName(QStringLiteral("profitNetBand"));
  rl->addSpacing(8);
  rl->addWidget(band);
  band->set(s[Txt::netProfit], shownProfit(), state_.currency);
}

void ProfitInsightScreen::render() {
  if (!container_) return;
  follow();
  const Strings& s = *container_->read(stringsProvider);
  page_.bar->setTitle(s[Txt::profit]);
  explainButton_->setToolTip(s[Txt::grossVsNet]);
  filterButton_->setToolTip(s[Txt::date]);
  customizeButton_->setToolTip(s[Txt::customizeProfit]);
  showInsightRefusal(page_, state_.owner, s[Txt::noAccessToThis]);
  if (!state_.owner) return;
  // The date door carries a dot whenever the period is not this month.
  const bool dot = state_.period != u"month";
  // An unset property reads as false, the same as no dot, so the null icon test is what makes a
  // first render without a dot draw the icon.
  if (filterButton_->property("dot").toBool() != dot || filterButton_->icon().isNull()) {
    filterButton_->setProperty("dot", dot);
    QPixmap pm = IconRegistry::pixmap(QStringLiteral("round/date_range"), 22, sky().ink, devicePixelRatioF());
    if (dot) {
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(sky().brand);
      // The painter works in logical units: a pixmap 44 pixels wide at ratio 2 gives 22, and the
      // dot is centred at x 18, y 4.
      const qreal d = pm.width() / pm.devicePixelRatio();
      p.drawEllipse(QPointF(d - 4, 4), 3.5, 3.5);
    }
    filterButton_->setIcon(QIcon(pm));
  }
  const InsightRange r = range();
  // With no parts enabled there is nothing to set against gross, so the title says gross.
  hero_->setTitle(state_.enabled.isEmpty() ? s[Txt::grossProfit] : s[Txt::netProfit]);
  hero_->setLabel(state_.period == u"all" ? keyedText(s, "insAllTime", "All time") : insightRangeWord(r));
  hero_->setCurrency(state_.currency);
  hero_->setAmount(shownProfit());
  hero_->setComparison(comparison());
  breakdown_->setVisible(!state_.enabled.isEmpty());
  // Without the breakdown the bars follow the hero sooner.
  enter_->setStart(days_, state_.enabled.isEmpty() ? 0.2 : 0.3);
  enter_->setStart(months_, state_.enabled.isEmpty() ? 0.28 : 0.38);
  breakdown_->setTitle(QStringLiteral("Breakdown"));
  if (!state_.enabled.isEmpty()) renderBreakdown(s);
  else parts_.clear();

  // Day bars: the last seven days; month bars: the last six months.
  const QDate today = insightToday();
  QHash<QDate, qint64> byDay;
  // Rows of one day are summed, and a day with no row reads as 0 below, so there are seven bars in
  // any case.
  for (const ProfitDayRow& row : state_.week7) byDay[row.day] += row.grossPaisa;
  QList<MonthBar> dayBars;
  for (int i = 6; i >= 0; --i) {
    const QDate d = today.addDays(-i);
    dayBars << MonthBar{QString::number(d.day()) + QLatin1Char('/') + QString::number(d.month()), d, byDay.value(d)};
  }
  QHash<int, qint64> byMonth;
  // Year times 12 plus month differs for each month: December of year Y gives 12Y + 12 and the
  // next January 12Y + 13.
  for (const ProfitDayRow& row : state_.six) byMonth[row.day.year() * 12 + row.day.month()] += row.grossPaisa;
  QList<MonthBar> monthBars;
  const QDate thisMonth(today.year(), today.month(), 1);
  for (int i = 5; i >= 0; --i) {
    const QDate m = thisMonth.addMonths(-i);
    monthBars << MonthBar{insightMonthAbbr(m.month()), m, byMonth.value(m.year() * 12 + m.month())};
  }
  auto place = [this](InsightCard* card, QPointer<MonthBars>& bars, const QList<MonthBar>& list, bool byDayMode) {
    QStringList sig;
    for (const MonthBar& b : list) sig << b.label + QString::number(b.paisa);
    const QString signature = sig.join(QLatin1Char('|'));
    // `bars` refers to the member itself, so the first call fills it and connects it once; later
    // calls only swap the list, and only when a label or amount differs.
    if (!bars) {
      bars = new MonthBars(list, card);
      bars->setColor(money().positive);
      card->content()->addWidget(bars);
      connect(bars, &MonthBars::tapped, this, [this, byDayMode](const QDate& d) { byDayMode ? tapDay(d) : tapMonth(d); });
    } else if (card->property("sig").toString() != signature) {
      bars->setBars(list);
    }
    card->setProperty("sig", signature);
  };
  days_->setTitle(s[Txt::last7Days]);
  place(days_, dayBars_, dayBars, true);
  // place has made the bars by now. A day is selected only if the range is a single day.
  dayBars_->setSelected(r.from == r.to ? std::optional<QDate>(r.from) : std::nullopt, true);
  months_->setTitle(s[Txt::last6Months]);
  place(months_, monthBars_, monthBars, false);
  // A custom range selects a month only if it covers that month exactly: 1 to 30 April does, 1 to
  // 29 April does not. The month period is tested by itself below, so it is selected whatever day
  // its range ends on.
  const bool wholeMonth = r.from.day() == 1 && r.to.year() == r.from.year() && r.to.month() == r.from.month() &&
                          r.to.day() == r.from.daysInMonth();
  monthBars_->setSelected(state_.period == u"month" || wholeMonth ? std::optional<QDate>(QDate(r.from.year(), r.from.month(), 1))
                                                                  : std::nullopt);

  // The note appears only when the shown period has uncosted sales; {amount} in its text is filled
  // with their sum.
  const bool uncosted = state_.now.rollup && state_.now.rollup->uncostedCount > 0;
  uncosted_->setVisible(uncosted);
  if (uncosted)
    uncosted_->setText(countText(s, state_.now.rollup->uncostedCount, Txt::nSalesNotCountedOne, Txt::nSalesNotCounted)
                           .replace(QStringLiteral("{amount}"), formatPaisa(state_.now.rollup->uncostedPaisa, state_.currency)));
  const bool counting = state_.countingFrom && state_.countingFrom->from && state_.countingFrom->olderExists;
  counting_->setVisible(counting);
  // The table text is copied before replace, which edits in place. toLocalTime comes before date,
  // since 20:00 UTC is already the next day in a zone five hours ahead.
  if (counting)
    counting_->setText(QString(s[Txt::countingFromDate])
                           .replace(QStringLiteral("{date}"), state_.countingFrom->from->toLocalTime().date().toString(QStringLiteral("d MMM yyyy"))));
}

void registerProfitInsightScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ProfitInsightScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new ProfitInsightScreen(c, parent); });
}

}  // namespace qirvane
