#pragma once
#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace qirvane::test {

namespace detail {
template <typename T>
using AwaitValue = std::conditional_t<std::is_void_v<T>, bool, T>;

// What the runner writes into. It is shared with the runner, so a task that ends
// after await gave up writes into memory that is still alive, and the loop it
// would stop is forgotten once await has returned.
template <typename T>
struct AwaitState {
  std::optional<AwaitValue<T>> out;
  std::exception_ptr error;
  bool done = false;
  QEventLoop* loop = nullptr;
};

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      state->out.emplace(true);
    } else {
      T value = co_await task;
      state->out.emplace(std::move(value));
    }
  } catch (...) {
    state->error = std::current_exception();
  }
  state->done = true;
  if (state->loop) state->loop->quit();
}
}  // namespace detail

// Runs the event loop until the task ends and returns its value or rethrows its
// exception (QCoro::waitFor never returns when the task throws). Fails after
// timeoutMs of real time so that a lost wake-up cannot hang the suite; the task
// then runs on and frees itself when it ends. The bound is far above what any task
// takes: a document drawn into page images under the sanitizers, on a loaded
// two-core machine, takes well over ten seconds.
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 60000) {
  auto state = std::make_shared<detail::AwaitState<T>>();
  {
    // The handle is dropped at once: a coroutine whose handle is gone frees itself
    // when it ends, whenever that is.
    auto runner = detail::capture<T>(std::move(task), state);
  }
  if (!state->done) {
    QEventLoop loop;
    state->loop = &loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(timeoutMs);
    loop.exec();
    state->loop = nullptr;
  }
  if (!state->done) throw std::runtime_error("task did not finish in time");
  if (state->error) std::rethrow_exception(state->error);
  if constexpr (!std::is_void_v<T>) return std::move(*state->out);
}

}  // namespace qirvane::test
