// A variant's life in the trash: kept out while a lot of it is in stock, marked with the
// time and the actor, and brought back under a live product with its stock figure
// rebuilt from the live movements.
#include "stock/stock_fixture.h"

#include "core/repos/lot_repo.h"
#include "core/repos/variant_repo.h"
#include "support/time_zone.h"

namespace qirvane::test {
namespace {

class VariantTrashRows : public StockFixture {
 protected:
  // The fixture works in Karachi time; the rest of this suite keeps the zone it started in.
  ScopedTimeZone zone_{"Asia/Karachi"};

  double variantStock() {
    return query::scalar<double>(db->connection(), "SELECT stock_cached FROM product_variants WHERE id = 'V'");
  }
  VariantRepo variants() { return VariantRepo(*db); }
};

TEST_F(VariantTrashRows, ALotInStockKeepsItOutAndARestoreRebuildsItsStock) {
  const QString in = *move("P", 1, "restock", 100, {}, QString("V"));
  const QStringList lot = db->transaction(
      [&] { return LotRepo(*db).intake({"u", "biz", 100, in, "P", "manual", {{"IMEI-9"}}, QString("V"), std::nullopt}); });
  ASSERT_EQ(lot.size(), 1);
  move("P", -1, "damage", {}, {}, QString("V"));
  ASSERT_EQ(variantStock(), 0.0);
  EXPECT_FALSE(variants().trash("V", "u")) << "its lot is still in stock";
  db->connection().run("UPDATE stock_lots SET status = 'sold'");

  step(3);
  ASSERT_TRUE(variants().trash("V", "u2"));
  const auto trashed = variants().get("V");
  const QDateTime now = fromUnixSeconds(toUnixSeconds(clockNow()));
  EXPECT_EQ(trashed->deletedAt(), now);
  EXPECT_EQ(trashed->deletedBy(), QString("u2"));
  EXPECT_EQ(trashed->updatedAt(), now);
  EXPECT_FALSE(variants().trash("V", "u2")) << "already in the trash";

  // While it lay in the trash a movement of it arrived; the figure it comes back with
  // is the sum of its live movements, a revalue adding nothing.
  db->connection().run("UPDATE product_variants SET stock_cached = 99 WHERE id = 'V'");
  move("P", 4, "restock", 100, {}, QString("V"));
  move("P", 0, "revalue", 120, {}, QString("V"));
  step(3);
  ASSERT_TRUE(variants().restore("V", "u"));
  const auto back = variants().get("V");
  EXPECT_EQ(back->deletedAt(), std::nullopt);
  EXPECT_EQ(back->deletedBy(), std::nullopt);
  EXPECT_EQ(back->updatedAt(), fromUnixSeconds(toUnixSeconds(clockNow())));
  EXPECT_EQ(variantStock(), 4.0);
  EXPECT_EQ(query::scalar<QString>(db->connection(),
                                   "SELECT action FROM edit_logs WHERE row_id = 'V' ORDER BY at DESC, rowid DESC LIMIT 1"),
            "restore");
  EXPECT_FALSE(variants().restore("V", "u")) << "a live variant has nothing to restore";
}

}  // namespace
}  // namespace qirvane::test
