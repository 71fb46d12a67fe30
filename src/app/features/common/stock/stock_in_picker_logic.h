#pragma once
// The item picker's rules without widgets: the picked lines and their values, the
// result handed back, the folder walk and what each place of it lists, the count texts,
// and the product item code with its search.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/stock/product_filter.h"
#include "core/stock/reorder_row.h"
#include "db/tables/product_folders.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"
#include "features/common/stock/product_board_logic.h"
#include "features/common/stock/stock_in_bill.h"

namespace qirvane {

namespace sqlite {
class Connection;
}

struct ItemPickConfig {
  QString businessId;
  bool multi = true;
  bool editQty = true;
  bool selling = false;
  bool inStockOnly = false;
  std::optional<QStringList> allowedIds;  // none: every product
  bool outNote = false;
};

// The product's number with its prefix and suffix ("SH-12"); empty without a number.
QString productItemCode(const db::Product& product);
// Lower case with only a to z and 0 to 9 kept: "SH-12" and "sh 12" both give "sh12".
QString codeKey(const QString& text);
// The live products whose item code holds the typed code: the number of the text picks
// at most 60 products, whose code key must contain the text's. Nothing without a number.
QStringList itemCodeIdsOn(sqlite::Connection& c, const QString& businessId, const QString& query);

// The cost figures of the rate lines: each listed product's last and average cost, rolled
// up over its pools (at most the first 500 distinct ids).
QHash<QString, ProductCostFacts> pickCostFactsOn(sqlite::Connection& c, const QString& businessId, const QStringList& productIds);
// The key of that read: the distinct ids, sorted and joined by commas.
QString pickCostKey(const QList<db::Product>& rows);

// A quantity field's text as a number: 0 when it is not one.
double pickQtyFromText(const QString& text);

struct PickLine {
  db::Product product;
  std::optional<db::ProductVariant> variant;
  double qty = 1;
  QString qtyText = QStringLiteral("1");
  QString key() const;
  // The sale price: the variant's own when it has one, else the product's.
  qint64 unitPaisa() const;
  // qty x unit, rounded half away from zero.
  qint64 valuePaisa() const;
};
QString pickLineKey(const QString& productId, const std::optional<QString>& variantId);

// What one place of the picker lists: the board query's folder restriction, whether
// only products without a folder show, and the folders drawn above them.
struct PickerScope {
  QStringList folderIds;
  bool unfiledOnly = false;
  QList<db::ProductFolder> foldersShown;
};

class ItemPickerLogic {
 public:
  explicit ItemPickerLogic(ItemPickConfig config);
  const ItemPickConfig& config() const { return config_; }

  // ---- lines ----
  const QList<PickLine>& lines() const { return lines_; }
  // The index of the line of that product and variant, or -1.
  int lineFor(const QString& productId, const std::optional<QString>& variantId) const;
  // A new line of 1, or one more on the existing line.
  void add(const db::Product& product, const std::optional<db::ProductVariant>& variant);
  void setQtyText(const QString& key, const QString& text);
  void remove(const QString& key);
  // The lines of one product, any variant, in line order.
  QList<PickLine> linesOf(const QString& productId) const;
  double pickedQty(const QString& productId) const;
  qint64 totalPaisa() const;
  // Every line above 0, in the order first picked.
  QList<PickedItem> result() const;

  // ---- where the picker stands ----
  const QStringList& folderPath() const { return folderPath_; }
  std::optional<QString> openFolderId() const;
  void openFolder(const QString& folderId);  // also empties the search
  void leaveFolder();
  void toLevel(int depth);  // keeps the first `depth` folders
  const QString& query() const { return query_; }
  // The trimmed text; false when nothing changed.
  bool setQuery(const QString& text);
  const ProductFilter& seed() const { return seed_; }
  const ProductFilter& filter() const { return filter_; }
  void setFilter(const ProductFilter& f) { filter_ = f; }
  // The filter in force: the search box's text in place of the filter's.
  ProductFilter filterInForce() const;
  bool searching() const { return !query_.isEmpty(); }
  // Searching, a stock status away from the start, or any other facet set.
  bool narrowing() const;
  PickerScope scope(const QList<db::ProductFolder>& folders) const;
  // The board's id restriction, cut down to the caller's allowed products.
  std::optional<QStringList> narrowIds(const std::optional<QStringList>& idsIn) const;
  // The bar's title: "Add items" at the top, else the open folder's name.
  QString title(const QList<db::ProductFolder>& folders) const;
  QString emptyTitle() const;
  // The quick-add chips show at the top level while nothing narrows the list.
  bool quickAddShown() const { return folderPath_.isEmpty() && !narrowing(); }
  // Their products: the buy list's first 8, of the allowed ones when the caller limits them.
  QList<db::Product> quickAddProducts(const QList<ReorderRow>& rows) const;

 private:
  ItemPickConfig config_;
  QList<PickLine> lines_;
  QStringList folderPath_;
  QString query_;
  ProductFilter seed_;
  ProductFilter filter_;
};

// "1 item", "{n} items".
QString pickCountText(int lines);

}  // namespace qirvane
