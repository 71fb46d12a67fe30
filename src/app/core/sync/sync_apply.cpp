// A table's pages fetched and stored, and the caches the device rebuilds after a pull.
#include "core/sync/sync_engine.h"

#include "core/sync/derived_rows.h"
#include "core/sync/sync_engine_parts.h"
#include "core/sync/tracked_units_meeting.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <QElapsedTimer>
#include <vector>
#include <QHash>
#include <QMap>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>
#include <functional>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>

#include <sqlite3.h>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/kept_objects.h"
#include "core/db/long_job.h"
#include "core/db/transaction.h"
#include "core/db/pull_cursor_rows.h"
#include "core/db/queries/hard_delete.h"
#include "core/db/row_writes.h"
#include "core/db/queries/deletion_queries.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/db/queries/supplier_queries.h"
#include "core/db/query.h"
#include "core/providers/shared_providers.h"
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

namespace {

const QString kRecomputePendingKey = QStringLiteral("sync_recompute_pending");

// Marks the table for the rebuilds after the pull, in the page's own transaction: a run
// that ends before them (the process dies) leaves the mark with the rows, and the next
// pull rebuilds them.
void markRecomputePendingOn(sqlite::Connection& c, const QString& table) {
  const auto stored =
      query::scalarOpt<QString>(c, QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), kRecomputePendingKey).value_or(QString());
  QStringList tables = stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (tables.contains(table)) return;
  tables << table;
  tables.sort();
  c.run(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
        kRecomputePendingKey, tables.join(QLatin1Char(',')));
}

}  // namespace

void sync::markRecomputePending(sqlite::Connection& c, const QString& table) { markRecomputePendingOn(c, table); }

namespace {

// A page's rows made into their columns before its transaction, so that the transaction
// holds the write lock only while it writes; a row whose value does not fit is skipped.
struct PageColumns {
  QList<QString> ids;
  std::vector<std::optional<schema::ColumnMap>> columns;
  QList<QString> unfit;  // why a row's columns could not be made
};

PageColumns pageColumns(const sync::SyncTableEntry& tbl, const QList<Payload>& rows) {
  PageColumns out;
  out.columns.resize(size_t(rows.size()));
  out.ids.reserve(rows.size());
  out.unfit.resize(rows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) {
    out.ids << tbl.rowId(rows[i]);
    try {
      out.columns[size_t(i)] = tbl.def->ops->wireColumns(rows[i].json());
    } catch (const std::exception& e) {
      out.unfit[i] = sync::errorTextOf(e);
    }
  }
  return out;
}

// The page's writes, inside its transaction; `beforeRow(i)` runs before the i-th row.
template <typename BeforeRow>
void writePageRows(sqlite::Connection& c, const sync::SyncTableEntry& tbl, const QList<Payload>& rows, const PageColumns& page,
                   const std::optional<QString>& userId, sync::StoredPage& out, BeforeRow&& beforeRow) {
  // Read inside the page's transaction: a row the user changes until it commits keeps
  // the user's change.
  const QSet<QString> pending = harddelete::pendingOutboxRowIds(c, tbl.table);
  markRecomputePendingOn(c, tbl.table);
  // The units kept by their code that this device sold: a version that gives one to
  // another sale is noted for the meeting (tracked_units_meeting.h).
  const bool units = tbl.table == QLatin1String("stock_lots");
  const QHash<QString, QString> soldHere = units ? sync::unitsSoldHere(c, page.ids) : QHash<QString, QString>{};
  for (qsizetype i = 0; i < rows.size(); ++i) {
    beforeRow(i);
    const QString& id = page.ids[i];
    if (pending.contains(id)) continue;
    if (!page.columns[size_t(i)]) {
      out.skipped << std::pair(id, page.unfit[i]);
      continue;
    }
    try {
      tbl.applyPulledOn(c, rows[i], *page.columns[size_t(i)], userId);
      out.stored << i;
    } catch (const std::exception& e) {
      // An interrupt (the job cancelled) or an error that ended the transaction is the
      // page's, not the row's: the whole page rolls back.
      if (!c.inTransaction() || c.transactionLost()) throw;
      if (const auto* sql = dynamic_cast<const sqlite::SqliteError*>(&e); sql && (sql->resultCode() & 0xff) == SQLITE_INTERRUPT) throw;
      out.skipped << std::pair(id, sync::errorTextOf(e));
    }
  }
  if (!soldHere.isEmpty()) sync::noteUnitsTakenOver(c, soldHere);
  if (tbl.table == QLatin1String("edit_logs")) sync::noteUnitsToldTakenOver(c, rows);
}

// A page's transaction holds the write lock for tens of milliseconds (a thousand rows of
// a table with many indexes). A write of the UI thread that would take longer than this
// behind it has the page rolled back and written again after it, at most
// kPageGiveWays times a page; then the page goes on to its end, so that a run of writes
// cannot hold the pull back for ever.
constexpr std::chrono::nanoseconds kWriterWaitBudget = 25ms;
constexpr int kPageGiveWays = 2;

// Thrown out of a page's transaction to roll it back for a waiting write: no
// std::exception, so that a row's own error handling lets it through.
struct GiveWay {};

// What the last commit of a table's page took a row on this (the page job's) thread: a
// commit writes the b-tree pages its rows changed, so it grows with the rows.
std::chrono::nanoseconds& commitPerRow(const schema::TableDef* def) {
  static thread_local QHash<const schema::TableDef*, std::chrono::nanoseconds> took;
  return took[def];
}

}  // namespace

// The page connection's commits do not wait for the disk (a job's synchronous=NORMAL).
// Nothing is lost that matters: a page's cursor is committed after its rows, and the log
// is written in order, so what a power cut leaves is a prefix of the commits: a cursor
// that stayed has its rows, and rows lost with the machine's power (their cursor with
// them) are fetched again by the next pull.
sync::StoredPage sync::storePulledPage(sqlite::Connection& c, const SyncTableEntry& tbl, const QList<Payload>& rows,
                                       const std::optional<QString>& userId, const std::optional<PageCursor>& cursor,
                                       const LongJobControl& control) {
  StoredPage out;
  if (!rows.isEmpty()) {
    const PageColumns page = pageColumns(tbl, rows);
    std::chrono::nanoseconds& perRowCommit = commitPerRow(tbl.def);
    const qsizetype n = rows.size();
    for (int gaveWay = 0;; ++gaveWay) {
      QElapsedTimer held;
      std::chrono::nanoseconds bodyTook{};
      // Whether a write waiting now would take longer than its budget: the rows left at
      // the pace of those done, and the commit at the pace of the last one, twice (the
      // write's own commit then flushes to the disk what the page's commit wrote).
      const auto holdsWriterBack = [&](qsizetype done) {
        if (gaveWay >= kPageGiveWays) return false;
        const std::chrono::nanoseconds waited = control.writerWaitedFor();
        if (waited.count() == 0) return false;
        const auto spent = std::chrono::nanoseconds(held.nsecsElapsed());
        const std::chrono::nanoseconds rowsLeft = done > 0 ? std::chrono::nanoseconds(spent * (n - done) / done) : spent;
        const std::chrono::nanoseconds left = rowsLeft + std::chrono::nanoseconds(2 * perRowCommit * n);
        return waited + left > kWriterWaitBudget;
      };
      try {
        out = {};
        held.start();
        runInTransaction(c, [&] {
          forgetPassedCostCheckpoints(c, tbl.table, rows);
          writePageRows(c, tbl, rows, page, userId, out, [&](qsizetype i) {
            if (holdsWriterBack(i)) throw GiveWay{};
          });
          out.unmetGen = markPulledPageUnmet(c, tbl.table, rows);
          bodyTook = std::chrono::nanoseconds(held.nsecsElapsed());
        });
        perRowCommit = std::chrono::nanoseconds((std::chrono::nanoseconds(held.nsecsElapsed()) - bodyTook) / n);
        break;
      } catch (const GiveWay&) {
        // Rolled back: the write goes first, then the page again from its start.
        control.yieldToWriters();
        control.throwIfCancelled();
      }
    }
  }
  if (!cursor) return out;
  control.throwIfCancelled();
  control.yieldToWriters();
  runInTransaction(c, [&] { storePullCursor(c, tbl.table, cursor->time, cursor->keyset); });
  return out;
}

struct sync::PageJob::Shared {
  struct Piece {
    LongJobWork work;
    sqlite::TableSet tables;  // what its commits changed
    std::exception_ptr error;
    QPromise<void> done;
  };
  std::mutex m;
  std::condition_variable wake;
  std::deque<std::shared_ptr<Piece>> queue;
  bool closing = false;  // the holder is gone: the job ends once the queue is empty
  bool ended = false;    // UI thread: the job has ended (or never ran)

  static void finish(Piece& p) {
    p.done.finish();
  }
  // The job's own work, on its worker: the pieces one after another, until the holder
  // is gone and none is left, or the job is cancelled.
  void serve(sqlite::Connection& c, const LongJobControl& control) {
    // Each page commits megabytes of the log: it is copied into the file beside them.
    control.copyLogBeside(c);
    for (;;) {
      std::shared_ptr<Piece> piece;
      {
        std::unique_lock<std::mutex> lock(m);
        // A cancel wakes no one: it is looked at every few milliseconds.
        while (queue.empty() && !closing && !control.isCancelled()) wake.wait_for(lock, std::chrono::milliseconds(5));
        if (queue.empty() || control.isCancelled()) return;
        piece = queue.front();
        queue.pop_front();
      }
      c.setCommitListener([p = piece.get()](const sqlite::TableSet& t) { p->tables.unite(t); });
      try {
        control.throwIfCancelled();
        // Other tables' pages may be queued already: a write of the UI thread waiting
        // for the page before goes first, so it waits for one page at most.
        control.yieldToWriters();
        piece->work(c, control);
      } catch (...) {
        piece->error = control.isCancelled() ? std::make_exception_ptr(AppError::withCode(QStringLiteral("cancelled")))
                                             : std::current_exception();
      }
      // What the work holds (a page's rows) is freed here, not on the UI thread.
      piece->work = nullptr;
      c.setCommitListener({});
      finish(*piece);
      // The last page of a run has its log copied while the job waits for the next.
      control.checkpointIfDue();
      if (c.inTransaction()) return;  // a piece that could not even roll back ends the job
    }
  }
  // UI thread, once the job has ended: what is left fails.
  void end() {
    std::deque<std::shared_ptr<Piece>> left;
    {
      const std::lock_guard<std::mutex> lock(m);
      ended = true;
      left.swap(queue);
    }
    for (const auto& p : left) {
      p->error = std::make_exception_ptr(AppError::withCode(QStringLiteral("cancelled")));
      finish(*p);
    }
  }
};

namespace {

QCoro::Task<> drivePageJob(QCoro::Task<> job, std::shared_ptr<sync::PageJob::Shared> shared) {
  try {
    co_await job;
  } catch (...) {
    // Its pieces carry their own errors; a job that never ran leaves them queued.
  }
  shared->end();
}

}  // namespace

sync::PageJob::PageJob(AppDb& db) : db_(db), shared_(std::make_shared<Shared>()) {}

sync::PageJob::~PageJob() {
  {
    const std::lock_guard<std::mutex> lock(shared_->m);
    shared_->closing = true;
  }
  shared_->wake.notify_all();
}

sync::HeldChanges::HeldChanges(ChangeBus& bus) : bus_(&bus) {
  bus.offerTo(this, [this](const QSet<QString>& tables) { return take(tables); });
}

bool sync::HeldChanges::take(const QSet<QString>& tables) {
  // The figures the rebuilds after a pull write, beside the rows they are rebuilt from.
  static const QSet<QString> kFigures = {QStringLiteral("khatas"),          QStringLiteral("parties"),         QStringLiteral("businesses"),
                                         QStringLiteral("wallets"),         QStringLiteral("supplier_accounts"), QStringLiteral("products"),
                                         QStringLiteral("product_variants"), QStringLiteral("stock_lots"),       QStringLiteral("installment_plans"),
                                         QStringLiteral("installments")};
  if (released_ || tables_.isEmpty()) return false;
  if (!tables.intersects(tables_) && !tables.intersects(kFigures)) return false;
  tables_.unite(tables);
  if (!waiting_) waiting_ = TimerSource::current().start(kUserWriteWaitMs, &timers_, [this] {
    waiting_ = 0;
    if (rebuild && !released_) {
      const auto into = divert();
      try {
        rebuild(QSet<QString>(tables_));
      } catch (const std::exception&) {
        // The pass's own rebuilds at its end say what failed.
      }
    }
    letKeptGo();
  });
  return true;
}

void sync::HeldChanges::letKeptGo() {
  const QSet<QString> kept = std::exchange(tables_, {});
  if (bus_) bus_->announceKept(kept);
}

void sync::HeldChanges::add(const QSet<QString>& tables) {
  if (!released_) {
    tables_.unite(tables);
    return;
  }
  if (bus_) bus_->announce(tables);
}

void sync::HeldChanges::release() {
  if (released_) return;
  released_ = true;
  if (waiting_) TimerSource::current().cancel(std::exchange(waiting_, 0));
  if (bus_) bus_->stopOffering(this);
  letKeptGo();
}

void sync::HeldChanges::releaseOrHandOn() {
  if (released_) return;
  if (joined_ == 0) {
    release();
    return;
  }
  handedOn_ = true;
  if (waiting_) TimerSource::current().cancel(std::exchange(waiting_, 0));
  letKeptGo();
}

void sync::HeldChanges::leave() {
  if (joined_ > 0 && --joined_ == 0 && handedOn_) release();
}

std::shared_ptr<sync::HeldChanges> SyncEngine::heldChanges() const {
  auto held = heldChanges_.lock();
  return held && !held->released() ? held : nullptr;
}

std::shared_ptr<sync::HeldChanges> SyncEngine::holdChanges() {
  if (auto held = heldChanges()) return held;
  auto held = std::make_shared<sync::HeldChanges>(db_.changes());
  // The balance, wallet and supplier figures, as the pass's rebuilds make them (the stock
  // and installment ones, which need the pass's capture or the khata's whole history, wait
  // for the pass's end).
  held->rebuild = [this, self = QPointer<SyncEngine>(this)](const QSet<QString>& kept) {
    if (!self) return;
    if (sync::anyChanged(kept, {"entries", "khatas", "parties", "businesses"}))
      recomputeBalances(db_.cursorFor(QStringLiteral("_entries_complete")).has_value());
    if (sync::anyChanged(kept, {"wallet_transactions", "wallets"})) recomputeWallets();
    if (sync::anyChanged(kept, {"supplier_purchases", "supplier_payments", "supplier_accounts"}))
      db_.transaction([&] { SupplierQueries(db_).recomputeSupplierBalancesOf(SupplierQueries(db_).supplierAccountIds()); });
  };
  heldChanges_ = held;
  return held;
}

QCoro::Task<> sync::PageJob::run(LongJobWork work, std::shared_ptr<HeldChanges> held) {
  auto piece = std::make_shared<Shared::Piece>();
  piece->work = std::move(work);
  QFuture<void> done = piece->done.future();
  piece->done.start();
  {
    const std::lock_guard<std::mutex> lock(shared_->m);
    if (shared_->ended) throw AppError::withCode(QStringLiteral("cancelled"));
    shared_->queue.push_back(piece);
  }
  shared_->wake.notify_one();
  if (!started_) {
    started_ = true;
    auto shared = shared_;
    // Left to run on its own: it ends with the holder or the database.
    drivePageJob(db_.runLongJob([shared](sqlite::Connection& c, const LongJobControl& control) { shared->serve(c, control); }), shared);
  }
  QPointer<ChangeBus> bus(&db_.changes());
  co_await done;
  // Only the piece, the hold and the bus from here on: the database may be gone.
  if (held) held->add(piece->tables);
  else if (bus) bus->announce(piece->tables);
  if (piece->error) std::rethrow_exception(piece->error);
}

std::shared_ptr<sync::PageJob> SyncEngine::pageJob() {
  auto job = pages_.lock();
  if (!job || job->epoch != restoreEpoch_) {
    job = std::make_shared<sync::PageJob>(db_);
    job->epoch = restoreEpoch_;
    pages_ = job;
  }
  return job;
}

namespace {

// The tables whose stored rows this thread looks at again: the stock capture's
// (StockPullCapture::offer) and those that can grant a scope (isScopeGrantForMe).
bool rowsLookedAtOnceStored(const QString& table, bool capturing) {
  static const QSet<QString> grants = {QStringLiteral("khata_guarantors"), QStringLiteral("member_tag_assignments"),
                                       QStringLiteral("party_assignments")};
  static const QSet<QString> stock = {QStringLiteral("stock_movements"), QStringLiteral("products"), QStringLiteral("product_variants"),
                                      QStringLiteral("stock_lots")};
  return grants.contains(table) || (capturing && stock.contains(table));
}

}  // namespace

QCoro::Task<> SyncEngine::storePage(std::shared_ptr<sync::PageJob> on, const SyncTableEntry* tbl, QList<Payload> rows,
                                    StockPullCapture* capture, QString label, std::optional<sync::PageCursor> cursor) {
  QPointer<SyncEngine> self(this);
  // Fetched for the books as they were before a restore that began since: not stored.
  if (on->epoch != restoreEpoch_) {
    log(QStringLiteral("%1 %2: the books were restored meanwhile — page not stored").arg(label, tbl->table));
    throw AppError::withCode(QStringLiteral("cancelled"), QStringLiteral("the books were restored meanwhile"));
  }
  const std::optional<QString> userId = tbl->table == QLatin1String("notifications") ? currentUserId() : std::nullopt;
  auto stored = std::make_shared<sync::StoredPage>();
  // Any other table's rows go with the page's work alone, which frees them on its own
  // thread once stored: a page of a thousand parsed rows takes milliseconds to free.
  const QList<Payload> seen = rowsLookedAtOnceStored(tbl->table, capture != nullptr) ? rows : QList<Payload>{};
  std::exception_ptr failure;
  try {
    auto job = on->run([db = &db_, tbl, rows = std::move(rows), userId, cursor, stored](sqlite::Connection& c, const LongJobControl& control) {
      control.throwIfCancelled();
      *stored = sync::storePulledPage(c, *tbl, rows, userId, cursor, control);
      sync::pageStoredBeforeItsNotes(tbl->table);
      sync::notePulledRows(*db, tbl->table, rows, stored->unmetGen);
    }, heldChanges());
    co_await job;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  recomputePending_.reset();  // the page's mark is read again from the file
  noteStoredDuringRebuilds(tbl->table);
  if (failure) std::rethrow_exception(failure);
  for (const auto& [id, error] : stored->skipped) log(QStringLiteral("%1 %2: skipped bad row %3: %4").arg(label, tbl->table, id, error));
  if (seen.isEmpty()) co_return;
  for (const qsizetype i : stored->stored) {
    if (capture) capture->offer(tbl->table, seen.at(i));
    if (isScopeGrantForMe(tbl->table, seen.at(i))) scopeGrantSeen_ = true;
  }
}

namespace {

// The request of a table's next page, sent while the current page is stored. Dropped
// unawaited (the table failed or the engine went), it is cancelled: nothing of it is
// stored or counted, and its coroutine ends on its own.
struct PageAhead {
  CancelToken cancel;
  std::optional<QCoro::Task<QList<Payload>>> task;
  PageAhead() = default;
  PageAhead(const PageAhead&) = delete;
  PageAhead& operator=(const PageAhead&) = delete;
  ~PageAhead() {
    if (task) cancel.cancel();
  }
};

}  // namespace

QCoro::Task<int> SyncEngine::pageTable(const SyncTableEntry* tbl, StockPullCapture* capture,
                                       std::optional<QStringList> businessIds, PageMode mode) {
  QPointer<SyncEngine> self(this);
  const QString idColumn = tbl->idColumn();
  const QString label = mode == PageMode::cursor ? QStringLiteral("pull") : QStringLiteral("backfill");
  int total = 0;
  // The pages' commits grow the log by hundreds of pages each: see AppDb::WideLog (the
  // run awaits a worker's copy before a page when asked to).
  const AppDb::WideLog wide(db_);
  const std::shared_ptr<sync::PageJob> pages = pageJob();
  std::optional<PullCursor> keyset;
  QDateTime since = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  bool first = true;
  // One page's request from a start (a keyset, else the time), through the network guard.
  const auto fetchPage = [this, tbl, &businessIds, &idColumn, &label, mode](const std::optional<PullCursor>& from,
                                                                            const QDateTime& after, CancelToken cancel) {
    TableQuery q;
    q.table = tbl->table;
    if (businessIds) q.filters << RowFilter::in(QStringLiteral("business_id"), *businessIds);
    if (from) {
      q.filters << RowFilter::gte(QStringLiteral("server_updated_at"), from->stamp);
      q.after = KeysetAfter{from->stamp, from->id, QStringLiteral("server_updated_at"), idColumn};
    } else if (mode == PageMode::cursor) {
      q.filters << RowFilter::gt(QStringLiteral("server_updated_at"), isoUtc(after));
    }
    q.order = QStringList{QStringLiteral("server_updated_at"), idColumn};
    q.limit = tbl->pageSize;
    BackendClient* c = &client_;
    std::function<QCoro::Task<QList<Payload>>(CallOptions)> request = [c, q, cancel](CallOptions o) {
      o.cancel = cancel;
      return c->select(q, o);
    };
    return net<QList<Payload>>(label + QLatin1Char(' ') + tbl->table, request);
  };
  auto ahead = std::make_unique<PageAhead>();
  for (;;) {
    QList<Payload> page;
    if (ahead->task) {
      // Asked for while the last page was stored: the request its stored cursor gives.
      auto next = std::move(*ahead->task);
      ahead->task.reset();  // handed on: no longer dropped with its holder
      ahead = std::make_unique<PageAhead>();
      page = co_await next;
    } else {
      if (mode == PageMode::cursor) {
        keyset = db_.pullCursorFor(tbl->table);
        if (!keyset) since = db_.cursorFor(tbl->table).value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
      } else if (first) {
        keyset.reset();
      }
      auto fetch = fetchPage(keyset, since, CancelToken());
      page = co_await fetch;
    }
    first = false;
    if (!self) co_return total;
    if (page.isEmpty()) {
      if (mode == PageMode::cursor && !db_.cursorFor(tbl->table)) {
        // On the page connection like a page's cursor: the UI connection never waits
        // for another table's page.
        auto store = storePage(pages, tbl, {}, nullptr, label, sync::PageCursor{QDateTime::fromMSecsSinceEpoch(1), std::nullopt});
        co_await store;
      }
      co_return total;
    }
    // Every identity first: a row without one fails the whole page before any write.
    for (const Payload& row : page) tbl->rowId(row);
    const Payload& last = page.last();
    const Payload::Json& stampValue = sync::field(last, "server_updated_at");
    const bool stampIsText = stampValue.is_string();
    const qsizetype rowCount = page.size();
    const auto nextKeyset = sync::cursorFromRow(stampValue, sync::field(last, toStd(idColumn).c_str()));
    // A full page with a usable last row has a next page: its request goes out now, so
    // the backend answers it while this page is stored.
    if (page.size() >= tbl->pageSize && nextKeyset)
      ahead->task.emplace(fetchPage(nextKeyset, since, ahead->cancel));
    // The page's cursor, written after its rows: a last row without a readable change
    // stamp stores the page and fails the table, its cursor left where it was.
    std::optional<sync::PageCursor> cursor;
    std::optional<QDateTime> stampTime;
    if (stampValue.is_string()) stampTime = parseIsoLenient(fromStd(stampValue.get<std::string>()));
    if (mode == PageMode::cursor && stampTime) cursor = sync::PageCursor{stampTime->toLocalTime(), nextKeyset};
    if (db_.logCopyDue()) {
      // The log is copied on a worker while this run waits, never inside a commit.
      auto copy = db_.copyLogOffThread();
      co_await copy;
      if (!self) co_return total;
    }
    // Handed over whole: the page's work holds its rows from here and frees them.
    auto store = storePage(pages, tbl, std::move(page), capture, label, cursor);
    co_await store;
    if (!self) co_return total;
    if (mode == PageMode::cursor) {
      if (!stampIsText) throw AppError::withCode(QStringLiteral("bad_row"), QStringLiteral("page without a change stamp"));
      if (!stampTime) throw AppError::withCode(QStringLiteral("bad_row"), QStringLiteral("unreadable change stamp"));
    }
    total += int(rowCount);
    if (rowCount < tbl->pageSize) co_return total;
    if (!nextKeyset) {
      if (mode == PageMode::cursor)
        log(QStringLiteral("pull %1: cannot key on \"%2\" — stopping this page run (cursor left at the second)").arg(tbl->table, idColumn));
      co_return total;
    }
    if (mode == PageMode::backfill) keyset = nextKeyset;
  }
}

bool SyncEngine::isScopeGrantForMe(const QString& table, const Payload& row) const {
  const auto& deleted = sync::field(row, "deleted_at");
  if (!deleted.is_null()) return false;
  if (table == QLatin1String("khata_guarantors")) {
    const auto& g = sync::field(row, "guarantor_party_id");
    return g.is_string() && linkedPartyIds_.contains(fromStd(g.get<std::string>()));
  }
  if (table == QLatin1String("member_tag_assignments") || table == QLatin1String("party_assignments")) {
    const auto& a = sync::field(row, "assigned_user_id");
    return passUserId_ && a.is_string() && fromStd(a.get<std::string>()) == *passUserId_;
  }
  return false;
}

void SyncEngine::guarded(SyncReport& report, const QString& label, const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    report.errors << label + QStringLiteral(": ") + sync::errorTextOf(e);
  }
}

QSet<QString> SyncEngine::recomputePending() {
  if (!recomputePending_) {
    const QString stored = db_.getSetting(kRecomputePendingKey).value_or(QString());
    const QStringList tables = stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
    recomputePending_ = QSet<QString>(tables.begin(), tables.end());
  }
  return *recomputePending_;
}

void SyncEngine::clearRecomputePending() {
  if (recomputePending().isEmpty()) return;
  db_.deleteSetting(kRecomputePendingKey);
  recomputePending_ = QSet<QString>();
}

void SyncEngine::recomputeBalances(bool khatasFromEntries) {
  db_.transaction([&] { Phase1Queries(db_).recomputeAllBalances(khatasFromEntries); });
}

void SyncEngine::recomputeWallets() {
  db_.transaction([&] { Phase1Queries(db_).recomputeWalletBalances(); });
}

void SyncEngine::reconcileInstallments() {
  db_.transaction([&] { Phase3Queries(db_).reconcileAllInstallmentPlans(); });
}

int sync::flagNewDuplicates(AppDb& db, const QList<db::Entry>& found) {
  int flagged = 0;
  for (const db::Entry& e : found) {
    // Found in an earlier snapshot: an entry trashed or flagged since is left as it is.
    if (!query::scalar<qint64>(db.connection(),
                               QStringLiteral("SELECT COUNT(*) FROM entries WHERE id = ? AND deleted_at IS NULL AND duplicate_flag = 0"),
                               e.id()))
      continue;
    ++flagged;
    db.transaction([&] {
      db::EntriesCompanion c;
      c.id = e.id();
      c.duplicateFlag = true;
      c.updatedAt = now();
      const bool pending = query::scalar<qint64>(
          db.connection(), QStringLiteral("SELECT EXISTS (SELECT 1 FROM outbox WHERE table_name = 'entries' AND row_id = ?)"), e.id());
      if (pending) {
        // A change of this device waits to go up as the whole row: the flag goes with it,
        // as the program's own step (the entry may be one of a khata in the trash).
        OutboxTx(db, OutboxTx::Checks::program).update<db::EntriesTable>(c);
        return;
      }
      // The flag goes up as the flag alone: the backend keeps the rest of its row, so a
      // trash or an edit made meanwhile on another device is not undone by this copy.
      rows::update<db::EntriesTable>(db.connection(), c);
      const auto row = rows::find<db::EntriesTable>(db.connection(), c);
      if (!row) return;
      const Payload whole = Payload::parse(QString::fromUtf8(row->toWireText()));
      Payload flag;
      for (const char* key : {"id", "business_id", "duplicate_flag", "updated_at"}) {
        const QString k = QString::fromLatin1(key);
        if (whole.has(k)) flag.json()[key] = whole.json()[key];
      }
      OutboxTx(db).queueOutbox(QStringLiteral("entries"), e.id(), flag);
    });
  }
  return flagged;
}

void SyncEngine::convergeStock(const StockPullCapture& capture, SyncReport& report, const QString& label) {
  if (capture.isEmpty()) return;
  guarded(report, label, [&] {
    const QStringList ids(capture.productIds().begin(), capture.productIds().end());
    db_.transaction([&] {
      rebuildStockOf(ids);
      if (hooks.recomputeProductCosts) hooks.recomputeProductCosts(db_, ids, capture.floors());
    });
  });
}

void SyncEngine::rebuildStockOf(const QStringList& productIds) {
  Phase5Queries q(db_);
  q.rebuildStockCaches(productIds);
  q.reconcileLotStates(productIds);
}

}  // namespace qirvane
