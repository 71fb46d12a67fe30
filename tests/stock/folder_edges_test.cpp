// Folder edges: the next position counts trashed folders, the look keeps or clears the
// colour, products move only into a live folder of their own business, and a category
// converted into a folder that was renamed since gives its products the name back.
#include "stock_fixture.h"

#include "core/repos/folder_repo.h"
#include "core/repos/repo_base.h"

namespace qirvane {
namespace {

// Runs folder calls on the fixture's database and reads folders and products back, partly by SQL.
// Raw updates prepare states such as a trashed folder at position 7 or an old category text on a
// product. The first case covers positions, looks and where products may go; the second takes one
// folder through conversion, a rename and a second conversion under the same key.
class FolderEdgesTest : public test::StockFixture {
 protected:
  void SetUp() override {
    StockFixture::SetUp();
    folders = std::make_unique<FolderRepo>(*db);
  }
  QString make(const QString& name) { return folders->create("u", "biz", name, QString("#aa0000"), QString("box")).value(); }
  QString text(const QString& sql) { return query::scalarOpt<QString>(db->connection(), sql).value_or("<none>"); }
  std::unique_ptr<FolderRepo> folders;
};

TEST_F(FolderEdgesTest, PositionsLookAndWhereProductsMayGo) {
  const QString a = make("A");
  make("B");
  const QString gone = make("Gone");
  // Position 7 lies beyond the two live folders, so counting only those would give the next folder
  // 3 instead of 8.
  db->connection().run("UPDATE product_folders SET position = 7, deleted_at = 1 WHERE id = ?", gone);
  EXPECT_EQ(folders->get(make("C"))->position(), 8) << "after the trashed folder's 7";

  // The rows run in order on the same folder: the second expects the colour that the first one
  // set. A missing colour keeps the old one, but a missing icon clears it.
  const struct {
    const char* name;
    bool clearColor;
    std::optional<QString> color;
    std::optional<QString> icon;
    std::optional<QString> wantColor;
  } looks[] = {
      {"a new colour", false, QString("#00aa00"), QString("leaf"), QString("#00aa00")},
      {"no colour given keeps it", false, std::nullopt, QString("leaf"), QString("#00aa00")},
      {"the clear flag wins", true, QString("#0000aa"), std::nullopt, std::nullopt},
  };
  for (const auto& l : looks) {
    ASSERT_TRUE(folders->setLook(a, l.clearColor, l.color, l.icon)) << l.name;
    EXPECT_EQ(folders->get(a)->color(), l.wantColor) << l.name;
    EXPECT_EQ(folders->get(a)->icon(), l.icon) << l.name;
  }
  EXPECT_FALSE(folders->setLook(gone, false, QString("#000000"), std::nullopt));

  db::ProductsCompanion o;
  o.createdAt = clockNow();
  o.updatedAt = clockNow();
  rows::insert<db::ProductsTable>(db->connection(), db::ProductsCompanion::insert("Q", "biz2", "Other shop's", o));
  // P belongs to biz and Q to biz2, so one of the two is moved and the other is passed over
  // without an error.
  EXPECT_EQ(folders->assignProducts({"P", "Q"}, a, "u"), 1) << "only the folder's own business";
  EXPECT_EQ(text("SELECT folder_id FROM products WHERE id = 'Q'"), "<none>");
  EXPECT_THROW(folders->assignProducts({"BOX"}, gone, "u"), RowGone) << "a trashed folder takes nothing";
  EXPECT_EQ(text("SELECT folder_id FROM products WHERE id = 'BOX'"), "<none>");
}

TEST_F(FolderEdgesTest, ConvertingIntoARenamedFolderRenamesItsProducts) {
  // Conversion is refused until product_folders has a cursor.
  db->setCursor("product_folders", clockNow());
  db->connection().run("UPDATE products SET category = 'Soaps' WHERE id = 'P'");
  const QString id = folders->convertLegacyCategory("biz", "u", "Soaps").value();
  ASSERT_TRUE(folders->rename(id, "u", "Bath"));
  EXPECT_EQ(text("SELECT category FROM products WHERE id = 'P'"), "Bath");

  // An old category text of the same key arrives later (another device, an import).
  db->connection().run("UPDATE products SET category = 'soaps' WHERE id = 'BOX'");
  // The folder is called "Bath" by now but is still found by its old key, so no second folder is
  // made. It takes the spelling of this call, "soaps", and P, which read "Bath", follows along
  // with BOX.
  EXPECT_EQ(folders->convertLegacyCategory("biz", "u", "soaps"), id);
  EXPECT_EQ(text(QStringLiteral("SELECT name FROM product_folders WHERE id = '") + id + "'"), "soaps");
  for (const char* p : {"P", "BOX"}) {
    EXPECT_EQ(text(QStringLiteral("SELECT folder_id FROM products WHERE id = '") + p + "'"), id) << p;
    EXPECT_EQ(text(QStringLiteral("SELECT category FROM products WHERE id = '") + p + "'"), "soaps")
        << p << ": a product's category reads its folder's name";
  }
  // The new category is also queued in the outbox, not only written to the local row.
  EXPECT_EQ(lastOutbox("products").str("category"), "soaps");
}

}  // namespace
}  // namespace qirvane
