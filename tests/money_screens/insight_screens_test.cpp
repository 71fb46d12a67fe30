// The insight screens over a small business: the owner rule, the parts chosen on the
// customize screens and read back by the profit and worth screens, the profit of a
// month with its expenses and the month before, the worth's growth line following a
// record moved between past days and one of today, and how the screens look.
#include "wallets/wallet_fixture.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>

#include "core/account/app_mode.h"
#include "core/format/money_format.h"
#include "core/theme/icons.h"
#include "core/util/clock.h"
#include "core/providers/clock_step.h"
#include "core/db/background_watch.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "features/insights/insight_customize_screens.h"
#include "features/common/home/insight_providers.h"
#include "features/insights/insight_rows.h"
#include "features/insights/insights_hub_screen.h"
#include "features/insights/profit_insight_screen.h"
#include "features/common/home/insight_widgets.h"
#include "features/insights/worth_insight_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

class InsightScreensTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    // The screens read "today" from the program's clock: pinned, so no test depends on the
    // day it runs (a mid-month Wednesday unless a test picks another day).
    pinDay(QDate(2026, 4, 15));
    Clock::setCurrent(&clock_);
    setInsightReducedMotion(true);  // end states at once: the tests read figures, not frames
    PastWorthMemo::instance().clear();
    container->read(appModeProvider).set(appmode::kShopkeeper);
    db->setCursor("expense_categories", QDateTime::fromSecsSinceEpoch(1'700'000'000));
    container->read(expenseCategoryRepoProvider).ensureSeeded("biz", "u1");
  }
  void TearDown() override {
    setInsightReducedMotion(std::nullopt);
    WalletFixture::TearDown();
    Clock::setCurrent(nullptr);
  }
  void pinDay(const QDate& day) { clock_.setNow(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch()); }
  static QDate today() { return insightToday(); }
  // The first day of the window this month is compared with: the month before, or in
  // January, January last year.
  static QDate comparedFirst(const QDate& first) { return first.month() == 1 ? first.addYears(-1) : first.addMonths(-1); }
  VirtualTime clock_;  // the program's clock only; timers stay real
  void expense(const char* key, qint64 paisa, const QDate& day) {
    bank("wx", "Cash box", 100'000'000);
    ASSERT_TRUE(container->read(expenseRepoProvider)
                    .add("u1", paisa, "biz", expCatIdFor("biz", key), QDateTime(day, QTime(12, 0)), std::nullopt,
                         QList<WalletLeg>{{"wx", paisa}}, std::nullopt, std::nullopt, std::nullopt));
  }
  template <typename S>
  std::unique_ptr<S> open(QSize size = QSize(390, 844)) {
    auto s = std::make_unique<S>(*container);
    s->resize(size);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
  // Long enough for every read of a screen under the sanitizers on a loaded machine
  // (the worth series reads a month of days); a wait ends as soon as it is done.
  template <typename S, typename F>
  bool waitFor(S* s, F done, int timeoutMs = test::kHangBoundMs) {
    return test::waitFor(
        [&] {
          QApplication::processEvents();
          s->renderNow();
          return BackgroundWatchBase::runsPending() == 0 && done();
        },
        timeoutMs);
  }
  std::optional<QString> stored(const QString& key) { return container->read(userPrefsProvider).get(key); }
};

TEST_F(InsightScreensTest, OnlyTheShopOwnerSeesFigures) {
  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  auto hub = open<InsightsHubScreen>();
  EXPECT_EQ(hub->message()->text(), "You don't have access to this");
  QLabel* lock = hub->findChild<QLabel*>(QStringLiteral("insightsHubLock"));
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->isVisibleTo(hub.get()));
  EXPECT_FALSE(lock->pixmap().isNull());
  EXPECT_FALSE(hub->worthCard()->isVisibleTo(hub.get()));
  auto profit = open<ProfitInsightScreen>();
  EXPECT_EQ(profit->message()->text(), "You don't have access to this");
  EXPECT_FALSE(profit->filterButton()->isVisibleTo(profit.get()));
  auto worth = open<WorthInsightScreen>();
  EXPECT_EQ(worth->message()->text(), "You don't have access to this");
  auto customize = open<ProfitCustomizeScreen>();
  customize->toggle("bonus", false);
  EXPECT_FALSE(stored(profitComponentsPrefKey("biz")));  // nothing written
  // Every provider answers its empty value at once, without reading.
  const InsightRange r(today(), "worth", today());
  EXPECT_EQ(container->read(worthMoneyProvider(r)).value().value(), WorthMoney{});
  EXPECT_TRUE(container->read(worthSeriesProvider(QStringLiteral("7d"))).value().value().isEmpty());
  EXPECT_TRUE(container->read(worthTodayMatchesCachesProvider));

  // Back in shopkeeper mode the same screen shows its figures.
  container->read(appModeProvider).set(appmode::kShopkeeper);
  ASSERT_TRUE(waitFor(hub.get(), [&] { return hub->worthCard()->isVisibleTo(hub.get()); }));
  EXPECT_FALSE(hub->message()->isVisibleTo(hub.get()));
  EXPECT_FALSE(lock->isVisibleTo(hub.get()));
}

TEST_F(InsightScreensTest, CustomizeWritesThePartsTheProfitScreenReads) {
  auto c = open<ProfitCustomizeScreen>();
  ASSERT_TRUE(waitFor(c.get(), [&] { return c->switchOf("discount") && c->switchOf("discount")->isChecked(); }));
  // Nothing stored: all eight on; switching "discount" off stores the other seven in order.
  for (const QString& k : profitPartKeys()) EXPECT_TRUE(c->switchOf(k)->isChecked()) << k.toStdString();
  c->switchOf("discount")->click();
  EXPECT_EQ(stored("insights_profit_parts2:biz"),
            "[\"bonus\",\"expenses\",\"salary\",\"personal\",\"loss\",\"ratefix\",\"loanoff\"]");
  auto profit = open<ProfitInsightScreen>();
  ASSERT_TRUE(waitFor(profit.get(), [&] { return profit->state().enabled.size() == 7; }));
  EXPECT_EQ(profit->hero()->title(), "Net profit");
  EXPECT_TRUE(profit->breakdown()->isVisibleTo(profit.get()));
  EXPECT_EQ(std::pair(profit->dayBarsStart(), profit->monthBarsStart()), std::pair(0.3, 0.38));
  for (const QString& k : profitPartKeys())
    if (c->shown().contains(k)) c->toggle(k, false);
  EXPECT_EQ(stored("insights_profit_parts2:biz"), "[]");
  ASSERT_TRUE(waitFor(profit.get(), [&] { return profit->state().enabled.isEmpty() && profit->hero()->title() == "Gross profit"; }));
  EXPECT_FALSE(profit->breakdown()->isVisibleTo(profit.get()));
  // Without the breakdown the bars come in sooner after the hero.
  EXPECT_EQ(std::pair(profit->dayBarsStart(), profit->monthBarsStart()), std::pair(0.2, 0.28));

  // Worth: turning the investors off keeps the other eight; the bare key serves a business without its own.
  auto w = open<WorthCustomizeScreen>();
  ASSERT_TRUE(waitFor(w.get(), [&] { return w->switchOf("cash") != nullptr; }));
  EXPECT_EQ(w->shown().size(), 9);
  w->toggle("investor", false);
  settle();
  EXPECT_EQ(stored("insights_worth_parts:biz"),
            "[\"cash\",\"custlena\",\"suppliers\",\"loans\",\"stock\",\"staffadv\",\"custdena\",\"salarydue\"]");
  container->read(userPrefsProvider).set("insights_worth_parts", "[\"cash\"]");
  container->read(userPrefsProvider).set("insights_worth_parts:biz", std::nullopt);
  auto worth = open<WorthInsightScreen>();
  ASSERT_TRUE(waitFor(worth.get(), [&] { return worth->state().enabled == QSet<QString>{"cash"}; }));
  ASSERT_EQ(worth->parts().size(), 1);
  EXPECT_EQ(worth->parts()[0].label, "Cash & Bank");
}

// On a mid-month day and on 1 January, whose month is compared with January last year.
class InsightProfitOnADayTest : public InsightScreensTest, public ::testing::WithParamInterface<QDate> {};

TEST_P(InsightProfitOnADayTest, ProfitOfAMonthWithItsExpensesAndTheMonthBefore) {
  pinDay(GetParam());
  const QDate first(today().year(), today().month(), 1);
  expense("rent", 11'200, first);
  expense("rent", 10'000, comparedFirst(first));
  expense("salary", 5'000, first);  // its own part, never counted as a plain expense
  container->read(userPrefsProvider).set(profitComponentsPrefKey("biz"), "[\"expenses\"]");
  auto p = open<ProfitInsightScreen>(QSize(1280, 800));
  ASSERT_TRUE(waitFor(p.get(), [&] { return p->shownProfit() == -11'200 && p->comparison().has_value(); }));
  EXPECT_TRUE(p->hero()->lossStyle());
  EXPECT_EQ(p->hero()->title(), "Net profit");
  // -11,200 against -10,000: down by 12 %.
  EXPECT_EQ(p->comparison()->percent, -12);
  ASSERT_EQ(p->parts().size(), 2);
  EXPECT_EQ(p->parts()[0].key, "gross");
  EXPECT_TRUE(p->parts()[0].route.startsWith("/insights/products?from="));
  EXPECT_EQ(p->parts()[1].amount, 11'200);
  EXPECT_FALSE(p->parts()[1].adds);
  EXPECT_TRUE(p->parts()[1].route.contains("&cat=" + expCatIdFor("biz", "rent")));
  EXPECT_FALSE(p->parts()[1].route.contains(expCatIdFor("biz", "salary")));
  // A day bar picks that single day; today's picks "today"; the date door then has its dot.
  p->tapDay(today().addDays(-1));
  EXPECT_EQ(p->state().period, "custom");
  EXPECT_EQ(p->range().from, today().addDays(-1));
  p->tapDay(today());
  EXPECT_EQ(p->state().period, "today");
  p->tapMonth(first);
  EXPECT_EQ(p->state().period, "month");
  // "All time" has no comparison.
  p->pickDates(std::nullopt, std::nullopt);
  ASSERT_TRUE(waitFor(p.get(), [&] { return p->state().period == "all" && p->state().now.rollup.has_value(); }));
  EXPECT_FALSE(p->comparison());
}

INSTANTIATE_TEST_SUITE_P(Days, InsightProfitOnADayTest, ::testing::Values(QDate(2026, 4, 15), QDate(2027, 1, 1)),
                         [](const ::testing::TestParamInfo<QDate>& info) {
                           return info.param.toString(u"MMMd").toStdString();
                         });

TEST_F(InsightScreensTest, TheGrowthLineFollowsARecordMovedBetweenPastDays) {
  // One wallet, 1,000 rupees put in ten days ago: every day of the last week holds it.
  bank("wa", "Alfalah");
  const QString tx = repo().addManual("u1", 100'000, "biz", "in", std::nullopt, QDateTime(today().addDays(-10), QTime(10, 0)), "wa");
  container->read(userPrefsProvider).set(worthComponentsPrefKey("biz"), "[\"cash\"]");
  auto w = open<WorthInsightScreen>();
  w->setPeriod("7d");
  w->renderNow();
  // Until the new period's series comes, its room holds the turning ring, not an empty chart.
  EXPECT_EQ(w->growthLoading()->isVisibleTo(w.get()), !w->state().series.has_value());
  EXPECT_EQ(w->chart()->isVisibleTo(w.get()), w->state().series.has_value());
  auto series = [&] {
    QList<qint64> v;
    for (const WorthPoint& p : w->state().series.value_or(QList<WorthPoint>{})) v << p.paisa;
    return v;
  };
  ASSERT_TRUE(waitFor(w.get(), [&] { return series() == QList<qint64>(7, 100'000); }));
  EXPECT_FALSE(w->growthLoading()->isVisibleTo(w.get()));
  EXPECT_TRUE(w->chart()->isVisibleTo(w.get()));
  // The chip of the shown period is the one that cannot be tapped; each keeps a 48-high target.
  for (const QString& period : {QStringLiteral("7d"), QStringLiteral("30d"), QStringLiteral("6m"), QStringLiteral("1y")}) {
    auto* chip = w->findChild<QPushButton*>(QStringLiteral("worthPeriod_") + period);
    ASSERT_TRUE(chip) << period.toStdString();
    EXPECT_EQ(chip->isEnabled(), period != u"7d") << period.toStdString();
    EXPECT_GE(chip->height(), 48);
    // Its word on one line, made smaller where the narrow row asks.
    EXPECT_LE(QFontMetricsF(chip->font()).horizontalAdvance(chip->text()), chip->width() - 12) << period.toStdString();
  }
  EXPECT_EQ(w->total(), 100'000);
  const auto [sentence, percent] = w->growthSummary(stringsFor(AppLanguage::en));
  EXPECT_EQ(sentence, "No change in 7 days");
  EXPECT_EQ(percent, "0%");
  // The band: the flat mark, the sentence, and the percent set apart from it.
  EXPECT_EQ(w->growthSentence()->text(), sentence);
  EXPECT_EQ(w->growthPercent()->text(), "0%");
  EXPECT_EQ(w->growthTrendMark()->property("mark").toString(), "round/trending_flat");
  // Moved to two days ago: today's figures, the parts and the record counts stay the
  // same, yet the four days before that held nothing. The line must show it.
  ASSERT_TRUE(repo().updateTransaction("u1", 100'000, "in", std::nullopt, QDateTime(today().addDays(-2), QTime(10, 0)), tx));
  const QList<qint64> want{0, 0, 0, 0, 100'000, 100'000, 100'000};
  ASSERT_TRUE(waitFor(w.get(), [&] { return series() == want; })) << series().size();
  // Grown from nothing: the rising mark, and no percent over an earlier 0.
  EXPECT_EQ(w->growthTrendMark()->property("mark").toString(), "round/trending_up");
  EXPECT_FALSE(w->growthPercent()->isVisibleTo(w.get()));
  EXPECT_TRUE(w->growthSentence()->text().startsWith(QStringLiteral("Grew "))) << w->growthSentence()->text().toStdString();
  EXPECT_EQ(w->comparison()->caption.section(QStringLiteral(" \u00B7 "), 1), formatPaisa(0, u"PKR"));
  EXPECT_FALSE(w->comparison()->percent);  // the earlier worth is 0
  // A past day: its own figures, no comparison, the back pill and the old-day note.
  w->chooseDay(today().addDays(-5));
  ASSERT_TRUE(waitFor(w.get(), [&] { return w->total() == 0; }));
  EXPECT_FALSE(w->comparison());
  EXPECT_TRUE(w->backToToday()->isVisibleTo(w.get()));
  w->chooseDay(today());
  EXPECT_TRUE(w->isToday());
  // A record of today alone: the past days stay as they were, today's point follows the
  // day's own worth.
  repo().addManual("u1", 5'000, "biz", "in", std::nullopt, QDateTime(today(), QTime(0, 5)), "wa");
  const QList<qint64> later{0, 0, 0, 0, 100'000, 100'000, 105'000};
  ASSERT_TRUE(waitFor(w.get(), [&] { return series() == later && w->total() == 105'000; })) << series().size();
}

// New figures of the same days move the line there over a short glide, ending on the
// figures themselves; a series of another length is drawn at once.
TEST_F(InsightScreensTest, TheGrowthLineMovesToNewFigures) {
  setInsightReducedMotion(false);
  WorthChart chart;
  chart.resize(320, 172);
  auto points = [&](std::initializer_list<qint64> values) {
    QList<WorthPoint> out;
    int i = 0;
    for (const qint64 v : values) out << WorthPoint{today().addDays(i++ - int(values.size()) + 1), v};
    return out;
  };
  chart.setSeries(points({0, 0, 0}), false, "PKR");
  EXPECT_FALSE(chart.moving());  // the first figures are drawn where they are
  chart.setSeries(points({0, 60'000, 120'000}), false, "PKR");
  ASSERT_TRUE(chart.moving());
  const QList<WorthPoint> start = chart.shownPoints();
  EXPECT_LT(start[2].paisa, 120'000);
  chart.setSeries(points({0, 60'000, 120'000}), false, "PKR");  // the same figures again do not restart it
  ASSERT_TRUE(test::waitFor([&] { return !chart.moving(); }, 5000));
  QList<qint64> shown;
  for (const WorthPoint& p : chart.shownPoints()) shown << p.paisa;
  EXPECT_EQ(shown, (QList<qint64>{0, 60'000, 120'000}));
  chart.setSeries(points({5, 6, 7, 8}), false, "PKR");
  EXPECT_FALSE(chart.moving());
}

TEST_F(InsightScreensTest, HubFiguresAndRows) {
  expense("rent", 4'000, today());
  auto hub = open<InsightsHubScreen>(QSize(1280, 800));
  ASSERT_TRUE(waitFor(hub.get(), [&] { return hub->state().expensesPaid == 4'000 && hub->state().sales.has_value(); }));
  EXPECT_EQ(hub->expenseRow()->amountView()->amount(), 4'000);
  EXPECT_FALSE(hub->soonRow()->live());
  EXPECT_EQ(hub->soonRow()->badge(), "Soon");
  EXPECT_FALSE(hub->soonRow()->amountView()->isVisible());
  // A new currency of the same business shows on the open hub.
  ASSERT_FALSE(hub->expenseRow()->amountView()->text().contains(QStringLiteral("AED")));
  db->connection().run(QStringLiteral("INSERT OR IGNORE INTO businesses (id, owner_id, name, currency, created_at, updated_at) "
                                      "VALUES ('biz', 'u1', 'Shop', 'PKR', 0, 0)"));
  db->connection().run(QStringLiteral("UPDATE businesses SET currency = 'AED', updated_at = updated_at + 1 WHERE id = 'biz'"));
  db->announce({QStringLiteral("businesses")});
  ASSERT_TRUE(waitFor(hub.get(), [&] { return hub->state().currency == QStringLiteral("AED"); }));
  hub->renderNow();
  EXPECT_TRUE(hub->expenseRow()->amountView()->text().contains(QStringLiteral("AED"))) << hub->expenseRow()->amountView()->text().toStdString();
}

// Screens left open follow what no figure of theirs announces: past midnight the hub
// and the profit screen take the new month's window and the worth's growth line ends on
// the new day,
// and a currency changed on the shop's row shows on each of them.
TEST_F(InsightScreensTest, OpenScreensFollowANewDayAndTheShopsCurrency) {
  clock_.setNow(QDateTime(QDate(2026, 4, 30), QTime(23, 30)).toMSecsSinceEpoch());
  container->read(clockStepProvider).check();
  expense("rent", 4'000, today());  // also opens the cash box the rent is paid from
  db->connection().run(QStringLiteral("INSERT OR IGNORE INTO businesses (id, owner_id, name, currency, created_at, updated_at) "
                                      "VALUES ('biz', 'u1', 'Shop', 'PKR', 0, 0)"));
  db->announce({QStringLiteral("businesses")});
  auto hub = open<InsightsHubScreen>();
  auto profit = open<ProfitInsightScreen>();
  auto worth = open<WorthInsightScreen>();
  ASSERT_TRUE(waitFor(hub.get(), [&] { return hub->state().expensesPaid == 4'000; }));
  ASSERT_TRUE(waitFor(profit.get(), [&] { return profit->shownProfit() == -4'000; }));
  const auto lastPointDay = [&] { return worth->state().series && !worth->state().series->isEmpty() ? worth->state().series->last().day : QDate(); };
  ASSERT_TRUE(waitFor(worth.get(), [&] { return lastPointDay() == QDate(2026, 4, 30); }));
  // Nothing is rendered by hand from here: the screens have to follow on their own.
  const auto follows = [&](auto done) {
    return test::waitFor([&] {
      settle();
      return BackgroundWatchBase::runsPending() == 0 && done();
    }, 30000);
  };
  clock_.setNow(QDateTime(QDate(2026, 5, 1), QTime(0, 5)).toMSecsSinceEpoch());
  container->read(clockStepProvider).check();
  EXPECT_TRUE(follows([&] { return hub->state().expensesPaid == 0; })) << hub->state().expensesPaid.value_or(-1);
  EXPECT_TRUE(follows([&] { return profit->shownProfit() == 0; })) << profit->shownProfit();
  EXPECT_TRUE(follows([&] { return lastPointDay() == QDate(2026, 5, 1); })) << lastPointDay().toString().toStdString();
  db->connection().run(QStringLiteral("UPDATE businesses SET currency = 'AED', updated_at = updated_at + 1 WHERE id = 'biz'"));
  db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(follows([&] {
    return hub->state().currency == "AED" && profit->state().currency == "AED" && worth->state().currency == "AED";
  }));
}

// A worth row gives its label and its sub-line up to two lines each, shrinking a text
// before it would be cut, and takes the height they need; the rows of a wide window
// keep one line each at full size.
TEST(WorthPartRows, LabelsTakeTwoLinesShrinkingAndTheRowGrows) {
  struct Case {
    const char* label;
    const char* sub;
    int width;
    int labelLines, subLines;
    bool labelShrunk;
    bool tallerThanWide;  // than the same row in a wide window
  };
  const Case cases[] = {
      {"Stock value", "Counted on buy rate", 1000, 1, 1, false, false},
      {"Stock value", "Extra money customers gave \u2014 you give it back", 320, 1, 2, false, true},
      // two shrunk lines still fit beside the icon tile
      {"Chaudhry Nadeem Traders and Sons Wholesale Cloth Merchants", "", 320, 2, 0, true, false},
  };
  for (const Case& c : cases) {
    WorthPart part{QStringLiteral("stock"), QString::fromUtf8(c.label), QStringLiteral("outlined/inventory_2"),
                   QColor(0xF59E0B), 1'200'000, true, QString::fromUtf8(c.sub), QStringLiteral("/products")};
    WorthPartRow row(part, 40, QStringLiteral("PKR"));
    const WorthPartRow::Fit label = row.labelFit(c.width), sub = row.subFit(c.width);
    EXPECT_EQ(label.lines, c.labelLines) << c.label << " at " << c.width;
    EXPECT_EQ(sub.lines, c.subLines) << c.sub << " at " << c.width;
    EXPECT_EQ(label.size < 13.5, c.labelShrunk) << c.label << " " << label.size;
    EXPECT_GE(label.size, 13.5 * 0.62);
    EXPECT_EQ(row.heightForWidth(c.width) > row.heightForWidth(1000), c.tallerThanWide) << c.label;
  }
}

// The closing band's label takes up to two lines beside the amount in a narrow window,
// in each language's words: a short one keeps one line, a long one wraps onto a second
// inside the band instead of being cut off at its first line.
TEST(InsightBands, TheClosingLabelTakesUpToTwoLines) {
  const auto labelRows = [](const QString& label) {
    QWidget host;
    auto* band = new InsightNetBand(QStringLiteral("outlined/flag"), &host);
    band->resize(320, 46);
    band->set(label, 1'234'567'00, QStringLiteral("PKR"));
    QImage image(band->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    band->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QColor ink = money().positive;
    const int right = band->findChild<AnimatedAmount*>()->geometry().left();
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 38; x < right; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 90) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    return bottom < 0 ? 0 : bottom - top + 1;
  };
  const int one = labelRows(QStringLiteral("Total worth"));
  ASSERT_GT(one, 0);
  const struct {
    const char* label;
    bool twoLines;
  } cases[] = {
      {"Total worth", false},
      {"Total business worth after every khata, stock item and loan is counted", true},
      {"Karobar ki kul maaliyat har khata, maal aur qarz gin kar", true},
      {"Business ki kul value har khata, stock aur loan gin ke", true},
  };
  for (const auto& c : cases) {
    const int rows = labelRows(QString::fromUtf8(c.label));
    EXPECT_EQ(rows > one * 3 / 2, c.twoLines) << c.label << ": " << rows << " rows against " << one;
    EXPECT_LE(rows, 46) << c.label;
  }
}

// The investor band gives its two texts two lines each where they need them: in a
// narrow window it grows rather than cutting its words.
TEST_F(InsightScreensTest, TheInvestorBandGivesItsTextsTwoLines) {
  container->read(worthOutsideHooksProvider).investorCapital = [](Ref&, const QDate&, const QDate&) -> std::optional<qint64> {
    return 500'000'000;
  };
  Language scope(*container, AppLanguage::ur);
  auto worth = open<WorthInsightScreen>(QSize(1280, 800));
  ASSERT_TRUE(waitFor(worth.get(), [&] { return worth->investorBand()->isVisibleTo(worth.get()); }));
  settle();
  const int wide = worth->investorBand()->height();
  worth->resize(360, 800);
  settle();
  worth->renderNow();
  settle();
  EXPECT_GT(worth->investorBand()->height(), wide);
}

// The worth parts wear one mark each, the same on the breakdown and on the customize
// rows, every one of them bundled; the investors, only shown, sit in the accent.
TEST(WorthRows, EachPartHasItsOwnBundledMark) {
  const Strings& en = stringsFor(AppLanguage::en);
  const struct {
    const char* key;
    const char* icon;
  } cases[] = {{"cash", "outlined/account_balance_wallet"}, {"custlena", "outlined/groups"},
               {"suppliers", "outlined/local_shipping"},     {"loans", "outlined/volunteer_activism"},
               {"stock", "outlined/inventory_2"},            {"staffadv", "outlined/badge"},
               {"custdena", "outlined/assignment_return"},   {"salarydue", "outlined/payments"},
               {"investor", "outlined/savings"}};
  const QSet<QString> all(worthPartKeys().cbegin(), worthPartKeys().cend());
  const QList<WorthPart> parts = buildWorthParts(WorthComponents{}, true, all, en);
  const QList<PartsRow> rows = worthCustomizeRows(en, worthPartKeys());
  ASSERT_EQ(rows.size(), 9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const QString key = QString::fromLatin1(c.key);
    EXPECT_TRUE(IconRegistry::has(QString::fromLatin1(c.icon)));
    for (const PartsRow& r : rows) {
      if (r.key == key) {
        EXPECT_EQ(r.icon, c.icon);
      }
    }
    for (const WorthPart& p : parts) {
      if (p.key == key) {
        EXPECT_EQ(p.icon, c.icon);
      }
    }
  }
  EXPECT_EQ(parts.size(), 8);  // the investors never enter the breakdown
}

TEST(InsightControls, HeroSheenReplaysOnlyForANewAmount) {
  setInsightReducedMotion(true);
  InsightHeroCard card;
  card.resize(360, 200);
  card.setAmount(100);
  card.show();
  QApplication::processEvents();
  const int runs = card.sheenRuns();
  card.setAmount(100);
  EXPECT_EQ(card.sheenRuns(), runs);
  card.setAmount(-1);
  EXPECT_EQ(card.sheenRuns(), runs + 1);
  EXPECT_TRUE(card.lossStyle());
  card.setAmount(0);
  EXPECT_FALSE(card.lossStyle());
  // A trend that draws nothing still leaves its gap: 12 instead of the 18 at the bottom.
  const int without = card.heightForWidth(360);
  card.setSparkline({0, 0, 0}, Qt::white);
  EXPECT_EQ(card.heightForWidth(360), without - 18 + 12);
  card.setSparkline({1, 5}, Qt::white);
  EXPECT_EQ(card.heightForWidth(360), without - 18 + 12 + 42);
  // An empty trend that kept its storage, then one that never had any: no trend either
  // way, and the two compare without touching a null buffer.
  QList<qint64> emptied{1, 2};
  emptied.clear();
  card.setSparkline(emptied, Qt::white);
  card.setSparkline({}, Qt::white);
  EXPECT_EQ(card.heightForWidth(360), without);
  setInsightReducedMotion(std::nullopt);
}

TEST_F(InsightScreensTest, Looks) {
  const QDate first(today().year(), today().month(), 1);
  expense("rent", 12'500'00, first);
  expense("rent", 9'000'00, first.addMonths(-1));
  bank("wa", "Alfalah", 250'000'00);
  repo().addManual("u1", 40'000'00, "biz", "in", std::nullopt, QDateTime(today().addDays(-12), QTime(10, 0)), "wa");
  auto hub = open<InsightsHubScreen>();
  auto profit = open<ProfitInsightScreen>();
  auto worth = open<WorthInsightScreen>();
  auto parts = open<ProfitCustomizeScreen>();
  ASSERT_TRUE(waitFor(worth.get(), [&] { return worth->state().series.has_value(); }));
  ASSERT_TRUE(waitFor(profit.get(), [&] { return profit->comparison().has_value(); }));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      Language scope(*container, lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        const QString suffix = QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width());
        for (const auto& [name, screen] : std::initializer_list<std::pair<const char*, Screen*>>{
                 {"insights_hub", hub.get()},
                 {"insights_profit", profit.get()},
                 {"insights_worth", worth.get()},
                 {"insights_profit_parts", parts.get()}}) {
          screen->resize(size);
          settle();
          screen->scheduleRender();
          screen->renderNow();
          settle();
          EXPECT_GT(QFileInfo(test::savePng(screen, QString::fromLatin1(name) + suffix)).size(), 0);
          if (QScrollArea* area = screen->findChild<QScrollArea*>()) {
            QScrollBar* bar = area->verticalScrollBar();
            if (bar->maximum() > 0) {
              bar->setValue(bar->maximum());
              settle();
              EXPECT_GT(QFileInfo(test::savePng(screen, QString::fromLatin1(name) + "_lower" + suffix)).size(), 0);
              bar->setValue(0);
            }
          }
        }
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
