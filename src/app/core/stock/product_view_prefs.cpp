/*
 * Names the stored preferences of the products view per business and turns their text into usable
 * settings. Nothing here reads or writes storage: a caller gets a key, fetches the text itself and
 * hands it to a parser. Each parser accepts absent or unknown text and gives a default, so callers
 * need no error path.
 */
#include "core/stock/product_view_prefs.h"

namespace qirvane {

// The id is appended as it stands, which keeps the settings of different businesses apart.
// Changing a prefix would leave values saved under the old key unread.
QString productsViewKey(const QString& b) { return QStringLiteral("products.view.v1:") + b; }
QString productsColsKey(const QString& b) { return QStringLiteral("products.cols.v1:") + b; }
QString productsListSizeKey(const QString& b) { return QStringLiteral("products.listsize.v1:") + b; }
QString productsOrderKey(const QString& b) { return QStringLiteral("products.order.v1:") + b; }
QString productsShowBuyKey(const QString& b) { return QStringLiteral("products.show.buy.v1:") + b; }
QString productsShowSaleKey(const QString& b) { return QStringLiteral("products.show.sale.v1:") + b; }
QString productsShowStockKey(const QString& b) { return QStringLiteral("products.show.stock.v1:") + b; }
QString productsShowBarcodeKey(const QString& b) { return QStringLiteral("products.show.barcode.v1:") + b; }
QString productsShowWorthKey(const QString& b) { return QStringLiteral("products.show.worth.v1:") + b; }
QString productsShowFolderStockKey(const QString& b) { return QStringLiteral("products.show.folderstock.v1:") + b; }
QString productsShowFolderCountKey(const QString& b) { return QStringLiteral("products.show.foldercount.v1:") + b; }

// These words must match the ones productsOrderFromPref accepts, or a saved order would come back
// as folders first.
QString productsOrderText(ProductsBoardOrder order) {
  switch (order) {
    case ProductsBoardOrder::productsFirst: return QStringLiteral("products");
    case ProductsBoardOrder::mixed: return QStringLiteral("mixed");
    case ProductsBoardOrder::foldersFirst: break;
  }
  return QStringLiteral("folders");
}

bool productsGridFromPref(const std::optional<QString>& text) { return !(text && *text == u"list"); }
// Only an exact "0" turns this off, so absent text means on; productsShowOffDefault is the
// reverse, needing an exact "1".
bool productsShowOn(const std::optional<QString>& text) { return !(text && *text == u"0"); }
bool productsShowOffDefault(const std::optional<QString>& text) { return text && *text == u"1"; }

ProductsBoardOrder productsOrderFromPref(const std::optional<QString>& text) {
  const QString t = text.value_or(QString()).trimmed();
  if (t == u"products") return ProductsBoardOrder::productsFirst;
  if (t == u"mixed") return ProductsBoardOrder::mixed;
  return ProductsBoardOrder::foldersFirst;
}

QString productsListSizeFromPref(const std::optional<QString>& text) {
  const QString t = text.value_or(QString()).trimmed();
  return t == u"m" || t == u"l" ? t : QStringLiteral("s");
}

// Goes through the size parser, so unknown text scales as "s", by 1.0.
double productsListSizeScale(const std::optional<QString>& text) {
  const QString t = productsListSizeFromPref(text);
  return t == u"m" ? 1.16 : t == u"l" ? 1.34 : 1.0;
}

int tilePhoneColsFromPref(const std::optional<QString>& text) {
  bool ok = false;
  const int n = text.value_or(QString()).trimmed().toInt(&ok);
  return ok ? clampTilePhoneCols(n) : 3;
}

// Not a nearest-value clamp: 5 gives 3, not 4.
int clampTilePhoneCols(int cols) { return cols == 3 || cols == 4 ? cols : 3; }

int tileGridCols(bool wide, int phoneCols) { return wide ? 6 : clampTilePhoneCols(phoneCols); }

}  // namespace qirvane
