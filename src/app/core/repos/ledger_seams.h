#pragma once
// What the ledger repositories take from their neighbours, as small interfaces the
// caller supplies:
//  - LedgerPermissions: the acting member's permissions (an owner holds every one).
//    The ledger checks the few it guards itself instead of trusting the screens.
//  - LedgerStockPort: the stock-movement ledger and the stock lots. Sale lines move
//    stock, trashing an entry takes its movements along, and transfers are movements.
//    The stock repositories implement it; the ledger never writes stock rows itself.
//  - CustomerAlertGate: whether a notification of a kind may reach a customer (the
//    customer's own alert choices and the shop's rules). Without one every alert is
//    allowed.
// Every call of a port runs inside the caller's transaction and opens none of its own.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/repos/approval_seam.h"

namespace qirvane {

namespace db {
class Party;
}

// Permission keys the ledger checks.
namespace perm {
inline const QString addEntry = QStringLiteral("add_entry");
inline const QString editEntry = QStringLiteral("edit_entry");
inline const QString addKhata = QStringLiteral("add_khata");
inline const QString editKhata = QStringLiteral("edit_khata");
inline const QString manageInstallments = QStringLiteral("manage_installments");
}  // namespace perm

class LedgerPermissions {
 public:
  virtual ~LedgerPermissions() = default;
  virtual bool has(const QString& key) const = 0;
};

// The owner: every permission.
class OwnerPermissions final : public LedgerPermissions {
 public:
  bool has(const QString&) const override { return true; }
};

// A team member: exactly the keys given.
class GrantedPermissions final : public LedgerPermissions {
 public:
  explicit GrantedPermissions(QSet<QString> keys) : keys_(std::move(keys)) {}
  bool has(const QString& key) const override { return keys_.contains(key); }

 private:
  QSet<QString> keys_;
};

// One stock movement to append.
struct StockMove {
  QString actorUserId;
  QString businessId;
  QString productId;
  QString reason;  // "sale", "transfer_out", "transfer_in"
  double qty = 0;
  std::optional<QString> variantId;
  std::optional<qint64> unitCostPaisa;
  std::optional<qint64> costValuePaisa;
  std::optional<QString> entryId;
  std::optional<QString> saleItemId;
  std::optional<QString> transferPairId;
  std::optional<QString> note;
};

// The pieces of a quote still in stock (in the order asked), their total and average cost.
struct LotQuote {
  QStringList lotIds;
  std::optional<qint64> totalCostPaisa;
  std::optional<qint64> avgCostPaisa;
};

class LedgerStockPort {
 public:
  virtual ~LedgerStockPort() = default;
  // The new movement's id, or none when nothing was written.
  virtual std::optional<QString> addMovementInTx(const StockMove& move) = 0;
  // Trashes the entry's live movements under stamp (their pieces go back to stock), or
  // brings back exactly the movements trashed under stamp.
  virtual void reverseEntryMovements(const QString& entryId, const QString& actorUserId, bool restore,
                                     const std::optional<QDateTime>& stamp) = 0;
  // The same for the movements whose link column equals value ("transfer_pair_id").
  virtual void reverseMovementGroup(const QString& actorUserId, const QString& column, bool restore,
                                    const std::optional<QDateTime>& stamp, const QString& value) = 0;
  virtual void reverseMovementsByIds(const QString& actorUserId, const QStringList& ids, bool restore,
                                     const std::optional<QDateTime>& stamp) = 0;
  // Nothing written: which of the pieces are still in stock and what they cost.
  virtual LotQuote quoteUnits(const QString& businessId, const QStringList& lotIds, const QString& productId,
                              const std::optional<QString>& variantId) = 0;
  // Marks the pieces sold by the movement.
  virtual void sellUnits(const QString& businessId, const QString& saleMovementId, const QStringList& lotIds,
                         const QString& productId, const std::optional<QString>& variantId) = 0;
};

class CustomerAlertGate {
 public:
  virtual ~CustomerAlertGate() = default;
  // kind: "entry_added", "entry_edited", "entry_deleted", "payment_confirmed", ...
  virtual bool allowed(const QString& businessId, const db::Party& party, const QString& kind) = 0;
};

// The seams one repository works with. None of them is owned.
struct LedgerPorts {
  ApprovalQueue* approvals = nullptr;
  LedgerStockPort* stock = nullptr;
  CustomerAlertGate* alerts = nullptr;
};

}  // namespace qirvane
