#pragma once
// Small helpers shared by the store's source files.
#include <QString>

#include "core/backend/backend_client.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::localbackend {

// A refusal with the REST error body {"code", "message", "details", "hint"}.
BackendError refusal(const QString& code, const QString& message, int status);

// BEGIN IMMEDIATE ... COMMIT; rolls back unless committed.
class StoreTx {
 public:
  explicit StoreTx(sqlite::Connection& c);
  ~StoreTx();
  StoreTx(const StoreTx&) = delete;
  StoreTx& operator=(const StoreTx&) = delete;
  void commit();

 private:
  sqlite::Connection& c_;
  bool done_ = false;
};

// The store's SQLite table of a REST table (prefixed, apart from the store's own tables).
inline QString storeTableName(const QString& table) { return QStringLiteral("rest_") + table; }

// The digits of a phone number as typed (what logins are matched and named by).
inline QString phoneDigits(const QString& phone) {
  QString d;
  for (QChar c : phone)
    if (c.isDigit()) d += c;
  return d;
}

}  // namespace qirvane::localbackend
