/*
 * Turns a viewer's permission keys, the two feature switches and the live wallets into what the
 * journal shows and which actions it offers. rozGatesOf reduces the rights to flags, rozEdgeGate
 * makes a per-account test out of those flags, and rozEdgesEvery runs that test over a day.
 * rozOnlyWalletIds asks the viewer directly and joins the group rights with the viewer's own
 * wallet limit. The results are snapshots, so they have to be computed again when rights, switches
 * or wallets change.
 */
#include "features/common/money/journal_access.h"

#include "core/journal/journal_rules.h"
#include "core/repos/wallet_ids.h"
#include "core/repos/wallet_repo.h"

namespace qirvane {

RozGates rozGatesOf(const WalletViewer& v, bool walletsOn, bool journalOn) {
  RozGates g;
  const auto has = [&](const char* key) { return v.hasPerm(QString::fromLatin1(key)); };
  g.journal = has("view_wallets") && has("view_roznamcha");
  // The switches count for the door alone: with both rights held and the journal switch off,
  // `journal` is true while `door` is false.
  g.door = walletsOn && journalOn && g.journal;
  // Set before the early return, so it holds even for a viewer without the journal right.
  g.personalExpenses = has("view_personal_expenses");
  // From here on the flags keep their false defaults, so no finer right counts without the journal
  // gate.
  if (!g.journal) return g;
  g.entries = has("view_roznamcha_entries");
  g.entryAmounts = g.entries;
  g.drawer = has("view_roznamcha_drawer");
  g.cash = has("view_roznamcha_cash");
  // Has no flag of its own in the gates; it feeds `accounts`, `accountEdges` and `startEnd` below.
  const bool other = has("view_roznamcha_other_accounts");
  g.accounts = g.drawer || g.cash || other;
  g.udhaar = has("view_roznamcha_udhaar");
  g.transfers = has("view_roznamcha_transfers");
  g.flow = has("view_roznamcha_flow");
  g.pastDays = has("view_roznamcha_past_days");
  g.download = has("roznamcha_download");
  const WalletGroupPerms balances = walletBalancePermsOf(v);
  const bool walletBalances = has("view_wallet_balances");
  g.accountEdges = walletBalances && other && has("view_roznamcha_account_start_end");
  // Day start and end cover every group the viewer sees, so each such group needs its balance right.
  g.startEnd = has("view_roznamcha_start_end") && (!g.drawer || balances.drawer) && (!g.cash || balances.hand) &&
               (!other || balances.other);
  // Each group is judged by itself, unlike `startEnd`. A viewer who sees drawer and cash but lacks
  // the hand balance right has `startEnd` false, yet can still have `edgeDrawer` true.
  g.edgeDrawer = g.drawer && has("view_roznamcha_drawer_start_end") && balances.drawer;
  g.edgeCash = g.cash && has("view_roznamcha_cash_start_end") && balances.hand;
  g.edgeOther = g.accountEdges;
  return g;
}

// The returned function copies the flags and ids it needs, so it may outlive `g` and `businessId`.
// It does not follow later changes of the gates.
RozEdgeGate rozEdgeGate(const std::optional<QString>& businessId, const RozGates& g) {
  const bool drawer = g.edgeDrawer, cash = g.edgeCash, other = g.edgeOther;
  // Without a business the drawer and cash ids cannot be derived, so the "other" flag decides for
  // every account.
  if (!businessId) return [other](const std::optional<db::Wallet>&, const QString&) { return other; };
  const QString biz = *businessId;
  const QString drawerId = drawerWalletIdFor(biz);
  const QString cashId = cashWalletIdFor(biz);
  return [=](const std::optional<db::Wallet>& wallet, const QString& id) {
    // A wallet row is judged by its group. Without a row only the id is left: it is compared with
    // the business's drawer and cash ids, and anything else counts as another account.
    if (wallet) return walletGroupAllowed(*wallet, biz, drawer, cash, other);
    if (id == drawerId) return drawer;
    if (id == cashId) return cash;
    return other;
  };
}

// A day without accounts passes, since nothing in it fails the gate.
bool rozEdgesEvery(const RoznamchaDay& day, const RozEdgeGate& gate) {
  for (const RoznamchaAccountDay& a : day.accounts)
    if (!gate(a.wallet, a.walletId)) return false;
  return true;
}

VisibleWallets rozOnlyWalletIds(const WalletViewer& v, const std::optional<QString>& businessId,
                                const std::optional<QList<db::Wallet>>& liveWallets) {
  const std::optional<QSet<QString>> allowed = v.allowedWalletIds();
  const bool drawer = v.hasPerm(QStringLiteral("view_roznamcha_drawer"));
  const bool cash = v.hasPerm(QStringLiteral("view_roznamcha_cash"));
  const bool other = v.hasPerm(QStringLiteral("view_roznamcha_other_accounts"));
  // With all three groups open there is nothing to filter by group, so the viewer's own limit is
  // returned as it stands, without waiting for the live wallets.
  if (drawer && cash && other) return allowed;
  if (!businessId) return allowed;
  // An empty set shows no account while the wallets load. Returning none here would mean the
  // opposite, every account.
  if (!liveWallets) return QSet<QString>{};
  QSet<QString> out;
  for (const db::Wallet& w : *liveWallets) {
    // The result is an intersection: with A and B allowed, A in the drawer group and B in the cash
    // group, a viewer holding only the drawer right gets just A.
    if (allowed && !allowed->contains(w.id())) continue;
    if (walletGroupAllowed(w, *businessId, drawer, cash, other)) out.insert(w.id());
  }
  return out;
}

// One right can open several doors, and the transfer door stands in both lists under the same
// right. A viewer with none of the rights gets an empty list.
QList<JournalDoor> journalInDoors(const WalletViewer& v, const Strings& s) {
  QList<JournalDoor> out;
  if (v.hasPerm(QStringLiteral("add_entry")))
    out << JournalDoor{JournalDoorKind::customerPayment, s[Txt::paymentFromCustomer], QStringLiteral("outlined/person_outline")};
  if (v.hasPerm(QStringLiteral("pay_suppliers")))
    out << JournalDoor{JournalDoorKind::supplierReceive, s[Txt::moneyBackFromSupplier],
                       QStringLiteral("outlined/local_shipping")};
  if (v.hasPerm(QStringLiteral("wallet_manual_txn"))) {
    out << JournalDoor{JournalDoorKind::manualIn, s[Txt::iPutMoneyIn], QStringLiteral("round/add_circle_outline")};
    out << JournalDoor{JournalDoorKind::transfer, s[Txt::transfer], QStringLiteral("round/swap_horiz")};
  }
  return out;
}

QList<JournalDoor> journalOutDoors(const WalletViewer& v, const Strings& s) {
  QList<JournalDoor> out;
  if (v.hasPerm(QStringLiteral("manage_expenses")))
    out << JournalDoor{JournalDoorKind::expense, s[Txt::cbExpense], QStringLiteral("outlined/receipt_long")};
  if (v.hasPerm(QStringLiteral("pay_suppliers")))
    out << JournalDoor{JournalDoorKind::supplierPay, s[Txt::payASupplier], QStringLiteral("outlined/local_shipping")};
  if (v.hasPerm(QStringLiteral("wallet_manual_txn"))) {
    out << JournalDoor{JournalDoorKind::manualOut, s[Txt::iTookMoneyOut], QStringLiteral("round/remove_circle_outline")};
    out << JournalDoor{JournalDoorKind::transfer, s[Txt::transfer], QStringLiteral("round/swap_horiz")};
  }
  return out;
}

// Transfer and expense ignore `id`; the supplier and manual kinds put it in the path, so it must
// be filled for them. For example manualIn with id "w1" gives "/wallet/w1/move?dir=in&date=" and
// the day's text.
QString journalDoorRoute(JournalDoorKind kind, const QDate& day, const QString& id) {
  const QString d = journalDayText(day);
  switch (kind) {
    case JournalDoorKind::transfer: return QStringLiteral("/wallets/transfer?date=") + d;
    case JournalDoorKind::expense: return QStringLiteral("/expense/new?date=") + d;
    case JournalDoorKind::supplierPay: return QStringLiteral("/supplier/") + id + QStringLiteral("/pay?date=") + d;
    case JournalDoorKind::supplierReceive:
      return QStringLiteral("/supplier/") + id + QStringLiteral("/receive?date=") + d;
    case JournalDoorKind::manualIn: return QStringLiteral("/wallet/") + id + QStringLiteral("/move?dir=in&date=") + d;
    case JournalDoorKind::manualOut: return QStringLiteral("/wallet/") + id + QStringLiteral("/move?dir=out&date=") + d;
    // No route exists for this kind: the result is an empty string, which the caller has to handle
    // before navigating.
    case JournalDoorKind::customerPayment: break;
  }
  return {};
}

}  // namespace qirvane
