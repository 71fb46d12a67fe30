#pragma once
// SQLite's plan for each statement a read runs, printed to stderr: what a benchmark
// shows with QIRVANE_BENCH_PLAN set, to see which index (if any) a slow read uses.
#include <QByteArray>
#include <QList>

#include <sqlite3.h>

#include <cstdio>
#include <functional>

#include "business/raw_replay.h"

namespace qirvane::bench {

inline void printQueryPlans(sqlite3* conn, sqlite3* raw, const std::function<void()>& read) {
  if (!qEnvironmentVariableIsSet("QIRVANE_BENCH_PLAN")) return;
  for (const QByteArray& t : captureStatements(conn, read)) {
    std::fprintf(stderr, "%s\n", t.constData());
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(raw, ("EXPLAIN QUERY PLAN " + t).constData(), -1, &s, nullptr) != SQLITE_OK) continue;
    while (sqlite3_step(s) == SQLITE_ROW) std::fprintf(stderr, "  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
    sqlite3_finalize(s);
  }
}

}  // namespace qirvane::bench
