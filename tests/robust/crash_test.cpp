// Kills a worker that performs user actions at random points and checks, after each
// kill, that the database opens, passes its integrity check, and holds every action
// the worker reported as committed and each other action either wholly or not at all.
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <thread>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "crash_actions.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

int envInt(const char* name, int fallback) {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue(name, &ok);
  return ok && v > 0 ? v : fallback;
}

// The outbox rows one action queues, by table.
QString shapeOf(crash::Kind k) {
  switch (k) {
    case crash::Kind::openKhata: return QStringLiteral("khatas:1");
    case crash::Kind::sale: return QStringLiteral("entries:1,edit_logs:1");
    default: return QStringLiteral("entries:1,edit_logs:1,wallet_transactions:2,wallets:2");
  }
}

// Runs the worker and kills it once it has reported `killAfter` (after a short random
// pause, so the kill lands anywhere in the following action). Answers the last index
// it reported, or -1 for none.
int runAndKill(const QString& path, int actions, int killAfter, QRandomGenerator& rng) {
  QProcess worker;
  worker.setProcessChannelMode(QProcess::SeparateChannels);
  worker.start(QStringLiteral(QIRVANE_CRASH_WORKER), {path, QString::number(actions)});
  EXPECT_TRUE(worker.waitForStarted(qirvane::test::kHangBoundMs));
  int last = -1;
  QByteArray pending;
  auto drain = [&] {
    pending += worker.readAllStandardOutput();
    int nl;
    while ((nl = int(pending.indexOf('\n'))) >= 0) {
      last = std::max(last, pending.left(nl).toInt());
      pending.remove(0, nl + 1);
    }
  };
  bool killed = false;
  while (worker.state() != QProcess::NotRunning) {
    worker.waitForReadyRead(50);
    drain();
    if (!killed && last >= killAfter) {
      std::this_thread::sleep_for(std::chrono::microseconds(rng.bounded(2000)));
      worker.kill();  // SIGKILL
      killed = true;
    }
  }
  worker.waitForFinished(qirvane::test::kHangBoundMs);
  drain();  // lines written before the kill are still in the pipe
  if (!killed) {
    EXPECT_EQ(worker.exitCode(), 0) << worker.readAllStandardError().toStdString();
  }
  return last;
}

struct Found {
  int groups = 0;
  QStringList problems;
};

// Checks the database a killed worker left; `last` is the last action it reported.
Found check(const QString& path, int last) {
  Found f;
  std::unique_ptr<AppDb> db = AppDb::openFile(path, QStringLiteral("crashcheck"));
  auto& c = db->connection();
  const QString integrity = query::scalar<QString>(c, QStringLiteral("PRAGMA integrity_check"));
  if (integrity != u"ok") f.problems << QStringLiteral("integrity: ") + integrity;

  // One operation group per action, in order, each with its action's whole set of rows.
  const auto groups = query::queryMapped<QString>(
      c,
      QStringLiteral("SELECT group_concat(t, ',') FROM (SELECT op_group g, table_name || ':' || COUNT(*) t, MIN(seq) s "
                     "FROM outbox GROUP BY op_group, table_name ORDER BY s) GROUP BY g ORDER BY MIN(s)"),
      [](const sqlite::Statement& r) { return r.text(0); });
  f.groups = int(groups.size());
  if (f.groups != last + 1 && f.groups != last + 2)
    f.problems << QStringLiteral("%1 actions kept, %2 reported").arg(f.groups).arg(last + 1);
  for (int i = 0; i < f.groups; ++i)
    if (groups[i] != shapeOf(crash::kindOf(i)))
      f.problems << QStringLiteral("action %1 kept as %2").arg(i).arg(groups[i]);

  // What the kept actions say the rows must be.
  const int done = f.groups;
  for (int i = 0; i < done; ++i) {
    const crash::Kind k = crash::kindOf(i);
    if (k == crash::Kind::sale || k == crash::Kind::splitPayment) {
      const QString id = crash::idFor("entry", i);
      if (query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM entries WHERE id = ?"), id) != 1)
        f.problems << QStringLiteral("entry of action %1 missing").arg(i);
      if (query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM edit_logs WHERE row_id = ?"), id) < 1)
        f.problems << QStringLiteral("edit log of action %1 missing").arg(i);
    }
    if (k == crash::Kind::splitPayment) {
      const int stage = std::min(done - 1, i + 2) - i;  // 0 added, 1 trashed, 2 restored
      const bool live = stage != 1;
      const QString id = crash::idFor("entry", i);
      const qint64 deleted = query::scalar<qint64>(c, QStringLiteral("SELECT deleted_at IS NOT NULL FROM entries WHERE id = ?"), id);
      if (deleted == qint64(live)) f.problems << QStringLiteral("payment of action %1 in the wrong state").arg(i);
      const qint64 legs = query::scalar<qint64>(
          c, QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ? AND deleted_at IS NULL"), id);
      if (legs != (live ? 2 : 0)) f.problems << QStringLiteral("payment of action %1 has %2 live legs").arg(i).arg(legs);
    }
  }
  // Nothing beyond the kept actions.
  const qint64 entries = query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM entries"));
  qint64 expected = 0;
  for (int i = 0; i < done; ++i)
    if (crash::kindOf(i) == crash::Kind::sale || crash::kindOf(i) == crash::Kind::splitPayment) ++expected;
  if (entries != expected) f.problems << QStringLiteral("%1 entries for %2 kept").arg(entries).arg(expected);

  // Balances agree with the rows they sum.
  const qint64 badKhatas = query::scalar<qint64>(
      c, QStringLiteral("SELECT COUNT(*) FROM khatas k WHERE k.balance_paisa != (SELECT COALESCE(SUM(CASE e.type WHEN "
                        "'gave' THEN e.amount_paisa ELSE -e.amount_paisa END), 0) FROM entries e WHERE e.khata_id = k.id "
                        "AND e.deleted_at IS NULL)"));
  if (badKhatas) f.problems << QStringLiteral("%1 khata balances off").arg(badKhatas);
  const qint64 badParty = query::scalar<qint64>(
      c, QStringLiteral("SELECT COUNT(*) FROM parties p WHERE p.balance_paisa != (SELECT COALESCE(SUM(balance_paisa), 0) "
                        "FROM khatas k WHERE k.party_id = p.id AND k.deleted_at IS NULL)"));
  if (badParty) f.problems << QStringLiteral("party balance off");
  const qint64 badWallets = query::scalar<qint64>(
      c, QStringLiteral("SELECT COUNT(*) FROM wallets w WHERE w.balance_paisa != (SELECT COALESCE(SUM(CASE t.direction "
                        "WHEN 'in' THEN t.amount_paisa ELSE -t.amount_paisa END), 0) FROM wallet_transactions t WHERE "
                        "t.wallet_id = w.id AND t.deleted_at IS NULL)"));
  if (badWallets) f.problems << QStringLiteral("%1 wallet balances off").arg(badWallets);
  db->close();
  return f;
}

TEST(CrashTest, KilledWorkersLeaveEachActionWhollyOrNotAtAll) {
  // A short run by default; QIRVANE_CRASH_ROUNDS=100 QIRVANE_CRASH_ACTIONS=1000 for the full one.
  const int rounds = envInt("QIRVANE_CRASH_ROUNDS", 8);
  const int actions = envInt("QIRVANE_CRASH_ACTIONS", 200);
  QRandomGenerator rng(20261217);
  int survived = 0;
  for (int round = 0; round < rounds; ++round) {
    const QString path = test::testDir() + QStringLiteral("/crash-%1.sqlite").arg(round);
    const int killAfter = int(rng.bounded(actions - 1));
    const int last = runAndKill(path, actions, killAfter, rng);
    ASSERT_GE(last, killAfter) << "round " << round;
    const Found f = check(path, last);
    EXPECT_TRUE(f.problems.isEmpty()) << "round " << round << " killed after action " << last << ": "
                                      << f.problems.join(QStringLiteral("; ")).toStdString();
    if (f.problems.isEmpty()) ++survived;
  }
  std::printf("crash test: %d of %d kills survived with every action whole or absent\n", survived, rounds);
}

TEST(CrashTest, CheckSeesAHalfKeptAction) {
  // The check itself: a payment whose legs were lost is caught.
  QRandomGenerator rng(7);
  const QString path = test::testDir() + QStringLiteral("/crash-broken.sqlite");
  const int last = runAndKill(path, 10, 100, rng);  // runs to the end
  ASSERT_EQ(last, 9);
  {
    std::unique_ptr<AppDb> db = AppDb::openFile(path, QStringLiteral("crashbreak"));
    db->connection().run(QStringLiteral("DELETE FROM wallet_transactions WHERE source_id = ?"), crash::idFor("entry", 7));
    db->close();
  }
  const Found f = check(path, last);
  EXPECT_FALSE(f.problems.isEmpty());
}

}  // namespace
}  // namespace qirvane
