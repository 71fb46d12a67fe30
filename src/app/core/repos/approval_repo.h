#pragma once
// Approval requests of staff actions and of documents, and the owner's decisions on
// them. A repository that records a team member's action offers it here inside its
// own transaction (maybeQueueApproval); the owner approves (the action stands) or
// rejects (the action is taken back). A rejection and its undo are one transaction:
// when any step of the undo is refused, nothing of it stays and the request stays
// pending. Only the tables and actions of the approval catalogue are acted on, and
// only rows of the request's own business.
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/repos/approval_catalogue.h"
#include "core/repos/approval_seam.h"
#include "core/repos/approval_undo_ports.h"
#include "core/util/payload.h"
#include "db/tables/action_approvals.h"
#include "db/tables/business_members.h"

namespace qirvane {

class AppDb;
class CallRepo;
class TagRepo;

enum class DocGenGate { allow, requested, waiting };

struct ApprovalPorts {
  LedgerUndoPort* ledger = nullptr;
  StockUndoPort* stock = nullptr;
  const ApprovalRights* rights = nullptr;  // the stored reading when not given
};

class ApprovalRepo : public ApprovalQueue {
 public:
  explicit ApprovalRepo(AppDb& db, ApprovalPorts ports = {});
  ~ApprovalRepo() override;

  // Writes a pending request when the acting member's permissions ask approval for
  // the action; runs inside the caller's transaction. For a member whose permissions as
  // this device holds them ask none, the request only goes to the outbox, as "offered",
  // for the backend to keep should his rights as they stand ask approval.
  void maybeQueueApproval(const ApprovalOffer& offer) override;

  // Only the owner decides: both refuse (false, nothing changed) while the session is
  // an employee's, whatever decider id is passed. True when approved (or no longer pending).
  // Either throws RowGone, with nothing written, for a request gone meanwhile (in the trash,
  // or removed for good).
  bool approve(const QString& id, const QString& decidedBy);
  // True when rejected (or no longer pending); false when the undo was refused, in
  // which case nothing changed.
  bool reject(const QString& id, const QString& decidedBy, const std::optional<QString>& reason);

  // The document gate. An approved request opens it once across all of the member's
  // devices: the use is recorded on the request row itself (status "consumed",
  // synchronised) and in the device's own `doc_gen_consumed` table.
  DocGenGate docGenApprovalGate(const QString& employeeId, const QString& businessId, const QString& kind,
                                const std::optional<QString>& summary, const QString& targetRowId);
  void consumeDocGen(const QString& id);
  QSet<QString> consumedDocGenIds();

  std::optional<db::ActionApproval> load(const QString& id);
  QList<db::ActionApproval> group(const db::ActionApproval& row);

 private:
  struct Refused {};  // an undo step said no: the rejection's transaction rolls back

  bool sessionIsOwner();
  // The member's live, active, non-owner membership: the only actor whose actions ask approval.
  std::optional<db::BusinessMember> actingMember(const QString& businessId, const QString& userId);
  bool asksApproval(const QString& businessId, const QString& userId, const QString& key);
  void setStatus(const db::ActionApproval& row, const QString& status, const QString& decidedBy,
                 const std::optional<QString>& reason, bool notify);

  // Undo (all run inside reject's transaction).
  bool undoGroup(const QList<db::ActionApproval>& members, const QString& by);
  bool undo(const db::ActionApproval& row, const QString& by);
  bool undoSupplier(const db::ActionApproval& row, const QString& by);
  bool undoStockDoor(const db::ActionApproval& row, const QString& by);
  bool undoStockTake(const db::ActionApproval& row, const QString& by);
  bool undoEmployeePay(const db::ActionApproval& row, const QString& by);
  bool undoKhataClose(const db::ActionApproval& row, const Payload& map, const QString& by);
  static std::optional<Payload> undoMap(const db::ActionApproval& row);
  static QString countIdOf(const db::ActionApproval& row);

  // The request names only catalogue tables and rows of its own business.
  bool withinBusiness(const db::ActionApproval& row);
  bool rowOfOtherBusiness(const QString& table, const QString& rowId, const QString& businessId);

  // Table-level steps.
  bool trash(const QString& table, const QString& rowId, const QString& by, bool trashIt);
  bool isTrashed(const QString& table, const QString& rowId);
  bool targetExists(const QString& table, const QString& rowId);
  qint64 countMovements(const QString& countId, bool live);
  bool supplierWalletCanTakeLeg(const QString& businessId, const std::optional<QString>& walletId);
  bool restoreRow(const QString& table, const QString& rowId, const Payload& map, const QString& businessId);

  AppDb& db_;
  ApprovalPorts ports_;
  StoredApprovalRights storedRights_;
  std::unique_ptr<CallRepo> calls_;
  std::unique_ptr<TagRepo> tags_;
};

}  // namespace qirvane
