/*
 * Writes khata groups, their memberships and the two flags a khata carries about its groups. The
 * writing methods wrap their work in one transaction and send row changes through OutboxTx. A
 * change to a group's flags or members ends in syncMirrors, which reads the stored rows back, so
 * it has to run after those rows are written. Adding and removing khatas can then queue one
 * approval request for the whole batch. Where a method takes a timestamp, it takes it once up
 * front, so the rows it touches carry the same time.
 */
#include "core/repos/khata_group_repo.h"

#include <algorithm>
#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/khata_phone.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/uuid.h"
#include "db/tables/khata_group_members.h"
#include "db/tables/khatas.h"

namespace qirvane {

using namespace db;

// The id is made before the transaction so that it can be handed back afterwards. A new group has
// no members yet, so there are no mirrors to sync.
QString KhataGroupRepo::create(const QString& businessId, const QString& actor, const QString& name) {
  const QString id = uuidV7();
  db_.transaction([&] {
    KhataGroupsCompanion c = KhataGroupsCompanion::insert(id, businessId, name);
    c.createdBy = actor;
    OutboxTx(db_).insert<KhataGroupsTable>(c);
  });
  return id;
}

// The name plays no part in the mirror flags, so no khata is touched here.
void KhataGroupRepo::rename(const KhataGroup& group, const QString& name) {
  db_.transaction([&] {
    OutboxTx tx(db_);
    tx.requireLive<KhataGroupsTable>(group.id());  // deleted meanwhile: refused, not written onto
    KhataGroupsCompanion c;
    c.id = group.id();
    c.name = name;
    tx.update<KhataGroupsTable>(c);
  });
}

void KhataGroupRepo::setHidden(const KhataGroup& group, bool hidden) {
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    KhataGroupsCompanion c;
    c.id = group.id();
    c.hidden = hidden;
    c.updatedAt = at;
    OutboxTx(db_).update<KhataGroupsTable>(c);
    // The group row is written first because syncMirrors reads its hidden flag from the database;
    // called earlier it would work out the old state again.
    syncMirrors(khataIdsOf(group.id()), at);
  });
}

void KhataGroupRepo::setHideFromCustomers(const KhataGroup& group, bool value) {
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    KhataGroupsCompanion c;
    c.id = group.id();
    c.hideFromCustomers = value;
    c.updatedAt = at;
    OutboxTx(db_).update<KhataGroupsTable>(c);
    // While the group is not hidden, syncMirrors leaves it out, so this value reaches the member
    // khatas only once setHidden hides the group and syncs again.
    syncMirrors(khataIdsOf(group.id()), at);
  });
}

void KhataGroupRepo::remove(const KhataGroup& group, const QString& actor) {
  // The group and its memberships leave with one stamp, so they read as one deletion.
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    OutboxTx tx(db_);
    KhataGroupsCompanion g;
    g.id = group.id();
    g.deletedAt = std::optional<QDateTime>(at);
    g.deletedBy = std::optional<QString>(actor);
    g.updatedAt = at;
    tx.update<KhataGroupsTable>(g);
    // Members are read while they are still live. After the loop the same filter would find none,
    // and there would be no khata ids left to sync.
    const QList<KhataGroupMember> members = query::queryList<KhataGroupMembersTable>(
        db_.connection(), QStringLiteral("SELECT * FROM khata_group_members WHERE group_id = ? AND deleted_at IS NULL"),
        group.id());
    QStringList khatas;
    for (const auto& m : members) {
      KhataGroupMembersCompanion c;
      c.id = m.id();
      c.deletedAt = std::optional<QDateTime>(at);
      c.deletedBy = std::optional<QString>(actor);
      c.updatedAt = at;
      tx.update<KhataGroupMembersTable>(c);
      khatas << m.khataId();
    }
    // A khata may still sit in another group. If groups A and B are both hidden and A is removed,
    // its in_hidden_group stays true; if B is not hidden, it turns false.
    syncMirrors(khatas, at);
  });
}

// DISTINCT folds several live memberships of one khata into a single id.
QStringList KhataGroupRepo::khataIdsOf(const QString& groupId) {
  return query::queryMapped<QString>(
      db_.connection(),
      QStringLiteral("SELECT DISTINCT khata_id FROM khata_group_members WHERE group_id = ? AND deleted_at IS NULL ORDER BY khata_id"),
      [](const sqlite::Statement& s) { return s.text(0); }, groupId);
}

void KhataGroupRepo::addKhatas(const QString& businessId, const QString& groupId, const QString& actor,
                               const QStringList& khataIds, bool queueApproval) {
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    const QStringList existing = khataIdsOf(groupId);
    QStringList added;
    OutboxTx tx(db_);
    for (const auto& k : khataIds) {
      // The first test skips khatas already in the group, the second skips repeats in the caller's
      // list. With A a member and A, B, B given, one row is inserted, for B.
      if (existing.contains(k) || added.contains(k)) continue;
      KhataGroupMembersCompanion c = KhataGroupMembersCompanion::insert(uuidV7(), businessId, groupId, k);
      c.createdBy = actor;
      c.createdAt = at;
      c.updatedAt = at;
      tx.insert<KhataGroupMembersTable>(c);
      added << k;
    }
    syncMirrors(added, at);
    // Only the newly inserted khatas go into the request, so undoing it cannot take out those that
    // were members before.
    if (queueApproval) queueGroupApproval(businessId, actor, groupId, true, added);
  });
}

void KhataGroupRepo::removeKhatas(const QString& groupId, const QStringList& khataIds, const QString& actor,
                                  bool queueApproval) {
  // An empty list ends here, before the check for a live group, so it is not refused even when the
  // group is deleted.
  if (khataIds.isEmpty()) return;
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    // A user's change (the one that offers an approval) to a group deleted meanwhile, here
    // or by a pull, is refused: its members stay as the delete left them. The undo of an
    // approval takes out what it added whatever became of the group since.
    if (queueApproval) OutboxTx(db_).requireLive<KhataGroupsTable>(groupId);
    const QList<KhataGroupMember> members = query::queryList<KhataGroupMembersTable>(
        db_.connection(),
        QStringLiteral("SELECT * FROM khata_group_members WHERE group_id = ? AND deleted_at IS NULL AND khata_id IN (") +
            query::placeholders(khataIds.size()) + QStringLiteral(") ORDER BY rowid"),
        groupId, khataIds);
    // Ids that are not live members match no row and raise no error. If none match, nothing is
    // written or queued, and first() below can count on a non-empty list.
    if (members.isEmpty()) return;
    OutboxTx tx(db_);
    QStringList removed;
    for (const auto& m : members) {
      KhataGroupMembersCompanion c;
      c.id = m.id();
      c.deletedAt = std::optional<QDateTime>(at);
      c.deletedBy = std::optional<QString>(actor);
      c.updatedAt = at;
      tx.update<KhataGroupMembersTable>(c);
      removed << m.khataId();
    }
    syncMirrors(removed, at);
    if (queueApproval) queueGroupApproval(members.first().businessId(), actor, groupId, false, removed);
  });
}

// Always counts as a user's change: refused on a deleted group, and offered for approval.
void KhataGroupRepo::removeKhata(const QString& groupId, const QString& khataId, const QString& actor) {
  removeKhatas(groupId, {khataId}, actor, true);
}

// Works the flags out afresh from the live memberships instead of switching them, so the result
// does not depend on which change led here.
void KhataGroupRepo::syncMirrors(const QStringList& khataIds, const std::optional<QDateTime>& at) {
  if (khataIds.isEmpty()) return;
  struct Flag {
    QString khataId;
    bool hideFromCustomers;
  };
  // Gives one row for each live membership in a live, hidden group. A khata with no such row is in
  // neither set below, so both its flags become false.
  const QList<Flag> flags = query::queryMapped<Flag>(
      db_.connection(),
      QStringLiteral("SELECT m.khata_id, g.hide_from_customers FROM khata_group_members m JOIN khata_groups g ON g.id = m.group_id "
                     "WHERE m.deleted_at IS NULL AND g.deleted_at IS NULL AND g.hidden = 1 AND m.khata_id IN (") +
          query::placeholders(khataIds.size()) + QStringLiteral(")"),
      [](const sqlite::Statement& s) { return Flag{s.text(0), s.i64(1) != 0}; }, khataIds);
  // A khata in two hidden groups, one of them also hidden from customers, yields two rows and ends
  // up in both sets. One such group is enough to set the customer flag.
  QSet<QString> hidden, hiddenForCustomers;
  for (const auto& f : flags) {
    hidden.insert(f.khataId);
    if (f.hideFromCustomers) hiddenForCustomers.insert(f.khataId);
  }
  // There is no filter on deleted_at, so trashed khatas keep their flags in step too.
  const QList<Khata> khatas = query::queryList<KhatasTable>(
      db_.connection(), QStringLiteral("SELECT * FROM khatas WHERE id IN (") + query::placeholders(khataIds.size()) +
                            QStringLiteral(")"),
      khataIds);
  OutboxTx tx(db_);
  for (const auto& k : khatas) {
    const bool h = hidden.contains(k.id()), c = hiddenForCustomers.contains(k.id());
    if (k.inHiddenGroup() == h && k.hiddenForCustomer() == c) continue;
    KhatasCompanion u;
    u.id = k.id();
    u.inHiddenGroup = h;
    u.hiddenForCustomer = c;
    if (at) u.updatedAt = *at;
    tx.update<KhatasTable>(u);
  }
}

void KhataGroupRepo::queueGroupApproval(const QString& businessId, const QString& actor, const QString& groupId, bool added,
                                        const QStringList& khataIds) {
  if (khataIds.isEmpty() || !approvals_) return;
  const auto group = money::rowById<KhataGroupsTable>(db_, groupId);
  QString object;
  // One khata is named by its label, several by their count, as in "Removed 3 khatas from group
  // Shop".
  if (khataIds.size() == 1) {
    const auto k = Phase1Queries(db_).getKhata(khataIds.first());
    object = QStringLiteral("khata #") + (k ? noLabel(*k) : QString());
  } else {
    object = QString::number(khataIds.size()) + QStringLiteral(" khatas");
  }
  const QString summary = ((added ? QStringLiteral("Added ") : QStringLiteral("Removed ")) + object +
                           (added ? QStringLiteral(" to") : QStringLiteral(" from")) + QStringLiteral(" group ") +
                           (group ? group->name() : QString()))
                              .trimmed();
  // The undo map lists khata ids, not membership row ids; the action name tells whether they were
  // added or removed.
  Payload undo;
  undo.set("business_id", businessId).set("group_id", groupId);
  Payload::Json ids = Payload::Json::array();
  for (const auto& k : khataIds) ids.push_back(k.toStdString());
  undo.json()["khata_ids"] = ids;
  approvals_->maybeQueueApproval({actor, businessId, added ? QStringLiteral("group_khata_add") : QStringLiteral("group_khata_remove"),
                                  QStringLiteral("khata_group_members"), groupId, summary, undo});
}

}  // namespace qirvane
