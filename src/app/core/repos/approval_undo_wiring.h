#pragma once
// The ledger and stock repositories as the approval side takes a staff member's
// action back: every call acts as the deciding owner, queues no approval request and
// tells no customer, and runs inside the rejection's transaction.
#include <memory>

#include "core/repos/approval_undo_ports.h"
#include "core/repos/entry_repo.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_seams.h"
#include "core/repos/party_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/supplier_repo.h"

namespace qirvane {

class AppDb;

// The supplier cascade a party's trash carries, from the supplier repository.
SupplierCascadePort supplierCascadeOf(SupplierRepo& suppliers);

class RepoLedgerUndo final : public LedgerUndoPort {
 public:
  // stock: the stock seam the entries move stock through (not owned); suppliers: the
  // repository a supplier party's trash cascades to (not owned, may be none).
  RepoLedgerUndo(AppDb& db, LedgerStockPort* stock, SupplierRepo* suppliers = nullptr);

  bool trashEntry(const QString& entryId, const QString& by) override;
  bool restoreEntry(const QString& entryId, const QString& by) override;
  bool setEntryDeleted(const QString& entryId, const QString& by, bool deleted) override;
  bool editEntryBack(const QString& entryId, const QString& by, const EntryEditBack& back) override;
  void trashKhata(const QString& khataId, const QString& by) override;
  void restoreKhata(const QString& khataId, const QString& by) override;
  void trashParty(const QString& partyId, const QString& by) override;
  void restoreParty(const QString& partyId, const QString& by) override;
  void addKhatasToGroup(const QString& businessId, const QString& groupId, const QString& by,
                        const QStringList& khataIds) override;
  void removeKhatasFromGroup(const QString& groupId, const QStringList& khataIds, const QString& by) override;
  qint64 recomputeKhata(const QString& khataId) override;
  qint64 recomputeParty(const QString& partyId, const QString& businessId) override;

 private:
  AppDb& db_;
  EntryRepo entries_;
  KhataRepo khatas_;
  PartyRepo parties_;
  KhataGroupRepo groups_;
};

class RepoStockUndo final : public StockUndoPort {
 public:
  RepoStockUndo(AppDb& db, SupplierRepo& suppliers);

  void trashProduct(const QString& productId, const QString& by) override;
  void restoreProduct(const QString& productId, const QString& by) override;
  void reverseByCountId(const QString& countId, const QString& by) override;
  void reverseMovementsByIds(const QString& by, const QStringList& movementIds) override;
  void trashTransferLeg(const QString& by, const QString& movementId) override;
  void trashPurchase(const QString& billId, const QString& by) override;
  bool restorePurchase(const QString& billId, const QString& by) override;
  void trashPayment(const QString& paymentId, const QString& by) override;
  bool restorePayment(const QString& paymentId, const QString& by) override;
  bool changePurchaseSupplier(const QString& billId, const QString& by,
                              const std::optional<QString>& supplierPartyId) override;
  bool editPurchaseBack(const QString& billId, const QString& by, const PurchaseEditBack& back) override;
  bool editPaymentBack(const QString& paymentId, const QString& by, const PaymentEditBack& back) override;

 private:
  AppDb& db_;
  SupplierRepo& suppliers_;
  ProductRepo products_;
};

}  // namespace qirvane
