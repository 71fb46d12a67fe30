// The home's kept figures against full recomputations from the rows, after each kind of
// write (the app's, a pull's rows before their parents, a trash and its restore, an
// import of many rows in one transaction, a file written without the triggers): each
// party's khata figures that order the people list, each business's quarter-hour flow
// that the daily flow adds up, and the khatas counted by due date for the status
// breakdown. The reads over them are checked against the walks they replace: every page
// of the people list by earliest due and by most khatas is the head of the full sort,
// the daily flow of several days is the entries' own sums, and the breakdown at moments
// around the due dates is the count over every khata.
#include <gtest/gtest.h>

#include <QFile>

#include <functional>

#include "core/db/app_db.h"
#include "core/db/flow_quarters.h"
#include "core/db/khata_status_counts.h"
#include "core/db/party_khata_figures.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/transaction.h"
#include "core/util/time_util.h"
#include "db/kept_figures.h"
#include "support/test_env.h"

using namespace qirvane;

// Named, not anonymous: the suite's files are built together.
namespace home_kept_test {

// These macros ignore the namespace, and the suite's files are built together, so the short names
// are undefined again at the end of the file.
#define SHOWN_KHATA KEPT_FIGURES_SHOWN_KHATA
// Macros rather than constants because kFullSort pastes them between neighbouring literals at
// compile time. Both read the alias p, so the query around them must name its party row p.
#define ACTIVE_OF_P KEPT_FIGURES_ACTIVE_OF_P
#define DUE_OF_P KEPT_FIGURES_DUE_OF_P

const char* const kFiguresRecomputed = kept_figures::kPartyFiguresRecomputed;
const char* const kFiguresKept = kept_figures::kPartyFiguresKept;
// The quarter floored with a remainder that is never negative.
const char* const kFlowRecomputed = kept_figures::kFlowQuartersRecomputed;
const char* const kFlowKept = kept_figures::kFlowQuartersKept;
// Stands after NOT IN in kStatusWalk, so the walk leaves out the same khatas as the recomputed
// status counts do.
#define HIDDEN_KHATAS KEPT_FIGURES_HIDDEN_KHATAS
const char* const kStatusRecomputed = kept_figures::kStatusCountsRecomputed;
const char* const kStatusKept = kept_figures::kStatusCountsKept;
// The breakdown of b1 at the moment ?1, over every khata.
const char* kStatusWalk =
    "SELECT COUNT(*) FILTER (WHERE balance_paisa > 0 AND (due_date IS NULL OR due_date >= ?1)), COUNT(*) FILTER (WHERE balance_paisa > 0 "
    "AND due_date < ?1), COUNT(*) FILTER (WHERE balance_paisa <= 0) FROM khatas WHERE business_id = 'b1' AND deleted_at IS NULL "
    "AND status = 'active' AND id NOT IN " HIDDEN_KHATAS;
// The people list of b1 by a figure, every party in full: ?1 is 'overdue' or 'khatas'.
const char* kFullSort =
    "SELECT p.id FROM parties p WHERE p.business_id = 'b1' AND p.deleted_at IS NULL AND p.kind <> 'supplier' ORDER BY "
    "CASE WHEN ?1 = 'overdue' THEN " DUE_OF_P " END ASC NULLS LAST, CASE WHEN ?1 = 'khatas' THEN " ACTIVE_OF_P
    " END DESC, p.updated_at DESC, p.id DESC";

// Read through the machine's time zone, because the daily flow is cut at local midnights. A fixed
// UTC second would put the entries near midnight on other days in some zones.
const qint64 kBase = toUnixSeconds(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));  // a local midnight
constexpr qint64 kDay = 86'400;

// Joins the first column of each row with newlines, so a failed comparison prints the rows
// themselves. An empty result gives an empty string. `arg` is bound only when it isn't empty, so a
// text with ?1 needs a non-empty one.
std::string rowsOf(sqlite::Connection& c, const char* text, const QString& arg = {}) {
  QStringList out;
  auto s = c.prepareUncached(QString::fromLatin1(text));
  if (!arg.isEmpty()) s.bind(1, arg);
  while (s.step()) out << s.text(0);
  return out.join(QLatin1Char('\n')).toStdString();
}

// Holds one small home in a real file and the checks over it. The file matters: one test closes it
// and opens it again, which is where caches written past their triggers get filled.
class HomeKept : public ::testing::Test {
 public:
  void SetUp() override { fresh(); }

  // Throws the current file away and builds the same start again. It runs before each test and
  // between the cases inside one test, so no case sees another's writes.
  void fresh() {
    // Closed before the files are removed. On the first call there is no database yet.
    if (db) db->close();
    db.reset();
    path = test::testDir() + QStringLiteral("/home_kept.sqlite");
    // The -wal and -shm files go too: a journal left beside a new main file of the same name
    // belongs to the old one.
    for (const char* end : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(end));
    db = AppDb::openFile(path, QStringLiteral("hk"));
    // b2 starts with no parties, khatas or entries. It's there so that rows can be moved out of b1
    // and their figures have to leave with them.
    for (const char* b : {"b1", "b2"})
      run("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES (?1, 'u', ?1, 0, 0)", QString::fromLatin1(b));
    // The updated_at values repeat (100, 101, 102, 100, 101, 102), so the sorts must fall back on
    // the id. By most khatas the customers come out p1, p2, p3, p0, p4: p1 has two, then three
    // parties with one are split by time and id, and p4's only khata is hidden.
    for (int p = 0; p < 6; ++p)
      run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?1, 'b1', ?2, ?1, 0, ?3)",
          QStringLiteral("p%1").arg(p), QString::fromLatin1(p == 5 ? "supplier" : "customer"), qint64(100 + p % 3));
    run("INSERT INTO khata_groups (id, business_id, name, hidden, created_at, updated_at) VALUES ('hidden', 'b1', 'h', 1, 0, 0)");
    // Owing, settled and in advance; due on day 4 + k % 3 or never; one closed.
    const qint64 balances[] = {900, 0, 400, -300, 700, 250, 60, 80};
    // k0 and k6 both belong to p0 and are due on day 4, but k6 is closed. k3 and k7 have no due
    // date, since k % 4 is 3 for them. k5 belongs to the supplier p5, so the status counts include
    // it while the customer list doesn't.
    for (int k = 0; k < 8; ++k)
      khata(QStringLiteral("k%1").arg(k), QStringLiteral("p%1").arg(k % 6), k % 4 == 3 ? std::nullopt : std::optional<qint64>(kBase + (4 + k % 3) * kDay),
            balances[k], k == 6 ? "closed" : "active");
    // Hides k4, which leaves p4 with no counted khata and no due date. By earliest due the
    // customers are then p0, p2, p4, p1, p3, the last three tied on having no date.
    run("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) VALUES "
        "('m0', 'b1', 'hidden', 'k4', 0, 0)");
    // Entries on both sides of midnights and of quarters, one settled, one before 1970.
    for (int e = 0; e < 12; ++e)
      entry(QStringLiteral("e%1").arg(e), QStringLiteral("k%1").arg(e % 8), e % 3 ? "gave" : "received", 100 + e,
            kBase - 2 * kDay + e * 40'000 + (e % 2 ? 899 : 0), e == 7 ? std::optional<QString>(QStringLiteral("discount")) : std::nullopt);
    // A negative time separates flooring from truncation: -1000 lies in quarter -2, while plain
    // integer division would say -1.
    entry(QStringLiteral("old"), QStringLiteral("k0"), "gave", 5, -1000, std::nullopt);
  }

  // Goes through `db` at each call, since fresh() and a reopening replace the object. The
  // arguments are bound as ?1, ?2 and so on in their order.
  template <typename... A>
  void run(const char* sqlText, const A&... args) {
    db->connection().run(QString::fromLatin1(sqlText), args...);
  }
  // The reference holds only until the next fresh() or reopening, so callers ask for it again
  // instead of keeping it.
  sqlite::Connection& c() { return db->connection(); }

  // A plain insert, so each id may be used once per file. With no `due` the khata never becomes
  // overdue, whatever it owes.
  void khata(const QString& id, const QString& party, std::optional<qint64> due, qint64 balance, const char* status) {
    run("INSERT INTO khatas (id, business_id, party_id, due_date, balance_paisa, status, opened_at, created_at, updated_at) "
        "VALUES (?1, 'b1', ?2, ?3, ?4, ?5, 0, 0, 0)",
        id, party, due, balance, QString::fromLatin1(status));
  }
  // Writes over an entry that has the same id and brings it back from the trash. The case with a
  // pull's rows relies on this: e9 already exists under k1 and moves to k9, which has no row yet.
  void entry(const QString& id, const QString& khata, const char* type, qint64 amount, qint64 at, const std::optional<QString>& settlement) {
    run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, settlement, client_created_at, created_at, "
        "updated_at) VALUES (?1, 'b1', ?2, ?3, ?4, ?5, ?6, ?5, ?5, ?5) ON CONFLICT(id) DO UPDATE SET khata_id = excluded.khata_id, "
        "type = excluded.type, amount_paisa = excluded.amount_paisa, entry_date = excluded.entry_date, settlement = excluded.settlement, "
        "deleted_at = NULL",
        id, khata, QString::fromLatin1(type), amount, at, settlement);
  }

  // The daily flow of 30 days up to `asOf`, from the entries themselves.
  QList<DailyFlow> walkedFlow(const QDateTime& asOf) {
    QList<DailyFlow> out;
    // The window holds 30 days with the last one included, so it starts 29 days back.
    const QDate first = asOf.toLocalTime().date().addDays(-29);
    for (int d = 0; d < 30; ++d) {
      // A settled entry (a discount, say) moves no money and is left out. COALESCE gives 0 for a
      // day without entries, so quiet days still appear in the list.
      auto s = c().prepareUncached(QStringLiteral(
          "SELECT COALESCE(SUM(CASE WHEN type = 'received' THEN amount_paisa END), 0), COALESCE(SUM(CASE WHEN type = 'gave' THEN "
          "amount_paisa END), 0) FROM entries WHERE business_id = 'b1' AND deleted_at IS NULL AND settlement IS NULL "
          "AND entry_date >= ?1 AND entry_date < ?2"));
      // Each bound is asked for by date rather than by adding 86400 seconds, so a day of 23 or 25
      // hours is still summed whole. The end is exclusive: an entry exactly at midnight belongs to
      // the day that starts there.
      s.bind(1, toUnixSeconds(localMidnight(first.addDays(d))));
      s.bind(2, toUnixSeconds(localMidnight(first.addDays(d + 1))));
      EXPECT_TRUE(s.step());
      out.append(DailyFlow{localMidnight(first.addDays(d)), s.i64(0), s.i64(1)});
    }
    return out;
  }

  // Checks the kept rows first, then the reads built on them, then a rebuild. A failed ASSERT
  // leaves only this function, so a test that loops over cases goes on to the next one.
  void expectMatches(const std::string& when) {
    // Taken once from the base rows and used again after the rebuild, because nothing below
    // changes those rows.
    const std::string figures = rowsOf(c(), kFiguresRecomputed), flow = rowsOf(c(), kFlowRecomputed),
                      status = rowsOf(c(), kStatusRecomputed);
    ASSERT_EQ(rowsOf(c(), kFiguresKept), figures) << when << ": the party figures";
    ASSERT_EQ(rowsOf(c(), kFlowKept), flow) << when << ": the flow";
    ASSERT_EQ(rowsOf(c(), kStatusKept), status) << when << ": the status counts";
    Phase1Queries q(*db);
    for (const char* sort : {"overdue", "khatas"}) {
      // b1 must keep at least one live customer here: an empty result splits into one empty
      // string, which no page of the list would equal.
      const QStringList full = QString::fromStdString(rowsOf(c(), kFullSort, QString::fromLatin1(sort))).split(QLatin1Char('\n'));
      HomeListOptions o;
      o.sort = QString::fromLatin1(sort);
      // Every length is tried, so a page that ends in the middle of a tie, or just where the
      // parties without a due date begin, is checked too.
      for (int limit = 1; limit <= full.size(); ++limit) {
        QStringList got;
        for (const PartyListItem& it : q.homeList(QStringLiteral("b1"), QStringLiteral("customer"), limit, {}, o)) got << it.party.id();
        ASSERT_EQ(got, full.mid(0, limit)) << when << ": by " << sort << ", limit " << limit;
      }
    }
    // Days before, on and after the entries: the flow follows the day asked for.
    for (int day : {-1, 0, 2, 5, 31})
      ASSERT_EQ(q.dailyFlow(QStringLiteral("b1"), fromUnixSeconds(kBase + day * kDay + 3600), std::nullopt),
                walkedFlow(fromUnixSeconds(kBase + day * kDay + 3600)))
          << when << ": the flow on day " << day;
    // Moments before, on and after the due dates (days 4 to 6): what is overdue moves with
    // the moment alone.
    for (const qint64 at : {kBase, kBase + 4 * kDay - 1, kBase + 4 * kDay, kBase + 5 * kDay + 60, kBase + 40 * kDay}) {
      // From the starting rows the walk gives 4 owing, 0 overdue and 2 settled exactly at day 4,
      // since a khata due at that second isn't late yet. A minute into day 5 k0 has moved over (3,
      // 1, 2), and on day 40 only k7, which has no date, is still not late (1, 3, 2).
      auto s = c().prepareUncached(QString::fromLatin1(kStatusWalk));
      s.bind(1, at);
      ASSERT_TRUE(s.step());
      ASSERT_EQ(q.khataStatusBreakdown(QStringLiteral("b1"), fromUnixSeconds(at), std::nullopt),
                (KhataStatusBreakdown{s.i64(0), s.i64(1), s.i64(2)}))
          << when << ": the breakdown at " << at - kBase;
    }
    // The rebuild comes last because it replaces what the triggers kept: run earlier, it would
    // hide their mistakes. It must arrive at the same rows as the triggers did.
    party_khata_figures::rebuildAll(c());
    flow_quarters::rebuildAll(c());
    khata_status_counts::rebuildAll(c());
    ASSERT_EQ(rowsOf(c(), kStatusKept), status) << when << ": the status counts rebuilt";
    ASSERT_EQ(rowsOf(c(), kFiguresKept), figures) << when << ": the party figures rebuilt";
    ASSERT_EQ(rowsOf(c(), kFlowKept), flow) << when << ": the flow rebuilt";
  }

  QString path;
  std::unique_ptr<AppDb> db;
};

// One kind of write with its name for the failure message. The write gets the fixture, so it goes
// through the same helpers as the starting rows.
struct Case {
  const char* name;
  std::function<void(HomeKept&)> write;
};

// The cases also run one after another on a single file, in this order. So the ids that plain
// inserts add (n1 aside, which goes through the upsert) must differ between cases, and an update
// must bear finding its row already removed.
const Case kCases[] = {
    {"an entry added", [](HomeKept& t) { t.entry(QStringLiteral("n1"), QStringLiteral("k0"), "received", 5000, kBase + 30, std::nullopt); }},
    {"entries edited, moved in time, settled, trashed and moved to another business",
     [](HomeKept& t) {
       t.run("UPDATE entries SET amount_paisa = 77, type = 'received' WHERE id = 'e1'");
       // 901 seconds is more than a quarter-hour, so the entry leaves its quarter wherever in it
       // it stood: one sum must shrink and a later one grow.
       t.run("UPDATE entries SET entry_date = entry_date + 901 WHERE id = 'e2'");
       t.run("UPDATE entries SET settlement = 'discount' WHERE id = 'e3'");
       t.run("UPDATE entries SET settlement = NULL WHERE id = 'e7'");
       t.run("UPDATE entries SET deleted_at = 9 WHERE id = 'e4'");
       // Only the entry changes business; its khata k5 stays in b1. The flow follows the entry's
       // own business_id.
       t.run("UPDATE entries SET business_id = 'b2' WHERE id = 'e5'");
       t.run("UPDATE entries SET deleted_at = NULL WHERE id = 'e4'");
     }},
    {"an entry removed", [](HomeKept& t) { t.run("DELETE FROM entries WHERE id = 'e6'"); }},
    {"balances reach and leave 0, due dates moved, set and cleared, a khata closed and opened",
     [](HomeKept& t) {
       // p0 keeps day 4 as its earliest due date even so, because the closed k6 still owes 60 and
       // the due figure doesn't look at the status.
       t.run("UPDATE khatas SET balance_paisa = 0 WHERE id = 'k0'");
       t.run("UPDATE khatas SET balance_paisa = 650 WHERE id = 'k1'");
       t.run("UPDATE khatas SET due_date = ?1 WHERE id = 'k2'", kBase - 9 * kDay);
       t.run("UPDATE khatas SET due_date = NULL WHERE id = 'k5'");
       // k3 is in advance (-300), so its new date must not become p3's earliest due.
       t.run("UPDATE khatas SET due_date = ?1 WHERE id = 'k3'", kBase + kDay);
       t.run("UPDATE khatas SET status = 'closed' WHERE id = 'k7'");
       t.run("UPDATE khatas SET status = 'active' WHERE id = 'k6'");
     }},
    {"khatas trashed and restored, moved to another party, removed",
     [](HomeKept& t) {
       t.run("UPDATE khatas SET deleted_at = 5 WHERE id IN ('k0', 'k2')");
       t.run("UPDATE khatas SET deleted_at = NULL WHERE id = 'k0'");
       t.run("UPDATE khatas SET party_id = 'p3' WHERE id = 'k1'");
       t.run("DELETE FROM khatas WHERE id = 'k5'");
     }},
    {"a party trashed, moved to another business, removed",
     [](HomeKept& t) {
       t.run("UPDATE parties SET deleted_at = 3 WHERE id = 'p0'");
       // The party's khatas stay in b1. Its figures carry the party's business, while the status
       // counts carry the khata's.
       t.run("UPDATE parties SET business_id = 'b2' WHERE id = 'p1'");
       t.run("DELETE FROM parties WHERE id = 'p2'");
       // Touches no figure, only the order among equals, so the list has to read updated_at from
       // the party itself.
       t.run("UPDATE parties SET updated_at = 500 WHERE id = 'p3'");
     }},
    {"khatas hidden and shown by their groups, a hidden group trashed and removed",
     [](HomeKept& t) {
       // In the end nothing is hidden: m2 and g2 are trashed, m0 is removed, and m1 points to a
       // group that no longer exists. Each step changes what is hidden through a different table
       // or column.
       t.run("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) VALUES "
             "('m1', 'b1', 'hidden', 'k0', 0, 0), ('m2', 'b1', 'hidden', 'k2', 0, 0)");
       t.run("UPDATE khata_group_members SET deleted_at = 4 WHERE id = 'm2'");
       t.run("INSERT INTO khata_groups (id, business_id, name, hidden, created_at, updated_at) VALUES ('g2', 'b1', 'g', 0, 0, 0)");
       t.run("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) VALUES "
             "('m3', 'b1', 'g2', 'k7', 0, 0)");
       t.run("UPDATE khata_groups SET hidden = 1 WHERE id = 'g2'");
       t.run("DELETE FROM khata_group_members WHERE id = 'm0'");
       t.run("UPDATE khata_groups SET deleted_at = 2 WHERE id = 'g2'");
       t.run("DELETE FROM khata_groups WHERE id = 'hidden'");
     }},
    {"a pull's rows before their parents: entry, membership, khata, party",
     [](HomeKept& t) {
       t.entry(QStringLiteral("e9"), QStringLiteral("k9"), "gave", 800, kBase + 7 * kDay, std::nullopt);
       // Hides k8 before k8 exists. Once all the rows are in, p9 must have one active khata and
       // day 2 as its due date, from k9 alone, and not day 0 from k8.
       t.run("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) VALUES "
             "('m9', 'b1', 'hidden', 'k8', 0, 0)");
       t.khata(QStringLiteral("k9"), QStringLiteral("p9"), kBase + 2 * kDay, 800, "active");
       t.khata(QStringLiteral("k8"), QStringLiteral("p9"), kBase, 100, "active");
       t.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p9', 'b1', 'customer', 'n', 0, 7)");
     }},
    {"a pull's khata over the existing one",
     [](HomeKept& t) {
       // An upsert onto an existing id acts as an update, so p0 must lose the khata in the same
       // statement in which p4 gains it.
       t.run("INSERT INTO khatas (id, business_id, party_id, due_date, balance_paisa, status, opened_at, created_at, updated_at) "
             "VALUES ('k0', 'b1', 'p4', NULL, 123, 'active', 0, 0, 0) ON CONFLICT(id) DO UPDATE SET party_id = excluded.party_id, "
             "due_date = excluded.due_date, balance_paisa = excluded.balance_paisa");
     }},
    {"an import of many rows in one transaction",
     [](HomeKept& t) {
       // Thirty khatas over five parties, each followed by its entry. Those whose number divides
       // by 7 (21, 28, 35, 42, 49) are closed, and every fourth has a balance of 0, so the counts
       // don't simply grow with the rows.
       runInTransaction(t.c(), [&] {
         for (int k = 20; k < 50; ++k) {
           const QString id = QStringLiteral("k%1").arg(k);
           t.khata(id, QStringLiteral("p%1").arg(k % 5), kBase + (k % 13) * kDay, qint64((k % 4) * 100), k % 7 ? "active" : "closed");
           t.entry(id + QStringLiteral("e"), id, k % 2 ? "gave" : "received", 100 * k, kBase - k * 7000, std::nullopt);
         }
       });
     }},
};

// Runs each case alone, so a failure names the write behind it, then all of them together, where
// later cases meet rows that earlier ones have moved or removed.
TEST_F(HomeKept, EachWriteKeepsTheFiguresEqualToAFullRecomputation) {
  expectMatches("as made");
  for (const Case& c : kCases) {
    fresh();  // each case from the same start
    c.write(*this);
    expectMatches(c.name);
  }
  fresh();
  runInTransaction(c(), [&] {
    for (const Case& c : kCases) c.write(*this);
  });
  expectMatches("every case in one transaction");
}

// With the triggers gone the base rows change and the caches stay behind. Opening the file has to
// notice this and fill them from the rows.
TEST_F(HomeKept, AFileWrittenWithoutTheTriggersIsFilledAgainWhenOpened) {
  // A release without the kept figures wrote the file (a restore of an older backup).
  for (const QString& name : party_khata_figures::triggerNames() + flow_quarters::triggerNames() + khata_status_counts::triggerNames())
    c().exec(QStringLiteral("DROP TRIGGER ") + name);
  for (const Case& c : kCases) c.write(*this);
  // Makes sure the cache really is stale; if it weren't, the check after opening would prove
  // nothing.
  ASSERT_NE(rowsOf(c(), kFlowKept), rowsOf(c(), kFlowRecomputed));
  // Closed by hand, since the assignment below destroys the old AppDb only after the new one has
  // opened the same file.
  db->close();
  db = AppDb::openFile(path, QStringLiteral("hk"));
  expectMatches("opened again");
}

}  // namespace home_kept_test

#undef SHOWN_KHATA
#undef ACTIVE_OF_P
#undef DUE_OF_P
#undef HIDDEN_KHATAS
