// Watched reads that run off the UI thread: they read on a worker, follow the tables
// they read, never lose a commit made while they run, and end quietly with their
// database or their owner.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>
#include <memory>
#include <vector>

#include "core/db/app_db.h"
#include "support/background_reads.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

class BackgroundRead : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/background.sqlite"), QStringLiteral("background"));
    db->connection().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT);"
                                         "CREATE TABLE IF NOT EXISTS u (id INTEGER PRIMARY KEY, v TEXT)"));
  }
  void insert(const char* table) { db->connection().run(QStringLiteral("INSERT INTO %1 (v) VALUES ('x')").arg(QLatin1String(table))); }

  // What the worker saw, shared with it.
  struct Probe {
    std::atomic<int> runs{0};
    std::atomic<bool> offUiThread{true};
    std::atomic<bool> hold{false};  // a run waits while this is set
    std::atomic<bool> holding{false};
  };
  std::shared_ptr<BackgroundWatch<qint64>> countOfT(std::shared_ptr<Probe> probe) {
    QThread* ui = QThread::currentThread();
    return db->watchInBackground<qint64>([probe, ui](sqlite::Connection& c) {
      ++probe->runs;
      if (QThread::currentThread() == ui) probe->offUiThread = false;
      auto s = c.prepareUncached(QStringLiteral("SELECT COUNT(*) FROM t"));
      s.step();
      const qint64 n = s.i64(0);
      probe->holding = true;
      while (probe->hold) QThread::msleep(1);
      probe->holding = false;
      return n;
    });
  }
  static void waitUntil(const std::atomic<bool>& flag) {
    QElapsedTimer t;
    t.start();
    while (!flag && t.elapsed() < 10000) QThread::msleep(1);
    ASSERT_TRUE(flag.load());
  }

  std::unique_ptr<AppDb> db;
};

TEST_F(BackgroundRead, ReadsOnAWorkerAndFollowsOnlyItsTables) {
  auto probe = std::make_shared<Probe>();
  auto w = countOfT(probe);
  std::vector<qint64> seen;
  QObject listener;
  w->listen(&listener, [&](const qint64& n) { seen.push_back(n); });
  EXPECT_TRUE(seen.empty()) << "the first value comes from the worker, later";
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_EQ(seen, std::vector<qint64>{0});
  EXPECT_TRUE(probe->offUiThread.load());

  insert("t");
  insert("t");
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_EQ(seen, (std::vector<qint64>{0, 2}));
  const int runs = probe->runs;

  insert("u");
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_EQ(probe->runs, runs) << "a table it does not read";

  db->connection().run(QStringLiteral("UPDATE t SET v = 'y'"));
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_EQ(probe->runs, runs + 1);
  EXPECT_EQ(seen, (std::vector<qint64>{0, 2})) << "an unchanged value is not delivered again";

  // A second listener gets the value at once.
  qint64 late = -1;
  QObject other;
  w->listen(&other, [&](const qint64& n) { late = n; });
  EXPECT_EQ(late, 2);
}

TEST_F(BackgroundRead, ACommitDuringARunBringsOneMoreRun) {
  auto probe = std::make_shared<Probe>();
  probe->hold = true;
  auto w = countOfT(probe);
  std::vector<qint64> seen;
  QObject listener;
  w->listen(&listener, [&](const qint64& n) { seen.push_back(n); });
  waitUntil(probe->holding);  // the run has read 0 and waits
  insert("t");
  QCoreApplication::processEvents();
  probe->hold = false;
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_EQ(seen, (std::vector<qint64>{0, 1})) << "the snapshot's value, then the commit's";
  EXPECT_EQ(probe->runs, 2);
}

// A read that ends before its start has returned (its worker got the core first) is
// still delivered on a later turn, never inside the listen() that started it: a screen
// that starts a read keeps what it showed until its own call is done. On one core the
// woken worker often runs the whole short read before this thread takes its result.
TEST_F(BackgroundRead, AValueIsNeverDeliveredInsideTheListenThatStartedIt) {
  cpu_set_t was;
  ASSERT_EQ(sched_getaffinity(0, sizeof(was), &was), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &was)) {
      CPU_SET(c, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  int insideListen = 0;
  int delivered = 0;
  constexpr int kWatches = 300;
  std::vector<std::shared_ptr<BackgroundWatch<qint64>>> watches;
  QObject scope;
  for (int i = 0; i < kWatches; ++i) {
    auto w = db->watchInBackground<qint64>([](sqlite::Connection&) { return qint64(1); });
    bool listening = true;
    w->listen(&scope, [&](const qint64&) {
      ++delivered;
      if (listening) ++insideListen;
    });
    listening = false;
    watches.push_back(w);
    test::settleBackgroundReads();
  }
  sched_setaffinity(0, sizeof(was), &was);
  EXPECT_EQ(delivered, kWatches);
  EXPECT_EQ(insideListen, 0);
}

TEST_F(BackgroundRead, EndsQuietlyWhenItsOwnerOrItsDatabaseGoes) {
  // Dropped while its run is on the worker: the run ends and delivers to nobody.
  auto probe = std::make_shared<Probe>();
  probe->hold = true;
  int delivered = 0;
  {
    auto w = countOfT(probe);
    QObject listener;
    w->listen(&listener, [&](const qint64&) { ++delivered; });
    waitUntil(probe->holding);
  }
  probe->hold = false;
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_EQ(delivered, 0);

  // The database closes while a long statement runs: close interrupts it and waits.
  auto slow = db->watchInBackground<qint64>([](sqlite::Connection& c) {
    auto s = c.prepareUncached(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000000) SELECT COUNT(*) FROM n"));
    s.step();
    return s.i64(0);
  });
  QObject listener;
  slow->listen(&listener, [&](const qint64&) { ++delivered; });
  QThread::msleep(20);
  QElapsedTimer t;
  t.start();
  db->close();
  EXPECT_LT(t.elapsed(), 5000);
  ASSERT_TRUE(test::settleBackgroundReads());
  EXPECT_TRUE(slow->hasEnded());
  EXPECT_EQ(delivered, 0);
}

}  // namespace
