#pragma once
// Cost corrections: when a bill's rates change after its stock came in, the pools are
// folded again and the stock still on hand takes the new cost; the part of the change
// that belongs to pieces already sold is booked here (reason "rate_fix"). Runs inside
// the caller's transaction.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/stock/cost_facts.h"

namespace qirvane {

class AppDb;

struct CostChange {
  qint64 oldValuePaisa = 0;
  qint64 newValuePaisa = 0;
  std::optional<qint64> oldUnitCostPaisa;
  std::optional<qint64> newUnitCostPaisa;
  QString sourceTable = QStringLiteral("purchase_items");
  std::optional<QString> sourceRowId;
};

// The changes in the order the pools were first met.
using CostChanges = QList<QPair<CostPoolKey, CostChange>>;

struct CorrectionArgs {
  QString actorUserId;
  qint64 amountPaisa = 0;
  QString businessId;
  std::optional<qint64> newUnitCostPaisa;
  std::optional<qint64> oldUnitCostPaisa;
  QString productId;
  std::optional<QString> sourceRowId;
  std::optional<QString> variantId;
  std::optional<QString> id;  // none: a new one of its own
};

class CostCorrectionRepo {
 public:
  explicit CostCorrectionRepo(AppDb& db) : db_(db) {}

  // Reads each pool's cost, runs body (the bill rewrite), reads them again and posts a
  // correction where the value on hand moved differently from the bill's lines. Each
  // pool is folded from its movements as they stand before it is read (a device that
  // only pulled them may hold no cost of them yet). With billId, a correction takes the
  // id of the version of the bill it is booked for (bill_stock_ids.h).
  QStringList captureMany(const QString& actorUserId, const QString& businessId, const CostChanges& changes,
                          const std::function<void()>& body, const QString& billId = {});
  // The new correction's id; none for a zero amount or a blank business.
  std::optional<QString> post(const CorrectionArgs& a);

 private:
  AppDb& db_;
};

}  // namespace qirvane
