#pragma once
// How each user wants the products board drawn, per business: grid or list, list row
// size, phone grid columns, which facts entries show and where folders stand. Every
// choice is one preference text; these are the keys and the never-failing readers of
// the stored texts.
#include <QString>

#include <optional>

namespace qirvane {

enum class ProductsBoardOrder { foldersFirst, productsFirst, mixed };

QString productsViewKey(const QString& businessId);
QString productsColsKey(const QString& businessId);
QString productsListSizeKey(const QString& businessId);
QString productsOrderKey(const QString& businessId);
QString productsShowBuyKey(const QString& businessId);
QString productsShowSaleKey(const QString& businessId);
QString productsShowStockKey(const QString& businessId);
QString productsShowBarcodeKey(const QString& businessId);
QString productsShowWorthKey(const QString& businessId);
QString productsShowFolderStockKey(const QString& businessId);
QString productsShowFolderCountKey(const QString& businessId);

// The stored text of an order ("folders", "products", "mixed").
QString productsOrderText(ProductsBoardOrder order);

// Grid unless the text is exactly "list".
bool productsGridFromPref(const std::optional<QString>& text);
// True unless the text is exactly "0".
bool productsShowOn(const std::optional<QString>& text);
// True only when the text is exactly "1".
bool productsShowOffDefault(const std::optional<QString>& text);
ProductsBoardOrder productsOrderFromPref(const std::optional<QString>& text);
// "s", "m" or "l" (trimmed); anything else gives "s".
QString productsListSizeFromPref(const std::optional<QString>& text);
// 1.0 for "s", 1.16 for "m", 1.34 for "l".
double productsListSizeScale(const std::optional<QString>& text);
int tilePhoneColsFromPref(const std::optional<QString>& text);
int clampTilePhoneCols(int cols);
// 6 on a wide window, else the phone columns (3 or 4).
int tileGridCols(bool wide, int phoneCols);

}  // namespace qirvane
