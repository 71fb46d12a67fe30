/*
 * Hands each undo operation to the entry, khata, party, group, product or supplier repository and
 * translates the answer. The ledger side builds its own repositories without an approval queue,
 * while the stock side owns a product repository and borrows the supplier repository, through
 * which it also reaches the stock movements. Detailed results are narrowed to true or false, or
 * dropped where the port returns nothing. No transaction is opened here, so a caller that needs
 * several of these calls to stand or fall together has to open one around them.
 */
#include "core/repos/approval_undo_wiring.h"

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/query.h"
#include "core/repos/stock_ops.h"

namespace qirvane {

// Both callbacks capture the repository by reference, so it must outlive the port and whatever
// keeps a copy of the port.
SupplierCascadePort supplierCascadeOf(SupplierRepo& suppliers) {
  SupplierCascadePort p;
  p.distinctStamp = [&suppliers](const QString& partyId, const QDateTime& start) {
    return suppliers.distinctCascadeStamp(partyId, start);
  };
  p.cascade = [&suppliers](const QString& partyId, const QString& actor, const QDateTime& stamp, bool trashing) {
    suppliers.cascadeSpine(partyId, actor, stamp, trashing);
  };
  return p;
}

namespace {

// No approval queue and no alert gate: an undo queues nothing.
LedgerPorts undoPorts(LedgerStockPort* stock) { return LedgerPorts{nullptr, stock, nullptr}; }

}  // namespace

// The same stock pointer goes to the entry, khata and party repositories, so it must outlive this
// object. Without a supplier repository the party repository gets a default port; the pointer is
// tested before it is dereferenced.
RepoLedgerUndo::RepoLedgerUndo(AppDb& db, LedgerStockPort* stock, SupplierRepo* suppliers)
    : db_(db),
      entries_(db, undoPorts(stock)),
      khatas_(db, undoPorts(stock)),
      parties_(db, undoPorts(stock), suppliers ? supplierCascadeOf(*suppliers) : SupplierCascadePort{}),
      groups_(db, nullptr) {}

bool RepoLedgerUndo::trashEntry(const QString& entryId, const QString& by) {
  // Only Written counts as success. An entry that is already in the trash therefore gives false
  // here, while editEntryBack accepts that state as done.
  return entries_.moveToTrash(entryId, by, false, false) == LedgerResult::Written;
}

bool RepoLedgerUndo::restoreEntry(const QString& entryId, const QString& by) {
  return entries_.restoreFromTrash(entryId, by) == LedgerResult::Written;
}

bool RepoLedgerUndo::setEntryDeleted(const QString& entryId, const QString& by, bool deleted) {
  // One repository call serves both directions: deleted true trashes the entry, false brings it
  // back.
  return entries_.setDeleted(entryId, by, deleted, true, false, false) == LedgerResult::Written;
}

// Every before-value is copied over, set or not, and the repository decides what an absent one
// means. The account has two levels: an absent outer value leaves the account alone, while a
// present outer value holding an empty inner one says the entry had no account.
bool RepoLedgerUndo::editEntryBack(const QString& entryId, const QString& by, const EntryEditBack& back) {
  EditEntryArgs a;
  a.actorUserId = by;
  a.entryId = entryId;
  a.amountPaisa = back.amountPaisa;
  a.date = back.date;
  a.note = back.note;
  a.paymentType = back.paymentType;
  a.photoUrl = back.photoUrl;
  a.type = back.type;
  a.accountId = back.accountId;
  // The staff member's edit may have changed the entry's type, so the way back has to be open for
  // any type as well.
  a.allowRetypeAlways = true;
  a.notify = false;
  // An entry gone since (or in the trash) leaves nothing to put back: the rejection completes.
  const LedgerResult r = entries_.editEntry(a);
  return r == LedgerResult::Written || r == LedgerResult::Missing || r == LedgerResult::AlreadyTrashed;
}

// An undo finding the row already where it puts it (in or out of the trash, or gone) has
// nothing left to do; the result carries no other news for it.
void RepoLedgerUndo::trashKhata(const QString& khataId, const QString& by) { (void)khatas_.moveToTrash(khataId, by); }
void RepoLedgerUndo::restoreKhata(const QString& khataId, const QString& by) {
  (void)khatas_.restoreFromTrash(khataId, by);
}
void RepoLedgerUndo::trashParty(const QString& partyId, const QString& by) { (void)parties_.moveToTrash(partyId, by); }
void RepoLedgerUndo::restoreParty(const QString& partyId, const QString& by) {
  (void)parties_.restoreFromTrash(partyId, by);
}

void RepoLedgerUndo::addKhatasToGroup(const QString& businessId, const QString& groupId, const QString& by,
                                      const QStringList& khataIds) {
  groups_.addKhatas(businessId, groupId, by, khataIds, false);
}

void RepoLedgerUndo::removeKhatasFromGroup(const QString& groupId, const QStringList& khataIds, const QString& by) {
  groups_.removeKhatas(groupId, khataIds, by, false);
}

qint64 RepoLedgerUndo::recomputeKhata(const QString& khataId) {
  // The recompute has to come first: the query below only reads the cached column. A khata that no
  // longer exists reads as 0, the same as a settled one, so the result cannot tell the two apart.
  Phase1Queries(db_).recomputeBalancesForKhata(khataId);
  return query::scalarOpt<qint64>(db_.connection(), QStringLiteral("SELECT balance_paisa FROM khatas WHERE id = ?"), khataId)
      .value_or(0);
}

qint64 RepoLedgerUndo::recomputeParty(const QString& partyId, const QString& businessId) {
  Phase1Queries(db_).recomputeBalancesForParty(partyId, businessId);
  return query::scalarOpt<qint64>(db_.connection(), QStringLiteral("SELECT balance_paisa FROM parties WHERE id = ?"), partyId)
      .value_or(0);
}

// The supplier repository is kept by reference and must outlive this object; the product
// repository is its own and is built with a null second argument.
RepoStockUndo::RepoStockUndo(AppDb& db, SupplierRepo& suppliers) : db_(db), suppliers_(suppliers), products_(db, nullptr) {}

void RepoStockUndo::trashProduct(const QString& productId, const QString& by) { products_.moveToTrash(productId, by); }
void RepoStockUndo::restoreProduct(const QString& productId, const QString& by) { products_.restoreFromTrash(productId, by); }

void RepoStockUndo::reverseByCountId(const QString& countId, const QString& by) {
  suppliers_.stock().reverseByCountId(countId, by);
}

void RepoStockUndo::reverseMovementsByIds(const QString& by, const QStringList& movementIds) {
  // With no ids there is nothing to reverse, so the stock code is not called at all.
  if (movementIds.isEmpty()) return;
  suppliers_.stock().reverseMovementsByIds(by, movementIds, false, std::nullopt);
}

void RepoStockUndo::trashTransferLeg(const QString& by, const QString& movementId) {
  // Only a live movement yields its pair id. One that is missing or already trashed falls through
  // to the reversal by id below.
  const auto pair = query::scalarOpt<QString>(
      db_.connection(), QStringLiteral("SELECT transfer_pair_id FROM stock_movements WHERE id = ? AND deleted_at IS NULL"),
      movementId);
  // With a pair id, every movement of that group is addressed at once. If M1 and M2 both carry
  // pair P, passing either id reverses by P and takes both. A movement without a pair, or with an
  // empty pair id, is reversed alone.
  if (pair && !pair->isEmpty())
    suppliers_.stock().reverseMovementGroup(by, QStringLiteral("transfer_pair_id"), false, std::nullopt, *pair);
  else
    reverseMovementsByIds(by, {movementId});
}

void RepoStockUndo::trashPurchase(const QString& billId, const QString& by) { suppliers_.trashPurchase(billId, by, false); }
bool RepoStockUndo::restorePurchase(const QString& billId, const QString& by) { return suppliers_.restorePurchase(billId, by); }
void RepoStockUndo::trashPayment(const QString& paymentId, const QString& by) { suppliers_.trashPayment(paymentId, by, false); }
bool RepoStockUndo::restorePayment(const QString& paymentId, const QString& by) {
  return suppliers_.restorePayment(paymentId, by);
}

bool RepoStockUndo::changePurchaseSupplier(const QString& billId, const QString& by,
                                           const std::optional<QString>& supplierPartyId) {
  return suppliers_.changePurchaseSupplier(billId, by, supplierPartyId, false);
}

bool RepoStockUndo::editPurchaseBack(const QString& billId, const QString& by, const PurchaseEditBack& back) {
  PurchaseEdit e;
  e.purchaseId = billId;
  e.actorUserId = by;
  e.amountPaisa = back.amountPaisa;
  e.billNo = back.billNo;
  e.note = back.note;
  e.photoUrl = back.photoUrl;
  e.date = back.date;
  e.queueApproval = false;
  return suppliers_.editPurchase(e);
}

bool RepoStockUndo::editPaymentBack(const QString& paymentId, const QString& by, const PaymentEditBack& back) {
  SupplierRepo::PaymentEdit e;
  e.paymentId = paymentId;
  e.actorUserId = by;
  e.amountPaisa = back.amountPaisa;
  e.direction = back.direction;
  e.legs = back.legs;
  e.method = back.method;
  e.note = back.note;
  e.date = back.date;
  e.photoUrl = back.photoUrl;
  e.walletId = back.walletId;
  e.refNo = back.refNo;
  e.reason = back.reason;
  // Putting the payment back is itself an edit, and without this it could raise a new approval
  // request for the undo.
  e.queueApproval = false;
  e.dropUnusableWallet = true;
  return suppliers_.editPayment(e);
}

}  // namespace qirvane
