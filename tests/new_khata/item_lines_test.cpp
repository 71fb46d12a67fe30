// Item line amounts, the discount for all lines, fitting a typed total and spreading a
// plan's total onto the lines.
#include <gtest/gtest.h>

#include "core/khata/item_lines.h"

namespace qirvane::khata {
namespace {

// Checks the arithmetic of item lines: quantity and rate are typed text, results are whole paisa.
// The helper builds a named line, and the tests read its amounts or pass lists to functions that
// change the lines in place to reach a discount or a total. The discount counts as open when its
// text is not empty.
ItemLine line(const char* qty, const char* rate, const char* disc = "", const QString& kind = kDiscountAmount) {
  ItemLine l;
  l.name = QStringLiteral("Item");
  l.qty = QString::fromLatin1(qty);
  l.rate = QString::fromLatin1(rate);
  l.discount = QString::fromLatin1(disc);
  l.discountKind = kind;
  l.discountOpen = !l.discount.isEmpty();
  return l;
}

// A quantity of zero, blank or a lone point counts as 1. 1.5 at 33.33 is 4,999.5 paisa and rounds
// to 5,000; 12.5% of 999 is 124.875 and rounds to 125. A discount stops at the gross, so 150%
// leaves 0, and "nan" takes nothing off.
TEST(ItemLines, AmountRules) {
  const struct {
    ItemLine l;
    qint64 gross, discount, net;
  } cases[] = {
      {line("0", "50"), 5000, 0, 5000},
      {line("", "50"), 5000, 0, 5000},
      {line(".", "50"), 5000, 0, 5000},
      {line("1.5", "33.33"), 5000, 0, 5000},
      {line("1", "9.99", "12.5", kDiscountPct), 999, 125, 874},
      {line("1", "10", "150", kDiscountPct), 1000, 1000, 0},
      {line("1", "", "5"), 0, 0, 0},
      {line("2", "100", "30"), 20000, 3000, 17000},
      {line("1", "10", "nan", kDiscountPct), 1000, 0, 1000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.l.grossPaisa(), c.gross) << c.l.qty.toStdString() << " " << c.l.rate.toStdString();
    EXPECT_EQ(c.l.discountPaisa(), c.discount);
    EXPECT_EQ(c.l.netPaisa(), c.net);
  }
  // A line without a name adds nothing to the total, so its 1,000 paisa is left out of the 500.
  ItemLine unnamed = line("1", "10");
  unnamed.name.clear();
  EXPECT_FALSE(unnamed.usable());
  EXPECT_EQ(linesTotalPaisa({unnamed, line("1", "5")}), 500);
  // The rate of 10 is 1,000 paisa, under the minimum of 1,200.
  ItemLine low = line("1", "10");
  low.minPricePaisa = 1200;
  EXPECT_TRUE(low.belowMinRate());
}

// The discount comes to 1,000 paisa on each of the three lines; blank text afterwards clears and
// closes it.
TEST(ItemLines, DiscountForAll) {
  QList<ItemLine> lines = {line("1", "100"), line("1", "100"), line("1", "100")};
  applyDiscountToAll(lines, QStringLiteral("10"), false);
  EXPECT_EQ(linesDiscountPaisa(lines), 3000);
  applyDiscountToAll(lines, QStringLiteral(" "), false);
  EXPECT_EQ(linesDiscountPaisa(lines), 0);
  EXPECT_FALSE(lines[0].discountOpen);
}

// Both lists start at 20,000 paisa. The lower target needs 4,999 off, an odd amount two equal
// shares cannot make, yet the total must match to the paisa.
TEST(ItemLines, TypedTotalFitsTheLines) {
  QList<ItemLine> up = {line("1", "100"), line("2", "50")};
  applyTypedTotal(up, 30000);
  EXPECT_EQ(linesTotalPaisa(up), 30000);
  QList<ItemLine> down = {line("1", "100"), line("1", "100")};
  applyTypedTotal(down, 15001);
  EXPECT_EQ(linesTotalPaisa(down), 15001);
  EXPECT_TRUE(down[0].discountOpen);
}

TEST(ItemLines, SpreadOntoLines) {
  struct Case {
    QList<ItemLine> lines;
    qint64 total;
    QStringList rates;
  };
  // 23,000 over 20,000 scales the rates by 1.15. The odd paisa of 23,001 goes to the quantity-1
  // line, as on the quantity-2 line it would count twice. With 10% off, a rate of 110 nets 99.
  const QList<Case> cases = {
      {{line("1", "100"), line("2", "50")}, 23000, {"115", "57.5"}},
      {{line("1", "100"), line("2", "50")}, 23001, {"115.01", "57.5"}},
      {{line("3", "10")}, 3100, {"10.34"}},
      {{line("1", "100", "10", kDiscountPct)}, 9900, {"110"}},
  };
  // Copied, because spreading rewrites the lines and the table is const.
  for (auto c : cases) {
    ASSERT_TRUE(spreadOntoLines(c.lines, c.total));
    QStringList rates;
    for (const auto& l : c.lines) rates << l.rate;
    EXPECT_EQ(rates, c.rates) << c.total;
    EXPECT_EQ(linesTotalPaisa(c.lines), c.total);
  }
  // qty 3 at 10 -> 3,100: an amount discount of 0.02 closes the gap.
  QList<ItemLine> three = {line("3", "10")};
  // Three at 10.33 make 3,099, one short; three at 10.34 make 3,102, two over.
  spreadOntoLines(three, 3100);
  EXPECT_EQ(three[0].discount, "0.02");
  EXPECT_EQ(three[0].discountKind, kDiscountAmount);
  // Named lines without rates: the first quantity-1 line takes the whole total.
  QList<ItemLine> bare = {line("2", ""), line("1", "")};
  spreadOntoLines(bare, 5000);
  EXPECT_EQ(bare[1].rate, "50");
  EXPECT_EQ(linesTotalPaisa(bare), 5000);
  // Every line a percent-discount line: the last one's discount becomes an amount.
  QList<ItemLine> pct = {line("3", "10", "10", kDiscountPct)};
  // With 10% kept, a rate of 10.37 nets 2,800 and 10.38 nets 2,803, so no whole-paisa rate gives
  // 2,801.
  spreadOntoLines(pct, 2801);
  EXPECT_EQ(linesTotalPaisa(pct), 2801);
  EXPECT_EQ(pct[0].discountKind, kDiscountAmount);
  QList<ItemLine> none;
  // With no lines there is nothing to carry the total, and the caller is told by false.
  EXPECT_FALSE(spreadOntoLines(none, 100));
}

}  // namespace
}  // namespace qirvane::khata
