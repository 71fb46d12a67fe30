// The weighted-average fold on its worked figures: each case folds a short history
// and checks the pool's quantity, value and average.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>

#include "core/stock/cost_fold.h"

namespace qirvane {
namespace {

// Folds short hand-made histories with CostFold::fold and compares the checkpoint that comes back.
// The helpers build the input: times are seconds after one fixed base, so movements are ordered by
// that offset and then by id. A returned checkpoint can be the start of the next fold, which is
// how the cases show that folding in steps ends in the same state as folding at once.
QDateTime t(int s) { return QDateTime::fromSecsSinceEpoch(1'700'000'000 + s, QTimeZone::utc()); }

// unit is the cost of one piece and value the cost of the whole movement: 5 pieces with a value of
// 650 cost 130 each.
MovementInput mv(const QString& id, int at, double qty, const QString& reason, std::optional<qint64> unit = {},
                 std::optional<qint64> value = {}) {
  return {id, t(at), qty, reason, unit, value};
}

// Sets no watermark, so a fold that starts here skips no movement as already counted.
CostCheckpoint state(double qty, qint64 value, std::optional<qint64> avg) {
  CostCheckpoint c;
  c.qty = qty;
  c.valuePaisa = value;
  c.avgPaisa = avg;
  return c;
}

// A half goes towards the greater number, not away from zero: 2.5 gives 3 but -2.5 gives -2. NaN
// and both infinities give 0.
TEST(RoundHalfUpPaisa, HalvesGoUpNonNumbersGiveZero) {
  const struct {
    double in;
    qint64 out;
  } cases[] = {{2.5, 3}, {2.49, 2}, {-2.5, -2}, {-2.51, -3}, {113.636, 114}, {0.0, 0},
               {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
               {-std::numeric_limits<double>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(roundHalfUpPaisa(c.in), c.out) << c.in;
}

TEST(CostFold, EmptyListReturnsStart) {
  EXPECT_EQ(CostFold::fold({}), CostCheckpoint::zero());
  const auto s = state(3, 300, 100);
  EXPECT_EQ(CostFold::fold({}, s), s);
}

TEST(CostFold, WorkedHistory) {
  // opening 10 @100, sale -4, restock 5 for 650 (no unit)
  const auto a = CostFold::fold({mv("a", 1, 10, "opening", 100)});
  EXPECT_EQ(a.qty, 10);
  EXPECT_EQ(a.valuePaisa, 1000);
  EXPECT_EQ(a.avgPaisa, 100);
  EXPECT_EQ(a.lastCostPaisa, 100);
  EXPECT_EQ(a.lastPurchaseAt, t(1));
  // Stock leaves at the average, so the sale takes 4 × 100 off the value and the average stays as
  // it was.
  const auto b = CostFold::fold({mv("b", 2, -4, "sale")}, a);
  EXPECT_EQ(b.valuePaisa, 600);
  EXPECT_EQ(b.qty, 6);
  EXPECT_EQ(b.avgPaisa, 100);
  EXPECT_EQ(b.lastSoldAt, t(2));
  const auto c = CostFold::fold({mv("c", 3, 5, "restock", std::nullopt, 650)}, b);
  EXPECT_EQ(c.valuePaisa, 1250);
  EXPECT_EQ(c.qty, 11);
  EXPECT_EQ(c.avgPaisa, 114);
  EXPECT_EQ(c.lastCostPaisa, 130);
  EXPECT_EQ(c.watermarkId, QString("c"));
}

// avg without a value means that no cost is known for the pool yet, which differs from an average
// of 0.
struct Case {
  const char* name;
  CostCheckpoint start;
  QList<MovementInput> moves;
  double qty;
  qint64 value;
  std::optional<qint64> avg;
};

// Below zero, the value stops at 0 but the average is kept, so 5 uncosted pieces coming into -3
// leave 2 × 100 = 200. For a costed restock of 5 at 120 into -3, three pieces fill the gap and 2 ×
// 120 = 240 remains.
TEST(CostFold, Cases) {
  // When the first cost arrives, earlier uncosted stock takes it too: 6 for 300 are 50 each, so
  // all 10 are worth 500. A revalue sets the average and ignores its own quantity: the 3 given to
  // the pool of -2 leaves it at -2.
  const Case cases[] = {
      {"oversell", state(2, 200, 100), {mv("s", 1, -5, "sale")}, -3, 0, 100},
      {"restock from negative values only the part above zero", state(-3, 0, 100),
       {mv("r", 1, 5, "restock", 120)}, 2, 240, 120},
      {"uncosted stock in from negative", state(-3, 0, 100), {mv("r", 1, 5, "adjust")}, 2, 200, 100},
      {"first costed stock in values earlier uncosted stock", {},
       {mv("a", 1, 4, "adjust"), mv("b", 2, 6, "restock", std::nullopt, 300)}, 10, 500, 50},
      {"uncosted stock in on a new pool", {}, {mv("a", 1, 4, "adjust")}, 4, 0, std::nullopt},
      {"costed stock in leaving the pool at zero", state(-5, 0, 100), {mv("r", 1, 5, "restock", 130)}, 0, 0, 130},
      {"revalue", state(10, 1000, 100), {mv("v", 1, 0, "revalue", 80)}, 10, 800, 80},
      {"revalue of a negative pool", state(-2, 0, 100), {mv("v", 1, 3, "revalue", 80)}, -2, 0, 80},
      {"revalue without a cost", state(10, 1000, 100), {mv("v", 1, 0, "revalue")}, 10, 1000, 100},
      {"zero quantity changes nothing", state(10, 1000, 100), {mv("z", 1, 0, "adjust", 5)}, 10, 1000, 100},
  };
  for (const auto& c : cases) {
    const auto r = CostFold::fold(c.moves, c.start);
    EXPECT_EQ(r.qty, c.qty) << c.name;
    EXPECT_EQ(r.valuePaisa, c.value) << c.name;
    EXPECT_EQ(r.avgPaisa, c.avg) << c.name;
    // The watermark moves on even when a movement changes no figure, as with zero quantity.
    EXPECT_EQ(r.watermarkId, c.moves.last().id) << c.name;
  }
}

// A transfer in brings value and average like a purchase, 5 × 100 = 500, but leaves the last cost
// and purchase date unset.
TEST(CostFold, TransferInDoesNotSetLastPurchase) {
  const auto r = CostFold::fold({mv("t", 1, 5, "transfer_in", 100)});
  EXPECT_EQ(r.valuePaisa, 500);
  EXPECT_EQ(r.avgPaisa, 100);
  EXPECT_FALSE(r.lastCostPaisa);
  EXPECT_FALSE(r.lastPurchaseAt);
}

TEST(CostFold, OrderAndWatermark) {
  // Same second: id order, whatever the list order.
  const QList<MovementInput> moves{mv("b", 1, -5, "sale"), mv("a", 1, 10, "opening", 100)};
  const auto r = CostFold::fold(moves);
  EXPECT_EQ(r.qty, 5);
  EXPECT_EQ(r.valuePaisa, 500);
  // Either order ends at 5 pieces worth 500, so it is the watermark that shows "b" was folded
  // last.
  EXPECT_EQ(r.watermarkId, QString("b"));
  // Exactly the watermark is skipped; same time with a greater id is folded.
  EXPECT_EQ(CostFold::fold({mv("b", 1, -5, "sale")}, r), r);
  EXPECT_EQ(CostFold::fold({mv("c", 1, -1, "sale")}, r).qty, 4);
}

TEST(CostFold, FoldingInPartsEqualsFoldingAtOnce) {
  QList<MovementInput> all;
  for (int i = 0; i < 200; ++i) {
    const QString id = QString("m%1").arg(i, 4, 10, QChar('0'));
    if (i % 3 == 0)
      all.append(mv(id, i / 2, 7, "restock", 100 + i));
    else if (i % 7 == 0)
      all.append(mv(id, i / 2, 0, "revalue", 150));
    else
      all.append(mv(id, i / 2, -2, "sale"));
  }
  const auto whole = CostFold::fold(all);
  // Two movements share each second, and the cut at 77 falls inside one: m0076 and m0077 both have
  // offset 38, so only the id tells the folded one from the next.
  const auto first = CostFold::fold(all.mid(0, 77));
  EXPECT_EQ(CostFold::fold(all, first), whole);  // the prefix is skipped by the watermark
  EXPECT_EQ(CostFold::fold(all.mid(77), first), whole);
}

}  // namespace
}  // namespace qirvane
