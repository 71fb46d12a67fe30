#pragma once
// Products from an import grid: the preview (pure, writes nothing) with its row
// errors. The import itself is CsvImporter::runProducts.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "core/import/import_reading.h"

namespace qirvane::importing {

// The largest buying rate a product row may carry, in paisa.
inline constexpr qint64 kMaxImportBuyRatePaisa = 2147483647;

struct ParsedProduct {
  QString name;
  std::optional<qint64> pricePaisa;
  std::optional<qint64> buyRatePaisa;
  std::optional<QString> unit;
  std::optional<QString> folder;
  std::optional<QString> barcode;
  std::optional<qint64> productNo;
  std::optional<double> openingStock;
  std::optional<double> lowStockAlert;
  std::optional<QString> packUnit;
  std::optional<double> packSize;
  std::optional<QString> description;
  bool showcase = false;
  QList<std::pair<QString, QString>> extras;  // trimmed header -> trimmed cell, column order
  int rowNumber = 0;
  friend bool operator==(const ParsedProduct&, const ParsedProduct&) = default;
};

struct ProductPreview {
  QList<ParsedProduct> products;
  QStringList errors;
};

// Cell readers of the product columns (the cell is trimmed first).
std::optional<qint64> importMoneyCell(const QString& cell);
std::optional<double> importQuantityCell(const QString& cell);
std::optional<qint64> importWholeCell(const QString& cell);
bool importYesCell(const QString& cell);

ProductPreview productsFromRows(const RowGrid& rows);

// The extra columns as the product's extra details: "[]" or a JSON array of
// {"label", "value"} objects in column order.
QString productExtrasJson(const QList<std::pair<QString, QString>>& extras);

}  // namespace qirvane::importing
