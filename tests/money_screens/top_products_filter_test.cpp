// The top products filter as a value: what counts as a change from the default,
// which fields take part in equality, the two clearing flags, and the window of each
// period with the window it is compared with. Then the figures the screen works out:
// the measure of a record, the headline's trend and comparison, the band, the
// leaders' shares, the share slices and what a bar tap makes of the filter.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QVariantMap>

#include "core/format/money_format.h"
#include "core/insights/top_products_filter.h"
#include "core/l10n/strings.h"
#include "features/insights/top_products_logic.h"

namespace qirvane {
namespace {

QDate tpd(int y, int m, int d) { return QDate(y, m, d); }
using TpWindow = std::pair<QDate, QDate>;

TEST(TopSalesFilterValue, ActiveCountAndEquality) {
  const TopSalesFilter def;
  EXPECT_EQ(def.activeCount(), 0);
  EXPECT_FALSE(def.active());
  // Folder ids, names and custom dates alone are not active parts.
  TopSalesFilter quiet = def;
  quiet.folderIds = {"f1"};
  quiet.customFrom = tpd(2024, 3, 1);
  EXPECT_FALSE(quiet.active());
  // Bazaar and a supplier count once together; an unknown period still counts.
  TopSalesFilter all = def.copyWith({.period = QStringLiteral("fortnight"), .rank = TopRank::qty, .folderId = QStringLiteral("f"),
                                     .supplierId = QStringLiteral("s"), .bazaarOnly = true, .limit = 10});
  EXPECT_EQ(all.activeCount(), 5);
  EXPECT_EQ(topWindow(all, tpd(2024, 4, 17)), TpWindow(tpd(2024, 4, 1), tpd(2024, 4, 17)));  // behaves as "month"

  // Names take no part; a stale custom day under "today" does.
  TopSalesFilter a = def.copyWith({.folderId = QStringLiteral("f"), .folderName = QStringLiteral("Tea")});
  TopSalesFilter b = def.copyWith({.folderId = QStringLiteral("f"), .folderName = QStringLiteral("Chai"), .supplierName = QStringLiteral("X")});
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  const TopSalesFilter today = def.copyWith({.period = QStringLiteral("today")});
  EXPECT_NE(today, today.copyWith({.customFrom = tpd(2024, 1, 1)}));
  EXPECT_NE(a.copyWith({.folderIds = QStringList{"f", "g"}}), a.copyWith({.folderIds = QStringList{"g", "f"}}));
}

TEST(TopSalesFilterValue, ClearFlagsWinAndNarrowOnlyDropsTheWindow) {
  TopSalesFilter f;
  f = f.copyWith({.folderId = QStringLiteral("f"), .folderName = QStringLiteral("Tea"), .folderIds = QStringList{"f", "g"}});
  const TopSalesFilter cleared = f.copyWith({.folderId = QStringLiteral("new"), .clearFolder = true});
  EXPECT_FALSE(cleared.folderId);
  EXPECT_FALSE(cleared.folderName);
  EXPECT_TRUE(cleared.folderIds.isEmpty());
  // Choosing the bazaar: clear the supplier, then set the flag; clearing turns it off.
  f = f.copyWith({.supplierId = QStringLiteral("s"), .supplierName = QStringLiteral("Ali")});
  const TopSalesFilter bazaar = f.copyWith({.clearSupplier = true}).copyWith({.bazaarOnly = true});
  EXPECT_TRUE(bazaar.bazaarOnly);
  EXPECT_FALSE(bazaar.supplierId);
  EXPECT_FALSE(bazaar.copyWith({.bazaarOnly = true, .clearSupplier = true}).bazaarOnly);
  // A narrowing of the filter keeps everything but its window.
  const TopSalesFilter custom = f.copyWith({.period = QStringLiteral("custom"), .customFrom = tpd(2024, 3, 1), .customTo = tpd(2024, 3, 9),
                                            .rank = TopRank::profit, .limit = 50});
  const TopSalesFilter narrow = custom.narrowOnly();
  EXPECT_EQ(narrow.period, "month");
  EXPECT_FALSE(narrow.customFrom);
  EXPECT_FALSE(narrow.customTo);
  EXPECT_EQ(narrow.rank, TopRank::profit);
  EXPECT_EQ(narrow.limit, 50);
  EXPECT_EQ(narrow.folderIds, (QStringList{"f", "g"}));
  EXPECT_EQ(narrow, f.copyWith({.period = QStringLiteral("week")}).copyWith({.rank = TopRank::profit, .limit = 50}).narrowOnly());
  // The sale-line reads get the folder ids, the supplier and the bazaar flag.
  EXPECT_EQ(custom.narrowing().supplierId, "s");
  EXPECT_EQ(custom.narrowing().folderIds, (QStringList{"f", "g"}));
}

TEST(TopSalesFilterValue, WindowsAndTheirComparisonWindows) {
  const QDate today = tpd(2024, 4, 17);  // a Wednesday of a leap year
  struct Case {
    const char* name;
    TopSalesFilter f;
    TpWindow window, prev;
  };
  const TopSalesFilter def;
  auto custom = [&](QDate a, QDate b) { return def.copyWith({.period = QStringLiteral("custom"), .customFrom = a, .customTo = b}); };
  const Case cases[] = {
      {"month", def, {tpd(2024, 4, 1), today}, {tpd(2024, 3, 1), tpd(2024, 3, 17)}},
      {"today", def.copyWith({.period = QStringLiteral("today")}), {today, today}, {tpd(2024, 4, 16), tpd(2024, 4, 16)}},
      {"week", def.copyWith({.period = QStringLiteral("week")}), {tpd(2024, 4, 15), today}, {tpd(2024, 4, 12), tpd(2024, 4, 14)}},
      {"whole March", custom(tpd(2024, 3, 1), tpd(2024, 3, 31)), {tpd(2024, 3, 1), tpd(2024, 3, 31)}, {tpd(2024, 2, 1), tpd(2024, 2, 29)}},
      {"March to 30th", custom(tpd(2024, 3, 1), tpd(2024, 3, 30)), {tpd(2024, 3, 1), tpd(2024, 3, 30)}, {tpd(2024, 2, 1), tpd(2024, 2, 29)}},
      {"year to 29 Feb", custom(tpd(2024, 1, 1), tpd(2024, 2, 29)), {tpd(2024, 1, 1), tpd(2024, 2, 29)}, {tpd(2023, 1, 1), tpd(2023, 2, 28)}},
      {"10-20 March", custom(tpd(2024, 3, 10), tpd(2024, 3, 20)), {tpd(2024, 3, 10), tpd(2024, 3, 20)}, {tpd(2024, 2, 28), tpd(2024, 3, 9)}},
      {"custom without days", def.copyWith({.period = QStringLiteral("custom")}), {today, today}, {tpd(2024, 4, 16), tpd(2024, 4, 16)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TpWindow w = topWindow(c.f, today);
    EXPECT_EQ(w, c.window);
    EXPECT_EQ(topPrevWindow(w), c.prev);
  }
  // The first of a month compares with the first of the month before, 1 January with the year before.
  const TopSalesFilter day = def.copyWith({.period = QStringLiteral("today")});
  EXPECT_EQ(topPrevWindow(topWindow(day, tpd(2024, 5, 1))), TpWindow(tpd(2024, 4, 1), tpd(2024, 4, 1)));
  EXPECT_EQ(topPrevWindow(topWindow(day, tpd(2024, 1, 1))), TpWindow(tpd(2023, 1, 1), tpd(2023, 1, 1)));
  EXPECT_EQ(topPrevWindow(topWindow(def, tpd(2024, 1, 1))), TpWindow(tpd(2023, 1, 1), tpd(2023, 1, 1)));
  // The month read on its last day: 31 December against all of November, the 31st after a
  // 30-day month against all of it.
  EXPECT_EQ(topPrevWindow(topWindow(def, tpd(2024, 12, 31))), TpWindow(tpd(2024, 11, 1), tpd(2024, 11, 30)));
  EXPECT_EQ(topPrevWindow(topWindow(def, tpd(2024, 5, 31))), TpWindow(tpd(2024, 4, 1), tpd(2024, 4, 30)));
  EXPECT_EQ(topPrevWindow(topWindow(day, tpd(2024, 12, 31))), TpWindow(tpd(2024, 12, 30), tpd(2024, 12, 30)));
  // A week starting on Monday the 1st compares with the first days of the month before.
  EXPECT_EQ(topPrevWindow(topWindow(def.copyWith({.period = QStringLiteral("week")}), tpd(2024, 7, 3))),
            TpWindow(tpd(2024, 6, 1), tpd(2024, 6, 3)));
  // "All time" compares with as long a stretch ending on 31 December 2014.
  const TpWindow all = topWindow(def.copyWith({.period = QStringLiteral("all")}), today);
  EXPECT_EQ(all.first, tpd(2015, 1, 1));
  const TpWindow before = topPrevWindow(all);
  EXPECT_EQ(before.second, tpd(2014, 12, 31));
  EXPECT_EQ(before.first.daysTo(before.second), all.first.daysTo(all.second));
}

TopProduct tpRow(const char* name, qint64 revenue, qint64 profit, double qty, std::optional<QString> id = std::nullopt) {
  TopProduct r;
  r.key = QString::fromLatin1(name);
  r.name = QString::fromLatin1(name);
  r.revenuePaisa = revenue;
  r.profitPaisa = profit;
  r.qty = qty;
  r.productId = std::move(id);
  return r;
}

TEST(TopProductsFigures, MeasureWordsAndBarLabels) {
  const TopProduct rice = tpRow("Rice", 90'000, 12'000, 2.5);
  EXPECT_EQ(topValueOf(TopRank::money, rice), 90'000);
  EXPECT_EQ(topValueOf(TopRank::profit, rice), 12'000);
  EXPECT_EQ(topValueOf(TopRank::qty, rice), 250);
  EXPECT_EQ(topHundredths(-0.005), -1);  // halves away from zero
  EXPECT_EQ(topValueWord(TopRank::qty, 250, "PKR", QStringLiteral("kg")), "2.5 kg");
  EXPECT_EQ(topValueWord(TopRank::qty, 300, "PKR", QString()), "3");
  EXPECT_EQ(topQtyBarLabel(250), "2.5");
  EXPECT_EQ(topQtyBarLabel(150'000), "1.5K");
  EXPECT_EQ(topQtyBarLabel(99'999), "999.99");
}

TEST(TopProductsFigures, HeadlineTrendAndGrowth) {
  const QDate from = tpd(2024, 4, 1), to = tpd(2024, 4, 5);
  const QList<TopSalesDayRow> rows{{tpd(2024, 4, 3), 0, 1, 500}, {tpd(2024, 4, 5), 0, 1, 200}};
  EXPECT_EQ(topHeroTrend(rows, from, to), (QList<qint64>{500, 0, 200}));  // from the first day with sales
  EXPECT_TRUE(topHeroTrend({{to, 0, 1, 200}}, from, to).isEmpty());     // one value left
  EXPECT_TRUE(topHeroTrend(rows, tpd(2015, 1, 1), to).isEmpty());         // longer than 120 days
  EXPECT_TRUE(topHeroTrend({}, from, to).isEmpty());

  const InsightRange prev(tpd(2024, 3, 1), "prev", tpd(2024, 3, 5));
  auto totals = [](qint64 revenue) {
    TopSalesTotals t;
    t.revenuePaisa = revenue;
    return t;
  };
  EXPECT_EQ(topGrowth("month", totals(9'000), totals(12'000), prev, "PKR")->percent, -25);
  EXPECT_EQ(topGrowth("month", totals(10'005), totals(10'000), prev, "PKR")->percent, 0);
  const auto fromNothing = topGrowth("month", totals(500), totals(0), prev, "PKR");
  ASSERT_TRUE(fromNothing);
  EXPECT_FALSE(fromNothing->percent);
  EXPECT_TRUE(fromNothing->caption.endsWith(formatPaisa(0, u"PKR")));
  EXPECT_FALSE(topGrowth("all", totals(1), totals(1), prev, "PKR"));
  EXPECT_FALSE(topGrowth("month", totals(1), std::nullopt, prev, "PKR"));
}

TEST(TopProductsFigures, FunnelBandParts) {
  const Strings& s = Strings::english();
  TopSalesFilter f;
  EXPECT_TRUE(topFunnelParts(s, f.copyWith({.period = QStringLiteral("today"), .limit = 500})).isEmpty());
  f = f.copyWith({.rank = TopRank::profit, .folderId = QStringLiteral("f"), .folderName = QStringLiteral("Tea"),
                  .supplierId = QStringLiteral("s"), .supplierName = QStringLiteral("Ali"), .bazaarOnly = true, .limit = 10});
  EXPECT_EQ(topFunnelParts(s, f), (QStringList{"Profit earned", "Tea", "Bazaar", "Top 10"}));
  // A blank name is left out.
  EXPECT_EQ(topFunnelParts(s, TopSalesFilter{}.copyWith({.supplierId = QStringLiteral("s"), .supplierName = QStringLiteral("  ")})),
            QStringList{});
}

TEST(TopProductsFigures, LeaderSharesAndShareSlices) {
  EXPECT_EQ(topLeaderShare(50'000, 100'000), 50);
  EXPECT_EQ(topLeaderShare(150'000, 100'000), 150);  // others sold at a loss
  EXPECT_EQ(topLeaderShare(-5'000, 100'000), -5);
  EXPECT_EQ(topLeaderShare(5'000, 0), 0);

  const Strings& s = Strings::english();
  const QColor others(Qt::gray);
  const QList<TopProduct> rows{tpRow("A", 500, 0, 1), tpRow("B", 300, 0, 1)};
  TopSalesTotals t;
  t.revenuePaisa = 1'000;
  QList<InsightSlice> slices = topShareSlices(s, TopRank::money, rows, t, others);
  ASSERT_EQ(slices.size(), 3);
  EXPECT_EQ(slices[2].label, "Others");
  EXPECT_EQ(slices[2].paisa, 200);
  EXPECT_EQ(slices[0].color, QColor(0x0E, 0xA5, 0xE9));
  t.revenuePaisa = 800;  // the top rows reach the total: no Others
  EXPECT_EQ(topShareSlices(s, TopRank::money, rows, t, others).size(), 2);
  // By profit with a loss among the top: the slice's part is by size, Others left out above the total.
  const QList<TopProduct> lossy{tpRow("A", 0, 600, 1), tpRow("B", 0, -100, 1)};
  t.profitPaisa = 400;
  slices = topShareSlices(s, TopRank::profit, lossy, t, others);
  ASSERT_EQ(slices.size(), 2);
  EXPECT_EQ(topSlicePercent(slices[1].paisa, 400), 25);
  // By quantity, in hundredths.
  t.qty = 12.5;
  const QList<TopProduct> kg{tpRow("A", 0, 0, 10), tpRow("B", 0, 0, 2.5)};
  slices = topShareSlices(s, TopRank::qty, kg, t, others);
  ASSERT_EQ(slices.size(), 2);
  EXPECT_EQ(slices[0].paisa, 1'000);
  EXPECT_EQ(topSlicePercent(slices[1].paisa, topTotalValue(TopRank::qty, t)), 20);
}

TEST(TopProductsFigures, BarsPickTheWindowAndStayHighlighted) {
  const QDate today = tpd(2024, 4, 17);
  const TopSalesFilter f = TopSalesFilter{}.copyWith({.rank = TopRank::qty});
  EXPECT_EQ(topFilterForDay(f, today, today).period, "today");
  const TopSalesFilter day = topFilterForDay(f, tpd(2024, 4, 12), today);
  EXPECT_EQ(day.period, "custom");
  EXPECT_EQ(day.customFrom, tpd(2024, 4, 12));
  EXPECT_EQ(day.rank, TopRank::qty);
  EXPECT_EQ(topFilterForMonth(f, tpd(2024, 4, 1), today).period, "month");
  const TopSalesFilter feb = topFilterForMonth(f, tpd(2024, 2, 1), today);
  EXPECT_EQ(topWindow(feb, today), TpWindow(tpd(2024, 2, 1), tpd(2024, 2, 29)));
  const auto [from, to] = topWindow(feb, today);
  EXPECT_EQ(topSelectedMonth(feb.period, InsightRange(from, feb.period, to)), tpd(2024, 2, 1));
  EXPECT_FALSE(topSelectedMonth("custom", InsightRange(tpd(2024, 2, 1), "custom", tpd(2024, 2, 28))));
  EXPECT_EQ(topSelectedDay(InsightRange(today, "today", today)), today);
  EXPECT_FALSE(topSelectedDay(InsightRange(from, "custom", to)));

  // The route's filter: both days needed; any rank text but profit and qty is money.
  QVariantMap m{{"from", QDateTime(tpd(2024, 3, 1), QTime(0, 0))}, {"to", QDateTime(tpd(2024, 3, 9), QTime(0, 0))}, {"rank", "profit"}};
  const auto routed = topFilterFromRoute(m);
  ASSERT_TRUE(routed);
  EXPECT_EQ(routed->period, "custom");
  EXPECT_EQ(routed->rank, TopRank::profit);
  EXPECT_EQ(topWindow(*routed, today), TpWindow(tpd(2024, 3, 1), tpd(2024, 3, 9)));
  m.remove("to");
  EXPECT_FALSE(topFilterFromRoute(m));
}

}  // namespace
}  // namespace qirvane
