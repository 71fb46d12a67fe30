#pragma once
// What the approval side needs of the ledger and stock repositories to take a staff
// member's action back: small interfaces that those repositories' owners implement
// (and the account's providers hand to ApprovalRepo), so that neither side includes
// the other. Every operation acts as the deciding owner and never queues a new
// approval request. A port that is not given makes the requests that need it
// impossible to reject (the rejection reports false and nothing changes).
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/repos/wallet_legs.h"

namespace qirvane {

// The before-values an edited entry is rewritten with.
struct EntryEditBack {
  qint64 amountPaisa = 0;
  QDateTime date;
  std::optional<QString> note;
  std::optional<QString> paymentType;
  std::optional<QString> photoUrl;
  std::optional<QString> type;
  std::optional<std::optional<QString>> accountId;  // absent: unchanged
};

class LedgerUndoPort {
 public:
  virtual ~LedgerUndoPort() = default;
  // Entries: trash and restore with their legs and stock (false when refused).
  virtual bool trashEntry(const QString& entryId, const QString& by) = 0;
  virtual bool restoreEntry(const QString& entryId, const QString& by) = 0;
  // Trash or restore that also takes settlement entries and entries of closed
  // khatas; tells nobody.
  virtual bool setEntryDeleted(const QString& entryId, const QString& by, bool deleted) = 0;
  // Rewrites an entry with its before-values, any type change allowed; tells nobody.
  virtual bool editEntryBack(const QString& entryId, const QString& by, const EntryEditBack& back) = 0;
  virtual void trashKhata(const QString& khataId, const QString& by) = 0;
  virtual void restoreKhata(const QString& khataId, const QString& by) = 0;
  virtual void trashParty(const QString& partyId, const QString& by) = 0;
  virtual void restoreParty(const QString& partyId, const QString& by) = 0;
  virtual void addKhatasToGroup(const QString& businessId, const QString& groupId, const QString& by,
                                const QStringList& khataIds) = 0;
  virtual void removeKhatasFromGroup(const QString& groupId, const QStringList& khataIds, const QString& by) = 0;
  // Refresh the cached balances; each returns the row's balance afterwards.
  virtual qint64 recomputeKhata(const QString& khataId) = 0;
  virtual qint64 recomputeParty(const QString& partyId, const QString& businessId) = 0;
};

struct PurchaseEditBack {
  qint64 amountPaisa = 0;
  std::optional<QString> billNo;
  std::optional<QString> note;
  std::optional<QString> photoUrl;
  QDateTime date;
};

struct PaymentEditBack {
  qint64 amountPaisa = 0;
  QString direction;
  std::optional<QList<WalletLeg>> legs;
  std::optional<QString> method;
  std::optional<QString> note;
  QDateTime date;
  std::optional<QString> photoUrl;
  std::optional<QString> walletId;
  std::optional<QString> refNo;
  std::optional<std::optional<QString>> reason;  // absent: unchanged
};

class StockUndoPort {
 public:
  virtual ~StockUndoPort() = default;
  virtual void trashProduct(const QString& productId, const QString& by) = 0;
  virtual void restoreProduct(const QString& productId, const QString& by) = 0;
  // Trashes the live movements of a stock count.
  virtual void reverseByCountId(const QString& countId, const QString& by) = 0;
  // Trashes the live movements with these ids under one deletion stamp.
  virtual void reverseMovementsByIds(const QString& by, const QStringList& movementIds) = 0;
  // Trashes a transfer movement and its paired movement.
  virtual void trashTransferLeg(const QString& by, const QString& movementId) = 0;
  virtual void trashPurchase(const QString& billId, const QString& by) = 0;
  virtual bool restorePurchase(const QString& billId, const QString& by) = 0;
  virtual void trashPayment(const QString& paymentId, const QString& by) = 0;
  virtual bool restorePayment(const QString& paymentId, const QString& by) = 0;
  virtual bool changePurchaseSupplier(const QString& billId, const QString& by,
                                      const std::optional<QString>& supplierPartyId) = 0;
  virtual bool editPurchaseBack(const QString& billId, const QString& by, const PurchaseEditBack& back) = 0;
  virtual bool editPaymentBack(const QString& paymentId, const QString& by, const PaymentEditBack& back) = 0;
};

// The permission catalogue's answer to "does this member's permission set ask
// approval under this key". The catalogue's owner supplies the reading; the stored
// reading (StoredApprovalRights) takes only the text "true".
class ApprovalRights {
 public:
  virtual ~ApprovalRights() = default;
  virtual bool asksApproval(const QString& permissionsJson, const QString& key) const = 0;
};

class StoredApprovalRights : public ApprovalRights {
 public:
  bool asksApproval(const QString& permissionsJson, const QString& key) const override;
};

}  // namespace qirvane
