// The products board's own words, apart from its widgets: the chips of a filter and the
// title of each place of the board.
#include <gtest/gtest.h>

#include "core/l10n/language_notifier.h"
#include "features/common/stock/product_board_logic.h"
#include "folders/folder_rows.h"

namespace qirvane {
namespace {

using test::folderRow;

// Holds two plain text functions to fixed tables, with no widget or database made:
// productFilterChipLabels turns a filter into chip texts, and productsBoardTitle turns the board's
// state into a title. Folder names come from rows built by folderRow, language words from
// stringsFor. The chip lists are compared as whole lists, so a chip in the wrong place fails just
// as a missing one does. Each table row carries a text that names it when it fails.
TEST(ProductsBoardTexts, ChipsFollowTheFilterPagesOrderAndNameTheFolder) {
  const Strings& en = stringsFor(AppLanguage::en);
  const Strings& ur = stringsFor(AppLanguage::ur);
  const QList<db::ProductFolder> folders{folderRow("f1", std::nullopt, "Shoes"), folderRow("f2", std::nullopt, "Bags")};
  ProductFilter all;
  all.stockStatus = QStringLiteral("low");
  all.folderId = QStringLiteral("f2");
  all.showcase = QStringLiteral("no");
  all.goods = QStringLiteral("pending");
  all.supplierId = QStringLiteral("s1");
  all.supplierName = QStringLiteral("Bilal Traders");
  all.insight = QStringLiteral("noSale30");
  all.noRate = true;
  all.sort = QStringLiteral("priceLow");
  // A folder id that matches no row still gives a chip, with the general word "Folders", so the
  // user can see that a folder narrows the list.
  ProductFilter goneFolder;
  goneFolder.folderId = QStringLiteral("gone");
  // The id alone makes the supplier chip appear. With supplierName left unset, the chip falls back
  // to the word "Supplier".
  ProductFilter unnamedSupplier;
  unnamedSupplier.supplierId = QStringLiteral("s1");
  ProductFilter searchOnly;
  searchOnly.query = QStringLiteral("shoe");
  struct Case {
    const char* what;
    ProductFilter filter;
    const Strings* strings;
    QStringList chips;
  };
  const Case cases[] = {
      {"every facet", all, &en,
       {"Low stock", "Bags", "Hidden", "Pending", "Bilal Traders", "No sale in 30 days", "No selling rate", "Price: low first"}},
      {"in the window's language", all, &ur,
       QStringList{productStockLabel(ur, "low"), "Bags", productShowcaseLabel(ur, "no"), productGoodsLabel(ur, "pending"),
                   "Bilal Traders", productInsightLabel(ur, "noSale30"), productRateLabel(ur), productSortLabel(ur, "priceLow")}},
      {"a folder not among the folders", goneFolder, &en, {"Folders"}},
      {"a supplier without a name", unnamedSupplier, &en, {"Supplier"}},
      {"the search text is no chip", searchOnly, &en, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(productFilterChipLabels(c.filter, folders, *c.strings), c.chips) << c.what;
}

TEST(ProductsBoardTexts, TheTitleOfEachPlace) {
  const Strings& en = stringsFor(AppLanguage::en);
  const QList<db::ProductFolder> folders{folderRow("f1", std::nullopt, "Shoes")};
  struct Case {
    const char* what;
    bool selecting;
    qsizetype selected;
    std::optional<QString> folderId;
    QString title;
  };
  // Selecting wins over the open folder: the last row has f1 open and still expects "3 selected",
  // not "Shoes".
  const Case cases[] = {
      {"the root: the stock tab's word", false, 0, std::nullopt, "Stock"},
      {"an open folder", false, 0, QStringLiteral("f1"), "Shoes"},
      {"a folder not among the folders", false, 0, QStringLiteral("gone"), "Folders"},
      {"selecting, inside a folder too", true, 3, QStringLiteral("f1"), "3 selected"},
  };
  for (const Case& c : cases) EXPECT_EQ(productsBoardTitle(c.selecting, c.selected, c.folderId, folders, en), c.title) << c.what;
}

}  // namespace
}  // namespace qirvane
