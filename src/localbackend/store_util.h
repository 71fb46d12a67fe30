#pragma once
// Small helpers shared by the store's source files.
#include <QByteArray>
#include <QRandomGenerator>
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

// n random bytes (n a multiple of 4), from the system's source.
inline QByteArray randomBytes(int n) {
  QByteArray b(n, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
  return b;
}
inline QByteArray b64url(const QByteArray& b) { return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals); }
// Equal bytes, compared in a time that does not depend on where they differ.
inline bool sameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace qirvane::localbackend
