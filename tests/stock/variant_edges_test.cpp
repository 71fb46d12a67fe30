// Variant edges: an edit of the barcode alone keeps the price, a piece in stock keeps
// its variant out of the trash, and moving loose stock refuses tracked pieces, logs
// nothing when nothing moves and carries no cost where the loose stock has none.
#include "stock_fixture.h"

#include "core/repos/variant_repo.h"
#include "core/util/uuid.h"

namespace qirvane {
namespace {

class VariantEdgesTest : public test::StockFixture {
 protected:
  void SetUp() override {
    StockFixture::SetUp();
    variants = std::make_unique<VariantRepo>(*db);
  }
  void lot(const QString& product, const QVariant& variant, const QString& status) {
    db->connection().run("INSERT INTO stock_lots (id, business_id, product_id, variant_id, lot_code, status, created_at, "
                         "updated_at) VALUES (?, 'biz', ?, ?, ?, ?, 0, 0)",
                         uuidV7(), product, variant, uuidV7(), status);
  }
  qint64 logs() { return count("SELECT COUNT(*) FROM edit_logs"); }
  std::unique_ptr<VariantRepo> variants;
};

TEST_F(VariantEdgesTest, ABarcodeEditKeepsThePriceAndAPieceKeepsTheVariant) {
  VariantChange price;
  price.pricePaisa = 700;
  ASSERT_TRUE(variants->update("V", "u", price));
  VariantChange code;
  code.barcode = QString("880");
  ASSERT_TRUE(variants->update("V", "u", code));
  EXPECT_EQ(variants->get("V")->pricePaisa(), 700);
  const Payload before = Payload::parse(
      query::scalar<QString>(db->connection(), "SELECT before_json FROM edit_logs ORDER BY rowid DESC LIMIT 1"));
  const Payload after = Payload::parse(
      query::scalar<QString>(db->connection(), "SELECT after_json FROM edit_logs ORDER BY rowid DESC LIMIT 1"));
  EXPECT_EQ(before.i64("price_paisa"), 700);
  EXPECT_EQ(after.i64("price_paisa"), 700);

  lot("P", QString("V"), "sold");
  EXPECT_TRUE(variants->trash("V", "u")) << "a sold piece does not hold it";
  ASSERT_TRUE(variants->restore("V", "u"));
  lot("P", QString("V"), "in_stock");
  const qint64 queued = outboxRows("product_variants");
  EXPECT_FALSE(variants->trash("V", "u")) << "a piece still in stock";
  EXPECT_EQ(outboxRows("product_variants"), queued);
}

TEST_F(VariantEdgesTest, MovingLooseStockIntoVariants) {
  // No cost row for the loose stock: both sides go without a cost.
  db->connection().run("UPDATE products SET stock_cached = 5 WHERE id = 'P'");
  db->connection().run("DELETE FROM product_costs");
  const qint64 before = logs();
  EXPECT_EQ(variants->distributeStock("u", {{"V", 0}, {"V", -1}}, "P"), 0);
  EXPECT_EQ(logs(), before) << "nothing moved, nothing logged";
  EXPECT_EQ(variants->distributeStock("u", {{"V", 2}}, "P"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE unit_cost_paisa IS NULL AND cost_value_paisa IS NULL "
                  "AND transfer_pair_id IS NOT NULL"),
            2);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT note FROM stock_movements WHERE variant_id IS NULL"),
            "Distribute to Red");
  EXPECT_EQ(logs(), before + 1);

  // Stock tracked piece by piece is not moved this way.
  lot("P", QVariant(), "in_stock");
  const qint64 moves = count("SELECT COUNT(*) FROM stock_movements");
  EXPECT_EQ(variants->distributeStock("u", {{"V", 1}}, "P"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements"), moves);
}

}  // namespace
}  // namespace qirvane
