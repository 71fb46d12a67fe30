// Editing, trashing and restoring entries: each refusal, the legs that follow the
// money, the stock that follows the entry, and trash and restore applied only once.
#include "ledger_fixture.h"

#include "core/db/queries/phase1_queries.h"
#include "core/repos/wallet_ops.h"

namespace qirvane {
namespace {

class EditEntry : public test::LedgerFixture {
 protected:
  EditEntryArgs edit(const QString& id, qint64 amount) {
    EditEntryArgs e;
    e.actorUserId = QStringLiteral("owner");
    e.amountPaisa = amount;
    e.date = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
    e.entryId = id;
    return e;
  }
};

TEST_F(EditEntry, ClosedKhataTakesNoteEditsButNoMoneyChange) {
  auto a = entry("gave", 1000);
  a.note = QStringLiteral("old");
  const QString id = add(a);
  run("UPDATE khatas SET status = 'closed' WHERE id = 'k1'");
  auto e = edit(id, 1000);
  e.note = QStringLiteral("new");
  EXPECT_EQ(entries->editEntry(e), LedgerResult::Written);
  const Payload log = Payload::parse(query::scalar<QString>(
      db->connection(), "SELECT after_json FROM edit_logs WHERE action = 'edit' ORDER BY rowid DESC LIMIT 1"));
  EXPECT_EQ(log.str("note"), "new");
  EXPECT_TRUE(log.has("photo_url"));
  EXPECT_FALSE(log.has("account"));
  e.amountPaisa = 1200;
  EXPECT_EQ(entries->editEntry(e), LedgerResult::KhataClosed);
  EXPECT_EQ(count("SELECT amount_paisa FROM entries WHERE id = ?", id), 1000);
  EXPECT_EQ(count("SELECT is_edited FROM entries WHERE id = ?", id), 1);
}

TEST_F(EditEntry, RaisingASettlementMayNotTurnTheBalanceNegative) {
  add(entry("gave", 1500));
  auto d = entry("received", 1000);
  d.settlement = QStringLiteral("discount");
  const QString id = add(d);
  ASSERT_EQ(khataBalance(), 500);
  EXPECT_EQ(entries->editEntry(edit(id, 2000)), LedgerResult::BalanceRule);
  EXPECT_EQ(khataBalance(), 500);
  EXPECT_EQ(entries->editEntry(edit(id, 400)), LedgerResult::Written);
  EXPECT_EQ(khataBalance(), 1100);
}

TEST_F(EditEntry, SettlementKeepsItsDayAndMissingEntryIsNoWork) {
  auto d = entry("received", 100);
  d.settlement = QStringLiteral("discount");
  const QString id = add(d);
  auto e = edit(id, 100);
  e.date = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
  e.note = QStringLiteral("n");
  EXPECT_EQ(entries->editEntry(e), LedgerResult::Written);
  EXPECT_EQ(count("SELECT entry_date FROM entries WHERE id = ?", id), toUnixSeconds(QDate(2024, 3, 5).startOfDay()));
  EXPECT_EQ(entries->editEntry(edit("nope", 5)), LedgerResult::Missing);
}

TEST_F(EditEntry, NewSplitTrashesOldLegsAndLogsTheAccounts) {
  const QString id = add(entry("received", 1000, QList<WalletLeg>{{"cash", 1000}}));
  auto e = edit(id, 1000);
  e.legs = std::optional<QList<WalletLeg>>(QList<WalletLeg>{{"cash", 500}, {"bank", 500}});
  EXPECT_EQ(entries->editEntry(e), LedgerResult::Written);
  EXPECT_EQ(liveLegs(id), 2);
  EXPECT_EQ(walletBalance("cash"), 500);
  EXPECT_EQ(walletBalance("bank"), 500);
  const QString log = query::scalar<QString>(
      db->connection(), "SELECT before_json || after_json FROM edit_logs WHERE action = 'edit' ORDER BY rowid DESC LIMIT 1");
  EXPECT_TRUE(log.contains("\"account\":\"Cash\"")) << log.toStdString();
  EXPECT_TRUE(log.contains("\"account\":\"Cash + Bank\"")) << log.toStdString();
}

TEST_F(EditEntry, UnusableWalletRefusesAMoneyChange) {
  const QString id = add(entry("received", 1000, QList<WalletLeg>{{"cash", 1000}}));
  run("UPDATE wallets SET deleted_at = 5 WHERE id = 'bank'");
  auto e = edit(id, 1000);
  e.accountId = std::optional<QString>(QStringLiteral("bank"));
  EXPECT_EQ(entries->editEntry(e), LedgerResult::WalletUnusable);
  EXPECT_EQ(walletBalance("cash"), 1000);
}

TEST_F(EditEntry, PrincipalSaleKeepsItsSide) {
  const QString id = add(entry("gave", 1000));
  auto e = edit(id, 1000);
  e.type = QStringLiteral("received");
  EXPECT_EQ(entries->editEntry(e), LedgerResult::Written);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT type FROM entries WHERE id = ?", id), "gave");
  EXPECT_EQ(*entries->retypeBlockedReason(*Phase1Queries(*db).getEntry(id)),
            QStringLiteral("This is the khata's sale entry — edit it from the khata."));
}

class TrashEntry : public test::LedgerFixture {};

TEST_F(TrashEntry, SettlementsNeedTheReopenPath) {
  auto l = entry("received", 300);
  l.settlement = QStringLiteral("loss");
  const QString id = add(l);
  EXPECT_EQ(entries->moveToTrash(id, "owner"), LedgerResult::SettlementEntry);
  EXPECT_EQ(entries->setDeleted(id, "owner", true, /*allowSettlement=*/true), LedgerResult::Written);
  run("UPDATE khatas SET status = 'closed' WHERE id = 'k1'");
  const QString other = add(entry("gave", 100));
  EXPECT_EQ(entries->moveToTrash(other, "owner"), LedgerResult::KhataClosed);
  EXPECT_EQ(entries->moveToTrash("nope", "owner"), LedgerResult::Missing);
}

TEST_F(TrashEntry, TrashAndRestoreRunOnceEach) {
  auto a = entry("gave", 1000, QList<WalletLeg>{{"cash", 1000}});
  a.productLines = {{QStringLiteral("rice"), std::nullopt, QStringLiteral("Rice"), 2, 300},
                    {QStringLiteral("oil"), std::nullopt, QStringLiteral("Oil"), 1, 400}};
  const QString id = add(a);
  const QString legId = query::scalar<QString>(db->connection(), "SELECT id FROM wallet_transactions WHERE source_id = ?", id);
  ASSERT_EQ(khataBalance(), 1000);

  EXPECT_EQ(entries->moveToTrash(id, "owner"), LedgerResult::Written);
  const qint64 stamp = count("SELECT deleted_at FROM entries WHERE id = ?", id);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE entry_id = ? AND deleted_at = ?", id, stamp), 2);
  EXPECT_EQ(liveLegs(id), 0);
  EXPECT_EQ(khataBalance(), 0);

  // A second trash a minute later keeps the first stamp, so the movements still come back.
  clock.advance(60'000);
  const qint64 rows = count("SELECT COUNT(*) FROM outbox");
  EXPECT_EQ(entries->moveToTrash(id, "owner"), LedgerResult::AlreadyTrashed);
  EXPECT_EQ(count("SELECT deleted_at FROM entries WHERE id = ?", id), stamp);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), rows);

  EXPECT_EQ(entries->restoreFromTrash(id, "owner"), LedgerResult::Written);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE entry_id = ? AND deleted_at IS NULL", id), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE id = ? AND deleted_at IS NULL", legId), 1)
      << "the leg comes back under its own id";
  EXPECT_EQ(khataBalance(), 1000);
  EXPECT_EQ(walletBalance("cash"), -1000);

  // Restoring a live entry applies nothing again.
  EXPECT_EQ(entries->restoreFromTrash(id, "owner"), LedgerResult::NotTrashed);
  EXPECT_EQ(khataBalance(), 1000);
  EXPECT_EQ(walletBalance("cash"), -1000);
}

TEST_F(TrashEntry, RestoreWaitsForItsWalletAndTheHealBringsTheLegsBack) {
  const QString id = add(entry("received", 800, QList<WalletLeg>{{"bank", 800}}));
  ASSERT_EQ(entries->moveToTrash(id, "owner"), LedgerResult::Written);
  run("UPDATE wallets SET deleted_at = 9 WHERE id = 'bank'");
  EXPECT_EQ(entries->restoreFromTrash(id, "owner"), LedgerResult::WalletUnusable);
  EXPECT_EQ(khataBalance(), 0);
  run("UPDATE wallets SET deleted_at = NULL WHERE id = 'bank'");
  db->transaction([&] { entries->healEntryLegsForWallet("bank", "owner"); });
  EXPECT_EQ(liveLegs(id), 0) << "a trashed entry is not healed";
  EXPECT_EQ(entries->restoreFromTrash(id, "owner"), LedgerResult::Written);
  EXPECT_EQ(liveLegs(id), 1);
  EXPECT_EQ(walletBalance("bank"), 800);
}

TEST_F(TrashEntry, HealCallbackRederivesLegsOfLiveEntries) {
  const QString id = add(entry("received", 800, QList<WalletLeg>{{"bank", 500}, {"cash", 300}}));
  db->transaction([&] { WalletOps(*db).reverseSourceTransactions(id, "owner", false); });
  ASSERT_EQ(liveLegs(id), 0);
  db->transaction([&] { entries->healEntryLegsForWallet("bank", "owner"); });
  EXPECT_EQ(liveLegs(id), 2) << "the witnessed split comes back, not one leg of the whole amount";
  EXPECT_EQ(walletBalance("bank"), 500);
}

TEST_F(TrashEntry, DuplicateMarkAndPrivateNote) {
  const QString id = add(entry("gave", 100));
  entries->setDuplicateFlag(*Phase1Queries(*db).getEntry(id));
  EXPECT_EQ(count("SELECT duplicate_flag FROM entries WHERE id = ?", id), 1);
  entries->clearDuplicateFlag(id);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = ? AND duplicate_flag = 0 AND dup_resolved_at IS NOT NULL", id), 1);

  entries->setPrivateNote("biz", "other", "owner", "   ");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entry_private_notes"), 0);
  entries->setPrivateNote("biz", id, "owner", " secret ");
  EXPECT_EQ(entries->privateNote(id)->note(), QStringLiteral("secret"));
  entries->setPrivateNote("biz", id, "owner", "");
  EXPECT_FALSE(entries->privateNote(id).has_value());
  EXPECT_EQ(count("SELECT COUNT(*) FROM entry_private_notes WHERE id = ? AND note IS NULL AND deleted_by = 'owner'", id), 1);
  clock.advance(5000);
  entries->setPrivateNote("biz", id, "other-user", "back");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entry_private_notes WHERE id = ? AND deleted_at IS NULL AND created_by = 'owner'", id), 1);
}

}  // namespace
}  // namespace qirvane
