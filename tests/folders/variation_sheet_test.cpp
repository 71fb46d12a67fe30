// The variation picker sheet, the stage's tile and the product form's variations: what
// the chips show and do, the three-kind limit, typing values without the right, and a
// new product's staged variations written with the product or not at all.
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/auth/permission_providers.h"
#include "core/prefs/account_notifiers.h"
#include "core/db/query.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "core/l10n/language_notifier.h"
#include "core/repos/option_library_repo.h"
#include "core/repos/variant_repo.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/products/product_form_screen.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/variation_picker_sheet.h"
#include "features/products/variation_stage_section.h"
#include "products/shop_fixture.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Drives the real picker sheet, stage tile and product form over a shop database that holds two
// saved kinds of variation, and checks both what the widgets show and what reaches the tables.
// Most cases hand a VariationStage to a widget, act on it through its methods or through mouse and
// key events, and then read the stage, the widget or a SQL count. The product form cases derive
// from this fixture and first plug the variations section and its commit into the product hooks.
// Rows changed by raw SQL are announced by hand where a form has to see them.
class VariationSheet : public ::testing::Test, public test::Shop {
 protected:
  void SetUp() override {
    // The order of creation matters: the tests expect Colour before Size, Red before Blue and S
    // before M, both in the chips and in the names of the combinations.
    OptionLibraryRepo lib(*db);
    colour = *lib.createType("owner-1", "biz", "Colour");
    size = *lib.createType("owner-1", "biz", "Size");
    for (const char* v : {"Red", "Blue"}) lib.addValue("owner-1", colour, v);
    for (const char* v : {"S", "M"}) lib.addValue("owner-1", size, v);
  }
  // The widget has to be really shown, because isVisible() is false for any child of a hidden
  // window and several tests read it.
  void show(QWidget& w, QSize s = QSize(390, 844)) {
    w.resize(s);
    w.show();
    settle();
  }
  // Gives an empty string when there is no host or no message, so a missing snack bar fails the
  // comparison instead of dereferencing null.
  static QString snack(QWidget* w) {
    auto* host = SnackBarHost::of(w);
    return host && host->current() ? host->current()->message() : QString();
  }
  QString colour, size;
};

TEST_F(VariationSheet, ChipsFillTheStageInOrder) {
  // Declared before the sheet, which gets a pointer to it: locals are destroyed in reverse order,
  // so the sheet goes first.
  VariationStage stage;
  VariationPickerSheet sheet(*container, "biz", &stage, {});
  show(sheet);
  EXPECT_EQ(sheet.kindTitles(), (QStringList{"Colour", "Size"}));
  EXPECT_EQ(sheet.chipTexts(colour), (QStringList{"Red", "Blue"}));
  EXPECT_TRUE(sheet.summary().isEmpty());
  for (const char* v : {"Red", "Blue"}) sheet.tapValue(colour, v);
  for (const char* v : {"S", "M"}) sheet.tapValue(size, v);
  // Two colours by two sizes make 2 x 2 = 4 combinations. The first kind varies slowest, so both
  // Reds come before the Blues.
  EXPECT_EQ(sheet.summary(), "4 variations ready");
  EXPECT_EQ(sheet.comboTexts(), (QStringList{"Red · S", "Red · M", "Blue · S", "Blue · M"}));
  // The default options lead to the sale rate hint, the same one that the flags false, true, false
  // give in ChipsShowTheRateTheCallerAsksFor.
  EXPECT_EQ(sheet.hint(), "Tap a variation to put its own rate");
  EXPECT_TRUE(sheet.chipSelected(colour, "Blue"));
  sheet.tapValue(colour, "Blue");
  EXPECT_FALSE(sheet.chipSelected(colour, "Blue")) << "a second tap unpicks";
  // With Blue unpicked only Red · S and Red · M are left, so index 0 is Red · S. It is the last
  // combination with S, so removing it unpicks S as well.
  sheet.removeCombo(0);
  EXPECT_EQ(sheet.comboTexts(), (QStringList{"Red · M"}));


  // A typed value equal to a library value ignoring case picks that chip and is not
  // saved twice; a new one is saved into the library at once.
  sheet.openInput(size);
  EXPECT_TRUE(sheet.inputOpen(size));
  // The spaces around the text are ignored when it is matched. S is unpicked at this point, so the
  // selection checked below comes from this call.
  sheet.addValue(size, " s ");
  EXPECT_FALSE(sheet.inputOpen(size));
  EXPECT_TRUE(sheet.chipSelected(size, "S"));
  // lower() counts S and s alike, so a second row under either spelling would make this 2.
  EXPECT_EQ(query::scalar<qint64>(db->connection(), "SELECT COUNT(*) FROM variation_values WHERE lower(value) = 's'"), 1);
  sheet.addValue(size, "XL");
  settle();
  EXPECT_EQ(sheet.chipTexts(size), (QStringList{"S", "M", "XL"}));
  EXPECT_EQ(query::scalar<qint64>(db->connection(), "SELECT COUNT(*) FROM variation_values WHERE value = 'XL'"), 1);
  EXPECT_TRUE(sheet.chipSelected(size, "XL"));

  // The chips are drawn: a tap on a chip's body opens it, one on its close mark removes it.
  settle();
  // Red with S, M and XL gives three combinations here. The click on the close mark takes the
  // middle one, and Delete further down takes one of the two that remain.
  const QStringList before = sheet.comboTexts();
  ASSERT_GE(before.size(), 2);
  auto* chips = sheet.findChild<StagedComboChips*>();
  ASSERT_TRUE(chips);
  QList<int> opened;
  // Replaces whatever handler was set, so opening a chip only records its index here.
  chips->onOpen = [&opened](int i) { opened << i; };
  const QRectF second = chips->chipRect(1);
  // Twelve pixels in from the left edge falls on the chip's body, away from the close mark at
  // closeRect(1).
  QTest::mouseClick(chips, Qt::LeftButton, {}, QPoint(int(second.left() + 12), int(second.center().y())));
  EXPECT_EQ(opened, QList<int>{1}) << "the chip's body opens it";
  EXPECT_EQ(sheet.comboTexts(), before);
  QTest::mouseClick(chips, Qt::LeftButton, {}, chips->closeRect(1).center().toPoint());
  // The list without index 1: the first entry, then everything from the third on.
  const QStringList after = before.mid(0, 1) + before.mid(2);
  EXPECT_EQ(sheet.comboTexts(), after);

  // And from the keyboard: the arrows move, Enter opens, Delete removes.
  chips = sheet.findChild<StagedComboChips*>();
  ASSERT_TRUE(chips);
  opened.clear();
  chips->onOpen = [&opened](int i) { opened << i; };
  chips->setFocus();
  // One Right goes from the first chip to index 1. Return reports that index and Delete then acts
  // on the same chip, which shows that opening does not move the current one.
  QTest::keyClick(chips, Qt::Key_Right);
  QTest::keyClick(chips, Qt::Key_Return);
  EXPECT_EQ(opened, QList<int>{1});
  QTest::keyClick(chips, Qt::Key_Delete);
  EXPECT_EQ(sheet.comboTexts(), after.mid(0, 1) + after.mid(2));
}

TEST_F(VariationSheet, AFourthKindTakesTheRoomOfAnEmptyOneOrIsRefused) {
  OptionLibraryRepo lib(*db);
  // The two extra kinds are saved before the sheet is built, which makes four kinds in the library
  // against a limit of three on a product.
  const QString fit = *lib.createType("owner-1", "biz", "Fit");
  const QString sleeve = *lib.createType("owner-1", "biz", "Sleeve");
  lib.addValue("owner-1", fit, "Slim");
  lib.addValue("owner-1", sleeve, "Full");
  VariationStage stage;
  VariationPickerSheet sheet(*container, "biz", &stage, {});
  show(sheet);
  sheet.tapValue(colour, "Red");
  sheet.tapValue(size, "S");
  sheet.tapValue(fit, "Slim");
  sheet.tapValue(fit, "Slim");  // Fit stays a kind with nothing picked
  // Unpicking the only value does not drop the kind: Fit still holds the third place, so the next
  // new kind meets the limit.
  ASSERT_EQ(stage.axes().size(), 3);
  // Fit gives up its place because nothing is picked in it. The stage is left with one value in
  // each of three kinds, hence a single combination.
  sheet.tapValue(sleeve, "Full");
  QStringList labels;
  for (const auto* a : stage.axes()) labels << a->label;
  EXPECT_EQ(labels, (QStringList{"Colour", "Size", "Sleeve"}));
  EXPECT_EQ(sheet.comboTexts(), (QStringList{"Red · S · Full"}));

  // Now Colour, Size and Sleeve each have a picked value, so none can give way. The tap is
  // answered with a message and leaves both the stage and the chip as they were.
  sheet.tapValue(fit, "Slim");
  EXPECT_EQ(snack(&sheet), "A product can have 3 kinds of type at most");
  EXPECT_EQ(stage.axes().size(), 3);
  EXPECT_FALSE(sheet.chipSelected(fit, "Slim"));
}

// Many kinds on a narrow window: the opened sheet stops at the larger of 240 and 82 % of
// the window less 48, the kinds scrolling inside and Done in view.
TEST_F(VariationSheet, TheOpenedSheetStopsShortOfTheTop) {
  OptionLibraryRepo lib(*db);
  // Ten kinds of six values, on top of the two from SetUp, make the list taller than the sheet may
  // become, so the height limit is what decides.
  for (int k = 0; k < 10; ++k) {
    const QString kind = *lib.createType("owner-1", "biz", QStringLiteral("Kind %1").arg(k));
    for (int v = 0; v < 6; ++v) lib.addValue("owner-1", kind, QStringLiteral("Value %1-%2").arg(k).arg(v));
  }
  NavStack stack;
  stack.resize(390, 844);
  auto* page = new QWidget;
  stack.pushPage(page, QStringLiteral("page"));
  stack.show();
  VariationStage stage;
  // The lambda captures nothing and gets its pointers as arguments. Parameters are copied into the
  // coroutine's frame and outlive a suspension, while captures would live in the lambda object, a
  // temporary that is gone by then.
  spawn([](QWidget* ctx, ProviderContainer* c, VariationStage* st) -> QCoro::Task<> {
    co_await openVariationPicker(ctx, *c, QStringLiteral("biz"), st, {});
  }(page, container.get(), &stage), page);
  VariationPickerSheet* sheet = nullptr;
  // The picker opens from a coroutine, so the sheet is polled for. The condition also stores the
  // pointer it finds for use below.
  ASSERT_TRUE(test::waitFor([&] { return (sheet = stack.window()->findChild<VariationPickerSheet*>()) != nullptr; }));
  // Lets the event loop run a little longer before the card's height is measured.
  QTest::qWait(50);
  auto* card = stack.window()->findChild<QWidget*>(QStringLiteral("panelCard"));
  ASSERT_NE(card, nullptr);
  // For a window 844 high, 0.82 of it is 692 once cut to a whole number, and less 48 that is 644,
  // which is larger than 240.
  EXPECT_LE(card->height(), std::max(240, int(844 * 0.82) - 48));
  EXPECT_GT(card->height(), 400) << "a tall list still takes the room it may";
  auto* done = sheet->findChild<QWidget*>(QStringLiteral("varPickerDone"));
  ASSERT_NE(done, nullptr);
  // Maps the button's bottom edge into the card's coordinates. A list that pushed Done out of the
  // card would give a y beyond the card's height.
  EXPECT_LE(done->mapTo(card, QPoint(0, done->height())).y(), card->height()) << "Done stays in view";
}

// The tile is reached by Tab from the field before it, and Space, Return or Enter on it
// (the keypad's Enter comes with the keypad's mark) opens the picker as a click does.
TEST_F(VariationSheet, TheTileIsReachedAndOpenedByKeyboard) {
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_Space, {}}, {Qt::Key_Return, {}}, {Qt::Key_Enter, {}}, {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& [key, modifiers] : keys) {
    // The sum of key and modifiers tells the two Key_Enter cases apart in a failure message.
    SCOPED_TRACE(int(key) + int(modifiers));
    // Each key gets its own stack, stage and tile, so a sheet opened by one key cannot satisfy the
    // check for the next.
    NavStack stack;
    stack.resize(1280, 800);
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* before = new QLineEdit(page);
    l->addWidget(before);
    VariationStage stage;
    auto* tile = new VariationStageSection(*container, &stage, "biz", false, "piece", page);
    l->addWidget(tile);
    stack.pushPage(page, QStringLiteral("page"));
    stack.show();
    settle();
    // Focus starts in the field placed ahead of the tile, and a real Tab has to carry it over.
    // Focusing the tile directly would not prove that it is in the tab chain.
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(tile->hasFocus());
    QTest::keyClick(tile, key, modifiers);
    // Waits instead of looking once, since the sheet need not exist yet when the key event
    // returns.
    EXPECT_TRUE(test::waitFor([&] { return stack.window()->findChild<VariationPickerSheet*>() != nullptr; }, 3000));
  }
}

TEST_F(VariationSheet, WithoutTheRightValuesArePickedButNotTyped) {
  // This container borrows the fixture's database. The shared_ptr has a deleter that does nothing,
  // because the fixture still owns the object and a normal deleter would free it twice.
  ProviderContainer staff({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                           hasPermProvider.overrideWith([](Ref&, const QString& key) {
                             // Denies only edit_product and grants every other key, so the
                             // refusals below can come from that right alone.
                             return std::make_shared<bool>(key != u"edit_product");
                           })});
  VariationStage stage;
  VariationPickerSheet sheet(staff, "biz", &stage, {});
  show(sheet);
  EXPECT_FALSE(sheet.findChild<QPushButton*>("varAddValue_" + colour));
  // The button is absent, so the methods behind it are called directly: they have to refuse by
  // themselves, opening no input and saving no value.
  sheet.openInput(colour);
  sheet.addValue(colour, "Green");
  EXPECT_FALSE(sheet.inputOpen(colour));
  EXPECT_EQ(query::scalar<qint64>(db->connection(), "SELECT COUNT(*) FROM variation_values WHERE value = 'Green'"), 0);
  sheet.tapValue(colour, "Red");
  EXPECT_TRUE(sheet.chipSelected(colour, "Red"));
}

TEST_F(VariationSheet, ChipsShowTheRateTheCallerAsksFor) {
  // The options are positional: whether quantities, sale rates and buy rates are asked, in that
  // order, and then the unit.
  struct Case {
    const char* what;
    VariationPickerOptions options;
    QString hint;
    QString chip;
    bool opens;
  };
  // The chip shows the buy rate only where buy rates are asked. The last row still shows the sale
  // rate although nothing is asked, but it has no hint and does not open.
  const Case cases[] = {
      {"stock-in: buy rates", {false, false, true, "piece"}, "Tap a type to give it its own buy rate", "Red — 1,250", true},
      {"product form: sale rates", {false, true, false, "piece"}, "Tap a variation to put its own rate", "Red — 99", true},
      {"nothing asked: the chip cannot be opened", {false, false, false, "piece"}, "", "Red — 99", false},
  };
  for (const Case& c : cases) {
    VariationStage stage;
    VariationPickerSheet sheet(*container, "biz", &stage, c.options);
    show(sheet);
    sheet.tapValue(colour, "Red");
    // Both rates are typed in every case, and they differ, so the chip's text tells which one was
    // chosen.
    stage.staged()[0]->setText(StagedVariant::Field::buyRate, "1250");
    stage.staged()[0]->setText(StagedVariant::Field::rate, "99");
    // The texts were set on the stage directly, past the sheet, so its chips are rebuilt before
    // they are read.
    sheet.refresh();
    EXPECT_EQ(sheet.hint(), c.hint) << c.what;
    EXPECT_EQ(sheet.comboTexts(), QStringList{c.chip}) << c.what;
    EXPECT_EQ(sheet.comboOpens(0), c.opens) << c.what;
  }
}

TEST_F(VariationSheet, TheEditorWritesIntoTheStage) {
  VariationStage stage;
  stage.addType("Colour", *OptionLibraryRepo(*db).getType(colour));
  stage.toggleValue(stage.axes()[0], "Red");
  StagedVariant* red = stage.staged()[0];
  // Quantity and sale rate are asked and buy rate is not, so the editor has no buy rate field at
  // all and buyRate() is null.
  VariationComboEditor editor(*container, "biz", red, {true, true, false, "kg"});
  EXPECT_FALSE(editor.buyRate());
  ASSERT_TRUE(editor.qty());
  editor.saleRate()->setText("120");
  editor.qty()->setText("2");
  // Fills the barcode of the same staged variant. The checks below look only at its length and its
  // first two digits, since the rest may differ between runs.
  editor.makeCode();
  EXPECT_EQ(red->rateText(), "120");
  EXPECT_EQ(red->qtyText(), "2");
  EXPECT_EQ(red->barcodeText().size(), 13);
  EXPECT_TRUE(red->barcodeText().startsWith("20"));
}

TEST_F(VariationSheet, TheTileFollowsTheStage) {
  VariationStage stage;
  VariationStageSection tile(*container, &stage, "biz", false, "piece");
  show(tile);
  EXPECT_EQ(tile.title(), "Add variations");
  EXPECT_EQ(tile.subtitle(), "Colour, size, model — your choice");
  // No refresh is called on the tile here or below: it follows the stage by itself. A kind with no
  // picked value already turns Add into Edit, with the kind's name as subtitle.
  stage.addType("Colour", *OptionLibraryRepo(*db).getType(colour));
  EXPECT_EQ(tile.title(), "Edit variations");
  EXPECT_EQ(tile.subtitle(), "Colour");
  stage.addType("Size", *OptionLibraryRepo(*db).getType(size));
  for (const char* v : {"Red", "Blue"}) stage.toggleValue(stage.axes()[0], v);
  // Typed while Red is still a combination of its own. Picking S and M afterwards turns two
  // combinations into four, and the tile, built with quantities not asked, clears the number on
  // the way.
  stage.staged()[0]->setText(StagedVariant::Field::qty, "4");
  for (const char* v : {"S", "M"}) stage.toggleValue(stage.axes()[1], v);
  EXPECT_EQ(tile.title(), "4 variations ready");
  // Three names are listed and the ellipsis stands for the fourth, Blue · M.
  EXPECT_EQ(tile.subtitle(), "Red · S, Red · M, Blue · S …") << "quantities are cleared where none are asked";
  EXPECT_DOUBLE_EQ(stage.totalQty(), 0);
  // Typing alone does not make the tile clear quantities, so this 4 stays and the preview puts it
  // after the name it belongs to.
  stage.staged()[1]->setText(StagedVariant::Field::qty, "4");
  EXPECT_EQ(variationStagePreview(stage), "Red · S, Red · M · 4, Blue · S …");
}

class ProductFormVariations : public VariationSheet {
 protected:
  void SetUp() override {
    // The base set-up comes first because it fills in the ids of the kinds that the tests below
    // look up.
    VariationSheet::SetUp();
    // The hooks are set before any form is built, as the form gets its variations section, its
    // commit and its staged check through them.
    ProductHooks& hooks = container->read(productHooksProvider);
    ProviderContainer* c = container.get();
    hooks.variationsSection = [c](QWidget* parent, const QString& biz, const std::optional<QString>& id) {
      return productVariationsSection(*c, parent, biz, id);
    };
    hooks.commitVariations = commitProductVariations;
    hooks.hasStagedVariations = productVariationsStaged;
  }
  qint64 count(const char* sql) { return query::scalar<qint64>(db->connection(), sql); }
};

TEST_F(ProductFormVariations, ANewProductsVariationsAreWrittenWithIt) {
  ProductFormScreen form(*container, {});
  show(form);
  auto* section = form.findChild<ProductVariationsSection*>();
  ASSERT_TRUE(section);
  // The stage belongs to the form's own section. Filling it directly stands in for using the
  // picker, and save() then finds the combinations there.
  VariationStage* stage = section->stage();
  stage->addType("Colour", *OptionLibraryRepo(*db).getType(colour));
  for (const char* v : {"Red", "Blue"}) stage->toggleValue(stage->axes()[0], v);
  stage->staged()[0]->setText(StagedVariant::Field::rate, "120");
  form.nameField()->setText("Shirt");

  // A failure while writing the variations undoes the product too: "Add product" again
  // makes one product, not two.
  db->connection().run("CREATE TRIGGER refuse_blue BEFORE INSERT ON product_variants WHEN NEW.name = 'Blue' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The trigger refuses Blue only, and Red is staged ahead of it. Finding no variant at all
  // therefore shows that the failure takes back more than the refused row.
  EXPECT_FALSE(form.save());
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Shirt'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_variants"), 0);
  db->connection().run("DROP TRIGGER refuse_blue");
  // The same form is saved again with nothing retyped, so the failed attempt must also have left
  // the name, the stage and the typed rate in place.
  ASSERT_TRUE(form.save());
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Shirt'"), 1);
  // The typed 120 is stored in paisa, 120 x 100 = 12000. Blue has no rate and is counted only in
  // the total of 2.
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_variants WHERE price_paisa = 12000 AND name = 'Red'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_variants"), 2);
}

// A new product's variations are offered to those who may edit products; one who may
// only add them sees no "Variations" at all, heading included.
TEST_F(ProductFormVariations, ANewProductsVariationsOnlyForThoseWhoMayEditProducts) {
  const struct {
    const char* perms;
    bool shown;
  } cases[] = {{R"({"add_product":"true"})", false}, {R"({"add_product":"true","edit_product":"true"})", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.perms);
    // Both cases insert the member under the same id, so the earlier row is removed first and only
    // one set of permissions applies.
    db->connection().run("DELETE FROM business_members");
    db->connection().run("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, updated_at) "
                         "VALUES ('m1', 'biz', 'owner-1', 'employee', ?, 0, 0)",
                         QString::fromLatin1(c.perms));
    // Raw SQL tells nobody about the change, so the table is announced by hand. The mode is then
    // set to employee, matching the role in the row.
    db->announce({"business_members"});
    container->read(appModeProvider).set(QStringLiteral("employee"));
    settle();
    ProductFormScreen form(*container, {});
    show(form);
    // Brings the form up to date with the new permissions before any visibility is read.
    form.renderNow();
    // If the whole form were closed to this member, its section would be hidden for that reason
    // and the check below would prove nothing.
    ASSERT_TRUE(form.saleRateField()->isVisible()) << "the form itself is open";
    auto* section = form.findChild<ProductVariationsSection*>();
    ASSERT_TRUE(section);
    // The section exists in both cases and is only hidden without the right, so it can be looked
    // up safely and visibility is what has to be compared.
    EXPECT_EQ(section->isVisible(), c.shown);
    auto* heading = form.findChild<QLabel*>("cap_pfVariations");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->isVisible(), c.shown);
  }
}

TEST_F(ProductFormVariations, LeavingWithOnlyStagedVariationsAsks) {
  auto* form = new ProductFormScreen(*container, {});
  std::unique_ptr<QWidget> page(guardedProductForm(form));
  // The wrapper handed back is itself the guard, and the cast gives null if it is of another type.
  auto* guard = qobject_cast<DiscardGuard*>(page.get());
  ASSERT_TRUE(guard);
  show(*page);
  EXPECT_TRUE(guard->canPop()) << "an untouched form closes without asking";
  VariationStage* stage = form->findChild<ProductVariationsSection*>()->stage();
  stage->addType("Colour", *OptionLibraryRepo(*db).getType(colour));
  EXPECT_TRUE(guard->canPop()) << "a kind without a picked value stages nothing";
  stage->toggleValue(stage->axes()[0], "Red");
  // One picked value makes one combination, which counts as unsaved input even though no field of
  // the form was touched.
  EXPECT_TRUE(form->hasUnsavedInput());
  EXPECT_FALSE(guard->canPop());
  // canPop() already answers for the new state before this call, while asking() is read only after
  // it.
  settle();
  EXPECT_TRUE(guard->asking());
}

TEST_F(ProductFormVariations, TheEditFormListsTheVariants) {
  product("p1", "Shirt", 3, 150000);
  VariantRepo repo(*db);
  repo.create("owner-1", QStringLiteral("4400"), "Red", {{"Colour", "Red"}}, std::nullopt, "p1");
  const QString blue = *repo.create("owner-1", std::nullopt, "Blue", {{"Colour", "Blue"}}, std::nullopt, "p1");
  // Only Blue gets stock, so the two rows show both wordings: none left, and a quantity with the
  // product's unit.
  db->connection().run("UPDATE product_variants SET stock_cached = 3 WHERE id = ?", blue);
  db->announce({"product_variants"});
  ProductFormScreen form(*container, {QStringLiteral("p1"), std::nullopt, std::nullopt, std::nullopt});
  show(form);
  auto* section = form.findChild<ProductVariationsSection*>();
  ASSERT_TRUE(section);
  settle();
  EXPECT_EQ(section->rowTexts(), (QStringList{"Red|Out of stock", "Blue|3 piece"}));
  // Only a variant with a barcode has the second line, led by its mark.
  int marks = 0;
  // Hidden barcode labels are passed over, so the count is of the second lines a user sees. Blue
  // has no code and must not add one.
  for (auto* l : section->findChildren<QLabel*>("pfVarBarcode"))
    if (l->isVisible()) {
      EXPECT_EQ(l->text(), "4400");
      ++marks;
    }
  EXPECT_EQ(marks, 1);
  for (auto* l : section->findChildren<QLabel*>("pfVarBarcodeMark"))
    if (l->isVisible()) {
      EXPECT_FALSE(l->pixmap().isNull());
    }
  EXPECT_TRUE(form.findChild<QPushButton*>("pfAddVariation")->isVisible());
}

// A variant's name takes the width its row has: whole on a wide form, cut with an
// ellipsis on a narrow one.
TEST_F(ProductFormVariations, AVariantNameTakesTheRowsWidth) {
  product("p1", "Shirt", 3, 150000);
  // Long enough to fit a row of the wide form and to overflow one on the 390 wide form.
  const QString longName = QStringLiteral("Extra large sky blue cotton shirt with white stripes");
  VariantRepo(*db).create("owner-1", std::nullopt, longName, {{"Colour", "Sky blue"}}, std::nullopt, "p1");
  db->announce({"product_variants"});
  for (const int width : {1100, 390}) {
    SCOPED_TRACE(width);
    ProductFormScreen form(*container, {QStringLiteral("p1"), std::nullopt, std::nullopt, std::nullopt});
    show(form, QSize(width, 844));
    QLabel* name = nullptr;
    // The row may appear later than the first settle, so the label is looked up afresh on each try
    // until it is visible.
    ASSERT_TRUE(test::waitFor([&] {
      settle();
      name = form.findChild<QLabel*>("pfVarName");
      return name && name->isVisible();
    }, 2000));
    if (width > 600) {
      EXPECT_EQ(name->text(), longName);
    } else {
      // The cut is made in the label's text itself: it ends in U+2026, the ellipsis, and is
      // shorter than the full name.
      EXPECT_TRUE(name->text().endsWith(QChar(0x2026)) && name->text().size() < longName.size()) << name->text().toStdString();
    }
  }
}

// The "manage saved variations" row's subtitle keeps to two lines in every language and
// ends in an ellipsis on a sheet too narrow for it.
TEST_F(VariationSheet, TheManageRowSubtitleKeepsToTwoLines) {
  VariationStage stage;
  VariationPickerSheet sheet(*container, "biz", &stage, {});
  show(sheet);
  struct Case { int width; bool elided; };
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    // The language is set twice: on the container's notifier, and as the current language that
    // currentStrings() is read through. refresh() then rebuilds the sheet's texts.
    LanguageNotifier& n = container->read(languageProvider);
    n.setValue(lang);
    setCurrentLanguage(&n);
    sheet.refresh();
    for (const Case c : {Case{390, false}, Case{170, true}}) {
      sheet.resize(c.width, 844);
      settle();
      auto* sub = sheet.findChild<AutoText*>(QStringLiteral("varManageSub"));
      ASSERT_TRUE(sub) << appLanguageName(lang).toStdString();
      // The label keeps the whole translation in text(). The cut exists only in the laid-out item,
      // so line count and elision are asked there.
      EXPECT_EQ(sub->text(), currentStrings().extraTexts().value(QStringLiteral("varManageSub")));
      EXPECT_LE(sub->item().lineCount(), 2) << appLanguageName(lang).toStdString() << c.width;
      EXPECT_EQ(sub->item().isElided(), c.elided) << appLanguageName(lang).toStdString() << c.width;
      if (c.elided && lang == AppLanguage::ur) test::savePng(&sheet, QStringLiteral("variation_manage_sub_narrow"));
    }
    // The current language is a raw pointer to a notifier in this fixture's container. It is
    // cleared so that it does not point at a dead object once the fixture is gone.
    setCurrentLanguage(nullptr);
  }
}

TEST_F(VariationSheet, Looks) {
  VariationStage stage;
  VariationPickerSheet sheet(*container, "biz", &stage, {false, false, true, "piece"});
  show(sheet);
  for (const char* v : {"Red", "Blue"}) sheet.tapValue(colour, v);
  for (const char* v : {"S", "M"}) sheet.tapValue(size, v);
  // One combination carries a buy rate, another a barcode and the rest nothing, and a value input
  // is open, so the pictures cover these states together.
  stage.staged()[1]->setText(StagedVariant::Field::buyRate, "1250");
  stage.staged()[2]->setText(StagedVariant::Field::barcode, "2000000000008");
  sheet.openInput(size);
  // The tile has a stage of its own with a single value, so it and the sheet cannot change each
  // other's contents.
  VariationStage tileStage;
  tileStage.addType("Colour", *OptionLibraryRepo(*db).getType(colour));
  tileStage.toggleValue(tileStage.axes()[0], "Red");
  VariationStageSection tile(*container, &tileStage, "biz", false, "piece");
  show(tile);
  for (const bool dark : {false, true}) {
    // The theme belongs to a single controller shared by the whole process, which is why the light
    // one is put back at the end of the test.
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      LanguageNotifier& n = container->read(languageProvider);
      n.setValue(lang);
      setCurrentLanguage(&n);
      sheet.refresh();
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        const QString suffix = QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width());
        // A sheet is at most 460 wide on a wide window.
        sheet.resize(size.width() > 600 ? QSize(460, size.height()) : size);
        tile.resize(size.width() > 600 ? 560 : size.width(), 72);
        settle();
        // savePng hands back the file's path. QFileInfo gives size 0 for a file that does not
        // exist, so this fails for a missing picture as well as for an empty one.
        EXPECT_GT(QFileInfo(test::savePng(&sheet, "variation_picker" + suffix)).size(), 0);
        EXPECT_GT(QFileInfo(test::savePng(&tile, "variation_tile" + suffix)).size(), 0);
      }
      setCurrentLanguage(nullptr);
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
