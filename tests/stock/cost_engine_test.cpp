// The cost runner on a real database: pools and their rows, resuming from the stored
// checkpoint against folding from scratch, large pools folded in parts, the owed
// refold, and the long-job rebuild on a second connection.
#include "stock_fixture.h"

#include "support/await.h"

namespace qirvane {
namespace {

// Recomputes product costs on a database and reads the product_costs rows back. Movements made
// through the fixture's move have their costs brought up to date at once, while rows inserted
// straight into the table wait for an explicit recompute or job. Some cases overwrite the stored
// value on purpose: the figure found afterwards tells whether the runner resumed from the stored
// row or folded the history again.
class CostEngineTest : public test::StockFixture {};

// 10 at 100 are worth 1000. The sale takes 4 at the average of 100, leaving 6 worth 600. The
// restock adds 5 for 650 in all, giving 11 worth 1250: 1250 / 11 is 113.6, rounded to 114, and 650
// / 5 makes the last cost 130.
TEST_F(CostEngineTest, WorkedHistoryThroughTheLedger) {
  move("P", 10, "opening", 100);
  step(1);
  move("P", -4, "sale");
  step(1);
  move("P", 5, "restock", std::nullopt, 650);
  const auto row = pool("P");
  EXPECT_EQ(row.poolQty(), 11);
  EXPECT_EQ(row.onHandValuePaisa(), 1250);
  EXPECT_EQ(row.avgCostPaisa(), 114);
  EXPECT_EQ(row.lastCostPaisa(), 130);
  EXPECT_EQ(cached("P"), 11);
}

TEST_F(CostEngineTest, EmptySetWritesNothing) {
  recomputeProductCosts(db->connection(), {});
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_costs"), 0);
  // A product without movements gets no row either, not even a zero one.
  recomputeProductCosts(db->connection(), {"nothing-here"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_costs"), 0);
}

// The movement is valued in the variant's pool alone, 3 × 200 = 600, yet the product's loose pool
// gets a row too, with quantity 0. A variant that never moved has no row, so reading it gives
// nothing.
TEST_F(CostEngineTest, VariantMovementsGiveTheLoosePoolAndTheVariantPool) {
  move("P", 3, "restock", 200, std::nullopt, QString("V"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_costs WHERE product_id = 'P'"), 2);
  EXPECT_EQ(pool("P").poolQty(), 0);
  EXPECT_EQ(pool("P", QString("V")).onHandValuePaisa(), 600);
  EXPECT_FALSE(readProductCost(db->connection(), "biz", "P", QString("never")));
}

TEST_F(CostEngineTest, ResumesOnlyWhenTheHistoryBeforeTheWatermarkIsUntouched) {
  const auto first = move("P", 10, "opening", 100);
  step(2);
  move("P", -2, "sale");
  // Corrupt the stored value: a resumed fold keeps it, a fold from scratch mends it.
  db->connection().run("UPDATE product_costs SET pool_value_paisa = 5000, on_hand_value_paisa = 5000 WHERE product_id = 'P'");
  step(2);
  move("P", -1, "sale");
  // The sale takes one average cost of 100 off the planted 5000, which gives 4900. A fold from
  // scratch would have given 7 × 100 = 700.
  EXPECT_EQ(pool("P").onHandValuePaisa(), 5000 - 100 * 1) << "resumed from the stored checkpoint";

  // Trashing a movement older than the watermark forces a fold from scratch.
  step(2);
  db->transaction([&] { repo->stock().reverseMovementsByIds("u", {*first}, false); });
  // Without the opening only the sales of 2 and 1 are left, so the quantity is -3, and a pool
  // below zero holds no value.
  EXPECT_EQ(pool("P").poolQty(), -3);
  EXPECT_EQ(pool("P").onHandValuePaisa(), 0);

  // A write in the same second as the watermark folds from scratch too.
  db->transaction([&] { repo->stock().reverseMovementsByIds("u", {*first}, true,
                                                            fromUnixSeconds(toUnixSeconds(clockNow()))); });
  db->connection().run("UPDATE product_costs SET pool_value_paisa = 1, on_hand_value_paisa = 1 WHERE product_id = 'P'");
  move("P", 1, "adjust");
  // With the opening back, 10 - 2 - 1 + 1 = 8 at 100 is 800. Resuming from the planted 1 would
  // have given 101.
  EXPECT_EQ(pool("P").onHandValuePaisa(), 800);
}

// The row stays and goes back to the empty state. Without a watermark it offers no point to resume
// from.
TEST_F(CostEngineTest, AllMovementsTrashedLeavesAZeroRow) {
  const auto id = move("P", 4, "restock", 50);
  step(1);
  db->transaction([&] { repo->stock().reverseMovementsByIds("u", {*id}, false); });
  const auto row = pool("P");
  EXPECT_EQ(row.poolQty(), 0);
  EXPECT_EQ(row.onHandValuePaisa(), 0);
  EXPECT_FALSE(row.avgCostPaisa());
  EXPECT_FALSE(row.watermarkId());
}

TEST_F(CostEngineTest, LargePoolFoldedInPartsMatchesOneFold) {
  // 4,500 movements: 4,000 are folded after the eighth page, 500 after the last.
  QList<MovementInput> inputs;
  db->transaction([&] {
    for (int i = 0; i < 4500; ++i) {
      // Zero-padded so that text order equals number order. Three movements share each second, and
      // ties are settled by id.
      const QString id = QString("m%1").arg(i, 5, 10, QChar('0'));
      // One movement in four brings 10 in and the other three take 2 each, so the pool gains 4 a
      // round and never falls below zero.
      const bool in = i % 4 == 0;
      const double qty = in ? 10 : -2;
      const std::optional<qint64> unit = in ? std::optional<qint64>(100 + i % 37) : std::nullopt;
      const QDateTime at = fromUnixSeconds(1'700'000'000 + i / 3);
      db::StockMovementsCompanion o;
      o.createdAt = at;
      o.updatedAt = at;
      o.unitCostPaisa = unit;
      rows::insert<db::StockMovementsTable>(db->connection(),
                                            db::StockMovementsCompanion::insert(id, "biz", "P", qty, in ? "restock" : "sale", o));
      inputs.append({id, at, qty, in ? "restock" : "sale", unit, std::nullopt});
    }
  });
  recomputeProductCosts(db->connection(), {"P"}, {{}, true, {}});
  // One fold over the same movements in memory gives the expected figures, so a checkpoint lost or
  // rounded between parts would show as a difference.
  const auto expected = CostFold::fold(inputs);
  const auto row = pool("P");
  EXPECT_EQ(row.poolQty(), expected.qty);
  EXPECT_EQ(row.onHandValuePaisa(), expected.valuePaisa);
  EXPECT_EQ(row.avgCostPaisa(), expected.avgPaisa);
  EXPECT_EQ(row.watermarkId(), QString("m04499"));
}

// For a single product the worker is called only when the rebuild is full and there are enough
// movements: 1 movement with full gives no call, 301 without full none, 301 with full one.
TEST_F(CostEngineTest, WorkerIsOfferedOnlyForLargeRecomputes) {
  move("P", 10, "opening", 100);
  int calls = 0;
  CostFoldWorker worker = [&](const QList<CostFoldJob>& jobs) {
    ++calls;
    return foldCostJobs(jobs);
  };
  // Too few movements for the worker, even on a full rebuild.
  recomputeProductCosts(db->connection(), {"P"}, {{}, true, worker});
  EXPECT_EQ(calls, 0);
  db->transaction([&] {
    for (int i = 0; i < 300; ++i) {
      db::StockMovementsCompanion o;
      o.createdAt = clockNow();
      o.updatedAt = clockNow();
      rows::insert<db::StockMovementsTable>(db->connection(),
                                            db::StockMovementsCompanion::insert(QString("x%1").arg(i), "biz", "P", 1.0, "adjust", o));
    }
  });
  recomputeProductCosts(db->connection(), {"P"}, {{}, false, worker});
  EXPECT_EQ(calls, 0) << "one product, not full: the calling thread folds";
  recomputeProductCosts(db->connection(), {"P"}, {{}, true, worker});
  EXPECT_EQ(calls, 1);
}

TEST_F(CostEngineTest, PulledMovementsRecomputedAsALongJob) {
  // Movements written as a pull writes them: no cost row yet.
  db->transaction([&] {
    // If both rows fall in one second, id order still puts the restock "a" before the sale "b".
    for (const auto& [id, qty] : {std::pair{"a", 10.0}, std::pair{"b", -3.0}}) {
      db::StockMovementsCompanion o;
      o.createdAt = clockNow();
      o.updatedAt = clockNow();
      o.unitCostPaisa = qty > 0 ? std::optional<qint64>(100) : std::nullopt;
      rows::insert<db::StockMovementsTable>(db->connection(),
                                            db::StockMovementsCompanion::insert(id, "biz", "P", qty, qty > 0 ? "restock" : "sale", o));
    }
  });
  test::await(recomputeProductCostsJob(*db, {"P"}, {{"P", clockNow()}}));
  // 10 × 100 in, less 3 at the average of 100, leaves 700.
  EXPECT_EQ(pool("P").onHandValuePaisa(), 700);
}

TEST_F(CostEngineTest, OwedRefoldRunsOnceAsALongJob) {
  move("P", 10, "opening", 100);
  // With the row gone, finding one later proves that the refold ran.
  db->connection().run("DELETE FROM product_costs");
  test::await(runOwedCostRefoldJob(*db));
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_costs"), 0) << "without the setting nothing runs";
  db->setSetting(kCostRefoldOwedKey, "76");
  test::await(runOwedCostRefoldJob(*db));
  // The job removes the setting that called for it, so the next run finds nothing owed.
  EXPECT_FALSE(db->getSetting(kCostRefoldOwedKey));
  EXPECT_EQ(pool("P").onHandValuePaisa(), 1000);
}

}  // namespace
}  // namespace qirvane
