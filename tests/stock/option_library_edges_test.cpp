// Option library edges: what keeps a dropped seed type shown, a seeded name cleared
// back to its built-in label, and a default deleted for good on the server that
// does not come back.
#include "stock_fixture.h"

#include "core/db/tables/stock_sales_rules.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/option_library_repo.h"
#include "db/tables/variation_types.h"
#include "db/tables/variation_values.h"

namespace qirvane {
namespace {

// Runs OptionLibraryRepo on rows that a plain first seeding would not meet: a size type written by
// hand, names set back to blank, and rows the server has buried. SetUp gives both option tables a
// cursor, so ensureSeeded treats them as pulled and is free to write. The first test puts all
// state back for each case, then compares the count from retireDroppedSeeds with the hidden flag
// on the row. The second seeds, clears names, swaps rows for deleted_rows entries and seeds again.
class OptionLibraryEdgesTest : public test::StockFixture {
 protected:
  void SetUp() override {
    StockFixture::SetUp();
    library = std::make_unique<OptionLibraryRepo>(*db);
    db->setCursor("variation_types", clockNow());
    db->setCursor("variation_values", clockNow());
  }
  // Writes the size type under its seed id, which depends only on the key and the business, so the
  // repo can recognise it as a seed.
  QString sizeType(const std::optional<QString>& name) {
    db::VariationTypesCompanion o;
    o.createdAt = clockNow();
    o.updatedAt = clockNow();
    o.key = QString("size");
    o.name = name;
    const QString id = variationTypeSeedId("size", "biz");
    rows::insert<db::VariationTypesTable>(db->connection(), db::VariationTypesCompanion::insert(id, "biz", o));
    return id;
  }
  std::unique_ptr<OptionLibraryRepo> library;
};

TEST_F(OptionLibraryEdgesTest, ADroppedSeedTypeStaysShownWhileTheShopMadeItItsOwn) {
  const struct {
    const char* name;
    std::optional<QString> typeName;
    bool ownValue;     // a value the user added, trashed since
    bool variantUses;  // a trashed variant has an option "size"
    int hidden;
  } cases[] = {
      {"unused and unnamed", std::nullopt, false, false, 1},
      {"named by the user", QString("Fit"), false, false, 0},
      {"a blank name counts as none", QString("   "), false, false, 1},
      {"a value of the user's own, even trashed", std::nullopt, true, false, 0},
      {"a trashed variant still uses it", std::nullopt, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The size id is the same in each case, so the earlier row must go before sizeType inserts it
    // again.
    for (const char* t : {"variation_types", "variation_values"}) db->connection().exec(QString("DELETE FROM ") + t);
    // Retiring runs once per business; with the flag left set, later cases would return 0 whatever
    // their data.
    UserPrefs(*db).set(OptionLibraryRepo::retireFlagKey("biz"), std::nullopt);
    db->connection().run("UPDATE product_variants SET options_json = '{}', deleted_at = NULL");
    const QString type = sizeType(c.typeName);
    if (c.ownValue) {
      // Trashing keeps the value's row, and that row alone still marks the type as the shop's own.
      const auto v = library->addValue("u", type, "Free size").value();
      ASSERT_TRUE(library->trashValue(v, "u"));
    }
    if (c.variantUses)
      db->connection().run("UPDATE product_variants SET options_json = '{\"Size \":\"M\"}', deleted_at = 1");
    EXPECT_EQ(library->retireDroppedSeeds("biz", "u"), c.hidden);
    EXPECT_EQ(library->getType(type)->hidden(), c.hidden == 1);
  }
}

TEST_F(OptionLibraryEdgesTest, SeededNamesClearAndBuriedSeedsStayAway) {
  ASSERT_EQ(library->ensureSeeded("biz", "u"), 9);
  const QString colour = variationTypeSeedId("colour", "biz");
  ASSERT_TRUE(library->renameType(colour, "u", "Shade"));
  // A seeded type accepts a blank name and stores none, where a user's own type refuses it.
  ASSERT_TRUE(library->renameType(colour, "u", "  "));
  EXPECT_FALSE(library->getType(colour)->name()) << "the built-in label shows again";
  // The log entry for the cleared name holds "colour", not an empty name.
  EXPECT_EQ(Payload::parse(query::scalar<QString>(db->connection(),
                                                  "SELECT after_json FROM edit_logs ORDER BY rowid DESC LIMIT 1"))
                .str("name"),
            "colour");
  const QString red = variationValueSeedId("colour", "red", "biz");
  ASSERT_TRUE(library->renameValue(red, "u", ""));
  EXPECT_FALSE(library->getValue(red)->value());

  // The server deleted the colour type and one value for good.
  db->connection().run("DELETE FROM variation_types");
  db->connection().run("DELETE FROM variation_values WHERE id = ?", red);
  // Each entry names the table and the row id, and seed ids come out the same on every run, so
  // seeding can tell that these two were buried.
  db->connection().run("INSERT INTO deleted_rows (id, business_id, table_name, row_id) VALUES "
                       "('t1', 'biz', 'variation_types', ?), ('t2', 'biz', 'variation_values', ?)",
                       colour, red);
  // Nothing is written: the type and red are buried, and the other colour values still have their
  // rows.
  EXPECT_EQ(library->ensureSeeded("biz", "u"), 0);
  EXPECT_FALSE(library->getType(colour));
}

}  // namespace
}  // namespace qirvane
