// The item picker: item codes and their search, the picked lines' arithmetic, what each
// place of the folder walk lists, and the page itself (folders, lines under rows and in
// the grid's panel, back, Done, a single pick) with its pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "core/auth/permission_providers.h"
#include "core/hooks/product_form_seam.h"
#include "entry/feature_hooks.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/products/label_screen.h"
#include "core/prefs/user_prefs.h"
#include "core/stock/product_view_prefs.h"
#include "core/util/async.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/stock/product_folder_section.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/common/stock/stock_in_picker_rows.h"
#include "folders/folder_rows.h"
#include "stock_screens/stock_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;

// Checks the item picker in two layers. ItemPickerLogic is driven alone for the lines, their
// totals and what each folder level lists; then the page is opened on a shop with a database,
// widgets and a clock the tests move by hand. openPicker starts the page from a coroutine and
// records how it ended, since leaving by Back and pressing Done with nothing to give are different
// answers. Page tests wait for the lists to fill before they look, because the rows arrive after
// the page opens. Drawing is checked by painting delegates into images.
db::Product productOf(StockShop& shop, const QString& id) {
  return query::queryList<db::ProductsTable>(shop.db->connection(), QStringLiteral("SELECT * FROM products WHERE id = ?"), id).at(0);
}

// The id doubles as the variant's name. A null price means the variant has none of its own, in
// which case a picked line takes the product's.
db::ProductVariant variantRow(const QString& id, const QString& productId, std::optional<qint64> price) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
  return db::ProductVariant(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("biz"), productId, id,
                            QStringLiteral("{}"), price, std::nullopt, std::nullopt, 0, std::nullopt, 0);
}

TEST(ItemPickCodes, KeysAndCodes) {
  const struct {
    const char* text;
    const char* key;
  } keys[] = {{"SH-12", "sh12"}, {"sh 12", "sh12"}, {"A/b_7", "ab7"}, {"چاول 5", "5"}, {"", ""}};
  // The key keeps Latin letters and digits in lower case and drops the rest, so "SH-12" and "sh
  // 12" meet at "sh12", and letters of another script leave just the digit.
  for (const auto& k : keys) EXPECT_EQ(codeKey(QString::fromUtf8(k.text)), k.key) << k.text;

  StockShop shop;
  // The same number with three different surroundings gives the codes SH-12, SH12A and XSH 12,
  // whose keys are sh12, sh12a and xsh12.
  shop.run("UPDATE products SET product_no = 12, product_no_prefix = 'SH-' WHERE id = 'p1'");
  shop.run("UPDATE products SET product_no = 12, product_no_suffix = 'A', product_no_prefix = 'SH' WHERE id = 'p2'");
  shop.run("UPDATE products SET product_no = 12, product_no_prefix = 'XSH ' WHERE id = 'p3'");
  EXPECT_EQ(productItemCode(productOf(shop, "p1")), "SH-12");
  shop.product("p7", QStringLiteral("Seven"), "piece");
  shop.product("p17", QStringLiteral("Seventeen"), "piece");
  shop.run("UPDATE products SET product_no = 7, product_no_prefix = 'Z', product_no_suffix = 'q' WHERE id = 'p7'");
  shop.run("UPDATE products SET product_no = 17 WHERE id = 'p17'");
  EXPECT_EQ(productItemCode(productOf(shop, "p17")), "17");
  // The digits must equal the product's whole number, so "7" finds 7 but not 17. After that the
  // typed key may stand anywhere in the code's key: "sh12" is inside sh12, sh12a and xsh12, while
  // "12a" is in one of them. Text without digits finds nothing.
  const struct {
    const char* query;
    QStringList ids;
  } searches[] = {
      {"sh-12", {"p1", "p2", "p3"}}, {"12", {"p1", "p2", "p3"}}, {"12a", {"p2"}}, {"abc", {}}, {"7", {"p7"}}, {"", {}},
  };
  for (const auto& c : searches) {
    QStringList got = itemCodeIdsOn(shop.db->connection(), QStringLiteral("biz"), QString::fromLatin1(c.query));
    // Sorted because the order of the ids is not part of what is checked.
    got.sort();
    EXPECT_EQ(got, c.ids) << c.query;
  }
  // Without a business id there is nothing to search in, so the answer is empty even for a number
  // that exists.
  EXPECT_TRUE(itemCodeIdsOn(shop.db->connection(), QString(), QStringLiteral("12")).isEmpty());
  // Only 60 of the products with the number are looked at.
  for (int i = 0; i < 70; ++i) {
    const QString id = QStringLiteral("n%1").arg(i);
    shop.run("INSERT INTO products (id, business_id, name, unit, product_no, price_paisa, created_at, updated_at) VALUES (?, 'biz', ?, "
             "'piece', 40, 0, 0, 0)",
             id, id);
  }
  EXPECT_EQ(itemCodeIdsOn(shop.db->connection(), QStringLiteral("biz"), QStringLiteral("40")).size(), 60);
}

TEST(ItemPickLines, ArithmeticAndResult) {
  StockShop shop;
  shop.product("p", QStringLiteral("Soap"), "piece");
  shop.run("UPDATE products SET price_paisa = 200 WHERE id = 'p'");
  const db::Product p = productOf(shop, "p");
  ItemPickerLogic logic(ItemPickConfig{.businessId = QStringLiteral("biz")});
  // Adding the same product and variant again raises the quantity of its line by 1; another
  // variant opens a line of its own. Four adds therefore give three lines, the first at 2.
  logic.add(p, std::nullopt);
  logic.add(p, std::nullopt);
  logic.add(p, variantRow("v1", "p", std::nullopt));
  logic.add(p, variantRow("v2", "p", 101));
  ASSERT_EQ(logic.lines().size(), 3);
  EXPECT_EQ(logic.lines()[0].qtyText, "2");
  // A line's key is the product id, a bar and the variant id. The bar stays when there is no
  // variant, and the widgets for a line carry this key in their names.
  EXPECT_EQ(logic.lines()[0].key(), "p|");
  EXPECT_EQ(logic.lines()[1].unitPaisa(), 200);  // a variant without its own price
  // Counts across the plain line and both variants: 2 + 1 + 1.
  EXPECT_EQ(logic.pickedQty("p"), 4);
  // Text that is not a number counts as 0 and does not remove the line. The value is rounded to
  // whole paisa: 2.5 x 101 = 252.5 becomes 253, and 1.5 x 200 is 300.
  const struct {
    const char* key;
    const char* text;
    double qty;
    qint64 value;
  } edits[] = {{"p|", "1.5", 1.5, 300}, {"p|v1", ".", 0, 0}, {"p|v2", "2.5", 2.5, 253}, {"p|v1", "abc", 0, 0}};
  for (const auto& e : edits) {
    logic.setQtyText(e.key, e.text);
    // lineFor takes the product and the variant apart, so the part after the bar is cut out of the
    // key, and an empty part has to become null to mean the line without a variant.
    const PickLine& l = logic.lines()[logic.lineFor("p", QString::fromLatin1(e.key).section(u'|', 1).isEmpty()
                                                             ? std::nullopt
                                                             : std::optional<QString>(QString::fromLatin1(e.key).section(u'|', 1)))];
    EXPECT_EQ(l.qty, e.qty) << e.text;
    EXPECT_EQ(l.valuePaisa(), e.value) << e.text;
  }
  // A line at 0 stays on the page but not in the result.
  const QList<PickedItem> out = logic.result();
  ASSERT_EQ(out.size(), 2);
  EXPECT_FALSE(out[0].variant);
  EXPECT_EQ(out[1].variant->id(), "v2");
  // 300 for the plain line plus 253 for v2; v1 stands at 0 and adds nothing.
  EXPECT_EQ(logic.totalPaisa(), 553);
  logic.remove("p|");
  logic.remove("p|v2");
  // The v1 line is still there at quantity 0, so an empty result does not mean that there are no
  // lines.
  EXPECT_TRUE(logic.result().isEmpty());
  EXPECT_EQ(pickCountText(1), "1 item");
  EXPECT_EQ(pickCountText(0), "0 items");
}

TEST(ItemPickLines, WhatEachPlaceLists) {
  const auto folder = [](const char* id, std::optional<const char*> parent, const char* name) {
    return test::folderRow(QString::fromLatin1(id), parent ? std::optional<QString>(QString::fromLatin1(*parent)) : std::nullopt,
                           QString::fromLatin1(name));
  };
  // Three levels under "a", Clothes, Kids Shoes and Sandals, with "d" beside it, so a search can
  // be seen to reach a child and a grandchild.
  const QList<db::ProductFolder> folders{folder("a", {}, "Clothes"), folder("b", "a", "Kids Shoes"), folder("c", "b", "Sandals"),
                                         folder("d", {}, "Food")};
  const auto ids = [](const QList<db::ProductFolder>& list) {
    QStringList out;
    for (const auto& f : list) out << f.id();
    return out;
  };
  ItemPickerLogic picker(ItemPickConfig{.businessId = QStringLiteral("biz"), .inStockOnly = true});
  EXPECT_FALSE(picker.narrowing());  // the in-stock start is not narrowing
  PickerScope s = picker.scope(folders);
  // At the top with no search the products are those without a folder, since the others are
  // reached through their folders. The empty id list therefore does not mean "no products" here.
  EXPECT_TRUE(s.unfiledOnly);
  EXPECT_TRUE(s.folderIds.isEmpty());
  EXPECT_EQ(ids(s.foldersShown), QStringList({"a", "d"}));
  EXPECT_FALSE(picker.scope({}).unfiledOnly);  // no folders: every product
  // Searching at the top: folders matching anywhere, products of every folder.
  picker.setQuery(QStringLiteral(" shoe "));
  s = picker.scope(folders);
  EXPECT_FALSE(s.unfiledOnly);
  // "shoe" is trimmed and matched without case against Kids Shoes, which is not a top folder; its
  // parent Clothes is not listed merely for containing it.
  EXPECT_EQ(ids(s.foldersShown), QStringList({"b"}));
  // Opening a folder empties the search; inside, its own products, then its subtree when searching.
  picker.openFolder(QStringLiteral("a"));
  EXPECT_TRUE(picker.query().isEmpty());
  s = picker.scope(folders);
  EXPECT_EQ(s.folderIds, QStringList({"a"}));
  EXPECT_EQ(ids(s.foldersShown), QStringList({"b"}));
  EXPECT_EQ(picker.title(folders), "Clothes");
  picker.setQuery(QStringLiteral("sand"));
  s = picker.scope(folders);
  QStringList subtree = s.folderIds;
  subtree.sort();
  // A search inside "a" covers the folder itself and everything beneath it, while the folders
  // shown are those whose names match, here the grandchild Sandals.
  EXPECT_EQ(subtree, QStringList({"a", "b", "c"}));
  EXPECT_EQ(ids(s.foldersShown), QStringList({"c"}));
  picker.setQuery(QString());
  picker.leaveFolder();
  EXPECT_EQ(picker.title(folders), "Add items");
  // Switching the stock status to "any" is narrowing: every folder's products under the top folders.
  picker.setFilter(picker.filter().copyWith({.stockStatus = QStringLiteral("any")}));
  // Two yardsticks are at work here. Narrowing compares the filter with the one the picker started
  // with, so going from in-stock to "any" counts. The empty title compares it with each facet's
  // default, so a picker just opened on in-stock already says "Nothing matched".
  EXPECT_TRUE(picker.narrowing());
  EXPECT_FALSE(picker.scope(folders).unfiledOnly);
  EXPECT_EQ(picker.emptyTitle(), "No products yet");  // back at every facet's default
  EXPECT_EQ(ItemPickerLogic(ItemPickConfig{.businessId = QStringLiteral("biz"), .inStockOnly = true}).emptyTitle(), "Nothing matched");
  // The caller's allowed products cut the board's restriction down.
  ItemPickerLogic allowed(ItemPickConfig{.businessId = QStringLiteral("biz"), .allowedIds = QStringList{"x", "y"}});
  // A null list means no restriction, while a list is a restriction: null with x and y gives x and
  // y, and y and z with x and y leaves y. With no limit from either side the answer stays null and
  // not an empty list, which would shut out every product.
  EXPECT_EQ(allowed.narrowIds(std::nullopt), QStringList({"x", "y"}));
  EXPECT_EQ(allowed.narrowIds(QStringList{"y", "z"}), QStringList({"y"}));
  EXPECT_EQ(picker.narrowIds(std::nullopt), std::nullopt);
}

// Builds a product in memory with its id as the name, for code that needs a product but no row in
// the database.
db::Product variantlessProduct(const QString& id) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
  return db::Product(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("biz"), id, 0, QStringLiteral("pc"),
                     std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, 0, QStringLiteral("[]"), QStringLiteral("{}"),
                     std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt);
}

// Holds what became of one opened picker. The result and the flag are shared pointers because the
// coroutine writes them long after openPicker has returned its copy. Finished with a null result
// means the user backed out; a result with an empty list means Done was pressed with no quantity
// to give.
struct PickerRun {
  std::shared_ptr<std::optional<QList<PickedItem>>> result = std::make_shared<std::optional<QList<PickedItem>>>();
  std::shared_ptr<bool> finished = std::make_shared<bool>(false);
  // Not owned: the page goes when the picker closes, so a test must not use this pointer after
  // that.
  ItemPickerPage* page = nullptr;
};

// Opens the picker without waiting for its answer, then hands back the page on top of the stack.
// The page is null when something else is on top, which callers check before they go on.
PickerRun openPicker(StockShop& shop, ItemPickConfig config) {
  PickerRun run;
  // Everything the coroutine needs comes in as a parameter, because parameters are copied into its
  // frame. Captures would live in the temporary lambda, which is gone once this statement ends,
  // while the coroutine still waits for the page to close.
  spawn([](QPointer<QWidget> at, ProviderContainer* c, ItemPickConfig cfg, PickerRun r) -> QCoro::Task<> {
    auto picking = openItemPicker(at, *c, cfg);
    *r.result = co_await picking;
    *r.finished = true;
  }(shop.base, shop.container.get(), std::move(config), run), shop.base);
  shop.settle();
  run.page = qobject_cast<ItemPickerPage*>(shop.stack->top());
  return run;
}

// Puts p1 and p2 into the folder f1 and leaves p3, the cooking oil, outside, so the top level
// lists one product and the folder two. p1 costs 20000 paisa, which the page shows as Rs 200.
struct FolderShop : StockShop {
  explicit FolderShop(QSize size = QSize(1000, 760)) : StockShop(std::nullopt, size) {
    run("INSERT INTO product_folders (id, business_id, name, position, created_at, updated_at) VALUES ('f1', 'biz', 'Grocery', 0, 0, 0)");
    run("UPDATE products SET folder_id = 'f1' WHERE id IN ('p1', 'p2')");
    run("UPDATE products SET price_paisa = 20000 WHERE id = 'p1'");
  }
};

TEST(ItemPickerPage, FoldersLinesBackAndDone) {
  FolderShop shop;
  // Set before opening, since the picker starts as a grid when no view was chosen.
  shop.container->read(userPrefsProvider).set(productsViewKey(QStringLiteral("biz")), QStringLiteral("list"));
  PickerRun run = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz"), .selling = true});
  ASSERT_TRUE(run.page);
  ItemPickerPage* page = run.page;
  // Products and folders are both waited for, because having the one does not mean the other has
  // arrived.
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return page->list()->model()->rowCount() == 1 && !page->folderSection()->isEmptySection();
  }));
  // The top level: the folder, then only the product without one.
  EXPECT_EQ(page->list()->model()->index(0, 0).data().toString(), "Cooking oil");
  EXPECT_FALSE(page->findChild<QWidget*>("pickCrumbs")->isVisible());
  page->folderSection()->tap(QStringLiteral("folderRow_f1"));
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return page->list()->model()->rowCount() == 2;
  }));
  EXPECT_EQ(page->logic().folderPath(), QStringList({"f1"}));
  EXPECT_TRUE(page->findChild<QWidget*>("pickCrumbs")->isVisible());
  // A tap on the rice row makes a line under it with its own box and value.
  QListView* list = page->list();
  const QRect rice = list->visualRect(list->model()->index(0, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rice.center().x(), rice.top() + 20));
  shop.settle();
  // The quantity box lives inside the list's viewport and is found by its line key, here p1
  // without a variant.
  auto* qty = list->viewport()->findChild<QLineEdit*>("pickQty_p1|");
  ASSERT_TRUE(qty);
  EXPECT_TRUE(qty->isVisible());
  EXPECT_EQ(page->findChild<QLabel*>("pickTotal")->text(), "Rs 200");
  // The new line starts with a 1 in its box; selecting it lets the typed 1.5 take its place
  // instead of being added to it. 1.5 x Rs 200 gives the Rs 300 below.
  qty->selectAll();
  QTest::keyClicks(qty, "1.5");
  shop.settle();
  EXPECT_EQ(page->findChild<QLabel*>("pickTotal")->text(), "Rs 300");
  EXPECT_FALSE(page->findChild<QWidget*>("pickPickedPanel")->isVisible());  // the list view keeps lines under rows
  // Back inside the folder leaves it; the line stays counted.
  page->findChild<QToolButton*>("pickBack")->click();
  shop.settle();
  EXPECT_TRUE(page->logic().folderPath().isEmpty());
  EXPECT_EQ(shop.stack->top(), page);
  EXPECT_EQ(page->findChild<QLabel*>("pickCount")->text(), "1 item");
  // The rice is not listed at the top level, so its box is hidden, though the line itself still
  // counts.
  EXPECT_FALSE(qty->isVisible());
  page->done();
  shop.settle();
  ASSERT_TRUE(*run.finished);
  ASSERT_TRUE(run.result->has_value());
  ASSERT_EQ((*run.result)->size(), 1);
  EXPECT_EQ((*run.result)->at(0).product.id(), "p1");
  // The quantity typed in the folder survives the way back to the top and comes out with the
  // result.
  EXPECT_EQ((*run.result)->at(0).qty, 1.5);

  // Backing out at the top after picking gives nothing; a cleared line gives an empty list.
  PickerRun back = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz")});
  // Added straight through the page, so no row needs to be loaded or clicked first.
  back.page->add(productOf(shop, "p3"), std::nullopt);
  back.page->findChild<QToolButton*>("pickBack")->click();
  shop.settle();
  ASSERT_TRUE(*back.finished);
  EXPECT_FALSE(back.result->has_value());
  PickerRun cleared = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz")});
  cleared.page->add(productOf(shop, "p3"), std::nullopt);
  // An empty box sets the line to 0 but keeps it, so Done stays enabled. The caller then gets an
  // empty list, which unlike the null of backing out says that the user confirmed.
  cleared.page->setLineQty(QStringLiteral("p3|"), QString());
  shop.settle();
  auto* doneBtn = cleared.page->findChild<QPushButton*>("pickDone");
  EXPECT_TRUE(doneBtn->isEnabled());
  doneBtn->click();
  shop.settle();
  ASSERT_TRUE(cleared.result->has_value());
  EXPECT_TRUE((*cleared.result)->isEmpty());
}

// What the stand-in products door below was asked for.
TEST(ItemPickerPage, AFoldersLongNameKeepsTheBarTitleToOneLine) {
  // Three names too long for a narrow window and one that fits, so both the shortened title and
  // the untouched one are covered.
  for (const char* name : {"Grocery, spices, dry fruits and everything for the kitchen shelf",
                           "Kiryana, masale, khushk mewa aur bawarchi khane ka saara saamaan",
                           "Grocery, masale, dry fruits aur kitchen shelf ka saara saaman", "Grocery"}) {
    // A fresh shop for each name, 360 wide, so that the title has little room beside the bar's
    // buttons.
    FolderShop shop(QSize(360, 700));
    shop.run("UPDATE product_folders SET name = ? WHERE id = 'f1'", QString::fromUtf8(name));
    PickerRun run = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz"), .selling = true});
    ASSERT_TRUE(run.page) << name;
    ASSERT_TRUE(test::waitFor([&] {
      shop.settle();
      return !run.page->folderSection()->isEmptySection();
    }));
    run.page->folderSection()->tap(QStringLiteral("folderRow_f1"));
    shop.settle();
    auto* title = run.page->findChild<QLabel*>(QStringLiteral("walletTitle"));
    ASSERT_TRUE(title) << name;
    const QString full = QString::fromUtf8(name);
    const bool cut = full != "Grocery";
    EXPECT_FALSE(title->text().contains(u'\n')) << name;
    // Measured with the label's own font against the room inside it, so the text fits whole and is
    // not clipped at the edge by the widget.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width()) << name;
    // A shortened title ends in an ellipsis and keeps the full name in its tooltip. A name that
    // fits has neither, so a tooltip shows only where it adds something.
    EXPECT_EQ(title->text().endsWith(QChar(0x2026)), cut) << title->text().toStdString();
    EXPECT_EQ(title->toolTip(), cut ? full : QString()) << name;
    EXPECT_LE(run.page->width(), 360);
    if (full.startsWith(u"Kiryana")) test::savePng(shop.window.get(), QStringLiteral("item_picker_long_folder_360"));
    run.page->done();
    shop.settle();
  }
}

// Records what the page passed to the product and folder forms, so a test can tell both whether a
// form was asked for and with which values.
struct DoorCalls {
  std::optional<NewProductArgs> product;
  // Two levels of optional: the outer one says whether the folder form was asked for at all, the
  // inner one is the parent folder, null for a folder at the top.
  std::optional<std::optional<QString>> folderParent;
};
// Global because the functions put into the door capture nothing. It outlives each test, so it has
// to be emptied before every use.
DoorCalls g_door;

// The board's order setting places the folders against the products: above them, below
// them, or as the first entries of the products' own list or grid; and the list keeps
// room under its last row for the floating New item door.
TEST(ItemPickerPage, TheBoardOrderAndTheRoomUnderTheList) {
  enum class Place { above, below, merged };
  struct Case {
    // The order and the view go in as preferences; place is where the folders must then stand.
    ProductsBoardOrder order;
    const char* view;
    Place place;
  };
  const Case cases[] = {
      {ProductsBoardOrder::foldersFirst, "list", Place::above},  {ProductsBoardOrder::productsFirst, "list", Place::below},
      {ProductsBoardOrder::mixed, "list", Place::merged},        {ProductsBoardOrder::foldersFirst, "grid", Place::above},
      {ProductsBoardOrder::productsFirst, "grid", Place::below}, {ProductsBoardOrder::mixed, "grid", Place::merged},
  };
  // The top level holds 31 products: the shop's 3 less the 2 in the folder, plus the 30 added
  // below. In one run with the folder that makes 32 rows.
  FolderShop shop(QSize(420, 760));
  // Enough products to make the list scroll, which the check of the room under the last row needs.
  for (int i = 0; i < 30; ++i)
    shop.product(QStringLiteral("q%1").arg(i).toLatin1().constData(), QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), "piece");
  UserPrefs& prefs = shop.container->read(userPrefsProvider);
  for (const Case& c : cases) {
    SCOPED_TRACE(productsOrderText(c.order).toStdString() + " " + c.view);
    // Both preferences are written before the page opens, so each round begins with the layout it
    // is about.
    prefs.set(productsViewKey(QStringLiteral("biz")), QString::fromLatin1(c.view));
    prefs.set(productsOrderKey(QStringLiteral("biz")), productsOrderText(c.order));
    PickerRun run = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz")});
    ItemPickerPage* page = run.page;
    ASSERT_TRUE(page);
    QListView* list = page->list();
    ASSERT_TRUE(test::waitFor([&] { return list->model()->rowCount() >= 31; }));
    page->renderNow();
    shop.settle();
    auto* folders = page->findChild<QWidget*>(QStringLiteral("pickFolders"));
    auto* label = page->findChild<QWidget*>(QStringLiteral("pickProductsLabel"));
    const QModelIndex first = list->model()->index(0, 0);
    if (c.place == Place::merged) {
      // One run: the folder first, then the products; no separate section, no label.
      EXPECT_TRUE(page->foldersMerged());
      EXPECT_FALSE(folders->isVisible());
      EXPECT_FALSE(label->isVisible());
      EXPECT_EQ(list->model()->rowCount(), 32);
      EXPECT_EQ(first.data().toString(), "Grocery");
      if (QString::fromLatin1(c.view) == u"grid") {  // a folder tile stands in a product tile's cell
        EXPECT_EQ(list->visualRect(first).size(), list->visualRect(list->model()->index(1, 0)).size());
      }
    } else {
      EXPECT_FALSE(page->foldersMerged());
      ASSERT_TRUE(folders->isVisible());
      EXPECT_TRUE(label->isVisible());
      EXPECT_EQ(list->model()->rowCount(), 31);
      EXPECT_NE(first.data().toString(), "Grocery");
      // Both tops are mapped into the page first; the widgets have different parents, so their own
      // y values could not be compared.
      const bool below = folders->mapTo(page, QPoint(0, 0)).y() > list->mapTo(page, QPoint(0, 0)).y();
      EXPECT_EQ(below, c.place == Place::below);
    }
    // Left out where the folders come after the products, since there the last product row is not
    // the end of what the page shows.
    if (c.place != Place::below) {
      // Scrolled to the end, the last row stands clear of the New item door.
      auto* fab = page->findChild<QWidget*>(QStringLiteral("pickNewProductFab"));
      ASSERT_TRUE(fab && fab->isVisible());
      QScrollBar* bar = list->verticalScrollBar();
      bar->setValue(bar->maximum());
      shop.settle();
      const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
      // visualRect answers in viewport coordinates, so the row is moved into the page's before it
      // is compared with the button.
      const QRect row = list->visualRect(last).translated(list->viewport()->mapTo(page, QPoint(0, 0)));
      EXPECT_LE(row.bottom(), fab->geometry().top());
      // Back to the start, because the merged case below clicks on row 0, which has to be in view.
      bar->setValue(0);
      shop.settle();
    }
    if (c.place == Place::merged) {
      // A tap on the folder entry opens it; a level without folders to show is laid out
      // as folders first (the label over the products, which lead the list).
      const QRect folder = list->visualRect(list->model()->index(0, 0));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, folder.center());
      // The folder holds p1 and p2, so two rows mean that the tap opened it and that its products
      // have arrived.
      ASSERT_TRUE(test::waitFor([&] {
        shop.settle();
        return list->model()->rowCount() == 2;
      }));
      page->renderNow();
      EXPECT_EQ(page->logic().folderPath(), QStringList({"f1"}));
      EXPECT_FALSE(page->foldersMerged());
      EXPECT_TRUE(label->isVisible());
      EXPECT_NE(list->model()->index(0, 0).data().toString(), "Grocery");
      EXPECT_TRUE(page->logic().lines().isEmpty());  // opening a folder picks nothing
    }
    // Takes the page off the stack, so the next round's picker is the one on top.
    shop.stack->pop();
    shop.settle();
  }
}

TEST(ItemPickerPage, ProductAndFolderFormsOpenThroughTheProductsDoor) {
  FolderShop shop;
  ProductFormSeam& door = shop.container->read(productFormSeamProvider);
  ASSERT_TRUE(door.bound());  // the shop registers the products' forms
  // A stand-in door: the new product it "saves" is the cooking oil.
  door.newProduct = [](QWidget*, ProviderContainer&, NewProductArgs args) -> QCoro::Task<std::optional<QString>> {
    g_door.product = args;
    co_return QStringLiteral("p3");
  };
  door.newFolder = [](QWidget*, ProviderContainer&, std::optional<QString> parent) { g_door.folderParent = parent; };
  // Emptied so that a value found later must come from this page.
  g_door = {};
  PickerRun run = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz")});
  ASSERT_TRUE(run.page);
  ItemPickerPage* page = run.page;
  // The forms are asked for from inside a folder, so that the folder can be seen to travel along:
  // as the parent of a new folder and as the home of a new product.
  page->openFolder(QStringLiteral("f1"));
  shop.settle();
  EXPECT_TRUE(page->findChild<QWidget*>("pickNewProductFab")->isVisibleTo(page));
  EXPECT_TRUE(page->findChild<QWidget*>("pickNewFolderFab")->isVisibleTo(page));
  page->newFolder();
  ASSERT_TRUE(g_door.folderParent);
  EXPECT_EQ(*g_door.folderParent, QStringLiteral("f1"));
  // The argument is the product to copy from. The door answers with the id p3, and the page has to
  // look that product up and add it as a line by itself.
  spawn(page->createProduct(QStringLiteral("p2")), page);
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return !page->logic().lines().isEmpty();
  }));
  ASSERT_TRUE(g_door.product);
  EXPECT_EQ(g_door.product->folderId, QStringLiteral("f1"));
  EXPECT_EQ(g_door.product->copyOf, QStringLiteral("p2"));
  EXPECT_EQ(page->logic().lines().first().product.id(), "p3");  // the saved product is picked

  // Without the door the controls that would open the forms are hidden and nothing opens.
  door.newProduct = nullptr;
  door.newFolder = nullptr;
  g_door = {};
  // Assigning to the door tells the page nothing, so a new render is asked for to make it look
  // again at what it may offer.
  page->scheduleRender();
  shop.settle();
  for (const char* name : {"pickNewProductFab", "pickNewFolderFab", "pickCreate"})
    EXPECT_FALSE(page->findChild<QWidget*>(name)->isVisibleTo(page)) << name;
  // Called directly although the buttons are hidden, to show that the page checks the door itself
  // before it tries to open a form.
  page->newFolder();
  spawn(page->createProduct(), page);
  shop.settle();
  EXPECT_FALSE(g_door.product);
  EXPECT_FALSE(g_door.folderParent);
}

TEST(ItemPickerPage, TheDoorsAndRatesFollowRightsChangedWhileOpen) {
  // Starts with the right to see products and nothing more, so the doors and the buying rate begin
  // hidden.
  StockShop shop(QSet<QString>{QStringLiteral("view_products")});
  shop.run("UPDATE products SET buy_rate_paisa = 9900 WHERE id = 'p1'");
  PickerRun run = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz")});
  ItemPickerPage* page = run.page;
  ASSERT_TRUE(page);
  // The same two widgets are kept across the change of rights, so the checks show that the open
  // page updates itself and need not be opened again.
  QWidget* newItem = page->findChild<QWidget*>("pickNewProductFab");
  QWidget* newFolder = page->findChild<QWidget*>("pickNewFolderFab");
  ASSERT_TRUE(newItem && newFolder);
  EXPECT_FALSE(newItem->isVisibleTo(page));
  EXPECT_FALSE(newFolder->isVisibleTo(page));
  EXPECT_FALSE(page->look().showBuy);
  // Replaces the whole set of rights. Answers already read stay as they were until each right's
  // provider is invalidated below, one key at a time.
  shop.granted = QSet<QString>{QStringLiteral("view_products"), QStringLiteral("add_product"), QStringLiteral("edit_product"),
                               QStringLiteral("view_buy_rate")};
  for (const char* key : {"add_product", "edit_product", "view_buy_rate"})
    shop.container->invalidate(hasPermProvider(QString::fromLatin1(key)));
  shop.settle();
  EXPECT_TRUE(newItem->isVisibleTo(page));
  EXPECT_TRUE(newFolder->isVisibleTo(page));
  EXPECT_TRUE(page->look().showBuy);
}

TEST(ItemPickerPage, GridPanelAndSinglePick) {
  FolderShop shop;
  PickerRun run = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz")});
  ItemPickerPage* page = run.page;
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->look().grid);  // tiles until the user asks for a list
  const db::Product oil = productOf(shop, "p3");
  // The same product twice makes one line at 2, shown in the panel because tiles have no room for
  // a line beneath them.
  page->add(oil, std::nullopt);
  page->add(oil, std::nullopt);
  shop.settle();
  EXPECT_TRUE(page->findChild<QWidget*>("pickPickedPanel")->isVisible());
  EXPECT_GE(page->findChild<QWidget*>("pickPickedPanel")->height(), 40);  // the framed line shows whole
  EXPECT_EQ(page->findChild<QLineEdit*>("pickQty_p3|")->text(), "2");
  EXPECT_FALSE(page->findChild<QLabel*>("pickTotal")->isVisible());  // not selling
  // Removing the last line disables Done.
  page->findChild<QToolButton*>("pickRemove_p3|")->click();
  shop.settle();
  EXPECT_EQ(page->findChild<QLabel*>("pickCount")->text(), "0 items");
  // Removing a line differs from setting it to 0: with no lines left Done is disabled, whereas a
  // line at 0 keeps it enabled.
  EXPECT_FALSE(page->findChild<QPushButton*>("pickDone")->isEnabled());
  EXPECT_FALSE(page->findChild<QWidget*>("pickPickedPanel")->isVisible());
  page->findChild<QToolButton*>("pickBack")->click();
  shop.settle();

  // One item: the first tap closes the page, with no bottom bar; a second pick does nothing.
  PickerRun one = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz"), .multi = false, .editQty = false});
  ASSERT_TRUE(one.page);
  EXPECT_FALSE(one.page->findChild<QPushButton*>("pickDone")->isVisibleTo(one.page));
  // The first pick closes the page and may delete it, so the second goes through a guarded pointer
  // that turns null in that case. If the page is still there, it must ignore the pick.
  QPointer<ItemPickerPage> alive(one.page);
  one.page->add(oil, std::nullopt);
  if (alive) alive->add(oil, std::nullopt);
  shop.settle();
  ASSERT_TRUE(one.result->has_value());
  ASSERT_EQ((*one.result)->size(), 1);
  EXPECT_EQ((*one.result)->at(0).qty, 1);
  // The page has left the stack by itself, without Done or Back.
  EXPECT_EQ(shop.stack->top(), shop.base);
}

TEST(ItemPickerPage, SearchFindsByCodeAfterItsPause) {
  StockShop shop;
  shop.run("UPDATE products SET product_no = 12, product_no_prefix = 'SH-' WHERE id = 'p3'");
  PickerRun run = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz")});
  ItemPickerPage* page = run.page;
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return page->list()->model()->rowCount() == 3;
  }));
  QTest::keyClicks(page->findChild<QLineEdit*>("pickSearch"), "sh-12");
  // The search waits for a pause in typing. 200 on the clock is too short and all three rows
  // remain; 60 more, 260 in total, passes it and the code is looked up.
  shop.clock.advance(200);
  shop.settle();
  EXPECT_EQ(page->list()->model()->rowCount(), 3);
  shop.clock.advance(60);
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return page->list()->model()->rowCount() == 1;
  }));
  EXPECT_EQ(page->list()->model()->index(0, 0).data().toString(), "Cooking oil");
  // Nothing found: the empty state says so.
  page->searchNow(QStringLiteral("zzz"));
  // searchNow goes without the pause, so no clock step is needed, but the rows still arrive later
  // and are waited for.
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return page->findChild<QWidget*>("pickEmpty")->isVisible();
  })) << page->list()->model()->rowCount() << " " << page->deliveries() << " " << page->logic().query().toStdString();
  EXPECT_EQ(page->findChild<QLabel*>("pickNothing")->text(), "Nothing matched");
  EXPECT_FALSE(page->findChild<QLabel*>("pickEmptyIcon")->pixmap().isNull()) << "a box mark over the empty state";
  page->findChild<QToolButton*>("pickSearchClear")->click();
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return page->list()->model()->rowCount() == 3;
  }));
  // Goods still on the way: only the products with a line not yet received.
  shop.run("INSERT INTO purchase_items (id, business_id, purchase_id, purchase_date, product_id, item_name, item_key, qty, unit, "
           "amount_paisa, status, created_at, updated_at) VALUES ('l1', 'biz', 'b1', 0, 'p1', 'x', 'x', 2, 'kg', 0, 'pending', 0, 0)");
  // p1 is the one product with a pending purchase line, so this filter leaves one row.
  page->applyFilter(page->logic().filter().copyWith({.goods = QStringLiteral("pending")}));
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return page->list()->model()->rowCount() == 1;
  }));
  EXPECT_EQ(page->list()->model()->index(0, 0).data().toString(), "Basmati rice");
  // The count stands in a small badge at the icon's top end, white on the accent colour.
  auto* filters = qobject_cast<WalletFilterButton*>(page->findChild<QToolButton*>("pickFilters"));
  ASSERT_TRUE(filters);
  // One facet is set. The search was cleared before, and it is the filters that the badge counts.
  EXPECT_EQ(filters->count(), 1);
  EXPECT_TRUE(filters->text().isEmpty()) << "no count written beside the icon";
  const QImage drawn = filters->grab().toImage();
  // The grabbed image is in device pixels, so the point 24, 12 is scaled by the pixel ratio to hit
  // the badge on any screen.
  EXPECT_EQ(drawn.pixelColor(int(24 * drawn.devicePixelRatio()), int(12 * drawn.devicePixelRatio())).rgb(), sky().accent.rgb());
}

TEST(ItemPickerPage, QuickAddPicksFromTheBuyList) {
  // At most the first 8 of the buy list, only of the allowed products when limited.
  QList<ReorderRow> rows;
  // Ten entries, q0 to q9, two more than the page offers.
  for (int i = 0; i < 10; ++i) rows << ReorderRow{.product = variantlessProduct(QStringLiteral("q%1").arg(i))};
  ItemPickerLogic all(ItemPickConfig{.businessId = QStringLiteral("biz")});
  ASSERT_EQ(all.quickAddProducts(rows).size(), 8);
  EXPECT_EQ(all.quickAddProducts(rows).at(7).id(), "q7");
  ItemPickerLogic some(ItemPickConfig{.businessId = QStringLiteral("biz"), .allowedIds = QStringList{"q9", "q2"}});
  QStringList ids;
  for (const auto& p : some.quickAddProducts(rows)) ids << p.id();
  // The order is the buy list's, not that of the allowed ids. q9 stands tenth in the list and
  // still appears, so the limit of 8 is applied after the products that are not allowed have been
  // taken out.
  EXPECT_EQ(ids, QStringList({"q2", "q9"}));

  StockShop shop;
  shop.run("UPDATE products SET stock_cached = 8 WHERE id = 'p3'");  // stocked: not on the buy list
  PickerRun run = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz")});
  ItemPickerPage* page = run.page;
  ASSERT_TRUE(page);
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    // p1 and p2 are left on the buy list, since p3 was given stock above.
    return page->quickAdd().size() == 2;
  }));
  EXPECT_TRUE(page->findChild<QWidget*>("pickQuickAdd")->isVisible());
  EXPECT_FALSE(page->findChild<FilterChip*>("pickQuick_p3"));
  // A tap picks the product; the chip then shows it picked and a second tap adds one more.
  auto* rice = page->findChild<FilterChip*>("pickQuick_p1");
  ASSERT_TRUE(rice);
  EXPECT_FALSE(rice->isSelected());
  QTest::mouseClick(rice, Qt::LeftButton);
  shop.settle();
  ASSERT_EQ(page->logic().lines().size(), 1);
  // Looked up again, because the chips may be built anew after a pick and the old pointer must not
  // be relied on.
  rice = page->findChild<FilterChip*>("pickQuick_p1");
  ASSERT_TRUE(rice);
  EXPECT_TRUE(rice->isSelected());
  QTest::mouseClick(rice, Qt::LeftButton);
  shop.settle();
  // The second tap raises the same line to 2; it does not take the pick back, although the chip
  // looks selected.
  EXPECT_EQ(page->logic().lines().at(0).qty, 2);
  // Narrowing hides the chips; the stock going up takes a product off them.
  page->searchNow(QStringLiteral("rice"));
  shop.settle();
  EXPECT_TRUE(page->quickAdd().isEmpty());
  EXPECT_FALSE(page->findChild<QWidget*>("pickQuickAdd")->isVisible());
  page->searchNow(QString());
  shop.run("UPDATE products SET stock_cached = 5 WHERE id = 'p2'");
  // Names the changed table so that the open page reads its buy list again. With 5 in stock p2
  // drops off and p1 remains.
  shop.db->announce({QStringLiteral("products")});
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return page->quickAdd().size() == 1;
  }));
  EXPECT_EQ(page->quickAdd().at(0).id(), "p1");
}

TEST(ItemPickerPage, RateLinesReadCostsOnlyWhenBuyingRatesShow) {
  struct Case {
    const char* name;
    // Null stands for every right; a set grants just what it names.
    std::optional<QSet<QString>> rights;
    const char* showBuy;
    // Whether buying rates show, and so whether costs may be read. It takes both the right to see
    // them and the setting turned on.
    bool costs;
  } cases[] = {
      {"every right", std::nullopt, "1", true},
      {"no buying-rate right", QSet<QString>{"view_cost", "view_profit"}, "1", false},
      {"buying rates turned off", std::nullopt, "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StockShop shop(c.rights);
    shop.run("INSERT INTO product_costs (id, business_id, product_id, avg_cost_paisa, last_cost_paisa) "
             "VALUES ('biz|p1|', 'biz', 'p1', 14000, 15000)");
    shop.run("UPDATE products SET buy_rate_paisa = 9900 WHERE id = 'p2'");
    shop.container->read(userPrefsProvider).set(productsViewKey(QStringLiteral("biz")), QStringLiteral("list"));
    shop.container->read(userPrefsProvider).set(productsShowBuyKey(QStringLiteral("biz")), QString::fromLatin1(c.showBuy));
    PickerRun run = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz")});
    ItemPickerPage* page = run.page;
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitFor([&] {
      shop.settle();
      // Costs arrive after the rows, so they are waited for where they are due. Where none are due
      // there is nothing to wait for, and the rows have to do.
      return page->list()->model()->rowCount() == 3 && (!c.costs || !page->costFacts().isEmpty());
    }));
    EXPECT_EQ(page->look().showBuy, c.costs);
    if (c.costs) {
      ASSERT_TRUE(page->costFacts().contains("p1"));
      // The last cost is what counts here; the average of 14000 in the same row would show a
      // mix-up.
      EXPECT_EQ(page->costFacts().value("p1").lastCostPaisa, 15000);
      EXPECT_FALSE(page->costFacts().contains("p2"));  // no pool: the row falls back to its own rate
    } else {
      EXPECT_TRUE(page->costFacts().isEmpty());
    }
  }
  // The key of the read: distinct ids, sorted.
  EXPECT_EQ(pickCostKey({variantlessProduct("b"), variantlessProduct("a"), variantlessProduct("b")}), "a,b");
}

// The buying amount drawn on a row or a tile is the product's last cost when it has one:
// the page's own drawing of a costed product matches the drawing of the same product
// whose buying rate is that cost, and differs from its own rate's.
TEST(ItemPickerPage, RowsAndTilesDrawTheCostFigures) {
  // Paints one entry on white at the size the delegate asks for. Two drawings with the same
  // content then come out equal pixel by pixel, so images can stand in for reading the text.
  const auto draw = [](const QStyledItemDelegate& d, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), d.sizeHint(option, index));
    QImage img(option.rect.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    d.paint(&p, option, index);
    return img;
  };
  for (const char* view : {"list", "grid"}) {
    SCOPED_TRACE(view);
    StockShop shop;
    shop.run("UPDATE products SET buy_rate_paisa = 9900, price_paisa = 20000 WHERE id = 'p1'");
    shop.run("INSERT INTO product_costs (id, business_id, product_id, avg_cost_paisa, last_cost_paisa) "
             "VALUES ('biz|p1|', 'biz', 'p1', 14000, 15000)");
    shop.container->read(userPrefsProvider).set(productsViewKey(QStringLiteral("biz")), QString::fromLatin1(view));
    PickerRun run = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz")});
    ItemPickerPage* page = run.page;
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitFor([&] {
      shop.settle();
      return page->list()->model()->rowCount() == 3 && page->costFacts().contains("p1");
    }));
    const QAbstractItemModel& model = *page->list()->model();
    QModelIndex rice;
    // Found by key, because the place of p1 depends on the page's sorting.
    for (int i = 0; i < model.rowCount(); ++i)
      if (model.index(i, 0).data(ProductBoardModel::keyRole()).toString() == "p1") rice = model.index(i, 0);
    ASSERT_TRUE(rice.isValid());
    // Painted by the page's own delegate and before drawnAt changes the rate in the database, so
    // this image shows the cost of 15000 beside an own rate of 9900.
    const QImage shown = draw(*static_cast<QStyledItemDelegate*>(page->list()->itemDelegate()), rice);

    // Draws p1 with the given buying rate and no cost figures. The product is read again after the
    // update and put alone into a small model, and the page's look is copied so that emptying its
    // costs leaves the page itself untouched.
    const auto drawnAt = [&](qint64 buyRate) {
      shop.run("UPDATE products SET buy_rate_paisa = ? WHERE id = 'p1'", buyRate);
      ProductBoardModel alone(nullptr, [](const db::Product& p) { return p.id(); }, [](const db::Product&, int) { return QVariant(); });
      alone.setRows({productOf(shop, "p1")});
      ProductEntryLook bare = page->look();  // the same look without cost figures
      bare.costFacts.clear();
      PickEntryDelegate plain(&alone, &bare, &page->logic(), nullptr);
      return draw(plain, alone.index(0));
    };
    // Equal to the drawing at 15000, the last cost, and different from the one at 9900. The second
    // check proves that the amount is visible in the image at all.
    EXPECT_EQ(shown, drawnAt(15000));
    EXPECT_NE(shown, drawnAt(9900));
  }
}

TEST(ItemPickerPage, AFinishedProductsDetailLineTakesTheWarningColour) {
  // With the stock hidden the line holds the item code alone, and still tells a finished
  // product from one in stock.
  StockShop shop;
  shop.run("UPDATE products SET product_no = 12, product_no_prefix = 'SH-' WHERE id = 'p1'");
  PickerRun run = openPicker(shop, ItemPickConfig{.businessId = QStringLiteral("biz")});
  ItemPickerPage* page = run.page;
  ASSERT_TRUE(page);
  ASSERT_TRUE(test::waitFor([&] {
    shop.settle();
    return page->list()->model()->rowCount() == 3;
  }));
  // Nothing left, oversold and in stock; 0 and -2 both count as finished.
  for (const int stock : {0, -2, 4}) {
    SCOPED_TRACE(stock);
    shop.run("UPDATE products SET stock_cached = ? WHERE id = 'p1'", stock);
    ProductBoardModel alone(nullptr, [](const db::Product& p) { return p.id(); }, [](const db::Product&, int) { return QVariant(); });
    alone.setRows({productOf(shop, "p1")});
    // A copy of the page's look, switched to plain rows with the stock hidden, so the colour is
    // the one sign left that the product is finished.
    ProductEntryLook look = page->look();
    look.grid = false;
    look.table = false;
    look.showStock = false;
    PickEntryDelegate rows(&alone, &look, &page->logic(), nullptr);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 390, rows.sizeHint(option, alone.index(0)).height());
    QImage img(option.rect.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    rows.paint(&p, option, alone.index(0));
    // Painting is ended before the pixels are read from the image.
    p.end();
    // Looks for one pixel of exactly the warning colour. The edges of letters are blended with the
    // background, so it is the solid parts of the text that match.
    bool warned = false;
    for (int y = 0; y < img.height() && !warned; ++y)
      for (int x = 0; x < img.width() && !warned; ++x) warned = img.pixelColor(x, y) == sky().warn;
    EXPECT_EQ(warned, stock <= 0);
  }
}

TEST(ItemPickerPage, TheMoveSheetAndTheLabelsNoteTypesOutOfStock) {
  // The program's own doors into the picker: a type without stock says so when chosen
  // for the movement's other shop or for labels.
  using Open = std::function<QCoro::Task<>(QWidget*, ProviderContainer&)>;
  // Each entry opens the picker through the hook its feature uses, so the setting is checked where
  // it is really passed and not on a config written here.
  const std::pair<const char*, Open> doors[] = {
      {"stock movement", [](QWidget* at, ProviderContainer& c) -> QCoro::Task<> {
         co_await c.read(stockMoveHooksProvider).pickItemInShop(at, QStringLiteral("biz"));
       }},
      {"labels", [](QWidget* at, ProviderContainer& c) -> QCoro::Task<> {
         co_await c.read(labelItemPickerProvider).pick(at, QStringLiteral("biz"));
       }},
  };
  for (const auto& [name, open] : doors) {
    SCOPED_TRACE(name);
    StockShop shop;
    // Fills the container with the program's own hooks, which the two doors are then read from.
    bindFeatureHooks(*shop.container);
    spawn(open(shop.base, *shop.container), shop.base);
    shop.settle();
    auto* page = qobject_cast<ItemPickerPage*>(shop.stack->top());
    ASSERT_TRUE(page);
    // outNote is the setting behind the note for a type without stock, and both doors must ask for
    // it.
    EXPECT_TRUE(page->logic().config().outNote);
    // Backs out so that the waiting coroutine ends while the shop it refers to still exists.
    page->findChild<QToolButton*>("pickBack")->click();
    shop.settle();
  }
}

TEST(ItemPickerPage, Pictures) {
  // Runs once for each look with a shop of its own; tail goes into the file names so that the
  // pictures do not overwrite one another.
  test::forEachLook([](StockShop& base, const QString& tail) {
    base.run("INSERT INTO product_folders (id, business_id, name, icon, color, position, created_at, updated_at) VALUES "
             "('f1', 'biz', 'Grocery', 'local_grocery_store', '2E7D32', 0, 0, 0)");
    base.run("UPDATE products SET folder_id = 'f1' WHERE id = 'p1'");
    base.run("UPDATE products SET price_paisa = 45000, stock_cached = 8 WHERE id = 'p3'");
    base.run("INSERT INTO product_costs (id, business_id, product_id, avg_cost_paisa, last_cost_paisa) "
             "VALUES ('biz|p3|', 'biz', 'p3', 38000, 39000)");
    base.run("UPDATE products SET price_paisa = 1800, product_no = 4, product_no_prefix = 'E-' WHERE id = 'p2'");
    // The grid and the list with the folders above, and the grid with them leading it.
    for (const auto& shape : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
      // The pair reads as list view and mixed order, which makes three shapes: grid, list, and
      // grid with the folders among the products.
      const bool list = shape.first;
      const bool mixed = shape.second;
      UserPrefs& prefs = base.container->read(userPrefsProvider);
      prefs.set(productsViewKey(QStringLiteral("biz")), list ? QStringLiteral("list") : QStringLiteral("grid"));
      prefs.set(productsOrderKey(QStringLiteral("biz")), mixed ? QStringLiteral("mixed") : QStringLiteral("folders"));
      PickerRun run = openPicker(base, ItemPickConfig{.businessId = QStringLiteral("biz"), .selling = true});
      ASSERT_TRUE(run.page);
      ASSERT_TRUE(test::waitFor([&] {
        base.settle();
        // p2 and p3 are outside the folder, which gives 2 rows; in the mixed order the folder is a
        // row too, which gives 3.
        return run.page->list()->model()->rowCount() == (mixed ? 3 : 2);
      }));
      // Two of the oil and one of p2, so the picture shows picked lines with different quantities
      // and a total.
      run.page->add(productOf(base, "p3"), std::nullopt);
      run.page->add(productOf(base, "p3"), std::nullopt);
      run.page->add(productOf(base, "p2"), std::nullopt);
      base.settle();
      // savePng gives back an empty text when no file was written, so a failed picture fails the
      // test.
      EXPECT_FALSE(test::savePng(base.window.get(), QStringLiteral("item_picker_%1_").arg(mixed ? u"mixed" : list ? u"list" : u"grid") + tail)
                       .isEmpty());
      // Leaving by Back drops the picks, and the next shape opens a new page without lines.
      run.page->findChild<QToolButton*>("pickBack")->click();
      base.settle();
    }
  });
}

}  // namespace
}  // namespace qirvane
