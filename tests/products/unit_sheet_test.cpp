// The unit sheet: its groups in each language, which chip shows selected, what a pick
// gives back, and the product form's unit box opening it.
#include <gtest/gtest.h>

#include "core/text/auto_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "core/util/async.h"
#include "features/common/kit/filter_kit.h"
#include "features/products/product_form_screen.h"
#include "features/products/products_screen.h"
#include "features/products/unit_sheet.h"
#include "stock_screens/stock_shop.h"

namespace qirvane {
namespace {

using test::StockShop;

// Each table is compared whole and in order, since two string lists are equal only when every
// position matches, so moving a unit within its group fails here as much as renaming it.
TEST(UnitSheet, GroupsInEachLanguage) {
  struct Case {
    AppLanguage lang;
    QStringList headings;
    QStringList counting;
  };
  const Case cases[] = {
      {AppLanguage::en,
       {"Counting", "Weight", "Liquid", "Length"},
       {"Piece", "Dozen", "Packet", "Box", "Bag", "Bottle", "Pair", "Set", "Carton", "Roll"}},
      {AppLanguage::ur,
       {"Ginti", "Wazan", "Maya", "Lambai"},
       {"Adad", "Darjan", "Packet", "Dabba", "Bori", "Botal", "Jora", "Set", "Carton", "Roll"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(appLanguageName(c.lang).toStdString());
    const QList<UnitGroup> groups = unitSheetGroups(stringsFor(c.lang));
    QStringList headings;
    for (const UnitGroup& g : groups) headings << g.heading;
    // value(0) on an empty list gives a default group instead of reading out of range, so a
    // missing group shows up as a failed comparison and not as a crash.
    EXPECT_EQ(headings, c.headings);
    EXPECT_EQ(groups.value(0).units, c.counting);
    // Kg and Litre read the same everywhere.
    EXPECT_EQ(groups.value(1).units.value(0), "Kg");
    EXPECT_EQ(groups.value(2).units.value(0), "Litre");
  }
}

TEST(UnitSheet, SelectionAndPicks) {
  struct Selected {
    const char* label;
    const char* current;
    bool on;
  };
  // Case and outer spaces do not matter, so " KG " selects "Kg", but the whole word must match:
  // "kgs" does not. An empty unit selects no chip, not even "Piece", although the form shows that
  // word when its box is blank.
  const Selected chips[] = {{"Kg", " KG ", true}, {"Kg", "kg", true}, {"Kg", "kgs", false}, {"Dabba", "dabba", true}, {"Piece", "", false}};
  for (const Selected& c : chips) EXPECT_EQ(unitChipSelected(QString::fromUtf8(c.label), QString::fromUtf8(c.current)), c.on) << c.label << "/" << c.current;

  EXPECT_EQ(unitPickText(QStringLiteral("  Than  ")), "Than");
  EXPECT_EQ(unitPickText(QStringLiteral("Sack of 50 kg")), "Sack of 50 kg") << "inner spaces and case stay";
  // Spaces alone trim down to nothing and come back as no value at all, which a caller can tell
  // apart from a unit.
  EXPECT_EQ(unitPickText(QStringLiteral("   ")), std::nullopt);
  EXPECT_EQ(unitPickText(QString()), std::nullopt);
}

// Opens the new-product form through the router in a phone-sized shop and finds the unit sheet on
// it. Tests must assert that form is set before calling open().
struct FormRig {
  explicit FormRig(AppLanguage lang = AppLanguage::en) : shop(std::nullopt, QSize(390, 844)) {
    // The language is set before the form is pushed, so the form is built with the right words
    // from the start.
    shop.language.notifier().setValue(lang);
    setCurrentLanguage(&shop.language.notifier());
    registerProductScreens(*shop.container);
    AppRouter::instance().pushLocation(QStringLiteral("/product/new"));
    shop.settle();
    // The form is looked up by type among all live widgets. With none found the pointer stays
    // null; with several the last one wins.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* f = qobject_cast<ProductFormScreen*>(w)) form = f;
  }
  // This body runs before the members are destroyed, so the global language pointer is cleared
  // while the notifier inside shop still exists.
  ~FormRig() { setCurrentLanguage(nullptr); }
  // Only a visible sheet counts, so one that has closed but is not deleted yet reads as gone. Null
  // means that no sheet is open.
  static QWidget* sheet() {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QStringLiteral("UnitSheet") && w->isVisible()) return w;
    return nullptr;
  }
  // The task is spawned and not awaited, because it ends only when the sheet does, and the test
  // has to click in that sheet meanwhile.
  void open() {
    spawn(form->pickUnit(), shop.base);
    shop.settle();
  }
  // Needs an open sheet, as the result of sheet() is used without a check.
  FilterChip* chip(const QString& label) const {
    for (auto* c : sheet()->findChildren<FilterChip*>())
      if (c->label() == label) return c;
    return nullptr;
  }
  StockShop shop;
  QPointer<ProductFormScreen> form;
};

// One form goes through four openings, and each step starts from the unit the last one left: Kg,
// then Litre, then Than, which stays after the dismissal.
TEST(UnitSheet, TheFormsUnitBoxOpensItAndTakesThePick) {
  FormRig rig;
  ASSERT_TRUE(rig.form);
  rig.form->unitField()->setText(QStringLiteral(" KG "));
  rig.open();
  ASSERT_TRUE(FormRig::sheet());
  QStringList selected;
  for (auto* c : FormRig::sheet()->findChildren<FilterChip*>())
    if (c->isSelected()) selected << c->label();
  EXPECT_EQ(selected, QStringList{"Kg"});
  QTest::mouseClick(rig.chip(QStringLiteral("Litre")), Qt::LeftButton);
  rig.shop.settle();
  EXPECT_FALSE(FormRig::sheet());
  EXPECT_EQ(rig.form->unitField()->text(), "Litre");

  // A blank own unit leaves the sheet open; a typed one comes back trimmed.
  rig.open();
  // Both pointers are used again after the blank try, which holds only while the same sheet stays
  // open; hence the assertion before the second text.
  auto* own = FormRig::sheet()->findChild<QLineEdit*>(QStringLiteral("unitOwnField"));
  auto* add = FormRig::sheet()->findChild<QToolButton*>(QStringLiteral("unitOwnAdd"));
  own->setText(QStringLiteral("   "));
  add->click();
  rig.shop.settle();
  ASSERT_TRUE(FormRig::sheet());
  own->setText(QStringLiteral("  Than "));
  // Return in the field must submit just as the add button does.
  QTest::keyClick(own, Qt::Key_Return);
  rig.shop.settle();
  EXPECT_FALSE(FormRig::sheet());
  EXPECT_EQ(rig.form->unitField()->text(), "Than");

  // Dismissed: the form keeps its unit.
  rig.open();
  ASSERT_TRUE(FormRig::sheet());
  QTest::keyClick(FormRig::sheet()->findChild<QLineEdit*>(QStringLiteral("unitOwnField")), Qt::Key_Escape);
  rig.shop.settle();
  EXPECT_FALSE(FormRig::sheet());
  EXPECT_EQ(rig.form->unitField()->text(), "Than");

  // The box is a picker: nothing is typed into it, a tap on it opens the sheet, whose
  // own-unit field follows the script typed; blank, it shows "Piece".
  EXPECT_TRUE(rig.form->unitField()->isReadOnly());
  QTest::mouseClick(rig.form->unitField(), Qt::LeftButton, {}, QPoint(rig.form->unitField()->width() / 2, 10));
  rig.shop.settle();
  ASSERT_TRUE(FormRig::sheet());
  EXPECT_TRUE(qobject_cast<AutoField*>(FormRig::sheet()->findChild<QLineEdit*>(QStringLiteral("unitOwnField"))));
  QTest::keyClick(FormRig::sheet()->findChild<QLineEdit*>(QStringLiteral("unitOwnField")), Qt::Key_Escape);
  rig.shop.settle();
  EXPECT_FALSE(FormRig::sheet());
  rig.form->unitField()->clear();
  rig.form->renderNow();
  EXPECT_EQ(rig.form->unitField()->placeholderText(), "Piece");
}

// The chip's own label is what gets stored, so the unit becomes "Dabba" and is not turned back
// into "Box".
TEST(UnitSheet, RomanUrduStoresTheShownWord) {
  FormRig rig(AppLanguage::ur);
  ASSERT_TRUE(rig.form);
  rig.open();
  ASSERT_TRUE(FormRig::sheet());
  QTest::mouseClick(rig.chip(QStringLiteral("Dabba")), Qt::LeftButton);
  rig.shop.settle();
  EXPECT_EQ(rig.form->unitField()->text(), "Dabba");
}

TEST(UnitSheet, Pictures) {
  test::forEachLook([](StockShop& shop, const QString& tail) {
    registerProductScreens(*shop.container);
    // The context is a parameter, so it is copied into the coroutine's frame. A capture would live
    // in the lambda, which is gone after this statement while the sheet is still open.
    spawn([](QPointer<QWidget> ctx) -> QCoro::Task<> {
      auto picking = showUnitSheet(ctx, QStringLiteral("kg"), currentStrings());
      co_await picking;
    }(shop.base), shop.base);
    shop.settle();
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("products_unit_sheet_") + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
