#pragma once
// The approval queue as the money repositories see it: after a team member's action a
// repository offers it for approval; the queue decides whether a request is needed
// (a team member whose permissions ask approval for that action type) and writes it
// inside the caller's transaction. A small interface, so that the approval code that
// undoes actions through these repositories and the repositories never include each
// other.
#include <QString>

#include <optional>

#include "core/util/payload.h"

namespace qirvane {

struct ApprovalOffer {
  QString actorUserId;
  QString businessId;
  QString actionType;
  QString targetTable;
  QString targetRowId;
  QString summary;
  std::optional<Payload> undo;
};

// The undo snapshot of a row that an approval's rejection may put back: the row's
// backup form (the server form a backup stores for its table), so that the owner's
// device reads it as any backup; the wire form itself for a table without one.
Payload approvalSnapshot(const QString& table, Payload::Json wire);

class ApprovalQueue {
 public:
  virtual ~ApprovalQueue() = default;
  virtual void maybeQueueApproval(const ApprovalOffer& offer) = 0;
};

}  // namespace qirvane
