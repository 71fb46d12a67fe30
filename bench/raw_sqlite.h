#pragma once
// The plain SQLite side of the write benchmarks: a failed call stops the benchmark
// with SQLite's message, and a writer base that opens the file with the durability
// under test, prepares its statements once and steps a statement to its end.
#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qirvane::benchutil {

// Stops the benchmark with SQLite's message when a raw call failed.
inline void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

struct RawWriterBase {
  sqlite3* db = nullptr;
  std::vector<sqlite3_stmt*> all;

  // WAL with synchronous FULL when `flush`, OFF otherwise.
  RawWriterBase(const QString& file, bool flush) {
    check(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db);
    check(sqlite3_exec(db, flush ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL"
                                 : "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF",
                       nullptr, nullptr, nullptr),
          db);
  }
  RawWriterBase(const RawWriterBase&) = delete;
  RawWriterBase& operator=(const RawWriterBase&) = delete;
  ~RawWriterBase() {
    for (auto* s : all) sqlite3_finalize(s);
    sqlite3_close(db);
  }

  sqlite3_stmt* prep(const char* sql) {
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
    all.push_back(s);
    return s;
  }
  static void text(sqlite3_stmt* s, int i, const QByteArray& v) {
    sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
  }
  // Steps the statement to its end and resets it.
  void run(sqlite3_stmt* s) {
    while (true) {
      const int rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) continue;
      check(rc, db);
      break;
    }
    sqlite3_reset(s);
  }
};

}  // namespace qirvane::benchutil
