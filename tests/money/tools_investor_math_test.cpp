// The investor arithmetic: line effects and totals, capital as shown, shares in basis
// points and their text, and the profit split to the paisa.
#include <gtest/gtest.h>

#include <random>

#include "core/tools/investor_math.h"

namespace qirvane {
namespace {

// Each row gets the same id "t" and the same "x" after the business, whichever investor's list it
// is put in. The tests below therefore rely on the map key to say whose line it is, and the kind
// and amount are what tell one row from another.
db::InvestorTxn line(const QString& kind, qint64 amount) {
  return db::InvestorTxn("t", {}, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, "biz", "x", kind, amount,
                         {}, std::nullopt, std::nullopt, std::nullopt);
}

// The stored amount stands for the capital entered on the investor's record. It only matters while
// he has no ledger lines, so tests that give him both can tell which of the two was read.
db::Investor investor(const QString& id, qint64 stored) {
  return db::Investor(id, {}, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, "biz", "N", std::nullopt,
                      std::nullopt, std::nullopt, "sleeping", "none", 0, stored, std::nullopt, "[]", 0);
}

TEST(InvestorMath, EffectsTotalsAndCapital) {
  // The pair is the change in capital, then the change in profit still to pay. Profit kept as
  // investment moves 500 from the second to the first, so the two together stay level.
  EXPECT_EQ(effectOf("profit_to_invest", 500), (InvestorEffect{500, -500}));
  EXPECT_EQ(effectOf("invest_out", 300), (InvestorEffect{-300, 0}));
  EXPECT_EQ(effectOf("profit_pay", 300), (InvestorEffect{0, -300}));
  // Kinds are matched with their exact case. "Opening" is not "opening", so its 300 moves neither
  // figure.
  EXPECT_EQ(effectOf("Opening", 300), (InvestorEffect{0, 0}));
  InvestorLinesById lines;
  lines["a"] = {line("opening", 100000), line("invest_in", 50000),       line("invest_out", 30000),
                line("profit_add", 20000), line("profit_pay", 5000),     line("profit_to_invest", 10000),
                line("adjust", -1000)};
  const InvestorTotals t = totalsFor(lines, "a");
  // 100000 + 50000 - 30000 + 10000 - 1000 = 129000. The profit added and the profit paid stay out
  // of capital, while a correction goes in with its own sign.
  EXPECT_EQ(t.capitalPaisa, 129000);
  // 20000 added, less 5000 paid and 10000 kept as investment, leaves 5000.
  EXPECT_EQ(profitToPayOf(t), 5000);
  EXPECT_EQ(t.lines, 7);
  const db::Investor stored = investor("b", 250000);
  EXPECT_EQ(capitalOf(lines, stored), 250000);  // no lines: the stored amount
  lines["b"] = {line("profit_add", 100)};
  EXPECT_EQ(capitalOf(lines, stored), 0);  // only profit lines: capital 0
  lines["b"] = {line("Opening", 100)};
  EXPECT_EQ(capitalOf(lines, stored), 0);  // a line of no kind still counts as a line
  lines["b"] = {line("profit_pay", 700), line("profit_add", 200)};
  // Paying out more than was earned goes below zero, 200 - 700 = -500, and is not cut off at 0.
  EXPECT_EQ(profitToPayOf(totalsFor(lines, "b")), -500);
}

// The worth's investor band: lines before the end of the day asked for; an investor
// without lines counts his entered capital on today only.
TEST(InvestorMath, CapitalBeforeAMoment) {
  // Lines are dated at noon so that the midnight bounds below fall clearly before or after them.
  auto dated = [](const QString& kind, qint64 amount, int day) {
    return db::InvestorTxn("t", {}, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, "biz", "x", kind, amount,
                           QDateTime(QDate(2026, 3, day), QTime(12, 0)), std::nullopt, std::nullopt, std::nullopt);
  };
  InvestorLinesById lines;
  // The days run 1, 10, 5 on purpose: the sum has to go by each line's date, not by its place in
  // the list.
  lines["a"] = {dated("opening", 100000, 1), dated("invest_out", 40000, 10), dated("profit_add", 9000, 5)};
  // The 999 stored on "a" must not show up in any result. He has lines, so even a bound before the
  // first of them gives 0 for him and not his stored amount.
  const QList<db::Investor> investors{investor("a", 999), investor("b", 70000)};
  struct Case {
    QDateTime bound;
    bool current;
    qint64 expected;
  };
  // By 2 March only the opening 100000 counts. By 11 March the 40000 taken out leaves 60000, and
  // the 9000 of profit adds nothing to capital. The last case has the current flag set, so "b",
  // who has no lines, brings in his stored 70000: 60000 + 70000 = 130000.
  for (const Case& c : {Case{QDateTime(QDate(2026, 3, 1), QTime(0, 0)), false, 0},
                        Case{QDateTime(QDate(2026, 3, 2), QTime(0, 0)), false, 100000},
                        Case{QDateTime(QDate(2026, 3, 11), QTime(0, 0)), false, 60000},
                        Case{QDateTime(QDate(9999, 1, 1), QTime(0, 0)), true, 130000}}) {
    SCOPED_TRACE(c.bound.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(investorCapitalBefore(lines, investors, c.bound, c.current), c.expected);
  }
}

TEST(InvestorMath, SharesAndPercentText) {
  struct Case {
    qint64 capital, total, bp;
  };
  // Shares round to the nearest basis point with a half going up: 1/32 is 312.5 and becomes 313. A
  // total of zero or less gives 0 instead of a division.
  for (const Case& c : {Case{1, 3, 3333}, Case{1, 32, 313}, Case{2, 3, 6667}, Case{5, 0, 0}, Case{5, -4, 0},
                        Case{1'000'000'000'000, 1'000'000'000'000, 10000}})
    EXPECT_EQ(capitalShareBp(c.capital, c.total), c.bp) << c.capital << "/" << c.total;
  struct Text {
    qint64 bp;
    const char* text;
  };
  // Whole percents drop their decimals. Others print two digits, padded and kept, so 5 reads 0.05
  // and 1050 reads 10.50, not 10.5.
  for (const Text& t : {Text{2500, "25"}, Text{3333, "33.33"}, Text{313, "3.13"}, Text{5, "0.05"}, Text{0, "0"},
                        Text{10000, "100"}, Text{1050, "10.50"}})
    EXPECT_EQ(percentText(t.bp), QString::fromLatin1(t.text));
  EXPECT_TRUE(toolsOwnerOnlyFor(std::nullopt));
  // Only the staff mode is kept out; the match is exact.
  struct Mode {
    const char* mode;
    bool allowed;
  };
  for (const Mode& m : {Mode{"shopkeeper", true}, Mode{"customer", true}, Mode{"employee", false},
                        Mode{"Employee", true}, Mode{"", true}})
    EXPECT_EQ(toolsOwnerOnlyFor(QString::fromLatin1(m.mode)), m.allowed) << m.mode;
}

TEST(InvestorMath, RoundingHelpers) {
  // A half rounds away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3, so a loss
  // mirrors a profit of the same size.
  EXPECT_EQ(mulDivRound(5, 5000, 10000), 3);
  EXPECT_EQ(mulDivRound(-5, 5000, 10000), -3);
  EXPECT_EQ(mulDivRound(1001, 333, 10000), 33);
  // A zero divisor answers 0 and does not trap.
  EXPECT_EQ(mulDivRound(7, 7, 0), 0);
  // a product far past 64 bits
  EXPECT_EQ(mulDivRound(999'999'999'999, 999'999'999'999, 999'999'999'999), 999'999'999'999);
  // Each part is rounded down to 33 first, then the paisa left over goes to the earliest of the
  // equal remainders.
  EXPECT_EQ(largestRemainder(100, {1, 1, 1}, 3), (QList<qint64>{34, 33, 33}));
  EXPECT_EQ(largestRemainder(-100, {1, 1, 1}, 3), (QList<qint64>{-34, -33, -33}));
  // The exact parts are 0.5 and 1.5, so the remainders tie and the heavier weight takes the spare
  // paisa: 0 and 2.
  EXPECT_EQ(largestRemainder(2, {1, 3}, 4), (QList<qint64>{0, 2}));
  // With a weight total of 0 nothing is handed out, so the parts do not add up to the 5. A caller
  // that must share the whole amount has to bring weights that are not all zero.
  EXPECT_EQ(largestRemainder(5, {1, 2}, 0), (QList<qint64>{0, 0}));
  EXPECT_EQ(largestRemainder(0, {1, 2}, 3), (QList<qint64>{0, 0}));
  EXPECT_TRUE(largestRemainder(5, {}, 0).isEmpty());
}

// The counter gives every stake its own id, across tests as well. The last argument is read by the
// work share kind: paisa for an amount, basis points for a percent.
InvestorStake stake(qint64 capital, InvestorKind kind = InvestorKind::sleeping,
                    WorkShareKind wk = WorkShareKind::none, qint64 wv = 0) {
  static int n = 0;
  return {QStringLiteral("i%1").arg(++n), QStringLiteral("N"), std::nullopt, capital, kind, wk, wv};
}

TEST(InvestorMath, WorkedSplits) {
  const auto W = InvestorKind::working;
  const auto amount = WorkShareKind::amount;
  const auto percent = WorkShareKind::percent;
  struct Case {
    const char* name;
    qint64 profit;
    QList<InvestorStake> stakes;
    // All three lists follow the order of the stakes. The first holds the whole share with the
    // work share inside it: for an amount of 7000 out of 10000, the other 3000 splits 1500 each,
    // giving 8500 and 1500.
    QList<qint64> shares, work, bp;
    qint64 workTotal;
    // True only where nobody has capital above zero and the rest is split evenly. Two investors
    // with the same capital get equal parts too, yet that is still a split by capital.
    bool equal;
  };
  // Work shares come off a profit first. When they ask for more than there is, they are scaled
  // down to fit: 6000 and 6000 out of 10000 become 5000 each and leave no rest. A loss pays no
  // work share, and negative capital weighs as 0, so 1000 over -5000, 10000 and 30000 gives 0, 250
  // and 750.
  const QList<Case> cases = {
      {"three by capital", 1000, {stake(10000), stake(20000), stake(30000)}, {167, 333, 500}, {0, 0, 0},
       {1667, 3333, 5000}, 0, false},
      {"nobody has capital", 100, {stake(0), stake(0), stake(0)}, {34, 33, 33}, {0, 0, 0}, {3333, 3333, 3333}, 0,
       true},
      {"a loss equally", -100, {stake(0), stake(0), stake(0)}, {-34, -33, -33}, {0, 0, 0}, {3333, 3333, 3333}, 0,
       true},
      {"percent work share", 10000, {stake(0, W, percent, 2500), stake(50000)}, {2500, 7500}, {2500, 0},
       {0, 10000}, 2500, false},
      {"amount work share", 10000, {stake(20000, W, amount, 7000), stake(20000)}, {8500, 1500}, {7000, 0},
       {5000, 5000}, 7000, false},
      {"work shares scaled", 10000, {stake(10000, W, amount, 6000), stake(10000, W, amount, 6000)}, {5000, 5000},
       {5000, 5000}, {5000, 5000}, 10000, false},
      {"tiny scaled", 2, {stake(0, W, amount, 1), stake(0, W, amount, 1), stake(0, W, amount, 1)}, {1, 1, 0},
       {1, 1, 0}, {3333, 3333, 3333}, 2, true},
      {"loss pays no work", -999, {stake(20000, W, percent, 5000), stake(20000)}, {-500, -499}, {0, 0},
       {5000, 5000}, 0, false},
      {"negative capital", 1000, {stake(-5000), stake(10000), stake(30000)}, {0, 250, 750}, {0, 0, 0},
       {0, 2500, 7500}, 0, false},
      {"one investor", 777, {stake(5)}, {777}, {0}, {10000}, 0, false},
      {"percent above 100", 900, {stake(10, W, percent, 15000), stake(10)}, {900, 0}, {900, 0}, {5000, 5000},
       900, false},
      {"negative amount is none", 900, {stake(10, W, amount, -50), stake(10)}, {450, 450}, {0, 0}, {5000, 5000}, 0,
       false},
      {"exact fit not scaled", 900, {stake(10, W, amount, 900), stake(10)}, {900, 0}, {900, 0}, {5000, 5000}, 900,
       false},
      {"zero profit", 0, {stake(10, W, amount, 900), stake(30)}, {0, 0}, {0, 0}, {2500, 7500}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = splitInvestorProfit(c.stakes, c.profit);
    QList<qint64> shares, work, bp;
    for (const auto& s : r.shares) {
      shares << s.sharePaisa;
      work << s.workSharePaisa;
      // Basis points are rounded one by one and need not add up to 10000: three equal stakes show
      // 3333 each, 9999 in all. Only the paisa amounts must add up.
      bp << s.shareBp;
    }
    EXPECT_EQ(shares, c.shares);
    EXPECT_EQ(work, c.work);
    EXPECT_EQ(bp, c.bp);
    EXPECT_EQ(r.workTotalPaisa, c.workTotal);
    EXPECT_EQ(r.restPaisa, c.profit - c.workTotal);
    EXPECT_EQ(isEqualSplit(r), c.equal);
  }
  // The result keeps the capital as entered, -5000, but the total leaves it out: 10000 and not
  // 5000.
  const auto neg = splitInvestorProfit({stake(-5000), stake(10000)}, 10);
  EXPECT_EQ(neg.shares.first().capitalPaisa, -5000);
  EXPECT_EQ(neg.totalCapitalPaisa, 10000);
  // With nobody to share with, the whole 500 stays in the rest, so the sum of the shares equals
  // the profit only when there is at least one stake.
  const auto none = splitInvestorProfit({}, 500);
  EXPECT_TRUE(none.shares.isEmpty());
  EXPECT_EQ(none.restPaisa, 500);
  EXPECT_FALSE(isEqualSplit(none));
}

TEST(InvestorMath, TiesGoByRemainderThenWeightThenOrder) {
  // equal remainders: the larger weight gets the paisa, whichever comes first
  const auto a = splitInvestorProfit({stake(1), stake(3)}, 2);
  const auto b = splitInvestorProfit({stake(3), stake(1)}, 2);
  // The exact parts are 0.5 and 1.5. Their remainders are equal, so the stake of 3 goes from 1 to
  // 2 and the stake of 1 gets nothing.
  EXPECT_EQ(a.shares.at(1).sharePaisa, 2);
  EXPECT_EQ(b.shares.at(0).sharePaisa, 2);
  // equal weights: the earlier stake gets it, so reversing the list moves the paisa
  const auto c = splitInvestorProfit({stake(7), stake(7)}, 1);
  EXPECT_EQ(c.shares.at(0).sharePaisa, 1);
  EXPECT_EQ(c.shares.at(1).sharePaisa, 0);
}

TEST(InvestorMath, RandomSplitsAlwaysAddUpToTheProfit) {
  // The seed is fixed, so a failing round number points to the same stakes on the next run with
  // the same library.
  std::mt19937_64 rng(53);
  std::uniform_int_distribution<qint64> big(-1'000'000'000'000, 1'000'000'000'000);
  std::uniform_int_distribution<int> small(0, 9);
  for (int round = 0; round < 2000; ++round) {
    QList<InvestorStake> stakes;
    const int n = 1 + small(rng);
    for (int i = 0; i < n; ++i) {
      const int pick = small(rng);
      // About two in ten stakes have no capital and one in ten a small negative one. The rest go
      // up to 10^12, which against a profit of the same size makes products far beyond 64 bits.
      const qint64 capital = pick < 2 ? 0 : pick < 3 ? -std::abs(big(rng)) % 100000 : std::abs(big(rng));
      const auto kind = small(rng) < 4 ? InvestorKind::working : InvestorKind::sleeping;
      const int wk = small(rng) % 3;
      // The cast below turns 0 to 2 straight into the enum, and 2 gets the narrow range that suits
      // basis points, negative values and values above 100 percent included. Reordering the enum
      // would hand these ranges to the wrong kinds.
      const qint64 wv = wk == 2 ? big(rng) % 20000 : big(rng);
      stakes << stake(capital, kind, WorkShareKind(wk), wv);
    }
    // Every fifth round uses a profit from -4 to 5 paisa, often fewer paisa than there are
    // investors, where the shares are made up almost wholly of leftover units.
    const qint64 profit = round % 5 == 0 ? qint64(small(rng)) - 4 : big(rng);
    const auto r = splitInvestorProfit(stakes, profit);
    qint64 sum = 0, work = 0;
    for (const auto& s : r.shares) {
      sum += s.sharePaisa;
      work += s.workSharePaisa;
      // Handing out the leftover paisa of a loss must not leave anyone with a gain.
      if (profit < 0) {
        EXPECT_LE(s.sharePaisa, 0);
      }
    }
    ASSERT_EQ(sum, profit) << "round " << round;
    ASSERT_EQ(work, r.workTotalPaisa);
    if (profit <= 0) {
      EXPECT_EQ(r.workTotalPaisa, 0);
    }
    if (profit > 0) {
      EXPECT_LE(r.workTotalPaisa, profit);
    }
  }
}

}  // namespace
}  // namespace qirvane
