/*
 * Gives the khata screens their reads from the provider container and turns payment splits from
 * one form into another. Draft legs hold a wallet id or none for cash: storedSplitOf and
 * draftLegsOf move them to and from the payment card's rows, and legsFor makes them wallet legs
 * ready to store. followCurrency builds on currencyOf and reports only real changes.
 */
#include "features/common/khata/nk_support.h"

#include <QObject>
#include <QPointer>

#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_providers.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/payment_leg_resolver.h"

namespace qirvane::nk {

std::optional<QString> deviceId(ProviderContainer& c) {
  const auto& v = c.read(deviceIdProvider).value();
  return v.hasValue() ? std::optional<QString>(v.value()) : std::nullopt;
}

// PKR stands in for a missing id, a missing row and an empty currency column alike.
QString currencyOf(ProviderContainer& c, const std::optional<QString>& businessId) {
  if (!businessId) return QStringLiteral("PKR");
  const auto cur = query::scalarOpt<QString>(c.read(dbProvider).connection(),
                                             QStringLiteral("SELECT currency FROM businesses WHERE id = ?"), *businessId);
  return cur && !cur->isEmpty() ? *cur : QStringLiteral("PKR");
}

void followCurrency(ProviderContainer& c, QObject* owner, std::function<std::optional<QString>()> businessId,
                    std::function<void(const QString&)> changed) {
  try {
    // Shared, because the listener has to update the last shown code from inside a lambda whose
    // captures are const.
    auto shown = std::make_shared<QString>(currencyOf(c, businessId()));
    QPointer<ProviderContainer> container(&c);
    c.listen(activeBusinessProvider, owner, [container, shown, businessId, changed](auto&) {
      if (!container) return;
      const QString now = currencyOf(*container, businessId());
      if (now == *shown) return;
      *shown = now;
      changed(now);
    });
  } catch (const std::exception&) {
    // No account database: the caller keeps the currency it started with.
  }
}

std::optional<QList<WalletLeg>> legsFor(ProviderContainer& c, const QString& businessId,
                                         const QList<khata::DraftLeg>& split, qint64 amount) {
  QList<WalletLeg> legs;
  // An empty list means there is nothing to split, while nullopt further down means a cash wallet
  // was needed and not found. Callers have to tell the two apart.
  if (amount < 1 || split.isEmpty()) return legs;
  std::optional<QString> cash;
  // Looked up only when a row names no wallet, then kept for the later cash rows.
  const auto cashId = [&]() -> std::optional<QString> {
    if (!cash) cash = c.read(walletRepoProvider).ensureDefaultCashWallet(businessId, currentActorId(), paymentHeals(c));
    return cash;
  };
  // A lone row's own amount is ignored: a row of 0 with amount 30000 gives one leg of 30000.
  if (split.size() == 1) {
    const auto id = split[0].walletId ? split[0].walletId : cashId();
    if (!id) return std::nullopt;
    legs << WalletLeg{*id, amount};
    return legs;
  }
  // Rows of 20000, 0 and 10000 give two legs. The sum is not compared with the amount here, so the
  // caller checks that first.
  for (const auto& l : split) {
    if (l.amountPaisa < 1) continue;
    const auto id = l.walletId ? l.walletId : cashId();
    if (!id) return std::nullopt;
    legs << WalletLeg{*id, l.amountPaisa};
  }
  return legs;
}

// One deleted or missing account voids the whole split, while a row without a wallet id is kept as
// cash.
std::optional<PaymentSplit> storedSplitOf(ProviderContainer& c, const QList<khata::DraftLeg>& legs) {
  if (legs.isEmpty()) return std::nullopt;
  PaymentSplit split;
  for (const auto& leg : legs) {
    std::optional<db::Wallet> account;
    if (leg.walletId) {
      account = c.read(walletRepoProvider).getWallet(*leg.walletId);
      if (!account || account->deletedAt()) return std::nullopt;
    }
    split.legs << PaymentLeg{account, leg.amountPaisa};
  }
  return split;
}

PaymentSplit paymentSplitOf(ProviderContainer& c, const QList<khata::DraftLeg>& legs) {
  // The 0 does no harm, since legsFor gives a lone row the full amount.
  return storedSplitOf(c, legs).value_or(PaymentSplit{{PaymentLeg{std::nullopt, 0}}});
}

QList<khata::DraftLeg> draftLegsOf(const PaymentSplit& split) {
  QList<khata::DraftLeg> legs;
  for (const auto& leg : split.legs)
    legs << khata::DraftLeg{leg.account ? std::optional<QString>(leg.account->id()) : std::nullopt, leg.amountPaisa};
  return legs;
}

bool khataWalletsOn(ProviderContainer&) { return AppConfigRepo::notifiers().khataWalletsEnabled.value(); }

void refuseSnack(QWidget* context, const QString& message) { showSnack(context, message, SnackOptions{std::nullopt, true, {}}); }

}  // namespace qirvane::nk
