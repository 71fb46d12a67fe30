#pragma once
// The ledger, stock, approval, team and social repositories of the account's
// database, one per boot, rebuilt when the database changes. A staff member's
// action goes to the approval queue (which writes a request only when the member's
// permissions ask for one); sale lines and transfers move stock through the stock
// port; a rejected request is taken back through the undo ports.
#include <QHashFunctions>
#include <QString>

#include <memory>

#include "core/providers/provider_container.h"
#include "core/repos/approval_repo.h"
#include "core/repos/approval_undo_wiring.h"
#include "core/repos/call_repo.h"
#include "core/repos/dispute_repo.h"
#include "core/repos/entry_repo.h"
#include "core/repos/folder_repo.h"
#include "core/repos/installment_repo.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_seams.h"
#include "core/repos/ledger_stock_port.h"
#include "core/repos/lot_repo.h"
#include "core/repos/offer_repo.h"
#include "core/repos/party_repo.h"
#include "core/repos/payment_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/reminder_repo.h"
#include "core/repos/social_repos.h"
#include "core/repos/supplier_repo.h"
#include "core/repos/tag_repo.h"
#include "core/repos/team_repos.h"
#include "core/repos/transfer_repo.h"
#include "core/repos/visibility_repo.h"

namespace qirvane {

// The undo side of the approval queue: its own repositories, which queue nothing.
struct ApprovalUndoRepos {
  explicit ApprovalUndoRepos(AppDb& db) : stockPort(db), suppliers(db), ledger(db, &stockPort, &suppliers), stock(db, suppliers) {}
  StockLedgerPort stockPort;
  SupplierRepo suppliers;
  RepoLedgerUndo ledger;
  RepoStockUndo stock;
};

// The acting member's permissions as the ledger checks them: the owner's by default.
extern const Provider<LedgerPermissions> ledgerPermissionsProvider;
// Whether a notification may reach a customer: the customer's, the tags' and the shop's rules.
extern const Provider<CustomerAlertGate> customerAlertGateProvider;
extern const Provider<StockLedgerPort> ledgerStockPortProvider;
extern const Provider<ApprovalUndoRepos> approvalUndoProvider;
extern const Provider<ApprovalRepo> approvalRepoProvider;

extern const Provider<EntryRepo> entryRepoProvider;
extern const Provider<KhataRepo> khataRepoProvider;
extern const Provider<PartyRepo> partyRepoProvider;
extern const Provider<PaymentRepo> paymentRepoProvider;
extern const Provider<InstallmentRepo> installmentRepoProvider;
extern const Provider<TransferRepo> transferRepoProvider;
extern const Provider<KhataGroupRepo> khataGroupRepoProvider;
extern const Provider<ReminderRepo> reminderRepoProvider;
extern const Provider<DisputeRepo> disputeRepoProvider;
extern const Provider<VisibilityRepo> visibilityRepoProvider;

extern const Provider<SupplierRepo> supplierRepoProvider;
extern const Provider<ProductRepo> productRepoProvider;
extern const Provider<LotRepo> lotRepoProvider;
// A product of a business, as the key of the per-product providers.
struct ProductKey {
  QString businessId;
  QString productId;
  friend bool operator==(const ProductKey&, const ProductKey&) = default;
};
inline size_t qHash(const ProductKey& k, size_t seed = 0) { return qHashMulti(seed, k.businessId, k.productId); }
// Whether the product has a piece in stock (a live lot); answered from the local database.
extern const Family<AsyncCell<bool>, ProductKey> hasLivePiecesProvider;
extern const Provider<FolderRepo> folderRepoProvider;

extern const Provider<TeamRepo> teamRepoProvider;
extern const Provider<BusinessRepo> businessRepoProvider;
extern const Provider<ProfileRepo> profileRepoProvider;
extern const Provider<NotificationRepo> notificationRepoProvider;
extern const Provider<CallRepo> callRepoProvider;
extern const Provider<TagRepo> tagRepoProvider;
extern const Provider<SectionRepo> sectionRepoProvider;
extern const Provider<ChatRepo> chatRepoProvider;
extern const Provider<ComplaintRepo> complaintRepoProvider;
extern const Provider<BroadcastRepo> broadcastRepoProvider;
extern const Provider<OfferRepo> offerRepoProvider;
extern const Provider<ProductReportRepo> productReportRepoProvider;

}  // namespace qirvane
