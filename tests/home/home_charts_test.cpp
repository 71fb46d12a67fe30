// The small charts' figures and the live chart cards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QVariantAnimation>

#include <cmath>

#include <memory>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "core/util/time_util.h"
#include "features/common/home/home_charts.h"
#include "support/background_reads.h"
#include "support/clock_from.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Amounts go in as paisa, a hundredth of a rupee, and come out as short rupee text: 150'000 paisa
// is 1500 rupees, so "1.5K". The unit follows the value before rounding: 99'999'900 paisa is
// 999'999 rupees, still under a million, and reads "1000.0K", while one rupee more reads "1.0M".
TEST(HomeCharts, NumberShorteners) {
  struct Case {
    qint64 paisa;
    QString compact, bar;
  } cases[] = {
      {99'949, u"999"_s, u"999"_s},          {150'000, u"1.5K"_s, u"1.5K"_s},   {123'456'789, u"1.2M"_s, u"1.2M"_s},
      {-250'000, u"-2.5K"_s, u"-2500"_s},    {0, u"0"_s, u"0"_s},               {15'000'000, u"150.0K"_s, u"150K"_s},
      {99'999'900, u"1000.0K"_s, u"1000K"_s},   {100'000'000, u"1.0M"_s, u"1.0M"_s},
  };
  // The two shorteners differ on purpose in these rows. The bar text drops the decimal of large
  // thousands, "150K" against "150.0K", and leaves a negative amount unshortened, "-2500" against
  // "-2.5K".
  for (const Case& c : cases) {
    EXPECT_EQ(compactRupees(c.paisa), c.compact) << c.paisa;
    EXPECT_EQ(monthBarCompact(c.paisa), c.bar) << c.paisa;
  }
}

// Pure geometry and text, with no widget shown. Each helper is checked at its limits: zero, the
// smallest amount, the full amount, and positions at the chart's edges.
TEST(HomeCharts, Figures) {
  EXPECT_DOUBLE_EQ(monthBarHeight(0, 1), 4);
  // A bar's height is its share of the highest bar times 86, but not under 4. One paisa in a
  // million would be 0.000086 high, so the floor keeps the month visible.
  EXPECT_DOUBLE_EQ(monthBarHeight(1, 1'000'000), 4);
  EXPECT_DOUBLE_EQ(monthBarHeight(1'000'000, 1'000'000), 86);
  // Every sixth day is labelled and the last day is added, so 30 rows end at 29 instead of
  // stopping at 24. A short list labels each row.
  EXPECT_EQ(dailyFlowLabelRows(30), (QList<int>{0, 6, 12, 18, 24, 29}));
  EXPECT_EQ(dailyFlowLabelRows(3), (QList<int>{0, 1, 2}));
  QList<DailyFlow> zero(30);
  // The top is 1.15 times the largest figure in rupees. With no amounts the largest counts as one
  // paisa, 0.01 x 1.15 = 0.0115, so the scale has no zero height to divide by.
  EXPECT_DOUBLE_EQ(dailyFlowAxisTop(zero), 0.0115);
  // An empty month labels its axis with 0 alone; one with amounts at 0, half and the top.
  EXPECT_EQ(dailyFlowAxisValues(zero), (QList<double>{0.0}));
  QList<DailyFlow> some(30);
  // 200'000 paisa is 2000 rupees, and 2000 x 1.15 gives the top of 2300 with 1150 halfway. An
  // amount going out sets the scale just as one coming in would.
  some[29].outPaisa = 200'000;
  EXPECT_EQ(dailyFlowAxisValues(some), (QList<double>{0.0, 1150.0, 2300.0}));
  // The last date's label ends at the chart's right edge instead of past it; the first starts at 0.
  EXPECT_DOUBLE_EQ(dailyFlowLabelBox(494, 40, 500, 150, 14).right(), 500);
  // A label 40 wide is centred on its point, 42 - 20 = 22. Near the left edge 5 - 20 would be -15,
  // so the next case is held at 0.
  EXPECT_DOUBLE_EQ(dailyFlowLabelBox(42, 40, 500, 150, 14).left(), 22);
  EXPECT_DOUBLE_EQ(dailyFlowLabelBox(5, 40, 500, 150, 14).left(), 0);
  const QList<DonutSection> sections = {{u"a"_s, 5, Qt::red}, {u"b"_s, 0, Qt::green}, {u"c"_s, 3, Qt::blue}};
  // A section of zero gets no slice, so a slice carries the index of its section in the full list.
  // The second slice is therefore section 2, not 1, and colours looked up by slice position would
  // be wrong.
  const QList<DonutSlice> slices = donutSlices(sections, 2);
  ASSERT_EQ(slices.size(), 2);
  EXPECT_EQ(slices[1].section, 2);
  // Two slices leave two gaps of 2 degrees, so the spans share the other 356.
  EXPECT_NEAR(slices[0].span + slices[1].span + 4, 360, 1e-9);
  StatusDonut donut(StatusDonut::Look{});
  // The centre shows the sum, 5 + 0 + 3 = 8. Unlike the ring, the legend keeps a row for the
  // section that is zero.
  donut.setData(sections, u"khatas"_s);
  EXPECT_EQ(donut.centerText(), u"8"_s);
  EXPECT_EQ(donut.legendRows(), 3);
  // A total of zero must give no slices at all, since there is nothing to divide the circle by;
  // the centre still says "0".
  donut.setData({{u"a"_s, 0, Qt::red}}, {});
  EXPECT_TRUE(donutSlices({{u"a"_s, 0, Qt::red}}, 2).isEmpty());
  EXPECT_EQ(donut.centerText(), u"0"_s);
  EXPECT_DOUBLE_EQ(debtBarFraction(1'000'000, 1'000'000), 1.0);
  // A debt of one hundredth of the largest would fill 0.01 of the bar; the fraction is raised to
  // 0.02 so that a small debt can still be seen.
  EXPECT_DOUBLE_EQ(debtBarFraction(10'000, 1'000'000), 0.02);
}

// New figures of the same days or sections move to their places over 150 ms and end
// on the new data; a first set, or one of another length, shows at once.
TEST(HomeCharts, NewFiguresMoveToTheirPlaces) {
  // Turns real animation on for this test alone. The destructor puts instant mode back even when a
  // failed ASSERT returns early, so later tests aren't left with moving figures.
  struct LiveMoves {
    LiveMoves() { AnimationSpeed::setInstant(false); }
    ~LiveMoves() { AnimationSpeed::setInstant(true); }
  } live;
  QList<DailyFlow> first(3), second(3), longer(4);
  first[1].inPaisa = 10'000;
  second[1].inPaisa = 30'000;
  second[2].outPaisa = 5'000;
  DailyFlowChart flow;
  flow.setRows(first);
  EXPECT_NE(flow.animation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(flow.drawnRows(), first);
  flow.setRows(second);
  ASSERT_EQ(flow.animation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(flow.animation()->duration(), 150);
  // Jumping to the end of the animation replaces waiting for it. The rows drawn must then equal
  // the new data exactly, with no remainder from blending.
  flow.animation()->setCurrentTime(flow.animation()->duration());
  EXPECT_EQ(flow.drawnRows(), second);
  flow.setRows(longer);
  EXPECT_NE(flow.animation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(flow.drawnRows(), longer);

  // Month bars grow from where they stood to their new heights over 250 ms; bars for
  // other months show at once.
  const QDate jan(2024, 1, 1), feb(2024, 2, 1), mar(2024, 3, 1);
  // January's 10'000 is the highest amount and takes the full 86; February has nothing and stands
  // at the floor of 4.
  MonthBars bars({{u"Jan"_s, jan, 10'000}, {u"Feb"_s, feb, 0}});
  EXPECT_EQ(bars.drawnHeights(), (QList<qreal>{86, 4}));
  // February's 20'000 becomes the new highest, so January has to sink to half, 43, while February
  // rises to 86. Both bars move although only one amount changed.
  bars.setBars({{u"Jan"_s, jan, 10'000}, {u"Feb"_s, feb, 20'000}});
  ASSERT_EQ(bars.animation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(bars.animation()->duration(), 250);
  // Before any time has passed the bars still stand at their old heights, so the move starts
  // without a jump.
  EXPECT_EQ(bars.drawnHeights(), (QList<qreal>{86, 4}));
  // Half of the 250 ms. A steady move would have February at (4 + 86) / 2 = 45 here, which is why
  // the check below asks for more than 45.
  bars.animation()->setCurrentTime(125);
  const QList<qreal> midway = bars.drawnHeights();
  EXPECT_GT(midway[0], 43);
  EXPECT_LT(midway[0], 86);
  EXPECT_GT(midway[1], 45);  // eased out: past the half at half the time
  EXPECT_LT(midway[1], 86);
  // The count is still two, but the first bar is now February instead of January. Bars are matched
  // by month, so nothing moves, and March stands at 5'000 / 20'000 x 86 = 21.5.
  bars.setBars({{u"Feb"_s, feb, 20'000}, {u"Mar"_s, mar, 5'000}});
  EXPECT_NE(bars.animation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(bars.drawnHeights(), (QList<qreal>{86, 21.5}));

  // Reduces sections to their values, so the checks don't depend on labels or colours.
  const auto values = [](const QList<DonutSection>& sections) {
    QList<qint64> out;
    for (const DonutSection& d : sections) out << d.value;
    return out;
  };
  StatusDonut donut(StatusDonut::Look{});
  donut.setData({{u"a"_s, 5, Qt::red}, {u"b"_s, 1, Qt::blue}}, {});
  EXPECT_NE(donut.animation()->state(), QAbstractAnimation::Running);
  donut.setData({{u"a"_s, 1, Qt::red}, {u"b"_s, 9, Qt::blue}}, {});
  ASSERT_EQ(donut.animation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(donut.animation()->duration(), 150);
  EXPECT_EQ(donut.centerText(), u"10"_s);  // the centre names the new total at once
  donut.animation()->setCurrentTime(donut.animation()->duration());
  EXPECT_EQ(values(donut.drawnSections()), (QList<qint64>{1, 9}));
  donut.setData({{u"x"_s, 2, Qt::red}}, {});
  EXPECT_NE(donut.animation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(values(donut.drawnSections()), (QList<qint64>{2}));
}

TEST(HomeCharts, CardsFollowTheActiveBusiness) {
  // The entries below are placed by local midnight and the chart groups them by local day, so the
  // zone must be fixed before any date is worked out. tzset makes the process take up the changed
  // variable.
  qputenv("TZ", "Asia/Karachi");
  tzset();
  auto db = AppDb::openFile(test::testDir() + u"/charts.sqlite"_s, u"charts"_s);
  // The test keeps ownership of the database: the shared pointer given to the provider has a
  // deleter that does nothing, otherwise the file would be freed twice.
  ProviderContainer container({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  container.read(appModeProvider).set(appmode::kShopkeeper);
  auto run = [&](const QString& sql) { db->connection().run(sql); };
  run(u"INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'o', 'Shop', 'PKR', 0, 0)"_s);
  // Eight customers owe from 1'200'000 paisa down to 150'000, each with one khata. Khatas 0, 3 and
  // 6 are settled at zero and the other five have a balance, so both cases appear in the pictures.
  for (int i = 0; i < 8; ++i) {
    run(u"INSERT INTO parties (id, business_id, kind, name, balance_paisa, created_at, updated_at) VALUES ('p%1', 'biz', 'customer', 'Customer %1', %2, 0, 0)"_s
            .arg(i)
            .arg((8 - i) * 150000));
    run(u"INSERT INTO khatas (id, business_id, party_id, khata_no, entries_local_complete, opened_at, created_at, updated_at, balance_paisa, status) "
        "VALUES ('k%1', 'biz', 'p%1', %1, 1, 0, 0, 0, %2, 'active')"_s.arg(i).arg(i % 3 == 0 ? 0 : 150000));
  }
  // The last day of a month, so the thirty days run back into the month before.
  const QDate today(2026, 3, 31);
  // The clock is set to 15:00 so that today's entries, placed at noon, are already in the past.
  test::ClockFrom clock(QDateTime(today, QTime(15, 0)));
  // Ten days, 0 to 27 days back in steps of three, get one entry each way. The days between stay
  // empty, and the amounts grow with age so that the lines aren't flat.
  for (int d = 0; d < 30; d += 3) {
    // Noon keeps an entry well away from midnight, where a small shift would move it to another
    // day.
    const qint64 at = toUnixSeconds(localMidnight(today.addDays(-d)).addSecs(3600 * 12));
    run(u"INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) VALUES ('g%1', 'biz', 'k1', 'gave', %2, %3, 0, 0)"_s
            .arg(d).arg(200000 + d * 9000).arg(at));
    run(u"INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) VALUES ('r%1', 'biz', 'k1', 'received', %2, %3, 0, 0)"_s
            .arg(d).arg(120000 + d * 4000).arg(at));
  }
  {
    // The card is built before a business is active and must then appear by itself when one is
    // set. The inner scope destroys it before the pictures are made.
    DesktopChartCard flow(container, DesktopChartCard::Kind::flow);
    EXPECT_TRUE(flow.isHidden());  // no active business yet
    container.read(activeBusinessIdProvider).setBusiness(u"biz"_s);
    // Events run first so that the card can react to the change and start its read; waiting for
    // reads before that could find none to wait for.
    QApplication::processEvents();
    ASSERT_TRUE(test::settleBackgroundReads());  // the figures are read off the UI thread
    EXPECT_FALSE(flow.isHidden());
    // All thirty days have a row though only ten hold entries: empty days are filled in.
    EXPECT_EQ(static_cast<DailyFlowChart*>(flow.chart())->rows().size(), 30);
    // The legend: a 10-point dot in each side's money colour, then the muted text.
    const struct {
      const char* dot;
      QColor colour;
    } legend[] = {{"flowLegendDotIn", money().positive}, {"flowLegendDotOut", money().negative}};
    for (const auto& l : legend) {
      auto* dot = flow.findChild<QLabel*>(QString::fromLatin1(l.dot));
      ASSERT_TRUE(dot) << l.dot;
      EXPECT_EQ(dot->size(), QSize(10, 10));
      EXPECT_EQ(dot->property("dotColor").value<QColor>(), l.colour);
    }
    QStringList texts;
    // The dots are labels too but have no text, so they are passed over here and just the written
    // legend is collected.
    for (QLabel* label : flow.findChildren<QLabel*>())
      if (!label->text().isEmpty()) {
        texts << label->text();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), sky().muted);
      }
    EXPECT_EQ(texts, (QStringList{u"Total received"_s, u"Total sales"_s}));
  }
  for (const bool dark : {false, true}) {
    // The theme is set before the charts are built, and they are built anew for each theme, so no
    // colour is carried over from the one before.
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    std::unique_ptr<QWidget> charts(makeDesktopCharts(container, nullptr));
    charts->resize(560, 700);
    charts->show();
    QApplication::processEvents();
    ASSERT_TRUE(test::settleBackgroundReads());
    test::savePng(charts.get(), dark ? u"home_charts_dark"_s : u"home_charts_light"_s);
  }
  // The theme controller is shared by the whole process, so the light theme is put back for the
  // tests that follow.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  db->close();
}

}  // namespace
}  // namespace qirvane

#include "core/db/query.h"
#include "db/tables/wallets.h"
#include "features/home/home_balances.h"

namespace qirvane {
namespace {

// The wallets hold 10'000, 20'000 and 30'000 paisa, 60'000 together. Someone who sees w0 alone
// could take its 10'000 from that total and learn what the others hold, so then no total is given.
// With none visible the total says nothing of how it is split.
TEST(HomeCashInHand, NeverGivesAwayOneHiddenBalance) {
  auto db = AppDb::openFile(test::testDir() + u"/cash.sqlite"_s, u"cash"_s);
  for (int i = 0; i < 3; ++i)
    db->connection().run(u"INSERT INTO wallets (id, business_id, kind, name, is_cash_default, balance_paisa, created_at, updated_at) "
                         "VALUES ('w%1', 'biz', 'bank', 'Bank %1', %2, %3, 0, 0)"_s.arg(i).arg(i == 0 ? 1 : 0).arg((i + 1) * 10000));
  // Ordering by id fixes w0, w1 and w2 at positions 0, 1 and 2, which the slice taken below relies
  // on.
  const QList<db::Wallet> three = query::queryList<db::WalletsTable>(db->connection(), u"SELECT * FROM wallets ORDER BY id"_s);
  ASSERT_EQ(three.size(), 3);
  // hand = the cash wallet w0; other = w1 and w2.
  EXPECT_FALSE(homeCashInHandTotal(three, u"biz"_s, true, true, false).has_value());  // only one balance visible
  EXPECT_EQ(homeCashInHandTotal(three, u"biz"_s, false, false, false), 60000);         // none visible: the total
  EXPECT_EQ(homeCashInHandTotal(three, u"biz"_s, true, true, true), 60000);            // all visible
  // With w1 as the sole wallet the total would be its own hidden balance of 20'000.
  EXPECT_FALSE(homeCashInHandTotal(three.mid(1, 1), u"biz"_s, true, true, false).has_value());  // one hidden wallet
  db->close();
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// Every label of the left axis shows its whole text, however long the top figure.
TEST(HomeCharts, AxisLabelsShowTheirWholeText) {
  // The last two digits are paisa, so these are 2000 rupees, 10 billion and 900 billion. With the
  // headroom of 1.15 their top labels are "2.3K", "11500.0M" and "1035000.0M".
  for (const qint64 most : {qint64(2'000'00), qint64(10'000'000'000'00), qint64(900'000'000'000'00)}) {
    QList<DailyFlow> rows(5);
    rows[2].inPaisa = most;
    DailyFlowChart flow;
    flow.resize(320, 168);
    flow.setRows(rows);
    const QFontMetricsF fm(flow.axisFont());
    for (const double value : dailyFlowAxisValues(rows)) {
      // Axis values are rupees in floating point, and the shortener wants whole paisa. Rounding
      // matters, since a plain cast could cut a product just under a whole number to one paisa
      // less.
      const QString text = compactRupees(std::llround(value * 100));
      SCOPED_TRACE(text.toStdString());
      const QRectF box = flow.axisLabelRect(value);
      EXPECT_GE(box.left(), 0);
      // The text is measured in the chart's own axis font; the 0.01 allows for floating-point
      // error and not for clipped text.
      EXPECT_GE(box.width() + 0.01, fm.horizontalAdvance(text));
    }
  }
  EXPECT_EQ(compactRupees(1'150'000'000'000), "11500.0M");
}

}  // namespace
}  // namespace qirvane
