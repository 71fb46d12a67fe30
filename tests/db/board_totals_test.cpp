// The board's kept totals of each business against a full recomputation from the khatas,
// parties, groups, entries and installments, after each kind of write (the app's, a
// pull's rows in any order, a trash and its restore, an import of many rows in one
// transaction, a file opened again after a release without the triggers wrote it), and
// the board's summary read off them against the walk over every khata, on days before,
// between and after the due dates (the late figures move with the date alone).
#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <map>
#include <vector>

#include "core/db/app_db.h"
#include "core/db/attention_parties.h"
#include "core/db/board_totals.h"
#include "core/db/kept_objects.h"
#include "core/db/khata_cache.h"
#include "core/db/query.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/db/queries/sql.h"
#include "core/db/transaction.h"
#include "core/util/time_util.h"
#include "support/fresh_db.h"
#include "db/kept_figures.h"
#include "support/test_env.h"

using namespace qirvane;

// Named, not anonymous: the suite's files are built together.
namespace board_totals_test {


// Each business's rows computed from scratch, one line per row.
const char* const kTotalsRecomputed = kept_figures::kBoardTotalsRecomputed;
const char* const kTotalsKept = kept_figures::kBoardTotalsKept;
const char* const kInstallmentsRecomputed = kept_figures::kBoardInstallmentsRecomputed;
const char* const kInstallmentsKept = kept_figures::kBoardInstallmentsKept;

// Each party's first due date over its counted owing khatas, from scratch.
const char* const kAttentionRecomputed = kept_figures::kAttentionPartiesRecomputed;
const char* const kAttentionKept = kept_figures::kAttentionPartiesKept;
// The needs-attention count as the walk over every khata of the business gives it: ?1
// the business, ?2 the bound (?4: at or before it, else before), ?3 the snooze cut-off.
const char* kAttentionWalk =
    "SELECT COUNT(DISTINCT k.party_id) FROM khatas k LEFT JOIN khata_cache kc ON kc.khata_id = k.id JOIN parties p ON p.id = k.party_id "
    "WHERE k.business_id = ?1 AND k.deleted_at IS NULL AND k.balance_paisa > 0 AND p.deleted_at IS NULL AND p.kind <> 'supplier' "
    "AND k.id NOT IN (SELECT hm.khata_id FROM khata_group_members hm JOIN khata_groups hg ON hg.id = hm.group_id "
    "WHERE hm.deleted_at IS NULL AND hg.deleted_at IS NULL AND hg.hidden = 1) AND COALESCE(kc.installment_due, k.due_date) IS NOT NULL "
    "AND (COALESCE(kc.installment_due, k.due_date) < ?2 OR (?4 AND COALESCE(kc.installment_due, k.due_date) = ?2)) "
    "AND NOT EXISTS (SELECT 1 FROM home_snoozes hs WHERE hs.business_id = ?1 AND hs.party_id = k.party_id AND hs.until > ?3)";

constexpr qint64 kDay = 86'400;
constexpr qint64 kBase = 1'700'006'400;  // a midnight (UTC)

std::string rowsOf(sqlite::Connection& c, const char* text) {
  QStringList out;
  auto s = c.prepareUncached(QString::fromLatin1(text));
  while (s.step()) out << s.text(0);
  return out.join(QLatin1Char('\n')).toStdString();
}

std::string text(const KhataBoardSummary& s) {
  return QStringLiteral("count %1 balance %2 owed %3 overdue %4 sold %5 paid %6 profit %7 forgiven %8 advance %9 old %10")
      .arg(s.khataCount)
      .arg(s.balancePaisa)
      .arg(s.owedPaisa)
      .arg(s.overduePaisa)
      .arg(s.soldPaisa)
      .arg(s.paidPaisa)
      .arg(s.installmentProfitPaisa)
      .arg(s.forgivenPaisa)
      .arg(s.advancePaisa)
      .arg(s.oldEntriesPaisa)
      .toStdString();
}

// The cases below write through the fixture's helpers: they are public.
class BoardTotals : public ::testing::Test {
 public:
  void SetUp() override { fresh(); }

  // A new file with the start every case begins from, and what `more` writes after it:
  // written once a `key`, then copied.
  void fresh(const QString& key = QStringLiteral("board_totals"), const std::function<void()>& more = {}) {
    if (db) db->close();
    db.reset();
    path = test::testDir() + QStringLiteral("/board_totals.sqlite");
    for (const char* end : {"-wal", "-shm"}) QFile::remove(path + QLatin1String(end));
    test::copyPreparedDb(
        key,
        [&](AppDb& made) {
          writing = &made.connection();
          writeStart();
          if (more) more();
          writing = nullptr;
        },
        path);
    db = AppDb::openFile(path, QStringLiteral("bt"));
  }

  void writeStart() {
    for (const char* b : {"b1", "b2"})
      run("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES (?1, 'u', ?1, 0, 0)", QString::fromLatin1(b));
    for (int p = 0; p < 3; ++p)
      run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?1, 'b1', 'customer', ?1, 0, 0)",
          QStringLiteral("p%1").arg(p));
    run("INSERT INTO khata_groups (id, business_id, name, hidden, created_at, updated_at) VALUES ('hidden', 'b1', 'h', 1, 0, 0)");
    // Khatas owing, settled and in advance; due on day 5, day 10 or never.
    const qint64 balances[] = {900, 0, 400, -300, 700, 250};
    for (int k = 0; k < 6; ++k) {
      const QString id = QStringLiteral("k%1").arg(k);
      run("INSERT INTO khatas (id, business_id, party_id, due_date, balance_paisa, opened_at, created_at, updated_at) "
          "VALUES (?1, 'b1', ?2, ?3, ?4, 0, 0, 0)",
          id, QStringLiteral("p%1").arg(k % 3), k % 3 == 2 ? std::optional<qint64>() : std::optional<qint64>(kBase + (5 + 5 * (k % 3)) * kDay),
          balances[k]);
      entry(QStringLiteral("e%1a").arg(k), id, "gave", 1000 + k, std::nullopt);
      entry(QStringLiteral("e%1b").arg(k), id, "received", 100 + k, k % 2 ? std::optional<QString>(QStringLiteral("discount")) : std::nullopt);
    }
    // p1 snoozed until day 6.
    run("INSERT INTO home_snoozes (business_id, party_id, until) VALUES ('b1', 'p1', ?1)", kBase + 6 * kDay);
    // An installment plan on k4: installments due on days 3, 8 and 12, one paid.
    plan("pl1", "k4", "active");
    installment("i1", "pl1", 3, 300, 100);
    installment("i2", "pl1", 8, 300, 0);
    installment("i3", "pl1", 12, 300, 300);
  }

  template <typename... A>
  void run(const char* sqlText, const A&... args) {
    c().run(QString::fromLatin1(sqlText), args...);
  }
  sqlite::Connection& c() { return writing ? *writing : db->connection(); }

  void entry(const QString& id, const QString& khata, const char* type, qint64 amount, const std::optional<QString>& settlement) {
    run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, settlement, client_created_at, created_at, "
        "updated_at) VALUES (?1, 'b1', ?2, ?3, ?4, ?5, ?6, ?5, ?5, ?5) ON CONFLICT(id) DO UPDATE SET khata_id = excluded.khata_id, "
        "type = excluded.type, amount_paisa = excluded.amount_paisa, settlement = excluded.settlement, deleted_at = NULL",
        id, khata, QString::fromLatin1(type), amount, kBase, settlement);
  }
  void plan(const char* id, const char* khata, const char* status) {
    run("INSERT INTO installment_plans (id, business_id, khata_id, status, created_at, updated_at) VALUES (?1, 'b1', ?2, ?3, 0, 0) "
        "ON CONFLICT(id) DO UPDATE SET khata_id = excluded.khata_id, status = excluded.status",
        QString::fromLatin1(id), QString::fromLatin1(khata), QString::fromLatin1(status));
  }
  void installment(const char* id, const char* plan, int dueDay, qint64 amount, qint64 paid) {
    run("INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, paid_paisa, created_at, updated_at) "
        "VALUES (?1, 'b1', ?2, ?3, ?4, ?5, ?6, 0, 0) ON CONFLICT(id) DO UPDATE SET plan_id = excluded.plan_id, due_date = "
        "excluded.due_date, amount_paisa = excluded.amount_paisa, paid_paisa = excluded.paid_paisa",
        QString::fromLatin1(id), QString::fromLatin1(plan), qint64(dueDay), kBase + dueDay * kDay, amount, paid);
  }

  // The summary read off the kept rows, and through the walk over every khata (an
  // opening window that holds every khata takes the walk).
  std::pair<std::string, std::string> summaries(const char* business, int day, bool hideSettled) {
    KhataBoardOptions o;
    o.asOf = fromUnixSeconds(kBase + day * kDay + 3600);
    o.hideSettled = hideSettled;
    RedesignHomeQueries q(*db);
    const auto kept = q.khataBoardSummary(QString::fromLatin1(business), std::nullopt, std::nullopt, o);
    o.openedFrom = QDateTime(QDate(1960, 1, 1), QTime(0, 0));
    const auto walked = q.khataBoardSummary(QString::fromLatin1(business), std::nullopt, std::nullopt, o);
    return {text(kept), text(walked)};
  }

  // The needs-attention count of a business on a day ("due" by its end, or "overdue"),
  // through the query class and through the walk.
  std::pair<qint64, qint64> attentionCounts(const char* business, int day, const char* bucket) {
    const QDateTime asOf = fromUnixSeconds(kBase + day * kDay + 3600);
    const QDateTime endOfDay(asOf.toLocalTime().date(), QTime(23, 59, 59));
    const bool overdue = QLatin1String(bucket) == QLatin1String("overdue");
    const NeedsAttentionArgs args{QString::fromLatin1(business), overdue ? asOf : endOfDay, std::nullopt, QString::fromLatin1(bucket),
                                  asOf};
    auto s = c().prepareUncached(QString::fromLatin1(kAttentionWalk));
    s.bind(1, QString::fromLatin1(business));
    s.bind(2, overdue ? sql::dayStart(asOf) : toUnixSeconds(endOfDay));
    s.bind(3, toUnixSeconds(asOf));
    s.bind(4, qint64(overdue ? 0 : 1));
    EXPECT_TRUE(s.step());
    return {RedesignHomeQueries(*db).needsAttentionCount(args), s.i64(0)};
  }

  void expectMatches(const std::string& when) {
    const std::string totals = rowsOf(c(), kTotalsRecomputed), installments = rowsOf(c(), kInstallmentsRecomputed),
                      attention = rowsOf(c(), kAttentionRecomputed);
    ASSERT_EQ(rowsOf(c(), kTotalsKept), totals) << when;
    ASSERT_EQ(rowsOf(c(), kInstallmentsKept), installments) << when << ": the installments";
    ASSERT_EQ(rowsOf(c(), kAttentionKept), attention) << when << ": the parties due";
    for (const char* b : {"b1", "b2"})
      for (int day : {0, 4, 5, 7, 9, 11, 20})
        for (const char* bucket : {"due", "overdue"}) {
          const auto [kept, walked] = attentionCounts(b, day, bucket);
          ASSERT_EQ(kept, walked) << when << ": the count " << bucket << " of " << b << " on day " << day;
        }
    for (const char* b : {"b1", "b2"})
      for (int day : {0, 4, 7, 9, 11, 20})
        for (bool hide : {false, true}) {
          const auto [kept, walked] = summaries(b, day, hide);
          ASSERT_EQ(kept, walked) << when << ": the summary of " << b << " on day " << day << (hide ? " without settled" : "");
        }
    board_totals::rebuildAll(c());
    attention_parties::rebuildAll(c());
    ASSERT_EQ(rowsOf(c(), kAttentionKept), attention) << when << ": the parties due rebuilt";
    ASSERT_EQ(rowsOf(c(), kTotalsKept), totals) << when << ": rebuilt";
    ASSERT_EQ(rowsOf(c(), kInstallmentsKept), installments) << when << ": the installments rebuilt";
  }

  QString path;
  std::unique_ptr<AppDb> db;
  sqlite::Connection* writing = nullptr;  // the file being prepared, while fresh() writes it
};

struct Case {
  const char* name;
  std::function<void(BoardTotals&)> write;
};

const Case kCases[] = {
    {"an entry added", [](BoardTotals& t) { t.entry(QStringLiteral("n1"), QStringLiteral("k0"), "gave", 5000, std::nullopt); }},
    {"an entry edited, trashed and moved",
     [](BoardTotals& t) {
       t.run("UPDATE entries SET amount_paisa = 77, type = 'received' WHERE id = 'e0a'");
       t.run("UPDATE entries SET deleted_at = 9 WHERE id = 'e1b'");
       t.run("UPDATE entries SET khata_id = 'k5' WHERE id = 'e2a'");
     }},
    {"an entry removed", [](BoardTotals& t) { t.run("DELETE FROM entries WHERE id = 'e3a'"); }},
    {"balances reach and leave 0",
     [](BoardTotals& t) {
       t.run("UPDATE khatas SET balance_paisa = 0 WHERE id IN ('k0', 'k4')");
       t.run("UPDATE khatas SET balance_paisa = 650 WHERE id = 'k1'");
       t.run("UPDATE khatas SET balance_paisa = -20 WHERE id = 'k2'");
     }},
    {"due dates moved, set and cleared",
     [](BoardTotals& t) {
       t.run("UPDATE khatas SET due_date = ?1 WHERE id = 'k0'", kBase + 15 * kDay);
       t.run("UPDATE khatas SET due_date = ?1 WHERE id = 'k2'", kBase + 2 * kDay);
       t.run("UPDATE khatas SET due_date = NULL WHERE id = 'k1'");
     }},
    {"a khata trashed and another restored",
     [](BoardTotals& t) {
       t.run("UPDATE khatas SET deleted_at = 5 WHERE id IN ('k0', 'k4')");
       t.run("UPDATE khatas SET deleted_at = NULL WHERE id = 'k0'");
     }},
    {"a khata moved to another party and business",
     [](BoardTotals& t) {
       t.run("UPDATE khatas SET party_id = 'p1' WHERE id = 'k0'");
       t.run("UPDATE khatas SET business_id = 'b2' WHERE id = 'k4'");
     }},
    {"a khata removed with its entries", [](BoardTotals& t) {
       t.run("DELETE FROM khatas WHERE id = 'k4'");
       t.run("DELETE FROM entries WHERE khata_id = 'k4'");
     }},
    {"a party trashed, restored, made a supplier, removed",
     [](BoardTotals& t) {
       t.run("UPDATE parties SET deleted_at = 3 WHERE id = 'p0'");
       t.run("UPDATE parties SET kind = 'supplier' WHERE id = 'p1'");
       t.run("UPDATE parties SET deleted_at = NULL WHERE id = 'p0'");
       t.run("DELETE FROM parties WHERE id = 'p2'");
     }},
    {"khatas hidden and shown by their groups",
     [](BoardTotals& t) {
       t.run("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) VALUES "
             "('m1', 'b1', 'hidden', 'k4', 0, 0), ('m2', 'b1', 'hidden', 'k0', 0, 0)");
       t.run("UPDATE khata_group_members SET deleted_at = 4 WHERE id = 'm2'");
       t.run("INSERT INTO khata_groups (id, business_id, name, hidden, created_at, updated_at) VALUES ('g2', 'b1', 'g', 0, 0, 0)");
       t.run("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) VALUES "
             "('m3', 'b1', 'g2', 'k5', 0, 0)");
       t.run("UPDATE khata_groups SET hidden = 1 WHERE id = 'g2'");
       t.run("DELETE FROM khata_group_members WHERE id = 'm1'");
     }},
    {"a hidden group trashed and removed",
     [](BoardTotals& t) {
       t.run("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) VALUES "
             "('m4', 'b1', 'hidden', 'k4', 0, 0)");
       t.run("UPDATE khata_groups SET deleted_at = 2 WHERE id = 'hidden'");
       t.run("UPDATE khata_groups SET deleted_at = NULL WHERE id = 'hidden'");
       t.run("DELETE FROM khata_groups WHERE id = 'hidden'");
     }},
    {"installments paid, moved and trashed",
     [](BoardTotals& t) {
       t.run("UPDATE installments SET paid_paisa = 300 WHERE id = 'i1'");
       t.run("UPDATE installments SET due_date = ?1 WHERE id = 'i2'", kBase + 2 * kDay);
       t.run("UPDATE installments SET paid_paisa = 0 WHERE id = 'i3'");
       t.run("UPDATE installments SET deleted_at = 6 WHERE id = 'i3'");
     }},
    {"a plan cancelled, another made, one removed",
     [](BoardTotals& t) {
       t.plan("pl1", "k4", "cancelled");
       t.plan("pl2", "k0", "active");
       t.installment("i4", "pl2", 6, 450, 0);
       t.run("DELETE FROM installments WHERE id = 'i2'");
       t.run("DELETE FROM installment_plans WHERE id = 'pl1'");
     }},
    {"a pull's rows before their parents: installments, plan, khata, party",
     [](BoardTotals& t) {
       t.installment("i9", "pl9", 4, 800, 0);
       t.plan("pl9", "k9", "active");
       t.entry(QStringLiteral("e9"), QStringLiteral("k9"), "gave", 800, std::nullopt);
       t.run("INSERT INTO khatas (id, business_id, party_id, due_date, balance_paisa, opened_at, created_at, updated_at) "
             "VALUES ('k9', 'b2', 'p9', ?1, 800, 0, 0, 0)",
             kBase + 6 * kDay);
       t.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p9', 'b2', 'customer', 'n', 0, 0)");
     }},
    {"a pull's khata over the existing one",
     [](BoardTotals& t) {
       t.run("INSERT INTO khatas (id, business_id, party_id, due_date, balance_paisa, opened_at, created_at, updated_at) "
             "VALUES ('k0', 'b2', 'p1', NULL, 123, 0, 0, 0) ON CONFLICT(id) DO UPDATE SET business_id = excluded.business_id, "
             "party_id = excluded.party_id, due_date = excluded.due_date, balance_paisa = excluded.balance_paisa");
     }},
    {"a khata's kept row made again", [](BoardTotals& t) { khata_cache::rebuildKhata(t.c(), QStringLiteral("k4")); }},
    {"an import of many rows in one transaction",
     [](BoardTotals& t) {
       runInTransaction(t.c(), [&] {
         for (int k = 20; k < 40; ++k) {
           const QString id = QStringLiteral("k%1").arg(k);
           t.run("INSERT INTO khatas (id, business_id, party_id, due_date, balance_paisa, opened_at, created_at, updated_at) "
                 "VALUES (?1, 'b1', ?2, ?3, ?4, 0, 0, 0)",
                 id, QStringLiteral("p%1").arg(k % 3), kBase + (k % 13) * kDay, qint64((k % 4) * 100));
           t.entry(id + QStringLiteral("e"), id, "gave", 100 * k, std::nullopt);
         }
       });
     }},
};

TEST_F(BoardTotals, EachWriteKeepsTheTotalsEqualToAFullRecomputation) {
  expectMatches("as made");
  for (const Case& c : kCases) {
    fresh();  // each case from the same start
    c.write(*this);
    expectMatches(c.name);
  }
  // Every case after the other, in one transaction.
  fresh();
  runInTransaction(c(), [&] {
    for (const Case& c : kCases) c.write(*this);
  });
  expectMatches("every case in one transaction");
}

TEST_F(BoardTotals, ARolledBackTransactionLeavesTheTotalsAsTheyWere) {
  const std::string before = rowsOf(c(), kTotalsKept) + rowsOf(c(), kInstallmentsKept);
  EXPECT_THROW(runInTransaction(c(), [&] {
                 for (const Case& c : kCases) c.write(*this);
                 throw std::runtime_error("stop");
               }),
               std::runtime_error);
  EXPECT_EQ(rowsOf(c(), kTotalsKept) + rowsOf(c(), kInstallmentsKept), before);
}

TEST_F(BoardTotals, AFileWrittenWithoutTheTriggersIsFilledAgainWhenOpened) {
  // A release without the kept totals wrote the file (a restore of an older backup).
  for (const QString& name : board_totals::triggerNames() + attention_parties::triggerNames())
    c().exec(QStringLiteral("DROP TRIGGER ") + name);
  for (const Case& c : kCases) c.write(*this);
  db->close();
  db = AppDb::openFile(path, QStringLiteral("bt"));
  expectMatches("opened again");
}

TEST_F(BoardTotals, TheLateFiguresMoveWithTheDayWithoutAWrite) {
  // Owing khatas k0 (900, day 5), k2 (400, no due), k4 (installments 200 on day 3, 300 on
  // day 8), k5 (250, day 15 after the move below); k3 in advance.
  run("UPDATE khatas SET due_date = ?1 WHERE id = 'k5'", kBase + 15 * kDay);
  struct Day {
    int day;
    qint64 overdue;
  };
  for (const Day& d : {Day{0, 0}, Day{3, 0}, Day{4, 200}, Day{6, 1100}, Day{9, 1400}, Day{16, 1650}}) {
    KhataBoardOptions o;
    o.asOf = fromUnixSeconds(kBase + d.day * kDay + 3600);
    EXPECT_EQ(RedesignHomeQueries(*db).khataBoardSummary(QStringLiteral("b1"), std::nullopt, std::nullopt, o).overduePaisa, d.overdue)
        << "day " << d.day;
  }
  expectMatches("the days read");
}


// Every kept table's rows, sorted, one line a row. A row whose figures are all 0 counts as
// none: the triggers leave such rows where a whole fill makes none.
std::string keptRows(sqlite::Connection& c) {
  QStringList out;
  for (const kept::KeptCache& k : kept::allCaches())
    for (const QString& table : k.tables) {
      QList<bool> key;
      auto info = c.prepareUncached(QStringLiteral("SELECT pk FROM pragma_table_info(?1) ORDER BY cid"));
      info.bind(1, table);
      while (info.step()) key << (info.i64(0) > 0);
      auto s = c.prepareUncached(QStringLiteral("SELECT * FROM ") + table);
      while (s.step()) {
        QStringList row;
        bool zero = true;
        for (int i = 0; i < s.columnCount(); ++i) {
          row << s.text(i);
          if (!key.value(i)) zero = zero && row.last() == QLatin1String("0");
        }
        if (!zero) out << table + QLatin1Char(':') + row.join(QLatin1Char('|'));
      }
    }
  out.sort();
  return out.join(QLatin1Char('\n')).toStdString();
}

// Writes whose entries lie in early and late quarter hours, so that a fill by quarters
// has some of them behind it and some ahead.
const Case kSpreadCases[] = {
    {"an entry added in an early quarter",
     [](BoardTotals& t) {
       t.run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, client_created_at, created_at, updated_at) "
             "VALUES ('early', 'b1', 'k1', 'received', 313, ?1, 0, 0, 0)",
             kBase - 40 * 900);
     }},
    {"an entry added in a late quarter",
     [](BoardTotals& t) {
       t.run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, client_created_at, created_at, updated_at) "
             "VALUES ('late', 'b2', 'k2', 'gave', 717, ?1, 0, 0, 0)",
             kBase + 90 * 900);
     }},
    {"an early entry moved late, a late one early",
     [](BoardTotals& t) {
       t.run("UPDATE entries SET entry_date = entry_date + 50 * 900 WHERE id = 's1'");
       t.run("UPDATE entries SET entry_date = entry_date - 50 * 900, amount_paisa = 99 WHERE id = 's18'");
     }},
    {"entries of both ends trashed and removed",
     [](BoardTotals& t) {
       t.run("UPDATE entries SET deleted_at = 7 WHERE id IN ('s2', 's17')");
       t.run("DELETE FROM entries WHERE id IN ('s3', 's16')");
     }},
    {"a new khata with an entry", [](BoardTotals& t) {
       t.run("INSERT INTO khatas (id, business_id, party_id, due_date, balance_paisa, opened_at, created_at, updated_at) "
             "VALUES ('k15', 'b1', 'p1', ?1, 510, 0, 0, 0)",
             kBase + 3 * kDay);
       t.entry(QStringLiteral("e15"), QStringLiteral("k15"), "gave", 510, std::nullopt);
     }},
};

// Each cache filled in ranges after a bulk write left it out, with the user's writes made
// between two ranges (some in ranges already filled, some in ranges still ahead): its rows
// equal a whole fill's, for ranges of one row up to one range for everything.
TEST_F(BoardTotals, EachCacheFilledInRangesEqualsItsWholeFillWhateverIsWrittenBetween) {
  std::vector<const Case*> writes;
  for (const Case& w : kCases) writes.push_back(&w);
  for (const Case& w : kSpreadCases) writes.push_back(&w);
  // The start, with entries spread over 20 quarter hours of both businesses.
  const auto start = [&] {
    fresh(QStringLiteral("board_totals_spread"), [&] {
      for (int i = 0; i < 20; ++i)
        run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, client_created_at, created_at, "
            "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0, 0)",
            QStringLiteral("s%1").arg(i), QString::fromLatin1(i % 3 ? "b1" : "b2"), QStringLiteral("k%1").arg(i % 6),
            QString::fromLatin1(i % 2 ? "gave" : "received"), qint64(10 + i), kBase + (i - 10) * 900 + i);
    });
    run("PRAGMA synchronous=OFF");  // a fill of many small commits
    // After the open, which would fill a file left suspended.
    runInTransaction(c(), [&] { kept::suspendAll(c()); });
  };
  // The commits of each cache's fill (its start and each range), for each range size.
  const auto commitsOf = [&](int rows) {
    std::map<std::string, int> out;
    start();
    kept::resumeEach(c(), [&](const kept::KeptCache& k, bool) { ++out[k.name]; }, rows);
    return out;
  };
  for (int rows : {1, 2, 5, 0}) {
    const auto commits = commitsOf(rows);
    for (const kept::KeptCache& cache : kept::allCaches()) {
      if (!cache.fillStep) continue;
      const int n = commits.at(cache.name);
      SCOPED_TRACE(testing::Message() << cache.name << ", " << rows << " rows a range, " << n << " commits");
      start();
      int commit = 0;
      kept::resumeEach(
          c(),
          [&](const kept::KeptCache& k, bool filled) {
            EXPECT_EQ(kept::anyPendingAmong(c(), QSet<QString>(k.tables.begin(), k.tables.end())), !filled) << k.name;
            if (QLatin1String(k.name) != QLatin1String(cache.name)) return;
            // The writes spread over the commits before the last.
            const int gaps = std::max(1, n - 1);
            for (size_t w = 0; w < writes.size(); ++w)
              if (int(w) % gaps == commit) writes[w]->write(*this);
            ++commit;
          },
          rows);
      EXPECT_FALSE(kept::anySuspended(c()));
      if (rows == 1 && query::scalar<qint64>(c(), QStringLiteral("SELECT COUNT(*) FROM ") + cache.tables.first()) > 2) {
        EXPECT_GT(n, 3) << "filled in one range";
      }
      const std::string stepped = keptRows(c());
      runInTransaction(c(), [&] {
        for (const kept::KeptCache& k : kept::allCaches()) k.rebuildAll(c());
      });
      ASSERT_EQ(stepped, keptRows(c()));
      if (rows == 1) expectMatches("filled a row a range");  // and against the walks
    }
  }
}

}  // namespace board_totals_test

