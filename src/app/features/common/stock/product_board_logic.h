#pragma once
// The products board's pure rules: which folders and products a place of the board
// shows, the title's second line, the rate amounts, the category line and the extra
// field that explains a search hit.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "core/l10n/strings.h"
#include "core/stock/product_filter.h"
#include "core/stock/product_view_prefs.h"
#include "db/tables/businesses.h"
#include "db/tables/product_folders.h"
#include "db/tables/products.h"

namespace qirvane {

// ---- folders ------------------------------------------------------------------------
// Folders without a live parent in the list (roots, orphans and folders in a loop).
QList<db::ProductFolder> topLevelFolders(const QList<db::ProductFolder>& folders);
// The folders whose parent is the given folder.
QList<db::ProductFolder> subFoldersOf(const QList<db::ProductFolder>& folders, const QString& folderId);
// The folder and its whole subtree; empty when the folder is not in the list.
QStringList folderScopeIds(const QList<db::ProductFolder>& folders, const std::optional<QString>& folderId);
// Folders whose name holds the trimmed text (any case); none for a blank text.
QList<db::ProductFolder> foldersMatching(const QList<db::ProductFolder>& folders, const QString& text);
// Each folder's count with the counts of every folder inside it.
QHash<QString, qint64> rolledUpFolderCounts(const QList<db::ProductFolder>& folders, const QHash<QString, qint64>& direct);

// ---- scope --------------------------------------------------------------------------
struct ProductBoardScope {
  QStringList listFolderIds;
  bool unfiledOnly = false;
  QStringList scopeFolderIds;  // for the count and summary
  QList<db::ProductFolder> foldersShown;
};
// True when a facet is set or the search text is not blank: the board then lists every
// matching product of its scope, however deep.
bool productBoardNarrowed(const ProductFilter& f);
ProductBoardScope productBoardScope(const QList<db::ProductFolder>& folders, const std::optional<QString>& routeFolderId,
                                    const ProductFilter& f);

// Where the folders of the level stand against the products: in their own section above
// or below them, or merged into one list or grid with them (folders first). Only a
// compact window merges; with no products there is nothing to put them after.
enum class BoardFolderPlace { above, below, merged };
BoardFolderPlace boardFolderPlace(ProductsBoardOrder order, bool wide, qsizetype foldersShown, qsizetype productsShown);

// ---- texts --------------------------------------------------------------------------
// "{n} items", and with the value " · Stock value " and the value text (or "—").
QString productsHeaderSubtitle(bool showValue, qint64 count, const Strings& s, const std::optional<QString>& valueText);

// The chips of the filter's set facets, in the filter page's order: stock, folder (its
// name, "Folders" when it is not among the folders), showcase, goods, supplier, insight,
// no rate, sort.
QStringList productFilterChipLabels(const ProductFilter& f, const QList<db::ProductFolder>& folders, const Strings& s);
// The board's title: "{n} selected" while selecting; an open folder's name ("Folders"
// when it is not among the folders); else the stock tab's word, "Products" without one.
QString productsBoardTitle(bool selecting, qsizetype selected, const std::optional<QString>& routeFolderId,
                           const QList<db::ProductFolder>& folders, const Strings& s);

struct ProductCostFacts {
  std::optional<qint64> avgCostPaisa;
  std::optional<qint64> lastCostPaisa;
};
struct ProductRateAmounts {
  std::optional<qint64> buyPaisa;
  std::optional<qint64> salePaisa;
  bool empty() const { return !buyPaisa && !salePaisa; }
};
// The buying amount (last cost, else average cost, else the product's own buying
// rate) when shown, and the selling rate when shown.
ProductRateAmounts productRateAmounts(const db::Product& p, const std::optional<ProductCostFacts>& facts, bool showBuy,
                                      bool showSale);
// "Rs 450 / Rs 600", or one of the two.
QString productRateText(const ProductRateAmounts& a, const QString& currency);
// The currency of the business `businessId` among `businesses`, "PKR" when it names none
// (or is not among them).
QString businessCurrencyIn(const QList<db::Business>& businesses, const std::optional<QString>& businessId);

// The product's category, unless it only repeats the folder the board is opened on.
std::optional<QString> productCategoryLine(const db::Product& p, const std::optional<QString>& routeFolderId);
// The first extra field (label, value) whose value or label holds the search text, when
// neither the name nor the code already shows the hit.
std::optional<std::pair<QString, QString>> matchedExtraField(const db::Product& p, const QString& query);

// The bottom room that keeps the last rows clear of the floating buttons.
int boardFabPadFor(double listScale, double textScale);

}  // namespace qirvane
