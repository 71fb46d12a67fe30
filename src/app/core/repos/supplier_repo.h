#pragma once
// The write side for suppliers: supplier accounts and their owed balance, bills (with
// their lines, stock and pieces), bill trash, restore and edits, and payments split
// over wallets. Every public write is one transaction: the rows, their outbox rows,
// the stock and wallet side effects, the account refresh, the approval request and
// the edit log commit together or not at all.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

#include "core/db/watch.h"

#include "core/repos/cost_correction_repo.h"
#include "core/repos/lot_repo.h"
#include "core/repos/stock_ops.h"
#include "core/repos/wallet_legs.h"
#include "core/repos/wallet_ops.h"
#include "core/util/payload.h"
#include "db/tables/parties.h"
#include "db/tables/products.h"
#include "db/tables/purchase_items.h"
#include "db/tables/supplier_accounts.h"
#include "db/tables/supplier_corrections.h"
#include "db/tables/supplier_payments.h"
#include "db/tables/supplier_purchases.h"

namespace qirvane {

class AppDb;
class ApprovalQueue;

// One bill line as the screens build it.
struct PurchaseLine {
  std::optional<QString> productId;
  std::optional<QString> variantId;
  QString itemName;
  std::optional<double> qty;
  std::optional<QString> unit;  // the product's pack unit when the line counts packs
  qint64 ratePaisa = 0;
  QList<LotUnit> units;
  std::optional<QString> condition;
  std::optional<QString> status;
  QString extraJson = QStringLiteral("[]");
  bool toStock = true;
  // The line's own amount when its rate is a rounded share of it (packs bought with
  // loose units, restated per unit); none: qty x rate.
  std::optional<qint64> exactAmountPaisa;

  // qty x rate rounded half away from zero; no qty counts as 1.
  static qint64 amountFor(std::optional<double> qty, qint64 ratePaisa);
  qint64 amountPaisa() const { return exactAmountPaisa ? *exactAmountPaisa : amountFor(qty, ratePaisa); }
  bool movesStock() const;
  // The variant, else the product, else the name lower-cased: groups the same item.
  static QString keyFor(const std::optional<QString>& productId, const QString& itemName,
                        const std::optional<QString>& variantId);
};

// Base units in one line unit: the pack size when the line's unit is the product's
// pack unit, else 1.
double packFactor(const db::Product& product, const std::optional<QString>& unit);
struct BaseIntake {
  double qty = 0;
  qint64 unitCostPaisa = 0;
};
// The line in base units, and the exact cost of one base unit in paisa.
BaseIntake baseIntakeOf(const db::Product& product, const PurchaseLine& line);

QString stockInApprovalSummary(qint64 amountPaisa, const QList<PurchaseLine>& lines, bool isReturn = false);

struct NewPurchase {
  QString actorUserId;
  qint64 amountPaisa = 0;
  QString businessId;
  QList<PurchaseLine> lines;
  std::optional<QString> note;
  QDateTime date;
  std::optional<QString> supplierPartyId;  // none: a bazaar bill
  std::optional<QString> billNo;
  QString kind = QStringLiteral("purchase");
  std::optional<QString> photoUrl;
  bool postStock = true;
  bool queueApproval = true;
  std::optional<QString> summary;
};

struct NewPayment {
  QString actorUserId;
  qint64 amountPaisa = 0;
  QString businessId;
  std::optional<QString> legNote;
  std::optional<QList<WalletLeg>> legs;
  QDateTime date;
  std::optional<QString> purchaseId;
  std::optional<QString> supplierPartyId;
  std::optional<QString> walletId;
  QString direction = QStringLiteral("out");
  std::optional<QString> method;
  std::optional<QString> note;
  std::optional<QString> photoUrl;
  std::optional<QString> reason;
};

struct PurchaseEdit {
  QString purchaseId;
  QString actorUserId;
  qint64 amountPaisa = 0;
  std::optional<QString> billNo;
  std::optional<QString> note;
  std::optional<QString> photoUrl;
  QDateTime date;
  std::optional<QList<PurchaseLine>> items;  // none keeps the lines
  std::optional<bool> postStock;             // none: what the bill did
  bool queueApproval = true;
  std::optional<QString> summary;
  // The bill as the editor loaded it. Given, only the fields changed against it are
  // written (OutboxTx::updateEdited): a field changed on another device meanwhile and
  // left here keeps that value; one changed in both places throws ChangedMeanwhile.
  std::optional<db::SupplierPurchase> asLoaded;
};

// The bill and the payment made with it, as one action.
struct PurchaseWithPayment {
  QString purchaseId;
  std::optional<QString> paymentId;
};

// The party trash as the supplier screens reach it: it stamps the party, trashes its
// khatas and runs cascadeSpine inside one transaction (the party repository).
class PartyTrash {
 public:
  virtual ~PartyTrash() = default;
  virtual void moveToTrash(const QString& partyId, const QString& actorUserId) = 0;
  virtual void restoreFromTrash(const QString& partyId, const QString& actorUserId) = 0;
};

class SupplierRepo {
 public:
  explicit SupplierRepo(AppDb& db, ApprovalQueue* approvals = nullptr);

  // ---- accounts ----
  std::optional<db::SupplierAccount> accountOf(const QString& businessId, const QString& partyId);
  bool setOpening(const QString& actorUserId, const QString& businessId, qint64 openingOwedPaisa,
                  const QString& partyId, bool keepAsOf = false, const std::optional<QDateTime>& openingAsOf = {});

  // ---- bills ----
  std::optional<QString> addPurchase(const NewPurchase& p);
  // A bill and its payment (purchase_id = the bill) in one transaction: neither is
  // written without the other. The payment's purchaseId is filled in here.
  std::optional<PurchaseWithPayment> addPurchaseWithPayment(const NewPurchase& p, NewPayment payment);
  QList<db::PurchaseItem> itemsOf(const QString& purchaseId);
  bool trashPurchase(const QString& purchaseId, const QString& actorUserId, bool queueApproval = true);
  std::optional<int> trashPurchaseWithPayments(const QString& purchaseId, const QString& actorUserId);
  bool restorePurchase(const QString& purchaseId, const QString& actorUserId);
  bool editPurchase(const PurchaseEdit& e);
  bool changePurchaseSupplier(const QString& purchaseId, const QString& actorUserId,
                              const std::optional<QString>& newSupplierId, bool queueApproval = true);
  std::optional<QString> convertBareStockIn(const QString& actorUserId, const QString& movementId);
  bool purchaseMovedStock(const QString& purchaseId);
  bool rateChangeHitsSoldStock(const QString& purchaseId, const QList<PurchaseLine>& lines);
  static Payload purchaseUndoMapOf(const db::SupplierPurchase& bill);
  // For each pool the bill's old or new stock lines touch: the change in the value the
  // bill puts into stock (returns count as stock going out).
  CostChanges poolCostChanges(const QString& purchaseId, const QString& kind, const QList<PurchaseLine>& lines,
                              bool postStock);

  // ---- payments ----
  // Refused (nothing written) when a named account is missing, trashed or archived.
  std::optional<QString> addPayment(const NewPayment& p);
  bool trashPayment(const QString& paymentId, const QString& actorUserId, bool queueApproval = true,
                    const std::optional<QString>& summary = std::nullopt);
  bool restorePayment(const QString& paymentId, const QString& actorUserId);
  QList<db::SupplierPayment> paymentsBornWith(const QString& purchaseId);
  void healSupplierLegsForWallet(const QString& walletId, const QString& actorUserId);

  struct PaymentEdit {
    QString paymentId;
    QString actorUserId;
    qint64 amountPaisa = 0;
    QString direction;
    std::optional<QList<WalletLeg>> legs;
    std::optional<QString> method;
    std::optional<QString> note;
    QDateTime date;
    std::optional<QString> photoUrl;
    std::optional<QString> walletId;
    std::optional<QString> legNote;
    bool queueApproval = true;
    std::optional<std::optional<QString>> reason;           // absent: keep
    std::optional<QString> refNo;
    std::optional<std::optional<QString>> supplierPartyId;  // absent: keep; null: open market
    // Putting a payment back as it was: an account trashed since is left off (the
    // payment keeps no account and no legs) instead of refusing the whole undo.
    bool dropUnusableWallet = false;
  };
  // Refused like addPayment when a named account can no longer be used, unless
  // dropUnusableWallet is set.
  bool editPayment(const PaymentEdit& e);
  static Payload paymentUndoMapOf(const db::SupplierPayment& payment);
  Payload paymentUndoMapWithLegs(const db::SupplierPayment& payment);

  // ---- balance corrections and the supplier cascade ----
  std::optional<QString> addCorrection(const QString& actorUserId, const QString& businessId, const QDateTime& date,
                                       const std::optional<QString>& note, const QString& partyId, qint64 targetPaisa);
  bool editCorrection(const QString& correctionId, const QString& actorUserId, const QDateTime& date,
                      const std::optional<QString>& note, qint64 targetPaisa);
  bool trashCorrection(const QString& correctionId, const QString& actorUserId);
  // Trashes (or brings back) everything of a supplier with the party's stamp; runs
  // inside the party trash's transaction.
  void cascadeSpine(const QString& partyId, const QString& actorUserId, const QDateTime& stamp, bool trashing);
  QDateTime distinctCascadeStamp(const QString& partyId, const QDateTime& start);

  // ---- the supplier party to the trash and back, through the party trash ----
  bool trashSupplierPerson(const QString& partyId, const QString& actorUserId, PartyTrash& parties);
  bool restoreSupplierPerson(const QString& partyId, const QString& actorUserId, PartyTrash& parties);

  // ---- reminders to self ----
  bool addSelfReminder(const QString& actorUserId, const QString& businessId, const QString& label,
                       const QString& partyId, const QDateTime& dueAt);

  // ---- watched reads of the supplier, stock-in and trash screens ----
  struct NamedPurchase {
    db::SupplierPurchase row;
    std::optional<QString> supplierName;
  };
  struct NamedPayment {
    db::SupplierPayment row;
    std::optional<QString> supplierName;
  };
  std::shared_ptr<Watch<QList<db::SupplierPurchase>>> watchBazaarPurchases(const QString& businessId, int limit);
  std::shared_ptr<Watch<QList<NamedPurchase>>> watchTrashedPurchasesNamed(const QString& businessId);
  std::shared_ptr<Watch<QList<db::SupplierPayment>>> watchBazaarPayments(const QString& businessId, int limit);
  std::shared_ptr<Watch<QList<NamedPayment>>> watchTrashedPaymentsNamed(const QString& businessId);
  std::shared_ptr<Watch<QList<db::SupplierCorrection>>> watchCorrections(const QString& partyId);

  StockOps& stock() { return stock_; }

 private:
  std::optional<db::Party> liveSupplier(const std::optional<QString>& partyId);
  std::optional<QString> ensureAccountInTx(const QString& actorUserId, const QString& businessId,
                                           const QString& partyId, bool deliberate = false);
  // Rebuilds and queues the supplier's account after a change to his money. An account in
  // the trash while he stands went with him (a pull brought its trash before his): a bill
  // or payment written or edited under it is refused (RowGone), and a bill or payment
  // trashed or restored (`leaveTrashed`) leaves it where it is.
  void touchAccount(const QString& businessId, const std::optional<QString>& partyId, const QString& actorUserId,
                    bool leaveTrashed = false);
  void rebuildAndPush(const QString& accountId);
  void pushAccount(const QString& accountId, const QDateTime& at);

  // touchSupplier false: the caller rebuilds the supplier's balance itself before the end.
  std::optional<QString> addPurchaseInTx(const NewPurchase& p, bool touchSupplier = true);
  std::optional<QString> addPaymentInTx(const NewPayment& p);
  // Old movements by item key (their time and id), handed to the lines that replace
  // those items: the new movement keeps the old one's time and derives its id from it.
  struct KeptMove {
    QDateTime at;
    QString id;
  };
  using KeptTimes = QHash<QString, QList<KeptMove>>;
  void writeItems(const QString& actorUserId, const QString& businessId, const QString& kind,
                  const QList<PurchaseLine>& lines, bool postStock, const QDateTime& billDay, const QString& billId,
                  const std::optional<QString>& supplierPartyId, bool replace, KeptTimes* keptTimes = nullptr);
  // What a line brings into stock: its product and its quantity in base units.
  struct LineIntake {
    db::Product product;
    BaseIntake base;
  };
  // None when the line moves no stock (no product, no quantity).
  std::optional<LineIntake> lineIntake(const PurchaseLine& line);
  // The line's movement (and its units); the product joins costsOwed, folded by the caller.
  void postLineStock(const db::PurchaseItem& item, const PurchaseLine& line, const LineIntake& intake,
                     const QString& actorUserId, const QString& kind, const std::optional<KeptMove>& replaced,
                     QSet<QString>& costsOwed);
  QDateTime distinctPurchaseStamp(const QString& purchaseId, const QStringList& itemIds, const QDateTime& start);
  void setPurchaseDeleted(const db::SupplierPurchase& bill, const QString& actorUserId, const QDateTime& stamp,
                          bool deleted);
  void reverseLineStock(const QString& purchaseId, const QString& actorUserId, bool restore,
                        const std::optional<QDateTime>& stamp = std::nullopt);
  void queueApproval(const QString& actorUserId, const QString& businessId, const QString& action,
                     const QString& summary, const QString& table, const QString& rowId,
                     const std::optional<Payload>& undo = std::nullopt);

  void deriveLegFor(const db::SupplierPayment& payment, const QString& actorUserId,
                    const std::optional<QString>& legNote = std::nullopt,
                    const std::optional<QList<WalletLeg>>& legs = std::nullopt);
  void revivePaymentLegs(const db::SupplierPayment& payment, const QString& actorUserId);
  std::optional<QList<WalletLeg>> usableLegs(const std::optional<QList<WalletLeg>>& legs);
  void setPaymentDeleted(const db::SupplierPayment& payment, const QString& actorUserId, const QDateTime& stamp,
                         bool deleted);

  bool canSendReminders(const QString& businessId, const QString& userId);

  AppDb& db_;
  ApprovalQueue* approvals_;
  WalletOps wallets_;
  StockOps stock_;
  LotRepo lots_;
  CostCorrectionRepo corrections_;
};

// ---- seam to the supplier queries ----
// owed_paisa of the account = its opening plus the live bills (returns negative) and
// live payments of the same supplier and business. Nothing else changes.
void rebuildSupplierCache(AppDb& db, const QString& accountId);

}  // namespace qirvane
