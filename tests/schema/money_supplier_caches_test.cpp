// The cached balances of wallets and supplier accounts, rebuilt by the program's own
// statements over stored rows (as a pull or a restore leaves them, with words no form
// writes), agree with the rules those tables keep.
#include <gtest/gtest.h>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/supplier_queries.h"
#include "core/db/query.h"
#include "core/db/tables/money_supplier_rules.h"
#include "db/tables/supplier_payments.h"
#include "db/tables/supplier_purchases.h"
#include "db/tables/wallet_transactions.h"
#include "support/fresh_db.h"
#include "support/test_env.h"

namespace qirvane {
namespace mscaches {

QString s(const char* t) { return QString::fromUtf8(t); }

// Each test stores rows with plain SQL, has the program rebuild its cached balance columns, then
// compares them both with hand-worked numbers and with the C++ rules fed from the same rows. The
// numbers catch a mistake shared by the SQL and the rules; the rule helpers catch the two drifting
// apart.
class MoneySupplierCaches : public ::testing::Test {
 protected:
  void SetUp() override { db = test::openNewDb(test::testDir() + s("/money_supplier_caches.sqlite")); }
  // Both tests name the same database file, so it is closed here before the next SetUp opens it.
  // gtest runs this even after a fatal failure in SetUp, when db may still be null.
  void TearDown() override {
    if (db) db->close();
  }
  // The arguments fill the question marks in order, so their order must follow the column list of
  // each statement.
  template <typename... A>
  void run(const char* sql, const A&... args) {
    db->connection().run(s(sql), args...);
  }
  // Reads the cached column as it stands, without rebuilding it, so a test sees exactly what the
  // last rebuild left.
  qint64 stored(const char* sql, const QString& id) { return query::scalar<qint64>(db->connection(), s(sql), id); }

  // One leg; a trashed one carries a deletion time.
  void leg(const char* id, const char* wallet, const char* direction, qint64 amount, bool live = true) {
    run("INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, source, "
        "deleted_at) VALUES (?, 'biz', ?, ?, ?, 1709251200, 'manual', ?)",
        s(id), s(wallet), s(direction), amount, live ? QVariant() : QVariant(1709300000));
  }
  // Trashed legs are selected too and passed on with live set to false, so that leaving them out
  // is the work of walletBalance and not of this query.
  qint64 ruleBalance(const QString& walletId, qint64 opening) {
    QList<WalletTxAmount> txs;
    for (const auto& t : query::queryList<db::WalletTransactionsTable>(
             db->connection(), s("SELECT * FROM wallet_transactions WHERE wallet_id = ?"), walletId))
      txs.append({t.direction(), t.amountPaisa(), !t.deletedAt()});
    return walletBalance(opening, txs);
  }

  // A bill without a party stores NULL in supplier_party_id, which keeps it out of ruleOwed for
  // any supplier.
  void bill(const char* id, const std::optional<QString>& party, const char* kind, qint64 amount, bool live = true,
            const char* business = "biz") {
    run("INSERT INTO supplier_purchases (id, business_id, supplier_party_id, kind, purchase_date, amount_paisa, "
        "deleted_at) VALUES (?, ?, ?, ?, 1709251200, ?, ?)",
        s(id), s(business), party ? QVariant(*party) : QVariant(), s(kind), amount,
        live ? QVariant() : QVariant(1709300000));
  }
  // A null reason is stored as NULL, not as empty text: an ordinary payment or refund, as opposed
  // to a bonus or its cut.
  void payment(const char* id, const std::optional<QString>& party, const char* direction, const char* reason,
               qint64 amount, bool live = true) {
    run("INSERT INTO supplier_payments (id, business_id, supplier_party_id, direction, payment_date, amount_paisa, "
        "reason, deleted_at) VALUES (?, 'biz', ?, ?, 1709251200, ?, ?, ?)",
        s(id), party ? QVariant(*party) : QVariant(), s(direction), amount, reason ? QVariant(s(reason)) : QVariant(),
        live ? QVariant() : QVariant(1709300000));
  }
  // supplierOwed is given no business or party, so both are filtered in the queries here; trashed
  // rows still go through, marked as not live.
  qint64 ruleOwed(const QString& partyId, qint64 opening) {
    QList<SupplierBill> bills;
    for (const auto& b : query::queryList<db::SupplierPurchasesTable>(
             db->connection(), s("SELECT * FROM supplier_purchases WHERE business_id = 'biz' AND supplier_party_id = ?"),
             partyId))
      bills.append({b.kind(), b.amountPaisa(), !b.deletedAt()});
    QList<SupplierPaymentAmount> pays;
    for (const auto& p : query::queryList<db::SupplierPaymentsTable>(
             db->connection(), s("SELECT * FROM supplier_payments WHERE business_id = 'biz' AND supplier_party_id = ?"),
             partyId))
      pays.append({p.direction(), p.reason(), p.amountPaisa(), !p.deletedAt()});
    return supplierOwed(opening, bills, pays);
  }

  std::unique_ptr<AppDb> db;
};

TEST_F(MoneySupplierCaches, AWalletBalanceIsItsOpeningPlusItsLiveLegs) {
  // The cache starts at 12345, a balance neither wallet can reach, so a rebuild that skipped a
  // wallet would show.
  for (const auto& [id, opening] : {std::pair{"W1", 1000}, std::pair{"W2", -50}})
    run("INSERT INTO wallets (id, business_id, kind, name, opening_paisa, balance_paisa) VALUES (?, 'biz', 'bank', ?, "
        "?, 12345)",
        s(id), s(id), qint64(opening));
  leg("t1", "W1", "out", 500);
  leg("t2", "W1", "in", 200);
  leg("t3", "W2", "in", 100);
  leg("t4", "W2", "adjust", 30);  // a pulled word other than "in" takes money out
  leg("t5", "W2", "in", 999, false);
  // W1 is 1000 - 500 + 200 = 700. W2 is -50 + 100 - 30 = 20, with the trashed 999 left out.
  Phase1Queries(*db).recomputeWalletBalances();
  EXPECT_EQ(stored("SELECT balance_paisa FROM wallets WHERE id = ?", s("W1")), 700);
  EXPECT_EQ(stored("SELECT balance_paisa FROM wallets WHERE id = ?", s("W2")), 20);
  for (const auto& [id, opening] : {std::pair{"W1", 1000}, std::pair{"W2", -50}})
    EXPECT_EQ(stored("SELECT balance_paisa FROM wallets WHERE id = ?", s(id)), ruleBalance(s(id), opening)) << id;

  // Trashing the "out" leg and rebuilding that one wallet gives its 500 back.
  run("UPDATE wallet_transactions SET deleted_at = 1709300000 WHERE id = 't1'");
  Phase1Queries(*db).rebuildWalletCache(s("W1"));
  EXPECT_EQ(stored("SELECT balance_paisa FROM wallets WHERE id = ?", s("W1")), 1200);
  EXPECT_EQ(ruleBalance(s("W1"), 1000), 1200);
}

TEST_F(MoneySupplierCaches, ASupplierBalanceFoldsItsOwnLiveBillsAndPayments) {
  const QString s1 = s("s1"), s2 = s("s2");
  for (const QString& p : {s1, s2})
    run("INSERT INTO parties (id, business_id, kind, name) VALUES (?, 'biz', 'supplier', ?)", p, p);
  // The account id is worked out from business and party, so the checks below can find the row
  // again without storing the id. The starting 777 is wrong on purpose, as with the wallets.
  for (const auto& [party, opening] : {std::pair{s1, 2000}, std::pair{s2, -1500}})
    run("INSERT INTO supplier_accounts (id, business_id, party_id, opening_owed_paisa, owed_paisa) VALUES (?, 'biz', ?, "
        "?, 777)",
        supplierAccountIdFor(s("biz"), party), party, qint64(opening));

  bill("b1", s1, "purchase", 10000);
  bill("b2", s1, "return", 500);
  bill("b3", s1, "import", 300);  // a kind no form writes counts as a purchase
  bill("b4", s1, "purchase", 9999, false);
  bill("b5", s1, "purchase", 4444, true, "other-biz");  // the same party in another business
  bill("b6", std::nullopt, "purchase", 6000);           // open market: nobody's balance
  bill("b7", std::nullopt, "opening", 400);
  bill("b8", std::nullopt, "return", 100);
  payment("p1", s1, "out", nullptr, 4000);
  payment("p2", s1, "in", nullptr, 700);  // a refund raises what is owed
  payment("p3", s1, "in", "bonus", 900);  // a bonus changes nothing
  payment("p4", s1, "out", "bonus_cut", 200);
  payment("p5", s1, "out", nullptr, 8888, false);
  payment("p6", std::nullopt, "out", nullptr, 3000);
  // Money coming in raises what is owed, so the advance of s2 shrinks: -1500 + 250 = -1250.
  payment("p7", s2, "in", nullptr, 250);

  SupplierQueries q(*db);
  q.recomputeSupplierBalances();
  const char* owed = "SELECT owed_paisa FROM supplier_accounts WHERE id = ?";
  // 2000 + 10000 - 500 + 300 - 4000 + 700 + 0 - 200
  EXPECT_EQ(stored(owed, supplierAccountIdFor(s("biz"), s1)), 8300);
  EXPECT_EQ(stored(owed, supplierAccountIdFor(s("biz"), s2)), -1250);  // an advance stays negative
  for (const auto& [party, opening] : {std::pair{s1, 2000}, std::pair{s2, -1500}})
    EXPECT_EQ(stored(owed, supplierAccountIdFor(s("biz"), party)), ruleOwed(party, opening)) << party.toStdString();

  // The totals read the same rows the same way: the unknown kind among the purchases.
  const SupplierTotals one = q.supplierTotals(s("biz"), s1);
  // 10000 + 300; the trashed 9999 and the other business's 4444 stay out.
  EXPECT_EQ(one.purchasedPaisa, 10300);
  EXPECT_EQ(one.returnedPaisa, 500);
  EXPECT_EQ(one.owedPaisa, 8300);
  // Without a party the totals cover the whole business. Debts and advances are kept apart, not
  // netted to 7050: s1 gives the 8300 owed and s2 the advance, reported as a positive 1250.
  const SupplierTotals all = q.supplierTotals(s("biz"));
  EXPECT_EQ(all.owedPaisa, 8300);
  EXPECT_EQ(all.advancePaisa, 1250);
  // Only the rows without a party count here. The "opening" bill joins the purchases, 6000 + 400 =
  // 6400, and p6 is the 3000 paid.
  const SupplierTotals bazaar = q.bazaarTotals(s("biz"));
  EXPECT_EQ(bazaar.purchasedPaisa, 6400);
  EXPECT_EQ(bazaar.returnedPaisa, 100);
  EXPECT_EQ(bazaar.paidPaisa, 3000);

  // Rebuilding one account leaves the other's cache as it stands.
  run("UPDATE supplier_payments SET deleted_at = 1709300000 WHERE id = 'p1'");
  // With p7 trashed the true balance of s2 is -1500, so the -1250 still found below shows that its
  // cache was not touched.
  run("UPDATE supplier_payments SET deleted_at = 1709300000 WHERE id = 'p7'");
  // Takes the account's id, not the party's. Without p1 the 4000 is owed again: 8300 + 4000 =
  // 12300.
  q.rebuildSupplierCache(supplierAccountIdFor(s("biz"), s1));
  EXPECT_EQ(stored(owed, supplierAccountIdFor(s("biz"), s1)), 12300);
  EXPECT_EQ(stored(owed, supplierAccountIdFor(s("biz"), s2)), -1250);
}

}  // namespace mscaches
}  // namespace qirvane
