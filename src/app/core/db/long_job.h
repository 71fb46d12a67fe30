#pragma once
// Long jobs: work on a second connection to the account file, on a worker thread.
// They commit in short transactions and stop between two of them when cancelled.
// The registry of one database's jobs is shared between the database and every
// running job, so a job that finishes after its database is gone touches nothing of
// it.
#include <QFuture>
#include <QThreadPool>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/db/sqlite/sqlite.h"

struct sqlite3;
struct sqlite3_file;

namespace qirvane {

class ChangeBus;

namespace longjob {

// Long writes (bulk deletes, restores, cost folds, checkpoints) and background reads
// each have threads of their own, apart from Qt's global pool that image and document
// work uses: however many long jobs run, the board's and the home's reads go on.
QThreadPool& writePool();
QThreadPool& readPool();

// The log's frames a connection that does not sync its commits writes, taken to the disk
// from its own thread every few megabytes. A build's statement spills its index to the log
// as it goes, and a long job's short transactions (the rebuilds and fills after a first
// pull) write hundreds of megabytes of it: left in the system's cache, the next commit of
// a user's write (which syncs the log) would have to write them out first.
class LogSync {
 public:
  // Nothing is synced when `on` is false (a connection whose commits never wait for the disk).
  LogSync(sqlite3* db, bool on);
  // Syncs once the connection has written a step's pages since the last sync (with
  // `always`, whatever it wrote since).
  void step(bool always = false);

 private:
  static constexpr int kStepPages = 256;  // 1 MB of 4 KB pages
  int writtenPages() const;
  sqlite3* db_;
  bool on_;
  sqlite3_file* log_ = nullptr;
  int written_ = 0;
};

// The size the log's file is cut back to once the log starts again, and the most one
// step of the cut takes off. SQLite would cut the file inside the commit that starts the
// log again, holding the write lock for the whole cut (after a first pull's index builds
// beside a long read, a file of 800 MB held it for 150 ms); the file is cut here instead,
// between transactions, a step at a time. Above the size at which the writer copies the
// log itself (1,500 pages), so that a restarted log is written over in place.
inline constexpr qint64 kLogFileBytes = 8ll * 1024 * 1024;
inline constexpr qint64 kLogCutStepBytes = 16ll * 1024 * 1024;
inline constexpr int kLogFileFrames = int(kLogFileBytes / (4096 + 24));

struct WriterTurn;

// Cuts the log's file of `db`'s database back toward kLogFileBytes, each step under the
// write lock for that step alone, letting a waiting write of the UI's go between steps.
// Only frames past the log in use are cut. False when the log in use reaches past the
// next cut (it has not started again since it grew), the lock could not be had, or
// `turn` holds the file.
bool cutLogBack(sqlite3* db, WriterTurn* turn);

// Whose turn it is to write. The UI connection raises `writerWaiting` while its write
// waits for a job's transaction and lowers it when it commits; a job that finds it
// raised after a commit holds back until then, so a UI write waits for one short
// transaction at most.
struct WriterTurn {
  std::atomic<bool> writerWaiting{false};
  // When the waiting write began to wait (steady clock, nanoseconds since its epoch).
  std::atomic<qint64> waitingSinceNs{0};
  // UI thread only:
  std::chrono::steady_clock::time_point busySince;
  qint64 longestWaitUs = 0;  // the longest wait of one write so far
  int timeoutMs = 10000;
  // The log grew past kLogFileBytes since its file was last cut back (any connection's
  // commit raises it; the cut lowers it).
  std::atomic<bool> logWide{false};
  // While above 0 the file is not cut (AppDb::holdLogFile).
  std::atomic<int> logCutHolds{0};
};

// Installs the UI connection's busy handler: it polls every quarter millisecond
// (instead of SQLite's growing sleeps, which would miss the gaps between a job's
// transactions) and gives up after the turn's time-out.
void installUiBusyHandler(sqlite3* handle, WriterTurn* turn);

// The state of one running job, shared by the UI thread and its worker.
class JobState {
 public:
  JobState();
  ~JobState();
  JobState(const JobState&) = delete;
  JobState& operator=(const JobState&) = delete;
  bool isCancelled() const { return cancelled_.load(); }
  // Stops the job: the running statement is interrupted (its transaction rolls back)
  // and the job ends before its next transaction.
  void cancel();
  void attach(sqlite3* handle);
  void detach();
  // Worker thread only: the job's connection checkpoints between its transactions
  // (never inside a commit, where it would lengthen the transaction's time).
  void noteWalPages(int pages) { walPages_ = pages; }
  int walPages() const { return walPages_; }
  // Worker thread only: the log's file is cut back (cutLogBack) on the job's connection.
  void cutLogBack(WriterTurn* turn);
  void checkpointIfDue();
  // Worker thread only: from here on the job's checkpoints run on a thread and
  // connection of their own, beside its transactions, so that a job that commits
  // megabytes a transaction (a pull's pages) does not wait for each copy and its flushes
  // to the disk. A copy running behind the commits never empties the log, so once the log
  // passes kCopiedBesideBound frames the job waits for that copy and copies the rest
  // itself: its next transaction then starts the log again. The thread is made on the
  // first copy due and ends with the job.
  void copyLogBeside(sqlite::Connection& c);
  void endCopyBeside();
  // Worker thread only: what is left of the log is copied now (after the copy beside the
  // job, if one runs) and the log started again and cut back, unless a reader or writer
  // holds it at that moment.
  void copyLogNow(WriterTurn* turn);
  static constexpr int kCopiedBesideBound = 8000;  // 32 MB of 4 KB pages

 private:
  class LogCopier;
  int walPages_ = 0;
  QString copyFile_;  // the job's database, once its copies run beside it
  bool copyFlush_ = true;
  std::unique_ptr<LogCopier> copier_;
  std::atomic<bool> cancelled_{false};
  std::mutex m_;
  sqlite3* handle_ = nullptr;
};

}  // namespace longjob

// What a job's work sees besides its connection.
class LongJobControl {
 public:
  LongJobControl() = default;  // never cancelled, never pauses (a plain synchronous run)
  LongJobControl(std::shared_ptr<longjob::JobState> state, std::shared_ptr<longjob::WriterTurn> turn)
      : state_(std::move(state)), turn_(std::move(turn)) {}

  bool isCancelled() const { return state_ && state_->isCancelled(); }
  // Throws AppError("cancelled") once the job was cancelled.
  void throwIfCancelled() const;
  // Called after each short transaction: checkpoints the WAL when it has grown, and
  // when a UI-thread write is waiting, pauses long enough for it to take the lock.
  void yieldToWriters() const;
  // How long a UI-thread write has been waiting for the lock (zero when none waits), for
  // a transaction that cannot be short to see whether it should give way.
  std::chrono::nanoseconds writerWaitedFor() const;
  // The job's checkpoints run beside its transactions from here on (JobState::copyLogBeside).
  void copyLogBeside(sqlite::Connection& c) const;
  // Checkpoints the WAL (or asks the copies beside the job to) when it has grown.
  void checkpointIfDue() const;
  // Copies what is left of the WAL and starts it again (JobState::copyLogNow).
  void copyLogNow() const;

 private:
  std::shared_ptr<longjob::JobState> state_;
  std::shared_ptr<longjob::WriterTurn> turn_;
};

using LongJobWork = std::function<void(sqlite::Connection&, const LongJobControl&)>;

// The running long jobs of one database. Lives on the UI thread.
class LongJobs {
 public:
  struct Result {
    sqlite::TableSet tables;  // what the job's commits changed
    std::exception_ptr error;
  };
  struct Readers;  // the idle read connections

  LongJobs();
  ~LongJobs();

  const std::shared_ptr<longjob::WriterTurn>& turn() const { return turn_; }

  // Runs work on a new connection to file, on a worker thread; completes on the UI
  // thread. The tables the job committed are announced on bus while it still exists.
  // After closeAll() it fails with AppError("cancelled") before starting.
  static QCoro::Task<> run(std::shared_ptr<LongJobs> jobs, QPointer<ChangeBus> bus, QString file, LongJobWork work);
  // Runs a read on the reads' own threads, on one of this database's long-lived read
  // connections (opened on first need, kept until the database closes). The work
  // must leave no transaction open.
  static QCoro::Task<> runRead(std::shared_ptr<LongJobs> jobs, QString file, LongJobWork work);

  // A passive WAL checkpoint on a worker connection, at most one at a time.
  void startCheckpoint(const QString& file);
  bool checkpointRunning() const { return !checkpoint_.isFinished(); }
  // Completes once the log is copied as far as its readers allow, on a worker: after
  // the checkpoint already running, if any, a new one of what is committed now. Safe
  // to await past the database's end; once closing, it completes without a copy.
  static QCoro::Task<> checkpointNow(std::shared_ptr<LongJobs> jobs, QString file);
  // WAL frames the last worker checkpoint had copied into the database (-1: none
  // known). The log restarts only once every frame is copied, so the writer copies
  // the few frames committed since, itself, when this is close to its log's size.
  int checkpointedFrames() const { return checkpointed_->load(); }
  void forgetCheckpointedFrames() { checkpointed_->store(-1); }

  // Whether the commits of the jobs' connections wait for the disk (they do unless the
  // database's owner turned the flush off; see AppDb::setDiskFlush). Taken when a job
  // or checkpoint starts.
  void setDiskFlush(bool on) { diskFlush_ = on; }
  // How much of the file the reads' connections map (0: none); taken before each read.
  // The jobs' connections always map the file (LongJobs::run).
  void setMapBytes(qint64 bytes) { mapBytes_->store(bytes); }
  qint64 mapBytes() const { return mapBytes_->load(); }

  int running();
  // Cancels every running job; with refuseNew, later runs fail at once.
  void cancelAll(bool refuseNew);
  // Completes once no job runs (the jobs end on their own or after cancelAll).
  static QCoro::Task<> whenIdle(std::shared_ptr<LongJobs> jobs);
  // The same, blocking (used only where nothing may stay running, such as a
  // database's destructor; cancelled jobs stop within one statement).
  void waitIdleBlocking();

 private:
  struct Entry {
    std::shared_ptr<longjob::JobState> state;
    QFuture<Result> future;
  };
  void prune();
  std::shared_ptr<longjob::JobState> add(QFuture<Result> future, std::shared_ptr<longjob::JobState> state);

  std::shared_ptr<longjob::WriterTurn> turn_;
  std::shared_ptr<Readers> readers_;
  std::vector<Entry> entries_;
  bool refusing_ = false;
  bool diskFlush_ = true;
  QFuture<Result> checkpoint_;
  std::shared_ptr<std::atomic<int>> checkpointed_ = std::make_shared<std::atomic<int>>(-1);
  std::shared_ptr<std::atomic<qint64>> mapBytes_ = std::make_shared<std::atomic<qint64>>(sqlite::OpenOptions{}.mmapBytes);
};

}  // namespace qirvane
