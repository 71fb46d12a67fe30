// The stock and sales tables beyond the generic suite: their rows in the legacy backup
// form (which tables an old backup can bring back, and which product rows it drops),
// pulled rows that carry no sort position, and the names their text forms print.
#include <gtest/gtest.h>

#include "schema/legacy_backup_rows.h"

namespace qirvane::schematest {
namespace stocksales {

using legacy::legacyRow;
using legacy::readOld;
using legacy::s;
using legacy::setKey;
using legacy::without;

// Checks the stock and sales tables from three sides: old backup rows read into tables, pulled
// rows turned into columns, and rows and companions printed as text. The backup and pull cases
// start from a valid row and change a key or a few, so a differing result comes from that change.
// The text case walks this list instead, creating the schema once, storing one sample row per
// table and comparing its text with the table definition. A table added here is therefore covered
// by the text case alone; the other two need cases of their own.
const char* const kStockSales[] = {"products",        "stock_movements",  "sale_items",         "counter_sales",
                                   "stock_lots",      "product_costs",    "cost_corrections",   "product_folders",
                                   "variation_types", "variation_values", "product_variants",   "product_rates",
                                   "bills",           "bill_items",       "returns",            "stock_count_drafts"};

backup::ParsedBackup readLegacy(const char* table, const Json& row) { return readOld(table, row); }

// Takes the row by value, so the shared product stays whole for the cases that follow.
Json dropKey(Json j, const char* key) { return without(std::move(j), {key}); }

TEST(StockSalesLegacyBackup, OnlyTheOlderTablesComeBackAndAProductMissingAColumnOfEveryReleaseIsDropped) {
  struct Case {
    const char* name;
    const char* table;
    Json row;
    bool kept;
  };
  const Json product = legacyRow("products");
  const Json movement = legacyRow("stock_movements");
  const Case cases[] = {
      {"product as written", "products", product, true},
      // A nullable column an older release did not have yet reads as NULL.
      {"product without a description", "products", dropKey(product, "description"), true},
      // A product written before its photos, extra fields or tracked units comes back
      // with what the upgrade gives such a row.
      {"product without photos", "products", dropKey(product, "imagesJson"), true},
      {"product without extra fields", "products", dropKey(product, "extraJson"), true},
      {"product without tracked units", "products", dropKey(product, "trackUnits"), true},
      // A column every release wrote: the product is left out.
      {"product without a unit", "products", dropKey(product, "unit"), false},
      {"product without its stock", "products", dropKey(product, "stockCached"), false},
      {"product with a null name", "products", setKey(product, "name", nullptr), false},
      {"product with the flag as a number", "products", setKey(product, "isVisibleInShowcase", 0), false},
      {"movement with an ISO time", "stock_movements", setKey(movement, "createdAt", "2024-01-02T03:04:05Z"), true},
      {"movement with the quantity as text", "stock_movements", setKey(movement, "qty", "2"), false},
      {"bill", "bills", legacyRow("bills"), true},
      {"bill item", "bill_items", legacyRow("bill_items"), true},
      {"return", "returns", legacyRow("returns"), true},
      {"return with restock as a number", "returns", setKey(legacyRow("returns"), "restock", 1), false},
      // Tables that came after the legacy form have no reader of it.
      {"sale line", "sale_items", legacyRow("sale_items"), false},
      {"counter sale", "counter_sales", legacyRow("counter_sales"), false},
      {"stock lot", "stock_lots", legacyRow("stock_lots"), false},
      {"variant", "product_variants", legacyRow("product_variants"), false},
      {"folder", "product_folders", legacyRow("product_folders"), false},
      {"rate", "product_rates", legacyRow("product_rates"), false},
      {"cost correction", "cost_corrections", legacyRow("cost_corrections"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const backup::ParsedBackup p = readLegacy(c.table, c.row);
    // A table the reader left out gives an empty list here, so a dropped row and a table without a
    // legacy reader look the same: no rows, and no place among the complete tables.
    const auto rows = p.tables.value(s(c.table));
    ASSERT_EQ(rows.size(), c.kept ? 1u : 0u);
    EXPECT_EQ(p.completeTables.contains(s(c.table)), c.kept);
  }

  // The table above shows only that a row is kept; from here its content is checked. The missing
  // description is present as a null under its column name, while images has become a JSON array.
  const auto kept = readLegacy("products", dropKey(product, "description")).tables.value(s("products"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept.at(0).at("description").is_null());
  EXPECT_EQ(kept.at(0).at("name"), product.at("name"));
  EXPECT_EQ(kept.at(0).at("images"), Json::array());
  // With all three keys gone at once each still gets its own fill: images an array, extra_json the
  // text "[]", and track_units false.
  const auto old = readLegacy("products", dropKey(dropKey(dropKey(product, "imagesJson"), "extraJson"), "trackUnits"))
                       .tables.value(s("products"));
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old.at(0).at("images"), Json::array());
  EXPECT_EQ(old.at(0).at("extra_json"), "[]");
  EXPECT_EQ(old.at(0).at("track_units"), false);
  // The time comes out with milliseconds, 05Z becoming 05.000Z. Reading at(0) relies on the same
  // row having been kept in the cases above, where a failed size check ends the test.
  const auto iso = readLegacy("stock_movements", setKey(movement, "createdAt", "2024-01-02T03:04:05Z"));
  EXPECT_EQ(iso.tables.value(s("stock_movements")).at(0).at("created_at"), "2024-01-02T03:04:05.000Z");
}

TEST(StockSalesPull, ARowWithoutASortPositionTakesZero) {
  struct Case {
    const char* table;
    Json keys;
    const char* column;
    schema::Value expected;
  };
  const Json base = {{"id", "r1"}, {"business_id", "b1"}, {"created_at", "2024-03-01T10:00:00Z"},
                     {"updated_at", "2024-03-01T11:00:00Z"}};
  // Copies the base for each case, and a key in extra replaces one of the same name.
  auto plus = [&](const Json& extra) {
    Json j = base;
    for (const auto& [k, v] : extra.items()) j[k] = v;
    return j;
  };
  // A missing position and an explicit null both give 0, while a position that was sent, such as
  // 4, is kept.
  const Case cases[] = {
      {"product_folders", plus({{"name", "Phones"}}), "position", qint64(0)},
      {"product_folders", plus({{"name", "Phones"}, {"position", nullptr}}), "position", qint64(0)},
      {"product_folders", plus({{"name", "Phones"}, {"position", 4}}), "position", qint64(4)},
      {"variation_types", plus({{"key", "colour"}}), "position", qint64(0)},
      {"variation_types", plus({{"key", "colour"}}), "hidden", false},
      {"variation_values", plus({{"type_id", "t1"}, {"key", "red"}}), "position", qint64(0)},
      {"product_variants", plus({{"product_id", "p1"}, {"name", "Red"}}), "position", qint64(0)},
      {"product_variants", plus({{"product_id", "p1"}, {"name", "Red"}, {"position", 2}}), "position", qint64(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.keys.dump());
    const ColumnMap m = schema::findTable(c.table)->ops->wireColumns(c.keys);
    // A null pointer means the column was not written at all, so the default must be in the column
    // map itself rather than left to the database.
    const schema::Value* got = schema::findColumn(m, QLatin1StringView(c.column));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, c.expected) << schema::describe(*got).toStdString();
  }
}

TEST(StockSalesTexts, RowsAndCompanionsPrintTheirClassAndEveryFieldInOrder) {
  MemoryDb db;
  createSchema(db);
  for (const char* table : kStockSales) {
    SCOPED_TRACE(table);
    const TableDef& t = *schema::findTable(table);
    insertColumns(db, t, requiredSample(t));
    auto st = db.prepareUncached(selectAll(t));
    ASSERT_TRUE(st.step());
    const QString row = t.ops->rowText(st);
    EXPECT_TRUE(row.startsWith(s(t.rowClass) + s("(id: "))) << row.toStdString();
    EXPECT_TRUE(row.endsWith(s(")")));
    qsizetype at = 0;
    for (const auto& c : t.columns) {
      if (&c == &t.columns.front()) continue;
      // The search starts at the previous match, so a field printed too early is not found and
      // gives -1, which fails the check. The leading comma and the colon keep a short name from
      // matching inside a longer one. The first column is skipped because the opening text already
      // covers it, and the max keeps one missing field from moving the start back.
      const qsizetype next = row.indexOf(s(", ") + s(c.field) + s(": "), at);
      EXPECT_GT(next, at) << c.field << " missing or out of order in " << row.toStdString();
      at = std::max(at, next);
    }
    // The companion prints every member, then SQLite's own row id, which is never set.
    const QString companion = t.ops->companionText({});
    // An empty column map leaves every member absent, which makes the whole text predictable.
    EXPECT_TRUE(companion.startsWith(s(t.companion) + s("(id: Value.absent()"))) << companion.toStdString();
    EXPECT_TRUE(companion.endsWith(s(", rowid: Value.absent())"))) << companion.toStdString();
  }
}

}  // namespace stocksales
}  // namespace qirvane::schematest
