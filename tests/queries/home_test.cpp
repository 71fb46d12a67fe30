// Home figures and the needs-attention list: calendar days, member scope, hidden
// groups, the merge of a party's khatas and the badge count.
#include <gtest/gtest.h>

#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "queries/fixture.h"
#include "support/background_reads.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

// Stepping back 29 times 24 hours from midnight of 10 April, which is 23:00 UTC on the 9th, would
// reach 23:00 on 11 March, an hour too early, because the day of the change has 23 hours. The
// entries and labels below are placed to tell such a count from one by calendar days.
TEST_F(QueriesTest, DailyFlowCountsCalendarDaysAcrossDaylightSaving) {
  // Overrides the fixture's zone until the test ends. It has to stand before the dates below are
  // turned into instants, or they would be read as Karachi time.
  ScopedTimeZone london("Europe/London");
  const QDate t(2024, 4, 10);  // 29 days back is 12 March: the clocks went forward on 31 March
  ledger->party(QStringLiteral("p"));
  ledger->khata(QStringLiteral("k"), QStringLiteral("p"));
  // At 23:30 on 11 March this falls inside a window that starts an hour early. The first column
  // would then read 11 instead of 10.
  ledger->entry(QStringLiteral("before"), QStringLiteral("k"), QStringLiteral("received"), 1, QDateTime(t.addDays(-30), QTime(23, 30)));
  ledger->entry(QStringLiteral("first"), QStringLiteral("k"), QStringLiteral("received"), 10, QDateTime(t.addDays(-29), QTime(0, 30)));
  // Half past midnight, before the clocks change at 01:00, on the short day itself.
  ledger->entry(QStringLiteral("dst"), QStringLiteral("k"), QStringLiteral("gave"), 20, QDateTime(QDate(2024, 3, 31), QTime(0, 30)));
  ledger->entry(QStringLiteral("today"), QStringLiteral("k"), QStringLiteral("gave"), 30, QDateTime(t, QTime(23, 50)));
  ledger->entry(QStringLiteral("disc"), QStringLiteral("k"), QStringLiteral("received"), 40, QDateTime(t, QTime(9, 0)),
                QStringLiteral("discount"));
  const auto flow = Phase1Queries(*db).dailyFlow(QStringLiteral("b1"), QDateTime(t, QTime(12, 0)), std::nullopt);
  ASSERT_EQ(flow.size(), 30);
  // The window has 30 columns with both ends included: 12 March is column 0 and 10 April column
  // 29.
  EXPECT_EQ(flow.first().day, t.addDays(-29).startOfDay());
  EXPECT_EQ(flow.last().day, t.startOfDay()) << "labels are local midnights, never an hour off";
  EXPECT_EQ(flow.first().inPaisa, 10) << "an entry of the day before the window stays out";
  // From 12 March to 31 March is 19 days, so this is column 19.
  const qint64 dstIndex = t.addDays(-29).daysTo(QDate(2024, 3, 31));
  EXPECT_EQ(flow[dstIndex].outPaisa, 20);
  EXPECT_EQ(flow[dstIndex].day, QDate(2024, 3, 31).startOfDay());
  EXPECT_EQ(flow.last().outPaisa, 30);
  EXPECT_EQ(flow.last().inPaisa, 0) << "a settlement is not money in";
}

// The home's flow chart is watched for as long as the home is open: past midnight its
// window moves on, so the new day's first entry lands in the last column.
TEST_F(QueriesTest, TheWatchedDailyFlowMovesOnAtMidnight) {
  ledger->party(QStringLiteral("p"));
  ledger->khata(QStringLiteral("k"), QStringLiteral("p"));
  ledger->entry(QStringLiteral("today"), QStringLiteral("k"), QStringLiteral("gave"), 30, day(0));
  // No day is passed here, unlike dailyFlow, so the watch has to find the current day itself,
  // which is what lets the test move it with the clock.
  auto flow = Phase1Queries(*db).watchDailyFlow(QStringLiteral("b1"));
  QObject listener;
  QList<DailyFlow> seen;
  flow->listen(&listener, [&](const QList<DailyFlow>& rows) { seen = rows; });
  // The rows arrive through a background read. Without this wait the list could still be empty
  // when it is checked.
  ASSERT_TRUE(settleBackgroundReads());
  ASSERT_EQ(seen.size(), 30);
  EXPECT_EQ(seen.last().outPaisa, 30);

  // The clock moves before the entry is written and announced, so the read that follows already
  // sees the new day.
  time.setNow(QDateTime(today.addDays(1), QTime(9, 0)).toMSecsSinceEpoch());
  ledger->entry(QStringLiteral("tomorrow"), QStringLiteral("k"), QStringLiteral("received"), 50, day(1));
  // The ledger writes straight to the connection, so the test names the changed table itself to
  // have the watch read again.
  db->announce({QStringLiteral("entries")});
  ASSERT_TRUE(settleBackgroundReads());
  ASSERT_EQ(seen.size(), 30);
  EXPECT_EQ(seen.last().day, today.addDays(1).startOfDay());
  EXPECT_EQ(seen.last().inPaisa, 50) << "the new day's entry is in the chart";
  // The window's end went from 15 to 16 June, so the 15th went from column 29 to column 28.
  EXPECT_EQ(seen[28].outPaisa, 30) << "yesterday moved one column to the left";
}

// The top debtors rank customers by what they owe outside hidden groups. Those with
// hidden khatas are ranked apart from the rest (read by balance alone): the six must be
// the same as ranking every customer by the full sum, whether a hidden khata lifts a
// customer, drops it out or leaves it, and whatever the other kinds of party owe.
TEST_F(QueriesTest, TopDebtorsAreTheSixLargestDebtsOutsideHiddenGroups) {
  // Position is the party's number: p00 owes 900, p09 has an advance of 100, p10 owes nothing and
  // p12 is the supplier. The positive amounts differ, and so do the final sums, so no tie can
  // change the order.
  const qint64 owed[] = {900, 800, 700, 650, 600, 500, 400, 300, 200, -100, 0, 950, 850};
  for (int p = 0; p < 13; ++p) {
    const QString id = QStringLiteral("p%1").arg(p, 2, 10, QLatin1Char('0'));
    ledger->party(id, {}, p == 12 ? QStringLiteral("supplier") : QStringLiteral("customer"), owed[p]);
    ledger->khata(id + QStringLiteral("k"), id, owed[p]);
  }
  // Hidden khatas: one makes a small debtor the largest balance, one pulls a customer
  // down within the six, one (an advance) leaves a debtor with a balance below zero;
  // a trashed one and one in a deleted hidden group count for nothing.
  auto hidden = [&](const QString& party, qint64 balance, const QString& group) {
    // The id joins party and group, as in "p06hg", and is returned so that the caller can delete
    // the khata afterwards.
    const QString k = party + QStringLiteral("h") + group;
    ledger->khata(k, party, balance);
    // The party's balance takes in the hidden khata too, as the ledger does not add it. Taking the
    // hidden part off again must then give the first amount: p04 goes from 600 to -100, and -100
    // less -700 is 600 again.
    db->connection().run(QStringLiteral("UPDATE parties SET balance_paisa = balance_paisa + ? WHERE id = ?"), balance, party);
    ledger->hiddenGroup(group, k);
    return k;
  };
  // The balance becomes 1900, the largest of all, yet 400 is owed outside the hidden group. That
  // is below p05's 500, so p06 misses the six.
  hidden(QStringLiteral("p06"), 1500, QStringLiteral("g"));
  // The balance is 1100 but 800 counts, which puts p01 behind p11 with 950.
  hidden(QStringLiteral("p01"), 300, QStringLiteral("g"));
  hidden(QStringLiteral("p04"), -700, QStringLiteral("g"));
  // Deleting the khata leaves the party's balance at 700 + 650 = 1350. Since a deleted khata is
  // not taken off, p02 ranks first with the whole 1350.
  ledger->trash("khatas", hidden(QStringLiteral("p02"), 650, QStringLiteral("g")));
  // With its group deleted below, this khata is an ordinary one and p03 counts with 650 + 600 =
  // 1250.
  hidden(QStringLiteral("p03"), 600, QStringLiteral("gone"));
  ledger->trash("khata_groups", QStringLiteral("gone"));
  // With 900 this customer would come fourth if deleted parties were not left out.
  ledger->trash("parties", QStringLiteral("p00"));

  QStringList want;
  // The plain way to the same answer: for each live customer, take the live khatas in live hidden
  // groups off the balance, then sort. It is slower but has no special cases, so it serves as the
  // yardstick for topDebtors.
  auto s = db->connection().prepareUncached(QStringLiteral(
      "SELECT id FROM (SELECT p.id, p.balance_paisa - COALESCE((SELECT SUM(k.balance_paisa) FROM khatas k JOIN khata_group_members m "
      "ON m.khata_id = k.id AND m.deleted_at IS NULL JOIN khata_groups g ON g.id = m.group_id AND g.deleted_at IS NULL AND g.hidden = 1 "
      "WHERE k.party_id = p.id AND k.deleted_at IS NULL), 0) AS owed FROM parties p WHERE p.business_id = 'b1' AND p.kind = 'customer' "
      "AND p.deleted_at IS NULL) WHERE owed > 0 ORDER BY owed DESC LIMIT 6"));
  while (s.step()) want << s.text(0);
  QStringList got;
  for (const auto& p : Phase1Queries(*db).topDebtors(QStringLiteral("b1"), std::nullopt)) got << p.party.id();
  EXPECT_EQ(got, want);
  // The sums in order are 1350, 1250, 950, 800, 600 and 500. Writing the ids out also guards
  // against the query above and topDebtors going wrong in the same way.
  EXPECT_EQ(got, (QStringList{"p02", "p03", "p11", "p01", "p04", "p05"}));
}

// Member "m" reaches one party by direct assignment and another through a tag, while the third is
// out of reach. The balances 100, 10 and 1000 make each total show which parties went into it: 110
// is the member's two, 1110 all three.
class MemberScope : public QueriesTest {
 protected:
  void SetUp() override {
    QueriesTest::SetUp();
    ledger->party(QStringLiteral("mine"), QStringLiteral("Mine"));
    ledger->party(QStringLiteral("theirs"), QStringLiteral("Theirs"));
    ledger->party(QStringLiteral("tagged"), QStringLiteral("Tagged"));
    ledger->assign(QStringLiteral("mine"), QStringLiteral("m"));
    // The tag route takes two rows: this one ties the party to tag "t", the next ties the member
    // to the same tag.
    db->connection().run(QStringLiteral("INSERT INTO party_tags (id, business_id, party_id, tag_id, created_at, updated_at) "
                                        "VALUES ('pt', 'b1', 'tagged', 't', 0, 0)"));
    db->connection().run(QStringLiteral("INSERT INTO member_tag_assignments (id, business_id, tag_id, assigned_user_id, created_at, "
                                        "updated_at) VALUES ('mta', 'b1', 't', 'm', 0, 0)"));
    struct K {
      const char* id;
      const char* party;
      qint64 balance;
      int dueOffset;
    };
    // Two khatas fell due two days ago and one falls due in five days. Each has one entry of its
    // full balance, dated yesterday at noon.
    for (const K& k : {K{"km", "mine", 100, -2}, K{"kt", "theirs", 1000, -2}, K{"kg", "tagged", 10, 5}}) {
      ledger->khata(QString::fromLatin1(k.id), QString::fromLatin1(k.party), k.balance, midnight(k.dueOffset));
      ledger->entry(QStringLiteral("e") + QString::fromLatin1(k.id), QString::fromLatin1(k.id), QStringLiteral("gave"), k.balance, day(-1));
    }
    // The parties were inserted with a balance of 0. The debtors are ranked from this column, so
    // it is brought in line with the khatas once they all exist.
    db->connection().run(QStringLiteral("UPDATE parties SET balance_paisa = (SELECT SUM(balance_paisa) FROM khatas WHERE party_id = parties.id)"));
  }
};

TEST_F(MemberScope, HomeFiguresKeepToTheMembersParties) {
  Phase1Queries q(*db);
  const auto m = std::optional<QString>(QStringLiteral("m"));
  EXPECT_EQ(q.tabPeriodTotals(QStringLiteral("b1"), std::nullopt, std::nullopt, m).outPaisa, 110);
  EXPECT_EQ(q.tabPeriodTotals(QStringLiteral("b1"), std::nullopt, std::nullopt, std::nullopt).outPaisa, 1110);
  // Both bounds are yesterday at noon, the very instant of the entries.
  EXPECT_EQ(q.tabPeriodTotals(QStringLiteral("b1"), day(-1), day(-1), m).outPaisa, 110) << "both bounds inclusive";

  const auto flow = q.dailyFlow(QStringLiteral("b1"), day(0), m);
  // Column 29 is today, so yesterday's entries are in column 28.
  EXPECT_EQ(flow[28].outPaisa, 110);
  EXPECT_EQ(q.dailyFlow(QStringLiteral("b1"), day(0), std::nullopt)[28].outPaisa, 1110);

  // The member has one khata not yet due and one overdue. Without the scope the other party's
  // khata joins the overdue ones, which makes the second figure 2.
  EXPECT_EQ(q.khataStatusBreakdown(QStringLiteral("b1"), day(0), m), (KhataStatusBreakdown{1, 1, 0}));
  EXPECT_EQ(q.khataStatusBreakdown(QStringLiteral("b1"), day(0), std::nullopt), (KhataStatusBreakdown{1, 2, 0}));

  QStringList top;
  for (const auto& p : q.topDebtors(QStringLiteral("b1"), m)) top << p.party.id();
  EXPECT_EQ(top, (QStringList{"mine", "tagged"})) << "another member's customer is never named";
  top.clear();
  for (const auto& p : q.topDebtors(QStringLiteral("b1"), std::nullopt)) top << p.party.id();
  EXPECT_EQ(top, (QStringList{"theirs", "mine", "tagged"}));
}

// The list and the badge count are separate reads, so they are compared for each bucket with and
// without a member. They agree while the data stays within the list's limits; a later test goes
// past them.
TEST_F(MemberScope, NeedsAttentionListAndCountAgree) {
  RedesignHomeQueries q(*db);
  for (const char* bucket : {"due", "overdue", "today"}) {
    for (const auto& member : {std::optional<QString>(), std::optional<QString>(QStringLiteral("m"))}) {
      const NeedsAttentionArgs a{QStringLiteral("b1"), QDateTime(today, QTime(23, 59, 59)), member, QString::fromLatin1(bucket), day(0)};
      EXPECT_EQ(q.needsAttentionCount(a), q.needsAttention(a).size()) << bucket << (member ? " member" : "");
    }
  }
}

// Party "a" has two khatas past due and one with a call, "b" a call alone, "c" neither, and "d" a
// khata due yesterday plus a snooze that has just ended. Each bucket must merge just the khatas
// that belong to it.
TEST_F(QueriesTest, NeedsAttentionMergesAPartysKhatas) {
  ledger->party(QStringLiteral("a"), QStringLiteral("A"));
  ledger->khata(QStringLiteral("a1"), QStringLiteral("a"), 100, midnight(-7));
  ledger->khata(QStringLiteral("a2"), QStringLiteral("a"), 200, midnight(-2));
  ledger->khata(QStringLiteral("a3"), QStringLiteral("a"), 300);  // a call is due now
  ledger->call(QStringLiteral("c1"), QStringLiteral("a"), QStringLiteral("a3"), day(-1), QDateTime(today, QTime(10, 0)));
  ledger->party(QStringLiteral("b"), QStringLiteral("B"));
  ledger->khata(QStringLiteral("b1k"), QStringLiteral("b"), 50);
  ledger->call(QStringLiteral("c2"), QStringLiteral("b"), QStringLiteral("b1k"), day(-1), QDateTime(today, QTime(10, 0)));
  ledger->party(QStringLiteral("c"), QStringLiteral("C"));
  ledger->khata(QStringLiteral("c1k"), QStringLiteral("c"), 70);  // neither a due date nor a call
  ledger->party(QStringLiteral("d"), QStringLiteral("D"));
  ledger->khata(QStringLiteral("d1"), QStringLiteral("d"), 90, midnight(-1));
  // Serves as the current moment in the arguments and is also the snooze's end, so the test sits
  // exactly on the limit.
  const QDateTime cut(today, QTime(10, 0));
  db->connection().run(QStringLiteral("INSERT INTO home_snoozes (business_id, party_id, until) VALUES ('b1', 'd', ?)"),
                       Ledger::secs(cut));  // until equals the cut-off: no longer hides

  RedesignHomeQueries q(*db);
  const NeedsAttentionArgs args{QStringLiteral("b1"), QDateTime(today, QTime(23, 59, 59)), std::nullopt, QStringLiteral("today"), cut};
  const auto items = q.needsAttention(args);
  ASSERT_EQ(items.size(), 2);
  // The 300 is khata a3 alone. Its date is the midnight of the call's day, not 10:00, and the last
  // field says that it comes from a call.
  EXPECT_EQ(items[0], (AttentionItem{QStringLiteral("a"), QStringLiteral("A"), 300, midnight(0), true}))
      << "only the call qualifies today";
  EXPECT_EQ(items[1].partyId, QStringLiteral("b"));

  NeedsAttentionArgs due = args;
  due.bucket = QStringLiteral("due");
  const auto dueItems = q.needsAttention(due);
  ASSERT_EQ(dueItems.size(), 2);
  // Again 300, but now from a1 and a2, 100 + 200. The merged item carries the older of the two due
  // dates, seven days back.
  EXPECT_EQ(dueItems[0], (AttentionItem{QStringLiteral("a"), QStringLiteral("A"), 300, midnight(-7), false}));
  EXPECT_EQ(dueItems[1], (AttentionItem{QStringLiteral("d"), QStringLiteral("D"), 90, midnight(-1), false}));
  EXPECT_EQ(q.needsAttentionCount(due), 2);

  // One second later than the cut-off, the snooze hides "d" again and the count falls from 2 to 1.
  db->connection().run(QStringLiteral("UPDATE home_snoozes SET until = until + 1"));
  EXPECT_EQ(q.needsAttentionCount(due), 1);
  // Of the party's three khatas, the one whose due date is the oldest is picked.
  EXPECT_EQ(q.topAttentionKhata(QStringLiteral("b1"), QStringLiteral("a"))->khata.id(), QStringLiteral("a1"));
}

// The list merges the 200 khatas due first (those without a due date last) and shows 50
// parties; the badge counts every party due. A party whose khatas all fall beyond the
// 200 is missing from the list but counted, with or without a member's scope.
TEST_F(QueriesTest, NeedsAttentionMergesTheFirstTwoHundredKhatasAndCountsEveryParty) {
  ledger->party(QStringLiteral("late"), QStringLiteral("Late"));
  ledger->party(QStringLiteral("many"), QStringLiteral("Many"));
  // Due 29 days after the 205 khatas below, so it sorts behind them and outside the first 200.
  ledger->khata(QStringLiteral("late1"), QStringLiteral("late"), 10, midnight(-1));
  for (int i = 0; i < 205; ++i)
    ledger->khata(QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("many"), 10, midnight(-30));
  // Both parties belong to the same member, so the scoped reads must give the same figures as the
  // open ones.
  for (const char* party : {"late", "many"}) ledger->assign(QString::fromLatin1(party), QStringLiteral("u9"));
  RedesignHomeQueries q(*db);
  for (const std::optional<QString>& member : {std::optional<QString>(), std::optional<QString>(QStringLiteral("u9"))})
    for (const char* bucket : {"due", "overdue"}) {
      SCOPED_TRACE(bucket);
      const NeedsAttentionArgs a{QStringLiteral("b1"), QDateTime(today, QTime(23, 59, 59)), member, QString::fromLatin1(bucket), day(0)};
      const auto items = q.needsAttention(a);
      ASSERT_EQ(items.size(), 1);
      // 200 khatas of 10 make 2000; all 205 would make 2050.
      EXPECT_EQ(items[0], (AttentionItem{QStringLiteral("many"), QStringLiteral("Many"), 2000, midnight(-30), false}))
          << "200 of the 205 khatas are merged";
      EXPECT_EQ(q.needsAttentionCount(a), 2);
    }

  // Fifty parties at most, due dates first and the oldest first.
  for (int i = 0; i < 60; ++i) {
    const QString p = QStringLiteral("q%1").arg(i, 2, 10, QLatin1Char('0'));
    ledger->party(p);
    // The due dates run from 90 to 31 days back, so these sixty khatas sort ahead of those of
    // "many". The first 200 are then these 60 and 140 of "many", 61 parties in all, of which the
    // list keeps 50.
    ledger->khata(p + QStringLiteral("k"), p, 5, midnight(-90 + i));
  }
  const NeedsAttentionArgs due{QStringLiteral("b1"), QDateTime(today, QTime(23, 59, 59)), std::nullopt, QStringLiteral("due"), day(0)};
  const auto items = q.needsAttention(due);
  ASSERT_EQ(items.size(), 50);
  EXPECT_EQ(items.front().partyId, QStringLiteral("q00"));
  EXPECT_EQ(items.back().partyId, QStringLiteral("q49"));
  // The sixty new parties and the two from before; neither limit applies to the count.
  EXPECT_EQ(q.needsAttentionCount(due), 62);
}

// The reads that walk every khata of the business list the hidden groups' khatas once:
// only a live membership of a live group that is hidden leaves a khata out.
TEST_F(QueriesTest, WideReadsLeaveOutOnlyLiveMembersOfLiveHiddenGroups) {
  // Each khata has its own party, a balance of 100, a due date in the past and one entry of 100. A
  // khata left out by mistake, or kept by mistake, therefore shifts every total below by 100 or by
  // one.
  for (const char* k : {"hid", "gone", "deadgroup", "shown", "plain"}) {
    const QString id = QString::fromLatin1(k);
    ledger->party(QStringLiteral("p") + id);
    ledger->khata(id, QStringLiteral("p") + id, 100, midnight(-2));
    ledger->entry(QStringLiteral("e") + id, id, QStringLiteral("gave"), 100, day(-1));
  }
  ledger->hiddenGroup(QStringLiteral("g"), QStringLiteral("hid"));
  ledger->hiddenGroup(QStringLiteral("g"), QStringLiteral("gone"));
  // Deletes the membership by its joined id. The group "g" itself must stay live and hidden, as
  // "hid" still depends on it.
  ledger->trash("khata_group_members", QStringLiteral("ggone"));
  ledger->hiddenGroup(QStringLiteral("dead"), QStringLiteral("deadgroup"));
  ledger->trash("khata_groups", QStringLiteral("dead"));
  ledger->hiddenGroup(QStringLiteral("open"), QStringLiteral("shown"));
  // The helper creates groups as hidden, so this one is opened afterwards. Its live membership
  // must not count against the khata.
  db->connection().run(QStringLiteral("UPDATE khata_groups SET hidden = 0 WHERE id = 'open'"));
  const QStringList shown{"deadgroup", "gone", "plain", "shown"};
  // The khatas are alike in balance and due date, so the tests compare which ones come back and
  // not their order.
  const auto sorted = [](QStringList l) {
    l.sort();
    return l;
  };

  RedesignHomeQueries r(*db);
  KhataBoardOptions o;
  o.asOf = day(0);
  QStringList board;
  for (const KhataBoardItem& it : r.khataBoard(QStringLiteral("b1"), std::nullopt, 200, {}, o)) board << it.khata.id();
  EXPECT_EQ(sorted(board), shown);
  // The board's summary must leave out the same khata as the list does: four of five remain.
  EXPECT_EQ(r.khataBoardSummary(QStringLiteral("b1"), std::nullopt, std::nullopt, o).khataCount, 4);
  const NeedsAttentionArgs due{QStringLiteral("b1"), QDateTime(today, QTime(23, 59, 59)), std::nullopt, QStringLiteral("due"), day(0)};
  QStringList parties;
  for (const AttentionItem& it : r.needsAttention(due)) parties << it.partyId;
  EXPECT_EQ(sorted(parties), (QStringList{"pdeadgroup", "pgone", "pplain", "pshown"}));
  EXPECT_EQ(r.needsAttentionCount(due), 4);

  Phase1Queries q(*db);
  EXPECT_EQ(q.khataStatusBreakdown(QStringLiteral("b1"), day(0), std::nullopt), (KhataStatusBreakdown{0, 4, 0}));
  // Read without bounds here and with them on the next line, so both forms must leave out the
  // hidden khata's entry: 4 times 100.
  EXPECT_EQ(q.tabPeriodTotals(QStringLiteral("b1"), std::nullopt, std::nullopt, std::nullopt).outPaisa, 400) << "lifetime";
  EXPECT_EQ(q.tabPeriodTotals(QStringLiteral("b1"), day(-1), day(0), std::nullopt).outPaisa, 400) << "a window";
  for (const char* sort : {"khatas", "overdue"}) {
    HomeListOptions h;
    h.sort = QString::fromLatin1(sort);
    // Five customers compete for four places. The party of the hidden khata is not itself hidden,
    // but with no visible khata to count it must be the one that drops off.
    const auto list = q.homeList(QStringLiteral("b1"), QStringLiteral("customer"), 4, {}, h);
    QStringList picked;
    for (const auto& it : list) picked << it.party.id();
    EXPECT_EQ(sorted(picked), (QStringList{"pdeadgroup", "pgone", "pplain", "pshown"})) << sort << ": the hidden khata's party picked last";
  }
}

// The item holds what has been merged so far; amount, date and whether it is a call describe the
// next khata. Amounts add up in each case, 10 + 5 = 15, and the kind is settled before the date.
TEST(AttentionMerge, DueDatesOutrankCalls) {
  // A null time with a valid date gives midnight in Qt.
  const QDateTime d1(QDate(2024, 1, 5), QTime()), d2(QDate(2024, 1, 9), QTime());
  const AttentionItem call{QStringLiteral("p"), QStringLiteral("P"), 10, d1, true};
  const AttentionItem due{QStringLiteral("p"), QStringLiteral("P"), 10, d2, false};
  // The due date wins over the call although it is four days later, and the item stops being a
  // call.
  EXPECT_EQ(call.merge(5, d2, false), (AttentionItem{QStringLiteral("p"), QStringLiteral("P"), 15, d2, false}));
  // The reverse order gives the same result: an earlier call does not displace a due date.
  EXPECT_EQ(due.merge(5, d1, true), (AttentionItem{QStringLiteral("p"), QStringLiteral("P"), 15, d2, false}));
  // Between two of the same kind the earlier date stays, here for due dates and below for calls.
  EXPECT_EQ(due.merge(5, d1, false).date, d1);
  EXPECT_EQ(call.merge(5, d2, true), (AttentionItem{QStringLiteral("p"), QStringLiteral("P"), 15, d1, true}));
}

}  // namespace
