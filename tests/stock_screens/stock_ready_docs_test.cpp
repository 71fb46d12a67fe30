// The stock report and the buy list made for an approved document request, and the
// quick-add values of an item made in another shop.
#include <gtest/gtest.h>

#include "core/prefs/user_prefs.h"
#include "core/stock/buy_list_hides.h"
#include "features/history/ready_docs_screen.h"
#include "features/common/stock/rapid_add_sheet.h"
#include "features/common/stock/stock_move_logic.h"
#include "features/stock/stock_ready_docs.h"
#include "core/pdf/pdf_images.h"
#include "documents/doc_fixture.h"
#include "support/await.h"
#include "stock_screens/stock_shop.h"
#include "core/stock/buy_list.h"
#include "core/media/upload_service.h"
#include "core/pdf/pdf_png.h"
#include "entry/doc_preview_samples.h"
#include <QBuffer>

namespace qirvane {
namespace {

using test::StockShop;

// Builds an approved request in memory, with no database row behind it. Only the kind and the
// business vary between tests; the default business matches the "biz" the fixture's cost row uses.
db::ActionApproval docRequest(const QString& kind, const QString& business = QStringLiteral("biz")) {
  // A fixed instant keeps the request the same on every run.
  const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
  // The business goes into two fields, so a case that passes "other" changes both together and
  // never leaves a request split between two shops.
  return db::ActionApproval(QStringLiteral("req"), t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, business,
                            QStringLiteral("u1"), QStringLiteral("document_generate"), kind, business, std::nullopt,
                            std::nullopt, QStringLiteral("approved"), std::nullopt, std::nullopt, std::nullopt);
}

// Rice out of stock with a buying rate; eggs at their alert level; oil well stocked.
void lowStock(StockShop& shop) {
  // Each row gets an explicit threshold and stock, so the result doesn't hang on the fixture's own
  // figures: 2 and 0 fall under 5, while 40 is far above it.
  shop.run("UPDATE products SET low_stock_threshold = 5, stock_cached = 2 WHERE id = 'p2'");
  shop.run("UPDATE products SET low_stock_threshold = 5, stock_cached = 0 WHERE id = 'p1'");
  shop.run("UPDATE products SET low_stock_threshold = 5, stock_cached = 40 WHERE id = 'p3'");
  // Only p1 gets a cost row. The value check for the buy list relies on this 25000.
  shop.run("INSERT INTO product_costs (id, business_id, product_id, last_cost_paisa) "
           "VALUES ('c1', 'biz', 'p1', 25000)");
}

// Runs the builder over a table of requests. Each refusal differs from a case that succeeds in one
// respect, so a failing row points at the condition that broke.
TEST(StockReadyDocs, EachKindIsMadeOnlyWhenThereIsSomethingToPrint) {
  struct Case {
    const char* name;
    QString kind;
    QString business;
    bool withLowStock;
    bool withProducts;
    bool made;
  };
  const Case cases[] = {
      {"stock report of the shop", QStringLiteral("stock_report"), QStringLiteral("biz"), false, true, true},
      {"stock report without products", QStringLiteral("stock_report"), QStringLiteral("biz"), false, false, false},
      {"buy list with low stock", QStringLiteral("buy_list"), QStringLiteral("biz"), true, true, true},
      {"buy list with nothing to buy", QStringLiteral("buy_list"), QStringLiteral("biz"), false, true, false},
      {"another business's request", QStringLiteral("stock_report"), QStringLiteral("other"), false, true, false},
      {"a kind made elsewhere", QStringLiteral("expense_report"), QStringLiteral("biz"), false, true, false},
  };
  // A fresh shop per case keeps one case's stock changes or deletions from reaching the next.
  for (const Case& c : cases) {
    StockShop shop;
    // Without low stock, all products are raised to 40 so that nothing is left to buy, whatever
    // stock the fixture starts with.
    if (c.withLowStock) lowStock(shop);
    else shop.run("UPDATE products SET stock_cached = 40");
    // Marks the rows as deleted but leaves them in the table, so the builder has to filter on
    // deleted_at to find nothing to print.
    if (!c.withProducts) shop.run("UPDATE products SET deleted_at = 5");
    const auto doc = buildReadyStockDoc(*shop.container, docRequest(c.kind, c.business));
    EXPECT_EQ(doc.has_value(), c.made) << c.name;
    if (doc) {
      EXPECT_TRUE(doc->bytes.startsWith("%PDF")) << c.name;
      EXPECT_TRUE(doc->fileName.endsWith(QStringLiteral(".pdf"))) << c.name;
    }
  }
}

// A ready paper is made with the page chrome filled in, as every shared document is: the
// completed business details reach the header of both kinds.
TEST(StockReadyDocs, BothPapersCarryTheFilledInChrome) {
  // The completer stays installed after this call, so it must be in place before the first paper
  // is built and cleared at the end.
  pdf::setChromeCompleter([](pdf::ChromeInputs in) -> QCoro::Task<pdf::ChromeInputs> {
    // The name is changed only when business details are already present, so finding it in the
    // header also shows that the builder supplied them.
    if (in.business) in.business->name = QStringLiteral("Filled In Traders");
    co_return in;
  });
  for (const QString& kind : {QStringLiteral("stock_report"), QStringLiteral("buy_list")}) {
    StockShop shop;
    lowStock(shop);
    const auto doc = test::await(buildCompletedReadyStockDoc(shop.container.get(), docRequest(kind)));
    ASSERT_TRUE(doc.has_value()) << kind.toStdString();
    doctest::ReadPdf pdf(doc->bytes);
    EXPECT_TRUE(doctest::has(pdf.text(0), QStringLiteral("Filled In Traders"))) << kind.toStdString();
  }
  // An empty function removes the completer, so later tests in the same program don't print this
  // name.
  pdf::setChromeCompleter({});
}

TEST(StockReadyDocs, TheBuyListLeavesHiddenProductsOutAndMasksCostsWithoutTheRight) {
  for (const bool mayViewCost : {true, false}) {
    // No set of rights leaves costs visible. The limited set still includes view_buy_list, so the
    // rows come back and only the cost is withheld.
    StockShop shop(mayViewCost ? std::optional<QSet<QString>>() : QSet<QString>{QStringLiteral("view_products"), QStringLiteral("view_buy_list")});
    lowStock(shop);
    // One reading of the clock serves both as the moment of hiding and as the base for its
    // three-day end.
    const qint64 now = Clock::current().now().toMSecsSinceEpoch();
    setBuyHide(shop.container->read(userPrefsProvider), QStringLiteral("biz"), QStringLiteral("p2"), buyHideUntilMillis(now, 3), now);
    const QList<ReorderRow> rows = readyBuyListRows(*shop.container, QStringLiteral("biz"));
    // Must stop the test on failure, since the next lines index rows[0].
    ASSERT_EQ(rows.size(), 1) << "eggs are hidden for three days, oil is well stocked";
    EXPECT_EQ(rows[0].product.id(), QStringLiteral("p1"));
    // A masked cost is absent rather than zero, so it can't be taken for a free item; the line
    // value, a plain number, drops to 0.
    EXPECT_EQ(rows[0].lastCostPaisa, mayViewCost ? std::optional<qint64>(25000) : std::nullopt);
    // With threshold 5 and stock 0, five units at 25000 give 125000.
    EXPECT_EQ(rows[0].valuePaisa, mayViewCost ? 5 * 25000 : 0);
  }
}

TEST(StockReadyDocs, BindingAddsBothKindsAndKeepsAMakerAlreadySet) {
  StockShop shop;
  // Held by reference: the maker inserted below must land in the container's own map for the
  // binding to find it.
  ReadyDocMakers& makers = shop.container->read(readyDocMakersProvider);
  bool ownCalled = false;
  makers.byKind.insert(QStringLiteral("buy_list"), [&ownCalled](QWidget*, ProviderContainer&, db::ActionApproval) -> QCoro::Task<bool> {
    ownCalled = true;
    co_return false;
  });
  // Has to run after the insert, as the point is that binding doesn't replace an existing entry.
  bindStockReadyDocMakers(*shop.container);
  // A missing key yields an empty function, which tests false, so this proves a callable maker was
  // added.
  ASSERT_TRUE(makers.byKind.value(QStringLiteral("stock_report")));
  EXPECT_FALSE(makers.byKind.contains(QStringLiteral("expense_report")));
  // The task is not awaited: a QCoro task starts running when called, and this maker never
  // suspends, so the flag is already set on return.
  auto task = makers.byKind.value(QStringLiteral("buy_list"))(shop.window.get(), *shop.container, docRequest(QStringLiteral("buy_list")));
  EXPECT_TRUE(ownCalled);
}

TEST(StockMoveNewItemThere, QuickAddStartsFromTheSentProduct) {
  struct Case {
    std::optional<QString> barcode;
    std::optional<QString> expected;
  };
  // Surrounding spaces are trimmed, and a barcode of spaces alone becomes no barcode, not an empty
  // one.
  const Case cases[] = {
      {QStringLiteral(" 8964000123 "), QStringLiteral("8964000123")},
      {QStringLiteral("   "), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    StockShop shop;
    // An invalid QVariant binds as SQL NULL, which gives the case without a barcode.
    shop.run("UPDATE products SET price_paisa = 32000, barcode = ? WHERE id = 'p1'", c.barcode ? QVariant(*c.barcode) : QVariant());
    // Read after the update, so the product carries the new price and barcode.
    const auto product = query::queryOne<db::ProductsTable>(shop.db->connection(), QStringLiteral("SELECT * FROM products WHERE id = 'p1'"));
    ASSERT_TRUE(product);
    const RapidAddArgs a = newItemThereArgs(QStringLiteral("shop2"), *product);
    // The receiving shop's id is used, not the business of the product sent.
    EXPECT_EQ(a.businessId, QStringLiteral("shop2"));
    EXPECT_EQ(a.name, QStringLiteral("Basmati rice"));
    EXPECT_EQ(a.pricePaisa, 32000);
    EXPECT_EQ(a.barcode, c.expected);
  }
}


// The document settings' picture of the buy list shows the photo the device holds beside
// its line, as the list itself does; a photo it does not hold leaves the empty frame.
TEST(StockReadyDocs, TheBuyListPictureShowsThePhotosTheDeviceHolds) {
  // Returns how many nearly pure red pixels the first page holds, with the photo either staged on
  // the device or only named by the product.
  const auto redPixels = [](bool held) {
    StockShop shop;
    lowStock(shop);
    QImage red(96, 96, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    red.save(&buf, "PNG");
    // Both branches give the product a photo key; only the staged one has bytes behind it, so the
    // two runs differ in whether the photo can be found.
    const QString key = held ? shop.container->read(uploadServiceProvider).stage(QStringLiteral("biz"), bytes, QStringLiteral("product_photo"))
                             : QStringLiteral("biz/biz/product_photo/gone.jpg");
    EXPECT_FALSE(key.isEmpty());
    shop.run("UPDATE products SET photo_url = ? WHERE id = 'p1'", key);
    pdf::PdfDocConfig config = pdf::PdfDocConfig::defaultsFor(QStringLiteral("buy_list"));
    // Switched on explicitly, so the test doesn't depend on the default for this kind.
    config.buyShowPhotos = true;
    const std::optional<QByteArray> pdf = test::await(areaDocPreviewPdf(
        shop.container.get(), QStringLiteral("biz"), QStringLiteral("buy_list"), pdf::ChromeInputs{}, QStringLiteral("PKR"), config));
    EXPECT_TRUE(pdf && pdf->startsWith("%PDF"));
    // ASSERT macros can't be used in a lambda that returns a value, so EXPECT records the failure
    // and this return ends the run. A 0 from here can't hide a missing PDF in the "none held"
    // check.
    if (!pdf) return 0;
    const auto pages = pdf::renderPdfToPngs(*pdf, 72);
    EXPECT_FALSE(pages.pages.isEmpty());
    if (pages.pages.isEmpty()) return 0;
    const QImage page = QImage::fromData(pages.pages.first()).convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        const QColor c = page.pixelColor(x, y);
        // The margins allow for slight colour shifts in drawing. White has full red too, but its
        // green and blue of 255 rule it out.
        if (c.red() > 230 && c.green() < 30 && c.blue() < 30) ++n;
      }
    return n;
  };
  EXPECT_TRUE(isAreaDocPreviewType(QStringLiteral("buy_list"))) << "the settings ask this picture of the stock area";
  EXPECT_GT(redPixels(true), 50) << "the held photo is drawn";
  // Zero also requires that nothing else on the page is drawn in strong red.
  EXPECT_EQ(redPixels(false), 0) << "none held: the empty frame";
}

}  // namespace
}  // namespace qirvane
