#pragma once
// Who may see what of the Day Book. One gate object, computed from the viewer of the
// wallets area, is read by the screen, the day page and the document alike, so the
// document never shows more than the screen. Also the accounts the journal may show,
// the per-account gate on start and end balances, and the quick doors a viewer gets.
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "core/repos/roznamcha_repo.h"
#include "db/tables/wallets.h"
#include "features/common/money/wallet_providers.h"

namespace qirvane {

struct RozGates {
  bool door = false;     // the wallets switch, the journal switch and the journal gate
  bool journal = false;  // "view_wallets" and "view_roznamcha"
  bool entries = false;
  bool entryAmounts = false;
  bool accounts = false;
  bool drawer = false;
  bool cash = false;
  bool udhaar = false;
  bool transfers = false;
  bool flow = false;
  bool startEnd = false;
  bool pastDays = false;
  bool accountEdges = false;
  bool download = false;
  bool personalExpenses = false;
  // The three flags of the per-account start and end gate.
  bool edgeDrawer = false, edgeCash = false, edgeOther = false;
  bool board() const { return startEnd || flow; }
  friend bool operator==(const RozGates&, const RozGates&) = default;
};

RozGates rozGatesOf(const WalletViewer& viewer, bool walletsOn, bool journalOn);

// May the viewer see this account's start and end balances (wallet row or none, id).
using RozEdgeGate = std::function<bool(const std::optional<db::Wallet>&, const QString&)>;
RozEdgeGate rozEdgeGate(const std::optional<QString>& businessId, const RozGates& gates);
// Every account of the day passes the gate.
bool rozEdgesEvery(const RoznamchaDay& day, const RozEdgeGate& gate);

// The accounts the journal may show: none for every account, a set (maybe empty) for
// only these. `liveWallets` are the business's live wallets (none while loading).
VisibleWallets rozOnlyWalletIds(const WalletViewer& viewer, const std::optional<QString>& businessId,
                                const std::optional<QList<db::Wallet>>& liveWallets);

// One quick door of the bottom bar.
enum class JournalDoorKind { customerPayment, supplierReceive, manualIn, transfer, expense, supplierPay, manualOut };
struct JournalDoor {
  JournalDoorKind kind;
  QString label;
  QString icon;
};
QList<JournalDoor> journalInDoors(const WalletViewer& viewer, const Strings& s);
QList<JournalDoor> journalOutDoors(const WalletViewer& viewer, const Strings& s);
// The route a door opens on the day (the customer payment and the supplier doors
// need the party or the wallet first: `id`).
QString journalDoorRoute(JournalDoorKind kind, const QDate& day, const QString& id = {});

}  // namespace qirvane
