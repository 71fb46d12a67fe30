// Product edits as the form sends them: the folder belt against the category typed,
// the fields a none clears or keeps, the edit log, the opening pieces that need a
// tracked product and a quantity, and the bulk id shared only by a real bulk trash.
#include "stock_fixture.h"

#include "core/repos/approval_seam.h"
#include "core/repos/product_repo.h"
#include "core/repos/repo_base.h"
#include "core/repos/product_save.h"
#include "db/tables/product_folders.h"

namespace qirvane {
namespace {

// Drives ProductRepo the way the product form does and checks what each write leaves behind.
// Offers stands in for the approval queue and keeps each offer in order, so a test can read the
// newest from the end of the list. The fixture makes a full product with soap, builds a matching
// edit with edit, and reads the newest log entry with lastLog. Results are then checked in the
// product row, edit_logs, the outbox, stock_lots or the recorded offers.
class Offers : public ApprovalQueue {
 public:
  void maybeQueueApproval(const ApprovalOffer& offer) override { list.append(offer); }
  QList<ApprovalOffer> list;
};

class ProductEditTest : public test::StockFixture {
 protected:
  void SetUp() override {
    StockFixture::SetUp();
    products = std::make_unique<ProductRepo>(*db, &offers);
    // The names "F folder" and "G folder" differ from the ids, so a category copied from the
    // folder's name can't be mistaken for its id.
    for (const char* f : {"F", "G"}) {
      db::ProductFoldersCompanion o;
      o.createdAt = clockNow();
      o.updatedAt = clockNow();
      rows::insert<db::ProductFoldersTable>(db->connection(),
                                            db::ProductFoldersCompanion::insert(f, "biz", QString(f) + " folder", o));
    }
  }
  // Fills the optional fields too, so that a later edit has something to clear or keep.
  QString soap(std::optional<QString> folder = {}, std::optional<QString> category = {}) {
    NewProduct p;
    p.actorUserId = "u";
    p.businessId = "biz";
    p.name = "Soap";
    p.pricePaisa = 15000;
    p.folderId = folder;
    p.category = category;
    p.barcode = QString("111");
    p.lowStockThreshold = 4.0;
    p.productNo = 7;
    p.description = QString("Bar");
    return products->createProduct(p);
  }
  // Repeats the stored barcode and threshold because none in those fields clears them. The product
  // number and description are left out, which keeps them.
  ProductUpdate edit(const QString& id) {
    ProductUpdate u;
    u.actorUserId = "u";
    u.productId = id;
    u.name = "Soap bar";
    u.pricePaisa = 16000;
    u.unit = "piece";
    u.barcode = QString("111");
    u.lowStockThreshold = 4.0;
    return u;
  }
  // The column is joined into the SQL text because a bound value can't name a column; callers pass
  // before_json or after_json. The highest rowid is the newest entry.
  Payload lastLog(const char* column) {
    return Payload::parse(query::scalar<QString>(db->connection(),
                                                 QStringLiteral("SELECT ") + QLatin1String(column) +
                                                     QStringLiteral(" FROM edit_logs ORDER BY rowid DESC LIMIT 1")));
  }
  // Declared before products, which is given its address, so it is destroyed after the repo.
  Offers offers;
  std::unique_ptr<ProductRepo> products;
};

// While a product sits in a live folder, that folder's name is its category. For example, "Misc"
// typed on a product kept in F is stored as "F folder"; with clearFolder set, "Misc" is stored and
// the folder becomes none.
TEST_F(ProductEditTest, TheFolderBeltWinsOverTheCategoryTyped) {
  const struct {
    const char* name;
    std::optional<QString> storedFolder;
    bool trashStoredFolder;
    // None means the folder is left as it is, so taking a product out needs the separate
    // clearFolder flag.
    std::optional<QString> newFolder;
    bool clearFolder;
    std::optional<QString> typed;
    std::optional<QString> category;
    std::optional<QString> folder;
  } cases[] = {
      {"kept live folder ignores the typed category", QString("F"), false, std::nullopt, false, QString("Misc"),
       QString("F folder"), QString("F")},
      {"moved to another live folder", QString("F"), false, QString("G"), false, QString("Misc"), QString("G folder"),
       QString("G")},
      {"a folder no longer live keeps the stored category", QString("F"), true, std::nullopt, false, QString("Misc"),
       QString("F folder"), QString("F")},
      {"taken out of its folder takes the category typed", QString("F"), false, std::nullopt, true, QString("Misc"),
       QString("Misc"), std::nullopt},
      {"no folder at all", std::nullopt, false, std::nullopt, false, QString("Misc"), QString("Misc"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have trashed F, and soap needs it live to get its name as the category.
    db->connection().run("UPDATE product_folders SET deleted_at = NULL");
    const QString id = soap(c.storedFolder);
    // Trashed only after the product is made: creation stores "F folder" while F is live, and the
    // edit must then keep that text rather than take "Misc".
    if (c.trashStoredFolder) db->connection().run("UPDATE product_folders SET deleted_at = 1 WHERE id = ?", *c.storedFolder);
    ProductUpdate u = edit(id);
    u.folderId = c.newFolder;
    u.clearFolder = c.clearFolder;
    u.category = c.typed;
    products->updateProduct(u);
    const auto row = getProduct(*db, id).value();
    EXPECT_EQ(row.category(), c.category);
    EXPECT_EQ(row.folderId(), c.folder);
  }
}

TEST_F(ProductEditTest, WhatAnEditClearsKeepsAndLogs) {
  const QString id = soap();
  ProductUpdate u = edit(id);
  // None has two meanings in an update: here and for the threshold it clears the field, while for
  // the product number and description it keeps the stored value.
  u.barcode = std::nullopt;
  u.lowStockThreshold = std::nullopt;
  // Sends the edit to the approval queue as well, where the offer's type and summary are read
  // below.
  u.gateApproval = true;
  products->updateProduct(u);
  auto row = getProduct(*db, id).value();
  EXPECT_FALSE(row.barcode()) << "a none barcode clears it";
  EXPECT_FALSE(row.lowStockThreshold());
  EXPECT_EQ(row.productNo(), 7) << "kept when not passed";
  EXPECT_EQ(row.description(), QString("Bar"));
  EXPECT_EQ(lastLog("before_json").i64("product_no"), 7);
  EXPECT_EQ(lastLog("after_json").i64("price_paisa"), 16000);
  EXPECT_EQ(offers.list.last().actionType, "product_edit");
  EXPECT_EQ(offers.list.last().summary, "Edited product Soap bar");

  // The same update is sent again; the fields it left alone the first time are now emptied by
  // their own flags.
  u.clearProductNo = true;
  u.clearDescription = true;
  products->updateProduct(u);
  row = getProduct(*db, id).value();
  EXPECT_FALSE(row.productNo());
  EXPECT_FALSE(row.description());
  EXPECT_TRUE(lastLog("after_json").isNull("product_no")) << "a cleared number is logged as none";

  // Counted just before the refused edit, so the entries of the earlier writes don't matter.
  const qint64 logs = count("SELECT COUNT(*) FROM edit_logs");
  // A product that is not there is refused and logs nothing.
  EXPECT_THROW(products->updateProduct(edit("missing")), RowGone);
  EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs"), logs);

  // A product made without a number logs only its name and price.
  NewProduct plain;
  plain.actorUserId = "u";
  plain.businessId = "biz";
  plain.name = "Tea";
  products->createProduct(plain);
  // The price is logged though none was set here, while the product number gets no key at all.
  EXPECT_EQ(lastLog("after_json").keys(), (QStringList{"name", "price_paisa"}));
}

// The form's save of an edit whose product has meanwhile been removed for good must
// not say it was saved.
TEST_F(ProductEditTest, SavingAnEditOfAProductThatIsGoneIsNotASuccess) {
  const QString id = soap();
  // Removed with plain SQL, so the row is truly gone and not just trashed as the repo would leave
  // it.
  db->connection().run("DELETE FROM products WHERE id = ?", id);
  ProductSaveRequest r;
  r.isNew = false;
  r.businessId = "biz";
  r.update = edit(id);
  int after = 0;
  r.afterWrite = [&](const QString&) { ++after; };
  // Taken after soap, whose own outbox entries would otherwise look like writes of the failed
  // save.
  const qint64 outbox = totalOutbox();
  // updateProduct throws RowGone for a missing id; the save reports that as a result with ok false
  // instead of letting it through to the form.
  const ProductSaveResult result = saveProductAsOneAction(*db, *products, r);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(after, 0) << "no variants are written for a product that is not there";
  EXPECT_EQ(totalOutbox(), outbox);
}

TEST_F(ProductEditTest, OpeningPiecesNeedATrackedProductAndAQuantity) {
  const struct {
    const char* name;
    bool track;
    double opening;
    qint64 lots;
  } cases[] = {{"tracked with stock", true, 2, 2}, {"not tracked", false, 2, 0}, {"no opening stock", true, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewProduct p;
    p.actorUserId = "u";
    p.businessId = "biz";
    p.name = "Phone";
    p.trackUnits = c.track;
    p.openingStock = c.opening;
    p.openingUnitCostPaisa = 500000;
    LotUnit a;
    a.lotCode = "IMEI-1";
    LotUnit b;
    b.lotCode = "IMEI-2";
    // Both pieces are passed in all three cases, so only tracking and the opening quantity decide
    // whether lots are written: 2 in stock with two pieces gives 2 lots.
    p.openingUnits = {a, b};
    const QString id = products->createProduct(p);
    // Counted per product, because the lots of the first case stay in the table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_lots WHERE product_id = ?", id), c.lots);
  }
}

TEST_F(ProductEditTest, OnlyABulkTrashSharesABulkId) {
  const QString one = soap();
  products->bulkMoveToTrash({one}, "u");
  EXPECT_EQ(offers.list.last().actionType, "product_delete");
  // No undo map is attached for a list of one, so code reading the bulk id must check for it
  // first.
  EXPECT_FALSE(offers.list.last().undo) << "one product is no bulk";
  const QString a = soap();
  const QString b = soap();
  products->bulkMoveToTrash({a, b}, "u");
  ASSERT_TRUE(offers.list.last().undo);
  const QString bulk = offers.list.last().undo->str("bulk");
  EXPECT_FALSE(bulk.isEmpty());
  // A bulk trash makes one offer per product, so the last two entries are a and b, and the shared
  // id ties them together.
  EXPECT_EQ(offers.list[offers.list.size() - 2].undo->str("bulk"), bulk);
  EXPECT_EQ(offers.list.last().summary, "Deleted product Soap");
}

}  // namespace
}  // namespace qirvane
