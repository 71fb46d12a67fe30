/*
 * Works out what the product board shows from the data passed in, keeping no state: which folders
 * and products are in scope, the header and chip texts, a product's rates and where the folders
 * are placed. productBoardScope() is the centre of it and joins the folder helpers with
 * productBoardNarrowed(), which chooses between browsing one level and searching a whole subtree.
 * Words come from the Strings argument, so a caller must ask again after a language change.
 */
#include "features/common/stock/product_board_logic.h"
#include "core/l10n/count_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "core/format/money_format.h"
#include "core/stock/folder_tree.h"

namespace qirvane {

// The folder helpers go through the folder tree, so the board, the pickers and the
// counts agree on where a folder with a broken chain sits.
QList<db::ProductFolder> topLevelFolders(const QList<db::ProductFolder>& folders) {
  const FolderParentIndex index = folderParentIndex(folders);
  QList<db::ProductFolder> out;
  for (const auto& f : folders)
    if (!folderRenderParent(f.id(), index)) out << f;
  return out;
}

QList<db::ProductFolder> subFoldersOf(const QList<db::ProductFolder>& folders, const QString& folderId) {
  const FolderParentIndex index = folderParentIndex(folders);
  QList<db::ProductFolder> out;
  // A folder without a render parent equals no id, so top-level folders never appear here.
  for (const auto& f : folders)
    if (folderRenderParent(f.id(), index) == folderId) out << f;
  return out;
}

QStringList folderScopeIds(const QList<db::ProductFolder>& folders, const std::optional<QString>& folderId) {
  if (!folderId) return {};
  const FolderParentIndex index = folderParentIndex(folders);
  // An id that is not among the folders gives the same empty list as no folder at all.
  if (!index.contains(*folderId)) return {};
  return folderSubtreeIds(*folderId, index);
}

QList<db::ProductFolder> foldersMatching(const QList<db::ProductFolder>& folders, const QString& text) {
  const QString q = text.trimmed().toLower();
  // Every name contains the empty text, so without this a blank query would match all folders.
  if (q.isEmpty()) return {};
  QList<db::ProductFolder> out;
  for (const auto& f : folders)
    if (f.name().toLower().contains(q)) out << f;
  return out;
}

QHash<QString, qint64> rolledUpFolderCounts(const QList<db::ProductFolder>& folders, const QHash<QString, qint64>& direct) {
  QHash<QString, qint64> out = rollUpFolderCounts(direct, folderParentIndex(folders));
  // Folders the roll-up left out are given 0, so the result has an entry for each folder passed
  // in.
  for (const auto& f : folders)
    if (!out.contains(f.id())) out.insert(f.id(), 0);
  return out;
}

// A query of spaces alone does not count as narrowing.
bool productBoardNarrowed(const ProductFilter& f) { return f.active() || !f.query.trimmed().isEmpty(); }

// At the root, browsing shows top-level folders and unfiled products, and narrowing searches all
// folder names. Inside a folder, browsing lists its own products and direct subfolders, while
// narrowing reaches the whole subtree. For A holding B holding C, opening A lists products of A
// and shows B; a search there lists products of A, B and C and can show B or C.
ProductBoardScope productBoardScope(const QList<db::ProductFolder>& folders, const std::optional<QString>& routeFolderId,
                                    const ProductFilter& f) {
  ProductBoardScope s;
  const bool narrowed = productBoardNarrowed(f);
  if (!routeFolderId) {
    if (!narrowed) {
      s.unfiledOnly = !folders.isEmpty();
      s.foldersShown = topLevelFolders(folders);
    } else {
      // Empty when the filter names no folder, so the list is then not limited to particular
      // folders.
      s.listFolderIds = folderScopeIds(folders, f.folderId);
      s.scopeFolderIds = s.listFolderIds;
      s.foldersShown = foldersMatching(folders, f.query);
    }
    return s;
  }
  const QStringList subtree = folderScopeIds(folders, routeFolderId);
  s.scopeFolderIds = subtree;
  if (!narrowed) {
    // The list covers the open folder alone, while scopeFolderIds still spans everything beneath
    // it.
    s.listFolderIds = {*routeFolderId};
    s.foldersShown = subFoldersOf(folders, *routeFolderId);
  } else {
    s.listFolderIds = subtree;
    QList<db::ProductFolder> inside;
    // The open folder is left out, so a query matching its own name does not offer it inside
    // itself.
    for (const auto& fo : folders)
      if (fo.id() != *routeFolderId && subtree.contains(fo.id())) inside << fo;
    s.foldersShown = foldersMatching(inside, f.query);
  }
  return s;
}

QString productsHeaderSubtitle(bool showValue, qint64 count, const Strings& s, const std::optional<QString>& valueText) {
  const QString items = countKeyed(s, count, "itemsCount", "{n} item", "{n} items");
  if (!showValue) return items;
  // An unknown value is shown as a dash, as in "3 items · Stock value —".
  return items + QStringLiteral(" · ") + keyedText(s, "stockValue", "Stock value") + QLatin1Char(' ') +
         valueText.value_or(QStringLiteral("—"));
}

QStringList productFilterChipLabels(const ProductFilter& f, const QList<db::ProductFolder>& folders, const Strings& s) {
  QStringList out;
  if (f.stockStatus != u"any") out << productStockLabel(s, f.stockStatus);
  if (f.folderId) {
    // This general word stays on the chip when the filter's folder is not in the list.
    QString name = keyedText(s, "folders", "Folders");
    for (const auto& fo : folders)
      if (fo.id() == *f.folderId) name = fo.name();
    out << name;
  }
  if (f.showcase != u"any") out << productShowcaseLabel(s, f.showcase);
  if (f.goods != u"any") out << productGoodsLabel(s, f.goods);
  if (f.supplierId) out << f.supplierName.value_or(keyedText(s, "siSupplier", "Supplier"));
  if (f.insight != u"any") out << productInsightLabel(s, f.insight);
  if (f.noRate) out << productRateLabel(s);
  if (f.sort != u"name") out << productSortLabel(s, f.sort);
  return out;
}

QString productsBoardTitle(bool selecting, qsizetype selected, const std::optional<QString>& routeFolderId,
                           const QList<db::ProductFolder>& folders, const Strings& s) {
  // Selecting comes first, so the count replaces the folder's name even inside a folder.
  if (selecting) return QString::number(selected) + QLatin1Char(' ') + keyedText(s, "selectedCount", "selected");
  if (routeFolderId) {
    for (const auto& fo : folders)
      if (fo.id() == *routeFolderId) return fo.name();
    return keyedText(s, "folders", "Folders");
  }
  const QString stock = keyedText(s, "stockTab", "");
  return stock.isEmpty() ? QStringLiteral("Products") : stock;
}

ProductRateAmounts productRateAmounts(const db::Product& p, const std::optional<ProductCostFacts>& facts, bool showBuy,
                                      bool showSale) {
  ProductRateAmounts a;
  if (showBuy) {
    // The last cost is preferred, then the average, then the rate stored on the product: a last
    // cost of 12000 paisa beats an average of 11500.
    if (facts && facts->lastCostPaisa) a.buyPaisa = facts->lastCostPaisa;
    else if (facts && facts->avgCostPaisa) a.buyPaisa = facts->avgCostPaisa;
    else a.buyPaisa = p.buyRatePaisa();
  }
  if (showSale) a.salePaisa = p.pricePaisa();
  return a;
}

QString productRateText(const ProductRateAmounts& a, const QString& currency) {
  QStringList parts;
  if (a.buyPaisa) parts << formatPaisa(*a.buyPaisa, currency);
  if (a.salePaisa) parts << formatPaisa(*a.salePaisa, currency);
  // A missing amount leaves no stray slash, as only the parts present are joined.
  return parts.join(QStringLiteral(" / "));
}

std::optional<QString> productCategoryLine(const db::Product& p, const std::optional<QString>& routeFolderId) {
  if (!p.category() || p.category()->isEmpty()) return std::nullopt;
  // The category is hidden only for products directly in the open folder; one found in a subfolder
  // keeps its line.
  if (routeFolderId && p.folderId() == routeFolderId) return std::nullopt;
  return p.category();
}

std::optional<std::pair<QString, QString>> matchedExtraField(const db::Product& p, const QString& query) {
  const QString q = query.trimmed().toLower();
  // No extra field is reported when the name or barcode already contains the query, since the
  // match is then explained.
  if (q.isEmpty() || p.name().toLower().contains(q) || p.barcode().value_or(QString()).toLower().contains(q)) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(p.extraJson().toUtf8());
  if (!doc.isArray()) return std::nullopt;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    // Going through QVariant turns a JSON number into text, so a value of 42 can be found by "42";
    // QJsonValue::toString() would give an empty string for it.
    const QString label = o.value(QStringLiteral("label")).toVariant().toString();
    const QString value = o.value(QStringLiteral("value")).toVariant().toString();
    // A field without a value is passed over even when its label matches. The first field that
    // fits wins.
    if (value.isEmpty()) continue;
    if (value.toLower().contains(q) || label.toLower().contains(q)) return std::make_pair(label, value);
  }
  return std::nullopt;
}

// Mixed order merges only on a narrow board with folders to show; a wide one falls through to
// above. Products first also ends up above when there are no products.
BoardFolderPlace boardFolderPlace(ProductsBoardOrder order, bool wide, qsizetype foldersShown, qsizetype productsShown) {
  if (order == ProductsBoardOrder::mixed && !wide && foldersShown > 0) return BoardFolderPlace::merged;
  if (order == ProductsBoardOrder::productsFirst && productsShown > 0) return BoardFolderPlace::below;
  return BoardFolderPlace::above;
}

int boardFabPadFor(double listScale, double textScale) {
  // Only the text scale is clamped. A list scale of 1.2 with a text scale of 2.0 gives 96 * 1.7 =
  // 163.2, rounded to 163.
  return int(std::lround(96 * std::max(listScale, std::clamp(textScale, 1.0, 1.7))));
}

// Falls back to PKR for no id, an id not in the list, or a business with an empty currency.
QString businessCurrencyIn(const QList<db::Business>& businesses, const std::optional<QString>& businessId) {
  if (businessId)
    for (const auto& b : businesses)
      if (b.id() == *businessId && !b.currency().isEmpty()) return b.currency();
  return QStringLiteral("PKR");
}

}  // namespace qirvane
