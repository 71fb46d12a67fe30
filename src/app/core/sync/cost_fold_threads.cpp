#include "core/sync/cost_fold_threads.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

namespace qirvane {

namespace {
Q_GLOBAL_STATIC(QThreadPool, costFoldPool)
}  // namespace

CostFoldWorker costFoldThreads() {
  return [](const QList<CostFoldJob>& jobs) {
    QThreadPool* pool = costFoldPool();
    if (pool->objectName().isEmpty()) pool->setObjectName(QString::fromLatin1(kCostFoldWorkerLabel));
    // One task per pool; the checkpoints come back in the jobs' order.
    return QtConcurrent::blockingMapped<QList<CostCheckpoint>>(
        pool, jobs, [](const CostFoldJob& job) { return foldCostJobs({job}).constFirst(); });
  };
}

}  // namespace qirvane
