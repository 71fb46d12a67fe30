// The pull pass: every table from its cursor in groups, the one-off repairs, the steps after
// the pages (derived rows, shared numbers, tombstones), the kept sums' fill and back-fill.
#include "core/sync/sync_engine.h"

#include "core/sync/derived_rows.h"
#include "core/sync/unique_numbers.h"
#include "core/sync/sync_engine_parts.h"

#include <QPointer>

#include <QElapsedTimer>
#include <vector>
#include <QMap>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>
#include <functional>
#include <initializer_list>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/deferred_indexes.h"
#include "core/db/kept_objects.h"
#include "core/db/long_job.h"
#include "core/db/transaction.h"
#include "core/db/queries/deletion_queries.h"
#include "core/db/queries/hard_delete.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/query.h"
#include "core/repos/repo_base.h"
#include "core/sync/push_errors.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "db/tables/entries.h"
#include "db/tables/outbox.h"

namespace qirvane {

using namespace std::chrono_literals;
using sync::SyncTableEntry;
using sync::StockPullCapture;
using sync::ReportFlight;

// ---- pull ----

namespace {

// After a job changed the schema (the kept caches' triggers dropped or made again), this
// thread's connection reads it again, about 10 ms for those triggers, in a turn of its
// own: inside the next turn that uses the connection it came on top of that turn's work
// (the job's own end, delivered in the turn before, included).
QCoro::Task<> readSchemaAlone(QPointer<SyncEngine> engine, AppDb& db) {
  auto before = sync::yieldTurn();
  co_await before;
  if (!engine || !db.isOpen()) co_return;
  query::scalar<qint64>(db.connection(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
  auto next = sync::yieldTurn();
  co_await next;
}

}  // namespace

struct SyncEngine::PassState {
  SyncReport report;
  QSet<QString> changed;
  StockPullCapture capture;
  std::optional<QStringList> businessFilter;
  QStringList coreList;
  QList<const SyncTableEntry*> tables;  // what this pass pulls, in order
  bool ownsProgress = false;
  quint64 epoch = 0;  // the restores begun when the pass started
};
QCoro::Task<> SyncEngine::pullOneOfPass(const SyncTableEntry* tbl, PassState* pass) {
  QPointer<SyncEngine> self(this);
  if (pass->epoch != restoreEpoch_) {
    // A restore began since the pass started: its tables would bring the old books.
    pass->report.errors << tbl->table + QStringLiteral(": the books were restored meanwhile");
    co_return;
  }
  std::exception_ptr failure;
  int n = 0;
  try {
    auto pulled = pageTable(tbl, &pass->capture, tbl->scoped ? pass->businessFilter : std::nullopt, PageMode::cursor);
    n = co_await pulled;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    pass->report.pulled += n;
    if (n > 0) pass->changed.insert(tbl->table);
    if (!coreReady_.value() && pass->coreList.contains(tbl->table)) {
      corePulled_.insert(tbl->table);
      bool all = true;
      for (const QString& t : pass->coreList) all = all && corePulled_.contains(t);
      if (all) coreReady_.set(true);
    }
  } else {
    pass->report.errors << tbl->table + QStringLiteral(": ") + sync::textOf(failure);
  }
  if (pass->ownsProgress && progress_.value()) {
    SyncProgress p = *progress_.value();
    ++p.done;
    progress_.set(p);
  }
}

// A pull asked for while a pass is under way cannot be answered by that pass: it may
// have read the changed table before the change reached the backend. So it makes one
// more pass after it (however many came meanwhile), and its caller waits for that one.
QCoro::Task<SyncReport> SyncEngine::pullOnce() {
  QPointer<SyncEngine> self(this);
  pullAgain_ = false;
  auto first = pullPass();
  SyncReport report = co_await first;
  while (self && pullAgain_ && !restoring_ && !sessionMissing()) {
    pullAgain_ = false;
    log(QStringLiteral("pull asked for during the pass — one more pass"));
    auto again = pullPass();
    SyncReport more = co_await again;
    if (!self) break;
    report.pulled += more.pulled;
    report.entriesChanged = report.entriesChanged || more.entriesChanged;
    report.errors = more.errors;  // the last pass read every table again
  }
  co_return report;
}

QCoro::Task<SyncReport> SyncEngine::pullPass() {
  QPointer<SyncEngine> self(this);
  PassState pass;
  if (restoring_) co_return pass.report;
  pass.epoch = restoreEpoch_;
  if (!runFlight_) sawOffline_ = false;
  setPhase(SyncStatus::Phase::pulling);
  scopeGrantSeen_ = false;
  if (!db_.cursorFor(QStringLiteral("businesses")) && !corePulled_.isEmpty()) {
    corePulled_.clear();
    coreReady_.set(false);
  }
  // Whether the file's entries were never pulled and it holds none (a new device). Read
  // before the one-off repairs below: they erase the cursors of tables fetched again
  // whole (the entries among them) from a file that holds its rows, whose sums stay kept
  // row by row. A file that holds entries without a cursor (made before its first sync,
  // or its pass never got that far) is no bulk pull either: its sums are right already.
  const bool firstPull = !db_.cursorFor(QStringLiteral("entries")) &&
                         !query::scalar<qint64>(db_.connection(), QStringLiteral("SELECT EXISTS (SELECT 1 FROM entries)"));
  const auto session = client_.currentSession();
  passUserId_ = session && !session->user.id.isEmpty() ? std::optional<QString>(session->user.id) : std::nullopt;
  linkedPartyIds_ = passUserId_ ? Phase1Queries(db_).linkedPartyIds(*passUserId_) : QSet<QString>{};

  // One-off repairs, each once per database.
  AppDb* db = &db_;
  sync::runOnce(db_, "scope_resync_guarantor_v1", [db] { db->resetScopeCursors(); });
  sync::runOnce(db_, "scope_resync_khatafields_v1", [db] { db->resetScopeCursors(); });
  sync::runOnce(db_, "history_refetch_v1", [db] { db->resetCursorFor(QStringLiteral("edit_logs")); });
  sync::runOnce(db_, "scope_resync_grouptags_v1", [db] {
    db->resetCursorFor(QStringLiteral("customer_visibility_settings"));
    db->resetCursorFor(QStringLiteral("party_tags"));
  });
  if (passUserId_ && !db_.getSetting(QStringLiteral("reminders_evict_leaked_v1"))) {
    db_.connection().run(QStringLiteral("DELETE FROM reminders WHERE kind = 'self' AND tag IS NULL AND created_by IS NOT NULL "
                                        "AND created_by <> ?"),
                         *passUserId_);
    db_.setSetting(QStringLiteral("reminders_evict_leaked_v1"), QStringLiteral("1"));
  }
  if (!db_.getSetting(QStringLiteral("entries_verify_v1"))) {
    db_.resetCursorFor(QStringLiteral("_entries_complete"));
    if (!db_.cursorFor(QStringLiteral("entries"))) {
      db_.setSetting(QStringLiteral("entries_verify_v1"), QStringLiteral("1"));
    } else {
      auto count = serverCount(QStringLiteral("entries"));
      const auto server = co_await count;
      if (!self) co_return pass.report;
      if (server) {
        if (db_.localRowCount(QStringLiteral("entries")) < *server) db_.resetCursorFor(QStringLiteral("entries"));
        auto mcount = serverCount(QStringLiteral("messages"));
        const auto messages = co_await mcount;
        if (!self) co_return pass.report;
        if (messages && *messages > db_.localRowCount(QStringLiteral("messages"))) db_.resetCursorFor(QStringLiteral("messages"));
        db_.setSetting(QStringLiteral("entries_verify_v1"), QStringLiteral("1"));
      }
    }
  }

  const bool customer = session && loginKindOf(session->user.email) == LoginKind::customer;
  QList<const SyncTableEntry*> list;
  for (const SyncTableEntry& s : sync::pullOrderedTables())
    if (!customer || s.customerPulled) list << &s;
  pass.tables = list;
  pass.coreList = customer ? sync::customerPriorityTables() : sync::priorityTables();

  if (moneyCheckPending_ && !customer) {
    auto counts = serverMoneyCounts();
    const auto money = co_await counts;
    if (!self) co_return pass.report;
    if (money) {
      moneyCheckPending_ = false;
      for (const char* t : {"wallet_transactions", "expenses", "supplier_purchases", "supplier_payments"}) {
        const QString table = QString::fromLatin1(t);
        if (!money->contains(table) || !db_.cursorFor(table)) continue;
        const qint64 server = money->value(table);
        const qint64 local = db_.localRowCount(table);
        if (local < server) {
          log(QStringLiteral("money coverage: %1 local %2 < server %3 — cursor reset for a full re-pull").arg(table).arg(local).arg(server));
          db_.resetCursorFor(table);
        } else if (server < local) {
          log(QStringLiteral("money coverage: %1 local %2 > server %3 — up to %4 missing rows can hide behind unpushed adds or a "
                             "business this seat lost")
                  .arg(table).arg(local).arg(server).arg(local - server));
        }
      }
    }
  }

  // Every page of the tables and the back-fill on one job connection, kept until they end.
  std::shared_ptr<sync::PageJob> pages = pageJob();

  // A first pull that is about to store entries leaves the kept sums out row by row and
  // fills them once, off this thread, after the recomputes that follow the tables. A
  // backend with no entries for the device (or a file already left so) changes nothing.
  // The triggers are dropped on the pages' connection, ahead of the first page: a schema
  // change of a large file is no work for the UI thread.
  sync::FirstPullFile firstFile;
  if (firstPull) firstFile.start(this, db_);
  // What the pass stores reaches the screens with the figures rebuilt from it, as one
  // change (a first pull's reads wait for the kept sums' fill instead).
  std::shared_ptr<sync::HeldChanges> held = firstPull || keptSuspended_ ? nullptr : holdChanges();
  if (!held)
    if (const auto before = heldChanges()) before->release();  // a run's push: not kept for the whole first pull
  const auto diverted = [&held](const std::function<void()>& step) {
    const auto into = held ? held->divert() : std::nullopt;
    step();
  };
  if (firstPull && !keptSuspended_) {
    auto count = serverCount(QStringLiteral("entries"));
    const auto server = co_await count;
    if (!self) co_return pass.report;
    if (server.value_or(1) > 0) {
      // With them the secondary indexes whose order the pull's is not (built after the rows).
      auto dropped = pages->run([](sqlite::Connection& c, const LongJobControl&) {
        runInTransaction(c, [&] {
          kept::suspendAll(c);
          deferred::dropForBulk(c);
        });
      });
      co_await dropped;
      if (!self) co_return pass.report;
      keptSuspended_ = true;
      auto schema = readSchemaAlone(self, db_);
      co_await schema;
      if (!self) co_return pass.report;
    }
  }
  if (!db_.cursorFor(QStringLiteral("businesses"))) {
    try {
      auto first = pageTable(sync::findSyncTable(QStringLiteral("businesses")), nullptr, std::nullopt, PageMode::cursor);
      co_await first;
    } catch (...) {
    }
    if (!self) co_return pass.report;
  }
  const QSet<QString> local = Phase1Queries(db_).allBusinessIds();
  if (db_.cursorFor(QStringLiteral("businesses")) && !local.isEmpty()) pass.businessFilter = QStringList(local.begin(), local.end());

  QStringList missed;
  auto complete = sync::decodeBizComplete(db_.getSetting(QStringLiteral("sync_biz_complete_v1")));
  if (!complete) {
    complete = local;
    db_.setSetting(QStringLiteral("sync_biz_complete_v1"), sync::encodeBizComplete(QStringList(local.begin(), local.end())));
  } else {
    for (const QString& id : local)
      if (!complete->contains(id)) missed << id;
  }

  if (!progress_.value()) {
    pass.ownsProgress = true;
    progress_.set(SyncProgress{0, int(list.size())});
  }
  sync::ProgressReset resetter{&progress_, pass.ownsProgress};

  for (int g = 0; g < list.size(); g += kTableGroup) {
    std::vector<QCoro::Task<>> group;
    for (int i = g; i < std::min<int>(g + kTableGroup, int(list.size())); ++i) group.push_back(pullOneOfPass(list[i], &pass));
    for (auto& task : group) co_await task;
    if (!self) {
      resetter.owns = false;
      co_return pass.report;
    }
  }

  if (!missed.isEmpty()) {
    auto fill = backfillMissedBusinesses(&pass, missed);
    const bool filled = co_await fill;
    if (!self) {
      resetter.owns = false;
      co_return pass.report;
    }
    if (filled) {
      for (const QString& id : missed) complete->insert(id);
      db_.setSetting(QStringLiteral("sync_biz_complete_v1"), sync::encodeBizComplete(QStringList(complete->begin(), complete->end())));
    }
  }

  // The page runs are over: what they left of the log is copied on a worker now, so the
  // next commit here starts the log again instead of copying it inside its commit. The
  // page job's copies beside its pages end first; then the job copies what is left and
  // starts the log again itself.
  {
    auto settled = pages->run([](sqlite::Connection&, const LongJobControl& control) { control.copyLogNow(); });
    try {
      co_await settled;
    } catch (...) {
      // The file closing: nothing is left to copy for.
    }
    if (!self) {
      resetter.owns = false;
      co_return pass.report;
    }
  }
  pages.reset();
  {
    auto copy = db_.copyLogOffThread();
    co_await copy;
    if (!self) {
      resetter.owns = false;
      co_return pass.report;
    }
  }

  SyncReport& report = pass.report;
  if (pass.changed.contains(QStringLiteral("history_purges")) || pass.changed.contains(QStringLiteral("edit_logs")))
    diverted([&] { guarded(report, QStringLiteral("purge replay"), [&] { DeletionQueries(db_).replayRecentHistoryPurges(); }); });

  bool marker = db_.cursorFor(QStringLiteral("_entries_complete")).has_value();
  if (!marker && !sync::entriesFailed(report)) {
    auto count = serverCount(QStringLiteral("entries"));
    const auto server = co_await count;
    if (!self) {
      resetter.owns = false;
      co_return report;
    }
    // After a new device's first pull, counted on a read connection: a count of every
    // entry just stored is no work for the UI thread. Otherwise, or where no read may
    // run (the jobs refused as the database closes), here: a pass that pulled a few rows
    // opens no read connection of its own (one more for the account's close to wait for).
    auto counts = std::make_shared<std::optional<std::pair<qint64, qint64>>>();
    if (firstPull) {
      try {
        auto read = db_.runBackgroundRead([counts](sqlite::Connection& c, const LongJobControl&) {
          const qint64 local = query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM entries"));
          *counts = std::pair<qint64, qint64>(local, harddelete::pendingOutboxRowIds(c, QStringLiteral("entries")).size());
        });
        co_await read;
      } catch (...) {
        counts->reset();
      }
      if (!self) {
        resetter.owns = false;
        co_return report;
      }
    }
    if (!*counts)
      *counts = std::pair<qint64, qint64>(db_.localRowCount(QStringLiteral("entries")),
                                          DeletionQueries(db_).pendingOutboxRowIds(QStringLiteral("entries")).size());
    const qint64 localEntries = (*counts)->first;
    const qint64 pending = (*counts)->second;
    if (server && localEntries - pending >= *server) {
      db_.setCursor(QStringLiteral("_entries_complete"), now());
      marker = true;
    } else if (server && localEntries < *server && !pass.changed.contains(QStringLiteral("entries")) && entriesResetAllowed_) {
      entriesResetAllowed_ = false;
      db_.resetCursorFor(QStringLiteral("entries"));
    }
  }

  // The indexes the rows were stored without, before the steps that read through them.
  {
    auto built = buildDeferredIndexes(&report);
    co_await built;
    if (!self) {
      resetter.owns = false;
      co_return report;
    }
  }

  // Each record pulled holds the derived rows of its version that won, before the
  // rebuilds count them (a first pull brings the books whole).
  // In short steps with the event loop turning between them; one cut off before (the
  // program ended between two steps) goes on here.
  if (firstPull) {
    diverted([&] { guarded(report, QStringLiteral("derived rows"), [&] { sync::dropDerivedRowsMeeting(db_); }); });
  } else if (passUserId_) {
    QSet<QString> met;
    for (;;) {
      bool more = false;
      diverted([&] {
        guarded(report, QStringLiteral("derived rows"), [&] {
          // The program's own step: it writes under rows the pull trashed.
          const OutboxTx::ProgramSteps program(db_);
          more = sync::stepDerivedRows(db_, *passUserId_, met);
        });
      });
      if (!more || !sync::keepDerivedRowsMeeting()) break;
      auto turn = sync::yieldTurn();
      co_await turn;
      if (!self) {
        resetter.owns = false;
        co_return report;
      }
      // The books were restored meanwhile: the rest waits for a pull of the new ones.
      if (pass.epoch != restoreEpoch_) break;
    }
    for (const QString& t : std::as_const(met)) pass.changed.insert(t);
  }
  // Numbers two devices gave alike while apart: the later row takes the next one. The
  // read of every row that finds them runs on a read connection (here where none may run,
  // as the database closes); the renumbering reads the rows of those found again.
  if (passUserId_ && sync::anyChanged(pass.changed, {"khatas", "products"})) {
    auto shared = std::make_shared<std::optional<QList<sync::SharedNumber>>>();
    try {
      auto read = db_.runBackgroundRead([shared, owner = *passUserId_](sqlite::Connection& c, const LongJobControl&) {
        *shared = sync::sharedNumbers(c, owner);
      });
      co_await read;
    } catch (...) {
      shared->reset();
    }
    if (!self) {
      resetter.owns = false;
      co_return report;
    }
    if (!*shared)
      diverted([&] { guarded(report, QStringLiteral("unique numbers"), [&] { *shared = sync::sharedNumbers(db_.connection(), *passUserId_); }); });
    // Each number in a turn of its own.
    const QList<sync::SharedNumber> found = shared->value_or(QList<sync::SharedNumber>{});
    for (qsizetype i = 0; i < found.size(); ++i) {
      if (i > 0) {
        auto turn = sync::yieldTurn();
        co_await turn;
        if (!self) {
          resetter.owns = false;
          co_return report;
        }
      }
      diverted([&] {
        guarded(report, QStringLiteral("unique numbers"), [&] {
          for (const QString& t : sync::renumberSharedNumber(db_, *passUserId_, found[i])) pass.changed.insert(t);
        });
      });
    }
  }

  const qsizetype errorsBefore = report.errors.size();
  {
    auto rebuilt = rebuildFigures(&report, pass.changed, &pass.capture, marker);
    const bool alive = co_await rebuilt;
    if (!alive) {
      resetter.owns = false;
      co_return report;
    }
  }
  // The figures are rebuilt: the rows and the figures go out together (a push goes on holding).
  if (held) held->releaseOrHandOn();
  held.reset();
  if (report.errors.size() == errorsBefore) clearRecomputePending();
  report.entriesChanged = pass.changed.contains(QStringLiteral("entries"));

  // The kept sums are filled after the recomputes, from the rows as they leave them:
  // the recomputes' own writes (every khata's and party's balance) then fire no trigger
  // of a cache the fill computes again anyway.
  if (keptSuspended_) {
    auto refill = resumeKeptSums(&report);
    co_await refill;
    if (!self) {
      resetter.owns = false;
      co_return report;
    }
  }

  if (scopeGrantSeen_) {
    scopeGrantSeen_ = false;
    std::exception_ptr failure;
    // Held as the pass's own rows are, until the rebuilds that follow them.
    held = holdChanges();
    try {
      db_.resetScopeCursors();
      StockPullCapture capture;
      int total = 0;
      for (const SyncTableEntry* tbl : list) {
        if (!tbl->scope) continue;
        std::exception_ptr tableFailure;
        try {
          auto pulled = pageTable(tbl, &capture, tbl->scoped ? pass.businessFilter : std::nullopt, PageMode::cursor);
          total += co_await pulled;
        } catch (...) {
          tableFailure = std::current_exception();
        }
        if (!self) {
          resetter.owns = false;
          co_return report;
        }
        if (tableFailure) report.errors << tbl->table + QStringLiteral(": ") + sync::textOf(tableFailure);
      }
      report.pulled += total;
      if (total > 0) {
        diverted([&] {
          recomputeBalances(marker);
          if (marker && !sync::entriesFailed(report))
            guarded(report, QStringLiteral("installment recompute"), [&] { reconcileInstallments(); });
          convergeStock(capture, report, QStringLiteral("scope stock recompute"));
        });
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (held) held->releaseOrHandOn();
    held.reset();
    if (failure) report.errors << QStringLiteral("scope re-pull: ") + sync::textOf(failure);
  }

  // The tombstones' lookups join every tombstoned table: they run on a job connection,
  // statement by statement (each delete its own short transaction, as here before), and
  // the rebuilds they call for come after, on this connection.
  struct Tombstones {
    int deletions = 0;
    int money = 0;
    std::optional<QString> deletionsFailed, moneyFailed;
  };
  auto tombstones = std::make_shared<Tombstones>();
  {
    std::exception_ptr failure;
    try {
      auto job = db_.runLongJob([tombstones](sqlite::Connection& c, const LongJobControl& control) {
        try {
          tombstones->deletions = harddelete::applyDeletionTombstones(c);
        } catch (const std::exception& e) {
          tombstones->deletionsFailed = sync::errorTextOf(e);
        }
        control.throwIfCancelled();
        try {
          tombstones->money = harddelete::applyMoneySpineTombstones(c);
        } catch (const std::exception& e) {
          tombstones->moneyFailed = sync::errorTextOf(e);
        }
      });
      co_await job;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) {
      resetter.owns = false;
      co_return report;
    }
    if (failure) report.errors << QStringLiteral("deletion tombstones: ") + sync::textOf(failure);
  }
  if (tombstones->deletionsFailed) report.errors << QStringLiteral("deletion tombstones: ") + *tombstones->deletionsFailed;
  if (tombstones->moneyFailed) report.errors << QStringLiteral("money tombstones: ") + *tombstones->moneyFailed;
  bool stockRebuilt = false;
  if (tombstones->deletions > 0) {
    log(QStringLiteral("deletion tombstones applied: %1 row(s)").arg(tombstones->deletions));
    guarded(report, QStringLiteral("deletion tombstones"), [&] {
      recomputeBalances(marker);
      recomputeWallets();
    });
    auto stock = rebuildAllStockInSteps(&report, QStringLiteral("tombstone stock"));
    stockRebuilt = co_await stock;
  }
  if (self && tombstones->money > 0) {
    log(QStringLiteral("money-spine tombstones applied: %1 row(s)").arg(tombstones->money));
    guarded(report, QStringLiteral("money tombstones"), [&] { recomputeWallets(); });
    if (!stockRebuilt) {
      auto stock = rebuildAllStockInSteps(&report, QStringLiteral("money tombstone stock"));
      co_await stock;
    }
  }
  if (!self) {
    resetter.owns = false;
    co_return report;
  }

  if (passUserId_) {
    std::exception_ptr failure;
    try {
      auto owned = reconcileOwnedBusinesses(*passUserId_, &report);
      co_await owned;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) {
      resetter.owns = false;
      co_return report;
    }
    if (failure) report.errors << QStringLiteral("business reconcile: ") + sync::textOf(failure);
  }
  if (customer) {
    std::exception_ptr failure;
    try {
      auto showcase = reconcileShowcase();
      co_await showcase;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) {
      resetter.owns = false;
      co_return report;
    }
    if (failure) report.errors << QStringLiteral("showcase reconcile: ") + sync::textOf(failure);
  }
  if (!runFlight_) settle(report);
  SyncReport out = report;
  co_return out;
}

namespace sync {

QCoro::Task<> refillKeptSums(AppDb& db, std::shared_ptr<QStringList> took) {
  auto job = db.runLongJob([took](sqlite::Connection& c, const LongJobControl& control) {
    QElapsedTimer cache, step;
    cache.start();
    step.start();
    qint64 longest = 0;
    int steps = 0;
    kept::resumeEach(c, [&](const kept::KeptCache& k, bool filled) {
      longest = std::max(longest, step.elapsed());
      ++steps;
      if (filled && took) {
        *took << QStringLiteral("%1 %2 (%3 steps, longest %4)").arg(QLatin1String(k.name)).arg(cache.elapsed()).arg(steps).arg(longest);
        cache.restart();
        longest = 0;
        steps = 0;
      }
      control.throwIfCancelled();
      control.yieldToWriters();
      step.restart();
    });
  });
  co_await job;
}

}  // namespace sync

QCoro::Task<> SyncEngine::resumeKeptSums(SyncReport* report) {
  QPointer<SyncEngine> self(this);
  std::exception_ptr failure;
  try {
    // In short transactions (a range of a big cache each), so a write of the user's
    // waits for one of them at most.
    auto took = std::make_shared<QStringList>();  // each cache's fill, for the log
    auto job = sync::refillKeptSums(db_, took);
    co_await job;
    if (self) {
      auto schema = readSchemaAlone(self, db_);
      co_await schema;
    }
    if (self) {
      log(QStringLiteral("kept sums filled, ms per cache: ") + took->join(QStringLiteral(", ")));
      // A read that found a cache half built waits for a commit of its tables: an empty
      // cache's fill writes none.
      QSet<QString> keptTables;
      for (const kept::KeptCache& k : kept::allCaches()) keptTables.unite(QSet<QString>(k.tables.begin(), k.tables.end()));
      db_.announce(keptTables);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    // Never filled whole here, on this thread: what the job left stays marked, for the
    // next pass's job or the next open.
    report->errors << QStringLiteral("kept sums: ") + sync::textOf(failure);
    co_return;
  }
  keptSuspended_ = false;
}

QCoro::Task<bool> SyncEngine::backfillMissedBusinesses(PassState* pass, QStringList missed) {
  QPointer<SyncEngine> self(this);
  bool result = true;
  // Only the tables the pass pulls: a customer login never asks for the shop's own.
  for (const SyncTableEntry* table : pass->tables) {
    const SyncTableEntry& tbl = *table;
    if (!tbl.scoped) continue;
    std::exception_ptr failure;
    int n = 0;
    try {
      auto fill = pageTable(&tbl, &pass->capture, missed, PageMode::backfill);
      n = co_await fill;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return false;
    if (failure) {
      pass->report.errors << QStringLiteral("backfill %1: %2").arg(tbl.table, sync::textOf(failure));
      result = false;
      continue;
    }
    if (n >= 1) {
      pass->report.pulled += n;
      pass->changed.insert(tbl.table);
      log(QStringLiteral("backfill %1: %2 row(s) for %3 business(es)").arg(tbl.table).arg(n).arg(missed.size()));
    }
  }
  co_return result;
}

}  // namespace qirvane
