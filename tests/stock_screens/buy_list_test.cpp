// "What to buy": the filter value, the hides, the stepper and the shared text, and
// the screen over a shop with two suppliers and the open market.
#include <QCheckBox>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QBuffer>
#include <QHelpEvent>

#include "core/format/money_format.h"
#include "core/pdf/pdf_present.h"
#include "core/providers/shared_providers.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/account/control_seams.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/supplier_repo.h"
#include "core/stock/buy_list.h"
#include "core/stock/buy_list_hides.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/stored_image.h"
#include "features/stock/low_stock_screen.h"
#include "stock_screens/stock_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;

// The count goes up by one for each choice that differs from the default value. The arm and the
// supplier make 2, and in the last check hideNoAlert, showHidden and a sort of costly make 3. The
// supplier and the open market share one slot because both answer the question of whom to buy
// from.
TEST(BuyListFilter, ActiveCountCopyAndEquality) {
  const BuyListFilter none;
  EXPECT_FALSE(none.active());
  EXPECT_EQ(none.activeCount(), 0);
  const BuyListFilter two = none.copyWith({.arm = BuyArm::low, .supplierId = QStringLiteral("s1")});
  EXPECT_EQ(two.activeCount(), 2);
  EXPECT_EQ(two.copyWith({.bazaarOnly = true}).activeCount(), 2) << "a supplier and the open market count once";
  // clearSupplier wins over what the same call sets: bazaarOnly is passed as true here and still
  // comes out false, and the supplier s1 is gone. To move from a supplier to the open market a
  // caller therefore needs two calls, the first to clear and the second to set bazaarOnly.
  const BuyListFilter cleared = two.copyWith({.bazaarOnly = true, .clearSupplier = true});
  EXPECT_FALSE(cleared.bazaarOnly);
  EXPECT_FALSE(cleared.supplierId);
  const BuyListFilter same = none.copyWith({.arm = BuyArm::low, .supplierId = QStringLiteral("s1")});
  EXPECT_EQ(two, same);
  // Qt's hashed containers look up by hash first and compare after, so two filters that are equal
  // but hash apart would be missed as keys. A field added to the equality must keep this true.
  EXPECT_EQ(qHash(two), qHash(same));
  EXPECT_TRUE(none.copyWith({.showHidden = true}).active());
  EXPECT_EQ(none.copyWith({.hideNoAlert = true, .showHidden = true, .sort = BuySort::costly}).activeCount(), 3);
}

TEST(BuyListFilter, StepperQuantitiesAndPicks) {
  // The first argument is the present moment in milliseconds and the second a number of days: 7
  // days of 86,400,000 ms make 604,800,000, which is added to 1000.
  EXPECT_EQ(buyHideUntilMillis(1000, 7), 1000 + 604'800'000LL);
  EXPECT_EQ(stepBuyQty(1.5, -1), 1) << "0.5 is raised to 1";
  // The step is rounded to two decimals after the adding: 3.3333 + 1 = 4.3333 becomes 4.33. The
  // comparison is exact, so the result has to be the very double the literal 4.33 stands for.
  EXPECT_EQ(stepBuyQty(3.3333, +1), 4.33);
  EXPECT_EQ(stepBuyQty(1, -1), 1);
  // A whole number loses its decimals, and other values are written with as many digits as it
  // takes to read the same double back. That is why 0.1 + 0.2 shows its full tail: the text
  // function does no rounding of its own, which the stepper does instead.
  EXPECT_EQ(buyQtyText(2.0), QStringLiteral("2"));
  EXPECT_EQ(buyQtyText(2.5), QStringLiteral("2.5"));
  EXPECT_EQ(buyQtyText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
  // Repeated products are joined into one pick, in the order they first appear. Each quantity is
  // raised to at least 1 before the adding: b comes as 0 and -4, counts as 1 + 1 and ends at 2.
  // Adding first and raising afterwards would give 1.
  const QList<BuyPick> summed =
      sumBuyPicks({{QStringLiteral("a"), 2}, {QStringLiteral("b"), 0}, {QStringLiteral("a"), 3}, {QStringLiteral("b"), -4}});
  ASSERT_EQ(summed.size(), 2);
  EXPECT_EQ(summed[0].productId, QStringLiteral("a"));
  EXPECT_EQ(summed[0].qty, 5);
  EXPECT_EQ(summed[1].qty, 2) << "0 or less counts as 1";
}

// Each write reads the stored text, drops what no longer holds, applies the one change and stores
// the rest. An end time hides until that moment, 0 hides without an end, and an absent value takes
// the hide away.
TEST(BuyListHides, WriteKeepsLiveEntriesAndEmptiesToNoValue) {
  StockShop shop;
  UserPrefs& prefs = shop.container->read(userPrefsProvider);
  const QString key = buyHiddenPrefKey(QStringLiteral("biz"));
  const qint64 now = 1'700'000'000'000;
  // Stored as raw text so that the next write meets entries it has to drop: "old" ended at
  // millisecond 5, far before now, and "x" holds true where an end time belongs.
  prefs.set(key, QStringLiteral("{\"old\": 5, \"x\": true}"));
  setBuyHide(prefs, QStringLiteral("biz"), QStringLiteral("p1"), buyHideUntilMillis(now, 1), now);
  // The qint64 matters: it makes the optional hold a 0, a hide without an end, which is not the
  // same as the absent value that removes the hide. Such a 0 is smaller than now, so the check for
  // lapsed entries has to spare it, as the map expected here shows.
  setBuyHide(prefs, QStringLiteral("biz"), QStringLiteral("p2"), qint64(0), now);
  EXPECT_EQ(buyHidesFromText(prefs.get(key), now),
            (QMap<QString, qint64>{{QStringLiteral("p1"), now + 86'400'000LL}, {QStringLiteral("p2"), 0}}))
      << "lapsed and unusable entries go on the next write";
  setBuyHide(prefs, QStringLiteral("biz"), QStringLiteral("p1"), std::nullopt, now);
  setBuyHide(prefs, QStringLiteral("biz"), QStringLiteral("p2"), std::nullopt, now);
  EXPECT_FALSE(prefs.get(key).has_value()) << "no value, not an empty object";
  // Text that can't be read as JSON counts as no hides at all. The write doesn't fail on it but
  // replaces it, so p3 ends up as the one entry.
  prefs.set(key, QStringLiteral("not json"));
  setBuyHide(prefs, QStringLiteral("biz"), QStringLiteral("p3"), qint64(0), now);
  EXPECT_EQ(prefs.get(key), QStringLiteral("{\"p3\":0}"));
  setBuyHide(prefs, QString(), QStringLiteral("p3"), std::nullopt, now);
  EXPECT_EQ(prefs.get(key), QStringLiteral("{\"p3\":0}")) << "no business: nothing happens";
}

// A shop whose rice and eggs come from two suppliers and whose oil from the market;
// all three have run low.
struct BuyShop {
  // The purchases come first and the alert level after them. They leave 4 rice, 6 eggs and 1 oil
  // in stock, and a level of 10 then puts all three on the list with 6, 4 and 9 suggested. Tests
  // that work out totals or count rows lean on these numbers.
  explicit BuyShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760))
      : shop(std::move(rights), size) {
    shop.db->setCursor("wallets", QDateTime::currentDateTime());
    shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
             "('sb', 'biz', 'supplier', 'b traders', 0, 0), ('sa', 'biz', 'supplier', 'A Traders', 0, 0)");
    shop.run("INSERT INTO party_phones (id, business_id, party_id, phone, position, created_at, updated_at) VALUES "
             "('ph1', 'biz', 'sa', '03001234567', 0, 0, 0)");
    buy("p1", "sb", 4, 20000);
    buy("p2", "sa", 6, 1500);
    buy("p3", std::nullopt, 1, 50000);
    // There is no WHERE, so each product present at this moment gets the level. One that a test
    // adds later, such as the sugar p4, is left out of it.
    shop.run("UPDATE products SET low_stock_threshold = 10");
  }
  // Records a one-line purchase through the repository, so that stock, last cost and the product's
  // supplier come from the same path the app uses. Rates are in paisa, 20000 being Rs 200. The
  // ASSERT needs a function that returns void, and a failure there leaves this helper alone, not
  // the test that built the shop.
  void buy(const char* product, std::optional<const char*> supplier, double qty, qint64 rate) {
    NewPurchase p;
    p.actorUserId = QStringLiteral("owner");
    p.businessId = QStringLiteral("biz");
    PurchaseLine l;
    l.productId = QString::fromLatin1(product);
    l.itemName = QString::fromLatin1(product);
    l.qty = qty;
    l.ratePaisa = rate;
    p.lines = {l};
    // Taken from the line so that the bill's total and its line agree: 4 at 20000 paisa make
    // 80000.
    p.amountPaisa = l.amountPaisa();
    p.date = QDateTime::currentDateTime();
    // Left unset for a purchase on the open market; the product then lands in the group without a
    // supplier.
    if (supplier) p.supplierPartyId = QString::fromLatin1(*supplier);
    ASSERT_TRUE(SupplierRepo(*shop.db).addPurchase(p));
  }
  LowStockScreen* open() {
    auto* s = qobject_cast<LowStockScreen*>(shop.open(QStringLiteral("/low-stock")));
    // Settling inside the condition lets queued work run between two looks at the screen. The null
    // check makes a failed cast end as a timeout instead of a crash, and callers still have to
    // assert the pointer this returns.
    EXPECT_TRUE(test::waitFor([&] { shop.settle(); return s && s->mainLoaded(); }, 3000));
    return s;
  }
  StockShop shop;
};

// Each of the two rights is tried alone and neither opens the list; both together do, as the test
// without supplier or cost rights shows. The screen is opened straight from the shop because
// BuyShop::open would wait for a list to load.
TEST(LowStockScreen, RightsGateTheList) {
  for (const QSet<QString>& rights : {QSet<QString>{QStringLiteral("view_products")}, QSet<QString>{QStringLiteral("view_buy_list")}}) {
    BuyShop b(rights);
    auto* s = qobject_cast<LowStockScreen*>(b.shop.open(QStringLiteral("/low-stock")));
    ASSERT_TRUE(s);
    // Brings the labels up to date with the screen's state at once. Tests call it before they read
    // a widget's text or visibility, while groups, rows and totals are read from the state itself.
    s->renderNow();
    EXPECT_TRUE(s->lockText()->isVisible());
    EXPECT_EQ(s->lockText()->text(), QStringLiteral("You don't have access to this"));
    EXPECT_TRUE(s->shownRows().isEmpty());
  }
}

TEST(LowStockScreen, GroupsTotalsAndTheSharedText) {
  BuyShop b;
  LowStockScreen* s = b.open();
  ASSERT_TRUE(s);
  ASSERT_EQ(s->groups().size(), 3);
  EXPECT_EQ(s->groups()[0].title, QStringLiteral("A Traders")) << "titles compare in lower case";
  EXPECT_EQ(s->groups()[0].phone, QStringLiteral("03001234567"));
  EXPECT_EQ(s->groups()[1].title, QStringLiteral("b traders"));
  EXPECT_EQ(s->groups()[2].title, QStringLiteral("From the bazaar \u2014 no supplier")) << "the open market comes last";
  s->renderNow();
  EXPECT_EQ(s->countLabel()->text(), QStringLiteral("3 to buy"));
  // Suggested: threshold - stock: rice 6 kg at Rs 200, eggs 4 at Rs 15, oil 9 at Rs 500.
  EXPECT_EQ(s->listTotal(), 120000 + 6000 + 450000);
  // Eggs go from the suggested 4 to 5 and rice from 6 to 5, with oil left at 9. The new total is 5
  // x 1500 + 5 x 20000 + 9 x 50000 = 557,500 paisa, which is Rs 5,575.
  s->step(QStringLiteral("p2"), +1);
  s->step(QStringLiteral("p1"), -1);
  s->renderNow();
  EXPECT_EQ(s->valueLabel()->text(), QStringLiteral("Will cost about Rs 5,575")) << "totals follow the stepper";
  // The argument holds positions in groups(), so 0 and 1 take the two suppliers and leave the
  // market out. Each group gets its own heading, a blank line parts them, and the quantities are
  // the stepped ones.
  EXPECT_EQ(s->shareTextOf({0, 1}),
            QStringLiteral("What to buy \u2014 A Traders\n\u2022 Eggs \u2014 5 piece\n\nWhat to buy \u2014 b traders\n\u2022 "
                           "Basmati rice \u2014 5 kg"));
}

// The shop's currency changed elsewhere while the list is open shows on its total.
TEST(LowStockScreen, TheTotalFollowsTheShopsCurrency) {
  BuyShop b;
  LowStockScreen* s = b.open();
  ASSERT_TRUE(s);
  s->renderNow();
  // A list without a total gives 0 here and stops at the next line, so the currency checks can't
  // pass on a missing or zero amount.
  const qint64 total = s->listTotal().value_or(0);
  ASSERT_GT(total, 0);
  ASSERT_EQ(s->valueLabel()->text(), QStringLiteral("Will cost about ") + formatPaisa(total, u"PKR"));
  // The row is changed behind the screen's back, and the announcement then tells those who watch
  // the businesses table. The amount is not converted: the same number of minor units is expected,
  // written in the other currency.
  b.shop.run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  b.shop.db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] {
    b.shop.settle();
    return s->valueLabel()->text() == QStringLiteral("Will cost about ") + formatPaisa(total, u"USD");
  }, 2000)) << s->valueLabel()->text().toStdString();
}

TEST(LowStockScreen, WithoutSupplierOrCostRights) {
  BuyShop b(QSet<QString>{QStringLiteral("view_buy_list"), QStringLiteral("view_products")});
  LowStockScreen* s = b.open();
  ASSERT_TRUE(s);
  // Without the right to see suppliers, rice and eggs fall into one group whose title is empty, so
  // that no name leaks through a heading. The market's oil keeps a group of its own, which makes
  // two groups and not three.
  ASSERT_EQ(s->groups().size(), 2);
  EXPECT_TRUE(s->groups()[0].title.isEmpty()) << "one untitled group for the suppliers' rows";
  EXPECT_EQ(s->groups()[0].rows.size(), 2);
  EXPECT_TRUE(s->groups()[1].openMarket);
  s->renderNow();
  // An absent total, not 0: a zero would read as a list that costs nothing, while the absent value
  // takes the label off the screen.
  EXPECT_FALSE(s->listTotal());
  EXPECT_FALSE(s->valueLabel()->isVisible());
  for (const auto& r : s->shownRows()) EXPECT_FALSE(r.lastCostPaisa) << "no cost reaches a screen without the right";
  EXPECT_FALSE(s->stockInBar()->isVisible());
  EXPECT_FALSE(s->selectAll()->isVisible()) << "no stock-in right: no picking";
}

TEST(LowStockScreen, HidesPicksAndShowingHidden) {
  BuyShop b;
  LowStockScreen* s = b.open();
  ASSERT_TRUE(s);
  s->togglePick(QStringLiteral("p1"));
  // Read once and used for both the hide and the expected end time, so that the two agree to the
  // millisecond.
  const qint64 now = Clock::current().now().toMSecsSinceEpoch();
  s->rowMenu(QStringLiteral("p1"));
  b.shop.settle();
  // The menu is only checked for offering the one-day hide. The hide itself goes through the
  // screen's own call, where the test can choose the end time.
  auto* hideDay = b.shop.window->findChild<QWidget*>(QStringLiteral("bl-menu-hide1"));
  ASSERT_TRUE(hideDay);
  s->hide(QStringLiteral("p1"), buyHideUntilMillis(now, 1));
  b.shop.settle();
  EXPECT_EQ(b.shop.snackText(), QStringLiteral("Hidden from the buying list"));
  EXPECT_FALSE(s->picked().contains(QStringLiteral("p1"))) << "hiding a picked row unpicks it";
  EXPECT_TRUE(test::waitFor([&] { b.shop.settle(); return s->shownRows().size() == 2; }, 3000));
  EXPECT_EQ(s->hides().value(QStringLiteral("p1")), now + 86'400'000LL);
  // The row comes back into view while its hide stays stored, so 3 rows are shown again although
  // p1 is still hidden. Lifting the hide is a separate step.
  s->setFilter(s->filter().copyWith({.showHidden = true}));
  EXPECT_TRUE(test::waitFor([&] { b.shop.settle(); return s->shownRows().size() == 3; }, 3000));
  s->hide(QStringLiteral("p1"), std::nullopt);
  b.shop.settle();
  EXPECT_EQ(b.shop.snackText(), QStringLiteral("Back on the buying list"));
  EXPECT_FALSE(s->picked().contains(QStringLiteral("p1"))) << "showing it again does not pick it";
  // p1 was the one entry, so lifting its hide leaves nothing to store and the preference loses its
  // value.
  EXPECT_FALSE(b.shop.container->read(userPrefsProvider).get(buyHiddenPrefKey(QStringLiteral("biz"))).has_value());
}

// An action pressed inside the search's pause takes the rows the search is about to
// show: "Select all" picks only the searched rice, and a supplier's heading the search
// hides picks nothing.
TEST(LowStockScreen, ActionsInsideTheSearchPauseTakeTheSearchedRows) {
  struct Case {
    const char* name;
    std::function<void(LowStockScreen*)> press;
    QSet<QString> picked;
  };
  // The second case clicks row 0, which is the heading of A Traders before the search. Once "rice"
  // is applied, row 0 is the heading of b traders. Nothing may be picked: a click that kept its
  // row number and was read against the new list would pick the rice.
  const Case cases[] = {
      {"the Select all pill", [](LowStockScreen* s) { s->selectAll()->click(); }, {QStringLiteral("p1")}},
      {"the heading of a supplier the search hides", [](LowStockScreen* s) { s->clicked(0, BuyHit::selectGroup); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuyShop b;
    LowStockScreen* s = b.open();
    ASSERT_TRUE(s);
    s->renderNow();
    ASSERT_EQ(s->groups().size(), 3);
    // The keys are typed and the action pressed before the shop's clock moves, so the press falls
    // inside the search's pause. Only then do the 400 ms pass and let the searched list settle at
    // one row.
    QTest::keyClicks(s->searchField(), QStringLiteral("rice"));
    c.press(s);
    b.shop.clock.advance(400);
    EXPECT_TRUE(test::waitFor([&] { b.shop.settle(); return s->mainLoaded() && s->shownRows().size() == 1; }, 60000));
    EXPECT_EQ(s->picked(), c.picked);
  }
}

TEST(LowStockScreen, EmptyStatesAndSearch) {
  BuyShop b;
  LowStockScreen* s = b.open();
  ASSERT_TRUE(s);
  // applySearch runs the search without waiting for its pause. Three reasons for an empty list are
  // tried one after the other, each with its own words: a search, a filter, and finally nothing
  // low at all.
  s->searchField()->setText(QStringLiteral("  zzz "));
  s->applySearch();
  EXPECT_TRUE(test::waitFor([&] { b.shop.settle(); return s->mainLoaded() && s->shownRows().isEmpty(); }, 3000));
  s->renderNow();
  EXPECT_EQ(s->emptyText()->text(), QStringLiteral("Nothing found"));
  s->searchField()->clear();
  // The stocks are 4, 6 and 1, so no product is out and this arm leaves an empty list with the
  // button that clears the filters.
  s->setFilter(s->filter().copyWith({.arm = BuyArm::out}));
  EXPECT_TRUE(test::waitFor([&] { b.shop.settle(); return s->mainLoaded() && s->shownRows().isEmpty(); }, 3000));
  s->renderNow();
  EXPECT_EQ(s->emptyText()->text(), QStringLiteral("Nothing matches these filters"));
  EXPECT_TRUE(s->clearFilters()->isVisible());
  s->clearFilters()->click();
  EXPECT_TRUE(test::waitFor([&] { b.shop.settle(); return s->shownRows().size() == 3; }, 3000));
  // Without an alert level nothing counts as low. Search and filters are clear by now, so the
  // words for an empty buying list are the ones due.
  b.shop.run("UPDATE products SET low_stock_threshold = NULL");
  EXPECT_TRUE(test::waitFor([&] { b.shop.settle(); return s->mainLoaded() && s->shownRows().isEmpty(); }, 3000));
  s->renderNow();
  EXPECT_TRUE(s->emptyText()->text().endsWith(QStringLiteral("Nothing to buy right now")));
  EXPECT_EQ(s->countLabel()->text(), QStringLiteral("0 to buy"));
  EXPECT_FALSE(s->shareButton()->isVisible());
}

TEST(LowStockScreen, HandPicksAndStockInCarryTheQuantities) {
  BuyShop b;
  b.shop.product("p4", QStringLiteral("Sugar"), "kg");
  // With 100 in stock and no alert level the sugar isn't on the list by itself, so it can only get
  // there as a hand pick.
  b.shop.run("UPDATE products SET stock_cached = 100 WHERE id = 'p4'");
  QVariant carried;
  // A bare widget takes the route of the bill screen and keeps the lines it was sent. The lambda
  // writes to carried by reference, so carried has to stay alive for as long as the route can be
  // opened.
  registerScreen(*b.shop.container, QStringLiteral("StockInScreen"),
                 [&carried](const RouteMatch& m, ProviderContainer&, QWidget* parent) -> QWidget* {
                   carried = m.args.raw(QStringLiteral("lines"));
                   return new QWidget(parent);
                 });
  LowStockScreen* s = b.open();
  ASSERT_TRUE(s);
  // The two sugar picks are summed to 5 and add a row, making 4. Rice is on the list already: its
  // 7 replaces the suggested 6 and is not added to it.
  s->addPicks({{QStringLiteral("p4"), 2}, {QStringLiteral("p4"), 3}, {QStringLiteral("p1"), 7}});
  EXPECT_TRUE(test::waitFor([&] { b.shop.settle(); return s->shownRows().size() == 4; }, 3000));
  EXPECT_EQ(s->overrides().value(QStringLiteral("p4")), 5);
  EXPECT_EQ(s->extraIds(), QStringList{QStringLiteral("p4")}) << "a product on the list only gets its quantity";
  EXPECT_EQ(s->overrides().value(QStringLiteral("p1")), 7);
  s->rowMenu(QStringLiteral("p4"));
  b.shop.settle();
  EXPECT_TRUE(b.shop.window->findChild<QWidget*>(QStringLiteral("bl-menu-delete")));
  for (const char* id : {"p1", "p2", "p4"}) s->togglePick(QString::fromLatin1(id));
  s->renderNow();
  EXPECT_TRUE(s->stockInBar()->text().startsWith(QStringLiteral("Stock in 3 items")));
  s->stockInBar()->click();
  b.shop.settle();
  const QVariantList lines = carried.toList();
  // The picks were made as rice, eggs, sugar, but the lines go out in the order of the groups. The
  // bill carries the quantities set by hand, 7 for rice and 5 for sugar.
  ASSERT_EQ(lines.size(), 3);
  // Group order: A Traders (eggs), b traders (rice), the market (sugar).
  EXPECT_EQ(lines[0].toMap().value(QStringLiteral("productId")).toString(), QStringLiteral("p2"));
  EXPECT_EQ(lines[1].toMap().value(QStringLiteral("qty")).toDouble(), 7);
  EXPECT_EQ(lines[2].toMap().value(QStringLiteral("qty")).toDouble(), 5);
  for (int i = 0; i < b.shop.stack->count(); ++i)
    EXPECT_FALSE(qobject_cast<LowStockScreen*>(b.shop.stack->pageAt(i))) << "the buy list gave its place to the bill";
}

TEST(LowStockScreen, OneSuppliersFilterKeepsTheWholeListsDocumentAndItsHandPicks) {
  BuyShop b;
  b.shop.product("p4", QStringLiteral("Sugar"), "kg");
  b.shop.run("UPDATE products SET stock_cached = 100 WHERE id = 'p4'");
  LowStockScreen* s = b.open();
  ASSERT_TRUE(s);
  s->setFilter(s->filter().copyWith({.supplierId = QStringLiteral("sa")}));
  ASSERT_TRUE(test::waitFor([&] { b.shop.settle(); return s->shownRows().size() == 1; }, 3000));
  QStringList whole;
  // Collected while the filter shows one row. The ids are sorted because the rows come in group
  // order, which is no concern of this check.
  for (const auto& r : s->wholeListRows()) whole << r.product.id();
  whole.sort();
  EXPECT_EQ(whole, (QStringList{"p1", "p2", "p3"})) << "the whole list's paper covers every supplier";
  // Rice is on the list, only out of view under the filter: it takes the quantity and stays
  // out of view; sugar is not on the list and is added.
  s->addPicks({{QStringLiteral("p1"), 7}, {QStringLiteral("p4"), 2}});
  // Eggs are shown by the filter and sugar as a hand pick, which makes 2. Clearing the supplier
  // then shows the three low products and the sugar, 4 in all.
  EXPECT_TRUE(test::waitFor([&] { b.shop.settle(); return s->shownRows().size() == 2; }, 3000));
  EXPECT_EQ(s->extraIds(), QStringList{QStringLiteral("p4")});
  EXPECT_EQ(s->overrides().value(QStringLiteral("p1")), 7);
  s->setFilter(s->filter().copyWith({.clearSupplier = true}));
  EXPECT_TRUE(test::waitFor([&] { b.shop.settle(); return s->shownRows().size() == 4; }, 3000));
}

TEST(LowStockScreen, HoldingARowOpensItsMenuAndIsNoTap) {
  BuyShop b;
  LowStockScreen* s = b.open();
  ASSERT_TRUE(s);
  QListView* list = s->list();
  // The last row is a product's (each group starts with its title).
  const QModelIndex row = list->model()->index(list->model()->rowCount() - 1, 0);
  ASSERT_TRUE(row.isValid());
  const QPoint at = list->visualRect(row).center();
  // The button stays down while the test waits, so the menu has to come from the hold itself. The
  // release that follows would count as a tap and open the product if the hold had not used up the
  // press.
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(test::waitFor([&] { return b.shop.window->findChild<QWidget*>(QStringLiteral("bl-menu-hide1")); }, 3000));
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  b.shop.settle();
  EXPECT_EQ(b.shop.stack->top(), s) << "the hold did not open the product";
}

// The painted buttons name themselves under the pointer: the group's WhatsApp and PDF
// buttons and each row's pick toggle.
TEST(LowStockScreen, ThePaintedButtonsNameThemselves) {
  BuyShop b;
  LowStockScreen* s = b.open();
  ASSERT_TRUE(s);
  QListView* list = s->list();
  auto* delegate = qobject_cast<BuyListDelegate*>(list->itemDelegate());
  ASSERT_TRUE(delegate);
  // A class template can't carry Qt's meta-object, so there is no qobject_cast to this type. The
  // cast is unchecked and holds as long as the screen gives its list this very model.
  const auto* model = static_cast<const WatchedListModel<BuyEntry>*>(list->model());
  // Asks the delegate for its words on a grid of points 2 px apart and keeps the distinct answers,
  // so the test needs no knowledge of where the buttons sit. The 12 px taken off each side turn
  // the view's row into the area the delegate works in.
  const auto tipsOf = [&](int row) {
    QSet<QString> tips;
    const QRect r = list->visualRect(list->model()->index(row, 0));
    for (int y = r.top(); y <= r.bottom(); y += 2)
      for (int x = r.left(); x <= r.right(); x += 2)
        if (const QString t = delegate->tipAt(r.adjusted(12, 0, -12, 0), model->rowAt(row), QPoint(x, y)); !t.isEmpty())
          tips << t;
    return tips;
  };
  // Row 0 is A Traders' title (with a phone), row 1 its eggs.
  EXPECT_EQ(tipsOf(0), (QSet<QString>{QStringLiteral("Send on WhatsApp"), QStringLiteral("Share this list as PDF")}));
  EXPECT_EQ(tipsOf(1), QSet<QString>{QStringLiteral("Add to the bill")});
  // A real hover over the pick toggle shows its words.
  const QRect r = list->visualRect(list->model()->index(1, 0));
  // Walks in from the right edge to the first point that has words. The help event goes to the
  // viewport, where an item view takes its mouse and hover events, and carries the point in both
  // local and global coordinates.
  for (int x = r.right(); x >= r.left(); --x) {
    const QPoint at(x, r.center().y());
    if (delegate->tipAt(r.adjusted(12, 0, -12, 0), model->rowAt(1), at).isEmpty()) continue;
    QHelpEvent e(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &e);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Add to the bill"));
    break;
  }
}

// Each row carries its product's photo as the device holds it, and the box sign without one.
TEST(LowStockScreen, RowsShowTheProductsPhoto) {
  BuyShop b;
  QImage red(40, 40, QImage::Format_RGB32);
  red.fill(QColor(220, 30, 30));
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
  }
  b.shop.run("UPDATE products SET photo_url = 'biz/products/rice.png' WHERE id = 'p1'");
  // Set before the screen opens, so that the first painting already finds the photo. The bytes are
  // captured by value because the container keeps the function, and any other reference answers
  // that there is no picture.
  b.shop.container->read(imageSourceSeamProvider).peekImage = [png](const QString& ref, bool) -> std::optional<QByteArray> {
    if (ref == u"biz/products/rice.png") return png;
    return std::nullopt;
  };
  LowStockScreen* s = b.open();
  ASSERT_TRUE(s);
  QListView* list = s->list();
  const auto* model = static_cast<const WatchedListModel<BuyEntry>*>(list->model());
  const auto photoPixel = [&](const char* product) {
    for (int i = 0; i < model->rowCount(); ++i) {
      const BuyEntry& e = model->rowAt(i);
      // Group titles stand in the same model without a product row, so they are passed over before
      // the id is read.
      if (!e.row || e.row->product.id() != QLatin1String(product)) continue;
      const QRect r = list->visualRect(model->index(i, 0));
      // The picture is in device pixels while the layout is in logical ones: the photo's centre is
      // 12 + 14 + 19 = 45 px in, which is pixel 90 on a screen of ratio 2.
      const QImage shot = list->viewport()->grab(r).toImage();
      // The photo's frame starts 12 + 14 px in and is 38 px across, centred on the row.
      return shot.pixelColor(int((12 + 14 + 19) * shot.devicePixelRatio()), int(shot.height() / 2));
    }
    return QColor();
  };
  const QColor rice = photoPixel("p1");
  EXPECT_GT(rice.red(), 180);
  EXPECT_LT(rice.green(), 80);
  const QColor oil = photoPixel("p3");
  // A product that isn't found gives an invalid colour whose red is 0, and that would pass the
  // next check. Validity is therefore asked first.
  EXPECT_TRUE(oil.isValid());
  EXPECT_LT(oil.red(), 180) << "no photo: the box sign on its tint";
}

TEST(LowStockScreen, TheShareMenuOffersThePaperAndItsSettingsByRight) {
  const struct {
    // No set means every right. The text is offered in all four cases, and the PDF row needs
    // share_documents. With edit_business the settings sit as a button on the PDF row if there is
    // one, and otherwise get a row of their own.
    std::optional<QSet<QString>> rights;
    QStringList rows;
    int pdfTrailing;  // -1: no PDF row
  } cases[] = {
      // Every right (the shopkeeper's view): customise, PDF and, where pictures can be made, an image.
      {std::nullopt, {"bl-share-text", "bl-share-pdf"}, pdf::docPngSupported() ? 3 : 2},
      {QSet<QString>{"manage_stock", "view_buy_list", "share_documents"}, {"bl-share-text", "bl-share-pdf"}, pdf::docPngSupported() ? 2 : 1},
      {QSet<QString>{"manage_stock", "view_buy_list", "edit_business"}, {"bl-share-text", "bl-share-customize"}, -1},
      {QSet<QString>{"manage_stock", "view_buy_list"}, {"bl-share-text"}, -1},
  };
  for (const auto& c : cases) {
    BuyShop b(c.rights);
    LowStockScreen* s = b.open();
    ASSERT_TRUE(s);
    s->shareAll();
    b.shop.settle();
    QStringList keys;
    // Compared as a list, so the order of the rows counts as well as which ones are there.
    for (ActionSheetRow* r : b.shop.window->findChildren<ActionSheetRow*>()) keys << r->action().key;
    EXPECT_EQ(keys, c.rows);
    if (c.pdfTrailing >= 0) {
      auto* pdfRow = b.shop.window->findChild<ActionSheetRow*>(QStringLiteral("bl-share-pdf"));
      ASSERT_TRUE(pdfRow);
      EXPECT_EQ(pdfRow->action().trailing.size(), c.pdfTrailing);
    }
  }
}

// The owner's approvals name the supplier whose list is asked for, in English whatever the member's language.
TEST(LowStockScreen, TheApprovalOfOneSuppliersListNamesTheSupplier) {
  const struct {
    std::optional<QString> supplier;
    QString summary;
    AppLanguage language = AppLanguage::en;
  } cases[] = {
      {std::nullopt, QStringLiteral("What to buy")},
      {QStringLiteral("A Traders"), QString::fromUtf8("What to buy — A Traders")},
      {QStringLiteral("  Main Depot (North) "), QString::fromUtf8("What to buy — Main Depot (North)")},
      {QStringLiteral("   "), QStringLiteral("What to buy")},
      {QStringLiteral("A Traders"), QString::fromUtf8("What to buy — A Traders"), AppLanguage::ur},
      {std::nullopt, QStringLiteral("What to buy"), AppLanguage::hi},
  };
  for (const auto& c : cases) {
    // Made before the shop, so the screen is built in the case's language, and undone at the end
    // of each turn.
    test::MemoryLanguage language(c.language);
    BuyShop b;
    LowStockScreen* s = b.open();
    ASSERT_TRUE(s);
    QStringList asked;
    // Records what would be asked of the owner and answers that approval is pending, so the flow
    // stops at the notice. Kind and summary are joined with a slash to be compared in one go.
    b.shop.container->read(docGenGateSeamProvider).gate = [&asked](AppDb&, QString, QString, QString kind, QString summary,
                                                                  QString) -> QCoro::Task<DocGenGate> {
      asked << kind + u'/' + summary;
      co_return DocGenGate::waiting;
    };
    pdf::BuyListInput in;
    in.supplierName = c.supplier;
    bool done = false;
    // What the coroutine needs comes in as parameters, which are copied into its frame and live as
    // long as it does. The guarded pointers read as null if the screen or the container goes
    // first.
    auto run = [](QPointer<QWidget> w, QPointer<ProviderContainer> pc, pdf::BuyListInput input, bool* finished) -> QCoro::Task<> {
      auto sharing = shareBuyListDoc(w, pc, QStringLiteral("biz"), input, false);
      co_await sharing;
      *finished = true;
    };
    auto task = run(s, b.shop.container.get(), in, &done);
    // The "Waiting for approval" notice: dismissed, nothing is made.
    EXPECT_TRUE(test::waitFor([&] {
      // The coroutine stays at the notice until somebody closes it, so each look rejects the
      // dialogs that are visible. Without that, done would stay false until the 5 seconds are
      // over.
      for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
      return done;
    }, 5000));
    // Exactly one request is expected. The name arrives trimmed, and one made of spaces counts as
    // no supplier.
    EXPECT_EQ(asked, QStringList{QStringLiteral("buy_list/") + c.summary});
  }
}

TEST(LowStockScreen, Pictures) {
  // Each look brings its own shop, so the purchase is written out here and not through BuyShop.
  // Only the eggs get a supplier, and 6 at 1500 paisa make the 9000 of the bill.
  test::forEachLook([](StockShop& shop, const QString& tail) {
    shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
             "('sa', 'biz', 'supplier', 'Al-Madina Traders', 0, 0)");
    NewPurchase p;
    p.actorUserId = QStringLiteral("owner");
    p.businessId = QStringLiteral("biz");
    PurchaseLine l;
    l.productId = QStringLiteral("p2");
    l.itemName = QStringLiteral("Eggs");
    l.qty = 6;
    l.ratePaisa = 1500;
    p.lines = {l};
    p.amountPaisa = 9000;
    p.date = QDateTime::currentDateTime();
    p.supplierPartyId = QStringLiteral("sa");
    SupplierRepo(*shop.db).addPurchase(p);
    shop.run("UPDATE products SET low_stock_threshold = 10");
    // Oil is put below zero so that the pictures also show a row with negative stock.
    shop.run("UPDATE products SET stock_cached = -2 WHERE id = 'p3'");
    auto* s = qobject_cast<LowStockScreen*>(shop.open(QStringLiteral("/low-stock")));
    ASSERT_TRUE(s);
    EXPECT_TRUE(test::waitFor([&] { shop.settle(); return s->mainLoaded(); }, 3000));
    s->togglePick(QStringLiteral("p2"));
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("low_stock_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane

#include "core/nav/nav_stack.h"
#include "features/common/kit/filter_kit.h"
#include "features/stock/buy_list_filter_page.h"

namespace qirvane {
namespace {

TEST(BuyListFilterPage, ClearStaysOpenAndSectionsFollowTheirInputs) {
  test::StockShop shop;
  BuyListFilter start;
  start = start.copyWith({.showHidden = true, .supplierId = QStringLiteral("sa")});
  {
    // The result slot is shared with the page. It stays empty until the page hands over a filter,
    // which keeps "nothing chosen yet" apart from a filter with all choices cleared.
    auto out = std::make_shared<std::optional<BuyListFilter>>();
    BuyListFilterPage page(start, {}, true, 0, out);
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("blSupplierAll"))) << "no entries: no supplier section";
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("blShowHidden"))) << "nothing hidden: no switch";
    EXPECT_EQ(page.working().activeCount(), 2) << "the choices stay and still count";
  }
  auto out = std::make_shared<std::optional<BuyListFilter>>();
  // An entry without an id is the open market, the others carry the supplier's id. The summary
  // takes the name from this list by the id held in the filter.
  const QList<BuySupplierEntry> entries{{QStringLiteral("sa"), QStringLiteral("A Traders")},
                                        {std::nullopt, QStringLiteral("From the bazaar")}};
  EXPECT_EQ(buySupplierSummary(currentStrings(), start, entries), QStringLiteral("A Traders"));
  auto* page = new BuyListFilterPage(start, entries, true, 3, out);
  shop.stack->pushPage(page, QStringLiteral("BuyListFilterPage"));
  shop.settle();
  ASSERT_TRUE(page->findChild<QWidget*>(QStringLiteral("blShowHidden")));
  // A switch row: the title once, in bold beside its second line, and a switch.
  EXPECT_TRUE(dynamic_cast<ProductSwitch*>(page->findChild<QCheckBox*>(QStringLiteral("blShowHidden"))));
  // A comparison adds 0 or 1, so this counts the labels with exactly that text. The 3 is the
  // number of hidden items given to the page, and a title drawn twice would make the count 2.
  int titles = 0;
  for (QLabel* l : page->findChildren<QLabel*>()) titles += l->text() == u"Show hidden items (3)";
  EXPECT_EQ(titles, 1);
  // Two calls, since clearing and setting in one would leave bazaarOnly false.
  page->set(page->working().copyWith({.clearSupplier = true}).copyWith({.bazaarOnly = true}));
  EXPECT_FALSE(page->working().supplierId);
  EXPECT_TRUE(page->working().bazaarOnly);
  ASSERT_TRUE(page->shell() && page->shell()->resetButton());
  // Reset empties the page's working copy and no more: the page is still on top and the shared
  // slot still empty, so the list behind it keeps its old filter.
  page->shell()->resetButton()->click();
  shop.settle();
  EXPECT_FALSE(page->working().active());
  EXPECT_EQ(shop.stack->top(), page) << "the page stays until Done";
  EXPECT_FALSE(out->has_value()) << "nothing reaches the list before Done";
}

// The page in every look, its switch rows one on and one off.
TEST(BuyListFilterPage, Pictures) {
  test::forEachLook([](test::StockShop& shop, const QString& tail) {
    BuyListFilter f;
    // One choice is on and showHidden is off. The count of 3 hidden items is what makes the second
    // switch appear at all.
    f = f.copyWith({.hideNoAlert = true});
    auto* page = new BuyListFilterPage(f, {}, true, 3, std::make_shared<std::optional<BuyListFilter>>());
    shop.stack->pushPage(page, QStringLiteral("BuyListFilterPage"));
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("buy_list_filter_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
