// How the board draws one product: a card as tall as the lines it shows, and a table
// row that takes the selected tint under the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>

#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/stock/product_view_prefs.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/stock/product_entry_delegate.h"
#include "core/nav/nav_stack.h"
#include "features/products/products_screen.h"
#include "support/test_env.h"
#include "products/shop_fixture.h"

namespace qirvane {
namespace {

using test::Shop;

// A colour as it shows when painted over another.
QRgb over(const QColor& top, const QColor& under) {
  // The painter itself blends the two on a single pixel, so a half-clear tint comes out as the
  // plain colour a grabbed picture holds and can be compared for equality.
  QImage one(1, 1, QImage::Format_ARGB32);
  one.fill(under);
  QPainter p(&one);
  p.fillRect(QRect(0, 0, 1, 1), top);
  p.end();
  return one.pixel(0, 0);
}

// The rows of a band of the picture in which the colour stands somewhere.
QList<int> rowsHolding(const QImage& shot, const QRect& band, QRgb colour) {
  // Goes from top to bottom and takes a row once, at its first match, so first() and last() of the
  // answer are the colour's upper and lower edges. The band must lie inside the picture, and both
  // its ends count.
  QList<int> out;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x)
      if (shot.pixel(x, y) == colour) {
        out << y;
        break;
      }
  return out;
}

TEST(ProductsBoardRows, ACardIsAsTallAsItsLines) {
  // A search that hits an extra field adds the match chip under the category line; the
  // stock badge then stands below the chip, inside the card, at every list size.
  struct Case {
    const char* size;
    double scale;
  };
  Shop shop;
  // A search for "red" finds p1 only through its extra field's value, which brings the chip, and
  // p2 through its name, which brings none.
  shop.product(QStringLiteral("p1"), QStringLiteral("Steel pot"), 12, 90000, {}, {}, QStringLiteral("biz"),
               QStringLiteral(R"([{"label":"Colour","value":"Red","type":"text"}])"));
  shop.product(QStringLiteral("p2"), QStringLiteral("Red kettle"), 3, 50000);
  shop.db->connection().run(QStringLiteral("UPDATE products SET category = 'Cookware' WHERE id = 'p1'"));
  shop.db->announce({QStringLiteral("products")});
  auto& prefs = shop.container->read(userPrefsProvider);
  prefs.set(productsViewKey(QStringLiteral("biz")), QStringLiteral("list"));
  for (const Case c : {Case{"s", 1.0}, Case{"m", 1.16}, Case{"l", 1.34}}) {
    SCOPED_TRACE(c.size);
    // The size is set before the board is made, so each round builds a new board on the same shop.
    prefs.set(productsListSizeKey(QStringLiteral("biz")), QString::fromLatin1(c.size));
    ProductsScreen board(*shop.container, {std::nullopt, true});
    board.resize(390, 844);
    board.show();
    Shop::settle();
    board.searchNow(QStringLiteral("red"));
    Shop::settle();
    board.renderNow();
    ASSERT_EQ(board.model()->rowCount(), 2);
    QListView* list = board.list();
    // The order of the hits is not assumed: with two rows, the kettle is at 1 - pot.
    const int pot = board.model()->rows().at(0).id() == u"p1" ? 0 : 1;
    const QRect potCard = list->visualRect(list->model()->index(pot, 0));
    const QRect kettleCard = list->visualRect(list->model()->index(1 - pot, 0));
    EXPECT_GT(potCard.height(), kettleCard.height()) << "the card with a category line and a chip stands taller";

    const QImage shot = list->viewport()->grab().toImage();
    const SkyTokens& t = sky();
    const qreal s = c.scale;
    // Margin, scaled inset, thumbnail and gap. The thumbnail stops growing at 1.16, so past the
    // card's left edge the text starts at 12 + 10 + 44 + 12 = 78 at size s, and at 12 + 13.4 +
    // 51.04 + 12, cut to 88, at size l.
    const int textLeft = int(potCard.left() + 12 + 10 * s + 44 * std::min(s, 1.16) + 12);
    const QRect column(textLeft + 2, potCard.top(), 60, potCard.height());
    // Both grounds are looked for as they show on the card's colour, in a strip 60 wide from just
    // inside the text's left edge.
    const QList<int> chip = rowsHolding(shot, column, over(t.fill, t.card));
    const QList<int> badge = rowsHolding(shot, column, over(money().positiveSoft, t.card));
    ASSERT_FALSE(chip.isEmpty());
    ASSERT_FALSE(badge.isEmpty());
    EXPECT_GE(chip.size(), 14) << "the chip shows whole";
    // The badge's least height grows with the scale: 14 rows at s, 16 at m and 18 at l.
    EXPECT_GE(badge.size(), int(14 * s)) << "the badge shows whole";
    EXPECT_LT(chip.last(), badge.first()) << "the badge stands below the chip";
    // bottom() is the card's last row, so at least four rows lie under the badge.
    EXPECT_LT(badge.last(), potCard.bottom() - 3) << "the card's border closes under the badge";
    EXPECT_FALSE(test::savePng(&board, QStringLiteral("products_board_card_chip_%1").arg(QLatin1String(c.size))).isEmpty());
  }
}

TEST(ProductsBoardRows, ATableRowTakesTheTintUnderTheMouse) {
  Shop shop;
  shop.product(QStringLiteral("p1"), QStringLiteral("Ceiling fan"), 5, 450000);
  shop.product(QStringLiteral("p2"), QStringLiteral("Iron"), 4, 250000);
  ProductsScreen board(*shop.container, {std::nullopt, true});
  board.resize(1280, 800);
  board.show();
  Shop::settle();
  board.renderNow();
  ASSERT_TRUE(board.look().table);
  QListView* list = board.list();
  QWidget* viewport = list->viewport();
  const QRect first = list->visualRect(list->model()->index(0, 0));
  const QRect second = list->visualRect(list->model()->index(1, 0));
  // A point of each row where nothing is drawn: the top of the middle, above the texts.
  const auto tintAt = [&](const QRect& row) {
    const QImage shot = viewport->grab().toImage();
    return shot.pixel(row.center().x(), row.top() + 4);
  };
  const QRgb plain = tintAt(first);
  const QRgb tinted = over(sky().selected, QColor::fromRgb(plain));
  // Guards the checks below: were the tint the same as the plain ground, they could not tell the
  // two apart.
  ASSERT_NE(plain, tinted);
  const auto moveTo = [&](const QPoint& at) {
    // The event goes straight to the viewport, with no button down, so the test does not have to
    // move the real pointer.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QCoreApplication::processEvents();
  };

  moveTo(first.center());
  EXPECT_EQ(tintAt(first), tinted) << "the row under the mouse";
  EXPECT_EQ(tintAt(second), plain);
  moveTo(second.center());
  EXPECT_EQ(tintAt(first), plain) << "the tint leaves the row the mouse left";
  EXPECT_EQ(tintAt(second), tinted);
  EXPECT_FALSE(test::savePng(&board, QStringLiteral("products_board_table_hover")).isEmpty());
  // Moves alone do not say that the mouse has gone, so the leave is sent as its own event.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(viewport, &leave);
  QCoreApplication::processEvents();
  EXPECT_EQ(tintAt(second), plain) << "nothing is tinted once the mouse leaves the list";
}

TEST(ProductsBoardRows, TheLongPressedProductIsDrawnSelectedWhileItsSheetIsUp) {
  // Cards and tiles follow the selected set whether or not the board is selecting.
  Shop shop;
  shop.product(QStringLiteral("p1"), QStringLiteral("Ceiling fan"), 5, 450000);
  shop.product(QStringLiteral("p2"), QStringLiteral("Iron"), 4, 250000);
  auto& prefs = shop.container->read(userPrefsProvider);
  for (const char* view : {"list", "grid"}) {
    SCOPED_TRACE(view);
    prefs.set(productsViewKey(QStringLiteral("biz")), QString::fromLatin1(view));
    NavStack stack;
    stack.resize(390, 844);
    // The long press brings up a sheet, so the board stands on a stack here instead of alone.
    auto* board = new ProductsScreen(*shop.container, {std::nullopt, true});
    stack.pushPage(board, QStringLiteral("ProductsScreen"));
    stack.show();
    Shop::settle();
    board->renderNow();
    ASSERT_FALSE(board->look().table);
    QListView* list = board->list();
    const auto spotOf = [&](const QString& id) {
      const int row = board->model()->rows().at(0).id() == id ? 0 : 1;
      const QRect r = list->visualRect(list->model()->index(row, 0));
      // Inside the card's padding, or inside the tile's picture.
      return QPoint(r.left() + 16, r.top() + 16);
    };
    const auto colourAt = [&](const QString& id) { return list->viewport()->grab().toImage().pixel(spotOf(id)); };
    // Taken before the press, as what each row is compared with afterwards.
    const QRgb fan = colourAt(QStringLiteral("p1")), iron = colourAt(QStringLiteral("p2"));
    board->rowLongPress(QStringLiteral("p1"));
    Shop::settle();
    // The board is not in select mode, so the tint comes from the held product alone. The grab
    // takes in the list only, so a sheet lying over it does not change the colours.
    ASSERT_FALSE(board->selecting());
    EXPECT_NE(colourAt(QStringLiteral("p1")), fan) << "the held product is tinted";
    EXPECT_EQ(colourAt(QStringLiteral("p2")), iron);
  }
}

}  // namespace
}  // namespace qirvane
