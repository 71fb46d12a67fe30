#include "core/db/transaction.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <sqlite3.h>

#include "core/util/log.h"
#include "core/util/uuid.h"

namespace qirvane {

namespace {
thread_local std::optional<QString> t_opGroup;
thread_local int t_txDepth = 0;
#ifndef NDEBUG
thread_local bool t_loopWatched = false;
#endif
}  // namespace

OpGroupScope::OpGroupScope() {
  if (!t_opGroup) {
    previous_ = t_opGroup;
    t_opGroup = uuidV7();
    entered_ = true;
  }
}

OpGroupScope::OpGroupScope(const QString& group) : previous_(t_opGroup), entered_(true) { t_opGroup = group; }

OpGroupScope::~OpGroupScope() {
  if (entered_) t_opGroup = previous_;
}

std::optional<QString> OpGroupScope::current() { return t_opGroup; }

TxUnit::TxUnit(sqlite::Connection& c) : c_(c) {
  if (c.transactionLost()) {
    // An earlier unit of this action lost the transaction; a new BEGIN here would let
    // the rest of the action commit on its own.
    throw sqlite::SqliteError(SQLITE_ABORT_ROLLBACK, QStringLiteral("the transaction of this action was rolled back"));
  }
  outer_ = !c.inTransaction();
  if (outer_) {
    c.run(QStringLiteral("BEGIN IMMEDIATE"));
  } else {
    pendingBefore_ = c.pendingWrites();
    savepoint_ = QStringLiteral("unit_%1").arg(t_txDepth + 1);
    c.run(QStringLiteral("SAVEPOINT ") + savepoint_);
  }
  c.unitOpened();
  ++t_txDepth;
}

TxUnit::~TxUnit() {
  if (!done_) rollback();
}

void TxUnit::commit() {
  if (done_) return;
  if (outer_) {
    if (!c_.inTransaction()) {
      // SQLite already rolled the whole transaction back (a failed statement of a
      // kind that aborts it); the body went on, but nothing of it may be reported
      // as committed.
      done_ = true;
      --t_txDepth;
      c_.unitClosed();
      throw sqlite::SqliteError(SQLITE_ABORT_ROLLBACK, QStringLiteral("the transaction was rolled back before its end"));
    }
    try {
      c_.run(QStringLiteral("COMMIT"));
    } catch (...) {
      rollback();
      throw;
    }
  } else {
    c_.run(QStringLiteral("RELEASE ") + savepoint_);
  }
  done_ = true;
  --t_txDepth;
  c_.unitClosed();
}

void TxUnit::rollback() noexcept {
  if (done_) return;
  done_ = true;
  --t_txDepth;
  c_.unitClosed();
  try {
    // SQLite may have rolled the whole transaction back already; the units still
    // open above this one then fail their statements and their end.
    if (!c_.inTransaction()) return;
    if (outer_) {
      c_.run(QStringLiteral("ROLLBACK"));
    } else {
      c_.run(QStringLiteral("ROLLBACK TO ") + savepoint_);
      c_.run(QStringLiteral("RELEASE ") + savepoint_);
      c_.setPendingWrites(pendingBefore_);
    }
  } catch (const std::exception& e) {
    logLine("[db] ", QStringLiteral("rollback failed: ") + QString::fromUtf8(e.what()));
  }
}

int TxUnit::depthOnThisThread() { return t_txDepth; }

void TxUnit::watchEventLoopOfThisThread() {
#ifndef NDEBUG
  if (t_loopWatched) return;
  auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
  if (!dispatcher) return;
  t_loopWatched = true;
  QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [] {
    if (t_txDepth == 0) return;
    qFatal("an event loop turned while a database transaction was open");
  }, Qt::DirectConnection);
#endif
}

}  // namespace qirvane
