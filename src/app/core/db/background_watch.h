#pragma once
// Watched reads that run off the UI thread, for the few aggregate reads too slow for
// one frame (the khata board's totals over a whole business). The query runs as a
// long job on its own connection, inside one read transaction (a single snapshot);
// the tables it read are captured there as for Watch, and its value is delivered on
// the UI thread. A commit to those tables while a run is under way marks the value
// stale and one more run follows it. An unchanged result is not delivered again;
// after the database closes nothing is delivered.
//
// The query is called on a worker thread: it must reach nothing but the connection
// it is given and the values it captured (captured by value).
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

#include <qcoro/qcorotask.h>

#include "core/db/long_job.h"
#include "core/db/sqlite/sqlite.h"
#include "core/db/watch.h"

namespace qirvane {

class AppDb;
class ChangeBus;

class BackgroundWatchBase : public WatchCore {
  Q_OBJECT
 public:
  ~BackgroundWatchBase() override;

  // True while a run is on its worker.
  bool isRunning() const { return running_; }
  // Runs under way in this process (tests wait for them to settle).
  static int runsInFlight();
  // Runs under way and runs asked for that start on the next turn of the event loop.
  static int runsPending();
  // One line per watch with a run under way or asked for: its query's name, how long
  // the run has been under way and the tables its last run read (a test that waits in
  // vain for the reads to settle says which).
  static QStringList describePending();

 protected:
  explicit BackgroundWatchBase(AppDb& db);
  // Starts a run when the value is stale, someone listens and none runs.
  void start();

  // What one run hands back to the UI thread.
  struct RunOutput {
    virtual ~RunOutput() = default;
    sqlite::TableSet reads;
  };
  // The work of one run, called on the worker: it holds nothing of this watch,
  // which may be gone before the run ends.
  using RunWork = std::function<void(sqlite::Connection&, RunOutput&)>;
  virtual std::shared_ptr<RunOutput> newOutput() = 0;
  virtual RunWork makeWork() const = 0;
  // UI thread: stores the run's value; true when it differs from the last one.
  virtual bool takeValue(RunOutput& out) = 0;
  // The query's name, for describePending().
  virtual QString queryName() const = 0;

 private:
  static QCoro::Task<> runOnce(QCoro::Task<> job, QPointer<BackgroundWatchBase> self, std::shared_ptr<RunOutput> out);
  void onCommitted(const QSet<QString>& tables) override;
  void finished(const std::shared_ptr<RunOutput>& out, std::exception_ptr error);

  bool running_ = false;
  bool startQueued_ = false;
  bool starting_ = false;  // inside start(), while its run is being spawned
  QElapsedTimer runTimer_;  // since the run under way started
};

// The readable name of a query's callable (its lambda's enclosing function).
QString callableName(const std::type_info& type);

template <typename T>
class BackgroundWatch : public BackgroundWatchBase {
 public:
  using Query = std::function<T(sqlite::Connection&)>;
  BackgroundWatch(AppDb& db, Query query) : BackgroundWatchBase(db), query_(std::make_shared<const Query>(std::move(query))) {}

  // Delivers the value at once when one is known, then every new one (the first
  // when its run ends). The listener ends when the context object is destroyed.
  int listen(QObject* context, std::function<void(const T&)> fn) {
    if (hasEnded()) return 0;
    auto shared = std::make_shared<std::function<void(const T&)>>(std::move(fn));
    const int id = addListener(context, [this, shared] {
      if (value_) (*shared)(*value_);
    });
    if (value_) (*shared)(*value_);
    start();
    return id;
  }

  // The last value delivered, if any.
  const std::optional<T>& lastValue() const { return value_; }

 protected:
  struct Output : RunOutput {
    std::optional<T> value;
  };
  std::shared_ptr<RunOutput> newOutput() override { return std::make_shared<Output>(); }
  RunWork makeWork() const override {
    return [query = query_](sqlite::Connection& c, RunOutput& out) { static_cast<Output&>(out).value = (*query)(c); };
  }
  bool takeValue(RunOutput& out) override {
    auto& next = static_cast<Output&>(out).value;
    if (!next) return false;
    if constexpr (std::equality_comparable<T>) {
      if (value_ && *value_ == *next) return false;
    }
    value_ = std::move(next);
    return true;
  }
  QString queryName() const override { return callableName(query_->target_type()); }

 private:
  // Shared with the run on the worker, which may end after this watch is gone.
  std::shared_ptr<const Query> query_;
  std::optional<T> value_;
};

}  // namespace qirvane
