// The product detail: its worked-out texts (packs, profit, paths, photos, extra fields,
// details), who sees which rates and actions, the menu, the trash flow and its pictures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>

#include "core/db/queries/product_queries.h"
#include "core/nav/nav_stack.h"
#include "core/theme/icons.h"
#include "features/common/stock/product_folder_icons.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/variation_stage.h"

#include "core/l10n/language_notifier.h"
#include "core/util/async.h"
#include "core/prefs/user_prefs.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "db/tables/products.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/product_detail_logic.h"
#include "features/common/kit/image_viewer.h"
#include "features/products/product_detail_screen.h"
#include "features/products/product_gallery_strip.h"
#include "features/products/product_trash.h"
#include "features/common/kit/highlight_pulse.h"
#include "products/shop_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::Shop;

// Checks the product detail from its plain text functions up to the live page. The text tests
// build a db::Product from this struct, naming only the fields that matter, and need no database.
// The page tests fill a Shop through fanShop, open a ProductDetailScreen, settle, render, and read
// its lines, keys and widgets. Raw SQL writes are followed by announce, which is how an open page
// learns of them. Rights are switched through member, and sheets and dialogs are found by walking
// the application's widgets.
struct ProductShape {
  QString unit = QStringLiteral("piece");
  std::optional<QString> packUnit;
  std::optional<double> packSize;
  std::optional<QString> barcode;
  std::optional<double> threshold;
  QString imagesJson = QStringLiteral("[]");
  std::optional<QString> photoUrl;
  QString extraJson = QStringLiteral("[]");
  std::optional<QString> folderId;
  std::optional<QString> category;
};
// The constructor takes its arguments by position, so the order here must match the row class.
// Whatever ProductShape does not carry is fixed: id "p", name "Fan", price 100, and times at the
// epoch so that nothing depends on the clock.
db::Product productOf(const ProductShape& s) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
  return db::Product(QStringLiteral("p"), t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("biz"),
                     QStringLiteral("Fan"), 100, s.unit, s.photoUrl, s.barcode, s.category, false, s.threshold, 0, s.imagesJson,
                     s.extraJson, s.folderId, false, s.packUnit, s.packSize, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt);
}
// An empty parent makes a root folder. The parent is taken by value and moved into the row.
db::ProductFolder folderOf(const QString& id, const QString& name, std::optional<QString> parent) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
  return db::ProductFolder(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("biz"), std::move(parent), name,
                           std::nullopt, std::nullopt, 0, std::nullopt);
}

TEST(ProductDetailTexts, PacksProfitStockAndDetails) {
  struct PackCase {
    std::optional<QString> packUnit;
    std::optional<double> size;
    double qty;
    QString want;
  };
  // Whole packs come first, then the rest: 27 in cartons of 12 is 2 cartons and 3 pieces; 24
  // leaves no rest, and 5 fills no carton, so the zero part is left out. For -13 the sign is
  // written once, before the 1 carton 1 piece of its size. A pack of 1 or a pack without a unit
  // name counts as no pack.
  for (const PackCase& c : {PackCase{QStringLiteral("carton"), 12, 27, "2 carton 3 piece"},
                            PackCase{QStringLiteral("carton"), 12, 24, "2 carton"},
                            PackCase{QStringLiteral("carton"), 12, 5, "5 piece"},
                            PackCase{QStringLiteral("carton"), 12, -13, "\u22121 carton 1 piece"},
                            PackCase{QStringLiteral("carton"), 1, 27, "27 piece"},
                            PackCase{std::nullopt, 12, 27, "27 piece"}})
    EXPECT_EQ(packQtyLabel(productOf({.packUnit = c.packUnit, .packSize = c.size}), c.qty), c.want) << c.qty;

  struct ProfitCase {
    qint64 price, avg, margin;
    std::optional<qint64> percent;
  };
  // The percent is the margin over the average cost: 3000 of 12000 is 25, and -20 of 120 is -16.7,
  // shown as -17. The last two cases sit exactly on a half, 12.5 and -12.5, and must go to 13 and
  // -13. A cost of 0 has no percent, since it would divide by zero.
  for (const ProfitCase& c : {ProfitCase{15000, 12000, 3000, 25}, ProfitCase{15000, 0, 15000, std::nullopt},
                              ProfitCase{100, 120, -20, -17}, ProfitCase{9, 8, 1, 13}, ProfitCase{7, 8, -1, -13}}) {
    const ProductProfit p = productProfit(c.price, c.avg);
    EXPECT_EQ(p.marginPaisa, c.margin);
    EXPECT_EQ(p.percent, c.percent) << c.price << " on " << c.avg << ": halves away from zero";
  }

  EXPECT_EQ(productStockState(5, 5), ProductStockState::low) << "exactly at the threshold is low";
  // Zero is also below the threshold of 5, so "out" has to be decided before "low". Negative stock
  // counts as out as well.
  EXPECT_EQ(productStockState(0, 5), ProductStockState::out) << "out, not low";
  EXPECT_EQ(productStockState(0.5, std::nullopt), ProductStockState::ok) << "no threshold: never low";
  EXPECT_EQ(productStockState(-2, std::nullopt), ProductStockState::out);

  // Designated initializers must follow the order in which ProductShape declares its fields, so
  // moving a field there can break this line.
  ProductShape shape{.packUnit = QStringLiteral("carton"), .packSize = 12, .barcode = QStringLiteral("8961234567890"), .threshold = 5};
  const db::Product p = productOf(shape);
  EXPECT_EQ(productDetailRows(p, false),
            (QList<ProductDetailRow>{{"unitLabel", "piece"}, {"packLabel", "1 carton = 12 piece"}, {"barcode", "8961234567890"},
                                     {"thresholdLabel", "5 piece"}}));
  EXPECT_EQ(productDetailRows(p, true),
            (QList<ProductDetailRow>{{"packLabel", "1 carton = 12"}, {"barcode", "8961234567890"}, {"thresholdLabel", "5"}}))
      << "units hidden: no unit row and no trailing unit";
  // Only the barcode and threshold rows remain; a row reading "1 carton = 0" would tell the user
  // nothing.
  shape.packSize = 0;
  EXPECT_EQ(productDetailRows(productOf(shape), true).size(), 2) << "a pack size of 0 hides the pack row";
}

TEST(ProductDetailTexts, PhotosExtraFieldsAndFolderPaths) {
  // Every call also sets photoUrl, so "products/a.jpg" in a result shows that the image list was
  // refused and the single photo used in its place.
  const auto photos = [](const QString& images) {
    return productPhotoList(productOf({.imagesJson = images, .photoUrl = QStringLiteral("products/a.jpg")}));
  };
  EXPECT_EQ(photos(QStringLiteral("[]")), QStringList{"products/a.jpg"}) << "an empty list falls back to the one photo";
  EXPECT_EQ(photos(QStringLiteral("{not json")), QStringList{"products/a.jpg"});
  EXPECT_EQ(photos(QStringLiteral(R"(["k1","k2"])")), (QStringList{"k1", "k2"}));
  EXPECT_EQ(photos(QStringLiteral("[1,2]")), QStringList{"products/a.jpg"}) << "a list of numbers is not a photo list";
  // One element that is not a string rejects the whole list: the valid "k1" is not kept, and the
  // single photo is shown instead.
  EXPECT_EQ(photos(QStringLiteral(R"(["k1",2])")), QStringList{"products/a.jpg"});
  EXPECT_TRUE(productPhotoList(productOf({})).isEmpty());

  // The input is deliberately out of order, with the photo first. Colour and Size must move ahead
  // of Shot while keeping their own order, the label of one space counts as blank, and the number
  // 7 comes out as the text "7".
  const db::Product extra = productOf({.extraJson = QStringLiteral(R"([{"label":"Shot","value":"ph/1","type":"photo"},)"
                                                                   R"({"label":"Colour","value":"Red"},{"label":" ","value":"x"},)"
                                                                   R"({"label":"Size","value":7,"type":"text"}])")});
  EXPECT_EQ(productExtraRows(extra), (QList<ProductExtraRow>{{"Colour", "Red", false}, {"Size", "7", false}, {"Shot", "ph/1", true}}))
      << "texts first, then photos; blank labels left out; numbers as text";
  // Valid JSON that is an object and not an array gives no rows and no error.
  EXPECT_TRUE(productExtraRows(productOf({.extraJson = QStringLiteral("{}")})).isEmpty());

  // Each folder knows only its parent, so the path for c is found upward, c, b, a, and then
  // written from the root down.
  const QList<db::ProductFolder> folders{folderOf("a", "A", std::nullopt), folderOf("b", "B", QStringLiteral("a")),
                                         folderOf("c", "C", QStringLiteral("b"))};
  EXPECT_EQ(productFolderPath(productOf({.folderId = QStringLiteral("c"), .category = QStringLiteral("  Kitchen ")}), folders),
            "A \u203A B \u203A C");
  EXPECT_EQ(productFolderPath(productOf({.folderId = QStringLiteral("gone"), .category = QStringLiteral("  Kitchen ")}), folders),
            "Kitchen")
      << "a folder no longer listed falls back to the trimmed category";
  // With neither a known folder nor a category the result is empty, not a blank text, so the page
  // can leave the path out.
  EXPECT_EQ(productFolderPath(productOf({.folderId = QStringLiteral("gone")}), folders), std::nullopt);
  EXPECT_EQ(productFolderPath(productOf({.folderId = QStringLiteral("c"), .category = QStringLiteral("K")}), {}), "K")
      << "no folders loaded";
  // A loop in the stored parents ends the chain instead of running on.
  const QList<db::ProductFolder> loop{folderOf("x", "X", QStringLiteral("y")), folderOf("y", "Y", QStringLiteral("x"))};
  // The chain starts at the folder itself and climbs. From x it reaches y, whose parent x has been
  // seen already, so it stops after two ids.
  EXPECT_EQ(folderChain(QStringLiteral("x"), folderParentIndex(loop)), (QStringList{"x", "y"}));
}

// The rights are JSON text in which each granted right has the string "true" as its value.
void member(Shop& shop, const QString& perms) { shop.asMember(perms); }

// A priced product with pack, costs, a rate row, two variants and a pending purchase line.
void fanShop(Shop& shop) {
  shop.folder(QStringLiteral("fa"), QStringLiteral("Electric"));
  shop.folder(QStringLiteral("fb"), QStringLiteral("Fans"), QStringLiteral("fa"));
  // Stock 5 with a threshold of 5 puts the product exactly on the low-stock limit, and the price
  // of 15000 paisa is the base for the variants' price differences.
  shop.product(QStringLiteral("p1"), QStringLiteral("Ceiling fan"), 5, 15000, QStringLiteral("fb"), 5, QStringLiteral("biz"),
               QStringLiteral(R"([{"label":"Colour","value":"White"}])"));
  auto& c = shop.db->connection();
  // With 4 to a carton, a stock of 5 reads "1 carton 1 piece".
  c.run(QStringLiteral("UPDATE products SET unit = 'piece', pack_unit = 'carton', pack_size = 4, barcode = '8961234567890', "
                       "description = ' Quiet, five blades ' WHERE id = 'p1'"));
  // These figures feed the staff lines: the last cost of 12500 shows as Rs 125, the average of
  // 12000 as Rs 120, and 15000 less 12000 gives the profit of Rs 30, 25% of the cost. The value on
  // hand, 60000, is the worth of Rs 600.
  c.run(QStringLiteral("INSERT INTO product_costs (id, business_id, product_id, avg_cost_paisa, last_cost_paisa, on_hand_value_paisa) "
                       "VALUES ('biz|p1|', 'biz', 'p1', 12000, 12500, 60000)"));
  c.run(QStringLiteral("INSERT INTO product_rates (id, business_id, product_id, wholesale_price_paisa, created_at, updated_at) "
                       "VALUES ('r1', 'biz', 'p1', 14000, 0, 0)"));
  // The two variants cover both forms of a line: White has its own price, 16000 against the
  // product's 15000, and so shows "+Rs 10"; Brown has no price and no stock, and shows only "Out
  // of stock".
  c.run(QStringLiteral("INSERT INTO product_variants (id, business_id, product_id, name, price_paisa, stock_cached, position, "
                       "created_at, updated_at) VALUES ('v1', 'biz', 'p1', 'White', 16000, 3, 0, 0, 0), "
                       "('v2', 'biz', 'p1', 'Brown', NULL, 0, 1, 0, 0)"));
  // The statements above go straight to the connection. Naming the changed tables here is what
  // makes open watchers read them again.
  shop.db->announce({QStringLiteral("products"), QStringLiteral("product_costs"), QStringLiteral("product_rates"),
                     QStringLiteral("product_variants")});
}

TEST(ProductDetail, ShowsTheProductItsRatesAndBlocks) {
  Shop shop;
  fanShop(shop);
  // The three arguments are the product id, a focus target for the top card, and the id of a
  // variant to land on. The last two are empty for an ordinary visit.
  ProductDetailScreen screen(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt});
  screen.resize(390, 844);
  screen.show();
  Shop::settle();
  screen.renderNow();
  ASSERT_TRUE(screen.product());
  EXPECT_EQ(screen.titleText(), "Ceiling fan");
  EXPECT_EQ(screen.priceText(), "Rs 150");
  EXPECT_EQ(screen.stockPillText(), "1 carton 1 piece");
  EXPECT_EQ(screen.worthText(), "Rs 600");
  EXPECT_EQ(screen.folderPath(), "Electric \u203A Fans");
  {
    // The path's mark is the product's own folder's icon in that folder's look colour.
    shop.db->connection().run(QStringLiteral("UPDATE product_folders SET icon = 'work', color = '#2E7D32' WHERE id = 'fb'"));
    shop.db->announce({QStringLiteral("product_folders")});
    // The folder is read back after the update, so the expected picture is drawn from the stored
    // icon and colour, through the same helpers and at size 15.
    const db::ProductFolder fans = *ProductFolderQueries(*shop.db).getFolder(QStringLiteral("fb"));
    const QImage wanted = IconRegistry::pixmap(folderIconOf(fans.icon()), 15, folderLook(sky(), fans).first).toImage();
    // The label is looked up on each call, since a render can replace it. A missing label gives a
    // null image, which does not match the expected one, so the wait simply goes on.
    const auto shown = [&] {
      auto* mark = screen.findChild<QLabel*>(QStringLiteral("pdFolderPathIcon"));
      return mark ? mark->pixmap().toImage() : QImage();
    };
    EXPECT_TRUE(test::waitFor([&] {
      Shop::settle();
      screen.renderNow();
      return shown() == wanted;
    }, 2000));
    // Guards against a match by accident: the mark must differ from the plain outlined folder in
    // the muted colour.
    EXPECT_NE(shown(), IconRegistry::pixmap(QStringLiteral("outlined/folder"), 15, sky().muted).toImage());
  }
  EXPECT_EQ(screen.badges(), (QStringList{"In showcase", "Low stock"})) << "stock 5 at a threshold of 5";
  // The line with the dash and "STAFF ONLY" divides the two rates above it from the buying rates
  // and the profit below it, which depend on the viewer's rights. It is a line of its own, so it
  // counts when the lines are indexed.
  EXPECT_EQ(screen.rateLines(), (QList<ProductDetailLine>{{"Selling rate", "Rs 150", true},
                                                          {"Wholesale rate", "Rs 140", false},
                                                          {"\u2014", "STAFF ONLY", false},
                                                          {"Last buying rate", "Rs 125", false},
                                                          {"Average buying rate", "Rs 120", false},
                                                          {"Profit", "Rs 30 · 25%", true}}));
  EXPECT_EQ(screen.variantLines(), (QStringList{"White · Rs 160 +Rs 10 | 3 piece", "Brown | Out of stock"}));
  for (const char* key : {"pd-variations", "pd-rates", "pd-description", "pd-more", "pd-details", "pd-worth", "pd-act-stock-in"})
    EXPECT_TRUE(screen.findChild<QWidget*>(QString::fromLatin1(key))) << key;
  // A quick action's label runs to two lines at most, then an ellipsis.
  auto* actionLabel = screen.findChild<AutoText*>(QStringLiteral("pd-act-stock-inLabel"));
  ASSERT_TRUE(actionLabel);
  EXPECT_EQ(actionLabel->content().maxLines, 2);
  EXPECT_EQ(actionLabel->content().overflow, TextOverflow::ellipsis);
  EXPECT_FALSE(screen.findChild<QWidget*>(QStringLiteral("pd-pending"))) << "no pending line";
  QStringList keys;
  for (const SheetAction& a : screen.menuActions()) keys << a.key;
  EXPECT_EQ(keys, (QStringList{"pdMenuShowcase", "pdMenuEdit", "pdMenuCopy", "pdMenuDelete"}));

  // A change made elsewhere shows at once.
  shop.db->connection().run(QStringLiteral("UPDATE products SET stock_cached = 0 WHERE id = 'p1'"));
  // Stock 0 is below the threshold of 5 too, but the badge must change from "Low stock" to "Out of
  // stock" and not show both.
  shop.db->announce({QStringLiteral("products")});
  Shop::settle();
  EXPECT_EQ(screen.badges(), (QStringList{"In showcase", "Out of stock"}));

  // The showcase switch writes through the repository.
  EXPECT_EQ(screen.menuActions().value(0).label, "Hide from showcase");
  // The menu entry names what a tap would do, not the present state: a product in the showcase
  // offers "Hide from showcase", and after this write the same entry offers "Show to customers".
  screen.setShowcase(false);
  Shop::settle();
  ASSERT_TRUE(screen.product());
  EXPECT_FALSE(screen.product()->isVisibleInShowcase());
  EXPECT_EQ(screen.menuActions().value(0).label, "Show to customers");

  // The menu's plain texts follow the language.
  setCurrentLanguage(&shop.container->read(languageProvider));
  shop.container->read(languageProvider).setValue(AppLanguage::ur);
  Shop::settle();
  QStringList labels;
  for (const SheetAction& a : screen.menuActions()) labels << a.label;
  shop.container->read(languageProvider).setValue(AppLanguage::en);
  setCurrentLanguage(nullptr);
  // The third label is compared with itself, so its wording is left open. The other three texts
  // and the count of four are held.
  EXPECT_EQ(labels, (QStringList{"Customers ko dikhayein", "Tabdeel karein", labels.value(2), "Product delete karein"}));
}

TEST(ProductDetail, RightsDecideWhatShows) {
  struct Case {
    const char* perms;
    bool access;
    bool worth;
    QStringList staffRows;  // the rate rows after the selling rate and the wholesale rate
    QStringList actions;
    QStringList menu;
  };
  // Each row isolates the effect of a few rights. A cost, profit or buying-rate right is enough to
  // show the worth, while the profit line and the two buying rates each need their own right.
  // "STAFF ONLY" appears only when a line follows it. The manage_offers right opens the page but
  // adds no figures or actions, and view_customers does not open it at all.
  const QList<Case> cases{
      {R"({"manage_offers":"true"})", true, false, {}, {}, {}},
      {R"({"view_products":"true","view_cost":"true"})", true, true, {}, {}, {}},
      {R"({"view_products":"true","view_profit":"true"})", true, true, {"STAFF ONLY", "Rs 30 · 25%"}, {}, {}},
      {R"({"view_products":"true","view_buy_rate":"true","manage_stock":"true","delete_product":"true"})", true, true,
       {"STAFF ONLY", "Rs 125", "Rs 120"}, {"pd-act-stock-in"}, {"pdMenuDelete"}},
      {R"({"view_products":"true","view_stock_history":"true"})", true, false, {}, {"pd-act-history"}, {}},
      {R"({"view_customers":"true"})", false, false, {}, {}, {}},
  };
  // One shop serves all the cases. The rights change between them, and each case opens a new
  // screen after its change.
  Shop shop;
  fanShop(shop);
  for (const Case& c : cases) {
    member(shop, QString::fromLatin1(c.perms));
    ProductDetailScreen screen(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt});
    screen.resize(390, 844);
    screen.show();
    Shop::settle();
    screen.renderNow();
    SCOPED_TRACE(c.perms);
    EXPECT_EQ(screen.hasAccess(), c.access);
    if (!c.access) {
      // Without access it is not enough to hide the widgets: the screen must hold no product at
      // all.
      EXPECT_FALSE(screen.product()) << "nothing of the product is read";
      auto* locked = screen.findChild<QLabel*>(QStringLiteral("productDetailLocked"));
      ASSERT_TRUE(locked);
      EXPECT_EQ(locked->text(), "You don't have access to this");
      auto* lock = screen.findChild<QLabel*>(QStringLiteral("productDetailLockIcon"));
      ASSERT_TRUE(lock);
      EXPECT_TRUE(lock->isVisible()) << "the lock stands over the text";
      continue;
    }
    EXPECT_EQ(screen.worthText().has_value(), c.worth);
    QStringList staff;
    const auto lines = screen.rateLines();
    // Starts at 2 to pass over the selling and wholesale rates, which stand first. What is left is
    // the divider and the staff figures.
    for (int i = 2; i < lines.size(); ++i) staff << lines[i].value;
    EXPECT_EQ(staff, c.staffRows);
    EXPECT_EQ(screen.quickActionKeys(), c.actions);
    QStringList menu;
    for (const SheetAction& a : screen.menuActions()) menu << a.key;
    EXPECT_EQ(menu, c.menu);
  }
}

TEST(ProductDetail, TrashAsksWithTheKhataWarningAndWritesOnlyOnYes) {
  // With no khata using the product the question stands alone. With two, a warning and a blank
  // line come before the same question.
  EXPECT_EQ(productTrashMessage(QStringLiteral("Move this product to trash?"), 0), "Move this product to trash?");
  EXPECT_TRUE(productTrashMessage(QStringLiteral("Move this product to trash?"), 2)
                  .startsWith("This item is used in 2 khata(s). Those khatas will not change"));
  EXPECT_TRUE(productTrashMessage(QStringLiteral("Move this product to trash?"), 2).endsWith("\n\nMove this product to trash?"));

  Shop shop;
  fanShop(shop);
  ProductDetailScreen screen(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt});
  screen.resize(390, 844);
  screen.show();
  Shop::settle();
  screen.renderNow();
  const auto trashed = [&] {
    auto st = shop.db->connection().prepare(QStringLiteral("SELECT deleted_at IS NOT NULL FROM products WHERE id = 'p1'"));
    st->step();
    const bool out = st->i64(0) != 0;
    st->reset();
    return out;
  };
  // Cancel comes first, on the same screen and row. It must write nothing, or the second pass
  // would find the product already in the trash.
  for (const bool yes : {false, true}) {
    // Answer the dialog once it shows.
    bool answered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // The dialog is not reached through the screen, so every top-level widget is searched for a
      // visible button with the wanted text.
      for (QWidget* w : QApplication::topLevelWidgets())
        for (QPushButton* b : w->findChildren<QPushButton*>())
          if (b->isVisible() && b->text() == (yes ? QStringLiteral("Delete product") : QStringLiteral("Cancel")) && !answered) {
            // Marked before the click, because the click may run the event loop and let this
            // handler fire again. The return ends the walk over lists that the click may have made
            // out of date.
            answered = true;
            b->click();
            return;
          }
    });
    poll.start(10);
    // The result starts as true, so on the Cancel pass a false can only have come from
    // deleteProduct.
    bool done = false, result = true;
    // Screen, result and flag are passed as parameters so that they are copied into the
    // coroutine's frame; captures would be lost with the temporary lambda.
    spawn([](ProductDetailScreen* s, bool* out, bool* flag) -> QCoro::Task<> {
      *out = co_await s->deleteProduct();
      *flag = true;
    }(&screen, &result, &done), &screen);
    // Runs the event loop for at most 500 rounds with 2 ms of sleep each, at least a second in
    // all. A dialog that never appears therefore fails the assertion below and does not hang the
    // run.
    for (int i = 0; i < 500 && !done; ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(2);
    }
    poll.stop();
    ASSERT_TRUE(done);
    EXPECT_TRUE(answered);
    EXPECT_EQ(result, yes);
    EXPECT_EQ(trashed(), yes);
  }
}

TEST(ProductDetail, AFocusLinkPulsesTheTopCard) {
  Shop shop;
  fanShop(shop);
  // Both the kind and the id must match: "product" with p2 and "khata" with p1 each get one half
  // right and must not pulse.
  for (const auto& [focus, active] : {std::pair<std::optional<FocusTarget>, bool>{FocusTarget{"product", "p1"}, true},
                                      {FocusTarget{"product", "p2"}, false},
                                      {FocusTarget{"khata", "p1"}, false},
                                      {std::nullopt, false}}) {
    ProductDetailScreen screen(*shop.container, {QStringLiteral("p1"), focus, std::nullopt});
    screen.resize(390, 844);
    screen.show();
    Shop::settle();
    screen.renderNow();
    ASSERT_TRUE(screen.topPulse());
    EXPECT_EQ(screen.topPulse()->isActive(), active) << (focus ? focus->toString().toStdString() : "none");
  }
}

// Pending lines: named by the business's own stock-in statuses (a removed one by its
// key), followed as the list changes; each row opens its bill at this product's line.
TEST(ProductDetail, PendingLinesNameTheBusinessesStatusesAndOpenTheirBill) {
  Shop shop;
  fanShop(shop);
  auto& c = shop.db->connection();
  // The bill number is stored with spaces around it. The page is expected to show "#77", so it has
  // to be trimmed.
  c.run(QStringLiteral("INSERT INTO supplier_purchases (id, business_id, bill_no, purchase_date, amount_paisa, created_at, updated_at) "
                       "VALUES ('pu1', 'biz', ' 77 ', 1765000000, 0, 0, 0)"));
  // Quantity and unit are put into the SQL as text, so a caller can pass NULL, and for that reason
  // must write the quotes around a unit itself. The other values are bound.
  const auto line = [&c](const char* id, const char* purchase, const char* status, const char* qty, const char* unit, int amount, qint64 date) {
    c.run(QStringLiteral("INSERT INTO purchase_items (id, business_id, purchase_id, product_id, item_name, item_key, qty, unit, rate_paisa, "
                         "amount_paisa, status, purchase_date, created_at, updated_at) VALUES (?, 'biz', ?, 'p1', 'Ceiling fan', 'p1', %1, %2, 0, ?, ?, ?, 0, 0)")
              .arg(QString::fromLatin1(qty), QString::fromLatin1(unit)),
          QString::fromLatin1(id), QString::fromLatin1(purchase), amount, QString::fromLatin1(status), date);
  };
  line("l1", "pu1", "shelf", "2.5", "' kg '", 30000, 1765000300);
  // This line lacks everything optional: its purchase has no row, quantity and unit are NULL, the
  // amount is 0, and its status is in no list. It still has to appear, with just the status key.
  line("l2", "gone", "in_repair", "NULL", "NULL", 0, 1765000200);
  line("l3", "pu1", "pending", "4", "'piece'", 12000, 1765000100);
  // This line has the latest date of the four, so it would come first if received lines were not
  // left out.
  line("l4", "pu1", "received", "1", "'piece'", 5000, 1765000400);
  shop.db->announce({QStringLiteral("purchase_items"), QStringLiteral("supplier_purchases")});
  // The stored list names only "shelf". "pending" still shows as "Pending", while "in_repair"
  // shows its raw key until the list names it.
  shop.container->read(userPrefsProvider)
      .set(QStringLiteral("stockin.statuses:biz"), QStringLiteral(R"([{"key":"shelf","name":"On the shelf","on_shelf":false}])"));
  QStringList opened;
  // Records which bill and product the page asks to open, in place of opening the edit page.
  shop.container->read(productHooksProvider).openPurchaseEdit = [&](const QString& purchase, const QString& product) {
    opened << purchase + u'/' + product;
  };
  ProductDetailScreen screen(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt});
  screen.resize(390, 844);
  screen.show();
  Shop::settle();
  screen.renderNow();
  const auto rows = [&screen] {
    QStringList out;
    for (const auto& r : screen.pendingRows()) out << r.status + u'|' + r.qty + u'|' + r.amount;
    return out;
  };
  EXPECT_EQ(rows(), (QStringList{"On the shelf|· 2.5 kg|Rs 300", "in_repair||", "Pending|· 4 piece|Rs 120"}))
      << "newest first, a received line left out, the unit trimmed, no amount for 0";
  const auto lines = screen.pendingLines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("#77 · "))) << lines[0].toStdString();
  EXPECT_FALSE(lines[1].contains(u'#')) << "a line whose bill is not there has no bill number";

  // The status list changes elsewhere: the rows follow.
  shop.container->read(userPrefsProvider)
      .set(QStringLiteral("stockin.statuses:biz"),
           QStringLiteral(R"([{"key":"shelf","name":"Back shelf","on_shelf":false},{"key":"in_repair","name":"At the workshop"}])"));
  // Only the names may differ from the rows above. Order, quantities and amounts stay, since no
  // purchase line was written.
  Shop::settle();
  EXPECT_EQ(rows(), (QStringList{"Back shelf|· 2.5 kg|Rs 300", "At the workshop||", "Pending|· 4 piece|Rs 120"}));

  // A tap anywhere on a row opens that line's bill.
  screen.renderNow();
  Shop::settle();
  // Row names end in the row's index, so 2 is the third row, the pending line of bill pu1.
  auto* row = screen.findChild<QWidget*>(QStringLiteral("pdPendingRow_2"));
  ASSERT_TRUE(row);
  // Clicks 8 pixels from the left edge, at mid-height, so the tap lands on the row itself and not
  // on one particular part of it.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(8, row->height() / 2));
  EXPECT_EQ(opened, QStringList{"pu1/p1"});
}

// "Add variations" in the variations card: only with "edit_product", one run at a
// time; a picker left without confirming hands the next run a fresh stage.
TEST(ProductDetail, TheVariationsCardAddsVariations) {
  Shop shop;
  fanShop(shop);
  for (const bool mayEdit : {false, true}) {
    SCOPED_TRACE(mayEdit);
    member(shop, mayEdit ? QStringLiteral(R"({"view_products":"true","edit_product":"true"})") : QStringLiteral(R"({"view_products":"true"})"));
    ProductDetailScreen screen(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt});
    screen.resize(390, 844);
    screen.show();
    Shop::settle();
    screen.renderNow();
    auto* card = screen.findChild<QWidget*>(QStringLiteral("pd-variations"));
    ASSERT_TRUE(card);
    auto* add = card->findChild<QPushButton*>(QStringLiteral("pdAddVariations"));
    EXPECT_EQ(add != nullptr, mayEdit);
    if (!add) continue;
    EXPECT_EQ(add->text(), "Add variations");
    EXPECT_FALSE(screen.variationsPulse()->isActive()) << "no variant asked for";
    // Kept only to compare identity later: after a run that was left, the screen must hold a
    // different stage, so choices made in the abandoned one cannot return.
    VariationStage* first = screen.variationStage();
    add->click();
    Shop::settle();
    EXPECT_TRUE(screen.addingVariations());
    screen.renderNow();
    // Card and button are looked up afresh, because a render can rebuild the card and leave the
    // earlier pointers without a widget.
    auto* busy = screen.findChild<QWidget*>(QStringLiteral("pd-variations"))->findChild<QPushButton*>(QStringLiteral("pdAddVariations"));
    ASSERT_TRUE(busy);
    EXPECT_FALSE(busy->isEnabled()) << "one run at a time";
    // Leave the picker without confirming.
    ASSERT_TRUE(test::waitFor([] {
      // The picker sheet opens outside the detail screen, so all widgets of the application are
      // searched. The same search is repeated below to reach the NavStack that holds the sheet.
      for (QWidget* w : QApplication::allWidgets())
        if (w->isVisible() && w->objectName() == u"variationPickerSheet") return true;
      return false;
    }));
    NavStack* nav = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (w->isVisible() && w->objectName() == u"variationPickerSheet") nav = NavStack::of(w);
    ASSERT_TRUE(nav);
    nav->pop();
    // The flag drops only when the run has ended, so the stage and the variants are compared after
    // this wait and not straight after the pop.
    ASSERT_TRUE(test::waitFor([&] { return !screen.addingVariations(); }));
    EXPECT_NE(screen.variationStage(), first) << "the next run starts on a fresh stage";
    EXPECT_EQ(screen.variantLines().size(), 2) << "nothing was written";
  }
  // A landing on a variant makes the card glow.
  ProductDetailScreen landing(*shop.container, {QStringLiteral("p1"), std::nullopt, QStringLiteral("v1")});
  landing.resize(390, 844);
  landing.show();
  Shop::settle();
  landing.renderNow();
  ASSERT_TRUE(landing.variationsPulse());
  EXPECT_TRUE(landing.variationsPulse()->isActive());
}

// Rights are watched: granted while the page is open, the product and its figures show
// without leaving the page.
TEST(ProductDetail, RightsChangedWhileOpenShowAtOnce) {
  Shop shop;
  fanShop(shop);
  // Begins with a right that does not open the page, so that the product can only appear through
  // the later change of rights.
  member(shop, QStringLiteral(R"({"view_customers":"true"})"));
  ProductDetailScreen screen(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt});
  screen.resize(390, 844);
  screen.show();
  Shop::settle();
  screen.renderNow();
  ASSERT_FALSE(screen.hasAccess());
  EXPECT_FALSE(screen.product());
  member(shop, QStringLiteral(R"({"view_products":"true"})"));
  ASSERT_TRUE(test::waitFor([&] {
    screen.renderNow();
    return screen.product().has_value();
  }));
  // The right to see products brings the product but not its worth; that follows below, when
  // view_cost is added.
  EXPECT_FALSE(screen.worthText().has_value());
  member(shop, QStringLiteral(R"({"view_products":"true","view_cost":"true"})"));
  EXPECT_TRUE(test::waitFor([&] {
    screen.renderNow();
    return screen.worthText().has_value();
  }));
}

// A landing on a variant scrolls to the variations and makes them glow once: a later
// change of the product rebuilds the page without landing again.
TEST(ProductDetail, TheVariantLandingRunsOnce) {
  Shop shop;
  fanShop(shop);
  ProductDetailScreen screen(*shop.container, {QStringLiteral("p1"), std::nullopt, QStringLiteral("v1")});
  // Only 420 high, so that the variations card lies below the visible part and the landing really
  // has to scroll.
  screen.resize(390, 420);
  screen.show();
  Shop::settle();
  screen.renderNow();
  auto* scroll = screen.findChild<QScrollArea*>(QStringLiteral("productDetailScroll"));
  ASSERT_TRUE(scroll && screen.variationsPulse());
  EXPECT_TRUE(screen.variationsPulse()->isActive());
  // The scroll may come after the render, so its position is waited for. A value above 0 is
  // enough; the exact place depends on the layout.
  ASSERT_TRUE(test::waitFor([&] { return scroll->verticalScrollBar()->value() > 0; }));
  // Any change of the product would do. The new name makes it possible to tell when the page has
  // been rebuilt with the new data.
  shop.db->connection().run(QStringLiteral("UPDATE products SET name = 'Ceiling fan 56' WHERE id = 'p1'"));
  shop.db->announce({QStringLiteral("products")});
  ASSERT_TRUE(test::waitFor([&] {
    screen.renderNow();
    return screen.product() && screen.product()->name() == u"Ceiling fan 56";
  }));
  // The scroll and the glow are one landing: the rebuilt card does not glow.
  ASSERT_TRUE(screen.variationsPulse());
  // The pulse is asked for again because the card was rebuilt. An active one here would mean that
  // each change of the product lands on the variant again.
  EXPECT_FALSE(screen.variationsPulse()->isActive());
}

TEST(ProductDetail, ThePhotosTurnLikePagesAndATapOpensTheOneShown) {
  Shop shop;
  fanShop(shop);
  shop.db->connection().run(QStringLiteral(R"(UPDATE products SET images_json = '["ph/a","ph/b","ph/c"]' WHERE id = 'p1')"));
  shop.db->announce({QStringLiteral("products")});
  ProductDetailScreen screen(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt});
  screen.resize(390, 844);
  screen.show();
  Shop::settle();
  screen.renderNow();
  // Looked up on every call, since the page may build a new strip when the product changes.
  const auto strip = [&] { return screen.findChild<ProductGalleryStrip*>(QStringLiteral("pdGallery")); };
  ASSERT_TRUE(strip());
  ASSERT_EQ(strip()->dots().size(), 3);
  QWidget* view = strip()->view();
  const QPoint mid = view->rect().center();
  // Sends a press, four moves and a release, so the strip sees a gradual drag and not a jump. For
  // -200 the moves stand at -50, -100, -150 and -200.
  const auto drag = [&](int dx) {
    QTest::mousePress(view, Qt::LeftButton, {}, mid);
    for (int step = 1; step <= 4; ++step) {
      // Built by hand so that the event says the left button is still held down while no button
      // caused it, which is how Qt reports a move during a drag.
      QMouseEvent move(QEvent::MouseMove, QPointF(mid + QPoint(dx * step / 4, 0)), view->mapToGlobal(QPointF(mid + QPoint(dx * step / 4, 0))),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, mid + QPoint(dx, 0));
    Shop::settle();
  };
  // A drag to the left turns on; a short one falls back; the first photo turns no further back.
  struct Case {
    int dx;
    int index;
  };
  // The cases run on from each other, starting at photo 0: -200 goes to 1, -30 is too short and
  // stays at 1, -200 goes to 2, and another -200 stays at the last photo. Then 200 goes back to 1
  // and to 0, where one more changes nothing.
  for (const Case c : {Case{-200, 1}, Case{-30, 1}, Case{-200, 2}, Case{-200, 2}, Case{200, 1}, Case{200, 0}, Case{200, 0}}) {
    drag(c.dx);
    EXPECT_EQ(strip()->index(), c.index) << c.dx;
  }
  EXPECT_FALSE(screen.findChild<ImageGallery*>()) << "a drag is never a tap";
  // Turns only sideways, with no vertical part. The drags ended on photo 0, so one step of the
  // wheel must reach photo 1.
  QWheelEvent wheel(QPointF(mid), view->mapToGlobal(QPointF(mid)), QPoint(), QPoint(-120, 0), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
  EXPECT_EQ(strip()->index(), 1) << "a sideways wheel turns a page";
  EXPECT_EQ(strip()->dots()[1]->styleSheet().contains(sky().accent.name()), true) << "the dot of the photo shown";
  EXPECT_FALSE(test::savePng(&screen, QStringLiteral("product_detail_gallery")).isEmpty());

  // The page shown stays when the product changes elsewhere, and a tap opens that photo.
  shop.db->connection().run(QStringLiteral("UPDATE products SET name = 'Ceiling fan 56' WHERE id = 'p1'"));
  shop.db->announce({QStringLiteral("products")});
  ASSERT_TRUE(test::waitFor([&] {
    screen.renderNow();
    return screen.product() && screen.product()->name() == u"Ceiling fan 56";
  }));
  ASSERT_TRUE(strip());
  EXPECT_EQ(strip()->index(), 1);
  // The view is fetched from the present strip. The pointer used for the drags may belong to the
  // one that the rebuild replaced.
  QTest::mouseClick(strip()->view(), Qt::LeftButton, {}, strip()->view()->rect().center());
  Shop::settle();
  ImageGallery* gallery = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    // The viewer is looked for under every top-level widget, since it does not have to be a child
    // of the detail screen. It must open on photo 1 of 3, the page the strip was showing.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* g = top->findChild<ImageGallery*>()) gallery = g;
    return gallery != nullptr;
  }));
  EXPECT_EQ(gallery->index(), 1);
  EXPECT_EQ(gallery->count(), 3);
  // Closes the viewer so that it does not stay open behind the tests that follow.
  QTest::keyClick(gallery, Qt::Key_Escape);
  Shop::settle();
}

TEST(ProductDetail, MissingProductShowsABarePage) {
  Shop shop;
  ProductDetailScreen screen(*shop.container, {QStringLiteral("nope"), std::nullopt, std::nullopt});
  screen.resize(390, 844);
  screen.show();
  Shop::settle();
  screen.renderNow();
  EXPECT_FALSE(screen.product());
  // The two parts are absent in different ways: the menu button exists but is hidden, while the
  // top card is not built at all.
  EXPECT_FALSE(screen.findChild<QPushButton*>(QStringLiteral("productDetailMore"))->isVisible());
  EXPECT_FALSE(screen.findChild<QWidget*>(QStringLiteral("pdTopCard")));
}

TEST(ProductDetail, Pictures) {
  Shop shop;
  fanShop(shop);
  // Adds a pending purchase line, which fanShop does not write, so that the pictures include the
  // pending block.
  shop.db->connection().run(QStringLiteral(
      "INSERT INTO purchase_items (id, business_id, purchase_id, product_id, item_name, item_key, qty, unit, rate_paisa, amount_paisa, status, purchase_date, "
      "created_at, updated_at) VALUES ('l1', 'biz', 'pu1', 'p1', 'Ceiling fan', 'p1', 2.5, ' piece ', 12000, 30000, 'pending', 1765000000, 0, 0)"));
  // Two photos, so that the pictures show the gallery.
  shop.db->connection().run(QStringLiteral("UPDATE products SET images_json = '[\"products/p1-a.jpg\",\"products/p1-b.jpg\"]' WHERE id = 'p1'"));
  shop.db->announce({QStringLiteral("purchase_items"), QStringLiteral("products")});
  setCurrentLanguage(&shop.container->read(languageProvider));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      shop.container->read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        // Built anew for each picture, after the theme and the language are set, so the whole page
        // is drawn with them.
        ProductDetailScreen screen(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt});
        screen.resize(size);
        screen.show();
        Shop::settle();
        screen.renderNow();
        Shop::settle();
        const QString name = QStringLiteral("product_detail_%1_%2_%3").arg(size.width()).arg(dark ? u"dark" : u"light").arg(appLanguageName(lang));
        EXPECT_FALSE(test::savePng(&screen, name).isEmpty());
        // Only the narrow size in English and Urdu gets a second picture. With two themes that
        // makes 4 of these beside the 12 main ones.
        if (size.width() == 390 && lang != AppLanguage::hi) {
          // Further down: the pending line with its bill's chevron.
          auto* scroll = screen.findChild<QScrollArea*>();
          ASSERT_TRUE(scroll);
          // Goes to the very end of the scroll area, whatever the text height of the language
          // makes it.
          scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
          Shop::settle();
          EXPECT_FALSE(test::savePng(&screen, name + QStringLiteral("_lower")).isEmpty());
        }
      }
    }
  }
  // Puts back the language and theme, which later tests share, and drops the pointer to the
  // notifier before the shop that owns it is destroyed.
  shop.container->read(languageProvider).setValue(AppLanguage::en);
  setCurrentLanguage(nullptr);
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
