// The option library rows as every device makes them: the seeded colour type and its
// values with their ids, places and times, seeds the server deleted never made again,
// the former seeds kept where a user made them their own, and a seeded name given back.
#include "stock/stock_fixture.h"

#include "core/db/tables/stock_sales_rules.h"
#include "core/l10n/strings.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/option_library_repo.h"
#include "core/repos/variant_matrix.h"
#include "db/tables/variation_types.h"
#include "db/tables/variation_values.h"
#include "support/time_zone.h"

namespace qirvane::test {
namespace {

// Checks the rows that OptionLibraryRepo writes for the built-in options: seeding, tombstones,
// retirement and renaming. The tests find rows by rebuilding their ids from keys and the business
// id, so they depend on those ids being deterministic. The helpers write tombstones, types and
// values straight into the tables, which lets a test set up a state before the repository call it
// measures. The table-driven tests share one database across their cases and therefore clear the
// affected tables at the start of each pass.
const char* const kColours[] = {"black", "white", "red", "blue", "green", "yellow", "grey", "brown"};

class OptionLibraryRows : public StockFixture {
 protected:
  // The fixture works in Karachi time; the rest of this suite keeps the zone it started in.
  ScopedTimeZone zone_{"Asia/Karachi"};

  void SetUp() override {
    StockFixture::SetUp();
    db->setCursor("variation_types", clockNow());
    db->setCursor("variation_values", clockNow());
  }
  // The business column is always 'biz', whatever business the row id was derived for. That lets a
  // tombstone carrying another business's seed id sit among this business's tombstones, so only
  // the row id can tell them apart.
  void tombstone(const QString& table, const QString& rowId) {
    db->connection().run("INSERT INTO deleted_rows (id, business_id, table_name, row_id) VALUES (?, 'biz', ?, ?)",
                         "t-" + rowId, table, rowId);
  }
  // The row gets the seed id for its key, so the repository and later lookups meet it as a seeded
  // type. A null name stands for a type that still uses its built-in label.
  void addType(const QString& key, const std::optional<QString>& name) {
    db::VariationTypesCompanion o;
    o.key = key;
    o.name = name;
    rows::insert<db::VariationTypesTable>(db->connection(),
                                          db::VariationTypesCompanion::insert(variationTypeSeedId(key, "biz"), "biz", o));
  }
  // Key and text exclude each other here: a value with a key has no text of its own, and one
  // without a key gets the text "Jumbo". The parent id is derived the same way as in addType, so
  // both calls must use the same type key.
  void addValue(const QString& id, const QString& typeKey, const std::optional<QString>& key) {
    db::VariationValuesCompanion o;
    o.key = key;
    o.value = key ? std::nullopt : std::optional<QString>("Jumbo");
    rows::insert<db::VariationValuesTable>(
        db->connection(), db::VariationValuesCompanion::insert(id, "biz", variationTypeSeedId(typeKey, "biz"), o));
  }
  OptionLibraryRepo library() { return OptionLibraryRepo(*db); }
};

TEST_F(OptionLibraryRows, SeedsTakeTheirListPlacesAndOneSecondEach) {
  const qint64 before = totalOutbox();
  EXPECT_EQ(library().ensureSeeded("biz", "u"), 9);
  EXPECT_EQ(totalOutbox() - before, 9) << "each seeded row is queued";
  // Expected times are cut to whole seconds through the Unix conversion, otherwise a fraction in
  // the clock would break the equality checks below.
  const QDateTime at = fromUnixSeconds(toUnixSeconds(clockNow()));
  const auto type = library().getType(variationTypeSeedId("colour", "biz"));
  ASSERT_TRUE(type);
  EXPECT_EQ(type->key(), QString("colour"));
  EXPECT_EQ(type->name(), std::nullopt);
  EXPECT_FALSE(type->hidden());
  EXPECT_EQ(type->position(), 0);
  EXPECT_EQ(type->createdAt(), at);
  EXPECT_EQ(type->createdBy(), QString("u"));
  // The colour values follow the four size seeds in the list: places 4 to 11.
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(kColours[i]);
    const auto v = library().getValue(variationValueSeedId("colour", kColours[i], "biz"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->typeId(), type->id());
    EXPECT_EQ(v->key(), QString(kColours[i]));
    EXPECT_EQ(v->value(), std::nullopt);
    EXPECT_EQ(v->position(), 4 + i);
    // The type takes the base second and a value takes its place plus one: black at place 4 is 5
    // seconds later, brown at place 11 is 12 seconds later.
    EXPECT_EQ(v->createdAt(), at.addSecs(5 + i));
    EXPECT_EQ(v->updatedAt(), v->createdAt());
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM variation_values"), 8) << "no size values without a size type";
}

// A tombstoned type also stops its values, giving 0 rows. A tombstoned red leaves the type and
// seven colours, 8 rows. An id belonging to another business blocks nothing, so all 9 appear.
TEST_F(OptionLibraryRows, ASeedTheServerDeletedIsNeverMadeAgain) {
  struct Case {
    const char* name;
    QString table, rowId;
    int seeded;
    qint64 types, values;
  };
  const Case cases[] = {
      {"the colour type", "variation_types", variationTypeSeedId("colour", "biz"), 0, 0, 0},
      {"one colour", "variation_values", variationValueSeedId("colour", "red", "biz"), 8, 1, 7},
      {"another business's colour type", "variation_types", variationTypeSeedId("colour", "biz-2"), 9, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tombstones are cleared too, since one left from the previous case would lower this
    // case's count.
    for (const char* t : {"variation_types", "variation_values", "deleted_rows"}) db->connection().exec(QString("DELETE FROM ") + t);
    tombstone(c.table, c.rowId);
    EXPECT_EQ(library().ensureSeeded("biz", "u"), c.seeded);
    EXPECT_EQ(count("SELECT COUNT(*) FROM variation_types"), c.types);
    EXPECT_EQ(count("SELECT COUNT(*) FROM variation_values"), c.values);
  }
}

// A former seed is hidden only while nothing under it belongs to the user. A name of blanks counts
// as no name, while a real name or a value without a key keeps the type visible.
TEST_F(OptionLibraryRows, AFormerSeedStaysWhereAUserMadeItTheirOwn) {
  struct Case {
    const char* name;
    std::optional<QString> typeName;
    std::optional<QString> valueKey;  // a value under the type: seeded (its key) or the user's (none)
    bool withValue;
    bool hidden;
  };
  const Case cases[] = {
      {"untouched, with its seeded values", std::nullopt, QString("xl"), true, true},
      {"blank name", QString("  "), std::nullopt, false, true},
      {"named by the user", QString("Kapra size"), std::nullopt, false, false},
      {"a value the user added", std::nullopt, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* t : {"variation_types", "variation_values"}) db->connection().exec(QString("DELETE FROM ") + t);
    // The flag lives in the preferences, outside the two tables emptied above, so it needs its own
    // reset for each case to start alike.
    UserPrefs(*db).set(OptionLibraryRepo::retireFlagKey("biz"), std::nullopt);
    addType("size", c.typeName);
    // Both cases with a value use the id "val", so the differing result comes from the value's key
    // and text, not from its id.
    if (c.withValue) addValue("val", "size", c.valueKey);
    EXPECT_EQ(library().retireDroppedSeeds("biz", "u"), c.hidden ? 1 : 0);
    EXPECT_EQ(library().getType(variationTypeSeedId("size", "biz"))->hidden(), c.hidden);
  }
}

TEST_F(OptionLibraryRows, ABlankNameGivesASeededTypeItsLabelBack) {
  library().ensureSeeded("biz", "u");
  const QString colour = variationTypeSeedId("colour", "biz");
  ASSERT_TRUE(library().renameType(colour, "u", " Shade "));
  EXPECT_EQ(library().getType(colour)->name(), QString("Shade"));
  EXPECT_EQ(variationTypeName(Strings::english(), *library().getType(colour)), "Shade");
  // Blanks are trimmed away and the name is stored as null rather than as empty text, which is
  // what lets the label follow the language again.
  ASSERT_TRUE(library().renameType(colour, "u", "   "));
  const auto type = library().getType(colour);
  EXPECT_EQ(type->name(), std::nullopt);
  EXPECT_EQ(variationTypeName(Strings::english(), *type), "Colour");
  EXPECT_EQ(variationTypeName(Strings::romanUrdu(), *type), "Rang");
  const QString red = variationValueSeedId("colour", "red", "biz");
  ASSERT_TRUE(library().renameValue(red, "u", ""));
  // A value's label is looked up with its type's key as well, so the key "colour" is passed along
  // with the row.
  EXPECT_EQ(variationValueName(Strings::english(), *library().getValue(red), QString("colour")), "Red");
}

}  // namespace
}  // namespace qirvane::test
