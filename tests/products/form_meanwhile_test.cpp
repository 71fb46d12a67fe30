// The product form open while another device's change of the product lands (a pull
// writes the row): Save writes only what the user changed here, so a field the other
// device changed and the user never touched keeps the other device's value; a field both
// changed is not saved, nothing is written, the form says so and shows the row afresh.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "features/products/product_form_screen.h"
#include "products/shop_fixture.h"
#include "support/refused_writes.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::Shop;

class ProductFormMeanwhile : public ::testing::Test {
 protected:
  void TearDown() override { test::hideShownSnacks(); }
  // A product as the shop filed it: a rate, an alert, a barcode of its own, a more-info
  // field and the showcase on (its id ends in 1).
  void make(const QString& id) {
    id_ = id;
    shop.product(id, u"Kettle"_s, 3, 150000, {}, 2, u"biz"_s, uR"([{"label":"Colour","value":"Red","type":"text"}])"_s);
    shop.db->connection().run(u"UPDATE products SET barcode = '8901' || id, unit = 'piece' WHERE id = ?"_s, id);
  }
  std::unique_ptr<ProductFormScreen> open() {
    auto f = std::make_unique<ProductFormScreen>(*shop.container, ProductFormArgs{id_, std::nullopt, std::nullopt, std::nullopt});
    f->resize(390, 844);
    f->show();
    Shop::settle();
    f->renderNow();
    EXPECT_TRUE(f->loaded());
    return f;
  }
  // Another device's change, written here as a pull writes it.
  void pulled(const QString& set) {
    shop.db->connection().run(u"UPDATE products SET %1, updated_at = 1749650000, server_updated_at = 1749650000 WHERE id = ?"_s.arg(set),
                              id_);
    shop.db->announce({u"products"_s});
  }
  QString column(const char* name) {
    return query::scalar<QString>(shop.db->connection(),
                                  u"SELECT IFNULL(CAST(%1 AS TEXT), '') FROM products WHERE id = ?"_s.arg(QLatin1String(name)), id_);
  }
  qint64 queued() {
    return query::scalar<qint64>(shop.db->connection(), u"SELECT COUNT(*) FROM outbox WHERE table_name = 'products'"_s);
  }
  Shop shop;
  QString id_;
};

using Typing = void (*)(ProductFormScreen&);
void typeName(ProductFormScreen& f) { f.nameField()->setText(u"Electric kettle"_s); }
void typeRate(ProductFormScreen& f) { f.saleRateField()->setText(u"1600"_s); }
void typeAlert(ProductFormScreen& f) { f.alertField()->setText(u"4"_s); }
void cleanBarcode(ProductFormScreen& f) { f.barcodeField()->setText(f.barcodeField()->text().trimmed()); }

TEST_F(ProductFormMeanwhile, AFieldChangedElsewhereAndOneChangedHereBothStand) {
  struct Apart {
    const char* what;
    const char* pull;  // the other device's change
    Typing type;       // the user's change here
    const char* column;
    QString typed;  // where it is kept and as what
    const char* pulledColumn;
    QString pulledValue;  // what the other device wrote, which must stand
    const char* stored = nullptr;  // how the row was filed before the load, when not as the shop filed it
  };
  const Apart cases[] = {
      {"the rate there, the name here", "price_paisa = 170000", typeName, "name", u"Electric kettle"_s, "price_paisa", u"170000"_s},
      {"the barcode there, the rate here", "barcode = '7777'", typeRate, "price_paisa", u"160000"_s, "barcode", u"7777"_s},
      {"the alert there, the name here", "low_stock_threshold = 9", typeName, "name", u"Electric kettle"_s, "low_stock_threshold",
       u"9.0"_s},
      {"a more-info field there, the rate here", R"(extra_json = '[{"label":"Colour","value":"Blue","type":"text"}]')", typeRate,
       "price_paisa", u"160000"_s, "extra_json", u"Blue"_s},
      {"the showcase there, the alert here", "is_visible_in_showcase = 0", typeAlert, "low_stock_threshold", u"4.0"_s,
       "is_visible_in_showcase", u"0"_s},
      {"the name there, the alert here", "name = 'Kettle XL'", typeAlert, "low_stock_threshold", u"4.0"_s, "name", u"Kettle XL"_s},
      // Texts filed with spaces at their edges (an import, an older version): the form
      // shows them as filed, and left so they are not the user's change; cleaned here,
      // they are saved trimmed.
      {"the name filed with edge spaces there, the rate here", "name = 'Kettle XL'", typeRate, "price_paisa", u"160000"_s, "name",
       u"Kettle XL"_s, "name = ' Kettle ', description = ' Steel '"},
      {"the barcode filed with edge spaces there, the name here", "barcode = '7777', product_no_prefix = 'B'", typeName, "name",
       u"Electric kettle"_s, "barcode", u"7777"_s, "barcode = ' 8901 ', product_no = 7, product_no_prefix = ' A'"},
      {"the description filed with edge spaces there, the rate here", "description = 'Glass'", typeRate, "price_paisa", u"160000"_s,
       "description", u"Glass"_s, "description = 'Steel  '"},
      {"the barcode filed with edge spaces and cleaned here, the rate there", "price_paisa = 170000", cleanBarcode, "barcode", u"8901"_s,
       "price_paisa", u"170000"_s, "barcode = ' 8901 '"},
  };
  int n = 0;
  for (const Apart& c : cases) {
    SCOPED_TRACE(c.what);
    make(u"p%1"_s.arg(++n * 10 + 1));
    if (c.stored) shop.db->connection().run(u"UPDATE products SET %1 WHERE id = ?"_s.arg(QString::fromUtf8(c.stored)), id_);
    auto f = open();
    c.type(*f);
    pulled(QString::fromUtf8(c.pull));
    ASSERT_TRUE(f->save()) << test::shownSnack().toStdString();
    EXPECT_EQ(column(c.column), c.typed);
    EXPECT_TRUE(column(c.pulledColumn).contains(c.pulledValue)) << "the other device's change stands: " << column(c.pulledColumn).toStdString();
    EXPECT_EQ(column("unit"), u"piece"_s);
  }
}

TEST_F(ProductFormMeanwhile, AFieldChangedHereAndElsewhereIsRefusedAndReadAfresh) {
  struct Both {
    const char* what;
    const char* pull;
    Typing type;
    const char* column;
    QString standing;  // what the other device wrote, kept
    QLineEdit* (ProductFormScreen::*box)() const;
    QString shownAfter;  // and shown in the form
  };
  const Both cases[] = {
      {"the name", "name = 'Kettle XL'", typeName, "name", u"Kettle XL"_s, &ProductFormScreen::nameField, u"Kettle XL"_s},
      {"the rate", "price_paisa = 170000", typeRate, "price_paisa", u"170000"_s, &ProductFormScreen::saleRateField, u"1700"_s},
      {"the alert", "low_stock_threshold = 9", typeAlert, "low_stock_threshold", u"9.0"_s, &ProductFormScreen::alertField, u"9"_s},
  };
  int n = 0;
  for (const Both& c : cases) {
    SCOPED_TRACE(c.what);
    make(u"p%1"_s.arg(++n * 10 + 2));
    auto f = open();
    c.type(*f);
    f->barcodeField()->setText(u"5555"_s + id_);
    pulled(QString::fromUtf8(c.pull));
    const qint64 before = queued();
    EXPECT_FALSE(f->save());
    EXPECT_EQ(column(c.column), c.standing) << "the other device's value stands";
    EXPECT_EQ(column("barcode"), u"8901"_s + id_) << "nothing of the save is written";
    EXPECT_EQ(queued(), before) << "nothing queued";
    EXPECT_EQ(test::shownSnack().toStdString(), keyedText(currentStrings(), "changedMeanwhileNotSaved", "").toStdString());
    EXPECT_EQ(((*f).*c.box)()->text(), c.shownAfter) << "the form shows the row as it stands";
    EXPECT_EQ(f->barcodeField()->text(), u"8901"_s + id_);
    // Saved again from the fresh read, the user's change goes onto it.
    test::hideShownSnacks();
    f->barcodeField()->setText(u"5555"_s + id_);
    ASSERT_TRUE(f->save()) << test::shownSnack().toStdString();
    EXPECT_EQ(column("barcode"), u"5555"_s + id_);
    EXPECT_EQ(column(c.column), c.standing);
  }
}

TEST_F(ProductFormMeanwhile, AFormLeftAsLoadedWritesNothingOverAPulledChange) {
  make(u"p91"_s);
  // Filed with spaces at the edges of its texts and its item code's prefix.
  shop.db->connection().run(u"UPDATE products SET name = ' Kettle ', unit = 'piece ', barcode = ' 8901', description = 'Steel ', "
                            u"product_no = 7, product_no_prefix = ' A', product_no_suffix = '-x ' WHERE id = ?"_s,
                            id_);
  auto f = open();
  pulled(u"price_paisa = 170000"_s);
  const qint64 before = queued();
  ASSERT_TRUE(f->save()) << test::shownSnack().toStdString();
  EXPECT_EQ(queued(), before) << "nothing queued";
  EXPECT_EQ(column("price_paisa"), u"170000"_s) << "the other device's change stands";
  EXPECT_EQ(column("name"), u" Kettle "_s);
  EXPECT_EQ(column("unit"), u"piece "_s);
  EXPECT_EQ(column("barcode"), u" 8901"_s);
  EXPECT_EQ(column("description"), u"Steel "_s);
  EXPECT_EQ(column("product_no_prefix"), u" A"_s);
  EXPECT_EQ(column("product_no_suffix"), u"-x "_s);
}

}  // namespace
}  // namespace qirvane
