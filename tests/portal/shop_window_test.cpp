// The customer's shop window and product sheet: categories, search, offers per product,
// stock words, readable extra details and phones; the window's sections by what the
// shop has, the offer cards, the hidden showcase, refresh; the sheet's price, tags,
// types, contact and report; and how both look.
#include "portal/payform_fixture.h"

#include <QApplication>
#include <QListView>
#include <QWheelEvent>
#include <QVBoxLayout>

#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/common/kit/turning_spinner.h"
#include "core/theme/qirvane_theme.h"
#include "features/portal/customer_mode.h"
#include "features/portal/product_sheet.h"
#include "features/portal/shop_logic.h"
#include "features/portal/shop_screen.h"
#include "core/format/money_format.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Checks the customer's shop window from the plain rules up to the screens. The rule tests build
// rows in memory and call the functions for categories, search, offers, stock, extras and phones.
// The screen tests write products and offers as SQL, announce the changed tables and open the
// window or the product sheet on that data, then read back what it shows. Later changes to the
// tables check that an open window follows them. The last test drives the photo pager with mouse
// and wheel events in both reading directions.
db::Product shopProduct(const QString& id, const QString& name, std::optional<QString> category = std::nullopt) {
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(0);
  return db::Product(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, u"biz"_s, name, 100, u"piece"_s,
                     std::nullopt, std::nullopt, category, true, std::nullopt, 0, u"[]"_s, u"[]"_s, std::nullopt, false,
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt);
}

// The id is used as the title as well, so a test can recognise an offer by either. The offer is
// active and has no end.
db::Offer shopOffer(const QString& id, std::optional<QString> product) {
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(0);
  return db::Offer(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, u"biz"_s, product, id, std::nullopt,
                   std::nullopt, std::nullopt, true);
}

// Keeps the order of the rows, so comparing the result checks the order as well as the content.
QStringList ids(const QList<db::Product>& rows) {
  QStringList out;
  for (const auto& r : rows) out << r.id();
  return out;
}

TEST(ShopRules, CategoriesSearchAndOffers) {
  // Between them the rows hold a category with a leading space, the same one without it, one in
  // small letters, one of spaces and none at all. The last two must give no chip.
  const QList<db::Product> products{shopProduct(u"a"_s, u"Basmati Rice"_s, u" Grocery"_s),
                                    shopProduct(u"b"_s, u"Sugar"_s, u"Grocery"_s),
                                    shopProduct(u"c"_s, u"Soap"_s, u"grocery"_s),
                                    shopProduct(u"d"_s, u"Fan"_s, u"  "_s), shopProduct(u"e"_s, u"Bulb"_s)};
  // Leading spaces make no second chip; letter case does, capitals first.
  EXPECT_EQ(shopCategories(products), (QStringList{u"Grocery"_s, u"grocery"_s}));
  struct Case {
    std::optional<QString> category;
    QString search;
    QStringList want;
  };
  // Category and search must both match. The search is trimmed and ignores case, so "  RICE "
  // finds Basmati Rice, while the category keeps its case: "grocery" with "s" gives Soap and
  // leaves out Sugar, which has an s too but is under "Grocery". No category and an empty search
  // let all five through.
  for (const Case& c : {Case{std::nullopt, u"  RICE "_s, {u"a"_s}}, Case{u"Grocery"_s, u""_s, {u"a"_s, u"b"_s}},
                        Case{u"grocery"_s, u"s"_s, {u"c"_s}}, Case{std::nullopt, u""_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
                        Case{u"Grocery"_s, u"soap"_s, {}}})
    EXPECT_EQ(ids(shopVisibleProducts(products, c.category, c.search)), c.want) << c.search.toStdString();
  // Offers newest first: the first one seen for a product wins; one without a product is left out.
  const auto map = shopOfferByProduct({shopOffer(u"new"_s, u"a"_s), shopOffer(u"old"_s, u"a"_s), shopOffer(u"free"_s, std::nullopt)});
  // Three offers make one entry: "old" comes second for the same product and "free" names none.
  EXPECT_EQ(map.size(), 1);
  ASSERT_TRUE(map.contains(u"a"_s));
  EXPECT_EQ(map.constFind(u"a"_s)->id(), u"new"_s);
}

TEST(ShopRules, StockExtrasAndPhones) {
  struct StockCase {
    double stock;
    std::optional<double> threshold;
    ShopStockTag tag;
  };
  // A stock of zero or less has no tag, whatever the threshold. A stock equal to the threshold
  // already counts as few, so 5 of 5 is fewLeft and 6 is inStock. Without a threshold nothing is
  // ever few.
  for (const StockCase& c : {StockCase{0, 5, ShopStockTag::none}, StockCase{-2, std::nullopt, ShopStockTag::none},
                             StockCase{3, 5, ShopStockTag::fewLeft}, StockCase{5, 5, ShopStockTag::fewLeft},
                             StockCase{3, std::nullopt, ShopStockTag::inStock}, StockCase{6, 5, ShopStockTag::inStock}})
    EXPECT_EQ(shopStockTag(c.stock, c.threshold), c.tag) << c.stock;
  using Rows = QList<std::pair<QString, QString>>;
  struct ExtraCase {
    std::optional<QString> json;
    Rows rows;
  };
  // An entry of type photo is dropped, and so is one without a value. The label wins over the
  // name, which is used when there is no label; both texts are trimmed, and the number 12 becomes
  // "12". Array elements that are not objects are passed over. An object in place of the array,
  // broken JSON and no JSON at all give no rows.
  for (const ExtraCase& c :
       {ExtraCase{u"[{\"type\":\"photo\",\"label\":\"Pic\",\"value\":\"k\"},{\"label\":\"Colour\"},{\"name\":\"Warranty\",\"value\":12}]"_s,
                  Rows{{u"Warranty"_s, u"12"_s}}},
        ExtraCase{u"[{\"label\":\" Size \",\"value\":\" L \",\"name\":\"x\"}, 5, \"text\"]"_s, Rows{{u"Size"_s, u"L"_s}}},
        ExtraCase{u"{\"label\":\"a\",\"value\":\"b\"}"_s, Rows{}}, ExtraCase{u"not json"_s, Rows{}},
        ExtraCase{std::nullopt, Rows{}}})
    EXPECT_EQ(customerVisibleExtras(c.json), c.rows) << c.json.value_or(u"-"_s).toStdString();
  // The number keeps the space it was written with. value(0) gives an empty string on an empty
  // list, so a parser that found nothing fails the comparison and does not crash the test.
  EXPECT_EQ(shopPhones(u"[\"0300 1112223\",\"0421234567\"]"_s).value(0), u"0300 1112223"_s);
  EXPECT_TRUE(shopPhones(u"{\"a\":1}"_s).isEmpty());
  EXPECT_TRUE(shopPhones(std::nullopt).isEmpty());
}

class ShopWindowTest : public test::PayformFixture {
 protected:
  // The stock is fixed at 3 with a threshold of 5, so each product made here counts as "few left".
  // The default price of 25000 paisa is 250 rupees. An empty category or photo is stored as NULL,
  // not as an empty text.
  void product(const QString& id, const QString& name, const QString& category = QString(), const QString& images = u"[]"_s,
               const QString& photo = QString(), bool visible = true, qint64 price = 25000) {
    // Each arg() call fills the lowest markers still open, so the order of the calls is the order
    // of the columns: id and name, price, category, visibility, then images and photo. The values
    // go into the SQL as they are and must not contain a single quote.
    run(u"INSERT INTO products (id, business_id, name, price_paisa, category, is_visible_in_showcase, images_json, photo_url, "
        "stock_cached, low_stock_threshold, unit, created_at, updated_at) VALUES ('%1', 'biz', '%2', %3, %4, %5, '%6', %7, "
        "3, 5, 'kg', 0, 0)"_s.arg(id, name)
            .arg(price)
            .arg(category.isEmpty() ? u"NULL"_s : u"'%1'"_s.arg(category))
            .arg(visible ? 1 : 0)
            .arg(images, photo.isEmpty() ? u"NULL"_s : u"'%1'"_s.arg(photo)));
    db->announce({u"products"_s});
  }
  void offer(const QString& id, const QString& title, const QString& productId, const QString& discount, qint64 createdAt,
             std::optional<qint64> endsAt = std::nullopt) {
    // The five texts go in with one arg() call, which does not search the inserted values for
    // markers, so a discount such as "20%" stays whole. The last call then fills both places of
    // %6, creation and update time.
    run(u"INSERT INTO offers (id, business_id, product_id, title, discount, is_active, ends_at, created_at, updated_at) "
        "VALUES ('%1', 'biz', %2, '%3', %4, 1, %5, %6, %6)"_s.arg(id, productId.isEmpty() ? u"NULL"_s : u"'%1'"_s.arg(productId), title,
                                                                  discount.isEmpty() ? u"NULL"_s : u"'%1'"_s.arg(discount),
                                                                  endsAt ? QString::number(*endsAt) : u"NULL"_s)
            .arg(createdAt));
    db->announce({u"offers"_s});
  }
  // Returns a window that has loaded and rendered, so tests can read its sections without a wait
  // of their own.
  std::unique_ptr<CustomerShopScreen> open(QSize size = {390, 844}) {
    auto s = std::make_unique<CustomerShopScreen>(*container);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }));
    settle();
    s->renderNow();
    return s;
  }
  // Taken from the fixture's clock and not the system's, in seconds as ends_at expects.
  qint64 nowSecs() { return clock_.now().toSecsSinceEpoch(); }
};

TEST_F(ShopWindowTest, WithoutAShopOnlyTheRingTurnsInTheBrandInk) {
  container->read(activeCustomerBusinessIdProvider).clear();
  // Built by hand because open() expects the window to report that it has loaded, and here there
  // is no shop to load.
  CustomerShopScreen shop(*container);
  shop.resize(390, 844);
  shop.show();
  settle();
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The theme changes while the window is open, so the ring must take the new ink and not keep
    // the one it was built with. Light comes last and is the theme the loop leaves set.
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    settle();
    shop.renderNow();
    auto* ring = static_cast<TurningRing*>(shop.findChild<QWidget*>(u"shopLoading"_s));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->color(), sky().primary);
  }
}

TEST_F(ShopWindowTest, SectionsFollowWhatTheShopHas) {
  {
    // Nothing at all: only the empty text.
    auto shop = open();
    EXPECT_EQ(shop->emptyText(), u"Nothing in the showcase yet"_s);
    EXPECT_FALSE(shop->showsSearch());
    EXPECT_EQ(shop->titleText(), u"Noor Traders"_s);
  }
  // Offers but no products: search, carousel and the empty text; an offer of a hidden product does nothing.
  product(u"hid"_s, u"Hidden kettle"_s, QString(), u"[]"_s, QString(), false);
  offer(u"o1"_s, u"Eid sale"_s, u"hid"_s, u"20%"_s, 10);
  {
    // The block ends the life of this window before the tables change again; the next one starts
    // fresh.
    auto shop = open();
    EXPECT_TRUE(shop->showsSearch());
    EXPECT_TRUE(shop->showsOffers());
    EXPECT_FALSE(shop->showsChips());
    EXPECT_EQ(shop->emptyText(), u"Nothing in the showcase yet"_s);
    EXPECT_FALSE(shop->openOffer(u"o1"_s));
  }
  // One product without a category, no running offer: search and a one-card grid.
  run(u"DELETE FROM offers"_s);
  db->announce({u"offers"_s});
  product(u"fan"_s, u"Ceiling Fan"_s, QString(), u"[]"_s, u"biz/fan.jpg"_s);
  auto shop = open();
  EXPECT_TRUE(shop->showsSearch());
  EXPECT_FALSE(shop->showsOffers());
  EXPECT_FALSE(shop->showsChips());
  // The hidden kettle is still in the table, so a single card shows that it was filtered out.
  ASSERT_EQ(shop->cards().size(), 1);
  EXPECT_EQ(shop->cards()[0].keys, QStringList{u"biz/fan.jpg"_s});  // "[]" falls back to the photo
  EXPECT_TRUE(shop->grid()->isVisibleTo(shop.get()));
  // The shop hides its products from this customer while the window is open.
  hide(u"show_products"_s);
  ASSERT_TRUE(test::waitFor([&] { shop->renderNow(); return shop->hidden(); }));
  EXPECT_EQ(shop->emptyText(), u"Nothing in the showcase yet"_s);
  EXPECT_FALSE(shop->grid()->isVisibleTo(shop.get()));
}

TEST_F(ShopWindowTest, CategoriesOffersAndTheSheetTheyOpen) {
  product(u"a"_s, u"Basmati rice"_s, u"Grocery"_s, u"[\"k1\",\"k2\",\"k3\"]"_s);
  product(u"b"_s, u"Lux soap"_s, u"Bath"_s);
  offer(u"old"_s, u"Winter"_s, u"a"_s, u"5%"_s, 10);
  offer(u"new"_s, u"Eid"_s, u"a"_s, u"20%"_s, 20);
  // The newest of the three, but it ended an hour ago. If the end were ignored, the soap's card
  // would carry it and the list would hold three offers.
  offer(u"gone"_s, u"Last week"_s, u"b"_s, u"50%"_s, 30, nowSecs() - 3600);
  auto shop = open();
  std::vector<std::pair<QString, QString>> opened;
  // Records what would be opened as a pair of ids; an empty second id stands for a card without an
  // offer.
  shop->onOpen = [&](const db::Product& p, const std::optional<db::Offer>& o) {
    opened.push_back({p.id(), o ? o->id() : QString()});
  };
  // The expired offer is left out; the card carries the newer offer.
  EXPECT_EQ(shop->offers().size(), 2);
  EXPECT_EQ(shop->categories(), (QStringList{u"Bath"_s, u"Grocery"_s}));
  ASSERT_EQ(shop->cards().size(), 2);
  EXPECT_EQ(shop->cards()[0].product.id(), u"a"_s);
  EXPECT_EQ(shop->cards()[0].keys.size(), 3);
  ASSERT_TRUE(shop->cards()[0].offer);
  EXPECT_EQ(shop->cards()[0].offer->id(), u"new"_s);
  EXPECT_FALSE(shop->cards()[1].offer);
  // Each offer card opens the sheet with its own offer; a card opens with the newest.
  EXPECT_TRUE(shop->openOffer(u"old"_s));
  // The first card is the rice. Its offer is "new", created at 20 against 10 for "old", though the
  // older one can still be opened from its own offer card.
  EXPECT_TRUE(shop->openCard(0));
  EXPECT_EQ(opened, (std::vector<std::pair<QString, QString>>{{u"a"_s, u"old"_s}, {u"a"_s, u"new"_s}}));
  // A category, then the shop renames the last product that had it: back to all.
  shop->chooseCategory(u"Bath"_s);
  ASSERT_EQ(shop->cards().size(), 1);
  EXPECT_EQ(shop->cards()[0].product.id(), u"b"_s);
  run(u"UPDATE products SET category = 'Toiletries' WHERE id = 'b'"_s);
  db->announce({u"products"_s});
  // Waits for the new category to arrive. The choice of "Bath" must be dropped in the same step,
  // since the next two lines check it without waiting: no category chosen, both products back.
  ASSERT_TRUE(test::waitFor([&] { return shop->categories().contains(u"Toiletries"_s); }));
  EXPECT_FALSE(shop->category());
  EXPECT_EQ(shop->cards().size(), 2);
  // Search by name, any case.
  shop->searchField()->setText(u" RICE "_s);
  ASSERT_EQ(shop->cards().size(), 1);
  shop->searchField()->setText(u"nothing like it"_s);
  // The cards follow the search text at once, but the empty text is read after a render.
  shop->renderNow();
  EXPECT_EQ(shop->emptyText(), u"Nothing in the showcase yet"_s);
  // The search field has to stay when nothing matches, or the customer could not change the text
  // again.
  EXPECT_TRUE(shop->showsSearch());
}

TEST_F(ShopWindowTest, RefreshWithoutSyncSaysItFailed) {
  product(u"a"_s, u"Rice"_s);
  QWidget window;
  window.resize(390, 844);
  // The page gets a parent window here, because the message is looked up through that window's
  // snack bar host.
  auto* shop = new CustomerShopScreen(*container, &window);
  shop->resize(390, 844);
  window.show();
  ASSERT_TRUE(test::waitFor([&] { return shop->loaded(); }));
  shop->refresh();
  ASSERT_TRUE(test::waitFor([&] { return SnackBarHost::of(&window)->current(); }));
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"Sync failed. Will retry."_s);
}

TEST_F(ShopWindowTest, SheetShowsPriceTagsTypesAndReports) {
  product(u"a"_s, u"Basmati rice"_s, u"Grocery"_s, u"[\"k1\",\"k2\"]"_s);
  // Sets up two edge cases at once: a photo entry among the extras, which must not become a detail
  // row, and a unit made of spaces.
  run(u"UPDATE products SET extra_json = '[{\"label\":\"Origin\",\"value\":\"Punjab\"},{\"type\":\"photo\",\"label\":\"x\",\"value\":\"y\"}]', "
      "unit = '   ' WHERE id = 'a'"_s);
  // The second type has no price of its own; position puts it after the first.
  run(u"INSERT INTO product_variants (id, business_id, product_id, name, price_paisa, position, created_at, updated_at) VALUES "
      "('v1', 'biz', 'a', '5 kg', 120000, 0, 0, 0), ('v2', 'biz', 'a', '1 kg', NULL, 1, 0, 0)"_s);
  run(u"UPDATE businesses SET phones_json = '[\"03001112223\",\"0421234567\"]' WHERE id = 'biz'"_s);
  db->announce({u"product_variants"_s, u"products"_s, u"businesses"_s});
  // The sheet is given this copy of the row, so it has to be read after the updates above.
  const db::Product row = *query::queryOne<db::ProductsTable>(db->connection(), u"SELECT * FROM products WHERE id = 'a'"_s);
  CustomerProductSheet sheet(*container, row, shopOffer(u"Eid"_s, u"a"_s), u"biz"_s, u"PKR"_s);
  sheet.resize(390, 700);
  sheet.show();
  // The types are not part of the product row and arrive after the sheet is shown, hence the wait.
  ASSERT_TRUE(test::waitFor([&] { return sheet.typeTexts().size() == 2; }));
  EXPECT_EQ(sheet.priceText(), formatPaisa(25000, u"PKR"_s));  // a unit of spaces shows the price alone
  // The helper's stock of 3 is within the threshold of 5, which gives the second tag.
  EXPECT_EQ(sheet.tagTexts(), (QStringList{u"Grocery"_s, u"Few left"_s}));
  EXPECT_EQ(sheet.typeTexts()[1], u"1 kg "_s + formatPaisa(25000, u"PKR"_s));  // no own price: the product's
  EXPECT_EQ(sheet.detailRows(), (QList<std::pair<QString, QString>>{{u"Origin"_s, u"Punjab"_s}}));
  ASSERT_TRUE(sheet.pager());
  EXPECT_TRUE(sheet.pager()->showsDots());
  EXPECT_TRUE(sheet.showsOffer());
  // Two numbers are stored and the first one is used.
  EXPECT_EQ(sheet.contactPhone(), u"03001112223"_s);
  // Reports: nothing for an empty or blank reason, one open report otherwise.
  EXPECT_FALSE(sheet.sendReport(QString()));
  EXPECT_FALSE(sheet.sendReport(u"   "_s));
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM product_reports"_s), 0);
  EXPECT_TRUE(sheet.sendReport(u"  Wrong price  "_s));
  // The reason is stored without its outer spaces, under the signed-in user and with status open.
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM product_reports WHERE reason = 'Wrong price' AND status = 'open' AND reporter_user_id = 'cu'"_s), 1);
  // Taken out of the window meanwhile: refused and said, nothing written.
  run(u"UPDATE products SET is_visible_in_showcase = 0 WHERE id = 'a'"_s);
  // The sheet was opened with a row that was still visible, so the refusal depends on looking at
  // the product again when the report is sent.
  EXPECT_FALSE(sheet.sendReport(u"Still wrong"_s));
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM product_reports"_s), 1);
  run(u"UPDATE products SET is_visible_in_showcase = 1 WHERE id = 'a'"_s);
  // A report that cannot be stored says so.
  run(u"CREATE TEMP TRIGGER refuse_report BEFORE INSERT ON product_reports BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
  // The trigger aborts the insert inside the database, so the failure comes from the write itself
  // after the reason has passed its checks.
  EXPECT_FALSE(sheet.sendReport(u"Disk"_s));
  SnackBarHost* host = SnackBarHost::of(&sheet);
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), u"Something went wrong"_s);
  run(u"DROP TRIGGER refuse_report"_s);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM product_reports"_s), 1);
  // Nobody signed in: nothing is written.
  forgetLastKnownUserId();
  // The reporter is looked up when the report is sent, not when the sheet was opened, so signing
  // out in between is enough to stop it.
  EXPECT_FALSE(sheet.sendReport(u"Again"_s));
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM product_reports"_s), 1);
}

TEST_F(ShopWindowTest, ChatWithShopClosesBothSheetsOnTheMessagesTab) {
  product(u"a"_s, u"Rice"_s);
  QWidget window;
  window.resize(390, 844);
  auto* l = new QVBoxLayout(&window);
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  setProviderContainer(&window, container.get());
  auto* home = new QLabel(u"home"_s);
  stack->replaceAll(home, u"home"_s);
  window.show();
  const db::Product row = *query::queryOne<db::ProductsTable>(db->connection(), u"SELECT * FROM products WHERE id = 'a'"_s);
  openCustomerProductSheet(home, *container, row, std::nullopt, u"biz"_s, u"PKR"_s);
  CustomerProductSheet* sheet = nullptr;
  // The assignment inside the condition keeps the sheet that was found for the lines after the
  // wait.
  ASSERT_TRUE(test::waitFor([&] { return (sheet = window.findChild<CustomerProductSheet*>()) != nullptr; }));
  EXPECT_FALSE(sheet->pager());  // no photo, no pager
  EXPECT_FALSE(sheet->contactPhone());
  // Opens the picker on top of the sheet even without a phone, as the chat row is still on offer.
  sheet->contact();
  ASSERT_TRUE(test::waitFor([&] { return window.findChild<QWidget*>(u"psContactPicker"_s) != nullptr; }));
  EXPECT_FALSE(window.findChild<QPushButton*>(u"psCall"_s));  // no phone: only the chat row
  window.findChild<QPushButton*>(u"psChat"_s)->click();
  // Home is on top again only when the picker and the product sheet are both gone.
  ASSERT_TRUE(test::waitFor([&] { return stack->top() == home; }));
  // The index is looked up in the tab list and not written as a number, so the check holds if the
  // tabs are ordered differently.
  EXPECT_EQ(container->read(customerShellIndexProvider).value(), container->read(customerTabsProvider).indexOf(u"chat"_s));
}

TEST_F(ShopWindowTest, Looks) {
  product(u"a"_s, u"Basmati rice premium long grain"_s, u"Grocery"_s, u"[\"k1\",\"k2\",\"k3\"]"_s);
  product(u"b"_s, u"Lux soap"_s, u"Bath"_s);
  product(u"c"_s, u"Ceiling fan"_s, u"Electric"_s, u"[]"_s, QString(), true, 1250000);
  product(u"d"_s, u"Sugar"_s, u"Grocery"_s);
  offer(u"o1"_s, u"Eid sale"_s, u"a"_s, u"20% off"_s, 20);
  offer(u"o2"_s, u"Summer deal"_s, u"c"_s, QString(), 10);
  const db::Product row = *query::queryOne<db::ProductsTable>(db->connection(), u"SELECT * FROM products WHERE id = 'a'"_s);
  eachPayLook([&](const QString& suffix, QSize size) {
    auto shop = open(size);
    test::savePng(shop.get(), u"shop_window"_s + suffix);
    CustomerProductSheet sheet(*container, row, shopOffer(u"Eid sale"_s, u"a"_s), u"biz"_s, u"PKR"_s);
    // Below a width of 600 the sheet takes the full width, from there on 460; its height stops at
    // 800. A size of 390 by 844 gives a sheet of 390 by 800.
    sheet.resize(size.width() < 600 ? size.width() : 460, std::min(size.height(), 800));
    sheet.show();
    settle();
    test::savePng(&sheet, u"shop_product_sheet"_s + suffix);
  });
}

// The product's pictures turn as a swipe would on a desktop: the picture dragged sideways
// goes the way it was pulled (the other way round in Urdu), a touchpad's sideways scroll
// turns one page a notch, and a short press with no drag turns nothing.
TEST_F(ShopWindowTest, ThePicturesTurnByDragAndBySidewaysScroll) {
  // Each direction gets a new pager, so both start on the first of three pages.
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "rtl" : "ltr");
    ProductPhotoPager pager(*container, {u"biz/b/p/1.jpg"_s, u"biz/b/p/2.jpg"_s, u"biz/b/p/3.jpg"_s});
    pager.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    pager.resize(360, pager.heightForWidth(360));
    pager.show();
    settle();
    const int mid = pager.width() / 2, y = 120;
    // Press, move and release at one height, 200 pixels apart in the calls below, so the movement
    // is purely sideways.
    const auto drag = [&](int fromX, int toX) {
      QTest::mousePress(&pager, Qt::LeftButton, {}, QPoint(fromX, y));
      QTest::mouseMove(&pager, QPoint(toX, y));
      QTest::mouseRelease(&pager, Qt::LeftButton, {}, QPoint(toX, y));
      settle();
    };
    // Left to right this goes from page 0 to 1. Right to left the same pull means the page before,
    // and page 0 has none, so it stays.
    drag(mid + 100, mid - 100);  // pulled to the left
    EXPECT_EQ(pager.page(), rtl ? 0 : 1);
    drag(mid - 100, mid + 100);  // pulled to the right
    EXPECT_EQ(pager.page(), rtl ? 1 : 0);
    // Right to left this is the second step forward, from 1 to 2; left to right the pager is
    // already at the start.
    drag(mid - 100, mid + 100);
    EXPECT_EQ(pager.page(), rtl ? 2 : 0) << "the first page stays first";
    // The middle page leaves room on both sides, so the scroll checks are not hidden by an end
    // stop.
    pager.setPage(1);
    // The pixel delta is left empty and the distance is given as an angle, where 120 is one notch
    // of a wheel.
    const auto sideways = [&](int dx) {
      QWheelEvent wheel(QPointF(mid, y), pager.mapToGlobal(QPointF(mid, y)), QPoint(), QPoint(dx, 0), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(&pager, &wheel);
    };
    sideways(-60);
    EXPECT_EQ(pager.page(), 1) << "half a notch turns nothing yet";
    // The two halves add up to -120 and turn one page, so the pager has to keep the remainder
    // between events.
    sideways(-60);
    EXPECT_EQ(pager.page(), rtl ? 0 : 2);
    // One full notch the other way turns back at once, from 2 to 1 or, right to left, from 0 to 1.
    sideways(120);
    EXPECT_EQ(pager.page(), 1);
  }
}

}  // namespace
}  // namespace qirvane
