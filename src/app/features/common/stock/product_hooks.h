#pragma once
// Calls the products screens make into pieces that other areas own: the folder picker,
// the label sheet, barcode making and scanning, and the variations of the product form.
// Each is bound when its area registers; an unbound call hides or refuses its control.
#include <QHash>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

#include "core/providers/provider_container.h"
#include "db/tables/product_folders.h"
#include "db/tables/products.h"

class QWidget;

namespace qirvane {

class AppDb;

// A picked folder: the folder id, or none for "no folder".
using PickedFolder = std::optional<QString>;

struct ProductHooks {
  // The folder picker over the given folders; no value when dismissed.
  std::function<QCoro::Task<std::optional<PickedFolder>>(QWidget* context, QList<db::ProductFolder> folders,
                                                         QHash<QString, qint64> counts, PickedFolder selected, QString title)>
      pickFolder;
  // The label sheet for these products, one label each; completes when it closes.
  std::function<QCoro::Task<>(QWidget* context, QList<db::Product> products)> printLabels;
  // The stock-out sheet for one product; true when stock went out.
  std::function<QCoro::Task<bool>(QWidget* context, db::Product product)> stockOut;
  // A new EAN-13 that the given test finds free; none when it gives up.
  std::function<std::optional<QString>(std::function<bool(const QString& code)> isFree)> generateUniqueEan13;
  // A code read by the scanner; no value when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> scanBarcode;
  // The product form's variations section for a product being made or edited (its id
  // when editing); nothing when unbound.
  std::function<QWidget*(QWidget* parent, const QString& businessId, const std::optional<QString>& productId)> variationsSection;
  // Writes a new product's staged variations onto it inside the product's own save
  // (the section the call above made); throws to undo the whole save.
  std::function<void(QWidget* section, const QString& actor, const QString& productId)> commitVariations;
  // Whether that section holds staged variations not yet written.
  std::function<bool(QWidget* section)> hasStagedVariations;
  // Whether suppliers are in use and the user may see them.
  std::function<bool()> suppliersShown;
  // The supplier chooser: (name, party id), both empty for the open market; no value
  // when dismissed.
  std::function<QCoro::Task<std::optional<std::pair<QString, QString>>>(QWidget* context)> pickSupplier;
  // The editor of a stored purchase bill, opened at this product's line.
  std::function<void(const QString& purchaseId, const QString& productId)> openPurchaseEdit;
};

extern const Provider<ProductHooks> productHooksProvider;

}  // namespace qirvane
