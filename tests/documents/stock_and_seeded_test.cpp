// The stock report and the buy list, and the khata documents built from a seeded shop
// through the documents' own loaders.
#include <gtest/gtest.h>

#include "core/db/app_db.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_khata_docs.h"
#include "core/pdf/pdf_preview.h"
#include "core/pdf/pdf_records.h"
#include "core/pdf/pdf_stock.h"
#include "doc_fixture.h"
#include "support/await.h"
#include "support/test_env.h"

using namespace qirvane;
using namespace qirvane::pdf;
using namespace qirvane::doctest;

namespace {

// Feeds the document builders from two sources, rows made in memory by small helpers and rows
// written with raw SQL into a SQLite shop, and checks what comes back. The made-up rows go
// straight to the stock report and buy list builders. The SQL rows pass through the loaders first,
// then on to a statement PDF, an item list or a preview picture. PDFs are read back as text,
// previews are compared by their miss reason or their PNG bytes. The fixture's shop sits under
// business 'b', so tests that preview under another id move its rows there first.
QCoro::Task<ChromeInputs> seededPreviewFill(ChromeInputs in) {
  // The name is changed just where a business is present; inputs without one go back as they came.
  if (in.business) in.business->name = QStringLiteral("Filled In Traders");
  co_return in;
}

// The name doubles as the product's id. One average fills both the average and the last cost, and
// the value on hand is given rather than worked out, so a row may hold figures that don't
// multiply: Kettle has stock -1, an average of 90000 and a value of 0.
StockReportRow product(const QString& name, double stock, std::optional<double> low, qint64 price, std::optional<qint64> avg, qint64 value,
                       std::optional<QString> folder = std::nullopt) {
  StockReportRow r;
  r.product.id = name;
  r.product.name = name;
  r.product.stock = stock;
  r.product.lowStockThreshold = low;
  r.product.pricePaisa = price;
  r.folderName = folder;
  r.cost = CostFacts{.avgCostPaisa = avg, .lastCostPaisa = avg, .onHandValuePaisa = value};
  return r;
}

TEST(StockReport, PartsCountsAndNarrowing) {
  // One row for each kind of stock: Fan has 5 over a threshold of 2, Iron 0 at a threshold of 0,
  // Kettle -1 with no threshold.
  const QList<StockReportRow> rows{product("Fan", 5, 2, 450000, 300000, 1500000), product("Iron", 0, 0, 250000, std::nullopt, 0),
                                   product("Kettle", -1, std::nullopt, 150000, 90000, 0)};
  // The counts overlap, so they need not add up to the total. Iron is both out and low, Kettle's
  // negative stock counts as out but is not low for want of a threshold, and 1 + 2 + 1 makes 4
  // over 3 products.
  const StockCounts c = stockReportCounts(rows);
  EXPECT_EQ(c.inStock, 1);
  EXPECT_EQ(c.out, 2);
  EXPECT_EQ(c.low, 1) << "stock 0 with threshold 0 is low too";
  EXPECT_EQ(c.total, 3);
  // The two flags add their columns separately: with the first off and the second on, Value is
  // there and Cost is not.
  EXPECT_EQ(stockReportHeaders(false, true, {}), (QStringList{"Product", "Folder", "Stock", "Sale rate", "Value"}));
  // With both flags on, the row has six cells and mid(4) keeps the last two. Iron has no average,
  // which prints as a dash, while its value of zero still prints as money.
  EXPECT_EQ(stockReportCells(rows[1], true, true, {}, "PKR").mid(4), (QStringList{"-", "Rs 0"}));
  ProductFilter f;
  f.folderId = "f1";
  f.insight = "noSale90";
  f.query = "  fan ";
  f.sort = "folder";
  f.supplierId = "s1";
  // The parts come in a fixed order: folder, supplier, insight, search, sort. The folder's name is
  // handed in, the supplier has just an id and so reads "?", and the search text is trimmed before
  // it is quoted.
  EXPECT_EQ(stockNarrowParts(f, QStringLiteral("Kitchen")),
            (QStringList{"Folder: Kitchen", "Supplier: ?", "No sale in 90 days", "\"fan\"", "Sorted by folder"}));
  // A search of spaces alone trims to nothing and must not count as narrowing, or the report would
  // claim a filter that hides no product.
  ProductFilter spaces;
  spaces.query = "   ";
  EXPECT_TRUE(stockNarrowParts(spaces, std::nullopt).isEmpty());
  EXPECT_EQ(stockReportFileName(QDate(2026, 3, 5)), "stock-report-20260305.pdf");
}

TEST(StockReport, LongReportRepeatsHeadingsAndTotals) {
  StockReportInput in;
  // The number is padded to three digits so that names sort as they count. Stock runs from 0 to 6
  // and the value follows it at 5000 paisa a piece, so product 10 has stock 3 and a value of
  // 15000.
  for (int i = 0; i < 120; ++i)
    in.rows << product(QStringLiteral("Product %1").arg(i, 3, 10, QLatin1Char('0')), i % 7, 2, 10000 + i, 5000, 5000 * (i % 7), QStringLiteral("Kitchen > Pots"));
  in.canViewCost = true;
  in.canViewBuyRate = true;
  in.today = QDate(2026, 3, 5);
  const auto out = buildStockReportPdfBytes(shopEnv().chrome, in);
  EXPECT_EQ(out.fileName, "stock-report-20260305.pdf");
  ReadPdf pdf(out.bytes);
  ASSERT_GE(pdf.pages(), 3);
  // The loop starts at the second page, since repeated headings are what it looks for; the index
  // counts from 0 and the printed page number from 1.
  for (int i = 1; i < pdf.pages(); ++i) {
    EXPECT_TRUE(has(pdf.text(i), "Sale rate")) << "headings repeat on page " << i + 1;
    EXPECT_TRUE(has(pdf.text(i), QStringLiteral("Page %1 of %2").arg(i + 1).arg(pdf.pages())));
  }
  EXPECT_TRUE(has(pdf.text(0), "TOTAL STOCK VALUE"));
  EXPECT_TRUE(has(pdf.text(pdf.pages() - 1), "Total"));
  savePages(out.bytes, "stock-report");
  // A default input has no rows and no money rights. It must still give one readable page, headed
  // by the product count instead of a value.
  StockReportInput emptyIn;
  ReadPdf none(buildStockReportPdfBytes(shopEnv().chrome, emptyIn).bytes);
  EXPECT_EQ(none.pages(), 1);
  EXPECT_TRUE(has(none.text(0), "PRODUCTS"));
  // The filter names a folder by id while the input carries no name for it, the state left behind
  // when a folder is removed under an open filter.
  StockReportInput goneFolder;
  goneFolder.filter.folderId = QStringLiteral("gone");
  ReadPdf gone(buildStockReportPdfBytes(shopEnv().chrome, goneFolder).bytes);
  EXPECT_TRUE(has(gone.text(0), "Folder: ?")) << "a folder that is gone is named as unknown";
}

// Makes a row for the buy list with the name as product id, so quantity overrides can be keyed by
// name. A missing cost or supplier stays unset, which is different from a cost of zero.
ReorderRow reorder(const QString& name, double qty, std::optional<qint64> cost, std::optional<QString> supplier = std::nullopt,
                   std::optional<qint64> productNo = std::nullopt) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
  // The product's values are passed by position, many of them as bare nullopt, so a column added
  // to or moved in the table shifts their meaning here. The number and the "P-" prefix near the
  // end together print as the item code, P-7 for number 7.
  ReorderRow r{db::Product(name, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("b"), name, 0, QStringLiteral("piece"),
                           std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, 1, QStringLiteral("[]"), QStringLiteral("{}"), std::nullopt,
                           false, std::nullopt, std::nullopt, std::nullopt, productNo, QStringLiteral("P-"), std::nullopt, std::nullopt, std::nullopt)};
  r.suggestedQty = qty;
  r.lastCostPaisa = cost;
  // Supplier id and name are set together or not at all, and the id is derived from the name, so
  // two rows with the same supplier name share one supplier.
  if (supplier) {
    r.supplierPartyId = QStringLiteral("s-") + *supplier;
    r.supplierName = supplier;
  }
  return r;
}

TEST(BuyList, GroupingCostsAndFileNames) {
  // Suppliers come in order of name, and the row without one goes under the given fallback title
  // at the end. Sorted with the others, Bazaar would have stood between Alpha and zeta.
  const auto sections = groupReorderRows({reorder("A", 1, 100, "zeta"), reorder("B", 1, {}), reorder("C", 1, 1, "Alpha")}, "Bazaar", true);
  ASSERT_EQ(sections.size(), 3);
  EXPECT_EQ(sections[0].title, "Alpha");
  EXPECT_EQ(sections[1].title, "zeta");
  EXPECT_EQ(sections[2].title, "Bazaar");
  // A run of characters unfit for the name becomes one hyphen and none is left at the end: the
  // space and bracket before North give a single hyphen, the closing bracket gives nothing.
  EXPECT_EQ(buyListFileName(QStringLiteral("Main Depot (North)")), "buy-list-Main-Depot-North.pdf");
  // A name in Urdu script leaves no usable character, so the file falls back to the plain name
  // without a trailing hyphen.
  EXPECT_EQ(buyListFileName(QStringLiteral("\u0645\u062F\u06CC\u0646\u06C1")), "buy-list.pdf");
  // The same English heading and amounts are expected whichever language is set, and the rows mix
  // Latin and Urdu names to go through both scripts.
  for (AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    BuyListInput in;
    in.language = lang;
    in.canViewCost = true;
    in.rows = {reorder("Cooking oil 5L", 2, 120000, "Zeta Traders", 7), reorder(QStringLiteral("\u0686\u0627\u0648\u0644 \u0628\u0627\u0633\u0645\u062A\u06CC"), 3, 12000),
               reorder("Sugar 50kg", 1, {}, "Alpha Foods")};
    // Overrides are looked up by product id, which reorder() took from the name, so the key must
    // match the row's name letter for letter.
    in.qtyOverrides.insert(QStringLiteral("\u0686\u0627\u0648\u0644 \u0628\u0627\u0633\u0645\u062A\u06CC"), 3);
    // Cost and code are switched on explicitly, so the checks below don't depend on the defaults
    // for this document.
    PdfDocConfig cfg = PdfDocConfig::defaultsFor("buy_list");
    cfg.buyShowCost = true;
    cfg.buyShowCode = true;
    in.configOverride = cfg;
    in.today = QDate(2026, 3, 5);
    const QByteArray bytes = buildBuyListPdfBytes(shopEnv().chrome, in);
    ReadPdf pdf(bytes);
    const QString t = pdf.text(0);
    EXPECT_TRUE(has(t, "BUY LIST"));
    EXPECT_TRUE(has(t, "Rs 360")) << "override 3 x 12,000 paisa";
    // The estimate adds 2 x 120000 for the oil and 3 x 12000 for the rice, 276000 paisa in all.
    // Sugar has no known cost and adds nothing, hence the mark for an approximate total.
    EXPECT_TRUE(has(t, "~ Rs 2,760"));
    EXPECT_TRUE(has(t, "P-7")) << "the item code under the name";
    savePages(bytes, QStringLiteral("buy-list-%1").arg(int(lang)));
    // The configuration still asks for costs here, but the viewer's right is gone and it must win:
    // no estimate may appear on the page.
    in.canViewCost = false;
    EXPECT_FALSE(has(ReadPdf(buildBuyListPdfBytes(shopEnv().chrome, in)).text(0), "~"));
  }
}

// A shop with one customer, one khata numbered 7 and a thousand live entries, written as plain SQL
// so that the loaders read stored rows, not objects built for them. Tests add their own rows on
// top of these.
class SeededShop : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/shop.sqlite"), QStringLiteral("shop"));
    auto& c = db->connection();
    // Entry dates are stored as seconds since the epoch and start at ten in the morning local
    // time, one hour apart, so no two of the thousand share a moment and their order is certain.
    const qint64 t0 = QDateTime(QDate(2025, 1, 1), QTime(10, 0)).toSecsSinceEpoch();
    c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, address, created_at, updated_at) VALUES ('p1','b','customer',?, 'Lahore',0,0)"),
          QStringLiteral("محمد اسلم"));
    c.run(QStringLiteral("INSERT INTO party_phones (id, business_id, party_id, phone, position, created_at, updated_at) VALUES ('ph','b','p1','0300-1',0,0,0)"));
    c.run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, khata_no, status, balance_paisa, created_at, updated_at) VALUES ('k1','b','p1',7,'active',0,0,0)"));
    // Each third entry is a payment received with no note, the others are goods given with one:
    // e0000 and e0001 are given, e0002 is received. Amounts climb by one paisa from 10000, so a
    // row can be told by its amount, and the padded ids sort in date order.
    for (int i = 0; i < 1000; ++i)
      c.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, created_at, updated_at) "
                           "VALUES (?, 'b', 'k1', ?, ?, ?, ?, 0, 0)"),
            QStringLiteral("e%1").arg(i, 4, 10, QLatin1Char('0')), i % 3 == 2 ? QStringLiteral("received") : QStringLiteral("gave"),
            qint64(10000 + i), t0 + i * 3600, i % 3 == 2 ? QString() : QStringLiteral("Item %1").arg(i));
    // This entry has a deletion time. Its date of 0 and large amount would put it ahead of the
    // others and upset the balances if a loader let it in.
    c.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, deleted_at, created_at, updated_at) "
                         "VALUES ('gone','b','k1','gave',999999,0,'deleted',5,0,0)"));
  }
  // Opened in SetUp before the test body runs; the connection references that tests take are good
  // only while this object lives.
  std::unique_ptr<AppDb> db;
};

TEST_F(SeededShop, LoadedStatementOfAThousandEntries) {
  const DocEnv env = shopEnv();
  const KhataDocData d = loadKhataDocData(db->connection(), "k1", env.nowOr());
  ASSERT_EQ(d.entries.size(), 1000) << "deleted entries stay out";
  ASSERT_TRUE(d.khata.has_value());
  // The khata was stored without a label of its own, so its number stands in as text.
  EXPECT_EQ(d.khata->label, "7");
  const auto p = loadDocParty(db->connection(), "p1");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->phones, QStringList{"0300-1"});
  const QByteArray bytes = buildStatementPdfBytes(env, d, *p);
  ReadPdf pdf(bytes);
  EXPECT_GT(pdf.pages(), 20);
  // Both markers are the same, so one arg() call fills the page number and the page count, as they
  // must agree on the last page.
  EXPECT_TRUE(has(pdf.text(pdf.pages() - 1), QStringLiteral("Page %1 of %1").arg(pdf.pages())));
  const auto first = rasterFirstPageWhitePng(bytes, 110);
  // Stops the test before an empty picture is decoded and saved.
  ASSERT_FALSE(first.isEmpty());
  QImage::fromData(first).save(QStringLiteral(QIRVANE_TEST_PNG_DIR) + "/documents/seeded-statement-1.png");
}

// The invoice's item lines of a sale made through stock movements alone: each product
// with its own name or the product's, weighed at the product's price; a product gone from
// the shop weighs nothing. Sale items, when there are any, win.
TEST_F(SeededShop, InvoiceItemsOfASaleThroughStockMovements) {
  auto& c = db->connection();
  c.run(QStringLiteral("INSERT INTO products (id, business_id, name, price_paisa, created_at, updated_at) VALUES "
                       "('pr1','b','Heater',5000,0,0), ('pr2','b','Kettle',2000,0,0)"));
  // Four movements on one entry. Heater moves out 2, so quantity 2 and weight 2 x 5000 = 10000.
  // Kettle's own note replaces the product name, trimmed. The third product is not in the table,
  // so it gets a dash and no weight. The last is a purchase and must stay out of a sale's lines.
  c.run(QStringLiteral("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, entry_id, note, created_at, updated_at) VALUES "
                       "('m1','b','pr1',-2,'sale','e0000',NULL,0,0), ('m2','b','pr2',-1,'sale','e0000',' Kettle big ',0,0), "
                       "('m3','b','gone',-1,'sale','e0000',NULL,0,0), ('m4','b','pr1',-5,'purchase','e0000',NULL,0,0)"));
  struct Line {
    QString name;
    double qty;
    qint64 weight;
  };
  // Loads afresh on each call, so the second call sees the sale item added after the first.
  const auto lines = [&] {
    QList<Line> out;
    for (const DocItemSource& s : loadKhataDocData(c, "k1", shopEnv().nowOr()).itemSources)
      out << Line{s.name, s.qty, s.weightPaisa};
    return out;
  };
  const QList<Line> moved = lines();
  // Quantities are positive although movements out of stock are stored negative. The order is not
  // that of insertion: the line of the missing product comes first.
  const QList<Line> expected{{"-", 1, 0}, {"Heater", 2, 10000}, {"Kettle big", 1, 2000}};
  ASSERT_EQ(moved.size(), expected.size());
  for (int i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(moved[i].name, expected[i].name) << i;
    EXPECT_EQ(moved[i].qty, expected[i].qty) << i;
    EXPECT_EQ(moved[i].weight, expected[i].weight) << i;
  }
  // The item belongs to the same entry as the movements. One line is expected afterwards, so sale
  // items replace the movement lines and are not added to them.
  c.run(QStringLiteral("INSERT INTO sale_items (id, business_id, entry_id, sale_date, name, qty, unit_price_paisa, amount_paisa, position, created_at, updated_at) "
                       "VALUES ('si1','b','e0000',0,'Fan',1,10000,10000,0,0,0)"));
  const QList<Line> sold = lines();
  ASSERT_EQ(sold.size(), 1);
  EXPECT_EQ(sold[0].name, "Fan");
}

TEST_F(SeededShop, PreviewBuildsTheRealDocumentAndCachesIt) {
  const DocEnv env = shopEnv();
  const QString biz = QStringLiteral("0190ab12-0000-7000-8000-000000000001");
  // The seeded rows are moved from 'b' to the id asked for below, as a preview looks up its
  // records by business. The table name is put into the text because a bound value can't stand for
  // a table.
  for (const char* table : {"entries", "khatas", "parties"})
    db->connection().run(QStringLiteral("UPDATE %1 SET business_id = ?").arg(QLatin1String(table)), biz);
  for (const char* type : {"statement_khata", "sale_invoice", "entry_invoice", "statement_person"}) {
    const PdfDocConfig cfg = PdfDocConfig::defaultsFor(QString::fromLatin1(type));
    // The last argument decides whether the picture is kept in the cache. It is off for the sale
    // invoice alone, so one document shows that a build without caching leaves nothing behind.
    const PreviewResult r = buildDocPreview(db->connection(), env, biz, QString::fromLatin1(type), cfg, 40, {}, std::string_view(type) != "sale_invoice");
    EXPECT_EQ(r.miss, PreviewMiss::none) << type;
    EXPECT_FALSE(r.png.isEmpty()) << type;
    // Reads as two cases: for the sale invoice the cache must be empty, for the other three it
    // must hold a picture.
    EXPECT_EQ(cachedDocPreview(biz, QString::fromLatin1(type)).isEmpty(), std::string_view(type) == "sale_invoice") << type;
  }
  // The khata list previews from made-up rows, whatever the shop holds.
  const PreviewResult list = buildDocPreview(db->connection(), env, biz, "khatas_export", PdfDocConfig::defaultsFor("khatas_export"), 40);
  EXPECT_EQ(list.miss, PreviewMiss::none);
  EXPECT_FALSE(QImage::fromData(list.png).isNull());
  QImage::fromData(list.png).save(QStringLiteral(QIRVANE_TEST_PNG_DIR) + "/documents/preview-khatas-export.png");
  // Three ways to end without a picture, all reported as missing data and not as a crash: this
  // document type, an empty business id, and a shop that has no products.
  EXPECT_EQ(buildDocPreview(db->connection(), env, biz, "roznamcha", PdfDocConfig{}, 40).miss, PreviewMiss::noData);
  EXPECT_EQ(buildDocPreview(db->connection(), env, {}, "statement_khata", PdfDocConfig{}, 40).miss, PreviewMiss::noData);
  EXPECT_EQ(buildDocPreview(db->connection(), env, biz, "stock_report", PdfDocConfig{}, 40).miss, PreviewMiss::noData) << "no products";
}

// The buy list's preview reads the document's own rows: a product bought from a supplier
// is listed under that supplier, one never bought under the bazaar.
TEST_F(SeededShop, BuyListRowsCarryTheSupplierOfTheLatestPurchase) {
  auto& c = db->connection();
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, name, kind, created_at, updated_at) VALUES "
                       "('sup-old', 'B1', 'Old Supplier', 'supplier', 0, 0), ('sup-new', 'B1', 'Madina Wholesale', 'supplier', 0, 0)"));
  // Both products are below their thresholds, 1 against 5 and 0 against 3, so both need
  // reordering. They sit under a business of their own, apart from the seeded rows.
  c.run(QStringLiteral("INSERT INTO products (id, business_id, name, stock_cached, low_stock_threshold, created_at, updated_at) VALUES "
                       "('p-oil', 'B1', 'Oil', 1, 5, 0, 0), ('p-salt', 'B1', 'Salt', 0, 3, 0, 0)"));
  // Oil was bought twice, at date 100 and at date 200. The later purchase names the supplier; Salt
  // has no purchase line at all.
  c.run(QStringLiteral("INSERT INTO purchase_items (id, business_id, purchase_id, supplier_party_id, purchase_date, product_id, item_name, "
                       "item_key, created_at, updated_at) VALUES "
                       "('pi1', 'B1', 'bill1', 'sup-old', 100, 'p-oil', 'Oil', 'oil', 0, 0), "
                       "('pi2', 'B1', 'bill2', 'sup-new', 200, 'p-oil', 'Oil', 'oil', 0, 0)"));
  QHash<QString, std::optional<QString>> supplierOf;
  for (const ReorderRow& r : loadReorderRows(c, QStringLiteral("B1"))) supplierOf.insert(r.product.id(), r.supplierName);
  // The size is checked first because value() gives an unset supplier for a missing key too, so
  // without it Salt would pass even if it were not listed.
  ASSERT_EQ(supplierOf.size(), 2);
  EXPECT_EQ(supplierOf.value("p-oil"), QString("Madina Wholesale"));
  EXPECT_EQ(supplierOf.value("p-salt"), std::nullopt);
}

TEST_F(SeededShop, PreviewTakesTheFilledInChrome) {
  const DocEnv env = shopEnv();
  const QString biz = QStringLiteral("0190ab12-0000-7000-8000-000000000001");
  for (const char* table : {"entries", "khatas", "parties"})
    db->connection().run(QStringLiteral("UPDATE %1 SET business_id = ?").arg(QLatin1String(table)), biz);
  const PdfDocConfig cfg = PdfDocConfig::defaultsFor(QStringLiteral("statement_khata"));
  // The completer is set for the whole program, not for this environment, so it also reaches other
  // previews built while it is in place.
  setChromeCompleter(&seededPreviewFill);
  const PreviewResult filled = test::await(buildCompletedDocPreview(db->connection(), env, biz, "statement_khata", cfg, 40, {}, false));
  // Cleared before the first assertion: a failed ASSERT leaves the test at once and would
  // otherwise leave the completer set for the tests that follow.
  setChromeCompleter({});
  ASSERT_EQ(filled.miss, PreviewMiss::none);
  DocEnv byHand = env;
  byHand.chrome.business->name = QStringLiteral("Filled In Traders");
  // Equal bytes show that the completed name was printed just as if it had been set by hand. The
  // next check, against the plain name, shows that the name does change the picture, so equality
  // here means something.
  EXPECT_EQ(filled.png, buildDocPreview(db->connection(), byHand, biz, "statement_khata", cfg, 40, {}, false).png);
  EXPECT_NE(filled.png, buildDocPreview(db->connection(), env, biz, "statement_khata", cfg, 40, {}, false).png);
}

// The ledger previews take the shop's sample records: a customer's khata without a
// single entry still previews its statement and invoice (a supplier's never stands in);
// the entry invoice and the customer statement want an entry.
TEST(PreviewSamples, LedgerPreviewsTakeTheShopsSampleRecords) {
  // Uses a shop of its own instead of the fixture, whose customer and entries would give these
  // previews a sample from the start.
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/samples.sqlite"), QStringLiteral("shop"));
  auto& c = db->connection();
  const DocEnv env = shopEnv();
  const QString biz = QStringLiteral("0190ab12-0000-7000-8000-000000000002");
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
                       "('s1', ?, 'supplier', 'Supplier', 0, 0)"), biz);
  c.run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, khata_no, status, created_at, updated_at) VALUES "
                       "('ks', ?, 's1', 1, 'active', 0, 0)"), biz);
  // Gives just the reason for a miss, with caching off, so that one call leaves no picture behind
  // for the next as the shop grows.
  const auto miss = [&](const char* type) {
    return buildDocPreview(c, env, biz, QString::fromLatin1(type), PdfDocConfig::defaultsFor(QString::fromLatin1(type)), 40, {}, false).miss;
  };
  for (const char* type : {"statement_khata", "sale_invoice", "statement_person", "entry_invoice"})
    EXPECT_EQ(miss(type), PreviewMiss::noData) << type << ": a supplier's khata is no sample";
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
                       "('c1', ?, 'customer', 'Customer', 0, 0)"), biz);
  c.run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, khata_no, status, created_at, updated_at) VALUES "
                       "('kc', ?, 'c1', 2, 'active', 0, 0)"), biz);
  struct Case {
    const char* type;
    PreviewMiss without;  // with the customer's khata and no entry yet
  };
  for (const Case& k : {Case{"statement_khata", PreviewMiss::none}, Case{"sale_invoice", PreviewMiss::none},
                        Case{"statement_person", PreviewMiss::noData}, Case{"entry_invoice", PreviewMiss::noData}})
    EXPECT_EQ(miss(k.type), k.without) << k.type;
  // One entry on the customer's khata is enough to turn the two remaining misses into previews.
  c.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) "
                       "VALUES ('e1', ?, 'kc', 'gave', 5000, 0, 0, 0)"), biz);
  EXPECT_EQ(miss("entry_invoice"), PreviewMiss::none);
  EXPECT_EQ(miss("statement_person"), PreviewMiss::none) << "a customer statement lists khatas with entries";
  db->close();
}

}  // namespace

// A product's folder path is the one the board shows: a folder whose stored parent is
// trashed, unknown or loops back stands at the top level.
TEST(StockReportRows, FolderPathsFollowTheBoardsTree) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/crumbs.sqlite"), QStringLiteral("shop"));
  auto& c = db->connection();
  // Cases lies under Phones. Chargers has a deleted parent, Cables a parent id that matches no
  // folder, and Left and Right name each other as parent, so a walk up the tree without a guard
  // would not end.
  c.run(QStringLiteral("INSERT INTO product_folders (id, business_id, name, parent_id, created_at, updated_at, deleted_at) VALUES "
                       "('top','b','Phones',NULL,0,0,NULL), ('kid','b','Cases','top',0,0,NULL), "
                       "('gone','b','Old',NULL,0,0,5), ('orphan','b','Chargers','gone',0,0,NULL), "
                       "('lost','b','Cables','nowhere',0,0,NULL), ('l1','b','Left','l2',0,0,NULL), ('l2','b','Right','l1',0,0,NULL)"));
  // For the loop, p-loop sits in Left and shows Left alone, with no trace of Right. An empty
  // folder here means a product in no folder, whose path is unset and not an empty text.
  const struct {
    const char* product;
    const char* folder;
    std::optional<QString> path;
  } cases[] = {{"p-top", "top", QStringLiteral("Phones")},   {"p-kid", "kid", QStringLiteral("Phones > Cases")},
               {"p-orphan", "orphan", QStringLiteral("Chargers")}, {"p-lost", "lost", QStringLiteral("Cables")},
               {"p-loop", "l1", QStringLiteral("Left")},      {"p-none", "", std::nullopt}};
  // An empty folder id is bound as a null value, so the product is stored with no folder instead
  // of with a folder whose id is empty.
  for (const auto& k : cases)
    c.run(QStringLiteral("INSERT INTO products (id, business_id, name, unit, price_paisa, stock_cached, folder_id, created_at, "
                         "updated_at) VALUES (?, 'b', ?, 'piece', 100, 1, ?, 0, 0)"),
          QString::fromLatin1(k.product), QString::fromLatin1(k.product),
          *k.folder ? QVariant(QString::fromLatin1(k.folder)) : QVariant());
  QHash<QString, std::optional<QString>> got;
  for (const StockReportRow& r : loadStockReportRows(c, QStringLiteral("b"), false)) got.insert(r.product.id, r.folderName);
  for (const auto& k : cases) EXPECT_EQ(got.value(QString::fromLatin1(k.product)), k.path) << k.product;
}

// The report values a product over all its cost pools: its loose stock and each variant.
TEST(StockReportRows, AProductsCostFoldsItsLooseAndVariantPools) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/pools.sqlite"), QStringLiteral("shop"));
  auto& c = db->connection();
  // The last cost row belongs to another business but names the same product; if it were counted,
  // Typed Rice would be worth far more.
  c.run(QStringLiteral("INSERT INTO products (id, business_id, name, unit, price_paisa, stock_cached, created_at, updated_at) VALUES "
                       "('loose','b','Loose Sugar','kg',9000,10,0,0), ('typed','b','Typed Rice','piece',15000,23,0,0), "
                       "('none','b','No Cost','piece',500,4,0,0)"));
  // Loose Sugar: one pool of 10 at Rs 80. Typed Rice: 20 of one type at Rs 120 and 3 loose at
  // Rs 100 (Rs 2,700 over 23), another type sold out.
  c.run(QStringLiteral("INSERT INTO product_costs (id, business_id, product_id, variant_id, avg_cost_paisa, on_hand_value_paisa, "
                       "last_cost_paisa, pool_qty, pool_value_paisa) VALUES "
                       "('b|loose|','b','loose',NULL,8000,80000,8000,10,80000), "
                       "('b|typed|v1','b','typed','v1',12000,240000,13000,20,240000), "
                       "('b|typed|v2','b','typed','v2',11000,0,11000,0,0), "
                       "('b|typed|','b','typed',NULL,10000,30000,10000,3,30000), "
                       "('x|typed|','x','typed',NULL,99999,999999,99999,1,999999)"));
  QHash<QString, CostFacts> got;
  for (const StockReportRow& r : loadStockReportRows(c, QStringLiteral("b"), true)) got.insert(r.product.id, r.cost);
  ASSERT_EQ(got.size(), 3);
  // The average is the summed value over the summed quantity, not a mean of the averages: (240000
  // + 0 + 30000) / (20 + 0 + 3) = 11739.1, kept as 11739 whole paisa. The sold-out type changes
  // neither sum. A product with no pool has an unset average but a value of 0.
  const struct {
    const char* id;
    std::optional<qint64> avg;
    qint64 value;
  } cases[] = {{"loose", 8000, 80000}, {"typed", 11739, 270000}, {"none", std::nullopt, 0}};
  for (const auto& k : cases) {
    EXPECT_EQ(got.value(QString::fromLatin1(k.id)).avgCostPaisa, k.avg) << k.id;
    EXPECT_EQ(got.value(QString::fromLatin1(k.id)).onHandValuePaisa, k.value) << k.id;
  }
  // Without costs the rows carry none.
  for (const StockReportRow& r : loadStockReportRows(c, QStringLiteral("b"), false)) EXPECT_EQ(r.cost.onHandValuePaisa, 0) << r.product.id.toStdString();
}
