#pragma once
// Khatas: opening one with its number, editing its details, moving it to another
// party, closing and reopening, trash and restore with the wallet legs of its entries,
// and its custom field values and private note. The acting member's permissions are
// checked here: opening needs "add_khata"; changing the number, the dates or the
// customer needs "edit_khata".
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/repos/entry_repo.h"
#include "core/repos/ledger_seams.h"
#include "core/util/payload.h"
#include "db/tables/khata_private_notes.h"
#include "db/tables/khatas.h"

namespace qirvane {

class AppDb;

struct CreateKhataArgs {
  QString actorUserId;
  QString businessId;
  std::optional<QString> description;
  std::optional<QDateTime> dueDate;
  std::optional<qint64> khataNo;  // none: the next free number of the series
  std::optional<QString> prefix;
  std::optional<QString> suffix;
  QString name = QStringLiteral("Khata");
  QDateTime openedAt;
  QString partyId;
  bool gateApproval = false;
};

struct CreateKhataResult {
  std::optional<QString> id;
  LedgerResult result = LedgerResult::Written;
};

struct KhataDetails {
  QString actorUserId;
  std::optional<QString> description;
  std::optional<QDateTime> dueDate;
  std::optional<qint64> khataNo;  // none keeps the number
  QString name;
  QDateTime openedAt;
  bool gateApproval = false;
  // Taken only together with a number; a present none clears.
  std::optional<std::optional<QString>> khataNoPrefix;
  std::optional<std::optional<QString>> khataNoSuffix;
};

class KhataRepo {
 public:
  explicit KhataRepo(AppDb& db, LedgerPorts ports = {});

  CreateKhataResult createKhata(const LedgerPermissions& perms, const CreateKhataArgs& a);
  LedgerResult updateDetails(const LedgerPermissions& perms, const QString& khataId, const KhataDetails& d);
  LedgerResult reassignParty(const LedgerPermissions& perms, const QString& khataId, const QString& newPartyId,
                             const QString& actorUserId);
  LedgerResult setClosed(const QString& khataId, const QString& actorUserId, bool closed,
                         const std::optional<QString>& reason = std::nullopt,
                         const std::optional<Payload>& undoExtras = std::nullopt);
  LedgerResult moveToTrash(const QString& khataId, const QString& actorUserId, bool gateApproval = false);
  LedgerResult restoreFromTrash(const QString& khataId, const QString& actorUserId);
  // Only a live khata is trashed and only a trashed one restored. at: the stamp (the
  // party's, when its party goes with it).
  LedgerResult setDeleted(const QString& khataId, const QString& actorUserId, bool deleted,
                          const std::optional<QDateTime>& at = std::nullopt, bool gateApproval = false);
  // Inside the caller's transaction.
  void healEntryLegsForParty(const QString& partyId, const QString& actorUserId);
  void cascadeEntryLegs(const db::Khata& khata, const QString& actorUserId, bool deleted);

  // ---- field values and private note ----
  void saveKhataFieldValues(const QString& actorUserId, const QString& businessId, const QString& khataId,
                            const QList<std::pair<QString, QString>>& values, const QSet<QString>& knownDefIds = {});
  std::optional<db::KhataPrivateNote> privateNote(const QString& khataId);
  std::shared_ptr<Watch<std::optional<db::KhataPrivateNote>>> watchPrivateNote(const QString& khataId);
  void setPrivateNote(const QString& businessId, const QString& khataId, const QString& actorUserId,
                      const std::optional<QString>& note);

 private:
  void offer(const QString& actor, const QString& business, const QString& action, const QString& rowId,
             const QString& summary, const std::optional<Payload>& undo = std::nullopt);

  AppDb& db_;
  LedgerPorts ports_;
};

}  // namespace qirvane
