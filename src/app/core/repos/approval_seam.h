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

class ApprovalQueue {
 public:
  virtual ~ApprovalQueue() = default;
  virtual void maybeQueueApproval(const ApprovalOffer& offer) = 0;
};

}  // namespace qirvane
