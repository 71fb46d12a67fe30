// The kept khata balances (per business of the entries) against a full recomputation
// from the entries, after random mixes of every kind of entry write: adds, edits of the
// amount, the type, the date, the khata and the business, trash and restore, hard
// deletes, rows pulled over existing ones, a subtree delete, a rolled-back transaction,
// and files whose triggers an earlier release left missing or different.
#include <gtest/gtest.h>

#include <random>

#include "core/db/app_db.h"
#include "core/db/entry_balance_cache.h"
#include "core/db/queries/hard_delete.h"
#include "core/db/transaction.h"
#include "db/kept_cache_checks.h"
#include "db/kept_figures.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

// Each (business, khata) with live entries and its signed sum, computed from scratch.
const char* const kBalancesRecomputed = kept_figures::kEntryBalancesRecomputed;
// The kept rows; a row whose entries are all gone stays with 0 and is left out here.
const char* const kBalancesKept = kept_figures::kEntryBalancesKept;

QStringList textRows(sqlite::Connection& c, const QString& sqlText) {
  QStringList out;
  auto s = c.prepareUncached(sqlText);
  while (s.step()) out << s.text(0);
  return out;
}
std::string balanceRows(sqlite::Connection& c, const char* sqlText) {
  return textRows(c, QString::fromLatin1(sqlText)).join(QLatin1Char('\n')).toStdString();
}

class EntryBalanceCache : public ::testing::Test {
 protected:
  void SetUp() override {
    path = test::testDir() + QStringLiteral("/entry_balance_cache.sqlite");
    open();
    for (const char* b : {"b1", "b2"})
      c().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES (?, 'u', ?, 0, 0)"),
              QString::fromLatin1(b), QString::fromLatin1(b));
    c().run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p', 'b1', 'customer', 'P', 0, 0)"));
    for (int k = 0; k < 4; ++k)
      c().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, opened_at, created_at, updated_at) VALUES (?, 'b1', 'p', 0, 0, 0)"),
              QStringLiteral("k%1").arg(k));
  }
  void open() { db = AppDb::openFile(path, QStringLiteral("ebc")); }
  sqlite::Connection& c() { return db->connection(); }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }
  QString khata() { return QStringLiteral("k%1").arg(pick(4)); }
  QString business() { return chance(85) ? QStringLiteral("b1") : QStringLiteral("b2"); }
  // Mostly the two everyday types; now and then one the balance counts as given.
  QString type() {
    const int t = pick(10);
    return t < 5 ? QStringLiteral("gave") : t < 9 ? QStringLiteral("received") : QStringLiteral("adjust");
  }
  QString anEntry() {
    const QStringList ids = textRows(c(), QStringLiteral("SELECT id FROM entries ORDER BY id"));
    return ids.isEmpty() ? QStringLiteral("none") : ids.at(pick(int(ids.size())));
  }
  // An entry written the pull's way: inserted, or every column replaced when it exists.
  void pullEntry(const QString& id, std::optional<qint64> deletedAt) {
    c().run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at, "
                           "deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0, ?7) ON CONFLICT(id) DO UPDATE SET business_id = "
                           "excluded.business_id, khata_id = excluded.khata_id, type = excluded.type, amount_paisa = "
                           "excluded.amount_paisa, entry_date = excluded.entry_date, deleted_at = excluded.deleted_at"),
            id, business(), khata(), type(), qint64(1 + pick(5000)), qint64(1'700'000'000 + pick(40) * 86'400), deletedAt);
  }

  void randomWrite() {
    const QString e = anEntry();
    switch (pick(11)) {
      case 0: case 1: case 2: pullEntry(QStringLiteral("e%1").arg(++serial), std::nullopt); break;
      case 3: pullEntry(e, chance(30) ? std::optional<qint64>(9) : std::nullopt); break;
      case 4: c().run(QStringLiteral("UPDATE entries SET amount_paisa = ? WHERE id = ?"), qint64(1 + pick(9000)), e); break;
      case 5: c().run(QStringLiteral("UPDATE entries SET type = ? WHERE id = ?"), type(), e); break;
      case 6: c().run(QStringLiteral("UPDATE entries SET deleted_at = CASE WHEN deleted_at IS NULL THEN 5 END WHERE id = ?"), e); break;
      case 7: c().run(QStringLiteral("UPDATE entries SET khata_id = ? WHERE id = ?"), khata(), e); break;  // a transfer
      case 8: c().run(QStringLiteral("UPDATE entries SET business_id = ?, entry_date = entry_date + 60 WHERE id = ?"), business(), e); break;
      case 9: c().run(QStringLiteral("DELETE FROM entries WHERE id = ?"), e); break;
      case 10: c().run(QStringLiteral("DELETE FROM entries WHERE khata_id = ? AND amount_paisa < 2000"), khata()); break;
    }
  }

  void expectMatches(const char* when) {
    const std::string want = balanceRows(c(), kBalancesRecomputed);
    ASSERT_EQ(balanceRows(c(), kBalancesKept), want) << when;
    entry_balance_cache::rebuildAll(c());
    ASSERT_EQ(balanceRows(c(), kBalancesKept), want) << when << ": the full rebuild";
  }

  QString path;
  std::unique_ptr<AppDb> db;
  std::mt19937 rng{17};
  int serial = 0;
};

TEST_F(EntryBalanceCache, EveryWriteKeepsEachBalanceEqualToAFullRecomputation) {
  for (int round = 0; round < 30; ++round) {
    if (round % 3 == 0) {
      runInTransaction(c(), [&] {
        for (int i = 0; i < 40; ++i) randomWrite();
      });
    } else {
      for (int i = 0; i < 40; ++i) randomWrite();
    }
    expectMatches("after a round");
  }
  EXPECT_GT(textRows(c(), QStringLiteral("SELECT id FROM entries WHERE deleted_at IS NULL")).size(), 30);
  EXPECT_FALSE(textRows(c(), QStringLiteral("SELECT 1 FROM entries WHERE type = 'adjust' AND deleted_at IS NULL")).isEmpty());
  EXPECT_FALSE(textRows(c(), QStringLiteral("SELECT 1 FROM entries WHERE business_id = 'b2' AND deleted_at IS NULL")).isEmpty());
}

TEST_F(EntryBalanceCache, ARolledBackTransactionLeavesTheBalancesAsTheyWere) {
  for (int i = 0; i < 60; ++i) randomWrite();
  const std::string before = balanceRows(c(), kBalancesKept);
  EXPECT_THROW(runInTransaction(c(), [&] {
                 for (int i = 0; i < 40; ++i) randomWrite();
                 throw std::runtime_error("stop");
               }),
               std::runtime_error);
  EXPECT_EQ(balanceRows(c(), kBalancesKept), before);
  expectMatches("after the rollback");
}

TEST_F(EntryBalanceCache, ASubtreeDeleteLeavesTheBalancesRight) {
  for (int i = 0; i < 120; ++i) randomWrite();
  harddelete::SubtreeDeleteJob job(QStringLiteral("b1"), {.khataIds = {QStringLiteral("k1")}}, 7);
  while (job.step(c())) expectMatches("after a slice");
  expectMatches("after the whole subtree");
}

// Triggers missing (a release without the table) or with other text (an earlier
// release's) while entries are written: the opening step makes them again and fills the
// table, and a version set back fills it again too.
TEST_F(EntryBalanceCache, MissingOrDifferentTriggersAreMadeAgainAndTheTableFilledWhenOpened) {
  for (int i = 0; i < 60; ++i) randomWrite();
  ASSERT_EQ(entry_balance_cache::triggerNames().size(), 3);
  test::expectMadeAgainWhenOpened({[this]() -> sqlite::Connection& { return c(); }, entry_balance_cache::triggerNames(),
                                   QStringLiteral("entries"), QStringLiteral("khata_entry_balances"), [this] { randomWrite(); }, 60,
                                   [this] { return balanceRows(c(), kBalancesKept); },
                                   [this] { return balanceRows(c(), kBalancesRecomputed); },
                                   [this] {
                                     db.reset();
                                     open();
                                   },
                                   [this](const char* when) { expectMatches(when); }});
  if (HasFatalFailure()) return;
  c().exec(QStringLiteral("PRAGMA user_version = 81"));
  c().exec(QStringLiteral("UPDATE khata_entry_balances SET balance_paisa = balance_paisa + 1"));
  db.reset();
  open();
  expectMatches("a version set back");
  // Opened again at this version, nothing is filled again: the table is only read.
  c().exec(QStringLiteral("UPDATE khata_entry_balances SET balance_paisa = balance_paisa + 1"));
  const std::string touched = balanceRows(c(), kBalancesKept);
  db.reset();
  open();
  EXPECT_EQ(balanceRows(c(), kBalancesKept), touched) << "the triggers were taken as changed";
}

}  // namespace
