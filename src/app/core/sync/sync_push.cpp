// The outbox push: the queue read in table runs, sent in chunks one after another, refusals kept.
#include "core/sync/sync_engine.h"

#include "core/sync/sync_engine_parts.h"

#include <QPointer>
#include <QScopeGuard>

#include <QElapsedTimer>
#include <vector>
#include <algorithm>
#include <QMap>
#include <QTimer>
#include <QTimeZone>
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

namespace qirvane {

using namespace std::chrono_literals;
using sync::SyncTableEntry;
using sync::StockPullCapture;
using sync::ReportFlight;

// ---- push ----

struct SyncEngine::TableRun {
  QString table;
  QList<qint64> seqs;              // the run's rows, seq order
  QStringList ids;                 // first position of each row id
  QList<QByteArray> payloads;      // last queued state of each id, as the outbox keeps it
  QList<QList<qint64>> seqsById;   // the rows of each id, seq order
  QSet<qint64> accepted, handled;
  QList<Payload> settled;  // the backend's copies of rows a retry did not send again
  QStringList refused;     // the ids the backend refused, to be taken back

  // The rows of the ids at positions [start, end), seq order.
  QList<qint64> seqsOfRange(int start, int end) const {
    QList<qint64> out;
    for (int i = start; i < end; ++i) out << seqsById[i];
    std::sort(out.begin(), out.end());
    return out;
  }
};

// What one upsert of outbox rows sends: on its second attempt, only the rows that the
// backend does not hold newer than the version they were made from.
struct SyncEngine::PushAttempt {
  QString table;
  QStringList ids;
  QList<QByteArray> rows;
  int tries = 0;
  QList<Payload> settled;  // the backend's copies of the rows not sent again
};

// One upsert of outbox rows as the outbox keeps them (JSON text): the client sends them
// as they are, or parses them when it does not write its own bodies. Returns the
// backend's copies of the rows its second attempt did not send again.
QCoro::Task<QList<Payload>> SyncEngine::upsertTexts(QString table, QStringList ids, QList<QByteArray> rows, QString label) {
  auto state = std::make_shared<PushAttempt>();
  state->table = table;
  state->ids = std::move(ids);
  state->rows = std::move(rows);
  std::function<QCoro::Task<QList<Payload>>(CallOptions)> request = [this, state](CallOptions o) { return pushAttempt(state, o); };
  auto sent = net<QList<Payload>>(label, request);
  co_await sent;
  co_return state->settled;
}

// A second attempt follows a first whose answer never came: the backend may have
// written it, and another device may have changed the row after that. Sent again as it
// is, the older change would replace the newer one, so the rows go again only when the
// backend's copy is not newer than the one this device's change was made from (or it
// holds none); the others are left as the backend holds them, and their copies are
// stored here once their outbox rows are gone.
QCoro::Task<QList<Payload>> SyncEngine::pushAttempt(std::shared_ptr<PushAttempt> state, CallOptions options) {
  QPointer<SyncEngine> self(this);
  if (state->tries++ > 0 && !state->ids.isEmpty()) {
    const QString idColumn = sync::syncIdColumnOf(state->table);
    TableQuery q;
    q.table = state->table;
    q.filters << RowFilter::in(idColumn, state->ids);
    auto reading = client_.select(q, options);
    const QList<Payload> stored = co_await reading;
    if (!self) throw AppError::withCode(QStringLiteral("cancelled"));
    QHash<QString, Payload> byId;
    for (const Payload& r : stored) byId.insert(r.str(idColumn), r);
    QStringList ids;
    QList<QByteArray> rows;
    for (int i = 0; i < state->ids.size(); ++i) {
      const QString& id = state->ids[i];
      const auto there = byId.constFind(id);
      bool newer = false;
      if (there != byId.constEnd()) {
        // The backend's stamp against the one this device last took in (whole seconds).
        const QString stamp = there->str(QStringLiteral("server_updated_at")).left(19);
        const QDateTime at = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        const std::optional<qint64> base = query::scalarOpt<qint64>(
            db_.connection(), QStringLiteral("SELECT server_updated_at FROM \"%1\" WHERE \"%2\" = ?").arg(state->table, idColumn), id);
        newer = !at.isValid() || !base || QDateTime(at.date(), at.time(), QTimeZone::utc()).toSecsSinceEpoch() > *base;
      }
      if (newer) {
        log(QStringLiteral("push %1 %2: the backend holds it newer than this change was made from — not sent again").arg(state->table, id));
        state->settled << *there;
        continue;
      }
      ids << id;
      rows << state->rows[i];
    }
    state->ids = ids;
    state->rows = rows;
    if (state->rows.isEmpty()) co_return QList<Payload>{};
  }
  UpsertOptions u;
  u.onConflict = sync::syncIdColumnOf(state->table);  // profiles are keyed by their user
  auto sending = client_.upsertTexts(state->table, state->rows, u, options);
  QList<Payload> out = co_await sending;
  co_return out;
}

// Stores the backend's copies of rows a retried push left as the backend holds them (their
// outbox rows are gone by now), so this device shows the change that won.
QCoro::Task<> SyncEngine::storeSettled(QString table, QList<Payload> rows) {
  if (rows.isEmpty()) co_return;
  const SyncTableEntry* tbl = sync::findSyncTable(table);
  if (!tbl) co_return;
  try {
    auto store = storePage(pageJob(), tbl, std::move(rows), nullptr, QStringLiteral("push"), std::nullopt);
    co_await store;
  } catch (const std::exception& e) {
    log(QStringLiteral("push %1: storing the backend's copies failed: %2").arg(table, sync::errorTextOf(e)));
  }
}

// Drops refused rows: a refusal record (notifications keep none) and the outbox rows go.
bool SyncEngine::dropRefused(const QString& table, const QList<qint64>& seqs, const QString& text, const QString& kind) {
  if (table == QLatin1String("notifications")) {
    db_.clearOutboxRows(seqs);
    return true;
  }
  return db_.recordRefusal(seqs, text, kind);
}

QCoro::Task<SyncReport> SyncEngine::pushOnce() {
  QPointer<SyncEngine> self(this);
  // However the push ends, the deletes of what it sent are made durable once.
  const auto flushDeletes = qScopeGuard([&] {
    if (self) db_.flushSentOutboxRows();
  });
  SyncReport report;
  if (!runFlight_) sawOffline_ = false;
  setPhase(SyncStatus::Phase::pushing);
  const std::optional<QString> headText = db_.getSetting(QStringLiteral("outbox_transient_head"));
  QSet<qint64> skip;
  bool counted = false;
  std::optional<qint64> previousHead;
  while (self) {
    QList<AppDb::OutboxText> batch;
    bool allJson = true;
    for (AppDb::OutboxText& r : db_.nextOutboxTexts()) {
      if (skip.contains(r.seq)) continue;
      allJson = allJson && r.json;
      batch << std::move(r);
    }
    if (batch.isEmpty()) break;
    // The stored texts are sent as they are, so each must be one JSON text (one that is
    // not would break the request's array, or add rows of its own to it): SQLite checks
    // them as it reads the batch, and a batch holding any other text fails the push
    // before any request.
    if (!allJson) throw AppError::withCode(QStringLiteral("bad_json"));
    const qint64 head = batch.first().seq;
    if (previousHead && *previousHead == head) {
      report.errors << QStringLiteral("push stalled at outbox seq %1").arg(head);
      break;
    }
    bool halt = false;
    int i = 0;
    while (i < batch.size() && !halt) {
      TableRun run;
      run.table = batch[i].table;
      QHash<QString, int> position;
      while (i < batch.size() && batch[i].table == run.table) {
        AppDb::OutboxText& r = batch[i];
        run.seqs << r.seq;
        auto at = position.constFind(r.rowId);
        if (at == position.constEnd()) {
          position.insert(r.rowId, int(run.ids.size()));
          run.ids << r.rowId;
          run.payloads << std::move(r.payload);
          run.seqsById << QList<qint64>{r.seq};
        } else {
          run.payloads[*at] = std::move(r.payload);
          run.seqsById[*at] << r.seq;
        }
        ++i;
      }
      auto pushed = pushTableRun(&run, &report, &skip, &counted, &headText);
      halt = co_await pushed;
      if (!self) co_return report;
    }
    if (halt) break;
    previousHead = head;
  }
  if (self && !counted && headText) db_.deleteSetting(QStringLiteral("outbox_transient_head"));
  if (self && !runFlight_) settle(report);  // a push of its own (sign-out flush, restore)
  co_return report;
}

QCoro::Task<bool> SyncEngine::pushTableRun(TableRun* run, SyncReport* report, QSet<qint64>* skip, bool* counted,
                                           const std::optional<QString>* headText) {
  QPointer<SyncEngine> self(this);
  const QString& t = run->table;
  const int n = int(run->ids.size());
  bool halt = false;
  for (int start = 0; start < n && !halt; start += kChunk) {
    const int end = std::min(start + kChunk, n);
    const QList<qint64> seqs = run->seqsOfRange(start, end);
    std::exception_ptr failure;
    try {
      auto sent = upsertTexts(t, run->ids.mid(start, end - start), run->payloads.mid(start, end - start),
                              QStringLiteral("push %1 %2/%3").arg(t).arg(end).arg(n));
      run->settled += co_await sent;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return true;
    if (!failure) {
      for (qint64 s : seqs) run->accepted.insert(s);
      continue;
    }
    const QString e = sync::textOf(failure);
    log(QStringLiteral("push %1 FAILED: %2").arg(t, e));
    bool transient = false, schemaWait = false;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& ex) {
      transient = sync::isTransientPushError(ex);
      schemaWait = sync::isSchemaCacheWait(ex);
    } catch (...) {
    }
    const auto refusal = sync::refusalKind(e);
    const bool many = end - start > 1;
    if (refusal && many) {
      // One refused row must not take its neighbours with it: the chunk goes row by
      // row and only the rows the backend refuses are dropped.
      report->errors << t + QStringLiteral(" dropped (%1): ").arg(*refusal) + e;
      auto solo = pushChunkSolo(run, start, end, &run->handled, skip, report);
      halt = co_await solo;
    } else if (refusal) {
      if (dropRefused(t, seqs, e, *refusal)) {
        for (qint64 s : seqs) run->handled.insert(s);
        run->refused << run->ids.mid(start, end - start);
      }
      // Notifications keep no refusal record, so their text names no kind.
      report->errors << (t == QLatin1String("notifications") ? t + QStringLiteral(" dropped: ")
                                                              : t + QStringLiteral(" dropped (%1): ").arg(*refusal)) +
                            e;
    } else if (transient && !schemaWait) {
      bool solo = false;
      if (!*counted && !seqs.isEmpty()) {
        const int c = sync::outboxTransientHeadCount(*headText, seqs.first()) + 1;
        Payload head;
        head.set(QStringLiteral("seq"), seqs.first()).set(QStringLiteral("count"), c);
        db_.setSetting(QStringLiteral("outbox_transient_head"), head.toString());
        solo = c >= 3;
        *counted = true;
      }
      report->errors << t + QStringLiteral(": ") + e;
      if (solo) {
        auto pass = pushChunkSolo(run, start, end, &run->handled, skip, report);
        halt = co_await pass;
      } else {
        db_.noteOutboxError(seqs, e);
        halt = true;
      }
    } else if (schemaWait) {
      db_.noteOutboxError(seqs, e);
      report->errors << t + QStringLiteral(": ") + e;
      halt = true;
    } else if (many) {
      // A permanent failure: find the bad row before counting attempts, so the rest of
      // the chunk is not held back until it is stuck.
      report->errors << t + QStringLiteral(": ") + e;
      auto solo = pushChunkSolo(run, start, end, &run->handled, skip, report);
      halt = co_await solo;
    } else if (t == QLatin1String("notifications")) {
      // A notification the backend will never take goes: nobody wrote it by hand, and
      // kept it would count as an unsent change for good.
      db_.clearOutboxRows(seqs);
      for (qint64 s : seqs) run->handled.insert(s);
      report->errors << t + QStringLiteral(" dropped: ") + e;
    } else {
      db_.markOutboxError(seqs, e);
      report->errors << t + QStringLiteral(": ") + e;
      halt = true;
    }
    if (!self) co_return true;
  }
  QList<qint64> done;
  for (qint64 s : run->seqs)
    if (run->accepted.contains(s) && !run->handled.contains(s) && !skip->contains(s)) done << s;
  if (!done.isEmpty()) {
    db_.clearSentOutboxRows(done);
    report->pushed += int(done.size());
  }
  auto settled = storeSettled(t, std::exchange(run->settled, {}));
  co_await settled;
  if (!self) co_return true;
  if (t != QLatin1String("notifications") && !run->refused.isEmpty()) {
    auto back = takeBackRefused(t, std::exchange(run->refused, {}));
    co_await back;
  }
  co_return halt;
}

QCoro::Task<bool> SyncEngine::pushChunkSolo(TableRun* run, int start, int end, QSet<qint64>* handled, QSet<qint64>* skip,
                                            SyncReport* report) {
  QPointer<SyncEngine> self(this);
  const QString& t = run->table;
  const int m = end - start;
  QList<sync::SoloFailure> failures;
  int streak = 0;
  bool pushedAny = false;
  int stoppedAt = end;
  for (int i = start; i < end; ++i) {
    const QString id = run->ids[i];
    const QList<qint64> seqs = run->seqsById[i];
    std::exception_ptr failure;
    try {
      auto sent = upsertTexts(t, {id}, {run->payloads[i]}, QStringLiteral("push %1 alone %2/%3").arg(t).arg(i - start + 1).arg(m));
      run->settled += co_await sent;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return true;
    if (!failure) {
      db_.clearSentOutboxRows(seqs);
      for (qint64 s : seqs) handled->insert(s);
      report->pushed += int(seqs.size());
      pushedAny = true;
      streak = 0;
      continue;
    }
    const QString e = sync::textOf(failure);
    log(QStringLiteral("push %1 alone FAILED (%2): %3").arg(t, id, e));
    const auto refusal = sync::refusalKind(e);
    bool passing = false;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& ex) {
      passing = sync::isTransientPushError(ex) || sync::isSchemaCacheWait(ex);
    } catch (...) {
    }
    if (!refusal && !passing && t == QLatin1String("notifications")) {
      db_.clearOutboxRows(seqs);
      for (qint64 s : seqs) handled->insert(s);
      report->errors << t + QStringLiteral(" dropped: ") + e;
    } else if (!refusal) {
      failures << sync::SoloFailure{failure, seqs};
      report->errors << t + QStringLiteral(" (alone): ") + e;
      if (!pushedAny && streak + 1 >= 3) {
        stoppedAt = i + 1;
        break;
      }
      ++streak;
    } else {
      if (dropRefused(t, seqs, e, *refusal)) {
        for (qint64 s : seqs) handled->insert(s);
        run->refused << id;
      }
      report->errors << t + QStringLiteral(" dropped: ") + e;
    }
  }
  bool allWaits = !failures.isEmpty();
  for (const sync::SoloFailure& f : failures) {
    bool wait = false;
    try {
      std::rethrow_exception(f.error);
    } catch (const std::exception& ex) {
      wait = sync::isSchemaCacheWait(ex) || (!pushedAny && sync::isOfflinePushError(ex));
    } catch (...) {
    }
    const QString text = sync::textOf(f.error);
    if (wait) {
      db_.noteOutboxError(f.seqs, text);
    } else {
      db_.markOutboxError(f.seqs, text);
      allWaits = false;
    }
    for (qint64 s : f.seqs) skip->insert(s);
  }
  for (int i = stoppedAt; i < end; ++i)
    for (qint64 s : run->seqsById[i]) skip->insert(s);
  co_return allWaits && !pushedAny;
}

}  // namespace qirvane
