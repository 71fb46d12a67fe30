/*
 * Keeps the product_costs table in step with stock_movements by folding each pool's movements, in
 * order of time and id, into a checkpoint of quantity, value and average cost. A pool is one
 * product, or one variant of it, in a business. Where the stored checkpoint still holds, only
 * later movements are read; otherwise the pool is folded from the start. A runner gathers pools,
 * folds them together and writes the rows in batches, so results reach the table only after its
 * finish(). The remaining functions choose the products and how much to trust the checkpoints, or
 * run this as a long job.
 */
#include "core/stock/cost_engine.h"

#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <utility>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/row_writes.h"
#include "core/db/sqlite/sqlite.h"
#include "core/db/tables/stock_sales_rules.h"
#include "core/db/transaction.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "db/tables/products.h"

namespace qirvane {

using L = CostRunnerLimits;

namespace {

// A pool read but not yet folded: the movements are those after start, or all of them when there
// is no start.
struct Pending {
  QString poolId;
  QString businessId;
  QString productId;
  std::optional<QString> variantId;
  std::optional<CostCheckpoint> start;
  QList<MovementInput> movements;

  // Writes what resumePoint reads back, so a field added to the checkpoint has to go into both. If
  // one were left out, a resumed fold would start from other figures than it ended with.
  db::ProductCostsCompanion companion(const CostCheckpoint& cp) const {
    db::ProductCostsCompanion others;
    others.variantId = variantId;
    others.avgCostPaisa = cp.avgPaisa;
    others.onHandValuePaisa = cp.valuePaisa;
    others.lastCostPaisa = cp.lastCostPaisa;
    others.lastPurchaseAt = cp.lastPurchaseAt;
    others.lastSoldAt = cp.lastSoldAt;
    others.costAsOf = cp.watermarkCreatedAt;
    others.poolQty = cp.qty;
    others.poolValuePaisa = cp.valuePaisa;
    others.watermarkCreatedAt = cp.watermarkCreatedAt;
    others.watermarkId = cp.watermarkId;
    return db::ProductCostsCompanion::insert(poolId, businessId, productId, others);
  }
};

// Carries pools through two queues, pending_ for folding and writes_ for storing, each emptied
// when it reaches its limit. Call product() for each product, then finish() once; rows still
// queued when the runner is destroyed are lost.
class CostRunner {
 public:
  CostRunner(sqlite::Connection& c, bool mayUseWorker, CostFoldWorker worker)
      : c_(c), mayUseWorker_(mayUseWorker), worker_(std::move(worker)) {}

  void product(const QString& productId, const std::optional<QString>& productBusiness,
               const std::optional<QDateTime>& floor, bool full) {
    QString businessId;
    if (productBusiness) {
      businessId = *productBusiness;
    } else {
      // The product has no row of its own, so any of its movements names the business. With no
      // movement either there is nothing to compute.
      const auto any = query::scalarOpt<QString>(
          c_, QStringLiteral("SELECT business_id FROM stock_movements WHERE product_id = ? LIMIT 1"), productId);
      if (!any) return;
      businessId = *any;
    }
    const auto existing = query::queryList<db::ProductCostsTable>(
        c_, QStringLiteral("SELECT * FROM product_costs WHERE business_id = ? AND product_id = ?"), businessId, productId);
    QHash<QString, db::ProductCost> byVariant;
    // The empty text stands for the pool without a variant, which is therefore visited even when
    // it has no row and no movements.
    QSet<QString> variants{QString()};
    for (const auto& row : existing) {
      byVariant.insert(row.variantId().value_or(QString()), row);
      // Variants come from stored rows as well as from movements: one whose movements have all
      // been trashed shows up only here, and its old figures still have to be replaced.
      variants.insert(row.variantId().value_or(QString()));
    }
    const auto moved = query::queryMapped<QString>(
        c_,
        QStringLiteral("SELECT DISTINCT variant_id FROM stock_movements WHERE business_id = ? AND product_id = ? "
                       "AND deleted_at IS NULL AND variant_id IS NOT NULL"),
        [](const sqlite::Statement& s) { return s.text(0); }, businessId, productId);
    for (const auto& v : moved) variants.insert(v);
    QStringList ordered(variants.begin(), variants.end());
    std::sort(ordered.begin(), ordered.end());  // the loose pool ("") first
    for (const QString& v : ordered) {
      const std::optional<QString> variantId = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
      const auto it = byVariant.constFind(v);
      pool(businessId, productId, variantId, it == byVariant.cend() ? std::nullopt : std::optional(*it), floor, full);
    }
  }

  void finish() {
    // Folding fills the write queue, so it has to come first.
    flushFolds();
    flushWrites();
  }

 private:
  // The stored checkpoint when it may be resumed from, else none.
  std::optional<CostCheckpoint> resumePoint(const QString& businessId, const QString& productId,
                                            const std::optional<QString>& variantId,
                                            const std::optional<db::ProductCost>& row,
                                            const std::optional<QDateTime>& floor, bool full) {
    if (full || !row || !floor) return std::nullopt;
    if (!row->watermarkCreatedAt() || !row->watermarkId()) return std::nullopt;
    const qint64 w = toUnixSeconds(*row->watermarkCreatedAt());
    // The floor is the earliest moment at which something changed, and it must be strictly later
    // than the watermark's second. With the watermark at second 100 and id "m", a new movement at
    // 100 with id "c" sorts before it and a resumed read would miss it, so a floor of 100 folds
    // from the start.
    if (toUnixSeconds(*floor) <= w) return std::nullopt;
    if (prefixMutated(businessId, productId, variantId, w, *row->watermarkId())) return std::nullopt;
    CostCheckpoint cp;
    cp.qty = row->poolQty();
    cp.valuePaisa = row->poolValuePaisa();
    cp.avgPaisa = row->avgCostPaisa();
    cp.lastCostPaisa = row->lastCostPaisa();
    cp.lastPurchaseAt = row->lastPurchaseAt();
    cp.lastSoldAt = row->lastSoldAt();
    cp.watermarkCreatedAt = row->watermarkCreatedAt();
    cp.watermarkId = row->watermarkId();
    return cp;
  }

  // A movement at or before the watermark changed (edited or trashed) since then.
  bool prefixMutated(const QString& businessId, const QString& productId, const std::optional<QString>& variantId,
                     qint64 w, const QString& wid) {
    // The first conditions pick the rows up to the watermark in (created_at, id) order: for (100,
    // "m") that takes in (100, "k") but not (100, "p"). Edits and deletions count from the
    // watermark's own second on, since whole seconds can't tell which came first; at worst this
    // costs a full fold that was not needed.
    static const QString head = QStringLiteral(
        "SELECT 1 FROM stock_movements WHERE business_id = ? AND product_id = ? AND ");
    static const QString tail = QStringLiteral(
        " AND created_at <= ? AND (created_at < ? OR id <= ?) "
        "AND ((updated_at > created_at AND updated_at >= ?) OR (deleted_at IS NOT NULL AND deleted_at >= ?)) LIMIT 1");
    if (variantId)
      return query::scalar<qint64>(c_, head + QStringLiteral("variant_id = ?") + tail, businessId, productId,
                                   *variantId, w, w, wid, w, w) == 1;
    return query::scalar<qint64>(c_, head + QStringLiteral("variant_id IS NULL") + tail, businessId, productId, w, w,
                                 wid, w, w) == 1;
  }

  // Reads the next page after a position instead of using an offset, so no page rereads the ones
  // before. The order by created_at and id has to match the watermark's, or resuming would skip or
  // repeat movements.
  QList<MovementInput> page(const QString& businessId, const QString& productId,
                            const std::optional<QString>& variantId, const std::optional<qint64>& afterAt,
                            const QString& afterId) {
    auto read = [](const sqlite::Statement& s) {
      return MovementInput{s.text(0), QDateTime::fromSecsSinceEpoch(s.i64(1), QTimeZone::utc()), s.dbl(2), s.text(3), s.optI64(4), s.optI64(5)};
    };
    static const QString head = QStringLiteral(
        "SELECT id, created_at, qty, reason, unit_cost_paisa, cost_value_paisa FROM stock_movements "
        "WHERE business_id = ? AND product_id = ? AND deleted_at IS NULL AND ");
    static const QString order = QStringLiteral(" ORDER BY created_at, id LIMIT ?");
    static const QString after = QStringLiteral(" AND created_at >= ? AND (created_at > ? OR id > ?)");
    const QString v = variantId ? QStringLiteral("variant_id = ?") : QStringLiteral("variant_id IS NULL");
    const qint64 limit = L::kPage;
    if (variantId) {
      if (afterAt)
        return query::queryMapped<MovementInput>(c_, head + v + after + order, read, businessId, productId, *variantId,
                                                 *afterAt, *afterAt, afterId, limit);
      return query::queryMapped<MovementInput>(c_, head + v + order, read, businessId, productId, *variantId, limit);
    }
    if (afterAt)
      return query::queryMapped<MovementInput>(c_, head + v + after + order, read, businessId, productId, *afterAt,
                                               *afterAt, afterId, limit);
    return query::queryMapped<MovementInput>(c_, head + v + order, read, businessId, productId, limit);
  }

  // Small pools join the queue to be folded together. One that reaches kPoolFoldAt is folded piece
  // by piece as it is read, each result being the start of the next piece, so its whole history is
  // never in memory at once.
  void pool(const QString& businessId, const QString& productId, const std::optional<QString>& variantId,
            const std::optional<db::ProductCost>& row, const std::optional<QDateTime>& floor, bool full) {
    Pending p{productCostPoolId(businessId, productId, variantId), businessId, productId, variantId,
              resumePoint(businessId, productId, variantId, row, floor, full), {}};
    std::optional<qint64> atPos;
    QString idPos;
    // A resumed pool is read from just after its watermark; without one atPos stays empty and the
    // first page starts at the oldest movement.
    if (p.start && p.start->watermarkCreatedAt) {
      atPos = toUnixSeconds(*p.start->watermarkCreatedAt);
      idPos = p.start->watermarkId.value_or(QString());
    }
    bool inParts = false;
    for (;;) {
      const QList<MovementInput> got = page(businessId, productId, variantId, atPos, idPos);
      if (got.isEmpty()) break;
      p.movements.append(got);
      atPos = toUnixSeconds(got.last().createdAt);
      idPos = got.last().id;
      if (p.movements.size() >= L::kPoolFoldAt) {
        // Empties the queue first, which frees the movements held there and keeps the rows in the
        // order the pools were visited.
        flushFolds();
        p.start = fold({CostFoldJob{p.start, p.movements}}).first();
        p.movements.clear();
        inParts = true;
      }
      // A short page is the last one, which saves a query that would come back empty.
      if (got.size() < L::kPage) break;
    }
    if (inParts) {
      // When the last piece ended exactly with the last movement, none are left and start is
      // already the result.
      const CostCheckpoint result =
          p.movements.isEmpty() ? p.start.value_or(CostCheckpoint::zero()) : fold({CostFoldJob{p.start, p.movements}}).first();
      queueWrite(p.companion(result));
      return;
    }
    // Counted before the move, after which the list in p can no longer be relied on.
    pendingMovements_ += p.movements.size();
    pending_.append(std::move(p));
    if (pendingMovements_ >= L::kPendingMovements || pending_.size() >= L::kPendingPools) flushFolds();
  }

  void flushFolds() {
    if (pending_.isEmpty()) return;
    // Takes the queue over whole and resets the count with it, so pools added later start a new
    // batch.
    QList<Pending> taken = std::exchange(pending_, {});
    pendingMovements_ = 0;
    QList<CostFoldJob> jobs;
    jobs.reserve(taken.size());
    for (const auto& p : taken) jobs.append(CostFoldJob{p.start, p.movements});
    const QList<CostCheckpoint> results = fold(jobs);
    // Results are matched to pools by position, so a worker has to return one checkpoint per job,
    // in the order of the jobs.
    for (qsizetype i = 0; i < taken.size(); ++i) queueWrite(taken[i].companion(results[i]));
  }

  // The worker is used only when it is allowed, given and has enough movements to be worth it;
  // otherwise the fold runs here through foldCostJobs. Both ways have to give the same
  // checkpoints, as the size of the load decides between them.
  QList<CostCheckpoint> fold(const QList<CostFoldJob>& jobs) {
    if (jobs.isEmpty()) return {};
    qsizetype count = 0;
    for (const auto& j : jobs) count += j.movements.size();
    if (mayUseWorker_ && worker_ && count >= L::kWorkerMinMovements) return worker_(jobs);
    return foldCostJobs(jobs);
  }

  void queueWrite(db::ProductCostsCompanion row) {
    writes_.append(std::move(row));
    if (writes_.size() >= L::kWriteBatch) flushWrites();
  }

  // Each batch is one transaction of its own, or a savepoint of the caller's.
  void flushWrites() {
    QList<db::ProductCostsCompanion> taken = std::exchange(writes_, {});
    for (qsizetype from = 0; from < taken.size(); from += L::kWriteBatch) {
      const qsizetype to = std::min(taken.size(), from + L::kWriteBatch);
      // If a batch throws, earlier ones stay written unless the caller holds a transaction around
      // the whole run.
      runInTransaction(c_, [&] {
        for (qsizetype i = from; i < to; ++i) rows::upsert<db::ProductCostsTable>(c_, taken[i]);
      });
    }
  }

  sqlite::Connection& c_;
  bool mayUseWorker_;
  CostFoldWorker worker_;
  QList<Pending> pending_;
  qsizetype pendingMovements_ = 0;
  QList<db::ProductCostsCompanion> writes_;
};

}  // namespace

// Jobs are independent of each other; each starts from its own checkpoint, or from nothing.
QList<CostCheckpoint> foldCostJobs(const QList<CostFoldJob>& jobs) {
  QList<CostCheckpoint> out;
  out.reserve(jobs.size());
  for (const auto& j : jobs) out.append(CostFold::fold(j.movements, j.start));
  return out;
}

// Reads the movements from the table, so call it after they are written. A product without an
// entry in changedFloors is folded from the start, as resumePoint needs a floor; how.full ignores
// the checkpoints of all products.
void recomputeProductCosts(sqlite::Connection& c, const QSet<QString>& productIds, const CostRecompute& how) {
  if (productIds.isEmpty()) return;
  QStringList ids(productIds.begin(), productIds.end());
  // A set has no fixed order; sorting makes the products run, and their rows get written, in the
  // same order each time.
  std::sort(ids.begin(), ids.end());
  const bool mayUseWorker = how.full || ids.size() > L::kWorkerProductCount;
  CostRunner runner(c, mayUseWorker, how.worker);
  // Slices bound the number of values in one IN list, as SQLite limits the parameters of a
  // statement.
  for (qsizetype from = 0; from < ids.size(); from += L::kProductSlice) {
    const QStringList slice = ids.mid(from, L::kProductSlice);
    QHash<QString, QString> businessOf;
    auto read = [](const sqlite::Statement& s) { return std::pair{s.text(0), s.text(1)}; };
    // A single product (every local write) reads through the statement cache.
    const auto rows =
        slice.size() == 1
            ? query::queryMapped<std::pair<QString, QString>>(
                  c, QStringLiteral("SELECT id, business_id FROM products WHERE id = ?"), read, slice.first())
            : query::queryMapped<std::pair<QString, QString>>(
                  c, QStringLiteral("SELECT id, business_id FROM products WHERE id IN (") +
                         query::placeholders(slice.size()) + QLatin1Char(')'),
                  read, slice);
    for (const auto& [id, business] : rows) businessOf.insert(id, business);
    for (const QString& id : slice) {
      // Either lookup may fail: without a business the runner looks in the movements, and without
      // a floor it does not resume.
      const auto b = businessOf.constFind(id);
      const auto f = how.changedFloors.constFind(id);
      runner.product(id, b == businessOf.cend() ? std::nullopt : std::optional(*b),
                     f == how.changedFloors.cend() ? std::nullopt : std::optional(*f), how.full);
    }
  }
  runner.finish();
}

// For movements just written with the present time. They must not be dated before a pool's
// watermark, since the floor says nothing older was added; edits and deletions of older ones are
// found by prefixMutated. A second write within the watermark's second folds the pool from the
// start.
void recomputeProductCostsAfterWrite(sqlite::Connection& c, const QSet<QString>& productIds) {
  if (productIds.isEmpty()) return;
  CostRecompute how;
  const QDateTime at = now();
  for (const auto& id : productIds) how.changedFloors.insert(id, at);
  recomputeProductCosts(c, productIds, how);
}

void recomputeProductCostsAfterWrite(AppDb& db, const QSet<QString>& productIds) {
  recomputeProductCostsAfterWrite(db.connection(), productIds);
}

// The union adds products that have movements but no row in products, and drops duplicates. Being
// a full run it may use the worker whatever the number of products.
void rebuildAllProductCosts(sqlite::Connection& c, const QString& businessId, const CostFoldWorker& worker) {
  const auto ids = query::queryMapped<QString>(
      c,
      QStringLiteral("SELECT id FROM products WHERE business_id = ? "
                     "UNION SELECT DISTINCT product_id FROM stock_movements WHERE business_id = ?"),
      [](const sqlite::Statement& s) { return s.text(0); }, businessId, businessId);
  CostRecompute how;
  how.full = true;
  how.worker = worker;
  recomputeProductCosts(c, QSet<QString>(ids.begin(), ids.end()), how);
}

void runOwedCostRefold(sqlite::Connection& c) {
  const QString key = QString::fromLatin1(kCostRefoldOwedKey);
  // The key's presence alone is the signal; its value is not read.
  if (query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE key = ?"), key) == 0) return;
  c.run(QStringLiteral("DELETE FROM app_settings WHERE key = ?"), key);
  QStringList businesses;
  {
    // The ids are read to the end in a block of their own, so the statement is released before the
    // rebuild starts writing.
    auto st = c.prepare(QStringLiteral("SELECT id FROM businesses ORDER BY id"));
    while (st->step()) businesses.append(st->text(0));
  }
  for (const auto& b : businesses) rebuildAllProductCosts(c, b);
}

// Finds the row by the same derived id that pool() stores it under, so both have to build it from
// the same three values. None means no row has been written for that pool.
std::optional<db::ProductCost> readProductCost(sqlite::Connection& c, const QString& businessId,
                                               const QString& productId, const std::optional<QString>& variantId) {
  return query::queryOne<db::ProductCostsTable>(c, QStringLiteral("SELECT * FROM product_costs WHERE id = ?"),
                                                productCostPoolId(businessId, productId, variantId));
}

// The id is taken by value and copied into the job, because a reference could dangle once the
// coroutine is suspended; db is a reference and has to outlive the task. No worker is passed, so
// the folding runs inside the job.
QCoro::Task<> rebuildAllProductCostsJob(AppDb& db, QString businessId) {
  auto task = db.runLongJob([businessId](sqlite::Connection& c, const LongJobControl&) { rebuildAllProductCosts(c, businessId); });
  co_await task;
}

// Both arguments are copied into the job for the same reason. Products left out of changedFloors
// are folded from the start.
QCoro::Task<> recomputeProductCostsJob(AppDb& db, QSet<QString> productIds, QHash<QString, QDateTime> changedFloors) {
  auto task = db.runLongJob([productIds, changedFloors](sqlite::Connection& c, const LongJobControl&) {
    CostRecompute how;
    how.changedFloors = changedFloors;
    recomputeProductCosts(c, productIds, how);
  });
  co_await task;
}

QCoro::Task<> runOwedCostRefoldJob(AppDb& db) {
  auto task = db.runLongJob([](sqlite::Connection& c, const LongJobControl&) { runOwedCostRefold(c); });
  co_await task;
}

}  // namespace qirvane
