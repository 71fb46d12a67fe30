// The board's view preference readers, the form layouts, captured units and stock fact tags.
#include <gtest/gtest.h>

#include "core/l10n/strings.h"
#include "core/stock/captured_unit.h"
#include "core/stock/product_view_prefs.h"
#include "core/stock/stock_facts.h"
#include "features/common/stock/product_form_settings.h"

using namespace qirvane;

namespace {

using Opt = std::optional<QString>;

// Each reader takes the stored text as an optional and must give a usable value for whatever it
// finds, since a missing, misspelt or out-of-range text falls back to the default.
TEST(ProductViewPrefs, StoredTextsToValues) {
  // Nothing stored: the defaults.
  EXPECT_TRUE(productsGridFromPref(std::nullopt));
  EXPECT_EQ(tilePhoneColsFromPref(std::nullopt), 3);
  EXPECT_EQ(productsListSizeFromPref(std::nullopt), "s");
  EXPECT_EQ(productsListSizeScale(std::nullopt), 1.0);
  EXPECT_EQ(productsOrderFromPref(std::nullopt), ProductsBoardOrder::foldersFirst);
  // The two switch readers differ in their default: with nothing stored, the first is on and the
  // second off.
  EXPECT_TRUE(productsShowOn(std::nullopt));
  EXPECT_FALSE(productsShowOffDefault(std::nullopt));

  // Only the exact text "list" leaves the grid. This reader does not trim, so "list " with a
  // trailing blank still means grid, unlike the size, column and order readers below.
  struct Grid { Opt text; bool grid; };
  for (const Grid& g : QList<Grid>{{"list", false}, {"list ", true}, {"List", true}, {"grid", true}, {"", true}})
    EXPECT_EQ(productsGridFromPref(g.text), g.grid) << g.text->toStdString();

  // The text is trimmed before it is matched, so " m " gives "m" and a scale of 1.16. Unknown
  // sizes give "s", and the scale follows the same fallback to 1.0.
  struct Size { Opt text; QString size; double scale; };
  for (const Size& c : QList<Size>{{" m ", "m", 1.16}, {"l", "l", 1.34}, {"s", "s", 1.0}, {"xl", "s", 1.0}, {"", "s", 1.0}}) {
    EXPECT_EQ(productsListSizeFromPref(c.text), c.size) << c.text->toStdString();
    EXPECT_DOUBLE_EQ(productsListSizeScale(c.text), c.scale) << c.text->toStdString();
  }

  // Only 3 and 4 are accepted. A number outside them is not moved to the nearest one: "5" gives 3,
  // not 4.
  struct Cols { Opt text; int cols; };
  for (const Cols& c : QList<Cols>{{"4", 4}, {" 4 ", 4}, {"3", 3}, {"5", 3}, {"2", 3}, {"0", 3}, {"four", 3}, {"", 3}})
    EXPECT_EQ(tilePhoneColsFromPref(c.text), c.cols) << c.text->toStdString();
  // With true as the first argument a choice of 4 gives 6 columns; with false the choice itself is
  // used, and a number that is not allowed, such as 7, becomes 3.
  EXPECT_EQ(tileGridCols(true, 4), 6);
  EXPECT_EQ(tileGridCols(false, 4), 4);
  EXPECT_EQ(tileGridCols(false, 7), 3);

  // Blanks around the text are dropped but letter case counts, so "Products" is unknown and falls
  // back to folders first.
  struct Order { Opt text; ProductsBoardOrder order; };
  for (const Order& o : QList<Order>{{" products ", ProductsBoardOrder::productsFirst}, {"mixed", ProductsBoardOrder::mixed},
                                     {"Products", ProductsBoardOrder::foldersFirst}, {"Folders", ProductsBoardOrder::foldersFirst},
                                     {"", ProductsBoardOrder::foldersFirst}})
    EXPECT_EQ(productsOrderFromPref(o.text), o.order) << o.text->toStdString();
  // Writing and reading must agree on the spelling. If they drifted apart, a stored choice would
  // quietly turn into folders first.
  for (ProductsBoardOrder o : {ProductsBoardOrder::foldersFirst, ProductsBoardOrder::productsFirst, ProductsBoardOrder::mixed})
    EXPECT_EQ(productsOrderFromPref(productsOrderText(o)), o);

  // Only "0" turns the first switch off and only "1" turns the second on. Other texts keep each
  // one's default, even "false" and "true".
  struct Show { Opt text; bool on; bool offDefault; };
  for (const Show& c : QList<Show>{{"0", false, false}, {"1", true, true}, {"", true, false}, {"no", true, false},
                                   {"false", true, false}, {"true", true, false}}) {
    EXPECT_EQ(productsShowOn(c.text), c.on) << c.text->toStdString();
    EXPECT_EQ(productsShowOffDefault(c.text), c.offDefault) << c.text->toStdString();
  }
  // The keys are pinned as full texts, because a changed key would leave the choices already
  // stored under the old one unread.
  EXPECT_EQ(productsShowFolderCountKey("b1"), "products.show.foldercount.v1:b1");
  EXPECT_EQ(productsViewKey("b1"), "products.view.v1:b1");
}

// Writes a layout as one line of ids, with "-" after each entry that is off, so one comparison
// covers both order and state.
std::string idsOn(const ProductFormLayout& l) {
  QStringList out;
  for (const LayoutEntry& e : l) out << e.id + (e.on ? "" : "-");
  return out.join(' ').toStdString();
}

TEST(ProductFormLayoutParse, StoredTextsToLayouts) {
  // An empty array, JSON that is not an array and text that is not JSON all count as nothing
  // stored. The flag then picks which default comes back.
  for (const Opt& blank : {Opt(), Opt(""), Opt("  "), Opt("[]"), Opt("{\"id\":\"core\"}"), Opt("not json")}) {
    EXPECT_EQ(parseProductFormLayout(blank, false), defaultProductFormLayout());
    EXPECT_EQ(parseProductFormLayout(blank, true), defaultProductFormCreateLayout());
  }
  EXPECT_EQ(idsOn(defaultProductFormCreateLayout()),
            "photos core unit description folder- itemCode barcode wholesale- kharid- variations stock- harPiece- showcase moreInfo");

  struct Case { const char* name; QString text; bool create; std::string layout; };
  // Missing entries are put in at their standard index, in standard order. From [barcode, core],
  // photos goes to 0, unit to 2, description to 3, folder to 4 and itemCode to 5, which pushes
  // core to 6. Only a real JSON false turns an entry off, so "false" as text and 0 leave it on.
  // Core comes back on even when stored as off, and the create page keeps stock and folder off
  // whatever was stored.
  const QList<Case> cases{
      {"short list lands at standard indexes", R"([{"id":"barcode"},{"id":"core","on":false}])", false,
       "photos barcode unit description folder itemCode core wholesale kharid variations stock harPiece showcase moreInfo"},
      {"first repeat wins", R"([{"id":"unit","on":false},{"id":"unit","on":true}])", false,
       "photos core unit- description folder itemCode barcode wholesale kharid variations stock harPiece showcase moreInfo"},
      {"on as text counts as on, unknown and bad elements skipped",
       R"([{"id":"photos","on":"false"},{"id":"nope"},3,{"on":false},{"id":null},{"id":"moreInfo","on":0}])", false,
       "photos core unit description folder itemCode barcode wholesale kharid variations stock harPiece showcase moreInfo"},
      {"create turns off what it may not show", R"([{"id":"stock","on":true},{"id":"folder"},{"id":"core","on":false}])", true,
       "photos stock- unit description folder- itemCode barcode wholesale- kharid- variations core harPiece- showcase moreInfo"},
  };
  for (const Case& c : cases) EXPECT_EQ(idsOn(parseProductFormLayout(c.text, c.create)), c.layout) << c.name;

  EXPECT_EQ(seedProductFormCreateLayout(std::nullopt), defaultProductFormCreateLayout());
  // Order carries over, but not every state does: variations is stored as off and comes out on,
  // while photos stays off. The missing entries fill indexes 1 to 8, so photos ends at 9.
  EXPECT_EQ(idsOn(seedProductFormCreateLayout(R"([{"id":"variations","on":false},{"id":"photos","on":false}])")),
            "variations core unit description folder- itemCode barcode wholesale- kharid- photos- stock- harPiece- showcase moreInfo");
  EXPECT_EQ(productFormCreateLayoutKey("b"), "products.form.layout.create2:b");
}

TEST(ProductFormLayoutParse, CustomizeReorderKeepsUnlistedEntries) {
  const ProductFormLayout create = defaultProductFormCreateLayout();
  // The layout has 14 entries. Five are off on the create page and not listed, which leaves 9 rows
  // to arrange.
  EXPECT_EQ(productFormVisibleRows(create, true).size(), 9);
  EXPECT_EQ(productFormVisibleRows(defaultProductFormLayout(), false).size(), 12);
  // The last listed row of the create page to the top: before the first listed entry.
  EXPECT_EQ(idsOn(reorderProductFormLayout(create, true, 8, 0)),
            "moreInfo photos core unit description folder- itemCode barcode wholesale- kharid- variations stock- harPiece- showcase");
  // The first listed row to the end: after the unlisted entries too.
  EXPECT_EQ(idsOn(reorderProductFormLayout(create, true, 0, 9)),
            "core unit description folder- itemCode barcode wholesale- kharid- variations stock- harPiece- showcase moreInfo photos");
  EXPECT_EQ(reorderProductFormLayout(create, true, 12, 0), create) << "an old index outside the list does nothing";
}

TEST(CapturedUnits, ConvertToLotUnits) {
  // Only the code and the texts that a test sets are filled in; the conversion must turn the ones
  // left alone into unset values, not empty texts.
  CapturedUnit u;
  u.code = QStringLiteral("356938035643809");
  u.serialNo = QStringLiteral("  SN-1 ");
  u.ptaStatus = QStringLiteral("approved");
  const LotUnit lot = u.toLotUnit();
  EXPECT_EQ(lot.lotCode, u.code);
  EXPECT_EQ(lot.serialNo, QStringLiteral("SN-1"));
  EXPECT_EQ(lot.imei2, std::nullopt);
  EXPECT_EQ(lot.grade, std::nullopt);
  EXPECT_EQ(lot.note, std::nullopt);
  EXPECT_EQ(lot.unitCostPaisa, std::nullopt) << "no own cost: the line's cost applies";
  EXPECT_EQ(lot.ptaStatus, QStringLiteral("approved"));
  u.unitCostPaisa = 12000;
  u.grade = QStringLiteral(" A ");
  // Blanks alone must become an unset note, while " A " above is trimmed to "A".
  u.note = QStringLiteral("   ");
  // Each call converts the unit as it is now, so the cost set after the first conversion shows up
  // here.
  EXPECT_EQ(u.toLotUnit().unitCostPaisa, 12000);
  EXPECT_EQ(u.toLotUnit().grade, QStringLiteral("A"));
  EXPECT_EQ(u.toLotUnit().note, std::nullopt);
}

TEST(StockFacts, TagsAndTitleCase) {
  // Words are split at underscores, hyphens and blanks, and empty parts are dropped, so "  a  b "
  // gives "A B". With no word left, as in "___", the text comes back unchanged.
  struct Title { QString in, out; };
  for (const Title& t : QList<Title>{{"on_shelf", "On Shelf"}, {"in-transit", "In Transit"}, {"x", "X"}, {"___", "___"},
                                     {"  a  b ", "A B"}})
    EXPECT_EQ(titleCaseStockFact(t.in), t.out) << t.in.toStdString();

  const Strings& en = stringsFor(AppLanguage::en);
  const auto builtIn = builtInStockInStatuses();
  // The ordinary values give no tag: "received" here and "new" further down. Only what stands out
  // is shown, so " old " is trimmed and becomes the single tag "Old".
  EXPECT_EQ(stockFactTags(en, {QStringLiteral(" old "), QStringLiteral("received")}, builtIn), QStringList{"Old"});
  EXPECT_EQ(stockFactTags(en, {QString(), QStringLiteral("pending")}, builtIn), QStringList{"Pending"});
  // A status missing from the list is still shown, with its code turned into title case.
  EXPECT_EQ(stockFactTags(en, {std::nullopt, QStringLiteral("in_repair")}, builtIn), QStringList{"In Repair"});
  EXPECT_EQ(stockFactTags(en, {QStringLiteral("new"), QStringLiteral("  ")}, builtIn), QStringList{});
  // A shop's own list can hold padded or empty labels. The first is trimmed for display; the
  // second falls back to "Pending" so that the status never shows as a blank tag.
  const QList<StockInStatus> own{{"shelf", " On the shelf ", true}, {"pending", "", false}};
  EXPECT_EQ(stockFactTags(en, {std::nullopt, QStringLiteral("shelf")}, own), QStringList{"On the shelf"});
  EXPECT_EQ(stockInStatusLabelFor(en, "pending", own), "Pending");
  EXPECT_EQ(stockInStatusLabelFor(en, " ", own), "");
  // The language decides the label, and the unset second value adds no tag.
  EXPECT_EQ(stockFactTags(stringsFor(AppLanguage::ur), {QStringLiteral("old"), std::nullopt}, own), QStringList{"Purana"});
}

}  // namespace
