#pragma once
// What the product detail shows, worked out from the stored rows: the photo list, the
// extra fields, the stock state, the folder path, the profit line and the details rows.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/repos/folder_repo.h"
#include "db/tables/product_folders.h"
#include "db/tables/products.h"
#include "features/common/stock/stock_labels.h"  // packQtyLabel

namespace qirvane {

// The stored photo keys (images_json), else the one photo_url, else none.
QStringList productPhotoList(const db::Product& p);

struct ProductExtraRow {
  QString label;
  QString value;
  bool photo = false;  // the value is a stored photo's key
  friend bool operator==(const ProductExtraRow&, const ProductExtraRow&) = default;
};
// The extra fields whose label and value are both non-empty, texts first then photos,
// each group in stored order; none when extra_json is not a JSON array.
QList<ProductExtraRow> productExtraRows(const db::Product& p);

enum class ProductStockState { ok, low, out };
// Out at 0 or less; low when not out, a threshold is set and the stock is at most it.
ProductStockState productStockState(double stock, const std::optional<double>& threshold);

// "A › B › C" for the product's folder, else its trimmed category, else none.
std::optional<QString> productFolderPath(const db::Product& p, const QList<db::ProductFolder>& folders);

// The profit value: the margin (price less the average cost) and, on a positive
// average, " · " and the percentage rounded half away from zero.
struct ProductProfit {
  qint64 marginPaisa = 0;
  std::optional<qint64> percent;
};
ProductProfit productProfit(qint64 pricePaisa, qint64 avgCostPaisa);

// The details block's rows (label key, value) under their conditions.
struct ProductDetailRow {
  QString key;
  QString value;
  friend bool operator==(const ProductDetailRow&, const ProductDetailRow&) = default;
};
QList<ProductDetailRow> productDetailRows(const db::Product& p, bool unitsHidden);

}  // namespace qirvane
