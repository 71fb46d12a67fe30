// The stock repositories rebuild the stock caches through the one rebuild the
// queries own, which agrees with what the movement writer keeps: a revaluation never
// counts as stock and trashed movements never count.
#include "stock/stock_fixture.h"

#include "core/db/queries/phase5_queries.h"
#include "core/repos/stock_ops.h"

namespace qirvane::test {
namespace {

using SharedCaches = StockFixture;

TEST_F(SharedCaches, StockRebuildMatchesTheWriterAndIgnoresRevaluations) {
  move("P", 10, "purchase", 100, 1000);
  move("P", 3, "revalue", 80);  // a value change: its quantity is not stock
  const auto sale = move("P", -4, "sale", std::nullopt, std::nullopt, QStringLiteral("V"));
  ASSERT_TRUE(sale.has_value());
  const double written = cached("P");
  EXPECT_DOUBLE_EQ(written, 6);
  db->connection().run(QStringLiteral("UPDATE products SET stock_cached = 99"));
  db->connection().run(QStringLiteral("UPDATE product_variants SET stock_cached = 99"));
  rebuildStockCaches(*db, {QStringLiteral("P")});
  EXPECT_DOUBLE_EQ(cached("P"), written);
  EXPECT_DOUBLE_EQ(query::scalar<double>(db->connection(), QStringLiteral("SELECT stock_cached FROM product_variants WHERE id = 'V'")), -4);
  db->transaction([&] { repo->stock().reverseMovementsByIds("u", {*sale}, false); });
  db->connection().run(QStringLiteral("UPDATE products SET stock_cached = 0"));
  Phase5Queries(*db).rebuildStockCaches({QStringLiteral("P")});
  EXPECT_DOUBLE_EQ(cached("P"), 10);
}

}  // namespace
}  // namespace qirvane::test
