// The balance and wallet rebuilds in short transactions (a range of keys each) leave
// every khata, party, business and wallet as the one-transaction rebuild does, over
// ranges of any size, with the user's writes made between two ranges, before and after
// the range of the row they touch, counted.
#include <gtest/gtest.h>

#include <random>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/balance_steps.h"
#include "core/db/query.h"
#include "core/db/transaction.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

// Every figure the rebuilds write, in one text.
std::string figures(sqlite::Connection& c) {
  QStringList out;
  // The letter before each id keeps rows of the four tables apart, and the ORDER BY makes the text
  // independent of the order the tables return their rows, so two rebuilds can be compared as
  // plain strings.
  auto s = c.prepareUncached(QStringLiteral(
      "SELECT 'k:' || id || '=' || balance_paisa FROM khatas UNION ALL SELECT 'p:' || id || '=' || balance_paisa FROM parties "
      "UNION ALL SELECT 'b:' || id || '=' || lena_paisa || '/' || dena_paisa FROM businesses "
      "UNION ALL SELECT 'w:' || id || '=' || balance_paisa FROM wallets ORDER BY 1"));
  while (s.step()) out << s.text(0);
  return out.join(QLatin1Char('\n')).toStdString();
}

// Rows are seeded with stored balances that do not come from their entries (777, -55, 3), so a
// rebuild has figures to replace. Both tests run the stepped rebuild first, then the whole one
// over the same rows, and compare the two texts.
class BalanceSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/balance_steps.sqlite"), QStringLiteral("steps"));
    for (int b = 0; b < 2; ++b)
      c().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES (?1, 'u', ?1, 0, 0)"),
              QStringLiteral("b%1").arg(b));
    for (int p = 0; p < 23; ++p)
      c().run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, balance_paisa, created_at, updated_at, deleted_at) "
                             "VALUES (?1, ?2, 'customer', ?1, 777, 0, 0, ?3)"),
              QStringLiteral("p%1").arg(p, 2, 10, QLatin1Char('0')), QStringLiteral("b%1").arg(p % 2),
              p == 5 ? QVariant(qint64(9)) : QVariant());
    // 41 khatas over 23 parties: k00 to k22 take p00 to p22, then k23 to k40 take p00 to p17, so
    // those 18 parties have two khatas each. k04, k17 and k30 are trashed.
    for (int k = 0; k < 41; ++k) {
      const int p = k % 23;
      c().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, balance_paisa, opened_at, created_at, updated_at, "
                             "deleted_at) VALUES (?1, ?2, ?3, -55, 0, 0, 0, ?4)"),
              khataId(k), QStringLiteral("b%1").arg(p % 2), QStringLiteral("p%1").arg(p, 2, 10, QLatin1Char('0')),
              k % 13 == 4 ? QVariant(qint64(9)) : QVariant());
    }
    for (int e = 0; e < 400; ++e) {
      const int k = pick(38);  // the last khatas keep their stored balance: no entry of theirs
      entry(QStringLiteral("e%1").arg(e), k, chance(8) ? QVariant(qint64(9)) : QVariant());
    }
    for (int w = 0; w < 9; ++w)
      c().run(QStringLiteral("INSERT INTO wallets (id, business_id, kind, name, opening_paisa, balance_paisa, is_cash_default, "
                             "created_at, updated_at) VALUES (?1, 'b0', 'bank', ?1, ?2, 3, 0, 0, 0)"),
              QStringLiteral("w%1").arg(w), qint64(100 * w));
    for (int t = 0; t < 120; ++t) leg(QStringLiteral("t%1").arg(t));
  }

  sqlite::Connection& c() { return db->connection(); }
  static QString khataId(int k) { return QStringLiteral("k%1").arg(k, 2, 10, QLatin1Char('0')); }
  // Draws from 0 to n - 1, so n must be at least 1; chance(8) is true for the draws 0 to 7 out of
  // 0 to 99.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }
  void entry(const QString& id, int k, const QVariant& deletedAt = {}) {
    // The same mapping as in SetUp, so an entry carries its khata's business: k23 belongs to p00
    // and so to b0, though 23 itself is odd.
    const int p = k % 23;
    // The order in which these arguments draw from rng is unspecified in C++, so another compiler
    // may seed other amounts. The tests therefore compare two rebuilds of the same rows and hold
    // no fixed figures.
    c().run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at, "
                           "deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, 1700000000, 0, 0, ?6)"),
            id, QStringLiteral("b%1").arg(p % 2), khataId(k), chance(40) ? QStringLiteral("received") : QStringLiteral("gave"),
            qint64(1 + pick(9000)), deletedAt);
  }
  // The wallet is drawn at random, so a caller that needs it reads wallet_id back from the row.
  void leg(const QString& id) {
    c().run(QStringLiteral("INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, source, "
                           "created_at, updated_at, deleted_at) VALUES (?1, 'b0', ?2, ?3, ?4, 0, 'manual', 0, 0, ?5)"),
            id, QStringLiteral("w%1").arg(pick(9)), chance(50) ? QStringLiteral("in") : QStringLiteral("out"), qint64(1 + pick(500)),
            chance(10) ? QVariant(qint64(9)) : QVariant());
  }
  // The rebuild in one transaction, from the rows as they are now.
  std::string wholeRebuild() {
    runInTransaction(c(), [&] {
      recomputeAllBalances(c(), true);
      recomputeWalletBalances(c());
    });
    return figures(c());
  }

  std::unique_ptr<AppDb> db;
  std::mt19937 rng{11};
};

TEST_F(BalanceSteps, EveryRangeSizeLeavesWhatOneTransactionLeaves) {
  // From one key a range up to 1000, more than the 41 khatas, 23 parties or 9 wallets.
  for (const int rows : {1, 4, 7, 40, 1000}) {
    SCOPED_TRACE(rows);
    // The previous size left rebuilt figures behind; without this reset a stepped rebuild that
    // wrote nothing would still match from the second size on.
    c().exec(QStringLiteral("UPDATE khatas SET balance_paisa = 12345; UPDATE parties SET balance_paisa = -1; "
                            "UPDATE businesses SET lena_paisa = 1, dena_paisa = 1; UPDATE wallets SET balance_paisa = 99"));
    int commits = 0;
    const auto between = [&] {
      // The callback must run with no transaction open, so that a write made in it commits on its
      // own.
      EXPECT_FALSE(c().inTransaction());
      ++commits;
    };
    recomputeAllBalancesInSteps(c(), true, between, rows);
    recomputeWalletBalancesInSteps(c(), between, rows);
    // Taken before wholeRebuild(), which overwrites the same columns. As a call inside EXPECT_EQ
    // it could be evaluated after the rebuild, and the check would compare the whole rebuild with
    // itself.
    const std::string stepped = figures(c());
    EXPECT_GE(commits, 4);
    EXPECT_EQ(stepped, wholeRebuild());
  }
}

TEST_F(BalanceSteps, AWriteBetweenTwoRangesIsCountedWhereverItLands) {
  // The khata a range already passed, the one the next range starts at, and one far on;
  // then a party's second khata and a trashed entry.
  int step = 0;
  const auto between = [&] {
    ++step;
    Phase1Queries q(*db);
    // With 3 rows a range, k00 to k05 are behind after two calls and k06 comes next.
    if (step == 2) {
      entry(QStringLiteral("late-1"), 0);
      q.recomputeBalancesForKhata(khataId(0));
      entry(QStringLiteral("late-2"), 6);
      q.recomputeBalancesForKhata(khataId(6));
      entry(QStringLiteral("late-3"), 39);  // a khata without entries until now
      q.recomputeBalancesForKhata(khataId(39));
    }
    if (step == 9) {  // among the parties' ranges
      // k26 is the second khata of p03 (26 % 23 = 3), whose first is k03.
      entry(QStringLiteral("late-4"), 23 + 3);
      q.recomputeBalancesForKhata(khataId(26));
      c().run(QStringLiteral("UPDATE entries SET deleted_at = 9 WHERE id = 'e1'"));
      // The khata of e1 was drawn at random in SetUp, so it is looked up.
      q.recomputeBalancesForKhata(query::scalar<QString>(c(), QStringLiteral("SELECT khata_id FROM entries WHERE id = 'e1'")));
    }
    if (step == 3) {
      leg(QStringLiteral("late-leg"));
      q.rebuildWalletCache(query::scalar<QString>(c(), QStringLiteral("SELECT wallet_id FROM wallet_transactions WHERE id = 'late-leg'")));
    }
  };
  recomputeAllBalancesInSteps(c(), true, between, 3);
  // Shows that the writes of step 9 were made and that at least one more call followed them; with
  // fewer steps they would be skipped silently.
  ASSERT_GE(step, 10);
  int legStep = 0;
  // Nine wallets at 2 a range need five ranges, so the second call comes with wallets still ahead.
  recomputeWalletBalancesInSteps(c(), [&] {
    if (++legStep == 2) {
      leg(QStringLiteral("late-leg-2"));
      Phase1Queries(*db).rebuildWalletCache(
          query::scalar<QString>(c(), QStringLiteral("SELECT wallet_id FROM wallet_transactions WHERE id = 'late-leg-2'")));
    }
  }, 2);
  const std::string stepped = figures(c());
  EXPECT_EQ(stepped, wholeRebuild());
}

}  // namespace
