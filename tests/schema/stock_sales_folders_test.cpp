// A folder made from a legacy category text: the same folder on every device, made at
// the top level with the next place, and brought back from the trash by converting the
// text again.
#include "stock/stock_fixture.h"

#include "core/db/tables/stock_sales_rules.h"
#include "core/repos/folder_repo.h"
#include "support/time_zone.h"

namespace qirvane::test {
namespace {

class LegacyFolderRows : public StockFixture {
 protected:
  // The fixture works in Karachi time; the rest of this suite keeps the zone it started in.
  ScopedTimeZone zone_{"Asia/Karachi"};

  void SetUp() override {
    StockFixture::SetUp();
    db->setCursor("product_folders", clockNow());
  }
  QStringList actions(const QString& rowId) {
    return query::queryMapped<QString>(
        db->connection(), "SELECT action FROM edit_logs WHERE row_id = ? AND table_name = 'product_folders' ORDER BY at, rowid",
        [](const sqlite::Statement& s) { return s.text(0); }, rowId);
  }
  QString categoryOf(const char* product) {
    return query::scalar<QString>(db->connection(), "SELECT COALESCE(category, '-') FROM products WHERE id = ?", QString(product));
  }
  FolderRepo folders() { return FolderRepo(*db); }
};

TEST_F(LegacyFolderRows, ConvertingTheSameTextAgainBringsTheTrashedFolderBack) {
  // A live folder of that name in another business is not this business's folder.
  ASSERT_TRUE(folders().create("u", "biz-2", "Tea Bags", {}, {}, {}));
  const QString first = folders().create("u", "biz", "Soaps", {}, {}, {}).value();
  db->connection().run("UPDATE products SET category = ' Tea Bags ' WHERE id = 'BOX'");

  const QString id = folders().convertLegacyCategory("biz", "u", "Tea Bags ").value();
  EXPECT_EQ(id, legacyFolderId(QString("TEA BAGS"), QString("biz"))) << "every device derives the same folder";
  const auto made = folders().get(id);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->name(), QString("Tea Bags"));
  EXPECT_EQ(made->legacyKey(), QString("tea bags"));
  EXPECT_EQ(made->parentId(), std::nullopt);
  EXPECT_EQ(made->icon(), std::nullopt);
  EXPECT_EQ(made->color(), std::nullopt);
  EXPECT_EQ(made->position(), folders().get(first)->position() + 1);
  EXPECT_EQ(categoryOf("BOX"), "Tea Bags");
  EXPECT_EQ(actions(id), QStringList{"create"});

  step(1);
  ASSERT_TRUE(folders().trash(id, "u"));
  EXPECT_EQ(categoryOf("BOX"), "-") << "trashing unfiles the product";
  db->connection().run("UPDATE products SET category = 'tea bags' WHERE id = 'BOX'");
  step(1);
  EXPECT_EQ(folders().convertLegacyCategory("biz", "u", "TEA BAGS"), id);
  const auto back = folders().get(id);
  EXPECT_EQ(back->deletedAt(), std::nullopt);
  EXPECT_EQ(back->deletedBy(), std::nullopt);
  EXPECT_EQ(back->name(), QString("TEA BAGS"));
  EXPECT_EQ(back->position(), made->position()) << "a folder brought back keeps its place";
  EXPECT_EQ(categoryOf("BOX"), "TEA BAGS");
  EXPECT_EQ(actions(id), (QStringList{"create", "delete", "restore"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders WHERE business_id = 'biz'"), 2);
}

}  // namespace
}  // namespace qirvane::test
