#pragma once
// Customer groups (tags) with their memberships, and sections. A membership change
// by a team member is offered for approval; rejecting it takes the change back
// through removeMember and addMember.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "db/tables/sections.h"
#include "db/tables/tags.h"

namespace qirvane {

class AppDb;
class ApprovalQueue;

class TagRepo {
 public:
  explicit TagRepo(AppDb& db, ApprovalQueue* approvals = nullptr) : db_(db), approvals_(approvals) {}

  QString create(const QString& businessId, const QString& actorUserId, const QString& name);
  void rename(const db::Tag& tag, const QString& name);
  // Deletes the group and ends its live memberships; no approval request.
  void deleteGroup(const db::Tag& tag, const QString& actorUserId);
  // A group deleted meanwhile (here, or by a pull), or a customer gone, throws RowGone and
  // writes nothing.
  void addMember(const QString& businessId, const QString& tagId, const QString& partyId, const QString& actorUserId,
                 bool queueApproval = true);
  void removeMember(const QString& tagId, const QString& partyId, const QString& actorUserId);
  void setMembers(const QString& businessId, const QString& tagId, const QString& actorUserId,
                  const QStringList& wantedPartyIds);

 private:
  void queueGroupApproval(const QString& businessId, const QString& actorUserId, const QString& tagId,
                          const QStringList& added, const QStringList& removed = {});
  AppDb& db_;
  ApprovalQueue* approvals_;
};

class SectionRepo {
 public:
  // Moves one customer to a section (or none): the customer repository's operation.
  using SetSection = std::function<void(const QString& partyId, const QString& actorUserId,
                                        const std::optional<QString>& sectionId)>;
  SectionRepo(AppDb& db, SetSection setSection) : db_(db), setSection_(std::move(setSection)) {}

  QString create(const QString& businessId, const QString& actorUserId, const QString& name);
  void rename(const db::Section& section, const QString& name);
  // Moves every live customer of the section to no section, then deletes it.
  void deleteSection(const db::Section& section, const QString& actorUserId);

 private:
  AppDb& db_;
  SetSection setSection_;
};

}  // namespace qirvane
