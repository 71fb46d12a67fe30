/*
 * Runs detached coroutines and carries cancellation from a time limit to the work it limits. A
 * spawned task is wrapped in a coroutine that catches what it throws, logs it and passes standard
 * exceptions to one process-wide handler. Copies of a CancelToken share one state, so a limit's
 * timer cancels the very token the work holds. The timer's fired flag then tells a timeout from
 * other failures.
 */
#include "core/util/async.h"

#include <vector>

#include "core/util/log.h"

namespace qirvane {

namespace {
std::function<void(QObject*, const QString&, const std::exception&)>& failureHandler() {
  static std::function<void(QObject*, const QString&, const std::exception&)> h;
  return h;
}

// hadContext is kept beside the QPointer because a null pointer alone could mean either that no
// context was given or that it has since been destroyed. Only the second case silences the failure
// handler.
QCoro::Task<> guarded(QCoro::Task<> task, QPointer<QObject> context, bool hadContext, QString what) {
  try {
    co_await task;
  } catch (const std::exception& e) {
    logLine("[async] ", (what.isEmpty() ? QStringLiteral("background work") : what) + QStringLiteral(" failed: ") +
                            QString::fromUtf8(e.what()));
    if ((!hadContext || context) && failureHandler()) failureHandler()(context.data(), what, e);
  } catch (...) {
    logLine("[async] ", (what.isEmpty() ? QStringLiteral("background work") : what) + QStringLiteral(" failed"));
  }
}
}  // namespace

void spawn(QCoro::Task<> task, QObject* context, const QString& what) {
  // Dropping the wrapper task is safe: its frame lives until the work finishes.
  guarded(std::move(task), QPointer<QObject>(context), context != nullptr, what);
}

void setSpawnFailureHandler(std::function<void(QObject*, const QString&, const std::exception&)> h) {
  failureHandler() = std::move(h);
}

struct CancelToken::State {
  bool cancelled = false;
  struct Cb {
    QPointer<QObject> ctx;
    bool hasCtx;
    std::function<void()> fn;
  };
  std::vector<Cb> callbacks;
};

CancelToken::CancelToken() : s_(std::make_shared<State>()) {}
bool CancelToken::isCancelled() const { return s_->cancelled; }

void CancelToken::cancel() {
  if (s_->cancelled) return;
  s_->cancelled = true;
  // The flag is set and the list moved out before any callback runs, so a callback may cancel
  // again (a no-op) or register another (run at once) without changing the vector being walked.
  auto cbs = std::move(s_->callbacks);
  s_->callbacks.clear();
  for (auto& cb : cbs)
    if (!cb.hasCtx || cb.ctx) cb.fn();
}

void CancelToken::onCancel(QObject* context, std::function<void()> fn) const {
  if (s_->cancelled) {
    fn();
    return;
  }
  s_->callbacks.push_back({QPointer<QObject>(context), context != nullptr, std::move(fn)});
}

void CancelToken::throwIfCancelled() const {
  if (s_->cancelled) throw AppError::withCode(QStringLiteral("cancelled"));
}

namespace detail {
std::shared_ptr<LimitTimer> armLimit(qint64 ms, CancelToken token) {
  auto t = std::make_shared<LimitTimer>();
  // A weak pointer lets the expiry do nothing once the limited call has dropped its LimitTimer.
  std::weak_ptr<LimitTimer> weak = t;
  t->id = TimerSource::current().start(ms, nullptr, [weak, token]() mutable {
    if (auto s = weak.lock()) {
      // Set before cancel(), whose callbacks may make the work fail at once; withTimeLimit must
      // already see fired to report a timeout.
      s->fired = true;
      s->id = 0;
      token.cancel();
    }
  });
  return t;
}
void disarmLimit(const std::shared_ptr<LimitTimer>& t) {
  if (t->id) {
    TimerSource::current().cancel(t->id);
    t->id = 0;
  }
}
}  // namespace detail

}  // namespace qirvane
