// The suppliers list: rows and their balances read off the UI thread, the balance
// card with the bazaar, the search, paging by 50, the bazaar bucket, the bonus view a
// link opens, the rights, and its pictures.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include "core/format/money_format.h"
#include "core/providers/clock_step.h"
#include "core/repos/app_config_repo.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/money/balance_hero_card.h"
#include "features/suppliers/suppliers_screen.h"
#include "suppliers/supplier_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::shopSecs;
using test::SupplierShop;

// Gives null when the location opens some other screen. The settle lets the first reads finish,
// though tests still wait for the rows they need.
SuppliersScreen* listOf(SupplierShop& shop, const QString& location = QStringLiteral("/suppliers")) {
  auto* s = qobject_cast<SuppliersScreen*>(shop.open(location));
  shop.settle();
  return s;
}
// The names keep the order on screen, so a comparison checks the sorting as well.
QStringList names(const SuppliersScreen* s) {
  QStringList out;
  for (const auto& r : s->shownRows()) out << r.party.name();
  return out;
}

// Leaves one supplier in each state: Ali is owed 5,000 - 2,000 = 3,000, Bilal holds an advance of
// 500 and Chaudhry is settled at 0. The bazaar, written without a supplier, has 100 - 40 = 60 left
// to pay.
void seedList(SupplierShop& shop) {
  shop.supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"), 0, {}, QStringLiteral("Ali & Sons"), QStringLiteral("03001234567"));
  shop.supplier(QStringLiteral("s2"), QStringLiteral("Bilal Wholesale"));
  shop.supplier(QStringLiteral("s3"), QStringLiteral("Chaudhry Oils"));
  shop.bill(QStringLiteral("b1"), QStringLiteral("s1"), shopSecs(2024, 3, 17), 500000, QStringLiteral("purchase"), 2);
  shop.payment(QStringLiteral("p1"), QStringLiteral("s1"), shopSecs(2024, 3, 18), 200000);
  shop.payment(QStringLiteral("p2"), QStringLiteral("s2"), shopSecs(2024, 3, 10), 50000);  // an advance
  shop.bill(QStringLiteral("z1"), std::nullopt, shopSecs(2024, 3, 15), 10000);
  shop.payment(QStringLiteral("z2"), std::nullopt, shopSecs(2024, 3, 15), 4000);
}

TEST(SuppliersScreenTest, RowsTotalsAndTheBazaarBucket) {
  SupplierShop shop;
  seedList(shop);
  SuppliersScreen* s = listOf(shop);
  ASSERT_TRUE(s);
  // Rows are read off the UI thread, so the list can still be empty when the screen opens; reading
  // row 0 before this wait would be out of range.
  ASSERT_TRUE(test::waitFor([&] { return s->shownRows().size() == 3; }));
  shop.settle();
  // Most owed first: to pay, settled, advance.
  EXPECT_EQ(names(s), (QStringList{QStringLiteral("Ali Traders"), QStringLiteral("Chaudhry Oils"), QStringLiteral("Bilal Wholesale")}));
  // The bill is from the 17th and the day given is the 20th, so it reads 3 days. The payment of
  // the 18th is newer and does not count as a purchase.
  const SupplierRowTexts t = supplierRowTexts(Strings::english(), s->shownRows()[0], QDateTime(QDate(2024, 3, 20), QTime(17, 0)),
                                              QStringLiteral("PKR"), true);
  EXPECT_EQ(t.last, QStringLiteral("Last purchase 3 days ago"));
  EXPECT_EQ(t.word, QStringLiteral("To pay"));
  EXPECT_EQ(t.amount, formatPaisa(300000, u"PKR"));
  // The card: to pay 3,000 + the bazaar's 60 left; advance 500.
  auto* card = s->findChild<BalanceHeroCard*>(QStringLiteral("supTotalsCard"));
  ASSERT_TRUE(card);
  // The large figure is what is owed less the advances: 3,060 - 500 = 2,560. The two parts stand
  // beside it and are not set off against each other.
  EXPECT_EQ(card->options().amountPaisa, 306000 - 50000);
  EXPECT_EQ(card->options().stats[0].amountPaisa, 306000);
  EXPECT_EQ(card->options().stats[1].amountPaisa, 50000);
  auto* bazaar = s->findChild<BazaarBucketCard*>();
  ASSERT_TRUE(bazaar);
  EXPECT_TRUE(bazaar->isVisible());
  // The bucket shows the bazaar's own 100 - 40 = 60, which is also part of the card's total above.
  EXPECT_EQ(bazaar->amountText(), formatPaisa(6000, u"PKR"));
  EXPECT_EQ(bazaar->statusText(), QStringLiteral("To pay"));
  // A write elsewhere reaches the list and the card.
  shop.payment(QStringLiteral("p3"), QStringLiteral("s1"), shopSecs(2024, 3, 19), 300000);
  // The payment of 3,000 brings Ali to 0, level with Chaudhry Oils, who then stands first.
  ASSERT_TRUE(test::waitFor([&] { return !s->shownRows().isEmpty() && s->shownRows()[0].party.name() == u"Chaudhry Oils"; }));
  // With Ali settled only the bazaar's 60 is left to pay. The card is waited for separately, as it
  // may catch up later than the rows.
  ASSERT_TRUE(test::waitFor([&] { return card->options().stats[0].amountPaisa == 6000; }));
}

TEST(SuppliersScreenTest, SearchNarrowsRowsAndTheBucket) {
  SupplierShop shop;
  seedList(shop);
  SuppliersScreen* s = listOf(shop);
  auto* search = s->findChild<QLineEdit*>(QStringLiteral("supSearch"));
  auto* bazaar = s->findChild<BazaarBucketCard*>();
  // The field leads with a search sign.
  auto* sign = search->findChild<QAction*>(QStringLiteral("supSearchIcon"));
  ASSERT_TRUE(sign);
  EXPECT_FALSE(sign->icon().isNull());
  search->setText(QStringLiteral("ali"));
  // Nothing changes before the pause ends.
  EXPECT_EQ(s->shownRows().size(), 3);
  // Typing starts a pause on the shop's own clock, so the test moves that clock 250 ms and does
  // not have to sleep.
  shop.clock.advance(250);
  ASSERT_TRUE(test::waitFor([&] { return s->shownRows().size() == 1; }));
  shop.settle();
  EXPECT_EQ(names(s), QStringList{QStringLiteral("Ali Traders")});
  // The bucket answers to the search like a row, and "ali" is not in its name.
  EXPECT_FALSE(bazaar->isVisible());
  // Digits find a phone.
  search->setText(QStringLiteral("1234"));
  shop.clock.advance(250);
  ASSERT_TRUE(test::waitFor([&] { return names(s) == QStringList{QStringLiteral("Ali Traders")}; }));
  // No supplier matches "baz" but the bazaar does, so the list is empty while the bucket still
  // shows.
  search->setText(QStringLiteral("baz"));
  shop.clock.advance(250);
  ASSERT_TRUE(test::waitFor([&] { return s->shownRows().isEmpty(); }));
  shop.settle();
  EXPECT_TRUE(bazaar->isVisible());
  EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("supEmpty"))->text(), QStringLiteral("No results"));
  auto* truck = s->findChild<QLabel*>(QStringLiteral("supEmptyIcon"));
  ASSERT_TRUE(truck);
  EXPECT_TRUE(truck->isVisible() && !truck->pixmap().isNull()) << "a truck stands over the empty list";
  // The clock is not advanced here before the three rows are expected back.
  search->clear();
  ASSERT_TRUE(test::waitFor([&] { return s->shownRows().size() == 3; }));
}

TEST(SuppliersScreenTest, PagesByFiftyOnlyWhenThePageCameBackFull) {
  SupplierShop shop;
  // Fifty suppliers fill the first page exactly, the smallest number at which another page is
  // asked for. The number in the id is padded to three digits, so ids sort as they count.
  for (int i = 0; i < 50; ++i) shop.supplier(QStringLiteral("s%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Supplier %1").arg(i));
  SuppliersScreen* s = listOf(shop);
  ASSERT_TRUE(test::waitFor([&] { return s->shownRows().size() == 50; }));
  s->scrolledTo(100);
  // The limit grows by 50 and the list is read again from the start with it, so it counts all rows
  // wanted and not just the new ones.
  EXPECT_EQ(s->rowLimit(), 100);
  // The read for 100 has to be back first: only its 50 rows tell the screen that there is nothing
  // more.
  shop.settle();
  s->scrolledTo(100);  // 50 came back for 100: nothing more
  EXPECT_EQ(s->rowLimit(), 100);

  // One row short of a page: 49 for a limit of 50 already means the end, so the limit stays as it
  // is.
  SupplierShop small;
  for (int i = 0; i < 49; ++i) small.supplier(QStringLiteral("s%1").arg(i), QStringLiteral("Supplier %1").arg(i));
  SuppliersScreen* t = listOf(small);
  ASSERT_TRUE(test::waitFor([&] { return t->shownRows().size() == 49; }));
  t->scrolledTo(0);
  EXPECT_EQ(t->rowLimit(), 50);
}

// Past 320 px of scrolling the back-to-top button shows over the list's corner; it
// scrolls the list back up.
TEST(SuppliersScreenTest, BackToTopAfterALongScroll) {
  SupplierShop shop;
  // Forty rows stay under one page, so paging plays no part, yet they are taller than the window
  // and can be scrolled.
  for (int i = 0; i < 40; ++i) shop.supplier(QStringLiteral("s%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Supplier %1").arg(i));
  SuppliersScreen* s = listOf(shop);
  ASSERT_TRUE(test::waitFor([&] { return s->shownRows().size() == 40; }));
  shop.settle();
  auto* top = s->findChild<ScrollTopFab*>(QStringLiteral("supScrollTop"));
  auto* list = s->findChild<QListView*>(QStringLiteral("supList"));
  ASSERT_TRUE(top && list);
  QScrollBar* bar = list->verticalScrollBar();
  // A scroll bar clamps its value to the maximum, so a shorter list would stop before the 400 set
  // below.
  ASSERT_GT(bar->maximum(), 400);
  EXPECT_FALSE(top->isShown());
  bar->setValue(400);
  shop.settle();
  ASSERT_TRUE(top->isShown());
  // Both rectangles are mapped to the screen's coordinates, as positions inside different parents
  // cannot be compared.
  const QRect at(top->mapTo(s, QPoint(0, 0)), top->size());
  const QRect rows(list->mapTo(s, QPoint(0, 0)), list->size());
  EXPECT_TRUE(rows.contains(at));  // over the list's bottom-right corner
  EXPECT_GT(at.left(), rows.center().x());
  EXPECT_GT(at.top(), rows.center().y());
  QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(20, 20));
  // The way back up may take several steps, so the test waits for the top and does not read the
  // bar at once.
  ASSERT_TRUE(test::waitFor([&] { return bar->value() == 0; }));
  EXPECT_FALSE(top->isShown());
}

TEST(SuppliersScreenTest, BonusViewFromALink) {
  SupplierShop shop;
  seedList(shop);
  shop.payment(QStringLiteral("g1"), QStringLiteral("s1"), shopSecs(2024, 1, 10), 7000, QStringLiteral("in"), QStringLiteral("bonus"));
  // Lies on the last day of the range and must be counted: the end date is inclusive.
  shop.payment(QStringLiteral("g2"), QStringLiteral("s2"), shopSecs(2024, 1, 31), 3000, QStringLiteral("out"), QStringLiteral("bonus_cut"));
  shop.payment(QStringLiteral("g3"), std::nullopt, shopSecs(2024, 1, 12), 1000, QStringLiteral("in"), QStringLiteral("bonus"));
  shop.payment(QStringLiteral("g4"), QStringLiteral("s1"), shopSecs(2024, 2, 1), 9000, QStringLiteral("in"), QStringLiteral("bonus"));  // outside
  // Both dates in the link together set the custom bonus choice.
  SuppliersScreen* s = listOf(shop, QStringLiteral("/suppliers?bonusFrom=2024-01-01&bonusTo=2024-01-31"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->filter().bonusChoice, u"custom");
  ASSERT_TRUE(test::waitFor([&] { return s->shownBonusRows().size() == 3; }));
  shop.settle();
  // 70 + 30 + 10 = 110: the cut of 30 is added like the bonuses, and the 90 of 1 February is left
  // out.
  EXPECT_EQ(s->bonusTotal(), 11000);
  EXPECT_FALSE(s->shownBonusRows()[2].partyId);  // the bazaar row
  EXPECT_EQ(s->shownBonusRows()[2].name, QStringLiteral("Bazaar"));
  // The bazaar has a row of its own in this view, so the bucket card would show it twice.
  EXPECT_FALSE(s->findChild<BazaarBucketCard*>()->isVisible());
  auto* card = s->findChild<BalanceHeroCard*>(QStringLiteral("supTotalsCard"));
  EXPECT_TRUE(card->options().footText.endsWith(QStringLiteral("1 Jan \u2013 31 Jan")));
  s->findChild<QLineEdit*>(QStringLiteral("supSearch"))->setText(QStringLiteral("ALI"));
  shop.clock.advance(250);
  // Upper case finds "Ali Traders" too, and the total shrinks to the rows shown: 70 of the 110.
  ASSERT_TRUE(test::waitFor([&] { return s->shownBonusRows().size() == 1; }));
  EXPECT_EQ(s->bonusTotal(), 7000);
  // One date alone opens the ordinary list.
  SuppliersScreen* plain = listOf(shop, QStringLiteral("/suppliers?bonusFrom=2024-01-01"));
  // A start without an end sets no filter, not even one open to today.
  EXPECT_FALSE(plain->filter().active());
}

// A bonus view of today left open past midnight turns to the new day.
TEST(SuppliersScreenTest, TheBonusViewOfTodayTurnsWithTheDay) {
  SupplierShop shop;
  seedList(shop);
  // The clock is set before the screen opens, so its "today" is the 20th and the bonus of that day
  // falls in it.
  shop.clock.setNow(QDateTime(QDate(2024, 3, 20), QTime(23, 0)).toMSecsSinceEpoch());
  shop.payment(QStringLiteral("g1"), QStringLiteral("s1"), shopSecs(2024, 3, 20), 7000, QStringLiteral("in"), QStringLiteral("bonus"));
  SuppliersScreen* s = listOf(shop);
  SupplierFilter today;
  today.bonusChoice = QStringLiteral("today");
  s->setFilter(today);
  ASSERT_TRUE(test::waitFor([&] { return s->shownBonusRows().size() == 1; }));
  shop.clock.setNow(QDateTime(QDate(2024, 3, 21), QTime(0, 0, 5)).toMSecsSinceEpoch());
  // Moving the clock by itself tells no one; this check is what notices the new day and makes the
  // view read again.
  shop.container->read(clockStepProvider).check();
  // The bonus belongs to the 20th and the view now asks for the 21st, so an empty list shows that
  // the range has moved.
  ASSERT_TRUE(test::waitFor([&] { return s->shownBonusRows().isEmpty(); }));
  EXPECT_EQ(s->bonusTotal(), 0);
}

// A currency changed on the shop's row while the list is open shows on its amounts at once.
TEST(SuppliersScreenTest, AmountsFollowTheShopsCurrencyWhileOpen) {
  SupplierShop shop;
  seedList(shop);
  SuppliersScreen* s = listOf(shop);
  auto* bazaar = s->findChild<BazaarBucketCard*>();
  ASSERT_TRUE(bazaar);
  // Settling inside the condition lets pending reads arrive between tries. The first amount must
  // be there in rupees, or the change below would prove nothing.
  ASSERT_TRUE(test::waitFor([&] { shop.settle(); return bazaar->amountText() == formatPaisa(6000, u"PKR"); }))
      << bazaar->amountText().toStdString();
  // Plain SQL changes the row without telling the open screen, so the announcement after it is
  // needed to bring the new currency in.
  shop.run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  shop.announce(QStringLiteral("businesses"));
  // The number stays 6000 and only the currency differs, as nothing is converted.
  EXPECT_TRUE(test::waitFor([&] { shop.settle(); return bazaar->amountText() == formatPaisa(6000, u"USD"); }))
      << bazaar->amountText().toStdString();
}

TEST(SuppliersScreenTest, RightsAndTheRemoteSwitch) {
  {
    // The right to view opens the list, but the totals and the add button ask for more.
    SupplierShop shop(QSet<QString>{QStringLiteral("view_suppliers")});
    seedList(shop);
    SuppliersScreen* s = listOf(shop);
    ASSERT_TRUE(test::waitFor([&] { return s->shownRows().size() == 3; }));
    shop.settle();
    EXPECT_FALSE(s->findChild<BalanceHeroCard*>(QStringLiteral("supTotalsCard"))->isVisible());
    EXPECT_FALSE(s->findChild<QWidget*>(QStringLiteral("supAdd"))->isVisible());
    // Without the balances right the bucket shows no amount; it shows at all because the bazaar has bills.
    EXPECT_TRUE(s->findChild<BazaarBucketCard*>()->amountText().isEmpty());
  }
  {
    // A right to something else does not open the screen: the lock text takes the place of the
    // list.
    SupplierShop shop(QSet<QString>{QStringLiteral("view_products")});
    SuppliersScreen* s = listOf(shop);
    EXPECT_TRUE(s->findChild<QLabel*>(QStringLiteral("supLock"))->isVisible());
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("supLock"))->text(), QStringLiteral("You don't have access to this"));
  }
  {
    SupplierShop shop;
    SuppliersScreen* s = listOf(shop);
    // This switch is reached through a static call and not through the shop, so its value outlives
    // the test. It has to be back on at the end, or later tests in the same run would meet a
    // locked screen.
    auto& on = AppConfigRepo::notifiers().suppliersEnabled;
    on.set(false);
    shop.settle();
    // The lock covers a screen that is already open, and even one whose user has all rights.
    EXPECT_TRUE(s->findChild<QLabel*>(QStringLiteral("supLock"))->isVisible());
    on.set(true);
    shop.settle();
    EXPECT_FALSE(s->findChild<QLabel*>(QStringLiteral("supLock"))->isVisible());
  }
}

TEST(SuppliersScreenTest, Pictures) {
  test::forEachSupplierLook([](SupplierShop& shop, const QString& tail) {
    seedList(shop);
    SuppliersScreen* s = listOf(shop);
    // A failed assertion inside the lambda leaves only the lambda, so it ends the picture of this
    // look and not the test body.
    ASSERT_TRUE(test::waitFor([&] { return s->shownRows().size() == 3; }));
    shop.settle();
    // The tail names the look, without which each picture would overwrite the one before.
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("suppliers_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
