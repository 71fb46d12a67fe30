// Product folders: positions, trash of a subtree under one distinct stamp with the
// products' belt cleared, moves refused on cycles, assigning products, and turning a
// legacy category into a folder as one action.
#include "stock_fixture.h"

#include "core/repos/folder_repo.h"

namespace qirvane {
namespace {

// Runs folder calls on a database and checks the folder rows, the products P and BOX, and the
// outbox. Filing, renaming, trashing and converting each touch products as well as folders: a
// filed product carries its folder's name as its category, and one taken out has neither folder
// nor category. The cases check both columns, since a change to one without the other would leave
// the two apart.
class FolderRepoTest : public test::StockFixture {
 protected:
  void SetUp() override {
    StockFixture::SetUp();
    folders = std::make_unique<FolderRepo>(*db);
  }
  QString make(const QString& name, std::optional<QString> parent = {}) {
    return folders->create("u", "biz", name, {}, {}, parent).value();
  }
  std::unique_ptr<FolderRepo> folders;
};

TEST_F(FolderRepoTest, TrashTakesTheSubtreeAndClearsTheBelt) {
  const QString root = make("Root");
  const QString a = make("A", root);
  const QString b = make("B", root);
  const QString grand = make("G", a);
  // Positions run through the whole business and not per parent: G is the only child of A, yet it
  // is the fourth folder made.
  EXPECT_EQ(folders->get(grand)->position(), 4);
  // P is listed twice but counted once, so two products are moved.
  EXPECT_EQ(folders->assignProducts({"P", "P", "BOX"}, grand, "u"), 2);
  EXPECT_EQ(folders->assignProducts({"P", "BOX"}, grand, "u"), 0) << "already filed there: nothing moves";
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT category FROM products WHERE id = 'P'"), "G");
  EXPECT_TRUE(folders->rename(grand, "u", " Gadgets "));
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT category FROM products WHERE id = 'BOX'"), "Gadgets");

  // A child trashed before in this very second moves the new stamp on by one.
  const QString old = make("Old", root);
  ASSERT_TRUE(folders->trash(old, "u"));
  ASSERT_TRUE(folders->trash(root, "u"));
  // Old is left out of this list, because it keeps the stamp of its own, earlier trashing.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT deleted_at) FROM product_folders WHERE id IN (?, ?, ?, ?)", root, a, b, grand), 1);
  // count reads the stamp itself here, not a number of rows. The step of one keeps Old apart from
  // the folders trashed with Root, though both happened in the same second.
  EXPECT_EQ(count("SELECT deleted_at FROM product_folders WHERE id = ?", root),
            count("SELECT deleted_at FROM product_folders WHERE id = ?", old) + 1);
  // The products lay in G, two levels below the trashed root, and still lose both folder and
  // category.
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE folder_id IS NOT NULL OR category IS NOT NULL"), 0);
}

TEST_F(FolderRepoTest, TakingOutOfFoldersClearsALeftOverCategory) {
  const QString f = make("Soaps");
  // In folderId and target only null or not null matters: any text stands for the folder made
  // above, and its real id is put in below. moved is the number of products that assignProducts
  // reports as changed.
  struct Case {
    const char* folderId;
    const char* category;
    std::optional<QString> target;  // none: take out of folders
    int moved;
  };
  const Case cases[] = {
      {nullptr, "SOAPS", std::nullopt, 1},  // no folder but a legacy category: it goes
      {nullptr, nullptr, std::nullopt, 0},  // nothing to take out
      {"F", "Soaps", std::nullopt, 1},
      {"F", "Soaps", QString("F"), 0},  // already filed there
      {"F", "Soap bars", QString("F"), 1},  // filed there under a stale name: it reads the folder's
  };
  // Gives NULL for a null pointer, otherwise the text in single quotes. The text is not escaped,
  // so it must hold no quote itself.
  const auto sqlText = [](const char* v, const QString& text) {
    return v ? QStringLiteral("'") + text + QStringLiteral("'") : QStringLiteral("NULL");
  };
  for (const auto& c : cases) {
    db->connection().exec(QStringLiteral("UPDATE products SET folder_id = ") + sqlText(c.folderId, f) +
                          QStringLiteral(", category = ") + sqlText(c.category, QString(c.category)) +
                          QStringLiteral(" WHERE id = 'P'"));
    const std::optional<QString> target = c.target ? std::optional<QString>(f) : std::nullopt;
    EXPECT_EQ(folders->assignProducts({"P"}, target, "u"), c.moved) << c.category;
    // The end state is checked for rows with moved 0 as well, so a product that needs no change
    // must already read correctly.
    if (target) {
      EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE id = 'P' AND category = 'Soaps'"), 1) << c.category;
    } else {
      EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE id = 'P' AND category IS NULL AND folder_id IS NULL"), 1)
          << c.category;
    }
  }
}

TEST_F(FolderRepoTest, ReparentRefusesCycles) {
  const QString root = make("Root");
  const QString child = make("Child", root);
  // Root under its own child would close a loop, and so would a folder under itself; both are
  // refused. Moving to no parent puts the child at the top level.
  EXPECT_FALSE(folders->reparent(root, child, "u"));
  EXPECT_FALSE(folders->reparent(root, root, "u"));
  EXPECT_TRUE(folders->reparent(child, std::nullopt, "u"));
  EXPECT_FALSE(folders->get(child)->parentId());
  EXPECT_FALSE(folders->create("u", "biz", "   "));
}

TEST_F(FolderRepoTest, LegacyCategoryConversion) {
  db->connection().run("UPDATE products SET category = 'SOAPS' WHERE id = 'P'");
  EXPECT_FALSE(folders->convertLegacyCategory("biz", "u", "Soaps")) << "folders never pulled";
  db->setCursor("product_folders", clockNow());
  const QString existing = make("soaps");
  // "Soaps " finds the folder "soaps" despite its case and the space at the end, so no new folder
  // is made, and the product marked "SOAPS" takes the folder's spelling.
  const auto id = folders->convertLegacyCategory("biz", "u", "Soaps ");
  EXPECT_EQ(id, existing);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT category FROM products WHERE id = 'P'"), "soaps");
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT folder_id FROM products WHERE id = 'P'"), existing);

  db->connection().run("UPDATE products SET category = ' Tea Bags ' WHERE id = 'BOX'");
  const auto tea = folders->convertLegacyCategory("biz", "u", "Tea Bags");
  // No folder matches here, so one is made with an id derived from the business and the trimmed,
  // lower-case key. The same pair gives the same id again.
  EXPECT_EQ(tea, FolderRepo::legacyFolderIdFor("biz", "tea bags"));
  EXPECT_EQ(folders->get(*tea)->legacyKey(), QString("tea bags"));
  // The new folder and the product filed into it share one group in the outbox, so they count as
  // one action.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT op_group) FROM outbox WHERE row_id IN (?, 'BOX')", *tea), 1);
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

TEST_F(FolderRepoTest, FolderCountsAndWorth) {
  const QString f = make("Shelf");
  move("P", 10, "restock", 100);
  // Gives BOX a stock of 5 without a movement, so it has no cost pool and is valued by its rates.
  db->connection().run("UPDATE products SET stock_cached = 5, buy_rate_paisa = 30, price_paisa = 50 WHERE id = 'BOX'");
  db->connection().run("UPDATE products SET category = 'Loose' WHERE id = 'BOX'");
  // A category without a folder makes a product convertible; P has neither and adds nothing to the
  // list.
  EXPECT_EQ(folders->watchConvertibleCategories("biz")->value(), QStringList{"Loose"});
  ASSERT_EQ(folders->assignProducts({"P", "BOX"}, f, "u"), 2);
  EXPECT_EQ(folders->watchFolderCounts("biz")->value().value(f), 2);
  const auto worth = folders->watchFolderWorth("biz")->value().value(f);
  // P counts by its pool, 10 × 100 = 1000, and BOX by its buy rate, 5 × 30 = 150, which makes
  // 1150. The sale worth below comes from BOX alone, 5 × 50 = 250, while the quantity adds both,
  // 10 + 5.
  EXPECT_EQ(worth.buyPaisa, 1000 + 5 * 30) << "pool value where a pool exists, else the buy rate";
  EXPECT_EQ(worth.salePaisa, 5 * 50);
  EXPECT_EQ(worth.stockQty, 15);
  EXPECT_FALSE(folders->watchConversionDismissed("biz")->value());
  folders->dismissConversion("biz");
  EXPECT_TRUE(folders->watchConversionDismissed("biz")->value());
}

}  // namespace
}  // namespace qirvane
