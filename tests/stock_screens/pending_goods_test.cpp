// "Pending products": the cards of the goods marked pending on stock-in bills, their
// lines' words, the supplier and date filter, the taps, and the pictures.
#include <QLabel>
#include <QListView>

#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "features/stock/pending_cards.h"
#include "features/stock/products_alerts_screen.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/money/wallet_cards.h"
#include "stock_screens/stock_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;

// Checks the pending-products list against a small shop seeded by SQL. pendingGoods writes three
// bills with four lines on fixed days of March 2024, and pendingDay turns a day number into 10:00
// local time, so the expected dates can be worked out by hand. openPending then pushes the page
// and waits for its cards, so the seeding has to come first. The filter, status and tap tests read
// the page through shownCards and cardLook, while TheWordsOfALine needs no shop and calls the text
// functions on rows made by pendingLine.
QDateTime pendingDay(int d) { return QDateTime(QDate(2024, 3, d), QTime(10, 0)); }

// Rice: 10 kg pending from Ali Traders (bill 17) and 2.5 kg "on the way" from the
// bazaar; eggs: 3 dozen pending from Bilal & Sons and a received line; oil: nothing.
void pendingGoods(StockShop& shop) {
  shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
           "('s1', 'biz', 'supplier', 'Ali Traders', 0, 0), ('s2', 'biz', 'supplier', 'Bilal & Sons', 0, 0)");
  // A missing supplier or bill number is bound as an invalid QVariant, which SQL stores as NULL;
  // b3, with neither, is the bazaar's bill.
  const auto bill = [&](const char* id, std::optional<const char*> supplier, std::optional<const char*> no, int d) {
    shop.run("INSERT INTO supplier_purchases (id, business_id, supplier_party_id, purchase_date, amount_paisa, bill_no, created_at, "
             "updated_at) VALUES (?, 'biz', ?, ?, 0, ?, 0, 0)",
             QString::fromLatin1(id), supplier ? QVariant(QString::fromLatin1(*supplier)) : QVariant(), pendingDay(d).toSecsSinceEpoch(),
             no ? QVariant(QString::fromLatin1(*no)) : QVariant());
  };
  bill("b1", "s1", "17", 1);
  bill("b2", "s2", std::nullopt, 3);
  bill("b3", std::nullopt, std::nullopt, 4);
  // item_name and item_key are the same 'x' on each line, so the cards can be told apart and
  // sorted by the product alone.
  const auto line = [&](const char* id, const char* billId, const char* product, double qty, const char* unit, qint64 amount,
                        const char* status, int d) {
    shop.run("INSERT INTO purchase_items (id, business_id, purchase_id, purchase_date, product_id, item_name, item_key, qty, unit, "
             "amount_paisa, status, created_at, updated_at) VALUES (?, 'biz', ?, ?, ?, 'x', 'x', ?, ?, ?, ?, 0, 0)",
             QString::fromLatin1(id), QString::fromLatin1(billId), pendingDay(d).toSecsSinceEpoch(), QString::fromLatin1(product), qty,
             QString::fromLatin1(unit), amount, QString::fromLatin1(status));
  };
  // Amounts are in paisa: 250000 is Rs 2,500. l1 and l2 are both rice but lie on different bills
  // and days, which gives the rice card two lines to order and to filter.
  line("l1", "b1", "p1", 10, "kg", 250000, "pending", 1);
  line("l2", "b3", "p1", 2.5, "kg", 0, "on_way", 4);
  line("l3", "b2", "p2", 3, "dozen", 54000, "pending", 3);
  line("l4", "b1", "p2", 1, "dozen", 18000, "received", 1);
  // on_way is a status of the shop's own, kept in the prefs under a key for the business. l2
  // carries it, and its words come from here.
  shop.container->read(userPrefsProvider)
      .set(stockInStatusesKey(QStringLiteral("biz")), encodeStockInStatuses({StockInStatus{QStringLiteral("on_way"), QStringLiteral("On the way"), false}}));
  // The rows went in by raw SQL, so the three tables are announced by name for whatever watches
  // them.
  shop.db->announce({QStringLiteral("purchase_items"), QStringLiteral("supplier_purchases"), QStringLiteral("parties")});
}

// Needs a shop with at least one pending line: the wait ends when a card appears, and with none it
// runs the full 5 seconds and fails. It uses EXPECT because a gtest ASSERT cannot stand in a
// function that returns a value; after a failed wait the page still comes back, without cards.
ProductAlertListPage* openPending(StockShop& shop) {
  auto* page = new ProductAlertListPage(*shop.container, ProductAlertKind::pending, shop.stack);
  shop.stack->pushPage(page, QStringLiteral("ProductAlertListPage"));
  shop.settle();
  EXPECT_TRUE(test::waitFor([&] { return !page->shownCards().isEmpty(); }, 5000));
  page->renderNow();
  return page;
}

// Fills just the fields the line texts are tested on. The date is fixed at 5 March 2024, which is
// why each second line below holds 05/03/2024.
PendingIntakeRow pendingLine(std::optional<double> qty, std::optional<QString> unit, std::optional<QString> supplier,
                             std::optional<QString> bill, qint64 amount) {
  PendingIntakeRow r;
  r.qty = qty;
  r.unit = unit;
  r.supplierName = supplier;
  r.billNo = bill;
  r.amountPaisa = amount;
  r.purchaseDate = pendingDay(5);
  return r;
}

TEST(PendingGoods, TheWordsOfALine) {
  const Strings& s = stringsFor(AppLanguage::en);
  // Unit, supplier and bill number are trimmed, and a blank or missing part goes together with its
  // separator. A blank supplier reads as the bazaar, an amount of 0 is left out, and 100 paisa
  // shows as Rs 1. The two flags hide the supplier and the cost.
  const struct {
    const char* name;
    PendingIntakeRow line;
    bool supplier, cost;
    QString first, second;
  } cases[] = {
      {"whole quantity, supplier, bill and amount", pendingLine(10, QStringLiteral(" kg "), QStringLiteral(" Ali "), QStringLiteral(" 17 "), 250000),
       true, true, QStringLiteral("10 kg \u00B7 Ali"), QStringLiteral("#17 \u00B7 05/03/2024 \u00B7 Rs 2,500")},
      {"a part quantity from the bazaar, no bill", pendingLine(2.5, QStringLiteral(" "), QStringLiteral("  "), std::nullopt, 0), true, true,
       QStringLiteral("2.5 \u00B7 Bazaar"), QStringLiteral("05/03/2024")},
      {"no names and no costs for this viewer", pendingLine(3, QStringLiteral("dozen"), QStringLiteral("Ali"), QStringLiteral("9"), 54000),
       false, false, QStringLiteral("3 dozen"), QStringLiteral("#9 \u00B7 05/03/2024")},
      {"no quantity", pendingLine(std::nullopt, QStringLiteral("kg"), std::nullopt, std::nullopt, 100), true, true,
       QStringLiteral("Bazaar"), QStringLiteral("05/03/2024 \u00B7 Rs 1")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pendingEntryFirstLine(c.line, c.supplier, QStringLiteral("Bazaar")), c.first) << c.name;
    EXPECT_EQ(pendingEntrySecondLine(c.line, QStringLiteral("PKR"), c.cost), c.second) << c.name;
  }
  // Encoded and parsed back, so the list has been through the same text form that the prefs hold.
  const QList<StockInStatus> statuses = parseStockInStatuses(
      encodeStockInStatuses({StockInStatus{QStringLiteral("on_way"), QStringLiteral("On the way"), false}}));
  EXPECT_EQ(pendingStatusText(s, statuses, QStringLiteral("on_way")), QStringLiteral("On the way"));
  EXPECT_EQ(pendingStatusText(s, statuses, QStringLiteral(" lost ")), QStringLiteral("lost")) << "an unknown status shows itself";
  // No status at all gives no words, unlike an unknown one, which is shown trimmed.
  EXPECT_TRUE(pendingStatusText(s, statuses, std::nullopt).isEmpty());
  EXPECT_FALSE(pendingStatusText(s, statuses, QStringLiteral("pending")).isEmpty());
  EXPECT_EQ(pendingChipText(s, 1), QStringLiteral("1 pending"));
  EXPECT_EQ(pendingChipText(s, 3), QStringLiteral("3 pending"));
}

TEST(PendingGoods, TheFilterLeavesOutProductsWithoutAPassingLine) {
  StockShop shop;
  pendingGoods(shop);
  ProductAlertListPage* page = openPending(shop);
  ASSERT_TRUE(page);
  // Writes a card as product id, colon and line ids in their order, so p1:l2,l1 checks grouping
  // and line order in one comparison.
  const auto shape = [page] {
    QStringList out;
    for (const PendingGoodsCard& c : page->shownCards()) {
      QStringList ids;
      for (const PendingIntakeRow& l : c.lines) ids << l.lineId;
      out << c.product.id() + QLatin1Char(':') + ids.join(QLatin1Char(','));
    }
    return out;
  };
  EXPECT_EQ(shape(), (QStringList{"p1:l2,l1", "p2:l3"})) << "by name, newest line first; the received line is no card's";
  PendingFilter ali;
  // The filter goes by the supplier's name, not by the party id s1.
  ali.supplier = QStringLiteral("Ali Traders");
  PendingFilter bazaar;
  // A supplier that is set but empty asks for lines without a supplier; left unset, as in
  // PendingFilter{}, it lets any supplier through.
  bazaar.supplier = QString();
  PendingFilter third;
  // Both ends are the very moment b2 is dated, so l3 passes only if the range includes its ends.
  third.from = pendingDay(3);
  third.to = pendingDay(3);
  const struct {
    const char* name;
    PendingFilter filter;
    QStringList cards;
    int badge;
  } cases[] = {
      {"one supplier", ali, {"p1:l1"}, 1},
      {"the bazaar", bazaar, {"p1:l2"}, 1},
      {"one day", third, {"p2:l3"}, 1},
      {"none", PendingFilter{}, {"p1:l2,l1", "p2:l3"}, 0},
  };
  // One page takes the filters in turn, each replacing the last; the closing empty filter shows
  // that cards left out earlier come back.
  for (const auto& c : cases) {
    page->setPendingFilter(c.filter);
    page->renderNow();
    EXPECT_EQ(shape(), c.cards) << c.name;
    // From and to together count as one filter, so the one-day case has a badge of 1.
    EXPECT_EQ(page->filterButton()->count(), c.badge) << c.name;
    EXPECT_FALSE(page->message()->isVisible()) << c.name;
  }
  PendingFilter nobody;
  // A name no line carries empties the list, and the message that stayed hidden in the cases above
  // takes its place.
  nobody.supplier = QStringLiteral("Nobody");
  page->setPendingFilter(nobody);
  page->renderNow();
  EXPECT_TRUE(page->shownCards().isEmpty());
  EXPECT_TRUE(page->message()->isVisible());
  EXPECT_EQ(page->message()->text(), QStringLiteral("Nothing found"));
}

// What the cards show follows the shop while the list is open: a status renamed on
// another device, and the shop's currency changed elsewhere.
TEST(PendingGoods, TheCardsFollowTheShopsStatusesAndCurrency) {
  StockShop shop;
  pendingGoods(shop);
  ProductAlertListPage* page = openPending(shop);
  ASSERT_TRUE(page);
  // Reads the page's look afresh at each call, so the wait below sees a change once the page has
  // taken it.
  const auto statusOfOnWay = [&] {
    return pendingStatusText(currentStrings(), page->cardLook().statuses, QStringLiteral("on_way"));
  };
  ASSERT_EQ(statusOfOnWay(), QStringLiteral("On the way"));
  ASSERT_EQ(page->cardLook().currency, QStringLiteral("PKR"));
  // The key on_way stays and only its label changes, so the line in the database is not touched.
  shop.container->read(userPrefsProvider)
      .set(stockInStatusesKey(QStringLiteral("biz")), encodeStockInStatuses({StockInStatus{QStringLiteral("on_way"), QStringLiteral("In the truck"), false}}));
  shop.run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  // The currency was changed by raw SQL, so its table is announced; the status list went through
  // the prefs provider instead.
  shop.db->announce({QStringLiteral("businesses")});
  // The two changes arrive by different ways, so they are waited for together, with a settle in
  // each round. On a timeout the values last seen are printed.
  EXPECT_TRUE(test::waitFor([&] {
    shop.settle();
    return statusOfOnWay() == u"In the truck" && page->cardLook().currency == u"USD";
  }, 2000)) << statusOfOnWay().toStdString() << " / " << page->cardLook().currency.toStdString();
}

TEST(PendingGoods, TapsOpenTheProductOrTheBillAtItsLine) {
  StockShop shop;
  pendingGoods(shop);
  QStringList edits;
  // Records bill@product in place of opening an editor; an absent product would leave the part
  // after @ empty.
  shop.container->read(stockMoveHooksProvider).editPurchase = [&edits](QString purchaseId, std::optional<QString> product) {
    edits << purchaseId + QLatin1Char('@') + product.value_or(QString());
  };
  ProductAlertListPage* page = openPending(shop);
  ASSERT_TRUE(page);
  page->openCard(0, 1);
  EXPECT_EQ(edits, QStringList{"b1@p1"});
  page->openCard(0, 2);  // no such line
  page->openCard(5, 0);  // no such card
  EXPECT_EQ(edits.size(), 1);
  // A click on the second card's line goes through the painted hit test.
  const QModelIndex second = page->cardsList()->model()->index(1, 0);
  const QRect rect = page->cardsList()->visualRect(second);
  // Ten pixels under the header falls in the card's first line; the eggs card has the one line l3,
  // on bill b2.
  QTest::mouseClick(page->cardsList()->viewport(), Qt::LeftButton, {},
                    QPoint(rect.center().x(), rect.top() + PendingGoodsDelegate::kHeaderHeight + 10));
  EXPECT_EQ(edits, (QStringList{"b1@p1", "b2@p2"}));
  // Line -1 means the card itself, which leads to the product page and not to a bill.
  page->openCard(1, -1);
  shop.settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/product/p2"));
}

TEST(PendingGoods, Pictures) {
  test::forEachLook([](StockShop& shop, const QString& tail) {
    pendingGoods(shop);
    ProductAlertListPage* page = openPending(shop);
    ASSERT_TRUE(page);
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("pending_goods_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
