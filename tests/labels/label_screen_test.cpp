// The labels page: counts and title, paper and size choices, the code facts, "Make
// barcodes", the stored label settings, and its pictures.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "core/auth/permission_providers.h"
#include "core/format/money_format.h"
#include "core/db/queries/phase5_queries.h"
#include "core/stock/label_spec.h"
#include "core/text/auto_text.h"
#include "core/util/async.h"
#include "features/products/label_screen.h"
#include "stock_screens/stock_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::StockShop;

LabelsScreen* openLabels(StockShop& shop, const QStringList& ids) {
  QList<db::Product> products;
  for (const QString& id : ids) products.append(*Phase5Queries(*shop.db).getProduct(id));
  spawn([](QPointer<QWidget> ctx, QList<db::Product> p) -> QCoro::Task<> {
    auto showing = showLabelSheetForProducts(ctx, p);
    co_await showing;
  }(shop.base, products),
        shop.base);
  shop.settle();
  auto* screen = qobject_cast<LabelsScreen*>(shop.stack->top());
  if (screen) screen->renderNow();
  return screen;
}

void prices(StockShop& shop) {
  shop.run("UPDATE products SET price_paisa = 125000 WHERE id = 'p1'");
  shop.run("UPDATE products SET price_paisa = 36000, barcode = '2012345678903' WHERE id = 'p2'");
  shop.run("UPDATE products SET price_paisa = 65000, barcode = '036000291452' WHERE id = 'p3'");
}

TEST(LabelScreen, CountsTitleAndChoices) {
  StockShop shop;
  prices(shop);
  LabelsScreen* screen = openLabels(shop, {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")});
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->loaded());
  EXPECT_EQ(screen->countTitle(), QStringLiteral("3 labels · 1 sheets"));
  // A blank, zero or non-number count adds nothing but the row stays.
  auto* box = screen->findChild<QLineEdit*>(QStringLiteral("labelQtyBox-p1:"));
  ASSERT_TRUE(box);
  box->setText(QString());
  EXPECT_EQ(screen->countTitle(), QStringLiteral("2 labels · 1 sheets"));
  EXPECT_EQ(screen->rows().size(), 3);
  screen->setAllCounts(25);
  screen->renderNow();
  EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("labelQty-25"))->isChecked());
  EXPECT_EQ(screen->countTitle(), QStringLiteral("75 labels · 2 sheets"));
  // "a5" keeps a free size; a roll switches to its first size.
  screen->chooseSize(QStringLiteral("lbl_50x25"));
  screen->choosePaper(QStringLiteral("a5"));
  EXPECT_EQ(screen->spec().presetKey, QStringLiteral("lbl_50x25"));
  EXPECT_EQ(screen->spec().pageKey, QStringLiteral("a5"));
  screen->choosePaper(QStringLiteral("roll_50"));
  EXPECT_EQ(screen->spec().presetKey, QStringLiteral("roll_50x25"));
  EXPECT_EQ(screen->countTitle(), QStringLiteral("75 labels"));
  // The choice is stored for the business on this device.
  EXPECT_EQ(LabelSpec::decode(shop.db->getSetting(labelSpecKey(QStringLiteral("biz")))).presetKey, QStringLiteral("roll_50x25"));
  // Code facts: EAN-13 and UPC-A under bar lines, QR under QR.
  screen->renderNow();
  const QString printsAs = screen->findChild<QLabel*>(QStringLiteral("labelPrintsAs"))->text();
  EXPECT_EQ(printsAs, QStringLiteral("Prints as Code 128 · EAN-13 · UPC-A"));
  screen->setSymbology(LabelSymbology::qr);
  screen->renderNow();
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("labelPrintsAs"))->text(), QStringLiteral("Prints as QR"));
  // Opened again: the stored label settings come back.
  shop.stack->maybePop();
  shop.settle();
  LabelsScreen* again = openLabels(shop, {QStringLiteral("p1")});
  EXPECT_EQ(again->spec().symbology, LabelSymbology::qr);
  EXPECT_EQ(again->spec().presetKey, QStringLiteral("roll_50x25"));
}

TEST(LabelScreen, MakeBarcodesAndTheTinyStickerNote) {
  StockShop shop;
  LabelsScreen* screen = openLabels(shop, {QStringLiteral("p1"), QStringLiteral("p2")});
  ASSERT_TRUE(screen);
  screen->chooseSize(QStringLiteral("lbl_22x12"));
  screen->renderNow();
  auto* warn = screen->findChild<QLabel*>(QStringLiteral("labelCodeWarn"));
  EXPECT_FALSE(warn->isHidden());
  EXPECT_EQ(warn->text(), QStringLiteral("Print the QR — bar lines will not scan without a barcode."));
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("labelNoCodeNote"))->text(), QStringLiteral("2 items have no barcode"));
  // Since the page opened, p2 got a barcode elsewhere: it is kept, not written over.
  shop.run("UPDATE products SET barcode = '4006381333931' WHERE id = 'p2'");
  screen->findChild<QPushButton*>(QStringLiteral("labelMakeCodes"))->click();
  shop.settle();
  EXPECT_EQ(shop.snackText(), QStringLiteral("Barcodes saved (1)"));
  const QString made = *Phase5Queries(*shop.db).getProduct(QStringLiteral("p1"))->barcode();
  EXPECT_TRUE(made.startsWith(QStringLiteral("20")));
  EXPECT_EQ(*Phase5Queries(*shop.db).getProduct(QStringLiteral("p2"))->barcode(), QStringLiteral("4006381333931"));
  EXPECT_EQ(screen->rows()[0].savedBarcode(), made);
  EXPECT_EQ(screen->rows()[1].savedBarcode(), QStringLiteral("4006381333931"));
  screen->renderNow();
  EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("labelNoCodeNote"))->isHidden());
  EXPECT_EQ(warn->text(), QStringLiteral("Too small to scan on this sticker — pick a bigger sticker size."));
  EXPECT_EQ(LabelSpec::decode(shop.db->getSetting(labelSpecKey(QStringLiteral("biz")))).source, LabelCodeSource::saved);
}

// A saved code the bar lines cannot carry (Code 128 is ASCII only) would stop the whole
// sheet: the page says so before printing and points at the QR, which carries it.
TEST(LabelScreen, ACodeBarLinesCannotCarryPointsAtTheQr) {
  StockShop shop;
  shop.run("UPDATE products SET barcode = 'Caf\u00e9-1' WHERE id = 'p1'");
  shop.run("UPDATE products SET barcode = 'ABC-1' WHERE id = 'p2'");
  LabelsScreen* screen = openLabels(shop, {QStringLiteral("p1"), QStringLiteral("p2")});
  ASSERT_TRUE(screen);
  auto* warn = screen->findChild<QLabel*>(QStringLiteral("labelCodeWarn"));
  EXPECT_FALSE(warn->isHidden());
  EXPECT_EQ(warn->text(), QStringLiteral("Print the QR — bar lines will not scan without a barcode."));
  screen->setSymbology(LabelSymbology::qr);
  screen->renderNow();
  EXPECT_TRUE(warn->isHidden());
}

// The shop's currency changed elsewhere while the page is open shows on the rows'
// prices at once, and what was typed in a count stays.
TEST(LabelScreen, PricesFollowTheShopsCurrency) {
  StockShop shop;
  prices(shop);
  LabelsScreen* screen = openLabels(shop, {QStringLiteral("p1")});
  ASSERT_TRUE(screen);
  screen->findChild<QLineEdit*>(QStringLiteral("labelQtyBox-p1:"))->setText(QStringLiteral("7"));
  const auto rowShows = [&](const QString& text) {
    auto* row = screen->findChild<QWidget*>(QStringLiteral("labelRow-p1_"));
    if (!row) return false;
    for (const QLabel* l : row->findChildren<QLabel*>())
      if (l->text() == text) return true;
    return false;
  };
  ASSERT_TRUE(rowShows(formatPaisa(125000, u"PKR")));
  shop.run("UPDATE businesses SET currency = 'USD' WHERE id = 'biz'");
  shop.db->announce({QStringLiteral("businesses")});
  EXPECT_TRUE(test::waitFor([&] {
    shop.settle();
    return rowShows(formatPaisa(125000, u"USD"));
  }, 2000));
  EXPECT_EQ(screen->findChild<QLineEdit*>(QStringLiteral("labelQtyBox-p1:"))->text(), QStringLiteral("7"));
  EXPECT_EQ(screen->countTitle(), QStringLiteral("7 labels \u00b7 1 sheets"));
}

// On a phone-wide page a long product name stays on one line of the row's width and
// ends in an ellipsis; the row keeps to the page.
TEST(LabelScreen, ALongNameStaysOnOneLineOfTheRow) {
  StockShop shop(std::nullopt, QSize(390, 760));
  shop.run("UPDATE products SET name = 'Basmati Rice Super Kernel Extra Long Grain Premium Quality Five Kilo Bag' "
           "WHERE id = 'p1'");
  LabelsScreen* screen = openLabels(shop, {QStringLiteral("p1")});
  ASSERT_TRUE(screen);
  shop.settle();
  auto* row = screen->findChild<QWidget*>(QStringLiteral("labelRow-p1_"));
  ASSERT_TRUE(row);
  auto* name = row->findChild<AutoText*>(QStringLiteral("labelRowName"));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->content().maxLines, 1);
  EXPECT_EQ(name->content().overflow, TextOverflow::ellipsis);
  EXPECT_EQ(name->item().lineCount(), 1);
  EXPECT_TRUE(name->item().isElided());
  EXPECT_LE(row->width(), 390);
  test::savePng(shop.window.get(), QStringLiteral("labels_long_name_390"));
}

// The size under the sticker keeps to two centred lines and ends in an ellipsis when
// the card is too narrow for it; on a wide card it shows whole.
TEST(LabelScreen, TheSizeUnderTheStickerKeepsToTwoLines) {
  StockShop shop;
  LabelsScreen* screen = openLabels(shop, {QStringLiteral("p1")});
  ASSERT_TRUE(screen);
  screen->choosePaper(QStringLiteral("a5"));
  screen->renderNow();
  auto* size = screen->findChild<AutoText*>(QStringLiteral("labelPresetLabel"));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->text(), QStringLiteral("22 × 12 mm · 96 per sheet"));
  struct Case { int width; int lines; bool elided; };
  for (const Case c : {Case{400, 1, false}, Case{60, 2, true}, Case{30, 2, true}}) {
    size->resize(c.width, size->heightForWidth(c.width));
    EXPECT_EQ(size->item().lineCount(), c.lines) << c.width;
    EXPECT_EQ(size->item().isElided(), c.elided) << c.width;
  }
}

TEST(LabelScreen, LockedWithoutTheRight) {
  StockShop shop(QSet<QString>{QStringLiteral("view_products")});
  LabelsScreen* screen = openLabels(shop, {QStringLiteral("p1")});
  ASSERT_TRUE(screen);
  auto* lock = screen->findChild<QLabel*>(QStringLiteral("labelLock"));
  auto* actions = screen->findChild<QWidget*>(QStringLiteral("labelActions"));
  EXPECT_FALSE(lock->isHidden());
  EXPECT_TRUE(actions->isHidden());
  // The right is followed while the page is open: given, the page opens; taken, it locks.
  for (const bool given : {true, false}) {
    shop.granted = given ? QSet<QString>{QStringLiteral("view_products"), QStringLiteral("edit_product")}
                         : QSet<QString>{QStringLiteral("view_products")};
    shop.container->invalidate(hasPermProvider(QStringLiteral("edit_product")));
    shop.settle();
    EXPECT_EQ(lock->isHidden(), given) << given;
    EXPECT_EQ(actions->isHidden(), !given) << given;
  }
}

TEST(LabelScreen, Pictures) {
  test::forEachLook([](StockShop& shop, const QString& tail) {
    prices(shop);
    shop.run("UPDATE businesses SET name = 'Saleem Store' WHERE id = 'biz'");
    shop.product("p4", QStringLiteral("چائے کی پتی"), "pack");
    LabelsScreen* screen = openLabels(shop, {QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p4"), QStringLiteral("p1")});
    ASSERT_TRUE(screen);
    screen->renderNow();
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("labels_") + tail).isEmpty());
    // The lower half: code, switches and the device note, with QR on a roll.
    screen->choosePaper(QStringLiteral("roll_50"));
    screen->setSymbology(LabelSymbology::qr);
    screen->renderNow();
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("labelScroll"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("labels_lower_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
