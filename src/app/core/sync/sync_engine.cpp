#include "core/sync/sync_engine.h"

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

namespace sync {

// One run, push or pull in flight: every caller awaits the same result. finish() is
// idempotent, so a watchdog can complete the flight before its work ends.
class ReportFlight : public QObject {
  Q_OBJECT
 public:
  bool done = false;
  SyncReport report;
  std::exception_ptr error;
  void finish(SyncReport r, std::exception_ptr e = nullptr) {
    if (done) return;
    done = true;
    report = std::move(r);
    error = e;
    emit finished();
  }
 signals:
  void finished();
};

namespace {

void armWatch(QPointer<QObject> context, qint64 limitMs, std::shared_ptr<std::function<quint64()>> mark,
              std::shared_ptr<std::function<void()>> expire, quint64 seen) {
  if (!context) return;
  TimerSource::current().start(limitMs, context, [context, limitMs, mark, expire, seen] {
    const quint64 now = (*mark)();
    if (now != seen) armWatch(context, limitMs, mark, expire, now);
    else (*expire)();
  });
}

}  // namespace

void watchProgress(QObject* context, qint64 limitMs, std::function<quint64()> mark, std::function<void()> expire) {
  auto m = std::make_shared<std::function<quint64()>>(std::move(mark));
  const quint64 start = (*m)();
  armWatch(context, limitMs, m, std::make_shared<std::function<void()>>(std::move(expire)), start);
}

namespace {

QCoro::Task<SyncReport> awaitFlight(std::shared_ptr<ReportFlight> f) {
  if (!f->done) {
    auto signal = qCoro(f.get(), &ReportFlight::finished);
    co_await signal;
  }
  if (f->error) std::rethrow_exception(f->error);
  SyncReport r = f->report;
  co_return r;
}

QCoro::Task<> drive(std::shared_ptr<ReportFlight> f, QCoro::Task<SyncReport> work) {
  std::exception_ptr error;
  SyncReport r;
  try {
    r = co_await work;
  } catch (...) {
    error = std::current_exception();
  }
  f->finish(std::move(r), error);
}

// Pulled rows are committed without waiting for the disk: each slice of a page is its
// own transaction (hundreds of them in a first sync), and each waited for a flush of the
// log. Nothing is lost that matters: the page's cursor is committed after its slices,
// with the connection's own flush, and the log is written in order, so a flushed cursor
// means its rows are on the disk too, and slices lost with the machine's power are
// fetched again by the next pull. The connection's own level comes back for everything
// else.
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

// A one-shot wait on the program's timer source (virtual in tests).
class Waker : public QObject {
  Q_OBJECT
 signals:
  void fired();
};

QCoro::Task<> sleepOn(qint64 ms) {
  auto waker = std::make_shared<Waker>();
  Waker* w = waker.get();
  TimerSource::current().start(ms, w, [w] { emit w->fired(); });
  auto signal = qCoro(w, &Waker::fired);
  co_await signal;
}

// Lets the event loop turn between two slices of a long write.
// (Not qCoro on QTimer::timeout: Qt hands its functor slot a null QPrivateSignal.)
QCoro::Task<> yieldTurn() {
  auto done = QCoro::sleepFor(std::chrono::milliseconds(0));
  co_await done;
}

bool isAuthError(const std::exception& e) {
  const auto* b = dynamic_cast<const BackendError*>(&e);
  if (!b) return false;
  if (b->code() == QLatin1String("401") || b->code() == QLatin1String("PGRST301")) return true;
  const QString m = b->message().toLower();
  return m.contains(QLatin1String("jwt")) || m.contains(QLatin1String("expired"));
}

bool isDefiniteAuthCode(const std::exception& e) {
  const auto* b = dynamic_cast<const BackendError*>(&e);
  return b && (b->code() == QLatin1String("401") || b->code() == QLatin1String("PGRST301"));
}

bool isDefinitiveAuthFailure(const std::exception& e) {
  const auto* b = dynamic_cast<const BackendError*>(&e);
  return b && (b->status() == 400 || b->status() == 401 || b->status() == 403);
}

bool isTimeoutError(const std::exception& e) {
  const auto* a = dynamic_cast<const AppError*>(&e);
  return a && !dynamic_cast<const BackendError*>(&e) && a->code() == QLatin1String("timeout");
}

QString textOf(std::exception_ptr p) {
  try {
    std::rethrow_exception(p);
  } catch (const std::exception& e) {
    return errorTextOf(e);
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

QString encodeBizComplete(QStringList ids) {
  ids.sort();
  Payload::Json a = Payload::Json::array();
  for (const QString& s : ids) a.push_back(toStd(s));
  return fromStd(a.dump());
}

std::optional<QSet<QString>> decodeBizComplete(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  const auto p = Payload::tryParse(text->toUtf8());
  if (!p || !p->json().is_array()) return std::nullopt;
  QSet<QString> out;
  for (const auto& v : p->json()) {
    if (!v.is_string()) return std::nullopt;
    out.insert(fromStd(v.get<std::string>()));
  }
  return out;
}

// The next keyset of a page from its last row: none unless both values are usable.
std::optional<PullCursor> cursorFromRow(const Payload::Json& stamp, const Payload::Json& id) {
  if (!stamp.is_string() || !id.is_string()) return std::nullopt;
  const QString s = cursor::normalizeStamp(fromStd(stamp.get<std::string>()));
  const QString i = fromStd(id.get<std::string>());
  if (i.isEmpty() || i.contains(QLatin1Char('|')) || !cursor::isWireSafe(s)) return std::nullopt;
  return PullCursor{s, i};
}

const Payload::Json& field(const Payload& row, const char* key) {
  static const Payload::Json null;
  const auto it = row.json().find(key);
  return it == row.json().end() ? null : *it;
}

bool anyChanged(const QSet<QString>& changed, std::initializer_list<const char*> tables) {
  for (const char* t : tables)
    if (changed.contains(QString::fromLatin1(t))) return true;
  return false;
}

bool entriesFailed(const SyncReport& report) {
  for (const QString& e : report.errors)
    if (e.startsWith(QLatin1String("entries:"))) return true;
  return false;
}

// Runs a repair once per database: its setting holds "1" afterwards.
void runOnce(AppDb& db, const char* key, const std::function<void()>& repair) {
  const QString k = QString::fromLatin1(key);
  if (db.getSetting(k)) return;
  repair();
  db.setSetting(k, QStringLiteral("1"));
}

}  // namespace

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

}  // namespace sync

using sync::ReportFlight;

QString SyncReport::toString() const {
  QString s = QStringLiteral("pushed=%1 pulled=%2").arg(pushed).arg(pulled);
  if (!errors.isEmpty()) s += QStringLiteral(" errors=") + errors.join(QStringLiteral("; "));
  return s;
}

QString lastSyncedText(const QDateTime& t) {
  return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

SyncEngine::SyncEngine(AppDb& db, BackendClient& client, QObject* parent) : QObject(parent), db_(db), client_(client) {}
SyncEngine::~SyncEngine() {
  // A pass that ended with the engine leaves its kept sums for the database to fill.
  if (!keptSuspended_) return;
  try {
    db_.transaction([&] { kept::resumeAll(db_.connection()); });
  } catch (...) {
    // A closed file gets them back at its next open.
  }
}

void SyncEngine::log(const QString& message) {
  logLine("[sync] ", message);
  if (logSink) logSink(message);
}

bool SyncEngine::sessionMissing() const { return !client_.currentSession().has_value(); }

void SyncEngine::setPhase(SyncStatus::Phase phase, const QString& reason) { status_.set(SyncStatus{phase, reason}); }

// The status after a run or a lone pull: idle when clean, waiting for the network when
// a request failed on the network or timed out, else the first error.
void SyncEngine::settle(const SyncReport& report) {
  if (report.ok()) setPhase(SyncStatus::Phase::idle);
  else if (sawOffline_) setPhase(SyncStatus::Phase::waitingForNetwork, report.errors.first());
  else setPhase(SyncStatus::Phase::error, report.errors.first());
}

// ---- single-flight entry points ----

std::shared_ptr<ReportFlight> SyncEngine::joinOrStart(std::shared_ptr<ReportFlight>& slot,
                                                      QCoro::Task<SyncReport> (SyncEngine::*work)(), qint64 watchdogMs) {
  if (slot) return slot;
  auto f = std::make_shared<ReportFlight>();
  slot = f;
  std::weak_ptr<ReportFlight> weak = f;
  std::shared_ptr<ReportFlight>* slotPtr = &slot;
  connect(f.get(), &ReportFlight::finished, this, [slotPtr, weak] {
    auto g = weak.lock();
    if (g && *slotPtr == g) slotPtr->reset();
  });
  if (watchdogMs > 0) {
    // Cut only when no backend answer came for the whole limit: a long first sync that
    // keeps receiving pages is not cut in the middle.
    QPointer<SyncEngine> self(this);
    sync::watchProgress(
        f.get(), watchdogMs, [self] { return self ? self->answers_ : 0; },
        [weak] {
          if (auto g = weak.lock()) {
            SyncReport r;
            r.errors << QStringLiteral("sync watchdog hit 150s");
            g->finish(r);
          }
        });
  }
  spawn(sync::drive(f, (this->*work)()), this, QStringLiteral("sync"));
  return f;
}

QCoro::Task<bool> SyncEngine::held() {
  if (!holdWhile) co_return false;
  QPointer<SyncEngine> self(this);
  QString failure;
  bool offline = false;
  try {
    auto ask = holdWhile();
    const bool hold = co_await ask;
    co_return hold;
  } catch (const std::exception& e) {
    failure = sync::errorTextOf(e);
    offline = sync::isOfflinePushError(e);
  } catch (...) {
    failure = QStringLiteral("unknown error");
  }
  // The check could not be made (no network, the backend away): the session may still
  // wait for its second factor, so nothing goes out; the next trigger asks again.
  if (self) {
    log(QStringLiteral("hold check failed, holding: ") + failure);
    // Lost to the network: the engine waits for it as after a run that failed there
    // (the scheduler's quick retries follow this status).
    if (offline && !runFlight_ && !pushFlight_ && !pullFlight_)
      setPhase(SyncStatus::Phase::waitingForNetwork, QString::fromLatin1(sync::kHeldError));
  }
  co_return true;
}

namespace {
// The report of a run or push held back: not sent, so never "saved to the cloud".
SyncReport heldReport() {
  SyncReport r;
  r.errors << QString::fromLatin1(sync::kHeldError);
  return r;
}
}  // namespace

QCoro::Task<SyncReport> SyncEngine::syncNow() {
  if (restoring_ || sessionMissing()) co_return SyncReport{};
  if (holdWhile) {
    // The engine may be gone (sign-out, account switch) when the hold check answers.
    QPointer<SyncEngine> self(this);
    auto hold = held();
    const bool holding = co_await hold;
    if (!self) co_return SyncReport{};
    if (holding) co_return heldReport();
  }
  if (!runFlight_) sawOffline_ = false;
  auto flight = joinOrStart(runFlight_, &SyncEngine::runOnce, kWatchdogMs);
  auto wait = sync::awaitFlight(flight);
  SyncReport r = co_await wait;
  co_return r;
}

QCoro::Task<SyncReport> SyncEngine::pushNow() {
  if (sessionMissing()) co_return SyncReport{};
  if (holdWhile) {
    // The engine may be gone (sign-out, account switch) when the hold check answers.
    QPointer<SyncEngine> self(this);
    auto hold = held();
    const bool holding = co_await hold;
    if (!self) co_return SyncReport{};
    if (holding) co_return heldReport();
  }
  auto flight = joinOrStart(pushFlight_, &SyncEngine::pushOnce, 0);
  auto wait = sync::awaitFlight(flight);
  SyncReport r = co_await wait;
  co_return r;
}

QCoro::Task<SyncReport> SyncEngine::pull() {
  if (sessionMissing()) co_return SyncReport{};
  if (holdWhile) {
    // The engine may be gone (sign-out, account switch) when the hold check answers.
    QPointer<SyncEngine> self(this);
    auto hold = held();
    if (co_await hold || !self) co_return SyncReport{};
  }
  auto flight = joinOrStart(pullFlight_, &SyncEngine::pullOnce, 0);
  auto wait = sync::awaitFlight(flight);
  SyncReport r = co_await wait;
  co_return r;
}

QCoro::Task<SyncReport> SyncEngine::runOnce() {
  QPointer<SyncEngine> self(this);
  auto fresh = ensureFreshSession();
  co_await fresh;
  auto push = pushNow();
  SyncReport report = co_await push;
  if (!self) co_return report;
  if (report.pushed > 0 && afterPush) {
    try {
      spawn(afterPush(), this, QStringLiteral("after push"));
    } catch (...) {
    }
  }
  auto pulling = pull();
  SyncReport pulled = co_await pulling;
  if (!self) co_return report;
  report.pulled = pulled.pulled;
  report.errors = report.errors + pulled.errors;
  report.entriesChanged = pulled.entriesChanged;
  if (pulled.entriesChanged) {
    try {
      const int n = flagNewDuplicates(db_);
      if (n > 0) {
        log(QStringLiteral("flagged %1 possible duplicate entries").arg(n));
        if (onDuplicatesFlagged) onDuplicatesFlagged(n);
      }
    } catch (const std::exception& e) {
      report.errors << QStringLiteral("duplicates: ") + sync::errorTextOf(e);
    }
  }
  if (pulled.ok()) db_.setSetting(QStringLiteral("last_synced_at"), lastSyncedText(now()));
  settle(report);
  co_return report;
}

QCoro::Task<bool> SyncEngine::ensurePushed(QString partyId) {
  QPointer<SyncEngine> self(this);
  const qint64 deadline = nowMs() + 12000;
  while (self) {
    if (!DeletionQueries(db_).pendingOutboxRowIds(QStringLiteral("parties")).contains(partyId)) co_return true;
    if (nowMs() > deadline) co_return false;
    auto run = syncNow();
    co_await run;
    auto wait = sync::sleepOn(300);
    co_await wait;
  }
  co_return false;
}

// ---- session ----

QCoro::Task<> SyncEngine::ensureFreshSession() {
  const auto s = client_.currentSession();
  if (!s) co_return;
  if (s->expiresAt <= 0 || s->expiresAt <= (nowMs() + 120000) / 1000) {
    auto refresh = refreshSession();
    co_await refresh;
  }
}

QCoro::Task<> SyncEngine::refreshSession() {
  QPointer<SyncEngine> self(this);
  std::exception_ptr failure;
  try {
    auto r = client_.refreshSession(CallOptions::limit(10s));
    co_await r;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    log(QStringLiteral("session refreshed"));
    co_return;
  }
  bool definitive = false;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    definitive = sync::isDefinitiveAuthFailure(e);
  } catch (...) {
  }
  if (definitive) {
    log(QStringLiteral("session refresh REJECTED (%1) — account/session gone, signing out").arg(sync::textOf(failure)));
    try {
      auto out = client_.signOut(CallOptions::limit(10s));
      co_await out;
    } catch (...) {
    }
  } else {
    log(QStringLiteral("session refresh failed (transient, kept): ") + sync::textOf(failure));
  }
}

QCoro::Task<> SyncEngine::forceReauth() {
  log(QStringLiteral("session unrecoverable after %1 tries — signing out for a clean re-login").arg(authRejectStreak_));
  authRejectStreak_ = 0;
  try {
    auto out = client_.signOut(CallOptions::limit(10s));
    co_await out;
  } catch (...) {
  }
}

// ---- the network guard ----

template <typename T>
QCoro::Task<T> SyncEngine::net(QString label, std::function<QCoro::Task<T>(CallOptions)> request) {
  QPointer<SyncEngine> self(this);
  std::exception_ptr last;
  bool refreshed = false;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    QElapsedTimer clock;
    clock.start();
    std::exception_ptr failure;
    std::optional<T> value;
    try {
      auto task = request(CallOptions::limit(std::chrono::milliseconds(attemptLimitMs)));
      value.emplace(co_await task);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) {
      if (failure) std::rethrow_exception(failure);
      co_return std::move(*value);
    }
    if (!failure) {
      log(QStringLiteral("%1 ok in %2ms").arg(label).arg(clock.elapsed()));
      authRejectStreak_ = 0;
      ++answers_;
      co_return std::move(*value);
    }
    last = failure;
    bool timeout = false, auth = false, definite = false, offline = false;
    QString code;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      timeout = sync::isTimeoutError(e);
      auth = sync::isAuthError(e);
      definite = sync::isDefiniteAuthCode(e);
      offline = sync::isOfflinePushError(e);
      if (const auto* a = dynamic_cast<const AppError*>(&e)) code = a->code();
    } catch (...) {
    }
    if (timeout) {
      sawOffline_ = true;
      log(QStringLiteral("%1 TIMEOUT after %2ms (attempt %3)").arg(label).arg(clock.elapsed()).arg(attempt));
      continue;
    }
    if (offline) sawOffline_ = true;
    if (auth && attempt == 1) {
      log(QStringLiteral("%1 auth error (%2) — refreshing session + retry").arg(label, code));
      auto refresh = refreshSession();
      co_await refresh;
      refreshed = true;
      if (!self) std::rethrow_exception(failure);
      continue;
    }
    if (auth && attempt == 2 && refreshed && definite) {
      ++authRejectStreak_;
      log(QStringLiteral("%1 auth rejected after refresh (streak=%2/%3)").arg(label).arg(authRejectStreak_).arg(kAuthRejectLimit));
      if (authRejectStreak_ >= kAuthRejectLimit) {
        auto re = forceReauth();
        co_await re;
      }
    }
    std::rethrow_exception(failure);
  }
  std::rethrow_exception(last);
}

// ---- push ----

struct SyncEngine::TableRun {
  QString table;
  QList<db::OutboxData> rows;   // seq order
  QStringList ids;               // first position of each row id
  QList<Payload> payloads;       // last queued state of each id
  QSet<qint64> accepted, handled;

  QList<qint64> seqsOf(const QString& rowId) const {
    QList<qint64> out;
    for (const auto& r : rows)
      if (r.rowId() == rowId) out << r.seq();
    return out;
  }
  QList<qint64> seqsOfRange(int start, int end) const {
    QSet<QString> ids2;
    for (int i = start; i < end; ++i) ids2.insert(ids[i]);
    QList<qint64> out;
    for (const auto& r : rows)
      if (ids2.contains(r.rowId())) out << r.seq();
    return out;
  }
};

QCoro::Task<> SyncEngine::upsertRows(QString table, QList<Payload> rows, QString label) {
  UpsertOptions u;
  BackendClient* c = &client_;
  std::function<QCoro::Task<QList<Payload>>(CallOptions)> request = [c, table, rows, u](CallOptions o) {
    return c->upsert(table, rows, u, o);
  };
  auto sent = net<QList<Payload>>(label, request);
  co_await sent;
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
  SyncReport report;
  if (!runFlight_) sawOffline_ = false;
  setPhase(SyncStatus::Phase::pushing);
  const std::optional<QString> headText = db_.getSetting(QStringLiteral("outbox_transient_head"));
  QSet<qint64> skip;
  bool counted = false;
  std::optional<qint64> previousHead;
  while (self) {
    QList<db::OutboxData> batch;
    for (const auto& r : db_.nextOutboxBatch())
      if (!skip.contains(r.seq())) batch << r;
    if (batch.isEmpty()) break;
    const qint64 head = batch.first().seq();
    if (previousHead && *previousHead == head) {
      report.errors << QStringLiteral("push stalled at outbox seq %1").arg(head);
      break;
    }
    bool halt = false;
    int i = 0;
    while (i < batch.size() && !halt) {
      TableRun run;
      run.table = batch[i].targetTable();
      QHash<QString, int> position;
      while (i < batch.size() && batch[i].targetTable() == run.table) {
        const auto& r = batch[i];
        run.rows << r;
        Payload p = Payload::parse(r.payloadJson());
        auto at = position.constFind(r.rowId());
        if (at == position.constEnd()) {
          position.insert(r.rowId(), int(run.ids.size()));
          run.ids << r.rowId();
          run.payloads << p;
        } else {
          run.payloads[*at] = p;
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
      auto sent = upsertRows(t, run->payloads.mid(start, end - start),
                             QStringLiteral("push %1 %2/%3").arg(t).arg(end).arg(n));
      co_await sent;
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
      report->errors << t + QStringLiteral(": ") + e;
      auto solo = pushChunkSolo(run, start, end, &run->handled, skip, report);
      halt = co_await solo;
    } else if (refusal) {
      if (dropRefused(t, seqs, e, *refusal))
        for (qint64 s : seqs) run->handled.insert(s);
      report->errors << t + QStringLiteral(" dropped (%1): ").arg(*refusal) + e;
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
    } else {
      db_.markOutboxError(seqs, e);
      report->errors << t + QStringLiteral(": ") + e;
      halt = true;
    }
    if (!self) co_return true;
  }
  QList<qint64> done;
  for (const auto& r : run->rows)
    if (run->accepted.contains(r.seq()) && !run->handled.contains(r.seq()) && !skip->contains(r.seq())) done << r.seq();
  if (!done.isEmpty()) {
    db_.clearOutboxRows(done);
    report->pushed += int(done.size());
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
    const QList<qint64> seqs = run->seqsOf(id);
    std::exception_ptr failure;
    try {
      auto sent = upsertRows(t, {run->payloads[i]}, QStringLiteral("push %1 alone %2/%3").arg(t).arg(i - start + 1).arg(m));
      co_await sent;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return true;
    if (!failure) {
      db_.clearOutboxRows(seqs);
      for (qint64 s : seqs) handled->insert(s);
      report->pushed += int(seqs.size());
      pushedAny = true;
      streak = 0;
      continue;
    }
    const QString e = sync::textOf(failure);
    log(QStringLiteral("push %1 alone FAILED (%2): %3").arg(t, id, e));
    const auto refusal = sync::refusalKind(e);
    if (!refusal) {
      failures << sync::SoloFailure{failure, seqs};
      report->errors << t + QStringLiteral(" (alone): ") + e;
      if (!pushedAny && streak + 1 >= 3) {
        stoppedAt = i + 1;
        break;
      }
      ++streak;
    } else {
      if (dropRefused(t, seqs, e, *refusal))
        for (qint64 s : seqs) handled->insert(s);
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
    for (qint64 s : run->seqsOf(run->ids[i])) skip->insert(s);
  co_return allWaits && !pushedAny;
}

// ---- pull ----

struct SyncEngine::PassState {
  SyncReport report;
  QSet<QString> changed;
  StockPullCapture capture;
  std::optional<QStringList> businessFilter;
  QStringList coreList;
  bool ownsProgress = false;
};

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
  const sync::PulledRowsFlush flush(db_.connection());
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

QCoro::Task<int> SyncEngine::pageTable(const SyncTableEntry* tbl, StockPullCapture* capture,
                                       std::optional<QStringList> businessIds, PageMode mode) {
  QPointer<SyncEngine> self(this);
  const QString idColumn = tbl->idColumn();
  const QString label = mode == PageMode::cursor ? QStringLiteral("pull") : QStringLiteral("backfill");
  int total = 0;
  // A page run writes hundreds of pages a commit: see AppDb::WideLog.
  const AppDb::WideLog wide(db_);
  std::optional<PullCursor> keyset;
  QDateTime since = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  bool first = true;
  for (;;) {
    if (mode == PageMode::cursor) {
      keyset = db_.pullCursorFor(tbl->table);
      if (!keyset) since = db_.cursorFor(tbl->table).value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    } else if (first) {
      keyset.reset();
    }
    first = false;
    TableQuery q;
    q.table = tbl->table;
    if (businessIds) q.filters << RowFilter::in(QStringLiteral("business_id"), *businessIds);
    if (keyset) {
      q.filters << RowFilter::gte(QStringLiteral("server_updated_at"), keyset->stamp);
      q.after = KeysetAfter{keyset->stamp, keyset->id, QStringLiteral("server_updated_at"), idColumn};
    } else if (mode == PageMode::cursor) {
      q.filters << RowFilter::gt(QStringLiteral("server_updated_at"), isoUtc(since));
    }
    q.order = QStringList{QStringLiteral("server_updated_at"), idColumn};
    q.limit = tbl->pageSize;
    BackendClient* c = &client_;
    std::function<QCoro::Task<QList<Payload>>(CallOptions)> request = [c, q](CallOptions o) { return c->select(q, o); };
    auto fetch = net<QList<Payload>>(label + QLatin1Char(' ') + tbl->table, request);
    const QList<Payload> page = co_await fetch;
    if (!self) co_return total;
    if (page.isEmpty()) {
      if (mode == PageMode::cursor && !db_.cursorFor(tbl->table)) db_.setCursor(tbl->table, QDateTime::fromMSecsSinceEpoch(1));
      co_return total;
    }
    // Every identity first: a row without one fails the whole page before any write.
    for (const Payload& row : page) tbl->rowId(row);
    int next = 0;
    while (next < page.size()) {
      applyPage(*tbl, page, capture, label, &next);
      if (next < page.size()) {
        auto turn = sync::yieldTurn();
        co_await turn;
        if (!self) co_return total;
      }
    }
    const Payload& last = page.last();
    const Payload::Json& stampValue = sync::field(last, "server_updated_at");
    const auto nextKeyset = sync::cursorFromRow(stampValue, sync::field(last, toStd(idColumn).c_str()));
    if (mode == PageMode::cursor) {
      if (!stampValue.is_string()) throw AppError::withCode(QStringLiteral("bad_row"), QStringLiteral("page without a change stamp"));
      const auto time = parseIsoLenient(fromStd(stampValue.get<std::string>()));
      if (!time) throw AppError::withCode(QStringLiteral("bad_row"), QStringLiteral("unreadable change stamp"));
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

QCoro::Task<> SyncEngine::pullOneOfPass(const SyncTableEntry* tbl, PassState* pass) {
  QPointer<SyncEngine> self(this);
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

QCoro::Task<SyncReport> SyncEngine::pullOnce() {
  QPointer<SyncEngine> self(this);
  PassState pass;
  if (restoring_) co_return pass.report;
  if (!runFlight_) sawOffline_ = false;
  setPhase(SyncStatus::Phase::pulling);
  scopeGrantSeen_ = false;
  if (!db_.cursorFor(QStringLiteral("businesses")) && !corePulled_.isEmpty()) {
    corePulled_.clear();
    coreReady_.set(false);
  }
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

  // A pull into a file whose entries have never been pulled (a new device, or entries
  // fetched again whole) leaves the kept sums out row by row and fills them once, off
  // this thread, before the pass goes on to its recomputes.
  const bool bulkPull = !db_.cursorFor(QStringLiteral("entries"));
  if (bulkPull && !keptSuspended_) {
    db_.transaction([&] { kept::suspendAll(db_.connection()); });
    keptSuspended_ = true;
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

  SyncReport& report = pass.report;
  if (keptSuspended_) {
    auto refill = resumeKeptSums(&report);
    co_await refill;
    if (!self) {
      resetter.owns = false;
      co_return report;
    }
  }
  if (pass.changed.contains(QStringLiteral("history_purges")) || pass.changed.contains(QStringLiteral("edit_logs")))
    guarded(report, QStringLiteral("purge replay"), [&] { DeletionQueries(db_).replayRecentHistoryPurges(); });

  bool marker = db_.cursorFor(QStringLiteral("_entries_complete")).has_value();
  if (!marker && !sync::entriesFailed(report)) {
    auto count = serverCount(QStringLiteral("entries"));
    const auto server = co_await count;
    if (!self) {
      resetter.owns = false;
      co_return report;
    }
    const qint64 localEntries = db_.localRowCount(QStringLiteral("entries"));
    const qint64 pending = DeletionQueries(db_).pendingOutboxRowIds(QStringLiteral("entries")).size();
    if (server && localEntries - pending >= *server) {
      db_.setCursor(QStringLiteral("_entries_complete"), now());
      marker = true;
    } else if (server && localEntries < *server && !pass.changed.contains(QStringLiteral("entries")) && entriesResetAllowed_) {
      entriesResetAllowed_ = false;
      db_.resetCursorFor(QStringLiteral("entries"));
    }
  }

  // Tables stored by an earlier run that ended before its rebuild count as changed.
  const QSet<QString> carried = recomputePending() - pass.changed;
  const QSet<QString> changed = pass.changed + carried;
  const qsizetype errorsBefore = report.errors.size();
  if (sync::anyChanged(changed, {"entries", "khatas", "parties", "businesses"}))
    guarded(report, QStringLiteral("recompute"), [&] { recomputeBalances(marker); });
  if (sync::anyChanged(changed, {"wallet_transactions", "wallets"}))
    guarded(report, QStringLiteral("wallet recompute"), [&] { recomputeWallets(); });
  if (sync::anyChanged(changed, {"supplier_purchases", "supplier_payments", "supplier_accounts"}))
    guarded(report, QStringLiteral("supplier recompute"), [&] { SupplierQueries(db_).recomputeSupplierBalances(); });
  if (sync::anyChanged(changed, {"installment_plans"}) && marker && !sync::entriesFailed(report))
    guarded(report, QStringLiteral("installment recompute"), [&] { reconcileInstallments(); });
  if (sync::anyChanged(carried, {"stock_movements", "products", "product_variants", "stock_lots"}))
    rebuildAllStock(report, QStringLiteral("carried stock recompute"));  // the earlier run's products are not known
  else if (sync::anyChanged(changed, {"stock_movements", "products", "product_variants", "stock_lots"}))
    convergeStock(pass.capture, report, QStringLiteral("stock recompute"));
  if (report.errors.size() == errorsBefore) clearRecomputePending();
  report.entriesChanged = pass.changed.contains(QStringLiteral("entries"));

  if (scopeGrantSeen_) {
    scopeGrantSeen_ = false;
    std::exception_ptr failure;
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
        recomputeBalances(marker);
        if (marker && !sync::entriesFailed(report))
          guarded(report, QStringLiteral("installment recompute"), [&] { reconcileInstallments(); });
        convergeStock(capture, report, QStringLiteral("scope stock recompute"));
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) report.errors << QStringLiteral("scope re-pull: ") + sync::textOf(failure);
  }

  bool stockRebuilt = false;
  guarded(report, QStringLiteral("deletion tombstones"), [&] {
    const int n = DeletionQueries(db_).applyDeletionTombstones();
    if (n > 0) {
      log(QStringLiteral("deletion tombstones applied: %1 row(s)").arg(n));
      recomputeBalances(marker);
      recomputeWallets();
      stockRebuilt = rebuildAllStock(report, QStringLiteral("tombstone stock"));
    }
  });
  guarded(report, QStringLiteral("money tombstones"), [&] {
    const int n = DeletionQueries(db_).applyMoneySpineTombstones();
    if (n > 0) {
      log(QStringLiteral("money-spine tombstones applied: %1 row(s)").arg(n));
      recomputeWallets();
      if (!stockRebuilt) rebuildAllStock(report, QStringLiteral("money tombstone stock"));
    }
  });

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

QCoro::Task<> SyncEngine::resumeKeptSums(SyncReport* report) {
  QPointer<SyncEngine> self(this);
  std::exception_ptr failure;
  try {
    auto job = db_.runLongJob([](sqlite::Connection& c, const LongJobControl&) { runInTransaction(c, [&] { kept::resumeAll(c); }); });
    co_await job;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    // Filled on this connection then, so no write after the pass misses its sums.
    try {
      db_.transaction([&] { kept::resumeAll(db_.connection()); });
    } catch (...) {
      report->errors << QStringLiteral("kept sums: ") + sync::textOf(failure);
      co_return;
    }
  }
  keptSuspended_ = false;
}

QCoro::Task<bool> SyncEngine::backfillMissedBusinesses(PassState* pass, QStringList missed) {
  QPointer<SyncEngine> self(this);
  bool result = true;
  for (const SyncTableEntry& tbl : sync::pullOrderedTables()) {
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

QCoro::Task<> SyncEngine::reconcileOwnedBusinesses(QString userId, SyncReport* report) {
  QPointer<SyncEngine> self(this);
  TableQuery q;
  q.table = QStringLiteral("businesses");
  q.columns = QStringLiteral("id");
  q.filters << RowFilter::eq(QStringLiteral("owner_id"), userId) << RowFilter::isNull(QStringLiteral("deleted_at"));
  auto fetch = client_.select(q, CallOptions::limit(10s));
  const QList<Payload> rows = co_await fetch;
  if (!self) co_return;
  QSet<QString> server;
  for (const Payload& r : rows) server.insert(r.str(QStringLiteral("id")));
  const QSet<QString> localOwned = Phase2Queries(db_).ownedBusinessIds(userId);
  if (server.isEmpty() || localOwned.isEmpty()) co_return;
  const QSet<QString> pending = DeletionQueries(db_).pendingOutboxRowIds(QStringLiteral("businesses"));
  bool wiped = false;
  for (const QString& id : localOwned) {
    if (server.contains(id) || pending.contains(id)) continue;
    auto del = db_.deleteBusinessLocal(id);
    co_await del;
    if (!self) co_return;
    if (hooks.clearBusinessMedia) hooks.clearBusinessMedia(id);
    report->errors << QStringLiteral("wiped stale local business ") + id;
    wiped = true;
  }
  if (wiped && sync::decodeBizComplete(db_.getSetting(QStringLiteral("sync_biz_complete_v1")))) {
    const QSet<QString> left = Phase1Queries(db_).allBusinessIds();
    auto complete = *sync::decodeBizComplete(db_.getSetting(QStringLiteral("sync_biz_complete_v1")));
    complete.intersect(left);
    db_.setSetting(QStringLiteral("sync_biz_complete_v1"), sync::encodeBizComplete(QStringList(complete.begin(), complete.end())));
  }
}

QCoro::Task<QSet<QString>> SyncEngine::serverIds(QString table, QStringList businessIds) {
  QSet<QString> out;
  for (int offset = 0;; offset += 1000) {
    TableQuery q;
    q.table = table;
    q.columns = QStringLiteral("id");
    q.filters << RowFilter::in(QStringLiteral("business_id"), businessIds) << RowFilter::isNull(QStringLiteral("deleted_at"));
    q.order = QStringList{QStringLiteral("id")};
    q.offset = offset;
    q.limit = 1000;
    auto fetch = client_.select(q, CallOptions::limit(10s));
    const QList<Payload> rows = co_await fetch;
    for (const Payload& r : rows) out.insert(r.str(QStringLiteral("id")));
    if (rows.size() < 1000) break;
  }
  co_return out;
}

QCoro::Task<> SyncEngine::reconcileShowcase() {
  QPointer<SyncEngine> self(this);
  const QSet<QString> local = Phase1Queries(db_).allBusinessIds();
  if (local.isEmpty()) co_return;
  const QStringList ids(local.begin(), local.end());
  auto p = serverIds(QStringLiteral("products"), ids);
  const QSet<QString> products = co_await p;
  auto o = serverIds(QStringLiteral("offers"), ids);
  const QSet<QString> offers = co_await o;
  auto v = serverIds(QStringLiteral("product_variants"), ids);
  const QSet<QString> variants = co_await v;
  if (!self) co_return;
  Phase5Queries(db_).reconcileShowcaseVisibility(offers, products, variants);
}

QCoro::Task<std::optional<QHash<QString, qint64>>> SyncEngine::serverMoneyCounts() {
  std::optional<QHash<QString, qint64>> out;
  try {
    BackendClient* c = &client_;
    std::function<QCoro::Task<Payload>(CallOptions)> request = [c](CallOptions o) {
      return c->rpc(QStringLiteral("my_money_row_counts"), Payload(), o);
    };
    auto call = net<Payload>(QStringLiteral("count money tables"), request);
    const Payload answer = co_await call;
    if (answer.isObject()) {
      QHash<QString, qint64> m;
      for (auto it = answer.json().begin(); it != answer.json().end(); ++it)
        if (it.value().is_number()) m.insert(fromStd(it.key()), qint64(it.value().get<double>()));
      out = m;
    }
  } catch (...) {
  }
  co_return out;
}

QCoro::Task<std::optional<qint64>> SyncEngine::serverCount(QString table) {
  QPointer<SyncEngine> self(this);
  BackendClient* c = &client_;
  try {
    std::function<QCoro::Task<Payload>(CallOptions)> request = [c, table](CallOptions o) {
      return c->rpc(QStringLiteral("my_") + table + QStringLiteral("_count"), Payload(), o);
    };
    auto call = net<Payload>(QStringLiteral("count ") + table, request);
    const Payload answer = co_await call;
    if (answer.json().is_number()) co_return std::optional<qint64>(qint64(answer.json().get<double>()));
  } catch (...) {
  }
  // The engine may have gone (a sign-out) while the first call waited.
  if (!self) co_return std::nullopt;
  try {
    TableQuery q;
    q.table = table;
    std::function<QCoro::Task<qint64>(CallOptions)> request = [c, q](CallOptions o) { return c->count(q, o); };
    auto call = net<qint64>(QStringLiteral("count ") + table + QStringLiteral(" (fallback)"), request);
    const qint64 n = co_await call;
    co_return std::optional<qint64>(n);
  } catch (...) {
  }
  co_return std::nullopt;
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

int flagNewDuplicates(AppDb& db) {
  const QList<db::Entry> found = Phase1Queries(db).findUnflaggedDuplicates();
  for (const db::Entry& e : found) {
    db.transaction([&] {
      db::EntriesCompanion c;
      c.id = e.id();
      c.duplicateFlag = true;
      OutboxTx(db).update<db::EntriesTable>(c);
    });
  }
  return int(found.size());
}

void SyncEngine::convergeStock(const StockPullCapture& capture, SyncReport& report, const QString& label) {
  if (capture.isEmpty()) return;
  guarded(report, label, [&] {
    const QStringList ids(capture.productIds().begin(), capture.productIds().end());
    db_.transaction([&] {
      Phase5Queries q(db_);
      q.rebuildStockCaches(ids);
      q.reconcileLotStates(ids);
      if (hooks.recomputeProductCosts) hooks.recomputeProductCosts(db_, ids, capture.floors());
    });
  });
}

bool SyncEngine::rebuildAllStock(SyncReport& report, const QString& label) {
  bool result = false;
  try {
    const QStringList businesses = query::queryMapped<QString>(
        db_.connection(), QStringLiteral("SELECT id FROM businesses"), [](const sqlite::Statement& s) { return s.text(0); });
    for (const QString& biz : businesses) {
      const QStringList products = query::queryMapped<QString>(
          db_.connection(), QStringLiteral("SELECT id FROM products WHERE business_id = ?"),
          [](const sqlite::Statement& s) { return s.text(0); }, biz);
      db_.transaction([&] {
        if (!products.isEmpty()) {
          Phase5Queries q(db_);
          q.rebuildStockCaches(products);
          q.reconcileLotStates(products);
        }
        if (hooks.rebuildAllProductCosts) hooks.rebuildAllProductCosts(db_, biz);
      });
      result = true;
    }
  } catch (const std::exception& e) {
    report.errors << label + QStringLiteral(": ") + sync::errorTextOf(e);
    return false;
  }
  return result;
}

}  // namespace qirvane

#include "sync_engine.moc"
