// The bazaar page: what is owed on buying without a supplier, its bills and payments
// in two tabs, the search (item names too), paging, the rights; its pictures.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/format/money_format.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/layout_aids.h"
#include "features/suppliers/bazaar_purchases_screen.h"
#include "suppliers/supplier_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::shopSecs;
using test::SupplierShop;

// Keys keep the order of the shown rows, so comparing the list checks sorting as well as
// membership. Each key is "bill:" or "pay:" followed by the row's id.
QStringList bazaarKeys(const BazaarPurchasesScreen* s) {
  QStringList out;
  for (const auto& r : s->shownRows()) out << r.card.key;
  return out;
}

// Two bills and two payments with no supplier (nullopt), each a day after the one before, so
// newest first gives z2, z1 and y2, y1. Amounts are in paisa: 10000 bought less 1000 returned,
// against 12000 paid out less 500 received.
void seedBazaar(SupplierShop& shop) {
  shop.bill(QStringLiteral("z1"), std::nullopt, shopSecs(2024, 3, 15), 10000, QStringLiteral("purchase"), 1, QStringLiteral("K-9"));
  shop.bill(QStringLiteral("z2"), std::nullopt, shopSecs(2024, 3, 16), 1000, QStringLiteral("return"));
  shop.payment(QStringLiteral("y1"), std::nullopt, shopSecs(2024, 3, 17), 12000);
  shop.payment(QStringLiteral("y2"), std::nullopt, shopSecs(2024, 3, 18), 500, QStringLiteral("in"));
  // Only y1 is given this method and reference, so a search on the method can single it out from
  // y2. The row must exist first, as an UPDATE that matches nothing changes nothing.
  shop.run("UPDATE supplier_payments SET method = 'JazzCash', ref_no = 'TX-4417' WHERE id = 'y1'");
}

// Opens the page and waits for its first rows, so it suits only a shop whose starting tab lists
// something for the rights given. It returns null when the route yields another screen; the checks
// here are EXPECTs because ASSERT cannot be used in a function that returns a value.
BazaarPurchasesScreen* bazaarOf(SupplierShop& shop) {
  auto* s = qobject_cast<BazaarPurchasesScreen*>(shop.open(QStringLiteral("/suppliers/bazaar")));
  if (s) {
    EXPECT_TRUE(test::waitFor([&] { return !s->shownRows().isEmpty(); }));
    shop.settle();  // the render the rows asked for
  }
  return s;
}

TEST(BazaarPurchasesTest, TotalsTabsAndSearch) {
  SupplierShop shop;
  seedBazaar(shop);
  BazaarPurchasesScreen* s = bazaarOf(shop);
  ASSERT_TRUE(s);
  // 100 - 10 - (120 - 5) = -25: an advance.
  auto* card = s->findChild<SupplierBalanceCard*>();
  // The figure carries no minus sign: -2500 paisa is shown as 2500 and the word beside it tells
  // the direction.
  EXPECT_EQ(card->amountText(), formatPaisa(2500, u"PKR"));
  EXPECT_EQ(card->signWord(), QStringLiteral("Advance"));
  EXPECT_TRUE(card->showsReturned());
  EXPECT_EQ(bazaarKeys(s), (QStringList{QStringLiteral("bill:z2"), QStringLiteral("bill:z1")}));
  // The tabs are two equal segments across the row: a click on the right half is "Payments".
  auto* tabs = s->findChild<QWidget*>(QStringLiteral("bazaarTabs-segments"));
  ASSERT_TRUE(tabs);
  EXPECT_GT(tabs->width(), s->findChild<QLineEdit*>(QStringLiteral("bazaarSearch"))->width() - 2);
  // Three quarters of the width is the middle of the right segment: on a row 400 px wide the click
  // lands at x = 300.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(tabs->width() * 3 / 4, tabs->height() / 2));
  EXPECT_EQ(s->tab(), 1);
  shop.settle();
  EXPECT_EQ(bazaarKeys(s), (QStringList{QStringLiteral("pay:y2"), QStringLiteral("pay:y1")}));
  // A payment line gives the date and method; its reference stays on the payment's page.
  EXPECT_TRUE(s->shownRows()[1].texts.subtitle.endsWith(QStringLiteral(" \u00b7 JazzCash"))) << s->shownRows()[1].texts.subtitle.toStdString();
  // The search reaches the method of a payment and, on bills, an item's name.
  auto* search = s->findChild<QLineEdit*>(QStringLiteral("bazaarSearch"));
  // Lower case must still find "JazzCash". The shop's clock is moved on by hand after each new
  // text, so the search is not left waiting for real time to pass.
  search->setText(QStringLiteral("jazz"));
  shop.clock.advance(250);
  ASSERT_TRUE(test::waitFor([&] { return bazaarKeys(s) == QStringList{QStringLiteral("pay:y1")}; }));
  s->setTab(0);
  search->setText(QStringLiteral("RICE"));
  shop.clock.advance(250);
  ASSERT_TRUE(test::waitFor([&] { return bazaarKeys(s) == QStringList{QStringLiteral("bill:z1")}; }));
  // In an SQL LIKE pattern a bare % matches any text and both bills would stay listed; an empty
  // list shows it was taken literally.
  search->setText(QStringLiteral("%"));  // plain text, not a pattern
  shop.clock.advance(250);
  ASSERT_TRUE(test::waitFor([&] { return bazaarKeys(s).isEmpty(); }));
  shop.settle();
  EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("bazaarEmpty"))->text(), QStringLiteral("No results"));
  auto* shopFront = s->findChild<QLabel*>(QStringLiteral("bazaarEmptyIcon"));
  ASSERT_TRUE(shopFront);
  EXPECT_TRUE(shopFront->isVisible() && !shopFront->pixmap().isNull()) << "the empty state shows its shop front";
  bool mark = false;
  // Qt gives a line edit's own clear button an action with this object name, and it has an icon
  // too. It is skipped so that only another action with an icon counts as the search mark.
  for (QAction* a : search->actions()) mark |= a->objectName() != u"_q_qlineeditclearaction" && !a->icon().isNull();
  EXPECT_TRUE(mark) << "a search mark leads the field";
  // A bill saved elsewhere shows up.
  search->clear();
  shop.bill(QStringLiteral("z3"), std::nullopt, shopSecs(2024, 3, 19), 700);
  // value(0) gives an empty string while the list is empty, so polling is harmless during a
  // reload. The newest date puts z3 at the head once the cleared search and the new bill have both
  // taken effect.
  ASSERT_TRUE(test::waitFor([&] { return bazaarKeys(s).value(0) == u"bill:z3"; }));
}

// The card's figure and word by what remains, and its dashes while the totals load.
TEST(BazaarPurchasesTest, TheCardsFigureAndWordByWhatRemains) {
  struct Case {
    bool loading;
    qint64 owed, advance, returned;
    QString amount, word;
    bool returnedShown;
  };
  const QString dash = QStringLiteral("\u2014");
  // The loading case has real sums on purpose: 900 owed and 100 returned must both stay hidden
  // behind the dash, with no word shown.
  const QList<Case> cases{{true, 900, 0, 100, dash, QString(), false},
                          {false, 0, 0, 0, formatPaisa(0, u"PKR"), QStringLiteral("Settled"), false},
                          {false, 0, 500, 0, formatPaisa(500, u"PKR"), QStringLiteral("Advance"), false},
                          {false, 900, 0, 100, formatPaisa(900, u"PKR"), QStringLiteral("To pay"), true}};
  SupplierShop shop;
  for (const Case& c : cases) {
    SupplierBalanceCard card;
    SupplierTotals t;
    t.owedPaisa = c.owed;
    t.advancePaisa = c.advance;
    t.returnedPaisa = c.returned;
    card.setValues(t, 0, 0, QStringLiteral("PKR"));
    // Set after the values, so the loading case proves that the flag overrides figures the card
    // already holds.
    card.setLoading(c.loading);
    EXPECT_EQ(card.amountText(), c.amount) << c.owed << c.loading;
    EXPECT_EQ(card.signWord(), c.word) << c.owed << c.loading;
    EXPECT_EQ(card.showsReturned(), c.returnedShown) << c.owed << c.loading;
  }
  // A bonus cut is titled "Bonus" and drawn as money out.
  shop.payment(QStringLiteral("y9"), std::nullopt, shopSecs(2024, 3, 17), 300);
  shop.run("UPDATE supplier_payments SET reason = 'bonus_cut' WHERE id = 'y9'");
  // Opened directly, not through bazaarOf: this shop has a payment but no bills, so waiting for
  // rows on the starting tab would fail.
  BazaarPurchasesScreen* s = qobject_cast<BazaarPurchasesScreen*>(shop.open(QStringLiteral("/suppliers/bazaar")));
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->findChild<SupplierBalanceCard*>()->isVisible());
  s->setTab(1);
  ASSERT_TRUE(test::waitFor([&] { return s->shownRows().size() == 1; }));
  EXPECT_EQ(s->shownRows()[0].texts.title, QStringLiteral("Bonus"));
  EXPECT_EQ(s->shownRows()[0].texts.tone, 1);
}

TEST(BazaarPurchasesTest, PagingAndTabsResetTheLimit) {
  SupplierShop shop;
  // Fifty bills fill the first limit exactly, which lets the next scroll raise it from 50 to 100.
  // Ids are padded to two digits (z00 to z49) and each date is one later than the last.
  for (int i = 0; i < 50; ++i) shop.bill(QStringLiteral("z%1").arg(i, 2, 10, QLatin1Char('0')), std::nullopt, shopSecs(2024, 3, 1) + i, 100);
  BazaarPurchasesScreen* s = bazaarOf(shop);
  ASSERT_TRUE(test::waitFor([&] { return s->shownRows().size() == 50; }));
  s->scrolledTo(10);
  EXPECT_EQ(s->rowLimit(), 100);
  s->setTab(1);
  EXPECT_EQ(s->rowLimit(), 50);
  // The chosen tab tapped again starts its list over too.
  s->setTab(0);
  shop.settle();
  s->scrolledTo(10);
  // The limit must have grown again before the second tap, or the final check would pass on a 50
  // that had never changed.
  ASSERT_EQ(s->rowLimit(), 100);
  s->setTab(0);
  EXPECT_EQ(s->rowLimit(), 50);
}

// Past 320 px of scrolling the back-to-top button shows over the page's corner; it
// scrolls the page back up.
TEST(BazaarPurchasesTest, BackToTopAfterALongScroll) {
  SupplierShop shop;
  for (int i = 0; i < 40; ++i) shop.bill(QStringLiteral("z%1").arg(i, 2, 10, QLatin1Char('0')), std::nullopt, shopSecs(2024, 3, 1) + i, 100);
  BazaarPurchasesScreen* s = bazaarOf(shop);
  ASSERT_TRUE(s);
  auto* top = s->findChild<ScrollTopFab*>(QStringLiteral("bazaarScrollTop"));
  auto* page = s->findChild<QScrollArea*>();
  ASSERT_TRUE(top && page);
  QScrollBar* bar = page->verticalScrollBar();
  // A scroll bar clamps its value to its maximum, so a shorter page would stop before 400 and
  // might never pass the 320 px mark.
  ASSERT_GT(bar->maximum(), 400);
  EXPECT_FALSE(top->isShown());
  bar->setValue(400);
  shop.settle();
  ASSERT_TRUE(top->isShown());
  // The button's rectangle is mapped into the screen's coordinates so it can be tested as lying
  // wholly inside the page and in its lower right quarter.
  const QRect at(top->mapTo(s, QPoint(0, 0)), top->size());
  EXPECT_TRUE(s->rect().contains(at));
  EXPECT_GT(at.left(), s->width() / 2);
  EXPECT_GT(at.top(), s->height() / 2);
  QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_TRUE(test::waitFor([&] { return bar->value() == 0; }));
  EXPECT_FALSE(top->isShown());
}

TEST(BazaarPurchasesTest, RightsDecideButtonsAndTaps) {
  {
    // The inner block destroys this shop before the next one, with other rights, is built.
    SupplierShop shop(QSet<QString>{QStringLiteral("view_suppliers"), QStringLiteral("pay_suppliers")});
    seedBazaar(shop);
    BazaarPurchasesScreen* s = bazaarOf(shop);
    EXPECT_TRUE(s->findChild<QPushButton*>(QStringLiteral("supPay")));
    EXPECT_TRUE(s->findChild<QPushButton*>(QStringLiteral("supReceive")));
    EXPECT_FALSE(s->findChild<QPushButton*>(QStringLiteral("supPurchase")));
    EXPECT_FALSE(s->findChild<QPushButton*>(QStringLiteral("supReturn")));
    EXPECT_FALSE(s->shownRows()[0].tappable);  // bills need "record_purchase"
    // The bill is still listed without the right to it, but its amount is left blank.
    EXPECT_TRUE(s->shownRows()[0].texts.amount.isEmpty());
  }
  SupplierShop shop(QSet<QString>{QStringLiteral("view_products")});
  // bazaarOf would wait for rows here, and a locked page shows a notice in their place.
  auto* s = qobject_cast<BazaarPurchasesScreen*>(shop.open(QStringLiteral("/suppliers/bazaar")));
  EXPECT_TRUE(s->findChild<QLabel*>(QStringLiteral("bazaarLock"))->isVisible());
  auto* lock = s->findChild<QLabel*>(QStringLiteral("bazaarLockIcon"));
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->isVisible() && !lock->pixmap().isNull());
}

// A row's menu (long press or right click) behind the tap's right: a bill with
// "record_purchase", a payment with "pay_suppliers"; its delete moves the row to the trash.
TEST(BazaarPurchasesTest, RowMenusFollowTheRightsAndDelete) {
  struct Case {
    QStringList rights;  // empty: the owner
    int tab;
    QStringList rows;
  };
  // The last two cases pair each tab with the right that belongs to the other one, so a menu
  // opened by the wrong right would be caught. An empty list of rows means no menu may appear.
  const QList<Case> cases{
      {{}, 0, {"supBillOpenRow", "supBillDeleteRow"}},
      {{}, 1, {"supPayOpenRow", "supPayDeleteRow"}},
      {{"view_suppliers", "pay_suppliers"}, 0, {}},
      {{"view_suppliers", "record_purchase"}, 1, {}},
  };
  auto sheetRows = [](SupplierShop& shop) {
    QStringList out;
    // findChildren also returns hidden widgets, so only visible rows count as the open menu.
    for (ActionSheetRow* r : shop.window->findChildren<ActionSheetRow*>())
      if (r->isVisible()) out << r->action().key;
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 tab %2").arg(c.rights.join(u','), QString::number(c.tab)).toStdString());
    std::optional<QSet<QString>> rights;
    // No rights listed leaves the optional unset, which stands for the owner; an empty set would
    // instead mean a user with no rights.
    if (!c.rights.isEmpty()) rights = QSet<QString>(c.rights.begin(), c.rights.end());
    SupplierShop shop(rights);
    seedBazaar(shop);
    BazaarPurchasesScreen* s = bazaarOf(shop);
    ASSERT_TRUE(s);
    s->setTab(c.tab);
    // Rows of the previous tab may still be listed just after the switch, so the wait also checks
    // the key's prefix before row 0 is used.
    ASSERT_TRUE(test::waitFor([&] { return !s->shownRows().isEmpty() && s->shownRows()[0].card.key.startsWith(c.tab ? u"pay:" : u"bill:"); }));
    s->openRowMenu(0);
    shop.settle();
    EXPECT_EQ(sheetRows(shop), c.rows);
    if (c.rows.isEmpty()) continue;
    // Copied before the delete, because row 0 will be a different row afterwards.
    const QString key = s->shownRows()[0].card.key;
    for (ActionSheetRow* r : shop.window->findChildren<ActionSheetRow*>())
      if (r->isVisible() && r->action().key == c.rows[1]) r->choose();
    shop.settle();
    ASSERT_TRUE(shop.answer(true));
    const QString table = c.tab ? QStringLiteral("supplier_payments") : QStringLiteral("supplier_purchases");
    // The row must remain in its table with deleted_at set. The id is what follows the colon: for
    // "bill:z2" indexOf gives 4, so mid(5) is "z2". The table name goes in as text because SQL
    // cannot bind one as a parameter.
    EXPECT_EQ(shop.count(qPrintable(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = ? AND deleted_at IS NOT NULL").arg(table)),
                         key.mid(key.indexOf(u':') + 1)),
              1);
    // Either outcome proves the row left the list: nothing remains, or another row has moved up,
    // as y1 does once y2 is deleted.
    ASSERT_TRUE(test::waitFor([&] { return s->shownRows().isEmpty() || s->shownRows()[0].card.key != key; }));
  }
}

TEST(BazaarPurchasesTest, Pictures) {
  // A failed ASSERT returns only from this lambda, so one look that fails does not by itself stop
  // the others from being drawn.
  test::forEachSupplierLook([](SupplierShop& shop, const QString& tail) {
    seedBazaar(shop);
    ASSERT_TRUE(bazaarOf(shop));
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("bazaar_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
