#pragma once
// Stock reads and upkeep: the product board, stock caches and lot states, the
// showcase reconcile and offers, product numbers, stock history and pending intake,
// the buy-list, low-stock and top-seller counts, and the trashed product list.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "db/tables/offers.h"
#include "db/tables/product_reports.h"
#include "db/tables/products.h"
#include "db/tables/stock_lots.h"
#include "db/tables/stock_movements.h"

namespace qirvane {

namespace sqlite {
class Connection;
}
class AppDb;

// The product board's filter, shared by the list, its count and its summary.
struct ProductBoardFilter {
  QStringList folderIds;
  bool unfiledOnly = false;
  QString stockStatus = QStringLiteral("any");  // "out", "inStock", "low"
  QString showcase = QStringLiteral("any");     // "yes", "no"
  bool noRate = false;
  std::optional<int> noSaleDays;
  std::optional<QString> supplierId;
  std::optional<QStringList> idsIn;  // an empty list selects nothing
  std::optional<QStringList> idsOut;
  QString query;
  friend bool operator==(const ProductBoardFilter&, const ProductBoardFilter&) = default;
};

struct ProductBoardSummary {
  qint64 inStock = 0;
  qint64 low = 0;
  qint64 out = 0;
  qint64 products = 0;
  double totalQty = 0;
  qint64 valuePaisa = 0;
  friend bool operator==(const ProductBoardSummary&, const ProductBoardSummary&) = default;
};

struct ProductNoParts {
  std::optional<QString> prefix;
  std::optional<QString> suffix;
  friend bool operator==(const ProductNoParts&, const ProductNoParts&) = default;
};

struct StockHistoryRow {
  db::StockMovement move;
  std::optional<QString> productName;
  std::optional<QString> khataId;
  std::optional<QString> customerName;
  std::optional<QString> purchaseId;
  std::optional<QString> supplierPartyId;
  std::optional<QString> supplierName;
  std::optional<QString> billNo;
  std::optional<qint64> billAmountPaisa;
  std::optional<QString> counterLabel;
  qint64 lineCount = 1;
  friend bool operator==(const StockHistoryRow&, const StockHistoryRow&) = default;
};

struct StockHistoryArgs {
  QString direction;  // "in", "out", anything else: both
  std::optional<QDate> from;
  std::optional<QDate> to;
  int limit = 100;
  std::optional<QString> productId;
  QString query;
  QStringList reasons;
  friend bool operator==(const StockHistoryArgs&, const StockHistoryArgs&) = default;
};

struct PendingIntakeRow {
  QString lineId;
  QString purchaseId;
  std::optional<QString> billNo;
  std::optional<QString> supplierName;
  std::optional<double> qty;
  std::optional<QString> unit;
  qint64 ratePaisa = 0;
  qint64 amountPaisa = 0;
  QDateTime purchaseDate;
  std::optional<QString> status;
  friend bool operator==(const PendingIntakeRow&, const PendingIntakeRow&) = default;
};

struct PendingSuppliers {
  bool hasBazaar = false;
  QStringList names;
  friend bool operator==(const PendingSuppliers&, const PendingSuppliers&) = default;
};

// Reads stock: the product board, stock caches and lots, the showcase, stock history and buy-list.
class Phase5Queries {
 public:
  explicit Phase5Queries(AppDb& db) : db_(db) {}

  // ---- product board
  QList<db::Product> productBoard(const QString& businessId, int limit, const ProductBoardFilter& f, const QString& sort,
                                  const QDateTime& now);
  qint64 productBoardCount(const QString& businessId, const ProductBoardFilter& f, const QDateTime& now);
  ProductBoardSummary productBoardSummary(const QString& businessId, const ProductBoardFilter& f, const QDateTime& now);
  // The same reads on a given connection, for the board's worker-thread watches.
  static QList<db::Product> productBoardOn(sqlite::Connection& c, const QString& businessId, int limit, const ProductBoardFilter& f,
                                           const QString& sort, const QDateTime& now);
  static qint64 productBoardCountOn(sqlite::Connection& c, const QString& businessId, const ProductBoardFilter& f, const QDateTime& now);
  static ProductBoardSummary productBoardSummaryOn(sqlite::Connection& c, const QString& businessId, const ProductBoardFilter& f,
                                                   const QDateTime& now);
  std::shared_ptr<Watch<QList<db::Product>>> watchProductBoard(const QString& businessId, int limit, const ProductBoardFilter& f,
                                                                const QString& sort = QStringLiteral("name"));
  std::shared_ptr<Watch<qint64>> watchProductBoardCount(const QString& businessId, const ProductBoardFilter& f);
  std::shared_ptr<Watch<ProductBoardSummary>> watchProductBoardSummary(const QString& businessId, const ProductBoardFilter& f);
  std::shared_ptr<Watch<QList<db::Product>>> watchProducts(const QString& businessId, int limit);
  QList<db::Product> searchProducts(const QString& businessId, const QString& text);
  std::shared_ptr<Watch<std::optional<db::Product>>> watchProduct(const QString& id);
  std::optional<db::Product> getProduct(const QString& id);
  std::optional<db::Product> productByBarcode(const QString& businessId, const QString& barcode);
  qint64 countActiveProducts(const QString& businessId);
  qint64 countKhatasUsingProduct(const QString& productId);

  // ---- stock caches and lots (no outbox rows; the caller owns any transaction)
  void rebuildStockCaches(const QStringList& productIds);
  int reconcileLotStates(const QStringList& productIds);
  double poolLiveQty(const QString& businessId, const QString& productId, const std::optional<QString>& variantId);
  QList<db::StockLot> liveLotsForPurchaseItem(const QString& purchaseItemId);
  std::optional<db::StockLot> lotByCode(const QString& businessId, const QString& code);
  qint64 liveProductLotCount(const QString& productId, const QString& businessId);

  // ---- showcase and offers
  int reconcileShowcaseVisibility(const QSet<QString>& offerIds, const QSet<QString>& productIds, const QSet<QString>& variantIds);
  std::shared_ptr<Watch<bool>> watchShopHasContent(const QString& businessId);
  std::shared_ptr<Watch<QList<db::Product>>> watchShowcaseProducts(const QString& businessId);
  std::shared_ptr<Watch<QList<db::Offer>>> watchActiveOffers(const QString& businessId);
  std::shared_ptr<Watch<QList<db::Offer>>> watchOffers(const QString& businessId);
  std::optional<db::Offer> getOffer(const QString& id);
  std::shared_ptr<Watch<QList<db::ProductReport>>> watchProductReports(const QString& businessId);

  // ---- product numbers
  ProductNoParts lastProductNoParts(const QString& businessId);
  qint64 nextProductNo(const QString& businessId, const std::optional<QString>& prefix, const std::optional<QString>& suffix);
  bool productNoExists(const QString& businessId, qint64 productNo, const std::optional<QString>& exceptProductId,
                       const std::optional<QString>& prefix, const std::optional<QString>& suffix);

  // ---- stock history and pending intake
  QList<StockHistoryRow> stockHistory(const QString& businessId, const StockHistoryArgs& args);
  // The same read on a given connection, for the history's worker-thread watches.
  static QList<StockHistoryRow> stockHistoryOn(sqlite::Connection& c, const QString& businessId, const StockHistoryArgs& args);
  std::shared_ptr<Watch<QList<StockHistoryRow>>> watchStockHistory(const QString& businessId, const StockHistoryArgs& args);
  std::shared_ptr<Watch<QList<PendingIntakeRow>>> watchPendingIntakeForProduct(const QString& productId);
  std::shared_ptr<Watch<PendingSuppliers>> watchPendingSuppliers(const QString& businessId);
  // The same reads on a given connection, for worker-thread watches.
  static QList<PendingIntakeRow> pendingIntakeForProductOn(sqlite::Connection& c, const QString& productId);
  static PendingSuppliers pendingSuppliersOn(sqlite::Connection& c, const QString& businessId);
  std::shared_ptr<Watch<QSet<QString>>> watchPendingStockProductIds(const QString& businessId);
  static QSet<QString> pendingStockProductIdsOn(sqlite::Connection& c, const QString& businessId);

  // ---- counts
  std::shared_ptr<Watch<qint64>> watchBuyListCount(const QString& businessId, const QStringList& idsLeftOut);
  std::shared_ptr<Watch<qint64>> watchLowStockCount(const QString& businessId);
  QStringList topSoldProductIds(const QString& businessId, const QDateTime& now);
  static QStringList topSoldProductIdsOn(sqlite::Connection& c, const QString& businessId, const QDateTime& now);
  std::shared_ptr<Watch<QStringList>> watchTopSoldProductIds(const QString& businessId);

  // ---- trash
  std::shared_ptr<Watch<QList<db::Product>>> watchTrashedProducts(const QString& businessId);

 private:
  AppDb& db_;
};

// The showcase ids the server still returns to a customer account, each table read
// in pages of 1000 ordered by id (so no page boundary can hide a row).
struct ShowcaseServerIds {
  QSet<QString> offerIds;
  QSet<QString> productIds;
  QSet<QString> variantIds;
};
class BackendClient;
}  // namespace qirvane

#include <qcoro/qcorotask.h>
namespace qirvane {
QCoro::Task<ShowcaseServerIds> fetchShowcaseServerIds(BackendClient* backend, QStringList businessIds);
}  // namespace qirvane
