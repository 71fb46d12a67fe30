#pragma once
// What the new-khata form holds when it is saved, the checks that may refuse the save
// (in the order the user meets them), and the writes of creating and of updating a
// khata, each one user action: one transaction, so a failure part-way leaves nothing
// written.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/khata/installment_draft.h"
#include "core/khata/khata_extras.h"
#include "core/khata/item_lines.h"
#include "core/khata/khata_opening.h"
#include "core/repos/ledger_seams.h"
#include "core/repos/wallet_legs.h"

namespace qirvane {
class AppDb;
class EntryRepo;
class KhataRepo;
class PartyRepo;
class InstallmentRepo;
}  // namespace qirvane

namespace qirvane::khata {

enum class KhataKind { FullPayment = 0, Credit = 1, Installments = 2 };

namespace permkey {
inline const QString addEntry = QStringLiteral("add_entry");
inline const QString editEntry = QStringLiteral("edit_entry");
inline const QString addKhata = QStringLiteral("add_khata");
inline const QString editKhata = QStringLiteral("edit_khata");
inline const QString manageInstallments = QStringLiteral("manage_installments");
inline const QString manageGuarantors = QStringLiteral("manage_guarantors");
inline const QString viewPrivateNotes = QStringLiteral("view_private_notes");
inline const QString viewBuyRate = QStringLiteral("view_buy_rate");
}  // namespace permkey

struct KhataForm {
  KhataKind kind = KhataKind::FullPayment;
  QString actorUserId;
  QString businessId;
  std::optional<QString> deviceId;
  std::optional<QString> partyId;
  QStringList guarantorIds;
  QString name;
  QString description;
  QString privateNote;
  QString khataNoText;
  QDateTime openedAt;
  std::optional<QDateTime> dueDate;
  QList<ItemLine> lines;
  QString totalText;
  QString advanceText;
  QString itemNameText;  // an edited khata's item name while its amounts are locked
  std::optional<InstallmentDraft> plan;
  QList<DraftLeg> split;  // the split of the money received at opening
  QList<KhataExtra> extras;  // the "Extra fields" rows, in form order
};

// Amounts the form derives (in paisa).
qint64 typedPaisa(const QString& text);  // round(value × 100) when it parses and is above 0, else 0
qint64 effectiveTotalPaisa(const KhataForm& f);
qint64 plannedPrincipalPaisa(const KhataForm& f, const LedgerPermissions& perms);
qint64 receivedPaisa(const KhataForm& f);
bool advanceOverTotal(const KhataForm& f);
// One row takes any amount; several add up to it, each at least 1 paisa.
bool splitAddsUp(const QList<DraftLeg>& split, qint64 received);
std::optional<QString> composedDescription(const KhataForm& f);

enum class FormRefusal {
  None,
  NoPermission,      // "add_khata" to create, "edit_khata" to edit
  NoCustomer,        // "Select customer"
  NoPlan,            // "Set up installments"
  ItemsChanged,      // "Items changed — set up the installments again."
  NumberTaken,       // "This khata number is already used — choose another."
  LineNeedsName,     // "Give this item a name"
  ItemsRequired,     // "Add at least one item"
  AdvanceOverTotal,  // "Received is more than the total — lower it, or add more items."
  SplitMismatch,     // "The parts must add up to {r}"
  FutureDate,        // ask "Check the khata date"
  AmountTooLarge,    // "Amount too large": a line, the total, the advance or the plan passes the largest amount
};

// A line, the lines' sum, the typed total or advance, or the plan passes the largest amount.
bool amountsOverLimit(const KhataForm& f);

// The checks of a create, in order; FutureDate comes last and only asks.
FormRefusal checkCreate(AppDb& db, const KhataForm& f, const LedgerPermissions& perms, const QDate& today);

// The legs of money received at opening, resolved inside the action (a cash choice may
// create the business's cash wallet); none for no accounts. `cashMissing`: the cash
// choice could not become a wallet (this device has not synced its wallets yet), so
// the payment would reach no balance and nothing may be written.
struct ResolvedLegs {
  std::optional<QList<WalletLeg>> legs;
  std::optional<QString> paymentType;
  bool cashMissing = false;
};
// The code of the AppError a create throws when the cash choice has no wallet.
inline const QString kCashWalletMissing = QStringLiteral("cash_wallet_missing");
using LegsResolver = std::function<ResolvedLegs(qint64 amountPaisa)>;

struct KhataRepos {
  AppDb& db;
  EntryRepo& entries;
  KhataRepo& khatas;
  PartyRepo& parties;
  InstallmentRepo& installments;
};

// Creates the khata with its fields, note, guarantors, principal, advance and plan as
// one action; the new khata's id. Throws AppError when a write is refused (code
// kCashWalletMissing when the money received has no cash wallet to go to), RowGone when
// the customer went to the trash (or was removed) meanwhile; nothing is then written.
// The new-khata form's kept draft is cleared in the same action.
QString createKhataFromForm(KhataRepos r, const KhataForm& f, const LedgerPermissions& perms,
                            const LegsResolver& legsFor);

// ---- editing ----

struct LoadedKhata {
  QString khataId;
  std::optional<qint64> khataNo;
  std::optional<QString> noPrefix;
  std::optional<QString> noSuffix;
  std::optional<QString> partyId;
  QString itemName;        // the principal item's name as loaded
  QString itemNameSuffix;  // " ×2" kept after a renamed item
  bool amountsLocked = false;  // later entries held the amounts when the form loaded
  // The opening entries the form showed, when it read them: an entry that takes their
  // place since (a payment on the opening day from another device) holds the amounts too.
  std::optional<OpeningIds> openingIds;
  bool planRemoved = false;
  QSet<QString> knownFieldIds;
  // The opening sale's lines as the loaded form would write them; none before a load.
  std::optional<QList<ProductSaleLine>> saleLines;
};

// The usable lines as the entry repository records them (withCost: the user sees
// buying rates, so a free line's typed cost is written; else its kept hidden cost).
QList<ProductSaleLine> formSaleLines(const QList<ItemLine>& lines, bool withCost);

// The number a khata-number field gives on an edit; none keeps the khata's number.
struct EditNumber {
  std::optional<qint64> number;
  std::optional<QString> prefix;
  std::optional<QString> suffix;
};
EditNumber editNumberFor(AppDb& db, const QString& businessId, const QString& text, const LoadedKhata& loaded);

FormRefusal checkUpdate(AppDb& db, const KhataForm& f, const LoadedKhata& loaded, const LedgerPermissions& perms,
                        const QDate& today);

enum class UpdateOutcome { Written, DeletedAccount, KhataClosed, CashWalletMissing, Gone };
// Writes the edit as one action. DeletedAccount: the opening money's account can no
// longer take it; KhataClosed: the khata was closed meanwhile, so its money cannot
// change; CashWalletMissing: the cash choice has no wallet on this device yet; Gone: the
// khata went to the trash (or was removed) since the form loaded. In each
// case nothing at all is written.
UpdateOutcome updateKhataFromForm(KhataRepos r, const KhataForm& f, const LoadedKhata& loaded,
                                  const LedgerPermissions& perms, const LegsResolver& legsFor, bool mayTakePayment);

}  // namespace qirvane::khata
