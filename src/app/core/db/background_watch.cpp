#include "core/db/background_watch.h"

#include "core/db/app_db.h"
#include "core/db/change_bus.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "core/util/log.h"

namespace qirvane {

namespace {
int g_inFlight = 0;  // UI thread only
}  // namespace

int BackgroundWatchBase::runsInFlight() { return g_inFlight; }

BackgroundWatchBase::BackgroundWatchBase(AppDb& db) : db_(&db), bus_(&db.changes()) {
  connect(bus_, &ChangeBus::committed, this, &BackgroundWatchBase::onCommitted);
  connect(bus_, &ChangeBus::closing, this, &BackgroundWatchBase::end);
  if (!db.isOpen()) end();
}

BackgroundWatchBase::~BackgroundWatchBase() = default;

void BackgroundWatchBase::end() {
  if (ended_) return;
  ended_ = true;
  db_ = nullptr;
  if (bus_) disconnect(bus_, nullptr, this, nullptr);
  listeners_.clear();
}

int BackgroundWatchBase::addListener(QObject* context, std::function<void()> deliver) {
  if (ended_) return 0;
  return listeners_.add(this, context, std::move(deliver), generation_);
}

void BackgroundWatchBase::unlisten(int id) { listeners_.remove(id); }

int BackgroundWatchBase::listenerCount() const { return listeners_.count(); }

void BackgroundWatchBase::onCommitted(const QSet<QString>& tables) {
  // Before the first run has ended its tables are unknown: any commit may matter.
  if (hasValue_ && error_.isEmpty() && !reads_.intersects(tables)) return;
  stale_ = true;
  // Never from inside the writer's call stack; commits of one turn share one run.
  if (startQueued_) return;
  startQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        startQueued_ = false;
        start();
      },
      Qt::QueuedConnection);
}

void BackgroundWatchBase::start() {
  if (!bus_) end();
  if (ended_ || running_ || !stale_ || listenerCount() == 0) return;
  running_ = true;
  stale_ = false;
  ++g_inFlight;
  auto out = newOutput();
  LongJobWork work = [run = makeWork(), out](sqlite::Connection& c, const LongJobControl&) {
    // One snapshot for every statement of the query; nothing is written.
    c.exec(QStringLiteral("BEGIN"));
    sqlite::TableSet reads;
    {
      sqlite::Connection::ReadCapture capture(c, &reads);
      run(c, *out);
    }
    c.exec(QStringLiteral("COMMIT"));
    out->reads = std::move(reads);
  };
  spawn(runOnce(db_->runLongJob(std::move(work)), QPointer<BackgroundWatchBase>(this), out), this,
        QStringLiteral("background read"));
}

QCoro::Task<> BackgroundWatchBase::runOnce(QCoro::Task<> job, QPointer<BackgroundWatchBase> self, std::shared_ptr<RunOutput> out) {
  std::exception_ptr error;
  try {
    co_await job;
  } catch (...) {
    error = std::current_exception();
  }
  --g_inFlight;
  if (self) self->finished(out, error);
}

void BackgroundWatchBase::finished(const std::shared_ptr<RunOutput>& out, std::exception_ptr error) {
  running_ = false;
  if (!bus_) end();
  if (ended_) return;
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      error_ = QString::fromUtf8(e.what());
    } catch (...) {
      error_ = QStringLiteral("unknown error");
    }
    // The tables read so far stay known, so that a later commit retries the read.
    reads_.unite(out->reads);
    logLine("[db] ", QStringLiteral("background read failed: ") + error_);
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
