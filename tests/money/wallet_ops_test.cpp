// The leg engine on a real database: derived ids, revival in place, tombstones,
// healing of missing legs, the witness split, transfers and batched cache pushes.
#include "money_fixture.h"

#include "core/repos/wallet_ops.h"
#include "core/repos/wallet_repo.h"

namespace qirvane {
namespace {

// Gives each test three bank wallets, A, B and C, that start at zero, so a balance read later is
// simply the sum of the live legs.
class WalletOpsTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    // Must follow the base SetUp, because the repo is built on *db.
    repo = std::make_unique<WalletRepo>(*db);
    for (const char* id : {"A", "B", "C"}) {
      NewWallet w;
      w.actorUserId = "u";
      w.businessId = "biz";
      w.kind = "bank";
      w.name = QString("Wallet ") + id;
      w.id = QString(id);
      repo->createWallet(w);
    }
  }
  // Date, direction and source are fixed unless a test passes another source id, so two calls with
  // the same legs lead to the same derived ids.
  SplitArgs split(QList<WalletLeg> legs, qint64 total, const QString& sourceId = "e1") {
    return {"u", "biz", "in", legs, QString("note"), "entry", sourceId, total, day(2024, 3, 5)};
  }
  std::unique_ptr<WalletRepo> repo;
};

TEST_F(WalletOpsTest, SplitWritesLegsAndOneCachePushPerWallet) {
  // Counts are compared with this baseline, so anything queued while the wallets were made stays
  // out of the figures.
  const qint64 before = totalOutbox();
  QStringList ids;
  db->transaction([&] { ids = repo->ops().addSplitInTx(split({{"A", 300}, {"B", 200}, {"C", 500}}, 1000)); });
  EXPECT_EQ(ids.size(), 3);
  EXPECT_EQ(totalOutbox() - before, 6);  // three legs, three wallets
  EXPECT_EQ(balanceOf("A"), 300);
  EXPECT_EQ(balanceOf("C"), 500);
  const Payload wallet = lastOutbox("wallets");
  // The last wallet push is that of C and must carry the balance with its leg already counted,
  // 500. A push built before the balance was refreshed would send an old figure to the other
  // devices.
  EXPECT_EQ(wallet.i64("balance_paisa"), 500);
  const Payload leg = Payload::parse(query::scalar<QString>(
      db->connection(), "SELECT payload_json FROM outbox WHERE row_id = ?", ids[0]));
  EXPECT_EQ(leg.str("tx_date"), "2024-03-05");
  EXPECT_EQ(leg.str("source_id"), "e1");
  // The same split again: the same ids, updated in place.
  QStringList again;
  db->transaction([&] { again = repo->ops().addSplitInTx(split({{"C", 500}, {"A", 300}, {"B", 200}}, 1000)); });
  // Compared as sets because the legs were passed in another order this time.
  EXPECT_EQ(QSet<QString>(again.begin(), again.end()), QSet<QString>(ids.begin(), ids.end()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions"), 3);
  // One paisa moved: new ids everywhere, the old rows untouched.
  QStringList moved;
  // The total stays 1000 and C keeps its 500, yet C gets a new id too, since every leg's id is
  // derived from the whole split. Three old rows and three new ones make six.
  db->transaction([&] { moved = repo->ops().addSplitInTx(split({{"A", 301}, {"B", 199}, {"C", 500}}, 1000)); });
  for (const auto& id : moved) EXPECT_FALSE(ids.contains(id));
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions"), 6);
}

TEST_F(WalletOpsTest, RefusedSplitWritesNothing) {
  const qint64 before = totalOutbox();
  // The legs add up to 300 against a payment of 1000. The refusal must leave the transaction as an
  // exception, with no leg and no outbox row behind it.
  EXPECT_THROW(db->transaction([&] { repo->ops().addSplitInTx(split({{"A", 300}}, 1000)); }), ArgumentError);
  EXPECT_EQ(totalOutbox(), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions"), 0);
}

TEST_F(WalletOpsTest, TombstonedDerivedIdGetsAFreshId) {
  const auto s = split({{"A", 1000}}, 1000);
  // Worked out from the same date, direction and legs as the split, so the tombstone below hits
  // exactly the id that the split would take.
  const QString derived = derivedLegId("entry", "e1", legGenFor(s.txDate, "in", s.legs), "A");
  db->connection().run("INSERT INTO deleted_rows (id, business_id, table_name, row_id) VALUES ('t', 'biz', "
                       "'wallet_transactions', ?)",
                       derived);
  QStringList ids;
  db->transaction([&] { ids = repo->ops().addSplitInTx(s); });
  ASSERT_EQ(ids.size(), 1);
  EXPECT_NE(ids[0], derived);
  // Version 7 in place of 5 shows that the leg got a newly generated id, not another derived one.
  // Reusing the tombstoned id would bring back a row that is recorded as deleted for good.
  EXPECT_EQ(ids[0][14], QLatin1Char('7'));
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE id = ?", ids[0]), 1);
}

TEST_F(WalletOpsTest, DeriveLegsWritesOnlyWhatIsMissing) {
  const auto s = split({{"A", 600}, {"B", 400}}, 1000);
  db->transaction([&] { repo->ops().addSplitInTx(s); });
  const qint64 before = totalOutbox();
  bool ok = false;
  // Both legs are live, so the call answers true without queueing a push. Repeating it costs
  // nothing.
  db->transaction([&] { ok = repo->ops().deriveLegsInTx(s); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(totalOutbox(), before);
  // B trashed with its wallet: not usable, nothing written.
  ASSERT_TRUE(repo->deleteWalletCascade("B", "u"));
  // Taken anew because the cascade queues changes of its own.
  const qint64 afterCascade = totalOutbox();
  db->transaction([&] { ok = repo->ops().deriveLegsInTx(s); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(totalOutbox(), afterCascade);
  // Wallet live again but its leg still trashed: the leg comes back under its old id.
  db->connection().run("UPDATE wallets SET deleted_at = NULL WHERE id = 'B'");
  // The wallet was revived by plain SQL, which leaves its leg in the trash, as restoreWallet might
  // not. That gives this call a leg to heal.
  db->transaction([&] { ok = repo->ops().deriveLegsInTx(s); });
  EXPECT_TRUE(ok);
  // Two rows in total, trashed ones included, prove that the old row was revived and no third one
  // inserted.
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE deleted_at IS NULL"), 2);
  EXPECT_EQ(balanceOf("B"), 400);
}

// Source e9 gets two generations of trashed legs: first C with 300, later A with 600 and B with
// 400. The witness must return the later group and not mix them, which would add up to 1300.
TEST_F(WalletOpsTest, WitnessTakesTheLegsTrashedLast) {
  db->transaction([&] {
    repo->ops().addInTx({"u", 300, "biz", "in", std::nullopt, "entry", day(2024, 3, 5), "C", std::nullopt, QString("e9")});
  });
  db->transaction([&] { repo->ops().reverseSourceTransactions("e9", "u", false); });
  // Moves the clock on so that the second group gets a later trash stamp; with equal stamps the
  // groups could not be told apart.
  clock.advance(5000);
  db->transaction([&] { repo->ops().addSplitInTx(split({{"A", 600}, {"B", 400}}, 1000, "e9")); });
  // Just the live legs are collected, so C keeps its older stamp when A and B are trashed.
  const auto live = repo->ops().liveLegsFor("entry", "e9");
  QStringList liveIds;
  for (const auto& r : live) liveIds << r.id();
  db->transaction([&] { repo->ops().setTransactionsDeleted(liveIds, "u", false); });
  EXPECT_EQ(repo->ops().witnessLegsFor("entry", "e9", 1000), (QList<WalletLeg>{{"A", 600}, {"B", 400}}));
  // The group must also add up to the amount asked for: 600 and 400 do not make 700, so there is
  // no answer.
  EXPECT_FALSE(repo->ops().witnessLegsFor("entry", "e9", 700));
  EXPECT_FALSE(repo->ops().witnessLegsFor("entry", "none", 700));
  // Restoring by source brings back every leg of it, however long ago trashed.
  db->transaction([&] { repo->ops().reverseSourceTransactions("e9", "u", true); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = 'e9' AND deleted_at IS NULL"), 3);
}

TEST_F(WalletOpsTest, TransferHalvesTrashAndRestoreTogether) {
  TransferIds ids;
  db->transaction([&] { ids = repo->ops().transfer({"u", 700, "biz", "A", std::nullopt, "B", day(2024, 3, 5)}); });
  EXPECT_EQ(balanceOf("A"), -700);
  EXPECT_EQ(balanceOf("B"), 700);
  // Naming the incoming half is enough to trash both. If the outgoing half stayed live, A would
  // still be 700 short.
  db->transaction([&] { repo->ops().setTransactionsDeleted({ids.inId}, "u", false); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE deleted_at IS NOT NULL"), 2);
  EXPECT_EQ(balanceOf("A"), 0);
  // The restore goes in by the other half, so the pairing has to work from either side.
  db->transaction([&] { repo->ops().setTransactionsDeleted({ids.outId}, "u", true); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE deleted_at IS NULL"), 2);
  EXPECT_EQ(balanceOf("B"), 700);
}

}  // namespace
}  // namespace qirvane
