#pragma once
// The deletion operations over the account's database: tombstone passes, guards,
// the 30-day trash purge, the local halves of "delete forever" and the history
// purge replay. The two large deletes also run as long jobs on a second
// connection, one short transaction per slice (runLongJob is their one use).
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "core/db/queries/hard_delete.h"

namespace qirvane {

class AppDb;

class DeletionQueries {
 public:
  explicit DeletionQueries(AppDb& db) : db_(db) {}

  int applyDeletionTombstones();
  int applyMoneySpineTombstones();
  void hardDeleteSubtree(const QString& businessId, const harddelete::SubtreeSets& sets);
  bool isTombstoned(const QString& businessId, const QString& tableName, const QString& rowId);
  QSet<QString> pendingOutboxRowIds(const QString& tableName);
  void purgeOldTrash();
  void hardDeleteLoanRows(const QString& businessId, const QStringList& personIds, const QStringList& txnIds);
  void hardDeleteVariantRows(const QString& businessId, const QStringList& variantIds);
  void hardDeleteSupplierRecords(const QString& businessId, const QStringList& paymentIds, const QStringList& purchaseIds);
  void hardDeleteExpenseRows(const QString& businessId, const QStringList& expenseIds);
  void hardDeleteWalletRows(const QString& businessId, const QStringList& txIds, const QStringList& walletIds);
  void replayRecentHistoryPurges();

  // Long jobs: each slice commits on its own; the tables are announced here after.
  QCoro::Task<> purgeOldTrashAsJob();
  QCoro::Task<> hardDeleteSubtreeAsJob(QString businessId, harddelete::SubtreeSets sets);
  // "Delete forever" of trashed roots (forever_delete.h): whole, or finished at the next
  // start by finishForeverDeletesAsJob.
  QCoro::Task<> deleteForeverAsJob(QString businessId, harddelete::SubtreeSets sets);
  QCoro::Task<> finishForeverDeletesAsJob();
  bool hasPendingForeverDeletes();

  // The once-a-day rule of the purge: true (and today's local date stored under
  // "last_trash_purge_day") when the purge has not run yet today.
  bool claimTrashPurgeDay();

 private:
  AppDb& db_;
};

}  // namespace qirvane
