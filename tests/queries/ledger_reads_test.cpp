// Ledger row reads: ranks in newest-first lists, totals, duplicates; the board's
// calls bucket, days without payment and the export read.
#include <gtest/gtest.h>

#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "queries/fixture.h"
#include "support/background_reads.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

// Newest first the khata reads new, a, b, disc. The trashed entry is dated tomorrow, so if it
// counted it would take rank 0 and push the others down by one.
TEST_F(QueriesTest, RanksTotalsAndTrashedRows) {
  ledger->party(QStringLiteral("p"));
  ledger->khata(QStringLiteral("k"), QStringLiteral("p"));
  ledger->khata(QStringLiteral("other"), QStringLiteral("p"));
  // Stored before "a" with the same date and amount, so the order of insertion cannot produce the
  // expected tie order.
  ledger->entry(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("gave"), 100, day(-1));
  ledger->entry(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("gave"), 100, day(-1));
  ledger->entry(QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("received"), 40, day(0));
  ledger->entry(QStringLiteral("disc"), QStringLiteral("k"), QStringLiteral("received"), 5, day(-3), QStringLiteral("discount"));
  ledger->entry(QStringLiteral("gone"), QStringLiteral("k"), QStringLiteral("gave"), 999, day(1));
  ledger->trash("entries", QStringLiteral("gone"));
  Phase1Queries q(*db);
  EXPECT_EQ(q.entryRankInKhata(QStringLiteral("k"), QStringLiteral("new")), 0);
  EXPECT_EQ(q.entryRankInKhata(QStringLiteral("k"), QStringLiteral("a")), 1) << "equal dates: the smaller id first";
  EXPECT_EQ(q.entryRankInKhata(QStringLiteral("k"), QStringLiteral("b")), 2);
  // The entry exists but belongs to another khata, so it has no rank here, not a rank of 0.
  EXPECT_FALSE(q.entryRankInKhata(QStringLiteral("other"), QStringLiteral("a")).has_value());
  EXPECT_FALSE(q.entryRankInKhata(QStringLiteral("k"), QStringLiteral("gone")).has_value());
  // Given is 100 + 100 and received is 40. The discount of 5 is not in the received total, though
  // it does count as an entry in the next check.
  EXPECT_EQ(q.watchKhataTotals(QStringLiteral("k"))->value(), (KhataTotals{200, 40}));
  EXPECT_EQ(q.entryCountOfKhata(QStringLiteral("k")), 4);
  EXPECT_TRUE(q.getEntry(QStringLiteral("gone"))->deletedAt().has_value()) << "a read by key returns trashed rows";
  // The limit applies after ordering and after trashed rows are dropped, so one row means the
  // entry of rank 0.
  const auto newest = q.watchEntriesOfKhata(QStringLiteral("k"), 1)->value();
  ASSERT_EQ(newest.size(), 1);
  EXPECT_EQ(newest[0].id(), QStringLiteral("new"));

  db->connection().run(QStringLiteral("INSERT INTO wallets (id, business_id, name, kind, created_at, updated_at) VALUES ('w', 'b1', 'W', 'cash', 0, 0)"));
  // Both rows share tx_date 5 and created_at 7, which leaves the id to decide. The tie goes the
  // other way than for entries.
  for (const char* id : {"t1", "t2"})
    db->connection().run(QStringLiteral("INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, "
                                        "source, created_at, updated_at) VALUES (?, 'b1', 'w', 'in', 1, 5, 'entry', 7, 0)"),
                         QString::fromLatin1(id));
  EXPECT_EQ(q.walletTxRankNewest(QStringLiteral("w"), QStringLiteral("t2")), 0) << "equal times: the larger id first";
  EXPECT_EQ(q.walletTxRankNewest(QStringLiteral("w"), QStringLiteral("t1")), 1);
}

// Each pair has its own day, so rows match only within their pair: khata, type and amount are the
// same throughout.
TEST_F(QueriesTest, DuplicatesNeedTwoOriginsAndNoResolution) {
  ledger->party(QStringLiteral("p"));
  ledger->khata(QStringLiteral("k"), QStringLiteral("p"));
  // A null device skips the update and leaves the entry without a source device.
  auto dup = [&](const char* id, const char* device, int dayOffset) {
    ledger->entry(QString::fromLatin1(id), QStringLiteral("k"), QStringLiteral("received"), 500, day(dayOffset));
    if (device) db->connection().run(QStringLiteral("UPDATE entries SET source_device_id = ? WHERE id = ?"), QString::fromLatin1(device), QString::fromLatin1(id));
  };
  dup("a1", "phone", -1);
  dup("a2", "tablet", -1);  // two devices: a pair
  dup("s1", "phone", -2);
  dup("s2", "phone", -2);  // one device: not a pair
  dup("n1", nullptr, -3);
  dup("n2", nullptr, -3);  // no device: each its own origin
  dup("r1", "phone", -4);
  dup("r2", "tablet", -4);
  // Resolving one row settles the pair: neither r1 nor r2 is expected below.
  db->connection().run(QStringLiteral("UPDATE entries SET dup_resolved_at = 1 WHERE id = 'r1'"));
  dup("f1", "phone", -5);
  dup("f2", "tablet", -5);
  // A flagged row is not reported again but still counts as a partner, so f2 is found through f1
  // while f1 itself is left out.
  db->connection().run(QStringLiteral("UPDATE entries SET duplicate_flag = 1 WHERE id = 'f1'"));
  QStringList ids;
  for (const auto& e : Phase1Queries(*db).findUnflaggedDuplicates()) ids << e.id();
  // The order of the result is not under test.
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"a1", "a2", "f2", "n1", "n2"}));
  // f1 carried the one flag in the database, so once it is trashed the list of flagged duplicates
  // is empty.
  ledger->trash("entries", QStringLiteral("f1"));
  EXPECT_TRUE(Phase1Queries::flaggedDuplicatesOn(db->connection(), QStringLiteral("b1")).isEmpty());
}

// Four khatas opened 40 days ago: one never paid and without a due date, one late with a call
// booked, and two paid on either side of the three-day limit tested below.
TEST_F(QueriesTest, CallsBucketAndDaysWithoutPayment) {
  ledger->party(QStringLiteral("p"));
  ledger->khata(QStringLiteral("noDue"), QStringLiteral("p"), 100, std::nullopt, day(-40));
  ledger->khata(QStringLiteral("booked"), QStringLiteral("p"), 100, midnight(-5), day(-40));
  // An hour into tomorrow, so it is later than today by calendar day as well as by time.
  ledger->call(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("booked"), day(-1), midnight(1) .addSecs(3600));
  ledger->khata(QStringLiteral("paid2"), QStringLiteral("p"), 100, std::nullopt, day(-40));
  ledger->entry(QStringLiteral("r2"), QStringLiteral("paid2"), QStringLiteral("received"), 10, day(-2));
  ledger->khata(QStringLiteral("paid3"), QStringLiteral("p"), 100, std::nullopt, day(-40));
  ledger->entry(QStringLiteral("r3"), QStringLiteral("paid3"), QStringLiteral("received"), 10, day(-3));
  RedesignHomeQueries q(*db);
  // Sorted by id, since these checks are about which khatas are in the bucket, not how the board
  // orders them.
  auto ids = [&](const KhataBoardOptions& o) {
    QStringList out;
    for (const auto& it : q.khataBoard(QStringLiteral("b1"), std::nullopt, 200, {}, o)) out << it.khata.id();
    out.sort();
    return out;
  };
  KhataBoardOptions o;
  // Pins the board's day to the fixture's today, so the buckets do not depend on the real clock.
  o.asOf = day(0);
  o.due = QStringLiteral("calls");
  EXPECT_EQ(ids(o), (QStringList{"noDue", "paid2", "paid3"})) << "a call booked for tomorrow hides the overdue khata today";
  // The three khatas above were in the bucket only through the default that lets in those without
  // a due date. Without them "booked" is left, and its call tomorrow hides it.
  o.callsIncludeNoDue = false;
  EXPECT_EQ(ids(o), QStringList{});
  // Turns the same bucket to the calls booked for later days, which is where "booked" shows up.
  o.callsLaterOnly = true;
  EXPECT_EQ(ids(o), (QStringList{"booked"}));
  KhataBoardOptions np;
  np.asOf = day(0);
  // The limit is inclusive: paid3 paid exactly 3 days ago and is in, paid2 paid 2 days ago and is
  // out. The two never paid count 40 days.
  np.noPaymentDays = 3;
  EXPECT_EQ(ids(np), (QStringList{"booked", "noDue", "paid3"})) << "never paid counts from the opening day";

  KhataBoardOptions all;
  all.asOf = day(0);
  all.sort = QStringLiteral("khataNo");
  const auto exported = q.getKhataBoardForExport(QStringLiteral("b1"), std::nullopt, std::nullopt, all);
  EXPECT_EQ(exported.size(), 4);
  for (const auto& it : exported) {
    // The export fills in the given total for each row, even here where no khata has a "gave"
    // entry.
    EXPECT_TRUE(it.totalGivenPaisa.has_value());
    EXPECT_FALSE(it.paidAtOpening);
  }
}

}  // namespace

namespace {

// One pair of watches is kept through the whole test and each write must reach it by itself: a
// balance, a hidden group, then an installment. After each commit the background reads have to
// settle before lastValue() is looked at, or it could still be the earlier answer.
TEST_F(QueriesTest, WatchedReadsFollowTheTablesTheirStatementsRead) {
  ledger->party(QStringLiteral("p"));
  // Three days past due but with a balance of 0, so the overdue board starts empty.
  ledger->khata(QStringLiteral("k"), QStringLiteral("p"), 0, midnight(-3));
  RedesignHomeQueries board(*db);
  KhataBoardOptions o;
  o.asOf = day(0);
  o.due = QStringLiteral("overdue");
  // Both are read off the UI thread.
  auto page = board.watchKhataBoard(QStringLiteral("b1"), std::nullopt, 200, {}, o);
  auto summary = board.watchKhataBoardSummary(QStringLiteral("b1"), std::nullopt, std::nullopt, o);
  QObject listener;
  // The callbacks do nothing; the test looks at lastValue() instead.
  page->listen(&listener, [](const QList<KhataBoardItem>&) {});
  summary->listen(&listener, [](const KhataBoardSummary&) {});
  ASSERT_TRUE(test::settleBackgroundReads());
  ASSERT_TRUE(page->lastValue());
  EXPECT_TRUE(page->lastValue()->isEmpty());
  EXPECT_TRUE(page->readTables().contains(QStringLiteral("khata_cache"))) << "the effective due reads the khatas' totals";
  // The entry and the recomputed balance are committed together, so the watches do not answer for
  // an entry whose balance is still the old one.
  db->transaction([&] {
    ledger->entry(QStringLiteral("g"), QStringLiteral("k"), QStringLiteral("gave"), 700, day(-4));
    Phase1Queries(*db).recomputeBalancesForKhata(QStringLiteral("k"), 700);
  });
  ASSERT_TRUE(test::settleBackgroundReads());
  ASSERT_EQ(page->lastValue()->size(), 1);
  EXPECT_EQ((*page->lastValue())[0].khata.balancePaisa(), 700);
  ASSERT_TRUE(summary->lastValue());
  EXPECT_EQ(summary->lastValue()->overduePaisa, 700) << "the totals follow the commit";
  // From here on k stays hidden, so the later checks see k2 alone.
  db->transaction([&] { ledger->hiddenGroup(QStringLiteral("g"), QStringLiteral("k")); });
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_TRUE(page->lastValue()->isEmpty()) << "a hidden group written later hides the khata";

  // The totals are written by the installments' own writes, so the read follows them.
  db->transaction([&] {
    // Owes 500 but has no due date, so nothing can make it overdue yet.
    ledger->khata(QStringLiteral("k2"), QStringLiteral("p"));
    ledger->entry(QStringLiteral("g2"), QStringLiteral("k2"), QStringLiteral("gave"), 500, day(-4));
    Phase1Queries(*db).recomputeBalancesForKhata(QStringLiteral("k2"), 500);
  });
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_TRUE(page->lastValue()->isEmpty()) << "no due date, no schedule";
  // Neither the khata nor its entries are written here by the test; the installment, due two days
  // ago, is what gives k2 a date to be late by.
  db->transaction([&] {
    ledger->plan(QStringLiteral("pl"), QStringLiteral("k2"));
    ledger->installment(QStringLiteral("i1"), QStringLiteral("pl"), 1, midnight(-2), 500);
  });
  ASSERT_TRUE(test::settleBackgroundReads());
  ASSERT_EQ(page->lastValue()->size(), 1) << "an installment written later makes the khata late";
  EXPECT_EQ((*page->lastValue())[0].khata.id(), QStringLiteral("k2"));
  // k2's 500 alone: the 700 of the hidden khata is not in the sum.
  EXPECT_EQ(summary->lastValue()->overduePaisa, 500);
}

}  // namespace
