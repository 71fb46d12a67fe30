#pragma once
// Collection calls made to a customer: one call-log row per khata of the call (or one
// without a khata), what came of it and when to call next. A team member's call is
// offered for approval; undo removes recorded calls again.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace qirvane {

class AppDb;
class ApprovalQueue;

class CallRepo {
 public:
  explicit CallRepo(AppDb& db, ApprovalQueue* approvals = nullptr) : db_(db), approvals_(approvals) {}

  // Returns the new call-log ids in the order of the khata ids.
  QStringList showLater(const QString& actorUserId, const QString& businessId, const QStringList& khataIds,
                        const std::optional<QString>& note, const QString& outcome, const QString& partyId,
                        const QDateTime& nextCallAt);
  void undo(const QStringList& callLogIds);

 private:
  void queueApproval(const QString& businessId, const QString& actorUserId, const QStringList& ids,
                     const std::optional<QString>& note, const QString& partyId, const QDateTime& nextCallAt);
  AppDb& db_;
  ApprovalQueue* approvals_;
};

}  // namespace qirvane
