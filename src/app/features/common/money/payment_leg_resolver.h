#pragma once
// A money form's choice of payment accounts while the user edits it (PaymentSplit),
// and the bridge between that choice and the wallet records: legs to write at save,
// one account for forms that keep one, and a record's saved legs back into a choice.
// A leg without account is the cash chip: whatever wallet plays cash at save time.
#include <QList>
#include <QString>

#include <optional>

#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "core/repos/wallet_legs.h"
#include "core/repos/wallet_repo.h"
#include "db/tables/wallets.h"

namespace qirvane {

struct PaymentLeg {
  std::optional<db::Wallet> account;  // none: the cash chip
  qint64 amountPaisa = 0;
  friend bool operator==(const PaymentLeg& a, const PaymentLeg& b) {
    const auto id = [](const PaymentLeg& l) { return l.account ? std::optional<QString>(l.account->id()) : std::nullopt; };
    return id(a) == id(b) && a.amountPaisa == b.amountPaisa;
  }
  friend size_t qHash(const PaymentLeg& l, size_t seed = 0) {
    return qHashMulti(seed, l.account ? l.account->id() : QString(), l.account.has_value(), l.amountPaisa);
  }
};

struct PaymentSplit {
  QList<PaymentLeg> legs;

  static const PaymentSplit& empty();
  bool isSplit() const { return legs.size() >= 2; }
  qint64 sumPaisa() const;
  // One leg takes the whole total; a typed split keeps its amounts.
  QList<PaymentLeg> legsForTotal(qint64 totalPaisa) const;
  bool isCompleteFor(qint64 totalPaisa) const;
  friend bool operator==(const PaymentSplit&, const PaymentSplit&) = default;
  friend size_t qHash(const PaymentSplit& s, size_t seed = 0) {
    for (const auto& l : s.legs) seed = qHash(l, seed);
    return seed;
  }
};

enum class PaymentDefault { ask, cash, sticky };

struct BuiltInCashRows {
  std::optional<db::Wallet> drawer;
  std::optional<db::Wallet> hand;
  friend bool operator==(const BuiltInCashRows&, const BuiltInCashRows&) = default;
};

// The heals of the other kinds of payment that name a wallet in their own column
// (khata entries, supplier payments); their repositories install them. None until then.
struct LegHeal {
  std::optional<WalletHeal> heal;
};
extern const Provider<LegHeal> entryLegHealProvider;
extern const Provider<LegHeal> supplierLegHealProvider;

// The composed heal of entries, supplier payments and expenses, in that order, then of
// the records whose legs have no heal of their own (loan lines, staff pay, investor
// lines, counter sales).
std::optional<WalletHeal> paymentHeals(ProviderContainer& c);

// The legs to write for a total; an empty list for no total or no account; none when
// the cash chip cannot become a wallet.
std::optional<QList<WalletLeg>> resolveSplitLegs(ProviderContainer& c, const QString& actorUserId,
                                                 const QString& businessId, const PaymentSplit& split,
                                                 qint64 totalPaisa);
std::optional<QString> resolveOneAccountId(ProviderContainer& c, const QString& actorUserId, const QString& businessId,
                                           const PaymentSplit& split);
PaymentSplit hydrateSplit(ProviderContainer& c, const std::optional<QString>& fallbackWalletId, const QString& source,
                          const QString& sourceId);
std::optional<QString> primaryLegId(const QList<WalletLeg>& legs);
PaymentLeg legForWallet(const db::Wallet& wallet, const std::optional<QString>& cashChipId, qint64 amountPaisa = 0);
QString cashChipIdOnce(ProviderContainer& c, const QString& businessId);

extern const Family<AsyncCell<QString>, QString> cashChipIdProvider;
extern const Family<AsyncCell<BuiltInCashRows>, QString> builtInCashRowsProvider;

}  // namespace qirvane
