// Reworking a khata's first sale: its lines replaced, renamed, re-spread and re-dated.
#include "ledger_fixture.h"

namespace qirvane {
namespace {

// Exercises the EntryRepo calls that rework the first sale of khata k1 after it was stored. Each
// test starts from sale(), then checks that lines, movements, note and dates stay in step with the
// entry.
class PrincipalSale : public test::LedgerFixture {
 protected:
  // Two lines of quantity 1, 600 and 400, adding up to the entry's 1000. The spread test relies on
  // that ratio.
  QString sale() {
    auto a = entry("gave", 1000);
    a.productLines = {{QStringLiteral("rice"), std::nullopt, QStringLiteral("Rice"), 1, 600},
                      {QStringLiteral("oil"), std::nullopt, QStringLiteral("Oil"), 1, 400}};
    return add(a);
  }
};

TEST(Spread, LargestRemainder) {
  EXPECT_EQ(spreadProportional({600, 400}, 1500), (QList<qint64>{900, 600}));
  // Each share is 33.33, cut to 33. The one paisa left over goes to the first of the equal
  // remainders, so the parts still add up to 100.
  EXPECT_EQ(spreadProportional({1, 1, 1}, 100), (QList<qint64>{34, 33, 33}));
  // With no weight to divide by, or a negative total as in the next case, every share is 0.
  EXPECT_EQ(spreadProportional({0, 0}, 100), (QList<qint64>{0, 0}));
  EXPECT_EQ(spreadProportional({5, 5}, -3), (QList<qint64>{0, 0}));
}

TEST_F(PrincipalSale, ReplacingLinesMovesStockAgainAndRewritesTheNote) {
  const QString id = sale();
  clock.advance(2000);
  entries->setKhataProducts("owner", "k1", {{QStringLiteral("tea"), std::nullopt, QStringLiteral("Tea"), 3, 100}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_items WHERE entry_id = ? AND deleted_at IS NULL", id), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE entry_id = ? AND deleted_at IS NULL", id), 1);
  // The rice and oil movements stay as deleted rows, while the single live one is for tea.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE entry_id = ? AND deleted_at IS NOT NULL", id), 2);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT note FROM entries WHERE id = ?", id), "Tea ×3");
  // The new line is worth only 3 × 100 = 300, yet the entry keeps its 1000.
  EXPECT_EQ(count("SELECT amount_paisa FROM entries WHERE id = ?", id), 1000) << "the amount stays";
}

TEST_F(PrincipalSale, SpreadRenameAndAlign) {
  const QString id = sale();
  EXPECT_TRUE(entries->spreadPrincipalSaleItems(std::nullopt, "k1", 1500));
  EXPECT_EQ(count("SELECT amount_paisa FROM sale_items WHERE position = 0"), 900);
  // Oil's share is 400 × 1500 / 1000 = 600, and with a quantity of 1 the unit price is the same.
  EXPECT_EQ(count("SELECT unit_price_paisa FROM sale_items WHERE position = 1"), 600);
  // An unknown khata reports false.
  EXPECT_FALSE(entries->spreadPrincipalSaleItems(std::nullopt, "nope", 1500));

  const qint64 rows = count("SELECT COUNT(*) FROM outbox");
  // Only the day is compared: 18:00 on the sale's own date queues nothing.
  entries->alignPrincipalDate("k1", QDateTime(QDate(2024, 3, 5), QTime(18, 0)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), rows) << "already on the day";
  entries->alignPrincipalDate("k1", QDateTime(QDate(2024, 3, 1), QTime(18, 0)));
  // The date is stored as the start of the day, dropping the 18:00, and both sale lines take it
  // too.
  EXPECT_EQ(count("SELECT entry_date FROM entries WHERE id = ?", id), toUnixSeconds(QDate(2024, 3, 1).startOfDay()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_items WHERE sale_date = ?", toUnixSeconds(QDate(2024, 3, 1).startOfDay())), 2);

  entries->renameSaleLines(id, QStringLiteral("  "));  // two lines: nothing single to rename
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE note IS NULL"), 0);
}

TEST_F(PrincipalSale, DateHealRunsOnce) {
  sale();
  // Puts the opening on another day than the sale, so a repair that did run would have a date to
  // move.
  run("UPDATE khatas SET opened_at = ? WHERE id = 'k1'", toUnixSeconds(QDateTime(QDate(2024, 2, 1), QTime(9, 0))));
  entries->healPrincipalDatesOnce({});
  entries->healPrincipalDatesOnce({"biz"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE entry_date = ?", toUnixSeconds(QDate(2024, 2, 1).startOfDay())), 0)
      << "the first run, with no businesses, used the repair up";
}

}  // namespace
}  // namespace qirvane
