// Saving a product is one action: a failure after the product row writes nothing, and
// the rapid-add sheet never makes the same product twice.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include <stdexcept>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/product_repo.h"
#include "core/repos/product_save.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// Gives each test a database with one business and a product ready to save. The first two tests
// count products from zero, so the file has to start empty.
struct SaveShop {
  SaveShop() {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/save.sqlite"), QStringLiteral("save"));
    db->connection().run(
        QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('biz', 'owner-1', 'Shop', 0, 0)"));
  }
  // The table name is joined into the SQL because a name cannot be bound as a parameter. Pass only
  // fixed names, as the tests do.
  qint64 rows(const char* table) {
    return query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
  }
  // The opening stock of 10 matters: creating this product also writes a stock movement, which
  // lets the tests see whether a save was undone whole or made twice.
  NewProduct soap() {
    NewProduct p;
    p.actorUserId = QStringLiteral("owner-1");
    p.businessId = QStringLiteral("biz");
    p.name = QStringLiteral("Soap");
    p.pricePaisa = 12000;
    p.openingStock = 10;
    p.openingUnitCostPaisa = 9000;
    return p;
  }
  // In each test the shop is declared before the repo, so the database is closed only after the
  // repo is gone.
  std::unique_ptr<AppDb> db;
};

TEST(ProductSave, AFailureAfterTheProductWritesNothing) {
  SaveShop shop;
  ProductRepo repo(*shop.db);
  // Taken after the setup and compared later, so the test does not depend on the outbox being
  // empty at the start.
  const qint64 outboxBefore = shop.rows("outbox");
  ProductSaveRequest r;
  r.create = shop.soap();
  r.newFieldDefs = {{QStringLiteral("Colour"), QStringLiteral("text"), 0}};
  int calls = 0;
  // Runs once the product has an id and then throws, as a later step of the save might. The count
  // of calls proves the failure came after the product was written; without it, the zero counts
  // below could also mean that nothing was ever tried.
  r.afterWrite = [&](const QString& id) {
    ++calls;
    EXPECT_FALSE(id.isEmpty());
    throw std::runtime_error("variant create failed");
  };
  // The exception must not leave this call: it is turned into a result with ok set to false, and
  // the whole action is rolled back.
  const ProductSaveResult failed = saveProductAsOneAction(*shop.db, repo, r);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(shop.rows("products"), 0);
  EXPECT_EQ(shop.rows("stock_movements"), 0) << "the opening stock goes with the product";
  EXPECT_EQ(shop.rows("custom_field_defs"), 0);
  EXPECT_EQ(shop.rows("outbox"), outboxBefore) << "nothing queued for the server either";

  // Trying again makes exactly one product, with its definition.
  r.afterWrite = nullptr;
  // The same request is used again, so anything left over from the first try would show up as a
  // count of 2.
  const ProductSaveResult saved = saveProductAsOneAction(*shop.db, repo, r);
  ASSERT_TRUE(saved.ok) << saved.error.toStdString();
  EXPECT_EQ(shop.rows("products"), 1);
  EXPECT_EQ(shop.rows("custom_field_defs"), 1);
}

TEST(ProductSave, RapidAddRetriesOnlyTheReadBack) {
  SaveShop shop;
  ProductRepo repo(*shop.db);
  int reads = 0;
  // The read-back throws on its first call and reads the real row from then on, so the write
  // succeeds while the sheet still has no product to show.
  RapidAddSaver saver(*shop.db, repo, [&](const QString& id) -> std::optional<db::Product> {
    if (++reads == 1) throw std::runtime_error("database is busy");
    const auto rows = query::queryList<db::ProductsTable>(shop.db->connection(),
                                                          QStringLiteral("SELECT * FROM products WHERE id = ?"), id);
    return rows.isEmpty() ? std::nullopt : std::optional<db::Product>(rows.first());
  });
  const auto first = saver.save(shop.soap());
  EXPECT_TRUE(first.created);
  EXPECT_FALSE(first.product) << "the read-back failed: the sheet stays open";
  // The same details are passed again, but the saver still holds the product it made and does not
  // create another.
  const auto retry = saver.save(shop.soap());
  EXPECT_FALSE(retry.created) << "the retry only reads the product back";
  ASSERT_TRUE(retry.product);
  EXPECT_EQ(retry.product->name(), "Soap");
  EXPECT_EQ(shop.rows("products"), 1);
  EXPECT_EQ(shop.rows("stock_movements"), 1) << "one opening stock, not two";

  // Ends the work on the current product, so the next save makes a new row: one Soap and one Tea
  // give 2.
  saver.next();
  auto tea = shop.soap();
  tea.name = QStringLiteral("Tea");
  EXPECT_TRUE(saver.save(tea).created);
  EXPECT_EQ(shop.rows("products"), 2);
}

// A row pulled or restored with a photo list that is not a list of texts shows its
// single photo; an edit of the name must keep that photo, not replace it.
TEST(ProductSave, AnEditKeepsTheSinglePhotoOfAnUnreadableList) {
  struct Case {
    const char* images;
    QString photoUrl;
    QString imagesAfter;
  };
  // One bad element spoils the whole list: ["k1",2] does not keep "k1" but becomes a list of the
  // single photo. An empty list is filled the same way. The last case is the contrast, a readable
  // list that must keep its second photo too.
  const Case cases[] = {
      {"{not json", "products/a.jpg", R"(["products/a.jpg"])"},
      {"[1,2]", "products/a.jpg", R"(["products/a.jpg"])"},
      {R"(["k1",2])", "products/a.jpg", R"(["products/a.jpg"])"},
      {R"({"k":"v"})", "products/a.jpg", R"(["products/a.jpg"])"},
      {"[]", "products/a.jpg", R"(["products/a.jpg"])"},
      {R"(["k1","k2"])", "k1", R"(["k1","k2"])"},
  };
  SaveShop shop;
  ProductRepo repo(*shop.db);
  for (const Case& c : cases) {
    const QString id = repo.createProduct(shop.soap());
    // Written straight to the table, because creating a product through the repo would not leave
    // such a list behind.
    shop.db->connection().run(QStringLiteral("UPDATE products SET images_json = ?, photo_url = ? WHERE id = ?"),
                              QString::fromUtf8(c.images), c.photoUrl, id);
    // No photo field is set, so the update is an edit of the name alone and must take the photos
    // from the stored row.
    ProductUpdate u;
    u.actorUserId = QStringLiteral("owner-1");
    u.productId = id;
    u.name = QStringLiteral("Soap bar");
    u.pricePaisa = 12000;
    u.unit = QStringLiteral("piece");
    repo.updateProduct(u);
    const auto row = query::queryList<db::ProductsTable>(shop.db->connection(),
                                                         QStringLiteral("SELECT * FROM products WHERE id = ?"), id);
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.first().name(), "Soap bar");
    EXPECT_EQ(row.first().photoUrl().value_or(QString()), c.photoUrl) << c.images;
    // Compared as parsed JSON, so spacing does not matter. The expected text is always a valid
    // list, so a stored text that cannot be read fails here.
    EXPECT_EQ(QJsonDocument::fromJson(row.first().imagesJson().toUtf8()),
              QJsonDocument::fromJson(c.imagesAfter.toUtf8()))
        << c.images;
  }
}

}  // namespace
}  // namespace qirvane
