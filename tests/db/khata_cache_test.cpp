// The khata totals table against a full recomputation from the entries and
// installments, after random mixes of every kind of write: adds, edits, trash and
// restore, moves to another khata, hard deletes, rows pulled over existing ones, plans
// and installments, khatas made and removed, a rolled-back transaction, and a file
// that a release without the table's triggers wrote before it was opened again. Each
// business's kept sums of its counted khatas' totals (whole and by hour) are checked
// beside them, and the home's lifetime and period totals read off those sums against the
// walks over every khata and every entry.
#include <gtest/gtest.h>

#include <QFile>

#include <random>

#include "core/db/app_db.h"
#include "core/db/khata_cache.h"
#include "core/db/queries/hard_delete.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/transaction.h"
#include "core/util/time_util.h"
#include "db/kept_figures.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

// Each khata's row as text, computed from scratch the way the lists once read it.
const char* const kRecomputed = kept_figures::kKhataCacheRecomputed;

const char* const kCached = kept_figures::kKhataCacheKept;

// The live members of the live hidden groups.

// Each business's sums over its counted khatas (live, party there, live and not a
// supplier, in no hidden group), from the entries themselves; businesses whose sums are
// both zero are left out.
const char* const kBusinessRecomputed = kept_figures::kBusinessTotalsRecomputed;

const char* const kBusinessCached = kept_figures::kBusinessTotalsKept;

// The same sums by business and hour (entry_date / 3600), keyed by the entry's business.
const char* const kDaysRecomputed = kept_figures::kHourTotalsRecomputed;

const char* const kDaysCached = kept_figures::kHourTotalsKept;

// The period totals as the walk over every entry of the span reads them.
const char* kPeriodWalk =
    "SELECT COALESCE(SUM(CASE WHEN e.type = 'received' AND e.settlement IS NULL THEN e.amount_paisa END), 0) || '|' || "
    "COALESCE(SUM(CASE WHEN e.type = 'gave' THEN e.amount_paisa END), 0) FROM entries e JOIN khatas k ON k.id = e.khata_id "
    "JOIN parties p ON p.id = k.party_id WHERE e.business_id = ?1 AND e.deleted_at IS NULL AND k.deleted_at IS NULL "
    "AND p.deleted_at IS NULL AND p.kind <> 'supplier' AND k.id NOT IN (SELECT hm.khata_id FROM khata_group_members hm "
    "WHERE hm.deleted_at IS NULL AND hm.group_id IN (SELECT hg.id FROM khata_groups hg WHERE hg.deleted_at IS NULL AND hg.hidden = 1)) "
    "AND e.entry_date BETWEEN ?2 AND ?3";

// The home's lifetime totals as the walk over every khata of the business reads them.
const char* kLifetimeWalk =
    "SELECT COALESCE(SUM(kc.paid_paisa), 0) || '|' || COALESCE(SUM(kc.given_paisa), 0) FROM khatas k JOIN parties p "
    "ON p.id = k.party_id JOIN khata_cache kc ON kc.khata_id = k.id WHERE k.business_id = ?1 AND k.deleted_at IS NULL "
    "AND p.deleted_at IS NULL AND p.kind <> 'supplier' AND k.id NOT IN (SELECT hm.khata_id FROM khata_group_members hm "
    "WHERE hm.deleted_at IS NULL AND hm.group_id IN (SELECT hg.id FROM khata_groups hg WHERE hg.deleted_at IS NULL AND hg.hidden = 1))";

QStringList column(sqlite::Connection& c, const char* sqlText) {
  QStringList out;
  auto s = c.prepareUncached(QString::fromLatin1(sqlText));
  while (s.step()) out << s.text(0);
  return out;
}

// The rows one to a line, as a failure prints them.
std::string rowsOf(sqlite::Connection& c, const char* sqlText) { return column(c, sqlText).join(QLatin1Char('\n')).toStdString(); }

class KhataCache : public ::testing::Test {
 protected:
  void SetUp() override {
    path = test::testDir() + QStringLiteral("/khata_cache.sqlite");
    open();
    for (const char* b : {"b1", "b2"})
      c().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES (?1, 'u', ?1, 0, 0)"),
              QString::fromLatin1(b));
    for (int p = 0; p < 3; ++p)
      c().run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?, 'b1', 'customer', ?, 0, 0)"),
              QStringLiteral("p%1").arg(p), QStringLiteral("P%1").arg(p));
    for (int k = 0; k < 5; ++k) addKhata();
  }
  void open() { db = AppDb::openFile(path, QStringLiteral("kc")); }
  sqlite::Connection& c() { return db->connection(); }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }
  QString oneOf(const QStringList& ids) { return ids.isEmpty() ? QStringLiteral("none") : ids.at(pick(int(ids.size()))); }
  QStringList ids(const char* table) {
    return column(c(), QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(QLatin1String(table)).toLatin1().constData());
  }
  std::optional<QString> maybeNote() {
    switch (pick(4)) {
      case 0: return QStringLiteral("Installment profit");
      case 1: return QStringLiteral("rice");
      default: return std::nullopt;
    }
  }
  std::optional<QString> maybeSettlement() { return chance(25) ? std::optional<QString>(QStringLiteral("discount")) : std::nullopt; }
  QString type() { return chance(55) ? QStringLiteral("gave") : QStringLiteral("received"); }
  qint64 day() { return 1'700'000'000 + qint64(pick(40)) * 86'400 + pick(3) * 3600; }

  void addKhata() {
    const QString id = QStringLiteral("k%1").arg(++serial);
    c().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, due_date, opened_at, created_at, updated_at) "
                           "VALUES (?, 'b1', ?, ?, 0, 0, 0)"),
            id, QStringLiteral("p%1").arg(pick(3)), chance(50) ? std::optional<qint64>(day()) : std::nullopt);
  }
  // An entry written the pull's way: inserted, or every column replaced when it exists.
  void pullEntry(const QString& id, const QString& khataId, std::optional<qint64> deletedAt) {
    c().run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, settlement, "
                           "client_created_at, created_at, updated_at, deleted_at) VALUES (?1, 'b1', ?2, ?3, ?4, ?5, ?6, ?7, ?5, ?8, ?8, ?9) "
                           "ON CONFLICT(id) DO UPDATE SET khata_id = excluded.khata_id, type = excluded.type, amount_paisa = "
                           "excluded.amount_paisa, entry_date = excluded.entry_date, note = excluded.note, settlement = "
                           "excluded.settlement, created_at = excluded.created_at, updated_at = excluded.updated_at, "
                           "deleted_at = excluded.deleted_at"),
            id, khataId, type(), qint64(1 + pick(5000)), day(), maybeNote(), maybeSettlement(), day() + pick(1000), deletedAt);
  }
  void pullInstallment(const QString& id, const QString& planId) {
    c().run(QStringLiteral("INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, paid_paisa, created_at, "
                           "updated_at) VALUES (?1, 'b1', ?2, ?3, ?4, ?5, ?6, 0, 0) ON CONFLICT(id) DO UPDATE SET plan_id = "
                           "excluded.plan_id, due_date = excluded.due_date, amount_paisa = excluded.amount_paisa, paid_paisa = "
                           "excluded.paid_paisa, deleted_at = NULL"),
            id, planId, qint64(pick(12)), day(), qint64(500), qint64(chance(40) ? 500 : pick(400)));
  }

  // One random write of any kind.
  void randomWrite() {
    const QStringList khatas = ids("khatas"), entries = ids("entries"), plans = ids("installment_plans"),
                      installments = ids("installments");
    const QString e = oneOf(entries);
    // Now and then a khata's due date changes, or goes, or its opening time moves (its
    // own stream of choices, so the mix below stays the same).
    if (!khatas.isEmpty() && due() % 6 == 0) {
      const QString k = khatas.at(qsizetype(due() % khatas.size()));
      if (due() % 3 == 0) c().run(QStringLiteral("UPDATE khatas SET opened_at = ? WHERE id = ?"), qint64(due() % 1000), k);
      else
        c().run(QStringLiteral("UPDATE khatas SET due_date = ? WHERE id = ?"),
                due() % 4 == 0 ? std::nullopt : std::optional<qint64>(1'700'000'000 + qint64(due() % 40) * 86'400), k);
    }
    switch (pick(22)) {
      case 0: case 1: case 2: case 3:
        pullEntry(QStringLiteral("e%1").arg(++serial), oneOf(khatas), std::nullopt);
        break;
      case 4: c().run(QStringLiteral("UPDATE entries SET amount_paisa = ? WHERE id = ?"), qint64(1 + pick(9000)), e); break;
      case 5: c().run(QStringLiteral("UPDATE entries SET type = ?, settlement = ?, note = ? WHERE id = ?"), type(), maybeSettlement(), maybeNote(), e); break;
      case 6: c().run(QStringLiteral("UPDATE entries SET entry_date = ?, created_at = ? WHERE id = ?"), day(), day(), e); break;
      case 7: c().run(QStringLiteral("UPDATE entries SET deleted_at = 5 WHERE id = ?"), e); break;
      case 8: c().run(QStringLiteral("UPDATE entries SET deleted_at = NULL WHERE id = ?"), e); break;
      case 9: c().run(QStringLiteral("UPDATE entries SET khata_id = ? WHERE id = ?"), oneOf(khatas), e); break;  // a transfer
      case 10: c().run(QStringLiteral("DELETE FROM entries WHERE id = ?"), e); break;
      case 11: pullEntry(e, oneOf(khatas), chance(30) ? std::optional<qint64>(9) : std::nullopt); break;
      case 12:
        c().run(QStringLiteral("INSERT INTO installment_plans (id, business_id, khata_id, status, created_at, updated_at) "
                               "VALUES (?, 'b1', ?, ?, 0, 0)"),
                QStringLiteral("pl%1").arg(++serial), oneOf(khatas), chance(80) ? QStringLiteral("active") : QStringLiteral("completed"));
        break;
      case 13:
        c().run(QStringLiteral("UPDATE installment_plans SET status = ? WHERE id = ?"),
                chance(50) ? QStringLiteral("active") : QStringLiteral("cancelled"), oneOf(plans));
        break;
      case 14:
        c().run(QStringLiteral("UPDATE installment_plans SET deleted_at = CASE WHEN deleted_at IS NULL THEN 3 END, khata_id = ? "
                               "WHERE id = ?"),
                oneOf(khatas), oneOf(plans));
        break;
      case 15: case 16: pullInstallment(chance(50) ? QStringLiteral("i%1").arg(++serial) : oneOf(installments), oneOf(plans)); break;
      case 17:
        c().run(QStringLiteral("UPDATE installments SET paid_paisa = ?, due_date = ? WHERE id = ?"), qint64(pick(600)), day(),
                oneOf(installments));
        break;
      case 18:
        c().run(QStringLiteral("UPDATE installments SET deleted_at = CASE WHEN deleted_at IS NULL THEN 4 END WHERE id = ?"),
                oneOf(installments));
        break;
      case 19:
        if (chance(50)) c().run(QStringLiteral("DELETE FROM installments WHERE id = ?"), oneOf(installments));
        else c().run(QStringLiteral("DELETE FROM installment_plans WHERE id = ?"), oneOf(plans));
        break;
      case 20: addKhata(); break;
      case 21: {
        // A khata removed with its entries, in either order.
        const QString k = oneOf(khatas);
        if (chance(50)) c().run(QStringLiteral("DELETE FROM entries WHERE khata_id = ?"), k);
        c().run(QStringLiteral("DELETE FROM khatas WHERE id = ?"), k);
        if (chance(50)) c().run(QStringLiteral("DELETE FROM entries WHERE khata_id = ?"), k);
        break;
      }
    }
  }

  // One random write of what decides which khatas a business's sums count: parties
  // trashed, restored, made a supplier, removed or arriving after their khatas; khatas
  // trashed, restored, moved to another party or business or pulled over; hidden groups
  // and their members.
  void randomStatusWrite() {
    const QStringList parties = ids("parties"), khatas = ids("khatas"), groups = ids("khata_groups"),
                      members = ids("khata_group_members");
    const QStringList kinds{QStringLiteral("customer"), QStringLiteral("supplier"), QStringLiteral("guarantor")};
    const QString k = oneOf(khatas);
    switch (pick(14)) {
      case 0:
        c().run(QStringLiteral("UPDATE parties SET deleted_at = CASE WHEN deleted_at IS NULL THEN 7 END WHERE id = ?"), oneOf(parties));
        break;
      case 1: c().run(QStringLiteral("UPDATE parties SET kind = ? WHERE id = ?"), kinds.at(pick(3)), oneOf(parties)); break;
      case 2: {
        // A party arrives: a new one, or the one some khatas already name.
        const QString id = waiting.isEmpty() || chance(30) ? QStringLiteral("p%1").arg(++serial) : waiting.takeFirst();
        c().run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?1, 0, 0)"),
                id, QStringLiteral("b%1").arg(1 + pick(2)), kinds.at(pick(3)));
        break;
      }
      case 3: {
        // A khata written before its party.
        const QString party = QStringLiteral("later%1").arg(++serial);
        waiting << party;
        const QString id = QStringLiteral("k%1").arg(++serial);
        c().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, opened_at, created_at, updated_at) "
                               "VALUES (?, 'b1', ?, 0, 0, 0)"),
                id, party);
        pullEntry(QStringLiteral("e%1").arg(++serial), id, std::nullopt);
        break;
      }
      case 4:
        if (chance(30)) c().run(QStringLiteral("DELETE FROM parties WHERE id = ?"), oneOf(parties));
        else c().run(QStringLiteral("UPDATE parties SET deleted_at = NULL, kind = 'customer' WHERE id = ?"), oneOf(parties));
        break;
      case 5:
        c().run(QStringLiteral("UPDATE khatas SET deleted_at = CASE WHEN deleted_at IS NULL THEN 8 END WHERE id = ?"), k);
        break;
      case 6: c().run(QStringLiteral("UPDATE khatas SET party_id = ? WHERE id = ?"), oneOf(parties), k); break;
      case 7: c().run(QStringLiteral("UPDATE khatas SET business_id = ? WHERE id = ?"), QStringLiteral("b%1").arg(1 + pick(2)), k); break;
      case 8:
        // A khata pulled over the existing one (or a new one).
        c().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, deleted_at, opened_at, created_at, updated_at) "
                               "VALUES (?1, ?2, ?3, ?4, 0, 0, 0) ON CONFLICT(id) DO UPDATE SET business_id = excluded.business_id, "
                               "party_id = excluded.party_id, deleted_at = excluded.deleted_at"),
                chance(80) ? k : QStringLiteral("k%1").arg(++serial), QStringLiteral("b%1").arg(1 + pick(2)), oneOf(parties),
                chance(30) ? std::optional<qint64>(9) : std::nullopt);
        break;
      case 9:
        c().run(QStringLiteral("INSERT INTO khata_groups (id, business_id, name, hidden, created_at, updated_at) "
                               "VALUES (?1, 'b1', ?1, ?2, 0, 0)"),
                QStringLiteral("g%1").arg(++serial), qint64(chance(60)));
        break;
      case 10:
        if (chance(50)) c().run(QStringLiteral("UPDATE khata_groups SET hidden = 1 - hidden WHERE id = ?"), oneOf(groups));
        else c().run(QStringLiteral("UPDATE khata_groups SET deleted_at = CASE WHEN deleted_at IS NULL THEN 6 END WHERE id = ?"), oneOf(groups));
        break;
      case 11:
        c().run(QStringLiteral("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) "
                               "VALUES (?, 'b1', ?, ?, 0, 0)"),
                QStringLiteral("m%1").arg(++serial), oneOf(groups), k);
        break;
      case 12:
        if (chance(50)) c().run(QStringLiteral("DELETE FROM khata_group_members WHERE id = ?"), oneOf(members));
        else c().run(QStringLiteral("UPDATE khata_group_members SET deleted_at = CASE WHEN deleted_at IS NULL THEN 5 END WHERE id = ?"),
                     oneOf(members));
        break;
      case 13:
        c().run(QStringLiteral("UPDATE entries SET business_id = ? WHERE id = ?"), QStringLiteral("b%1").arg(1 + pick(2)),
                oneOf(ids("entries")));
        break;
    }
  }

  // The home's lifetime totals of a business, read off the kept sums, and as the walk
  // over its khatas gives them.
  std::pair<std::string, std::string> lifetime(const QString& business) {
    const FlowTotals t = Phase1Queries(*db).tabPeriodTotals(business, std::nullopt, std::nullopt, std::nullopt);
    auto s = c().prepareUncached(QString::fromLatin1(kLifetimeWalk));
    s.bind(1, business);
    EXPECT_TRUE(s.step());
    return {QStringLiteral("%1|%2").arg(t.inPaisa).arg(t.outPaisa).toStdString(), s.text(0).toStdString()};
  }

  // The period totals of a business over [from, to] through the query class, and as the
  // walk over the span's entries gives them.
  std::pair<std::string, std::string> period(const QString& business, qint64 from, qint64 to) {
    const FlowTotals t = Phase1Queries(*db).tabPeriodTotals(business, fromUnixSeconds(from), fromUnixSeconds(to), std::nullopt);
    auto s = c().prepareUncached(QString::fromLatin1(kPeriodWalk));
    s.bind(1, business);
    s.bind(2, from);
    s.bind(3, to);
    EXPECT_TRUE(s.step());
    return {QStringLiteral("%1|%2").arg(t.inPaisa).arg(t.outPaisa).toStdString(), s.text(0).toStdString()};
  }

  void expectMatches(const char* when) {
    const std::string want = rowsOf(c(), kRecomputed), got = rowsOf(c(), kCached);
    ASSERT_EQ(got, want) << when;
    const std::string wantSums = rowsOf(c(), kBusinessRecomputed);
    ASSERT_EQ(rowsOf(c(), kBusinessCached), wantSums) << when << ": the businesses' sums";
    const std::string wantDays = rowsOf(c(), kDaysRecomputed);
    ASSERT_EQ(rowsOf(c(), kDaysCached), wantDays) << when << ": the businesses' hour sums";
    // Spans over the entries' forty days: whole hours only, part hours at either end
    // (from and to on entries' own times), one hour, less than an hour, and a span across
    // all of them.
    constexpr qint64 d = 86'400, base = 1'700'000'000 / d * d;
    const std::pair<qint64, qint64> spans[] = {{base + 5 * d, base + 12 * d - 1}, {base + 3 * d + 3601, base + 30 * d + 7199},
                                               {base + 8 * d, base + 9 * d - 1},  {base + 10 * d + 1, base + 10 * d + 7200},
                                               {base - 2 * d, base + 50 * d},     {base + 20 * d - 1, base + 21 * d},
                                               {1'700'000'000 + 3 * d, 1'700'000'000 + 9 * d + 3600},
                                               {1'700'000'000 + 4 * d + 1, 1'700'000'000 + 4 * d + 3600},
                                               {base + 7 * d + 3600, base + 7 * d + 7199}};
    for (const char* b : {"b1", "b2"}) {
      const auto [kept, walked] = lifetime(QString::fromLatin1(b));
      ASSERT_EQ(kept, walked) << when << ": the lifetime totals of " << b;
      for (const auto& [from, to] : spans) {
        const auto [read, walk] = period(QString::fromLatin1(b), from, to);
        ASSERT_EQ(read, walk) << when << ": the totals of " << b << " from " << from << " to " << to;
      }
    }
    khata_cache::rebuildAll(c());
    ASSERT_EQ(rowsOf(c(), kCached), want) << when << ": the full rebuild";
    ASSERT_EQ(rowsOf(c(), kBusinessCached), wantSums) << when << ": the businesses' sums rebuilt";
    ASSERT_EQ(rowsOf(c(), kDaysCached), wantDays) << when << ": the businesses' hour sums rebuilt";
  }

  QString path;
  std::unique_ptr<AppDb> db;
  std::mt19937 rng{43};
  std::mt19937 due{11};
  int serial = 0;
  QStringList waiting;  // party ids that khatas name before the party is written
};

TEST_F(KhataCache, EveryWriteKeepsEachKhatasTotalsEqualToAFullRecomputation) {
  for (int round = 0; round < 30; ++round) {
    if (round % 3 == 0) {
      // Many writes in one transaction.
      runInTransaction(c(), [&] {
        for (int i = 0; i < 40; ++i) randomWrite();
      });
    } else {
      for (int i = 0; i < 40; ++i) randomWrite();
    }
    expectMatches("after a round");
  }
  EXPECT_GT(ids("entries").size(), 30);
  EXPECT_GT(ids("installments").size(), 5);
}

TEST_F(KhataCache, EveryWriteKeepsEachBusinesssSumsAndItsLifetimeTotalsEqualToAFullRecomputation) {
  int shown = 0;
  for (int round = 0; round < 40; ++round) {
    auto writes = [&] {
      for (int i = 0; i < 40; ++i) chance(30) ? randomStatusWrite() : randomWrite();
    };
    if (round % 3 == 0) runInTransaction(c(), writes);
    else writes();
    expectMatches("after a round");
    if (lifetime(QStringLiteral("b1")).first != "0|0") ++shown;
  }
  // The mix reached what it is meant to: sums that were not empty, hidden khatas that
  // counted, suppliers and parties that came after their khatas.
  EXPECT_GT(shown, 20);
  EXPECT_GT(column(c(), "SELECT 1 FROM khata_group_members m JOIN khata_groups g ON g.id = m.group_id WHERE g.hidden = 1 "
                        "AND g.deleted_at IS NULL AND m.deleted_at IS NULL").size(), 0);
  EXPECT_GT(column(c(), "SELECT 1 FROM parties WHERE kind = 'supplier'").size(), 0);
  EXPECT_GT(column(c(), "SELECT 1 FROM parties WHERE id LIKE 'later%'").size(), 0);
}

TEST_F(KhataCache, ARolledBackTransactionLeavesTheTotalsAsTheyWere) {
  for (int i = 0; i < 60; ++i) randomWrite();
  const std::string before = rowsOf(c(), kCached);
  EXPECT_THROW(runInTransaction(c(), [&] {
                 for (int i = 0; i < 40; ++i) randomWrite();
                 throw std::runtime_error("stop");
               }),
               std::runtime_error);
  EXPECT_EQ(rowsOf(c(), kCached), before);
  expectMatches("after the rollback");
}

TEST_F(KhataCache, AFileWrittenWithoutTheTriggersIsFilledAgainWhenOpened) {
  for (int i = 0; i < 80; ++i) randomWrite();
  // A release without the table writes, then marks the file with its own version.
  for (const QString& name : khata_cache::triggerNames()) c().exec(QStringLiteral("DROP TRIGGER ") + name);
  for (int i = 0; i < 80; ++i) randomWrite();
  for (int i = 0; i < 20; ++i) randomStatusWrite();
  c().exec(QStringLiteral("PRAGMA user_version = 81"));
  ASSERT_NE(rowsOf(c(), kCached), rowsOf(c(), kRecomputed)) << "the writes went past the table";
  db.reset();
  open();
  expectMatches("opened again");
  for (int i = 0; i < 80; ++i) randomWrite();
  expectMatches("the triggers made again");

  // With the triggers in place, an older release's writes keep the table right, and
  // the version set back still fills it again.
  c().exec(QStringLiteral("PRAGMA user_version = 81"));
  c().exec(QStringLiteral("UPDATE khata_cache SET given_paisa = given_paisa + 1"));
  db.reset();
  open();
  expectMatches("a version set back");

  // An earlier release's bodies under the same names pass the writes by: they are made
  // again at open, though the version is this one.
  for (const QString& name : khata_cache::triggerNames()) {
    c().exec(QStringLiteral("DROP TRIGGER ") + name);
    c().exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON entries BEGIN SELECT 1; END").arg(name));
  }
  for (int i = 0; i < 80; ++i) randomWrite();
  ASSERT_NE(rowsOf(c(), kCached), rowsOf(c(), kRecomputed)) << "the writes went past the table";
  db.reset();
  open();
  expectMatches("other bodies made again");
  for (int i = 0; i < 80; ++i) randomWrite();
  expectMatches("after writes through the bodies made again");
}

// A large khata deleted slice by slice: the totals of every khata (the one going and
// the others of its party) are right after each slice, entries sharing one time included.
TEST_F(KhataCache, ASlicedSubtreeDeleteLeavesTheTotalsRightAfterEachSlice) {
  for (int i = 0; i < 120; ++i) randomWrite();
  // The random writes may have removed every khata (their order depends on the compiler's
  // order of evaluating arguments): the subtree is a khata of its own.
  addKhata();
  const QString k = QStringLiteral("k%1").arg(serial);
  for (int i = 0; i < 30; ++i)
    c().run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) "
                           "VALUES (?, 'b1', ?, 'gave', ?, ?, 1700000000, 0)"),
            QStringLiteral("same-%1").arg(i), k, qint64(100 + i), qint64(1'700'000'000 + i * 60));
  harddelete::SubtreeDeleteJob job(QStringLiteral("b1"), {.khataIds = {k}}, 7);
  int slices = 0;
  while (job.step(c())) {
    ++slices;
    expectMatches("after a slice");
  }
  expectMatches("after the whole subtree");
  EXPECT_GE(slices, 5);
  EXPECT_FALSE(ids("khatas").contains(k));
}

TEST_F(KhataCache, AMissingTableOrOneWithoutTheDueOrderIsMadeAndFilled) {
  for (int i = 0; i < 80; ++i) randomWrite();
  c().exec(QStringLiteral("DROP TABLE khata_cache"));
  db.reset();
  open();
  expectMatches("the table made again");

  // The table as an earlier release made it (without the due order and the unpaid
  // installments), left behind by the writes since.
  c().exec(QStringLiteral("DROP TABLE khata_cache"));
  c().exec(QStringLiteral("CREATE TABLE khata_cache (khata_id TEXT NOT NULL PRIMARY KEY, given_paisa INTEGER NOT NULL DEFAULT 0, "
                          "sale_paisa INTEGER NOT NULL DEFAULT 0, paid_paisa INTEGER NOT NULL DEFAULT 0, forgiven_paisa INTEGER NOT NULL "
                          "DEFAULT 0, last_entry_date INTEGER NULL, last_entry_at INTEGER NULL, is_installment INTEGER NOT NULL DEFAULT 0, "
                          "installment_due INTEGER NULL) WITHOUT ROWID"));
  for (const QString& name : khata_cache::triggerNames()) c().exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
  for (int i = 0; i < 40; ++i) randomWrite();
  db.reset();
  open();
  expectMatches("the earlier table made again");
  for (int i = 0; i < 80; ++i) randomWrite();
  expectMatches("after writes to the table made again");
}

}  // namespace
