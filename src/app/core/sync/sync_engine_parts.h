#pragma once
// What the sync engine's files share. The engine is one class with its members
// defined across them: sync_engine.cpp (runs, single flight, the session and the
// network guard), sync_push.cpp (the outbox push), sync_pull.cpp (the pull pass,
// its one-off repairs and back-fill), sync_pull_rebuilds.cpp (the figures rebuilt
// after it), sync_pull_reconcile.cpp (its checks against the backend) and
// sync_apply.cpp (a table's pages fetched and stored, and the caches rebuilt after a pull).
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "core/db/app_db.h"
#include "core/db/change_bus.h"
#include "core/db/long_job.h"
#include "core/db/pull_cursor.h"
#include "core/sync/sync_engine.h"
#include "core/util/clock.h"
#include "db/tables/entries.h"

namespace qirvane {

namespace sync {

// Lets the event loop turn between two slices of a long write.
QCoro::Task<> yieldTurn();
// Completes after ms on the program's timer source (virtual in tests).
QCoro::Task<> sleepOn(qint64 ms);
QString textOf(std::exception_ptr p);
// The businesses whose rows were all fetched once, as the setting holds them.
QString encodeBizComplete(QStringList ids);
std::optional<QSet<QString>> decodeBizComplete(const std::optional<QString>& text);
// The next keyset of a page from its last row: none unless both values are usable.
std::optional<PullCursor> cursorFromRow(const Payload::Json& stamp, const Payload::Json& id);
// A column of a server row, null when absent.
const Payload::Json& field(const Payload& row, const char* key);
bool anyChanged(const QSet<QString>& changed, std::initializer_list<const char*> tables);
// True when the pass's errors name the entries table.
bool entriesFailed(const SyncReport& report);
// Runs a repair once per database: its setting holds "1" afterwards.
void runOnce(AppDb& db, const char* key, const std::function<void()>& repair);

// After a run whose pull brought entries: flags each of the suspected duplicate entries
// found (by a search of an earlier snapshot, on a read connection) that is still live and
// unflagged: its flag and updated_at change and the row is queued, so the flag reaches
// the other devices. Answers how many it flagged.
int flagNewDuplicates(AppDb& db, const QList<db::Entry>& found);

// The tables a pull changed, kept back until the figures this device rebuilds from its
// rows (balances, wallet, supplier, installment and stock caches) are rebuilt, then
// announced as one: a screen never reads a pulled payment with the balance of before,
// nor a rebuilt balance beside the payments of before. The pages' commits are added as
// they end; the pass's own steps on the UI connection are diverted into it while each
// runs (divert(), never across a wait, so a write of the user's in between goes out at
// once). Released, or let go by its last holder (a pass cut short), it announces what it
// kept; after that what is added goes out at once.
// A write of the user's made while the hold keeps rows, that touches what it keeps or a
// figure rebuilt from it, joins it too (a screen re-read then would show the pulled rows
// beside the figures of before), but waits no longer than kUserWriteWaitMs: then the
// figures that can be rebuilt at once (`rebuild`, inside the hold) are, what the hold keeps
// goes out with them, and the hold goes on for what the pass stores after.
class HeldChanges {
 public:
  static constexpr qint64 kUserWriteWaitMs = 500;
  explicit HeldChanges(ChangeBus& bus);
  ~HeldChanges() {
    joined_ = 0;
    release();
  }
  HeldChanges(const HeldChanges&) = delete;
  HeldChanges& operator=(const HeldChanges&) = delete;
  void add(const QSet<QString>& tables);
  void release();
  // A push that began while the hold stood and has not ended: the answers it stores after
  // the hold's first holder is done must wait, as that holder's rows did, for the figures
  // rebuilt after them. join() as it begins, leave() as it ends.
  void join() { ++joined_; }
  void leave();
  // The first holder is done (its rows and figures rebuilt): what the hold keeps goes out;
  // with a push joined, the hold goes on for it (handedOn()) and ends as it leaves.
  void releaseOrHandOn();
  bool handedOn() const { return handedOn_; }
  bool released() const { return released_; }
  // Rebuilds, on this thread, the figures of the tables given (those the hold keeps).
  std::function<void(const QSet<QString>&)> rebuild;
  // While the answer lives, the bus's announcements are kept here (none once released).
  std::optional<ChangeBus::Diversion> divert() {
    if (released_ || !bus_) return std::nullopt;
    return std::optional<ChangeBus::Diversion>(std::in_place, *bus_, tables_);
  }

 private:
  bool take(const QSet<QString>& tables);
  void letKeptGo();

  QPointer<ChangeBus> bus_;
  QSet<QString> tables_;
  bool released_ = false;
  QObject timers_;        // the wait of a write taken ends with the hold
  TimerId waiting_ = 0;  // that wait, while one runs
  int joined_ = 0;
  bool handedOn_ = false;
};

// One long job kept running for the pages of a pull pass: every page given to it runs
// on the job's one connection (AppDb::runLongJob), so the file is opened, its schema
// read and the upserts prepared once for all of the pass's pages, not for each. Pages
// run one at a time, in the order given; each completes on the UI thread, with the
// tables its commits changed announced then. The job ends once its holder is gone and
// every page given has run; when the database closes first, the page running rolls back
// and every page not yet stored fails with "cancelled".
class PageJob {
 public:
  explicit PageJob(AppDb& db);
  ~PageJob();
  PageJob(const PageJob&) = delete;
  PageJob& operator=(const PageJob&) = delete;
  // Runs work on the job's connection, after the work given before it; the tables its
  // commits changed go to `held` when given, else to the bus.
  QCoro::Task<> run(LongJobWork work, std::shared_ptr<HeldChanges> held = nullptr);
  // The engine's count of restores begun when the job was made: pages of a job made
  // before a restore are not stored.
  quint64 epoch = 0;

  struct Shared;  // the queue, shared with the job's worker

 private:
  AppDb& db_;
  std::shared_ptr<Shared> shared_;
  bool started_ = false;
};

// What storing one pulled page did: the rows written, by their place in the page, and
// each row whose write threw (its id and the error), skipped.
struct StoredPage {
  QList<qsizetype> stored;
  QList<std::pair<QString, QString>> skipped;
  qint64 unmetGen = 0;  // the generation of the unmet mark the page wrote, for its notes
};
// Stores one page of a table's pull on c (the pass's job connection) in one transaction:
// a row still waiting in the outbox is left (the local change wins until it is pushed),
// a row whose write throws is skipped; the table is marked for the rebuilds after the
// pull in the same transaction. Then, when given, the table's cursor in a transaction
// of its own, after a write of the UI thread waiting meanwhile (control). A failure of
// the page (the job cancelled, the transaction lost) rolls the whole page back.
// `userId` is the signed-in user, for the notifications kept.
StoredPage storePulledPage(sqlite::Connection& c, const SyncTableEntry& tbl, const QList<Payload>& rows,
                           const std::optional<QString>& userId, const std::optional<PageCursor>& cursor,
                           const LongJobControl& control = {});

// Marks the table for the rebuilds after the next pull (in the caller's transaction).
void markRecomputePending(sqlite::Connection& c, const QString& table);

// Gives every kept cache marked half built its triggers back and fills it from the rows,
// on a job connection in short transactions (kept::resumeEach), so the UI thread goes on
// meanwhile. `took`, when given, gets each cache's fill for the log. Throws what the job
// threw ("cancelled" when the database closes first: the next open fills what is left).
QCoro::Task<> refillKeptSums(AppDb& db, std::shared_ptr<QStringList> took);

// What a run, push or pull reports when the engine ended before it did: not finished.
inline constexpr const char* kNotFinishedError = "sync not finished: it ended with its account";
SyncReport notFinished(SyncReport report);

// A row of a chunk pushed alone that failed, with every queued seq of it.
struct SoloFailure {
  std::exception_ptr error;
  QList<qint64> seqs;
};

// Clears the pass's progress however the pass ends, when the pass owns it.
struct ProgressReset {
  SyncProgressNotifier* progress;
  bool owns;
  ~ProgressReset() {
    if (owns) progress->set(std::nullopt);
  }
};

// A first pull reads its file without the memory map (AppDb::setFileMapped) and holds
// its log's file uncut (AppDb::holdLogFile) until the pass ends, however it ends; not
// once the engine is gone with its database.
struct FirstPullFile {
  QPointer<QObject> engine;
  AppDb* db = nullptr;
  ~FirstPullFile() {
    if (db && engine) {
      db->setFileMapped(true);
      db->holdLogFile(false);
    }
  }
  void start(QObject* owner, AppDb& file) {
    engine = owner;
    db = &file;
    file.setFileMapped(false);
    file.holdLogFile(true);
  }
};

}  // namespace sync

// The network guard's kinds of answer, made in sync_engine.cpp.
extern template QCoro::Task<Payload> SyncEngine::net<Payload>(QString, std::function<QCoro::Task<Payload>(CallOptions)>);
extern template QCoro::Task<QList<Payload>> SyncEngine::net<QList<Payload>>(QString,
                                                                             std::function<QCoro::Task<QList<Payload>>(CallOptions)>);
extern template QCoro::Task<qint64> SyncEngine::net<qint64>(QString, std::function<QCoro::Task<qint64>(CallOptions)>);

}  // namespace qirvane
