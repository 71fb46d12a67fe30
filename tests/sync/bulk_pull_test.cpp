// A new device's first pull stores its rows with the kept sums left out row by row and
// fills them once before the pass ends: the sums then equal a full recomputation, their
// triggers are back for later writes, nothing is queued to go back, and a user's write
// made meanwhile lands while the pull still runs and is counted too; a watched read of
// the kept sums never delivers them half built. The big caches fill in ranges, each its
// own transaction: a write between two of them is counted wherever it lands, and a fill
// the process did not finish is done at the next open.
#include <QFile>
#include <QMap>
#include <QTimer>

#include <functional>

#include "support/background_reads.h"

#include "core/db/app_db.h"
#include "core/db/kept_objects.h"
#include "core/db/query.h"
#include "core/sync/sync_engine_parts.h"
#include "db/kept_figures.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"

#include "two_devices.h"

namespace qirvane {
namespace {

using test::await;
using test::TwoDevicesTest;

const QDateTime kBulkDay = QDateTime(QDate(2026, 3, 14), QTime(10, 0));

// Every kept table's rows, in one text. Sums that the triggers leave at zero when their
// entries go (a recomputation makes no row for them) count as no row.
QString keptRows(AppDb& db) {
  QStringList out;
  const std::pair<const char*, int> tables[] = {{"khata_cache", 1},          {"business_khata_totals", 1}, {"business_hour_totals", 2},
                                                {"khata_entry_balances", 2}, {"counted_sale_lines", 1}};
  for (const auto& [table, keys] : tables) {
    auto st = db.connection().prepareUncached(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)));
    while (st.step()) {
      QStringList row;
      bool zero = true;
      for (int i = 0; i < st.columnCount(); ++i) {
        row << st.text(i);
        if (i >= keys) zero = zero && row.last() == QLatin1String("0");
      }
      if (!zero) out << QLatin1String(table) + QLatin1Char(':') + row.join(QLatin1Char('|'));
    }
  }
  return out.join(QLatin1Char('\n'));
}

// The same tables computed again from the rows.
QString recomputedKeptRows(AppDb& db) {
  db.transaction([&] {
    for (const kept::KeptCache& k : kept::allCaches()) k.rebuildAll(db.connection());
  });
  return keptRows(db);
}

void khataWithEntries(test::Device& d, const QString& biz, const QString& partyId, const QString& khataId,
                      const QList<std::pair<QString, qint64>>& entries) {
  d.db->transaction([&] {
    OutboxTx tx(*d.db);
    tx.insert<db::KhatasTable>(db::KhatasCompanion::insert(khataId, biz, partyId));
    int n = 0;
    for (const auto& [type, paisa] : entries) {
      const int i = n++;
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(khataId + QStringLiteral("-e%1").arg(i), biz, khataId, type, paisa,
                                                               kBulkDay.addDays(i + 1)));
    }
  });
}

class BulkPullTest : public TwoDevicesTest {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
    party(one, QStringLiteral("p2"), QStringLiteral("Bano"));
    khataWithEntries(one, biz, QStringLiteral("p1"), QStringLiteral("k1"),
                     {{QStringLiteral("gave"), 50000}, {QStringLiteral("received"), 20000}, {QStringLiteral("gave"), 7000}});
    khataWithEntries(one, biz, QStringLiteral("p2"), QStringLiteral("k2"), {{QStringLiteral("gave"), 90000}});
    ASSERT_TRUE(await(one.engine->syncNow()).ok());
  }
  // Device two again as a new device: an empty file and an engine of its own.
  void newDeviceTwo() {
    two.engine.reset();
    two.db->close();
    two.db.reset();
    for (const char* end : {"", "-wal", "-shm"}) QFile::remove(dir.filePath(QStringLiteral("two.sqlite")) + QLatin1String(end));
    two.db = AppDb::openFile(dir.filePath(QStringLiteral("two.sqlite")), QStringLiteral("two"));
    two.engine = std::make_unique<SyncEngine>(*two.db, *two.client);
  }
};

TEST_F(BulkPullTest, FirstPullFillsTheKeptSumsOnceAndQueuesNothing) {
  const SyncReport first = await(two.engine->syncNow(), 60000);
  ASSERT_TRUE(first.ok()) << first.toString().toStdString();
  EXPECT_EQ(first.pushed, 0);
  EXPECT_EQ(outboxRows(two), 0);
  EXPECT_FALSE(kept::anySuspended(two.db->connection()));
  const QString pulled = keptRows(*two.db);
  EXPECT_TRUE(pulled.contains(QStringLiteral("khata_entry_balances:biz-1|k1|37000"))) << pulled.toStdString();
  EXPECT_EQ(pulled.toStdString(), recomputedKeptRows(*two.db).toStdString());
  EXPECT_EQ(pulled.toStdString(), keptRows(*one.db).toStdString());
  // The balances rebuilt after the pull (on a job connection) are the writer's.
  expectSameRows();

  // The triggers keep the sums again: a later write on the device and a later pull.
  khataWithEntries(two, biz, QStringLiteral("p2"), QStringLiteral("k3"), {{QStringLiteral("gave"), 1200}});
  khataWithEntries(one, biz, QStringLiteral("p1"), QStringLiteral("k4"), {{QStringLiteral("received"), 300}});
  ASSERT_TRUE(await(one.engine->syncNow()).ok());
  ASSERT_TRUE(await(two.engine->syncNow()).ok());
  const QString later = keptRows(*two.db);
  EXPECT_TRUE(later.contains(QStringLiteral("khata_entry_balances:biz-1|k4|-300"))) << later.toStdString();
  EXPECT_EQ(later.toStdString(), recomputedKeptRows(*two.db).toStdString());
}

TEST_F(BulkPullTest, AUserWriteDuringTheFirstPullLandsWhileItRunsAndIsCounted) {
  bool scheduled = false, landed = false, pullRunningWhenLanded = false;
  QObject::connect(&two.db->changes(), &ChangeBus::committed, two.engine.get(), [&](const QSet<QString>& tables) {
    if (scheduled || !tables.contains(QStringLiteral("entries"))) return;
    scheduled = true;
    QTimer::singleShot(0, two.engine.get(), [&] {
      khataWithEntries(two, biz, QStringLiteral("p1"), QStringLiteral("k9"), {{QStringLiteral("gave"), 4400}});
      landed = true;
      pullRunningWhenLanded = two.engine->isRunning();
    });
  });
  const SyncReport first = await(two.engine->syncNow(), 60000);
  ASSERT_TRUE(first.ok()) << first.toString().toStdString();
  ASSERT_TRUE(landed);
  EXPECT_TRUE(pullRunningWhenLanded);
  const QString rows = keptRows(*two.db);
  EXPECT_TRUE(rows.contains(QStringLiteral("khata_entry_balances:biz-1|k9|4400"))) << rows.toStdString();
  EXPECT_EQ(rows.toStdString(), recomputedKeptRows(*two.db).toStdString());
}

// Reads that set a kept form beside the rows it is kept from, in one snapshot: each is 0
// when the kept form is whole, and more while it is half built.
TEST_F(BulkPullTest, AWatchedReadOfTheKeptSumsIsNeverGivenThemHalfBuilt) {
  const struct {
    const char* what;
    const char* sql;
  } reads[] = {
      {"khatas without their kept totals",
       "SELECT COUNT(*) FROM khatas k WHERE NOT EXISTS (SELECT 1 FROM khata_cache kc WHERE kc.khata_id = k.id)"},
      {"khatas with entries but no kept balance",
       "SELECT COUNT(*) FROM (SELECT DISTINCT khata_id FROM entries WHERE deleted_at IS NULL) e WHERE NOT EXISTS "
       "(SELECT 1 FROM khata_entry_balances b WHERE b.khata_id = e.khata_id)"},
  };
  std::vector<std::shared_ptr<BackgroundWatch<qint64>>> watches;
  std::vector<QList<qint64>> given(std::size(reads));
  for (size_t i = 0; i < std::size(reads); ++i) {
    const QString sql = QString::fromLatin1(reads[i].sql);
    watches.push_back(two.db->watchInBackground<qint64>([sql](sqlite::Connection& c) { return query::scalar<qint64>(c, sql); }));
    watches.back()->listen(two.engine.get(), [&given, i](const qint64& v) { given[i] << v; });
  }
  const SyncReport first = await(two.engine->syncNow(), 60000);
  ASSERT_TRUE(first.ok()) << first.toString().toStdString();
  ASSERT_TRUE(test::settleBackgroundReads());
  for (size_t i = 0; i < std::size(reads); ++i) {
    SCOPED_TRACE(reads[i].what);
    ASSERT_FALSE(given[i].isEmpty());
    for (const qint64 v : given[i]) EXPECT_EQ(v, 0);
    EXPECT_EQ(watches[i]->lastValue(), std::optional<qint64>(0));
  }
}

// The engine ends while its first pull runs (an account switch): it leaves the kept sums
// half built and never fills them on this thread, in its end or after a refill that
// failed; a job fills them while the file stays open, and its next open when it closes.
TEST_F(BulkPullTest, AFirstPullCutShortLeavesItsSumsToAJobOrTheNextOpen) {
  const struct {
    const char* what;
    bool reopen;
  } cases[] = {{"the file stays open", false}, {"the file closes", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    newDeviceTwo();
    bool cut = false, leftHalfBuilt = false;
    QObject::connect(&two.db->changes(), &ChangeBus::committed, &two.db->changes(), [&](const QSet<QString>& tables) {
      if (cut || !tables.contains(QStringLiteral("entries"))) return;
      cut = true;
      QTimer::singleShot(0, &two.db->changes(), [&] {
        two.engine.reset();
        leftHalfBuilt = kept::anySuspended(two.db->connection());
      });
    });
    const SyncReport report = await(two.engine->syncNow(), 60000);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(leftHalfBuilt) << "the engine's end filled the sums on this thread";
    EXPECT_TRUE(report.errors.contains(QString::fromLatin1(sync::kNotFinishedError))) << report.toString().toStdString();
    if (c.reopen) {
      two.db->close();
      two.db = AppDb::openFile(dir.filePath(QStringLiteral("two.sqlite")), QStringLiteral("two"));
    } else {
      await(two.db->longJobsDone());
    }
    EXPECT_FALSE(kept::anySuspended(two.db->connection()));
    kept_figures::expectEveryFigureRecomputed(two.db->connection(), c.what);
    two.engine = std::make_unique<SyncEngine>(*two.db, *two.client);
  }
}

TEST_F(BulkPullTest, AFailedRefillLeavesTheSumsMarkedForTheNextOpen) {
  bool refused = false;
  QObject::connect(&two.db->changes(), &ChangeBus::committed, &two.db->changes(), [&](const QSet<QString>& tables) {
    if (refused || !tables.contains(QStringLiteral("entries"))) return;
    refused = true;
    two.db->cancelLongJobs(true);  // as the account closes: every job from here on fails
  });
  const SyncReport first = await(two.engine->syncNow(), 60000);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(first.ok());
  EXPECT_TRUE(kept::anySuspended(two.db->connection())) << "the failed refill was done again on this thread";
  two.engine.reset();
  two.db->close();
  two.db = AppDb::openFile(dir.filePath(QStringLiteral("two.sqlite")), QStringLiteral("two"));
  two.engine = std::make_unique<SyncEngine>(*two.db, *two.client);
  EXPECT_FALSE(kept::anySuspended(two.db->connection()));
  kept_figures::expectEveryFigureRecomputed(two.db->connection(), "opened again");
}

// A file that holds its rows and their cursors, whose one-off repairs fetch the
// business's tables again whole (their cursors erased, the entries' among them): its
// sums stay kept row by row and are not filled again.
TEST_F(BulkPullTest, APullIntoAFileThatHasPulledBeforeKeepsItsSums) {
  ASSERT_TRUE(await(two.engine->syncNow(), 60000).ok());
  for (const char* repair : {"scope_resync_guarantor_v1", "scope_resync_khatafields_v1"})
    two.db->deleteSetting(QString::fromLatin1(repair));
  QStringList lines;
  two.engine->logSink = [&](const QString& line) { lines << line; };
  const SyncReport again = await(two.engine->syncNow(), 60000);
  ASSERT_TRUE(again.ok()) << again.toString().toStdString();
  ASSERT_GT(again.pulled, 0) << "the repairs fetched nothing again";
  EXPECT_FALSE(kept::anySuspended(two.db->connection()));
  EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("kept sums filled"))) << lines.join(QLatin1Char('\n')).toStdString();
  kept_figures::expectEveryFigureRecomputed(two.db->connection(), "pulled again");
}

// Only a file that holds no entries takes its first pull as a bulk one: a file that holds
// entries of its own without an entries cursor (written before its first sync, or left by
// a pass that never got that far, as at every start of an account switched away from)
// keeps its sums row by row and never needs them filled again.
TEST_F(BulkPullTest, OnlyAFileWithoutEntriesLeavesItsKeptSumsOutForItsFirstPull) {
  const struct {
    const char* what;
    bool entryOfItsOwn;
    bool leftOut;
  } cases[] = {{"an empty file", false, true}, {"a file holding an entry of its own", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    newDeviceTwo();
    if (c.entryOfItsOwn) {
      party(two, QStringLiteral("p8"), QStringLiteral("Chand"));
      khataWithEntries(two, biz, QStringLiteral("p8"), QStringLiteral("k8"), {{QStringLiteral("gave"), 8800}});
    }
    ASSERT_FALSE(two.db->cursorFor(QStringLiteral("entries")));
    bool leftOut = false;
    QObject::connect(&two.db->changes(), &ChangeBus::committed, &two.db->changes(), [&](const QSet<QString>&) {
      QTimer::singleShot(0, &two.db->changes(), [&] { leftOut = leftOut || kept::anySuspended(two.db->connection()); });
    });
    const SyncReport pulled = await(two.engine->syncNow(), 60000);
    ASSERT_TRUE(pulled.ok()) << pulled.toString().toStdString();
    EXPECT_EQ(leftOut, c.leftOut);
    EXPECT_FALSE(kept::anySuspended(two.db->connection()));
    kept_figures::expectEveryFigureRecomputed(two.db->connection(), c.what);
  }
}

// A file left as a bulk write leaves it: the kept sums' triggers off, and rows written
// since (a pulled entry on a khata that has sums, a pulled khata).
class KeptFillTest : public BulkPullTest {
 protected:
  void SetUp() override {
    BulkPullTest::SetUp();
    for (int i = 3; i <= 6; ++i)
      khataWithEntries(one, biz, QStringLiteral("p%1").arg(1 + i % 2), QStringLiteral("k%1").arg(i),
                       {{QStringLiteral("gave"), 1000 * i}, {QStringLiteral("received"), 100 * i}});
    one.db->transaction([&] { kept::suspendAll(one.db->connection()); });
    khataWithEntries(one, biz, QStringLiteral("p1"), QStringLiteral("k7"), {{QStringLiteral("gave"), 700}});
    entryOn(QStringLiteral("k5"), QStringLiteral("k5-pulled"), 550, kBulkDay);
  }

  void entryOn(const QString& khataId, const QString& id, qint64 paisa, const QDateTime& day) {
    one.db->transaction([&] {
      OutboxTx(*one.db).insert<db::EntriesTable>(db::EntriesCompanion::insert(id, biz, khataId, QStringLiteral("gave"), paisa, day));
    });
  }
  void sql(const char* statement, const char* id) { one.db->connection().run(QString::fromLatin1(statement), QString::fromLatin1(id)); }

  // Fills the caches a khata (or an entry) a step; `between` sees each commit as the
  // cache's name, how many of its commits came before and whether it is filled.
  void fill(const std::function<void(const kept::KeptCache& cache, int commit, bool filled)>& between) {
    QMap<QString, int> commits;
    kept::resumeEach(
        one.db->connection(), [&](const kept::KeptCache& k, bool filled) { between(k, ++commits[QLatin1String(k.name)], filled); },
        1);
  }
};

// The khatas sort k1 ... k7: khata_cache's commit 1 makes its triggers, its commit n + 1
// fills khata kn; from commit 9 on it sums the hours, the oldest first, an hour with
// entries or the gap before one a commit: after its commit 12 the first hour (the
// pulled entry's) is summed and a month on is not. The entry balances go like the
// khatas. A write after commit 3 finds k1 and k2 filled, k3 to k7 not yet.
TEST_F(KeptFillTest, AWriteBetweenTwoRangesIsCountedWhereverItLands) {
  const struct {
    const char* what;
    const char* cache;
    int afterCommit;
    std::function<void()> write;
  } cases[] = {
      {"an entry added on a filled khata", "khata_cache", 3, [this] { entryOn(QStringLiteral("k1"), QStringLiteral("w1"), 333, kBulkDay); }},
      {"an entry added on a khata not filled yet", "khata_cache", 3,
       [this] { entryOn(QStringLiteral("k5"), QStringLiteral("w2"), 444, kBulkDay); }},
      {"an entry edited on a filled khata", "khata_cache", 3,
       [this] { sql("UPDATE entries SET amount_paisa = 12345, type = 'received' WHERE id = ?", "k2-e0"); }},
      {"an entry edited on a khata not filled yet", "khata_cache", 3,
       [this] { sql("UPDATE entries SET amount_paisa = 777 WHERE id = ?", "k4-e0"); }},
      {"an entry trashed on a filled khata", "khata_cache", 3,
       [this] { sql("UPDATE entries SET deleted_at = 1700000000 WHERE id = ?", "k1-e0"); }},
      {"an entry trashed on a khata not filled yet", "khata_cache", 3,
       [this] { sql("UPDATE entries SET deleted_at = 1700000000 WHERE id = ?", "k6-e1"); }},
      {"an entry deleted on a filled khata", "khata_cache", 3, [this] { sql("DELETE FROM entries WHERE id = ?", "k2-e0"); }},
      {"an entry deleted on a khata not filled yet", "khata_cache", 3, [this] { sql("DELETE FROM entries WHERE id = ?", "k5-pulled"); }},
      {"a khata added where its range is not filled yet", "khata_cache", 3,
       [this] { khataWithEntries(one, biz, QStringLiteral("p2"), QStringLiteral("k55"), {{QStringLiteral("gave"), 5500}}); }},
      {"an entry added in an hour already summed", "khata_cache", 12,
       [this] { entryOn(QStringLiteral("k3"), QStringLiteral("w3"), 888, kBulkDay.addDays(-30)); }},
      {"an entry added in an hour not summed yet", "khata_cache", 12,
       [this] { entryOn(QStringLiteral("k3"), QStringLiteral("w4"), 999, kBulkDay.addDays(30)); }},
      {"an entry moved from an hour summed to one not yet", "khata_cache", 12,
       [this] { sql("UPDATE entries SET entry_date = entry_date + 30 * 86400 WHERE id = ?", "k5-pulled"); }},
      {"a balance's entry edited on a filled khata", "khata_entry_balances", 3,
       [this] { sql("UPDATE entries SET amount_paisa = 4242 WHERE id = ?", "k1-e1"); }},
      {"a balance's entry added on a khata not filled yet", "khata_entry_balances", 3,
       [this] { entryOn(QStringLiteral("k6"), QStringLiteral("w5"), 606, kBulkDay); }},
  };
  // Each case on a copy of the file (its open fills the caches; they are left out again
  // as the bulk write left them).
  one.engine.reset();
  one.db->close();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    one.db.reset();
    const QString file = dir.filePath(QStringLiteral("case.sqlite"));
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("one.sqlite")), file));
    one.db = AppDb::openFile(file, QStringLiteral("case"));
    one.db->transaction([&] { kept::suspendAll(one.db->connection()); });
    bool wrote = false;
    fill([&](const kept::KeptCache& k, int commit, bool filled) {
      // Half built until its last range commits.
      EXPECT_EQ(kept::anyPendingAmong(one.db->connection(), QSet<QString>(k.tables.begin(), k.tables.end())), !filled) << k.name;
      if (QLatin1String(k.name) != QLatin1String(c.cache) || commit != c.afterCommit) return;
      c.write();
      wrote = true;
    });
    EXPECT_TRUE(wrote);
    EXPECT_FALSE(kept::anySuspended(one.db->connection()));
    const QString rows = keptRows(*one.db);
    EXPECT_EQ(rows.toStdString(), recomputedKeptRows(*one.db).toStdString());
  }
  one.engine = std::make_unique<SyncEngine>(*one.db, *one.client);
}

// A cache that adds ranges into a business's rows, taken over between two of its ranges
// by a whole rebuild (its edge removed) or by a fill started again (its edge back at the
// start): the fill stops there and counts no range twice; the caches after it that the
// rebuild filled are passed by.
TEST_F(KeptFillTest, AFillTakenOverBetweenTwoRangesStopsWithoutCountingTwice) {
  // The other fill: started (and one range filled) between two ranges of the first,
  // finished after it.
  sqlite::Connection& db = one.db->connection();
  const kept::KeptCache* other = nullptr;
  kept::FillCursor otherAt;
  const auto stepOther = [&] { return one.db->transaction([&] { return other->fillStep(db, otherAt); }); };
  const struct {
    const char* what;
    std::function<void(const kept::KeptCache&)> takeOver;
    std::function<void()> after;
  } cases[] = {
      {"a whole rebuild", [&](const kept::KeptCache&) { one.db->transaction([&] { kept::resumeAll(db); }); }, [] {}},
      {"a fill started again",
       [&](const kept::KeptCache& k) {
         other = &k;
         otherAt = kept::FillCursor{};
         otherAt.rowsPerStep = 1;
         one.db->transaction([&] { k.startFill(db); });
         stepOther();
       },
       [&] {
         while (stepOther()) {
         }
         db.run(QStringLiteral("DELETE FROM kept_fill_pending WHERE cache = ?"), QString::fromLatin1(other->name));
       }},
  };
  for (const auto& c : cases) {
    for (const char* cache : {"board_totals", "khata_status_counts"}) {
      SCOPED_TRACE(testing::Message() << c.what << " of " << cache);
      one.db->transaction([&] { kept::suspendAll(one.db->connection()); });
      bool tookOver = false;
      fill([&](const kept::KeptCache& k, int commit, bool) {
        if (QLatin1String(k.name) != QLatin1String(cache) || commit != 3) return;
        c.takeOver(k);
        tookOver = true;
      });
      ASSERT_TRUE(tookOver);
      c.after();
      EXPECT_FALSE(kept::anySuspended(one.db->connection()));
      kept_figures::expectEveryFigureRecomputed(one.db->connection(), c.what);
    }
  }
}

TEST_F(KeptFillTest, AFillCutShortIsDoneAtTheNextOpen) {
  struct Stop {};
  try {
    fill([](const kept::KeptCache& k, int commit, bool) {
      if (QLatin1String(k.name) == QLatin1String("khata_cache") && commit == 4) throw Stop{};
    });
    FAIL() << "the fill was not stopped";
  } catch (const Stop&) {
  }
  ASSERT_TRUE(kept::anyPendingAmong(one.db->connection(), {QStringLiteral("business_hour_totals")}));
  ASSERT_TRUE(kept::anyPendingAmong(one.db->connection(), {QStringLiteral("khata_entry_balances")}));
  EXPECT_FALSE(kept::anyPendingAmong(one.db->connection(), {QStringLiteral("entries")}));
  one.engine.reset();
  one.db.reset();
  one.db = AppDb::openFile(dir.filePath(QStringLiteral("one.sqlite")), QStringLiteral("one"));
  one.engine = std::make_unique<SyncEngine>(*one.db, *one.client);
  EXPECT_FALSE(kept::anySuspended(one.db->connection()));
  const QString rows = keptRows(*one.db);
  EXPECT_TRUE(rows.contains(QStringLiteral("khata_entry_balances:biz-1|k5|5050"))) << rows.toStdString();
  EXPECT_EQ(rows.toStdString(), recomputedKeptRows(*one.db).toStdString());
}

}  // namespace
}  // namespace qirvane
