#pragma once
// The writer of stock lots: one row per tracked piece (a phone with its IMEI, a batch
// or serial code) beside the movements. Takes pieces in with the movement that brought
// them, marks pieces sold by the sale movement that took them, prices pieces before a
// sale, and flips pieces when movements are trashed or restored. Writes run inside the
// caller's transaction.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "db/tables/product_variants.h"
#include "db/tables/products.h"
#include "db/tables/stock_lots.h"

namespace qirvane {

class AppDb;

struct LotUnit {
  QString lotCode;
  std::optional<QString> imei2;
  std::optional<QString> serialNo;
  std::optional<qint64> unitCostPaisa;
  std::optional<qint64> salePricePaisa;
  std::optional<QString> ptaStatus;
  std::optional<QDateTime> ptaGraceEnds;
  std::optional<QString> grade;
  std::optional<QString> note;
};

struct LotCost {
  QStringList lotIds;                   // pieces found in stock, in the order asked
  std::optional<qint64> totalCostPaisa;  // none when any piece has no cost
  std::optional<qint64> avgCostPaisa;
};

struct IntakeArgs {
  QString actorUserId;
  QString businessId;
  std::optional<qint64> defaultUnitCostPaisa;
  QString intakeMovementId;
  QString productId;
  QString source;  // "purchase", "manual" or "opening"
  QList<LotUnit> units;
  std::optional<QString> variantId;
  std::optional<QString> purchaseItemId;
};

class LotRepo {
 public:
  explicit LotRepo(AppDb& db) : db_(db) {}

  // The new lots' ids in the order of the units; units with a blank code are skipped.
  QStringList intake(const IntakeArgs& a);
  LotCost sellUnits(const QString& businessId, const QString& saleMovementId, const QStringList& lotIds,
                    const QString& productId, const std::optional<QString>& variantId);
  LotCost quoteUnits(const QString& businessId, const QStringList& lotIds, const QString& productId,
                     const std::optional<QString>& variantId);
  // Flips the pieces of trashed or restored movements; returns the number changed.
  int reverseForMovements(const QString& actorUserId, const QStringList& movementIds, const QDateTime& at,
                          bool restore, const QDateTime& stamp);
  QList<db::StockLot> unitsOnSaleLine(const QString& saleItemId);

 private:
  QList<db::StockLot> lotsInState(const QString& businessId, const QStringList& lotIds, const QString& productId,
                                  const std::optional<QString>& variantId);
  int flip(const QList<db::StockLot>& lots, const QDateTime& at, const db::StockLotsCompanion& change);

  AppDb& db_;
};

LotCost costOfLots(const QList<db::StockLot>& lots);
// The variant's price when a variant with a price is given, else the product's.
qint64 effectiveSaleRatePaisa(const db::Product& product, const std::optional<db::ProductVariant>& variant = std::nullopt);

}  // namespace qirvane
