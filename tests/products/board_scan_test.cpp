// The board's scanning: scan to find opens the product (on its variant) a code names or
// offers to make one; scan to fill answers codes already in the shop and makes new
// products; and the board menu's entries by right.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/db/app_db.h"
#include "core/nav/app_router.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/products/product_board_scan.h"
#include "features/products/products_screen.h"
#include "features/products/scan_not_found.h"
#include "features/products/scan_page.h"
#include "stock_screens/stock_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;

// A shop with barcodes, a variant and two serial units, the board open on its stack.
struct ScanBoard {
  // The codes are in the shop and the creator is replaced before the board opens. p1 has a product
  // barcode, p2's variant v1 has EGG-BROWN and the unit SER-V, and p3 has the unit SER-P with no
  // variant. The routes are registered first, as the board is opened by its location.
  ScanBoard() {
    registerProductScreens(*shop.container);
    shop.run("UPDATE products SET barcode = '8964000000011' WHERE id = 'p1'");
    shop.run("INSERT INTO product_variants (id, business_id, product_id, name, barcode, position, created_at, updated_at) "
             "VALUES ('v1', 'biz', 'p2', 'Brown', 'EGG-BROWN', 0, 0, 0)");
    shop.run("INSERT INTO stock_lots (id, business_id, product_id, variant_id, lot_code, status, created_at, updated_at) "
             "VALUES ('l1', 'biz', 'p2', 'v1', 'SER-V', 'in_stock', 0, 0), ('l2', 'biz', 'p3', NULL, 'SER-P', 'in_stock', 0, 0)");
    // Makes the product without a form: it notes the code it is asked for, inserts a row and
    // returns the row's id. The id is the same each time, so one rig can make one product. The
    // lambda holds this, so a ScanBoard must stay where it was built.
    shop.container->read(scanProductCreatorProvider).create = [this](QWidget*, QString, QString code) -> QCoro::Task<std::optional<QString>> {
      created << code;
      if (!makeProducts) co_return std::nullopt;
      shop.run("INSERT INTO products (id, business_id, name, barcode, price_paisa, created_at, updated_at) VALUES ('p-new', 'biz', "
               "'Green tea', ?, 0, 0, 0)",
               code);
      co_return QStringLiteral("p-new");
    };
    board = qobject_cast<ProductsScreen*>(shop.open(QStringLiteral("/products")));
  }
  // Looked up on the stack at each call, since the scanner comes and goes; null when another page
  // is on top.
  BarcodeScannerScreen* scanner() { return qobject_cast<BarcodeScannerScreen*>(shop.stack->top()); }
  // Presses the board's scan button and scans `code` (none: goes back).
  void scanFind(const std::optional<QString>& code) {
    board->findChild<QAbstractButton*>(QStringLiteral("productsToolScan"))->click();
    shop.settle();
    // A failed check here leaves only this helper, and the test that called it goes on.
    ASSERT_TRUE(scanner());
    // Started but not awaited: with an unknown code this helper returns while the not-found sheet
    // is still open, for answerNotFound to press.
    if (code) spawn(scanner()->handleCode(*code), shop.base);
    else shop.stack->maybePop();
    shop.settle();
  }
  // The not-found sheet's "Create" (or its Cancel).
  void answerNotFound(bool create) {
    // The sheet is looked for by name among all the application's widgets, and only a visible one
    // counts, so a hidden one is not pressed. Without a sheet the button stays null and the check
    // below fails before any press.
    QWidget* sheet = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QStringLiteral("scanNotFoundSheet") && w->isVisible()) sheet = w;
    auto* button = sheet ? sheet->findChild<QPushButton*>(create ? QStringLiteral("scanNotFoundCreate") : QStringLiteral("scanNotFoundCancel"))
                         : nullptr;
    ASSERT_TRUE(button);
    button->click();
    shop.settle();
  }

  StockShop shop;
  ProductsScreen* board = nullptr;
  // The codes the creator was called with, in order, so an empty list shows that no product was
  // asked for.
  QStringList created;
  bool makeProducts = true;
};

TEST(BoardScan, RouteForEachKindOfHit) {
  ScanBoard rig;
  // The unit names v-gone, which has no row among the variants, so the unit is found but its
  // variant cannot be opened.
  rig.shop.run("INSERT INTO stock_lots (id, business_id, product_id, variant_id, lot_code, status, created_at, updated_at) "
               "VALUES ('l3', 'biz', 'p2', 'v-gone', 'SER-OLD', 'in_stock', 0, 0)");
  struct Case {
    const char* code;
    ScanHitKind kind;
    QString route;
  };
  // A unit and a variant lead to the product with the variant in the query; a unit without a
  // variant, or a product barcode, leads to the product alone; no hit gives an empty route.
  const Case cases[] = {
      {"SER-V", ScanHitKind::unit, "/product/p2?variant=v1"},
      {"SER-P", ScanHitKind::unit, "/product/p3"},
      {"SER-OLD", ScanHitKind::unit, "/product/p2"},  // its variant is not live: the product alone
      {"EGG-BROWN", ScanHitKind::variant, "/product/p2?variant=v1"},
      {"8964000000011", ScanHitKind::product, "/product/p1"},
      {"NOTHING", ScanHitKind::none, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The resolver is asked directly, without a scanner or a sheet, so kind and route are checked
    // apart from the screens.
    const ScanHit hit = ScanResolver(*rig.shop.db).resolveScan(QStringLiteral("biz"), QString::fromLatin1(c.code));
    EXPECT_EQ(hit.kind, c.kind);
    EXPECT_EQ(scannedProductRoute(hit), c.route);
  }
}

TEST(BoardScan, ScanToFindOpensWhatTheCodeNames) {
  struct Case {
    const char* code;
    QString location;
  };
  // The last code comes with spaces before it and a tab after it, and still has to find SER-P.
  const Case cases[] = {
      {"8964000000011", "/product/p1"},
      {"EGG-BROWN", "/product/p2?variant=v1"},
      {"SER-V", "/product/p2?variant=v1"},
      {"  SER-P\t", "/product/p3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A new rig for each code, since a hit leaves its product page open over the board.
    ScanBoard rig;
    ASSERT_TRUE(rig.board);
    rig.scanFind(QString::fromLatin1(c.code));
    EXPECT_EQ(AppRouter::instance().currentLocation(), c.location);
    EXPECT_TRUE(rig.created.isEmpty());
  }
}

TEST(BoardScan, AnUnknownCodeOffersToMakeTheProductAndOpensIt) {
  ScanBoard rig;
  // The code goes from the scanner to the sheet and from there to the creator, and the id the
  // creator returns makes the route: p-new gives /product/p-new.
  rig.scanFind(QStringLiteral("NEW-CODE"));
  rig.answerNotFound(true);
  EXPECT_EQ(rig.created, QStringList{"NEW-CODE"});
  EXPECT_EQ(AppRouter::instance().currentLocation(), "/product/p-new");

  // Dismissing the sheet, or backing out of the scanner, opens nothing.
  ScanBoard other;
  // Both ways out are tried on one rig, as each must leave the board on top again. The empty list
  // of created codes covers the two together.
  other.scanFind(QStringLiteral("ANOTHER"));
  other.answerNotFound(false);
  EXPECT_EQ(other.shop.stack->top(), other.board);
  other.scanFind(std::nullopt);
  EXPECT_EQ(other.shop.stack->top(), other.board);
  EXPECT_TRUE(other.created.isEmpty());
}

TEST(BoardScan, ScanToFillAnswersEveryCode) {
  ScanBoard rig;
  // boardFillAnswer gets guarded pointers, which turn null when their object is destroyed. For the
  // scanner any living widget will do here, so the shop's base is used.
  QPointer<ProviderContainer> c(rig.shop.container.get());
  QWidget* scannerStandIn = rig.shop.base;
  // Runs one fill answer to its end and returns it. The coroutine writes through a pointer into
  // this call's own variable, so it must finish within settle(): a code that raises the sheet
  // cannot go through here. scannerStandIn is read by reference, so a later change to it counts.
  const auto answer = [&](const QString& code) {
    std::optional<ScanAck> got;
    spawn(
        [](QPointer<QWidget> s, QPointer<ProviderContainer> pc, QString code, std::optional<ScanAck>* out) -> QCoro::Task<> {
          // The lambda captures nothing and gets all it needs as parameters, which the coroutine's
          // frame keeps. The lambda object is gone soon after the call, so captures would dangle
          // in a coroutine that is still waiting.
          auto answering = boardFillAnswer(s, pc, QStringLiteral("biz"), code);
          *out = co_await answering;
        }(scannerStandIn, c, code, &got),
        rig.shop.base);
    rig.shop.settle();
    return got;
  };
  // Codes the shop knows, of any kind: "Already in the shop", nothing made.
  for (const char* code : {"8964000000011", "EGG-BROWN", "SER-V"}) {
    // A product's barcode, a variant's barcode and a unit's code all get the same answer.
    const auto ack = answer(QString::fromLatin1(code));
    ASSERT_TRUE(ack);
    EXPECT_EQ(*ack, (ScanAck{false, QStringLiteral("Already in the shop"), 0}));
  }
  EXPECT_TRUE(rig.created.isEmpty());

  // An unknown code: the sheet; made, a hit named after the product.
  std::optional<ScanAck> made;
  // The result is kept outside the coroutine and stays empty until the sheet is answered: the
  // first settle brings the sheet up, and the press on Create lets the coroutine go on.
  spawn(
      [](QPointer<QWidget> s, QPointer<ProviderContainer> pc, std::optional<ScanAck>* out) -> QCoro::Task<> {
        auto answering = boardFillAnswer(s, pc, QStringLiteral("biz"), QStringLiteral("GT-1"));
        *out = co_await answering;
      }(scannerStandIn, c, &made),
      rig.shop.base);
  rig.shop.settle();
  rig.answerNotFound(true);
  ASSERT_TRUE(made);
  // The label is the name in the row the creator inserted, not the scanned code GT-1.
  EXPECT_EQ(*made, (ScanAck{true, QStringLiteral("Green tea"), 1}));
  // Now the shop knows it.
  EXPECT_EQ(answer(QStringLiteral("GT-1"))->label, QStringLiteral("Already in the shop"));

  // Dismissed: "Not in your shop".
  std::optional<ScanAck> dismissed;
  // The same steps with Cancel: the creator is not called, and the label tells of the miss instead
  // of naming a product.
  spawn(
      [](QPointer<QWidget> s, QPointer<ProviderContainer> pc, std::optional<ScanAck>* out) -> QCoro::Task<> {
        auto answering = boardFillAnswer(s, pc, QStringLiteral("biz"), QStringLiteral("NOPE"));
        *out = co_await answering;
      }(scannerStandIn, c, &dismissed),
      rig.shop.base);
  rig.shop.settle();
  rig.answerNotFound(false);
  ASSERT_TRUE(dismissed);
  EXPECT_EQ(*dismissed, (ScanAck{false, QStringLiteral("Not in your shop"), 0}));

  // A scanner that is gone: a silent miss, no sheet.
  scannerStandIn = nullptr;
  // With no scanner the answer has no label and no sheet comes up, so answer() can finish within
  // its own settle.
  const auto hidden = answer(QStringLiteral("LATE"));
  ASSERT_TRUE(hidden);
  EXPECT_EQ(*hidden, (ScanAck{false, std::nullopt, 0}));
  // NOPE and LATE are missing from the list: neither reached the creator.
  EXPECT_EQ(rig.created, QStringList{"GT-1"}) << "a dismissed sheet makes nothing";
}

// The search box: a press on its padding puts the cursor in the field, a press on the
// board elsewhere takes it out, and the clear button empties the query and the focus.
TEST(BoardScan, TheSearchBoxTakesAndGivesUpTheCursor) {
  ScanBoard rig;
  ASSERT_TRUE(rig.board);
  QWidget* window = rig.board->window();
  window->activateWindow();
  // A widget has the focus only while its window is active, so the checks below mean nothing until
  // the window is.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  rig.board->toggleSearch();
  rig.shop.settle();
  QLineEdit* field = rig.board->searchField();
  QWidget* box = field->parentWidget();
  // The focus is dropped first, so that the click alone accounts for it coming back.
  field->clearFocus();
  // The press is 4 points in from the box's left edge and half way down, so it lands on the box
  // and not on the field.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
  EXPECT_TRUE(field->hasFocus()) << "the box's padding";
  QTest::mouseClick(rig.board, Qt::LeftButton, {}, QPoint(rig.board->width() / 2, 20));
  EXPECT_FALSE(field->hasFocus()) << "a press elsewhere on the board";

  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("egg"));
  // The typed text is searched at once by hand, so the query is in the filter when the clear
  // button is pressed.
  rig.board->searchNow(field->text());
  rig.shop.settle();
  ASSERT_EQ(rig.board->filter().query, "egg");
  auto* clear = box->findChild<QWidget*>(QStringLiteral("searchClear"));
  // The button shows while there is text; after the press the text, the query, the focus and the
  // button itself are all gone.
  ASSERT_TRUE(clear && clear->isVisible());
  QTest::mouseClick(clear, Qt::LeftButton);
  rig.shop.settle();
  EXPECT_EQ(rig.board->filter().query, "");
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_FALSE(field->hasFocus());
  EXPECT_FALSE(clear->isVisible());
}

// The empty board's doors by place and right, and where each leads: at the root scan
// to fill and the full form; in an empty folder a product or a folder made inside it.
TEST(BoardScan, TheEmptyBoardsDoors) {
  struct Case {
    const char* name;
    const char* location;
    std::optional<QSet<QString>> rights;  // none: all of them
    QStringList doors;                    // shown, in order, with where each leads
    QStringList leads;
  };
  // The folder's id is "f 1", written f%201 in the location, and the doors must carry the space
  // encoded into their own links too. In a folder each right brings its own door: add_product the
  // product's, edit_product the folder's.
  const Case cases[] = {
      {"root", "/products", std::nullopt, {"productsEmptyDoorScan", "productsEmptyDoorType"}, {"scanner", "/product/new"}},
      // The root doors do not ask for "add_product": the form refuses by itself.
      {"root, view only", "/products", QSet<QString>{"view_products"}, {"productsEmptyDoorScan", "productsEmptyDoorType"},
       {"scanner", "/product/new"}},
      {"folder", "/products/folder/f%201", std::nullopt, {"folderEmptyDoorProduct", "folderEmptyDoorFolder"},
       {"/product/new?folderId=f%201", "/products/folders/new?parent=f%201"}},
      {"folder, add only", "/products/folder/f%201", QSet<QString>{"view_products", "add_product"}, {"folderEmptyDoorProduct"},
       {"/product/new?folderId=f%201"}},
      {"folder, edit only", "/products/folder/f%201", QSet<QString>{"view_products", "edit_product"}, {"folderEmptyDoorFolder"},
       {"/products/folders/new?parent=f%201"}},
      {"folder, view only", "/products/folder/f%201", QSet<QString>{"view_products"}, {}, {}},
  };
  // The shown doors are gathered in this order, so each case must list its own in it too.
  const QStringList all{"productsEmptyDoorScan", "productsEmptyDoorType", "folderEmptyDoorProduct", "folderEmptyDoorFolder"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StockShop shop(c.rights);
    registerProductScreens(*shop.container);
    shop.run("DELETE FROM products");
    const bool root = QString::fromLatin1(c.location) == u"/products";
    if (!root)
      shop.run("INSERT INTO product_folders (id, business_id, name, position, created_at, updated_at) VALUES ('f 1', 'biz', 'Tea', 0, 0, 0)");
    AppRouter::instance().pushLocation(QString::fromLatin1(c.location));
    shop.settle();
    auto* board = qobject_cast<ProductsScreen*>(shop.stack->top());
    ASSERT_TRUE(board);
    // The board may need several turns to find that it is empty, so the message is waited for, up
    // to 3000 ms.
    ASSERT_TRUE(test::waitFor([&] {
      shop.settle();
      board->renderNow();
      return board->findChild<QLabel*>(QStringLiteral("productsMessage"))->isVisible();
    }, 3000));
    // The bold title over its muted line, under the picture: inside a folder the folder's
    // own tile (coloured to its edge), at the root the box sign (clear at its edge).
    auto* title = board->findChild<QLabel*>(QStringLiteral("productsMessage"));
    auto* line = board->findChild<QLabel*>(QStringLiteral("productsMessageSub"));
    auto* art = board->findChild<QLabel*>(QStringLiteral("productsEmptyArt"));
    EXPECT_EQ(title->text(), root ? u"No products yet" : u"This folder is empty");
    EXPECT_GE(title->font().weight(), QFont::Bold);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), root ? u"Add products to sell them inside a khata." : u"Add a product, or make a folder inside it.");
    EXPECT_EQ(line->palette().color(QPalette::WindowText), sky().muted);
    EXPECT_LT(title->geometry().top(), line->geometry().top());
    ASSERT_TRUE(art->isVisible());
    EXPECT_LT(art->geometry().top(), title->geometry().top());
    const QImage picture = art->pixmap().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 1).alpha() > 0, !root);
    QStringList shown;
    // isVisibleTo asks whether a door is hidden somewhere between itself and the board, whatever
    // the state of the board itself.
    for (const QString& key : all)
      if (board->findChild<QPushButton*>(key)->isVisibleTo(board)) shown << key;
    EXPECT_EQ(shown, c.doors);
    EXPECT_EQ(board->findChild<QWidget*>(QStringLiteral("productsEmptyDoors"))->isVisibleTo(board), !c.doors.isEmpty());
    // Doors and leads are matched by index. Each door is pressed on the same board, so the page it
    // opened is closed, and the board checked to be on top, before the next one.
    for (int i = 0; i < c.doors.size(); ++i) {
      SCOPED_TRACE(c.doors[i].toStdString());
      board->findChild<QPushButton*>(c.doors[i])->click();
      shop.settle();
      if (c.leads[i] == u"scanner") {
        auto* scanner = qobject_cast<BarcodeScannerScreen*>(shop.stack->top());
        ASSERT_TRUE(scanner);
        EXPECT_TRUE(scanner->continuous()) << "scan to fill keeps scanning";
        EXPECT_EQ(scanner->feed(), ScanFeed::capture);
      } else {
        EXPECT_EQ(AppRouter::instance().currentLocation(), c.leads[i]);
      }
      shop.stack->maybePop();
      shop.settle();
      ASSERT_EQ(shop.stack->top(), board);
    }
  }

  // Narrowed: "Nothing found" and no door.
  StockShop shop;
  registerProductScreens(*shop.container);
  shop.run("DELETE FROM products");
  auto* board = qobject_cast<ProductsScreen*>(shop.open(QStringLiteral("/products")));
  ASSERT_TRUE(board);
  auto* doors = board->findChild<QWidget*>(QStringLiteral("productsEmptyDoors"));
  // The doors are waited for before the search, so that their absence afterwards is the search's
  // doing.
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    board->renderNow();
    return doors->isVisible();
  }, 3000));
  // The door's subtitle wraps inside its 320-wide card: nothing of it is cut.
  auto* scan = board->findChild<QPushButton*>(QStringLiteral("productsEmptyDoorScan"));
  auto* title = scan->findChild<QLabel*>(QStringLiteral("doorTitle"));
  auto* sub = scan->findChild<QLabel*>(QStringLiteral("doorSubtitle"));
  ASSERT_TRUE(title && sub);
  EXPECT_EQ(title->text(), u"Scan and add");
  EXPECT_EQ(sub->text(), u"Scan a barcode, then create the product from it.");
  EXPECT_EQ(scan->width(), 320);
  // The card grows to the wrapped subtitle once its layout has run with the final width.
  EXPECT_TRUE(test::waitFor([&] {
    shop.settle();
    // heightForWidth is what the wrapped text needs at the label's present width; a smaller height
    // would cut it.
    return sub->height() >= sub->heightForWidth(sub->width());
  }, 3000)) << sub->height() << " < " << sub->heightForWidth(sub->width());
  EXPECT_TRUE(scan->rect().contains(sub->geometry())) << "the subtitle runs out of its card";
  // The title must start inside the card, at 0 or lower down, and end above the subtitle.
  EXPECT_GT(title->geometry().top(), -1);
  EXPECT_LT(title->geometry().bottom(), sub->geometry().top());
  // The highlighted door takes the accent colours: its words stand on the brand.
  EXPECT_EQ(title->palette().color(QPalette::WindowText), sky().onBrand);
  test::savePng(shop.window.get(), "products_empty_doors_390_light_en");
  // The shop has no products at all, yet a query changes the message: the doors and the line under
  // the title go, and the picture stays.
  board->searchNow(QStringLiteral("zzz"));
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    board->renderNow();
    return board->findChild<QLabel*>(QStringLiteral("productsMessage"))->text() == u"Nothing found";
  }, 3000));
  EXPECT_FALSE(doors->isVisible());
  EXPECT_FALSE(board->findChild<QLabel*>(QStringLiteral("productsMessageSub"))->isVisible());
  EXPECT_TRUE(board->findChild<QLabel*>(QStringLiteral("productsEmptyArt"))->isVisible());
}

// The empty board as a shopkeeper sees it, at the root and inside an empty folder, in
// every look: the title in the ink colour over its muted line, and the doors.
TEST(BoardScan, TheEmptyBoardsLooks) {
  // The callback runs with a shop for the look at hand. tail goes into each picture's name, which
  // keeps the pictures of different looks apart.
  test::forEachLook([](StockShop& shop, const QString& tail) {
    registerProductScreens(*shop.container);
    shop.run("DELETE FROM products");
    // The root must come first: the folder made for the second round stays in the shop and would
    // show on the root board.
    for (const char* where : {"/products", "/products/folder/f1"}) {
      const bool root = QString::fromLatin1(where) == u"/products";
      SCOPED_TRACE(where);
      // A folder at the root would fill the root board: it is made only for its own page.
      if (!root)
        shop.run("INSERT INTO product_folders (id, business_id, name, position, created_at, updated_at) VALUES ('f1', 'biz', 'Tea', 0, 0, 0)");
      AppRouter::instance().pushLocation(QString::fromLatin1(where));
      auto* board = qobject_cast<ProductsScreen*>(shop.stack->top());
      ASSERT_TRUE(board);
      auto* doors = board->findChild<QWidget*>(QStringLiteral("productsEmptyDoors"));
      ASSERT_TRUE(test::waitFor([&] {
        shop.settle();
        board->renderNow();
        return doors->isVisible();
      }, 3000));
      auto* title = board->findChild<QLabel*>(QStringLiteral("productsMessage"));
      auto* line = board->findChild<QLabel*>(QStringLiteral("productsMessageSub"));
      EXPECT_EQ(title->palette().color(QPalette::WindowText), sky().ink);
      EXPECT_EQ(line->palette().color(QPalette::WindowText), sky().muted);
      test::savePng(shop.window.get(), QStringLiteral("products_empty_%1_%2").arg(root ? u"root" : u"folder", tail));
      shop.stack->maybePop();
      shop.settle();
    }
  });
}

// The floating buttons by right, and where they lead at the root and inside a folder;
// none while selecting.
// The tools row's tools as shown now, in their order.
QStringList toolsShown(ProductsScreen& board) {
  // All five tools must exist on the board even when they are not shown, as each is looked up and
  // asked directly. The answer keeps this fixed order.
  QStringList keys;
  for (const char* key : {"productsToolSearch", "productsToolScan", "productsToolStockIn", "productsToolAlerts", "productsToolVariations"})
    if (board.findChild<QAbstractButton*>(QString::fromLatin1(key))->isVisibleTo(&board)) keys << QString::fromLatin1(key);
  return keys;
}

TEST(BoardScan, TheToolsRowFollowsTheRights) {
  struct Case {
    const char* name;
    std::optional<QSet<QString>> rights;
    QStringList shown;
  };
  // Search, Scan and Alerts are in every case, even with edit_product alone. Stock in comes with
  // manage_stock or record_purchase, and Variations with edit_product.
  const Case cases[] = {
      {"all", std::nullopt, {"productsToolSearch", "productsToolScan", "productsToolStockIn", "productsToolAlerts", "productsToolVariations"}},
      {"view only", QSet<QString>{"view_products"}, {"productsToolSearch", "productsToolScan", "productsToolAlerts"}},
      {"stock", QSet<QString>{"view_products", "manage_stock"}, {"productsToolSearch", "productsToolScan", "productsToolStockIn", "productsToolAlerts"}},
      {"purchases", QSet<QString>{"view_products", "record_purchase"}, {"productsToolSearch", "productsToolScan", "productsToolStockIn", "productsToolAlerts"}},
      {"edit", QSet<QString>{"edit_product"}, {"productsToolSearch", "productsToolScan", "productsToolAlerts", "productsToolVariations"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StockShop shop(c.rights);
    ProductsScreen board(*shop.container, {});
    board.resize(390, 844);
    board.show();
    shop.settle();
    board.renderNow();
    EXPECT_EQ(toolsShown(board), c.shown);
    // Equal shares of one line, at most 520 points wide.
    const auto* search = board.findChild<QAbstractButton*>(QStringLiteral("productsToolSearch"));
    const auto* alerts = board.findChild<QAbstractButton*>(QStringLiteral("productsToolAlerts"));
    // Widths are whole points, so equal shares may differ by one: 350 over three tools is 116 or
    // 117.
    EXPECT_NEAR(search->width(), alerts->width(), 1);
    EXPECT_EQ(search->y(), alerts->y());
    EXPECT_EQ(alerts->text(), QStringLiteral("Alerts"));
  }
  // No row inside a folder, none while selecting, and none past the right to the board.
  StockShop shop;
  shop.run("INSERT INTO product_folders (id, business_id, name, position, created_at, updated_at) VALUES ('f1', 'biz', 'Tea', 0, 0, 0)");
  ProductsScreen folder(*shop.container, {QStringLiteral("f1"), false});
  folder.resize(390, 844);
  folder.show();
  shop.settle();
  folder.renderNow();
  EXPECT_EQ(toolsShown(folder), QStringList());
  EXPECT_TRUE(folder.searchField()->isVisibleTo(&folder)) << "a folder always shows its search box";
  ProductsScreen root(*shop.container, {});
  root.resize(1280, 800);
  root.show();
  shop.settle();
  root.renderNow();
  // At 1280 wide the row could be far longer, so the limit of 520 takes hold. Its middle may lie
  // between 628 and 652, 12 either way of 640.
  const auto* line = root.findChild<QAbstractButton*>(QStringLiteral("productsToolSearch"))->parentWidget();
  EXPECT_LE(line->width(), 520);
  EXPECT_NEAR(line->geometry().center().x(), root.width() / 2, 12) << "the line stands centred";
  root.enterSelect();
  root.renderNow();
  EXPECT_EQ(toolsShown(root), QStringList());
  // view_cost does not open the board, so even Search, which needs no more than the board itself,
  // is missing.
  StockShop none(QSet<QString>{"view_cost"});
  ProductsScreen locked(*none.container, {});
  locked.show();
  none.settle();
  locked.renderNow();
  EXPECT_EQ(toolsShown(locked), QStringList());
}

TEST(BoardScan, EachToolOpensItsPlace) {
  StockShop shop;
  registerProductScreens(*shop.container);
  auto* board = qobject_cast<ProductsScreen*>(shop.open(QStringLiteral("/products")));
  ASSERT_TRUE(board);
  board->renderNow();
  const auto tool = [&](const char* key) { return board->findChild<QAbstractButton*>(QString::fromLatin1(key)); };
  // Search opens the box (focused, the tool lit) and closing it drops the search.
  EXPECT_FALSE(board->searchField()->isVisibleTo(board)) << "the top board's box starts closed";
  tool("productsToolSearch")->click();
  board->renderNow();
  EXPECT_TRUE(board->searchOpen());
  EXPECT_TRUE(board->searchField()->isVisibleTo(board));
  // A query is set while the box is open, so that closing it has something to drop.
  board->searchNow(QStringLiteral("rice"));
  board->renderNow();
  EXPECT_EQ(board->filter().query, QStringLiteral("rice"));
  tool("productsToolSearch")->click();
  board->renderNow();
  EXPECT_FALSE(board->searchOpen());
  EXPECT_FALSE(board->searchField()->isVisibleTo(board));
  EXPECT_EQ(board->searchField()->text(), QString());
  EXPECT_EQ(board->filter().query, QString()) << "closing the box widens the board again";
  // Scan opens the scanner for one code.
  tool("productsToolScan")->click();
  shop.settle();
  EXPECT_TRUE(qobject_cast<BarcodeScannerScreen*>(shop.stack->top()));
  shop.stack->maybePop();
  shop.settle();
  struct Case {
    const char* key;
    const char* route;
  };
  for (const Case c : {Case{"productsToolStockIn", "/products/stock-in"}, Case{"productsToolAlerts", "/products/alerts"},
                       Case{"productsToolVariations", "/products/variations"}}) {
    SCOPED_TRACE(c.key);
    // Each tool is pressed from the board, so the page opened by the one before must be closed
    // first.
    ASSERT_EQ(shop.stack->top(), board);
    tool(c.key)->click();
    shop.settle();
    EXPECT_EQ(AppRouter::instance().currentLocation(), c.route);
    EXPECT_NE(shop.stack->top(), board);
    shop.stack->maybePop();
    shop.settle();
  }
}

TEST(BoardScan, TheAlertsDotFollowsTheCountsTheUserMaySee) {
  struct Case {
    const char* name;
    QSet<QString> rights;
    const char* change;  // after every product was given a barcode
    bool dot;
  };
  // Every product here is out of stock and has no buying rate or photo.
  const Case cases[] = {
      {"nothing to see", {"view_products"}, nullptr, false},
      {"a product without a barcode", {"view_products"}, "UPDATE products SET barcode = NULL WHERE id = 'p2'", true},
      {"out of stock, for whoever manages stock", {"view_products", "manage_stock"}, nullptr, true},
      {"no buying rate, for whoever sees costs", {"view_products", "view_cost"}, nullptr, true},
      {"shown without a photo, for whoever runs the showcase", {"view_products", "manage_showcase"},
       "UPDATE products SET is_visible_in_showcase = 1 WHERE id = 'p2'", true},
      {"shown without a photo, for a user without the showcase", {"view_products"},
       "UPDATE products SET is_visible_in_showcase = 1 WHERE id = 'p2'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StockShop shop(c.rights);
    // p2 gets B-p2 and so on, which rules out the barcode as a cause. The case's own change must
    // run after this, or its NULL would be written over.
    shop.run("UPDATE products SET barcode = 'B-' || id");
    if (c.change) shop.run(c.change);
    ProductsScreen board(*shop.container, {});
    board.resize(390, 844);
    board.show();
    shop.settle();
    board.renderNow();
    EXPECT_EQ(board.alertsDot(), c.dot);
    auto* dot = board.findChild<QWidget*>(QStringLiteral("productsAlertsDot"));
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->isVisibleTo(&board), c.dot);
    if (c.dot) {
      // On the Alerts tool, at its icon's top corner.
      EXPECT_EQ(dot->parentWidget()->objectName(), QStringLiteral("productsToolAlerts"));
      // The place is measured inside the tool: under 12 down from its top and right of its middle.
      EXPECT_LT(dot->y(), 12);
      EXPECT_GT(dot->x(), dot->parentWidget()->width() / 2);
    }
  }
}

TEST(BoardScan, TheFloatingButtonsFollowTheRights) {
  struct Case {
    const char* name;
    std::optional<QSet<QString>> rights;
    QStringList shown;
  };
  // add_product brings the product's button and edit_product the folder's, each without the other;
  // view_products alone brings neither.
  const Case cases[] = {
      {"all", std::nullopt, {"productAddFab", "folderNewButton"}},
      {"add only", QSet<QString>{"view_products", "add_product"}, {"productAddFab"}},
      {"edit only", QSet<QString>{"view_products", "edit_product"}, {"folderNewButton"}},
      {"view only", QSet<QString>{"view_products"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StockShop shop(c.rights);
    ProductsScreen board(*shop.container, {});
    board.resize(390, 844);
    board.show();
    shop.settle();
    board.renderNow();
    QStringList shown;
    for (const char* key : {"productAddFab", "folderNewButton"})
      if (board.findChild<QPushButton*>(QString::fromLatin1(key))->isVisibleTo(&board)) shown << QString::fromLatin1(key);
    EXPECT_EQ(shown, c.shown);
  }
  StockShop shop;
  registerProductScreens(*shop.container);
  shop.run("INSERT INTO product_folders (id, business_id, name, position, created_at, updated_at) VALUES ('f1', 'biz', 'Tea', 0, 0, 0)");
  for (const char* place : {"/products", "/products/folder/f1"}) {
    SCOPED_TRACE(place);
    auto* board = qobject_cast<ProductsScreen*>(shop.open(QString::fromLatin1(place)));
    ASSERT_TRUE(board);
    board->renderNow();
    auto* folder = board->findChild<QPushButton*>(QStringLiteral("folderNewButton"));
    auto* product = board->findChild<QPushButton*>(QStringLiteral("productAddFab"));
    // Side by side at the lower end, the product's at the corner.
    EXPECT_LT(folder->geometry().right(), product->geometry().left());
    EXPECT_EQ(folder->geometry().bottom(), product->geometry().bottom());
    const bool inFolder = QString::fromLatin1(place) != u"/products";
    folder->click();
    shop.settle();
    // Inside a folder both links carry its id, as parent for a new folder and as folderId for a
    // new product.
    EXPECT_EQ(AppRouter::instance().currentLocation(), inFolder ? "/products/folders/new?parent=f1" : "/products/folders/new");
    shop.stack->maybePop();
    shop.settle();
    product->click();
    shop.settle();
    EXPECT_EQ(AppRouter::instance().currentLocation(), inFolder ? "/product/new?folderId=f1" : "/product/new");
    shop.stack->maybePop();
    shop.settle();
    // Select mode is left again before the picture is saved, so that the picture has the buttons
    // in it.
    board->enterSelect();
    board->renderNow();
    EXPECT_FALSE(folder->isVisibleTo(board));
    EXPECT_FALSE(product->isVisibleTo(board));
    board->exitSelect();
    if (!inFolder) test::savePng(shop.window.get(), "products_board_buttons_1000_light_en");
    shop.stack->maybePop();
    shop.settle();
  }
}

TEST(BoardScan, MenuEntriesFollowTheRights) {
  struct Case {
    const char* name;
    QSet<QString> rights;
    QStringList keys;
  };
  // View settings is in every case. Select comes here with manage_showcase but not with
  // manage_offers, and Import needs import_data and add_product together, so import_data beside
  // view_products is not enough.
  const Case cases[] = {
      {"view only", {"view_products"}, {"productsViewSettings"}},
      {"offers", {"manage_offers"}, {"productsViewSettings", "productsOffers"}},
      {"showcase", {"manage_showcase"}, {"productsSelect", "productsViewSettings", "productsShowcasePreview"}},
      {"history", {"view_products", "view_stock_history"}, {"productsViewSettings", "productsStockHistory"}},
      {"import needs add too", {"view_products", "import_data"}, {"productsViewSettings"}},
      {"import", {"import_data", "add_product"}, {"productsViewSettings", "productsImport"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StockShop shop(c.rights);
    ProductsScreen board(*shop.container, {});
    QStringList keys;
    for (const SheetAction& a : board.menuActions()) keys << a.key;
    EXPECT_EQ(keys, c.keys);
  }
  // Everything, in order; the two comms entries keep their English names.
  StockShop shop;
  registerProductScreens(*shop.container);
  ProductsScreen board(*shop.container, {});
  QStringList keys, labels;
  for (const SheetAction& a : board.menuActions()) {
    keys << a.key;
    labels << a.label;
  }
  EXPECT_EQ(keys, (QStringList{"productsSelect", "productsViewSettings", "productsOffers", "productsShowcasePreview", "productsStockHistory",
                               "productsImport", "productsStockReportRow"}));
  // mid(2, 4) takes entries 2 to 5, Offers to Import products; the first two and the last are
  // checked by key only.
  EXPECT_EQ(labels.mid(2, 4), (QStringList{"Offers", "Showcase preview", "Stock history", "Import products"}));
  // The entry is found by its key and not by its place in the menu, and running its onSelect is
  // what opens the page.
  for (const SheetAction& a : board.menuActions()) {
    if (a.key != QStringLiteral("productsShowcasePreview")) continue;
    a.onSelect();
    shop.settle();
  }
  EXPECT_EQ(AppRouter::instance().currentLocation(), "/showcase-preview");
}

}  // namespace
}  // namespace qirvane
