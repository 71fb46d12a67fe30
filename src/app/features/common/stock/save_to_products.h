#pragma once
// After a new khata is made: the offer to keep its first typed item (a line with no
// product) as a product, and, when the user agrees, taking the sale off the new
// product's stock.
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/khata/item_lines.h"
#include "core/repos/entry_repo.h"
#include "db/tables/sale_items.h"

class QWidget;

namespace qirvane {

class AppDb;
class ProviderContainer;

struct SaveLineOffer {
  QString businessId;
  QString khataId;
  QString name;
  qint64 unitPricePaisa = 0;
  double qty = 1;
  std::optional<qint64> unitCostPaisa;  // only for a user who may see buying rates
};

// The first counting line without a product, or none.
std::optional<SaveLineOffer> saveToProductsOffer(const QList<khata::ItemLine>& lines, const QString& businessId,
                                                 const QString& khataId, bool canViewBuyRate);

// The entry's sale items as lines again, the first unlinked item named like the saved
// line now on the new product; none when no item matches.
std::optional<QList<ProductSaleLine>> linesWithNewProduct(const QList<db::SaleItem>& items, const QString& lineName,
                                                          const QString& productId);
// The same for the sale entry's stored items, each line sold from pieces of stock naming
// its pieces again, so that writing the lines anew sells the same pieces at their cost.
std::optional<QList<ProductSaleLine>> saleLinesWithNewProduct(AppDb& db, const QString& entryId, const QString& lineName,
                                                              const QString& productId);

// Shows "<name> — Save to products?" with "Save" over the router's page stack.
void armSaveToProductsOffer(ProviderContainer& container, const SaveLineOffer& offer);
QCoro::Task<> saveLineToProducts(QWidget* context, ProviderContainer& container, SaveLineOffer offer);

}  // namespace qirvane
