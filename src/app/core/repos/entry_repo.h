#pragma once
// Entries of a khata: adding one (the busiest write of the app: the entry, its sale
// lines with their stock, its wallet legs, the balance caches, the installment
// statuses, the customer's notification and the approval request, in one
// transaction), editing, trashing and restoring it, duplicate marks, private notes,
// and the wallet heal callback. The only writer of entries rows.
//
// Refusals are results, never errors: every operation that may decline says why
// (LedgerResult), so a screen can tell the user what happened. Only a malformed
// payment split (assertLegs) and database failures throw.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/repos/ledger_seams.h"
#include "core/repos/wallet_legs.h"
#include "core/repos/wallet_ops.h"
#include "db/tables/entries.h"
#include "db/tables/entry_private_notes.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "db/tables/sale_items.h"

namespace qirvane {

class AppDb;

enum class [[nodiscard]] LedgerResult {
  Written,          // the change was written
  Missing,          // the row does not exist: nothing to do
  AlreadyRecorded,  // a retry of a write that already happened: nothing written again
  KhataClosed,      // money of a closed khata does not change
  WalletUnusable,   // a wallet of the payment is missing or trashed
  SettlementEntry,  // a closing entry changes only through the khata's reopening
  BalanceRule,      // the khata's balance would go below zero
  AlreadyTrashed,   // trashing a row that is already in the trash, or changing one that is
  NotTrashed,       // restoring a row that is live
  NoPermission,     // the acting member lacks a permission the action needs
};

// Stable text of a result ("khata_closed", ...), for logs and screens.
QString ledgerResultCode(LedgerResult r);

// One product line of a sale.
struct ProductSaleLine {
  std::optional<QString> productId;
  std::optional<QString> variantId;
  QString name;
  double qty = 0;
  qint64 unitPricePaisa = 0;
  std::optional<qint64> unitCostPaisa;
  std::optional<QString> costSource;  // "unit", "avg", "manual"
  std::optional<qint64> costValuePaisa;
  QStringList lotIds;
  qint64 discountPaisa = 0;

  // The line priced from the pieces of a lot quote.
  ProductSaleLine withLotCost(const LotQuote& cost) const;
  friend bool operator==(const ProductSaleLine&, const ProductSaleLine&) = default;
};

bool saleLineUsable(const ProductSaleLine& line);
qint64 saleLineGrossPaisa(const ProductSaleLine& line);
qint64 saleLineAmountPaisa(const ProductSaleLine& line);
ProductSaleLine clampToPieces(const ProductSaleLine& line, const LotQuote& cost);
// The key of a product and variant among the units a sale's lines gave up.
QString givenUpKey(const QString& productId, const std::optional<QString>& variantId);
// "Rice ×2.5, Oil": what the lines sold, as an entry note; none when no line has a name.
std::optional<QString> itemNoteFor(const QList<ProductSaleLine>& lines);
QString costPoolId(const QString& businessId, const QString& productId, const std::optional<QString>& variantId);
// A product id that names a product: set and not empty.
bool namesProduct(const std::optional<QString>& productId);

// Splits total over the weights by the largest remainder (ties to the lower index); the
// weights themselves when they are empty or sum to 0 or less.
QList<qint64> spreadProportional(const QList<qint64>& weights, qint64 total);

// Minus the amount for "received", plus it for any other type.
qint64 balanceEffect(const QString& type, qint64 amountPaisa);
// "in" for "received", "out" for "gave", none otherwise.
std::optional<QString> entryDirection(const QString& type);

struct AddEntryArgs {
  QString actorUserId;
  qint64 amountPaisa = 0;
  QString businessId;
  std::optional<QString> sourceDeviceId;
  QDateTime date;
  QString khataId;
  QString type;  // "gave", "received"
  std::optional<QString> note;
  std::optional<QString> photoUrl;
  std::optional<QString> paymentType;
  std::optional<QList<WalletLeg>> legs;
  QList<ProductSaleLine> productLines;
  std::optional<QString> settlement;  // "discount", "loss", "markup"
  std::optional<QString> paymentSubmissionId;
  bool notify = true;
  bool gateApproval = false;
  // The caller's id for the entry. A retry with the same id finds the first write and
  // writes nothing again (a write-off retried after a failure, say).
  std::optional<QString> id;
};

struct AddEntryResult {
  std::optional<QString> id;  // the entry written, or the one found on a retry
  LedgerResult result = LedgerResult::Written;
};

// For an action that adds or changes an entry as one of its steps: throws unless the step
// was written (or found written on a retry), so the whole action is refused and nothing of
// it stays. A right the member lacks throws NoAccess; any other refusal its result's code.
void requireEntryStep(LedgerResult r);

// paymentType, legs and accountId: absent keeps the stored value; a present none clears it.
struct EditEntryArgs {
  QString actorUserId;
  qint64 amountPaisa = 0;
  QDateTime date;
  QString entryId;
  std::optional<QString> note;
  std::optional<std::optional<QString>> paymentType;
  std::optional<QString> photoUrl;
  std::optional<QString> type;
  std::optional<std::optional<QList<WalletLeg>>> legs;
  std::optional<std::optional<QString>> accountId;
  bool allowRetypeAlways = false;
  bool notify = true;
  bool gateApproval = false;
};

class EntryRepo {
 public:
  explicit EntryRepo(AppDb& db, LedgerPorts ports = {});

  AddEntryResult addEntry(const AddEntryArgs& a);
  // Written, Missing (the entry vanished: nothing to do), KhataClosed, BalanceRule or
  // WalletUnusable.
  LedgerResult editEntry(const EditEntryArgs& a);
  LedgerResult moveToTrash(const QString& entryId, const QString& actorUserId, bool gateApproval = false,
                           bool notify = true);
  LedgerResult restoreFromTrash(const QString& entryId, const QString& actorUserId);
  // Trash (trashing true) or restore. Only a live entry is trashed and only a trashed one
  // restored, so a second trash never re-stamps the entry (its movements would no longer
  // come back with it) and a second restore never counts its balance twice.
  LedgerResult setDeleted(const QString& entryId, const QString& actorUserId, bool trashing, bool allowSettlement = false,
                          bool gateApproval = false, bool notify = true);

  static bool canRetype(const db::Entry& entry);
  std::optional<QString> retypeBlockedReason(const db::Entry& entry);

  void setDuplicateFlag(const db::Entry& entry);
  void clearDuplicateFlag(const QString& entryId);

  // ---- wallet legs (inside the caller's transaction) ----
  void deriveLegFor(const db::Entry& entry, const QString& actorUserId,
                    const std::optional<QList<WalletLeg>>& legs = std::nullopt);
  void reverseLegsFor(const QString& entryId, const QString& actorUserId);
  // The wallet heal callback: run when a trashed wallet comes back.
  void healEntryLegsForWallet(const QString& walletId, const QString& actorUserId);

  // ---- sale lines (inside the caller's transaction) ----
  QList<ProductSaleLine> quoteLotLines(const QString& businessId, const QList<ProductSaleLine>& lines);
  QList<std::optional<QString>> writeSaleItems(const QString& actorUserId, const QString& businessId, const QString& entryId,
                                               const QList<ProductSaleLine>& lines, const QDateTime& at,
                                               const QDateTime& saleDay);
  void sellLotLine(const ProductSaleLine& line, const QString& businessId, const std::optional<QString>& movementId);
  std::optional<qint64> avgCostFor(const QString& businessId, const QString& productId,
                                   const std::optional<QString>& variantId);

  // ---- reworking a khata's first sale ----
  // Inside the caller's transaction: the entry's live sale items trashed.
  void clearSaleItems(const QString& actorUserId, const QString& entryId, const QDateTime& at);
  void setKhataProducts(const QString& actorUserId, const QString& khataId, const QList<ProductSaleLine>& lines);
  void renameSaleLines(const QString& entryId, const std::optional<QString>& newName);
  bool spreadPrincipalSaleItems(const std::optional<QString>& entryId, const QString& khataId, qint64 totalPaisa);
  void alignPrincipalDate(const QString& khataId, const QDateTime& openedAt);
  void healPrincipalDatesOnce(const QStringList& businessIds);

  // ---- private notes ----
  std::optional<db::EntryPrivateNote> privateNote(const QString& entryId);
  std::shared_ptr<Watch<std::optional<db::EntryPrivateNote>>> watchPrivateNote(const QString& entryId);
  void setPrivateNote(const QString& businessId, const QString& entryId, const QString& actorUserId, const QString& note);

  std::optional<QString> accountLogNameFor(const QString& type, const std::optional<QString>& accountId,
                                           const std::optional<QString>& paymentType, const QList<WalletLeg>& legs);
  std::optional<QString> legNoteFor(const db::Entry& entry);
  bool khataAndPartyLive(const QString& khataId);
  std::optional<QList<WalletLeg>> usableLegs(const std::optional<QList<WalletLeg>>& legs);
  void notifyKhataCustomer(const QString& actorUserId, const QString& body, const QString& businessId,
                           const QString& khataId, const QString& kind);

 private:
  void offer(const QString& actor, const QString& business, const QString& action, const QString& rowId,
             const QString& summary, const std::optional<Payload>& undo = std::nullopt);
  // givenUp: per product and variant (givenUpKey), the units the sale's earlier lines gave
  // up to a sale made first on another device; a line written again does not take them
  // out of stock again.
  void writeSaleLines(const QString& actor, const QString& businessId, const QString& entryId,
                      const QList<ProductSaleLine>& lines, const QDateTime& at, const QDateTime& day,
                      QHash<QString, double> givenUp = {});
  QHash<QString, double> unitsGivenUp(const QString& entryId);
  QDateTime entryStamp(const QDateTime& start, const QString& entryId);
  void afterMoneyChange(const QString& khataId, qint64 delta);
  // note: the leg note when the caller knows it already.
  void deriveLegs(const db::Entry& entry, const QString& actorUserId, const std::optional<QList<WalletLeg>>& legs,
                  const std::optional<std::optional<QString>>& note);
  std::optional<QString> legNoteFrom(const db::Entry& entry, const std::optional<db::Khata>& khata,
                                     const std::optional<db::Party>& party);

  AppDb& db_;
  LedgerPorts ports_;
  WalletOps wallets_;
};

}  // namespace qirvane
