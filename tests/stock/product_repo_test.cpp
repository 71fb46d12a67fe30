// Products: the opening stock in the same action as the row (a failed create leaves
// nothing, so a retry makes exactly one product), the folder belt, stock in and out
// with their approval summaries, barcode and threshold, trash and restore.
#include "stock_fixture.h"

#include "core/backup/backup_catalogue.h"
#include "core/repos/approval_seam.h"
#include "core/repos/product_repo.h"
#include "core/repos/repo_base.h"
#include "db/tables/product_folders.h"

namespace qirvane {
namespace {

// Follows products through creation, stock moves, edits, trash and restore, checking the stored
// rows along with what reaches the outbox and the approval queue. Approvals records each offer
// instead of acting on it, and tests read the newest ones from the end of its list. Several tests
// also check that a refused or empty call adds nothing, by comparing counts taken before and after
// it.
class Approvals : public ApprovalQueue {
 public:
  void maybeQueueApproval(const ApprovalOffer& offer) override { offers.append(offer); }
  QList<ApprovalOffer> offers;
};

// Starts each test with one live folder, F, and one trashed folder, FT, both in the same business.
class ProductRepoTest : public test::StockFixture {
 protected:
  void SetUp() override {
    StockFixture::SetUp();
    products = std::make_unique<ProductRepo>(*db, &approvals);
    db::ProductFoldersCompanion f;
    f.createdAt = clockNow();
    f.updatedAt = clockNow();
    rows::insert<db::ProductFoldersTable>(db->connection(), db::ProductFoldersCompanion::insert("F", "biz", "Soaps", f));
    // The companion is reused, so the stamp must be set after F is inserted; otherwise F would be
    // trashed too.
    f.deletedAt = clockNow();
    rows::insert<db::ProductFoldersTable>(db->connection(), db::ProductFoldersCompanion::insert("FT", "biz", "Old", f));
  }
  NewProduct soap() {
    NewProduct p;
    p.actorUserId = "u";
    p.businessId = "biz";
    p.name = "Soap";
    p.pricePaisa = 15000;
    return p;
  }
  // The repo holds a pointer to this queue, so it is declared first and outlives the repo.
  Approvals approvals;
  std::unique_ptr<ProductRepo> products;
};

TEST_F(ProductRepoTest, FailedCreateLeavesNothingAndRetryMakesOne) {
  NewProduct p = soap();
  p.openingStock = 2.5;
  p.openingUnitCostPaisa = 333;
  const qint64 before = totalOutbox();
  // ABORT undoes only the failing insert and keeps earlier statements of the transaction, so the
  // product row disappears only if createProduct rolls back the whole action.
  db->connection().exec("CREATE TEMP TRIGGER fail_stock BEFORE INSERT ON stock_movements "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_ANY_THROW(products->createProduct(p));
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Soap'"), 0);
  EXPECT_EQ(totalOutbox(), before);
  db->connection().exec("DROP TRIGGER fail_stock");
  const QString id = products->createProduct(p);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Soap'"), 1);
  // 2.5 pieces at 333 paisa come to 832.5, which is stored as 833.
  EXPECT_EQ(count("SELECT cost_value_paisa FROM stock_movements WHERE product_id = ?", id), 833);
  EXPECT_EQ(cached(id), 2.5);
  // All outbox rows of the create share one op_group, so the product and its opening stock travel
  // as one action.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT op_group) FROM outbox WHERE seq > ?", before), 1);
}

// A live folder overrides the category given: "Misc" in F becomes "Soaps". A trashed folder's name
// is not used, yet the product still keeps its link to that folder.
TEST_F(ProductRepoTest, FolderBelt) {
  const struct {
    const char* name;
    std::optional<QString> folder;
    std::optional<QString> category;
    std::optional<QString> wantCategory;
    std::optional<QString> wantFolder;
  } cases[] = {
      {"live folder names the category", QString("F"), QString("Misc"), QString("Soaps"), QString("F")},
      {"trashed folder keeps both as given", QString("FT"), QString("Misc"), QString("Misc"), QString("FT")},
      {"no folder", std::nullopt, QString("Misc"), QString("Misc"), std::nullopt},
  };
  for (const auto& c : cases) {
    NewProduct p = soap();
    p.folderId = c.folder;
    p.category = c.category;
    const auto row = getProduct(*db, products->createProduct(p)).value();
    EXPECT_EQ(row.category(), c.wantCategory) << c.name;
    EXPECT_EQ(row.folderId(), c.wantFolder) << c.name;
  }
}

TEST_F(ProductRepoTest, StockInAndOutSummaries) {
  const QString id = products->createProduct(soap());
  products->restock({"u", "biz", id, "restock", std::nullopt, 1.5});
  EXPECT_EQ(approvals.offers.last().summary, QString::fromUtf8("Stock in \u2014 1.5 \u00d7 Soap"));
  // No stock comes into a product that is not there: nothing is written and nothing offered.
  const auto offered = approvals.offers.size();
  EXPECT_THROW(products->restock({"u", "biz", "missing", "restock", std::nullopt, 1.5}), RowGone);
  EXPECT_EQ(approvals.offers.size(), offered);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE product_id = 'missing'"), 0);
  // The summary shows amounts without their sign: -3 pieces and -15000 paisa read as 3 and Rs 150.
  products->adjustStock({"u", "biz", id, "return", std::nullopt, -3, -15000});
  EXPECT_EQ(approvals.offers.last().actionType, "stock_out");
  EXPECT_EQ(approvals.offers.last().summary, QString::fromUtf8("Stock out \u2014 3 \u00d7 Soap \u00b7 Rs 150"));
  const auto n = approvals.offers.size();
  products->adjustStock({"u", "biz", id, "adjust", std::nullopt, 0});
  EXPECT_EQ(approvals.offers.size(), n) << "no movement, no approval";
  // 1.5 in and 3 out leave -1.5: stock may go below zero, and neither the refused restock nor the
  // zero adjustment changed it.
  EXPECT_EQ(cached(id), -1.5);
}

TEST_F(ProductRepoTest, BarcodeThresholdTrash) {
  const QString id = products->createProduct(soap());
  // A barcode of spaces is refused and does not clear the field; otherwise the spaces around it
  // are trimmed, so " 123 " is stored as "123".
  EXPECT_FALSE(products->setBarcode(id, "u", "   "));
  EXPECT_TRUE(products->setBarcode(id, "u", " 123 "));
  const qint64 before = totalOutbox();
  // True means the product has this barcode now, not that a row was written.
  EXPECT_TRUE(products->setBarcode(id, "u", "123"));
  EXPECT_EQ(totalOutbox(), before) << "same barcode writes nothing";
  EXPECT_TRUE(products->setLowStockThreshold(id, "u", 5.0));
  products->bulkMoveToTrash({id, "P"}, "u");
  // Both products of the bulk trash carry the same undo map.
  EXPECT_EQ(approvals.offers[approvals.offers.size() - 2].undo->json(), approvals.offers.last().undo->json());
  // A trashed product takes no new barcode until it is restored.
  EXPECT_FALSE(products->setBarcode(id, "u", "999"));
  products->restoreFromTrash(id, "u");
  EXPECT_FALSE(getProduct(*db, id)->deletedAt());
}

// The undo map of a staff edit is the row as a backup holds it, before the edit: a
// damaged photo list reads as no photos there, never as the damaged text.
TEST_F(ProductRepoTest, AnEditsUndoMapIsTheRowsBackupFormBeforeTheEdit) {
  const QString id = products->createProduct(soap());
  db->connection().exec(QStringLiteral("UPDATE products SET images_json = 'not a list'"));
  // Read after the list is damaged but before the edit, as this is the state the undo map has to
  // match.
  const backup::Json before =
      backup::findBackupTable(QStringLiteral("products"))->readAll(db->connection(), QStringLiteral("id = ?"), {id}).at(0);
  ProductUpdate u;
  u.actorUserId = "u";
  u.productId = id;
  u.name = "Soap bar";
  u.pricePaisa = 16000;
  u.unit = "piece";
  u.gateApproval = true;
  products->updateProduct(u);
  ASSERT_TRUE(approvals.offers.last().undo);
  // A reference into the recorded list, valid only while no further offer is appended.
  const backup::Json& undo = approvals.offers.last().undo->json();
  EXPECT_EQ(undo, before);
  // The backup form turns the unreadable images_json text into an empty list under the key
  // "images".
  EXPECT_EQ(undo.at("images"), backup::Json::array());
  EXPECT_EQ(undo.at("name"), "Soap");
}

}  // namespace
}  // namespace qirvane
