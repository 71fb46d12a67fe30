// Variants: refusals, positions, edits, trash against stock and lots, restore, moving
// loose stock into variants at its cost, the barcode check.
#include "stock_fixture.h"

#include "core/repos/variant_repo.h"

namespace qirvane {
namespace {

// Runs the variant repository against the fixture's database, starting from product P with its
// variant V. Writes go through the repository, while raw SQL sets up states such as trashed
// products, fixed positions and shared barcodes. Stock moved between loose goods and a variant is
// checked both by quantity and by the value that travels with it.
class VariantRepoTest : public test::StockFixture {
 protected:
  void SetUp() override {
    StockFixture::SetUp();
    variants = std::make_unique<VariantRepo>(*db);
  }
  std::unique_ptr<VariantRepo> variants;
};

TEST_F(VariantRepoTest, CreateRefusalsPositionAndOptions) {
  db->connection().run("UPDATE products SET deleted_at = 1 WHERE id = 'BOX'");
  const VariantOptions four{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
  const qint64 before = totalOutbox();
  EXPECT_FALSE(variants->create("u", {}, "   ", {}, {}, "P"));
  EXPECT_FALSE(variants->create("u", {}, "Blue", {}, {}, "BOX"));
  EXPECT_FALSE(variants->create("u", {}, "Blue", four, {}, "P"));
  // The refusals for a blank name, a trashed product and a fourth option must come before any
  // write, so nothing is queued.
  EXPECT_EQ(totalOutbox(), before);
  db->connection().run("UPDATE product_variants SET position = 4 WHERE id = 'V'");
  const auto id = variants->create("u", QString("  "), " Blue ", {{"Size", "L"}, {"Colour", "Blue \"navy\""}}, 900, "P");
  ASSERT_TRUE(id);
  const auto row = variants->get(*id).value();
  // One past the highest position in use, 4 + 1.
  EXPECT_EQ(row.position(), 5);
  EXPECT_EQ(row.name(), "Blue");
  EXPECT_FALSE(row.barcode());
  // Options are stored in the order given, not sorted, and the quotes are escaped so that the text
  // reads back unchanged.
  EXPECT_EQ(row.optionsJson(), R"({"Size":"L","Colour":"Blue \"navy\""})");
  EXPECT_EQ(variantOptions(row.optionsJson()), (VariantOptions{{"Size", "L"}, {"Colour", "Blue \"navy\""}}));
}

TEST_F(VariantRepoTest, UpdateClearsWin) {
  VariantChange c;
  c.pricePaisa = 500;
  c.barcode = QString(" 77 ");
  ASSERT_TRUE(variants->update("V", "u", c));
  EXPECT_EQ(variants->get("V")->barcode(), QString("77"));
  // The change still holds 500 and the barcode from above, so this shows that a clear flag beats a
  // value set in the same change.
  c.clearPrice = true;
  c.clearBarcode = true;
  ASSERT_TRUE(variants->update("V", "u", c));
  EXPECT_FALSE(variants->get("V")->pricePaisa());
  EXPECT_FALSE(variants->get("V")->barcode());
  EXPECT_EQ(variants->get("V")->name(), "Red");
  EXPECT_FALSE(variants->update("V", "u", {QString("  ")}));
}

TEST_F(VariantRepoTest, TrashNeedsNoStock) {
  // Stock is a floating figure, so a trace such as 1e-10 counts as none, while 0.01 either way
  // holds the variant. Negative stock blocks as well.
  const struct {
    double stock;
    bool trashed;
  } cases[] = {{1e-10, true}, {0.01, false}, {-0.01, false}};
  for (const auto& c : cases) {
    db->connection().run("UPDATE product_variants SET deleted_at = NULL, stock_cached = ? WHERE id = 'V'", c.stock);
    EXPECT_EQ(variants->trash("V", "u"), c.trashed) << c.stock;
  }
  db->connection().run("UPDATE products SET deleted_at = 1 WHERE id = 'P'");
  EXPECT_FALSE(variants->restore("V", "u")) << "the product is trashed";
}

TEST_F(VariantRepoTest, DistributeLooseStockAtItsCost) {
  move("P", 10, "restock", 100);
  // Counts the entries that moved something: the zero quantity and the unknown variant are passed
  // over without stopping the first.
  const int moved = variants->distributeStock("u", {{"V", 4}, {"V", 0}, {"nope", 2}}, "P");
  EXPECT_EQ(moved, 1);
  // The product's figure covers loose and variant stock together, so a move inside it leaves 10.
  EXPECT_EQ(cached("P"), 10);
  EXPECT_EQ(query::scalar<double>(db->connection(), "SELECT stock_cached FROM product_variants WHERE id = 'V'"), 4);
  // 10 pieces at 100 are worth 1000; 4 of them carry 400 to the variant and leave 600.
  EXPECT_EQ(pool("P").onHandValuePaisa(), 600);
  EXPECT_EQ(pool("P", QString("V")).onHandValuePaisa(), 400);
  // Moving at least the whole loose quantity carries the whole loose value.
  EXPECT_EQ(variants->distributeStock("u", {{"V", 9}}, "P"), 1);
  // 9 is more than the 6 loose pieces left, so the 600 goes over whole and 400 + 600 = 1000, not
  // 400 + 900.
  EXPECT_EQ(pool("P", QString("V")).onHandValuePaisa(), 1000);
}

TEST_F(VariantRepoTest, BarcodeConflictPrefersVariants) {
  db->connection().run("UPDATE product_variants SET barcode = '55' WHERE id = 'V'");
  db->connection().run("UPDATE products SET barcode = '55' WHERE id = 'BOX'");
  // Both V and BOX carry 55 and the variant is named first. Leaving V out, as when V itself is
  // being edited, lets the product come up.
  EXPECT_EQ(variants->barcodeConflict("biz", " 55 "), (BarcodeConflict{"V", "Red"}));
  EXPECT_EQ(variants->barcodeConflict("biz", "55", {}, QString("V")), (BarcodeConflict{"BOX", "Item BOX"}));
  EXPECT_FALSE(variants->barcodeConflict("biz", "   "));
}

}  // namespace
}  // namespace qirvane
