// What a supplier's money writes leave behind: the account row and how often it is
// queued, the owed balance and the wallets per kind of payment, a payment moved to
// another supplier or the open market, a split brought back by a restore, and the legs
// a payment gets back when its wallet returns from the trash.
#include "stock_fixture.h"

#include "core/db/queries/phase1_queries.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/repos/repo_base.h"

namespace qirvane {
namespace {

class SupplierMoneyTest : public test::StockFixture {
 protected:
  // Without legs no wallet is touched, and without a supplier it is an open-market payment. The
  // result is empty when the payment is refused, but legs that do not add up to the amount throw.
  std::optional<QString> pay(qint64 amount, std::optional<QList<WalletLeg>> legs, const QString& direction = "out",
                             std::optional<QString> reason = {}, std::optional<QString> supplier = QString("S"),
                             std::optional<QString> bill = {}) {
    NewPayment p;
    p.actorUserId = "u";
    p.amountPaisa = amount;
    p.businessId = "biz";
    p.legs = legs;
    p.date = clockNow();
    p.supplierPartyId = supplier;
    p.direction = direction;
    p.reason = reason;
    p.purchaseId = bill;
    return repo->addPayment(p);
  }
  // Sets the amount directly and gives no lines, so these bills change what is owed without
  // touching stock.
  QString bill(qint64 amount, const QString& supplier = "S") {
    NewPurchase p;
    p.actorUserId = "u";
    p.businessId = "biz";
    p.amountPaisa = amount;
    p.date = clockNow();
    p.supplierPartyId = supplier;
    return repo->addPurchase(p).value();
  }
  std::optional<db::SupplierAccount> account(const QString& party = "S") { return repo->accountOf("biz", party); }
  // A missing account counts as 0, so a test can take a starting balance before the first write
  // has made the row.
  qint64 owed(const QString& party = "S") { return account(party) ? account(party)->owedPaisa() : 0; }
  qint64 accountQueued(const QString& party = "S") {
    // The row id is worked out from the business and the party, so the count can be asked for
    // before the account exists.
    return count("SELECT COUNT(*) FROM outbox WHERE table_name = 'supplier_accounts' AND row_id = ?",
                 supplierAccountIdFor("biz", party));
  }
  QStringList legs(const QString& paymentId) {
    return query::queryMapped<QString>(
        db->connection(),
        "SELECT wallet_id || '=' || amount_paisa FROM wallet_transactions WHERE source_id = ? AND deleted_at IS NULL "
        "ORDER BY wallet_id",
        [](const sqlite::Statement& s) { return s.text(0); }, paymentId);
  }
  // Copies the payment as it stands, so an edit changes just what the test sets afterwards. The
  // reference and the supplier are not copied; leaving the reference empty clears it on save.
  SupplierRepo::PaymentEdit editOf(const QString& id) {
    const auto row = Phase1Queries(*db).getSupplierPayment(id).value();
    SupplierRepo::PaymentEdit e;
    e.paymentId = id;
    e.actorUserId = "u";
    e.amountPaisa = row.amountPaisa();
    e.direction = row.direction();
    e.date = row.paymentDate();
    e.walletId = row.walletId();
    e.note = row.note();
    e.method = row.method();
    e.photoUrl = row.photoUrl();
    return e;
  }
};

TEST_F(SupplierMoneyTest, TheAccountIsBornQueuedAndRebuiltByRule) {
  // Before the first pull of the accounts a bill makes none; an opening does.
  db->resetCursorFor("supplier_accounts");
  bill(4000);
  EXPECT_FALSE(account());
  EXPECT_EQ(accountQueued(), 0);
  ASSERT_TRUE(repo->setOpening("u", "biz", 1000, "S", false, clockNow()));
  ASSERT_TRUE(account());
  // The account is made after the bill of 4000, so the balance must be gathered from the existing
  // bills and not just start at the opening of 1000.
  EXPECT_EQ(owed(), 5000) << "the opening and the bill made before the account";
  EXPECT_EQ(accountQueued(), 2) << "after the insert, then after the rebuild";
  EXPECT_EQ(account()->openingAsOf(), localMidnight(clockNow()));

  // A live account is queued once per touch, with the owed cache and nothing else new.
  const QDateTime created = account()->updatedAt();
  step(5);
  bill(500);
  EXPECT_EQ(accountQueued(), 3);
  EXPECT_EQ(owed(), 5500);
  EXPECT_EQ(account()->updatedAt(), created) << "the rebuild leaves updated_at alone";
  const Payload wire = lastOutbox("supplier_accounts");
  EXPECT_EQ(wire.i64("owed_paisa"), 5500);
  // The queued copy carries the time of the touch while the stored row keeps its old one, so the
  // two differ by the five seconds stepped above.
  EXPECT_EQ(wire.str("updated_at"), isoUtc(clockNow())) << "the time of the touch travels";
  EXPECT_EQ(wire.str("opening_as_of"), dateOnly(clockNow()));

  // Keeping the date, then taking the opening off with no date.
  ASSERT_TRUE(repo->setOpening("u", "biz", 2000, "S", true));
  EXPECT_EQ(account()->openingAsOf(), localMidnight(clockNow()));
  ASSERT_TRUE(repo->setOpening("u", "biz", 0, "S"));
  EXPECT_EQ(account()->openingOwedPaisa(), 0);
  EXPECT_FALSE(account()->openingAsOf());
  // Without the opening the two bills are left: 4000 and 500.
  EXPECT_EQ(owed(), 4500);

  // An account found in the trash while its supplier is live went with him (a pull brought
  // its trash before his): a bill under it is refused, and the trash holds.
  db->connection().run("UPDATE supplier_accounts SET deleted_at = 1, deleted_by = 'u'");
  const qint64 before = accountQueued();
  // The bill throws and is undone as a whole, so nothing more is queued and 4500 stays owed. The
  // account is still readable afterwards because accountOf also returns a trashed row.
  EXPECT_THROW(bill(100), RowGone);
  EXPECT_TRUE(account()->deletedAt());
  EXPECT_EQ(accountQueued(), before);
  EXPECT_EQ(owed(), 4500);

  // Open-market buying and paying leave every account alone; a customer gets none.
  const qint64 all = outboxRows("supplier_accounts");
  NewPurchase bazaar;
  bazaar.actorUserId = "u";
  bazaar.businessId = "biz";
  bazaar.amountPaisa = 300;
  bazaar.date = clockNow();
  ASSERT_TRUE(repo->addPurchase(bazaar));
  ASSERT_TRUE(pay(300, QList<WalletLeg>{{"W1", 300}}, "out", {}, std::nullopt));
  EXPECT_EQ(outboxRows("supplier_accounts"), all);
  db->connection().run("UPDATE parties SET kind = 'customer' WHERE id = 'S2'");
  // The party exists but is no longer a supplier, so both writes give an empty answer and no
  // account is made for it.
  EXPECT_FALSE(repo->setOpening("u", "biz", 100, "S2"));
  EXPECT_FALSE(pay(100, QList<WalletLeg>{{"W1", 100}}, "out", {}, QString("S2")));
  EXPECT_FALSE(account("S2"));
}

TEST_F(SupplierMoneyTest, EachKindOfPaymentMovesOwedAndWallets) {
  const struct {
    const char* name;
    const char* direction;
    std::optional<QString> reason;
    bool wallet;
    // This and the next field are changes, not balances. A bonus cut lowers the debt with no cash
    // moving, while a bonus received brings cash in and leaves the debt alone.
    qint64 owed;
    qint64 cash;
  } cases[] = {
      {"payment", "out", std::nullopt, true, -1000, -1000},
      {"bonus cut", "out", QString("bonus_cut"), false, -1000, 0},
      {"refund", "in", QString("refund"), true, 1000, 1000},
      {"refund without a reason", "in", std::nullopt, true, 1000, 1000},
      {"bonus received", "in", QString("bonus"), true, 0, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases run on one account and one wallet without clearing, so each is measured from the
    // balance it starts with.
    const qint64 owedBefore = owed();
    const qint64 cashBefore = balanceOf("W1");
    const auto id = pay(1000, c.wallet ? std::optional<QList<WalletLeg>>(QList<WalletLeg>{{"W1", 1000}}) : std::nullopt,
                        c.direction, c.reason);
    ASSERT_TRUE(id);
    EXPECT_EQ(owed() - owedBefore, c.owed);
    EXPECT_EQ(balanceOf("W1") - cashBefore, c.cash);
    EXPECT_EQ(Phase1Queries(*db).getSupplierPayment(*id)->walletId(),
              c.wallet ? std::optional<QString>("W1") : std::nullopt);
  }
  EXPECT_FALSE(pay(0, std::nullopt)) << "nothing to pay";
  // The legs give 900 for a payment of 1000. This is an error that throws, unlike the payment of
  // zero above, which is refused with an empty answer.
  EXPECT_THROW(pay(1000, QList<WalletLeg>{{"W1", 600}, {"W2", 300}}), std::exception) << "a split short of the amount";
}

TEST_F(SupplierMoneyTest, MovingAPaymentRebuildsTheAccountsItLeavesAndReaches) {
  const QString billId = bill(5000);
  const QString id = pay(2000, QList<WalletLeg>{{"W1", 2000}}, "out", {}, QString("S"), billId).value();
  SupplierRepo::PaymentEdit e = editOf(id);
  e.refNo = std::nullopt;
  e.supplierPartyId = std::optional<QString>(QString("S2"));
  // Set after the edit was prepared, so the edit knows nothing of the reference and the save has
  // to remove it.
  db->connection().run("UPDATE supplier_payments SET ref_no = 'R-7' WHERE id = ?", id);
  ASSERT_TRUE(repo->editPayment(e));
  auto row = Phase1Queries(*db).getSupplierPayment(id).value();
  EXPECT_EQ(row.supplierPartyId(), std::optional<QString>("S2"));
  EXPECT_FALSE(row.purchaseId()) << "the bill stays with its own supplier";
  EXPECT_FALSE(row.refNo()) << "an edit that passes no reference clears it";
  EXPECT_EQ(owed("S"), 5000);
  // The 2000 follows the payment. The first supplier is owed the full bill of 5000 again, and the
  // second, with no bill, is 2000 in advance, shown as a negative balance.
  EXPECT_EQ(owed("S2"), -2000);
  EXPECT_EQ(legs(id), QStringList{"W1=2000"});

  const qint64 queuedS2 = accountQueued("S2");
  const qint64 queuedS = accountQueued("S");
  // The empty supplier moves the payment to the open market. The account it leaves is rebuilt and
  // queued once; there is none at the other end.
  e.supplierPartyId = std::optional<QString>();
  ASSERT_TRUE(repo->editPayment(e));
  EXPECT_FALSE(Phase1Queries(*db).getSupplierPayment(id)->supplierPartyId());
  EXPECT_EQ(owed("S2"), 0);
  EXPECT_EQ(accountQueued("S2"), queuedS2 + 1);
  EXPECT_EQ(accountQueued("S"), queuedS) << "the open market has no account";
  EXPECT_EQ(balanceOf("W1"), -2000) << "the money still went out once";
}

TEST_F(SupplierMoneyTest, TrashAndRestoreBringBackTheSplit) {
  const QString id = pay(1000, QList<WalletLeg>{{"W1", 700}, {"W2", 300}}).value();
  ASSERT_TRUE(repo->trashPayment(id, "u", false));
  EXPECT_TRUE(legs(id).isEmpty());
  EXPECT_EQ(owed(), 0);
  EXPECT_FALSE(repo->trashPayment(id, "u", false)) << "already in the trash";
  ASSERT_TRUE(repo->restorePayment(id, "u"));
  // The split comes back with its own amounts, 700 and 300, and not as 1000 on one wallet.
  EXPECT_EQ(legs(id), (QStringList{"W1=700", "W2=300"}));
  EXPECT_EQ(balanceOf("W1") + balanceOf("W2"), -1000);
  EXPECT_EQ(owed(), -1000);
  EXPECT_FALSE(repo->restorePayment(id, "u")) << "already live";

  // With its supplier in the trash the payment cannot come back alone.
  ASSERT_TRUE(repo->trashPayment(id, "u", false));
  db->connection().run("UPDATE parties SET deleted_at = 1 WHERE id = 'S'");
  // The refusal changes nothing: the payment keeps its trash mark and no leg goes back to a
  // wallet.
  EXPECT_FALSE(repo->restorePayment(id, "u"));
  EXPECT_TRUE(Phase1Queries(*db).getSupplierPayment(id)->deletedAt());
  EXPECT_TRUE(legs(id).isEmpty());
}

TEST_F(SupplierMoneyTest, ACorrectionAlwaysLeavesItsRowAndTwoLogs) {
  const struct {
    const char* name;
    const char* party;
    std::optional<qint64> opening;  // none: the supplier has no account yet
    qint64 target;
    qint64 delta;
  } cases[] = {
      {"no account yet: the opening becomes the target", "S", std::nullopt, 3000, 3000},
      {"the balance already shows the target", "S2", 1200, 1200, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.opening) {
      ASSERT_TRUE(repo->setOpening("u", "biz", *c.opening, c.party));
    }
    // Counted after the opening is set, so logs written by that step are not taken for the
    // correction's two.
    const qint64 logs = count("SELECT COUNT(*) FROM edit_logs");
    const auto id = repo->addCorrection("u", "biz", clockNow(), std::nullopt, c.party, c.target);
    ASSERT_TRUE(id);
    // The delta is the target less what was owed before: 3000 - 0 for the new account and 1200 -
    // 1200 for the other. A delta of 0 still writes its row.
    EXPECT_EQ(count("SELECT delta_paisa FROM supplier_corrections WHERE id = ?", *id), c.delta);
    // The correction reaches its target through the opening. There are no bills or payments here,
    // so opening and balance are equal.
    EXPECT_EQ(account(c.party)->openingOwedPaisa(), c.target);
    EXPECT_EQ(owed(c.party), c.target);
    EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs") - logs, 2);
    EXPECT_EQ(lastOutbox("supplier_corrections").str("corrected_on"), dateOnly(clockNow()));
  }
  db->connection().run("UPDATE parties SET deleted_at = 1 WHERE id = 'S'");
  const qint64 rows = count("SELECT COUNT(*) FROM supplier_corrections");
  EXPECT_FALSE(repo->addCorrection("u", "biz", clockNow(), std::nullopt, "S", 10));
  EXPECT_EQ(count("SELECT COUNT(*) FROM supplier_corrections"), rows);
}

// A supplier brought back while one of its payment's wallets is in the trash: the
// payment returns without legs, and gets them when the wallet comes back.
TEST_F(SupplierMoneyTest, AWalletBackFromTheTrashGetsItsPaymentLegs) {
  const QString id = pay(900, QList<WalletLeg>{{"W1", 900}}).value();
  // One stamp serves both directions: the cascade that trashes writes it and the one that restores
  // looks for it, so it is taken once and kept.
  const QDateTime stamp = repo->distinctCascadeStamp("S", clockNow());
  db->asOneAction([&] { repo->cascadeSpine("S", "u", stamp, true); });
  // Only the wallet row is marked, after the supplier's rows were trashed, so the restore below
  // meets a wallet it cannot post to.
  db->connection().run("UPDATE wallets SET deleted_at = 1, deleted_by = 'u' WHERE id = 'W1'");
  step(2);
  db->asOneAction([&] { repo->cascadeSpine("S", "u", stamp, false); });
  EXPECT_FALSE(Phase1Queries(*db).getSupplierPayment(id)->deletedAt());
  EXPECT_TRUE(legs(id).isEmpty());
  // The debt counts the payment even while it has no legs, so the account is right before the
  // wallet is healed.
  EXPECT_EQ(owed(), -900);

  db->asOneAction([&] {
    // The wallet has to be live before the heal runs. Doing both in one action means no other
    // state is saved in between.
    db->connection().run("UPDATE wallets SET deleted_at = NULL, deleted_by = NULL WHERE id = 'W1'");
    repo->healSupplierLegsForWallet("W1", "u");
  });
  EXPECT_EQ(legs(id), QStringList{"W1=900"});
  EXPECT_EQ(balanceOf("W1"), -900);
  // The heal adds legs just where they are missing, so running it again must not double the 900
  // taken from the wallet.
  db->asOneAction([&] { repo->healSupplierLegsForWallet("W1", "u"); });
  EXPECT_EQ(legs(id), QStringList{"W1=900"}) << "a second heal adds nothing";
}

}  // namespace
}  // namespace qirvane
