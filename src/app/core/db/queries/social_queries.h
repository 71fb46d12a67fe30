#pragma once
// Team, tags, sections and groups; the change history; approvals, ready documents,
// reports and names; chat, notifications, complaints, disputes and payment
// confirmations; the businesses of a user and what a shop hides from customers.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "db/tables/action_approvals.h"
#include "db/tables/business_members.h"
#include "db/tables/businesses.h"
#include "db/tables/complaint_updates.h"
#include "db/tables/complaints.h"
#include "db/tables/customer_visibility_settings.h"
#include "db/tables/disputes.h"
#include "db/tables/edit_logs.h"
#include "db/tables/khata_groups.h"
#include "db/tables/member_tag_assignments.h"
#include "db/tables/messages.h"
#include "db/tables/notifications.h"
#include "db/tables/parties.h"
#include "db/tables/party_assignments.h"
#include "db/tables/party_tags.h"
#include "db/tables/payment_methods.h"
#include "db/tables/payment_submissions.h"
#include "db/tables/sections.h"
#include "db/tables/shop_broadcasts.h"
#include "db/tables/tags.h"

namespace qirvane {

class AppDb;
namespace sqlite {
class Connection;
}

// ---- seams to the ledger reads and the approval repository ----
// The party search condition on the given alias with the pattern bound to ?NNN: the
// people list's search (the party's own text fields, phones, its khatas' number, name,
// description and item note, custom field values and live guarantors).
QString partyMatchCondition(const QString& partyAlias, int patternParam);
// What a team member may see, on the party alias `p`, the member bound to ?NNN.
QString assignedOnlyCondition(const QString& partyAlias, int memberParam);
// Merges the pending approvals of one employee on one target; the approval
// repository installs its own. Without one the list passes unchanged.
using ApprovalCollapser = std::function<QList<db::ActionApproval>(const QList<db::ActionApproval>&)>;
void setPendingApprovalCollapser(ApprovalCollapser collapse);

struct EditLogFeedArgs {
  std::optional<QString> action;
  std::optional<QString> actorUserId;
  std::optional<QStringList> entryIds;  // an empty list matches nothing
  std::optional<QDateTime> from;
  bool includeSuppliers = false;
  int limit = 100;
  std::optional<QStringList> targetTables;  // null or empty: no condition
  std::optional<QDateTime> to;
  friend bool operator==(const EditLogFeedArgs&, const EditLogFeedArgs&) = default;
};

// The change history feed on a given connection (a background read's own).
QList<db::EditLog> editLogsFeedOn(sqlite::Connection& connection, const QString& businessId, const EditLogFeedArgs& args);

// Reads the team, tags, sections, khata groups, visibility settings and the change history.
class Phase4Queries {
 public:
  explicit Phase4Queries(AppDb& db) : db_(db) {}

  // team, tags, sections, groups
  std::shared_ptr<Watch<QList<db::BusinessMember>>> watchEmployees(const QString& businessId);
  static QList<db::BusinessMember> employeesOn(sqlite::Connection& c, const QString& businessId);
  QStringList employeeUserIds(const QString& businessId);
  QList<db::MemberTagAssignment> tagAssignmentsFor(const QString& businessId, const QString& userId);
  QList<db::PartyAssignment> assignmentsFor(const QString& businessId, const QString& userId);
  std::shared_ptr<Watch<QList<db::Tag>>> watchTags(const QString& businessId);
  std::shared_ptr<Watch<QList<db::PartyTag>>> watchPartyTags(const QString& businessId);
  QList<db::PartyTag> partyTagsOf(const QString& partyId);
  QList<db::PartyTag> partyTagsForTag(const QString& tagId);
  std::shared_ptr<Watch<QList<db::Section>>> watchSections(const QString& businessId);
  QList<db::Party> partiesInSection(const QString& businessId, const QString& sectionId);
  QList<db::Party> customersWithLogin(const QString& businessId);
  QList<db::Party> partiesByIds(const QString& businessId, const QStringList& ids);
  QStringList allPhones(const QString& businessId);
  std::shared_ptr<Watch<QList<db::ShopBroadcast>>> watchBroadcasts(const QString& businessId);
  std::shared_ptr<Watch<std::optional<db::KhataGroup>>> watchKhataGroup(const QString& groupId);
  std::shared_ptr<Watch<QSet<QString>>> watchKhataGroupMemberIds(const QString& groupId);
  QList<db::Party> partiesByTagIds(const QString& businessId, const QStringList& tagIds);
  QList<db::Party> partiesByTag(const QString& businessId, const QString& tagId, const QString& query = {});
  std::shared_ptr<Watch<QList<db::Party>>> watchPartiesByTag(const QString& businessId, const QString& tagId, const QString& query = {});
  QList<std::pair<db::KhataGroup, qint64>> khataGroups(const QString& businessId, const std::optional<QString>& assignedToUserId = {});
  std::shared_ptr<Watch<QList<std::pair<db::KhataGroup, qint64>>>> watchKhataGroups(const QString& businessId,
                                                                                     const std::optional<QString>& assignedToUserId = {});

  // change history
  QList<db::EditLog> editLogsFeed(const QString& businessId, const EditLogFeedArgs& args);
  std::shared_ptr<Watch<QList<db::EditLog>>> watchEditLogsFeed(const QString& businessId, const EditLogFeedArgs& args);
  std::shared_ptr<Watch<QList<db::EditLog>>> watchEntryLogsInRange(const QString& businessId, const std::optional<QString>& actorUserId,
                                                                  const std::optional<QStringList>& entryIds,
                                                                  const std::optional<QDateTime>& from, const std::optional<QDateTime>& to);
  QList<db::EditLog> khataHistory(const QString& khataId, const std::optional<QString>& action, const std::optional<QDateTime>& from,
                                  const std::optional<QDateTime>& to, int limit = 300);
  std::shared_ptr<Watch<QList<db::EditLog>>> watchKhataHistory(const QString& khataId, const std::optional<QString>& action,
                                                              const std::optional<QDateTime>& from, const std::optional<QDateTime>& to,
                                                              int limit = 300);
  QStringList entryIdsOfParty(const QString& partyId);

  // employee businesses and customer visibility
  std::shared_ptr<Watch<QList<db::Business>>> watchEmployeeBusinesses(const QString& userId);
  QList<db::Business> employeeBusinesses(const QString& userId);
  std::shared_ptr<Watch<QList<db::CustomerVisibilitySetting>>> watchVisibilitySettings(const QString& businessId);
  QSet<QString> hiddenVisibilityKeys(const QString& businessId, const std::optional<QString>& userId);
  std::shared_ptr<Watch<QSet<QString>>> watchHiddenVisibilityKeys(const QString& businessId, const std::optional<QString>& userId);

 private:
  AppDb& db_;
};

struct CollectionDay {
  QDate day;
  qint64 given = 0;
  qint64 received = 0;
  friend bool operator==(const CollectionDay&, const CollectionDay&) = default;
};
struct CustomerReportDetails {
  QHash<QString, QStringList> extras;
  QHash<QString, QStringList> phones;
};

// Reads approvals, ready documents, report figures (collections, debtors) and member names.
class Phase4ReportQueries {
 public:
  explicit Phase4ReportQueries(AppDb& db) : db_(db) {}

  QList<db::ActionApproval> pendingApprovalsRaw(const QString& businessId);
  std::shared_ptr<Watch<QList<db::ActionApproval>>> watchPendingApprovalsRaw(const QString& businessId);
  std::shared_ptr<Watch<QList<db::ActionApproval>>> watchPendingApprovals(const QString& businessId);
  std::shared_ptr<Watch<qint64>> watchPendingApprovalCount(const QString& businessId);
  QList<db::ActionApproval> decidedApprovals(const QString& businessId, int limit, const QDateTime& now);
  std::shared_ptr<Watch<QList<db::ActionApproval>>> watchDecidedApprovals(const QString& businessId, int limit);
  bool hasAnyApproval(const QString& businessId);
  QList<db::ActionApproval> readyDocs(const QString& businessId, const QString& employeeUserId);
  std::shared_ptr<Watch<QList<db::ActionApproval>>> watchReadyDocs(const QString& businessId, const QString& employeeUserId);
  std::shared_ptr<Watch<qint64>> watchReadyDocsCount(const QString& businessId, const QString& employeeUserId);
  std::shared_ptr<Watch<QList<db::ActionApproval>>> watchWaitingDocs(const QString& businessId, const QString& employeeUserId);

  QList<CollectionDay> dailyCollection(const QString& businessId, const QDateTime& start, const QDateTime& end);
  QList<db::Party> topDebtors(const QString& businessId);
  QList<db::Party> customersByBalance(const QString& businessId);
  CustomerReportDetails customerReportDetails(const QString& businessId);
  QHash<QString, QString> memberNames(const QString& businessId);
  QHash<QString, QString> walletActorNames(const QString& businessId);

  // The approval and member reads on a given connection (a worker's own).
  static QList<db::ActionApproval> pendingApprovalsRawOn(sqlite::Connection& c, const QString& businessId);
  static QList<db::ActionApproval> decidedApprovalsOn(sqlite::Connection& c, const QString& businessId, int limit, const QDateTime& now);
  static bool hasAnyApprovalOn(sqlite::Connection& c, const QString& businessId);
  static QHash<QString, QString> memberNamesOn(sqlite::Connection& c, const QString& businessId);

 private:
  AppDb& db_;
};

struct ConversationListItem {
  QString conversationId;
  QString partyId;
  QString partyName;
  std::optional<QString> partyPhotoUrl;
  std::optional<QDateTime> lastMessageAt;
  std::optional<QString> lastBody;
  qint64 unreadCount = 0;
  friend bool operator==(const ConversationListItem&, const ConversationListItem&) = default;
};

// Reads chat, notifications, complaints, disputes, payment methods and a user's businesses.
class Phase2Queries {
 public:
  explicit Phase2Queries(AppDb& db) : db_(db) {}

  // chat and notifications
  // The shop's conversations; unread counts only what the customer's own login sent.
  QList<ConversationListItem> conversations(const QString& businessId, const QString& userId);
  std::shared_ptr<Watch<QList<ConversationListItem>>> watchConversations(const QString& businessId, const QString& userId);
  std::shared_ptr<Watch<QList<db::Message>>> watchMessages(const QString& conversationId);
  // Unread messages of the other side: for the shop's people those of each customer's
  // own login, for a customer everyone else's.
  std::shared_ptr<Watch<qint64>> watchUnreadMessages(const QString& businessId, const QString& userId, bool staffReader);
  QHash<QString, QDateTime> chatClearMarkers(const QString& userId);
  std::shared_ptr<Watch<QHash<QString, QDateTime>>> watchChatClearMarkers(const QString& userId);
  std::shared_ptr<Watch<QList<db::AppNotification>>> watchNotifications(const QString& userId);
  std::shared_ptr<Watch<qint64>> watchUnreadNotifications(const QString& userId);
  std::shared_ptr<Watch<QList<db::AppNotification>>> watchTeamMessages(const QString& userId, int limit = 100);
  std::shared_ptr<Watch<qint64>> watchUnreadTeamMessages(const QString& userId);

  // complaints, disputes, payment confirmations
  std::shared_ptr<Watch<QList<db::Complaint>>> watchComplaints(const QString& businessId);
  std::shared_ptr<Watch<QList<db::Complaint>>> watchComplaintsOfParty(const QString& partyId);
  std::shared_ptr<Watch<std::optional<db::Complaint>>> watchComplaint(const QString& complaintId);
  std::shared_ptr<Watch<QList<db::ComplaintUpdate>>> watchComplaintUpdates(const QString& complaintId);
  std::shared_ptr<Watch<qint64>> watchPendingComplaintCount(const QString& businessId);
  std::shared_ptr<Watch<QList<db::Dispute>>> watchOpenDisputes(const QString& businessId);
  std::shared_ptr<Watch<std::optional<db::Dispute>>> watchDisputeOfEntry(const QString& entryId);
  std::shared_ptr<Watch<QList<db::PaymentSubmission>>> watchPendingSubmissions(const QString& businessId);
  std::shared_ptr<Watch<QList<db::PaymentSubmission>>> watchSubmissionsOfParty(const QString& partyId);
  std::shared_ptr<Watch<QList<db::PaymentMethod>>> watchPaymentMethods(const QString& businessId, bool visibleOnly = false);
  std::optional<db::PaymentMethod> getPaymentMethod(const QString& id);
  std::optional<db::Party> getPartyById(const QString& partyId);

  // businesses of a user
  std::shared_ptr<Watch<QList<db::Business>>> watchOwnedBusinesses(const QString& userId);
  QSet<QString> ownedBusinessIds(const QString& userId);
  std::shared_ptr<Watch<QList<db::Business>>> watchCustomerBusinesses(const QString& userId);
  std::shared_ptr<Watch<std::optional<db::Party>>> watchMyPartyIn(const QString& businessId, const QString& userId);

 private:
  AppDb& db_;
};

}  // namespace qirvane
