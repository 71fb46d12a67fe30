/*
 * Wires the ledger, stock, team and social repositories together as providers, each built from the
 * objects it watches, in nearly every case the database. Shared collaborators such as the approval
 * repository, the stock port and the alert gate are handed on as raw pointers; their own providers
 * keep ownership, and watching them ties the user's lifetime to theirs. Dependencies must run one
 * way: approvals rest on the undo repositories, and the ledger repositories rest on approvals.
 * Pushes and alert rules reach the repositories as plain functions, so those need not know the
 * provider graph.
 */
#include "core/repos/ledger_providers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/auth/permissions.h"
#include "core/engage/alert_gate.h"
#include "core/engage/push_service.h"
#include "core/prefs/user_prefs.h"
#include "core/util/async.h"

namespace qirvane {

namespace {

// Watches through the caller's ref, so the dependencies belong to the provider being built and not
// to this helper. The three pointers are borrowed. Since approvalRepoProvider is among them,
// nothing that it watches may call this function, or the providers would depend on each other in a
// circle.
LedgerPorts portsOf(Ref& ref) {
  return LedgerPorts{&ref.watch(approvalRepoProvider), &ref.watch(ledgerStockPortProvider), &ref.watch(customerAlertGateProvider)};
}

// The push to another user's devices; it runs on after the write and swallows its own
// failures.
void pushToUserSoon(const QString& title, const QString& body, const QJsonObject& data, const QString& businessId,
                    const QString& toUserId) {
  spawn(PushService::pushToUser(title, body, data, businessId, toUserId), nullptr, QStringLiteral("push to user"));
}

// The alert rules' answer for one kind of notice (the party's own business's rules).
std::function<bool(const db::Party&)> alertAllowedFor(Ref& ref, const QString& kind) {
  // The gate is looked up now and captured as a pointer, because the returned function runs later,
  // when ref may no longer be valid. It takes the business from each party, so one repository can
  // serve parties of several businesses under their own rules.
  CustomerAlertGate* gate = &ref.watch(customerAlertGateProvider);
  return [gate, kind](const db::Party& party) { return gate->allowed(party.businessId(), party, kind); };
}

}  // namespace

const Provider<CustomerAlertGate> customerAlertGateProvider{QStringLiteral("customerAlertGateProvider"), [](Ref& ref) {
  // The conversion to the base type gives the lambda the return type the provider expects; users
  // see the CustomerAlertGate interface and not the rule-based class behind it.
  return std::shared_ptr<CustomerAlertGate>(std::make_shared<PartyRulesAlertGate>(ref.watch(dbProvider)));
}};

// The signed-in member's, following the app mode and the member's row: every key outside
// employee mode, none for a member not loaded yet.
const Provider<LedgerPermissions> ledgerPermissionsProvider{QStringLiteral("ledgerPermissionsProvider"), [](Ref& ref) {
  // The conversions to the base pointer are needed because a lambda without a declared return type
  // must return the same type from every branch. The membership is not watched on this path, so
  // outside employee mode it plays no part in the result.
  if (ref.watch(appModeProvider).value() != appmode::kEmployee)
    return std::shared_ptr<LedgerPermissions>(std::make_shared<OwnerPermissions>());
  const auto& row = ref.watch(myMembershipProvider).value();
  // Two levels can be empty: the value may not have arrived, or it may have arrived without a row.
  // Both give an empty set of keys, so an employee gains no rights while loading.
  if (!row.hasValue() || !row.value())
    return std::shared_ptr<LedgerPermissions>(std::make_shared<GrantedPermissions>(QSet<QString>{}));
  return std::shared_ptr<LedgerPermissions>(std::make_shared<MemberPermissions>(*row.value()));
}};

const Provider<StockLedgerPort> ledgerStockPortProvider{QStringLiteral("ledgerStockPortProvider"), [](Ref& ref) {
  return std::make_shared<StockLedgerPort>(ref.watch(dbProvider));
}};

const Provider<ApprovalUndoRepos> approvalUndoProvider{QStringLiteral("approvalUndoProvider"), [](Ref& ref) {
  return std::make_shared<ApprovalUndoRepos>(ref.watch(dbProvider));
}};

const Provider<ApprovalRepo> approvalRepoProvider{QStringLiteral("approvalRepoProvider"), [](Ref& ref) {
  // The ports point at members of the object held by approvalUndoProvider. Watching it here,
  // rather than building one locally, keeps those members alive for the approval repository. These
  // undo repositories need just the database, which keeps the approval repository independent of
  // the ledger repositories built on it.
  auto& undo = ref.watch(approvalUndoProvider);
  return std::make_shared<ApprovalRepo>(ref.watch(dbProvider), ApprovalPorts{&undo.ledger, &undo.stock, nullptr});
}};

// ---- ledger ----

const Provider<EntryRepo> entryRepoProvider{QStringLiteral("entryRepoProvider"), [](Ref& ref) {
  return std::make_shared<EntryRepo>(ref.watch(dbProvider), portsOf(ref));
}};

const Provider<KhataRepo> khataRepoProvider{QStringLiteral("khataRepoProvider"), [](Ref& ref) {
  return std::make_shared<KhataRepo>(ref.watch(dbProvider), portsOf(ref));
}};

const Provider<PartyRepo> partyRepoProvider{QStringLiteral("partyRepoProvider"), [](Ref& ref) {
  // The supplier repository is watched for its cascade, so supplierRepoProvider must not in turn
  // watch the party repository. Its definition further down does no harm, as this body runs when
  // the provider is built and not when it is defined.
  return std::make_shared<PartyRepo>(ref.watch(dbProvider), portsOf(ref), supplierCascadeOf(ref.watch(supplierRepoProvider)));
}};

const Provider<PaymentRepo> paymentRepoProvider{QStringLiteral("paymentRepoProvider"), [](Ref& ref) {
  return std::make_shared<PaymentRepo>(ref.watch(dbProvider), portsOf(ref));
}};

const Provider<InstallmentRepo> installmentRepoProvider{QStringLiteral("installmentRepoProvider"), [](Ref& ref) {
  return std::make_shared<InstallmentRepo>(ref.watch(dbProvider), portsOf(ref));
}};

const Provider<TransferRepo> transferRepoProvider{QStringLiteral("transferRepoProvider"), [](Ref& ref) {
  return std::make_shared<TransferRepo>(ref.watch(dbProvider), portsOf(ref));
}};

const Provider<KhataGroupRepo> khataGroupRepoProvider{QStringLiteral("khataGroupRepoProvider"), [](Ref& ref) {
  return std::make_shared<KhataGroupRepo>(ref.watch(dbProvider), &ref.watch(approvalRepoProvider));
}};

const Provider<ReminderRepo> reminderRepoProvider{QStringLiteral("reminderRepoProvider"), [](Ref& ref) {
  return std::make_shared<ReminderRepo>(
      ref.watch(dbProvider), &ref.watch(customerAlertGateProvider),
      [](const QString& title, const QString& body, const QString& businessId, const QString& userId) {
        // The callback captures nothing, so it stays usable however long the reminder repository
        // keeps it. The kind in the data marks the push as a reminder for the receiving side.
        pushToUserSoon(title, body, QJsonObject{{QStringLiteral("kind"), QStringLiteral("reminder")}}, businessId, userId);
      });
}};

const Provider<DisputeRepo> disputeRepoProvider{QStringLiteral("disputeRepoProvider"), [](Ref& ref) {
  return std::make_shared<DisputeRepo>(ref.watch(dbProvider));
}};

const Provider<VisibilityRepo> visibilityRepoProvider{QStringLiteral("visibilityRepoProvider"), [](Ref& ref) {
  return std::make_shared<VisibilityRepo>(ref.watch(dbProvider));
}};

// ---- stock ----

const Provider<SupplierRepo> supplierRepoProvider{QStringLiteral("supplierRepoProvider"), [](Ref& ref) {
  return std::make_shared<SupplierRepo>(ref.watch(dbProvider), &ref.watch(approvalRepoProvider));
}};

const Provider<ProductRepo> productRepoProvider{QStringLiteral("productRepoProvider"), [](Ref& ref) {
  return std::make_shared<ProductRepo>(ref.watch(dbProvider), &ref.watch(approvalRepoProvider));
}};

const Provider<LotRepo> lotRepoProvider{QStringLiteral("lotRepoProvider"), [](Ref& ref) {
  return std::make_shared<LotRepo>(ref.watch(dbProvider));
}};

// One cell for each pair of business and product. The query runs while the provider is built and
// its answer is set before the cell is returned, so a reader finds data at once and no loading
// state. Nothing here updates the cell afterwards; a fresh answer comes from building it again.
const Family<AsyncCell<bool>, ProductKey> hasLivePiecesProvider{
    QStringLiteral("hasLivePiecesProvider"), [](Ref& ref, const ProductKey& key) {
      auto cell = std::make_shared<AsyncCell<bool>>();
      cell->setData(hasLivePieces(ref.watch(dbProvider), key.businessId, key.productId));
      return cell;
    }};

const Provider<FolderRepo> folderRepoProvider{QStringLiteral("folderRepoProvider"), [](Ref& ref) {
  return std::make_shared<FolderRepo>(ref.watch(dbProvider));
}};

// ---- team and social ----

const Provider<TeamRepo> teamRepoProvider{QStringLiteral("teamRepoProvider"), [](Ref& ref) {
  return std::make_shared<TeamRepo>(ref.watch(dbProvider));
}};

const Provider<BusinessRepo> businessRepoProvider{QStringLiteral("businessRepoProvider"), [](Ref& ref) {
  return std::make_shared<BusinessRepo>(ref.watch(dbProvider));
}};

const Provider<ProfileRepo> profileRepoProvider{QStringLiteral("profileRepoProvider"), [](Ref& ref) {
  return std::make_shared<ProfileRepo>(ref.watch(dbProvider));
}};

const Provider<NotificationRepo> notificationRepoProvider{QStringLiteral("notificationRepoProvider"), [](Ref& ref) {
  return std::make_shared<NotificationRepo>(ref.watch(dbProvider));
}};

const Provider<CallRepo> callRepoProvider{QStringLiteral("callRepoProvider"), [](Ref& ref) {
  return std::make_shared<CallRepo>(ref.watch(dbProvider), &ref.watch(approvalRepoProvider));
}};

const Provider<TagRepo> tagRepoProvider{QStringLiteral("tagRepoProvider"), [](Ref& ref) {
  return std::make_shared<TagRepo>(ref.watch(dbProvider), &ref.watch(approvalRepoProvider));
}};

const Provider<SectionRepo> sectionRepoProvider{QStringLiteral("sectionRepoProvider"), [](Ref& ref) {
  // Rebuilt with the party repository, so the pointer never outlives it.
  PartyRepo* parties = &ref.watch(partyRepoProvider);
  // The section repository receives this single function instead of the whole party repository, so
  // a party's section is still changed by PartyRepo, with the ports that it was given.
  return std::make_shared<SectionRepo>(
      ref.watch(dbProvider), [parties](const QString& partyId, const QString& actor, const std::optional<QString>& sectionId) {
        parties->setSection(partyId, actor, sectionId);
      });
}};

const Provider<ChatRepo> chatRepoProvider{QStringLiteral("chatRepoProvider"), [](Ref& ref) {
  return std::make_shared<ChatRepo>(ref.watch(dbProvider), [](const PushRequest& push) {
    // The request carries its data as JSON text. Text that does not parse, or that holds something
    // other than an object, becomes an empty object here, so the push still goes out with its
    // title and body.
    pushToUserSoon(push.title, push.body, QJsonDocument::fromJson(push.data.toUtf8()).object(), push.businessId,
                   push.toUserId);
  });
}};

const Provider<ComplaintRepo> complaintRepoProvider{QStringLiteral("complaintRepoProvider"), [](Ref& ref) {
  return std::make_shared<ComplaintRepo>(ref.watch(dbProvider));
}};

const Provider<BroadcastRepo> broadcastRepoProvider{QStringLiteral("broadcastRepoProvider"), [](Ref& ref) {
  // The kind is fixed when the provider is built, while the rules are asked for each party at the
  // time of the call.
  return std::make_shared<BroadcastRepo>(ref.watch(dbProvider), alertAllowedFor(ref, QStringLiteral("broadcast")));
}};

const Provider<OfferRepo> offerRepoProvider{QStringLiteral("offerRepoProvider"), [](Ref& ref) {
  // Uses a kind of its own, so the rules can answer differently for offers and for broadcasts to
  // the same party.
  return std::make_shared<OfferRepo>(ref.watch(dbProvider), alertAllowedFor(ref, QStringLiteral("new_offer")));
}};

const Provider<ProductReportRepo> productReportRepoProvider{QStringLiteral("productReportRepoProvider"), [](Ref& ref) {
  return std::make_shared<ProductReportRepo>(ref.watch(dbProvider));
}};

}  // namespace qirvane
