#pragma once
// Named groups of khatas: a group may be hidden from the board and, when hidden, from
// customers too. Each member khata carries two mirror flags of its groups
// (in_hidden_group, hidden_for_customer), recomputed whenever a membership or a group
// changes. Adding and removing khatas offers an approval request with an undo map.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/repos/approval_seam.h"
#include "db/tables/khata_groups.h"

namespace qirvane {

class AppDb;

class KhataGroupRepo {
 public:
  explicit KhataGroupRepo(AppDb& db, ApprovalQueue* approvals = nullptr) : db_(db), approvals_(approvals) {}

  QString create(const QString& businessId, const QString& actorUserId, const QString& name);
  void rename(const db::KhataGroup& group, const QString& name);
  void setHidden(const db::KhataGroup& group, bool hidden);
  void setHideFromCustomers(const db::KhataGroup& group, bool value);
  void remove(const db::KhataGroup& group, const QString& actorUserId);
  // khataIds in the caller's order; ids already members are skipped.
  void addKhatas(const QString& businessId, const QString& groupId, const QString& actorUserId, const QStringList& khataIds,
                 bool queueApproval = true);
  void removeKhatas(const QString& groupId, const QStringList& khataIds, const QString& actorUserId, bool queueApproval = true);
  void removeKhata(const QString& groupId, const QString& khataId, const QString& actorUserId);

  QStringList khataIdsOf(const QString& groupId);
  // Writes (and queues) only the khatas whose flags change; at: their updated_at (none:
  // the time of each write).
  void syncMirrors(const QStringList& khataIds, const std::optional<QDateTime>& at = std::nullopt);

 private:
  void queueGroupApproval(const QString& businessId, const QString& actorUserId, const QString& groupId, bool added,
                          const QStringList& khataIds);

  AppDb& db_;
  ApprovalQueue* approvals_;
};

}  // namespace qirvane
