#pragma once
// Capturing the statements a read runs through its query class, and replaying the
// same statements on a plain SQLite connection (prepared once, stepped to the end,
// every column read), so both sides of a benchmark execute exactly the same SQL.
#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace qirvane::bench {

namespace detail {
inline int onTraceStatement(unsigned type, void* ctx, void* p, void*) {
  if (type != SQLITE_TRACE_STMT) return 0;
  char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
  if (text && std::strncmp(text, "--", 2) != 0) static_cast<QList<QByteArray>*>(ctx)->append(QByteArray(text));
  sqlite3_free(text);
  return 0;
}
}  // namespace detail

// The statements a read runs on `conn`, with their values in place.
inline QList<QByteArray> captureStatements(sqlite3* conn, const std::function<void()>& read) {
  QList<QByteArray> out;
  sqlite3_trace_v2(conn, SQLITE_TRACE_STMT, detail::onTraceStatement, &out);
  read();
  sqlite3_trace_v2(conn, 0, nullptr, nullptr);
  return out;
}

// Steps each statement to its end and reads every column of every row (a text's
// bytes, not converted); resets it.
inline qint64 runToTheEnd(const std::vector<sqlite3_stmt*>& stmts) {
  qint64 sink = 0;
  for (auto* s : stmts) {
    while (sqlite3_step(s) == SQLITE_ROW) {
      const int n = sqlite3_column_count(s);
      for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(s, i)) {
          case SQLITE_INTEGER: sink += sqlite3_column_int64(s, i); break;
          case SQLITE_TEXT: sink += sqlite3_column_bytes(s, i); break;
          case SQLITE_FLOAT: sink += qint64(sqlite3_column_double(s, i)); break;
          default: break;
        }
      }
    }
    sqlite3_reset(s);
  }
  return sink;
}

// Captured statements prepared on a plain connection.
struct RawStatements {
  std::vector<sqlite3_stmt*> stmts;
  RawStatements(sqlite3* raw, const QList<QByteArray>& texts) {
    for (const QByteArray& t : texts) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(raw, t.constData(), int(t.size()), &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw prepare: %s\n%s\n", sqlite3_errmsg(raw), t.constData());
        std::abort();
      }
      stmts.push_back(s);
    }
  }
  RawStatements(const RawStatements&) = delete;
  RawStatements& operator=(const RawStatements&) = delete;
  ~RawStatements() {
    for (auto* s : stmts) sqlite3_finalize(s);
  }
  // Steps every statement to its end and reads every column of every row.
  qint64 run() { return runToTheEnd(stmts); }
};

// The plain connection a read's raw side runs on: the file opened read-only with the
// app's connection settings (its page cache, memory map and in-memory temporaries), so
// the two sides differ only in the layer above SQLite. Null when the file does not open.
inline sqlite3* openRawLikeTheApp(const QByteArray& path) {
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_exec(raw, "PRAGMA cache_size=-32768; PRAGMA mmap_size=268435456; PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
    sqlite3_close(raw);
    return nullptr;
  }
  return raw;
}

// The raw side of a read's benchmark: captures what `read` runs on `conn`, then
// replays those statements on the plain connection `raw` each iteration. With
// QIRVANE_BENCH_PRINT set, the statements are printed first.
inline void replayOnRaw(benchmark::State& state, sqlite3* conn, sqlite3* raw, const std::function<void()>& read) {
  const QList<QByteArray> texts = captureStatements(conn, read);
  if (qEnvironmentVariableIsSet("QIRVANE_BENCH_PRINT"))
    for (const QByteArray& t : texts) std::fprintf(stderr, "%s;\n", t.constData());
  RawStatements statements(raw, texts);
  for (auto _ : state) benchmark::DoNotOptimize(statements.run());
}

}  // namespace qirvane::bench
