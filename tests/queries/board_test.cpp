// The khata board: due buckets, status, hidden groups, search order, windows; its
// summary; the recovery figures and the was-due amount of a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/db/queries/redesign_home_queries.h"
#include "queries/fixture.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

// Keeps the order of the board, which the order checks below rely on.
QStringList idsOf(const QList<KhataBoardItem>& items) {
  QStringList out;
  for (const auto& it : items) out << it.khata.id();
  return out;
}

// Takes a copy, so the caller's list keeps its order. Used where only the members of a bucket
// matter.
QStringList sorted(QStringList l) {
  l.sort();
  return l;
}

// The due value is both the filter passed to the board and the name of the test case, so it has to
// stay a plain identifier that gtest accepts.
struct BucketCase {
  const char* due;
  QStringList expected;
};

class Buckets : public QueriesTest, public ::testing::WithParamInterface<BucketCase> {
 protected:
  void SetUp() override {
    // The base set-up has to run first: it provides the ledger and database used below.
    QueriesTest::SetUp();
    ledger->party(QStringLiteral("p"));
    struct K {
      const char* id;
      std::optional<int> dueOffset;
      qint64 balance;
    };
    // Offsets are days from today and sit on both sides of each bucket edge: -7 and -8, 7 and 8.
    // "settled" and "adv" have past due dates but owe nothing, so they must appear in no bucket.
    for (const K& k : {K{"m31", -31, 100}, K{"m8", -8, 100}, K{"m7", -7, 100}, K{"m1", -1, 100}, K{"t0", 0, 100}, K{"p1", 1, 100},
                       K{"p7", 7, 100}, K{"p8", 8, 100}, K{"none", std::nullopt, 100}, K{"settled", -1, 0}, K{"adv", -3, -50}}) {
      ledger->khata(QString::fromLatin1(k.id), QStringLiteral("p"), k.balance,
                    k.dueOffset ? std::optional<QDateTime>(midnight(*k.dueOffset)) : std::nullopt);
    }
    // Due later today (still "today"); an installment khata whose own due date passed
    // but whose only unpaid installment is next week.
    ledger->khata(QStringLiteral("t0eve"), QStringLiteral("p"), 100, QDateTime(today, QTime(22, 0)));
    // By its own date, 20 days ago, this khata would be overdue. The first installment is fully
    // paid, so the second, due in 6 days, decides and puts it under "soon".
    ledger->khata(QStringLiteral("inst"), QStringLiteral("p"), 100, midnight(-20));
    ledger->plan(QStringLiteral("pl"), QStringLiteral("inst"));
    ledger->installment(QStringLiteral("i1"), QStringLiteral("pl"), 1, midnight(-40), 100, 100, QStringLiteral("paid"));
    ledger->installment(QStringLiteral("i2"), QStringLiteral("pl"), 2, midnight(6), 100);
  }
};

TEST_P(Buckets, SelectOwingKhatasByEffectiveDueDay) {
  KhataBoardOptions o;
  o.asOf = day(0);
  o.due = QString::fromLatin1(GetParam().due);
  // The limit of 200 is far above the 13 khatas, so the page holds the whole bucket.
  const auto items = RedesignHomeQueries(*db).khataBoard(QStringLiteral("b1"), std::nullopt, 200, {}, o);
  EXPECT_EQ(sorted(idsOf(items)), sorted(GetParam().expected));
}

// "overdue" covers every day before today and is split into the three late buckets: 1 and 7 days
// are late, 8 is very late, 31 is over a month. "soon" starts tomorrow and ends at day 7, so p8 is
// in none of the buckets listed here.
INSTANTIATE_TEST_SUITE_P(
    Cases, Buckets,
    ::testing::Values(BucketCase{"overdue", {"m31", "m8", "m7", "m1"}}, BucketCase{"today", {"t0", "t0eve"}},
                      BucketCase{"soon", {"p1", "p7", "inst"}}, BucketCase{"late", {"m7", "m1"}}, BucketCase{"veryLate", {"m8"}},
                      BucketCase{"overMonth", {"m31"}}, BucketCase{"noDue", {"none"}}),
    [](const auto& info) { return std::string(info.param.due); });

TEST_F(QueriesTest, BoardStatusHiddenGroupsAndSearchOrder) {
  // The 12 in this name is there to compete with khata number 12 of the other party in the search
  // below.
  ledger->party(QStringLiteral("pa"), QStringLiteral("Ali 12 Traders"));
  ledger->party(QStringLiteral("pb"), QStringLiteral("Zahid"));
  ledger->khata(QStringLiteral("ka"), QStringLiteral("pa"), 0, std::nullopt, day(-5), 3);
  ledger->khata(QStringLiteral("kb"), QStringLiteral("pb"), 500, std::nullopt, day(-4), 12);
  ledger->khata(QStringLiteral("kh"), QStringLiteral("pb"), 900, std::nullopt, day(-3), 7);
  ledger->hiddenGroup(QStringLiteral("g"), QStringLiteral("kh"));
  RedesignHomeQueries q(*db);
  KhataBoardOptions o;
  o.asOf = day(0);
  EXPECT_EQ(idsOf(q.khataBoard(QStringLiteral("b1"), std::nullopt, 200, {}, o)), (QStringList{"kb", "ka"})) << "hidden group left out";
  o.sort = QStringLiteral("name");
  // Both khatas match "12": kb by its number, ka by its party's name. By name alone Ali would come
  // before Zahid, so kb in front shows that the number match outranks the chosen sort.
  EXPECT_EQ(idsOf(q.khataBoard(QStringLiteral("b1"), std::nullopt, 200, QStringLiteral("12"), o)), (QStringList{"kb", "ka"}))
      << "a number match comes first even under the name order";
  o.status = QStringLiteral("settled");
  // The two options contradict each other, and the explicit status wins: ka, with balance 0, is
  // still listed.
  o.hideSettled = true;
  EXPECT_EQ(idsOf(q.khataBoard(QStringLiteral("b1"), std::nullopt, 200, {}, o)), (QStringList{"ka"}));
  KhataBoardOptions g;
  g.asOf = day(0);
  // Asking for the hidden group by its id is the way to see its khatas; the plain board leaves
  // them out.
  g.groupId = QStringLiteral("g");
  EXPECT_EQ(idsOf(q.khataBoard(QStringLiteral("b1"), std::nullopt, 200, {}, g)), (QStringList{"kh"}));
  // Looking up a single khata keeps the board's rules, so knowing the id does not bring a hidden
  // one back.
  EXPECT_FALSE(q.khataBoardItemById(QStringLiteral("kh"), std::nullopt, QStringLiteral("b1")).has_value());
  // With a member given, only khatas of parties assigned to that member are found. Assigning the
  // party pb is enough to reach its khata kb.
  EXPECT_FALSE(q.khataBoardItemById(QStringLiteral("kb"), QStringLiteral("member"), QStringLiteral("b1")).has_value());
  ledger->assign(QStringLiteral("pb"), QStringLiteral("member"));
  EXPECT_TRUE(q.khataBoardItemById(QStringLiteral("kb"), QStringLiteral("member"), QStringLiteral("b1")).has_value());
}

TEST_F(QueriesTest, SaleWindowEndsAtTheNextCalendarMidnightAcrossDaylightSaving) {
  // Has to come before the local times below are built, since they are turned into instants by the
  // zone in force.
  ScopedTimeZone london("Europe/London");
  const QDate longDay(2024, 10, 27);  // 25 hours: clocks go back
  ledger->party(QStringLiteral("p"));
  ledger->khata(QStringLiteral("k"), QStringLiteral("p"), 0, std::nullopt, QDateTime(longDay.addDays(-10), QTime(9, 0)));
  // On this day 23:30 is 24.5 hours after midnight. A window ending at midnight plus 24 hours
  // would stop at 23:00 and lose the 700.
  ledger->entry(QStringLiteral("late"), QStringLiteral("k"), QStringLiteral("gave"), 700, QDateTime(longDay, QTime(23, 30)));
  ledger->entry(QStringLiteral("next"), QStringLiteral("k"), QStringLiteral("gave"), 50, QDateTime(longDay.addDays(1), QTime(0, 10)));
  KhataBoardOptions o;
  o.asOf = QDateTime(longDay.addDays(3), QTime(12, 0));
  o.saleFrom = QDateTime(longDay, QTime(8, 0));
  // Both ends are 08:00 on the same day, yet the sale at 23:30 counts: the window is made of whole
  // days, the last included, and the time of day is ignored.
  o.saleTo = QDateTime(longDay, QTime(8, 0));
  const auto items = RedesignHomeQueries(*db).khataBoard(QStringLiteral("b1"), std::nullopt, 200, {}, o);
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0].salePaisa, 700) << "the last hour of the 25-hour day is inside its window, the next day is not";
}

TEST_F(QueriesTest, SummaryOfTheWorkedKhatas) {
  ledger->party(QStringLiteral("p"));
  // The stored 750 agrees with the entries: 1000 + 100 - 300 - 50. This khata therefore adds
  // nothing to the unexplained amount.
  ledger->khata(QStringLiteral("sold"), QStringLiteral("p"), 750, std::nullopt, day(-30));
  ledger->entry(QStringLiteral("g1"), QStringLiteral("sold"), QStringLiteral("gave"), 1000, day(-30));
  // The note is what tells this entry from a sale: its 100 is reported as installment profit and
  // stays out of the 1000 sold.
  ledger->entry(QStringLiteral("g2"), QStringLiteral("sold"), QStringLiteral("gave"), 100, day(-30), std::nullopt, QStringLiteral("Installment profit"));
  ledger->entry(QStringLiteral("r1"), QStringLiteral("sold"), QStringLiteral("received"), 300, day(-10));
  // A discount lowers the balance like a payment but is no money received, so it is counted as
  // forgiven, not paid.
  ledger->entry(QStringLiteral("r2"), QStringLiteral("sold"), QStringLiteral("received"), 50, day(-9), QStringLiteral("discount"));
  ledger->khata(QStringLiteral("adv"), QStringLiteral("p"), -200);
  ledger->khata(QStringLiteral("zero"), QStringLiteral("p"), 0);
  ledger->khata(QStringLiteral("old"), QStringLiteral("p"), 400, midnight(-1));  // balance from entries not on this device
  KhataBoardOptions o;
  o.asOf = day(0);
  const KhataBoardSummary s = RedesignHomeQueries(*db).khataBoardSummary(QStringLiteral("b1"), std::nullopt, std::nullopt, o);
  // The khata with balance 0 counts as well. Net balance is 750 - 200 + 0 + 400 = 950, while owed,
  // 750 + 400 = 1150, and advance, 200, are kept apart.
  EXPECT_EQ(s.khataCount, 4);
  EXPECT_EQ(s.balancePaisa, 950);
  EXPECT_EQ(s.owedPaisa, 1150);
  EXPECT_EQ(s.advancePaisa, 200);
  // Only "old" has a due date in the past; "sold" owes more but has no due date, so it is not
  // overdue.
  EXPECT_EQ(s.overduePaisa, 400);
  EXPECT_EQ(s.soldPaisa, 1000);
  EXPECT_EQ(s.installmentProfitPaisa, 100);
  EXPECT_EQ(s.paidPaisa, 300);
  EXPECT_EQ(s.forgivenPaisa, 50);
  EXPECT_EQ(s.oldEntriesPaisa, 200) << "400 unexplained, less the 200 advance that has no entries either";

  o.status = QStringLiteral("advance");
  const KhataBoardSummary a = RedesignHomeQueries(*db).khataBoardSummary(QStringLiteral("b1"), std::nullopt, std::nullopt, o);
  EXPECT_EQ(a.khataCount, 1);
  o.status = QStringLiteral("owing");
  o.query = QStringLiteral("no such text");
  // When nothing matches, the sums come back as zeros, equal to a default-built summary.
  EXPECT_EQ(RedesignHomeQueries(*db).khataBoardSummary(QStringLiteral("b1"), std::nullopt, std::nullopt, o), KhataBoardSummary{});
}

// One 1000 sale with one payment inside the window. The expected figures are how that payment
// splits into due and early money, and how much counts as having been due.
struct RecoveryCase {
  const char* name;
  std::optional<int> dueOffset;  // plain due day, none for no due date
  bool installments;             // 500 due 10 days ago and 500 due in 10 days
  qint64 payment;
  qint64 recovered, normal, advance, wasDue;
};

class Recovery : public QueriesTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(Recovery, SplitsNormalAndAdvance) {
  const RecoveryCase& c = GetParam();
  ledger->party(QStringLiteral("p"));
  ledger->khata(QStringLiteral("k"), QStringLiteral("p"), 1000 - c.payment,
                c.dueOffset ? std::optional<QDateTime>(midnight(*c.dueOffset)) : std::nullopt, day(-60));
  ledger->entry(QStringLiteral("g"), QStringLiteral("k"), QStringLiteral("gave"), 1000, day(-60));
  // An amount of 0 on the day the khata was opened, well outside the window.
  ledger->entry(QStringLiteral("cash"), QStringLiteral("k"), QStringLiteral("received"), 0, day(-60));  // opening day: never a recovery
  ledger->entry(QStringLiteral("pay"), QStringLiteral("k"), QStringLiteral("received"), c.payment, day(-3));
  // Falls on the same day as the payment, inside the window. Recovered still has to equal the
  // payment alone, so a discount is shown not to be a recovery.
  ledger->entry(QStringLiteral("disc"), QStringLiteral("k"), QStringLiteral("received"), 20, day(-3), QStringLiteral("discount"));
  if (c.installments) {
    ledger->plan(QStringLiteral("pl"), QStringLiteral("k"));
    // One installment on each side of the window, so that a single payment can be part due and
    // part early.
    ledger->installment(QStringLiteral("i1"), QStringLiteral("pl"), 1, midnight(-10), 500);
    ledger->installment(QStringLiteral("i2"), QStringLiteral("pl"), 2, midnight(10), 500);
  }
  KhataBoardOptions o;
  o.asOf = day(0);
  // The window runs from 5 days ago to yesterday and holds the payment made 3 days ago.
  o.recoveredFrom = day(-5);
  o.recoveredTo = day(-1);
  RedesignHomeQueries q(*db);
  const auto items = q.khataBoard(QStringLiteral("b1"), std::nullopt, 200, {}, o);
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0].recoveredPaisa, c.recovered);
  EXPECT_EQ(items[0].recoveredNormalPaisa, c.normal);
  EXPECT_EQ(items[0].recoveredAdvancePaisa, c.advance);
  // With a single khata on the board, the summary has to repeat that khata's split exactly.
  const auto summary = q.khataBoardSummary(QStringLiteral("b1"), std::nullopt, std::nullopt, o);
  EXPECT_EQ(summary.recoveredNormalPaisa, c.normal);
  EXPECT_EQ(summary.recoveredAdvancePaisa, c.advance);
  // The rate takes its own arguments instead of the board options, so the same days have to be
  // given again for the figures to be comparable.
  RecoveryRateArgs r;
  r.asOf = day(0);
  r.firstDay = day(-5);
  r.lastDay = day(-1);
  EXPECT_EQ(q.recoveryRate(QStringLiteral("b1"), r), c.wasDue);
}

// In the installments case the 800 paid first covers the 500 that was due 10 days ago, which is
// normal recovery; the other 300 goes to the installment still to come, which is advance. A plain
// due date after the window makes the whole payment advance and nothing was-due, while a khata
// without a due date counts as due all along.
INSTANTIATE_TEST_SUITE_P(Cases, Recovery,
                         ::testing::Values(RecoveryCase{"due_before_window", -15, false, 300, 300, 300, 0, 300},
                                           RecoveryCase{"due_after_window", 10, false, 300, 300, 0, 300, 0},
                                           RecoveryCase{"no_due_date", std::nullopt, false, 300, 300, 300, 0, 300},
                                           RecoveryCase{"installments", std::nullopt, true, 800, 800, 500, 300, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueriesTest, RecoveryWindowFiltersTheSummaryButNotTheRate) {
  ledger->party(QStringLiteral("p"));
  // Due before the window and never paid: 1000 of arrears with no recovery to report.
  ledger->khata(QStringLiteral("quiet"), QStringLiteral("p"), 1000, midnight(-15), day(-60));
  ledger->entry(QStringLiteral("g"), QStringLiteral("quiet"), QStringLiteral("gave"), 1000, day(-60));
  KhataBoardOptions o;
  o.asOf = day(0);
  o.recoveredFrom = day(-5);
  o.recoveredTo = day(-1);
  RedesignHomeQueries q(*db);
  // A recovery window on the board is also a filter: khatas without a recovery in it are left out,
  // here leaving none.
  EXPECT_EQ(q.khataBoardSummary(QStringLiteral("b1"), std::nullopt, std::nullopt, o).khataCount, 0);
  RecoveryRateArgs r;
  r.asOf = day(0);
  r.firstDay = day(-5);
  r.lastDay = day(-1);
  EXPECT_EQ(q.recoveryRate(QStringLiteral("b1"), r), 0) << "old arrears nobody paid are not was-due";
  // The flag changes only what is counted as due. The arguments are otherwise the same, so the
  // step from 0 to 1000 comes from the old arrears alone.
  r.atLeastScheduled = true;
  EXPECT_EQ(q.recoveryRate(QStringLiteral("b1"), r), 1000) << "with the flag, arrears due before the window count at least";
}

// The pages by most overdue, latest entry and most late amount walk kept orders and
// merge parts (the late amount depends on the day); each page must be the same slice of
// the board's full order as the full sort gives it, for every filter, page and day.
TEST_F(QueriesTest, PagesByKeptOrdersAreSlicesOfTheFullSort) {
  // The seed is fixed, so a failure can be repeated on the same build. Standard libraries may map
  // the generator's numbers to ranges differently, so the test compares two orders with each other
  // and names no expected ids.
  std::mt19937 rng(7);
  // Gives 0 to n - 1, both included, which makes it usable as an array index.
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int p = 0; p < 6; ++p) ledger->party(QStringLiteral("p%1").arg(p));
  ledger->party(QStringLiteral("sup"), {}, QStringLiteral("supplier"));
  for (int k = 0; k < 60; ++k) {
    // Padded to two digits, so the ids run from k00 to k59 and k07 and k11 below name real rows.
    const QString id = QStringLiteral("k%1").arg(k, 2, 10, QLatin1Char('0'));
    // Holds seven values to match pick(7). 500 is there twice to make equal balances likelier,
    // with 0 for settled and -300 for an advance.
    const qint64 balances[] = {0, 500, 500, 1200, -300, 800, 2500};
    // About one khata in four has no due date; the others fall between 80 days ago and 39 days
    // ahead, so all the days tested below have dates on both sides.
    const std::optional<QDateTime> due = pick(4) == 0 ? std::nullopt : std::optional<QDateTime>(midnight(pick(120) - 80));
    // Opening days lie 200 to 51 days back, before all the entries. The last khata goes to the
    // supplier, so the board is not made of customers only.
    ledger->khata(id, k == 59 ? QStringLiteral("sup") : QStringLiteral("p%1").arg(pick(6)), balances[pick(7)], due, day(-200 + pick(150)));
    // Entries on a few days, so that latest entries tie.
    for (int e = pick(4); e > 0; --e)
      ledger->entry(id + QStringLiteral("e%1").arg(e), id, pick(2) ? QStringLiteral("gave") : QStringLiteral("received"), 100,
                    day(-pick(10)), std::nullopt, std::nullopt, pick(3));
    // Holds for k02, k07, k12 and so on up to k57: 12 khatas with a plan.
    if (k % 5 == 2) {
      // A plan with installments before and after today and later, some paid.
      ledger->plan(id + QStringLiteral("pl"), id);
      // The four due days start at -60, -30, 0 and 30, each moved by 0 to 19 days. Amounts are
      // 300, 400 or 500 and the paid part is 0 or 400, so some installments are untouched, some
      // partly paid and some paid in full or beyond.
      for (int i = 0; i < 4; ++i)
        ledger->installment(id + QStringLiteral("i%1").arg(i), id + QStringLiteral("pl"), i + 1, midnight(-60 + 30 * i + pick(20)),
                            300 + 100 * pick(3), pick(3) == 0 ? 400 : 0);
    }
  }
  // One khata in a hidden group and one in the trash. k07 also has a plan, so its installments
  // must not bring it back into the late-amount order.
  ledger->hiddenGroup(QStringLiteral("g"), QStringLiteral("k07"));
  ledger->trash("khatas", QStringLiteral("k11"));
  RedesignHomeQueries q(*db);
  struct Filter {
    const char* name;
    bool hideSettled;
    const char* status;
  };
  // Three sorts, three filters, three days and three pages: 81 combinations over the same rows.
  for (const char* sort : {"mostOverdue", "latestEntry", "mostLateAmount"})
    for (const Filter f : {Filter{"all", false, "all"}, Filter{"hide settled", true, "all"}, Filter{"owing", false, "owing"}})
      for (const int offsetDays : {0, 45, -70})
        for (const auto& [limit, offset] : {std::pair{200, 0}, std::pair{5, 0}, std::pair{7, 9}}) {
          KhataBoardOptions o;
          // Moving the day changes what is overdue without touching any row: 45 days on, even the
          // latest plain due date has passed; 70 days back, most of them are still ahead.
          o.asOf = day(offsetDays);
          o.sort = QString::fromLatin1(sort);
          o.hideSettled = f.hideSettled;
          o.status = QString::fromLatin1(f.status);
          // The ids of the whole board in full order, asked with the same options, are the
          // reference that each page is cut from.
          const QStringList all = q.khataBoardIds(QStringLiteral("b1"), std::nullopt, {}, o);
          // Guards the comparison itself: with more than 20 ids, the page of 7 from 9 ends at 16
          // and is full, so two empty lists can never pass as equal.
          ASSERT_GT(all.size(), 20);
          // mid() stops at the end of the list, so the page of 200 is compared with the complete
          // order.
          EXPECT_EQ(idsOf(q.khataBoard(QStringLiteral("b1"), std::nullopt, limit, {}, o, offset)), all.mid(offset, limit))
              << sort << ", " << f.name << ", day " << offsetDays << ", " << limit << " from " << offset;
        }
}

}  // namespace
