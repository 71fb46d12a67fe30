#pragma once
// The one local database of the signed-in account (or of the signed-out state).
// Everything runs synchronously on the UI thread; long jobs (bulk deletes) run on a
// second connection off it and announce their tables back on the UI thread.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/background_watch.h"
#include "core/db/change_bus.h"
#include "core/db/long_job.h"
#include "core/db/pull_cursor.h"
#include "core/db/schema/table_base.h"
#include "core/db/sqlite/sqlite.h"
#include "core/db/transaction.h"
#include "core/db/watch.h"
#include "db/app_db_base.h"

namespace qirvane {

namespace db {
class OutboxData;
class SyncRefusal;
}  // namespace db

namespace appdb_detail {
// Holds the connection so that it exists before the typed tables that are built over it.
struct ConnectionHolder {
  sqlite::Connection conn_;
};
}  // namespace appdb_detail

// The typed tables of AppDbBase run on this database's own connection: their
// statements share its cache, authorizer and change tracking.
class AppDb : private appdb_detail::ConnectionHolder, public db::AppDbBase {
 public:
  static constexpr int kSchemaVersion = 86;

  // Opens "<name>.sqlite" in the database folder, creating or upgrading it.
  static std::unique_ptr<AppDb> open(const QString& name);
  // The same for an explicit file (tests, tools).
  static std::unique_ptr<AppDb> openFile(const QString& path, const QString& name = {});
  // Where the account files live, and the file of one name. A name that could leave
  // the folder (empty, "." or "..", a path separator, a control character) is refused
  // with ArgumentError.
  static QString databaseFolder();
  static QString fileFor(const QString& name);

  ~AppDb();
  AppDb(const AppDb&) = delete;
  AppDb& operator=(const AppDb&) = delete;

  // Closes the file; later calls fail. Called by the boot's disposal only, after it
  // has awaited the long jobs; any job still running is cancelled and waited for
  // here, and every watched read over this database ends. The destructor closes too.
  void close();
  bool isOpen() const { return conn_.isOpen(); }

  const QString& dbName() const { return name_; }
  const QString& path() const { return path_; }
  int schemaVersion() const { return kSchemaVersion; }

  sqlite::Connection& connection() { return conn_; }
  ChangeBus& changes() { return *bus_; }

  // Off: no commit of this database waits for the disk any more, on this connection or
  // on those its long writes and checkpoints open (a power cut may then lose the last
  // commits). The app always flushes; benchmarks turn it off to weigh the layer's own
  // work against raw SQLite without the disk.
  void setDiskFlush(bool on);

  // Off: this connection and the reads' connections read the file through SQLite's page
  // cache only, not through a memory map: this one at once, a read connection at its next
  // read. A new device's first pull turns it off while it stores the file and the screens
  // read it back without its indexes: each of their scans would leave the whole file
  // mapped and resident in the process. The long jobs keep their map (they hold the write
  // lock while they read, and their mapping ends with them).
  void setFileMapped(bool on);
  bool fileMapped() const;
  // While held, the log's file is not cut back when the log starts again: a first pull's
  // jobs write it over in place, and a user's commit then syncs frames alone (each cut
  // makes the log grow again, and a sync of a growing file waits for the file system's
  // journal, behind the jobs' copies). Let go, a worker cuts it back.
  void holdLogFile(bool held);
  bool logFileHeld() const;

  // Runs body in one transaction under an operation group (the current one when
  // nested, else a new one). A nested call is a savepoint: when its body throws only
  // its own writes are undone and the error reaches the outer body. The body is
  // synchronous: it must not start coroutines or turn an event loop.
  template <typename F>
  auto transaction(F&& body) -> decltype(body()) {
    return runInTransaction(conn_, std::forward<F>(body));
  }
  // One user action: one operation group and one transaction, so the action is
  // never half written; the transactions inside it become savepoints.
  template <typename F>
  auto asOneAction(F&& body) -> decltype(body()) {
    return runInTransaction(conn_, std::forward<F>(body));
  }
  // The operation group of the running action; nothing outside both wrappers.
  static std::optional<QString> currentOpGroup() { return OpGroupScope::current(); }

  // A watched read over this database.
  template <typename T>
  std::shared_ptr<Watch<T>> watch(std::function<T()> query) {
    return std::make_shared<Watch<T>>(*this, std::move(query));
  }
  // A watched read that runs off the UI thread (background_watch.h): for aggregate
  // reads too slow for one frame. The query is called on a worker with that worker's
  // own connection and must capture everything else by value.
  template <typename T>
  std::shared_ptr<BackgroundWatch<T>> watchInBackground(typename BackgroundWatch<T>::Query query) {
    return std::make_shared<BackgroundWatch<T>>(*this, std::move(query));
  }
  // Tells the watched reads about tables written outside this connection.
  void announce(const QSet<QString>& tables) { bus_->announce(tables); }

  // ---- settings (device-local key/value store) ----
  std::optional<QString> getSetting(const QString& key);
  void setSetting(const QString& key, const QString& value);
  void deleteSetting(const QString& key);
  std::shared_ptr<Watch<std::optional<QString>>> watchSetting(const QString& key);

  // ---- outbox: changes waiting for the push ----
  static constexpr int kStuckAttempts = 25;  // a row with this many failed pushes is stuck
  static constexpr int kOutboxBatch = 200;
  static constexpr int kRefusalsKept = 200;
  static constexpr int kRefusalsShown = 100;
  static constexpr int kRefusalErrorChars = 500;

  // Pending rows (fewer than 25 attempts), lowest seq first, at most 200.
  QList<db::OutboxData> nextOutboxBatch();
  // The same rows as the push sends them: the stored text as its UTF-8 bytes, and
  // whether it is one JSON text (SQLite's check, made in the same read).
  struct OutboxText {
    qint64 seq = 0;
    QString table;
    QString rowId;
    QByteArray payload;
    bool json = false;
  };
  QList<OutboxText> nextOutboxTexts();
  void clearOutboxRows(const QList<qint64>& seqs);
  // Deletes rows the backend has accepted. Outside a transaction the commit goes to the
  // log without waiting for the disk's flush: a crash of the program loses nothing, and
  // a power cut during a push may bring its rows back, to be sent once more (the backend
  // writes them by their key). The push ends with one flush of the log
  // (flushSentOutboxRows), so nothing comes back once it is over.
  void clearSentOutboxRows(const QList<qint64>& seqs);
  void flushSentOutboxRows();
  // Counts one failed attempt and records the error.
  void markOutboxError(const QList<qint64>& seqs, const QString& message);
  // Records a transient error without counting an attempt.
  void noteOutboxError(const QList<qint64>& seqs, const QString& message);
  void retryStuckOutbox();
  std::shared_ptr<Watch<qint64>> watchOutboxCount();
  std::shared_ptr<Watch<qint64>> watchStuckOutboxCount();
  // Waiting user actions: rows of one operation group count once, rows without one
  // count each.
  std::shared_ptr<Watch<qint64>> watchOutboxActionCount();
  std::shared_ptr<Watch<qint64>> watchStuckOutboxActionCount();
  std::shared_ptr<Watch<std::optional<QString>>> watchHeadOutboxError();
  std::shared_ptr<Watch<std::optional<QString>>> watchStuckOutboxError();
  std::shared_ptr<Watch<std::optional<QDateTime>>> watchOldestOutboxQueuedAt();
  std::shared_ptr<Watch<QList<db::OutboxData>>> watchOutboxRows();  // newest first
  // A change is queued with its row through OutboxTx (core/repos/repo_base.h), the
  // only writer of outbox rows besides retryRefusal.

  // ---- refusals: changes the backend refused for good ----
  // Copies the outbox rows into the refusal list (error cut to 500 characters, newest
  // 200 kept) and removes them from the outbox, in one transaction. A failure is
  // logged and swallowed and then nothing changes: the rows stay queued. Returns
  // whether the refusal was recorded. The caller does not clear the rows itself.
  bool recordRefusal(const QList<qint64>& seqs, const QString& error, const QString& kind = QStringLiteral("forbidden"));
  std::shared_ptr<Watch<QList<db::SyncRefusal>>> watchRefusals();  // newest 100
  // Queues a refused change again, once.
  void retryRefusal(qint64 seq);
  void clearRefusals();

  // ---- pull cursors ----
  std::optional<QDateTime> cursorFor(const QString& table);
  std::optional<PullCursor> pullCursorFor(const QString& table);
  // Without a keyset any earlier keyset of the table is erased.
  void setCursor(const QString& table, const QDateTime& time, const std::optional<PullCursor>& keyset = std::nullopt);
  void resetCursorFor(const QString& table);
  // The cursors of the business-scoped tables, in one transaction.
  void resetScopeCursors();
  bool entriesHistoryComplete();

  // ---- small reads (domain reads live in core/db/queries) ----
  // Rows of a table of the schema, soft-deleted ones included. A name that is not a
  // table of the schema is refused before any SQL is built from it.
  qint64 localRowCount(const QString& table);
  // The business's currency code ("PKR" when the business or its code is missing).
  QString businessCurrency(const QString& businessId);

  // Hides a party of a business from the home follow-up list until the given time: a
  // new snooze for the same pair replaces the old time, shorter or longer. Local only.
  void snoozeParty(const QString& businessId, const QString& partyId, const QDateTime& until);

  // ---- bulk deletes: long jobs on a second connection, off the UI thread ----
  // Each completes when its last short transaction has committed (see bulk_delete.h);
  // the tables it changed are then announced here. An error, or a cancel when the
  // account closes, reaches the awaiting caller; the delete is finished on the next
  // open (finishPendingBulkDeletes).
  QCoro::Task<> deleteBusinessLocal(QString businessId);
  QCoro::Task<> resetBusinessDataLocal(QString businessId);
  QCoro::Task<> wipeSyncedData();
  // Finishes the bulk deletes an earlier run left part-way.
  QCoro::Task<> finishPendingBulkDeletes();
  bool hasPendingBulkDeletes();
  QStringList razerSessionIdsOf(const QString& businessId);

  // ---- long jobs ----
  // Runs job on a second connection to this file on a worker thread and announces
  // the tables it committed on this (the UI) thread. The task never touches this
  // database after its worker ends unless the database still exists; once the
  // database is closing it fails with "cancelled".
  QCoro::Task<> runLongJob(LongJobWork job);
  // Runs a read off the UI thread on one of the long-lived read connections (the
  // reads' own threads); it must leave no transaction open.
  QCoro::Task<> runBackgroundRead(LongJobWork read);
  int runningLongJobs() { return jobs_->running(); }
  // Asks every running job to stop (each ends with "cancelled" before its next
  // transaction; its current one rolls back). With refuseNew (the account is
  // closing) later jobs fail with "cancelled" at once.
  void cancelLongJobs(bool refuseNew = false) { jobs_->cancelAll(refuseNew); }
  // Waits in place until no job runs (for callers that cannot await).
  void waitForLongJobs() { jobs_->waitIdleBlocking(); }
  // Completes when no long job (nor a background checkpoint) runs.
  QCoro::Task<> longJobsDone() { return LongJobs::whenIdle(jobs_); }
  // The longest time one write of this connection has waited for another
  // connection's transaction, in microseconds (diagnostics and tests).
  qint64 longestWriteWaitUs() const { return jobs_->turn()->longestWaitUs; }
  // When this connection last committed a write, on the program's clock (0: never since
  // it opened): how long the user's writes have paused, for work that must not make one
  // wait (the indexes a first pull builds after its rows).
  qint64 lastWriteMs() const { return lastWriteMs_; }

  // While one is held, commits that each write hundreds of pages (a pull's slices) never
  // copy the log on this thread: the background checkpoint copies it beside them, and
  // once the log passes its bound (or only a short tail is left to copy) the holder is
  // asked to await a checkpoint on a worker before its next commit (`logCopyDue`,
  // `copyLogOffThread`), after which its next write starts the log again. A holder that
  // never awaits still has the log bounded: past twice that size this connection copies
  // what is left itself.
  class WideLog {
   public:
    // Shares the count, not the database: a pull suspended in between may end after
    // the database is gone.
    explicit WideLog(AppDb& db) : holders_(db.wideLogHolders_) { ++*holders_; }
    ~WideLog() { --*holders_; }
    WideLog(const WideLog&) = delete;
    WideLog& operator=(const WideLog&) = delete;

   private:
    std::shared_ptr<int> holders_;
  };
  // Whether a WideLog holder should await copyLogOffThread() before its next commit.
  bool logCopyDue() const { return log_->copyDue; }
  // A passive checkpoint on a worker, awaited (the one running first, then one of what
  // is committed now). Safe to await past the database's end.
  QCoro::Task<> copyLogOffThread();
  // What this connection's own log copies (inside its commits) had to copy at most, in
  // frames and microseconds, the largest log seen by a commit, and how often and by how
  // much its commits found it grown (diagnostics, tests).
  struct LogCopyFigures {
    int writerCopyFramesMost = 0;
    qint64 writerCopyUsMost = 0;
    int logPagesMost = 0;
    // The times a commit found the log started again, and the frames the commits added.
    int restarts = 0;
    qint64 framesAdded = 0;
  };
  LogCopyFigures logCopyFigures() const { return log_->figures; }

 private:
  friend class OutboxTx;
  // The one statement that inserts into the outbox; the payload is JSON text in UTF-8.
  void insertOutboxRow(const QString& table, const QString& rowId, QByteArrayView payloadJson,
                       const std::optional<QString>& opGroup);

  // WAL size, in pages, that starts a background checkpoint (SQLite's own default).
  static constexpr int kCheckpointPages = 1000;
  // Frames not yet copied that the writer copies itself, after a background
  // checkpoint, so that its next write restarts the log.
  static constexpr int kCheckpointTailPages = 256;
  // The log size at which the writer copies the rest itself: one and a half steps. While
  // a WideLog is held its holder awaits a worker's copy past kWideLogPages (32 MB), and
  // the writer copies itself only once the log grew a further kWideLogPages unawaited.
  static constexpr int kWideLogPages = 8000;
  // The log's state as the commits of this connection see it, shared with a holder's
  // await that may end after the database is gone.
  struct LogState {
    int pages = 0;                    // the log's size at the last commit
    int copyAt = kWideLogPages;       // a holder awaits a copy past this size
    bool copyDue = false;
    LogCopyFigures figures;
  };
  AppDb(QString path, QString name);
  void openAndMigrate();
  static int walCommitted(void* self, sqlite3* handle, const char* schema, int pages);

  QString path_;
  bool sentUnflushed_ = false;  // a sent row's delete awaits the log's flush
  QString name_;
  std::unique_ptr<ChangeBus> bus_;
  // Shared with the running jobs, which may end after this database is gone.
  std::shared_ptr<LongJobs> jobs_;
  int nextCheckpointAt_ = kCheckpointPages;  // WAL pages
  qint64 lastWriteMs_ = 0;
  std::shared_ptr<int> wideLogHolders_ = std::make_shared<int>(0);
  std::shared_ptr<LogState> log_ = std::make_shared<LogState>();

};

}  // namespace qirvane
