/*
 * Deletes trashed records for good, first on the backend and then on this device. Each operation
 * removes duplicate ids, in most cases narrows them to rows that are still trashed, awaits the
 * backend purge and only then deletes locally. The result tells only how the backend part went,
 * because a failed purge does not stop the local delete. When no ids are left to delete, the
 * answer is true and neither side is touched. The provider at the end connects the repo to the
 * sync engine, so that waiting changes go out before a purge.
 */
#include "core/repos/trash_repo.h"

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/queries/deletion_queries.h"
#include "core/db/queries/hard_delete.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/sync/sync_providers.h"
#include "core/db/query.h"

#include <QPointer>
#include "core/util/async.h"
#include "core/util/log.h"

namespace qirvane {

namespace {

// For plain ASCII literals only: the bytes are read as Latin-1, so UTF-8 text beyond ASCII would
// come out garbled.
QString trq(const char* s) { return QString::fromLatin1(s); }

// Keeps the first occurrence and the given order: b, a, b becomes b, a.
QStringList trDistinct(const QStringList& ids) {
  QStringList out;
  QSet<QString> seen;
  for (const auto& id : ids)
    if (!seen.contains(id)) {
      seen.insert(id);
      out.append(id);
    }
  return out;
}

Payload::Json jsonIds(const QStringList& ids) {
  auto arr = Payload::Json::array();
  for (const auto& id : ids) arr.push_back(toStd(id));
  return arr;
}

// The lists are passed as pointers but copied into the payload here, so they need to live only
// until this returns. An empty list is still sent, as an empty array under its name.
Payload purgeArgs(const QString& businessId, std::initializer_list<std::pair<const char*, const QStringList*>> lists) {
  Payload p;
  p.set(trq("p_business"), businessId);
  for (const auto& [name, ids] : lists) p.json()[name] = jsonIds(*ids);
  return p;
}

}  // namespace

// The parameters are taken by value because a coroutine outlives the caller's expression:
// references to temporaries would dangle after the first suspension.
QCoro::Task<bool> TrashRepo::purgeRemote(QString function, Payload args) {
  if (!backend_) co_return true;
  BackendClient* backend = backend_;
  // The push is skipped when the outbox is empty. If it fails, that is only logged and the purge
  // is still asked for.
  if (pushPending && query::scalar<qint64>(db_.connection(), trq("SELECT EXISTS (SELECT 1 FROM outbox)")) != 0) {
    try {
      auto pushing = pushPending();
      co_await pushing;
    } catch (const std::exception& e) {
      logLine("[trash] ", trq("push before the purge failed: ") + QString::fromUtf8(e.what()));
    }
  }
  try {
    // The same limit is set on the call itself and around the whole task, and the token ties the
    // request to the outer limit. The lambda captures copies and the backend pointer, not this.
    auto task = withTimeLimit<Payload>(kPurgeLimit, [backend, function, args](CancelToken token) {
      CallOptions options = CallOptions::limit(kPurgeLimit);
      options.cancel = token;
      return backend->rpc(function, args, options);
    });
    co_await task;
    co_return true;
  } catch (const std::exception& e) {
    // Errors end here as false instead of travelling on, since an exception would keep the callers
    // from reaching their local delete.
    logLine("[trash] ", function + trq(" failed: ") + QString::fromUtf8(e.what()));
    co_return false;
  }
}

QCoro::Task<bool> TrashRepo::permanentDelete(QString businessId, QStringList partyIds, QStringList khataIds, QStringList entryIds,
                                             QStringList productIds) {
  auto& c = db_.connection();
  harddelete::SubtreeSets sets;
  sets.partyIds = harddelete::trashedIdsOf(c, trq("parties"), businessId, trDistinct(partyIds));
  sets.khataIds = harddelete::trashedIdsOf(c, trq("khatas"), businessId, trDistinct(khataIds));
  sets.entryIds0 = harddelete::trashedIdsOf(c, trq("entries"), businessId, trDistinct(entryIds));
  sets.productIds = harddelete::trashedIdsOf(c, trq("products"), businessId, trDistinct(productIds));
  // Nothing in the trash any more counts as done, so the backend is not asked.
  if (sets.isEmpty()) co_return true;
  auto remote = purgeRemote(trq("purge_now"), purgeArgs(businessId, {{"p_party_ids", &sets.partyIds},
                                                                    {"p_khata_ids", &sets.khataIds},
                                                                    {"p_entry_ids", &sets.entryIds0},
                                                                    {"p_product_ids", &sets.productIds}}));
  // The answer is kept until the local job has finished and does not decide whether that job runs.
  const bool ok = co_await remote;
  // Off the UI thread: the rows still in the trash when the job begins (one restored
  // while the backend was asked stays), whole or finished at the next start.
  DeletionQueries deletion(db_);
  auto local = deletion.deleteForeverAsJob(businessId, sets);
  co_await local;
  co_return ok;
}

QCoro::Task<bool> TrashRepo::permanentDeleteLoans(QString businessId, QStringList personIds, QStringList txnIds) {
  auto& c = db_.connection();
  const QStringList people = harddelete::trashedIdsOf(c, trq("loan_people"), businessId, trDistinct(personIds));
  const QStringList txns = harddelete::trashedIdsOf(c, trq("loan_txns"), businessId, trDistinct(txnIds));
  // One list with ids is enough to go on; the other is then sent empty.
  if (people.isEmpty() && txns.isEmpty()) co_return true;
  auto remote = purgeRemote(trq("purge_loans_now"), purgeArgs(businessId, {{"p_person_ids", &people}, {"p_txn_ids", &txns}}));
  const bool ok = co_await remote;
  harddelete::hardDeleteLoanRows(c, businessId, people, txns);
  co_return ok;
}

// Payments come before bills in the local delete, while the backend gets both by name. The two
// lists have the same type, so swapping them would compile and aim each at the wrong table.
QCoro::Task<bool> TrashRepo::permanentDeleteSupplierRecords(QString businessId, QStringList paymentIds, QStringList purchaseIds) {
  auto& c = db_.connection();
  const QStringList payments = harddelete::trashedIdsOf(c, trq("supplier_payments"), businessId, trDistinct(paymentIds));
  const QStringList bills = harddelete::trashedIdsOf(c, trq("supplier_purchases"), businessId, trDistinct(purchaseIds));
  if (payments.isEmpty() && bills.isEmpty()) co_return true;
  auto remote =
      purgeRemote(trq("purge_supplier_records_now"), purgeArgs(businessId, {{"p_purchase_ids", &bills}, {"p_payment_ids", &payments}}));
  const bool ok = co_await remote;
  harddelete::hardDeleteSupplierRecords(c, businessId, payments, bills);
  co_return ok;
}

QCoro::Task<bool> TrashRepo::permanentDeleteWallets(QString businessId, QStringList txIds, QStringList walletIds) {
  // The parameters are the coroutine's own copies, so they can be overwritten with the distinct
  // ids and stay valid across the wait below.
  txIds = trDistinct(txIds);
  walletIds = trDistinct(walletIds);
  if (txIds.isEmpty() && walletIds.isEmpty()) co_return true;
  auto remote = purgeRemote(trq("purge_wallets_now"), purgeArgs(businessId, {{"p_wallet_ids", &walletIds}, {"p_tx_ids", &txIds}}));
  const bool ok = co_await remote;
  harddelete::hardDeleteWalletRows(db_.connection(), businessId, txIds, walletIds);
  co_return ok;
}

QCoro::Task<bool> TrashRepo::permanentDeleteVariants(QString businessId, QStringList variantIds) {
  auto& c = db_.connection();
  // The backend is sent just the ids found in the trash here, not the list as the caller gave it.
  const QStringList variants = harddelete::trashedIdsOf(c, trq("product_variants"), businessId, trDistinct(variantIds));
  if (variants.isEmpty()) co_return true;
  auto remote = purgeRemote(trq("purge_variants_now"), purgeArgs(businessId, {{"p_variant_ids", &variants}}));
  const bool ok = co_await remote;
  harddelete::hardDeleteVariantRows(c, businessId, variants);
  co_return ok;
}

QCoro::Task<bool> TrashRepo::permanentDeleteExpenses(QString businessId, QStringList expenseIds) {
  auto& c = db_.connection();
  const QStringList expenses = harddelete::trashedIdsOf(c, trq("expenses"), businessId, trDistinct(expenseIds));
  if (expenses.isEmpty()) co_return true;
  auto remote = purgeRemote(trq("purge_expenses_now"), purgeArgs(businessId, {{"p_expense_ids", &expenses}}));
  const bool ok = co_await remote;
  // Runs after a failed purge too; false then tells the caller that only the local rows were dealt
  // with.
  harddelete::hardDeleteExpenseRows(c, businessId, expenses);
  co_return ok;
}

const Provider<TrashRepo> trashRepoProvider{QStringLiteral("trashRepoProvider"), [](Ref& ref) {
  auto repo = std::make_shared<TrashRepo>(ref.read(dbProvider), backendClient());
  if (SyncEngine* engine = ref.read(syncEngineProvider).engine.get()) {
    // The engine may be destroyed while the repo is still held. The guarded pointer becomes null
    // in that case, and the push ends without doing anything. When there is no engine to begin
    // with, pushPending stays unset.
    QPointer<SyncEngine> alive(engine);
    repo->pushPending = [alive]() -> QCoro::Task<> {
      if (!alive) co_return;
      auto push = alive->pushNow();
      co_await push;
    };
  }
  return repo;
}};

}  // namespace qirvane
