#pragma once
// Small helpers of the client-and-server benchmarks: waiting for a task on the main
// thread's event loop, and stopping on a failed raw SQLite call.
#include <QCoreApplication>
#include <QEventLoop>

#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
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

// Stops the benchmark with SQLite's message when a raw call failed.
inline void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

}  // namespace qirvane::benchutil
