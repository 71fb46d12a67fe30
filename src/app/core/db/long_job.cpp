#include "core/db/long_job.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <sqlite3.h>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/db/change_bus.h"
#include "core/db/sqlite/file_layer.h"
#include "core/db/wal_log_count.h"
#include "core/util/errors.h"

namespace qirvane {

namespace longjob {

namespace {

using namespace std::chrono_literals;

int uiBusy(void* p, int count) {
  auto* turn = static_cast<WriterTurn*>(p);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) {
    turn->busySince = now;
    turn->waitingSinceNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count());
  } else if (now - turn->busySince > std::chrono::milliseconds(turn->timeoutMs)) return 0;
  turn->writerWaiting.store(true);
  std::this_thread::sleep_for(250us);
  const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - turn->busySince);
  turn->longestWaitUs = std::max<qint64>(turn->longestWaitUs, waited.count());
  return 1;
}

// A job waits for other writers like the UI does, but gives up at once when cancelled.
int workerBusy(void* p, int count) {
  auto* state = static_cast<JobState*>(p);
  if (state->isCancelled() || count >= 10000) return 0;
  std::this_thread::sleep_for(1ms);
  return 1;
}

// A job's cut of the log's file never waits for the write lock (a writer holding it, the
// UI's above all, comes first; the cut is tried again later) and leaves the job's busy
// handler as it was.
void cutWithoutWaiting(sqlite3* db, WriterTurn* turn, JobState* state) {
  sqlite3_busy_handler(db, nullptr, nullptr);
  cutLogBack(db, turn);
  sqlite3_busy_handler(db, &workerBusy, state);
}

// What a job's commit hook needs: its state, and its log's syncs.
struct Committing {
  JobState* state;
  LogSync log;
  WriterTurn* turn;
};

int workerWal(void* p, sqlite3*, const char*, int pages) {
  auto* c = static_cast<Committing*>(p);
  c->state->noteWalPages(pages);
  c->log.step();
  if (c->turn && pages > kLogFileFrames) c->turn->logWide.store(true);
  return SQLITE_OK;
}

bool syncsCommits(sqlite::Connection& c) {
  auto s = c.prepareUncached(QStringLiteral("PRAGMA synchronous"));
  return s.step() && s.i64(0) > 0;
}

// Ties the connection's handle to the job while it is open, so that cancel() can
// interrupt it, and unties it before the connection closes. The job's commits do not
// wait for the disk; what they write to the log is synced every few megabytes.
class Attached {
 public:
  Attached(JobState& s, sqlite::Connection& c, WriterTurn* turn)
      : s_(s), committing_{&s, LogSync(c.handle(), syncsCommits(c)), turn}, handle_(c.handle()) {
    sqlite3_busy_handler(c.handle(), &workerBusy, &s);
    sqlite3_wal_hook(c.handle(), &workerWal, &committing_);
    s_.attach(c.handle());
  }
  ~Attached() {
    // A copy beside the job ends first: what it left is copied here, so that the log
    // starts again with the next write.
    s_.endCopyBeside();
    s_.checkpointIfDue();
    // A log that started again after it grew wide is cut back before the job lets go.
    if (committing_.turn && committing_.turn->logWide.load() && !s_.isCancelled()) cutWithoutWaiting(handle_, committing_.turn, &s_);
    s_.detach();
  }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

 private:
  JobState& s_;
  Committing committing_;
  sqlite3* handle_;
};

}  // namespace

LogSync::LogSync(sqlite3* db, bool on) : db_(db), on_(on) {
  if (on_) written_ = writtenPages();
}

void LogSync::step(bool always) {
  if (!on_) return;
  if (!log_) {
    // The log's file, once the connection has opened it.
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log_);
    if (log_ && !log_->pMethods) log_ = nullptr;
    if (!log_) return;
  }
  const int now = writtenPages();
  if (now - written_ < kStepPages && !(always && now != written_)) return;
  written_ = now;
  log_->pMethods->xSync(log_, SQLITE_SYNC_NORMAL | SQLITE_SYNC_DATAONLY);
}

int LogSync::writtenPages() const {
  int spilled = 0, committed = 0, high = 0;
  sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_SPILL, &spilled, &high, 0);
  sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_WRITE, &committed, &high, 0);
  return spilled + committed;
}

bool cutLogBack(sqlite3* db, WriterTurn* turn) {
  if (turn && turn->logCutHolds.load() > 0) return false;
  sqlite3_file* log = nullptr;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
  if (!log || !log->pMethods) return true;  // no log opened on this connection
  int pageSize = 0;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    pageSize = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  if (pageSize <= 0) return false;
  constexpr qint64 kHeader = 32, kFrameHeader = 24;
  const qint64 frame = kFrameHeader + pageSize;
  for (;;) {
    sqlite3_int64 size = 0;
    if (log->pMethods->xFileSize(log, &size) != SQLITE_OK) return false;
    // The cut falls on a frame's start.
    const qint64 keep = std::max(kLogFileBytes, qint64(size) - kLogCutStepBytes);
    const qint64 cut = kHeader + (keep - kHeader + frame - 1) / frame * frame;
    if (cut >= size) {
      if (turn) turn->logWide.store(false);
      return true;
    }
    // The log in use is a run of frames from the start that carry the salts of the log's
    // header; a frame at the cut with other salts is one of an earlier log, and so is
    // every frame after it. Looked at first without the lock (a log that has not started
    // again is left at once), then under it, where no frame is added.
    const auto pastTheLog = [&] {
      unsigned char header[kHeader], at[kFrameHeader];
      return log->pMethods->xRead(log, header, int(kHeader), 0) == SQLITE_OK &&
             log->pMethods->xRead(log, at, int(kFrameHeader), cut) == SQLITE_OK && std::memcmp(at + 8, header + 16, 8) != 0;
    };
    if (!pastTheLog()) return false;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    const bool cutNow = pastTheLog() && log->pMethods->xTruncate(log, cut) == SQLITE_OK;
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (!cutNow) return false;
    // A write of the UI's that waited for this step goes before the next one.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (turn && turn->writerWaiting.load() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void installUiBusyHandler(sqlite3* handle, WriterTurn* turn) { sqlite3_busy_handler(handle, &uiBusy, turn); }

QThreadPool& writePool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();
    p->setObjectName(QStringLiteral("long writes"));
    p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    return p;
  }();
  return *pool;
}

QThreadPool& readPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();
    p->setObjectName(QStringLiteral("background reads"));
    p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    return p;
  }();
  return *pool;
}

// Passive checkpoints of one database on a thread and connection of its own, one at a
// time: an ask while one runs makes one more after it.
class JobState::LogCopier {
 public:
  LogCopier(QString file, bool diskFlush) : file_(std::move(file)), diskFlush_(diskFlush), thread_([this] { run(); }) {}
  ~LogCopier() {
    {
      const std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  LogCopier(const LogCopier&) = delete;
  LogCopier& operator=(const LogCopier&) = delete;

  void ask() {
    {
      const std::lock_guard<std::mutex> lock(m_);
      asked_ = true;
    }
    wake_.notify_all();
  }
  // Any thread: the copy under way stops (the job was cancelled).
  void interrupt() {
    const std::lock_guard<std::mutex> lock(m_);
    if (handle_) sqlite3_interrupt(handle_);
  }
  // Until no copy runs or is asked for.
  void waitIdle() {
    std::unique_lock<std::mutex> lock(m_);
    idle_.wait(lock, [this] { return (!asked_ && !copying_) || failed_; });
  }

 private:
  void run() {
    sqlite::Connection c;
    try {
      sqlite::OpenOptions options;
      options.synchronousFull = false;
      options.pacedFileWrites = diskFlush_;
      c.open(file_, options);
      if (!diskFlush_) c.exec(QStringLiteral("PRAGMA synchronous=OFF"));
      const std::lock_guard<std::mutex> lock(m_);
      handle_ = c.handle();
    } catch (...) {
      // No copies beside the job: waiting for them ends at once, and the job copies.
      const std::lock_guard<std::mutex> lock(m_);
      failed_ = true;
      idle_.notify_all();
      return;
    }
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [this] { return asked_ || stop_; });
      if (stop_) break;
      asked_ = false;
      copying_ = true;
      lock.unlock();
      sqlite3_wal_checkpoint_v2(c.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
      copying_ = false;
      idle_.notify_all();
    }
    handle_ = nullptr;
    lock.unlock();
    c.close();
  }

  const QString file_;
  const bool diskFlush_;
  std::mutex m_;
  std::condition_variable wake_, idle_;
  bool asked_ = false, copying_ = false, stop_ = false, failed_ = false;
  sqlite3* handle_ = nullptr;  // the copies' connection while it is open
  std::thread thread_;  // last: it starts once the rest is made
};

void JobState::cancel() {
  cancelled_.store(true);
  std::lock_guard<std::mutex> lock(m_);
  if (handle_) sqlite3_interrupt(handle_);
  if (copier_) copier_->interrupt();
}

void JobState::attach(sqlite3* handle) {
  std::lock_guard<std::mutex> lock(m_);
  handle_ = handle;
  if (cancelled_.load()) sqlite3_interrupt(handle_);
}

JobState::JobState() = default;
JobState::~JobState() = default;

void JobState::copyLogBeside(sqlite::Connection& c) {
  const char* file = sqlite3_db_filename(c.handle(), "main");
  if (!file || !*file) return;
  sqlite3_stmt* level = nullptr;
  if (sqlite3_prepare_v2(c.handle(), "PRAGMA synchronous", -1, &level, nullptr) == SQLITE_OK && sqlite3_step(level) == SQLITE_ROW)
    copyFlush_ = sqlite3_column_int(level, 0) != 0;
  sqlite3_finalize(level);
  copyFile_ = QString::fromUtf8(file);
}

void JobState::endCopyBeside() {
  std::unique_ptr<LogCopier> ended;
  {
    const std::lock_guard<std::mutex> lock(m_);
    ended = std::move(copier_);
  }
  // Its copy under way finishes (or stops, when the job was cancelled) first.
  ended.reset();
}

void JobState::checkpointIfDue() {
  if (walPages_ < 1000 || !handle_ || isCancelled()) return;
  if (!copier_ && !copyFile_.isEmpty()) {
    // Made on the first copy the job needs: most jobs never need one.
    auto copier = std::make_unique<LogCopier>(copyFile_, copyFlush_);
    const std::lock_guard<std::mutex> lock(m_);
    copier_ = std::move(copier);
  }
  if (copier_) {
    if (walPages_ < kCopiedBesideBound) {
      copier_->ask();
      return;
    }
    copier_->waitIdle();
  }
  walPages_ = 0;
  sqlite3_wal_checkpoint_v2(handle_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void JobState::copyLogNow(WriterTurn* turn) {
  if (!handle_ || isCancelled()) return;
  if (copier_) copier_->waitIdle();
  walPages_ = 0;
  // The copy first, beside any write.
  sqlite3_wal_checkpoint_v2(handle_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  // The next write starts the log again (its file is no longer cut inside that write);
  // the file, hundreds of megabytes after a pull, is cut back in steps (cutLogBack) once
  // it has: a truncating checkpoint here would hold the write lock for the whole cut.
  cutLogBack(turn);
}

void JobState::cutLogBack(WriterTurn* turn) {
  if (!handle_ || isCancelled()) return;
  cutWithoutWaiting(handle_, turn, this);
}

void JobState::detach() {
  std::lock_guard<std::mutex> lock(m_);
  handle_ = nullptr;
}

}  // namespace longjob

void LongJobControl::throwIfCancelled() const {
  if (isCancelled()) throw AppError::withCode(QStringLiteral("cancelled"));
}

void LongJobControl::yieldToWriters() const {
  if (state_) state_->checkpointIfDue();
  // Once the log started again after it grew wide, its file is cut back between the
  // job's transactions, a step at a time.
  if (state_ && turn_ && turn_->logWide.load() && state_->walPages() < longjob::kLogFileFrames) state_->cutLogBack(turn_.get());
  if (!turn_ || !turn_->writerWaiting.load()) return;
  // Hold back until the waiting write has committed (the UI connection clears the
  // flag then), however late its thread gets to run: on a loaded machine it may not
  // run for tens of milliseconds after the lock is free. A write that ends without a
  // commit lets the job go on after a while.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (turn_->writerWaiting.load() && !isCancelled() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  turn_->writerWaiting.store(false);
}

void LongJobControl::checkpointIfDue() const {
  if (state_) state_->checkpointIfDue();
}

void LongJobControl::copyLogNow() const {
  if (state_) state_->copyLogNow(turn_.get());
}

void LongJobControl::copyLogBeside(sqlite::Connection& c) const {
  if (state_) state_->copyLogBeside(c);
}

std::chrono::nanoseconds LongJobControl::writerWaitedFor() const {
  if (!turn_ || !turn_->writerWaiting.load()) return {};
  const auto since = std::chrono::nanoseconds(turn_->waitingSinceNs.load());
  return std::max(std::chrono::nanoseconds{}, std::chrono::steady_clock::now().time_since_epoch() - since);
}

namespace {

std::exception_ptr cancelledError() { return std::make_exception_ptr(AppError::withCode(QStringLiteral("cancelled"))); }

LongJobs::Result runOnWorker(const QString& file, bool diskFlush, qint64 mapBytes, const LongJobWork& work,
                             const std::shared_ptr<longjob::JobState>& state, const std::shared_ptr<longjob::WriterTurn>& turn) {
  LongJobs::Result out;
  try {
    if (state->isCancelled()) return LongJobs::Result{{}, cancelledError()};
    sqlite::Connection c;
    // Each short transaction need not reach the disk on its own: a job that must
    // be all-or-nothing is marked first, and a WAL lost at a power cut is lost from
    // a commit onwards, so what stays is always a prefix of the job's commits.
    sqlite::OpenOptions options;
    options.synchronousFull = false;
    options.mmapBytes = mapBytes;
    // A checkpoint that copies a long log into the file syncs it every 8 MB, and the pages
    // a job reads through the map are let go of as it reads on (file_layer.h).
    options.pacedFileWrites = diskFlush;
    options.mapResidentBytes = sqlite::kMapResidentBytes;
    c.open(file, options);
    if (!diskFlush) c.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    c.setCommitListener([&out](const sqlite::TableSet& t) { out.tables.unite(t); });
    longjob::Attached attached(*state, c, turn.get());
    work(c, LongJobControl(state, turn));
  } catch (...) {
    // An interrupted statement is how a cancelled job usually ends.
    out.error = state->isCancelled() ? cancelledError() : std::current_exception();
  }
  return out;
}

}  // namespace

// The idle read connections of one database, shared with the reads under way (one of
// which may end after the database is gone: it then closes its connection).
struct LongJobs::Readers {
  std::mutex m;
  std::vector<std::unique_ptr<sqlite::Connection>> idle;
  bool closed = false;

  // What each connection was last told to map, by connection (the idle ones and those
  // lent out).
  std::unordered_map<const sqlite::Connection*, qint64> mapped;

  // An idle connection, or a new one, mapping mapBytes of the file.
  std::unique_ptr<sqlite::Connection> take(const QString& file, qint64 mapBytes) {
    std::unique_ptr<sqlite::Connection> c;
    qint64 was = -1;
    {
      std::lock_guard<std::mutex> lock(m);
      if (!idle.empty()) {
        c = std::move(idle.back());
        idle.pop_back();
        was = mapped[c.get()];
      }
    }
    if (!c) {
      c = std::make_unique<sqlite::Connection>();
      sqlite::OpenOptions options;
      options.synchronousFull = false;
      options.mmapBytes = mapBytes;
      c->open(file, options);
      was = mapBytes;
    } else if (was != mapBytes) {
      c->exec(QStringLiteral("PRAGMA mmap_size=%1").arg(mapBytes));
    }
    std::lock_guard<std::mutex> lock(m);
    mapped[c.get()] = mapBytes;
    return c;
  }
  void forget(const sqlite::Connection* c) {
    std::lock_guard<std::mutex> lock(m);
    mapped.erase(c);
  }
  void giveBack(std::unique_ptr<sqlite::Connection> c) {
    // Nothing of the read that used it stays on it.
    c->setCommitListener({});
    sqlite3_busy_timeout(c->handle(), 10000);
    sqlite3_wal_hook(c->handle(), nullptr, nullptr);
    std::lock_guard<std::mutex> lock(m);
    if (closed) {
      mapped.erase(c.get());
      return;
    }
    idle.push_back(std::move(c));
  }
  // UI thread, once no read runs: the database closes.
  void closeAll() {
    std::vector<std::unique_ptr<sqlite::Connection>> gone;
    {
      std::lock_guard<std::mutex> lock(m);
      closed = true;
      gone.swap(idle);
      mapped.clear();
    }
  }
};

namespace {

LongJobs::Result readOnWorker(const QString& file, qint64 mapBytes, const LongJobWork& work,
                              const std::shared_ptr<longjob::JobState>& state, const std::shared_ptr<LongJobs::Readers>& readers) {
  LongJobs::Result out;
  std::unique_ptr<sqlite::Connection> c;
  try {
    if (state->isCancelled()) return LongJobs::Result{{}, cancelledError()};
    c = readers->take(file, mapBytes);
    c->setCommitListener([&out](const sqlite::TableSet& t) { out.tables.unite(t); });
    longjob::Attached attached(*state, *c, nullptr);
    work(*c, LongJobControl(state, nullptr));
  } catch (...) {
    out.error = state->isCancelled() ? cancelledError() : std::current_exception();
    // A read that failed may have left its transaction open: its connection goes.
    if (c && c->inTransaction()) {
      readers->forget(c.get());
      c.reset();
    }
  }
  if (c) readers->giveBack(std::move(c));
  return out;
}

}  // namespace

LongJobs::LongJobs() : turn_(std::make_shared<longjob::WriterTurn>()), readers_(std::make_shared<Readers>()) {}

QCoro::Task<> LongJobs::runRead(std::shared_ptr<LongJobs> jobs, QString file, LongJobWork work) {
  if (jobs->refusing_) throw AppError::withCode(QStringLiteral("cancelled"));
  auto state = std::make_shared<longjob::JobState>();
  auto readers = jobs->readers_;
  const qint64 map = jobs->mapBytes();
  QFuture<Result> future = QtConcurrent::run(&longjob::readPool(), [file, map, work, state, readers]() {
    return readOnWorker(file, map, work, state, readers);
  });
  jobs->add(future, state);
  Result result = co_await future;
  jobs->prune();
  if (result.error) std::rethrow_exception(result.error);
}

LongJobs::~LongJobs() {
  cancelAll(true);
  waitIdleBlocking();
}

void LongJobs::prune() {
  std::erase_if(entries_, [](const Entry& e) { return e.future.isFinished(); });
}

std::shared_ptr<longjob::JobState> LongJobs::add(QFuture<Result> future, std::shared_ptr<longjob::JobState> state) {
  entries_.push_back(Entry{state, std::move(future)});
  return state;
}

int LongJobs::running() {
  prune();
  return int(entries_.size());
}

QCoro::Task<> LongJobs::run(std::shared_ptr<LongJobs> jobs, QPointer<ChangeBus> bus, QString file, LongJobWork work) {
  if (jobs->refusing_) throw AppError::withCode(QStringLiteral("cancelled"));
  auto state = std::make_shared<longjob::JobState>();
  auto turn = jobs->turn_;
  const bool flush = jobs->diskFlush_;
  // A job maps the file whatever the reads do: its short transactions hold the write lock,
  // and through the page cache alone a step of a fill that reads cold pages held it for
  // up to 200 ms. Its mapping ends with the job.
  QFuture<Result> future = QtConcurrent::run(&longjob::writePool(), [file, flush, work, state, turn]() {
    return runOnWorker(file, flush, sqlite::OpenOptions{}.mmapBytes, work, state, turn);
  });
  jobs->add(future, state);
  Result result = co_await future;
  // Only shared state from here on: the database may be gone.
  jobs->prune();
  if (bus) bus->announce(result.tables);
  if (result.error) std::rethrow_exception(result.error);
}

void LongJobs::startCheckpoint(const QString& file) {
  if (refusing_ || !checkpoint_.isFinished()) return;
  auto state = std::make_shared<longjob::JobState>();
  auto checkpointed = checkpointed_;
  checkpointed->store(-1);
  const bool flush = diskFlush_;
  checkpoint_ = QtConcurrent::run(&longjob::writePool(), [this_turn = turn_, file, flush, state, checkpointed]() {
    return runOnWorker(
        file, flush, sqlite::OpenOptions{}.mmapBytes,
        [checkpointed, file](sqlite::Connection& c, const LongJobControl&) {
          // The log as it stands before the copy: a copy that ran across its start again
          // is kept as the old log's (wal_log_count.h).
          const quint32 walLog = wal_log_count::logOf(file);
          int log = 0;
          int copied = 0;
          if (sqlite3_wal_checkpoint_v2(c.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) == SQLITE_OK && copied >= 0)
            checkpointed->store(wal_log_count::countOf(walLog, copied));
        },
        state, this_turn);
  });
  add(checkpoint_, state);
}

QCoro::Task<> LongJobs::checkpointNow(std::shared_ptr<LongJobs> jobs, QString file) {
  if (jobs->checkpointRunning()) {
    QFuture<Result> running = jobs->checkpoint_;
    co_await running;
  }
  jobs->startCheckpoint(file);
  if (jobs->checkpointRunning()) {
    QFuture<Result> mine = jobs->checkpoint_;
    co_await mine;
  }
  jobs->prune();
}

void LongJobs::cancelAll(bool refuseNew) {
  if (refuseNew) refusing_ = true;
  prune();
  for (auto& e : entries_) e.state->cancel();
}

QCoro::Task<> LongJobs::whenIdle(std::shared_ptr<LongJobs> jobs) {
  for (;;) {
    jobs->prune();
    if (jobs->entries_.empty()) co_return;
    QFuture<Result> next = jobs->entries_.front().future;
    co_await next;
  }
}

void LongJobs::waitIdleBlocking() {
  prune();
  for (auto& e : entries_) e.future.waitForFinished();
  entries_.clear();
  // Closing: the read connections go before the file may be removed.
  if (refusing_) readers_->closeAll();
}

}  // namespace qirvane
