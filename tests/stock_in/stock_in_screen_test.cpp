// The stock-in bill page: what each route opens, the lock, picking items through the
// picker and the item form, a paid save, refusals that keep the page, and its pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

#include "core/db/queries/phase5_queries.h"
#include "core/format/date_format.h"
#include "core/db/queries/product_queries.h"
#include "core/repos/variant_repo.h"
#include "core/repos/option_library_repo.h"
#include "features/common/stock/variation_picker_sheet.h"
#include "core/prefs/user_prefs.h"
#include "core/util/async.h"
#include "features/products/product_detail_screen.h"
#include "features/stock/stock_in_bill_cards.h"
#include "features/stock/stock_in_item_screen.h"
#include "features/common/stock/item_pick_doors.h"
#include "features/stock/stock_in_screen.h"
#include "features/common/stock/stock_in_bill.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/money/payment_split_card.h"
#include "stock_screens/stock_shop.h"
#include "support/keyboard.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;
using View = StockInScreen::View;

struct BillShop : StockShop {
  explicit BillShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760))
      : StockShop(std::move(rights), size) {
    run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'biz', 'supplier', "
        "'Ali Traders', 0, 0)");
  }
  StockInScreen* openBill(const QString& location, const QVariant& extra = {}) {
    AppRouter::instance().pushLocation(location, extra);
    settle();
    QWidget* top = stack->top();
    auto* s = top ? top->findChild<StockInScreen*>() : nullptr;
    if (!s && top) s = qobject_cast<StockInScreen*>(top);
    return s;
  }
  template <typename T>
  T* topAs() {
    return qobject_cast<T*>(stack->top());
  }
  // A bill of the supplier saved with these products off the shelf (its stock never
  // moved), each of `qty` at `rate`; the bill's id.
  QString savedHeldBill(std::initializer_list<const char*> products, double qty, const QString& rate) {
    StockInArgs a;
    a.supplierId = QStringLiteral("s1");
    StockInBill bill(*container, a);
    bill.seedSupplier();
    for (const char* id : products) {
      auto held = std::make_shared<StockInLine>(*Phase5Queries(*db).getProduct(id));
      held->setBase(qty);
      held->rateText = rate;
      held->toShelf = false;
      held->status = QStringLiteral("pending");
      bill.lines << held;
    }
    EXPECT_EQ(bill.write(QStringLiteral("owner"), true), StockInBill::Outcome::saved);
    return query::scalar<QString>(db->connection(), QStringLiteral("SELECT id FROM supplier_purchases ORDER BY created_at DESC LIMIT 1"));
  }
  static QVariant prefill(std::initializer_list<std::pair<const char*, double>> lines) {
    QVariantList out;
    for (const auto& [id, qty] : lines) out << QVariantMap{{"productId", QString::fromLatin1(id)}, {"qty", qty}};
    return out;
  }
};

TEST(StockInScreen, RoutesOpenTheRightBill) {
  const struct {
    const char* location;
    const char* title;
    bool isReturn;
    bool chosen;
    const char* billNo;
  } cases[] = {
      {"/products/stock-in", "Stock in", false, false, "1"},
      {"/products/stock-in?bazaar=1", "Stock in", false, true, "1"},
      {"/products/stock-in?supplier=s1", "Stock in", false, true, "1"},
      {"/products/stock-in?supplier=nobody", "Stock in", false, false, "1"},
      {"/supplier/s1/return/new", "Return to supplier", true, true, ""},
      {"/suppliers/bazaar/return/new", "Return to supplier", true, true, ""},
  };
  for (const auto& c : cases) {
    BillShop shop;
    StockInScreen* s = shop.openBill(QString::fromLatin1(c.location));
    ASSERT_TRUE(s) << c.location;
    EXPECT_EQ(s->view(), View::bill) << c.location;
    EXPECT_EQ(s->pageTitle(), c.title) << c.location;
    EXPECT_EQ(s->bill().isReturn(), c.isReturn) << c.location;
    EXPECT_EQ(s->bill().supplierChosen, c.chosen) << c.location;
    EXPECT_EQ(s->findChild<QLineEdit*>("siBillNo")->text(), c.billNo) << c.location;
    EXPECT_FALSE(s->saveButton()->isEnabled()) << c.location;
    EXPECT_TRUE(s->findChild<QLabel*>("siItemsNone")->isVisible()) << c.location;
  }
  // Without the stock rights the page is a lock; a return needs its own right.
  BillShop noRights(QSet<QString>{QStringLiteral("view_products")});
  EXPECT_EQ(noRights.openBill("/products/stock-in")->view(), View::locked);
  BillShop noReturns(QSet<QString>{QStringLiteral("record_purchase"), QStringLiteral("view_suppliers")});
  EXPECT_EQ(noReturns.openBill("/supplier/s1/return/new")->view(), View::locked);
  EXPECT_EQ(noReturns.openBill("/products/stock-in")->view(), View::bill);
}

TEST(StockInScreen, PrefilledPurchasePaidAndSaved) {
  BillShop shop;
  shop.db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
  StockInScreen* s = shop.openBill("/products/stock-in?supplier=s1", BillShop::prefill({{"p2", 30}, {"p2", 5}, {"p3", 0}, {"gone", 2}}));
  ASSERT_TRUE(s);
  // One line per product; quantity 0 becomes 1; a missing product is skipped.
  ASSERT_EQ(s->bill().lines.size(), 2);
  EXPECT_EQ(s->bill().lines[0]->packsText, "2");
  EXPECT_EQ(s->bill().lines[0]->looseText, "6");
  EXPECT_EQ(s->bill().lines[1]->looseText, "1");
  EXPECT_EQ(s->subtitle()->text(), "2 items · Ali Traders");
  s->bill().lines[0]->rateText = QStringLiteral("600");
  s->bill().lines[1]->rateText = QStringLiteral("500");
  s->scheduleRender();
  shop.settle();
  EXPECT_EQ(s->saveButton()->text(), "Save — Rs 2,000");  // 30 eggs at Rs 600 a dozen, one bottle at Rs 500
  QTest::keyClicks(s->paidField(), "1000");
  shop.settle();
  EXPECT_TRUE(s->splitCard()->isVisibleTo(s));
  EXPECT_EQ(s->owedLine()->text(), "Rs 1,000 will still be owed");
  s->saveButton()->click();
  ASSERT_TRUE(test::waitFor([&] { return shop.count("SELECT COUNT(*) FROM supplier_purchases") == 1; }));
  shop.settle();
  EXPECT_EQ(shop.snackText(), "Stock added · 2 items");
  EXPECT_EQ(shop.stack->top(), shop.base);
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_purchases"), 200000);
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_payments"), 100000);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'supplier_payment'"), 1);
}

// The item doors' words: with the "New item" door (a purchase by a user who may add
// products) the others are short; on a return "Add items"; without the right "Add item".
TEST(StockInScreen, ItemDoorsNameThemselvesByTheBillAndTheRight) {
  struct Case {
    bool mayAdd;
    const char* location;
    QString add, scan;
    bool newDoor;
  };
  const QList<Case> cases{
      {true, "/products/stock-in?supplier=s1", "Items", "Scan", true},
      {true, "/supplier/s1/return/new", "Add items", "Scan items", false},
      {false, "/products/stock-in?supplier=s1", "Add item", "Scan items", false},
      {false, "/supplier/s1/return/new", "Add item", "Scan items", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    std::optional<QSet<QString>> rights;
    if (!c.mayAdd) rights = QSet<QString>{"view_products", "add_stock", "record_purchase", "view_suppliers", "supplier_returns"};
    BillShop shop(rights);
    StockInHooks& hooks = shop.container->read(stockInHooksProvider);
    hooks.newProduct = [](QWidget*, QString) -> QCoro::Task<std::optional<db::Product>> { co_return std::nullopt; };
    hooks.scanItems = [](QWidget*, ScanFeed, std::function<QCoro::Task<ScanAck>(QWidget*, QString)>,
                         std::function<QWidget*(QWidget*)>) -> QCoro::Task<int> { co_return 0; };
    StockInScreen* s = shop.openBill(QString::fromLatin1(c.location));
    ASSERT_TRUE(s);
    s->renderNow();
    EXPECT_EQ(s->findChild<QPushButton*>("siAddItem")->text(), c.add);
    EXPECT_EQ(s->findChild<QPushButton*>("siScanItems")->text(), c.scan);
    auto* door = s->findChild<QPushButton*>("pickNewProduct");
    EXPECT_EQ(door->isVisibleTo(s), c.newDoor);
    if (c.newDoor) {
      EXPECT_EQ(door->text(), "New item");
    }
  }
}

// The shared entry row: the words by whether a third door is offered (the caller's own
// words win), equal slots, and no door that reacts while the row is disabled.
TEST(ItemPickDoors, WordsSlotsAndADisabledRow) {
  BillShop shop;
  struct Case {
    bool withNew;
    std::optional<QString> addLabel;
    bool enabled;
    QString add, scan;
  };
  const Case cases[] = {
      {false, std::nullopt, true, "Add items", "Scan items"},
      {true, std::nullopt, true, "Items", "Scan"},
      {true, QStringLiteral("Add item"), true, "Add item", "Scan"},
      {true, std::nullopt, false, "Items", "Scan"},
  };
  for (const Case& c : cases) {
    QWidget host;
    host.resize(600, 80);
    auto* row = new ItemPickDoors(QStringLiteral("addKey"), QStringLiteral("scanKey"), &host);
    int adds = 0, scans = 0, news = 0;
    row->onAdd = [&] { ++adds; };
    row->onScan = [&] { ++scans; };
    row->onNew = [&] { ++news; };
    ItemPickDoorsLook look;
    look.withNew = c.withNew;
    look.addLabel = c.addLabel;
    look.enabled = c.enabled;
    row->present(look);
    row->setGeometry(0, 0, 600, 50);
    host.show();
    shop.settle();
    EXPECT_EQ(host.findChild<QPushButton*>("addKey")->text(), c.add);
    EXPECT_EQ(host.findChild<QPushButton*>("scanKey")->text(), c.scan);
    auto* fresh = host.findChild<QPushButton*>("pickNewProduct");
    EXPECT_EQ(fresh->isVisible(), c.withNew);
    if (c.withNew) {
      EXPECT_EQ(fresh->text(), "New item");
      EXPECT_LE(std::abs(fresh->width() - row->addDoor()->width()), 1);
    }
    EXPECT_LE(std::abs(row->scanDoor()->width() - row->addDoor()->width()), 1);
    for (QPushButton* b : {row->addDoor(), row->scanDoor(), fresh})
      if (b->isVisible()) QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(adds, c.enabled ? 1 : 0);
    EXPECT_EQ(scans, c.enabled ? 1 : 0);
    EXPECT_EQ(news, c.enabled && c.withNew ? 1 : 0);
  }
}

// The paid amount starts with the currency's symbol and two spaces, kept while typing.
TEST(StockInScreen, ThePaidAmountStartsWithTheCurrency) {
  BillShop shop;
  StockInScreen* s = shop.openBill("/products/stock-in?supplier=s1", BillShop::prefill({{"p3", 1}}));
  ASSERT_TRUE(s);
  QTest::keyClicks(s->paidField(), "250");
  shop.settle();
  auto* symbol = s->paidField()->findChild<QLabel*>("siPaidSymbol");
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->text(), "Rs  ");
  EXPECT_TRUE(symbol->isVisibleTo(s));
  EXPECT_EQ(s->paidField()->text(), "250");
  EXPECT_GE(s->paidField()->textMargins().left(), symbol->width()) << "the digits start after the symbol";
}

// The page follows what may change while it is open: the business's own statuses (as
// another device writes them) name the lines' labels, the business's currency names
// every amount, and a new day turns the date box's "Today" into the bill's date.
TEST(StockInScreen, StatusesCurrencyAndTheDayFollowWhileOpen) {
  BillShop shop;
  StockInScreen* s = shop.openBill("/products/stock-in?supplier=s1", BillShop::prefill({{"p3", 1}}));
  ASSERT_TRUE(s);
  UserPrefs& prefs = shop.container->read(userPrefsProvider);
  const QString key = stockInStatusesKey(QStringLiteral("biz"));
  prefs.set(key, QStringLiteral(R"([{"key":"ordered","name":"Ordered","on_shelf":false}])"));
  s->bill().lines[0]->status = QStringLiteral("ordered");
  s->bill().lines[0]->toShelf = false;
  s->bill().lines[0]->rateText = QStringLiteral("250");
  s->scheduleRender();
  shop.settle();
  auto line = [&] {
    auto* l = s->findChild<QLabel*>("siGroupTags");
    return l ? l->text() : QString();
  };
  EXPECT_TRUE(line().contains("Ordered")) << line().toStdString();
  prefs.set(key, QStringLiteral(R"([{"key":"ordered","name":"On order","on_shelf":false}])"));
  shop.settle();
  EXPECT_TRUE(line().contains("On order")) << "renamed elsewhere: " << line().toStdString();

  EXPECT_TRUE(s->totalLabel()->text().startsWith("Rs"));
  shop.run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  shop.settle();
  EXPECT_FALSE(s->totalLabel()->text().startsWith("Rs")) << s->totalLabel()->text().toStdString();

  // Left open past midnight, the bill keeps its day and the date box names it.
  auto* date = s->findChild<QPushButton*>("siDateBox");
  ASSERT_TRUE(date);
  EXPECT_EQ(date->text(), "Today");
  const QDateTime billDay = s->bill().date;
  shop.clock.advance(qint64(24) * 3600 * 1000);
  EXPECT_TRUE(test::waitFor([&] { return date->text() == formatDate(billDay); }, 3000)) << date->text().toStdString();
  EXPECT_EQ(s->bill().date, billDay);
}

// The header's rows carry their signs: the supplier row reads the supplier's name by a
// truck, or the bazaar words muted by a shop front, and a choice made in the picker shows
// at once; the bill number field starts with its receipt.
TEST(StockInScreen, TheHeaderRowsCarryTheirSigns) {
  BillShop shop;
  StockInHooks& hooks = shop.container->read(stockInHooksProvider);
  hooks.pickSupplier = [](QWidget*) -> QCoro::Task<std::optional<StockInSupplierChoice>> {
    co_return StockInSupplierChoice{std::nullopt, std::nullopt};
  };
  StockInScreen* s = shop.openBill("/products/stock-in?supplier=s1");
  ASSERT_TRUE(s);
  auto* row = s->findChild<QPushButton*>("siSupplierRow");
  ASSERT_TRUE(row && row->isVisibleTo(s));
  EXPECT_EQ(row->text(), "Ali Traders");
  EXPECT_FALSE(row->icon().isNull());
  const QColor named = row->palette().color(QPalette::ButtonText);
  auto* chevron = row->findChild<QLabel*>("siSupplierChevron");
  ASSERT_TRUE(chevron && !chevron->pixmap().isNull());
  row->click();
  shop.settle();
  EXPECT_EQ(row->text(), "From the bazaar — no supplier");
  EXPECT_NE(row->palette().color(QPalette::ButtonText), named) << "the bazaar words are muted";
  EXPECT_TRUE(s->dirty()) << "a supplier chosen by hand";
  bool receipt = false;
  for (QAction* a : s->findChild<QLineEdit*>("siBillNo")->actions())
    receipt = receipt || (a->objectName() == u"siBillNoIcon" && !a->icon().isNull());
  EXPECT_TRUE(receipt);
}

// A return warns when it takes back more than was bought from the supplier, and the
// bought figure follows purchases saved while the return is open.
TEST(StockInScreen, TheOverReturnWarningFollowsPurchasesWhileOpen) {
  BillShop shop;
  shop.savedHeldBill({"p3"}, 1, QStringLiteral("50"));
  StockInScreen* s = shop.openBill("/supplier/s1/return/new");
  ASSERT_TRUE(s);
  ASSERT_TRUE(test::waitFor([&] { return s->bill().supplierChosen; }));
  auto line = std::make_shared<StockInLine>(*Phase5Queries(*shop.db).getProduct("p3"));
  line->setBase(3);
  s->bill().lines << line;
  s->scheduleRender();
  shop.settle();
  auto warned = [&] {
    auto* w = s->findChild<QLabel*>("siOverQty-p3");
    return w && w->isVisibleTo(s);
  };
  EXPECT_TRUE(warned()) << "3 back of 1 bought";
  shop.savedHeldBill({"p3"}, 5, QStringLiteral("50"));
  shop.settle();
  EXPECT_TRUE(test::waitFor([&] {
    shop.settle();
    return !warned();
  })) << "6 bought now";
}

// "Already in my shop" is a switch with its line under it: on, it throws the typed
// payment away, shows the note and saves the stock alone; off, the amount is back.
TEST(StockInScreen, TheAlreadyHereSwitchDropsThePayment) {
  BillShop shop;
  StockInScreen* s = shop.openBill("/products/stock-in?supplier=s1", BillShop::prefill({{"p3", 1}}));
  ASSERT_TRUE(s);
  s->bill().lines[0]->rateText = QStringLiteral("250");
  s->scheduleRender();
  shop.settle();
  QTest::keyClicks(s->paidField(), "100");
  shop.settle();
  auto* sw = s->findChild<QCheckBox*>("siAlreadySwitch");
  ASSERT_TRUE(sw && sw->isVisibleTo(s));
  EXPECT_EQ(sw->text(), "Already in my shop");
  auto* sub = s->findChild<QLabel*>("siAlreadySub");
  ASSERT_TRUE(sub && sub->isVisibleTo(s));
  EXPECT_EQ(sub->text(), "No money is counted");
  sw->click();
  shop.settle();
  EXPECT_TRUE(s->bill().alreadyHere);
  EXPECT_TRUE(s->bill().paid.isEmpty());
  EXPECT_TRUE(s->findChild<QLabel*>("siAlreadyNote")->isVisibleTo(s));
  EXPECT_EQ(s->saveButton()->text(), "Save the stock");
  sw->click();
  shop.settle();
  EXPECT_FALSE(s->bill().alreadyHere);
  EXPECT_EQ(s->saveButton()->text(), "Save — Rs 250");
}

// A picked bill photo shows small beside its box and its cross takes it off the bill
// before saving; the bill is saved without it.
TEST(StockInScreen, ABillPhotoIsRemovedBeforeSaving) {
  BillShop shop;
  StockInHooks& hooks = shop.container->read(stockInHooksProvider);
  hooks.pickPhoto = [](QWidget*, QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("photos/bill-1.jpg"); };
  StockInScreen* s = shop.openBill("/products/stock-in?supplier=s1", BillShop::prefill({{"p3", 1}}));
  ASSERT_TRUE(s);
  auto* clear = s->findChild<QToolButton*>("siPhotoClear");
  ASSERT_TRUE(clear);
  EXPECT_FALSE(clear->isVisibleTo(s));
  EXPECT_FALSE(s->findChild<QWidget*>("siPhotoThumb"));
  s->findChild<QPushButton*>("siPhotoBox")->click();
  shop.settle();
  ASSERT_EQ(s->bill().photo, QStringLiteral("photos/bill-1.jpg"));
  EXPECT_TRUE(clear->isVisibleTo(s));
  ASSERT_TRUE(s->findChild<QWidget*>("siPhotoThumb"));
  EXPECT_TRUE(s->findChild<QWidget*>("siPhotoThumb")->isVisibleTo(s));
  clear->click();
  shop.settle();
  EXPECT_FALSE(s->bill().photo);
  EXPECT_FALSE(clear->isVisibleTo(s));
  EXPECT_EQ(s->findChild<QPushButton*>("siPhotoBox")->text(), "Bill photo");
  EXPECT_TRUE(s->bill().headerTouched);
  s->bill().lines[0]->rateText = QStringLiteral("500");
  s->scheduleRender();
  shop.settle();
  s->saveButton()->click();
  ASSERT_TRUE(test::waitFor([&] { return shop.count("SELECT COUNT(*) FROM supplier_purchases") == 1; }));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases WHERE photo_url IS NULL"), 1);
}

// "Pay full" brings the "Paid from" card on screen, with the cash choice taking the
// whole amount, before anything is saved.
TEST(StockInScreen, PayFullShowsThePaidFromCard) {
  BillShop shop(std::nullopt, QSize(1280, 800));
  StockInScreen* s = shop.openBill("/products/stock-in?bazaar=1", BillShop::prefill({{"p2", 30}, {"p3", 4}}));
  ASSERT_TRUE(s);
  s->bill().lines[0]->rateText = QStringLiteral("600");
  s->bill().lines[1]->rateText = QStringLiteral("500");
  s->scheduleRender();
  shop.settle();
  auto* payFull = s->findChild<QPushButton*>(QStringLiteral("siPayFull"));
  ASSERT_TRUE(payFull);
  test::click(payFull);
  shop.settle();
  EXPECT_EQ(s->paidField()->text(), QStringLiteral("3500"));
  ASSERT_TRUE(s->splitCard()->isVisibleTo(s));
  QWidget* viewport = s->findChild<QScrollArea*>(QStringLiteral("siScroll"))->viewport();
  const QRect card(s->splitCard()->mapTo(viewport, QPoint(0, 0)), s->splitCard()->size());
  EXPECT_GT(card.height(), 40);
  EXPECT_TRUE(viewport->rect().contains(card)) << "the whole card is on screen, not below the fold";
  EXPECT_TRUE(s->splitCard()->findChildren<QWidget*>().size() > 0);
  test::savePng(shop.window.get(), QStringLiteral("stock_in_pay_full_1280"));
}

// "Stock in" on a product's page: a new purchase bill holding that product at 1, with
// its item form already open.
TEST(StockInScreen, ProductPageTileOpensABillOfThatProduct) {
  BillShop shop;
  auto* page = new ProductDetailScreen(*shop.container, {QStringLiteral("p3"), std::nullopt, std::nullopt});
  shop.stack->pushPage(page, QStringLiteral("ProductDetailScreen"));
  QWidget* tile = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (tile = page->findChild<QWidget*>(QStringLiteral("pd-act-stock-in"))) != nullptr; }));
  shop.settle();
  QTest::mouseClick(tile, Qt::LeftButton);
  shop.settle();
  auto* form = shop.topAs<StockInItemScreen>();
  ASSERT_TRUE(form) << "the item form opens at once";
  EXPECT_EQ(form->findChild<QLineEdit*>("siiQty")->text(), "1");
  QTest::keyClicks(form->rateField(), "450");
  form->findChild<QPushButton*>("siiDone")->click();
  shop.settle();
  StockInScreen* bill = shop.stack->top()->findChild<StockInScreen*>();
  ASSERT_TRUE(bill);
  EXPECT_FALSE(bill->bill().isReturn());
  EXPECT_FALSE(bill->bill().args.bazaar);
  EXPECT_EQ(bill->pageTitle(), "Stock in");
  ASSERT_EQ(bill->bill().lines.size(), 1);
  EXPECT_EQ(bill->bill().lines[0]->product.id(), "p3");
  EXPECT_EQ(bill->bill().lines[0]->rateText, "450");
}

// The product page's Stock in brings a product with types to the bill as one line
// without a type. Whatever the user then does with the types, the goods that arrived
// are stored once: the stored items, the movements and the stock read back agree.
TEST(StockInScreen, TheLineWithoutATypeGivesWayToTheFirstTypeChosen) {
  const struct {
    const char* path;
    std::vector<std::pair<const char*, const char*>> steps;  // (what, on which row), or ("type", "row=text")
    const char* stored;                                      // type and quantity of each stored item
    int stock;                                               // the product's stock added
    bool types = true;                                       // the product has its types already
  } cases[] = {
      {"a type chosen", {{"chip", "red"}}, "Red 1", 1},
      {"a quantity typed, then a type chosen", {{"type", "loose=5"}, {"chip", "red"}}, "Red 5", 5},
      {"a type chosen and taken off again", {{"chip", "red"}, {"x", "red"}}, "- 1", 1},
      {"a type taken off, the quantity typed, another chosen",
       {{"chip", "red"}, {"chip", "red"}, {"type", "loose=4"}, {"chip", "blue"}},
       "Blue 4",
       4},
      {"two types", {{"chip", "red"}, {"chip", "blue"}}, "Blue 1, Red 1", 2},
      {"the line without a type chosen again beside a type", {{"chip", "red"}, {"chip", "loose"}}, "- 1, Red 1", 2},
      {"a quantity typed in the plain box, then a type made through the door",
       {{"type", "plain=5"}, {"door", "Red"}},
       "Red 5",
       5,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    BillShop shop;
    OptionLibraryRepo lib(*shop.db);
    const QString colour = *lib.createType("owner", "biz", "Colour");
    lib.addValue("owner", colour, "Red");
    VariantRepo repo(*shop.db);
    QHash<QString, QString> ids{{"loose", "loose"}};
    if (c.types) {
      ids["red"] = *repo.create("owner", std::nullopt, "Red", {{"Colour", "Red"}}, std::nullopt, "p3");
      ids["blue"] = *repo.create("owner", std::nullopt, "Blue", {{"Colour", "Blue"}}, std::nullopt, "p3");
    }
    shop.db->announce({"product_variants"});
    const qint64 stockWas = shop.count("SELECT stock_cached FROM products WHERE id = 'p3'");
    openProductStockIn(shop.base, *shop.container, QStringLiteral("p3"));
    shop.settle();
    auto* form = shop.topAs<StockInItemScreen>();
    ASSERT_TRUE(form);
    form->renderNow();
    auto visible = [&](const QString& name) -> QWidget* {
      for (QWidget* w : form->findChildren<QWidget*>(name))
        if (w->isVisibleTo(form)) return w;
      return nullptr;
    };
    for (const auto& [what, on] : c.steps) {
      const QString arg = QString::fromLatin1(on);
      if (QLatin1String(what) == QLatin1String("door")) {
        auto* door = qobject_cast<QAbstractButton*>(visible("siiVarDoor"));
        ASSERT_TRUE(door);
        door->click();
        shop.settle();
        VariationPickerSheet* sheet = nullptr;
        for (QWidget* w : QApplication::allWidgets())
          if (auto* p = qobject_cast<VariationPickerSheet*>(w); p && p->isVisible()) sheet = p;
        ASSERT_TRUE(sheet);
        sheet->tapValue(colour, arg);
        sheet->done();
      } else if (QLatin1String(what) == QLatin1String("type")) {
        const QString row = arg.section(u'=', 0, 0);
        auto* box = qobject_cast<QLineEdit*>(visible(row == u"plain" ? QStringLiteral("siiQty") : "siiVarQty-" + ids.value(row)));
        ASSERT_TRUE(box) << on;
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, arg.section(u'=', 1));
      } else {
        const QString name = QString::fromLatin1(QLatin1String(what) == QLatin1String("chip") ? "siiVarChip-" : "siiVarX-");
        auto* b = qobject_cast<QAbstractButton*>(visible(name + ids.value(arg)));
        ASSERT_TRUE(b) << what << " " << on;
        b->click();
      }
      shop.settle();
      form->renderNow();
    }
    visible("siiDone")->setFocus();
    qobject_cast<QPushButton*>(visible("siiDone"))->click();
    shop.settle();
    StockInScreen* s = shop.stack->top()->findChild<StockInScreen*>();
    ASSERT_TRUE(s);
    s->saveButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return shop.count("SELECT COUNT(*) FROM supplier_purchases") == 1; }));
    shop.settle();
    const auto rows = [&](const char* table) {
      return shop.text(QStringLiteral("SELECT group_concat(x, ', ') FROM (SELECT COALESCE(v.name, '-') || ' ' || "
                                      "printf('%g', abs(t.qty)) AS x FROM %1 t LEFT JOIN product_variants v ON v.id = "
                                      "t.variant_id WHERE t.product_id = 'p3' ORDER BY x)")
                           .arg(QString::fromLatin1(table))
                           .toUtf8()
                           .constData());
    };
    EXPECT_EQ(rows("purchase_items").toStdString(), c.stored);
    EXPECT_EQ(rows("stock_movements").toStdString(), c.stored);
    EXPECT_EQ(shop.count("SELECT stock_cached FROM products WHERE id = 'p3'") - stockWas, c.stock);
  }
}

// The bill's own boxes keep each key typed, one key at a time with the page rendering
// between the keys; the keyboard moves on and the save stores what was typed.
TEST(StockInScreen, TheBillsBoxesStoreWhatWasTyped) {
  const struct {
    const char* box;
    const char* stored;
  } cases[] = {
      {"siBillNo", "SELECT bill_no FROM supplier_purchases"},
      {"siPaid", "SELECT amount_paisa / 100 FROM supplier_payments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    BillShop shop;
    shop.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shop.window.get()));
    shop.db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
    StockInScreen* s = shop.openBill("/products/stock-in?supplier=s1", BillShop::prefill({{"p1", 3000}}));
    ASSERT_TRUE(s);
    s->bill().lines[0]->rateText = QStringLiteral("1");
    s->scheduleRender();
    shop.settle();
    auto* field = s->findChild<QLineEdit*>(QString::fromLatin1(c.box));
    ASSERT_TRUE(field && field->isVisible());
    field->setFocus();
    field->selectAll();
    test::typeAsKeyboard(field, QStringLiteral("1234"));
    EXPECT_EQ(QApplication::focusWidget(), field) << "the keys went elsewhere";
    QTest::keyClick(field, Qt::Key_Tab);
    shop.settle();
    EXPECT_NE(QApplication::focusWidget(), field) << "the keyboard moved on";
    s->saveButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return shop.count("SELECT COUNT(*) FROM supplier_purchases") == 1; }));
    shop.settle();
    EXPECT_EQ(shop.text(c.stored), "1234");
  }
}

TEST(StockInScreen, RefusalsKeepThePageAndTheBill) {
  BillShop shop;  // no cash wallet can be made here
  StockInScreen* s = shop.openBill("/products/stock-in?supplier=s1", BillShop::prefill({{"p1", 3}}));
  ASSERT_TRUE(s);
  s->bill().lines[0]->rateText = QStringLiteral("200");
  QTest::keyClicks(s->paidField(), "600");
  shop.settle();
  s->saveButton()->click();
  shop.settle();
  EXPECT_EQ(shop.snackText(), "The cash account isn't on this device yet — sync once, then save again");
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases"), 0);
  EXPECT_TRUE(s->saveButton()->isEnabled());
  // The supplier deleted meanwhile: the purchase is refused, not saved as plain stock.
  s->paidField()->clear();
  s->bill().paid.clear();
  shop.run("UPDATE parties SET deleted_at = 5 WHERE id = 's1'");
  s->saveButton()->click();
  shop.settle();
  EXPECT_EQ(shop.snackText(), "This belongs to a deleted supplier — restore the supplier first");
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements"), 0);
  EXPECT_EQ(shop.stack->top()->findChild<StockInScreen*>(), s);
  // A line without quantity is marked on its card.
  s->bill().lines[0]->looseText.clear();
  s->saveButton()->click();
  shop.settle();
  EXPECT_EQ(shop.snackText(), "Write how many");
  EXPECT_TRUE(s->findChild<QLabel*>("siGroupNeedQty"));
}

TEST(StockInScreen, PickerThenItemFormAddsLines) {
  BillShop shop;
  StockInScreen* s = shop.openBill("/products/stock-in?bazaar=1");
  ASSERT_TRUE(s);
  s->findChild<QPushButton*>("siAddItem")->click();
  shop.settle();
  QWidget* picker = shop.stack->top();
  ASSERT_EQ(picker->objectName(), "ItemPickerScreen");
  auto* list = picker->findChild<QListView*>("pickList");
  ASSERT_TRUE(test::waitFor([&] { return list->model()->rowCount() == 3; }));
  // Names in order: Basmati rice, Cooking oil, Eggs. Eggs come by the dozen.
  const QModelIndex eggs = list->model()->index(2, 0);
  EXPECT_EQ(eggs.data().toString(), "Eggs");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(eggs).center());
  shop.settle();
  // A tap picks one egg; the line's box takes a dozen.
  auto* qty = picker->findChild<QLineEdit*>("pickQty_p2|");
  ASSERT_TRUE(qty);
  EXPECT_EQ(qty->text(), "1");
  qty->selectAll();
  QTest::keyClicks(qty, "12");
  // The search narrows after its pause.
  QTest::keyClicks(picker->findChild<QLineEdit*>("pickSearch"), "rice");
  shop.clock.advance(200);
  shop.settle();
  EXPECT_EQ(list->model()->rowCount(), 3);
  shop.clock.advance(60);
  ASSERT_TRUE(test::waitFor([&] { return list->model()->rowCount() == 1; }));
  EXPECT_EQ(picker->findChild<QLabel*>("pickCount")->text(), "1 item");
  picker->findChild<QPushButton*>("pickDone")->click();
  shop.settle();
  auto* form = shop.topAs<StockInItemScreen>();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->findChild<QLineEdit*>("siiPacks")->text(), "1");
  QTest::keyClicks(form->rateField(), "720");
  shop.settle();
  EXPECT_EQ(form->findChild<QPushButton*>("siiDone")->text(), "Done · Rs 720");
  // The form's amounts follow the business's currency while it is open.
  const QString currency = shop.text("SELECT currency FROM businesses WHERE id = 'biz'");
  shop.run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  shop.settle();
  EXPECT_FALSE(form->findChild<QPushButton*>("siiDone")->text().contains("Rs"));
  shop.run("UPDATE businesses SET currency = ? WHERE id = 'biz'", currency);
  shop.settle();
  form->findChild<QPushButton*>("siiDone")->click();
  shop.settle();
  ASSERT_EQ(s->bill().lines.size(), 1);
  EXPECT_EQ(s->bill().lines[0]->rateText, "720");
  EXPECT_EQ(s->totalLabel()->text(), "Rs 720");
  EXPECT_TRUE(s->findChild<QFrame*>("siCard-p2"));
  // Emptied in the form: the form stays with its warning.
  spawn([](QPointer<StockInScreen> page) -> QCoro::Task<> {
    if (page) co_await page->openItem(page->bill().lines, false, true);
  }(s), s);
  shop.settle();
  auto* again = shop.topAs<StockInItemScreen>();
  ASSERT_TRUE(again);
  auto* packs = again->findChild<QLineEdit*>("siiPacks");
  packs->selectAll();
  QTest::keyClick(packs, Qt::Key_Backspace);
  again->findChild<QPushButton*>("siiDone")->click();
  shop.settle();
  EXPECT_EQ(shop.topAs<StockInItemScreen>(), again);
  EXPECT_EQ(shop.snackText(), "Write how many");
}

// The cards follow the bill from one change to the next: a card stays with its product,
// shows figures changed elsewhere, goes with its product and keeps the bill's order.
// On a phone-wide bill a product's long name stays on one line of its card and ends in
// an ellipsis, whole in the tooltip, whatever language the shop names it in.
TEST(StockInScreen, ACardsLongNameStaysOnOneLine) {
  BillShop shop(std::nullopt, QSize(390, 760));
  struct Case { const char* id; const char* name; };
  const Case cases[] = {{"p1", "Basmati Rice Super Kernel Extra Long Grain Premium Quality Five Kilo Bag"},
                        {"p2", "Desi murghi ke taaza ande bari tray mein tees ande wali khaas"},
                        {"p3", "Sarson ka tel wala bada dabba jo har ghar mein chalta hai"}};
  for (const Case& c : cases) shop.run("UPDATE products SET name = ? WHERE id = ?", QString::fromUtf8(c.name), QString::fromLatin1(c.id));
  StockInScreen* s = shop.openBill("/products/stock-in?supplier=s1", BillShop::prefill({{"p1", 3}, {"p2", 12}, {"p3", 1}}));
  ASSERT_TRUE(s);
  shop.settle();
  for (const Case& c : cases) {
    auto* title = s->findChild<QPushButton*>(QStringLiteral("siOpen-") + QString::fromLatin1(c.id));
    ASSERT_TRUE(title) << c.id;
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
    EXPECT_EQ(title->toolTip(), QString::fromUtf8(c.name)) << c.id;
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width()) << c.id;
    EXPECT_LE(title->parentWidget()->width(), 390) << c.id;
  }
  test::savePng(shop.window.get(), QStringLiteral("stock_in_cards_long_names_390"));
}

TEST(StockInScreen, CardsFollowTheBill) {
  BillShop shop;
  StockInScreen* s = shop.openBill("/products/stock-in?supplier=s1", BillShop::prefill({{"p1", 3}, {"p2", 12}, {"p3", 1}}));
  ASSERT_TRUE(s);
  auto card = [&](const char* id) { return QPointer<QFrame>(s->findChild<QFrame*>(QStringLiteral("siCard-") + id)); };
  auto text = [](QFrame* c, const char* name) {
    auto* l = c ? c->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return l ? l->text() : QStringLiteral("<none>");
  };
  auto chips = [](QFrame* c) {
    auto* card = dynamic_cast<StockInBillCard*>(c);
    return card ? card->chipTexts() : QStringList{};
  };
  auto shownOrder = [&] {
    QList<QFrame*> cards = s->findChildren<QFrame*>(QRegularExpression(QStringLiteral("^siCard-")));
    std::sort(cards.begin(), cards.end(), [](QFrame* a, QFrame* b) { return a->y() < b->y(); });
    QStringList ids;
    for (QFrame* c : cards) ids << c->objectName().mid(7);
    return ids;
  };
  const QPointer<QFrame> rice = card("p1"), eggs = card("p2"), oil = card("p3");
  ASSERT_TRUE(rice && eggs && oil);
  EXPECT_EQ(shownOrder(), (QStringList{"p1", "p2", "p3"}));
  EXPECT_EQ(text(rice, "siGroupAmount"), "");

  // Lines changed in place (as the item form does) show their new figures on the same cards.
  StockInLinePtr riceLine = s->bill().lines[0], eggLine = s->bill().lines[1], oilLine = s->bill().lines[2];
  riceLine->rateText = QStringLiteral("200");
  eggLine->rateText = QStringLiteral("600");
  eggLine->setBase(24);
  oilLine->needsQty = true;
  s->scheduleRender();
  shop.settle();
  EXPECT_EQ(card("p1"), rice);
  EXPECT_EQ(card("p2"), eggs);
  EXPECT_EQ(text(rice, "siGroupAmount"), "Rs 600");
  EXPECT_EQ(text(eggs, "siGroupAmount"), "Rs 1,200");
  EXPECT_EQ(chips(eggs), QStringList{packQtyLabel(eggLine->product, 24)});
  EXPECT_EQ(text(oil, "siGroupNeedQty"), "Write how many");
  EXPECT_EQ(text(rice, "siGroupNeedQty"), "<none>");
  EXPECT_EQ(s->totalLabel()->text(), "Rs 1,800");
  oilLine->needsQty = false;
  eggLine->setBase(12);
  s->scheduleRender();
  shop.settle();
  EXPECT_EQ(text(oil, "siGroupNeedQty"), "<none>");
  EXPECT_EQ(text(eggs, "siGroupAmount"), "Rs 600");

  // A removed product takes its card; the others stay.
  s->findChild<QPushButton*>("siCardX-p2")->click();
  shop.settle();
  EXPECT_FALSE(eggs);
  EXPECT_EQ(card("p1"), rice);
  EXPECT_EQ(card("p3"), oil);
  EXPECT_EQ(shownOrder(), (QStringList{"p1", "p3"}));

  // The bill's order, with a product back in the middle on a new card.
  auto back = std::make_shared<StockInLine>(*Phase5Queries(*shop.db).getProduct("p2"));
  back->setBase(6);
  s->bill().lines = {oilLine, back, riceLine};
  s->scheduleRender();
  shop.settle();
  EXPECT_EQ(shownOrder(), (QStringList{"p3", "p2", "p1"}));
  EXPECT_EQ(card("p1"), rice);
  EXPECT_EQ(chips(card("p2")), QStringList{packQtyLabel(back->product, 6)});

  // A product bought as a type and loose: one card, a pill per line (the type's name and
  // " × " before its quantity), and its labels on their own line, each once.
  const QString red = *VariantRepo(*shop.db).create("owner", std::nullopt, "Red", {{"colour", "Red"}}, std::nullopt, "p1");
  auto redLine = std::make_shared<StockInLine>(riceLine->product, ProductVariantQueries(*shop.db).getVariant(red));
  redLine->setBase(2);
  redLine->condition = QStringLiteral("old");
  redLine->status = riceLine->status = QStringLiteral("pending");
  s->bill().lines << redLine;
  s->scheduleRender();
  shop.settle();
  EXPECT_EQ(shownOrder(), (QStringList{"p3", "p2", "p1"}));
  EXPECT_EQ(chips(rice), (QStringList{packQtyLabel(riceLine->product, 3), "Red \u00d7 " + packQtyLabel(riceLine->product, 2)}));
  EXPECT_EQ(text(rice, "siGroupTags"), "Old \u00b7 Pending");
  EXPECT_EQ(text(oil, "siGroupTags"), "<none>");
  s->bill().lines.removeOne(redLine);
  riceLine->status = QStringLiteral("received");

  // A line set aside in this visit is the user's own choice: no door undoes it.
  riceLine->toShelf = false;
  riceLine->status = QStringLiteral("pending");
  s->scheduleRender();
  shop.settle();
  EXPECT_FALSE(rice->findChild<QPushButton*>("purMarkReceived-p1"));
  // A line of the saved bill still waiting says so beside its mark-received door, which
  // puts it on the shelf.
  riceLine->stored = true;
  s->scheduleRender();
  shop.settle();
  auto* mark = rice->findChild<QPushButton*>("purMarkReceived-p1");
  ASSERT_TRUE(mark);
  EXPECT_EQ(text(rice, "siGroupHeld"), "Stock not added yet.");
  mark->click();
  shop.settle();
  EXPECT_TRUE(riceLine->toShelf && riceLine->shelvedNow);
  EXPECT_EQ(riceLine->status, "received");
  EXPECT_TRUE(s->bill().linesTouched);
  EXPECT_FALSE(rice->findChild<QPushButton*>("purMarkReceived-p1"));
  EXPECT_EQ(text(rice, "siGroupHeld"), "<none>");
  // All gone: no card is left and the empty box shows.
  const QList<StockInLinePtr> all = s->bill().lines;
  s->bill().removeLines(all);
  s->scheduleRender();
  shop.settle();
  EXPECT_TRUE(shownOrder().isEmpty());
  EXPECT_TRUE(s->findChild<QLabel*>("siItemsNone")->isVisible());
}

TEST(StockInScreen, EditOfAHeldBillAsksBeforeAddingStock) {
  BillShop shop;
  const QString pid = shop.savedHeldBill({"p1"}, 5, QStringLiteral("200"));

  StockInScreen* s = shop.openBill(QStringLiteral("/products/stock-in/edit/") + pid);
  ASSERT_TRUE(s);
  ASSERT_TRUE(test::waitFor([&] { return s->view() == View::bill; }));
  EXPECT_EQ(s->pageTitle(), "Edit bill");
  ASSERT_EQ(s->bill().lines.size(), 1);
  auto fresh = std::make_shared<StockInLine>(*Phase5Queries(*shop.db).getProduct("p3"));
  fresh->setBase(2);
  fresh->rateText = QStringLiteral("100");
  s->bill().applyResult({fresh}, {});
  s->scheduleRender();
  shop.settle();
  EXPECT_TRUE(s->dirty());
  s->saveButton()->click();
  QDialog* ask = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (ask = shop.window->findChild<QDialog*>("siPostStockDialog")) && ask->isVisible(); }));
  // A second tap while the question is open starts nothing.
  EXPECT_TRUE(s->bill().saving);
  EXPECT_TRUE(test::waitFor([&] { return !s->saveButton()->isEnabled(); }));
  ask->findChild<QPushButton*>("purAddStockNo")->click();
  ASSERT_TRUE(test::waitFor([&] { return shop.stack->top() == shop.base; }));
  EXPECT_EQ(shop.snackText(), "Stock added · 2 items · Stock not added yet.");
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM purchase_items WHERE deleted_at IS NULL AND status = 'pending'"), 2);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE deleted_at IS NULL"), 0);
}

// The receive doors belong to the saved bill's waiting goods: two of them bring the
// receive-all door, a line set aside in this visit counts for neither.
TEST(StockInScreen, TheReceiveDoorsFollowTheSavedBillsWaitingGoods) {
  BillShop shop;
  const QString pid = shop.savedHeldBill({"p1", "p2"}, 4, QString());

  StockInScreen* s = shop.openBill(QStringLiteral("/products/stock-in/edit/") + pid);
  ASSERT_TRUE(s);
  ASSERT_TRUE(test::waitFor([&] { return s->view() == View::bill; }));
  auto* all = s->findChild<QPushButton*>("purReceiveAll");
  auto door = [&](const char* id) { return s->findChild<QPushButton*>(QStringLiteral("purMarkReceived-") + id); };
  EXPECT_TRUE(all->isVisibleTo(s));
  ASSERT_TRUE(door("p1") && door("p2"));
  auto fresh = std::make_shared<StockInLine>(*Phase5Queries(*shop.db).getProduct("p3"));
  fresh->setBase(2);
  fresh->toShelf = false;
  fresh->status = QStringLiteral("pending");
  s->bill().applyResult({fresh}, {});
  s->scheduleRender();
  shop.settle();
  EXPECT_FALSE(door("p3"));
  door("p1")->click();
  shop.settle();
  EXPECT_FALSE(door("p1"));
  EXPECT_TRUE(door("p2"));
  EXPECT_FALSE(all->isVisibleTo(s));  // one waiting line is not enough
  EXPECT_FALSE(fresh->toShelf);
}

TEST(StockInScreen, Pictures) {
  test::forEachLook([](StockShop& base, const QString& tail) {
    base.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('s1', 'biz', 'supplier', "
             "'Ali Traders', 0, 0)");
    AppRouter::instance().pushLocation("/products/stock-in?supplier=s1", BillShop::prefill({{"p2", 30}, {"p1", 12.5}}));
    base.settle();
    auto* s = base.stack->top()->findChild<StockInScreen*>();
    ASSERT_TRUE(s);
    s->bill().lines[0]->rateText = QStringLiteral("600");
    s->bill().lines[1]->rateText = QStringLiteral("240");
    s->bill().paid = QStringLiteral("2000");
    s->scheduleRender();
    base.settle();
    EXPECT_FALSE(test::savePng(base.window.get(), QStringLiteral("stock_in_bill_") + tail).isEmpty());
    s->bill().lines[0]->extras = {QVariantMap{{"label", "Batch"}, {"type", "text"}, {"value", "B-7"}}};
    spawn([](QPointer<StockInScreen> page) -> QCoro::Task<> {
      if (page) co_await page->openItem(page->bill().linesOf("p2"), false, true);
    }(s), s);
    base.settle();
    EXPECT_FALSE(test::savePng(base.window.get(), QStringLiteral("stock_in_item_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
