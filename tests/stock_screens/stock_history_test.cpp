// The stock history over a small shop: rows of the whole business and of one product,
// what each row says and where a tap leads, search, filter, paging, the gate, and
// its pictures.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include "core/l10n/language_notifier.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/supplier_repo.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/stock/stock_history_screen.h"
#include "stock_screens/stock_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;

// Drives the stock history screen over a StockShop and reads what it shows. Movements come from
// shop.move or, for billed ones, from bill; day dates them, at 10:00 unless told otherwise, so
// their order is known. Tab 0 holds what came in and tab 1 what went out, each with its own limit,
// list and empty text. After an action the tests call settle so the data arrives, and renderNow
// before drawn texts are read. Row words and tap targets come from stockHistoryRowTexts and
// stockHistoryTap, given the screen's own row context or one made by the test.
QDateTime day(int d, int h = 10) { return QDateTime(QDate(2024, 3, d), QTime(h, 0)); }

// Books a bill through the supplier repository, so its stock movements are those the app itself
// writes. Each product gets one line of 3 at 1000 paisa, and the bill is dated 2 March. Without a
// supplier it is a bazaar purchase. Gives back the purchase id, which the rows carry as
// purchaseId.
QString bill(StockShop& shop, std::optional<QString> supplier, const QStringList& products, const QString& billNo) {
  NewPurchase p;
  p.actorUserId = QStringLiteral("owner");
  p.businessId = QStringLiteral("biz");
  p.date = day(2);
  p.supplierPartyId = supplier;
  p.billNo = billNo;
  p.queueApproval = false;
  for (const QString& id : products) {
    PurchaseLine l;
    l.productId = id;
    l.itemName = id;
    l.qty = 3;
    l.ratePaisa = 1000;
    p.lines << l;
    // The total is added up from the lines' own amounts, so the bill and its lines agree.
    p.amountPaisa += l.amountPaisa();
  }
  return shop.container->read(supplierRepoProvider).addPurchase(p).value();
}

// Looks among the rows loaded so far, and gives -1 when the movement is not there, be it on the
// other tab or past the limit.
int rowIndex(const StockHistoryScreen& s, int tab, const QString& movementId) {
  const auto rows = s.shownRows(tab);
  for (int i = 0; i < rows.size(); ++i)
    if (rows[i].move.id() == movementId) return i;
  return -1;
}

StockHistoryScreen* openHistory(StockShop& shop) {
  return qobject_cast<StockHistoryScreen*>(shop.open(QStringLiteral("/products/stock-in/history")));
}

TEST(StockHistory, RowsOfTheWholeBusinessAndWhereTheyLead) {
  // These rights open the history but not supplier names or rates, which the checks on ctx
  // confirm.
  QSet<QString> rights{"view_products", "view_stock_history", "record_purchase"};
  StockShop shop(rights);
  shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('S', 'biz', 'supplier', 'Saleem', 0, 0)");
  // The blanks around 12 must not reach the row, which shows #12.
  const QString named = bill(shop, QStringLiteral("S"), {"p1", "p2", "p3"}, QStringLiteral(" 12 "));
  const QString bazaar = bill(shop, std::nullopt, {"p1"}, QString());
  // The rate of 900 paisa reads as Rs 9 at the end of the test. With no bill behind it, this row
  // is recognised by its movement id, the billed ones by purchase id.
  const QString bare = shop.move("p3", 5, "restock", 900, QStringLiteral("From the wholesaler"), {}, day(3));
  const QString sale = shop.move("p1", -2, "sale", {}, QStringLiteral("for Ali"), {}, day(4));
  // The negative quantity puts this count on the outgoing tab, though nothing was sold.
  const QString counted = shop.move("p2", -2, "stock_take", {}, {}, {}, day(4, 11));
  StockHistoryScreen* screen = openHistory(shop);
  ASSERT_TRUE(screen);
  ASSERT_TRUE(screen->allowed());
  EXPECT_EQ(screen->shownRows(0).size(), 3) << "the bill of three lines is one row";
  EXPECT_EQ(screen->shownRows(1).size(), 2);
  const Strings& s = Strings::english();
  const auto ctx = screen->rowContext();
  EXPECT_FALSE(ctx.showSupplierNames);
  EXPECT_FALSE(ctx.showRates);

  // Rows are told apart by id and not by place, so the loop holds whatever their order.
  for (const StockHistoryRow& r : screen->shownRows(0)) {
    const StockHistoryRowTexts t = stockHistoryRowTexts(s, r, ctx);
    if (r.purchaseId == named) {
      EXPECT_EQ(t.title, "3 items");
      EXPECT_EQ(t.billNo, "#12");
      EXPECT_TRUE(t.who.isEmpty()) << "no supplier names without the right";
      EXPECT_TRUE(t.rate.isEmpty());
      EXPECT_TRUE(t.qty.isEmpty()) << "a folded row ends in an arrow";
      // The address keeps the supplier id even while the name is hidden. With the second argument
      // false the same row leads nowhere.
      EXPECT_EQ(stockHistoryTap(r, true).location, QStringLiteral("/supplier/S/purchase/") + named);
      EXPECT_EQ(stockHistoryTap(r, false).kind, StockHistoryTap::Kind::nothing);
    } else if (r.purchaseId == bazaar) {
      EXPECT_EQ(t.who, "From Bazaar");
      EXPECT_EQ(t.title, "Basmati rice");
    } else {
      // The else branch takes whatever is left, so this makes sure it is the bill-less row and no
      // other.
      EXPECT_EQ(r.move.id(), bare);
      EXPECT_EQ(t.who, "No bill");
      EXPECT_EQ(t.note, "From the wholesaler");
      EXPECT_EQ(t.qty, "+5");
      EXPECT_EQ(t.reason, "Stock in");
    }
  }
  for (const StockHistoryRow& r : screen->shownRows(1)) {
    const StockHistoryRowTexts t = stockHistoryRowTexts(s, r, ctx);
    if (r.move.id() == sale) {
      EXPECT_TRUE(t.note.isEmpty()) << "a sale's note is never shown";
      EXPECT_EQ(t.qty, QStringLiteral("\u22122"));
    } else {
      EXPECT_EQ(r.move.id(), counted);
      EXPECT_TRUE(t.who.isEmpty());
      // A counted row leads to its detail, not to a bill or a khata.
      EXPECT_EQ(stockHistoryTap(r, true).kind, StockHistoryTap::Kind::detail);
    }
  }
  // A tap on the bill-less stock-in opens its own page.
  screen->openRow(0, rowIndex(*screen, 0, bare));
  shop.settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/products/stock-in/movement/") + bare);
  ASSERT_TRUE(AppRouter::instance().pop());
  shop.settle();

  // With the rights to see names and rates.
  StockHistoryRowContext full = ctx;
  // The rights are granted in the context alone and the rows stay the same, so the new words come
  // from the text function.
  full.showSupplierNames = full.showRates = true;
  for (const StockHistoryRow& r : screen->shownRows(0)) {
    const StockHistoryRowTexts t = stockHistoryRowTexts(s, r, full);
    if (r.purchaseId == named) {
      EXPECT_EQ(t.who, "From Saleem");
    }
    if (r.move.id() == bare) {
      EXPECT_EQ(t.rate, "Buying rate Rs 9");
    }
  }
}

TEST(StockHistory, CountersAndKhatasSayWhoAndLead) {
  // One JSON record is edited step by step: a counter sale, then a khata entry, then a movement
  // with no link. Each row keeps the movement as it was parsed at that point.
  nlohmann::ordered_json j;
  j["id"] = "m1";
  j["createdAt"] = 0;
  j["updatedAt"] = 0;
  j["businessId"] = "biz";
  j["productId"] = "p";
  j["qty"] = -1.0;
  j["reason"] = "sale";
  j["counterSaleId"] = "c1";
  StockHistoryRow counter{db::StockMovement::fromJson(j)};
  const Strings& s = Strings::english();
  EXPECT_EQ(stockHistoryRowTexts(s, counter, {}).who, "Counter sale");
  EXPECT_EQ(stockHistoryRowTexts(s, counter, {}).whoIcon, "outlined/point_of_sale") << "a till beside a counter sale";
  counter.counterLabel = QStringLiteral(" Walk-in ");
  EXPECT_EQ(stockHistoryRowTexts(s, counter, {}).who, QStringLiteral("Counter sale \u00B7 Walk-in"));
  // The counter link goes before the entry link is set, or the row would carry two origins.
  j.erase("counterSaleId");
  j["entryId"] = "e 1";
  StockHistoryRow khata{db::StockMovement::fromJson(j)};
  EXPECT_EQ(stockHistoryTap(khata, true).kind, StockHistoryTap::Kind::nothing) << "no khata id, no way";
  // The address needs the khata id from the row as well as the entry id from the movement: k1 goes
  // in the path, and "e 1" in fid with its blank written as %20.
  khata.khataId = QStringLiteral("k1");
  khata.customerName = QStringLiteral("Ali Raza");
  EXPECT_EQ(stockHistoryRowTexts(s, khata, {}).who, "To Ali Raza");
  EXPECT_EQ(stockHistoryRowTexts(s, khata, {}).whoIcon, "outlined/person_outline");
  j.erase("entryId");
  j["reason"] = "restock";
  j["qty"] = 5.0;
  EXPECT_EQ(stockHistoryRowTexts(s, StockHistoryRow{db::StockMovement::fromJson(j)}, {}).whoIcon, "outlined/help_outline")
      << "a row of no known origin carries a question mark";
  // khata was parsed before j changed, so it still holds the entry.
  EXPECT_EQ(stockHistoryTap(khata, true).location, QStringLiteral("/ledger/k1?fk=entry&fid=e%201"));
}

TEST(StockHistory, SearchFilterAndPaging) {
  StockShop shop;
  QStringList ids;
  // 70 incoming rows, more than one page of 60, so there is something left to load. They lie a
  // minute apart, which makes their order certain.
  for (int i = 0; i < 70; ++i) ids << shop.move("p1", 1 + i, "restock", {}, {}, {}, day(1).addSecs(60 * i));
  // The two oil rows are later than the 70, one for each tab, and give the search below one hit on
  // either side.
  shop.move("p3", 2, "restock", {}, {}, {}, day(9));
  shop.move("p3", -1, "damage", {}, {}, {}, day(9, 12));
  StockHistoryScreen* screen = openHistory(shop);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->shownRows(0).size(), 60);
  EXPECT_EQ(screen->shownRows(0).first().move.productId(), "p3") << "newest first";
  screen->scrolledTo(0, 100);
  shop.settle();
  // The limit has gone up from 60 to 120, which is more than the 71 rows there are, so the next
  // scroll has nothing left to ask for.
  EXPECT_EQ(screen->limit(0), 120);
  EXPECT_EQ(screen->shownRows(0).size(), 71);
  screen->scrolledTo(0, 0);
  EXPECT_EQ(screen->limit(0), 120) << "a tab at its end grows no further";

  // Scrolled more than 320 px, the tab's own back-to-top button shows; it brings the list up.
  screen->renderNow();
  shop.settle();
  QScrollBar* bar = screen->list(0)->verticalScrollBar();
  // setValue stops at the maximum, so on a shorter list the bar could not reach 330 and the button
  // would rightly stay hidden.
  ASSERT_GT(bar->maximum(), 330);
  EXPECT_FALSE(screen->backToTop(0)->isShown());
  bar->setValue(300);
  EXPECT_FALSE(screen->backToTop(0)->isShown());
  bar->setValue(330);
  EXPECT_TRUE(screen->backToTop(0)->isShown());
  EXPECT_EQ(screen->backToTop(0)->heroTag(), "sh-top-0");
  EXPECT_FALSE(screen->backToTop(1)->isShown()) << "the other tab's list is at its top";
  QTest::mouseClick(screen->backToTop(0), Qt::LeftButton, {}, QPoint(20, 20));
  // The way up may take a moment, so the value is waited for, not read at once.
  EXPECT_TRUE(test::waitFor([&] { return bar->value() == 0; }, 3000));
  EXPECT_FALSE(screen->backToTop(0)->isShown());

  // Search: the clear button shows at once, the query waits for the pause.
  screen->searchField()->setText(QStringLiteral("  oil "));
  EXPECT_EQ(screen->filter().query, QString());
  screen->applySearch();
  shop.settle();
  EXPECT_EQ(screen->filter().query, "oil");
  // A new query starts again at the first page, undoing the 120 reached by scrolling.
  EXPECT_EQ(screen->limit(0), 60);
  EXPECT_EQ(screen->shownRows(0).size(), 1);
  EXPECT_EQ(screen->shownRows(1).size(), 1);
  // No applySearch follows: clearing the box takes effect without the pause.
  screen->searchField()->clear();
  shop.settle();
  EXPECT_EQ(screen->shownRows(0).size(), 60) << "cleared: every row again, at once";

  // The sort orders the rows already picked and does not choose them. The 60 newest of the 71 are
  // the oil row and 59 of rice, so the first 11 rice rows are left out and ids[11] is the oldest
  // shown.
  StockHistoryFilter f;
  f.sort = QStringLiteral("oldest");
  screen->setFilter(f);
  shop.settle();
  EXPECT_EQ(screen->shownRows(0).first().move.id(), ids[11]) << "the 60 newest, oldest first";
  // f keeps its oldest sort. The damage row is a loss that went out, so the group empties the
  // incoming tab and leaves one row on the other.
  f.group = StockHistoryGroup::loss;
  screen->setFilter(f);
  shop.settle();
  EXPECT_TRUE(screen->shownRows(0).isEmpty());
  screen->renderNow();
  // An empty tab has two texts: this one under a filter, and words of its own when nothing narrows
  // the list, as at the end of this test.
  EXPECT_EQ(screen->emptyText(0)->text(), "No results");
  EXPECT_EQ(screen->shownRows(1).size(), 1);
  screen->setFilter({});
  shop.settle();
  screen->renderNow();
  // Takes away the one outgoing row by raw SQL, so the table is announced for the open screen to
  // read again.
  shop.run("DELETE FROM stock_movements WHERE qty < 0");
  shop.db->announce({QStringLiteral("stock_movements")});
  shop.settle();
  screen->renderNow();
  EXPECT_EQ(screen->emptyText(1)->text(), "Nothing has gone out yet.");
}

TEST(StockHistory, OneProductsOwnMovements) {
  StockShop shop;
  shop.move("p2", 24, "restock", {}, {}, {}, day(2));
  shop.move("p2", -3, "sale", {}, {}, {}, day(3));
  // A movement of another product, which must not show: the incoming tab holds one row, not two.
  shop.move("p1", 4, "restock", {}, {}, {}, day(3));
  // Given a product id, the screen keeps to that product; its name stands in the subtitle and the
  // rows carry no title.
  StockHistoryScreen screen(*shop.container, QStringLiteral("p2"));
  screen.resize(390, 844);
  screen.show();
  shop.settle();
  screen.renderNow();
  EXPECT_EQ(screen.subtitle()->text(), "Eggs");
  ASSERT_EQ(screen.shownRows(0).size(), 1);
  EXPECT_TRUE(stockHistoryRowTexts(Strings::english(), screen.shownRows(0).first(), screen.rowContext()).title.isEmpty());
  screen.goTab(1);
  EXPECT_EQ(screen.currentTab(), 1);
  EXPECT_EQ(screen.shownRows(1).size(), 1);
}

// A tab tapped: the pager stands on its page once the slide ends, the tapped button
// fully the tab's own look and the other neutral, with no picture of the slide left over.
TEST(StockHistory, TheTabsTurnThePagerAndFollowIt) {
  StockShop shop;
  // One incoming row gives tab 0 a list and leaves tab 1 with its empty text, which is why the
  // last check of the loop takes either.
  shop.move("p2", 24, "restock", {}, {}, {}, day(2));
  StockHistoryScreen screen(*shop.container);
  screen.resize(390, 844);
  screen.show();
  shop.settle();
  screen.renderNow();
  EXPECT_EQ(screen.tabWeight(0), 1);
  EXPECT_EQ(screen.tabWeight(1), 0);
  // To the other tab, the same tab again, then back: a tap on the tab already open must change
  // nothing.
  for (const int tab : {1, 1, 0}) {
    screen.tabButton(tab)->click();
    // No wait stands between the click and the checks, so after renderNow the slide has to be
    // over, with weights of exactly 1 and 0.
    screen.renderNow();
    EXPECT_EQ(screen.currentTab(), tab);
    EXPECT_EQ(screen.pagerAt(), tab);
    EXPECT_EQ(screen.tabWeight(tab), 1) << tab;
    EXPECT_EQ(screen.tabWeight(1 - tab), 0) << tab;
    EXPECT_FALSE(screen.findChild<QWidget*>(QStringLiteral("sh-pager-slide"))) << tab;
    EXPECT_TRUE(screen.list(tab)->isVisibleTo(&screen) || screen.emptyText(tab)->isVisibleTo(&screen)) << tab;
  }
}

TEST(StockHistory, TheGate) {
  // It takes the history right together with a right over products; manage_showcase will do for
  // the latter.
  const struct {
    const char* name;
    QSet<QString> rights;
    bool open;
  } cases[] = {
      {"history without a product right", {"view_stock_history"}, false},
      {"products without the history right", {"view_products", "manage_stock"}, false},
      {"both", {"manage_showcase", "view_stock_history"}, true},
  };
  for (const auto& c : cases) {
    // A new shop for each case, as the rights are given when it is built.
    StockShop shop(c.rights);
    StockHistoryScreen* screen = openHistory(shop);
    // Someone without the rights still gets the screen, which shows the lock itself, so the cast
    // must succeed in the closed cases too.
    ASSERT_TRUE(screen) << c.name;
    screen->renderNow();
    EXPECT_EQ(screen->allowed(), c.open) << c.name;
    EXPECT_EQ(screen->lockText()->isVisible(), !c.open) << c.name;
    if (!c.open) {
      EXPECT_EQ(screen->lockText()->text(), "You don't have access to this") << c.name;
    }
  }
}

// Matches the whole label and passes over chips that are not on view; null when none is left.
FilterChip* chipLabelled(QWidget* root, const QString& label) {
  for (FilterChip* c : root->findChildren<FilterChip*>())
    if (c->label() == label && c->isVisible()) return c;
  return nullptr;
}

TEST(StockHistory, FilterPageAppliesOnDone) {
  StockShop shop;
  StockHistoryScreen* screen = openHistory(shop);
  ASSERT_TRUE(screen);
  screen->searchField()->setText(QStringLiteral("rice"));
  // The query is in force before the filter page opens, so the test can show that the page carries
  // it along.
  screen->applySearch();
  // Back: nothing changes.
  screen->funnel()->click();
  shop.settle();
  ASSERT_EQ(shop.stack->top()->objectName(), "StockHistoryFilterPage");
  // The tap changes the choice on the filter page; leaving by back drops it, and the screen keeps
  // newest.
  QTest::mouseClick(chipLabelled(shop.stack->top(), "Oldest first"), Qt::LeftButton);
  shop.settle();
  shop.stack->top()->findChild<QPushButton*>(QStringLiteral("filterBack"))->click();
  shop.settle();
  EXPECT_EQ(screen->filter().sort, "newest");
  // Taps, then Done.
  screen->funnel()->click();
  shop.settle();
  QTest::mouseClick(chipLabelled(shop.stack->top(), "Oldest first"), Qt::LeftButton);
  shop.settle();
  QTest::mouseClick(chipLabelled(shop.stack->top(), "Loss"), Qt::LeftButton);
  shop.settle();
  shop.stack->top()->findChild<QPushButton*>(QStringLiteral("filterApply"))->click();
  shop.settle();
  EXPECT_EQ(screen->filter().sort, "oldest");
  EXPECT_EQ(screen->filter().group, StockHistoryGroup::loss);
  EXPECT_EQ(screen->filter().query, "rice") << "the search passes through the page";
  // Sort, group and query make 3; the dates are unset.
  EXPECT_EQ(screen->filter().activeCount(), 3);
  // Clear and Done: the default filter, the search box emptied too.
  screen->funnel()->click();
  shop.settle();
  // Clear also drops the query, which a plain Done handed back untouched.
  shop.stack->top()->findChild<QPushButton*>(QStringLiteral("filterReset"))->click();
  shop.settle();
  shop.stack->top()->findChild<QPushButton*>(QStringLiteral("filterApply"))->click();
  shop.settle();
  EXPECT_EQ(screen->filter(), StockHistoryFilter{});
  EXPECT_EQ(screen->searchField()->text(), QString());
}

TEST(StockHistory, Pictures) {
  test::forEachLook([](StockShop& shop, const QString& tail) {
    // A name in Urdu script puts right-to-left text among the Latin names.
    shop.product("p4", QStringLiteral("چائے کی پتی"), "pack");
    shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('S', 'biz', 'supplier', "
             "'Saleem Traders', 0, 0)");
    bill(shop, QStringLiteral("S"), {"p1", "p2", "p3"}, QStringLiteral("1042"));
    bill(shop, std::nullopt, {"p4"}, QString());
    // A long note, so the pictures show what a row does with more words than usual.
    shop.move("p2", 30, "restock", 1500, QStringLiteral("Fresh tray from the farm, two cartons came a little cracked"), {}, day(3));
    shop.move("p1", 12.5, "opening", 24000, {}, {}, day(1));
    // This row belongs to the outgoing tab, not to the incoming one the screen opens on.
    shop.move("p3", -1, "damage", {}, QStringLiteral("Leaked in the store room"), {}, day(4));
    StockHistoryScreen* screen = openHistory(shop);
    ASSERT_TRUE(screen);
    screen->renderNow();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("stock_history_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
