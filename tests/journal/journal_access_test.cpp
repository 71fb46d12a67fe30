// Who sees what of the Day Book: the gate matrix, the accounts a limited member may
// see, the per-account start and end gate and the quick doors per key.
#include <gtest/gtest.h>

#include "core/l10n/strings.h"
#include "core/repos/wallet_ids.h"
#include "features/common/money/journal_access.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

WalletViewer staff(const QStringList& keys) {
  WalletViewer v{true, {}};
  for (const QString& k : keys) v.permissions.insert(k, u"true"_s);
  return v;
}

TEST(JournalAccess, GateMatrix) {
  const RozGates owner = rozGatesOf(WalletViewer{}, true, true);
  EXPECT_TRUE(owner.door && owner.entries && owner.entryAmounts && owner.accounts && owner.udhaar && owner.transfers &&
              owner.flow && owner.startEnd && owner.pastDays && owner.accountEdges && owner.download);
  EXPECT_TRUE(owner.edgeDrawer && owner.edgeCash && owner.edgeOther);
  // The remote switch closes the door for the owner too.
  EXPECT_FALSE(rozGatesOf(WalletViewer{}, true, false).door);
  EXPECT_FALSE(rozGatesOf(WalletViewer{}, false, true).door);

  // The journal key without "view_wallets" opens nothing.
  const RozGates noWallets = rozGatesOf(staff({u"view_roznamcha"_s, u"view_roznamcha_flow"_s}), true, true);
  EXPECT_FALSE(noWallets.journal);
  EXPECT_FALSE(noWallets.flow);
  // Both keys and nothing else: the locked page (no board, accounts or lines).
  const RozGates bare = rozGatesOf(staff({u"view_wallets"_s, u"view_roznamcha"_s}), true, true);
  EXPECT_TRUE(bare.door);
  EXPECT_FALSE(bare.board() || bare.accounts || bare.entries || bare.pastDays || bare.download);

  // Start and end totals need the balance right of every group the member sees.
  const QStringList base{u"view_wallets"_s, u"view_roznamcha"_s, u"view_roznamcha_start_end"_s,
                         u"view_roznamcha_other_accounts"_s};
  EXPECT_FALSE(rozGatesOf(staff(base), true, true).startEnd);
  EXPECT_TRUE(rozGatesOf(staff(base + QStringList{u"view_wallet_balances"_s}), true, true).startEnd);
  EXPECT_FALSE(rozGatesOf(staff(base + QStringList{u"view_wallet_balances"_s}), true, true).accountEdges);
  EXPECT_TRUE(
      rozGatesOf(staff(base + QStringList{u"view_wallet_balances"_s, u"view_roznamcha_account_start_end"_s}), true, true)
          .accountEdges);
}

TEST(JournalAccess, EdgeGateByWalletRowOrId) {
  RozGates g;
  g.edgeDrawer = true;
  g.edgeCash = false;
  g.edgeOther = false;
  const RozEdgeGate gate = rozEdgeGate(u"biz"_s, g);
  // Accounts this device has no row for: by the derived ids, else the other flag.
  EXPECT_TRUE(gate(std::nullopt, drawerWalletIdFor(u"biz"_s)));
  EXPECT_FALSE(gate(std::nullopt, cashWalletIdFor(u"biz"_s)));
  EXPECT_FALSE(gate(std::nullopt, u"w9"_s));
  g.edgeOther = true;
  EXPECT_TRUE(rozEdgeGate(std::nullopt, g)(std::nullopt, drawerWalletIdFor(u"biz"_s)));
  g.edgeOther = false;
  EXPECT_FALSE(rozEdgeGate(std::nullopt, g)(std::nullopt, drawerWalletIdFor(u"biz"_s)));
}

db::Wallet wallet(const QString& id, bool cashDefault) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1700000000);
  return db::Wallet(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, u"biz"_s,
                    cashDefault ? u"cash"_s : u"bank"_s, id, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt, std::nullopt, u"{}"_s, 0, std::nullopt, 0, cashDefault, 0, false);
}

TEST(JournalAccess, AccountsALimitedMemberMaySee) {
  const QList<db::Wallet> live{wallet(u"cash"_s, true), wallet(u"hbl"_s, false)};
  // Every group: no limit (the wallets area's own picks still apply).
  EXPECT_EQ(rozOnlyWalletIds(WalletViewer{}, u"biz"_s, live), std::nullopt);
  const WalletViewer cashOnly = staff({u"view_wallets"_s, u"view_roznamcha"_s, u"view_roznamcha_cash"_s});
  EXPECT_EQ(rozOnlyWalletIds(cashOnly, u"biz"_s, live), (QSet<QString>{u"cash"_s}));
  // Still loading: nothing at all.
  EXPECT_EQ(rozOnlyWalletIds(cashOnly, u"biz"_s, std::nullopt), QSet<QString>{});
  // Picked wallets narrow further.
  WalletViewer picked = staff({u"view_roznamcha_other_accounts"_s});
  picked.permissions.insert(u"wallet_scope"_s, u"picked"_s);
  picked.permissions.insert(u"wallet_ids"_s, u"cash"_s);
  EXPECT_EQ(rozOnlyWalletIds(picked, u"biz"_s, live), QSet<QString>{});
}

TEST(JournalAccess, DoorsPerKey) {
  const Strings& s = stringsFor(AppLanguage::en);
  const auto labels = [](const QList<JournalDoor>& doors) {
    QStringList out;
    for (const JournalDoor& d : doors) out << d.label;
    return out;
  };
  EXPECT_EQ(labels(journalInDoors(WalletViewer{}, s)),
            (QStringList{u"Payment from a customer"_s, u"Money back from a supplier"_s, u"I put money in"_s, u"Transfer"_s}));
  EXPECT_EQ(labels(journalOutDoors(WalletViewer{}, s)),
            (QStringList{u"Expense"_s, u"Pay a supplier"_s, u"I took money out"_s, u"Transfer"_s}));
  EXPECT_TRUE(journalInDoors(staff({u"view_roznamcha"_s}), s).isEmpty());
  EXPECT_TRUE(journalOutDoors(staff({u"view_roznamcha"_s}), s).isEmpty());
  EXPECT_TRUE(journalInDoors(staff({u"manage_expenses"_s}), s).isEmpty());
  EXPECT_EQ(labels(journalOutDoors(staff({u"manage_expenses"_s}), s)), QStringList{u"Expense"_s});

  // A past day goes with every door.
  const QDate day(2024, 3, 5);
  EXPECT_EQ(journalDoorRoute(JournalDoorKind::transfer, day), u"/wallets/transfer?date=2024-03-05"_s);
  EXPECT_EQ(journalDoorRoute(JournalDoorKind::expense, day), u"/expense/new?date=2024-03-05"_s);
  EXPECT_EQ(journalDoorRoute(JournalDoorKind::supplierPay, day, u"p1"_s), u"/supplier/p1/pay?date=2024-03-05"_s);
  EXPECT_EQ(journalDoorRoute(JournalDoorKind::supplierReceive, day, u"p1"_s), u"/supplier/p1/receive?date=2024-03-05"_s);
  EXPECT_EQ(journalDoorRoute(JournalDoorKind::manualIn, day, u"w1"_s), u"/wallet/w1/move?dir=in&date=2024-03-05"_s);
  EXPECT_EQ(journalDoorRoute(JournalDoorKind::manualOut, day, u"w1"_s), u"/wallet/w1/move?dir=out&date=2024-03-05"_s);
}

}  // namespace
}  // namespace qirvane
