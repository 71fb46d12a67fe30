// "Needs attention": which cards show for which counts and rights, the board's dot,
// the screen and its list pages over a small shop, and their pictures.
#include <QLabel>
#include <QLineEdit>

#include "core/l10n/language_notifier.h"
#include "core/stock/buy_list_hides.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/money_screen_kit.h"
#include "features/stock/products_alerts_screen.h"
#include <QFontMetricsF>
#include "stock_screens/stock_shop.h"

namespace qirvane {
namespace {

using test::StockShop;
using K = ProductAlertKind;

// Checks the attention cards from the rules up to the screens. alertCards and productAlertsDot are
// fed counts, rights and a buy-list size directly; the later tests set up products in a StockShop
// and read the cards or rows that come of them. openCard pushes a ProductAlertListPage, which the
// tests then fetch from the top of the shop's stack. A search takes effect through applySearch,
// which the tests call themselves in place of waiting for the typing pause. Changes made by SQL
// under an open screen have to be announced before they are looked for.
TEST(ProductAlerts, CardsAndTheDot) {
  ProductAlertCounts counts;
  counts.outOfStock = 2;
  counts.pending = 1;
  counts.noBarcode = 4;
  counts.noPhoto = 1;
  counts.noCost = 3;
  // The first of the four is the stock right, which the last check of this test turns off; a
  // default AlertRights grants none.
  const AlertRights all{true, true, true, true};
  const AlertRights none{};
  // A card without a kind is the buy list. With 5 to buy it stands third, after the two stock
  // cards; with 0 it goes last and loses its count. In these cases the dot is lit just where some
  // card carries a count.
  const struct {
    const char* name;
    std::optional<ProductAlertCounts> counts;
    AlertRights rights;
    qint64 buy;
    QList<AlertCard> want;
    bool dot;
  } cases[] = {
      {"everything, in order", counts, all, 5,
       {{K::outOfStock, 2}, {K::pending, 1}, {std::nullopt, 5}, {K::noCost, 3}, {K::noBarcode, 4}, {K::noPhoto, 1}}, true},
      {"no rights: the barcode card still shows", counts, none, 5, {{K::noBarcode, 4}}, true},
      {"nothing low: the buy card last, without a count", ProductAlertCounts{}, all, 0, {{std::nullopt, std::nullopt}}, false},
      {"only the buy list", ProductAlertCounts{}, all, 3, {{std::nullopt, 3}}, true},
      {"counts not known yet", std::nullopt, all, 0, {{std::nullopt, std::nullopt}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(alertCards(c.counts, c.rights, c.buy), c.want) << c.name;
    // The dot function takes plain counts, so counts not known yet are passed as zeros.
    EXPECT_EQ(productAlertsDot(c.counts.value_or(ProductAlertCounts{}), c.rights, c.buy), c.dot) << c.name;
  }
  // Five out of stock and two pending, yet with the first right off and nothing to buy the dot
  // stays dark.
  ProductAlertCounts stockOnly;
  stockOnly.outOfStock = 5;
  stockOnly.pending = 2;
  EXPECT_FALSE(productAlertsDot(stockOnly, AlertRights{false, true, true, true}, 0)) << "stock alerts need the stock right";
}

TEST(ProductAlerts, BuyListHides) {
  // The values are times set against a now of 1000000. old, at 5, has passed and is dropped, but 0
  // stays although it is smaller, so zero does not count as a past time. A number in quotes is
  // read; other text, null and the entry with an empty id are dropped.
  const qint64 now = 1'000'000;
  const auto hides = buyHidesFromText(
      QStringLiteral(R"({"b":0,"a":2000000,"old":5,"":0,"t":"3000000","bad":"x","n":null,"f":2500000.9})"), now);
  EXPECT_EQ(hiddenIdsOf(hides), (QStringList{"a", "b", "f", "t"}));
  // The fraction is cut, not rounded: 2500000.9 would round to 2500001.
  EXPECT_EQ(hides.value("f"), 2500000);
  // Valid JSON that is not an object and text that does not parse both give an empty result, not
  // an error.
  EXPECT_TRUE(buyHidesFromText(QStringLiteral("[1,2]"), now).isEmpty());
  EXPECT_TRUE(buyHidesFromText(QStringLiteral("{broken"), now).isEmpty());
  // The key ends in the business id, so two businesses keep separate hides.
  EXPECT_EQ(buyHiddenPrefKey("biz"), "buylist.hidden.v1:biz");
}

// Gives null when the route ends on another kind of widget, as qobject_cast does.
ProductsAlertsScreen* openAlerts(StockShop& shop) {
  return qobject_cast<ProductsAlertsScreen*>(shop.open(QStringLiteral("/products/alerts")));
}

// Leaves out the buy card, which has no kind, so the comparisons made with it say nothing about
// that card.
QList<K> kindsOf(const QList<AlertCard>& cards) {
  QList<K> out;
  for (const auto& c : cards)
    if (c.kind) out << *c.kind;
  return out;
}

TEST(ProductAlerts, TheScreenFollowsRights) {
  {
    StockShop shop;  // three products, none in stock, no rate, no barcode
    // Stock for p3 leaves p1 and p2 without any, hence the count of 2 below.
    shop.run("UPDATE products SET stock_cached = 5 WHERE id = 'p3'");
    ProductsAlertsScreen* screen = openAlerts(shop);
    ASSERT_TRUE(screen);
    EXPECT_EQ(kindsOf(screen->cards()), (QList<K>{K::outOfStock, K::noCost, K::noBarcode}));
    EXPECT_EQ(screen->cards().first().count, 2);
    // A barcode mends one.
    shop.run("UPDATE products SET barcode = '8964000' WHERE id = 'p1'");
    // The update is raw SQL; after the announcement the open screen counts again, from three
    // products without a barcode down to two.
    shop.db->announce({QStringLiteral("products")});
    shop.settle();
    screen->renderNow();
    for (const auto& c : screen->cards())
      if (c.kind == K::noBarcode) {
        EXPECT_EQ(c.count, 2);
      }
  }
  {
    StockShop shop(QSet<QString>{"view_products"});
    ProductsAlertsScreen* screen = openAlerts(shop);
    EXPECT_EQ(kindsOf(screen->cards()), (QList<K>{K::noBarcode}));
  }
  {
    // Without a single right the screen still opens, and shows a lock with its words.
    StockShop shop(QSet<QString>{});
    ProductsAlertsScreen* screen = openAlerts(shop);
    screen->renderNow();
    EXPECT_FALSE(screen->allowed());
    EXPECT_EQ(screen->message()->text(), "You don't have access to this");
    EXPECT_TRUE(screen->sign()->isVisibleTo(screen)) << "the lock over the words";
    EXPECT_EQ(screen->sign()->property("signIcon").toString(), "outlined/lock");
  }
}

TEST(ProductAlerts, ListPages) {
  StockShop shop;
  ProductsAlertsScreen* screen = openAlerts(shop);
  ASSERT_TRUE(screen);
  screen->openCard(AlertCard{K::noCost, 3});
  shop.settle();
  auto* page = qobject_cast<ProductAlertListPage*>(shop.stack->top());
  ASSERT_TRUE(page);
  ASSERT_EQ(page->shownRows().size(), 3);
  EXPECT_EQ(page->shownRows().first().name(), "Basmati rice") << "by name";
  EXPECT_EQ(page->secondLine(0), QStringLiteral("Selling rate Rs 0 \u00B7 0 kg"));
  // The leading space must not spoil the match: the search still ends in the one oil row.
  page->searchField()->setText(QStringLiteral(" oil"));
  EXPECT_EQ(page->shownRows().size(), 3) << "the search waits for the pause";
  page->applySearch();
  shop.settle();
  ASSERT_EQ(page->shownRows().size(), 1);
  page->searchField()->setText(QStringLiteral("zzz"));
  page->applySearch();
  shop.settle();
  page->renderNow();
  EXPECT_EQ(page->message()->text(), "Nothing found");
  EXPECT_TRUE(page->sign()->isVisibleTo(page));
  EXPECT_EQ(page->sign()->property("signIcon").toString(), "round/search_off");
  page->openRow(0);  // nothing there: nothing happens
  // Back to the alerts screen, which is used again below. page still points at the list just left,
  // so it is taken anew from the stack after the next openCard.
  AppRouter::instance().pop();
  shop.settle();

  // Ids run from x000 to x300, padded to three digits. These 301 and the shop's own three make 304
  // out of stock, more than the 300 rows a list shows.
  for (int i = 0; i < 301; ++i) shop.product(QStringLiteral("x%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1().constData(), QStringLiteral("Item %1").arg(i), "piece");
  shop.db->announce({QStringLiteral("products")});
  screen->openCard(AlertCard{K::outOfStock, 304});
  shop.settle();
  page = qobject_cast<ProductAlertListPage*>(shop.stack->top());
  ASSERT_TRUE(page);
  page->renderNow();
  EXPECT_EQ(page->shownRows().size(), 300);
  EXPECT_TRUE(page->limitLine()->isVisible());
  EXPECT_EQ(page->limitLine()->text(), QStringLiteral("Showing first 300 \u2014 search to find one"));
  page->openRow(0);
  shop.settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/product/") + page->shownRows().first().id());
}

TEST(ProductAlerts, NoCostListNeedsTheCostRight) {
  StockShop shop(QSet<QString>{"view_products"});
  // Built without the stack and shown as a window of its own; isVisible on the sign is true only
  // while its window is shown too.
  ProductAlertListPage page(*shop.container, K::noCost);
  page.resize(390, 700);
  page.show();
  shop.settle();
  page.renderNow();
  // The shop's products have no cost, yet without the cost right the list stays empty rather than
  // naming them.
  EXPECT_TRUE(page.shownRows().isEmpty());
  // Nothing to fix: the words stand under the tick.
  EXPECT_EQ(page.message()->text(), "All done here");
  EXPECT_TRUE(page.sign()->isVisible());
  EXPECT_EQ(page.sign()->property("signIcon").toString(), "outlined/check_circle");
}

// A card's reason line takes at most two lines; words beyond them end in an ellipsis.
TEST(ProductAlerts, TheReasonLineTakesAtMostTwoLines) {
  const QFont font = walletFont(12.5, 400);
  const QString word = QStringLiteral("khareedna ");
  // The width fits four words: one word takes one line, six take four and two, and forty would
  // need about ten lines, so the second is cut.
  const struct {
    int words;
    int lines;
    bool cut;
  } cases[] = {{1, 1, false}, {6, 2, false}, {40, 2, true}};
  const qreal width = QFontMetricsF(font).horizontalAdvance(word.repeated(4));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    const QStringList lines = alertReasonLines(word.repeated(c.words).trimmed(), font, width);
    // ASSERT ends the test before last() could be called on an empty list.
    ASSERT_EQ(lines.size(), c.lines);
    // Half a pixel of slack covers fractions in the measured widths.
    for (const QString& l : lines) EXPECT_LE(QFontMetricsF(font).horizontalAdvance(l), width + 0.5);
    EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.cut);
  }
}

TEST(ProductAlerts, Pictures) {
  test::forEachLook([](StockShop& shop, const QString& tail) {
    // Set before the screen opens, so its first reading has the change without an announcement.
    shop.run("UPDATE products SET is_visible_in_showcase = 1 WHERE id = 'p2'");
    ProductsAlertsScreen* screen = openAlerts(shop);
    ASSERT_TRUE(screen);
    screen->renderNow();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("products_alerts_") + tail).isEmpty());
    // The list opens over the alerts screen, and the two later pictures are both taken there,
    // before and after the search.
    screen->openCard(AlertCard{K::noCost, 3});
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("products_alert_list_") + tail).isEmpty());
    // A search that finds nothing: the no-match sign over "Nothing found".
    auto* page = qobject_cast<ProductAlertListPage*>(shop.stack->top());
    ASSERT_TRUE(page);
    page->searchField()->setText(QStringLiteral("zzz"));
    page->applySearch();
    shop.settle();
    page->renderNow();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("products_alert_list_none_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
