#pragma once
// Transactions on one connection and the operation group of the current user action.
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>

#include "core/db/sqlite/sqlite.h"

namespace qirvane {

// The operation group of the running user action: a scoped value of the current call
// stack (per thread). The outermost transaction or action makes a new time-ordered id;
// nested ones reuse it. A follow-up that must tag later writes with the same group
// captures currentOpGroup() and re-enters it with OpGroupScope(group).
class OpGroupScope {
 public:
  OpGroupScope();                                // reuses the current group or makes a new one
  explicit OpGroupScope(const QString& group);  // enters the given group
  ~OpGroupScope();
  OpGroupScope(const OpGroupScope&) = delete;
  OpGroupScope& operator=(const OpGroupScope&) = delete;

  static std::optional<QString> current();

 private:
  std::optional<QString> previous_;
  bool entered_ = false;
};

// One unit of work on a connection: BEGIN IMMEDIATE when none is open, otherwise a
// savepoint, so that an inner failure undoes only the inner unit. Rolls back in its
// destructor unless commit() ran.
class TxUnit {
 public:
  explicit TxUnit(sqlite::Connection& c);
  ~TxUnit();
  TxUnit(const TxUnit&) = delete;
  TxUnit& operator=(const TxUnit&) = delete;
  void commit();

  // The depth of open units on this thread (0 outside any).
  static int depthOnThisThread();

  // Installs the event-loop check on the calling thread's dispatcher: in a debug build,
  // an event loop that turns while a unit is open on the thread (a nested exec(),
  // processEvents(), a coroutine waiting) aborts the program.
  static void watchEventLoopOfThisThread();

 private:
  void rollback() noexcept;
  sqlite::Connection& c_;
  sqlite::TableSet pendingBefore_;
  QString savepoint_;
  bool outer_ = false;
  bool done_ = false;
};

// Runs body in one unit under the current (or a new) operation group.
template <typename F>
auto runInTransaction(sqlite::Connection& c, F&& body) -> decltype(body()) {
  OpGroupScope group;
  TxUnit tx(c);
  if constexpr (std::is_void_v<decltype(body())>) {
    body();
    tx.commit();
  } else {
    auto result = body();
    tx.commit();
    return result;
  }
}

// Runs a read of several statements in one snapshot (a deferred BEGIN, nothing written):
// on a connection already in a transaction, in that one. The snapshot ends with the
// read, whether it returns or throws (the read's own error is the one thrown).
template <typename F>
auto readInOneSnapshot(sqlite::Connection& c, F&& read) -> decltype(read()) {
  if (c.inTransaction()) return read();
  c.exec(QStringLiteral("BEGIN"));
  try {
    if constexpr (std::is_void_v<decltype(read())>) {
      read();
      c.exec(QStringLiteral("COMMIT"));
    } else {
      auto out = read();
      c.exec(QStringLiteral("COMMIT"));
      return out;
    }
  } catch (...) {
    if (c.inTransaction()) {
      try {
        c.exec(QStringLiteral("ROLLBACK"));
      } catch (...) {
        // The read's own error is the one to tell.
      }
    }
    throw;
  }
}

}  // namespace qirvane
