// A sale through the ledger with the real stock port: the movement, the stock caches,
// the cost pool and the pieces move with the entry, and trashing or restoring the
// entry takes all of them along.
#include "ledger/ledger_fixture.h"

#include "core/repos/ledger_stock_port.h"
#include "core/repos/lot_repo.h"
#include "core/repos/stock_ops.h"
#include "core/stock/cost_engine.h"
#include "features/common/stock/save_to_products.h"

namespace qirvane::test {
namespace {

// Sells through an EntryRepo wired to a real StockLedgerPort and checks that stock, costs and
// pieces follow the entry. SetUp buys 10 rice and two phones, then takes the phones in as separate
// pieces whose ids land in lotIds. The tests write through entries and read the outcome back with
// SQL, the cost engine or the port itself. The port has to outlive entries, which is handed a raw
// pointer to it, so the two are built and dropped in opposite orders.
class RealStockSale : public LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    port = std::make_unique<StockLedgerPort>(*db);
    entries = std::make_unique<EntryRepo>(*db, LedgerPorts{&approvals, port.get(), nullptr});
    run("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('rice', 'biz', 'Rice', 0, 0)");
    run("INSERT INTO products (id, business_id, name, track_units, created_at, updated_at) "
        "VALUES ('phone', 'biz', 'Phone', 1, 0, 0)");
    // The purchases and the intake share one transaction, so their outbox rows fall under one
    // op_group, which the first test counts on.
    db->transaction([&] {
      StockOps ops(*db);
      ops.addMovementInTx(movement("rice", 10, 150));
      // The purchase is booked at 30000 a phone, while the second piece below costs 32000. The gap
      // lets the tests tell a piece's own cost from the purchase price.
      const auto in = ops.addMovementInTx(movement("phone", 2, 30000));
      IntakeArgs ia;
      ia.actorUserId = "owner";
      ia.businessId = "biz";
      ia.intakeMovementId = *in;
      ia.productId = "phone";
      ia.source = "manual";
      ia.units = {LotUnit{"IMEI-1", {}, {}, 30000}, LotUnit{"IMEI-2", {}, {}, 32000}};
      // The ids come back in the order of ia.units: lotIds[0] is the 30000 piece and lotIds[1] the
      // 32000 one. The cost checks depend on this order.
      lotIds = LotRepo(*db).intake(ia);
    });
    // A fatal failure in SetUp keeps the test body from running, so no test indexes a list that is
    // too short.
    ASSERT_EQ(lotIds.size(), 2);
  }
  void TearDown() override {
    // entries goes first because it holds the port's raw pointer, and both go before the base
    // fixture tears down.
    entries.reset();
    port.reset();
    LedgerFixture::TearDown();
  }
  // Builds a purchase whose total value is quantity times unit cost, cut to whole paisa: 10 rice
  // at 150 give 1500.
  MovementArgs movement(const QString& product, double qty, qint64 unit) {
    MovementArgs a;
    a.actorUserId = "owner";
    a.businessId = "biz";
    a.productId = product;
    a.reason = "purchase";
    a.qty = qty;
    a.unitCostPaisa = unit;
    a.costValuePaisa = qint64(qty * unit);
    return a;
  }
  double stockOf(const QString& product) {
    // Reads the cached figure on the product row rather than summing movements, so a cache that
    // was not refreshed shows up.
    return query::scalar<double>(db->connection(), QStringLiteral("SELECT stock_cached FROM products WHERE id = ?"), product);
  }
  // The cost pool keeps a quantity of its own, so it is checked beside stock_cached: one could
  // move without the other.
  double poolQty(const QString& product) {
    return readProductCost(db->connection(), "biz", product, std::nullopt).value().poolQty();
  }
  QString lotStatus(const QString& id) {
    return query::scalar<QString>(db->connection(), QStringLiteral("SELECT status FROM stock_lots WHERE id = ?"), id);
  }

  std::unique_ptr<StockLedgerPort> port;
  QStringList lotIds;
};

TEST_F(RealStockSale, SaleMovesStockAndCostsAndTrashAndRestoreFollowTheEntry) {
  ASSERT_DOUBLE_EQ(stockOf("rice"), 10);
  ASSERT_DOUBLE_EQ(poolQty("rice"), 10);
  // The amount equals the lines below: 2.5 rice at 400 make 1000, plus one phone at 40000.
  auto a = entry("gave", 1000 + 40000);
  ProductSaleLine rice{QStringLiteral("rice"), std::nullopt, QStringLiteral("Rice"), 2.5, 400};
  ProductSaleLine phone{QStringLiteral("phone"), std::nullopt, QStringLiteral("Phone"), 1, 40000};
  // Names the dearer piece, so the cost check further down cannot pass on the first piece's 30000.
  phone.lotIds = {lotIds[1]};
  a.productLines = {rice, phone};
  const QString id = add(a);
  ASSERT_FALSE(id.isEmpty());

  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE entry_id = ? AND reason = 'sale' AND deleted_at IS NULL", id), 2);
  EXPECT_DOUBLE_EQ(stockOf("rice"), 7.5);
  EXPECT_DOUBLE_EQ(stockOf("phone"), 1);
  EXPECT_DOUBLE_EQ(poolQty("rice"), 7.5);
  EXPECT_DOUBLE_EQ(poolQty("phone"), 1);
  // The pool's average for the loose line, the piece's own cost for the phone.
  EXPECT_EQ(count("SELECT cost_value_paisa FROM sale_items WHERE position = 0"), 375);
  // The rice line above costs 2.5 × 150 = 375. The phone's 32000 matches only the chosen piece,
  // not the 30000 of the purchase movement.
  EXPECT_EQ(count("SELECT unit_cost_paisa FROM sale_items WHERE position = 1"), 32000);
  EXPECT_EQ(lotStatus(lotIds[1]), "sold");
  EXPECT_EQ(lotStatus(lotIds[0]), "in_stock");
  // One group is SetUp's purchase and the other is the sale, so the sale's entry, movements and
  // piece must all share a single group.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT op_group) FROM outbox WHERE table_name IN ('entries', 'stock_movements', 'stock_lots')"), 2);

  clock.advance(60 * 1000);
  ASSERT_EQ(entries->moveToTrash(id, "owner"), LedgerResult::Written);
  // The movements are marked deleted rather than removed, which is why the count filters on
  // deleted_at.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE entry_id = ? AND deleted_at IS NULL", id), 0);
  // Trashing gives back exactly what was sold: 7.5 + 2.5 = 10 rice and 1 + 1 = 2 phones.
  EXPECT_DOUBLE_EQ(stockOf("rice"), 10);
  EXPECT_DOUBLE_EQ(stockOf("phone"), 2);
  EXPECT_DOUBLE_EQ(poolQty("rice"), 10);
  EXPECT_DOUBLE_EQ(poolQty("phone"), 2);
  EXPECT_EQ(lotStatus(lotIds[1]), "in_stock");

  clock.advance(60 * 1000);
  ASSERT_EQ(entries->restoreFromTrash(id, "owner"), LedgerResult::Written);
  // Two again, as after the sale: restoring must not leave extra live movements that would take
  // the stock twice.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE entry_id = ? AND deleted_at IS NULL", id), 2);
  EXPECT_DOUBLE_EQ(stockOf("rice"), 7.5);
  EXPECT_DOUBLE_EQ(poolQty("rice"), 7.5);
  EXPECT_EQ(lotStatus(lotIds[1]), "sold");
}

// Only the first sale is written; the second attempt is the port's quote alone, asked for a sold
// piece and a free one together.
TEST_F(RealStockSale, APieceAlreadySoldIsDroppedFromTheLineAndStockStaysWhole) {
  auto first = entry("gave", 40000);
  ProductSaleLine phone{QStringLiteral("phone"), std::nullopt, QStringLiteral("Phone"), 1, 40000};
  phone.lotIds = {lotIds[0]};
  first.productLines = {phone};
  add(first);
  // The same piece again: the quote finds nothing in stock, so no piece is sold twice.
  const LotQuote q = port->quoteUnits("biz", {lotIds[0], lotIds[1]}, "phone", std::nullopt);
  // The sold piece is left out without failing the whole quote, and the total covers what remains:
  // 32000, not 62000.
  EXPECT_EQ(q.lotIds, QStringList{lotIds[1]});
  EXPECT_EQ(q.totalCostPaisa, 32000);
  EXPECT_EQ(lotStatus(lotIds[0]), "sold");
  EXPECT_DOUBLE_EQ(stockOf("phone"), 1);
}

TEST_F(RealStockSale, MovingATypedLineOntoANewProductSellsTheSamePiecesAgain) {
  // The sale of a phone piece and of typed sugar; the sugar is then kept as a product and
  // the lines are written anew with it: the phone line still sells its piece at its cost.
  run("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('sugar', 'biz', 'Sugar', 0, 0)");
  auto a = entry("gave", 40000 + 24000);
  ProductSaleLine phone{QStringLiteral("phone"), std::nullopt, QStringLiteral("Phone"), 1, 40000};
  phone.lotIds = {lotIds[1]};
  // No product id makes this a typed line. Its 2 × 12000 is the 24000 in the entry's amount.
  ProductSaleLine sugar{std::nullopt, std::nullopt, QStringLiteral("Sugar"), 2, 12000};
  a.productLines = {phone, sugar};
  const QString id = add(a);
  ASSERT_FALSE(id.isEmpty());
  ASSERT_EQ(lotStatus(lotIds[1]), "sold");

  clock.advance(60 * 1000);
  // Takes the entry's stored lines and ties the one named Sugar to the new product. The phone line
  // has to come through with its piece, or the checks below fail.
  const auto lines = saleLinesWithNewProduct(*db, id, QStringLiteral("Sugar"), QStringLiteral("sugar"));
  ASSERT_TRUE(lines);
  // The khata is named here, not the entry: the lines replaced are those of the khata's first
  // sale, which is the one added above.
  entries->setKhataProducts("owner", "k1", *lines);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_items WHERE entry_id = ? AND product_id = 'sugar' AND deleted_at IS NULL", id), 1);
  // A quote skips sold pieces, so the rewrite has to free this piece before its own line can sell
  // it again.
  EXPECT_EQ(lotStatus(lotIds[1]), "sold") << "the piece the line sold";
  EXPECT_EQ(lotStatus(lotIds[0]), "in_stock");
  EXPECT_DOUBLE_EQ(stockOf("phone"), 1);
  // The deleted_at filter leaves out the line that was replaced, so this is the cost worked out by
  // the rewrite.
  EXPECT_EQ(count("SELECT unit_cost_paisa FROM sale_items WHERE entry_id = ? AND product_id = 'phone' AND deleted_at IS NULL", id), 32000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_lots WHERE status = 'in_stock' AND product_id = 'phone'"), 1) << "stock and pieces agree";
}

}  // namespace
}  // namespace qirvane::test
