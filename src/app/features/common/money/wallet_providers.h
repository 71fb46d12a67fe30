#pragma once
// The read side of the wallets feature that every screen, sheet and document leans on:
// the wallet lists a viewer may see, the permission model of staff over the three
// wallet groups (drawer, cash in hand, other accounts), the display texts of a wallet
// and a staff member, and the stored transaction filter of the wallet lists.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "core/l10n/strings.h"
#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "core/repos/wallet_tx_filter.h"
#include "db/tables/wallets.h"

namespace qirvane {

class UserPrefs;

// One flag per wallet group.
struct WalletGroupPerms {
  bool drawer = true;
  bool hand = true;
  bool other = true;
  friend bool operator==(const WalletGroupPerms&, const WalletGroupPerms&) = default;
};

// Who is looking: the owner (every key granted, no picked wallets) or a staff member
// with the permissions stored on the membership ("true"/"false" texts by key).
struct WalletViewer {
  bool employeeMode = false;
  QHash<QString, QString> permissions;
  bool hasPerm(const QString& key) const;
  bool keyPresent(const QString& key) const { return permissions.contains(key); }
  // None: no restriction; a set (maybe empty): only these wallets.
  std::optional<QSet<QString>> allowedWalletIds() const;
  friend bool operator==(const WalletViewer&, const WalletViewer&) = default;
};

bool walletGroupAllowed(const db::Wallet& wallet, const QString& businessId, bool drawer, bool hand, bool other);
bool walletVisible(const db::Wallet& wallet, const QString& businessId, const std::optional<QSet<QString>>& allowed,
                   const WalletGroupPerms& perms);
bool walletBalanceAllowed(const db::Wallet& wallet, const QString& businessId, const WalletGroupPerms& perms);
bool entryLegIdentityVisible(const std::optional<QSet<QString>>& visibleEntryIds, const std::optional<QString>& entryId,
                             bool seesAll);
WalletGroupPerms walletGroupPermsOf(const WalletViewer& viewer);
WalletGroupPerms walletBalancePermsOf(const WalletViewer& viewer);
// The wallets of a list that the viewer may see, in the list's order.
QList<db::Wallet> visibleWallets(const QList<db::Wallet>& wallets, const QString& businessId, const WalletViewer& viewer);

QString walletDisplayName(const Strings& strings, const db::Wallet& wallet);
std::optional<QString> walletSubHead(const Strings& strings, const db::Wallet& wallet);
std::optional<QString> walletMaskOf(const db::Wallet& wallet);
std::optional<QString> walletSubLine(const Strings& strings, const db::Wallet& wallet);
QString walletOneLine(const Strings& strings, const db::Wallet& wallet);
// "_name", else "_phone", of a member's stored permissions JSON; none otherwise.
std::optional<QString> walletEmployeeName(const QString& permissionsJson);

// The stored filter of the wallet lists ("cb_filter_list", "cb_filter_tx").
void saveWalletFilter(UserPrefs& prefs, const QString& key, const WalletTxFilter& filter);
WalletTxFilter loadWalletFilter(UserPrefs& prefs, const QString& key);

// The viewer of this boot: none of the shop's keys in customer mode; the owner in any
// other mode outside employee mode and for the business's owner, else the signed-in
// member with the keys of its row of the active business (none while the row loads or
// when the member is switched off). It follows the mode and the row.
extern const Provider<ValueNotifier<WalletViewer>> walletViewerProvider;
extern const Provider<WalletGroupPerms> walletGroupPermsProvider;
extern const Provider<WalletGroupPerms> walletBalancePermsProvider;
extern const StreamProvider<QList<db::Wallet>> walletsProvider;
extern const Family<AsyncCell<QList<db::Wallet>>, QString> businessWalletsProvider;
extern const Family<AsyncCell<std::optional<db::Wallet>>, QString> walletProvider;

}  // namespace qirvane
