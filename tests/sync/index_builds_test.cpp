// A new device's first pull stores its rows without the secondary indexes of the entries
// and wallet legs and builds them after the rows, before the rebuilds and the kept sums'
// fill read through them: it ends with every index of a new file, and the sums as a
// fresh fill makes them. A build never holds a user's write (it gives way, rolled back,
// and is built at a later pause), and a user who never pauses is held once, after the
// bound, by the notice, while the rest are built.
#include <QFile>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/event_wait.h"

#include "core/db/app_db.h"
#include "core/db/deferred_indexes.h"
#include "core/db/kept_objects.h"
#include "core/db/query.h"
#include "core/util/clock.h"
#include "db/kept_figures.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"
#include "db/tables/wallet_transactions.h"

#include "two_devices.h"

namespace qirvane {
namespace {

using test::await;
using test::TwoDevicesTest;

// Every index of a file with its CREATE text, one a line.
QString indexesOf(sqlite::Connection& c) {
  QStringList out;
  auto s = c.prepareUncached(QStringLiteral("SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"));
  while (s.step()) out << s.text(0);
  return out.join(QLatin1Char('\n'));
}

bool hasIndex(sqlite::Connection& c, const char* name) {
  return query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                               QString::fromLatin1(name)) > 0;
}

class IndexBuildsTest : public TwoDevicesTest {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
    one.db->transaction([&] {
      OutboxTx tx(*one.db);
      for (const char* k : {"k1", "k2"}) {
        const QString khata = QString::fromLatin1(k);
        tx.insert<db::KhatasTable>(db::KhatasCompanion::insert(khata, biz, QStringLiteral("p1")));
        for (int i = 0; i < 3; ++i)
          tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(khata + QStringLiteral("-e%1").arg(i), biz, khata,
                                                                   i == 1 ? QStringLiteral("received") : QStringLiteral("gave"),
                                                                   1000 * (i + 1), QDateTime(QDate(2026, 3, 14 + i), QTime(10, 0))));
      }
    });
    ASSERT_TRUE(await(one.engine->syncNow()).ok());
    // What a file made new has.
    auto fresh = AppDb::openFile(dir.filePath(QStringLiteral("fresh.sqlite")), QStringLiteral("fresh"));
    freshIndexes = indexesOf(fresh->connection());
    fresh->close();
  }
  QString freshIndexes;
};

// Whether the pull ran to its end or its process ended while the rows were stored (the
// next open builds what it left out, before the sums it left half built are filled).
TEST_F(IndexBuildsTest, AFirstPullEndsWithEveryIndexOfTheSchemaAndTheSumsOfAFreshFill) {
  const struct {
    const char* what;
    bool cut;
  } cases[] = {{"the pull runs to its end", false}, {"the process ends while the rows are stored", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.cut) {
      two.engine.reset();
      two.db->close();
      two.db.reset();
      for (const char* end : {"", "-wal", "-shm"}) QFile::remove(dir.filePath(QStringLiteral("two.sqlite")) + QLatin1String(end));
      two.db = AppDb::openFile(dir.filePath(QStringLiteral("two.sqlite")), QStringLiteral("two"));
      two.engine = std::make_unique<SyncEngine>(*two.db, *two.client);
    }
    bool seen = false, leftOut = false, mappedWhileStored = true, logHeldWhileStored = false;
    const QMetaObject::Connection watching =
        QObject::connect(&two.db->changes(), &ChangeBus::committed, &two.db->changes(), [&](const QSet<QString>& tables) {
      if (seen || !tables.contains(QStringLiteral("entries"))) return;
      seen = true;
      leftOut = !hasIndex(two.db->connection(), "idx_entries_khata_order") && !hasIndex(two.db->connection(), "idx_wtx_wallet_live");
      mappedWhileStored = two.db->fileMapped();
      logHeldWhileStored = two.db->logFileHeld();
      if (c.cut) QTimer::singleShot(0, &two.db->changes(), [&] { two.engine.reset(); });
    });
    const SyncReport first = await(two.engine->syncNow(), 60000);
    QObject::disconnect(watching);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(leftOut) << "the rows were stored with every index";
    EXPECT_FALSE(mappedWhileStored) << "a first pull's scans leave the whole file mapped in the process";
    EXPECT_TRUE(logHeldWhileStored) << "the log's file is cut while a first pull writes it over";
    if (c.cut) {
      EXPECT_FALSE(deferred::pending(two.db->connection()).isEmpty());
      two.db->close();
      two.db = AppDb::openFile(dir.filePath(QStringLiteral("two.sqlite")), QStringLiteral("two"));
      two.engine = std::make_unique<SyncEngine>(*two.db, *two.client);
    } else {
      ASSERT_TRUE(first.ok()) << first.toString().toStdString();
      EXPECT_EQ(two.engine->indexBuildFigures().built, 10);
      EXPECT_TRUE(two.db->fileMapped()) << "mapped again once the pull ended";
      EXPECT_FALSE(two.db->logFileHeld()) << "the log's file still held once the pull ended";
    }
    EXPECT_EQ(indexesOf(two.db->connection()).toStdString(), freshIndexes.toStdString());
    EXPECT_TRUE(deferred::pending(two.db->connection()).isEmpty());
    EXPECT_FALSE(kept::anySuspended(two.db->connection()));
    kept_figures::expectEveryFigureRecomputed(two.db->connection(), c.what);
  }
}

// A write of the user's that comes while a build runs goes first: the build is stopped
// and rolled back, the write commits with the index still not there, and the index is
// built at the next pause, the pull ending with all of them.
TEST_F(IndexBuildsTest, AWriteDuringABuildIsNotHeldAndTheBuildFinishesLater) {
  std::atomic<bool> asked{false};
  std::atomic<int> wrote{0};
  bool pendingWhenWritten = false;
  QString builtFirst;
  two.engine->logSink = [&](const QString& line) {
    if (builtFirst.isEmpty() && line.startsWith(QLatin1String("index ")) && line.contains(QLatin1String(" built in ")))
      builtFirst = line;
  };
  SyncEngine* engine = two.engine.get();
  AppDb* db = two.db.get();
  two.engine->duringIndexBuild = [&, engine, db](const std::function<bool()>& writeWaits) {
    if (asked.exchange(true)) return;
    // The user's write, on the UI thread while this build holds the lock; the build goes
    // on until the write waits for it.
    QMetaObject::invokeMethod(
        engine,
        [&, db] {
          db->setSetting(QStringLiteral("typed_while_building"), QStringLiteral("1"));
          pendingWhenWritten = deferred::pending(db->connection()).size() == 10;
          wrote = 1;
        },
        Qt::QueuedConnection);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!writeWaits() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  const SyncReport first = await(two.engine->syncNow(), 60000);
  ASSERT_TRUE(first.ok()) << first.toString().toStdString();
  ASSERT_EQ(wrote.load(), 1);
  EXPECT_TRUE(pendingWhenWritten) << "the write waited for the build";
  EXPECT_EQ(two.db->getSetting(QStringLiteral("typed_while_building")), std::optional<QString>(QStringLiteral("1")));
  EXPECT_EQ(two.engine->indexBuildFigures().gaveWay, 1);
  EXPECT_EQ(two.engine->indexBuildFigures().built, 10);
  EXPECT_FALSE(builtFirst.isEmpty());
  EXPECT_EQ(indexesOf(two.db->connection()).toStdString(), freshIndexes.toStdString());
  kept_figures::expectEveryFigureRecomputed(two.db->connection(), "after a build gave way");
}

// A user who writes every 200 ms and never pauses: no build starts until the bound has
// passed since the rows; then the notice holds the input, the builds run, the notice goes
// and the pull ends.
TEST_F(IndexBuildsTest, AUserWhoNeverPausesIsHeldByTheNoticeAfterTheBoundAndThePullEnds) {
  ScopedVirtualTime time(QDateTime::currentMSecsSinceEpoch());
  // Each build is taken to need a pause of seconds, so the writes never leave one.
  two.engine->indexBuildPaceNs = 1e9;
  qint64 phaseFrom = -1, heldAt = -1;
  bool released = false;
  QStringList gaveWay;  // the builds that gave way to a key, by the log's own words
  two.engine->logSink = [&](const QString& line) {
    if (phaseFrom < 0 && line.startsWith(QLatin1String("index builds after the rows"))) phaseFrom = time.nowMs();
    if (line.startsWith(QLatin1String("index build ")) && line.contains(QLatin1String(" gave way")))
      gaveWay << line.section(QLatin1Char(' '), 2, 2);
  };
  QObject::connect(&two.engine->indexHold(), &NotifierBase::changed, two.engine.get(), [&] {
    if (two.engine->indexHold().value()) heldAt = time.nowMs();
    else released = true;
  });
  // The user has just typed when the pull starts (the shop's clock stands still while the
  // rows come), so the builds' phase begins with no pause behind it, whichever of the
  // first build's look and the next key comes first.
  int writes = 0;
  two.db->setSetting(QStringLiteral("typing"), QString::number(writes));
  auto state = std::make_shared<test::detail::AwaitState<SyncReport>>();
  { auto runner = test::detail::capture<SyncReport>(two.engine->syncNow(), state); }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!state->done && std::chrono::steady_clock::now() < until) {
    test::waitForEvents(2);
    // The user types while the builds wait (the network's time stands still meanwhile),
    // until the notice holds the input.
    if (phaseFrom >= 0 && heldAt < 0) {
      time.advance(200);
      two.db->setSetting(QStringLiteral("typing"), QString::number(++writes));
    }
  }
  ASSERT_TRUE(state->done);
  ASSERT_FALSE(state->error);
  ASSERT_TRUE(state->out->ok()) << state->out->toString().toStdString();
  ASSERT_GE(phaseFrom, 0);
  ASSERT_GE(heldAt, 0) << "the notice never came";
  EXPECT_GE(heldAt - phaseFrom, SyncEngine::kIndexBuildBoundMs);
  EXPECT_LE(heldAt - phaseFrom, SyncEngine::kIndexBuildBoundMs + 400);
  EXPECT_EQ(two.engine->indexBuildFigures().built, 10);
  // The fixture's wallet lines are none, so their builds need no pause and may begin (and
  // give way to a key) before the bound; the entries' builds, which need seconds, only
  // run under the notice.
  EXPECT_EQ(two.engine->indexBuildFigures().gaveWay, gaveWay.size());
  for (const QString& name : gaveWay) EXPECT_TRUE(name.startsWith(QLatin1String("idx_wtx_"))) << name.toStdString();
  EXPECT_TRUE(released);
  EXPECT_FALSE(two.engine->indexHold().value());
  EXPECT_GE(two.engine->indexBuildFigures().holdMs, 0);
  EXPECT_EQ(indexesOf(two.db->connection()).toStdString(), freshIndexes.toStdString());
  kept_figures::expectEveryFigureRecomputed(two.db->connection(), "after the notice");
}

}  // namespace
}  // namespace qirvane
