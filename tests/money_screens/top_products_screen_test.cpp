// The top products screen over a small shop: the owner rule, the headline against the
// month before, the highlight cards, the ranked list with a free-text line, the bars
// that pick a window, a filter from the filter page, the empty window, the route's
// filter, and how the screen and its filter page look.
#include "wallets/wallet_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "core/account/app_mode.h"
#include "core/db/background_watch.h"
#include "core/db/schema/registry.h"
#include "core/format/money_format.h"
#include "core/nav/route_table.h"
#include "core/util/clock.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/home/home_charts.h"
#include "features/common/home/insight_providers.h"
#include "features/insights/top_products_cards.h"
#include "features/insights/top_products_filter_page.h"
#include "features/insights/top_products_logic.h"
#include "features/insights/top_products_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

class TopProductsTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    // The screen reads "today" from the program's clock: pinned, so no test depends on the
    // day it runs (a mid-month Wednesday unless a test picks another day).
    pinDay(QDate(2026, 4, 15));
    Clock::setCurrent(&clock_);
    setInsightReducedMotion(true);
    container->read(appModeProvider).set(appmode::kShopkeeper);
    row("counter_sales", {{"id", "cs"}, {"business_id", "biz"}, {"kind", "sale"}});
  }
  void TearDown() override {
    setInsightReducedMotion(std::nullopt);
    WalletFixture::TearDown();
    Clock::setCurrent(nullptr);
  }
  void pinDay(const QDate& day) { clock_.setNow(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch()); }
  static QDate today() { return insightToday(); }
  // The day this month's window is compared with: the same day of the month before, or in
  // January of January last year.
  static QDate comparedDay(const QDate& d) { return d.month() == 1 ? d.addYears(-1) : d.addMonths(-1); }
  // One row; the required columns it does not name get "x" or 0.
  void row(const char* table, std::initializer_list<std::pair<const char*, QVariant>> cols) {
    const auto* t = schema::findTable(table);
    ASSERT_NE(t, nullptr);
    QStringList names, marks;
    QList<QVariant> values;
    for (const auto& [n, v] : cols) {
      names << QLatin1Char('"') + QString::fromLatin1(n) + QLatin1Char('"');
      marks << "?";
      values << v;
    }
    for (const auto& col : t->columns) {
      bool given = false;
      for (const auto& [n, v] : cols) given = given || std::string_view(n) == col.sqlName;
      if (given || !(col.requiredOnInsert() || col.primaryKey) || col.autoIncrement) continue;
      names << QLatin1Char('"') + QString::fromLatin1(col.sqlName) + QLatin1Char('"');
      marks << "?";
      values << (col.kind == schema::Kind::Text ? QVariant(QStringLiteral("x")) : QVariant(qint64(0)));
    }
    auto st = db->connection().prepareUncached(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                                   .arg(QString::fromLatin1(table), names.join(','), marks.join(',')));
    for (int i = 0; i < values.size(); ++i) st.bind(i + 1, values[i]);
    st.run();
  }
  void product(const char* id, const char* name, const char* unit = "piece") {
    row("products", {{"id", id}, {"business_id", "biz"}, {"name", name}, {"unit", unit}});
  }
  void sale(const QString& id, const QDate& day, qint64 amount, std::optional<qint64> cost, const char* product, const char* name,
            double qty) {
    row("sale_items", {{"id", id}, {"business_id", "biz"}, {"counter_sale_id", "cs"},
                       {"sale_date", QDateTime(day, QTime(12, 0)).toSecsSinceEpoch()}, {"amount_paisa", amount},
                       {"unit_cost_paisa", cost ? QVariant(*cost) : QVariant()}, {"cost_value_paisa", cost ? QVariant(*cost) : QVariant()},
                       {"product_id", product ? QVariant(QString::fromLatin1(product)) : QVariant()}, {"name", name}, {"qty", qty}});
  }
  // Rice 50,000 (profit 20,000), Tea 30,000 (profit 6,000), Sugar 15,000 at a loss of
  // 1,000, a free-text "Bag" of 5,000 without a rate, all today; 40,000 on the day this
  // month is compared with.
  void shop() {
    product("rice", "Rice", "kg");
    product("tea", "Tea");
    product("sugar", "Sugar", "kg");
    const QDate d = today();
    sale("s1", d, 50'000, 30'000, "rice", "Rice", 2.5);
    sale("s2", d, 30'000, 24'000, "tea", "Tea", 10);
    sale("s3", d, 15'000, 16'000, "sugar", "Sugar", 3);
    sale("s4", d, 5'000, std::nullopt, nullptr, "Bag", 1);
    sale("s5", comparedDay(d), 40'000, 30'000, "rice", "Rice", 2);
  }
  std::unique_ptr<TopProductsScreen> open(std::optional<TopSalesFilter> f = std::nullopt, QSize size = QSize(390, 844)) {
    auto s = std::make_unique<TopProductsScreen>(*container, f);
    s->resize(size);
    s->show();
    settle();
    s->renderNow();
    return s;
  }
  template <typename F>
  bool waitFor(TopProductsScreen* s, F done) {
    return test::waitFor([&] {
      QApplication::processEvents();
      s->renderNow();
      return BackgroundWatchBase::runsPending() == 0 && done();
    });
  }
  static bool loaded(TopProductsScreen* s) { return s->state().now.has_value() && s->state().prev.has_value(); }
  VirtualTime clock_;  // the program's clock only; timers stay real
};

TEST_F(TopProductsTest, OnlyTheShopOwnerSeesFigures) {
  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  auto s = open();
  EXPECT_EQ(s->message()->text(), "You don't have access to this");
  EXPECT_FALSE(s->filterButton()->isVisibleTo(s.get()));
  EXPECT_FALSE(s->hero()->isVisibleTo(s.get()));
}

// On a mid-month day and on 1 January, whose window is compared with January last year.
class TopProductsOnADayTest : public TopProductsTest, public ::testing::WithParamInterface<QDate> {};

TEST_P(TopProductsOnADayTest, FiguresCardsAndList) {
  pinDay(GetParam());
  shop();
  auto s = open(std::nullopt, QSize(1280, 800));
  ASSERT_TRUE(waitFor(s.get(), [&] { return loaded(s.get()) && s->state().rows.size() == 4 && !s->state().leaders.isEmpty(); }));
  // Sales value, against 40,000 in the window compared (first days against first days,
  // today in both).
  EXPECT_EQ(s->hero()->amount(), 100'000);
  ASSERT_TRUE(s->growth());
  EXPECT_EQ(s->growth()->percent, 150);
  EXPECT_TRUE(s->growth()->caption.endsWith(formatPaisa(40'000, u"PKR")));
  EXPECT_FALSE(s->funnelBand()->isVisibleTo(s.get()));
  EXPECT_FALSE(s->filterDot());
  EXPECT_FALSE(s->emptyCard()->isVisibleTo(s.get()));
  // Profit leaders by profit, each against all costed profit (25,000): the uncosted bag
  // adds nothing, the sugar sold at a loss takes a part below zero.
  ASSERT_TRUE(s->earnerCard()->isVisibleTo(s.get()));
  EXPECT_EQ(s->earnerCard()->shares(), (QList<int>{80, 24, 0, -4}));
  // The podium: second, first, third.
  EXPECT_EQ(s->podium()->columnOrder(), (QList<int>{1, 0, 2}));
  // The share of sales: four rows add up to the total, so no "Others".
  ASSERT_TRUE(s->shareCard()->isVisibleTo(s.get()));
  EXPECT_EQ(s->legend()->chipTexts(), (QStringList{"Rice 50%", "Tea 30%", "Sugar 15%", "Bag 5%"}));
  // The ranked list: the free-text line ranks like a product and opens nothing.
  ASSERT_EQ(s->rankList()->count(), 4);
  EXPECT_EQ(s->rankList()->subLine(0), "2.5 kg \u00B7 Profit earned " + formatPaisa(20'000, u"PKR"));
  EXPECT_DOUBLE_EQ(s->rankList()->fill(1), 0.6);
  EXPECT_EQ(s->rankList()->productAt(QPoint(10, 3 * TopRankList::kRowHeight + 5)), std::nullopt);
  EXPECT_EQ(s->rankList()->productAt(QPoint(10, 5)), "rice");
  ASSERT_TRUE(s->uncostedNote()->isVisibleTo(s.get()));
  EXPECT_TRUE(s->uncostedNote()->text().startsWith("1 sale lines had no buying rate"));
}

INSTANTIATE_TEST_SUITE_P(Days, TopProductsOnADayTest, ::testing::Values(QDate(2026, 4, 15), QDate(2027, 1, 1)),
                         [](const ::testing::TestParamInfo<QDate>& info) {
                           return info.param.toString(u"MMMd").toStdString();
                         });

TEST_F(TopProductsTest, BarsAndFiltersChangeTheWindowAndTheMeasure) {
  shop();
  auto s = open();
  ASSERT_TRUE(waitFor(s.get(), [&] { return loaded(s.get()) && s->state().rows.size() == 4; }));
  // Tapping today's bar picks "today": the dot shows, the band does not.
  s->tapDay(today());
  EXPECT_EQ(s->filter().period, "today");
  ASSERT_TRUE(waitFor(s.get(), [&] { return loaded(s.get()); }));
  EXPECT_TRUE(s->filterDot());
  EXPECT_FALSE(s->funnelBand()->isVisibleTo(s.get()));
  // A month before: a custom whole-month window.
  const QDate before = QDate(today().year(), today().month(), 1).addMonths(-1);
  s->tapMonth(before);
  ASSERT_TRUE(waitFor(s.get(), [&] { return loaded(s.get()) && s->state().rows.size() == 1; }));
  EXPECT_EQ(s->range().from, before);
  EXPECT_EQ(s->range().to, before.addMonths(1).addDays(-1));
  EXPECT_EQ(topSelectedMonth(s->filter().period, s->range()), before);
  // By quantity, ten at most: the band names both; the leaders come from their own read.
  s->setFilter(TopSalesFilter{}.copyWith({.rank = TopRank::qty, .limit = 10}));
  ASSERT_TRUE(waitFor(s.get(), [&] { return loaded(s.get()) && s->state().rows.size() == 4 && s->state().leaders.size() == 4; }));
  EXPECT_EQ(s->funnelParts(), (QStringList{"Quantity sold", "Top 10"}));
  EXPECT_TRUE(s->funnelBand()->isVisibleTo(s.get()));
  EXPECT_EQ(s->state().rows.first().name, "Tea");  // 10 pieces
  EXPECT_EQ(s->profitLeaders().first().name, "Rice");
  EXPECT_EQ(s->legend()->chipTexts().first(), "Tea 61%");  // 10 of 16.5
}

TEST_F(TopProductsTest, NoSalesShowsTheEmptyCard) {
  auto s = open();
  ASSERT_TRUE(waitFor(s.get(), [&] { return loaded(s.get()); }));
  EXPECT_EQ(s->hero()->amount(), 0);
  EXPECT_TRUE(s->emptyCard()->isVisibleTo(s.get()));
  EXPECT_EQ(s->emptyCard()->title(), "No sales in these days");
  for (QWidget* w : {static_cast<QWidget*>(s->earnerCard()), static_cast<QWidget*>(s->podiumCard()),
                     static_cast<QWidget*>(s->shareCard()), static_cast<QWidget*>(s->allCard())})
    EXPECT_FALSE(w->isVisibleTo(s.get())) << w->objectName().toStdString();
  EXPECT_FALSE(s->growth()->percent);  // nothing the month before either
}

TEST_F(TopProductsTest, TheRouteGivesACustomWindowOnlyWithBothDays) {
  auto both = resolveLocation("/insights/products?from=2024-03-01&to=2024-03-09&rank=qty");
  ASSERT_TRUE(both);
  const auto f = topFilterFromRoute(both->args.raw("filter"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->period, "custom");
  EXPECT_EQ(f->rank, TopRank::qty);
  EXPECT_EQ(f->customFrom, QDate(2024, 3, 1));
  EXPECT_EQ(f->customTo, QDate(2024, 3, 9));
  auto half = resolveLocation("/insights/products?from=2024-03-01&rank=profit");
  ASSERT_TRUE(half);
  EXPECT_FALSE(topFilterFromRoute(half->args.raw("filter")));
}

// The list length's words in each language: "All" for 500 reads as this page's own "All".
TEST(TopProductsWords, TheLimitWordInEachLanguage) {
  struct Case {
    AppLanguage lang;
    int limit;
    const char* word;
  };
  const Case cases[] = {{AppLanguage::en, 500, "All"}, {AppLanguage::ur, 500, "Sab"}, {AppLanguage::hi, 500, "Sabhi"},
                        {AppLanguage::hi, 1000, "Sabhi"}, {AppLanguage::en, 10, "Top 10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(topLimitWord(stringsFor(c.lang), c.limit), QString::fromUtf8(c.word));
  }
}

TEST_F(TopProductsTest, FilterPageEditsAWorkingCopy) {
  TopProductsFilterBody page(*container, TopSalesFilter{});
  page.resize(460, 800);
  page.show();
  settle();
  EXPECT_FALSE(page.shell()->resetButton() && page.shell()->resetButton()->isVisible());
  EXPECT_EQ(page.shell()->countText(), "");
  EXPECT_FALSE(page.showsFolders());  // the shop has no folders
  page.set(page.filter().copyWith({.rank = TopRank::profit, .limit = 10}));
  EXPECT_EQ(page.filter().activeCount(), 2);
  // Dates: only a last day starts on 1 January 2015, only a first ends today, none is all time.
  page.applyDates(std::nullopt, QDate(2024, 3, 9));
  EXPECT_EQ(page.filter().customFrom, QDate(2015, 1, 1));
  EXPECT_EQ(page.filter().period, "custom");
  EXPECT_EQ(page.dateSummary(), page.customWord());
  page.applyDates(QDate(2024, 3, 1), std::nullopt);
  EXPECT_EQ(page.filter().customTo, today());
  page.applyDates(std::nullopt, std::nullopt);
  EXPECT_EQ(page.filter().period, "all");
  // The supplier picker's bazaar row leaves no supplier and no bazaar filter.
  page.set(page.filter().copyWith({.bazaarOnly = true}));
  page.applySupplier(std::nullopt, QStringLiteral("From the bazaar"));
  EXPECT_FALSE(page.filter().bazaarOnly);
  EXPECT_FALSE(page.filter().supplierId);
  page.applySupplier(QStringLiteral("sup"), QStringLiteral("Karim"));
  EXPECT_EQ(page.filter().supplierName, "Karim");
  // A folder that is not in the list: chosen by id with no name; none clears it.
  page.applyFolder(QStringLiteral("f1"));
  EXPECT_EQ(page.filter().folderId, "f1");
  page.applyFolder(std::nullopt);
  EXPECT_FALSE(page.filter().folderId);
  // "Clear" brings the default back and the page stays.
  ASSERT_TRUE(page.shell()->resetButton());
  page.shell()->resetButton()->click();
  settle();
  EXPECT_EQ(page.filter(), TopSalesFilter{});
}

TEST_F(TopProductsTest, Looks) {
  shop();
  auto s = open();
  ASSERT_TRUE(waitFor(s.get(), [&] { return loaded(s.get()) && s->state().rows.size() == 4 && !s->state().leaders.isEmpty(); }));
  auto page = std::make_unique<TopProductsFilterBody>(*container, TopSalesFilter{}.copyWith({.rank = TopRank::qty, .limit = 10}));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      Language scope(*container, lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        const QString suffix = QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width());
        s->resize(size);
        settle();
        s->scheduleRender();
        s->renderNow();
        settle();
        EXPECT_GT(QFileInfo(test::savePng(s.get(), "top_products" + suffix)).size(), 0);
        QScrollBar* bar = s->findChild<QScrollArea*>()->verticalScrollBar();
        for (const int step : {1, 2}) {
          if (bar->maximum() <= 0) break;
          bar->setValue(std::min(bar->maximum(), bar->pageStep() * step));
          settle();
          EXPECT_GT(QFileInfo(test::savePng(s.get(), QStringLiteral("top_products_lower%1").arg(step) + suffix)).size(), 0);
        }
        bar->setValue(0);
        if (size.width() == 390) {
          page->set(page->filter());
          page->resize(390, 844);
          page->show();
          settle();
          EXPECT_GT(QFileInfo(test::savePng(page.get(), "top_products_filter" + suffix)).size(), 0);
        }
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
