// The arithmetic under the insight screens: windows and their comparison windows,
// percent change, the stored part sets, the net profit, the worth total and its
// ledger splits, the sampling days of the growth line, the past-day memo, and the
// geometry of the painted trend line and ring.
#include <gtest/gtest.h>

#include <QRectF>
#include <QGraphicsEffect>
#include <QTest>
#include <QWidget>

#include "core/insights/insight_math.h"
#include "features/common/home/insight_widgets.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// A range made from 15:30 on 5 March equals one made from the bare date, and equal values must
// hash alike or a hash lookup would miss them. The period id still counts: the same days under
// "prev" are another key.
TEST(InsightRangeKeys, DaysOnlyAndThePeriodIdCount) {
  const InsightRange a = InsightRange::of(QDateTime(d(2025, 3, 5), QTime(15, 30)), "month", QDateTime(d(2025, 3, 7), QTime(9, 0)));
  const InsightRange b(d(2025, 3, 5), "month", d(2025, 3, 7));
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  EXPECT_NE(a, InsightRange(d(2025, 3, 5), "prev", d(2025, 3, 7)));
  TopSalesFilter byQty;
  byQty.rank = TopRank::qty;
  TopSalesQuery q1{b, byQty};
  TopSalesQuery q2{a, byQty};
  EXPECT_EQ(q1, q2);
  EXPECT_EQ(qHash(q1), qHash(q2));
  // The filter is part of the query's identity, so adding one folder makes it a different key.
  q2.filter.folderIds = {"f1"};
  EXPECT_NE(q1, q2);
  EXPECT_EQ(topRankOrder(TopRank::money), "money");
  EXPECT_EQ(topRankOrder(TopRank::profit), "profit");
}

TEST(InsightMath, PercentChangeAndShare) {
  // `want` is empty when the earlier figure is 0, as no percentage exists then. The change is
  // divided by the size of the earlier figure, not its signed value: from -1000'00 to 500'00 is a
  // rise of 1500'00, so 150 and not -150. From 8 to 1 is -87.5, which becomes -88.
  struct Case {
    qint64 now, earlier;
    std::optional<int> want;
  };
  const Case cases[] = {
      {500'00, -1000'00, 150}, {0, 0, std::nullopt}, {100, 0, std::nullopt}, {112, 100, 12},
      {88, 100, -12},          {1, 8, -88},          {3500, 1000, 250},       {1005, 1000, 1},  // 0.5 rounds away from zero
  };
  for (const Case& c : cases) EXPECT_EQ(percentChange(c.now, c.earlier), c.want) << c.now << " vs " << c.earlier;
  EXPECT_EQ(percentChange(995, 1000), std::optional<int>(-1));  // -0.5 away from zero
  // The share uses the size of the part, so -500 of 2000 is 25. Unlike the percent change, a whole
  // of 0 gives 0 and not an empty result.
  EXPECT_EQ(sharePercent(-500, 2000), 25);
  EXPECT_EQ(sharePercent(1, 8), 13);  // 12.5
  EXPECT_EQ(sharePercent(10, 0), 0);
}

// The start day decides the window before. A range from 1 January moves back a year, one from the
// 1st of another month moves back a month, and the end day is cut to the shorter month: 1 to 30
// March gives 1 to 28 February. Other starts take the same number of days just before: 10 to 12
// March gives 7 to 9 March. The period id does not matter, so "today" on 1 March compares with 1
// February.
TEST(InsightMath, ProfitPeriodsAndTheirComparisonWindows) {
  struct Case {
    const char* what;
    InsightRange range;
    QDate from, to;
  };
  const Case cases[] = {
      {"1 Jan month", profitRange("month", d(2025, 1, 1)), d(2024, 1, 1), d(2024, 1, 1)},
      {"15 Mar month", profitRange("month", d(2025, 3, 15)), d(2025, 2, 1), d(2025, 2, 15)},
      {"30 Mar month", profitRange("month", d(2025, 3, 30)), d(2025, 2, 1), d(2025, 2, 28)},
      {"31 Mar month", profitRange("month", d(2025, 3, 31)), d(2025, 2, 1), d(2025, 2, 28)},
      {"30 Mar leap", profitRange("month", d(2024, 3, 30)), d(2024, 2, 1), d(2024, 2, 29)},
      {"31 Dec month", profitRange("month", d(2025, 12, 31)), d(2025, 11, 1), d(2025, 11, 30)},
      {"31 May, after a 30-day month", profitRange("month", d(2025, 5, 31)), d(2025, 4, 1), d(2025, 4, 30)},
      {"31 Dec, one day", profitRange("today", d(2025, 12, 31)), d(2025, 12, 30), d(2025, 12, 30)},
      {"1 Jan, one day", profitRange("today", d(2026, 1, 1)), d(2025, 1, 1), d(2025, 1, 1)},
      {"week of 1 Jan on a Thursday", profitRange("week", d(2026, 1, 1)), d(2025, 12, 25), d(2025, 12, 28)},
      {"week on a Wednesday", profitRange("week", d(2025, 3, 12)), d(2025, 3, 7), d(2025, 3, 9)},
      {"custom January", profitRange("custom", d(2025, 3, 12), d(2024, 1, 1), d(2024, 1, 31)), d(2023, 1, 1), d(2023, 1, 31)},
      {"29 Feb of a leap year", InsightRange(d(2024, 1, 1), "custom", d(2024, 2, 29)), d(2023, 1, 1), d(2023, 2, 28)},
      {"one day", profitRange("today", d(2025, 3, 12)), d(2025, 3, 11), d(2025, 3, 11)},
      {"the 1st of a month", profitRange("today", d(2025, 3, 1)), d(2025, 2, 1), d(2025, 2, 1)},
  };
  for (const Case& c : cases) {
    const InsightRange prev = profitPrevRange(c.range);
    EXPECT_EQ(prev.from, c.from) << c.what;
    EXPECT_EQ(prev.to, c.to) << c.what;
    EXPECT_EQ(prev.period, "prev");
  }
  // Weeks start on Monday: 12 March 2025 is a Wednesday, so its week begins on the 10th.
  EXPECT_EQ(profitRange("week", d(2025, 3, 12)).from, d(2025, 3, 10));
  EXPECT_EQ(profitRange("all", d(2025, 3, 12)).from, d(2015, 1, 1));
  EXPECT_EQ(profitRange("custom", d(2025, 3, 12)).from, d(2025, 3, 12));  // no custom days: today

  // The way back, from picked days to a period id. A missing end counts as today, so Monday the
  // 10th with no end is "week". A missing start with an end given becomes 1 January 2015, the same
  // first day that "all" uses.
  const QDate today = d(2025, 3, 12);
  EXPECT_EQ(profitPeriodForPick(std::nullopt, std::nullopt, today).period, "all");
  EXPECT_EQ(profitPeriodForPick(today, today, today).period, "today");
  EXPECT_EQ(profitPeriodForPick(d(2025, 3, 10), std::nullopt, today).period, "week");
  EXPECT_EQ(profitPeriodForPick(d(2025, 3, 1), today, today).period, "month");
  const PickedPeriod custom = profitPeriodForPick(std::nullopt, d(2025, 2, 1), today);
  EXPECT_EQ(custom.period, "custom");
  EXPECT_EQ(custom.from, d(2015, 1, 1));
  EXPECT_EQ(custom.to, d(2025, 2, 1));
}

TEST(InsightMath, StoredPartSets) {
  // The business id is appended after a colon; with an empty id the colon goes too.
  EXPECT_EQ(profitComponentsPrefKey("biz"), "insights_profit_parts2:biz");
  EXPECT_EQ(profitComponentsPrefKey(""), "insights_profit_parts2");
  EXPECT_EQ(worthComponentsPrefKey(""), "insights_worth_parts");
  // Nothing stored and a null string both count as missing, but "[]" does not: it is a stored
  // choice with every part off.
  EXPECT_TRUE(partsValueMissing(std::nullopt));
  EXPECT_TRUE(partsValueMissing(QString()));
  EXPECT_FALSE(partsValueMissing(QString("[]")));
  // Profit: anything that is not a list turns every part off.
  EXPECT_TRUE(parseProfitParts("[]").isEmpty());
  EXPECT_TRUE(parseProfitParts("{\"a\":1}").isEmpty());
  EXPECT_TRUE(parseProfitParts("nonsense").isEmpty());
  // A key that is not a known part is dropped, and the rest of the list is kept.
  const QSet<QString> two = parseProfitParts("[\"loss\",\"nope\",\"bonus\"]");
  EXPECT_EQ(two, (QSet<QString>{"loss", "bonus"}));
  // The parts are written in the order of profitPartKeys, not that of the set, which has no fixed
  // order. The same choice therefore gives the same text each time.
  EXPECT_EQ(encodeParts(two, profitPartKeys()), "[\"bonus\",\"loss\"]");
  EXPECT_EQ(encodeParts({}, profitPartKeys()), "[]");
  QSet<QString> all(profitPartKeys().cbegin(), profitPartKeys().cend());
  all.remove("discount");
  EXPECT_EQ(encodeParts(all, profitPartKeys()), "[\"bonus\",\"expenses\",\"salary\",\"personal\",\"loss\",\"ratefix\",\"loanoff\"]");
  // Worth: the same bad value means all nine parts.
  EXPECT_TRUE(parseWorthParts("[]").isEmpty());
  EXPECT_EQ(parseWorthParts("nonsense").size(), 9);
  // A list whose entries are not strings is still a list, so it yields no parts and does not fall
  // back to all nine.
  EXPECT_EQ(parseWorthParts("[1,2]").size(), 0);
  EXPECT_EQ(parseWorthParts("[\"cash\",\"nope\"]"), QSet<QString>{"cash"});
}

// The headline is empty until the gross and each enabled part are known, so a half-loaded sum is
// never passed off as the profit.
TEST(InsightMath, NetProfitHeadline) {
  ProfitFigures f;
  EXPECT_FALSE(profitHeadline({}, f));  // no gross yet
  f.rollup = ProfitSaleRollup{0, 10'000, 0, 0, 0};
  EXPECT_EQ(profitHeadline({}, f), 10'000);
  // An enabled part still loading holds the headline back; a disabled one does not.
  EXPECT_FALSE(profitHeadline({"expenses"}, f));
  // Only the amount of a CountPaisa enters the sum, not its count: 10'000 + 500, with the 1 left
  // out.
  EXPECT_EQ(profitHeadline({"bonus"}, {f.rollup, CountPaisa{1, 500}}), 10'500);
  f.expenses = 3'000;
  f.salary = 1'000;
  f.personal = 200;
  f.writeOffs = SettlementWriteOffs{1, 50, 1, 70};
  // The rate fix and the written-off loans carry their own sign and are added as they are, while
  // expenses, salary, personal spending and both write-off amounts are positive and subtracted.
  // With all parts on, the headline comes to 3'980.
  f.rateFix = CountPaisa{1, -2'000};
  f.loanOff = CountPaisa{1, -100};
  f.bonus = CountPaisa{1, 400};
  QSet<QString> every(profitPartKeys().cbegin(), profitPartKeys().cend());
  EXPECT_EQ(profitHeadline(every, f), 10'000 + 400 - 3'000 - 1'000 - 200 - 70 - 50 - 2'000 - 100);
  EXPECT_EQ(profitHeadline({"ratefix"}, f), 8'000);
}

TEST(InsightMath, ProfitTrendDropsLeadingEmptyDays) {
  const QDate first = d(2025, 3, 1);
  // 1 and 2 March have no entry before the first figure and are dropped. The empty 4 March lies
  // between two figures and stays as 0, so the line keeps its spacing.
  EXPECT_EQ(profitTrend({{d(2025, 3, 3), 500}, {d(2025, 3, 5), 200}}, first, d(2025, 3, 5)), (QList<qint64>{500, 0, 200}));
  // With no figures at all there is no first one to start from, and the three days stay as zeros.
  EXPECT_EQ(profitTrend({}, first, d(2025, 3, 3)), (QList<qint64>{0, 0, 0}));
  EXPECT_EQ(profitTrend({{first, 7}}, first, first), QList<qint64>{7});
}

// A total of 0 and no total are different answers. No enabled part, or a key that is not a worth
// part such as "investor", gives 0; an enabled part that is not loaded gives an empty result;
// parts loaded as 0 give 0.
TEST(WorthMath, TotalsWithEnabledAndLoadingParts) {
  WorthComponents c;
  EXPECT_EQ(worthTotalOf({}, c), 0);
  EXPECT_EQ(worthTotalOf({"investor"}, c), 0);
  EXPECT_FALSE(worthTotalOf({"custlena"}, c));
  EXPECT_EQ(worthTotalOf({"loans", "staffadv", "salarydue"}, WorthComponents{.loanNet = 0, .salaryDue = 0, .staffAdv = 0}), 0);
  c = worthComponentsOfMoney(WorthMoney{10'000, 4'000, 1'000, 6'000, 1'000, 2'500, 0});
  c.loanNet = -300;
  c.staffAdv = 700;
  c.salaryDue = 900;
  // Suppliers are held as one signed net, here 1'000 less 6'000.
  EXPECT_EQ(c.supNet, -5'000);
  // With every part on the sum is 10'000. Taking out "suppliers" below removes a negative net, so
  // the total rises by 5'000 to 15'000.
  QSet<QString> all(worthPartKeys().cbegin(), worthPartKeys().cend());
  // cash + lena + supNet + loans + stock + staff advance - customer advance - salary due
  EXPECT_EQ(worthTotalOf(all, c), 10'000 + 4'000 - 5'000 - 300 + 2'500 + 700 - 1'000 - 900);
  all.remove("suppliers");
  EXPECT_EQ(worthTotalOf(all, c), 10'000 + 4'000 - 300 + 2'500 + 700 - 1'000 - 900);
}

TEST(WorthMath, LedgerSplitsNetPerOwner) {
  const QDate today = d(2025, 3, 15);
  // The bound is exclusive: the midnight after the chosen day. For today it is a date far ahead,
  // which lets in records dated later.
  const QDateTime bound = worthBoundOf(d(2025, 3, 10), today);
  EXPECT_EQ(bound, QDateTime(d(2025, 3, 11), QTime(0, 0)));
  EXPECT_EQ(worthBoundOf(today, today), QDateTime(d(9999, 1, 1), QTime(0, 0)));
  // Gives an amount its sign by kind: "taken" and "repaid_in" count as minus, any other kind as
  // plus.
  auto effect = [](const QString& kind, qint64 amount) { return kind == "taken" || kind == "repaid_in" ? -amount : amount; };
  const QDateTime at(d(2025, 3, 1), QTime(12, 0));
  const QList<WorthLine> lines{
      {"a", "given", 1000, at},   {"a", "repaid_in", 1000, at},  // settled: nothing either side
      {"b", "given", 800, at},    {"c", "taken", 300, at},
      {"d", "given", 50, QDateTime(d(2025, 3, 10), QTime(23, 59))},  // the day's last minute counts
      {"e", "given", 70, QDateTime(d(2025, 3, 11), QTime(0, 0))},    // the next midnight does not
      {"gone", "given", 999, at},                                      // owner not in the set
      {"b", "mystery", 5, at},                                          // unknown kinds count 0 here too
  };
  const QSet<QString> owners{"a", "b", "c", "d", "e"};
  // Without this wrapper `effect` would count "mystery" as +5, and owner b would stand at 805.
  auto noUnknown = [&](const QString& k, qint64 v) { return k == "mystery" ? 0 : effect(k, v); };
  // Lines are summed per owner first, and only then does each net go to one side. Owner a nets to
  // 0, c to -300, b to 800 and d to 50, hence 300 and 850; the negative side is returned as a
  // positive figure. With today's bound e's 70 joins in, which makes 920.
  const auto [neg, pos] = worthSplitAsOf(bound, noUnknown, lines, owners);
  EXPECT_EQ(neg, 300);
  EXPECT_EQ(pos, 850);
  // Today's bound takes every record, also those dated later.
  EXPECT_EQ(worthSplitAsOf(worthBoundOf(today, today), noUnknown, lines, owners).second, 920);
}

TEST(WorthMath, SeriesSamplingDays) {
  // Long spans are sampled at month ends, with the current day as the last point in place of the
  // unfinished month's end: eleven month ends and 15 March make twelve points. "6m" works the same
  // way with five and one.
  const QList<QDate> year = worthSeriesDays("1y", d(2025, 3, 15));
  const QList<QDate> wantYear{d(2024, 4, 30), d(2024, 5, 31), d(2024, 6, 30), d(2024, 7, 31), d(2024, 8, 31),  d(2024, 9, 30),
                              d(2024, 10, 31), d(2024, 11, 30), d(2024, 12, 31), d(2025, 1, 31), d(2025, 2, 28), d(2025, 3, 15)};
  EXPECT_EQ(year, wantYear);
  EXPECT_EQ(worthSeriesDays("6m", d(2025, 3, 15)),
            (QList<QDate>{d(2024, 10, 31), d(2024, 11, 30), d(2024, 12, 31), d(2025, 1, 31), d(2025, 2, 28), d(2025, 3, 15)}));
  // Short spans take each day, both ends included: 23 February to 1 March is seven days.
  const QList<QDate> week = worthSeriesDays("7d", d(2025, 3, 1));
  ASSERT_EQ(week.size(), 7);
  EXPECT_EQ(week.first(), d(2025, 2, 23));
  EXPECT_EQ(week.last(), d(2025, 3, 1));
  EXPECT_EQ(worthSeriesDays("30d", d(2025, 3, 1)).size(), 30);
}

// The memo holds results under one stale key at a time; a different key empties it, the same key
// leaves it alone.
TEST(WorthMath, PastDayMemoEmptiesWhenStaleOrFull) {
  PastWorthMemo memo;
  EXPECT_EQ(PastWorthMemo::keyOf("biz", d(2024, 5, 15)), "biz|2024-05-15T00:00:00.000");
  const QSet<QString> on{"cash"};
  memo.resetIfStale(worthStaleKey("biz", d(2025, 3, 15), on, 0, 0, 1));
  // Fills the memo exactly to its limit of 400. The next new entry empties it first and is then
  // stored, so the size falls to 1 and not to 399 or 400.
  for (int i = 0; i < PastWorthMemo::kMax; ++i) memo.put(QString::number(i), i);
  EXPECT_EQ(memo.size(), 400);
  memo.put("one more", 1);
  EXPECT_EQ(memo.size(), 1);
  memo.resetIfStale(worthStaleKey("biz", d(2025, 3, 15), on, 0, 0, 1));
  EXPECT_EQ(memo.take("one more"), 1);  // same key: kept
  // A committed change to a table the worth reads changes the key, and so empties the memo.
  memo.resetIfStale(worthStaleKey("biz", d(2025, 3, 15), on, 0, 0, 2));
  EXPECT_EQ(memo.size(), 0);
}

TEST(InsightPainting, SparklineGeometry) {
  const QRectF area(0, 0, 100, 42);
  // A single value or a row of zeros has nothing to draw. A level row of another value does, and
  // lies along the bottom.
  EXPECT_FALSE(sparkGeometry({5}, area).drawable());
  EXPECT_FALSE(sparkGeometry({0, 0, 0}, area).drawable());
  const SparkGeometry flat = sparkGeometry({7, 7, 7}, area);
  ASSERT_TRUE(flat.drawable());
  for (const QPointF& p : flat.points) EXPECT_DOUBLE_EQ(p.y(), 39);  // 3 above the bottom
  // The lowest value sits 3 above the bottom of the 42 high area, at y 39, and the highest 3 below
  // the top, at y 3. The points span the full width from 0 to 100.
  const SparkGeometry two = sparkGeometry({0, 10}, area);
  ASSERT_EQ(two.points.size(), 2);
  EXPECT_EQ(two.points[0], QPointF(0, 39));
  EXPECT_EQ(two.points[1], QPointF(100, 3));
}

TEST(InsightPainting, DonutSharesAndStaggerSlices) {
  EXPECT_TRUE(donutSweeps({}).isEmpty());
  EXPECT_TRUE(donutSweeps({{Qt::red, "a", 0}}).isEmpty());
  // Slices use the size of a value and a zero gets none: 500 and 1500 of 2000 give 90 and 270
  // degrees, so two sweeps remain from three entries.
  const auto sweeps = donutSweeps({{Qt::red, "a", -500}, {Qt::blue, "b", 0}, {Qt::green, "c", 1500}});
  ASSERT_EQ(sweeps.size(), 2);
  EXPECT_DOUBLE_EQ(sweeps[0].second, 90);
  EXPECT_DOUBLE_EQ(sweeps[1].second, 270);
  // A block that starts at 0.24 has not moved at 0.1 and is already done at 0.7, well before the
  // whole run ends.
  EXPECT_DOUBLE_EQ(StaggerIn::sliceProgress(0.1, 0.24), 0);
  EXPECT_DOUBLE_EQ(StaggerIn::sliceProgress(0.7, 0.24), 1);
  // A late start is held at 0.8: the last block still finishes with the controller.
  EXPECT_GT(StaggerIn::sliceProgress(0.95, 0.9), 0.5);
  EXPECT_DOUBLE_EQ(StaggerIn::sliceProgress(1.0, 0.9), 1);
}

// Each block fades in while it rises the last 16 pixels into its place; at the end
// nothing is left over it.
TEST(InsightPainting, StaggeredBlocksRiseIntoPlace) {
  // `k` is the block's own progress and `rise` the distance still to go, 16 times (1 - k): 0.25
  // leaves 12. Progress outside 0 to 1 is held to that range.
  const struct {
    qreal k, rise;
  } rises[] = {{-0.5, 16}, {0, 16}, {0.25, 12}, {0.5, 8}, {1, 0}, {1.5, 0}};
  for (const auto& r : rises) EXPECT_DOUBLE_EQ(StaggerIn::riseAt(r.k), r.rise) << r.k;
  // Forces full motion, so that there is an effect to observe; the empty value at the end lifts
  // the override for later tests.
  setInsightReducedMotion(false);
  QWidget page;
  auto* early = new QWidget(&page);
  auto* late = new QWidget(&page);
  // Declared after `page`, so it is destroyed before the page and the blocks it animates.
  StaggerIn enter(120, &page);
  enter.add(early, 0);
  enter.add(late, 0.5);
  enter.start();
  // The late block must carry its effect from the start, at the full 16, or it would stand in
  // place until its turn and then jump down.
  ASSERT_NE(late->graphicsEffect(), nullptr);
  EXPECT_DOUBLE_EQ(late->graphicsEffect()->property("rise").toReal(), 16);
  EXPECT_TRUE(test::waitFor([&] { return enter.finished(); }, 3000));
  EXPECT_EQ(early->graphicsEffect(), nullptr);
  EXPECT_EQ(late->graphicsEffect(), nullptr);
  setInsightReducedMotion(std::nullopt);
}

}  // namespace
}  // namespace qirvane
