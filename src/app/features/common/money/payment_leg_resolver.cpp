/*
 * Translates between the split a form edits, where a leg without an account means the cash chip,
 * and the wallet legs that are stored, which carry real ids. hydrateSplit turns saved rows into a
 * split, and resolveSplitLegs turns a split into legs, asking for the cash wallet only when a cash
 * leg needs it. The amount of a lone leg is not relied on: legsForTotal puts the total in its
 * place. The providers at the end follow the wallets table for the cash chip and the built-in cash
 * rows.
 */
#include "features/common/money/payment_leg_resolver.h"

#include "core/prefs/user_prefs.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"

namespace qirvane {

const PaymentSplit& PaymentSplit::empty() {
  static const PaymentSplit e;
  return e;
}

qint64 PaymentSplit::sumPaisa() const {
  qint64 s = 0;
  for (const auto& l : legs) s += l.amountPaisa;
  return s;
}

QList<PaymentLeg> PaymentSplit::legsForTotal(qint64 totalPaisa) const {
  if (legs.isEmpty()) return {};
  // A lone leg takes the whole total whatever it holds: a leg of 0 with a total of 5000 comes out
  // as 5000. Two or more legs are returned as they are, so isCompleteFor should have passed first.
  if (legs.size() == 1) return {PaymentLeg{legs.first().account, totalPaisa}};
  return legs;
}

bool PaymentSplit::isCompleteFor(qint64 totalPaisa) const {
  // An empty split counts as complete too, so a caller that needs an account must test for legs
  // itself, as MoneyFormBase::checkedAmount does.
  if (legs.size() < 2) return true;
  if (sumPaisa() != totalPaisa) return false;
  // The sum alone is not enough: 1200 and -200 add up to 1000 but are not two payments.
  for (const auto& l : legs)
    if (l.amountPaisa < 1) return false;
  return true;
}

// Rebuilt with their repositories, so the pointers never outlive them.
const Provider<LegHeal> entryLegHealProvider{QStringLiteral("entryLegHealProvider"), [](Ref& ref) {
  EntryRepo* entries = &ref.watch(entryRepoProvider);
  return std::make_shared<LegHeal>(LegHeal{[entries](const QString& walletId, const QString& actor) {
    entries->healEntryLegsForWallet(walletId, actor);
  }});
}};
const Provider<LegHeal> supplierLegHealProvider{QStringLiteral("supplierLegHealProvider"), [](Ref& ref) {
  SupplierRepo* suppliers = &ref.watch(supplierRepoProvider);
  return std::make_shared<LegHeal>(LegHeal{[suppliers](const QString& walletId, const QString& actor) {
    suppliers->healSupplierLegsForWallet(walletId, actor);
  }});
}};

// Joins the four leg repairs, for entries, suppliers, expenses and wallet records, into one
// function to hand to ensureDefaultCashWallet. The expense and record parts hold plain pointers to
// repositories that were read, not watched, so build the result for each call and do not store it.
std::optional<WalletHeal> paymentHeals(ProviderContainer& c) {
  ExpenseRepo* expenses = &c.read(expenseRepoProvider);
  WalletHeal expenseHeal = [expenses](const QString& walletId, const QString& actor) {
    expenses->healExpenseLegsForWallet(walletId, actor);
  };
  WalletRepo* wallets = &c.read(walletRepoProvider);
  WalletHeal recordHeal = [wallets](const QString& walletId, const QString& actor) {
    wallets->healRecordLegsForWallet(walletId, actor);
  };
  return composeWalletHeals(
      {c.read(entryLegHealProvider).heal, c.read(supplierLegHealProvider).heal, expenseHeal, recordHeal});
}

std::optional<QList<WalletLeg>> resolveSplitLegs(ProviderContainer& c, const QString& actorUserId,
                                                 const QString& businessId, const PaymentSplit& split,
                                                 qint64 totalPaisa) {
  // An empty list means there is nothing to write; none is kept for a cash wallet that could not
  // be had. Callers must tell the two apart.
  if (totalPaisa <= 0) return QList<WalletLeg>{};
  const auto legs = split.legsForTotal(totalPaisa);
  QList<WalletLeg> out;
  std::optional<QString> cashId;
  for (const auto& l : legs) {
    // A part below 1 paisa moves no money and gets no leg; skipping it before the account test
    // also keeps an empty cash part from creating the wallet.
    if (l.amountPaisa < 1) continue;
    if (l.account) {
      out.append({l.account->id(), l.amountPaisa});
      continue;
    }
    // The id is kept after the first cash leg, so several cash legs ask for the wallet once.
    if (!cashId) {
      cashId = c.read(walletRepoProvider).ensureDefaultCashWallet(businessId, actorUserId, paymentHeals(c));
      // Gives up on the whole split and not just this leg, since the rest would no longer add up
      // to the total. The legs so far exist only in the local list.
      if (!cashId) return std::nullopt;
    }
    out.append({*cashId, l.amountPaisa});
  }
  return out;
}

std::optional<QString> resolveOneAccountId(ProviderContainer& c, const QString& actorUserId, const QString& businessId,
                                           const PaymentSplit& split) {
  // Only the first leg counts and its amount is ignored. None means either that there are no legs
  // or that the cash wallet could not be had.
  if (split.legs.isEmpty()) return std::nullopt;
  if (split.legs.first().account) return split.legs.first().account->id();
  return c.read(walletRepoProvider).ensureDefaultCashWallet(businessId, actorUserId, paymentHeals(c));
}

PaymentSplit hydrateSplit(ProviderContainer& c, const std::optional<QString>& fallbackWalletId, const QString& source,
                          const QString& sourceId) {
  WalletRepo& repo = c.read(walletRepoProvider);
  std::optional<QString> cashChip;
  QList<PaymentLeg> legs;
  for (const auto& row : repo.ops().liveLegsFor(source, sourceId)) {
    const auto wallet = repo.getWallet(row.walletId());
    // A row whose wallet is not found is left out of the split.
    if (!wallet) continue;
    // Looked up once, from the first wallet found, which relies on all legs of one source
    // belonging to the same business.
    if (!cashChip) cashChip = repo.defaultCashWalletId(wallet->businessId());
    legs.append(legForWallet(*wallet, cashChip, row.amountPaisa()));
  }
  // The fallback is used only when no saved leg could be turned into one of the split; it never
  // joins existing legs.
  if (legs.isEmpty() && fallbackWalletId) {
    if (const auto wallet = repo.getWallet(*fallbackWalletId))
      legs.append(legForWallet(*wallet, repo.defaultCashWalletId(wallet->businessId())));
  }
  if (legs.isEmpty()) return {};
  // The amount of a lone leg is reset to 0 because legsForTotal supplies it at the save. Keeping
  // the saved figure would leave a stale number once the user edits the amount.
  if (legs.size() == 1) return PaymentSplit{{PaymentLeg{legs.first().account, 0}}};
  return PaymentSplit{legs};
}

std::optional<QString> primaryLegId(const QList<WalletLeg>& legs) {
  if (legs.isEmpty()) return std::nullopt;
  return primaryLegOf(legs).walletId;
}

PaymentLeg legForWallet(const db::Wallet& wallet, const std::optional<QString>& cashChipId, qint64 amountPaisa) {
  // The reverse of the cash step in resolveSplitLegs: the wallet behind the cash chip becomes a
  // leg without an account. With no chip id each wallet stays an account of its own.
  if (cashChipId && *cashChipId == wallet.id()) return PaymentLeg{std::nullopt, amountPaisa};
  return PaymentLeg{wallet, amountPaisa};
}

// A single reading for code that runs once, such as prefillAccount; cashChipIdProvider is the one
// that follows later changes.
QString cashChipIdOnce(ProviderContainer& c, const QString& businessId) {
  return c.read(walletRepoProvider).defaultCashWalletId(businessId);
}

const Family<AsyncCell<QString>, QString> cashChipIdProvider{
    QStringLiteral("cashChipIdProvider"), [](Ref& ref, const QString& businessId) {
      auto cell = std::make_shared<AsyncCell<QString>>();
      auto watch = ref.watch(walletRepoProvider).watchWallets(businessId);
      // The listener takes a plain pointer, and its subscription is bound to ref.lifetime(), as
      // the cell is.
      AsyncCell<QString>* raw = cell.get();
      watch->listen(ref.lifetime(),
                    [raw, businessId](const QList<db::Wallet>& rows) { raw->setData(cashChipIdFor(businessId, rows)); });
      // The empty function is there for what it captures: it holds the watch until the provider is
      // disposed of.
      ref.onDispose([watch] {});
      return cell;
    }};

const Family<AsyncCell<BuiltInCashRows>, QString> builtInCashRowsProvider{
    QStringLiteral("builtInCashRowsProvider"), [](Ref& ref, const QString& businessId) {
      auto cell = std::make_shared<AsyncCell<BuiltInCashRows>>();
      auto watch = ref.watch(walletRepoProvider).watchWallets(businessId);
      AsyncCell<BuiltInCashRows>* raw = cell.get();
      watch->listen(ref.lifetime(), [raw, businessId](const QList<db::Wallet>& rows) {
        // Starts from an empty pair on each change, so a drawer or cash wallet that has left the
        // rows also leaves the result.
        BuiltInCashRows pair;
        for (const auto& w : rows) {
          if (w.id() == drawerWalletIdFor(businessId)) pair.drawer = w;
          if (w.id() == cashWalletIdFor(businessId)) pair.hand = w;
        }
        raw->setData(pair);
      });
      ref.onDispose([watch] {});
      return cell;
    }};

}  // namespace qirvane
