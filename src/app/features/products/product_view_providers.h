#pragma once
// The board's view preferences of one business as typed, watched values: each follows
// its stored text in the user's preferences (another device's change arrives the same
// way). Readers draw with the default until a value has come; an empty business id
// gives the defaults without reading the store.
#include <QString>

#include <functional>

#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "core/stock/product_view_prefs.h"

class QObject;

namespace qirvane {

extern const Family<AsyncCell<bool>, QString> productsGridProvider;
extern const Family<AsyncCell<int>, QString> productsPhoneColsProvider;
extern const Family<AsyncCell<QString>, QString> productsListSizeProvider;
extern const Family<AsyncCell<ProductsBoardOrder>, QString> productsBoardOrderProvider;
extern const Family<AsyncCell<bool>, QString> productsShowBuyProvider;
extern const Family<AsyncCell<bool>, QString> productsShowSaleProvider;
extern const Family<AsyncCell<bool>, QString> productsShowStockProvider;
extern const Family<AsyncCell<bool>, QString> productsShowBarcodeProvider;
extern const Family<AsyncCell<bool>, QString> productsShowWorthProvider;
extern const Family<AsyncCell<bool>, QString> productsShowFolderStockProvider;
extern const Family<AsyncCell<bool>, QString> productsShowFolderCountProvider;

// The eleven together, each at its default until its value has come.
struct ProductsViewPrefs {
  bool grid = true;
  int phoneCols = 3;
  QString listSize = QStringLiteral("s");
  ProductsBoardOrder order = ProductsBoardOrder::foldersFirst;
  bool showBuy = true;
  bool showSale = true;
  bool showStock = true;
  bool showBarcode = false;
  bool showWorth = true;
  bool showFolderStock = true;
  bool showFolderCount = true;
  friend bool operator==(const ProductsViewPrefs&, const ProductsViewPrefs&) = default;
};

// Watches the eleven providers of a business while `context` lives: `onChange` gets the
// values at once and again after every change of any of them.
void watchProductsViewPrefs(ProviderContainer& container, const QString& businessId, QObject* context,
                            std::function<void(const ProductsViewPrefs&)> onChange);

}  // namespace qirvane
