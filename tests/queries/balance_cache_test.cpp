// Balance caches: khatas from their entries (or by delta while the history is
// incomplete), parties from their khatas, businesses from their parties, wallets from
// their legs.
#include <gtest/gtest.h>

#include "core/db/queries/phase1_queries.h"
#include "core/db/query.h"
#include "queries/fixture.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

// Reads the cached columns with plain SQL, so a check does not depend on the query class that
// wrote them.
class BalanceCaches : public QueriesTest {
 protected:
  // A table name cannot be bound as a parameter, so it is put into the text; callers pass literals
  // only. The id is bound.
  qint64 balanceOf(const char* table, const QString& id) {
    return query::scalar<qint64>(db->connection(),
                                 QStringLiteral("SELECT balance_paisa FROM %1 WHERE id = ?").arg(QLatin1String(table)), id);
  }
  // Lena is the sum of the positive party balances, dena the sum of the negative ones as a
  // positive amount: 500 and -200 give {500, 200}, not a net 300.
  std::pair<qint64, qint64> lenaDena() {
    auto s = db->connection().prepare(QStringLiteral("SELECT lena_paisa, dena_paisa FROM businesses WHERE id = 'b1'"));
    s->step();
    std::pair<qint64, qint64> r{s->i64(0), s->i64(1)};
    s->reset();
    return r;
  }
};

// History states: complete (no khatas cursor, or the "_entries_complete" cursor) or not.
enum class History { NeverPulled, Complete, Incomplete };

// One row of the rebuild table. The stored balance is chosen to differ from what the entries add
// up to, so the expected value shows which of the two the rebuild used.
struct KhataCase {
  const char* name;
  History history;
  std::optional<qint64> delta;
  qint64 stored;    // the khata's balance before the rebuild
  qint64 expected;  // after
};

class KhataRebuild : public BalanceCaches, public ::testing::WithParamInterface<KhataCase> {};

TEST_P(KhataRebuild, FollowsTheHistoryRule) {
  const KhataCase& c = GetParam();
  ledger->party(QStringLiteral("p1"));
  ledger->khata(QStringLiteral("k1"), QStringLiteral("p1"), c.stored);
  ledger->khata(QStringLiteral("k2"), QStringLiteral("p1"), 200);
  ledger->trash("khatas", QStringLiteral("k2"));
  // The live entries give 1000 - 300 = 700. The 5000 below is trashed, so a result of 5700 would
  // mean that trashed entries were counted.
  ledger->entry(QStringLiteral("e1"), QStringLiteral("k1"), QStringLiteral("gave"), 1000, day(-3));
  ledger->entry(QStringLiteral("e2"), QStringLiteral("k1"), QStringLiteral("received"), 300, day(-2));
  ledger->entry(QStringLiteral("e3"), QStringLiteral("k1"), QStringLiteral("gave"), 5000, day(-1));
  ledger->trash("entries", QStringLiteral("e3"));
  // A khatas cursor says that rows came from a pull, so older entries may be absent. Without the
  // cursor everything was made on this device and the entries are the whole history.
  if (c.history != History::NeverPulled) db->setCursor(QStringLiteral("khatas"), day(-1));
  if (c.history == History::Complete) db->setCursor(QStringLiteral("_entries_complete"), day(-1));

  // One call carries the change all the way up: khata, then its party, then the totals of the
  // business.
  Phase1Queries(*db).recomputeBalancesForKhata(QStringLiteral("k1"), c.delta);

  EXPECT_EQ(balanceOf("khatas", QStringLiteral("k1")), c.expected);
  EXPECT_EQ(balanceOf("parties", QStringLiteral("p1")), c.expected) << "the trashed khata's 200 never counts";
  // One party only, so its balance falls wholly on one side: 1200 gives {1200, 0} and -80 gives
  // {0, 80}.
  EXPECT_EQ(lenaDena(), (std::pair<qint64, qint64>{std::max<qint64>(c.expected, 0), std::max<qint64>(-c.expected, 0)}));
}

// With a full history the stored 99 is thrown away for the 700 of the entries, even when a delta
// is passed. With an incomplete one the entries cannot be trusted to add up, so the stored value
// is moved by the delta, 1500 - 300 = 1200, or kept when the delta is absent or zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, KhataRebuild,
    ::testing::Values(KhataCase{"complete_from_entries", History::Complete, std::nullopt, 99, 700},
                      KhataCase{"never_pulled_counts_as_complete", History::NeverPulled, -300, 99, 700},
                      KhataCase{"incomplete_adds_the_delta", History::Incomplete, -300, 1500, 1200},
                      KhataCase{"incomplete_without_delta_keeps_khata", History::Incomplete, std::nullopt, 1500, 1500},
                      KhataCase{"incomplete_zero_delta_keeps_khata", History::Incomplete, 0, -80, -80}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BalanceCaches, UnknownKhataChangesNothing) {
  // The party holds 40 with no khata behind it. Any rebuild of this party would turn it into 0, so
  // an unchanged 40 proves that the unknown id stopped the work early.
  ledger->party(QStringLiteral("p1"), {}, QStringLiteral("customer"), 40);
  Phase1Queries(*db).recomputeBalancesForKhata(QStringLiteral("nope"), 10);
  EXPECT_EQ(balanceOf("parties", QStringLiteral("p1")), 40);
}

TEST_F(BalanceCaches, BusinessTotalsCountLivePartiesOfEveryKind) {
  struct P {
    const char* id;
    const char* kind;
    qint64 balance;
    bool trashed;
  };
  // Customer, supplier and guarantor all count by sign, and zero adds to neither side. Counting
  // the trashed pair would give {1400, 270} instead of {500, 200}.
  for (const P& p : {P{"a", "customer", 500, false}, P{"b", "supplier", -200, false}, P{"c", "guarantor", 0, false},
                     P{"d", "customer", 900, true}, P{"e", "customer", -70, true}}) {
    ledger->party(QString::fromLatin1(p.id), {}, QString::fromLatin1(p.kind), p.balance);
    if (p.trashed) ledger->trash("parties", QString::fromLatin1(p.id));
  }
  Phase1Queries(*db).recomputeBusinessTotals(QStringLiteral("b1"));
  EXPECT_EQ(lenaDena(), (std::pair<qint64, qint64>{500, 200}));
}

TEST_F(BalanceCaches, RecomputeAllKeepsKhatasWithoutEntriesUnlessAsked) {
  ledger->party(QStringLiteral("p1"));
  ledger->khata(QStringLiteral("only_trashed"), QStringLiteral("p1"), 400);
  ledger->entry(QStringLiteral("e1"), QStringLiteral("only_trashed"), QStringLiteral("gave"), 400, day(-1));
  ledger->trash("entries", QStringLiteral("e1"));
  ledger->khata(QStringLiteral("no_entries"), QStringLiteral("p1"), 250);

  // Passing false leaves a khata without live entries at its stored value, so the party becomes
  // 400 + 250 = 650.
  Phase1Queries(*db).recomputeAllBalances(false);
  EXPECT_EQ(balanceOf("khatas", QStringLiteral("only_trashed")), 400);
  EXPECT_EQ(balanceOf("parties", QStringLiteral("p1")), 650);

  // The default also rebuilds a khata that has entry rows but no live ones. Having no rows at all
  // is different: that balance may come from history not on this device.
  Phase1Queries(*db).recomputeAllBalances();
  EXPECT_EQ(balanceOf("khatas", QStringLiteral("only_trashed")), 0) << "a khata whose only entry is trashed is rebuilt to 0";
  EXPECT_EQ(balanceOf("khatas", QStringLiteral("no_entries")), 250) << "a khata without any entry row keeps its value";
  EXPECT_EQ(balanceOf("parties", QStringLiteral("p1")), 250);
  EXPECT_EQ(lenaDena(), (std::pair<qint64, qint64>{250, 0}));
}

TEST_F(BalanceCaches, WalletIsOpeningPlusLiveLegs) {
  // The insert leaves balance_paisa out, so the figure checked later has to come from the rebuild.
  db->connection().run(QStringLiteral("INSERT INTO wallets (id, business_id, name, kind, opening_paisa, created_at, updated_at) "
                                      "VALUES ('w1', 'b1', 'Cash', 'cash', 1000, 0, 0)"));
  struct Leg {
    const char* id;
    const char* direction;
    qint64 amount;
    bool trashed;
  };
  // 1000 opening + 500 in - 200 out - 50 transfer = 1250; the trashed 9000 is left out.
  for (const Leg& l : {Leg{"t1", "in", 500, false}, Leg{"t2", "out", 200, false}, Leg{"t3", "transfer", 50, false},
                       Leg{"t4", "in", 9000, true}}) {
    db->connection().run(QStringLiteral("INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, "
                                        "source, created_at, updated_at) VALUES (?, 'b1', 'w1', ?, ?, 0, 'entry', 0, 0)"),
                         QString::fromLatin1(l.id), QString::fromLatin1(l.direction), l.amount);
    if (l.trashed) ledger->trash("wallet_transactions", QString::fromLatin1(l.id));
  }
  Phase1Queries(*db).rebuildWalletCache(QStringLiteral("w1"));
  EXPECT_EQ(balanceOf("wallets", QStringLiteral("w1")), 1250) << "another direction counts as money out";
  // Wipes the cache first; otherwise the check after the all-wallets rebuild would pass on the
  // value left by the single-wallet one.
  db->connection().run(QStringLiteral("UPDATE wallets SET balance_paisa = 0"));
  Phase1Queries(*db).recomputeWalletBalances();
  EXPECT_EQ(balanceOf("wallets", QStringLiteral("w1")), 1250);
}

TEST_F(BalanceCaches, RebuildInsideAFailedActionIsUndone) {
  ledger->party(QStringLiteral("p1"));
  ledger->khata(QStringLiteral("k1"), QStringLiteral("p1"), 0);
  ledger->entry(QStringLiteral("e1"), QStringLiteral("k1"), QStringLiteral("gave"), 700, day(-1));
  // The rebuild would have stored 700 in the khata and its party. Since it runs inside the outer
  // action, the later throw has to take those writes back too and still reach the caller.
  EXPECT_THROW(db->asOneAction([&] {
    Phase1Queries(*db).recomputeBalancesForKhata(QStringLiteral("k1"));
    throw std::runtime_error("later step failed");
  }),
               std::runtime_error);
  EXPECT_EQ(balanceOf("khatas", QStringLiteral("k1")), 0);
  EXPECT_EQ(balanceOf("parties", QStringLiteral("p1")), 0);
}

}  // namespace
