#pragma once
// The plain SQLite side of the write benchmarks: a failed call stops the benchmark
// with SQLite's message, and a writer base that opens the file with the durability
// under test, prepares its statements once and steps a statement to its end.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/util/uuid.h"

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

// The captured statements of one save, each id in them replaced by a fresh one (the
// same replacement wherever the id recurs), run in one transaction with the durability
// the app writes with (WAL, synchronous FULL). The capture's own transaction statements
// are dropped.
struct RawReplay : RawWriterBase {
  QList<QByteArray> texts;
  RawReplay(const QString& file, const QList<QByteArray>& statements) : RawWriterBase(file, true) {
    for (const QByteArray& t : statements) {
      const QByteArray head = t.trimmed().left(9).toUpper();
      if (head.startsWith("BEGIN") || head.startsWith("COMMIT") || head.startsWith("SAVEPOINT") || head.startsWith("RELEASE") ||
          head.startsWith("ROLLBACK"))
        continue;
      texts.append(t);
    }
  }
  void write() {
    static const QRegularExpression uuid(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    QHash<QString, QString> fresh;
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    for (const QByteArray& t : texts) {
      const QString sql = QString::fromUtf8(t);
      QString out;
      out.reserve(sql.size());
      qsizetype at = 0;
      for (auto it = uuid.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(sql).mid(at, m.capturedStart() - at);
        QString& f = fresh[m.captured()];
        if (f.isEmpty()) f = uuidV7();
        out += f;
        at = m.capturedEnd();
      }
      out += QStringView(sql).mid(at);
      const QByteArray text = out.toUtf8();
      sqlite3_stmt* s = nullptr;
      check(sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s, nullptr), db);
      while (sqlite3_step(s) == SQLITE_ROW) {
      }
      sqlite3_finalize(s);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
};

}  // namespace qirvane::benchutil
