/*
 * Decides which wallets and balances the current viewer gets, and builds the wallet texts and the
 * stored list filter. Control starts at walletViewerProvider, which turns the app mode and the
 * membership row into a WalletViewer. The permission functions reduce that viewer to three group
 * flags and an optional set of picked ids, and the wallet providers run repository rows through
 * them before publishing. Visibility and balance rights are worked out from separate keys, so a
 * wallet can be listed while its balance is withheld. The permission and text functions keep no
 * state; the shared state is the viewer notifier.
 */
#include "features/common/money/wallet_providers.h"

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/auth/permissions.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/util/payload.h"

namespace qirvane {

using db::Wallet;

bool WalletViewer::hasPerm(const QString& key) const {
  // Outside employee mode the map is not consulted. In it, just the exact text "true" grants, so a
  // missing key, "1" or "True" all deny.
  return !employeeMode || permissions.value(key) == QLatin1String("true");
}

std::optional<QSet<QString>> WalletViewer::allowedWalletIds() const {
  // Any scope other than "picked" means no restriction. With "picked" and no usable ids the result
  // is an empty set, which hides every wallet, so callers must keep it apart from nullopt.
  if (!employeeMode || permissions.value(QStringLiteral("wallet_scope")) != QLatin1String("picked")) return std::nullopt;
  QSet<QString> ids;
  for (const QString& piece : permissions.value(QStringLiteral("wallet_ids")).split(QLatin1Char(','))) {
    const QString id = piece.trimmed();
    // Blank pieces are dropped and repeats collapse: "a, ,b,a" gives {a, b}.
    if (!id.isEmpty()) ids.insert(id);
  }
  return ids;
}

// Puts a wallet in exactly one group and returns that group's flag. The drawer test comes first,
// so a drawer wallet never falls through to the hand or other flag.
bool walletGroupAllowed(const Wallet& wallet, const QString& businessId, bool drawer, bool hand, bool other) {
  if (isDrawerWallet(wallet)) return drawer;
  // Cash in hand is recognised by its flag or by the id derived from the business, so businessId
  // has to be the wallet's own business for the second test to match.
  if (wallet.isCashDefault() || wallet.id() == cashWalletIdFor(businessId)) return hand;
  return other;
}

// Both conditions must hold: being picked does not override a denied group, and an allowed group
// does not admit a wallet left out of the picked set.
bool walletVisible(const Wallet& wallet, const QString& businessId, const std::optional<QSet<QString>>& allowed,
                   const WalletGroupPerms& perms) {
  if (allowed && !allowed->contains(wallet.id())) return false;
  return walletGroupAllowed(wallet, businessId, perms.drawer, perms.hand, perms.other);
}

// The picked set plays no part here; a caller that needs it has to test walletVisible as well.
bool walletBalanceAllowed(const Wallet& wallet, const QString& businessId, const WalletGroupPerms& perms) {
  return walletGroupAllowed(wallet, businessId, perms.drawer, perms.hand, perms.other);
}

bool entryLegIdentityVisible(const std::optional<QSet<QString>>& visibleEntryIds, const std::optional<QString>& entryId,
                             bool seesAll) {
  if (seesAll) return true;
  // Here a missing set denies, the opposite of the picked wallets, where nullopt means no
  // restriction.
  if (!visibleEntryIds || !entryId) return false;
  return visibleEntryIds->contains(*entryId);
}

WalletGroupPerms walletGroupPermsOf(const WalletViewer& v) {
  // The flags default to true, so an empty initialiser grants all three groups.
  if (!v.employeeMode) return {};
  return {v.hasPerm(QStringLiteral("view_wallet_drawer")), v.hasPerm(QStringLiteral("view_wallet_cash")),
          v.hasPerm(QStringLiteral("view_wallet_other_accounts"))};
}

WalletGroupPerms walletBalancePermsOf(const WalletViewer& v) {
  const WalletGroupPerms read{v.hasPerm(QStringLiteral("view_wallet_drawer_balance")),
                              v.hasPerm(QStringLiteral("view_wallet_cash_balance")),
                              v.hasPerm(QStringLiteral("view_wallet_balances"))};
  // When the general balance key is granted and neither narrower key is stored, it covers all
  // three groups. With view_wallet_balances "true" alone the result is true, true, true; storing
  // the drawer key as "false" as well gives false, false, true.
  if (read.other && !v.keyPresent(QStringLiteral("view_wallet_drawer_balance")) &&
      !v.keyPresent(QStringLiteral("view_wallet_cash_balance")))
    return {};
  return read;
}

QList<Wallet> visibleWallets(const QList<Wallet>& wallets, const QString& businessId, const WalletViewer& viewer) {
  const auto allowed = viewer.allowedWalletIds();
  const WalletGroupPerms perms = walletGroupPermsOf(viewer);
  // A default WalletGroupPerms has every flag true, so this returns the list untouched when
  // nothing could be filtered out.
  if (!allowed && perms == WalletGroupPerms{}) return wallets;
  QList<Wallet> out;
  for (const auto& w : wallets)
    if (walletVisible(w, businessId, allowed, perms)) out.append(w);
  return out;
}

QString walletDisplayName(const Strings& strings, const Wallet& wallet) {
  if (wallet.isCashDefault()) return strings[Txt::cashInHand];
  if (isDrawerWallet(wallet)) return strings[Txt::cashInDrawer];
  return wallet.name();
}

std::optional<QString> walletSubHead(const Strings& strings, const Wallet& wallet) {
  if (wallet.isCashDefault() || isDrawerWallet(wallet)) return std::nullopt;
  const QString provider = wallet.providerName().value_or(QString()).trimmed();
  // A provider equal to the shown name is left out so the same words don't appear twice.
  if (provider.isEmpty() || provider == walletDisplayName(strings, wallet)) return std::nullopt;
  return provider;
}

std::optional<QString> walletMaskOf(const Wallet& wallet) {
  if (wallet.isCashDefault() || isDrawerWallet(wallet)) return std::nullopt;
  const QString last4 = wallet.accountNoLast4().value_or(QString()).trimmed();
  if (last4.isEmpty()) return std::nullopt;
  return QStringLiteral("\u2022\u2022\u2022\u2022 ") + last4;
}

std::optional<QString> walletSubLine(const Strings& strings, const Wallet& wallet) {
  const auto head = walletSubHead(strings, wallet);
  const auto mask = walletMaskOf(wallet);
  if (head && mask) return *head + QLatin1Char(' ') + *mask;
  if (head) return head;
  return mask;
}

// With name "Savings", provider "Bank A" and last digits "1234" this gives "Savings · Bank A ••••
// 1234"; without provider and digits it is the name alone.
QString walletOneLine(const Strings& strings, const Wallet& wallet) {
  const auto sub = walletSubLine(strings, wallet);
  const QString name = walletDisplayName(strings, wallet);
  return sub ? name + QStringLiteral(" \u00B7 ") + *sub : name;
}

std::optional<QString> walletEmployeeName(const QString& permissionsJson) {
  const auto p = Payload::tryParse(permissionsJson.toUtf8());
  if (!p || !p->isObject()) return std::nullopt;
  for (const char* key : {"_name", "_phone"}) {
    const auto v = p->json().find(key);
    // A value that is not a string, or is blank after trimming, moves on to the next key instead
    // of ending the search.
    if (v != p->json().end() && v->is_string()) {
      const QString t = fromStd(v->get<std::string>()).trimmed();
      if (!t.isEmpty()) return t;
    }
  }
  return std::nullopt;
}

void saveWalletFilter(UserPrefs& prefs, const QString& key, const WalletTxFilter& filter) {
  const Payload json = filter.toJson();
  // A filter that writes no keys is stored as no value, which loadWalletFilter reads back as the
  // default filter.
  if (json.keys().isEmpty()) prefs.set(key, std::nullopt);
  else prefs.set(key, json.toString());
}

WalletTxFilter loadWalletFilter(UserPrefs& prefs, const QString& key) {
  try {
    const auto stored = prefs.get(key);
    if (!stored || stored->trimmed().isEmpty()) return {};
    const auto json = Payload::tryParse(stored->toUtf8());
    if (!json || !json->isObject()) return {};
    return WalletTxFilter::fromJson(*json);
  } catch (const std::exception&) {
    // Stored text that can't be turned into a filter falls back to the default one, so a bad
    // preference doesn't stop the caller.
    return {};
  }
}

namespace {
// The viewer of an app mode and the signed-in member's row of the active business (none
// while it loads or when there is none): in customer mode no key of the shop at all, as
// the shared permission check gives; the owner in any other mode outside employee mode
// and for the business's owner; otherwise a staff member with the row's keys (none
// unless active).
WalletViewer walletViewerFor(const std::optional<QString>& appMode, const db::BusinessMember* member) {
  // Employee mode with an empty key map makes hasPerm false for each key, so all three groups are
  // denied.
  if (appMode == appmode::kCustomer) return WalletViewer{true, {}};
  if (appMode != appmode::kEmployee) return {};
  if (member && member->role() == QLatin1String("owner")) return {};
  // A member not loaded yet, gone or switched off holds no key: no wallet, no balance.
  WalletViewer viewer{true, {}};
  if (member && member->isActive()) {
    const QMap<QString, QString> perms = decodePerms(member->permissionsJson());
    for (auto it = perms.cbegin(); it != perms.cend(); ++it) viewer.permissions.insert(it.key(), it.value());
  }
  return viewer;
}

// The signed-in member's viewer as the app mode and the live membership row stand now.
WalletViewer walletViewerNow(ProviderContainer& c) {
  const auto& row = c.read(myMembershipProvider).value();
  // A row without a value, such as one still loading, is treated like no membership, which in
  // employee mode yields a viewer without keys.
  const std::optional<db::BusinessMember> member = row.hasValue() ? row.value() : std::nullopt;
  return walletViewerFor(c.read(appModeProvider).value(), member ? &*member : nullptr);
}
}  // namespace

// One notifier for the boot, set again whenever the mode or the membership changes.
const Provider<ValueNotifier<WalletViewer>> walletViewerProvider{QStringLiteral("walletViewerProvider"), [](Ref& ref) {
  ProviderContainer& c = ref.container();
  auto viewer = std::make_shared<ValueNotifier<WalletViewer>>(walletViewerNow(c));
  ValueNotifier<WalletViewer>* raw = viewer.get();
  // Only a change of what the access state gives is applied.
  auto last = std::make_shared<WalletViewer>(raw->value());
  // Both listeners hold copies of this lambda, so the last viewer sits behind a shared pointer for
  // them to compare against the same value. It is updated before set, because now is moved from
  // there.
  auto follow = [raw, last, &c] {
    WalletViewer now = walletViewerNow(c);
    if (now == *last) return;
    *last = now;
    raw->set(std::move(now));
  };
  c.listen(appModeProvider, ref.lifetime(), [follow](AppModeNotifier&) { follow(); });
  c.listen(myMembershipProvider, ref.lifetime(), [follow](AsyncCell<std::optional<db::BusinessMember>>&) { follow(); });
  return viewer;
}};

const Provider<WalletGroupPerms> walletGroupPermsProvider{
    QStringLiteral("walletGroupPermsProvider"),
    [](Ref& ref) { return std::make_shared<WalletGroupPerms>(walletGroupPermsOf(ref.watch(walletViewerProvider).value())); },
    true};

const Provider<WalletGroupPerms> walletBalancePermsProvider{
    QStringLiteral("walletBalancePermsProvider"),
    [](Ref& ref) {
      return std::make_shared<WalletGroupPerms>(walletBalancePermsOf(ref.watch(walletViewerProvider).value()));
    },
    true};

namespace {
std::shared_ptr<AsyncCell<QList<Wallet>>> walletListCell(Ref& ref, const std::optional<QString>& businessId) {
  auto cell = std::make_shared<AsyncCell<QList<Wallet>>>();
  if (!businessId) {
    // Without a business the cell gets an empty list at once, so it does not stay without data.
    cell->setData({});
    return cell;
  }
  const WalletViewer viewer = ref.watch(walletViewerProvider).value();
  auto watch = ref.watch(walletRepoProvider).watchWallets(*businessId);
  AsyncCell<QList<Wallet>>* raw = cell.get();
  const QString id = *businessId;
  // The viewer is captured by value, so each new set of rows is filtered with the permissions read
  // when this cell was built.
  watch->listen(ref.lifetime(), [raw, id, viewer](const QList<Wallet>& rows) { raw->setData(visibleWallets(rows, id, viewer)); });
  // The callback does nothing when run; its capture holds a reference to the watch for as long as
  // ref keeps the callback.
  ref.onDispose([watch] {});
  return cell;
}
}  // namespace

const StreamProvider<QList<Wallet>> walletsProvider{
    QStringLiteral("walletsProvider"),
    [](Ref& ref) { return walletListCell(ref, ref.watch(activeBusinessIdProvider).value()); }, true};

// The key chooses the business whose rows are read; the viewer applied to them is still the one
// from walletViewerProvider.
const Family<AsyncCell<QList<Wallet>>, QString> businessWalletsProvider{
    QStringLiteral("businessWalletsProvider"),
    [](Ref& ref, const QString& businessId) { return walletListCell(ref, businessId); }};

const Family<AsyncCell<std::optional<Wallet>>, QString> walletProvider{
    QStringLiteral("walletProvider"), [](Ref& ref, const QString& walletId) {
      auto cell = std::make_shared<AsyncCell<std::optional<Wallet>>>();
      const WalletViewer viewer = ref.watch(walletViewerProvider).value();
      auto watch = ref.watch(walletRepoProvider).watchWallet(walletId);
      AsyncCell<std::optional<Wallet>>* raw = cell.get();
      watch->listen(ref.lifetime(), [raw, viewer](const std::optional<Wallet>& w) {
        // The wallet's own businessId is used for the cash in hand test, as just a wallet id is
        // given. A hidden wallet is published as nullopt, the same as one that was not found.
        if (w && !walletVisible(*w, w->businessId(), viewer.allowedWalletIds(), walletGroupPermsOf(viewer)))
          raw->setData(std::nullopt);
        else
          raw->setData(w);
      });
      ref.onDispose([watch] {});
      return cell;
    }};

}  // namespace qirvane
