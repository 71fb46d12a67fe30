// The products board over a small shop: root and folder scopes, search, filters,
// figures, business switches, access, and its pictures.
#include <gtest/gtest.h>

#include <QHBoxLayout>

#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QListView>
#include <QPushButton>
#include <QElapsedTimer>
#include <QBuffer>
#include <QImage>
#include <QSet>
#include <QTest>
#include <qcoro/qcorotimer.h>
#include <QScopeGuard>
#include <QThread>

#include <memory>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/engage/ads_pacing.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/stock/product_view_prefs.h"
#include "core/theme/qirvane_theme.h"
#include "core/providers/clock_step.h"
#include "core/util/clock.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/product_board_logic.h"
#include "features/common/stock/product_entry_delegate.h"
#include "features/common/stock/product_filter_page.h"
#include "features/common/stock/product_folder_section.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/products/products_screen.h"
#include "features/common/money/wallet_cards.h"
#include "support/background_reads.h"
#include "support/test_env.h"
#include "products/board_names.h"
#include "products/shop_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::Shop;
using test::folderNames;
using test::names;

// One container serves the boards built here, so they read the same rows. The root board stays
// open while folders and products are added behind it, and the member's rights are narrowed only
// at the end, because the earlier boards need product access to load.
TEST(ProductsBoard, RootAndFolderScopes) {
  Shop shop;
  shop.product(QStringLiteral("p1"), QStringLiteral("Ceiling fan"), 5, 450000);
  shop.product(QStringLiteral("p3"), QStringLiteral("Kettle"), 2.5, 150000, QStringLiteral("fk"), 5);
  ProductsScreen board(*shop.container, {});
  board.resize(390, 844);
  board.show();
  Shop::settle();
  EXPECT_EQ(names(board), (QStringList{"Ceiling fan", "Kettle"})) << "no folders yet: every product at the root";

  // The folders arrive after the board has already listed its products, so the expectations that
  // follow also prove that an open board takes in later writes. Pots lies inside Kitchen, which
  // gives the two-level subtree the folder checks rely on.
  shop.folder(QStringLiteral("fk"), QStringLiteral("Kitchen"));
  shop.folder(QStringLiteral("fp"), QStringLiteral("Pots"), QStringLiteral("fk"));
  shop.product(QStringLiteral("p2"), QStringLiteral("Iron"), 0, 250000, {}, 2);
  shop.product(QStringLiteral("p4"), QStringLiteral("Steel pot"), 12, 90000, QStringLiteral("fp"));
  // The folder id given here has no folder row. Of the five products Kettle goes to fk and Steel
  // pot to fp, which leaves Ceiling fan, Iron and this one at the root.
  shop.product(QStringLiteral("p5"), QStringLiteral("Table fan"), 1, 0, QStringLiteral("gone-folder"));
  Shop::settle();
  // Products filed in live folders leave the root; one whose folder is gone stays.
  EXPECT_EQ(names(board), (QStringList{"Ceiling fan", "Iron", "Table fan"}));
  // Only top-level folders belong here: Pots is left out because its parent is Kitchen.
  EXPECT_EQ(folderNames(board), QStringList{"Kitchen"});
  EXPECT_EQ(board.count(), 5) << "the title counts the whole business";

  ProductsScreen kitchen(*shop.container, {QStringLiteral("fk"), false});
  kitchen.resize(390, 844);
  kitchen.show();
  Shop::settle();
  kitchen.renderNow();
  EXPECT_EQ(names(kitchen), QStringList{"Kettle"}) << "only the products filed directly in the folder";
  EXPECT_EQ(folderNames(kitchen), QStringList{"Pots"});
  // Two is Kettle, filed in fk itself, plus Steel pot, filed one level down in fp. The list above
  // shows one of them, so the count and the list must not be taken from the same query scope.
  EXPECT_EQ(kitchen.count(), 2) << "the count covers the whole subtree";
  EXPECT_EQ(kitchen.titleText(), "Kitchen");
  EXPECT_EQ(kitchen.subtitleText(), "2 items · Stock value Rs 0");

  // Searching inside the folder flattens it to the whole subtree.
  kitchen.searchNow(QStringLiteral("pot"));
  // Steel pot is filed in Pots and not in the open folder, so finding it proves the search goes
  // below the folder. Kettle drops out because its name does not hold the text, and Pots stays
  // because its name does.
  Shop::settle();
  EXPECT_EQ(names(kitchen), QStringList{"Steel pot"});
  EXPECT_EQ(folderNames(kitchen), QStringList{"Pots"});

  ProductsScreen gone(*shop.container, {QStringLiteral("nope"), false});
  gone.resize(390, 844);
  gone.show();
  Shop::settle();
  gone.renderNow();
  auto* message = gone.findChild<QLabel*>(QStringLiteral("productsMessage"));
  // findChild returns hidden widgets too, so a found label says nothing about what is on screen.
  // The visibility checks need the board to be shown first, as a child of a hidden Qt parent
  // reports itself as not visible.
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->isVisible());
  EXPECT_EQ(message->text(), "This folder is gone");
  // The gone folder's page offers nothing: no count under the title, no filter.
  EXPECT_FALSE(gone.findChild<QWidget*>(QStringLiteral("productsSubtitle"))->isVisible());
  EXPECT_FALSE(gone.findChild<QWidget*>(QStringLiteral("productsFilterBtn"))->isVisible());

  // Without any right to products a folder route names no folder.
  shop.asMember(QStringLiteral(R"({"view_customers":"true"})"));
  // Kitchen still exists, and the same route gave the title Kitchen above. The plain title can
  // therefore come only from the missing right, and the folder's name does not leak into it.
  ProductsScreen locked(*shop.container, {QStringLiteral("fk"), false});
  locked.resize(390, 844);
  locked.show();
  Shop::settle();
  locked.renderNow();
  ASSERT_FALSE(locked.hasAccess());
  EXPECT_EQ(locked.titleText(), "Stock");
}

// Left open past midnight, "No sale in 7 days" counts from the new day: a product last
// sold six days before comes onto the board two days later.
TEST(ProductsBoard, TheNoSaleDaysCountFromTheNewDay) {
  // The clock is set before the shop and the board are built, so both start on the same evening,
  // and being declared first it is also destroyed last. The sale below lands on 14 March at 23:00,
  // six days back and so inside the seven days.
  const QDateTime evening(QDate(2024, 3, 20), QTime(23, 0));
  ScopedVirtualTime clock(evening.toMSecsSinceEpoch());
  Shop shop;
  shop.stock();
  // The cost row is written before the board exists, so its first read already finds it and no
  // announcement is needed. The column takes seconds, while the virtual clock is set in
  // milliseconds.
  shop.db->connection().run(
      QStringLiteral("INSERT INTO product_costs (id, business_id, product_id, last_sold_at) VALUES ('c1', 'biz', 'p1', ?)"),
      evening.addDays(-6).toSecsSinceEpoch());
  ProductsScreen board(*shop.container, {});
  board.resize(390, 844);
  board.show();
  Shop::settle();
  board.setFilter(board.filter().copyWith({.insight = QStringLiteral("noSale7")}));
  Shop::settle();
  // Without this stop an empty list, for example one that has not loaded, would satisfy the next
  // expectation for the wrong reason. The products without a recorded sale keep the list filled.
  ASSERT_FALSE(names(board).isEmpty());
  EXPECT_FALSE(names(board).contains("Ceiling fan"));
  // The sale is now 6 + 2 = 8 days old and passes the seven-day limit. Neither the filter nor the
  // database is touched, so the check on the clock step is what has to make the board work out its
  // limit again.
  clock.setNow(evening.addDays(2).toMSecsSinceEpoch());
  shop.container->read(clockStepProvider).check();
  Shop::settle();
  EXPECT_TRUE(names(board).contains("Ceiling fan"));
}

// One board carries its filter from step to step, so the order matters: each block starts from the
// text and facets the block before left behind, and has to undo what it does not want.
TEST(ProductsBoard, SearchFiltersChipsAndSummary) {
  Shop shop;
  shop.stock();
  ProductsScreen board(*shop.container, {});
  board.resize(390, 844);
  board.show();
  Shop::settle();

  board.searchNow(QStringLiteral("fan"));
  Shop::settle();
  EXPECT_EQ(names(board), (QStringList{"Ceiling fan", "Table fan"}));
  EXPECT_TRUE(board.chipLabels().isEmpty()) << "the search text is no chip";
  ASSERT_TRUE(board.summary());
  // The summary follows the listed products and not the whole shop: two fans match, so it counts
  // two.
  EXPECT_EQ(board.summary()->products, 2);

  // An extra field explains a hit the name does not show.
  board.searchNow(QStringLiteral("red"));
  Shop::settle();
  EXPECT_EQ(names(board), QStringList{"Steel pot"});

  // The text from the step before has to go first, or "red" would still narrow the list and hide
  // the low products. copyWith then changes only the named fields and keeps the rest of the
  // filter.
  board.searchNow(QString());
  board.setFilter(board.filter().copyWith({.stockStatus = QStringLiteral("low"), .sort = QStringLiteral("stockHigh")}));
  Shop::settle();
  // A facet flattens the board: every low product of the business, no folders.
  EXPECT_EQ(names(board), (QStringList{"Kettle", "Iron"}));
  EXPECT_TRUE(folderNames(board).isEmpty());
  EXPECT_EQ(board.chipLabels(), (QStringList{"Low stock", "Stock: high first"}));
  // The pointer is kept for the check after clearing, where the same button must fall back to
  // zero. Comparing with activeCount ties the badge to the filter, and the check above zero keeps
  // two zeros from passing as a match.
  auto* filterButton = board.findChild<WalletFilterButton*>(QStringLiteral("productsFilterBtn"));
  ASSERT_TRUE(filterButton);
  EXPECT_EQ(filterButton->count(), board.filter().activeCount());
  EXPECT_GT(filterButton->count(), 0);
  ASSERT_TRUE(board.summary());
  EXPECT_EQ(board.summary()->low, 2);
  EXPECT_EQ(board.summary()->out, 1);
  // The card sums it up: the count, then in stock, low and out (in the warning colour
  // when any; a product with a threshold and no stock counts in both) and the value.
  board.renderNow();
  auto* card = board.findChild<ProductsSummaryCard*>(QStringLiteral("productsSummaryCard"));
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(card->headText(), "What you are seeing");
  EXPECT_EQ(card->countText(), "2 items");
  // Each cell is flattened to one string so that a single comparison covers label, figure, colour
  // and width: "!" marks a warning and " wide" a cell spanning two columns. A low figure of 2 with
  // the warning on becomes "Low stock=2!".
  QStringList cells;
  for (const auto& c : card->cells())
    cells << c.label + u'=' + c.figure + (c.warn ? QStringLiteral("!") : QString()) + (c.span == 2 ? QStringLiteral(" wide") : QString());
  // The two listed products are both low and one of them has no stock, which gives 1 in stock, 2
  // low and 1 out; the three add up to more than two by design. The value goes through
  // formatPaisa, so the expectation follows the app's own money format.
  EXPECT_EQ(cells, (QStringList{"In stock=1", "Low stock=2!", "Out of stock=1!",
                                QStringLiteral("Stock value=") + formatPaisa(0, QStringLiteral("PKR")) + QStringLiteral(" wide")}));
  EXPECT_FALSE(test::savePng(&board, QStringLiteral("products_board_summary_card")).isEmpty());

  // Clearing keeps the search text.
  board.searchNow(QStringLiteral("iron"));
  board.clearAllFilters();
  Shop::settle();
  // The filter counts as inactive although a query is still set, so the search text is no part of
  // what active() and the button's badge report. The list below is still narrowed to Iron, which
  // shows the text is kept and applied.
  EXPECT_FALSE(board.filter().active());
  EXPECT_EQ(filterButton->count(), 0);
  EXPECT_EQ(board.filter().query, "iron");
  EXPECT_EQ(names(board), QStringList{"Iron"});
}

TEST(ProductsBoard, SwitchingBusinessClearsTheListAtOnce) {
  Shop shop;
  shop.stock();
  // This is the one product made for biz2, so after the switch the list must hold exactly this
  // row.
  shop.product(QStringLiteral("q1"), QStringLiteral("Other shop item"), 3, 100, {}, {}, QStringLiteral("biz2"));
  ProductsScreen board(*shop.container, {});
  board.resize(390, 844);
  board.show();
  Shop::settle();
  ASSERT_FALSE(names(board).isEmpty());
  // From the switch on, the list never holds a row of the other business.
  bool foreign = false;
  // The check runs on each insertion and looks at the whole list, and the flag is never set back.
  // A row of the old business that is there for a moment is caught this way, even if it is gone
  // again before the final comparison. The connection has to be in place before the switch.
  QObject::connect(board.model(), &QAbstractItemModel::rowsInserted, &board, [&] {
    for (const auto& p : board.model()->rows()) foreign = foreign || p.businessId() != u"biz2";
  });
  // Rows can also be replaced in place, which gives no insertion signal, so changed data gets the
  // same check.
  QObject::connect(board.model(), &QAbstractItemModel::dataChanged, &board, [&] {
    for (const auto& p : board.model()->rows()) foreign = foreign || p.businessId() != u"biz2";
  });
  shop.container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz2"));
  Shop::settle();
  EXPECT_FALSE(foreign) << "never the other business's products while the new list loads";
  // The flag alone would also stay false if nothing had loaded at all; this line proves that the
  // new business's list did arrive.
  EXPECT_EQ(names(board), QStringList{"Other shop item"});
}

// The same board is taken from a compact window to a wide one and then into a narrow slot of a
// wide window. look() holds the outcome of the preferences and the width together, and renderNow
// is called before it is read so that it reflects the latest of both.
TEST(ProductsBoard, ViewPreferencesAndTaps) {
  Shop shop;
  shop.stock();
  ProductsScreen board(*shop.container, {});
  board.resize(390, 844);
  board.show();
  Shop::settle();
  board.renderNow();
  EXPECT_TRUE(board.look().grid) << "grid by default";
  EXPECT_EQ(board.look().columns, 3);
  auto& prefs = shop.container->read(userPrefsProvider);
  // Each key is built from the business id, so the choices belong to one business. The values are
  // stored as text, numbers and switches included.
  prefs.set(productsViewKey(QStringLiteral("biz")), QStringLiteral("list"));
  prefs.set(productsColsKey(QStringLiteral("biz")), QStringLiteral("4"));
  prefs.set(productsListSizeKey(QStringLiteral("biz")), QStringLiteral("l"));
  prefs.set(productsShowBarcodeKey(QStringLiteral("biz")), QStringLiteral("1"));
  Shop::settle();
  board.renderNow();
  EXPECT_FALSE(board.look().grid);
  // The column count is kept apart from the view: it reads 4 even though the list view is on. The
  // size "l" becomes a scale of 1.34.
  EXPECT_EQ(board.look().columns, 4);
  EXPECT_DOUBLE_EQ(board.look().scale, 1.34);
  EXPECT_TRUE(board.look().showCode);

  // The stored choice is still 4 columns, yet the look gives 6: the width overrides the preference
  // without rewriting it. The table appears because the list view is the one chosen above.
  board.resize(1280, 800);
  board.renderNow();
  EXPECT_EQ(board.look().columns, 6) << "a wide window always has six columns";
  EXPECT_TRUE(board.look().table) << "a wide window shows the table";
  EXPECT_TRUE(board.findChild<QWidget*>(QStringLiteral("productsTableHeader"))->isVisible());
  {
    // Beside a sidebar in an 800-wide window the board is under 600 wide, and still wide.
    QWidget window;
    // With no margins and a sidebar fixed at 236, the board gets at most 800 - 236 = 564 pixels. A
    // choice made from the board's own width would drop the table here; it has to come from the
    // window's width.
    window.resize(800, 700);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* sidebar = new QWidget(&window);
    sidebar->setFixedWidth(236);
    row->addWidget(sidebar);
    board.setParent(&window);
    row->addWidget(&board, 1);
    window.show();
    Shop::settle();
    board.renderNow();
    EXPECT_LT(board.width(), 600);
    EXPECT_TRUE(board.look().table) << "the window is wide";
    row->removeWidget(&board);
    // The board is a local object and must leave the window before the window is destroyed at the
    // end of this block, as a Qt parent deletes its children. Changing the parent also hides a
    // widget, which is why it is resized and shown again before the checks go on.
    board.setParent(nullptr);
    board.resize(1280, 800);
    board.show();
    Shop::settle();
    board.renderNow();
  }
  EXPECT_EQ(ProductTableHeader::titles(), (QStringList{"PRODUCT NAME", "CATEGORY", "IN STOCK", "PRICE"}));

  // While selecting a tap toggles instead of opening.
  board.toggleSelect(QStringLiteral("p1"));
  board.renderNow();
  EXPECT_TRUE(board.selecting());
  EXPECT_EQ(board.titleText(), "1 selected");
  board.toggleSelect(QStringLiteral("p1"));
  EXPECT_TRUE(board.selectedProducts().isEmpty());
  board.exitSelect();
  EXPECT_FALSE(board.selecting());
}

// The folders' worth, a pass over every product, runs only while the folders show
// their totals or their stock.
TEST(ProductsBoard, FolderWorthIsFollowedOnlyWhileShown) {
  Shop shop;
  shop.stock();
  ProductsScreen board(*shop.container, {});
  board.resize(390, 844);
  board.show();
  Shop::settle();
  auto& prefs = shop.container->read(userPrefsProvider);
  // exists only asks whether the provider is alive. Reading it here instead would bring it to
  // life, and the cases that expect false could then never hold.
  const auto followed = [&] { return shop.container->exists(productFolderWorthProvider(QStringLiteral("biz"))); };
  EXPECT_TRUE(followed()) << "both shown by default";
  // The expected answer is true when either switch is on. The cases go back to both off in
  // between, so each switch alone has to start the work again, and switching off has to end it
  // again each time.
  const struct {
    const char* worth;
    const char* stock;
    bool followed;
  } cases[] = {{"0", "0", false}, {"1", "0", true}, {"0", "0", false}, {"0", "1", true}, {"1", "1", true}, {"0", "0", false}};
  for (const auto& c : cases) {
    prefs.set(productsShowWorthKey(QStringLiteral("biz")), QString::fromLatin1(c.worth));
    prefs.set(productsShowFolderStockKey(QStringLiteral("biz")), QString::fromLatin1(c.stock));
    // The state is polled for up to two seconds instead of being read once, because following
    // starts and ends in reaction to the preference and may need more than one turn of events.
    EXPECT_TRUE(test::waitFor([&] {
      Shop::settle();
      return followed() == c.followed;
    }, 2000)) << c.worth << c.stock;
  }
}

TEST(ProductsBoard, TheOrderPutsFoldersAboveBelowOrAmongTheProducts) {
  using P = BoardFolderPlace;
  // The rule itself, at its edges: only a compact window merges, and only with folders;
  // with no products nothing stands after them.
  struct Rule {
    ProductsBoardOrder order;
    bool wide;
    int folders, products;
    P place;
  };
  // Each line reads order, wide, folders, products, place. For productsFirst the width changes
  // nothing, but going from 3 products to 0 moves the folders from below to above. For mixed, 0
  // products still merges, while 0 folders or a wide window falls back to above.
  const Rule rules[] = {
      {ProductsBoardOrder::foldersFirst, false, 2, 3, P::above}, {ProductsBoardOrder::productsFirst, false, 2, 3, P::below},
      {ProductsBoardOrder::productsFirst, true, 2, 3, P::below},  {ProductsBoardOrder::productsFirst, false, 2, 0, P::above},
      {ProductsBoardOrder::mixed, false, 2, 3, P::merged},        {ProductsBoardOrder::mixed, false, 2, 0, P::merged},
      {ProductsBoardOrder::mixed, true, 2, 3, P::above},          {ProductsBoardOrder::mixed, false, 0, 3, P::above},
  };
  for (const Rule& r : rules)
    EXPECT_EQ(boardFolderPlace(r.order, r.wide, r.folders, r.products), r.place)
        << int(r.order) << " wide " << r.wide << " folders " << r.folders << " products " << r.products;

  // The board: two folders and three products at the root, in the list, the grid and
  // the table, for each stored order.
  Shop shop;
  shop.stock();
  // Together with Kitchen this makes two folders at the root, and Garden sorts before Kitchen. The
  // merged list therefore starts with fg and then fk, which the clicks by position below depend
  // on.
  shop.folder(QStringLiteral("fg"), QStringLiteral("Garden"));
  auto& prefs = shop.container->read(userPrefsProvider);
  // These are the root products in name order: Ceiling fan, Iron, Table fan. The products p3 and
  // p4 are filed in folders and stay out.
  const QStringList products{"product:p1", "product:p2", "product:p5"};
  // A page stack for the taps' routes (each opens a bare page).
  QWidget pages;
  auto* stack = new NavStack(&pages);
  stack->pushPage(new QWidget(stack), QStringLiteral("base"));
  // The router is shared by the whole process and keeps pointing at this stack. The guard on the
  // next line is declared after the pages, so it lets go of the stack before they are destroyed,
  // also when an ASSERT leaves the test early.
  AppRouter::instance().setView(stack);
  const auto unset = qScopeGuard([] { AppRouter::instance().setView(nullptr); });
  struct Case {
    const char* order;
    const char* view;
    QSize size;
    P place;
  };
  const Case cases[] = {
      {"folders", "list", {390, 844}, P::above}, {"products", "list", {390, 844}, P::below}, {"mixed", "list", {390, 844}, P::merged},
      {"folders", "grid", {390, 844}, P::above}, {"products", "grid", {390, 844}, P::below}, {"mixed", "grid", {390, 844}, P::merged},
      {"products", "list", {1280, 800}, P::below}, {"mixed", "list", {1280, 800}, P::above},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.order) + " " + c.view + " " + std::to_string(c.size.width()));
    // The preferences are written before the board is built, and each case gets a fresh board, so
    // nothing of the last case's layout or selection carries over.
    prefs.set(productsOrderKey(QStringLiteral("biz")), QString::fromLatin1(c.order));
    prefs.set(productsViewKey(QStringLiteral("biz")), QString::fromLatin1(c.view));
    ProductsScreen board(*shop.container, {std::nullopt, true});
    board.resize(c.size);
    board.show();
    Shop::settle();
    board.renderNow();
    ASSERT_EQ(names(board), (QStringList{"Ceiling fan", "Iron", "Table fan"}));
    EXPECT_EQ(board.folderPlace(), c.place);
    EXPECT_FALSE(test::savePng(&board, QStringLiteral("products_board_order_%1_%2_%3").arg(QLatin1String(c.order), QLatin1String(c.view))
                                           .arg(c.size.width()))
                     .isEmpty());
    auto* section = board.findChild<QWidget*>(QStringLiteral("productsFolders"));
    ASSERT_TRUE(section);
    auto* label = board.findChild<QWidget*>(QStringLiteral("productsBoardLabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->isVisible(), c.place != P::merged) << "the Products heading stands over unmerged products";
    // The search has to match a product but no folder: "fan" keeps two products and drops both
    // Garden and Kitchen. The case ends here because the search has changed the list, so the
    // checks further down would no longer fit it.
    if (c.size.width() > 600 && c.place == P::below) {
      // A wide window with no folder beside the table shows no heading.
      board.searchNow(QStringLiteral("fan"));
      Shop::settle();
      board.renderNow();
      EXPECT_TRUE(board.foldersShown().isEmpty());
      EXPECT_FALSE(label->isVisible());
      continue;
    }
    if (c.place == P::merged) {
      EXPECT_FALSE(section->isVisible()) << "merged folders are not drawn a second time";
      EXPECT_EQ(board.listEntries(), QStringList({"folder:fg", "folder:fk"}) + products) << "the folders first, then the products";
      // The first entry is a folder: a tap opens it, a tap on the third a product.
      QListView* list = board.list();
      // The index comes from the list's own model and not from board.model(), as the merged
      // entries include the folders. Entry 0 is fg, entry 1 is fk, and entry 2 is the first
      // product, which is row 0 among the products.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
      EXPECT_EQ(AppRouter::instance().currentLocation(), "/products/folder/fg");
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
      EXPECT_EQ(AppRouter::instance().currentLocation(), "/product/p1");
      // While selecting a merged folder toggles instead.
      board.enterSelect();
      board.renderNow();
      // Entry 1 is the folder fk. Its id must land among the selected folders and leave the
      // selected products empty, so a merged entry keeps its kind as well as its position.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
      EXPECT_EQ(board.selectedFolders(), QSet<QString>{"fk"});
      EXPECT_TRUE(board.selectedProducts().isEmpty());
      board.exitSelect();
      continue;
    }
    EXPECT_EQ(board.listEntries(), products) << "the list holds the products alone";
    ASSERT_TRUE(section->isVisible());
    EXPECT_EQ(folderNames(board), (QStringList{"Garden", "Kitchen"}));
    // Both tops are mapped into the board's coordinates, since positions inside two different
    // parents could not be compared. The comparison also works for parts that are scrolled out of
    // sight.
    const int sectionY = section->mapTo(&board, QPoint(0, 0)).y();
    const int listY = board.list()->mapTo(&board, QPoint(0, 0)).y();
    if (c.place == P::below) {
      EXPECT_GT(sectionY, listY) << "products first: the folders under them";
    } else {
      EXPECT_LT(sectionY, listY) << "folders above the products";
    }
  }
}

// Ad slots in the list of cards: one after every ninth product, counted from the first
// product of a merged list; none in the grid, the table or while selecting. A tap on a
// card opens its own product whatever slots stand before it, a tap on a slot nothing.
TEST(ProductsBoard, AdSlotsStandAfterEveryNinthCard) {
  // The overrides must be handed over when the shop is built, before a board reads them. Allowed
  // set to true and grace set to false together let the slots appear; the test after this one uses
  // a plain shop and gets none.
  Shop shop({rewardedAllowedProvider.overrideWithValue(std::make_shared<bool>(true)),
             adGraceProvider.overrideWithValue(std::make_shared<bool>(false))});
  auto& prefs = shop.container->read(userPrefsProvider);
  prefs.set(productsViewKey(QStringLiteral("biz")), QStringLiteral("list"));
  QWidget pages;
  auto* stack = new NavStack(&pages);
  stack->pushPage(new QWidget(stack), QStringLiteral("base"));
  AppRouter::instance().setView(stack);
  const auto unset = qScopeGuard([] { AppRouter::instance().setView(nullptr); });
  // The number is padded to two digits, and the names below likewise, so that text order equals
  // number order: "Item 02" comes before "Item 10", and position 9 is the tenth product made.
  const auto id = [](int i) { return QStringLiteral("x%1").arg(i, 2, 10, QLatin1Char('0')); };
  // Positions are those in the finished list, so adsAt must be in rising order and each later one
  // counts the slots before it. With 20 products, {9, 19} puts a slot after products 0 to 8, then
  // products 9 to 17 at entries 10 to 18, then the second slot. The lead shifts them all by its
  // length.
  const auto expected = [&](int products, QList<int> adsAt, QStringList lead = {}) {
    QStringList out = lead;
    for (int i = 0; i < products; ++i) out << QStringLiteral("product:") + id(i);
    for (int at : adsAt) out.insert(lead.size() + at, QStringLiteral("ad"));
    return out;
  };
  struct Case {
    int products;
    const char* view;
    int width;
    bool folders;  // two folders, the order "Together"
    QList<int> adsAt;  // counted from the first product
  };
  // Nine products give no slot and ten give one, so a slot needs a product after it. The cases
  // with folders stand last because the folders, once made, stay in the shop for the rest of the
  // loop.
  const Case cases[] = {
      {9, "list", 390, false, {}},         {10, "list", 390, false, {9}},   {20, "list", 390, false, {9, 19}},
      {20, "grid", 390, false, {}},        {20, "list", 1280, false, {}},   {9, "list", 390, true, {}},
      {10, "list", 390, true, {9}},        {20, "grid", 390, true, {}},
  };
  // The shop lives across the cases, and this counts the products it holds. The loops below only
  // add or remove the difference: going from 20 to 9 deletes x19 down to x09.
  int made = 0;
  bool foldersMade = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.products << " " << c.view << " " << c.width << (c.folders ? " with folders" : ""));
    for (; made < c.products; ++made) shop.product(id(made), QStringLiteral("Item %1").arg(made, 2, 10, QLatin1Char('0')), 1, 100);
    while (made > c.products) {
      --made;
      // The row is deleted straight on the connection, so the change to the table has to be
      // announced by hand afterwards.
      shop.db->connection().run(QStringLiteral("DELETE FROM products WHERE id = ?"), id(made));
      shop.db->announce({QStringLiteral("products")});
    }
    if (c.folders && !foldersMade) {
      shop.folder(QStringLiteral("fa"), QStringLiteral("Aprons"));
      shop.folder(QStringLiteral("fb"), QStringLiteral("Bowls"));
      foldersMade = true;
    }
    prefs.set(productsOrderKey(QStringLiteral("biz")), c.folders ? QStringLiteral("mixed") : QStringLiteral("folders"));
    prefs.set(productsViewKey(QStringLiteral("biz")), QString::fromLatin1(c.view));
    ProductsScreen board(*shop.container, {std::nullopt, true});
    board.resize(c.width, 844);
    board.show();
    Shop::settle();
    board.renderNow();
    // The products' model counts products alone, whatever folders or slots the list shows between
    // them. That is why the entries are checked separately through listEntries.
    ASSERT_EQ(board.model()->rowCount(), c.products);
    const QStringList lead = c.folders ? QStringList{"folder:fa", "folder:fb"} : QStringList{};
    if (c.folders && QString::fromLatin1(c.view) == "list") {
      ASSERT_EQ(board.folderPlace(), BoardFolderPlace::merged);
    }
    const QStringList entries = board.listEntries();
    EXPECT_EQ(entries, expected(c.products, c.adsAt, lead));
    if (c.adsAt.isEmpty()) continue;

    QListView* list = board.list();
    const auto rectOf = [&](int entry) { return list->visualRect(list->model()->index(entry, 0)); };
    // In the merged case two folders lead, so the first slot is entry 2 + 9 = 11; without folders
    // it is entry 9.
    const int firstAd = lead.size() + c.adsAt.first();
    // The house banner has loaded: the slot is the compact banner's height with the gap.
    EXPECT_EQ(rectOf(firstAd).height(), 50 + 8);
    list->scrollTo(list->model()->index(firstAd, 0), QAbstractItemView::PositionAtCenter);
    EXPECT_FALSE(test::savePng(&board, QStringLiteral("products_board_ad_slot_%1%2").arg(c.products).arg(c.folders ? "_merged" : "")).isEmpty());
    // The card after the slot is the tenth product.
    const QString before = AppRouter::instance().currentLocation();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rectOf(firstAd).center());
    EXPECT_EQ(AppRouter::instance().currentLocation(), before) << "an ad slot opens nothing";
    // The entry after the slot is one further on than its product's row: without folders, entry 10
    // is product row 9. The tap must take slots and folders off the position again, or it would
    // open the next product. The entry before the slot must still give row 8.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rectOf(firstAd + 1).center());
    EXPECT_EQ(AppRouter::instance().currentLocation(), "/product/" + id(9));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rectOf(firstAd - 1).center());
    EXPECT_EQ(AppRouter::instance().currentLocation(), "/product/" + id(8));

    // While selecting the slots go, and a tap selects the product drawn there.
    board.enterSelect();
    board.renderNow();
    EXPECT_EQ(board.listEntries(), expected(c.products, {}, lead));
    // This is the very position where the slot stood a moment ago. With the slots gone it holds
    // the tenth product, so a position worked out from the old layout would select the wrong one.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rectOf(lead.size() + 9).center());
    EXPECT_EQ(board.selectedProducts(), QSet<QString>{id(9)});
    board.exitSelect();
    board.renderNow();
    EXPECT_EQ(board.listEntries(), entries) << "the slots come back after selecting";
  }
}

// With ads off, as in this build, the list holds the products one to one.
TEST(ProductsBoard, WithAdsOffTheListHoldsTheProductsAlone) {
  // The shop is built without overrides, so the ad settings are the app's own. Twenty products in
  // a compact list gave two slots in the test above, so a slot that slipped in here would show.
  Shop shop;
  shop.container->read(userPrefsProvider).set(productsViewKey(QStringLiteral("biz")), QStringLiteral("list"));
  QStringList expected;
  for (int i = 0; i < 20; ++i) {
    const QString id = QStringLiteral("x%1").arg(i, 2, 10, QLatin1Char('0'));
    shop.product(id, QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), 1, 100);
    expected << QStringLiteral("product:") + id;
  }
  ProductsScreen board(*shop.container, {std::nullopt, true});
  board.resize(390, 844);
  board.show();
  Shop::settle();
  board.renderNow();
  EXPECT_EQ(board.listEntries(), expected);
  // With nothing to mix in, no model stands between the view and the products, and an entry's
  // position is the product's row.
  EXPECT_EQ(board.list()->model(), board.model()) << "the view reads the products' own model";
}

TEST(ProductsBoard, TheCrumbsClimbBackUpTheTree) {
  Shop shop;
  shop.stock();  // Kitchen, and Pots inside it
  // Lids inside Pots inside Kitchen makes a chain of three folders. The bar then has four crumbs,
  // and the top is three levels above the open folder.
  shop.folder(QStringLiteral("fl"), QStringLiteral("Lids"), QStringLiteral("fp"));
  QWidget pages;
  auto* stack = new NavStack(&pages);
  stack->pushPage(new QWidget(stack), QStringLiteral("base"));
  AppRouter::instance().setView(stack);
  const auto unset = qScopeGuard([] { AppRouter::instance().setView(nullptr); });

  ProductsScreen lids(*shop.container, {QStringLiteral("fl"), false});
  lids.resize(390, 844);
  lids.show();
  Shop::settle();
  lids.renderNow();
  auto* bar = lids.findChild<QWidget*>(QStringLiteral("folderCrumbs"));
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar->isVisible());
  QStringList crumbs;
  // The home crumb is recognised by its object name and listed under a fixed word, while the
  // folder crumbs are listed by their text.
  for (auto* b : bar->findChildren<QPushButton*>()) crumbs << (b->objectName() == u"crumbHome" ? QStringLiteral("home") : b->text());
  EXPECT_EQ(crumbs, (QStringList{"home", "Kitchen", "Pots", "Lids"})) << "from the top down to the open folder";
  auto* here = bar->findChild<QPushButton*>(QStringLiteral("crumb_fl"));
  ASSERT_TRUE(here);
  EXPECT_FALSE(here->isEnabled()) << "the open folder's crumb is not a door";
  auto* mark = lids.findChild<QWidget*>(QStringLiteral("folderTitleMark"));
  ASSERT_TRUE(mark);
  EXPECT_TRUE(mark->isVisible()) << "the folder's mark beside its title";
  EXPECT_FALSE(test::savePng(&lids, QStringLiteral("products_board_crumbs_390")).isEmpty());

  // Reached directly, with nothing below to pop: home goes to the board's top, an
  // ancestor is pushed.
  struct Tap {
    const char* crumb;
    int pagesAbove;  // pages pushed over the base before the tap
    const char* location;
  };
  // The pages above the base are bare ones that only serve to be counted. With base, b0 and b1
  // open, Pots is one level above Lids, so one page goes and b0 is left. With base, b0, b1 and b2
  // open, home is three levels up and the base is left.
  const Tap taps[] = {
      {"crumbHome", 0, "/products"},
      {"crumb_fk", 0, "/products/folder/fk"},
      {"crumb_fp", 2, "/b0"},    // one level up: one page popped
      {"crumbHome", 3, "/base"},  // three levels up: three popped
  };
  for (const Tap& t : taps) {
    SCOPED_TRACE(t.crumb);
    // Going to the base again before each tap clears what the tap before pushed or popped, so each
    // case starts from a known stack. The board itself is not on that stack, so its crumbs stay
    // usable throughout.
    AppRouter::instance().go(QStringLiteral("/base"));
    Shop::settle();
    for (int i = 0; i < t.pagesAbove; ++i) AppRouter::instance().pushLocation(QStringLiteral("/b%1").arg(i));
    Shop::settle();
    auto* b = bar->findChild<QPushButton*>(QString::fromLatin1(t.crumb));
    ASSERT_TRUE(b);
    b->click();
    Shop::settle();
    EXPECT_EQ(AppRouter::instance().currentLocation(), t.location);
  }

  // Selecting hides the crumbs and the mark.
  lids.enterSelect();
  lids.renderNow();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(mark->isVisible());
}

TEST(ProductsBoard, BuyingRatesReadTheListedProductsCosts) {
  Shop shop;
  shop.stock();
  // Ceiling fan was bought last at Rs 250; the others have no cost pool.
  shop.db->connection().run(
      QStringLiteral("INSERT INTO product_costs (id, business_id, product_id, last_cost_paisa) VALUES ('c1', 'biz', 'p1', 25000)"));
  // The row was written straight to the connection, so its table is announced by hand. The amounts
  // are in paisa, a hundred to the rupee: 25000 is Rs 250.
  shop.db->announce({QStringLiteral("product_costs")});
  ProductsScreen board(*shop.container, {std::nullopt, true});
  board.resize(390, 844);
  board.show();
  Shop::settle();
  board.renderNow();
  Shop::settle();
  ASSERT_TRUE(board.look().showBuy);
  ASSERT_TRUE(board.look().costFacts.contains(QStringLiteral("p1")));
  ASSERT_FALSE(board.model()->rows().isEmpty());
  const db::Product fan = board.model()->rows().first();
  // The board sorts by name, so the first row must be Ceiling fan. Stopping here keeps the rate
  // check below from being made on another product's figures.
  ASSERT_EQ(fan.id(), "p1");
  EXPECT_EQ(productRateAmounts(fan, board.look().costFacts.value(QStringLiteral("p1")), true, false).buyPaisa, 25000)
      << "the last cost stands for the buying rate";
  EXPECT_FALSE(board.look().costFacts.contains(QStringLiteral("p2"))) << "no pool: the product's own buying rate";

  // With the buying rate switched off nothing is read.
  shop.container->read(userPrefsProvider).set(productsShowBuyKey(QStringLiteral("biz")), QStringLiteral("0"));
  Shop::settle();
  board.renderNow();
  EXPECT_FALSE(board.look().showBuy);
  // The facts must be emptied and not just left unused, so that figures read earlier do not stay
  // behind in the look.
  EXPECT_TRUE(board.look().costFacts.isEmpty());
}

TEST(ProductsBoard, WithoutAnyProductRightTheBoardIsLocked) {
  Shop shop;
  shop.stock();
  // The mode is switched before the board is built and no rights are given with it, so the board
  // has to come up locked from its first load, although the shop is full of products.
  shop.container->read(appModeProvider).set(QStringLiteral("employee"));
  ProductsScreen board(*shop.container, {});
  board.resize(390, 844);
  board.show();
  Shop::settle();
  board.renderNow();
  EXPECT_FALSE(board.hasAccess());
  auto* message = board.findChild<QLabel*>(QStringLiteral("productsMessage"));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text(), "You do not have access to products");
  auto* lock = board.findChild<QLabel*>(QStringLiteral("productsLockIcon"));
  ASSERT_TRUE(lock);
  // A label without a picture can still count as visible, so the pixmap is checked as well.
  EXPECT_TRUE(lock->isVisible() && !lock->pixmap().isNull()) << "a lock stands over the message";
  EXPECT_TRUE(names(board).isEmpty());
  EXPECT_FALSE(board.findChild<QPushButton*>(QStringLiteral("productAddFab"))->isVisible());
  EXPECT_FALSE(test::savePng(&board, QStringLiteral("products_board_locked_390")).isEmpty());
}

TEST(ProductsBoard, RightsChangedWhileOpenShowAtOnce) {
  // A right given while the board is open opens it, and the buying rate follows its own
  // right, without the board being opened again.
  Shop shop;
  shop.stock();
  // The member does hold a right, only none that concerns products. Being a member with some
  // rights must not be enough to open the board.
  shop.asMember(QStringLiteral(R"({"view_customers":"true"})"));
  ProductsScreen board(*shop.container, {});
  board.resize(390, 844);
  board.show();
  Shop::settle();
  board.renderNow();
  ASSERT_FALSE(board.hasAccess());
  EXPECT_TRUE(names(board).isEmpty());
  shop.asMember(QStringLiteral(R"({"view_products":"true"})"));
  // The board is drawn again inside the poll because the new rights reach it through events, and
  // the list can be read only after the products have loaded too.
  ASSERT_TRUE(test::waitFor([&] {
    board.renderNow();
    return !names(board).isEmpty();
  })) << "the products come in once the right is there";
  auto* lock = board.findChild<QLabel*>(QStringLiteral("productsLockIcon"));
  EXPECT_FALSE(lock && lock->isVisible());
  // Seeing products does not bring the buying rate with it; that comes only with the next change,
  // which adds its own right.
  EXPECT_FALSE(board.look().showBuy);
  shop.asMember(QStringLiteral(R"({"view_products":"true","view_buy_rate":"true"})"));
  EXPECT_TRUE(test::waitFor([&] {
    board.renderNow();
    return board.look().showBuy;
  }));
  shop.asMember(QStringLiteral(R"({"view_customers":"true"})"));
  EXPECT_TRUE(test::waitFor([&] {
    board.renderNow();
    return !board.hasAccess() && board.findChild<QLabel*>(QStringLiteral("productsLockIcon"))->isVisible();
  })) << "taken again: the board locks";
}

// The typed text reaches the filter trimmed, after the pause or at once when the
// filter page opens.
TEST(ProductsBoard, TypedTextAppliesTrimmedAndBeforeTheFilterPage) {
  Shop shop;
  shop.stock();
  ProductsScreen board(*shop.container, {});
  board.resize(390, 844);
  board.show();
  Shop::settle();
  board.toggleSearch();
  // The spaces around the word are typed on purpose, to tell the text in the box from the text in
  // the filter.
  QTest::keyClicks(board.searchField(), QStringLiteral("  fan "));
  EXPECT_EQ(board.filter().query, "") << "nothing before the pause";
  // There is no settle between this call and the next check, so opening the page must apply the
  // waiting text at once. Otherwise the page would start from a filter that lacks what the user
  // has just typed.
  board.openFilters();
  EXPECT_EQ(board.filter().query, "fan");
  EXPECT_EQ(board.searchField()->text(), "  fan ") << "the box keeps what was typed";
  Shop::settle();
  EXPECT_EQ(names(board), (QStringList{"Ceiling fan", "Table fan"}));
  // Text of nothing but spaces trims to an empty query, so it clears the search and does not look
  // for spaces.
  board.searchNow(QStringLiteral("   "));
  EXPECT_EQ(board.filter().query, "");
}

// The filter page offers the folder and root facets at the root only, and the supplier
// facet only there while suppliers may be seen.
TEST(ProductsBoard, TheFilterPageOffersFacetsByPlace) {
  Shop shop;
  shop.stock();
  bool suppliersShown = true;
  // The hooks belong to the container and capture a local flag by reference, which is how one hook
  // can answer differently later on. They are emptied at the end of the test, since the flag is
  // gone before the shop is.
  ProductHooks& hooks = shop.container->read(productHooksProvider);
  hooks.suppliersShown = [&] { return suppliersShown; };
  // The supplier hook answers at once with no choice. The test only asks which tiles are offered
  // and does not tap the supplier one.
  hooks.pickSupplier = [](QWidget*) -> QCoro::Task<std::optional<std::pair<QString, QString>>> { co_return std::nullopt; };
  // Each call opens the filter page over a fresh stack and board and returns the tile keys joined
  // by commas. If no page opens it returns "no page", so the comparison fails with readable text
  // instead of a crash on a null pointer.
  const auto pageTiles = [&](std::optional<QString> folder) {
    NavStack stack;
    stack.resize(390, 844);
    auto* board = new ProductsScreen(*shop.container, {folder, !folder});
    stack.pushPage(board, QStringLiteral("ProductsScreen"));
    stack.show();
    Shop::settle();
    board->openFilters();
    Shop::settle();
    auto* page = stack.window()->findChild<ProductFilterPage*>();
    const QString keys = page ? page->tileKeys().join(u',') : QStringLiteral("no page");
    if (page) NavStack::of(page)->pop();
    Shop::settle();
    // Qt holds back deferred deletions until control returns to the right event loop, so they are
    // sent here explicitly. Without this a page that was already popped could still be found by
    // the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(stack.window()->findChild<ProductFilterPage*>()) << "the page closed";
    return keys;
  };
  EXPECT_EQ(pageTiles(std::nullopt), "stock,folder,goods,supplier,insight,rate,showcase,sort");
  suppliersShown = false;
  EXPECT_EQ(pageTiles(std::nullopt), "stock,folder,goods,insight,rate,showcase,sort");
  suppliersShown = true;
  // Inside a folder only the stock and sort tiles remain. The supplier tile stays away although
  // suppliers may be seen again, so the place decides before the hook does.
  EXPECT_EQ(pageTiles(QStringLiteral("fk")), "stock,sort");
  hooks.suppliersShown = {};
  hooks.pickSupplier = {};
}

// A ready-made folder is made only under a signed-in user, named in the language in use.
TEST(ProductsBoard, AReadyFolderNeedsASignedInUser) {
  Shop shop;
  shop.product(QStringLiteral("p1"), QStringLiteral("Ceiling fan"), 5, 450000);
  // The current language is a process-wide pointer to a notifier owned by this shop's container.
  // The guard below is declared after the shop and so runs before it is destroyed: it sets English
  // again and then lets go of the pointer.
  setCurrentLanguage(&shop.container->read(languageProvider));
  const auto guard = qScopeGuard([&] {
    shop.container->read(languageProvider).setValue(AppLanguage::en);
    setCurrentLanguage(nullptr);
  });
  shop.container->read(languageProvider).setValue(AppLanguage::ur);
  // The folders are read from the database and not from the board, so a folder that was written
  // but not yet drawn would still be caught.
  const auto folders = [&] {
    QStringList out;
    auto st = shop.db->connection().prepare(QStringLiteral("SELECT name, icon FROM product_folders WHERE business_id = 'biz'"));
    while (st->step()) out << st->text(0) + u'/' + st->text(1);
    return out;
  };
  ProductsScreen board(*shop.container, {});
  board.resize(390, 844);
  board.show();
  Shop::settle();
  board.renderNow();
  auto* section = board.findChild<ProductFolderSection*>();
  ASSERT_TRUE(section);
  // The signed-in user is also kept outside the shop, so it is forgotten explicitly and the test
  // does not depend on what ran before it. The same tap is made twice, and only the user id
  // differs between them.
  forgetLastKnownUserId();
  section->tap(QStringLiteral("folderSuggest_folderSuggestKiryana"));
  Shop::settle();
  EXPECT_TRUE(folders().isEmpty()) << "nobody signed in: nothing is made";
  setLastKnownUserId(QStringLiteral("owner-1"));
  section->tap(QStringLiteral("folderSuggest_folderSuggestKiryana"));
  Shop::settle();
  EXPECT_EQ(folders(), QStringList{QStringLiteral("Kiryana/local_grocery_store")});
  QStringList snacks;
  // The message may sit in any window, so all the application's widgets are searched. Comparing
  // the whole list means exactly one snack bar is there, in the chosen language.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* bar = qobject_cast<SnackBar*>(w)) snacks << bar->message();
  EXPECT_EQ(snacks, QStringList{QStringLiteral("Kiryana shaamil ho gaya")});
}

// The colours along one line of a picture.
QSet<QRgb> coloursAlong(const QImage& image, int y) {
  // Each colour counts once, so an evenly filled line gives a single entry however wide it is. The
  // line must lie inside the picture.
  QSet<QRgb> out;
  for (int x = 0; x < image.width(); ++x) out.insert(image.pixel(x, y));
  return out;
}

TEST(ProductsBoard, TheListPaintsNewRowsBeforeItsNextLayoutTurn) {
  Shop shop;
  shop.stock();
  shop.container->read(userPrefsProvider).set(productsViewKey(QStringLiteral("biz")), QStringLiteral("list"));
  for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
    ProductsScreen board(*shop.container, {std::nullopt, true});
    board.resize(size);
    board.show();
    Shop::settle();
    board.renderNow();
    ASSERT_FALSE(board.look().grid);
    // Rows that arrive and are painted before the view's own delayed layout runs (a
    // paint queued ahead of it, a picture taken at once) still show: only posted
    // events turn here, never the view's timers.
    const int before = board.deliveries();
    // The counter is read before the search starts, so a delivery that comes quickly is not
    // missed. The loop ends on the first new delivery or after ten seconds, and the short sleep
    // leaves time for the rows to be read elsewhere.
    board.searchNow(QStringLiteral("fan"));
    QElapsedTimer waited;
    waited.start();
    while (board.deliveries() == before && waited.elapsed() < 10000) {
      QCoreApplication::sendPostedEvents();
      QThread::msleep(1);
    }
    ASSERT_EQ(names(board), (QStringList{"Ceiling fan", "Table fan"}));
    // Grabbing the viewport paints it on the spot, without waiting for a paint event, which is the
    // early paint the test is after.
    const QImage shot = board.list()->viewport()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Through the middle of the first card: its border, photo box and texts.
    EXPECT_GT(coloursAlong(shot, 47).size(), 4) << "the first row is painted at width " << size.width();
  }
}

TEST(ProductsBoard, TheLastRowScrollsClearOfTheFloatingButtons) {
  Shop shop;
  // Thirty products are more than either view fits into a height of 844, so the board has
  // something to scroll.
  for (int i = 0; i < 30; ++i) shop.product(QStringLiteral("x%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), 1, 100);
  auto& prefs = shop.container->read(userPrefsProvider);
  for (const bool grid : {false, true}) {
    SCOPED_TRACE(grid ? "grid" : "list");
    prefs.set(productsViewKey(QStringLiteral("biz")), grid ? QStringLiteral("grid") : QStringLiteral("list"));
    ProductsScreen board(*shop.container, {std::nullopt, true});
    board.resize(390, 844);
    board.show();
    Shop::settle();
    board.renderNow();
    ASSERT_EQ(board.model()->rowCount(), 30);
    QListView* list = board.list();
    QScrollBar* bar = board.boardScroll()->verticalScrollBar();
    // The range becomes known only once the rows are laid out. Setting the bar to its maximum
    // before that would leave it at zero and measure an unscrolled board.
    ASSERT_TRUE(test::waitFor([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    // The products' own model can be used for the index because this shop shows no ad slots or
    // folders, so entry 29 is the last of the 30 products. Mapping through the list's viewport
    // brings the scrolled distance into the result.
    const QRect last = list->visualRect(board.model()->index(29, 0));
    const int lastBottom = list->viewport()->mapTo(&board, last.bottomLeft()).y();
    const auto* fab = board.findChild<QPushButton*>(QStringLiteral("productAddFab"));
    ASSERT_TRUE(fab->isVisible());
    EXPECT_LT(lastBottom, fab->geometry().top()) << "the last product can be scrolled above the Product button";
  }
}

// The folders, the heading and the rows scroll as one: a wheel turned over the rows moves
// the whole board, the folders above go out of sight with the first rows, and with the
// products first the folders come into sight after the last row. In the list, the grid
// and the table alike.
TEST(ProductsBoard, TheFoldersScrollAwayWithTheRows) {
  Shop shop;
  // Twelve folders and forty products make both parts tall enough that scrolling to one end takes
  // the other out of view.
  for (int i = 0; i < 12; ++i) shop.folder(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Shelf %1").arg(i));
  for (int i = 0; i < 40; ++i)
    shop.product(QStringLiteral("x%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), 1, 100);
  auto& prefs = shop.container->read(userPrefsProvider);
  struct Case {
    const char* view;
    const char* order;
    QSize size;
  };
  const Case cases[] = {
      {"list", "folders", {390, 844}}, {"grid", "folders", {390, 844}}, {"list", "folders", {1280, 800}},
      {"list", "products", {390, 844}}, {"grid", "products", {390, 844}}, {"list", "products", {1280, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.view) + " " + c.order + " " + std::to_string(c.size.width()));
    prefs.set(productsViewKey(QStringLiteral("biz")), QString::fromLatin1(c.view));
    prefs.set(productsOrderKey(QStringLiteral("biz")), QString::fromLatin1(c.order));
    ProductsScreen board(*shop.container, {std::nullopt, true});
    board.resize(c.size);
    board.show();
    Shop::settle();
    board.renderNow();
    ASSERT_EQ(board.model()->rowCount(), 40);
    ASSERT_EQ(board.foldersShown().size(), 12);
    QScrollArea* scroll = board.boardScroll();
    QScrollBar* bar = scroll->verticalScrollBar();
    auto* section = board.findChild<QWidget*>(QStringLiteral("productsFolders"));
    ASSERT_TRUE(section && section->isVisible());
    QListView* list = board.list();
    // The list is given its full height inside the board's scroll area and has no range of its
    // own. If it had one, the wheel would move the rows and leave the folders standing.
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "the rows never scroll by themselves";
    ASSERT_TRUE(test::waitFor([&] { return bar->maximum() > 0; }));
    const auto top = [&](QWidget* w) { return w->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
    const QRect view = scroll->viewport()->rect();
    // The rectangle is taken once and can be reused, since the rows do not move within the list;
    // rowTop maps it anew each time, and so it shows how far the board has moved.
    const QRect firstRow = list->visualRect(board.model()->index(0, 0));
    const auto rowTop = [&] { return list->viewport()->mapTo(scroll->viewport(), firstRow.topLeft()).y(); };
    const int sectionBefore = top(section), rowBefore = rowTop();
    // A wheel turned over the rows scrolls the board, folders and rows together.
    const QPoint over = list->viewport()->mapFrom(scroll->viewport(), view.center());
    // An angle of -240 is two notches of 120 towards the user. The event is sent straight to the
    // list's viewport, so it reaches the board only if the list passes it on.
    QWheelEvent wheel(over, list->viewport()->mapToGlobal(over), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list->viewport(), &wheel);
    ASSERT_GT(bar->value(), 0) << "the wheel over the rows moves the board";
    // The bar started at zero, so its value is the whole distance scrolled, and a part that moves
    // up by n pixels has a top smaller by n.
    EXPECT_EQ(sectionBefore - top(section), bar->value());
    EXPECT_EQ(rowBefore - rowTop(), bar->value()) << "the folders and the rows move by the same amount";
    const bool below = std::string(c.order) == "products";
    if (!below) {
      bar->setValue(bar->maximum());
      EXPECT_LT(top(section) + section->height(), 0) << "scrolled down, the folders are out of sight";
    } else {
      // The position from before the wheel is used here, since the folders have already moved up
      // by now.
      EXPECT_GT(sectionBefore, view.bottom()) << "with the products first the folders wait under the rows";
      bar->setValue(bar->maximum());
      EXPECT_LE(top(section) + section->height(), view.height()) << "the folders come into sight after the last row";
    }
  }
}

TEST(ProductsBoard, Pictures) {
  Shop shop;
  shop.stock();
  // Odd numbers get Urdu names and even ones Latin, so both writing directions share a picture.
  // Each fourth product has no stock. Each third has a threshold of 40, above the highest possible
  // stock of 13 * 3 = 39, so those are drawn as low.
  for (int i = 0; i < 14; ++i)
    shop.product(QStringLiteral("x%1").arg(i), i % 2 ? QStringLiteral("چائے کی پتی %1").arg(i) : QStringLiteral("Basmati rice %1 kg").arg(i),
                 i % 4 == 0 ? 0 : i * 3, 12000 * (i + 1), {}, i % 3 == 0 ? std::optional<double>(40) : std::nullopt);
  setCurrentLanguage(&shop.container->read(languageProvider));
  auto& prefs = shop.container->read(userPrefsProvider);
  // Two views, two themes, three languages and two sizes give 24 pictures, and the name carries
  // all four choices so that none overwrites another.
  for (const bool grid : {true, false}) {
    prefs.set(productsViewKey(QStringLiteral("biz")), grid ? QStringLiteral("grid") : QStringLiteral("list"));
    for (const bool dark : {false, true}) {
      ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        shop.container->read(languageProvider).setValue(lang);
        for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
          ProductsScreen board(*shop.container, {std::nullopt, true});
          board.resize(size);
          board.show();
          Shop::settle();
          // The list rounds are pictured with the search box open and a query set, the grid rounds
          // without, so both states of the top bar are covered.
          if (!grid) {
            board.toggleSearch();
            board.searchNow(QStringLiteral("a"));
          }
          Shop::settle();
          board.renderNow();
          const QString name = QStringLiteral("products_board_%1_%2_%3_%4")
                                   .arg(grid ? u"grid" : u"list")
                                   .arg(size.width())
                                   .arg(dark ? u"dark" : u"light")
                                   .arg(appLanguageName(lang));
          EXPECT_FALSE(test::savePng(&board, name).isEmpty());
        }
      }
    }
  }
  // Language and theme are process-wide and are put back for the tests that follow; the notifier
  // must be released before the shop that owns it goes. The loops use only EXPECT, which does not
  // return early, so these lines are reached even when a picture fails.
  shop.container->read(languageProvider).setValue(AppLanguage::en);
  setCurrentLanguage(nullptr);
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
