#pragma once
// The cost runner: keeps product_costs (one row per cost pool, a cache each device
// computes for itself and never queues) in step with the live stock movements. It
// reads each pool's movements in pages, folds them (cost_fold.h) from the stored
// checkpoint where that is still valid, and writes the rows back in batches.
//
// Everything here is a function over a connection. After a local stock write it runs
// inside the writer's transaction (its batches nest as savepoints); a full rebuild
// runs as a long job on a second connection off the UI thread, where every batch of
// rows is its own short transaction (rebuildAllProductCostsJob through
// AppDb::runLongJob).
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/stock/cost_fold.h"
#include "db/tables/product_costs.h"

namespace qirvane {

class AppDb;
namespace sqlite {
class Connection;
}

struct CostFoldJob {
  std::optional<CostCheckpoint> start;
  QList<MovementInput> movements;
};

// The runner's thresholds.
struct CostRunnerLimits {
  static constexpr int kProductSlice = 100;        // products read per query
  static constexpr int kPage = 500;                // movements read per page
  static constexpr int kPoolFoldAt = 4000;         // a pool's buffer is folded at once from here
  static constexpr int kPendingMovements = 8000;   // pending pools are folded together from here
  static constexpr int kPendingPools = 200;        // ... or once this many pools wait
  static constexpr int kWriteBatch = 200;          // product_costs rows per write batch
  static constexpr int kWorkerMinMovements = 200;  // smallest batch of folds sent to a worker
  static constexpr int kWorkerProductCount = 200;  // more product ids than this may use a worker
};

// The setting a schema upgrade leaves when every pool must be folded again.
inline constexpr auto kCostRefoldOwedKey = "cost_refold_owed";
// Debug label of the fold worker.
inline constexpr auto kCostFoldWorkerLabel = "wac-fold";

// The checkpoint of each job folded from its start, in the jobs' order.
QList<CostCheckpoint> foldCostJobs(const QList<CostFoldJob>& jobs);

// Runs a batch of fold jobs somewhere else (a worker thread) and returns the results;
// only plain values cross. None: folds run on the calling thread.
using CostFoldWorker = std::function<QList<CostCheckpoint>(const QList<CostFoldJob>&)>;

struct CostRecompute {
  QHash<QString, QDateTime> changedFloors;  // product id -> earliest change that asked for this
  bool full = false;
  CostFoldWorker worker;  // used only when full, or for more than 200 products
};

// Rewrites the product_costs rows of every pool of the products.
void recomputeProductCosts(sqlite::Connection& c, const QSet<QString>& productIds, const CostRecompute& how = {});
// After a local write: a floor of now for each product, never full.
void recomputeProductCostsAfterWrite(sqlite::Connection& c, const QSet<QString>& productIds);
void recomputeProductCostsAfterWrite(AppDb& db, const QSet<QString>& productIds);
// Every product of the business (products rows and products named by movements,
// trashed rows included), folded from scratch.
void rebuildAllProductCosts(sqlite::Connection& c, const QString& businessId, const CostFoldWorker& worker = {});
// When the owed-refold setting exists: deletes it, then rebuilds every business.
void runOwedCostRefold(sqlite::Connection& c);
std::optional<db::ProductCost> readProductCost(sqlite::Connection& c, const QString& businessId,
                                               const QString& productId, const std::optional<QString>& variantId);

// The long-job forms: a second connection off the UI thread, short transactions.
QCoro::Task<> rebuildAllProductCostsJob(AppDb& db, QString businessId);
// A large recompute (a sync pull that touched many products) as a long job.
QCoro::Task<> recomputeProductCostsJob(AppDb& db, QSet<QString> productIds, QHash<QString, QDateTime> changedFloors);
QCoro::Task<> runOwedCostRefoldJob(AppDb& db);

}  // namespace qirvane
