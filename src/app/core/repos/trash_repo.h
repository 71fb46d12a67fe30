#pragma once
#include <functional>
// "Delete forever" from the trash: asks the backend to purge its copies at once, then
// removes the local rows whether or not the backend answered. Every operation answers
// true when the backend was asked and answered (or there is no backend) and false
// when only this device's copy is gone.
//
// Only trashed rows of the business are ever deleted: the ids are read again inside the
// local delete's own transaction, after the backend answered, so a row restored
// meanwhile (on another page, or by a pull of another device's restore) stays with
// everything under it. The cash drawer wallet never goes.
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>

#include "core/providers/provider_container.h"
#include "core/util/payload.h"

namespace qirvane {

class AppDb;
class BackendClient;

class TrashRepo {
 public:
  static constexpr std::chrono::milliseconds kPurgeLimit{20'000};

  TrashRepo(AppDb& db, BackendClient* backend) : db_(db), backend_(backend) {}

  // Sends the changes still waiting on this device (the sync engine's push). The
  // backend purges only rows it holds as trashed, so a move to trash made here must
  // reach it before the purge is asked for. Unset: nothing is sent first.
  std::function<QCoro::Task<>()> pushPending;

  QCoro::Task<bool> permanentDelete(QString businessId, QStringList partyIds = {}, QStringList khataIds = {}, QStringList entryIds = {},
                                    QStringList productIds = {});
  QCoro::Task<bool> permanentDeleteLoans(QString businessId, QStringList personIds = {}, QStringList txnIds = {});
  QCoro::Task<bool> permanentDeleteSupplierRecords(QString businessId, QStringList paymentIds = {}, QStringList purchaseIds = {});
  QCoro::Task<bool> permanentDeleteWallets(QString businessId, QStringList txIds = {}, QStringList walletIds = {});
  QCoro::Task<bool> permanentDeleteVariants(QString businessId, QStringList variantIds);
  QCoro::Task<bool> permanentDeleteExpenses(QString businessId, QStringList expenseIds);

 private:
  // The one place that calls the backend's purge procedures: true when the call
  // completed within the limit, false on any failure or time-out.
  QCoro::Task<bool> purgeRemote(QString function, Payload args);

  AppDb& db_;
  BackendClient* backend_;
};

extern const Provider<TrashRepo> trashRepoProvider;

}  // namespace qirvane
