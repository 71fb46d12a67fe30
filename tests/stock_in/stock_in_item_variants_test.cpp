// The item page's types: which lines the chips choose, what each type's row shows and
// hands back, and the three actions that write a type at once (new types from the
// picker, a type's barcode, a type to the trash).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/auth/permission_providers.h"
#include "core/db/queries/phase5_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/repos/option_library_repo.h"
#include "core/repos/variant_repo.h"
#include "core/text/auto_text.h"
#include "core/util/async.h"
#include "features/common/stock/variation_picker_sheet.h"
#include "features/common/stock/variation_stage.h"
#include "features/stock/stock_in_item_layout.h"
#include "features/stock/stock_in_item_screen.h"
#include "stock_screens/stock_shop.h"

namespace qirvane {
namespace {

using test::StockShop;

// Gives the oil, p3, a red and a blue type that differ in stock, price and barcode, then offers
// the tests one path: build bill lines, open the item page over them, find, click and type by
// widget name, and read result once the page has closed. Rights left out stand for the owner's.
struct TypeShop : StockShop {
  explicit TypeShop(std::optional<QSet<QString>> rights = std::nullopt, QSize size = QSize(1000, 760))
      : StockShop(std::move(rights), size) {
    VariantRepo repo(*db);
    // Red gets neither a barcode nor a price of its own, blue gets both. The filter, barcode and
    // sale rate tests lean on this difference.
    red = *repo.create("owner", std::nullopt, "Red", {{"Colour", "Red"}}, std::nullopt, "p3");
    blue = *repo.create("owner", QStringLiteral("4400"), "Blue", {{"Colour", "Blue"}}, 30000, "p3");
    // The product's stock of 1 is the sum of 3 and -2, so nothing is left outside the types and
    // the loose row has to read 0. Blue is below zero to show that its row does not print the
    // minus.
    run("UPDATE product_variants SET stock_cached = 3 WHERE id = ?", red);
    run("UPDATE product_variants SET stock_cached = -2 WHERE id = ?", blue);
    run("UPDATE products SET stock_cached = 1, price_paisa = 25000 WHERE id = 'p3'");
    // Stock and price go in as plain SQL, so readers of the two tables are told by hand that the
    // rows changed.
    db->announce({"product_variants", "products"});
  }
  db::Product oil() { return *Phase5Queries(*db).getProduct("p3"); }
  // Reads the row anew on each call, so a test that asks after a click sees what the page has just
  // written, even for a type that went to the trash.
  db::ProductVariant variant(const QString& id) { return *VariantRepo(*db).get(id); }
  // A bill's line of the product: the type given (none: without one), its quantity and rate.
  StockInLinePtr billLine(std::optional<QString> variantId, double qty, const QString& rate) {
    auto l = std::make_shared<StockInLine>(oil(), variantId ? std::optional(variant(*variantId)) : std::nullopt);
    // The quantity is in the product's base unit. The rate is text, as if typed, so an empty
    // string means no rate has been given yet.
    l->setBase(qty);
    l->rateText = rate;
    return l;
  }
  // Starts the page and returns while it is still open. The pointer is null when the page on top
  // is not the item form, so the tests assert it first. The page's answer reaches result only
  // after it closes, which takes a done and a settle.
  StockInItemScreen* open(QList<StockInLinePtr> handed, bool isReturn = false) {
    StockInItemArgs a;
    a.businessId = QStringLiteral("biz");
    a.isReturn = isReturn;
    a.lines = handed;
    a.seeded = false;
    // The lambda captures nothing and gets what it needs as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the lambda object, which is gone when
    // this statement ends, long before the page closes.
    spawn([](QWidget* at, ProviderContainer* c, StockInItemArgs a, TypeShop* shop) -> QCoro::Task<> {
      auto opening = openStockInItem(at, *c, a);
      shop->result = co_await opening;
    }(base, container.get(), a, this), base);
    settle();
    auto* form = qobject_cast<StockInItemScreen*>(stack->top());
    // Renders before handing the form over, so the first lookup by name meets the rows as they are
    // drawn.
    if (form) form->renderNow();
    return form;
  }
  template <typename W = QWidget>
  W* find(StockInItemScreen* form, const QString& name) {
    // isVisibleTo asks whether the widget would show if the form did, so one inside a hidden
    // section is passed over. Null therefore means missing or hidden, and the tests use it to say
    // that something is not offered.
    for (W* w : form->findChildren<W*>(name))
      if (w->isVisibleTo(form)) return w;
    return nullptr;
  }
  // A fatal assertion inside a helper leaves only the helper. After a missing button the calling
  // test goes on, so later failures in the same test may just follow from this one.
  void click(StockInItemScreen* form, const QString& name) {
    auto* b = find<QAbstractButton>(form, name);
    ASSERT_TRUE(b) << name.toStdString();
    b->click();
    // The click may rebuild the rows and take the button with them, so b is not touched from here
    // on.
    settle();
    form->renderNow();
  }
  // Replaces the text through key events, because setText would not send textEdited, the signal
  // that tells a user's typing from a change made by the program. An empty text only clears the
  // box.
  void type(StockInItemScreen* form, const QString& name, const QString& text) {
    auto* e = find<QLineEdit>(form, name);
    ASSERT_TRUE(e) << name.toStdString();
    // The focus is left in the box afterwards, which the test of sources read again unchanged
    // counts on.
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
    settle();
    form->renderNow();
  }
  QString text(StockInItemScreen* form, const QString& name) {
    if (auto* e = find<QLineEdit>(form, name)) return e->text();
    if (auto* l = find<QLabel>(form, name)) return l->text();
    return QStringLiteral("<none>");
  }
  QString red, blue;
  // Stays empty while the page is open, so asserting it also proves that the page closed.
  std::optional<StockInItemResult> result;
};

// Follows a bill's line and a line made on the page through being chosen, dropped and chosen
// again. The bill's line keeps its identity all the way, the one made here does not.
TEST(StockInItemTypes, ChipsChooseTheLinesAndABillsLineComesBackWithItsTyping) {
  TypeShop shop;
  const StockInLinePtr billRed = shop.billLine(shop.red, 4, "100");
  StockInItemScreen* form = shop.open({billRed});
  ASSERT_TRUE(form);
  for (const QString& chip : {"siiVarChip-" + shop.red, "siiVarChip-" + shop.blue, QString("siiVarChip-loose"), QString("siiVarDoor")})
    EXPECT_TRUE(shop.find(form, chip)) << chip.toStdString();
  EXPECT_TRUE(shop.find<QAbstractButton>(form, "siiVarChip-" + shop.red)->isChecked());
  EXPECT_FALSE(shop.find(form, "siiQty")) << "a product with types has no plain quantity box";
  EXPECT_EQ(shop.text(form, "siiVarQty-" + shop.red), "4");
  EXPECT_EQ(shop.text(form, "siiRowFacts-" + shop.red), "In stock: 3 bottle");

  // A new type's row starts at one at the shared rate; a rate of its own is marked so
  // until the shared rate is typed again.
  shop.click(form, "siiVarChip-" + shop.blue);
  // Holding this shared pointer keeps the first blue line alive, so the later check that blue
  // comes back as another object cannot be fooled by a reused address.
  const StockInLinePtr blue = form->lines().lineOf(shop.blue);
  ASSERT_TRUE(blue);
  EXPECT_EQ(shop.text(form, "siiVarQty-" + shop.blue), "1");
  EXPECT_EQ(shop.text(form, "siiRowRate-" + shop.blue), "100");
  EXPECT_EQ(shop.text(form, "siiRowFacts-" + shop.blue), "In stock: 0 bottle") << "negative stock reads 0";
  // A rate counts as the type's own by comparison with the shared one: 120 against 100 sets the
  // mark, and typing 100 clears it again.
  shop.type(form, "siiRowRate-" + shop.blue, "120");
  EXPECT_TRUE(blue->ownRate);
  shop.type(form, "siiRowRate-" + shop.blue, "100");
  EXPECT_FALSE(blue->ownRate);
  // Left at 120 on purpose. When blue is dropped and chosen again further down it must read 100,
  // which a remembered line would not.
  shop.type(form, "siiRowRate-" + shop.blue, "120");

  // The bill's line put aside and chosen again is the same line, typing and all.
  shop.type(form, "siiVarQty-" + shop.red, "6");
  shop.click(form, "siiVarX-" + shop.red);
  EXPECT_FALSE(shop.find(form, "siiVarRow-" + shop.red));
  // The row is gone but the page still holds the line, and that is what lets the chip bring the
  // typed 6 back.
  EXPECT_TRUE(form->lines().setAside(billRed));
  shop.click(form, "siiVarChip-" + shop.red);
  // Compares pointers, not contents: the object the caller handed in has to be back, not a new
  // line that starts at 1.
  EXPECT_EQ(form->lines().lineOf(shop.red), billRed);
  EXPECT_EQ(shop.text(form, "siiVarQty-" + shop.red), "6");

  // The line without a type beside a type: both counted, and said so.
  EXPECT_FALSE(shop.find(form, "siiLooseCounted"));
  shop.click(form, "siiVarChip-loose");
  EXPECT_TRUE(shop.find(form, "siiVarRow-loose"));
  // The product's 1 less the types' 3 and -2 leaves 0.
  EXPECT_EQ(shop.text(form, "siiRowFacts-loose"), "In stock: 0 bottle") << "no stock outside the types";
  EXPECT_TRUE(shop.find(form, "siiLooseCounted"));
  // A type made here and unchosen is gone; chosen again it starts afresh.
  shop.click(form, "siiVarChip-" + shop.blue);
  EXPECT_FALSE(form->lines().made(blue));
  shop.click(form, "siiVarChip-" + shop.blue);
  EXPECT_NE(form->lines().lineOf(shop.blue), blue);
  EXPECT_EQ(shop.text(form, "siiRowRate-" + shop.blue), "100");

  form->done(false);
  shop.settle();
  ASSERT_TRUE(shop.result);
  // The result does not follow the order of choosing: the loose line was picked after red and
  // still comes first, followed by red and blue.
  ASSERT_EQ(shop.result->lines.size(), 3);
  EXPECT_FALSE(shop.result->lines[0]->variant) << "the line without a type first";
  EXPECT_EQ(shop.result->lines[1], billRed);
  EXPECT_EQ(shop.result->lines[2]->variantId(), shop.blue);
  // The page works on the caller's own object, so the line handed in with 4 now holds 6.
  EXPECT_EQ(billRed->baseQty(), 6);
}

// Stock that lands while the page is open (a sale on another device, the loose stock's
// first read) shows in the rows as they are: the box being typed in stays the same box.
TEST(StockInItemTypes, StockThatChangesWhileOpenShowsWithoutRebuildingTheRows) {
  TypeShop shop;
  StockInItemScreen* form = shop.open({shop.billLine(shop.red, 4, "100")});
  ASSERT_TRUE(form);
  shop.click(form, "siiVarChip-loose");
  shop.type(form, "siiVarQty-" + shop.red, "7");
  // A QPointer turns null when its widget is destroyed. That reveals a rebuild even if a new box
  // with the same name and text took the old one's place.
  const QPointer<QLineEdit> typing = shop.find<QLineEdit>(form, "siiVarQty-" + shop.red);
  ASSERT_TRUE(typing);
  EXPECT_EQ(shop.text(form, "siiRowFacts-loose"), "In stock: 0 bottle");

  shop.run("UPDATE product_variants SET stock_cached = 0 WHERE id = ?", shop.red);
  // With 8 in all and types at 0 and -2, the loose stock is 8 - (0 - 2) = 10. Blue's minus counts
  // in this sum although a row shows it as 0; summing the shown figures would give 8.
  shop.run("UPDATE products SET stock_cached = 8 WHERE id = 'p3'");
  shop.db->announce({"product_variants", "products"});
  shop.settle();
  form->renderNow();
  // Settling again after the render gives work it queued a turn, so a box that was about to be
  // replaced is gone before the checks.
  shop.settle();

  // Fatal, since the checks below reach through the pointer.
  ASSERT_TRUE(typing) << "the box being typed in was rebuilt";
  EXPECT_EQ(shop.find<QLineEdit>(form, "siiVarQty-" + shop.red), typing.data());
  EXPECT_EQ(typing->text(), "7");
  EXPECT_EQ(shop.text(form, "siiRowFacts-" + shop.red), "In stock: 0 bottle");
  EXPECT_EQ(shop.text(form, "siiRowFacts-loose"), "In stock: 10 bottle") << "8 in all, less the types' 0 and -2";
}

// What a pull lands reads the rights, the shop's row and the language again, mostly
// unchanged: the box being typed in stays, focus and text. A real change rebuilds the
// rows and the typing comes along.
TEST(StockInItemTypes, WhatIsReadAgainUnchangedLeavesTheBoxBeingTypedIn) {
  // One way to make the page read its sources again. With rebuilds false the very same box must
  // remain, with its focus and text; with true only the text has to survive.
  struct Move {
    const char* what;
    std::function<void(TypeShop&)> move;
    bool rebuilds;
  };
  const std::vector<Move> moves{
      {"the rights read again", [](TypeShop& s) {
         // The rights themselves stay as they were, so each provider comes back with the answer it
         // gave before.
         for (const char* key : {"edit_product", "view_buy_rate", "view_cost"})
           s.container->invalidate(hasPermProvider(QString::fromLatin1(key)));
       }, false},
      {"the members pulled", [](TypeShop& s) {
         // Only the timestamp moves: the rows differ from those read earlier, but nothing the page
         // shows does.
         s.run("UPDATE business_members SET updated_at = updated_at + 1");
         s.db->announce({"business_members"});
       }, false},
      {"the shop's row pulled", [](TypeShop& s) {
         // The business is read again with nothing but a new timestamp. Comparing whole rows to
         // decide on a rebuild would take this for a change and cost the user the box.
         s.run("UPDATE businesses SET updated_at = updated_at + 1");
         s.db->announce({"businesses"});
         s.container->invalidate(activeBusinessProvider.ref());
       }, false},
      {"the language read again", [](TypeShop& s) { s.container->invalidate(stringsProvider.ref()); }, false},
      {"the shop's currency changed", [](TypeShop& s) {
         // Unlike a new timestamp, a new currency changes what the page shows, so the rows may be
         // replaced here.
         s.run("UPDATE businesses SET currency = 'INR'");
         s.db->announce({"businesses"});
         s.container->invalidate(activeBusinessProvider.ref());
       }, true},
      {"the language changed", [](TypeShop& s) { s.language.notifier().setValue(AppLanguage::ur); }, true},
  };
  // Each move gets a shop of its own, since the last two leave a changed currency or language
  // behind.
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    TypeShop shop;
    StockInItemScreen* form = shop.open({shop.billLine(shop.red, 4, "100")});
    ASSERT_TRUE(form);
    const QString box = "siiRowRate-" + shop.red;
    shop.type(form, box, "12");
    const QPointer<QLineEdit> typing = shop.find<QLineEdit>(form, box);
    ASSERT_TRUE(typing);
    // Asserted before the move, so that focus missing afterwards can only be the move's doing.
    ASSERT_TRUE(typing->hasFocus());
    m.move(shop);
    shop.settle();
    form->renderNow();
    shop.settle();
    // The old box may be gone after a rebuild, so the text is looked up by name again, and focus
    // is not asked for.
    if (m.rebuilds) {
      EXPECT_EQ(shop.text(form, box), "12") << "the typing was lost with the rows";
      continue;
    }
    if (!typing) {
      // Records the failure and goes on to the next move; a fatal assertion would leave the
      // remaining moves untried.
      ADD_FAILURE() << "the box being typed in was rebuilt";
      continue;
    }
    EXPECT_EQ(shop.find<QLineEdit>(form, box), typing.data());
    EXPECT_TRUE(typing->hasFocus());
    EXPECT_EQ(typing->text(), "12");
  }
}

TEST(StockInItemTypes, WhatARowOffersFollowsTheRightsThePageAndTheLayout) {
  // One situation the page can be opened in. Empty rights are the owner's, an empty layout leaves
  // the stored one alone, and the six flags say which widgets have to show around the chips and in
  // the rows.
  struct Case {
    const char* name;
    std::optional<QSet<QString>> rights;
    bool isReturn;
    const char* layout;
    bool door, sale, kill, barcodeDoor, chips, looseRow;
  } cases[] = {
      {"owner", std::nullopt, false, "", true, true, true, true, true, true},
      {"return", std::nullopt, true, "", false, false, true, true, true, true},
      {"clerk", QSet<QString>{"view_product"}, false, "", false, false, false, false, true, true},
      {"section off", std::nullopt, false, "[{\"id\":\"variations\",\"on\":false}]", false, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeShop shop(c.rights);
    // For an empty layout the first character is the terminator, so the condition is false and
    // nothing is stored. Otherwise the layout is in the preferences before the page opens.
    if (*c.layout) shop.container->read(userPrefsProvider).set(stockInItemLayoutKey("biz"), QString::fromUtf8(c.layout));
    // Both lines are handed in rather than chosen by chip, because with the section off there is
    // no chip to click.
    StockInItemScreen* form = shop.open({shop.billLine(std::nullopt, 2, "90"), shop.billLine(shop.red, 1, "90")}, c.isReturn);
    ASSERT_TRUE(form);
    EXPECT_EQ(bool(shop.find(form, "siiVarDoor")), c.door);
    // The sale rate shows to an owner taking stock in. A return hides it but keeps the trash and
    // barcode buttons; the clerk, who may only view products, gets none of the three.
    EXPECT_EQ(bool(shop.find(form, "siiRowSale-" + shop.red)), c.sale);
    EXPECT_EQ(bool(shop.find(form, "siiVarKill-" + shop.red)), c.kill);
    EXPECT_EQ(bool(shop.find(form, "siiVarChip-" + shop.red)), c.chips);
    // The line without a type is handed in for each case, yet its row goes away with the section
    // while red's row stays.
    EXPECT_EQ(bool(shop.find(form, "siiVarRow-loose")), c.looseRow);
    EXPECT_TRUE(shop.find(form, "siiVarRow-" + shop.red)) << "a chosen type keeps its row";
    EXPECT_EQ(bool(shop.find(form, "siiRowBarcodeDoor-" + shop.red)), c.barcodeDoor);
    EXPECT_EQ(bool(shop.find(form, "siiRowBarcode-" + shop.red)), c.barcodeDoor) << "no barcode and no right: no line";
  }
}

TEST(StockInItemTypes, ARightGivenWhileOpenShowsItsDoorsAtOnce) {
  TypeShop shop(QSet<QString>{"view_product"});
  StockInItemScreen* form = shop.open({shop.billLine(shop.red, 1, "90")}, false);
  ASSERT_TRUE(form);
  EXPECT_FALSE(shop.find(form, "siiVarDoor"));
  EXPECT_FALSE(shop.find(form, "siiVarKill-" + shop.red));
  // Lifts the limit, leaving the same empty value an owner's shop starts with. The invalidate that
  // follows makes the page's right be read again.
  shop.granted.reset();
  shop.container->invalidate(hasPermProvider(QStringLiteral("edit_product")));
  // There is no renderNow here, unlike in most tests: settling alone has to bring the buttons up.
  shop.settle();
  EXPECT_TRUE(shop.find(form, "siiVarDoor"));
  EXPECT_TRUE(shop.find(form, "siiVarKill-" + shop.red));
}

TEST(StockInItemTypes, TheFilterNarrowsTheChipsOnlyAndRowsTotalWhatIsTyped) {
  TypeShop shop;
  VariantRepo repo(*shop.db);
  // Ten more beside red and blue make twelve, which still show without a filter. Green is the
  // thirteenth and brings the search box.
  for (int i = 0; i < 10; ++i) repo.create("owner", std::nullopt, QStringLiteral("Size %1").arg(i), {{"Size", QString::number(i)}}, std::nullopt, "p3");
  shop.db->announce({"product_variants"});
  StockInItemScreen* form = shop.open({shop.billLine(shop.red, 2, "")});
  ASSERT_TRUE(form);
  EXPECT_FALSE(shop.find(form, "siiVarSearch")) << "twelve types need no filter";
  repo.create("owner", std::nullopt, "Green", {{"Colour", "Green"}}, std::nullopt, "p3");
  shop.db->announce({"product_variants"});
  shop.settle();
  form->renderNow();
  ASSERT_TRUE(shop.find(form, "siiVarSearch"));
  // No type has 44 in its name, while blue's barcode is 4400, so blue's chip can only be left
  // standing by its barcode.
  QTest::keyClicks(shop.find<QLineEdit>(form, "siiVarSearch"), "44");
  shop.settle();
  EXPECT_TRUE(shop.find(form, "siiVarChip-" + shop.blue)) << "found by its barcode";
  EXPECT_FALSE(shop.find(form, "siiVarChip-" + shop.red));
  EXPECT_TRUE(shop.find(form, "siiVarRow-" + shop.red)) << "the chosen type's row stays";

  // No rate yet: no total; a rate gives the row's total.
  auto* row = shop.find(form, "siiVarRow-" + shop.red);
  // Finds the total by its opening words among the row's visible labels. An empty string means no
  // total is shown.
  auto totalShown = [&] {
    for (QLabel* l : row->findChildren<QLabel*>())
      if (l->isVisibleTo(row) && l->text().startsWith("Line total")) return l->text();
    return QString();
  };
  EXPECT_TRUE(totalShown().isEmpty());
  // This is the shared rate box. Red has no rate of its own and follows it, so 2 at Rs 150 come to
  // Rs 300.
  shop.type(form, "siiRate", "150");
  EXPECT_TRUE(totalShown().contains("Rs 300")) << totalShown().toStdString();
}

// A line's variantSale has two kinds of empty: no value at all means the price was not touched,
// and a change that holds no price means the type's own price was taken away.
TEST(StockInItemTypes, ATypesSaleRateGoesBackOnlyWhenChanged) {
  TypeShop shop;
  const StockInLinePtr red = shop.billLine(shop.red, 1, "90");
  const StockInLinePtr blue = shop.billLine(shop.blue, 1, "90");
  StockInItemScreen* form = shop.open({red, blue});
  ASSERT_TRUE(form);
  EXPECT_EQ(shop.text(form, "siiRowSale-" + shop.blue), "300") << "the type's own price";
  // Red has no own price, so the product's 25000 paisa appear as a hint in an empty box. The
  // untouched check at the end makes sure that the hint is not handed back as a price.
  EXPECT_EQ(shop.find<QLineEdit>(form, "siiRowSale-" + shop.red)->placeholderText(), "250") << "the product's price";
  shop.type(form, "siiRowSale-" + shop.blue, "");
  form->done(false);
  shop.settle();
  ASSERT_TRUE(shop.result);
  EXPECT_EQ(blue->variantSale, (VariantSaleChange{true, std::nullopt})) << "a cleared own price";
  EXPECT_EQ(red->variantSale, std::nullopt) << "untouched";
}

// The two buttons under the form keep their labels on one line of their half of the row,
// cut with an ellipsis and whole in the tooltip, in every language.
TEST(StockInItemDoneRow, TheLabelsStayOnOneLine) {
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    TypeShop shop(std::nullopt, QSize(300, 760));
    LanguageNotifier& n = shop.container->read(languageProvider);
    n.setValue(lang);
    // The current language points at a notifier that lives in this shop's container, so it is set
    // back to null before the shop goes at the end of the round.
    setCurrentLanguage(&n);
    // 10000 at Rs 99999 is Rs 999,990,000, a total long enough that the Done label cannot fit a
    // 300 pixel window.
    StockInItemScreen* form = shop.open({shop.billLine(shop.blue, 10000, "99999")});
    ASSERT_TRUE(form);
    form->renderNow();
    shop.settle();
    for (const char* key : {"siiDone", "siiDoneAdd"}) {
      auto* b = form->findChild<QPushButton*>(QString::fromLatin1(key));
      ASSERT_TRUE(b) << key;
      if (!b->isVisible()) continue;
      // text() gives the label as cut, while the fullText property keeps it whole. The difference
      // between the two tells whether a cut took place.
      const QString full = b->property("fullText").toString();
      EXPECT_FALSE(full.isEmpty()) << key;
      EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << key;
      EXPECT_LE(b->width(), 300) << key;
      // Only the Done button, which carries the total, is required to be cut. The other one may
      // fit in some languages, and then neither ellipsis nor tooltip is asked for.
      if (b->text() != full) {
        EXPECT_TRUE(b->text().endsWith(QChar(0x2026))) << key;
        EXPECT_EQ(b->toolTip(), full) << key;
      }
      if (QLatin1String(key) == QLatin1String("siiDone")) {
        EXPECT_NE(b->text(), full) << "a long total is cut";
      }
    }
    if (lang == AppLanguage::ur) test::savePng(shop.window.get(), QStringLiteral("stock_in_item_done_row_300"));
    setCurrentLanguage(nullptr);
  }
}

// Each test gets a new shop whose option library offers Red, Green and Plain as colours. Red
// already exists as a type with that option, Green does not exist, and Plain exists by name alone.
// The static helpers search the whole application, since a sheet need not be a child of the form.
class StockInItemTypeActions : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionLibraryRepo lib(*shop.db);
    colour = *lib.createType("owner", "biz", "Colour");
    for (const char* v : {"Red", "Green", "Plain"}) lib.addValue("owner", colour, v);
    // An older type made by name alone.
    plain = *VariantRepo(*shop.db).create("owner", std::nullopt, " plain ", {}, std::nullopt, "p3");
    shop.db->announce({"product_variants"});
  }
  static VariationPickerSheet* picker() {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* s = qobject_cast<VariationPickerSheet*>(w); s && s->isVisible()) return s;
    return nullptr;
  }
  static QWidget* visibleNamed(const QString& name) {
    // isVisible, unlike the isVisibleTo of find, needs the widget to be on screen for real, so a
    // sheet that is hidden does not count.
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
  }
  TypeShop shop;
  QString colour, plain;
};

TEST_F(StockInItemTypeActions, AddingTypesSelectsTheOnesThatExistAndMakesTheRest) {
  StockInItemScreen* form = shop.open({shop.billLine(shop.red, 2, "90")});
  ASSERT_TRUE(form);
  // Counted after the fixture's own writes, so the comparison at the end sees only what the
  // picker's run adds.
  const qint64 queued = shop.outbox("product_variants");
  shop.click(form, "siiVarDoor");
  VariationPickerSheet* sheet = picker();
  ASSERT_TRUE(sheet);
  // The stage keeps the order of the taps, so staged()[1] below is Green.
  for (const char* v : {"Red", "Green", "Plain"}) sheet->tapValue(colour, v);
  // 140 differs from the shared 90 and so becomes Green's own rate. Plain is given none and takes
  // the 90.
  form->stage()->staged()[1]->setText(StagedVariant::Field::buyRate, "140");
  sheet->done();
  shop.settle();
  form->renderNow();
  // Red, Blue, the older plain and Green make 4. A second Red or a second Plain would raise the
  // count.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM product_variants WHERE product_id = 'p3' AND deleted_at IS NULL"), 4)
      << "only Green is new";
  const QString green = query::scalar<QString>(shop.db->connection(), "SELECT id FROM product_variants WHERE name = 'Green'");
  ASSERT_TRUE(form->lines().lineOf(green));
  EXPECT_EQ(form->lines().lineOf(green)->rateText, "140");
  EXPECT_TRUE(form->lines().lineOf(green)->ownRate);
  ASSERT_TRUE(form->lines().lineOf(plain)) << "the same name in other case and spaces";
  EXPECT_EQ(form->lines().lineOf(plain)->rateText, "90") << "no buy rate: the shared one";
  EXPECT_EQ(form->lines().lineOf(shop.red)->baseQty(), 2) << "a chosen type keeps its quantity";
  EXPECT_FALSE(form->stage()->hasStaged()) << "a fresh stage after a clean run";
  // One entry for Green: selecting types that already exist queues no write of their rows.
  EXPECT_EQ(shop.outbox("product_variants"), queued + 1);
}

TEST_F(StockInItemTypeActions, ATypeThatCannotBeMadeKeepsThePicksAndSaysSo) {
  // The trigger makes the database refuse Green and nothing else, so the failure strikes in the
  // middle of a run that otherwise works.
  shop.run("CREATE TRIGGER refuse_green BEFORE INSERT ON product_variants WHEN NEW.name = 'Green' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  OptionLibraryRepo(*shop.db).addValue("owner", colour, "Amber");
  StockInItemScreen* form = shop.open({shop.billLine(shop.red, 2, "90")});
  ASSERT_TRUE(form);
  shop.click(form, "siiVarDoor");
  VariationPickerSheet* sheet = picker();
  ASSERT_TRUE(sheet);
  // Amber is tapped first and can be made. The run is not all or nothing: Amber stays made and
  // chosen although Green is refused.
  for (const char* v : {"Amber", "Green"}) sheet->tapValue(colour, v);
  sheet->done();
  shop.settle();
  form->renderNow();
  const QString amber = query::scalar<QString>(shop.db->connection(), "SELECT id FROM product_variants WHERE name = 'Amber'");
  EXPECT_FALSE(amber.isEmpty());
  EXPECT_TRUE(form->lines().lineOf(amber)) << "the one made is chosen";
  EXPECT_EQ(shop.snackText(), "Could not save. Try once more.");
  EXPECT_TRUE(form->stage()->hasStaged()) << "the picks wait for another try";
}

TEST_F(StockInItemTypeActions, TheBarcodeSheetSavesOrLeavesTheCode) {
  StockInItemScreen* form = shop.open({shop.billLine(shop.blue, 1, "90")});
  ASSERT_TRUE(form);
  // Asks the database, not the page, so it tells what was really saved.
  auto barcode = [&] { return shop.variant(shop.blue).barcode(); };
  // Dismissed: nothing changes.
  shop.click(form, "siiRowBarcodeDoor-" + shop.blue);
  auto* box = qobject_cast<QLineEdit*>(visibleNamed("siiVarBarcodeBox"));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "4400");
  box->clear();
  // The sheet is popped with its box already empty, to show that clearing alone writes nothing.
  NavStack::of(box)->pop();
  shop.settle();
  EXPECT_EQ(barcode(), QString("4400"));
  // Cleared and saved: the code is gone.
  shop.click(form, "siiRowBarcodeDoor-" + shop.blue);
  // The second click opens a new sheet, so the box is looked up again; the earlier pointer
  // belonged to the one that was popped.
  box = qobject_cast<QLineEdit*>(visibleNamed("siiVarBarcodeBox"));
  ASSERT_TRUE(box);
  box->clear();
  qobject_cast<QPushButton*>(visibleNamed("siiVarBarcodeSave"))->click();
  shop.settle();
  // The barcode ends up as no value rather than an empty string, and the row's button then offers
  // to add one.
  EXPECT_EQ(barcode(), std::nullopt);
  form->renderNow();
  EXPECT_EQ(shop.find<QPushButton>(form, "siiRowBarcodeDoor-" + shop.blue)->text(), "Add barcode");
}

// The barcode sheet's title names the type on at most two centred lines; a long name
// ends in an ellipsis, in each language a shop writes its type names in.
TEST_F(StockInItemTypeActions, TheBarcodeSheetTitleKeepsToTwoLines) {
  for (const char* name : {"Extra large family pack with the blue lid and the gold ribbon on top",
                           "Bara wala dabba neeli dhakkan aur sunehri patti ke saath khaas",
                           "Sabse bada wala pack jo neeli dhakkan ke saath aata hai har baar"}) {
    // The name is doubled so that it surely needs more than the two lines allowed.
    const QString full = QString::fromUtf8(name) + QLatin1Char(' ') + QString::fromUtf8(name);
    shop.run("UPDATE product_variants SET name = ? WHERE id = ?", full, shop.blue);
    StockInItemScreen* form = shop.open({shop.billLine(shop.blue, 1, "90")});
    ASSERT_TRUE(form);
    shop.click(form, "siiRowBarcodeDoor-" + shop.blue);
    auto* title = qobject_cast<AutoText*>(visibleNamed("siiVarBarcodeTitle"));
    ASSERT_TRUE(title) << name;
    // The text keeps the whole name and only the drawn lines are cut, which is why the text and
    // the laid out lines are checked apart.
    EXPECT_TRUE(title->text().endsWith(full)) << name;
    EXPECT_EQ(title->item().lineCount(), 2) << name;
    EXPECT_TRUE(title->item().isElided()) << name;
    EXPECT_TRUE(title->item().elidedLineText().endsWith(QChar(0x2026))) << name;
    if (QString::fromUtf8(name).startsWith(QLatin1String("Bara"))) test::savePng(title->window(), QStringLiteral("stock_in_barcode_title"));
    // One shop serves all three names, so the sheet and then the form come off the stack before
    // the next round opens its own.
    NavStack::of(title)->pop();
    shop.settle();
    NavStack::of(form)->pop();
    shop.settle();
  }
}

TEST_F(StockInItemTypeActions, DeletingATypeWithoutStockTakesItsChipAndRow) {
  // Blue starts at -2, so it is first brought to 0 to make it a type without stock.
  shop.run("UPDATE product_variants SET stock_cached = 0 WHERE id = ?", shop.blue);
  shop.db->announce({"product_variants"});
  StockInItemScreen* form = shop.open({shop.billLine(shop.blue, 1, "90"), shop.billLine(shop.red, 1, "90")});
  ASSERT_TRUE(form);
  shop.click(form, "siiVarKill-" + shop.blue);
  EXPECT_EQ(StockShop::dialogText("confirmTitle"), "Delete 'Blue' from this product?");
  shop.answer(true);
  form->renderNow();
  // Deleting only marks the row: it can still be read, now with deletedAt set.
  EXPECT_TRUE(shop.variant(shop.blue).deletedAt());
  // The line goes for good even though it came with the bill, whereas the X button would have put
  // it aside.
  EXPECT_FALSE(form->lines().hasVariant(shop.blue));
  EXPECT_FALSE(shop.find(form, "siiVarChip-" + shop.blue));
  EXPECT_FALSE(shop.find(form, "siiVarRow-" + shop.blue));
  // With stock left the type stays and the reason is shown.
  shop.click(form, "siiVarKill-" + shop.red);
  // The question comes before the look at the stock, so red, with 3 left, is confirmed and stays
  // all the same.
  shop.answer(true);
  EXPECT_FALSE(shop.variant(shop.red).deletedAt());
  EXPECT_TRUE(form->lines().hasVariant(shop.red));
  EXPECT_TRUE(visibleNamed("variantTrashBlockedSheet"));
}

// Done with no quantity on any type: "Write how many" is a warning, in the warning
// colour rather than the red of money going out.
TEST(StockInItemTypes, WriteHowManyShowsInTheWarningColour) {
  for (const bool dark : {false, true}) {
    // The theme belongs to one instance shared by the whole process. It is set before the shop is
    // built, and the light one is put back at the end for the tests that follow.
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
      TypeShop shop(std::nullopt, size);
      // The type is chosen but has a quantity of 0, so Done has to leave the form up and show the
      // note.
      StockInItemScreen* form = shop.open({shop.billLine(shop.red, 0, "90")});
      ASSERT_TRUE(form);
      shop.click(form, "siiDone");
      shop.settle();
      form->renderNow();
      auto* need = shop.find<QLabel>(form, "siiVarNeedQty");
      ASSERT_TRUE(need);
      EXPECT_TRUE(need->isVisibleTo(form));
      // The expected colour comes from the theme in force, so one check serves both light and
      // dark.
      EXPECT_EQ(need->palette().color(QPalette::WindowText), sky().warn);
      test::savePng(shop.window.get(), QStringLiteral("stock_in_item_need_qty_%1_%2").arg(size.width()).arg(dark ? u"dark" : u"light"));
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

TEST(StockInItemTypes, Looks) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      // Two themes, three languages and two sizes make 12 pictures. They are not compared with
      // anything; each just has to be a file that is not empty.
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        TypeShop shop(std::nullopt, size);
        shop.language.notifier().setValue(lang);
        setCurrentLanguage(&shop.language.notifier());
        // With blue added below, one picture holds a type from the bill, a line without a type or
        // a rate, and a type at its own rate of 120.
        StockInItemScreen* form = shop.open({shop.billLine(shop.red, 2, "90"), shop.billLine(std::nullopt, 1, "")});
        ASSERT_TRUE(form);
        shop.click(form, "siiVarChip-" + shop.blue);
        shop.type(form, "siiRowRate-" + shop.blue, "120");
        // Theme, size and language are all in the name, so no picture overwrites another.
        const QString tail = QStringLiteral("%1_%2_%3").arg(size.width()).arg(dark ? u"dark" : u"light").arg(appLanguageName(lang));
        EXPECT_GT(QFileInfo(test::savePng(shop.window.get(), "stock_in_item_types_" + tail)).size(), 0);
        setCurrentLanguage(nullptr);
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
