// What the stock writers keep of the movement and lot rows through their lives: a
// reversed movement changes only its deletion marks, and a sale line takes only live
// lots in stock of its own product and variant, found by any of their codes.
#include "stock/stock_fixture.h"

#include "core/db/queries/phase5_queries.h"
#include "core/repos/lot_repo.h"
#include "support/time_zone.h"
#include "db/tables/stock_lots.h"
#include "db/tables/stock_movements.h"

namespace qirvane::test {
namespace {

// Follows stock movements and lots through reversal, restore, sale and lookup by code. Movements
// are compared as whole column maps before and after a change, while lots are taken in through a
// movement and then quoted, sold or searched. Lot intake and sale, like movement writes and
// reversals made through the stock repository, run inside a database transaction. Tests that
// depend on time advance the fixture clock between writes, so that newer and older rows can be
// told apart.
class StockSalesLifecycle : public StockFixture {
 protected:
  // The fixture works in Karachi time; the rest of this suite keeps the zone it started in.
  ScopedTimeZone zone_{"Asia/Karachi"};
  // The query does not filter on deletion, so a reversed movement can still be read. The id must
  // exist, because the result is unwrapped without a check.
  db::StockMovement movement(const QString& id) {
    return query::queryOne<db::StockMovementsTable>(db->connection(), "SELECT * FROM stock_movements WHERE id = ?", id)
        .value();
  }
  // Every column but the three a reversal or a restore may change.
  static schema::ColumnMap kept(const db::StockMovement& m) {
    schema::ColumnMap c = m.toColumns(false);
    // Columns are removed by name instead of listing the ones to compare, so any other column in
    // the map takes part in the comparison without a change here.
    std::erase_if(c, [](const auto& e) {
      return e.first == u"deleted_at" || e.first == u"deleted_by" || e.first == u"updated_at";
    });
    return c;
  }
  // Every code becomes one unit whose serial is the code plus "-serial", so "DUP" can also be
  // looked up as "DUP-serial". Product P and cost 100 are fixed; the movement and variant passed
  // in should agree with that product.
  QStringList intake(const QString& movementId, const QStringList& codes, const std::optional<QString>& variant) {
    QList<LotUnit> units;
    for (const QString& c : codes) units.append({c, std::nullopt, QString(c + "-serial")});
    return db->transaction(
        [&] { return LotRepo(*db).intake({"u", "biz", 100, movementId, "P", "manual", units, variant, std::nullopt}); });
  }
};

// Nearly every optional field is filled, so a reversal that dropped one would show up in the
// comparison. The cost value matches the quantity: 2 units at 150 make 300.
TEST_F(StockSalesLifecycle, AReversedMovementChangesOnlyItsDeletionMarks) {
  MovementArgs a;
  a.actorUserId = "u";
  a.businessId = "biz";
  a.productId = "P";
  a.reason = "sale";
  a.qty = -2;
  a.variantId = QString("V");
  a.unitCostPaisa = 150;
  a.costValuePaisa = 300;
  a.entryId = QString("E");
  a.saleItemId = QString("SI");
  a.note = QString("Red shirt");
  a.photoUrl = QString("biz/photo/k1.jpg");
  const QString id = *db->transaction([&] { return repo->stock().addMovementInTx(a); });
  const db::StockMovement written = movement(id);

  // Moving the clock first makes the deletion time differ from the time of writing, so a stale
  // updated_at cannot pass.
  step(5);
  db->transaction([&] { repo->stock().reverseEntryMovements("E", "u2", false); });
  const db::StockMovement reversed = movement(id);
  EXPECT_EQ(kept(reversed), kept(written));
  ASSERT_TRUE(reversed.deletedAt());
  EXPECT_EQ(*reversed.deletedAt(), fromUnixSeconds(toUnixSeconds(clockNow())));
  EXPECT_EQ(reversed.deletedBy(), QString("u2"));
  EXPECT_EQ(reversed.updatedAt(), *reversed.deletedAt());

  step(5);
  // The restore is given the exact deletion time read back from the row, which ties it to that one
  // reversal.
  db->transaction([&] { repo->stock().reverseEntryMovements("E", "u2", true, *reversed.deletedAt()); });
  const db::StockMovement restored = movement(id);
  EXPECT_EQ(kept(restored), kept(written));
  EXPECT_EQ(restored.deletedAt(), std::nullopt);
  EXPECT_EQ(restored.deletedBy(), std::nullopt);
  // A restore does not bring back the old updated_at; it stamps the current time, so the change
  // still counts as a newer edit.
  EXPECT_EQ(restored.updatedAt(), fromUnixSeconds(toUnixSeconds(clockNow())));
}

TEST_F(StockSalesLifecycle, ALineTakesOnlyLiveLotsInStockOfItsOwnVariant) {
  const QString looseIn = *move("P", 3, "restock", 100);
  const QString variantIn = *move("P", 2, "restock", 100, {}, QString("V"));
  const QStringList loose = intake(looseIn, {"L1", "L2", "L3"}, std::nullopt);
  const QStringList ofVariant = intake(variantIn, {"V1", "V2"}, QString("V"));
  ASSERT_EQ(loose.size(), 3);
  ASSERT_EQ(ofVariant.size(), 2);
  // States this system never writes, and a trashed lot.
  db->connection().run(QString("UPDATE stock_lots SET status = 'returned' WHERE id = '%1'").arg(loose[1]));
  db->connection().run(QString("UPDATE stock_lots SET status = 'lost' WHERE id = '%1'").arg(loose[2]));
  db->connection().run(QString("UPDATE stock_lots SET deleted_at = 1 WHERE id = '%1'").arg(ofVariant[1]));

  struct Case {
    const char* name;
    std::optional<QString> variant;
    QStringList asked;
    QStringList taken;
  };
  // In the first case loose[1] and loose[2] fail on status and ofVariant[0] on variant, leaving
  // loose[0]. In the second, loose[0] has no variant and ofVariant[1] is trashed, leaving
  // ofVariant[0].
  const Case cases[] = {
      {"a line without a variant", std::nullopt, {loose[0], loose[1], loose[2], ofVariant[0]}, {loose[0]}},
      {"a line of the variant", QString("V"), {loose[0], ofVariant[0], ofVariant[1]}, {ofVariant[0]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LotCost quoted = LotRepo(*db).quoteUnits("biz", c.asked, "P", c.variant);
    EXPECT_EQ(quoted.lotIds, c.taken);
  }
  // Even loose[0], which is in stock, is refused when the line is for another product.
  EXPECT_TRUE(LotRepo(*db).quoteUnits("biz", loose, "BOX", std::nullopt).lotIds.isEmpty());
  // The count covers the whole product across variants: one loose lot plus one of variant V.
  EXPECT_EQ(Phase5Queries(*db).liveProductLotCount("P", "biz"), 2) << "only live lots in stock count";

  const QString sale = *move("P", -1, "sale");
  // All five lots are offered, and the sale applies the same filter as the quote. Unsuitable lots
  // are skipped without failing the call.
  const LotCost sold = db->transaction([&] { return LotRepo(*db).sellUnits("biz", sale, loose + ofVariant, "P", std::nullopt); });
  EXPECT_EQ(sold.lotIds, QStringList{loose[0]});
  auto statusOf = [&](const QString& lot) {
    return query::scalar<QString>(db->connection(), "SELECT status FROM stock_lots WHERE id = ?", lot);
  };
  EXPECT_EQ(statusOf(loose[0]), "sold");
  EXPECT_EQ(statusOf(loose[1]), "returned");
  EXPECT_EQ(statusOf(ofVariant[0]), "in_stock");
  // Only the sold lot is linked to a consuming movement; the skipped ones stay unlinked.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_lots WHERE consumed_by_movement_id IS NOT NULL"), 1);
}

// Three lots share one code. The first is sold, so stock status decides the first lookup; the next
// two are both in stock, so age decides the second.
TEST_F(StockSalesLifecycle, ACodeFindsTheLotInStockAndAmongEqualsTheNewest) {
  const QString in = *move("P", 3, "restock", 100);
  const QStringList first = intake(in, {"DUP"}, std::nullopt);
  const QString sale = *move("P", -1, "sale");
  db->transaction([&] { LotRepo(*db).sellUnits("biz", sale, first, "P", std::nullopt); });
  step(1);
  const QStringList second = intake(in, {"DUP"}, std::nullopt);
  Phase5Queries q(*db);
  EXPECT_EQ(q.lotByCode("biz", " DUP ")->id(), second[0]) << "the one in stock, not the sold one";
  // Without this step the second and third lots would share a creation time, and "newest" would
  // not be decided by it.
  step(1);
  const QStringList third = intake(in, {"DUP"}, std::nullopt);
  EXPECT_EQ(q.lotByCode("biz", "DUP")->id(), third[0]) << "of two in stock, the newer";
  EXPECT_EQ(q.lotByCode("biz", "DUP-serial")->id(), third[0]) << "the serial number finds it too";
  EXPECT_FALSE(q.lotByCode("other-biz", "DUP"));
  // There is no WHERE clause, so all three lots are trashed and no older one can be found instead.
  db->connection().run("UPDATE stock_lots SET deleted_at = 1");
  EXPECT_FALSE(q.lotByCode("biz", "DUP")) << "a trashed lot is never found";
}

}  // namespace
}  // namespace qirvane::test
