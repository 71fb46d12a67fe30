// Products from an import grid: the preview's columns and cell rules, and the import
// (known barcodes and names skipped, folders made once, taken numbers dropped with a
// row error, opening stock, extra details, one batch id on the approval offers).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/import/customer_import.h"
#include "core/repos/approval_seam.h"
#include "core/repos/folder_repo.h"
#include "core/repos/party_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/repo_base.h"
#include "db/tables/businesses.h"
#include "support/await.h"

namespace qirvane::test {
namespace {

using importing::ParsedProduct;
using importing::ProductPreview;
using importing::RowGrid;

// Cell texts are turned into amounts, quantities and flags, a grid of rows becomes a
// ProductPreview, and CsvImporter writes the parsed products to a temporary database. The first
// two tests need no database and compare the parsed values directly. The run tests share a fixture
// whose run() chains preview and import, then check the outcome with SQL and through the approval
// offers recorded on the way. Products and folders that a row should collide with have to be
// created before run() is called.
TEST(ImportProductsTest, CellRules) {
  struct Money {
    QString cell;
    std::optional<qint64> paisa;
  };
  // Amounts are stored in hundredths: " 1,250.5 " is trimmed, loses its comma and becomes 125050.
  // The largest one accepted, 2147483647, is the top of a signed 32-bit number. Zero, negative and
  // unreadable cells give no amount, and so does 0.001, which is only a tenth of a paisa.
  for (const Money& c : std::vector<Money>{{"450", 45000},
                                           {" 1,250.5 ", 125050},
                                           {"21,474,836.47", 2147483647},
                                           {"0", std::nullopt},
                                           {"-5", std::nullopt},
                                           {"abc", std::nullopt},
                                           {"", std::nullopt},
                                           {"0.001", std::nullopt},
                                           {"inf", std::nullopt}})
    EXPECT_EQ(importing::importMoneyCell(c.cell), c.paisa) << c.cell.toStdString();
  struct Qty {
    QString cell;
    std::optional<double> qty;
  };
  // Quantities are looser than money: a negative one is kept and exponents are read. Trailing text
  // such as "12 kg" spoils the whole cell instead of being cut off, and "nan" is refused although
  // number parsers often accept it.
  for (const Qty& c : std::vector<Qty>{
           {"1,200", 1200}, {"-3.5", -3.5}, {"1e2", 100}, {"", std::nullopt}, {"12 kg", std::nullopt}, {"nan", std::nullopt}})
    EXPECT_EQ(importing::importQuantityCell(c.cell), c.qty) << c.cell.toStdString();
  EXPECT_EQ(importing::importWholeCell(" +101 "), 101);
  // Unlike money and quantities, whole numbers may hold no comma.
  EXPECT_EQ(importing::importWholeCell("1,001"), std::nullopt);
  // Case does not matter for the yes words, and whatever is not one of them counts as no,
  // including an empty cell and "ok".
  for (const char* yes : {"Y", "yes", "TRUE", "1"}) EXPECT_TRUE(importing::importYesCell(QString::fromLatin1(yes))) << yes;
  for (const char* no : {"no", "", "0", "ok"}) EXPECT_FALSE(importing::importYesCell(QString::fromLatin1(no))) << no;
}

TEST(ImportProductsTest, PreviewReadsColumnsExtrasAndRowErrors) {
  // The header is row 1, so data starts at row 2. Rows may be shorter than the header; their
  // absent cells read as empty. The last column has a blank header, so its "x" is dropped.
  const ProductPreview p = importing::productsFromRows({
      {"Name", "Buy Rate", "opening stock", "Folder", "Category", "LOW STOCK THRESHOLD", "Company", "unit", "Company",
       "Showcase", "pack_size", "product_no", " "},
      {"Surf 1kg", "410", "1,200", "Detergents", "ignored", "5", "Unilever", "", "Uni Ltd", "Y", "12", "101", "x"},
      {"", "1"},
      {"Big", "21474836.48"},
      {" "},
      {"Sugar", "", "", "", "", "", "", "kg", "", "no"},
  });
  // Row 3 has a value but no name, which is an error; row 5 is wholly blank and is passed over
  // silently. 21474836.48 comes to 2147483648, one more than the largest amount, and is reported
  // instead of being taken for an empty cell.
  EXPECT_EQ(p.errors, (QStringList{"Row 3: missing name", "Row 4: buying rate is too large"}));
  ASSERT_EQ(p.products.size(), 2);
  const ParsedProduct& surf = p.products[0];
  EXPECT_EQ(surf.rowNumber, 2);
  EXPECT_EQ(surf.buyRatePaisa, 41000);
  EXPECT_EQ(surf.openingStock, 1200);
  EXPECT_EQ(surf.folder, "Detergents");  // "Category" beside "Folder" is not read
  EXPECT_EQ(surf.lowStockAlert, 5);
  EXPECT_EQ(surf.packSize, 12);
  EXPECT_EQ(surf.productNo, 101);
  EXPECT_TRUE(surf.showcase);
  // An empty unit cell stays unset in the preview; the import fills in "piece" later.
  EXPECT_EQ(surf.unit, std::nullopt);
  // The later "Company" column is read in the first one's place.
  EXPECT_EQ(surf.extras, (QList<std::pair<QString, QString>>{{"Company", "Uni Ltd"}}));
  const ParsedProduct& sugar = p.products[1];
  // Rows left out still count, so the number matches the line the user sees in the file.
  EXPECT_EQ(sugar.rowNumber, 6);
  EXPECT_EQ(sugar.unit, "kg");
  EXPECT_FALSE(sugar.showcase);
  EXPECT_TRUE(sugar.extras.isEmpty());
  // The grid has no price column; the price is left unset, which is different from zero.
  EXPECT_EQ(sugar.pricePaisa, std::nullopt);

  EXPECT_EQ(importing::productsFromRows({}).errors, (QStringList{"Empty file"}));
  // "Full Name" serves as the name column for customers but not for products.
  EXPECT_EQ(importing::productsFromRows({{"Full Name"}, {"x"}}).errors, (QStringList{"Missing \"name\" column"}));
  // No extras still gives a valid empty array, the same text a product without details has in the
  // extra_json column.
  EXPECT_EQ(importing::productExtrasJson({}), "[]");
  EXPECT_EQ(importing::productExtrasJson({{"Company", "Uni \"Ltd\""}}), "[{\"label\":\"Company\",\"value\":\"Uni \\\"Ltd\\\"\"}]");
}

// Takes the place of the approval queue and keeps each offer in order. Nothing is approved or
// refused, so tests can look at exactly what ProductRepo handed over.
struct RecordingApprovals : ApprovalQueue {
  void maybeQueueApproval(const ApprovalOffer& offer) override { offers << offer; }
  QList<ApprovalOffer> offers;
};

// Member order matters because destruction runs backwards: the repos go before the database they
// refer to, the database before its directory, and products before the approvals object it was
// given a pointer to.
class ImportProductsRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = AppDb::openFile(dir.filePath("p.sqlite"), "p");
    db->transaction([&] { OutboxTx(*db).insert<db::BusinessesTable>(db::BusinessesCompanion::insert("biz", "u1", "Shop")); });
    parties = std::make_unique<PartyRepo>(*db);
    products = std::make_unique<ProductRepo>(*db, &approvals);
  }
  // Only the parsed products are passed on and the preview's own errors are dropped, so the errors
  // in the result come from the import alone.
  importing::ImportResult run(const RowGrid& rows) {
    importing::CsvImporter importer(*db, *parties, products.get());
    return await(importer.runProducts("u1", "biz", importing::productsFromRows(rows).products));
  }
  // Adds a product directly through the repo, for rows to collide with, and returns its id.
  QString existing(const QString& name, std::optional<QString> barcode = {}, std::optional<qint64> number = {}) {
    NewProduct p;
    p.actorUserId = "u1";
    p.businessId = "biz";
    p.name = name;
    p.barcode = barcode;
    p.productNo = number;
    return products->createProduct(p);
  }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
  QString text(const QString& sql) { return query::scalar<QString>(db->connection(), sql); }
  QTemporaryDir dir;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<PartyRepo> parties;
  RecordingApprovals approvals;
  std::unique_ptr<ProductRepo> products;
};

TEST_F(ImportProductsRunTest, SkipsKnownProductsReusesFoldersAndSharesOneBatch) {
  existing("Old Soap", QString("111"));
  // Takes product number 7 and then goes to the trash, to show that a trashed product does not
  // free its number.
  const QString trashed = existing("Gone", std::nullopt, 7);
  products->moveToTrash(trashed, "u1");
  FolderRepo folders(*db);
  const QString top = *folders.create("u1", "biz", "Food");
  // Placed one level down, so a row naming "grocery" finds it only if folders are matched by name
  // at every level and in any case.
  const QString nested = *folders.create("u1", "biz", "Grocery", std::nullopt, std::nullopt, top);
  // The products above were created through the same repo, so the list is emptied to leave only
  // the import's offers for the count below.
  approvals.offers.clear();

  const importing::ImportResult r = run({
      {"name", "price", "buy_rate", "barcode", "folder", "product_no", "opening_stock", "unit", "Company", "showcase"},
      {"Sugar", "140", "132", "", "grocery", "7", "1,00", "kg", "Sweet Co", "1"},
      {"Rice", "-5", "", "", "Grocery", "", "", "", "", ""},
      {"SUGAR", "1", "", "", "", "", "", "", "", ""},        // same name, other case
      {"New Soap", "50", "", "111", "", "", "", "", "", ""},  // known barcode
      {"Charger", "950", "700", "222", "Electronics", "", "", "", "", ""},
      {"Cable", "100", "", "222", "electronics", "", "", "", "", ""},  // barcode of the row before
      {"Plug", "80", "", "", "Electronics", "", "", "", "", ""},
  });
  // Created are Sugar, Rice, Charger and Plug. Skipped are SUGAR, New Soap and Cable, two of which
  // clash with rows of this same import, so known names and barcodes must be updated as rows are
  // added.
  EXPECT_EQ(r.created, 4);
  EXPECT_EQ(r.skipped, 3);
  // The clash costs Sugar its number, not its place: the product is still created. Rice's price of
  // -5 raises no error here.
  EXPECT_EQ(r.errors, (QStringList{"Row 2: product_no 7 already used"}));  // a trashed product still holds it

  // The nested "Grocery" is reused; "Electronics" is made once at the top.
  EXPECT_EQ(text("SELECT folder_id FROM products WHERE name = 'Sugar'"), nested);
  EXPECT_EQ(text("SELECT folder_id FROM products WHERE name = 'Rice'"), nested);
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders WHERE name = 'Electronics' AND parent_id IS NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT folder_id) FROM products WHERE name IN ('Charger', 'Plug')"), 1);

  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Sugar' AND product_no IS NULL AND unit = 'kg' AND "
                  "price_paisa = 14000 AND buy_rate_paisa = 13200 AND is_visible_in_showcase = 1"),
            1);
  EXPECT_EQ(text("SELECT extra_json FROM products WHERE name = 'Sugar'"), "[{\"label\":\"Company\",\"value\":\"Sweet Co\"}]");
  // Shows the defaults: an unusable price is stored as 0 and an empty unit as "piece".
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Rice' AND price_paisa = 0 AND unit = 'piece' AND "
                  "extra_json = '[]' AND is_visible_in_showcase = 0"),
            1);
  // "1,00" is 100 with the comma dropped: one opening movement at the buying rate.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements m JOIN products p ON p.id = m.product_id WHERE p.name = 'Sugar' "
                  "AND m.reason = 'opening' AND m.qty = 100 AND m.unit_cost_paisa = 13200"),
            1);
  // Without opening stock there is no movement at all, not one with a quantity of zero.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements m JOIN products p ON p.id = m.product_id WHERE p.name = 'Rice'"), 0);

  // Every added product is offered for approval with the one batch id.
  ASSERT_EQ(approvals.offers.size(), 4);
  QSet<QString> batches;
  for (const ApprovalOffer& o : approvals.offers) {
    EXPECT_EQ(o.actionType, "product_add");
    // Must hold before undo is dereferenced on the next line.
    ASSERT_TRUE(o.undo.has_value());
    batches.insert(o.undo->str("bulk"));
  }
  EXPECT_EQ(batches.size(), 1);
  // Four empty ids would also collapse to one entry in the set, so the id itself is checked too.
  EXPECT_FALSE(batches.values().first().isEmpty());
}

TEST_F(ImportProductsRunTest, OneProductHasNoBatchAndAFailedRowDoesNotStopTheRest) {
  const importing::ImportResult one = run({{"name"}, {"Tea"}});
  EXPECT_EQ(one.created, 1);
  ASSERT_EQ(approvals.offers.size(), 1);
  // Passes when the offer has no undo data or when that data lacks the "bulk" key; a lone product
  // must not look like part of a batch.
  EXPECT_FALSE(approvals.offers[0].undo.has_value() && approvals.offers[0].undo->has("bulk"));

  // A product the database refuses is reported by its row; the next one is created.
  db->connection().run(
      "CREATE TRIGGER refuse_bad BEFORE INSERT ON products WHEN NEW.name = 'Bad' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The trigger makes SQLite abort the insert of "Bad" only. That error must be caught for its
  // row, so that row 3 still goes in.
  const importing::ImportResult r = run({{"name"}, {"Bad"}, {"Good"}});
  EXPECT_EQ(r.created, 1);
  ASSERT_EQ(r.errors.size(), 1);
  // Only the prefix is compared, as the rest is text from the database error.
  EXPECT_TRUE(r.errors[0].startsWith("Row 2: ")) << r.errors[0].toStdString();
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Good'"), 1);

  // Built without a ProductRepo, as for importing customers; asking it for products must throw,
  // not quietly create nothing.
  importing::CsvImporter noProducts(*db, *parties);
  EXPECT_THROW(await(noProducts.runProducts("u1", "biz", {ParsedProduct{.name = "X"}})), std::exception);
}

}  // namespace
}  // namespace qirvane::test
