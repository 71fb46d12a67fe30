#pragma once
#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace qirvane::test {

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>* out,
                      std::exception_ptr* error, bool* done, QEventLoop* loop) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      out->emplace(true);
    } else {
      T value = co_await task;
      out->emplace(std::move(value));
    }
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
  loop->quit();
}
}  // namespace detail

// Runs the event loop until the task ends and returns its value or rethrows its
// exception (QCoro::waitFor never returns when the task throws). Fails after
// timeoutMs of real time so that a lost wake-up cannot hang the suite.
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 10000) {
  QEventLoop loop;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> out;
  std::exception_ptr error;
  bool done = false;
  auto runner = detail::capture<T>(std::move(task), &out, &error, &done, &loop);
  if (!done) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(timeoutMs);
    loop.exec();
  }
  if (!done) throw std::runtime_error("task did not finish in time");
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*out);
}

}  // namespace qirvane::test
