/*
 * Turns the stored view preferences of one business into typed cells and gathers them in a single
 * ProductsViewPrefs. prefFamily builds each provider from a key function, a default and a
 * converter, and the provider's cell then follows the user preferences store through watchCell.
 * watchProductsViewPrefs listens to all eleven providers; each listener writes its own field of
 * one shared struct and then reports the whole struct. The struct and the quiet flag are held by
 * shared pointers because the listeners go on using them after the function has returned.
 */
#include "features/products/product_view_providers.h"

#include <QObject>

#include <memory>

#include "core/prefs/user_prefs.h"
#include "core/providers/watch_cell.h"

namespace qirvane {

namespace {

// One preference of a business: a constant default for an empty id, else the stored
// text under the key, converted on every emission of the store (the first included).
template <typename T>
Family<AsyncCell<T>, QString> prefFamily(const char* name, QString (*keyOf)(const QString&), T fallback,
                                         T (*convert)(const std::optional<QString>&)) {
  return Family<AsyncCell<T>, QString>(QString::fromLatin1(name), [keyOf, fallback, convert](Ref& ref, const QString& businessId) {
    if (businessId.isEmpty()) {
      auto cell = std::make_shared<AsyncCell<T>>();
      cell->setData(fallback);
      return cell;
    }
    // The fallback plays no part on this path: convert takes an optional, so the answer for a
    // missing text is the converter's own.
    return watchCell(ref, ref.watch(userPrefsProvider).watch(keyOf(businessId)), convert);
  });
}

}  // namespace

// These objects are built during static initialisation, but userPrefsProvider is read only when a
// cell is made, so its place in the initialisation order does not matter here. The defaults repeat
// those of ProductsViewPrefs and have to change together with them.
const Family<AsyncCell<bool>, QString> productsGridProvider =
    prefFamily<bool>("productsGridProvider", productsViewKey, true, productsGridFromPref);
const Family<AsyncCell<int>, QString> productsPhoneColsProvider =
    prefFamily<int>("productsPhoneColsProvider", productsColsKey, 3, tilePhoneColsFromPref);
const Family<AsyncCell<QString>, QString> productsListSizeProvider =
    prefFamily<QString>("productsListSizeProvider", productsListSizeKey, QStringLiteral("s"), productsListSizeFromPref);
const Family<AsyncCell<ProductsBoardOrder>, QString> productsBoardOrderProvider = prefFamily<ProductsBoardOrder>(
    "productsBoardOrderProvider", productsOrderKey, ProductsBoardOrder::foldersFirst, productsOrderFromPref);
const Family<AsyncCell<bool>, QString> productsShowBuyProvider =
    prefFamily<bool>("productsShowBuyProvider", productsShowBuyKey, true, productsShowOn);
const Family<AsyncCell<bool>, QString> productsShowSaleProvider =
    prefFamily<bool>("productsShowSaleProvider", productsShowSaleKey, true, productsShowOn);
const Family<AsyncCell<bool>, QString> productsShowStockProvider =
    prefFamily<bool>("productsShowStockProvider", productsShowStockKey, true, productsShowOn);
const Family<AsyncCell<bool>, QString> productsShowBarcodeProvider =
    prefFamily<bool>("productsShowBarcodeProvider", productsShowBarcodeKey, false, productsShowOffDefault);
const Family<AsyncCell<bool>, QString> productsShowWorthProvider =
    prefFamily<bool>("productsShowWorthProvider", productsShowWorthKey, true, productsShowOn);
const Family<AsyncCell<bool>, QString> productsShowFolderStockProvider =
    prefFamily<bool>("productsShowFolderStockProvider", productsShowFolderStockKey, true, productsShowOn);
const Family<AsyncCell<bool>, QString> productsShowFolderCountProvider =
    prefFamily<bool>("productsShowFolderCountProvider", productsShowFolderCountKey, true, productsShowOn);

void watchProductsViewPrefs(ProviderContainer& container, const QString& businessId, QObject* context,
                            std::function<void(const ProductsViewPrefs&)> onChange) {
  auto now = std::make_shared<ProductsViewPrefs>();
  auto quiet = std::make_shared<bool>(true);  // no calls while the listeners are set up
  const auto tell = [now, quiet, onChange] {
    if (!*quiet && onChange) onChange(*now);
  };
  // Borrowing by reference is enough here because this lambda runs only before the function
  // returns. The listener inside it lives on, so it copies what it needs.
  const auto follow = [&]<typename T>(const Family<AsyncCell<T>, QString>& family, T ProductsViewPrefs::*field) {
    container.listen(family(businessId), context, [now, field, tell](AsyncCell<T>& cell) {
      // A cell without a value leaves its field at the default, or at the last value received.
      if (!cell.value().hasValue()) return;
      (*now).*field = cell.value().valueOr((*now).*field);
      tell();
    }, true);
  };
  follow(productsGridProvider, &ProductsViewPrefs::grid);
  follow(productsPhoneColsProvider, &ProductsViewPrefs::phoneCols);
  follow(productsListSizeProvider, &ProductsViewPrefs::listSize);
  follow(productsBoardOrderProvider, &ProductsViewPrefs::order);
  follow(productsShowBuyProvider, &ProductsViewPrefs::showBuy);
  follow(productsShowSaleProvider, &ProductsViewPrefs::showSale);
  follow(productsShowStockProvider, &ProductsViewPrefs::showStock);
  follow(productsShowBarcodeProvider, &ProductsViewPrefs::showBarcode);
  follow(productsShowWorthProvider, &ProductsViewPrefs::showWorth);
  follow(productsShowFolderStockProvider, &ProductsViewPrefs::showFolderStock);
  follow(productsShowFolderCountProvider, &ProductsViewPrefs::showFolderCount);
  *quiet = false;
  // Values that arrived during the setup are already in the struct, so the caller gets one first
  // call instead of one per provider.
  tell();
}

}  // namespace qirvane
