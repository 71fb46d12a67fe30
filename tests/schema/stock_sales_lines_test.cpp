// Sale lines as their readers take them: a line is costed only when both of its costs
// are set, and the lines of one sale read in their place, then by id; the money of a
// counter sale as its wallet leg takes it.
#include <gtest/gtest.h>

#include "core/db/queries/insight_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/repos/wallet_repo.h"
#include "stock_queries/fixture.h"
#include "support/time_zone.h"

namespace qirvane::test {
namespace {

// Seeds one customer with a khata and an entry, adds sale lines or counter sales, and compares
// what the query classes and the wallet repo read back. The sales are dated noon of one fixed day,
// so a range of that single day covers them and only their costs, places or kinds decide the
// result. The zone member is built before SetUp runs, so dates turn into seconds in Karachi time.
class SaleLineReads : public StockDb {
 protected:
  // The fixture works in Karachi time; the rest of this suite keeps the zone it started in.
  ScopedTimeZone zone_{"Asia/Karachi"};
  void SetUp() override {
    StockDb::SetUp();
    // Each row names the one before it: the khata its party, the entry its khata, and later the
    // sale lines this entry.
    ins("parties", {{"id", s("p")}, {"business_id", s("b")}, {"kind", s("customer")}});
    ins("khatas", {{"id", s("k")}, {"business_id", s("b")}, {"party_id", s("p")}});
    ins("entries", {{"id", s("e")}, {"business_id", s("b")}, {"khata_id", s("k")}, {"type", s("gave")}});
  }
  qint64 at() const { return QDateTime(day, QTime(12, 0)).toSecsSinceEpoch(); }
  // A cost not given is written as NULL, not as 0, so an unset cost stays distinct from a cost of
  // nothing.
  void line(const char* id, qint64 position, qint64 amount, std::optional<qint64> unitCost, std::optional<qint64> costValue) {
    ins("sale_items", {{"id", s(id)}, {"business_id", s("b")}, {"entry_id", s("e")}, {"sale_date", at()}, {"name", s(id)},
                       {"qty", 1.0}, {"amount_paisa", amount}, {"position", position},
                       {"unit_cost_paisa", unitCost ? QVariant(*unitCost) : QVariant()},
                       {"cost_value_paisa", costValue ? QVariant(*costValue) : QVariant()}});
  }
  const QDate day{2026, 3, 9};
};

TEST_F(SaleLineReads, ALineWithOnlyOneOfItsCostsIsUncosted) {
  line("full", 0, 1000, 600, 600);
  line("unit-only", 1, 300, 100, std::nullopt);
  line("value-only", 2, 200, std::nullopt, 150);
  line("none", 3, 50, std::nullopt, std::nullopt);
  InsightQueries iq(*db);
  // Only "full" has both costs: 1000 - 600 leaves 400 gross. The others count as uncosted, 300 +
  // 200 + 50 = 550 over three lines, and none of their money enters the revenue.
  EXPECT_EQ(iq.profitSaleRollup(s("b"), day, day),
            (ProfitSaleRollup{.cogsPaisa = 600, .grossPaisa = 400, .revenuePaisa = 1000, .uncostedCount = 3, .uncostedPaisa = 550}));
  EXPECT_EQ(iq.profitDayRows(s("b"), day, day), (QList<ProfitDayRow>{{day, 400}}));
  EXPECT_EQ(iq.khataCostProfit(s("k")), (KhataCostProfit{.cogs = 600, .costed = 1, .revenue = 1000, .uncosted = 3}));
}

TEST_F(SaleLineReads, LinesOfOneSaleReadInPlaceThenById) {
  line("c", 0, 1, std::nullopt, std::nullopt);
  line("a", 1, 1, std::nullopt, std::nullopt);
  line("b", 0, 1, std::nullopt, std::nullopt);
  // This line also stands at position 0 and would read between c and a if trashed lines were not
  // left out.
  ins("sale_items", {{"id", s("gone")}, {"business_id", s("b")}, {"entry_id", s("e")}, {"sale_date", at()}, {"name", s("gone")},
                     {"qty", 1.0}, {"position", 0}, {"deleted_at", 5}});
  QStringList ids;
  for (const auto& l : RedesignHomeQueries(*db).entrySaleItems(s("e"))) ids << l.id();
  EXPECT_EQ(ids, (QStringList{s("b"), s("c"), s("a")}));
}

TEST_F(SaleLineReads, ACounterSaleLegTakesItsFactsAndAReturnPaysOut) {
  struct Case {
    const char* id;
    const char* kind;  // "": left to the column's default
    qint64 deletedAt;  // 0: live
    std::optional<const char*> direction;  // none: no leg
  };
  const Case cases[] = {
      {"sale", "", 0, "in"},
      {"ret", "return", 0, "out"},
      {"other", "exchange", 0, "in"},
      {"gone", "sale", 5, std::nullopt},
  };
  for (const Case& c : cases) {
    ins("counter_sales", {{"id", s(c.id)}, {"business_id", s("b")}, {"sale_date", at()}, {"total_paisa", 1250},
                          {"wallet_id", s("w1")}, {"deleted_at", c.deletedAt ? QVariant(c.deletedAt) : QVariant()}});
    // The insert above names no kind, so the first case keeps the column's default and the others
    // get theirs here.
    if (*c.kind) db->connection().run(QStringLiteral("UPDATE counter_sales SET kind = ? WHERE id = ?"), s(c.kind), s(c.id));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto leg = WalletRepo(*db).sourceLegFacts(s("counter_sale"), s(c.id));
    ASSERT_EQ(leg.has_value(), c.direction.has_value());
    if (!leg) continue;
    EXPECT_EQ(leg->direction, s(*c.direction));
    EXPECT_EQ(leg->amountPaisa, 1250);
    EXPECT_EQ(leg->day, QDateTime::fromSecsSinceEpoch(at()));
    EXPECT_EQ(leg->scalar, s("w1"));
  }
  // An id without a sale gives no leg at all, not a leg filled with zeros.
  EXPECT_FALSE(WalletRepo(*db).sourceLegFacts(s("counter_sale"), s("missing")));
}

}  // namespace
}  // namespace qirvane::test
