#pragma once
// The sheet a scanning door opens for a code that names nothing in the shop: it shows
// the code and, for a user who may add products, offers to make one carrying the code
// as its barcode. It gives back the new product, or none.
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/providers/provider_container.h"
#include "db/tables/products.h"

class QWidget;

namespace qirvane {

// How the sheet makes a product: opens the product form with the barcode filled in and
// gives back the saved product's id, none when the form was left without saving.
struct ScanProductCreator {
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString businessId, QString code)> create;
};
extern const Provider<ScanProductCreator> scanProductCreatorProvider;

// The created product, or none (cancelled, dismissed, or the form left unsaved).
QCoro::Task<std::optional<db::Product>> showScanNotFound(QWidget* context, QString businessId, QString code);

}  // namespace qirvane
