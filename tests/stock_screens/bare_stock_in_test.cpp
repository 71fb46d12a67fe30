// Goods that came in without a bill: what the page shows for each movement and each
// set of rights, deleting it, making it a bill, and its pictures.
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "core/l10n/language_notifier.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/stored_image.h"
#include "features/stock/bare_stock_in_screen.h"
#include "stock_screens/stock_shop.h"

namespace qirvane {
namespace {

using test::StockShop;
using View = BareStockInScreen::View;

// Drives the page for one stock movement the way a user would. A test writes a movement into a
// fresh StockShop, opens its page by route, clicks the buttons and answers the dialogs, then
// checks both the widgets and the tables. Changes made behind an open page are followed by
// settle(), so that the page can catch up before it is read. The cast gives null when the route
// opens some other screen, which is why many tests assert the page before using it. The last test
// saves pictures instead of checking values.
BareStockInScreen* openBare(StockShop& shop, const QString& id) {
  return qobject_cast<BareStockInScreen*>(shop.open(QStringLiteral("/products/stock-in/movement/") + id));
}

// The page is for goods that came in: a positive quantity with the reason restock or opening. A
// sale, a negative restock, a movement tied to a count and a trashed one all open the page, but in
// its "gone" state.
TEST(BareStockIn, WhichMovementsItShows) {
  const struct {
    const char* name;
    // The sign is the direction, so the same reason can be shown at 30 and refused at -5.
    double qty;
    const char* reason;
    // Null leaves the movement as written. Otherwise the statement runs before the page opens,
    // with the movement's id bound to it.
    const char* afterSql;  // run on the written movement
    View want;
  } cases[] = {
      {"a restock", 30, "restock", nullptr, View::page},
      {"opening stock", 4, "opening", nullptr, View::page},
      {"a sale", -2, "sale", nullptr, View::gone},
      {"a restock going out", -5, "restock", nullptr, View::gone},
      {"a counted restock", 5, "restock", "UPDATE stock_movements SET count_id = 'c1' WHERE id = ?", View::gone},
      {"a trashed restock", 5, "restock", "UPDATE stock_movements SET deleted_at = 5 WHERE id = ?", View::gone},
  };
  for (const auto& c : cases) {
    StockShop shop;
    const QString id = shop.move(QStringLiteral("p2"), c.qty, QString::fromLatin1(c.reason), 1500);
    if (c.afterSql) shop.run(c.afterSql, id);
    BareStockInScreen* page = openBare(shop, id);
    ASSERT_TRUE(page) << c.name;
    EXPECT_EQ(page->view(), c.want) << c.name;
    if (c.want == View::page) {
      // Thirty pieces read as 2 dozen 6 piece, since 2 x 12 + 6 = 30. The other case that shows a
      // page has 4; a new one with another quantity needs its own text here.
      EXPECT_TRUE(page->item()->line().startsWith(c.qty == 30 ? "2 dozen 6 piece" : "4 piece")) << c.name;
    } else {
      EXPECT_EQ(page->message()->text(), "This stock in is not there any more.") << c.name;
    }
  }
  StockShop shop;
  // An id that matches no movement still opens the screen, in the same state as a movement that
  // has gone.
  EXPECT_EQ(openBare(shop, QStringLiteral("nope"))->view(), View::gone);
}

// Each right opens one thing. Delete needs manage_stock, making a bill needs record_purchase as
// well, and rates need view_buy_rate. Either view_products or manage_stock is enough to see the
// page.
TEST(BareStockIn, RightsDecideActionsAndRates) {
  const struct {
    const char* name;
    QSet<QString> rights;
    View view;
    bool edit, del, rates;
  } cases[] = {
      {"nothing", {}, View::locked, false, false, false},
      {"seeing only", {"view_products"}, View::page, false, false, false},
      {"stock only", {"manage_stock"}, View::page, false, true, false},
      {"stock and purchases", {"manage_stock", "record_purchase"}, View::page, true, true, false},
      {"buying rates", {"view_products", "view_buy_rate"}, View::page, false, false, true},
  };
  for (const auto& c : cases) {
    StockShop shop(c.rights);
    const QString id = shop.move(QStringLiteral("p1"), 10, QStringLiteral("restock"), 25000, QStringLiteral(" Mill bag "));
    BareStockInScreen* page = openBare(shop, id);
    ASSERT_TRUE(page) << c.name;
    EXPECT_EQ(page->view(), c.view) << c.name;
    EXPECT_EQ(page->editButton()->isVisible(), c.edit) << c.name;
    EXPECT_EQ(page->deleteButton()->isVisible(), c.del) << c.name;
    if (c.view == View::locked) {
      EXPECT_EQ(page->message()->text(), "You don't have access to this") << c.name;
      // A locked page shows its message, so the checks on the item and its figures do not apply.
      continue;
    }
    // The multiplication sign stands between quantity and rate, so finding it in the line means
    // that the rate is shown. The value has to be empty for the same people, or the rate could be
    // worked out from it.
    EXPECT_EQ(page->item()->line().contains(QStringLiteral("\u00D7")), c.rates) << c.name;
    EXPECT_EQ(page->item()->value().isEmpty(), !c.rates) << c.name;
    if (!c.rates) continue;
    // The business's currency names the figures, also when it changes while open.
    EXPECT_TRUE(page->item()->value().startsWith("Rs")) << c.name;
    shop.run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
    shop.settle();
    EXPECT_FALSE(page->item()->value().startsWith("Rs")) << page->item()->value().toStdString();
  }
}

TEST(BareStockIn, FactsAndPhoto) {
  StockShop shop;
  const QString plain = shop.move(QStringLiteral("p1"), 10, QStringLiteral("restock"));
  // Without created_by there is no name to show, which makes this page the shortest form to
  // measure the other against.
  shop.run("UPDATE stock_movements SET created_by = NULL WHERE id = ?", plain);
  const QString full = shop.move(QStringLiteral("p1"), 10, QStringLiteral("restock"), 100, QStringLiteral("From the mill"),
                                 QStringLiteral("photos/m.jpg"));
  BareStockInScreen* a = openBare(shop, plain);
  const int bare = a->paper()->heightForWidth(400);
  EXPECT_FALSE(a->photo()->isVisible()) << "no photo, no picture";
  BareStockInScreen* b = openBare(shop, full);
  EXPECT_TRUE(b->photo()->isVisible());
  // Two extra rows of 26 each, so 52 more than the bare page. The photo is visible here too but
  // adds nothing to the paper's height.
  EXPECT_EQ(b->paper()->heightForWidth(400), bare + 2 * 26) << "who saved it (the owner) and the note";
}

// Who saved it follows the member's name while the page is open.
TEST(BareStockIn, SavedByFollowsTheMembersName) {
  StockShop shop;
  BareStockInScreen* page = openBare(shop, shop.move(QStringLiteral("p1"), 10, QStringLiteral("restock")));
  ASSERT_TRUE(page);
  const QString before = page->paper()->person();
  EXPECT_FALSE(before.isEmpty());
  // The shown name is read from the "_name" key inside the member's permissions JSON.
  shop.run("UPDATE business_members SET permissions_json = '{\"_name\":\"Hamid Ali\"}' WHERE user_id = 'owner'");
  // Names the changed table to its watchers; settle() then gives the open page time to read the
  // new name.
  shop.db->announce({QStringLiteral("business_members")});
  shop.settle();
  EXPECT_EQ(page->paper()->person(), QStringLiteral("Hamid Ali")) << "was " << before.toStdString();
}

// The first answer is no and the second yes, on the same page, so a refusal must leave the page
// usable and the movement live.
TEST(BareStockIn, DeleteTrashesAndCloses) {
  StockShop shop;
  const QString id = shop.move(QStringLiteral("p1"), 10, QStringLiteral("restock"), 100);
  EXPECT_EQ(shop.count("SELECT stock_cached FROM products WHERE id = 'p1'"), 10);
  BareStockInScreen* page = openBare(shop, id);
  page->deleteButton()->click();
  shop.settle();
  EXPECT_EQ(shop.dialogText("confirmTitle"), "Delete this stock in?");
  ASSERT_TRUE(shop.answer(false));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE deleted_at IS NULL"), 1) << "a refusal writes nothing";
  // Counted after the refusal, so the later increase belongs to the confirmed delete.
  const qint64 before = shop.outbox("stock_movements");
  page->deleteButton()->click();
  shop.settle();
  ASSERT_TRUE(shop.answer(true));
  shop.settle();
  // The movement is still in the table with deleted_at set: it goes to the trash and is not
  // removed.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM stock_movements WHERE deleted_at IS NOT NULL AND id = ?", id), 1);
  EXPECT_EQ(shop.count("SELECT stock_cached FROM products WHERE id = 'p1'"), 0) << "the goods go back off the shelf";
  EXPECT_GT(shop.outbox("stock_movements"), before);
  EXPECT_EQ(shop.stack->top(), shop.base) << "the page closes";
}

// Follows one movement through the whole change: the dialog, the new bill in its editor, and back
// to the page, which is still open underneath and now offers the bill instead of the edit button.
TEST(BareStockIn, MakeItABillOpensTheBillAndThePageFollows) {
  StockShop shop;
  const QString id = shop.move(QStringLiteral("p1"), 4, QStringLiteral("restock"), 12500, QStringLiteral("note"));
  BareStockInScreen* page = openBare(shop, id);
  page->editButton()->click();
  shop.settle();
  EXPECT_EQ(shop.dialogText("confirmTitle"), "Make it a bill");
  ASSERT_TRUE(shop.answer(true));
  shop.settle();
  // No condition is needed, as the new shop holds no other purchase.
  const QString bill = query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT id FROM supplier_purchases"));
  ASSERT_FALSE(bill.isEmpty());
  // 4 pieces at 12500 paisa make 50000.
  EXPECT_EQ(shop.count("SELECT amount_paisa FROM supplier_purchases"), 50000) << "quantity times the rate, as it was";
  EXPECT_EQ(shop.count("SELECT stock_cached FROM products WHERE id = 'p1'"), 4) << "the stock is not counted twice";
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/products/stock-in/edit/") + bill);
  // Leaves the bill's editor, so that the page underneath can be checked for what it became.
  ASSERT_TRUE(AppRouter::instance().pop());
  shop.settle();
  EXPECT_EQ(page->view(), View::becameBill);
  EXPECT_TRUE(page->openBillButton()->isVisible());
  EXPECT_FALSE(page->editButton()->isVisible());
  page->openBillButton()->click();
  shop.settle();
  // No supplier was chosen on the way, and the bill opens under "bazaar".
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/suppliers/bazaar/purchase/") + bill);
}

// The stock-in, or the product it brought in, gone while "Make it a bill" was asked (a
// pull of another device's delete): no bill, and the page says it went rather than
// asking to try once more.
TEST(BareStockIn, MakeItABillAfterItWentMeanwhileSaysItWent) {
  const struct {
    const char* what;
    // In the second case the movement stays live and just its product is trashed, so checking the
    // movement alone would not be enough.
    const char* sql;  // bound to the movement's id
  } cases[] = {
      {"the stock-in trashed", "UPDATE stock_movements SET deleted_at = 5, deleted_by = 'u2' WHERE id = ?"},
      {"its product trashed", "UPDATE products SET deleted_at = 5, deleted_by = 'u2' WHERE id = (SELECT product_id FROM stock_movements WHERE id = ?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StockShop shop;
    const QString id = shop.move(QStringLiteral("p1"), 4, QStringLiteral("restock"), 12500);
    BareStockInScreen* page = openBare(shop, id);
    ASSERT_TRUE(page);
    page->editButton()->click();
    shop.settle();
    ASSERT_EQ(shop.dialogText("confirmTitle"), "Make it a bill");
    // Runs while the dialog is open. Any earlier and the page would already know; any later and
    // the bill would have been made. What was true when the button was clicked has to be checked
    // again after the answer.
    shop.run(c.sql, id);
    ASSERT_TRUE(shop.answer(true));
    shop.settle();
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_purchases"), 0) << "no bill";
    EXPECT_EQ(shop.snackText(), "This was deleted. You can find it in Trash.");
  }
}

// Runs once for each look, with the tail in the file name to keep the pictures apart. The test
// asks that a picture was saved and does not compare what it shows.
TEST(BareStockIn, Pictures) {
  test::forEachLook([](StockShop& shop, const QString& tail) {
    const QString id = shop.move(QStringLiteral("p2"), 30, QStringLiteral("restock"), 1500,
                                 QStringLiteral("Fresh tray from the farm"));
    BareStockInScreen* page = openBare(shop, id);
    ASSERT_TRUE(page);
    page->renderNow();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("bare_stock_in_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
