// The quick-add sheet and the new khata's offer to keep a typed item as a product.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/stock/rapid_add_sheet.h"
#include "features/common/stock/save_to_products.h"
#include "products/shop_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::Shop;

// Reads one number straight from the shop's database, so a check sees the rows that were stored
// and not what the sheet reports. It binds no values, so callers put any id into the SQL text
// themselves.
qint64 count(Shop& shop, const QString& sql) { return query::scalar<qint64>(shop.db->connection(), sql); }

// All four cases run against one Shop, one sheet each, so products pile up from case to case. Each
// opens with the name padded by spaces, a price of 0 and a code made of spaces, and must store
// "Sugar", 0 and no barcode.
TEST(RapidAdd, SavesWhatWasTypedWithTheOpeningStock) {
  // qty is what the caller hands to the sheet as it opens; typedQty then replaces the text of the
  // field. stock and movements are what the database must hold after the save.
  struct Case {
    const char* name;
    std::optional<double> qty;
    const char* typedQty;  // null: as opened
    double stock;
    qint64 movements;
  };
  // A movement is written only when the quantity comes to something other than 0. With no quantity
  // the field opens at 1, giving stock 1 and one movement; "abc" and "0" both replace a 3 and end
  // as stock 0 with no movement; "-2" is stored as -2 with one movement.
  const QList<Case> cases{
      {"price 0, no quantity", std::nullopt, nullptr, 1, 1},
      {"a quantity that is not a number", 3.0, "abc", 0, 0},
      {"zero", 3.0, "0", 0, 0},
      {"a negative quantity passes through", std::nullopt, "-2", -2, 1},
  };
  Shop shop;
  // Running total of products expected in the shared shop; it goes up by one in each case.
  qint64 made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order is business, name, selling price, barcode, buying rate, quantity. Both prices are
    // in paisa.
    RapidAddArgs a{QStringLiteral("biz"), QStringLiteral(" Sugar "), 0, QStringLiteral("   "), std::nullopt, c.qty};
    RapidAddSheet sheet(*shop.container, a);
    sheet.show();
    Shop::settle();
    // A price of 0 opens as an empty field, not as "0", and saving it untouched still gives 0
    // paisa.
    EXPECT_TRUE(sheet.rateField()->text().isEmpty());
    if (!c.qty) {
      EXPECT_EQ(sheet.qtyField()->text(), "1");
    }
    EXPECT_TRUE(sheet.barcodeLine().isEmpty()) << "a code of spaces shows no line";
    EXPECT_EQ(sheet.folderText(), "No folder");
    if (c.typedQty) sheet.qtyField()->setText(QString::fromLatin1(c.typedQty));
    // The result is read on the next line with no turn of the event loop, so save() has to be
    // finished when it returns.
    sheet.save();
    ASSERT_TRUE(sheet.result());
    EXPECT_EQ(sheet.result()->name(), "Sugar");
    EXPECT_EQ(sheet.result()->pricePaisa(), 0);
    EXPECT_FALSE(sheet.result()->barcode().has_value());
    EXPECT_DOUBLE_EQ(sheet.result()->stockCached(), c.stock);
    EXPECT_EQ(count(shop, QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE product_id = '%1'").arg(sheet.result()->id())),
              c.movements);
    // The macro evaluates its arguments once, so the increment inside it is counted once per case.
    EXPECT_EQ(count(shop, QStringLiteral("SELECT COUNT(*) FROM products")), ++made) << "one product per save";
  }
}

// One sheet is saved twice: first with a blank name, which must store nothing and leave the sheet
// usable, then with a name, which must store everything the sheet was opened with.
TEST(RapidAdd, ABlankNameIsRefusedInPlaceAndACodeIsKept) {
  Shop shop;
  // The amounts come in as paisa and show as rupees: 12500 opens as "125" and 9000 as "90". The
  // spaces around the code are dropped both on the barcode line and in the stored product.
  RapidAddSheet sheet(*shop.container, {QStringLiteral("biz"), QStringLiteral("  "), 12500, QStringLiteral(" 8964000000017 "), 9000, 2.5});
  sheet.show();
  Shop::settle();
  EXPECT_EQ(sheet.rateField()->text(), "125");
  EXPECT_EQ(sheet.qtyField()->text(), "2.5");
  EXPECT_EQ(sheet.barcodeLine(), "Barcode: 8964000000017");
  EXPECT_TRUE(sheet.kharidField()->isVisible()) << "the owner may see costs";
  EXPECT_EQ(sheet.kharidField()->text(), "90");
  sheet.save();
  EXPECT_TRUE(sheet.nameNeeded());
  EXPECT_FALSE(sheet.result());
  // The refusal must come before any write, so the table is still empty here.
  EXPECT_EQ(count(shop, QStringLiteral("SELECT COUNT(*) FROM products")), 0);
  sheet.nameField()->setText(QStringLiteral("Tea"));
  EXPECT_FALSE(sheet.nameNeeded()) << "typing clears the error";
  // A folder that vanished from the list shows as none but is still passed on.
  sheet.setFolderId(QStringLiteral("gone"));
  EXPECT_EQ(sheet.folderText(), "No folder");
  sheet.save();
  ASSERT_TRUE(sheet.result());
  EXPECT_EQ(sheet.result()->barcode().value_or(QString()), "8964000000017");
  EXPECT_EQ(sheet.result()->folderId().value_or(QString()), "gone");
  // The quantity of 2.5 writes one opening movement for this product, and the 9000 paisa are
  // looked for there, while the product's own buying rate stays unset.
  EXPECT_EQ(query::scalar<qint64>(shop.db->connection(),
                                  QStringLiteral("SELECT unit_cost_paisa FROM stock_movements WHERE product_id = ?"), sheet.result()->id()),
            9000)
      << "the buying rate reaches only the opening stock's cost";
  EXPECT_FALSE(sheet.result()->buyRatePaisa().has_value());
}

// The buying rate follows the right to see costs while the sheet is open: given, it
// shows; taken, it hides, and what was typed in it is not kept on the opening stock.
TEST(RapidAdd, TheBuyingRateFollowsTheCostRightWhileOpen) {
  Shop shop;
  // The sheet opens for a member without "view_cost", so the buying rate field starts hidden.
  // Rights are held in the JSON as the text "true".
  shop.asMember(QStringLiteral(R"({"view_products":"true","add_product":"true"})"));
  // The quantity is 2 so that there is an opening movement which could carry a cost; without one
  // the last check would hold whatever the sheet did.
  RapidAddSheet sheet(*shop.container, {QStringLiteral("biz"), QStringLiteral("Tea"), 12500, std::nullopt, std::nullopt, 2.0});
  sheet.show();
  Shop::settle();
  // isVisibleTo asks whether the field itself is hidden inside the sheet, whatever the state of
  // the window around it.
  EXPECT_FALSE(sheet.kharidField()->isVisibleTo(&sheet));
  shop.asMember(QStringLiteral(R"({"view_products":"true","add_product":"true","view_cost":"true"})"));
  ASSERT_TRUE(test::waitFor([&] { return sheet.kharidField()->isVisibleTo(&sheet); }, 2000)) << "given: the field shows";
  // This text is still in the field when the right goes, so hiding alone is not enough: the save
  // has to leave the value out.
  sheet.kharidField()->setText(QStringLiteral("90"));
  shop.asMember(QStringLiteral(R"({"view_products":"true","add_product":"true"})"));
  ASSERT_TRUE(test::waitFor([&] { return !sheet.kharidField()->isVisibleTo(&sheet); }, 2000)) << "taken: the field hides";
  sheet.save();
  ASSERT_TRUE(sheet.result());
  EXPECT_EQ(count(shop, QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE unit_cost_paisa IS NOT NULL")), 0);
}

// The folder row names the chosen folder as it stands now: one made after the sheet
// opened (as the picker's new-folder row does), then renamed, then gone.
TEST(RapidAdd, TheFolderRowFollowsTheFolders) {
  Shop shop;
  RapidAddSheet sheet(*shop.container, {QStringLiteral("biz"), QStringLiteral("Tea"), 0, std::nullopt, std::nullopt, 1.0});
  sheet.show();
  Shop::settle();
  // The folder has no row yet. The sheet keeps the id and looks the name up again as folders
  // change, so "No folder" turns into "Drinks" without a second call to setFolderId.
  sheet.setFolderId(QStringLiteral("f1"));
  EXPECT_EQ(sheet.folderText(), "No folder");
  // The steps build on each other and must run in this order. The last one only sets deleted_at:
  // the row is still in the table, yet the sheet must treat the folder as gone.
  const struct {
    const char* sql;
    const char* shown;
  } steps[] = {
      {"INSERT INTO product_folders (id, business_id, name, position, created_at, updated_at) VALUES ('f1', 'biz', 'Drinks', 0, 0, 0)",
       "Drinks"},
      {"UPDATE product_folders SET name = 'Cold drinks', updated_at = 1 WHERE id = 'f1'", "Cold drinks"},
      {"UPDATE product_folders SET deleted_at = 2, updated_at = 2 WHERE id = 'f1'", "No folder"},
  };
  for (const auto& step : steps) {
    shop.db->connection().run(QString::fromLatin1(step.sql));
    // The SQL above is run directly on the connection, so the change is announced by hand for
    // those watching the table.
    shop.db->announce({QStringLiteral("product_folders")});
    EXPECT_TRUE(test::waitFor([&] {
      Shop::settle();
      return sheet.folderText() == QLatin1String(step.shown);
    }, 2000)) << step.shown << " / " << sheet.folderText().toStdString();
  }
  EXPECT_TRUE(sheet.findChild<QPushButton*>(QStringLiteral("rapidAddFolder"))->text().startsWith(u"No folder"));
}

// Both functions work on plain values, so no Shop is needed. saveToProductsOffer picks the line to
// offer, and linesWithNewProduct then rewrites a stored sale so that one line points to the
// product made from it.
TEST(SaveToProducts, TheFirstTypedLineIsOfferedAndTheSaleMovesOntoTheNewProduct) {
  khata::ItemLine linked;
  linked.productId = QStringLiteral("p9");
  linked.name = QStringLiteral("Tea");
  linked.rate = QStringLiteral("50");
  khata::ItemLine sugar;
  sugar.name = QStringLiteral(" Sugar ");
  sugar.qty = QStringLiteral("2");
  sugar.rate = QStringLiteral("120");
  sugar.cost = QStringLiteral("100");
  // A line with no name and no product is passed over just like a linked one.
  khata::ItemLine blank;
  EXPECT_FALSE(saveToProductsOffer({linked, blank}, "biz", "k1", true)) << "only catalogue lines: no offer";
  // The last argument is the right to see costs. With false the offer leaves out the cost of "100"
  // that the line carries; the rate of "120" becomes 12000 paisa.
  const auto offer = saveToProductsOffer({linked, sugar}, "biz", "k1", false);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->name, "Sugar");
  EXPECT_EQ(offer->unitPricePaisa, 12000);
  EXPECT_DOUBLE_EQ(offer->qty, 2);
  EXPECT_FALSE(offer->unitCostPaisa) << "no buying rate without the right";

  const QDateTime at = QDateTime::fromSecsSinceEpoch(1700000000);
  // Each item has quantity 2. A unit cost of 100 is filled in only when a cost source is given, so
  // s1 is the only one with a cost to preserve.
  const auto item = [&](const char* id, std::optional<QString> product, const char* name, qint64 price, qint64 amount,
                        std::optional<QString> source, qint64 pos) {
    return db::SaleItem(QString::fromLatin1(id), at, std::nullopt, at, std::nullopt, std::nullopt, std::nullopt, "biz", "e1",
                        std::nullopt, at, product, std::nullopt, QString::fromLatin1(name), 2, std::nullopt, price, amount,
                        source ? std::optional<qint64>(100) : std::nullopt, std::nullopt, source, pos);
  };
  // s2 is the line that must move: its name matches once the trailing space is ignored, and its
  // gross of 2 x 12000 = 24000 less the stored 23000 leaves a discount of 1000. s3 has the same
  // name but comes later, so it stays unlinked.
  const QList<db::SaleItem> items{item("s1", QStringLiteral("p9"), "Tea", 5000, 10000, QStringLiteral("manual"), 0),
                                  item("s2", std::nullopt, "Sugar ", 12000, 23000, std::nullopt, 1),
                                  item("s3", std::nullopt, "Sugar", 12000, 24000, std::nullopt, 2)};
  const auto lines = linesWithNewProduct(items, QStringLiteral("Sugar"), QStringLiteral("new"));
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 3);
  EXPECT_EQ((*lines)[0].productId.value_or(QString()), "p9");
  EXPECT_EQ((*lines)[0].costSource.value_or(QString()), "manual");
  EXPECT_EQ((*lines)[0].unitCostPaisa.value_or(0), 100);
  EXPECT_EQ((*lines)[1].productId.value_or(QString()), "new") << "the first unlinked line of that name";
  EXPECT_EQ((*lines)[1].discountPaisa, 1000) << "gross less the stored amount";
  EXPECT_FALSE((*lines)[1].unitCostPaisa);
  EXPECT_FALSE((*lines)[2].productId) << "only one line moves";
  // With no line of that name the answer is empty, not an unchanged list.
  EXPECT_FALSE(linesWithNewProduct(items, QStringLiteral("Salt"), QStringLiteral("new")));
}

// Saves 2 themes x 3 languages x 2 sizes = 12 pictures. Only the saving is checked; how they look
// is not compared with anything.
TEST(RapidAdd, Pictures) {
  Shop shop;
  setCurrentLanguage(&shop.container->read(languageProvider));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      shop.container->read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(460, 800), QSize(390, 844)}) {
        // A new sheet is built for each picture, after the theme and language are set.
        RapidAddSheet sheet(*shop.container, {QStringLiteral("biz"), QStringLiteral("Basmati rice 5 kg"), 180000,
                                              QStringLiteral("8964000000017"), 150000, 3});
        sheet.resize(size);
        sheet.show();
        Shop::settle();
        const QString name = QStringLiteral("products_rapid_add_%1_%2_%3").arg(size.width()).arg(dark ? u"dark" : u"light").arg(appLanguageName(lang));
        EXPECT_FALSE(test::savePng(&sheet, name).isEmpty());
      }
    }
  }
  shop.container->read(languageProvider).setValue(AppLanguage::en);
  // The language pointer and the theme outlive this test while the shop does not, so both are put
  // back before it is destroyed.
  setCurrentLanguage(nullptr);
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
