#pragma once
// The write side of the product catalogue: products with their opening stock and
// tracked pieces, stock taken in without a bill, stock sent out or written off,
// barcode, low-stock threshold, showcase flag, trash and restore. Quantities and costs
// move only through the stock ledger (StockOps) and the lots (LotRepo). Every
// operation is one transaction.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "core/repos/lot_repo.h"
#include "core/repos/stock_ops.h"
#include "core/util/payload.h"
#include "db/tables/products.h"

namespace qirvane {

class AppDb;
class ApprovalQueue;

struct NewProduct {
  QString actorUserId;
  QString businessId;
  QString name;
  qint64 pricePaisa = 0;
  std::optional<QString> barcode;
  std::optional<QString> bulkId;
  std::optional<qint64> buyRatePaisa;
  std::optional<QString> category;
  std::optional<QString> description;
  QString extraJson = QStringLiteral("[]");
  std::optional<QString> folderId;
  bool gateApproval = false;
  QStringList images;
  bool isVisibleInShowcase = false;
  std::optional<double> lowStockThreshold;
  double openingStock = 0;
  std::optional<qint64> openingUnitCostPaisa;
  QList<LotUnit> openingUnits;
  std::optional<double> packSize;
  std::optional<QString> packUnit;
  std::optional<qint64> productNo;
  std::optional<QString> productNoPrefix;
  std::optional<QString> productNoSuffix;
  bool trackUnits = false;
  QString unit = QStringLiteral("piece");
};

struct ProductUpdate {
  QString actorUserId;
  std::optional<QString> barcode;
  std::optional<QString> category;
  std::optional<QString> folderId;
  std::optional<double> lowStockThreshold;
  QString name;
  qint64 pricePaisa = 0;
  QString productId;
  QString unit;
  std::optional<qint64> buyRatePaisa;
  bool clearBuyRate = false;
  bool clearDescription = false;
  bool clearFolder = false;
  bool clearProductNo = false;
  bool clearProductNoPrefix = false;
  bool clearProductNoSuffix = false;
  std::optional<QString> description;
  std::optional<QString> extraJson;
  bool gateApproval = false;
  std::optional<QStringList> images;
  std::optional<qint64> productNo;
  std::optional<QString> productNoPrefix;
  std::optional<QString> productNoSuffix;
  // The row the form was filled from. Given, every field above is the form as it stands
  // at Save, and only what the user changed against this row is written
  // (OutboxTx::updateEdited): a field another device changed meanwhile (a pull) and the
  // user left keeps that value; one changed in both places refuses with ChangedMeanwhile.
  std::optional<db::Product> asLoaded;
};

struct StockAdjustment {
  QString actorUserId;
  QString businessId;
  QString productId;
  QString reason;
  std::optional<QString> variantId;
  double qty = 0;
  std::optional<qint64> costValuePaisa;
  std::optional<QString> note;
  std::optional<QString> photoUrl;
  std::optional<qint64> unitCostPaisa;
  QList<LotUnit> units;  // stock in only
};

class ProductRepo {
 public:
  explicit ProductRepo(AppDb& db, ApprovalQueue* approvals = nullptr);

  QString createProduct(const NewProduct& p);
  void updateProduct(const ProductUpdate& u);
  void restock(const StockAdjustment& a);
  void adjustStock(const StockAdjustment& a);
  bool setBarcode(const QString& productId, const QString& actorUserId, const QString& barcode);
  bool setLowStockThreshold(const QString& productId, const QString& actorUserId, std::optional<double> threshold);
  void setShowcaseVisible(const QString& productId, bool visible);
  void bulkSetShowcase(const QStringList& productIds, bool visible);
  void moveToTrash(const QString& productId, const QString& actorUserId, const std::optional<QString>& bulkId = {},
                   bool gateApproval = false);
  // Trashes the products still live, in one action, and answers how many; every one gone
  // meanwhile (in the trash, or removed for good) throws RowGone with nothing written.
  int bulkMoveToTrash(const QStringList& productIds, const QString& actorUserId);
  void restoreFromTrash(const QString& productId, const QString& actorUserId);

  // The category and folder a product carries: a live folder of the business gives
  // its name; otherwise the category and folder id stay as given.
  std::pair<std::optional<QString>, std::optional<QString>> beltCategory(const QString& businessId,
                                                                         const std::optional<QString>& folderId,
                                                                         const std::optional<QString>& category);
  static QStringList imagesOf(const QString& imagesJson);

 private:
  void setDeleted(const QString& productId, const QString& actorUserId, bool deleted,
                  const std::optional<QString>& bulkId, bool gateApproval);
  void offer(const QString& actorUserId, const QString& businessId, const QString& action, const QString& summary,
             const QString& table, const QString& rowId, const std::optional<Payload>& undo);
  QString movementSummary(const QString& label, const StockAdjustment& a);
  // Throws RowGone unless the product, and the variant when one is named, are live.
  void requireStockLive(const StockAdjustment& a);

  AppDb& db_;
  ApprovalQueue* approvals_;
  StockOps stock_;
  LotRepo lots_;
};

}  // namespace qirvane
