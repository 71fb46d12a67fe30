// A table's pages fetched and stored, and the caches the device rebuilds after a pull.
#include "core/sync/sync_engine.h"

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
#include "core/db/kept_objects.h"
#include "core/db/long_job.h"
#include "core/db/transaction.h"
#include "core/db/queries/deletion_queries.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/db/queries/supplier_queries.h"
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

namespace {

// Pulled rows are committed without waiting for the disk: each slice of a page is its
// own transaction (hundreds of them in a first sync), and each waited for a flush of the
// log. Nothing is lost that matters: the page's cursor is committed after its slices,
// and the log is written in order, so what a power cut leaves is a prefix of the
// commits: a cursor that stayed has its rows, and rows lost with the machine's power
// (their cursor with them) are fetched again by the next pull. The cursor's commit so
// waits for no flush either. The connection's own level comes back for everything else.
class PulledRowsFlush {
 public:
  explicit PulledRowsFlush(sqlite::Connection& c) : c_(c) {
    if (c_.inTransaction()) return;
    prior_ = query::scalar<qint64>(c_, QStringLiteral("PRAGMA synchronous"));
    if (prior_ > 1) c_.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
  }
  ~PulledRowsFlush() {
    if (prior_ <= 1 || !c_.isOpen()) return;
    try {
      c_.exec(QStringLiteral("PRAGMA synchronous=%1").arg(prior_));
    } catch (...) {
      // Only a closed connection refuses a pragma; it takes its level with it.
    }
  }
  PulledRowsFlush(const PulledRowsFlush&) = delete;
  PulledRowsFlush& operator=(const PulledRowsFlush&) = delete;

 private:
  sqlite::Connection& c_;
  qint64 prior_ = 0;
};

}  // namespace


void SyncEngine::applyPage(const SyncTableEntry& tbl, const QList<Payload>& rows, StockPullCapture* capture,
                           const QString& label, int* next) {
  const QSet<QString> pending = DeletionQueries(db_).pendingOutboxRowIds(tbl.table);
  QElapsedTimer slice;
  slice.start();
  struct ForgetOnFailure {  // a rolled-back page takes its mark with it
    std::optional<QSet<QString>>& cache;
    bool done = false;
    ~ForgetOnFailure() {
      if (!done) cache.reset();
    }
  } forget{recomputePending_};
  const PulledRowsFlush flush(db_.connection());
  db_.transaction([&] {
    // Stored with the rows: a run that ends before the caches are rebuilt (the
    // process dies) leaves the mark, and the next pull rebuilds them.
    markRecomputePending(tbl.table);
    for (; *next < rows.size(); ++*next) {
      if (slice.elapsed() >= kSliceMs) return;
      const Payload& row = rows[*next];
      const QString id = tbl.rowId(row);
      if (pending.contains(id)) continue;
      try {
        tbl.apply(db_, row);
        if (capture) capture->offer(tbl.table, row);
        if (isScopeGrantForMe(tbl.table, row)) scopeGrantSeen_ = true;
      } catch (const std::exception& e) {
        log(QStringLiteral("%1 %2: skipped bad row %3: %4").arg(label, tbl.table, id, sync::errorTextOf(e)));
      }
    }
  });
  forget.done = true;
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
  // A page run writes hundreds of pages a commit: see AppDb::WideLog (the run awaits
  // the log's copy before a slice when asked to).
  const AppDb::WideLog wide(db_);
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
      if (mode == PageMode::cursor && !db_.cursorFor(tbl->table)) db_.setCursor(tbl->table, QDateTime::fromMSecsSinceEpoch(1));
      co_return total;
    }
    // Every identity first: a row without one fails the whole page before any write.
    for (const Payload& row : page) tbl->rowId(row);
    const Payload& last = page.last();
    const Payload::Json& stampValue = sync::field(last, "server_updated_at");
    const auto nextKeyset = sync::cursorFromRow(stampValue, sync::field(last, toStd(idColumn).c_str()));
    // A full page with a usable last row has a next page: its request goes out now, so
    // the backend answers it while this page is stored.
    if (page.size() >= tbl->pageSize && nextKeyset)
      ahead->task.emplace(fetchPage(nextKeyset, since, ahead->cancel));
    int next = 0;
    while (next < page.size()) {
      if (db_.logCopyDue()) {
        // The log is copied on a worker while this run waits, never inside a slice's
        // commit on this thread.
        auto copy = db_.copyLogOffThread();
        co_await copy;
        if (!self) co_return total;
      }
      applyPage(*tbl, page, capture, label, &next);
      if (next < page.size()) {
        auto turn = sync::yieldTurn();
        co_await turn;
        if (!self) co_return total;
      }
    }
    if (mode == PageMode::cursor) {
      if (!stampValue.is_string()) throw AppError::withCode(QStringLiteral("bad_row"), QStringLiteral("page without a change stamp"));
      const auto time = parseIsoLenient(fromStd(stampValue.get<std::string>()));
      if (!time) throw AppError::withCode(QStringLiteral("bad_row"), QStringLiteral("unreadable change stamp"));
      const PulledRowsFlush flush(db_.connection());
      db_.setCursor(tbl->table, time->toLocalTime(), nextKeyset);
    }
    total += int(page.size());
    if (page.size() < tbl->pageSize) co_return total;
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

namespace {
const QString kRecomputePendingKey = QStringLiteral("sync_recompute_pending");
}  // namespace

QSet<QString> SyncEngine::recomputePending() {
  if (!recomputePending_) {
    const QString stored = db_.getSetting(kRecomputePendingKey).value_or(QString());
    const QStringList tables = stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
    recomputePending_ = QSet<QString>(tables.begin(), tables.end());
  }
  return *recomputePending_;
}

void SyncEngine::markRecomputePending(const QString& table) {
  QSet<QString> tables = recomputePending();
  if (tables.contains(table)) return;
  tables.insert(table);
  QStringList list(tables.begin(), tables.end());
  list.sort();
  db_.setSetting(kRecomputePendingKey, list.join(QLatin1Char(',')));
  recomputePending_ = tables;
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
      OutboxTx(db).update<db::EntriesTable>(c);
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
