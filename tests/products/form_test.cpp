// The product form: the name rule, a new product, a copy, an edit that keeps what the
// user may not see, the user's layout, and its pictures.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "db/tables/products.h"
#include "core/util/async.h"
#include "features/products/product_form_screen.h"
#include "features/common/stock/product_detail_logic.h"
#include "features/common/stock/product_form_settings.h"
#include "features/products/product_note_box.h"
#include "features/products/variation_stage_section.h"
#include "features/common/stock/product_hooks.h"
#include "products/shop_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::Shop;

// Reads the row back straight from the database, so a test sees what was stored and not what the
// form shows. The name goes into the query as given, with no trimming: finding "Soap" after " Soap
// " was typed shows that the save trimmed it. When several rows share the name it returns
// whichever comes first, as the query sets no order.
std::optional<db::Product> productNamed(Shop& shop, const QString& name) {
  const auto rows = query::queryList<db::ProductsTable>(shop.db->connection(), QStringLiteral("SELECT * FROM products WHERE name = ?"), name);
  return rows.isEmpty() ? std::nullopt : std::optional<db::Product>(rows.first());
}

TEST(ProductForm, NewProductNeedsANameThenSavesOnce) {
  Shop shop;
  ProductFormScreen form(*shop.container, {});
  form.resize(390, 844);
  form.show();
  Shop::settle();
  form.renderNow();
  // Three spaces make the box non-empty but the name blank, so the rule has to look at the trimmed
  // text. A check for an empty box alone would let this through.
  form.nameField()->setText(QStringLiteral("   "));
  EXPECT_FALSE(form.save());
  EXPECT_EQ(form.nameError(), "Please write the product name");
  // Counts the whole table, not the rows of one name, so a product stored under a blank name would
  // be noticed too.
  EXPECT_EQ(query::scalar<qint64>(shop.db->connection(), QStringLiteral("SELECT COUNT(*) FROM products")), 0);

  form.nameField()->setText(QStringLiteral(" Soap "));
  form.saleRateField()->setText(QStringLiteral("120"));
  form.buyRateField()->setText(QStringLiteral("90"));
  // The alert box takes free text. Words that do not parse as a number must neither block the save
  // nor be stored as 0; the threshold stays null.
  form.alertField()->setText(QStringLiteral("five"));
  ASSERT_TRUE(form.save());
  const auto soap = productNamed(shop, QStringLiteral("Soap"));
  ASSERT_TRUE(soap);
  // Rates are typed in whole currency and stored in hundredths: 120 becomes 12000 and 90 becomes
  // 9000.
  EXPECT_EQ(soap->pricePaisa(), 12000);
  EXPECT_EQ(soap->buyRatePaisa(), 9000);
  // The unit box was never typed in, so this is the unit a new product gets by itself.
  EXPECT_EQ(soap->unit(), "piece");
  EXPECT_EQ(soap->lowStockThreshold(), std::nullopt) << "an alert that is no number is no threshold";
}

// The open confirm dialog, or null.
QDialog* openConfirm() {
  // Goes through all widgets, not just the top-level ones, so the dialog is found whatever its
  // parent is. The visibility test matters because a dialog that was answered may still exist for
  // a while after it closes.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == QStringLiteral("confirmDialog") && d->isVisible()) return d;
  return nullptr;
}

// A barcode another product holds is put to the user: "Cancel" saves nothing and the
// form can save again, "Save" keeps the code. A product's own code never asks.
TEST(ProductForm, ABarcodeAnotherProductHoldsIsKeptOnlyWhenAsked) {
  Shop shop;
  shop.product(QStringLiteral("p1"), QStringLiteral("Kettle"), 3, 150000);
  shop.db->connection().run(QStringLiteral("UPDATE products SET barcode = '8901' WHERE id = 'p1'"));
  {
    ProductFormArgs edit;
    edit.id = QStringLiteral("p1");
    // This form lives in a block of its own, so it and its widgets are gone before the second form
    // opens and the dialog search can only meet the second form's question.
    ProductFormScreen own(*shop.container, edit);
    own.resize(390, 844);
    own.show();
    Shop::settle();
    own.renderNow();
    ASSERT_EQ(own.barcodeField()->text(), "8901");
    // A changed rate gives the save something real to write. Without it the save could pass merely
    // because nothing had changed, and would say little about the barcode check.
    own.saleRateField()->setText(QStringLiteral("1600"));
    EXPECT_TRUE(own.save()) << "its own code asks nothing";
    EXPECT_FALSE(openConfirm());
  }
  ProductFormScreen form(*shop.container, {});
  form.resize(390, 844);
  form.show();
  Shop::settle();
  form.renderNow();
  form.nameField()->setText(QStringLiteral("Soap"));
  // The edge spaces are part of the case: " 8901 " must be recognised as the code Kettle holds,
  // and must be stored as "8901" once the user keeps it.
  form.barcodeField()->setText(QStringLiteral(" 8901 "));
  // Cancel has to come first. It leaves the same form open with nothing stored, which the second
  // round then saves from. The other way round, Soap would already be in the table when the
  // cancelled round expects no such row.
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "cancelled");
    // save() returns false in both rounds, even in the one that ends with a stored product: it
    // only tells that nothing is saved yet. The write follows from the click on "Save" below, so a
    // caller can't read false as a final refusal.
    EXPECT_FALSE(form.save()) << "the save waits for the answer";
    Shop::settle();
    QDialog* asked = openConfirm();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->findChild<AutoText*>(QStringLiteral("confirmTitle"))->text(), "Barcode");
    EXPECT_EQ(asked->findChild<AutoText*>(QStringLiteral("confirmMessage"))->text(), "Kettle already has this barcode. You can still keep it.");
    EXPECT_EQ(asked->findChild<QPushButton*>(QStringLiteral("confirmYes"))->text(), "Save");
    asked->findChild<QPushButton*>(keep ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo"))->click();
    Shop::settle();
    const auto soap = productNamed(shop, QStringLiteral("Soap"));
    EXPECT_EQ(soap.has_value(), keep);
    if (soap) {
      EXPECT_EQ(soap->barcode(), "8901");
    }
  }
}

TEST(ProductForm, OnlyTypingCountsAsUnsaved) {
  Shop shop;
  shop.product(QStringLiteral("p1"), QStringLiteral("Kettle"), 3, 150000);
  shop.db->connection().run(QStringLiteral("UPDATE products SET product_no = 7 WHERE id = 'p1'"));
  ProductFormArgs scanned;
  scanned.barcode = QStringLiteral(" 4400 ");
  ProductFormScreen form(*shop.container, scanned);
  Shop::settle();
  // Checks only that some number is filled in, not which one, so the way numbers are suggested can
  // change without touching this test.
  EXPECT_FALSE(form.productNoField()->text().isEmpty()) << "a number is suggested";
  EXPECT_FALSE(form.hasUnsavedInput()) << "the scanned barcode and the suggested number are not typing";
  struct Case {
    QLineEdit* field;
    QString text;
  };
  for (const Case& c : {Case{form.nameField(), "Soap"}, Case{form.saleRateField(), "5"}, Case{form.buyRateField(), "4"},
                        Case{form.barcodeField(), "4401"}, Case{form.productNoField(), "99"}}) {
    // Each box goes back to its starting text before the next is tried, so every box is tested
    // alone. It also shows that the form compares with what it opened with and keeps no mere
    // "touched" mark: the barcode changed to 4401 and then put back counts as no input again.
    const QString was = c.field->text();
    c.field->setText(c.text);
    EXPECT_TRUE(form.hasUnsavedInput()) << c.text.toStdString();
    c.field->setText(was);
    EXPECT_FALSE(form.hasUnsavedInput());
  }
  ProductFormScreen edit(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt, std::nullopt});
  Shop::settle();
  edit.nameField()->setText(QStringLiteral("Steel kettle"));
  EXPECT_FALSE(edit.hasUnsavedInput()) << "an edit closes without asking";
}

TEST(ProductForm, ANewFormFocusesTheNameOnceItsPageIsIn) {
  Shop shop;
  QWidget window;
  auto* l = new QVBoxLayout(&window);
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  // A page already lies on the stack, so the form arrives over another page, as it does when a
  // user opens it.
  stack->pushPage(new QWidget, QStringLiteral("base"));
  window.resize(390, 844);
  window.show();
  auto* form = new ProductFormScreen(*shop.container, {});
  stack->pushPage(guardedProductForm(form), QStringLiteral("ProductFormScreen"));
  // Asks the window for its focus widget, not the application, because the window remembers which
  // child has the focus even when the window itself is not the active one. The wait allows for a
  // focus that is set only after the page has come in.
  EXPECT_TRUE(test::waitFor([&] { return window.focusWidget() == form->nameField(); }, 2000));
}

TEST(ProductForm, CopyAndEdit) {
  Shop shop;
  shop.folder(QStringLiteral("fk"), QStringLiteral("Kitchen"));
  shop.product(QStringLiteral("p1"), QStringLiteral("Kettle"), 3, 150000, QStringLiteral("fk"), 2);
  // Sets the columns that the call above leaves out, so that the copy and the edit below have a
  // barcode to leave behind or show, a description to carry or clear and a buying rate to keep.
  shop.db->connection().run(QStringLiteral("UPDATE products SET barcode = '123', buy_rate_paisa = 100000, description = 'Steel' WHERE id = 'p1'"));

  // In the form's arguments the first member names the product to edit and the third the product
  // to copy. With only the third set, the form starts filled in but saves a new row.
  ProductFormScreen copy(*shop.container, {std::nullopt, std::nullopt, QStringLiteral("p1"), std::nullopt});
  copy.resize(390, 844);
  copy.show();
  Shop::settle();
  EXPECT_EQ(copy.nameField()->text(), "Kettle (copy)");
  // The stored 150000 hundredths are shown as 1500, without decimals.
  EXPECT_EQ(copy.saleRateField()->text(), "1500");
  EXPECT_EQ(copy.alertField()->text(), "2");
  EXPECT_TRUE(copy.barcodeField()->text().isEmpty()) << "the barcode is not copied";
  ASSERT_TRUE(copy.save());
  const auto made = productNamed(shop, QStringLiteral("Kettle (copy)"));
  ASSERT_TRUE(made);
  // Nothing was typed into the copy, so the folder and the description can only have come from
  // Kettle.
  EXPECT_EQ(made->folderId(), QStringLiteral("fk"));
  EXPECT_EQ(made->description(), QStringLiteral("Steel"));

  ProductFormScreen edit(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt, std::nullopt});
  edit.resize(390, 844);
  edit.show();
  Shop::settle();
  ASSERT_TRUE(edit.loaded());
  EXPECT_EQ(edit.barcodeField()->text(), "123");
  edit.nameField()->setText(QStringLiteral("Electric kettle"));
  edit.descriptionField()->setText(QString());
  edit.alertField()->setText(QString());
  ASSERT_TRUE(edit.save());
  const auto kettle = productNamed(shop, QStringLiteral("Electric kettle"));
  ASSERT_TRUE(kettle);
  // The same id under the new name shows that the edit changed the row in place and did not add
  // another.
  EXPECT_EQ(kettle->id(), "p1");
  EXPECT_EQ(kettle->description(), std::nullopt) << "description on and blank: cleared";
  EXPECT_EQ(kettle->lowStockThreshold(), std::nullopt);
  // The buying rate was not touched in this edit and must come through the save as it was.
  EXPECT_EQ(kettle->buyRatePaisa(), 100000);
}

// An edit waits for its product with a turning ring in the middle of the page and no
// form; a product that is not there leaves the ring turning.
TEST(ProductForm, AnEditWaitsForItsProductWithARing) {
  Shop shop;
  shop.product(QStringLiteral("p1"), QStringLiteral("Kettle"), 3, 150000, QString(), 2);
  struct Case {
    const char* id;
    bool waits;
  };
  for (const Case& c : {Case{"p1", false}, Case{"nowhere", true}}) {
    SCOPED_TRACE(c.id);
    ProductFormScreen edit(*shop.container, {QString::fromLatin1(c.id), std::nullopt, std::nullopt, std::nullopt});
    edit.resize(390, 844);
    edit.show();
    Shop::settle();
    auto* ring = edit.findChild<QWidget*>(QStringLiteral("productFormWait"));
    // The ring exists in both cases and is only hidden once the product has loaded, so its
    // presence proves nothing and the next check looks at its visibility.
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->isVisible(), c.waits);
    EXPECT_EQ(edit.nameField()->isVisible(), !c.waits);
    if (!c.waits) continue;
    // Only the horizontal centre is checked: 195 in a page 390 wide, give or take 2 for rounding.
    EXPECT_NEAR(ring->mapTo(&edit, ring->rect().center()).x(), edit.width() / 2, 2);
    // Waiting for a product and being refused are separate states, so the text of the refused page
    // must not show beside the ring.
    EXPECT_FALSE(edit.findChild<QWidget*>(QStringLiteral("productFormLocked"))->isVisible());
  }
}

// A new product's variations are staged in the form's unit as it stands: "piece" while
// the unit is blank.
TEST(ProductForm, StagedVariationsTakeTheFormsUnit) {
  Shop shop;
  // The hook below is kept in the container's own hooks and needs that same container. The guarded
  // pointer turns null when the container is destroyed, so a late call gets no section instead of
  // reaching a dead object.
  QPointer<ProviderContainer> c(shop.container.get());
  shop.container->read(productHooksProvider).variationsSection = [c](QWidget* parent, const QString& biz,
                                                                     const std::optional<QString>& id) -> QWidget* {
    return c ? new ProductVariationsSection(*c, biz, id, parent) : nullptr;
  };
  ProductFormScreen form(*shop.container, {});
  form.resize(390, 844);
  form.show();
  Shop::settle();
  auto* section = form.findChild<ProductVariationsSection*>();
  ASSERT_TRUE(section && section->tile());
  EXPECT_EQ(section->tile()->unit(), "piece");
  // The order counts: the blank unit comes after " litre ", so the tile has to return to "piece"
  // and not hold on to the last unit typed. No settling takes place between the typing and the
  // check, so the tile must follow within the text change itself.
  for (const auto& [typed, staged] : QList<std::pair<QString, QString>>{{"kg", "kg"}, {" litre ", "litre"}, {"", "piece"}}) {
    form.unitField()->setText(typed);
    EXPECT_EQ(section->tile()->unit(), staged) << typed.toStdString();
  }
}

// Saving drops a photo placeholder of an earlier version, which names no photo any more,
// from the pictures and from a photo field, and keeps the real keys.
TEST(ProductForm, ASaveDropsDeadPhotoPlaceholders) {
  Shop shop;
  shop.product(QStringLiteral("p1"), QStringLiteral("Kettle"), 3, 150000, {}, std::nullopt, QStringLiteral("biz"),
               QStringLiteral(R"([{"label":"Warranty card","value":"local://old-card","type":"photo"},)"
                              R"({"label":"Box","value":"biz/products/box.jpg","type":"photo"}])"));
  shop.db->connection().run(
      QStringLiteral(R"(UPDATE products SET images_json = '["local://old-1","biz/products/front.jpg"]' WHERE id = 'p1')"));
  ProductFormScreen edit(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt, std::nullopt});
  edit.resize(390, 844);
  edit.show();
  Shop::settle();
  ASSERT_TRUE(edit.loaded());
  // Nothing is typed here, yet the row has to change. A form left as loaded otherwise writes
  // nothing, so dropping the dead placeholders must count as a change of its own.
  ASSERT_TRUE(edit.save());
  const auto kettle = productNamed(shop, QStringLiteral("Kettle"));
  ASSERT_TRUE(kettle);
  EXPECT_EQ(productPhotoList(*kettle), QStringList{QStringLiteral("biz/products/front.jpg")});
  const QString extras = kettle->extraJson();
  // Looks at the raw text of the stored fields, so it holds whether the emptied photo field is
  // removed or kept without a value; the test does not fix which.
  EXPECT_FALSE(extras.contains(QStringLiteral("local://"))) << extras.toStdString();
  EXPECT_TRUE(extras.contains(QStringLiteral("biz/products/box.jpg"))) << extras.toStdString();
}

// "Keep in folder": the picker gets the folders, the counts and the current folder; a
// dismissed picker changes nothing; "no folder" clears the folder and the category it
// gave.
TEST(ProductForm, KeepInFolderGoesThroughThePicker) {
  Shop shop;
  shop.stock();
  // The category is filled in first so that the check at the end has something to see cleared.
  shop.db->connection().run(QStringLiteral("UPDATE products SET category = 'Kitchen' WHERE id = 'p3'"));
  // Two layers carry three answers. An empty outer value is a dismissed picker, a filled outer
  // with an empty inner is "no folder", and a filled inner is the id of the chosen folder.
  // Flattened into one layer, dismissing would be the same as clearing the folder.
  std::optional<std::optional<QString>> answer;
  // Starts at a value that is no folder, as the count starts at -1, so a picker that was never
  // called can't pass for one that was given the right folder.
  PickedFolder offered = QStringLiteral("unset");
  qsizetype offeredFolders = -1;
  shop.container->read(productHooksProvider).pickFolder =
      [&](QWidget*, QList<db::ProductFolder> folders, QHash<QString, qint64>, PickedFolder selected,
          QString) -> QCoro::Task<std::optional<PickedFolder>> {
    offered = selected;
    offeredFolders = folders.size();
    co_return answer;
  };
  ProductFormScreen edit(*shop.container, {QStringLiteral("p3"), std::nullopt, std::nullopt, std::nullopt});
  edit.resize(390, 844);
  edit.show();
  Shop::settle();
  edit.renderNow();
  ASSERT_TRUE(edit.loaded());
  EXPECT_EQ(edit.folderBoxText(), "Kitchen");
  const auto pick = [&](std::optional<std::optional<QString>> a) {
    answer = a;
    bool done = false;
    // The lambda captures nothing and takes its pointers as parameters, because parameters are
    // kept in the coroutine's frame while captures would die with the temporary lambda at the end
    // of this statement. The wait below keeps the flag in scope until the coroutine has set it.
    spawn([](ProductFormScreen* f, bool* flag) -> QCoro::Task<> {
      co_await f->pickFolder();
      *flag = true;
    }(&edit, &done), &edit);
    EXPECT_TRUE(test::waitFor([&] { return done; }));
    edit.renderNow();
  };
  pick(std::nullopt);  // dismissed
  EXPECT_EQ(offered, QStringLiteral("fk"));
  EXPECT_EQ(offeredFolders, 2);
  EXPECT_EQ(edit.folderId(), QStringLiteral("fk"));
  pick(std::optional<QString>(QStringLiteral("fp")));
  EXPECT_EQ(edit.folderBoxText(), "Pots");
  // Unlike the bare nullopt of the dismissed pick, this empty optional becomes the inner value of
  // a filled outer one, which means "no folder".
  pick(std::optional<QString>());
  EXPECT_EQ(edit.folderId(), std::nullopt);
  EXPECT_EQ(edit.folderBoxText(), "No folder");
  ASSERT_TRUE(edit.save());
  const auto kettle = productNamed(shop, QStringLiteral("Kettle"));
  ASSERT_TRUE(kettle);
  EXPECT_EQ(kettle->folderId(), std::nullopt);
  EXPECT_EQ(kettle->category(), std::nullopt);
}

// "Customize this page" from the form's bar: the create page lists the nine sections a
// new product may have, the edit page twelve; a switch, a move and the reset each write
// the whole layout under the mode's own key at once, and the form follows.
TEST(ProductForm, TheCustomizePageWritesEveryChangeAtOnce) {
  Shop shop;
  auto& prefs = shop.container->read(userPrefsProvider);
  QWidget pages;
  pages.resize(390, 844);
  // The form sits in a real page stack, so the customize button has somewhere to push its page and
  // the form stays alive beneath it.
  auto* stack = new NavStack(&pages);
  stack->resize(390, 844);
  auto* form = new ProductFormScreen(*shop.container, {});
  stack->pushPage(form, QStringLiteral("ProductFormScreen"));
  pages.show();
  Shop::settle();
  form->renderNow();
  auto* button = form->findChild<QPushButton*>(QStringLiteral("productFormCustomize"));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->toolTip(), "Customize this page");
  ASSERT_TRUE(button->isEnabled());
  button->click();
  ProductFormCustomizePage* page = nullptr;
  // The page appears some time after the click, so the condition searches again on every try and
  // keeps the pointer as soon as it finds one.
  ASSERT_TRUE(test::waitFor([&] { return (page = pages.findChild<ProductFormCustomizePage*>()) != nullptr; }));
  page->renderNow();
  const auto listedIds = [&] {
    QStringList out;
    for (const LayoutEntry& e : page->listed()) out << e.id;
    return out;
  };
  EXPECT_EQ(listedIds(), (QStringList{"photos", "core", "unit", "description", "itemCode", "barcode", "variations", "showcase", "moreInfo"}));
  EXPECT_EQ(page->list()->count(), 9);
  EXPECT_FALSE(test::savePng(&pages, QStringLiteral("product_form_customize_create")).isEmpty());
  EXPECT_FALSE(page->findChild<QCheckBox*>(QStringLiteral("pfSec_core"))) << "Basics has a lock, no switch";
  EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("pfSecLock")));
  {
    // A row moves only by its handle.
    QCoreApplication::processEvents();
    auto* row = page->findChild<QWidget*>(QStringLiteral("pfSecRow_unit"));
    ASSERT_TRUE(row);
    QWidget* handle = nullptr;
    for (auto* w : row->findChildren<QWidget*>())
      if (w->objectName() == u"pfSecHandle") handle = w;
    ASSERT_TRUE(handle);
    auto* viewport = page->list()->viewport();
    // The handle's centre is converted to the list viewport's coordinates, since that is where the
    // page decides whether a press may start a drag.
    EXPECT_TRUE(page->dragsFrom(handle->mapTo(viewport, handle->rect().center())));
    auto* name = row->findChild<QWidget*>(QStringLiteral("pfSecName_unit"));
    ASSERT_TRUE(name);
    EXPECT_FALSE(page->dragsFrom(name->mapTo(viewport, name->rect().center())));
  }

  // The unit's switch: written under the create key, and the form hides the unit box.
  page->findChild<QCheckBox*>(QStringLiteral("pfSec_unit"))->click();
  Shop::settle();
  // Reads the stored text through the same parser the form uses; the second argument marks it as a
  // create layout. All fourteen entries come back although the page lists nine, so sections that a
  // new product can't have still keep their place.
  const ProductFormLayout stored = parseProductFormLayout(prefs.get(productFormCreateLayoutKey(QStringLiteral("biz"))), true);
  ASSERT_EQ(stored.size(), 14);
  EXPECT_FALSE(std::find_if(stored.begin(), stored.end(), [](const LayoutEntry& e) { return e.id == u"unit"; })->on);
  EXPECT_EQ(prefs.get(productFormLayoutKey(QStringLiteral("biz"))), std::nullopt) << "the edit form's layout is left alone";
  form->renderNow();
  // The form now lies under the customize page, so plain visibility could be false whatever the
  // layout says. This asks whether the box would show if the form did.
  EXPECT_FALSE(form->unitField()->isVisibleTo(form));
  EXPECT_EQ(form->layout(), stored);

  // The last listed row moved to the top stands before the first listed entry.
  page->reorder(8, 0);
  page->renderNow();
  EXPECT_EQ(listedIds().first(), "moreInfo");
  // The move counts in listed rows: 8 is the last of the nine and 0 the first. The stored list has
  // fourteen entries, so the listed positions have to be translated to it, and here the moved
  // section must come first in that list as well.
  EXPECT_EQ(parseProductFormLayout(prefs.get(productFormCreateLayoutKey(QStringLiteral("biz"))), true).first().id, "moreInfo");

  // The reset writes all fourteen entries, the allowed ones on.
  page->findChild<QPushButton*>(QStringLiteral("pfCustomizeReset"))->click();
  Shop::settle();
  // rows() gives the full layout with the entries the page does not list, where listed() gives
  // only what the user sees.
  EXPECT_EQ(page->rows(), defaultProductFormCreateLayout());
  EXPECT_EQ(parseProductFormLayout(prefs.get(productFormCreateLayoutKey(QStringLiteral("biz"))), true), defaultProductFormCreateLayout());
  page->renderNow();
  // A widget waiting for its deletion can still be found by name. Without this the search below
  // could meet the old unit switch, which was turned off, and not the fresh one. Deferred
  // deletions are sent by name here because ordinary event processing may leave them waiting.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old rows' widgets go
  EXPECT_TRUE(page->findChild<QCheckBox*>(QStringLiteral("pfSec_unit"))->isChecked());

  // The edit form's page lists twelve sections and writes under the edit key.
  ProductFormCustomizePage editPage(*shop.container, QStringLiteral("biz"), defaultProductFormLayout(), false);
  editPage.renderNow();
  EXPECT_EQ(editPage.list()->count(), 12);
  // Turning off the basics has to be ignored even when asked for directly and not through a
  // switch, as this page draws none for them. The stock below is turned off as well, so that a
  // real change gets written.
  editPage.setOn(QStringLiteral("core"), false);
  editPage.setOn(QStringLiteral("stock"), false);
  const ProductFormLayout edited = parseProductFormLayout(prefs.get(productFormLayoutKey(QStringLiteral("biz"))));
  ASSERT_EQ(edited.size(), 14);
  // Each entry must be on exactly when it is not the stock, which also shows that the two entries
  // this page does not list were left on.
  for (const LayoutEntry& e : edited) EXPECT_EQ(e.on, e.id != u"stock") << e.id.toStdString() << ": core never goes off";
}

// The boxes' labels: the rates say their unit while the unit section shows; the basics,
// the stock and the showcase carry headings; a new product has no stock section.
TEST(ProductForm, TheSectionsNameTheirBoxes) {
  Shop shop;
  shop.product(QStringLiteral("p1"), QStringLiteral("Kettle"), 3, 150000);
  const auto text = [](QWidget& w, const char* name) { return w.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
  ProductFormScreen form(*shop.container, {});
  form.resize(390, 844);
  form.show();
  Shop::settle();
  form.unitField()->setText(QStringLiteral("kg"));
  form.renderNow();
  EXPECT_EQ(text(form, "cap_pfSaleRate"), "Sale rate (per kg)");
  EXPECT_EQ(text(form, "cap_pfBuyRate"), "Buy rate (per kg)");
  EXPECT_EQ(text(form, "cap_pfUnit"), "Unit");
  EXPECT_EQ(form.saleRateField()->findChild<QLabel*>(QStringLiteral("pfCurrency"))->text(), "PKR") << "the business has no currency";
  EXPECT_EQ(text(form, "pfHead_core"), "Basics");
  EXPECT_EQ(text(form, "pfHead_showcase"), "Showcase");
  EXPECT_EQ(text(form, "pfShowcaseTitle"), "Show to customers");
  EXPECT_EQ(text(form, "pfShowcaseSub"), "Customers can see this product in your shop");
  // The kit switch, outlined in ink on the card while off, in either theme.
  EXPECT_TRUE(dynamic_cast<ProductSwitch*>(form.findChild<QCheckBox*>(QStringLiteral("pfShowcaseSwitch"))));
  EXPECT_TRUE(form.buyRateField()->isVisibleTo(&form)) << "the owner may see buying rates";
  EXPECT_FALSE(form.alertField()->isVisibleTo(&form)) << "a new product has no stock section";
  // The open form has to follow a layout stored while it is showing. The stored list names a
  // single section; those it does not name keep their defaults.
  shop.container->read(userPrefsProvider).set(productFormCreateLayoutKey(QStringLiteral("biz")), QStringLiteral(R"([{"id":"unit","on":false}])"));
  Shop::settle();
  form.renderNow();
  EXPECT_EQ(text(form, "cap_pfSaleRate"), "Sale rate") << "no unit section, no unit in the label";

  // Running the statement straight on the connection tells nobody of it, so the changed table is
  // announced by hand for whatever has already read the business.
  shop.db->connection().run(QStringLiteral("UPDATE businesses SET currency = 'AED' WHERE id = 'biz'"));
  shop.db->announce({QStringLiteral("businesses")});
  ProductFormScreen edit(*shop.container, {QStringLiteral("p1"), std::nullopt, std::nullopt, std::nullopt});
  edit.resize(390, 844);
  edit.show();
  Shop::settle();
  edit.renderNow();
  EXPECT_EQ(edit.buyRateField()->findChild<QLabel*>(QStringLiteral("pfCurrency"))->text(), "AED");
  EXPECT_TRUE(edit.alertField()->isVisibleTo(&edit));
  EXPECT_EQ(text(edit, "cap_pfAlert"), "Stock alert at");
  EXPECT_EQ(text(edit, "pfHead_stock"), "Stock");
  // The unit section was turned off for new products only. The edit form reads its own layout, so
  // its label still names the unit.
  EXPECT_EQ(text(edit, "cap_pfSaleRate"), "Sale rate (per piece)");
}

TEST(ProductForm, FollowsTheUsersLayout) {
  Shop shop;
  // Here the layout is stored before the form is made, so this covers the first reading of it and
  // not a later change.
  shop.container->read(userPrefsProvider)
      .set(productFormCreateLayoutKey(QStringLiteral("biz")), QStringLiteral(R"([{"id":"unit","on":false},{"id":"description","on":false}])"));
  ProductFormScreen form(*shop.container, {});
  form.resize(390, 844);
  form.show();
  Shop::settle();
  form.renderNow();
  EXPECT_FALSE(form.unitField()->isVisible());
  EXPECT_FALSE(form.descriptionField()->isVisible());
  EXPECT_TRUE(form.nameField()->isVisible());
  form.nameField()->setText(QStringLiteral("Rope"));
  // Both boxes are filled while hidden. A save must go by the layout and not by what a hidden box
  // happens to hold, so neither "metre" nor "hidden" may reach the row.
  form.unitField()->setText(QStringLiteral("metre"));
  form.descriptionField()->setText(QStringLiteral("hidden"));
  ASSERT_TRUE(form.save());
  const auto rope = productNamed(shop, QStringLiteral("Rope"));
  ASSERT_TRUE(rope);
  EXPECT_EQ(rope->unit(), "piece") << "a new product whose unit section is off is counted in pieces";
  EXPECT_EQ(rope->description(), std::nullopt);
}

// The refused page and the add-field dialog speak the user's language; the refused page
// has its lock over the text.
TEST(ProductForm, ARightGivenWhileOpenUnlocksTheFormAndKeepsTheTyping) {
  Shop shop;
  shop.asMember(QStringLiteral(R"({"add_product":"true"})"));
  ProductFormScreen form(*shop.container, {});
  form.resize(390, 844);
  form.show();
  Shop::settle();
  form.renderNow();
  auto* name = form.findChild<QLineEdit*>(QStringLiteral("pfName"));
  ASSERT_TRUE(name);
  name->setText(QStringLiteral("Steel pot"));
  auto* locked = form.findChild<QLabel*>(QStringLiteral("productFormLocked"));
  ASSERT_TRUE(locked);
  EXPECT_FALSE(locked->isVisible());
  // Replaces the member's rights as a whole: viewing stays possible, adding does not. The form is
  // already open, so it has to notice the change by itself.
  shop.asMember(QStringLiteral(R"({"view_products":"true"})"));
  EXPECT_TRUE(test::waitFor([&] {
    Shop::settle();
    return locked->isVisible();
  })) << "the right taken: the form locks without being opened again";
  shop.asMember(QStringLiteral(R"({"add_product":"true"})"));
  // Both conditions are needed, as the refusal going away does not yet mean that the boxes are
  // back.
  EXPECT_TRUE(test::waitFor([&] {
    Shop::settle();
    return !locked->isVisible() && name->isVisible();
  }));
  // Uses the pointer taken before the lock, so the box itself must outlive it. A form that rebuilt
  // its boxes on unlocking would lose the typing and leave this pointer dangling.
  EXPECT_EQ(name->text(), QStringLiteral("Steel pot"));
}

TEST(ProductForm, TheLockAndTheAddFieldDialogInEveryLanguage) {
  Shop shop;
  // Points the app-wide texts at this shop's language. The shop is local to the test, so the
  // pointer has to be taken back at the end, before the shop goes.
  setCurrentLanguage(&shop.container->read(languageProvider));
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    SCOPED_TRACE(appLanguageName(lang).toStdString());
    shop.container->read(languageProvider).setValue(lang);
    const Strings& s = stringsFor(lang);
    {
      shop.asMember(QStringLiteral(R"({"view_products":"true"})"));  // may look, not add
      ProductFormScreen form(*shop.container, {});
      form.resize(390, 844);
      form.show();
      Shop::settle();
      form.renderNow();
      auto* text = form.findChild<QLabel*>(QStringLiteral("productFormLocked"));
      auto* lock = form.findChild<QLabel*>(QStringLiteral("productFormLockIcon"));
      // Both labels are there whether or not the form is locked, so what tells the two states
      // apart is the visibility checked next, and its opposite for the owner below.
      ASSERT_TRUE(text && lock);
      EXPECT_TRUE(text->isVisible());
      EXPECT_EQ(text->text(), s[Txt::noAccessToThis]);
      EXPECT_TRUE(lock->isVisible());
      EXPECT_FALSE(lock->pixmap().isNull());
      if (lang == AppLanguage::ur) {
        EXPECT_FALSE(test::savePng(&form, QStringLiteral("product_form_locked_ur")).isEmpty());
      }
    }
    // The rights are given back before the second form is made; the next language takes them away
    // again at the start of its round.
    shop.asOwner();
    ProductFormScreen form(*shop.container, {});
    form.resize(390, 844);
    form.show();
    Shop::settle();
    form.renderNow();
    EXPECT_FALSE(form.findChild<QLabel*>(QStringLiteral("productFormLockIcon"))->isVisible());
    auto* scan = form.findChild<QAbstractButton*>(QStringLiteral("pfScan"));
    ASSERT_TRUE(scan);
    // An icon button inside the barcode box, named by its tooltip.
    EXPECT_TRUE(scan->text().isEmpty());
    EXPECT_FALSE(scan->icon().isNull());
    EXPECT_EQ(scan->toolTip(), s[Txt::scanBarcode]);
    EXPECT_EQ(scan->parentWidget()->objectName(), "pfBarcode");
    form.findChild<QPushButton*>(QStringLiteral("pfAddField"))->click();
    Shop::settle();
    QDialog* dialog = nullptr;
    // Dialogs of the earlier languages may still exist, so only the visible one is taken. Any
    // other could carry texts of the wrong language.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == u"pfAddFieldDialog" && w->isVisible()) dialog = qobject_cast<QDialog*>(w);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), s[Txt::addExtraField]);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("pfAddFieldName"))->placeholderText(), s[Txt::fieldName]);
    QStringList labels;
    // Gathers every label in the dialog because the title must also stand inside it; the window
    // title checked above may not be drawn on every platform.
    for (QLabel* l : dialog->findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains(s[Txt::addExtraField])) << labels.join(u'|').toStdString();
    // Closed before the next round, so that no dialog of this language is left open when the next
    // one is looked for.
    dialog->reject();
    Shop::settle();
  }
  shop.container->read(languageProvider).setValue(AppLanguage::en);
  // Leaves no app-wide pointer to the language provider of a shop that is about to be destroyed.
  setCurrentLanguage(nullptr);
}

TEST(ProductForm, Pictures) {
  Shop shop;
  setCurrentLanguage(&shop.container->read(languageProvider));
  // Two themes, three languages and two sizes make twelve pictures. Width, theme and language all
  // go into the file name, so none overwrites another.
  for (const bool dark : {false, true}) {
    // The theme is set before the form is made, so the form is built in the colours its picture
    // should show.
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      shop.container->read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        ProductFormScreen form(*shop.container, {});
        form.resize(size);
        form.show();
        Shop::settle();
        // The name is blank, so the save is refused and nothing is stored; it is called only for
        // the message it brings up, which each picture then includes.
        form.save();  // shows the name rule
        form.descriptionField()->setText(QStringLiteral("Steel body\n1.7 litre, two-year warranty\nBlack and silver"));
        form.renderNow();
        EXPECT_FALSE(test::savePng(&form, QStringLiteral("product_form_%1_%2_%3")
                                                .arg(size.width())
                                                .arg(dark ? u"dark" : u"light")
                                                .arg(appLanguageName(lang)))
                         .isEmpty());
      }
    }
  }
  shop.container->read(languageProvider).setValue(AppLanguage::en);
  setCurrentLanguage(nullptr);
  // The theme belongs to the whole process and outlives this test, so it is set back to light for
  // the tests that run after it.
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
