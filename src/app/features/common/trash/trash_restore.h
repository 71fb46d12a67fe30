#pragma once
// Bringing one trashed record back through its own repository, with what the screen
// says when the repository refuses, and whether a sync run should follow.
#include <QString>

#include <optional>

#include "core/repos/entry_repo.h"
#include "core/repos/supplier_repo.h"
#include "features/common/trash/trash_feed.h"

namespace qirvane {

class PartyRepo;
class ProviderContainer;

struct TrashRestoreOutcome {
  bool restored = false;
  QString failure;  // shown in error style when not empty
  bool sync = false;
};

// kind: the row's kind; id: the row's id; actor: the signed-in user (or "offline").
TrashRestoreOutcome trashRestore(ProviderContainer& container, TrashKind kind, const QString& id, const QString& actor);

// The party trash the supplier repository moves a supplier through, over the party
// repository: it keeps what the last call answered, so a refused write is not taken
// for a done one.
class PartyRepoTrash : public PartyTrash {
 public:
  explicit PartyRepoTrash(PartyRepo& parties) : parties_(parties) {}
  void moveToTrash(const QString& partyId, const QString& actorUserId) override;
  void restoreFromTrash(const QString& partyId, const QString& actorUserId) override;
  // The last call's answer; none before the first call.
  std::optional<LedgerResult> last() const { return last_; }
  bool lastWritten() const { return last_ == LedgerResult::Written; }

 private:
  PartyRepo& parties_;
  std::optional<LedgerResult> last_;
};

}  // namespace qirvane
