// The option library: seeding alike on every device only after the first pull,
// retiring dropped seeds once, and the type and value writes.
#include "stock_fixture.h"

#include "core/db/tables/stock_sales_rules.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/option_library_repo.h"
#include "db/tables/variation_types.h"

namespace qirvane {
namespace {

// Covers the life of option types and values through OptionLibraryRepo: seeding, retiring a
// dropped seed, and the writes a user makes. SetUp sets no cursors, so a test has to set them
// itself before seeding can write anything. The seeding and retiring tests place a size type by
// hand, because seeding a fresh business does not create one.
class OptionLibraryTest : public test::StockFixture {
 protected:
  void SetUp() override {
    StockFixture::SetUp();
    library = std::make_unique<OptionLibraryRepo>(*db);
  }
  void addSizeType(bool hidden) {
    db::VariationTypesCompanion o;
    o.createdAt = clockNow();
    o.updatedAt = clockNow();
    o.key = QString("size");
    o.hidden = hidden;
    rows::insert<db::VariationTypesTable>(db->connection(),
                                          db::VariationTypesCompanion::insert(variationTypeSeedId("size", "biz"), "biz", o));
  }
  std::unique_ptr<OptionLibraryRepo> library;
};

TEST_F(OptionLibraryTest, SeedingCases) {
  const struct {
    const char* name;
    bool typesPulled;
    bool valuesPulled;
    // Three states: none leaves the row out, false adds a shown type, true adds a hidden one.
    std::optional<bool> sizeHidden;  // none: no size type
    // Rows written by the first run. One is the colour type, and its eight values make 9; a shown
    // size type adds four values of its own, so 9 + 4 = 13.
    int seeded;
  } cases[] = {
      {"never pulled", false, false, std::nullopt, 0},
      {"values not pulled", true, false, std::nullopt, 1},
      {"fresh business", true, true, std::nullopt, 9},
      {"a shown size type gets its values", true, true, false, 13},
      {"a hidden size type gets none", true, true, true, 9},
  };
  for (const auto& c : cases) {
    // The cursors go too, or a table pulled in an earlier case would still count as pulled.
    for (const char* t : {"variation_types", "variation_values", "sync_cursors"})
      db->connection().exec(QString("DELETE FROM ") + t);
    if (c.typesPulled) db->setCursor("variation_types", clockNow());
    // Values wait for their own cursor: with only the types pulled, the type is written and its
    // values are not.
    if (c.valuesPulled) db->setCursor("variation_values", clockNow());
    if (c.sizeHidden) addSizeType(*c.sizeHidden);
    EXPECT_EQ(library->ensureSeeded("biz", "u"), c.seeded) << c.name;
    EXPECT_EQ(library->ensureSeeded("biz", "u"), 0) << c.name << ": second run";
  }
  // A default the user trashed does not come back.
  ASSERT_TRUE(library->trashType(variationTypeSeedId("colour", "biz"), "u"));
  // The trashed type keeps its row under the seed id, so seeding finds it and adds nothing.
  EXPECT_EQ(library->ensureSeeded("biz", "u"), 0);
}

TEST_F(OptionLibraryTest, RetireDroppedSeedsOnceForTheOwner) {
  db->setCursor("variation_types", clockNow());
  addSizeType(false);
  EXPECT_EQ(library->retireDroppedSeeds("biz", "staff"), 0);
  // The type's key is "size", yet an option named NAAP counts as use of the same axis, with the
  // spaces around it ignored.
  db->connection().run("UPDATE product_variants SET options_json = '{\" NAAP \":\"M\"}' WHERE id = 'V'");
  EXPECT_EQ(library->retireDroppedSeeds("biz", "u"), 0) << "a variant uses the axis";
  EXPECT_EQ(library->retireDroppedSeeds("biz", "u"), 0) << "runs once";
  // Once nothing uses it, a fresh run hides the dropped seed.
  UserPrefs(*db).set(OptionLibraryRepo::retireFlagKey("biz"), std::nullopt);
  db->connection().run("UPDATE product_variants SET options_json = '{\"Colour\":\"Red\"}' WHERE id = 'V'");
  EXPECT_EQ(library->retireDroppedSeeds("biz", "u"), 1);
  EXPECT_TRUE(library->getType(variationTypeSeedId("size", "biz"))->hidden());
}

TEST_F(OptionLibraryTest, TypesAndValues) {
  const auto a = library->createType("u", "biz", " Fabric ").value();
  const auto b = library->createType("u", "biz", "Fit").value();
  const auto c = library->createType("u", "biz", "Neck").value();
  EXPECT_FALSE(library->renameType(a, "u", "  ")) << "a user's type keeps a name";
  // The type is already shown, so nothing changes and the call returns false; true means the flag
  // was changed.
  EXPECT_FALSE(library->setTypeHidden(a, false, "u"));
  EXPECT_TRUE(library->setTypeHidden(a, true, "u"));
  const auto v = library->addValue("u", a, "Cotton");
  EXPECT_TRUE(v) << "a hidden type takes values";
  ASSERT_TRUE(library->trashType(b, "u"));
  EXPECT_FALSE(library->addValue("u", b, "Slim"));
  // The position is the index in this list, and the trashed b still takes its place: c gets 0 and
  // a gets 2, not 1.
  library->reorderTypes({c, b, a});
  EXPECT_EQ(library->getType(c)->position(), 0);
  EXPECT_EQ(library->getType(a)->position(), 2);
  ASSERT_TRUE(library->trashType(a, "u"));
  EXPECT_TRUE(library->getValue(*v)->deletedAt());
  // Trashing the type trashes its value in the same step, under one shared time.
  EXPECT_EQ(library->getValue(*v)->deletedAt(), library->getType(a)->deletedAt());
}

}  // namespace
}  // namespace qirvane
