/*
 * Connects the hooks of the product features to the sheets, scanner and code generator that do the
 * work. bindFeatureHooks() fills just the entries that are still empty, so a hook set earlier is
 * kept and a second call changes nothing.
 */
#include "features/shell/feature_hooks.h"

#include <QPointer>
#include <QStringList>

#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/stock_ops.h"
#include "core/stock/label_codes.h"
#include "features/products/label_screen.h"
#include "features/products/product_folder_menu.h"
#include "features/products/product_hooks.h"
#include "features/products/scan_page.h"
#include "features/stock/stock_out_sheet.h"

namespace qirvane {

namespace {
// The coroutines own their arguments, so they outlive nothing they were handed.
QCoro::Task<bool> stockOutVia(QPointer<ProviderContainer> c, QWidget* context, db::Product product) {
  // The container may have gone since the hook was bound; then no sheet opens and the answer is
  // false.
  if (!c) co_return false;
  auto sheet = showProductStockOut(context, *c, std::move(product));
  co_return co_await sheet;
}

QCoro::Task<> labelsForIds(QPointer<ProviderContainer> c, QWidget* context, QStringList ids) {
  if (!c) co_return;
  QList<db::Product> products;
  AppDb& db = c->read(dbProvider);
  for (const QString& id : ids)
    if (auto p = getProduct(db, id); p && !p->deletedAt()) products << *p;
  // Unknown and deleted ids were dropped above: three ids with one deleted leave two products.
  // When none are left, no sheet opens.
  if (products.isEmpty()) co_return;
  auto sheet = showLabelSheetForProducts(context, products);
  co_await sheet;
}
}  // namespace

void bindFeatureHooks(ProviderContainer& container) {
  // The hooks hold this weak pointer, not the reference, so they can tell when the container has
  // been destroyed.
  QPointer<ProviderContainer> c(&container);
  ProductHooks& product = container.read(productHooksProvider);
  if (!product.printLabels)
    product.printLabels = [](QWidget* context, QList<db::Product> products) {
      return showLabelSheetForProducts(context, std::move(products));
    };
  if (!product.scanBarcode) product.scanBarcode = [](QWidget* context) { return scanBarcode(context); };
  if (!product.generateUniqueEan13)
    product.generateUniqueEan13 = [](std::function<bool(const QString&)> isFree) {
      // The hook is handed a test for free codes, while the generator is given its opposite, hence
      // the negation.
      return qirvane::generateUniqueEan13([isFree](const QString& code) { return !isFree(code); });
    };
  if (!product.stockOut)
    product.stockOut = [c](QWidget* context, db::Product p) { return stockOutVia(c, context, std::move(p)); };
  ProductFolderLabelHooks& folders = container.read(productFolderLabelHooksProvider);
  if (!folders.labelsForProducts)
    folders.labelsForProducts = [c](QWidget* context, QStringList ids) { return labelsForIds(c, context, std::move(ids)); };
}

}  // namespace qirvane
