// What outlives a database: watched reads, long jobs and the tasks awaiting them end
// quietly once the database is closed or gone, and the account's boot closes in
// order (jobs, then providers and watches, then the database).
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/boot/app_boot.h"
#include "core/db/app_db.h"
#include "core/db/long_job.h"
#include "core/db/query.h"
#include "core/db/sqlite/file_layer.h"
#include "core/db/transaction.h"
#include "core/db/wal_log_count.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/util/errors.h"
#include "support/await.h"
#include "support/wal_growth.h"
#include "support/fresh_db.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

const QString kBiz = QStringLiteral("b1");

QString dbFile(const char* name) { return test::testDir() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".sqlite"); }

void seedEntries(AppDb& db, qint64 rows) {
  db.connection().run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                     "INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date) "
                                     "SELECT 'e' || i, ?, 'k', 'given', i, 1700000000 + i FROM n"),
                      rows, kBiz);
  db.connection().run(QStringLiteral("INSERT INTO businesses (id, name, owner_id) VALUES (?, 'Shop', 'u1')"), kBiz);
}

// A copy of a database holding 200,000 entries of the business at `path`: the long jobs
// below need that many to be caught part way, and writing them once serves every test.
void copySeeded(const QString& path) {
  test::copyPreparedDb(QStringLiteral("seeded"), [](AppDb& db) { seedEntries(db, 200000); }, path);
}

// Counts rows on a connection of its own, so the count needs no AppDb.
qint64 countOnFile(const QString& path, const QString& sql) {
  sqlite::Connection c;
  c.open(path);
  auto s = c.prepareUncached(sql);
  s.step();
  return s.i64(0);
}

void turnEventLoop(int turns = 5) {
  for (int i = 0; i < turns; ++i) QCoreApplication::processEvents();
}

QString errorCodeOf(QCoro::Task<> task) {
  try {
    test::await(std::move(task), 30000);
  } catch (const AppError& e) {
    return e.code();
  }
  return QStringLiteral("none");
}

// A commit queues a re-run; the database then goes (destroyed, or closed and kept).
class WatchOutlivesDatabase : public ::testing::TestWithParam<bool> {};

TEST_P(WatchOutlivesDatabase, RunsNoMoreAndTellsNobody) {
  const bool destroy = GetParam();
  auto db = AppDb::openFile(dbFile(destroy ? "watch_destroyed" : "watch_closed"));
  AppDb* raw = db.get();
  int runs = 0;
  auto watch = db->watch<qint64>([raw, &runs] {
    ++runs;
    auto s = raw->connection().prepare(QStringLiteral("SELECT COUNT(*) FROM app_settings"));
    s->step();
    const qint64 n = s->i64(0);
    s->reset();
    return n;
  });
  QObject ctx;
  std::vector<qint64> seen;
  watch->listen(&ctx, [&](const qint64& n) { seen.push_back(n); });
  ASSERT_EQ(runs, 1);

  db->setSetting(QStringLiteral("k"), QStringLiteral("v"));  // queues a re-run for the next turn
  if (destroy) db.reset();
  else db->close();
  turnEventLoop();

  EXPECT_EQ(runs, 1) << "the queued re-run never reached the database";
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(watch->hasEnded());
  EXPECT_EQ(watch->listen(&ctx, [&](const qint64& n) { seen.push_back(n); }), 0);
  EXPECT_EQ(watch->value(), seen.front()) << "the last value read stays readable";
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seen.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lifetimes, WatchOutlivesDatabase, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? std::string("Destroyed") : std::string("Closed"); });

TEST(Lifetimes, AWatchMadeOverAClosedDatabaseNeverRuns) {
  auto db = AppDb::openFile(dbFile("watch_late"));
  db->close();
  auto watch = db->watchSetting(QStringLiteral("k"));
  QObject ctx;
  int calls = 0;
  watch->listen(&ctx, [&](const std::optional<QString>&) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(watch->hasEnded());
  EXPECT_THROW(watch->value(), std::exception);
}

// The job is cancelled and waited for by the database's destructor: nothing writes the
// file after it, and the task awaiting the job ends with "cancelled" without touching
// the destroyed database. The next open finishes the delete.
TEST(Lifetimes, ALongJobOutlivingItsDatabaseEndsQuietly) {
  const QString path = dbFile("job_outlives");
  copySeeded(path);
  auto db = AppDb::openFile(path);
  auto job = db->deleteBusinessLocal(kBiz);
  // Wait until the worker is into its batches.
  const QString countSql = QStringLiteral("SELECT COUNT(*) FROM entries");
  for (int i = 0; i < 2000 && countOnFile(path, countSql) == 200000; ++i) QThread::msleep(2);
  db.reset();

  const qint64 left = countOnFile(path, countSql);
  QThread::msleep(150);
  EXPECT_EQ(countOnFile(path, countSql), left) << "no worker writes the file once its database is gone";
  EXPECT_GT(left, 0);
  EXPECT_EQ(errorCodeOf(std::move(job)), QStringLiteral("cancelled"));

  db = AppDb::openFile(path);
  EXPECT_TRUE(db->hasPendingBulkDeletes());
  test::await(db->finishPendingBulkDeletes(), 30000);
  EXPECT_EQ(countOnFile(path, countSql), 0);
  EXPECT_EQ(countOnFile(path, QStringLiteral("SELECT COUNT(*) FROM businesses")), 0);
  EXPECT_FALSE(db->hasPendingBulkDeletes());
}

// Turning the flush off holds for the whole database: the long writes' connections
// (and so the checkpoints') no longer flush either, and turning it on again restores
// each connection's own level.
TEST(Lifetimes, TheDiskFlushSettingReachesTheJobsConnections) {
  auto db = AppDb::openFile(dbFile("disk_flush"));
  const auto levels = [&] {
    qint64 job = -1;
    test::await(db->runLongJob([&job](sqlite::Connection& c, const LongJobControl&) {
      job = query::scalar<qint64>(c, QStringLiteral("PRAGMA synchronous"));
    }));
    return std::pair(query::scalar<qint64>(db->connection(), QStringLiteral("PRAGMA synchronous")), job);
  };
  EXPECT_EQ(levels(), std::pair(qint64(2), qint64(1))) << "FULL on the UI's connection, NORMAL on a job's";
  db->setDiskFlush(false);
  EXPECT_EQ(levels(), std::pair(qint64(0), qint64(0)));
  db->setDiskFlush(true);
  EXPECT_EQ(levels(), std::pair(qint64(2), qint64(1)));
}

// The file unmapped holds for the UI's connection at once and for a read connection
// already open at its next read, never for a long job (its transactions hold the write lock
// while they read); mapped again, the same read connection maps again.
TEST(Lifetimes, TheFileMapSettingReachesEveryConnection) {
  auto db = AppDb::openFile(dbFile("file_map"));
  const auto maps = [&] {
    qint64 read = -1, job = -1;
    test::await(db->runBackgroundRead([&read](sqlite::Connection& c, const LongJobControl&) {
      read = query::scalar<qint64>(c, QStringLiteral("PRAGMA mmap_size"));
    }));
    test::await(db->runLongJob([&job](sqlite::Connection& c, const LongJobControl&) {
      job = query::scalar<qint64>(c, QStringLiteral("PRAGMA mmap_size"));
    }));
    return std::tuple(query::scalar<qint64>(db->connection(), QStringLiteral("PRAGMA mmap_size")), read, job);
  };
  const qint64 full = sqlite::OpenOptions{}.mmapBytes;
  EXPECT_EQ(maps(), std::tuple(full, full, full));
  db->setFileMapped(false);
  EXPECT_FALSE(db->fileMapped());
  EXPECT_EQ(maps(), std::tuple(qint64(0), qint64(0), full));
  db->setFileMapped(true);
  EXPECT_EQ(maps(), std::tuple(full, full, full));
}

TEST(Lifetimes, NoJobStartsOnAClosedDatabase) {
  auto db = AppDb::openFile(dbFile("job_closed"));
  db->close();
  EXPECT_EQ(errorCodeOf(db->wipeSyncedData()), QStringLiteral("cancelled"));
}

// Two long writes running at once, with Qt's shared pool taken by image and document
// work, leave the board's and the home's background reads free to run.
TEST(Lifetimes, TwoLongJobsAndABusySharedPoolLeaveReadsRunning) {
  auto db = AppDb::openFile(dbFile("two_jobs"));
  seedEntries(*db, 100);
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto started = std::make_shared<std::atomic<int>>(0);
  auto hold = [release, started](sqlite::Connection&, const LongJobControl& control) {
    started->fetch_add(1);
    while (!release->load() && !control.isCancelled()) QThread::msleep(1);
  };
  auto first = db->runLongJob(hold);
  auto second = db->runLongJob(hold);
  QThreadPool& shared = *QThreadPool::globalInstance();
  for (int i = 0; i < shared.maxThreadCount(); ++i)
    shared.start([release] {
      while (!release->load()) QThread::msleep(1);
    });
  for (int i = 0; i < 5000 && started->load() < 2; ++i) QThread::msleep(1);
  ASSERT_EQ(started->load(), 2) << "both long jobs run at once";

  qint64 counted = -1;
  test::await(db->runBackgroundRead([&counted](sqlite::Connection& c, const LongJobControl&) {
                auto st = c.prepareUncached(QStringLiteral("SELECT COUNT(*) FROM entries"));
                st.step();
                counted = st.i64(0);
              }),
              10000);
  EXPECT_EQ(counted, 100);
  EXPECT_FALSE(release->load()) << "the read finished while both jobs still held their threads";

  release->store(true);
  test::await(std::move(first), 10000);
  test::await(std::move(second), 10000);
  shared.waitForDone();
}

// Checkpoints of the UI connection's WAL run as background jobs, never inside a commit
// on the UI thread.
TEST(Lifetimes, AGrowingWalIsCheckpointedByAWorker) {
  auto db = AppDb::openFile(dbFile("checkpoint"));
  bool started = false;
  for (int i = 0; i < 3000 && !started; ++i) {
    db->setSetting(QStringLiteral("k") + QString::number(i), QString(200, QLatin1Char('x')));
    started = db->runningLongJobs() > 0;
  }
  EXPECT_TRUE(started);
  test::await(db->longJobsDone());
  EXPECT_EQ(db->runningLongJobs(), 0);
}

// A worker's copy of the log counts that log's frames: once the log starts again (every
// frame copied, the next write begins it anew) the count is no count of the new log,
// whose writer would take it for a short tail and copy the whole new log in a commit.
TEST(Lifetimes, ACheckpointCountBelongsToTheLogItCopied) {
  const QString path = dbFile("checkpoint_count");
  auto db = AppDb::openFile(path);
  for (int i = 0; i < 200; ++i) db->setSetting(QStringLiteral("k") + QString::number(i), QString(200, QLatin1Char('x')));
  auto jobs = std::make_shared<LongJobs>();
  jobs->startCheckpoint(path);
  jobs->waitIdleBlocking();
  const int count = jobs->checkpointedFrames();
  ASSERT_GT(wal_log_count::framesOf(count, wal_log_count::logOf(path)), 100);
  db->setSetting(QStringLiteral("after"), QStringLiteral("the copy"));  // starts the log again
  EXPECT_EQ(wal_log_count::framesOf(count, wal_log_count::logOf(path)), -1);
}

// The log restarts while writes go on: the worker copies the bulk of it and the writer
// the last frames, so its next write starts the log again, and a worker cuts the file back.
TEST(Lifetimes, TheWalStaysSmallOverTenThousandCommits) {
  const QString path = dbFile("wal_small");
  auto db = AppDb::openFile(path);
  // The flush off: commits come as fast as they can, faster than a worker copies.
  db->connection().exec(QStringLiteral("PRAGMA synchronous=OFF"));
  int i = 0;
  const auto commit = [&] {
    db->connection().run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note) "
                                        "VALUES (?, ?, ?, 'given', ?, ?, ?)"),
                         QStringLiteral("e%1").arg(i), kBiz, QStringLiteral("k%1").arg(i % 50), qint64(i), qint64(1700000000 + i),
                         QString(300, QLatin1Char('n')));
    ++i;
  };
  test::WalGrowth wal(path);
  while (i < 10000) {
    commit();
    if (i % 50 == 0) wal.sample();
  }
  wal.sample();
  RecordProperty("largest_wal_bytes", std::to_string(wal.largest));
  RecordProperty("appended_wal_bytes", std::to_string(wal.appended));
  // Without the restart the log held every commit (over 400 MB here). A burst can
  // outrun one worker run, by how much depends on how much processor the worker gets
  // (on a loaded machine 30 to 100 MB), so the log is held against what was written,
  // not against a size: it starts again over and over and never holds most of it.
  const AppDb::LogCopyFigures figures = db->logCopyFigures();
  const qint64 added = figures.framesAdded * (4096 + 24);
  RecordProperty("added_wal_bytes", std::to_string(added));
  EXPECT_GE(figures.restarts, 3);
  EXPECT_LT(wal.largest, added / 3);
  // Once the worker is done, the writer copies the rest and the log starts again; a
  // worker cuts the file back to its size.
  test::await(db->longJobsDone());
  for (int more = 0; more < 3; ++more) commit();
  test::await(db->longJobsDone());
  RecordProperty("wal_bytes_after", std::to_string(wal.size()));
  EXPECT_LT(wal.size(), 10ll * 1024 * 1024);
  test::await(db->longJobsDone());
}

// A pull holds a WideLog over its pages (the background checkpoint copies more of the
// log before the writer copies the rest): the log stays bounded while it is held, and
// once the last holder lets go the log restarts and is cut back as before.
TEST(Lifetimes, TheWalIsCutBackOnceAPullsWideLogIsLetGo) {
  const QString path = dbFile("wal_wide");
  auto db = AppDb::openFile(path);
  db->connection().exec(QStringLiteral("PRAGMA synchronous=OFF"));
  const auto walSize = [&] { return QFileInfo(path + QStringLiteral("-wal")).size(); };
  int i = 0;
  // About a hundred pages a commit, as a pull's slice writes.
  const auto commit = [&] {
    db->transaction([&] {
      for (int k = 0; k < 40; ++k, ++i)
        db->connection().run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, "
                                            "note) VALUES (?, ?, ?, 'given', ?, ?, ?)"),
                             QStringLiteral("e%1").arg(i), kBiz, QStringLiteral("k%1").arg(i % 50), qint64(i),
                             qint64(1700000000 + i), QString(12000, QLatin1Char('n')));
    });
  };
  qint64 largest = 0;
  {
    // Two holders, let go in the order they were taken (pulls of two tables overlap).
    auto first = std::make_unique<AppDb::WideLog>(*db);
    auto second = std::make_unique<AppDb::WideLog>(*db);
    for (int n = 0; n < 300; ++n) {
      commit();
      largest = std::max(largest, walSize());
      if (n == 150) first.reset();
    }
  }
  RecordProperty("largest_wal_bytes", std::to_string(largest));
  EXPECT_LT(largest, 96ll * 1024 * 1024);
  test::await(db->longJobsDone());
  for (int more = 0; more < 3; ++more) {
    commit();
    test::await(db->longJobsDone());
  }
  RecordProperty("wal_bytes_after", std::to_string(walSize()));
  EXPECT_LT(walSize(), 10ll * 1024 * 1024);
}

// A log grown wide while a reader held old frames keeps its file through the commit that
// starts the log again (SQLite would cut it there, holding the write lock for the whole
// cut), and a job cuts it back afterwards, in steps. Only frames past the log in use go:
// while the reader still holds the old log nothing is cut, and every row stays, read
// through the log and after the file is opened again.
TEST(Lifetimes, AWideLogsFileIsCutBackAfterTheCommitThatStartsItAgain) {
  const QString path = dbFile("wal_cut");
  QFile::remove(path);
  QFile::remove(path + QStringLiteral("-wal"));
  const auto walSize = [&] { return QFileInfo(path + QStringLiteral("-wal")).size(); };
  sqlite::OpenOptions jobOptions;
  jobOptions.synchronousFull = false;
  sqlite::Connection writer, reader;
  writer.open(path, jobOptions);
  {
    auto db = AppDb::openFile(path);  // the schema
  }
  int i = 0;
  const auto rows = [&](int n, int bytes) {
    writer.exec(QStringLiteral("BEGIN"));
    for (int k = 0; k < n; ++k, ++i)
      writer.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note) "
                                "VALUES (?, ?, ?, 'given', ?, ?, ?)"),
                 QStringLiteral("e%1").arg(i), kBiz, QStringLiteral("k%1").arg(i % 50), qint64(i), qint64(1700000000 + i),
                 QString(bytes, QLatin1Char('n')));
    writer.exec(QStringLiteral("COMMIT"));
  };
  rows(1, 10);
  reader.open(path);
  reader.exec(QStringLiteral("BEGIN"));
  query::scalar<qint64>(reader, QStringLiteral("SELECT COUNT(*) FROM entries"));
  for (int n = 0; n < 80; ++n) rows(40, 12000);  // about 40 MB of log
  sqlite3_wal_checkpoint_v2(writer.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  const qint64 grown = walSize();
  ASSERT_GT(grown, 3 * longjob::kLogCutStepBytes / 2);
  longjob::WriterTurn turn;
  turn.logWide.store(true);
  EXPECT_FALSE(longjob::cutLogBack(writer.handle(), &turn)) << "cut while a reader held the old log";
  EXPECT_EQ(walSize(), grown);
  reader.exec(QStringLiteral("COMMIT"));
  sqlite3_wal_checkpoint_v2(writer.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  rows(1, 10);  // starts the log again
  EXPECT_EQ(walSize(), grown) << "the commit that started the log again cut its file";
  EXPECT_TRUE(longjob::cutLogBack(writer.handle(), &turn));
  EXPECT_LE(walSize(), longjob::kLogFileBytes + 4096 + 24);
  EXPECT_FALSE(turn.logWide.load());
  rows(3, 10);  // written over the cut file's frames
  EXPECT_EQ(query::scalar<qint64>(reader, QStringLiteral("SELECT COUNT(*) FROM entries")), i);
  EXPECT_EQ(query::scalar<QString>(reader, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
  reader.close();
  writer.close();
  auto again = AppDb::openFile(path);
  EXPECT_EQ(query::scalar<qint64>(again->connection(), QStringLiteral("SELECT COUNT(*) FROM entries")), i);
}

// A log that a long read held back is copied into the file on a worker: past the size of
// a routine copy, that copy syncs the file after each step it writes, so that a user's commit, which syncs the log
// meanwhile, never waits behind hundreds of megabytes sent to the disk at once. The same
// log copied by a plain connection syncs the file once, at the copy's end. Every row
// stays, read back after the file is opened again.
TEST(Lifetimes, AWorkersCopyOfALongLogSyncsTheFileAStepAtATime) {
  for (const bool onWorker : {true, false}) {
    SCOPED_TRACE(onWorker ? "a worker's copy" : "a plain connection's copy");
    const QString path = dbFile(onWorker ? "wal_paced" : "wal_unpaced");
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    auto db = AppDb::openFile(path);
    sqlite::Connection writer, reader;
    writer.open(path);
    writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    reader.open(path);
    reader.exec(QStringLiteral("BEGIN"));
    query::scalar<qint64>(reader, QStringLiteral("SELECT COUNT(*) FROM entries"));
    int i = 0;
    for (int n = 0; n < 120; ++n) {
      writer.exec(QStringLiteral("BEGIN"));
      for (int k = 0; k < 40; ++k, ++i)
        writer.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note) "
                                  "VALUES (?, ?, ?, 'given', ?, ?, ?)"),
                   QStringLiteral("e%1").arg(i), kBiz, QStringLiteral("k%1").arg(i % 50), qint64(i),
                   qint64(1700000000 + i), QString(12000, QLatin1Char('n')));
      writer.exec(QStringLiteral("COMMIT"));
    }
    // The long read lets go: the whole log (about 100 MB) can be copied now.
    reader.exec(QStringLiteral("COMMIT"));
    const qint64 before = sqlite::pacedFileSyncs();
    if (onWorker) {
      test::await(db->copyLogOffThread(), 30000);
    } else {
      sqlite3_wal_checkpoint_v2(writer.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    const qint64 syncs = sqlite::pacedFileSyncs() - before;
    const qint64 copied = QFileInfo(path).size();
    ASSERT_GT(copied, sqlite::kPacedStartBytes + 2 * sqlite::kPacedStepBytes) << "the log was not copied";
    if (onWorker) {
      EXPECT_GE(syncs, (copied - sqlite::kPacedStartBytes) / sqlite::kPacedStepBytes);
    } else {
      EXPECT_EQ(syncs, 0);
    }
    EXPECT_EQ(query::scalar<QString>(reader, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    reader.close();
    writer.close();
    db.reset();
    auto again = AppDb::openFile(path);
    EXPECT_EQ(query::scalar<qint64>(again->connection(), QStringLiteral("SELECT COUNT(*) FROM entries")), i);
  }
}

// Every page of the file a connection reads through its map stays in the process until
// the map goes. Over the file layer with a bound, the pages are let go of as the read goes
// on, also inside one long statement and after the file grew under the map (the map is
// made again, maybe elsewhere); what is read is the same.
TEST(Lifetimes, AConnectionsMapKeepsAtMostItsBoundOfTheFile) {
#ifndef Q_OS_LINUX
  GTEST_SKIP() << "reads the process's mappings from /proc";
#endif
  constexpr qint64 kBound = 2 * 1024 * 1024;
  qint64 plainSum = -1;
  for (const qint64 bound : {qint64(0), kBound}) {
    SCOPED_TRACE(bound ? "bounded" : "unbounded");
    const QString path = dbFile(bound ? "map_bounded" : "map_unbounded");
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    const auto insert = [](sqlite::Connection& c, int from, int to) {
      c.exec(QStringLiteral("BEGIN"));
      for (int i = from; i < to; ++i)
        c.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note) "
                             "VALUES (?, ?, ?, 'given', ?, ?, ?)"),
              QStringLiteral("e%1").arg(i), kBiz, QStringLiteral("k%1").arg(i % 50), qint64(i), qint64(1700000000 + i),
              QString(8000, QLatin1Char('n')));
      c.exec(QStringLiteral("COMMIT"));
      // The rows in the file itself, where the map reads them.
      c.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    };
    const QString canonical = [&] {
      auto db = AppDb::openFile(path);
      insert(db->connection(), 0, 2000);
      return QFileInfo(path).canonicalFilePath();
    }();
    // What the process's mappings of the file hold resident, in KiB.
    const auto residentKiB = [&] {
      QFile smaps(QStringLiteral("/proc/self/smaps"));
      if (!smaps.open(QIODevice::ReadOnly)) return qint64(-1);
      qint64 kib = 0;
      bool ofFile = false;
      for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0).isEmpty()) continue;
        if (!fields[0].endsWith(':'))
          ofFile = line.endsWith(canonical.toUtf8());  // a mapping's first line: its range, ..., its file
        else if (ofFile && fields[0] == "Rss:")
          kib += fields.value(1).toLongLong();
      }
      return kib;
    };
    sqlite::Connection c;
    sqlite::OpenOptions options;
    options.mapResidentBytes = bound;
    c.open(path, options);
    const qint64 letGosBefore = sqlite::mapLetGos();
    // One statement over every row, the resident part of the map looked at as it goes.
    qint64 mostKiB = 0;
    const auto readAll = [&] {
      sqlite3_stmt* st = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(c.handle(), "SELECT LENGTH(note), amount_paisa FROM entries", -1, &st, nullptr), SQLITE_OK);
      qint64 sum = 0;
      for (int row = 0; sqlite3_step(st) == SQLITE_ROW; ++row) {
        sum += sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 1);
        if (row % 50 == 0) mostKiB = std::max(mostKiB, residentKiB());
      }
      sqlite3_finalize(st);
      return sum;
    };
    const qint64 first = readAll();
    // The file grows under the map: the map is made again before the next read.
    insert(c, 2000, 3000);
    const qint64 second = readAll();
    EXPECT_GT(second, first);
    if (bound == 0) {
      plainSum = second;
      EXPECT_GT(mostKiB, 8 * 1024) << "the map held little of the file without a bound";
    } else {
      EXPECT_EQ(second, plainSum);
      EXPECT_LE(mostKiB, (kBound + 1024 * 1024) / 1024) << "the map held past its bound";
      EXPECT_GE(sqlite::mapLetGos() - letGosBefore, 8);
    }
    EXPECT_EQ(query::scalar<QString>(c, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
  }
}

// A page run holds a WideLog and, when asked, awaits the log's copy on a worker before
// its next slice: the UI connection then copies nothing inside its commits, the log
// stays under its bound (8,000 frames plus the slices committed while the copy ran,
// held here at 40 MB), and a reader holding old frames makes the run wait at most once
// a step of the log's growth, not slice after slice.
TEST(Lifetimes, APageRunAwaitsTheLogsCopyInsteadOfCopyingInItsCommits) {
  for (const bool readerHolds : {false, true}) {
    SCOPED_TRACE(readerHolds ? "a reader holds old frames" : "no reader");
    const QString path = dbFile(readerHolds ? "wal_run_reader" : "wal_run");
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    auto db = AppDb::openFile(path);
    // The slices commit without a flush, as a pull's do, and so faster than the
    // worker (which flushes the file) copies.
    db->connection().exec(QStringLiteral("PRAGMA synchronous=OFF"));
    const auto walSize = [&] { return QFileInfo(path + QStringLiteral("-wal")).size(); };
    int i = 0;
    // About three hundred pages a commit, as a first pull's slice of entries writes (in
    // fewer, longer rows: each row's triggers cost more than its pages).
    const auto slice = [&] {
      db->transaction([&] {
        for (int k = 0; k < 40; ++k, ++i)
          db->connection().run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, "
                                              "note) VALUES (?, ?, ?, 'given', ?, ?, ?)"),
                               QStringLiteral("e%1").arg(i), kBiz, QStringLiteral("k%1").arg(i % 50), qint64(i),
                               qint64(1700000000 + i), QString(12000, QLatin1Char('n')));
      });
    };
    sqlite::Connection reader;
    qint64 largest = 0;
    int waits = 0;
    constexpr int kSlices = 120;
    {
      const AppDb::WideLog wide(*db);
      for (int n = 0; n < kSlices; ++n) {
        if (readerHolds && n == 10) {
          reader.open(path);
          reader.exec(QStringLiteral("BEGIN"));
          query::scalar<qint64>(reader, QStringLiteral("SELECT COUNT(*) FROM entries"));
        }
        if (db->logCopyDue()) {
          ++waits;
          test::await(db->copyLogOffThread(), 20000);
        }
        slice();
        largest = std::max(largest, walSize());
      }
    }
    const AppDb::LogCopyFigures figures = db->logCopyFigures();
    RecordProperty(readerHolds ? "largest_wal_bytes_reader" : "largest_wal_bytes", std::to_string(largest));
    EXPECT_EQ(figures.writerCopyFramesMost, 0) << "a commit on the UI connection copied the log itself";
    if (readerHolds) {
      // The log cannot restart while the reader holds frame 10's snapshot.
      EXPECT_LT(waits, kSlices / 4);
      reader.exec(QStringLiteral("COMMIT"));
      reader.close();
    } else {
      EXPECT_GT(figures.logPagesMost, 1000) << "the slices never grew the log far enough to need a copy";
      EXPECT_LT(largest, 40ll * 1024 * 1024);
    }
    // Once the run is over the log restarts and is cut back as before.
    test::await(db->longJobsDone());
    for (int more = 0; more < 3; ++more) {
      slice();
      test::await(db->longJobsDone());
    }
    RecordProperty(readerHolds ? "wal_bytes_after_reader" : "wal_bytes_after", std::to_string(walSize()));
    EXPECT_LT(walSize(), 10ll * 1024 * 1024);
  }
}

// A job's log that a long read kept from being copied (a first pull's index builds beside
// a screen's read) is copied by a worker after the read, not inside the user's next
// commit; nothing committed is lost on the way and the log restarts after it.
TEST(Lifetimes, ALogAJobGrewBehindAReadIsCopiedByAWorkerNotByTheUsersCommit) {
  const QString path = dbFile("wal_job_behind_read");
  for (const char* end : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(end));
  auto db = AppDb::openFile(path);
  seedEntries(*db, 10);
  sqlite::Connection reader;
  reader.open(path);
  reader.exec(QStringLiteral("BEGIN"));
  query::scalar<qint64>(reader, QStringLiteral("SELECT COUNT(*) FROM entries"));
  // Some 6,000 pages in one transaction, as a build of an index writes them.
  test::await(db->runLongJob([](sqlite::Connection& c, const LongJobControl&) {
    runInTransaction(c, [&] {
      c.run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                           "INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note) "
                           "SELECT 'j' || i, ?, 'k', 'given', i, 1700000000 + i, replace(hex(zeroblob(6000)), '0', 'n') FROM n"),
            kBiz);
    });
  }),
              60000);
  reader.exec(QStringLiteral("COMMIT"));
  reader.close();
  db->setSetting(QStringLiteral("typed"), QStringLiteral("1"));
  EXPECT_GT(db->logCopyFigures().logPagesMost, 4000) << "the job's log was copied before the user's commit";
  EXPECT_EQ(db->logCopyFigures().writerCopyFramesMost, 0) << "the user's commit copied the job's log itself";
  test::await(db->longJobsDone());
  for (int more = 0; more < 3; ++more) {
    db->setSetting(QStringLiteral("typed"), QString::number(more));
    test::await(db->longJobsDone());
  }
  EXPECT_LT(QFileInfo(path + QStringLiteral("-wal")).size(), 10ll * 1024 * 1024);
  db->close();
  auto again = AppDb::openFile(path);
  EXPECT_EQ(query::scalar<qint64>(again->connection(), QStringLiteral("SELECT COUNT(*) FROM entries")), 2010);
  EXPECT_EQ(again->getSetting(QStringLiteral("typed")), std::optional<QString>(QStringLiteral("2")));
}

// ---- the boot ----

QStringList& bootLog() {
  static QStringList log;
  return log;
}

const Provider<Watch<qint64>> entryCountProvider{QStringLiteral("lifetimeTestEntryCount"), [](Ref& ref) {
  AppDb& db = ref.watch(dbProvider);
  ref.onDispose([&db] {
    bootLog() << QStringLiteral("provider disposed, database %1, %2 jobs running")
                     .arg(db.isOpen() ? QStringLiteral("open") : QStringLiteral("closed"))
                     .arg(db.runningLongJobs());
  });
  return db.watch<qint64>([&db] {
    auto s = db.connection().prepare(QStringLiteral("SELECT COUNT(*) FROM entries"));
    s->step();
    const qint64 n = s->i64(0);
    s->reset();
    return n;
  });
}};

QCoro::Task<> recordEnd(QCoro::Task<> job) {
  try {
    co_await job;
    bootLog() << QStringLiteral("job finished");
  } catch (const AppError& e) {
    bootLog() << QStringLiteral("job ended: ") + e.code();
  }
}

TEST(Boot, DisposalCancelsJobsThenDropsProvidersThenClosesTheDatabase) {
  bootLog().clear();
  copySeeded(dbFile("boot"));
  auto boot = test::await(AppBoot::createAt(dbFile("boot"), QStringLiteral("boot")));
  auto& watch = boot->container().read(entryCountProvider);
  std::shared_ptr<Watch<qint64>> kept = boot->db().watch<qint64>([] { return qint64(1); });
  QObject ctx;
  qint64 lastSeen = -1;
  boot->container().listen(entryCountProvider, &ctx, [&](Watch<qint64>&) {});
  watch.listen(&ctx, [&](const qint64& n) { lastSeen = n; });
  EXPECT_EQ(lastSeen, 200000);

  auto ending = recordEnd(boot->db().deleteBusinessLocal(kBiz));
  test::await(AppBoot::disposeRest(std::move(boot)), 30000);
  turnEventLoop();

  EXPECT_EQ(bootLog().size(), 2);
  EXPECT_TRUE(bootLog().contains(QStringLiteral("job ended: cancelled"))) << bootLog().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(bootLog().contains(QStringLiteral("provider disposed, database open, 0 jobs running")))
      << bootLog().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(kept->hasEnded()) << "a watch held outside the container ends with the database";
  EXPECT_EQ(lastSeen, 200000);
}

TEST(Boot, ADeleteLeftPartWayIsFinishedBeforeTheContainerExists) {
  const QString path = dbFile("boot_resume");
  {
    auto db = AppDb::openFile(path);
    seedEntries(*db, 5000);
    db->connection().exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON businesses BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    EXPECT_THROW(test::await(db->deleteBusinessLocal(kBiz)), std::exception);
    db->connection().exec(QStringLiteral("DROP TRIGGER keep"));
  }
  auto boot = test::await(AppBoot::createAt(path, QStringLiteral("resume")));
  EXPECT_FALSE(boot->db().hasPendingBulkDeletes());
  EXPECT_EQ(boot->db().localRowCount(QStringLiteral("businesses")), 0);
  EXPECT_EQ(boot->db().localRowCount(QStringLiteral("entries")), 0);
  test::await(AppBoot::disposeRest(std::move(boot)));
}

// A removal left for the next start whose bookkeeping cannot be written (a full disk,
// say) must not keep the program from opening: the removal is done and its note stays
// for the start after.
TEST(Boot, AStartOpensEvenWhenALeftRemovalsNoteCannotBeWritten) {
  const QString path = dbFile("boot_note");
  {
    auto db = AppDb::openFile(path);
    seedEntries(*db, 50);
    db->setSetting(QStringLiteral("danger_local_pending"),
                   QStringLiteral("[{\"kind\":\"delete_business\",\"business_id\":\"") + kBiz + QStringLiteral("\"}]"));
    db->connection().exec(QStringLiteral("CREATE TRIGGER note_kept BEFORE DELETE ON app_settings WHEN old.key = 'danger_local_pending' "
                                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  }
  std::unique_ptr<AppBoot> boot;
  EXPECT_NO_THROW(boot = test::await(AppBoot::createAt(path, QStringLiteral("note"))));
  ASSERT_TRUE(boot);
  EXPECT_EQ(boot->db().localRowCount(QStringLiteral("entries")), 0);
  EXPECT_TRUE(boot->db().getSetting(QStringLiteral("danger_local_pending")).has_value());
  test::await(AppBoot::disposeRest(std::move(boot)));
}

TEST(Boot, DestroyedWithoutDisposalStillClosesInOrder) {
  bootLog().clear();
  copySeeded(dbFile("boot_dtor"));
  auto boot = test::await(AppBoot::createAt(dbFile("boot_dtor"), QStringLiteral("dtor")));
  boot->container().read(entryCountProvider);
  auto ending = recordEnd(boot->db().deleteBusinessLocal(kBiz));
  boot.reset();
  turnEventLoop(20);
  EXPECT_EQ(bootLog(), (QStringList{QStringLiteral("provider disposed, database open, 0 jobs running"), QStringLiteral("job ended: cancelled")}));
}

}  // namespace
