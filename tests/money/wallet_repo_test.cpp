// Wallet records, the built-in cash wallets, trash and restore (with the rule that a
// transfer comes back only whole), and manual moves and transfers.
#include "money_fixture.h"

#include "core/repos/wallet_repo.h"
#include "core/util/errors.h"
#include "core/util/time_util.h"

namespace qirvane {
namespace {

// Starts without any wallet, because the built-in cash wallets are checked from an empty table.
// Tests make the wallets they need.
class WalletRepoTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    repo = std::make_unique<WalletRepo>(*db);
  }
  // Makes a bank wallet whose id the test chooses, so that it can be named in later calls and in
  // SQL.
  QString make(const QString& id, qint64 opening = 0) {
    NewWallet w;
    w.actorUserId = "u";
    w.businessId = "biz";
    w.kind = "bank";
    w.name = "Wallet " + id;
    w.id = id;
    w.openingPaisa = opening;
    return repo->createWallet(w);
  }
  // False for a trashed leg and also for one that does not exist, so a false answer alone does not
  // prove that the row is still there.
  bool live(const QString& txId) {
    return count("SELECT COUNT(*) FROM wallet_transactions WHERE id = ? AND deleted_at IS NULL", txId) == 1;
  }
  std::unique_ptr<WalletRepo> repo;
};

TEST_F(WalletRepoTest, BuiltInCashWallets) {
  EXPECT_EQ(cashWalletIdFor("biz"), cashWalletIdFor("biz"));
  EXPECT_NE(cashWalletIdFor("biz"), drawerWalletIdFor("biz"));
  // Never pulled: nothing made.
  EXPECT_FALSE(repo->ensureCashWallet("biz", "u"));
  EXPECT_FALSE(repo->ensureDefaultCashWallet("biz", "u"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallets"), 0);
  // A stored cursor for wallets marks the table as pulled. Until then the built-in wallet is not
  // made, since the backend may already hold one that has not arrived yet.
  db->setCursor("wallets", QDateTime::currentDateTime());
  const auto cash = repo->ensureCashWallet("biz", "u");
  ASSERT_EQ(cash, cashWalletIdFor("biz"));
  const auto w = repo->getWallet(*cash);
  EXPECT_EQ(w->name(), "Cash");
  EXPECT_TRUE(w->isCashDefault());
  // Making the built-in wallet is not a user's edit, so it leaves no log entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs"), 0);
  EXPECT_EQ(repo->defaultCashWalletId("biz"), *cash);
  const QString drawer = repo->ensureDrawerWallet("biz", "u", std::nullopt, std::nullopt, 5000);
  EXPECT_EQ(balanceOf(drawer), 5000);
  // A second call finds the drawer by its derived id and ignores the new opening amount, so 5000
  // stays and 99 is dropped.
  EXPECT_EQ(repo->ensureDrawerWallet("biz", "u", std::nullopt, std::nullopt, 99), drawer);
  EXPECT_EQ(balanceOf(drawer), 5000);
  // While a live drawer exists it takes the part of the default cash wallet, ahead of the built-in
  // Cash wallet.
  EXPECT_EQ(repo->defaultCashWalletId("biz"), drawer);
  EXPECT_EQ(repo->ensureDefaultCashWallet("biz", "u"), drawer);
  EXPECT_EQ(cashChipIdFor("biz", repo->listWallets("biz")), drawer);
  // The drawer holds money: refused; emptied: trashed, and cash plays cash again.
  EXPECT_FALSE(repo->trashWallet(drawer, "u"));
  // Sets the opening amount and the cached balance together. The drawer has no legs, so both must
  // be zero for the two figures to agree.
  db->connection().run("UPDATE wallets SET opening_paisa = 0, balance_paisa = 0 WHERE id = ?", drawer);
  EXPECT_TRUE(repo->trashWallet(drawer, "u"));
  EXPECT_EQ(repo->defaultCashWalletId("biz"), *cash);
  EXPECT_EQ(cashChipIdFor("biz", repo->listWallets("biz")), *cash);
  // The Cash wallet is never trashed.
  EXPECT_FALSE(repo->trashWallet(*cash, "u"));
  EXPECT_FALSE(repo->deleteWalletCascade(*cash, "u"));
}

TEST_F(WalletRepoTest, FieldsAndLastFour) {
  // Non-digits are skipped before the last four are taken: 123456 gives 3456, though a letter
  // stands between the digits.
  EXPECT_EQ(last4Of(QString("PK-12 34a56"), std::nullopt), QString("3456"));
  // 123 has too few digits, so the value already stored is used, with its blanks trimmed.
  EXPECT_EQ(last4Of(QString("123"), QString("  9876  ")), QString("9876"));
  EXPECT_FALSE(last4Of(QString(""), std::nullopt));
  // An object of label and value pairs is accepted too. Its fields become text, and the pair
  // without a label is dropped.
  EXPECT_EQ(decodeWalletFields(R"({"Branch":"Main","":""})"), (QList<WalletField>{{"Branch", "Main", "text"}}));
  // A field with a label but no value is kept, while the blanks around the label go.
  EXPECT_EQ(decodeWalletFields(R"([{"label":"  Card ","value":"","type":"photo"}])"),
            (QList<WalletField>{{"Card", "", "photo"}}));
  EXPECT_TRUE(decodeWalletFields("not json").isEmpty());
  // Writing trims label and value alike and leaves out the field in which both are blank.
  EXPECT_EQ(encodeWalletFields({{" a ", " 1 ", "number"}, {" ", "", "text"}}), R"([{"label":"a","value":"1","type":"number"}])");
}

TEST_F(WalletRepoTest, OrderUpdateAndEditLog) {
  make("B");
  make("a");
  make("C");
  QStringList order;
  for (const auto& w : repo->listWallets("biz")) order << w.id();
  // With equal positions the names decide, without regard to case. A plain comparison of character
  // codes would put both capitals before the a.
  EXPECT_EQ(order, (QStringList{"a", "B", "C"}));
  auto list = repo->listWallets("biz");
  const qint64 before = totalOutbox();
  repo->saveOrder(list);  // already in order: position 0, 1, 2 differ from the stored 0s
  const qint64 moved = totalOutbox() - before;
  // Wallet a already has position 0, so just B and C are written, with 1 and 2.
  EXPECT_EQ(moved, 2);
  repo->saveOrder(repo->listWallets("biz"));
  // A second save of the same order finds no position to change and queues nothing.
  EXPECT_EQ(totalOutbox() - before, moved);
  repo->addManual("u", 300, "biz", "in", std::nullopt, day(2024, 3, 5), "a");
  // The new opening amount is 1000 and the wallet already holds a leg of 300. The balance must
  // therefore be worked out again to 1300, and the queued push must carry that figure.
  WalletUpdate u{"a", "u", "bank", "Renamed", QString("HBL"), std::nullopt, QString("1234"), std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt, {}, 1000, std::nullopt};
  EXPECT_TRUE(repo->updateWallet(u));
  EXPECT_EQ(balanceOf("a"), 1300);
  EXPECT_EQ(lastOutbox("wallets").i64("balance_paisa"), 1300);
  const auto log = Payload::parse(query::scalar<QString>(
      db->connection(), "SELECT after_json FROM edit_logs WHERE action = 'edit' AND row_id = 'a'"));
  EXPECT_EQ(log.i64("opening_paisa"), 1000);
  EXPECT_EQ(repo->getWallet("a")->accountNoLast4(), QString("1234"));
}

TEST_F(WalletRepoTest, AnEditOfAGoneOrTrashedWalletIsRefusedAndWritesNothing) {
  make("T", 700);
  // A bank wallet with an opening amount but no legs can be trashed this way; the 700 does not
  // stand in the way.
  ASSERT_TRUE(repo->trashWallet("T", "u"));
  struct Case {
    const char* what;
    QString id;
  };
  for (const Case& c : {Case{"trashed meanwhile", "T"}, Case{"never stored or removed", "gone"}}) {
    SCOPED_TRACE(c.what);
    // Both baselines are taken inside the loop, after the trashing above, so what that wrote is
    // not counted against the edit.
    const qint64 outbox = totalOutbox();
    const qint64 logs = count("SELECT COUNT(*) FROM edit_logs");
    WalletUpdate u{c.id, "u", "bank", "Renamed", QString("HBL"), std::nullopt, std::nullopt, std::nullopt,
                   std::nullopt, std::nullopt, std::nullopt, {}, 99, std::nullopt};
    EXPECT_FALSE(repo->updateWallet(u));
    EXPECT_EQ(totalOutbox(), outbox);
    EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs"), logs);
  }
  // A trashed wallet can still be read by id, which lets the old name and opening amount be
  // compared here.
  const auto t = repo->getWallet("T");
  EXPECT_EQ(t->name(), "Wallet T");
  EXPECT_EQ(t->openingPaisa(), 700);
  EXPECT_TRUE(t->deletedAt());
  // The refused edit must not create a wallet under the unknown id either.
  EXPECT_FALSE(repo->getWallet("gone"));
}

TEST_F(WalletRepoTest, ManualMovesAndTransfers) {
  make("A");
  make("B");
  const QString id = repo->addManual("u", 500, "biz", "out", QString("tea"), day(2024, 3, 5), "A");
  EXPECT_EQ(balanceOf("A"), -500);
  // An unknown wallet throws here, whereas the update and delete calls below answer a refusal with
  // false.
  EXPECT_THROW(repo->addManual("u", 500, "biz", "in", std::nullopt, day(2024, 3, 5), "nope"), AppError);
  EXPECT_TRUE(repo->updateTransaction("u", 800, "in", std::nullopt, day(2024, 3, 6), id));
  // The edit replaces the old effect instead of adding to it: 500 out becomes 800 in, so the
  // balance goes from -500 to 800 and not to 300.
  EXPECT_EQ(balanceOf("A"), 800);
  repo->transferBetween("u", 200, "biz", "A", std::nullopt, "B", day(2024, 3, 6));
  EXPECT_EQ(balanceOf("A"), 600);
  EXPECT_EQ(balanceOf("B"), 200);
  const QString outHalf = query::scalar<QString>(
      db->connection(), "SELECT id FROM wallet_transactions WHERE source = 'transfer' AND direction = 'out'");
  // A transfer needs two different wallets, so A to A is refused and the old one stays as it was.
  EXPECT_FALSE(repo->updateTransfer("u", 300, "A", std::nullopt, "A", day(2024, 3, 6), outHalf));
  make("C");
  // Moves both halves although the outgoing one alone is named. A gets its 200 back and stands at
  // 800, B loses the 200 it had received and pays 300, and C receives 300.
  EXPECT_TRUE(repo->updateTransfer("u", 300, "B", std::nullopt, "C", day(2024, 3, 6), outHalf));
  EXPECT_EQ(balanceOf("A"), 800);
  EXPECT_EQ(balanceOf("B"), -300);
  EXPECT_EQ(balanceOf("C"), 300);
  EXPECT_TRUE(repo->deleteTransaction(outHalf, "u"));
  EXPECT_EQ(balanceOf("C"), 0);
  // The transfer is already in the trash, so a second delete has nothing to do and says so.
  EXPECT_FALSE(repo->deleteTransaction(outHalf, "u"));
  EXPECT_TRUE(repo->restoreTransaction(outHalf, "u"));
  EXPECT_EQ(balanceOf("C"), 300);
  // A leg another record owns is never changed here.
  db->transaction([&] {
    repo->ops().addInTx({"u", 50, "biz", "in", std::nullopt, "entry", day(2024, 3, 6), "A", std::nullopt, QString("e1")});
  });
  const QString entryLeg = query::scalar<QString>(db->connection(), "SELECT id FROM wallet_transactions WHERE source = 'entry'");
  // This leg follows an entry. Changing it here would leave the entry and its wallet leg telling
  // different amounts.
  EXPECT_FALSE(repo->updateTransaction("u", 1, "in", std::nullopt, day(2024, 3, 6), entryLeg));
  EXPECT_FALSE(repo->deleteTransaction(entryLeg, "u"));
}

TEST_F(WalletRepoTest, CascadeAndRestoreBringBackTheirLegs) {
  make("A");
  make("B");
  const QString manual = repo->addManual("u", 500, "biz", "in", std::nullopt, day(2024, 3, 5), "A");
  // A wallet with a live leg is refused by the plain call; the cascade below is the way to trash
  // it along with its legs.
  EXPECT_FALSE(repo->trashWallet("A", "u"));
  ASSERT_TRUE(repo->deleteWalletCascade("A", "u"));
  EXPECT_FALSE(live(manual));
  const auto log = Payload::parse(query::scalar<QString>(
      db->connection(), "SELECT before_json FROM edit_logs WHERE action = 'delete' AND row_id = 'A'"));
  // The log entry records how many legs went with the wallet.
  EXPECT_EQ(log.i64("entries"), 1);
  const qint64 stamp = count("SELECT deleted_at FROM wallets WHERE id = 'A'");
  // Wallet and leg share one stamp. It is the mark by which the restore knows which legs went with
  // the wallet.
  EXPECT_EQ(count("SELECT deleted_at FROM wallet_transactions WHERE id = ?", manual), stamp);
  repo->restoreWallet("A", "u");
  EXPECT_TRUE(live(manual));
  EXPECT_EQ(balanceOf("A"), 500);
  // A move trashed by hand in the same second: the cascade takes the next free second,
  // so the restore brings back only what went with the wallet.
  const QString byHand = repo->addManual("u", 70, "biz", "in", std::nullopt, day(2024, 3, 5), "A");
  ASSERT_TRUE(repo->deleteTransaction(byHand, "u"));
  ASSERT_TRUE(repo->deleteWalletCascade("A", "u"));
  // One second later than the leg trashed by hand, although the clock was not moved in between.
  // With an equal stamp the restore would bring that leg back too.
  EXPECT_EQ(count("SELECT deleted_at FROM wallets WHERE id = 'A'"),
            count("SELECT deleted_at FROM wallet_transactions WHERE id = ?", byHand) + 1);
  repo->restoreWallet("A", "u");
  EXPECT_TRUE(live(manual));
  EXPECT_FALSE(live(byHand));
}

TEST_F(WalletRepoTest, RestoredWalletBringsBackATransferOnlyWhole) {
  make("A");
  make("B");
  repo->transferBetween("u", 400, "biz", "A", std::nullopt, "B", day(2024, 3, 5));
  const QString outHalf = query::scalar<QString>(db->connection(),
                                                 "SELECT id FROM wallet_transactions WHERE direction = 'out'");
  const QString inHalf = query::scalar<QString>(db->connection(), "SELECT id FROM wallet_transactions WHERE direction = 'in'");
  // Both wallets go with their legs; the transfer's halves carry two different stamps.
  ASSERT_TRUE(repo->deleteWalletCascade("A", "u"));
  // Sets the two cascades apart in time, so the halves can't be paired by an equal stamp.
  clock.advance(3000);
  ASSERT_TRUE(repo->deleteWalletCascade("B", "u"));
  // A alone comes back: its half must not return without the other side.
  repo->restoreWallet("A", "u");
  // If this half came back alone, A would show 400 gone that no live leg in B accounts for.
  EXPECT_FALSE(live(outHalf));
  EXPECT_EQ(balanceOf("A"), 0);
  // B comes back too: now the transfer returns whole.
  repo->restoreWallet("B", "u");
  // Restoring B also revives the half in A, which the earlier restore of A had left behind, so
  // both balances have to be refreshed: -400 and 400.
  EXPECT_TRUE(live(outHalf));
  EXPECT_TRUE(live(inHalf));
  EXPECT_EQ(balanceOf("A"), -400);
  EXPECT_EQ(balanceOf("B"), 400);
}

// Rs 30 from A to B; A goes with its legs; then the transfer is deleted from B. A's
// restore must leave both halves in the trash: nobody acted on B.
TEST_F(WalletRepoTest, RestoredWalletLeavesATransferDeletedFromTheOtherWalletInTheTrash) {
  // The opening amount makes the outcomes easy to tell apart: 10000 while the transfer is in the
  // trash and 7000 while it is live.
  make("A", 10000);
  make("B");
  repo->transferBetween("u", 3000, "biz", "A", std::nullopt, "B", day(2024, 3, 5));
  const QString outHalf = query::scalar<QString>(db->connection(),
                                                 "SELECT id FROM wallet_transactions WHERE direction = 'out'");
  const QString inHalf = query::scalar<QString>(db->connection(), "SELECT id FROM wallet_transactions WHERE direction = 'in'");
  ASSERT_TRUE(repo->deleteWalletCascade("A", "u"));
  // The cascade trashes the legs of A alone. The other half stays live in B, so B keeps its 3000.
  EXPECT_EQ(balanceOf("B"), 3000);
  clock.advance(3000);
  // Here the remaining half is deleted as a transaction in its own right, at a later time than the
  // cascade, which sets this case apart from a wallet that went with its legs.
  ASSERT_TRUE(repo->deleteTransaction(inHalf, "u"));
  EXPECT_EQ(balanceOf("B"), 0);
  clock.advance(3000);
  repo->restoreWallet("A", "u");
  EXPECT_FALSE(live(outHalf));
  EXPECT_FALSE(live(inHalf));
  // Back to the opening amount, without the 3000 going out again.
  EXPECT_EQ(balanceOf("A"), 10000);
  EXPECT_EQ(balanceOf("B"), 0);
  // The deleted transfer is still whole in the trash: restoring it brings both halves.
  EXPECT_TRUE(repo->restoreTransaction(inHalf, "u"));
  EXPECT_TRUE(live(outHalf));
  EXPECT_TRUE(live(inHalf));
  EXPECT_EQ(balanceOf("A"), 7000);
  EXPECT_EQ(balanceOf("B"), 3000);
}

TEST_F(WalletRepoTest, RestoredWalletLeavesALoneTransferHalfInTheTrash) {
  make("A");
  make("B");
  repo->transferBetween("u", 400, "biz", "A", std::nullopt, "B", day(2024, 3, 5));
  const QString outHalf = query::scalar<QString>(db->connection(),
                                                 "SELECT id FROM wallet_transactions WHERE direction = 'out'");
  ASSERT_TRUE(repo->deleteWalletCascade("A", "u"));
  // The other half is gone for good (purged with its wallet).
  db->connection().run("DELETE FROM wallet_transactions WHERE direction = 'in'");
  // With no incoming row left to pair with, the outgoing half can't return whole, so it stays in
  // the trash and A stays at zero.
  repo->restoreWallet("A", "u");
  EXPECT_FALSE(live(outHalf));
  EXPECT_EQ(balanceOf("A"), 0);
}

// A leg that another record owns may return with its wallet as long as the legs still agree with
// that record.
TEST_F(WalletRepoTest, RestoreChecksTheSourceOfEachGroup) {
  make("A");
  make("B");
  // An expense paid 600 from A and 400 from B, its own wallet column naming A.
  db->connection().run("INSERT INTO expenses (id, business_id, amount_paisa, category, expense_date, wallet_id, "
                       "created_at, updated_at) VALUES ('x1', 'biz', 1000, 'misc', ?, 'A', 0, 0)",
                       toUnixSeconds(day(2024, 3, 5)));
  // The two legs add up to the 1000 of the expense, so they start in agreement with it.
  db->transaction([&] {
    repo->ops().addSplitInTx({"u", "biz", "out", {{"A", 600}, {"B", 400}}, std::nullopt, "expense", "x1", 1000,
                              day(2024, 3, 5)});
  });
  ASSERT_TRUE(repo->deleteWalletCascade("B", "u"));
  // The 600 in A stayed live, and with the 400 coming back the group makes 1000 again, equal to
  // the expense. The leg is therefore revived, although the expense itself names wallet A.
  repo->restoreWallet("B", "u");
  EXPECT_EQ(balanceOf("B"), -400);
  // The amount changed meanwhile: the leg stays in the trash.
  ASSERT_TRUE(repo->deleteWalletCascade("B", "u"));
  db->connection().run("UPDATE expenses SET amount_paisa = 1200 WHERE id = 'x1'");
  // 600 and 400 now fall short of 1200. Reviving the leg would bring back a split that no longer
  // pays for the expense, so B is restored without it.
  repo->restoreWallet("B", "u");
  EXPECT_EQ(balanceOf("B"), 0);
}

TEST_F(WalletRepoTest, ComposeHeals) {
  QStringList calls;
  // Each heal notes its own letter and the wallet it was called for, so the list shows who ran and
  // in which order.
  WalletHeal a = [&](const QString& w, const QString&) { calls << "a" + w; };
  WalletHeal b = [&](const QString& w, const QString&) { calls << "b" + w; };
  // With no heal to run the result is empty, not a function that does nothing, so a caller can
  // test for it.
  EXPECT_FALSE(composeWalletHeals({std::nullopt, std::nullopt}));
  (*composeWalletHeals({std::nullopt, b}))("1", "u");
  (*composeWalletHeals({a, b}))("2", "u");
  // A missing heal is skipped, which leaves b alone for wallet 1. For wallet 2 both run, in the
  // order in which they were given.
  EXPECT_EQ(calls, (QStringList{"b1", "a2", "b2"}));
}

}  // namespace
}  // namespace qirvane
