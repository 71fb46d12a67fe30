// A first pull's indexes built after its rows, one at a time, in the pauses of the
// user's writes (see SyncEngine::kIndexBuildBoundMs and core/db/deferred_indexes.h).
#include "core/sync/sync_engine.h"

#include "core/sync/sync_engine_parts.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

#include "core/db/app_db.h"
#include "core/db/deferred_indexes.h"
#include "core/db/long_job.h"
#include "core/db/query.h"
#include "core/util/clock.h"

namespace qirvane {

namespace {

// What one job of builds did, in the order it took them.
struct BuildsDone {
  QList<bool> built;  // built, or gave way (the last one then)
  QList<qint64> ms;
  QList<deferred::BuildTimes> times;
  double seenAfterMs = 0;  // how long the write had waited when the build saw it
};

}  // namespace

QCoro::Task<> SyncEngine::buildDeferredIndexes(SyncReport* report) {
  QPointer<SyncEngine> self(this);
  QList<deferred::PendingIndex> left;
  QHash<QString, qint64> rows;
  try {
    left = deferred::pending(db_.connection());
    for (const deferred::PendingIndex& ix : left)
      if (!rows.contains(ix.table)) rows.insert(ix.table, deferred::rowsOf(db_.connection(), ix.table));
  } catch (...) {
    report->errors << QStringLiteral("index builds: ") + sync::textOf(std::current_exception());
    co_return;
  }
  if (left.isEmpty()) co_return;
  const auto estimateMs = [&](const deferred::PendingIndex& ix) {
    return qint64(double(rows.value(ix.table)) * ix.columns * indexBuildPaceNs / 1e6);
  };
  // The short ones first: more of them fit the pauses while the long ones wait for theirs.
  std::stable_sort(left.begin(), left.end(),
                   [&](const deferred::PendingIndex& a, const deferred::PendingIndex& b) { return estimateMs(a) < estimateMs(b); });
  indexFigures_ = IndexBuildFigures{};
  const qint64 start = nowMs();
  const qint64 boundAt = start + kIndexBuildBoundMs;
  qint64 heldSince = -1;
  QHash<QString, int> gaveWayOf;  // by index
  {
    QStringList names;
    for (const deferred::PendingIndex& ix : left) names << QStringLiteral("%1 ~%2 ms").arg(ix.name).arg(estimateMs(ix));
    log(QStringLiteral("index builds after the rows: ") + names.join(QStringLiteral(", ")));
  }
  std::optional<QString> failed;
  while (!left.isEmpty() && !failed) {
    const qint64 now = nowMs();
    const bool hold = now >= boundAt;
    // Each time a build gave way the pause it waits for doubles: writes a little further
    // apart than the build's estimate are no pause to build in.
    const qint64 need = estimateMs(left.first()) << std::min(gaveWayOf.value(left.first().name), 6);
    const qint64 quiet = now - db_.lastWriteMs();
    if (!hold && quiet < need) {
      // The earliest moment the pause could be long enough, or the bound.
      auto wait = sync::sleepOn(std::max<qint64>(1, std::min(need - quiet, boundAt - now)));
      co_await wait;
      if (!self) co_return;
      if (!db_.isOpen()) break;
      continue;
    }
    if (hold && heldSince < 0) {
      heldSince = nowMs();
      log(QStringLiteral("index builds: no pause of the user's writes came within %1 s of the rows; their input is held")
              .arg(kIndexBuildBoundMs / 1000));
      indexHold_.set(true);
      // The notice shows before the builds hold the write lock.
      auto turn = sync::yieldTurn();
      co_await turn;
      if (!self) co_return;
    }
    // Under the hold every build left runs in one job, none giving way; otherwise the
    // first one, stopped as soon as a write waits.
    const QList<deferred::PendingIndex> batch = hold ? left : left.mid(0, 1);
    auto done = std::make_shared<BuildsDone>();
    const auto during = duringIndexBuild;
    std::exception_ptr error;
    try {
      auto job = db_.runLongJob([batch, hold, during, done](sqlite::Connection& c, const LongJobControl& control) {
        // A build reads the whole table once: through the page cache, not the memory map,
        // so the table does not stay resident in the process after it. Its sort keeps
        // runs of the cache's size (1 MB, SQLite's smallest run) in temporary files,
        // sorting each on a thread of its own, and merges them as the index is written,
        // so the statement reaches its progress handler (and gives way) every few
        // milliseconds and holds a few runs in memory. With temporary files in memory
        // (every connection's default here) SQLite never spills a sort: it would hold
        // every key of the table and sort them all in one step, out of the handler's
        // reach (a million rows: 0.8 s without a look, against 13 ms in 1 MB runs).
        c.exec(QStringLiteral("PRAGMA mmap_size = 0"));
        c.exec(QStringLiteral("PRAGMA cache_size = -1024"));
        c.exec(QStringLiteral("PRAGMA temp_store = FILE"));
        c.exec(QStringLiteral("PRAGMA threads = 4"));
        std::function<bool()> giveWay;
        if (!hold) {
          giveWay = [&control, &during, done] {
            if (during) during([&control] { return control.writerWaitedFor() > std::chrono::nanoseconds::zero(); });
            const auto waited = control.writerWaitedFor();
            if (waited > std::chrono::nanoseconds::zero()) done->seenAfterMs = double(waited.count()) / 1e6;
            return waited > std::chrono::nanoseconds::zero();
          };
        }
        for (const deferred::PendingIndex& ix : batch) {
          control.throwIfCancelled();
          QElapsedTimer took;
          took.start();
          deferred::BuildTimes times;
          const deferred::Built b = deferred::buildOne(c, ix, giveWay, &times);
          done->built << (b == deferred::Built::built);
          done->ms << took.elapsed();
          done->times << times;
          if (b == deferred::Built::gaveWay) break;
        }
        // What the builds wrote to the log is copied here, not inside a user's commit;
        // after a build that gave way the user's write is under way, and the copy waits
        // for the builds' next job.
        if (!done->built.isEmpty() && done->built.last()) control.copyLogNow();
      });
      co_await job;
    } catch (...) {
      error = std::current_exception();
    }
    if (!self) co_return;
    bool anyBuilt = false;
    for (qsizetype i = 0; i < done->built.size(); ++i) {
      const deferred::PendingIndex ix = left.takeFirst();
      const qint64 ms = done->ms[i];
      const deferred::BuildTimes& t = done->times[i];
      indexFigures_.longestQuietMs = std::max(indexFigures_.longestQuietMs, double(t.longestQuietNs) / 1e6);
      if (!done->built[i]) {
        ++indexFigures_.gaveWay;
        ++gaveWayOf[ix.name];
        indexFigures_.longestSeenAfterMs = std::max(indexFigures_.longestSeenAfterMs, done->seenAfterMs);
        indexFigures_.longestUnwindMs = std::max(indexFigures_.longestUnwindMs, double(t.unwindNs) / 1e6);
        log(QStringLiteral("index build %1 gave way to a write after %2 ms (the write had waited %3 ms; rolled back in %4 ms; "
                           "its longest stretch without a look %5 ms)")
                .arg(ix.name)
                .arg(ms)
                .arg(done->seenAfterMs, 0, 'f', 1)
                .arg(double(t.unwindNs) / 1e6, 0, 'f', 1)
                .arg(double(t.longestQuietNs) / 1e6, 0, 'f', 1));
        left.prepend(ix);
        break;
      }
      anyBuilt = true;
      ++indexFigures_.built;
      indexFigures_.longestBuildMs = std::max(indexFigures_.longestBuildMs, ms);
      indexFigures_.longestCommitMs = std::max(indexFigures_.longestCommitMs, double(t.commitNs) / 1e6);
      log(QStringLiteral("index %1 built in %2 ms (%3 rows; commit %4 ms, longest stretch without a look %5 ms)")
              .arg(ix.name)
              .arg(ms)
              .arg(rows.value(ix.table))
              .arg(double(t.commitNs) / 1e6, 0, 'f', 1)
              .arg(double(t.longestQuietNs) / 1e6, 0, 'f', 1));
      // The pace of the next estimates: this build's, once it is long enough to tell.
      const double cells = double(rows.value(ix.table)) * ix.columns;
      if (ms >= 5 && cells > 0) indexBuildPaceNs = double(ms) * 1e6 / cells;
    }
    if (error) failed = sync::textOf(error);
    if (anyBuilt && db_.isOpen()) {
      // The UI connection reads the changed schema in a turn of its own.
      auto before = sync::yieldTurn();
      co_await before;
      if (!self) co_return;
      if (db_.isOpen()) query::scalar<qint64>(db_.connection(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
      auto after = sync::yieldTurn();
      co_await after;
      if (!self) co_return;
    }
  }
  indexFigures_.phaseMs = nowMs() - start;
  if (heldSince >= 0) {
    indexFigures_.holdMs = nowMs() - heldSince;
    indexHold_.set(false);
  }
  log(QStringLiteral("index builds done in %1 ms: %2 built, %3 gave way, input held %4 ms")
          .arg(indexFigures_.phaseMs)
          .arg(indexFigures_.built)
          .arg(indexFigures_.gaveWay)
          .arg(std::max<qint64>(0, indexFigures_.holdMs)));
  // What is left (the file closing, a failed build) is built by the next open.
  if (failed) report->errors << QStringLiteral("index builds: ") + *failed;
}

}  // namespace qirvane
