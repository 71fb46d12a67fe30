#pragma once
// Waiting for a task on the main thread's event loop, for the client-and-server
// benchmarks.
#include <QCoreApplication>
#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace qirvane::benchutil {

// Runs the event loop until the task has finished, and returns its result.
template <typename T>
T run(QCoro::Task<T> task) {
  std::optional<T> out;
  bool done = false;
  auto wrapper = [](QCoro::Task<T> t, std::optional<T>* o, bool* d) -> QCoro::Task<> {
    *o = co_await t;
    *d = true;
  };
  auto w = wrapper(std::move(task), &out, &done);
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return std::move(*out);
}

// The same for a task with no result.
inline void run(QCoro::Task<> task) {
  bool done = false;
  auto wrapper = [](QCoro::Task<> t, bool* d) -> QCoro::Task<> {
    co_await t;
    *d = true;
  };
  auto w = wrapper(std::move(task), &done);
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace qirvane::benchutil
