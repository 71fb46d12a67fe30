#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>

#include "core/util/clock.h"
#include "core/util/errors.h"

namespace qirvane {

// Starts fire-and-forget work. The task runs to its end even if nobody awaits it; an
// exception it throws is logged with `what` and handed to the failure handler while
// the context object is alive. Code that resumes after an await checks its own
// QPointer before touching widgets.
void spawn(QCoro::Task<> task, QObject* context, const QString& what = {});

// Called for an exception that escaped spawned work, after it is logged, with the object
// the work was spawned for (null when none was given). The program sets it to show such
// a failure to the user.
void setSpawnFailureHandler(std::function<void(QObject* context, const QString& what, const std::exception& e)> handler);

// Cancellation shared between the one who limits work and the work itself. The work
// registers what aborts it (QNetworkReply::abort, a statement interrupt, ...).
class CancelToken {
 public:
  CancelToken();
  bool isCancelled() const;
  // Runs every registered callback once; later registrations run at once.
  void cancel();
  // Registers fn; it is dropped when the context object is destroyed first.
  void onCancel(QObject* context, std::function<void()> fn) const;
  // Throws AppError("cancelled") when cancelled.
  void throwIfCancelled() const;

 private:
  struct State;
  std::shared_ptr<State> s_;
};

namespace detail {
struct LimitTimer {
  TimerId id = 0;
  bool fired = false;
};
std::shared_ptr<LimitTimer> armLimit(qint64 ms, CancelToken token);
void disarmLimit(const std::shared_ptr<LimitTimer>& t);
}  // namespace detail

// Runs work(token) with a time limit. When the limit passes, the token is cancelled
// so that the work aborts (it is not merely abandoned) and the call fails with
// AppError("timeout"). The timer comes from TimerSource, so tests run it virtually.
template <typename T>
QCoro::Task<T> withTimeLimit(std::chrono::milliseconds limit, std::function<QCoro::Task<T>(CancelToken)> work) {
  CancelToken token;
  auto timer = detail::armLimit(limit.count(), token);
  try {
    if constexpr (std::is_void_v<T>) {
      auto task = work(token);
      co_await task;
      detail::disarmLimit(timer);
      if (timer->fired) throw AppError::withCode(QStringLiteral("timeout"));
      co_return;
    } else {
      auto task = work(token);
      T value = co_await task;
      detail::disarmLimit(timer);
      if (timer->fired) throw AppError::withCode(QStringLiteral("timeout"));
      co_return value;
    }
  } catch (const AppError& e) {
    detail::disarmLimit(timer);
    if (timer->fired && e.code() != QLatin1String("timeout")) throw AppError::withCode(QStringLiteral("timeout"));
    throw;
  } catch (...) {
    detail::disarmLimit(timer);
    if (timer->fired) throw AppError::withCode(QStringLiteral("timeout"));
    throw;
  }
}

}  // namespace qirvane
