#pragma once
// The sync engine of one signed-in account: pushes the outbox, pulls every
// synchronised table from its keyset cursor, applies tombstones and rebuilds the
// caches the device derives itself. A run, a push and a pull are each single
// flight: a second caller joins the one in progress.
//
// Every backend request goes through the network guard (10 s per attempt, at most
// two attempts, one session refresh on an auth error). Pulled rows are written with
// plain typed writes (no outbox row), each page in one transaction on a job
// connection kept for the pass, off the UI thread, so a long pull never holds the UI
// thread and its writes wait for one page at most.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/backend/backend_client.h"
#include "core/db/pull_cursor.h"
#include "core/providers/provider_container.h"
#include "core/sync/sync_catalogue.h"

namespace qirvane {

class AppDb;

namespace db {
class OutboxData;
}

// The result of a run, a push or a pull.
struct SyncReport {
  int pushed = 0;
  int pulled = 0;
  QStringList errors;
  bool entriesChanged = false;
  bool ok() const { return errors.isEmpty(); }
  // "pushed=3 pulled=12" and, with errors, " errors=" and the errors joined by "; ".
  QString toString() const;
};

// What the engine is doing now, for screens and the refresh button.
struct SyncStatus {
  enum class Phase { idle, pushing, pulling, waitingForNetwork, error };
  Phase phase = Phase::idle;
  QString reason;  // the first error of the last run, for Phase::error
  friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};
class SyncStatusNotifier : public ValueNotifier<SyncStatus> {};

struct SyncProgress {
  int done = 0;
  int total = 0;
  friend bool operator==(const SyncProgress&, const SyncProgress&) = default;
};
class SyncProgressNotifier : public ValueNotifier<std::optional<SyncProgress>> {};
class CoreReadyNotifier : public ValueNotifier<bool> {};
// True while a new device's first pull holds the user's input to build the indexes it
// left out while it stored its rows (no pause of the user's writes came for them).
class IndexHoldNotifier : public ValueNotifier<bool> {};

// What a first pull's index builds did, for the log and the benchmarks.
struct IndexBuildFigures {
  int built = 0;
  int gaveWay = 0;        // builds stopped and rolled back for a user's write
  qint64 phaseMs = 0;     // from the end of the rows to the last build's end
  qint64 holdMs = -1;     // how long the input was held (-1: never)
  qint64 longestBuildMs = 0;
  // What holds a write that comes during a build: the longest stretch of a build's
  // statement that did not look for one, how long a write had waited when a build saw
  // it, the rollback after that, and a build's commit.
  double longestQuietMs = 0;
  double longestSeenAfterMs = 0;
  double longestUnwindMs = 0;
  double longestCommitMs = 0;
};

// The steps after a pull that the cost engine and the media cache own, which are not
// built yet. The boot installs them; a hook left empty is skipped.
struct SyncHooks {
  std::function<void(AppDb&, const QStringList& productIds, const QHash<QString, QDateTime>& floors)> recomputeProductCosts;
  std::function<void(AppDb&, const QString& businessId)> rebuildAllProductCosts;
  // Forgets the cached media of a business removed locally.
  std::function<void(const QString& businessId)> clearBusinessMedia;
};

namespace sync {
class ReportFlight;
class PageJob;
class HeldChanges;

// Where a stored page leaves its table's pull: the time cursor and, when the page's last
// row gives one, the keyset after it.
struct PageCursor {
  QDateTime time;
  std::optional<PullCursor> keyset;
};

// Ends work that has stopped moving: `expire` runs once a whole `limitMs` passes with
// the progress mark unchanged (so between one and two limits after the last
// progress). Each time the limit passes with the mark moved, a new limit starts, so
// slow but steady work (a new device's first sync of a large business) runs to its
// end. Timed by the program's timer source; nothing runs once the context is gone.
void watchProgress(QObject* context, qint64 limitMs, std::function<quint64()> mark, std::function<void()> expire);
}  // namespace sync

class SyncEngine : public QObject {
  Q_OBJECT
 public:
  static constexpr int kChunk = 25;
  static constexpr int kTableGroup = 16;
  static constexpr qint64 kAttemptLimitMs = 10000;
  // A run is ended after this long without a backend answer.
  static constexpr qint64 kWatchdogMs = 150000;
  static constexpr int kAuthRejectLimit = 3;

  SyncEngine(AppDb& db, BackendClient& client, QObject* parent = nullptr);
  ~SyncEngine() override;

  // True while a run (push, then pull) is under way; syncNow() joins it.
  bool isRunning() const { return runFlight_ != nullptr; }

  AppDb& db() { return db_; }
  BackendClient& client() { return client_; }

  QCoro::Task<SyncReport> syncNow();
  QCoro::Task<SyncReport> pushNow();
  QCoro::Task<SyncReport> pull();
  // True once no outbox row of the party is pending; false when 12 s pass first.
  QCoro::Task<bool> ensurePushed(QString partyId);

  // The restore pause: while set, runs, pulls and realtime handling do nothing. Setting
  // it also ends what a run or pull still going (past its watchdog) may store: its pages
  // belong to the books before the restore, and the next run or pull starts afresh.
  bool restoring() const { return restoring_; }
  void setRestoring(bool on);
  // After a restore of these businesses (before its push): the backend counts the
  // restore, so the changes other devices made before it are set aside when they sync
  // (restore_generations.cpp). False when the backend could not be told.
  QCoro::Task<bool> markRestored(QStringList businessIds);

  // The time limit of one attempt of a backend request (tests shorten it).
  qint64 attemptLimitMs = kAttemptLimitMs;

  std::function<void(int)> onDuplicatesFlagged;
  // Run after a run that pushed rows (the realtime service's sync ping); not awaited.
  std::function<QCoro::Task<>()> afterPush;
  // Identifies who installed afterPush, so that only its owner removes it.
  const void* afterPushOwner = nullptr;
  // Asked before each run, push and pull (and the realtime join): true holds them for
  // now, as while the session still waits for its second factor. Nothing is sent,
  // refused or dropped meanwhile, and the session stays.
  std::function<QCoro::Task<bool>()> holdWhile;
  QCoro::Task<bool> held();
  SyncHooks hooks;
  // Rows a step of the supplier, installment and stock rebuilds after a pull takes
  // (0: their own sizes; tests take fewer, to see writes land between two steps).
  int rebuildStepRows = 0;
  // Awaited between two steps of those rebuilds when set (tests hold the pull there).
  std::function<QCoro::Task<>()> betweenRebuildSteps;

  SyncStatusNotifier& status() { return status_; }
  SyncProgressNotifier& progress() { return progress_; }
  CoreReadyNotifier& coreReady() { return coreReady_; }
  // A first pull builds the indexes it left out (core/db/deferred_indexes.h) after its
  // rows, one at a time, each once the user's writes have paused for about as long as it
  // takes, and stops one (rolled back) when a write comes anyway. When no such pause
  // comes within this long after the rows, it holds the user's input (indexHold) while
  // it builds the rest.
  static constexpr qint64 kIndexBuildBoundMs = 60000;
  IndexHoldNotifier& indexHold() { return indexHold_; }
  const IndexBuildFigures& indexBuildFigures() const { return indexFigures_; }
  // A build's pace, nanoseconds per row and key column: learned from each build (tests
  // set it to see the waits).
  double indexBuildPaceNs = 150;
  // Called on the build's worker every few thousand steps of a build that may give way,
  // with what tells whether a write waits (tests hold a build there).
  std::function<void(const std::function<bool()>& writeWaits)> duringIndexBuild;
  int authRejectStreak() const { return authRejectStreak_; }

  // Log lines ("[sync] ..."), also kept for tests when a sink is set.
  std::function<void(const QString&)> logSink;

 private:
  struct PassState;

  std::shared_ptr<sync::ReportFlight> joinOrStart(std::shared_ptr<sync::ReportFlight>& slot,
                                                  QCoro::Task<SyncReport> (SyncEngine::*work)(), qint64 watchdogMs);
  QCoro::Task<SyncReport> runOnce();
  QCoro::Task<SyncReport> pushOnce();
  QCoro::Task<SyncReport> pullOnce();
  QCoro::Task<SyncReport> pullPass();
  // A pull that joins the pass under way (the run's own, after its push).
  QCoro::Task<SyncReport> joinPull();
  QCoro::Task<> ensureFreshSession();
  QCoro::Task<> refreshSession();
  QCoro::Task<> forceReauth();
  bool sessionMissing() const;

  template <typename T>
  QCoro::Task<T> net(QString label, std::function<QCoro::Task<T>(CallOptions)> request);

  // ---- push ----
  struct TableRun;
  QCoro::Task<bool> pushTableRun(TableRun* run, SyncReport* report, QSet<qint64>* skip, bool* counted,
                                 const std::optional<QString>* headText);
  QCoro::Task<bool> pushChunkSolo(TableRun* run, int start, int end, QSet<qint64>* handled, QSet<qint64>* skip,
                                  SyncReport* report);
  struct PushAttempt;
  QCoro::Task<QList<Payload>> upsertTexts(QString table, QStringList ids, QList<QByteArray> rows, QString label);
  QCoro::Task<QList<Payload>> pushAttempt(std::shared_ptr<PushAttempt> state, CallOptions options);
  QCoro::Task<> storeSettled(QString table, QList<Payload> rows);
  bool dropRefused(const QString& table, const QList<qint64>& seqs, const QString& text, const QString& kind);
  // Takes the rows the backend refused back to the backend's version (removed when it
  // holds none), their refusal records keeping what was sent (refused_rows.cpp).
  QCoro::Task<> takeBackRefused(QString table, QStringList ids);
  // Before a run's push: the backend's restore counts of the local businesses, with the
  // changes queued for one restored since the counts last kept set aside as refused.
  QCoro::Task<std::optional<QHash<QString, qint64>>> setAsideChangesBeforeRestore();
  void noteRestoreGenerations(const QHash<QString, qint64>& generations);
  QCoro::Task<std::optional<QHash<QString, qint64>>> readRestoreGenerations();
  // True while a local business has no count kept (its books came with this run's pull).
  bool restoreGenerationsUnknown();

  // ---- pull ----
  enum class PageMode { cursor, backfill };
  QCoro::Task<int> pageTable(const sync::SyncTableEntry* tbl, sync::StockPullCapture* capture,
                             std::optional<QStringList> businessIds, PageMode mode);
  // The job the pages are stored on: the one a pass (or a page run) holds, else a new one.
  std::shared_ptr<sync::PageJob> pageJob();
  // Stores one page (and then, when given, the table's cursor) on the page job's
  // connection; throws what the job threw, the page's transaction rolled back.
  QCoro::Task<> storePage(std::shared_ptr<sync::PageJob> on, const sync::SyncTableEntry* tbl, QList<Payload> rows,
                          sync::StockPullCapture* capture, QString label, std::optional<sync::PageCursor> cursor);
  QCoro::Task<> pullOneOfPass(const sync::SyncTableEntry* tbl, PassState* pass);
  QCoro::Task<bool> backfillMissedBusinesses(PassState* pass, QStringList missed);
  // Gives the kept sums their triggers back and fills them once (a bulk pull's end).
  QCoro::Task<> resumeKeptSums(SyncReport* report);
  // Builds the indexes the file's first pull left out (see kIndexBuildBoundMs).
  QCoro::Task<> buildDeferredIndexes(SyncReport* report);
  bool isScopeGrantForMe(const QString& table, const Payload& row) const;
  QCoro::Task<> reconcileOwnedBusinesses(QString userId, SyncReport* report);
  QCoro::Task<> reconcileShowcase();
  QCoro::Task<QSet<QString>> serverIds(QString table, QStringList businessIds);
  QCoro::Task<std::optional<QHash<QString, qint64>>> serverMoneyCounts();
  QCoro::Task<std::optional<qint64>> serverCount(QString table);
  void recomputeBalances(bool khatasFromEntries);
  // The figures this device keeps from its rows (balances, wallets, suppliers, installment
  // plans, stock), rebuilt for the tables `stored` and those stored before and not yet
  // rebuilt (recomputePending()); each step joins the hold under way. `capture`: the
  // products a pull's pages moved (none: the stock of every product). Answers false when
  // the engine went meanwhile.
  // Rows stored while they run (a push's answers, the rows a refusal takes back) move
  // figures already rebuilt: theirs are rebuilt again before it answers.
  QCoro::Task<bool> rebuildFigures(SyncReport* report, QSet<QString> stored, const sync::StockPullCapture* capture, bool marker);
  // One round of those rebuilds: `changed` the tables to rebuild from, `carried` those of
  // them whose stored rows are not known (the stock of every product is rebuilt then).
  QCoro::Task<bool> rebuildFiguresOf(SyncReport* report, QSet<QString> changed, QSet<QString> carried,
                                     const sync::StockPullCapture* capture, bool marker);
  // A page stored (or rows taken back) outside a pass's pages: noted for the rebuilds running.
  void noteStoredDuringRebuilds(const QString& table);
  // The hold the rows stored now join (sync::HeldChanges): the one under way, else a new
  // one. The holders (a pass until its rebuilds end, a run across its push and pull) keep
  // it; none when nothing holds.
  std::shared_ptr<sync::HeldChanges> holdChanges();
  std::shared_ptr<sync::HeldChanges> heldChanges() const;
  // The tables stored since the caches derived from them were last rebuilt, kept in
  // the device settings with the pulled rows (each page marks its table).
  QSet<QString> recomputePending();
  void clearRecomputePending();
  void recomputeWallets();
  void reconcileInstallments();
  void convergeStock(const sync::StockPullCapture& capture, SyncReport& report, const QString& label);
  // The stock caches and lot states of these products, rebuilt from their movements.
  void rebuildStockOf(const QStringList& productIds);
  // The rebuilds after a pull a few rows a step on this connection, each step its own
  // transaction, with the event loop let in between (a user's write lands between two
  // steps and keeps its own rows' figures, as it does after the rebuild).
  QCoro::Task<bool> inSteps(SyncReport* report, QString label, std::function<QStringList()> keysOf, int perStep,
                            std::function<void(const QStringList&)> step);
  QCoro::Task<bool> rebuildAllStockInSteps(SyncReport* report, QString label);
  QCoro::Task<> convergeStockInSteps(const sync::StockPullCapture* capture, SyncReport* report, QString label);
  void guarded(SyncReport& report, const QString& label, const std::function<void()>& step);

  void log(const QString& message);
  void setPhase(SyncStatus::Phase phase, const QString& reason = {});
  void settle(const SyncReport& report);

  AppDb& db_;
  BackendClient& client_;
  bool restoring_ = false;
  quint64 restoreEpoch_ = 0;  // restores begun: a page job or pass of an older one stores nothing
  int authRejectStreak_ = 0;
  bool sawOffline_ = false;  // a request of the current run failed on the network
  quint64 answers_ = 0;      // backend answers so far: the watchdog's progress mark

  std::shared_ptr<sync::ReportFlight> runFlight_, pushFlight_, pullFlight_;
  bool pullAgain_ = false;  // a pull was asked for during the pass under way

  SyncStatusNotifier status_;
  SyncProgressNotifier progress_;
  CoreReadyNotifier coreReady_;
  IndexHoldNotifier indexHold_;
  IndexBuildFigures indexFigures_;

  QSet<QString> corePulled_;
  std::optional<QSet<QString>> recomputePending_;  // read from the settings after each page
  int rebuildsRunning_ = 0;                        // rebuildFigures under way
  QSet<QString> storedDuringRebuilds_;             // tables stored while they run
  std::weak_ptr<sync::PageJob> pages_;             // see pageJob()
  std::weak_ptr<sync::HeldChanges> heldChanges_;   // see holdChanges()
  bool entriesResetAllowed_ = true;
  bool moneyCheckPending_ = true;
  bool scopeGrantSeen_ = false;
  bool keptSuspended_ = false;  // this engine's bulk pull dropped the kept sums' triggers
  QSet<QString> linkedPartyIds_;
  std::optional<QString> passUserId_;
};

// "2026-03-14T09:26:53.589000": local time, no zone, fractional seconds.
QString lastSyncedText(const QDateTime& t);

}  // namespace qirvane
