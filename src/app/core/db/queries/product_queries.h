#pragma once
// Product reads beside the board: the attention list and its counts, variants and
// their option library and rates, cost facts and the buy list, and folders.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/queries/trash_queries.h"
#include "core/db/watch.h"
#include "core/stock/cost_facts.h"
#include "core/stock/reorder_row.h"
#include "db/tables/product_costs.h"
#include "db/tables/product_folders.h"
#include "db/tables/product_rates.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"
#include "db/tables/variation_types.h"
#include "db/tables/variation_values.h"

namespace qirvane {

class AppDb;
namespace sqlite {
class Connection;
}

// ---- attention list

enum class ProductAlertKind { outOfStock, noCost, noBarcode, noPhoto, pending };

struct ProductAlertCounts {
  qint64 noBarcode = 0;
  qint64 noCost = 0;
  qint64 noPhoto = 0;
  qint64 outOfStock = 0;
  qint64 pending = 0;
  friend bool operator==(const ProductAlertCounts&, const ProductAlertCounts&) = default;
};

class ProductAlertQueries {
 public:
  explicit ProductAlertQueries(AppDb& db) : db_(db) {}
  ProductAlertCounts productAlertCounts(const QString& businessId);
  QList<db::Product> productAlertRows(const QString& businessId, ProductAlertKind kind, const QString& search);
  // The same reads on a given connection, for worker-thread watches.
  static ProductAlertCounts productAlertCountsOn(sqlite::Connection& c, const QString& businessId);
  static QList<db::Product> productAlertRowsOn(sqlite::Connection& c, const QString& businessId, ProductAlertKind kind,
                                               const QString& search);
  std::shared_ptr<Watch<ProductAlertCounts>> watchProductAlertCounts(const QString& businessId);
  std::shared_ptr<Watch<QList<db::Product>>> watchProductAlertRows(const QString& businessId, ProductAlertKind kind, const QString& search);

 private:
  AppDb& db_;
};

// ---- variants, options and rates

class ProductVariantQueries {
 public:
  explicit ProductVariantQueries(AppDb& db) : db_(db) {}
  QList<db::ProductVariant> liveVariants(const QString& productId);
  std::shared_ptr<Watch<QList<db::ProductVariant>>> watchVariants(const QString& productId);
  std::optional<db::ProductVariant> getVariant(const QString& id);
  std::shared_ptr<Watch<QList<db::VariationType>>> watchVariationTypes(const QString& businessId);
  std::optional<db::VariationType> getVariationType(const QString& id);
  std::optional<db::VariationValue> getVariationValue(const QString& id);
  std::shared_ptr<Watch<QList<db::VariationValue>>> watchVariationValues(const QString& typeId);
  // Type id -> its live values, in the order of each type's first value.
  QList<std::pair<QString, QList<db::VariationValue>>> variationValuesByType(const QString& businessId);
  std::shared_ptr<Watch<QList<std::pair<QString, QList<db::VariationValue>>>>> watchVariationValuesByType(const QString& businessId);
  std::optional<db::ProductRate> rateFor(const QString& productId, const std::optional<QString>& variantId);
  std::shared_ptr<Watch<std::optional<db::ProductRate>>> watchRate(const QString& productId, const std::optional<QString>& variantId);
  QList<db::Product> productsByBarcode(const QString& businessId, const QString& code, const std::optional<QString>& leaveOut = {});
  QList<db::ProductVariant> variantsByBarcode(const QString& businessId, const QString& code, const std::optional<QString>& leaveOut = {});
  double looseStock(const QString& productId);
  std::shared_ptr<Watch<double>> watchLooseStock(const QString& productId);
  qint64 liveInStockLotCount(const QString& variantId);
  // Trashed variants of the business with their product's name and state.
  std::shared_ptr<Watch<QList<TrashedVariant>>> watchTrashedVariantRows(const QString& businessId);

 private:
  AppDb& db_;
};

// ---- cost facts and the buy list

// The key of the buy list's rows: the business, the typed search, the arm and the
// filter's choices. Equal keys read the same rows, whatever their row limit.
struct ReorderQuery {
  QString businessId;
  int limit = 500;
  QString arm = QStringLiteral("all");  // "low", "out", anything else: both
  bool bazaarOnly = false;
  QStringList excludeIds;
  bool onlyWithAlert = false;
  QString query;
  QString sort = QStringLiteral("short");  // "name", "costly", anything else: shortest first
  std::optional<QString> supplierId;
  friend bool operator==(const ReorderQuery& a, const ReorderQuery& b) {
    return a.businessId == b.businessId && a.arm == b.arm && a.bazaarOnly == b.bazaarOnly && a.excludeIds == b.excludeIds &&
           a.onlyWithAlert == b.onlyWithAlert && a.query == b.query && a.sort == b.sort && a.supplierId == b.supplierId;
  }
};

// The key of the rows the user added to the buy list by hand: the same ids in the same
// order are one key.
struct ExtraReorderQuery {
  QString businessId;
  QStringList ids;
  QString key;  // the ids joined by "|"
  static ExtraReorderQuery of(const QString& businessId, const QStringList& ids) {
    return {businessId, ids, ids.join(QLatin1Char('|'))};
  }
  friend bool operator==(const ExtraReorderQuery& a, const ExtraReorderQuery& b) {
    return a.businessId == b.businessId && a.key == b.key;
  }
};

// Folds the cost pools of one product (or one pool) into one record.
CostFacts rollUpCostFacts(const QList<db::ProductCost>& rows);

class ProductCostQueries {
 public:
  static constexpr int kMaxCostFactIds = 500;
  explicit ProductCostQueries(AppDb& db) : db_(db) {}

  // Product id -> facts, in the order of each product's first pool row.
  QList<std::pair<QString, CostFacts>> costFactsFor(const QStringList& productIds, const std::optional<QString>& businessId);
  std::shared_ptr<Watch<QList<std::pair<QString, CostFacts>>>> watchCostFactsFor(const QStringList& productIds,
                                                                                   const std::optional<QString>& businessId);
  std::shared_ptr<Watch<CostFacts>> watchPoolCostFacts(const CostPoolKey& pool, const std::optional<QString>& businessId);
  std::shared_ptr<Watch<CostFacts>> watchProductCostFacts(const QString& productId, const std::optional<QString>& businessId);
  QList<ReorderRow> reorderRows(const ReorderQuery& q);
  // The same read on a given connection, for worker-thread watches.
  static QList<ReorderRow> reorderRowsOn(sqlite::Connection& c, const ReorderQuery& q);
  std::shared_ptr<Watch<QList<ReorderRow>>> watchReorderRows(const ReorderQuery& q);
  QList<ReorderRow> reorderRowsFor(const ExtraReorderQuery& q);
  static QList<ReorderRow> reorderRowsForOn(sqlite::Connection& c, const ExtraReorderQuery& q);
  std::shared_ptr<Watch<QList<ReorderRow>>> watchReorderRowsFor(const ExtraReorderQuery& q);

  static QString buyListArmWhere(const QString& arm, bool onlyWithAlert);

 private:
  AppDb& db_;
};

// ---- folders

struct FolderWorth {
  qint64 buyPaisa = 0;
  qint64 salePaisa = 0;
  double stockQty = 0;
  friend bool operator==(const FolderWorth&, const FolderWorth&) = default;
};

class ProductFolderQueries {
 public:
  explicit ProductFolderQueries(AppDb& db) : db_(db) {}
  QList<db::ProductFolder> liveFolders(const QString& businessId);
  std::shared_ptr<Watch<QList<db::ProductFolder>>> watchFolders(const QString& businessId);
  std::optional<db::ProductFolder> getFolder(const QString& folderId);
  QHash<QString, qint64> folderCounts(const QString& businessId);
  std::shared_ptr<Watch<QHash<QString, qint64>>> watchFolderCounts(const QString& businessId);
  QHash<QString, FolderWorth> folderWorth(const QString& businessId);
  std::shared_ptr<Watch<QHash<QString, FolderWorth>>> watchFolderWorth(const QString& businessId);
  QStringList convertibleCategories(const QString& businessId);
  std::shared_ptr<Watch<QStringList>> watchConvertibleCategories(const QString& businessId);

 private:
  AppDb& db_;
};

}  // namespace qirvane
