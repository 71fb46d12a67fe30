#include "core/sync/sync_engine.h"

#include "core/auth/access_end.h"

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
#include "core/db/queries/duplicate_entries.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/db/queries/supplier_queries.h"
#include "core/db/query.h"
#include "core/repos/repo_base.h"
#include "core/sync/derived_rows.h"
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

SyncReport notFinished(SyncReport report) {
  const QString cut = QString::fromLatin1(kNotFinishedError);
  if (!report.errors.contains(cut)) report.errors << cut;
  return report;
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

// The work ends on its own; when its engine went first it was cut short, and whoever
// awaits the flight learns that it did not finish.
QCoro::Task<> drive(std::shared_ptr<ReportFlight> f, QCoro::Task<SyncReport> work, QPointer<QObject> engine) {
  std::exception_ptr error;
  SyncReport r;
  try {
    r = co_await work;
  } catch (...) {
    error = std::current_exception();
  }
  if (!engine) r = notFinished(std::move(r));
  f->finish(std::move(r), error);
}

}  // namespace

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

namespace {

bool isAuthError(const std::exception& e) {
  const auto* b = dynamic_cast<const BackendError*>(&e);
  if (!b) return false;
  if (b->code() == QLatin1String("401") || b->code() == QLatin1String("PGRST301")) return true;
  const QString m = b->message().toLower();
  return m.contains(QLatin1String("jwt")) || m.contains(QLatin1String("expired"));
}

// The key the app sends refused: what answers at the backend's address is another
// backend (another shop's, another account's), which knows nothing of this user's
// session. The session is kept, and the changes wait for this shop's backend.
bool isForeignBackend(const std::exception& e) {
  const auto* b = dynamic_cast<const BackendError*>(&e);
  return b && b->status() == 401 && b->message().contains(QLatin1String("Invalid API key"), Qt::CaseInsensitive);
}

bool isDefiniteAuthCode(const std::exception& e) {
  const auto* b = dynamic_cast<const BackendError*>(&e);
  if (isForeignBackend(e)) return false;
  return b && (b->code() == QLatin1String("401") || b->code() == QLatin1String("PGRST301"));
}

bool isDefinitiveAuthFailure(const std::exception& e) {
  const auto* b = dynamic_cast<const BackendError*>(&e);
  if (isForeignBackend(e)) return false;
  return b && (b->status() == 400 || b->status() == 401 || b->status() == 403);
}

bool isTimeoutError(const std::exception& e) {
  const auto* a = dynamic_cast<const AppError*>(&e);
  return a && !dynamic_cast<const BackendError*>(&e) && a->code() == QLatin1String("timeout");
}

}  // namespace

// Lets the event loop turn between two slices of a long write.
// (Not qCoro on QTimer::timeout: Qt hands its functor slot a null QPrivateSignal.)
QCoro::Task<> yieldTurn() {
  auto done = QCoro::sleepFor(std::chrono::milliseconds(0));
  co_await done;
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

SyncEngine::SyncEngine(AppDb& db, BackendClient& client, QObject* parent) : QObject(parent), db_(db), client_(client) {
  sync::forgetPulledRows(db_);
  // Pages an earlier program stored and never met (it ended before its meeting began).
  try {
    sync::noteUnmetPagesAgain(db_);
  } catch (const std::exception& e) {
    log(QStringLiteral("derived rows: the pages left unmet were not read again: %1").arg(QString::fromUtf8(e.what())));
  }
}
SyncEngine::~SyncEngine() {
  // A pass that ended with the engine leaves its kept sums half built: filled by a job,
  // off this thread (beside a refill of the pass's own, if one runs: a cache taken over
  // is left to the fill that took it). A database that closes first cancels it, and its
  // next open fills what is still marked.
  if (!keptSuspended_ || !db_.isOpen()) return;
  spawn(
      [](AppDb* db) -> QCoro::Task<> {
        try {
          co_await sync::refillKeptSums(*db, nullptr);
        } catch (...) {
        }
      }(&db_),
      nullptr, QStringLiteral("kept sums"));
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
  spawn(sync::drive(f, (this->*work)(), QPointer<QObject>(this)), this, QStringLiteral("sync"));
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
    if (!self) co_return sync::notFinished({});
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
    if (!self) co_return sync::notFinished({});
    if (holding) co_return heldReport();
  }
  QPointer<SyncEngine> self(this);
  const quint64 notedBefore = sync::pulledPagesNoted(db_);
  // A push of its own (no run or pull holding what it stores) holds the rows its answers
  // store, the backend's copies and the changes taken back, until the figures they move
  // are rebuilt below, as a pull does.
  const std::shared_ptr<sync::HeldChanges> own = heldChanges() ? nullptr : holdChanges();
  // Else it joins the hold that stands, which waits for it should its holder end first.
  const std::shared_ptr<sync::HeldChanges> joined = own ? nullptr : heldChanges();
  if (joined) joined->join();
  auto flight = joinOrStart(pushFlight_, &SyncEngine::pushOnce, 0);
  auto wait = sync::awaitFlight(flight);
  SyncReport r = co_await wait;
  // The rows the push's answers brought back hold the derived rows of their versions
  // that won, as after a pull (a pull under way does it for them at its end; before the
  // file's first pull there is nothing to meet).
  // In short steps, as after a pull; a pull that starts meanwhile takes the rest over.
  if (self && !pullFlight_ && sync::pulledPagesNoted(db_) != notedBefore && db_.cursorFor(QStringLiteral("entries"))) {
    const auto session = client_.currentSession();
    const QString userId = session ? session->user.id : QString();
    QSet<QString> met;
    while (!userId.isEmpty()) {
      bool more = false;
      guarded(r, QStringLiteral("derived rows"), [&] {
        const auto held = heldChanges();
        const auto into = held ? held->divert() : std::nullopt;
        const OutboxTx::ProgramSteps program(db_);
        more = sync::stepDerivedRows(db_, userId, met);
      });
      if (!more || !sync::keepDerivedRowsMeeting()) break;
      auto turn = sync::yieldTurn();
      co_await turn;
      if (!self || pullFlight_) break;
    }
  }
  // With a pull under way its pass rebuilds them (and lets the hold go at its end), unless
  // it was done with them before the answers came.
  const bool handedOn = joined && joined->handedOn();
  if (self && ((own && !pullFlight_) || handedOn) && !recomputePending().isEmpty()) {
    const qsizetype errorsBefore = r.errors.size();
    auto rebuilt = rebuildFigures(&r, {}, nullptr, db_.cursorFor(QStringLiteral("_entries_complete")).has_value());
    const bool alive = co_await rebuilt;
    if (alive && r.errors.size() == errorsBefore) clearRecomputePending();
  }
  if (joined) joined->leave();
  if (own) own->release();
  co_return r;
}

QCoro::Task<SyncReport> SyncEngine::pull() {
  if (sessionMissing()) co_return SyncReport{};
  if (pullFlight_) pullAgain_ = true;
  auto joined = joinPull();
  SyncReport r = co_await joined;
  co_return r;
}

QCoro::Task<SyncReport> SyncEngine::joinPull() {
  if (sessionMissing()) co_return SyncReport{};
  if (holdWhile) {
    // The engine may be gone (sign-out, account switch) when the hold check answers.
    QPointer<SyncEngine> self(this);
    auto hold = held();
    const bool holding = co_await hold;
    if (!self) co_return sync::notFinished({});
    if (holding) co_return SyncReport{};
  }
  auto flight = joinOrStart(pullFlight_, &SyncEngine::pullOnce, 0);
  auto wait = sync::awaitFlight(flight);
  SyncReport r = co_await wait;
  co_return r;
}

void SyncEngine::setRestoring(bool on) {
  restoring_ = on;
  if (!on) return;
  ++restoreEpoch_;
  // A run or pull still going (past its watchdog) is left to end alone: the restore's
  // own pull afterwards starts a pass of its own rather than join it.
  runFlight_.reset();
  pullFlight_.reset();
}

QCoro::Task<SyncReport> SyncEngine::runOnce() {
  QPointer<SyncEngine> self(this);
  auto fresh = ensureFreshSession();
  co_await fresh;
  auto aside = setAsideChangesBeforeRestore();
  const std::optional<QHash<QString, qint64>> generations = co_await aside;
  if (!self) co_return SyncReport{};
  // The rows the push's answers store wait, as the pull's own, for the rebuilds at the
  // end of the pull that follows (the pass lets them go then; the run at its end else).
  const std::shared_ptr<sync::HeldChanges> held = holdChanges();
  auto push = pushNow();
  SyncReport report = co_await push;
  if (!self) co_return report;
  if (report.pushed > 0 && afterPush) {
    try {
      spawn(afterPush(), this, QStringLiteral("after push"));
    } catch (...) {
    }
  }
  auto pulling = joinPull();
  SyncReport pulled = co_await pulling;
  if (!self) co_return report;
  report.pulled = pulled.pulled;
  report.errors = report.errors + pulled.errors;
  report.entriesChanged = pulled.entriesChanged;
  if (pulled.entriesChanged) {
    try {
      // The search walks every entry: on a read connection, off this thread.
      auto found = std::make_shared<QList<db::Entry>>();
      auto search = db_.runBackgroundRead([found](sqlite::Connection& c, const LongJobControl&) { *found = unflaggedDuplicateEntries(c); });
      co_await search;
      if (!self) co_return report;
      const int n = sync::flagNewDuplicates(db_, *found);
      if (n > 0) {
        log(QStringLiteral("flagged %1 possible duplicate entries").arg(n));
        if (onDuplicatesFlagged) onDuplicatesFlagged(n);
      }
    } catch (const std::exception& e) {
      report.errors << QStringLiteral("duplicates: ") + sync::errorTextOf(e);
    }
  }
  if (pulled.ok()) db_.setSetting(QStringLiteral("last_synced_at"), lastSyncedText(now()));
  // The books are the backend's as of these counts: later changes go out as any other.
  if (pulled.ok() && generations) noteRestoreGenerations(*generations);
  if (pulled.ok() && restoreGenerationsUnknown()) {
    auto reading = readRestoreGenerations();
    const std::optional<QHash<QString, qint64>> read = co_await reading;
    if (!self) co_return report;
    if (read) noteRestoreGenerations(*read);
  }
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
  const auto before = client_.currentSession();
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
    // The member's place in the shop ended: noted, with what this device never sent,
    // before the sign-out it comes with, so that he is told.
    if (const auto removed = accessEndRemoved(e); removed && before) {
      std::optional<qint64> unsent;
      try {
        unsent = unsentChanges(db_);
      } catch (const std::exception& count) {
        log(QStringLiteral("unsent changes not counted: ") + sync::errorTextOf(count));
      }
      noteAccessEnd({before->user.id, *removed, unsent.value_or(0)});
      log(QStringLiteral("membership %1: %2 change(s) not sent").arg(*removed ? QStringLiteral("ended") : QStringLiteral("turned off")).arg(unsent.value_or(0)));
    }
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
    const std::optional<BackendSession> sentWith = client_.currentSession();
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
      // The requests of a group are refused together: the first one's refresh serves the
      // rest, which only send again with the token it brought.
      const auto current = client_.currentSession();
      if (current && sentWith && current->accessToken != sentWith->accessToken) {
        log(QStringLiteral("%1 auth error (%2) — session refreshed meanwhile, retry").arg(label, code));
        continue;
      }
      log(QStringLiteral("%1 auth error (%2) — refreshing session + retry").arg(label, code));
      auto refresh = refreshSession();
      co_await refresh;
      refreshed = true;
      if (!self) std::rethrow_exception(failure);
      continue;
    }
    // A refusal on the second attempt counts whether or not the first one got a refresh
    // (a time-out before it gets none).
    if (auth && attempt == 2 && definite) {
      ++authRejectStreak_;
      log(QStringLiteral("%1 auth rejected%2 (streak=%3/%4): %5")
              .arg(label, refreshed ? QStringLiteral(" after refresh") : QString())
              .arg(authRejectStreak_)
              .arg(kAuthRejectLimit)
              .arg(sync::textOf(failure)));
      if (authRejectStreak_ >= kAuthRejectLimit) {
        auto re = forceReauth();
        co_await re;
      }
    }
    std::rethrow_exception(failure);
  }
  std::rethrow_exception(last);
}

template QCoro::Task<Payload> SyncEngine::net<Payload>(QString, std::function<QCoro::Task<Payload>(CallOptions)>);
template QCoro::Task<QList<Payload>> SyncEngine::net<QList<Payload>>(QString, std::function<QCoro::Task<QList<Payload>>(CallOptions)>);
template QCoro::Task<qint64> SyncEngine::net<qint64>(QString, std::function<QCoro::Task<qint64>(CallOptions)>);

}  // namespace qirvane

#include "sync_engine.moc"
