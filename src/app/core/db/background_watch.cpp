#include "core/db/background_watch.h"

#include <QCoreApplication>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define QIRVANE_HAS_CXXABI 1
#endif

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/db/app_db.h"
#include "core/db/change_bus.h"
#include "core/db/kept_objects.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "core/util/log.h"

namespace qirvane {

namespace {
int g_inFlight = 0;  // UI thread only
int g_queued = 0;    // queued starts, UI thread only
QSet<BackgroundWatchBase*> g_live;  // every watch, UI thread only

// A run that read a kept cache a bulk write left out and has not filled yet
// (kept::anyPendingAmong): its value is half built and not delivered; the fill's commit
// runs it again.
struct HalfBuilt {};
}  // namespace

int BackgroundWatchBase::runsInFlight() { return g_inFlight; }
int BackgroundWatchBase::runsPending() { return g_inFlight + g_queued; }

QStringList BackgroundWatchBase::describePending() {
  QStringList out;
  for (const BackgroundWatchBase* w : std::as_const(g_live)) {
    if (!w->running_ && !w->startQueued_) continue;
    QStringList tables(w->reads_.begin(), w->reads_.end());
    std::sort(tables.begin(), tables.end());
    out << QStringLiteral("%1: %2, last read %3")
               .arg(w->queryName(),
                    w->running_ ? QStringLiteral("running for %1 ms").arg(w->runTimer_.elapsed())
                                : QStringLiteral("asked for"),
                    tables.isEmpty() ? QStringLiteral("nothing yet") : tables.join(u", "));
  }
  std::sort(out.begin(), out.end());
  return out;
}

QString callableName(const std::type_info& type) {
#ifndef QIRVANE_HAS_CXXABI
  return QString::fromUtf8(type.name());
#else
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                        std::free);
  return QString::fromUtf8(status == 0 && readable ? readable.get() : type.name());
#endif
}

BackgroundWatchBase::BackgroundWatchBase(AppDb& db) : WatchCore(db) { g_live.insert(this); }

BackgroundWatchBase::~BackgroundWatchBase() {
  g_live.remove(this);
  if (startQueued_) --g_queued;  // its queued start goes with it
}

void BackgroundWatchBase::onCommitted(const QSet<QString>& tables) {
  // Before the first run has ended its tables are unknown: any commit may matter.
  if (hasValue_ && error_.isEmpty() && !reads_.intersects(tables)) return;
  stale_ = true;
  // Never from inside the writer's call stack; commits of one turn share one run.
  if (startQueued_) return;
  startQueued_ = true;
  ++g_queued;
  QMetaObject::invokeMethod(
      this,
      [this] {
        startQueued_ = false;
        --g_queued;
        start();
      },
      Qt::QueuedConnection);
}

void BackgroundWatchBase::start() {
  if (checkEnded() || running_ || !stale_ || listenerCount() == 0) return;
  running_ = true;
  runTimer_.start();
  stale_ = false;
  ++g_inFlight;
  auto out = newOutput();
  LongJobWork work = [run = makeWork(), out](sqlite::Connection& c, const LongJobControl&) {
    // One snapshot for every statement of the query; nothing is written.
    c.exec(QStringLiteral("BEGIN"));
    sqlite::TableSet reads;
    bool halfBuilt = false;
    try {
      {
        sqlite::Connection::ReadCapture capture(c, &reads);
        run(c, *out);
      }
      halfBuilt = kept::anyPendingAmong(c, reads);
    } catch (...) {
      // The connection is kept for the next read: its snapshot ends here.
      if (c.inTransaction()) {
        try {
          c.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
          // The connection is then dropped rather than kept.
        }
      }
      throw;
    }
    c.exec(QStringLiteral("COMMIT"));
    out->reads = std::move(reads);
    if (halfBuilt) throw HalfBuilt{};
  };
  starting_ = true;
  spawn(runOnce(db_->runBackgroundRead(std::move(work)), QPointer<BackgroundWatchBase>(this), out), this,
        QStringLiteral("background read"));
  starting_ = false;
}

QCoro::Task<> BackgroundWatchBase::runOnce(QCoro::Task<> job, QPointer<BackgroundWatchBase> self, std::shared_ptr<RunOutput> out) {
  std::exception_ptr error;
  try {
    co_await job;
  } catch (...) {
    error = std::current_exception();
  }
  if (self && self->starting_) {
    // The worker ended the read before start() returned (it got the core first, and the
    // finished future was taken without a pause): the value still comes on a later
    // turn, never inside the listen() or the commit's handling that started the run.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, out, error] {
          --g_inFlight;
          if (self) self->finished(out, error);
        },
        Qt::QueuedConnection);
    co_return;
  }
  --g_inFlight;
  if (self) self->finished(out, error);
}

void BackgroundWatchBase::finished(const std::shared_ptr<RunOutput>& out, std::exception_ptr error) {
  running_ = false;
  if (checkEnded()) return;
  bool halfBuilt = false;
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const HalfBuilt&) {
      halfBuilt = true;
    } catch (...) {
    }
  }
  if (halfBuilt) {
    // The listeners keep what they were given last (a new device's screens their
    // waiting state) until the fill commits.
    error_.clear();
    reads_ = out->reads;
  } else if (error) {
    QString message;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      message = QString::fromUtf8(e.what());
    } catch (...) {
      message = QStringLiteral("unknown error");
    }
    recordFailure(out->reads, message, QStringLiteral("background read"));
  } else {
    error_.clear();
    reads_ = out->reads;
    hasValue_ = true;
    if (takeValue(*out)) {
      ++generation_;
      // A listener may drop the last owner of this watch.
      QPointer<BackgroundWatchBase> self(this);
      listeners_.deliver(generation_);
      if (!self) return;
    }
  }
  // A commit during the run asked for another.
  start();
}

}  // namespace qirvane
