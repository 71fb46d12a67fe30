// The movement ledger: appends and the caches, trash and restore by stamp (distinct
// stamps, the legacy window), lots flipped with their movements.
#include "stock_fixture.h"

#include <stdexcept>

#include "core/repos/lot_repo.h"
#include "core/util/errors.h"

namespace qirvane {
namespace {

class StockOpsTest : public test::StockFixture {
 protected:
  double variantCached() {
    return query::scalar<double>(db->connection(), "SELECT stock_cached FROM product_variants WHERE id = 'V'");
  }
  QStringList outboxTables() {
    // The order by seq gives the order in which the rows were queued, which the variant sale test
    // compares as a list.
    return query::queryMapped<QString>(db->connection(), "SELECT table_name FROM outbox ORDER BY seq",
                                       [](const sqlite::Statement& s) { return s.text(0); });
  }
};

TEST_F(StockOpsTest, AppendsAndTheCaches) {
  const struct {
    const char* name;
    double qty;
    const char* reason;
    bool written;
    double cacheAfter;
  } cases[] = {
      {"zero restock is refused", 0, "restock", false, 0},
      {"zero revalue is written", 0, "revalue", true, 0},
      {"revalue never moves the cache", 5, "revalue", true, 0},
      {"restock raises the cache", 4, "restock", true, 4},
  };
  for (const auto& c : cases) {
    // Both the ledger and the cache are cleared for each case, so cacheAfter is the effect of that
    // one movement and not a running total.
    db->connection().run("DELETE FROM stock_movements");
    db->connection().run("UPDATE products SET stock_cached = 0");
    const auto id = move("P", c.qty, c.reason, 100);
    EXPECT_EQ(id.has_value(), c.written) << c.name;
    EXPECT_EQ(cached("P"), c.cacheAfter) << c.name;
  }
}

TEST_F(StockOpsTest, VariantSaleQueuesMovementThenVariantThenProduct) {
  const qint64 before = totalOutbox();
  move("P", -2, "sale", std::nullopt, std::nullopt, QString("V"));
  EXPECT_EQ(variantCached(), -2);
  EXPECT_EQ(cached("P"), -2);
  // Skipping the rows counted before the sale leaves the ones the sale itself queued, so earlier
  // outbox rows cannot shift the comparison.
  const QStringList tables = outboxTables().mid(int(before));
  EXPECT_EQ(tables, (QStringList{"stock_movements", "product_variants", "products"}));
}

TEST_F(StockOpsTest, MissingProductStillWritesTheMovement) {
  EXPECT_TRUE(move("GONE", 3, "restock"));
  // The ledger row does not depend on a products row; just the product's own update drops out. The
  // zero also shows that the fixture's direct product inserts queue nothing.
  EXPECT_EQ(outboxRows("products"), 0);
  EXPECT_EQ(outboxRows("stock_movements"), 1);
}

TEST_F(StockOpsTest, TrashRestoreByStampAndCachesFromTheLedger) {
  // The entry id set on the next line is the link that the reversal searches by. The restock below
  // has no entry, so it stays live throughout.
  MovementArgs a{"u", "biz", "P", "sale", -3};
  a.entryId = QString("E");
  move("P", 10, "restock", 100);
  db->transaction([&] { repo->stock().addMovementInTx(a); });
  // If the reversal added the 3 pieces back to the cache, it would show 1002. The expected 10 can
  // come only from summing the live movements again.
  db->connection().run("UPDATE products SET stock_cached = 999");  // a stale cache
  db->transaction([&] { repo->stock().reverseEntryMovements("E", "u", false); });
  EXPECT_EQ(cached("P"), 10) << "rebuilt from the live movements";
  const qint64 firstStamp = count("SELECT deleted_at FROM stock_movements WHERE entry_id = 'E'");

  // A second group of the same entry trashed within the same second gets the next second.
  db->transaction([&] { repo->stock().addMovementInTx(a); });
  // The clock has not moved, so both groups would get the same stamp. A restore picks its group by
  // stamp, so equal stamps would bring both sales back together.
  db->transaction([&] { repo->stock().reverseEntryMovements("E", "u", false); });
  EXPECT_EQ(count("SELECT COUNT(DISTINCT deleted_at) FROM stock_movements WHERE entry_id = 'E'"), 2);
  EXPECT_EQ(count("SELECT MAX(deleted_at) FROM stock_movements WHERE entry_id = 'E'"), firstStamp + 1);

  // Trashing again finds no live rows and writes nothing.
  const qint64 before = totalOutbox();
  db->transaction([&] { repo->stock().reverseEntryMovements("E", "u", false); });
  EXPECT_EQ(totalOutbox(), before);

  // Restore with the first stamp brings back only the first group.
  db->transaction([&] { repo->stock().reverseEntryMovements("E", "u", true, fromUnixSeconds(firstStamp)); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE entry_id = 'E' AND deleted_at IS NULL"), 1);
  // The restock of 10 and the one restored sale of 3 leave 7 pieces. At 100 paisa each the pool
  // holds 700. With both groups restored the cache would be 4.
  EXPECT_EQ(cached("P"), 7);
  EXPECT_EQ(pool("P").onHandValuePaisa(), 700);
}

// A restore may name a stamp a little earlier than the one on the row. The row is matched up to
// five seconds back and no longer at six.
TEST_F(StockOpsTest, LegacyStampWindow) {
  const struct {
    int earlierBy;
    bool restored;
  } cases[] = {{0, true}, {3, true}, {5, true}, {6, false}};
  for (const auto& c : cases) {
    // A case that restores its movement leaves it live, so without this the next case would count
    // two rows.
    db->connection().run("DELETE FROM stock_movements");
    const auto id = move("P", 2, "restock");
    const QDateTime stamp = fromUnixSeconds(toUnixSeconds(clockNow()) + 10);
    db->transaction([&] { repo->stock().reverseMovementsByIds("u", {*id}, false, stamp); });
    // The row carries the stamp itself, and the restore asks for one earlierBy seconds before it.
    // With 5 it still matches and the count is 1; with 6 nothing matches and the count stays 0.
    db->transaction([&] { repo->stock().reverseMovementsByIds("u", {*id}, true, stamp.addSecs(-c.earlierBy)); });
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE deleted_at IS NULL"), c.restored ? 1 : 0)
        << c.earlierBy;
  }
}

// The column name is checked before the list of values, so a bad name fails even when there would
// be nothing to do. A known column with an empty list passes quietly.
TEST_F(StockOpsTest, BadLinkColumnThrowsEvenForNoValues) {
  db->transaction([&] {
    try {
      // The error is caught by hand, not with a throw macro, because its message is compared too.
      repo->stock().reverseMovementGroupIn("u", "bill_id", false, std::nullopt, {});
      ADD_FAILURE() << "no error";
    } catch (const ArgumentError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("reverseMovementGroup: bad column bill_id"));
    }
    EXPECT_NO_THROW(repo->stock().reverseMovementGroupIn("u", "entry_id", false, std::nullopt, {}));
  });
}

TEST_F(StockOpsTest, LotsFollowTheirMovements) {
  LotRepo lots(*db);
  const auto intakeId = move("P", 3, "restock", 500);
  QStringList ids;
  db->transaction([&] {
    // Four pieces are offered and three are made: codes are trimmed and the blank one is dropped.
    // A piece takes the shared cost of 500 unless it names its own, as IMEI-2 does with 480.
    ids = lots.intake({"u", "biz", 500, *intakeId, "P", "purchase",
                       {{" IMEI-1 "}, {""}, {"IMEI-2", {}, {}, 480}, {"IMEI-3"}}});
  });
  ASSERT_EQ(ids.size(), 3);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT lot_code FROM stock_lots WHERE id = ?", ids[0]), "IMEI-1");
  EXPECT_EQ(count("SELECT unit_cost_paisa FROM stock_lots WHERE id = ?", ids[1]), 480);

  const auto saleId = move("P", -1, "sale");
  LotCost sold;
  // The same piece twice, an empty id and an unknown id are all passed over without an error. One
  // piece is sold, so the total is its cost of 500 and not 1000.
  db->transaction([&] { sold = lots.sellUnits("biz", *saleId, {ids[0], ids[0], "", "nope"}, "P", std::nullopt); });
  EXPECT_EQ(sold.lotIds, QStringList{ids[0]});
  EXPECT_EQ(sold.totalCostPaisa, 500);

  // Trashing the stock-in trashes the two unsold pieces only; restoring brings them back.
  step(1);
  db->transaction([&] { repo->stock().reverseMovementsByIds("u", {*intakeId}, false); });
  // Three pieces came in and one was sold. The sold one belongs to a live sale, so it stays when
  // its stock-in is trashed.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_lots WHERE deleted_at IS NULL"), 1);
  // The stamp is read back from the movement because the restore finds its rows by it. The pieces
  // are expected back by the same stamp.
  const qint64 stamp = count("SELECT deleted_at FROM stock_movements WHERE id = ?", *intakeId);
  db->transaction([&] { repo->stock().reverseMovementsByIds("u", {*intakeId}, true, fromUnixSeconds(stamp)); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_lots WHERE deleted_at IS NULL"), 3);

  // Trashing the sale puts the piece back in stock; restoring sells it again.
  db->transaction([&] { repo->stock().reverseMovementsByIds("u", {*saleId}, false); });
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT status FROM stock_lots WHERE id = ?", ids[0]), "in_stock");
  const qint64 saleStamp = count("SELECT deleted_at FROM stock_movements WHERE id = ?", *saleId);
  db->transaction([&] { repo->stock().reverseMovementsByIds("u", {*saleId}, true, fromUnixSeconds(saleStamp)); });
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT status FROM stock_lots WHERE id = ?", ids[0]), "sold");
}

TEST(LotCostTest, PricesPieces) {
  // The arguments are positional, so a new column in the lots table shifts them. Here only the id,
  // which also fills a second slot, and the cost differ between pieces.
  const auto lot = [](const QString& id, std::optional<qint64> cost) {
    return db::StockLot(id, QDateTime(), {}, QDateTime(), {}, {}, {}, "biz", "P", {}, id, {}, {}, 1, 1, cost, {},
                        "in_stock", "manual", {}, {}, {}, {}, {}, {}, {}, {}, {});
  };
  // The three costs add up to 301 and a third of that is 100.33, so the average comes out as 100.
  // Three times the average is one paisa short, which is why the exact total is kept beside it.
  const LotCost c = costOfLots({lot("a", 100), lot("b", 100), lot("c", 101)});
  EXPECT_EQ(c.totalCostPaisa, 301);
  EXPECT_EQ(c.avgCostPaisa, 100);
  // One piece without a cost leaves both figures empty. A total of 100 would pass off a partial
  // sum as the cost of both.
  const LotCost none = costOfLots({lot("a", 100), lot("b", std::nullopt)});
  EXPECT_FALSE(none.totalCostPaisa);
  EXPECT_FALSE(none.avgCostPaisa);
}

}  // namespace
}  // namespace qirvane
