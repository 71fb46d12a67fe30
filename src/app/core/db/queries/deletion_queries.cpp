/*
 * Puts the functions of harddelete and foreverdelete behind one object that supplies the account's
 * connection and, where needed, the current time. The plain methods run at once on
 * db_.connection() and return when the work is done. The coroutines hand a lambda to
 * db_.runLongJob, which calls it with a connection and a LongJobControl, and they finish when the
 * awaited task does. Claiming the purge day and purging are separate calls, so the once-a-day
 * limit holds only for a caller that asks claimTrashPurgeDay first.
 */
#include "core/db/queries/deletion_queries.h"

#include "core/db/app_db.h"
#include "core/db/queries/forever_delete.h"
#include "core/util/clock.h"

namespace qirvane {

int DeletionQueries::applyDeletionTombstones() { return harddelete::applyDeletionTombstones(db_.connection()); }
int DeletionQueries::applyMoneySpineTombstones() { return harddelete::applyMoneySpineTombstones(db_.connection()); }
void DeletionQueries::hardDeleteSubtree(const QString& businessId, const harddelete::SubtreeSets& sets) {
  harddelete::hardDeleteSubtree(db_.connection(), businessId, sets);
}
bool DeletionQueries::isTombstoned(const QString& businessId, const QString& tableName, const QString& rowId) {
  return harddelete::isTombstoned(db_.connection(), businessId, tableName, rowId);
}
QSet<QString> DeletionQueries::pendingOutboxRowIds(const QString& tableName) {
  return harddelete::pendingOutboxRowIds(db_.connection(), tableName);
}
void DeletionQueries::purgeOldTrash() { harddelete::purgeOldTrash(db_.connection(), qirvane::now()); }
void DeletionQueries::hardDeleteLoanRows(const QString& businessId, const QStringList& personIds, const QStringList& txnIds) {
  harddelete::hardDeleteLoanRows(db_.connection(), businessId, personIds, txnIds);
}
void DeletionQueries::hardDeleteVariantRows(const QString& businessId, const QStringList& variantIds) {
  harddelete::hardDeleteVariantRows(db_.connection(), businessId, variantIds);
}
void DeletionQueries::hardDeleteSupplierRecords(const QString& businessId, const QStringList& paymentIds, const QStringList& purchaseIds) {
  harddelete::hardDeleteSupplierRecords(db_.connection(), businessId, paymentIds, purchaseIds);
}
void DeletionQueries::hardDeleteExpenseRows(const QString& businessId, const QStringList& expenseIds) {
  harddelete::hardDeleteExpenseRows(db_.connection(), businessId, expenseIds);
}
void DeletionQueries::hardDeleteWalletRows(const QString& businessId, const QStringList& txIds, const QStringList& walletIds) {
  harddelete::hardDeleteWalletRows(db_.connection(), businessId, txIds, walletIds);
}
void DeletionQueries::replayRecentHistoryPurges() { harddelete::replayRecentHistoryPurges(db_.connection(), qirvane::now()); }

QCoro::Task<> DeletionQueries::purgeOldTrashAsJob() {
  // The time is read before the job is handed over and captured by value, so the purge's cutoff
  // does not move however long the slices take.
  const QDateTime now = qirvane::now();
  auto task = db_.runLongJob([now](sqlite::Connection& c, const LongJobControl& control) { harddelete::TrashPurgeJob(now).runAll(c, control); });
  co_await task;
}

// The arguments are taken by value and copied again into the lambda: a coroutine can outlive the
// statement that started it, and references to the caller's lists could dangle by the time a slice
// reads them.
QCoro::Task<> DeletionQueries::hardDeleteSubtreeAsJob(QString businessId, harddelete::SubtreeSets sets) {
  auto task = db_.runLongJob([businessId, sets](sqlite::Connection& c, const LongJobControl& control) {
    harddelete::SubtreeDeleteJob(businessId, sets).runAll(c, control);
  });
  co_await task;
}

QCoro::Task<> DeletionQueries::deleteForeverAsJob(QString businessId, harddelete::SubtreeSets sets) {
  auto task = db_.runLongJob([businessId, sets](sqlite::Connection& c, const LongJobControl& control) {
    foreverdelete::run(c, businessId, sets, control);
  });
  co_await task;
}

QCoro::Task<> DeletionQueries::finishForeverDeletesAsJob() {
  auto task = db_.runLongJob([](sqlite::Connection& c, const LongJobControl& control) { foreverdelete::finishPending(c, control); });
  co_await task;
}

bool DeletionQueries::hasPendingForeverDeletes() { return foreverdelete::hasPending(db_.connection()); }

bool DeletionQueries::claimTrashPurgeDay() {
  const QString today = qirvane::now().date().toString(Qt::ISODate);
  const QString key = QStringLiteral("last_trash_purge_day");
  // The day is compared as yyyy-MM-dd text and stored before the caller starts the purge, so a
  // second call on that date gets false even while the first purge is still running.
  if (db_.getSetting(key) == today) return false;
  db_.setSetting(key, today);
  return true;
}

}  // namespace qirvane
