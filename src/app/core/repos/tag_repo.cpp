/*
 * Stores customer groups, their memberships and sections; group and membership writes go through
 * an OutboxTx opened inside a database transaction. A membership ends by stamping deleted_at on
 * its row, so membership reads filter on deleted_at IS NULL. addMember and setMembers change the
 * rows first and then call queueGroupApproval, which turns the party ids into a summary and an
 * undo payload for the ApprovalQueue. SectionRepo has no membership rows: a customer's section is
 * a column on parties, cleared through the SetSection callback.
 */
#include "core/repos/tag_repo.h"

#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/approval_seam.h"
#include "core/repos/repo_base.h"
#include "core/util/clock.h"
#include "core/util/uuid.h"
#include "db/tables/parties.h"
#include "db/tables/party_tags.h"

namespace qirvane {

namespace {

// The rowid order gives a fixed sequence, which setMembers carries over into its removed list.
// Both callers run this inside their transaction, so the rows match what that transaction goes on
// to change.
QList<db::PartyTag> liveMemberships(AppDb& db, const QString& tagId) {
  return query::queryList<db::PartyTagsTable>(
      db.connection(), QStringLiteral("SELECT * FROM party_tags WHERE tag_id = ? AND deleted_at IS NULL ORDER BY rowid"),
      tagId);
}

// The caller passes the time in, so all rows ended by one action carry the same stamp; deleteGroup
// uses the group's own deletion time.
void tagUnlink(OutboxTx& tx, const db::PartyTag& row, const QString& actorUserId, const QDateTime& at) {
  db::PartyTagsCompanion c;
  c.id = row.id();
  c.deletedAt = std::optional<QDateTime>(at);
  c.deletedBy = std::optional<QString>(actorUserId);
  c.updatedAt = at;
  tx.update<db::PartyTagsTable>(c);
}

// Adds a new row with a fresh id, even if the customer was in the group before; an ended
// membership is not revived. There is no check for an existing live row here, so callers must make
// it first.
void tagLink(OutboxTx& tx, const QString& businessId, const QString& tagId, const QString& partyId,
          const QString& actorUserId, const QDateTime& at) {
  db::PartyTagsCompanion c;
  c.createdAt = at;
  c.updatedAt = at;
  c.createdBy = std::optional<QString>(actorUserId);
  tx.insert<db::PartyTagsTable>(db::PartyTagsCompanion::insert(uuidV7(), businessId, partyId, tagId, c));
}

// Starts from an explicit array, so an empty list comes out as an empty array; that happens for
// the removed side when addMember queues.
Payload::Json tagIdArray(const QStringList& ids) {
  Payload::Json a = Payload::Json::array();
  for (const auto& id : ids) a.push_back(id.toStdString());
  return a;
}

}  // namespace

// The id is made up front and returned after the transaction, so a failed insert throws and the
// caller never gets an id without a row.
QString TagRepo::create(const QString& businessId, const QString& actorUserId, const QString& name) {
  const QString id = uuidV7();
  const QDateTime at = now();
  db_.transaction([&] {
    db::TagsCompanion c;
    c.createdAt = at;
    c.updatedAt = at;
    c.createdBy = std::optional<QString>(actorUserId);
    OutboxTx(db_).insert<db::TagsTable>(db::TagsCompanion::insert(id, businessId, name, c));
  });
  return id;
}

// Only the id is read from the tag passed in, so an outdated copy cannot write its other values
// back.
void TagRepo::rename(const db::Tag& tag, const QString& name) {
  // The stored colour stays, on this device and on the backend alike.
  db_.transaction([&] {
    OutboxTx tx(db_);
    tx.requireLive<db::TagsTable>(tag.id());  // deleted meanwhile: refused, not written onto
    db::TagsCompanion c;
    c.id = tag.id();
    c.name = name;
    tx.update<db::TagsTable>(c);
  });
}

// The group and its memberships are ended in one transaction: a group with three live members
// gives four updates, and a failure in one undoes them all.
void TagRepo::deleteGroup(const db::Tag& tag, const QString& actorUserId) {
  const QDateTime at = now();
  db_.transaction([&] {
    OutboxTx tx(db_);
    db::TagsCompanion c;
    c.id = tag.id();
    c.deletedAt = std::optional<QDateTime>(at);
    c.deletedBy = std::optional<QString>(actorUserId);
    c.updatedAt = at;
    tx.update<db::TagsTable>(c);
    for (const auto& m : liveMemberships(db_, tag.id())) tagUnlink(tx, m, actorUserId, at);
  });
}

void TagRepo::addMember(const QString& businessId, const QString& tagId, const QString& partyId,
                        const QString& actorUserId, bool queueApproval) {
  const QDateTime at = now();
  // Read and written in one transaction: a group (or a customer) gone meanwhile is
  // refused by the write itself.
  db_.transaction([&] {
    OutboxTx tx(db_, OutboxTx::Checks::basis);
    tx.requireLive<db::TagsTable>(tagId);
    const bool member = query::scalar<qint64>(db_.connection(),
                                              QStringLiteral("SELECT COUNT(*) FROM party_tags WHERE tag_id = ? AND "
                                                             "party_id = ? AND deleted_at IS NULL"),
                                              tagId, partyId) > 0;
    // Leaves the lambda with nothing written and no approval queued, so adding the same customer
    // twice is harmless. The live check above comes first, so a deleted group is refused even for
    // someone who is already a member.
    if (member) return;
    tagLink(tx, businessId, tagId, partyId, actorUserId, at);
    // Runs inside the transaction that made the link, so a throw while queueing takes the link
    // back too.
    if (queueApproval) queueGroupApproval(businessId, actorUserId, tagId, {partyId});
  });
}

// Queues no approval, so taking back a rejected addition does not raise another request. If the
// customer has no live row in the group, it returns before opening a transaction.
void TagRepo::removeMember(const QString& tagId, const QString& partyId, const QString& actorUserId) {
  const auto rows = query::queryList<db::PartyTagsTable>(
      db_.connection(), QStringLiteral("SELECT * FROM party_tags WHERE tag_id = ? AND party_id = ? AND deleted_at IS NULL"),
      tagId, partyId);
  if (rows.isEmpty()) return;
  const QDateTime at = now();
  db_.transaction([&] {
    OutboxTx tx(db_);
    for (const auto& r : rows) tagUnlink(tx, r, actorUserId, at);
  });
}

// Makes the live memberships equal to the wanted list. With A and B in the group and B, C, C
// wanted, B is left alone, C is linked once, A is unlinked, and one approval covers both changes.
void TagRepo::setMembers(const QString& businessId, const QString& tagId, const QString& actorUserId,
                         const QStringList& wantedPartyIds) {
  const QSet<QString> wanted(wantedPartyIds.begin(), wantedPartyIds.end());
  const QDateTime at = now();
  db_.transaction([&] {
    OutboxTx tx(db_, OutboxTx::Checks::basis);
    // The group as it stands inside the write: one deleted meanwhile takes no members
    // (and loses none), even when every wanted customer is a member already.
    tx.requireLive<db::TagsTable>(tagId);
    const auto current = liveMemberships(db_, tagId);
    QSet<QString> currentIds;
    for (const auto& m : current) currentIds.insert(m.partyId());
    QStringList added;
    QStringList removed;
    for (const auto& p : wantedPartyIds) {
      // The added check is what stops a customer listed twice from being linked twice, as
      // currentIds is not updated in the loop.
      if (currentIds.contains(p) || added.contains(p)) continue;
      tagLink(tx, businessId, tagId, p, actorUserId, at);
      added.append(p);
    }
    for (const auto& m : current) {
      if (wanted.contains(m.partyId())) continue;
      tagUnlink(tx, m, actorUserId, at);
      removed.append(m.partyId());
    }
    queueGroupApproval(businessId, actorUserId, tagId, added, removed);
  });
}

// Expects the membership rows to be written already and only describes them. An unchanged group or
// a repo built without an ApprovalQueue queues nothing.
void TagRepo::queueGroupApproval(const QString& businessId, const QString& actorUserId, const QString& tagId,
                                 const QStringList& added, const QStringList& removed) {
  if (added.isEmpty() && removed.isEmpty()) return;
  if (!approvals_) return;
  const auto group = query::queryOne<db::TagsTable>(db_.connection(), QStringLiteral("SELECT * FROM tags WHERE id = ?"), tagId);
  const QString groupName = group ? group->name() : QString();
  // A mixed change is worded and typed as an addition, with the removals visible only in the
  // suffix. Three added and one removed in group Retail gives "Added 3 customers to group Retail
  // (+3 / -1)".
  const bool adding = !added.isEmpty();
  const QStringList& main = adding ? added : removed;
  QString subject;
  // The early return guarantees that main has at least one entry, so a size other than one means
  // several.
  if (main.size() == 1) {
    const auto party = query::queryOne<db::PartiesTable>(db_.connection(),
                                                         QStringLiteral("SELECT * FROM parties WHERE id = ?"), main.first());
    subject = party ? party->name() : QStringLiteral("customer");
  } else {
    subject = QString::number(main.size()) + QStringLiteral(" customers");
  }
  const QString suffix = !added.isEmpty() && !removed.isEmpty()
                             ? QStringLiteral(" (+%1 / -%2)").arg(added.size()).arg(removed.size())
                             : QString();
  const QString summary = (QString(adding ? "Added" : "Removed") + " " + subject + " " + (adding ? "to" : "from") +
                           " group " + groupName + suffix)
                              .trimmed();
  // Both lists go into the undo data whatever the summary says, because reversing a mixed change
  // needs the removed ids as well as the added ones.
  Payload undo;
  undo.set("business_id", businessId).set("tag_id", tagId);
  undo.json()["added"] = tagIdArray(added);
  undo.json()["removed"] = tagIdArray(removed);
  approvals_->maybeQueueApproval({actorUserId, businessId,
                                  adding ? QStringLiteral("group_customer_add") : QStringLiteral("group_customer_remove"),
                                  QStringLiteral("party_tags"), tagId, summary, undo});
}

QString SectionRepo::create(const QString& businessId, const QString& actorUserId, const QString& name) {
  const QString id = uuidV7();
  const QDateTime at = now();
  db_.transaction([&] {
    db::SectionsCompanion c;
    c.createdAt = at;
    c.updatedAt = at;
    c.createdBy = std::optional<QString>(actorUserId);
    OutboxTx(db_).insert<db::SectionsTable>(db::SectionsCompanion::insert(id, businessId, name, c));
  });
  return id;
}

void SectionRepo::rename(const db::Section& section, const QString& name) {
  db_.transaction([&] {
    OutboxTx tx(db_);
    // Checked in the same transaction as the update, so a section deleted in the meantime is not
    // renamed.
    tx.requireLive<db::SectionsTable>(section.id());
    db::SectionsCompanion c;
    c.id = section.id();
    c.name = name;
    tx.update<db::SectionsTable>(c);
  });
}

void SectionRepo::deleteSection(const db::Section& section, const QString& actorUserId) {
  const QDateTime at = now();
  // One transaction: a failure anywhere leaves the members in the section that still shows.
  db_.transaction([&] {
    // The ids are collected into a list first, so the callback can change section_id without
    // disturbing the query that found them.
    const QStringList parties = query::queryMapped<QString>(
        db_.connection(),
        QStringLiteral("SELECT id FROM parties WHERE business_id = ? AND section_id = ? AND deleted_at IS NULL"),
        [](const sqlite::Statement& s) { return s.text(0); }, section.businessId(), section.id());
    // The callback's writes must join this open transaction for the delete to stay all or nothing.
    // An empty callback would throw here as soon as the section has a customer.
    for (const auto& p : parties) setSection_(p, actorUserId, std::nullopt);
    db::SectionsCompanion c;
    c.id = section.id();
    c.deletedAt = std::optional<QDateTime>(at);
    c.deletedBy = std::optional<QString>(actorUserId);
    c.updatedAt = at;
    OutboxTx(db_).update<db::SectionsTable>(c);
  });
}

}  // namespace qirvane
