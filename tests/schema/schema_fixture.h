#pragma once
// Helpers shared by the schema tests: an in-memory database with the current schema,
// sample values per column, and plain insert/select statements built from metadata.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "core/db/row_writes.h"
#include "core/db/schema/registry.h"
#include "core/db/schema/table_base.h"
#include "core/db/sqlite/sqlite.h"
#include "core/util/payload.h"

namespace qirvane::schematest {

using Json = nlohmann::ordered_json;
using schema::ColumnDef;
using schema::ColumnMap;
using schema::TableDef;

inline QString qs(const char* s) { return QString::fromUtf8(s); }

inline bool isDateWire(const ColumnDef& c) {
  return c.wire.kind == schema::WireKind::Date || c.wire.kind == schema::WireKind::DateOpt;
}
inline bool isJsonWire(const ColumnDef& c) {
  return c.wire.kind == schema::WireKind::Json || c.wire.kind == schema::WireKind::JsonOr;
}

// A value of the column's kind that differs from its default.
inline schema::Value sampleValue(const ColumnDef& c, int salt = 0) {
  switch (c.kind) {
    case schema::Kind::Text:
      if (isJsonWire(c)) {
        // A list where the column travels as one (its fallback is a list), else an object.
        const QString object = QStringLiteral("{\"k\":\"%1\",\"n\":%2}").arg(qs(c.sqlName)).arg(salt);
        const bool list = c.wire.kind == schema::WireKind::JsonOr && c.wire.nullValue && c.wire.nullValue[0] == '[';
        return list ? QLatin1Char('[') + object + QLatin1Char(']') : object;
      }
      return QStringLiteral("t-%1-%2").arg(qs(c.sqlName)).arg(salt);
    case schema::Kind::Integer: return qint64(7 + salt);
    case schema::Kind::Real: return 2.5 + salt;
    case schema::Kind::Boolean: return !(c.defaultSql && QByteArray(c.defaultSql) == "1");
    case schema::Kind::DateTime:
      if (isDateWire(c)) return QDateTime(QDate(2024, 3, 1 + salt), QTime(0, 0));
      return QDateTime::fromSecsSinceEpoch(1709287200 + salt * 3600).toLocalTime();  // 2024-03-01 10:00 UTC
  }
  return {};
}

// Every column required on insert, with a sample value.
inline ColumnMap requiredSample(const TableDef& t) {
  ColumnMap m;
  for (const auto& c : t.columns)
    if (c.requiredOnInsert()) m.emplace_back(qs(c.sqlName), sampleValue(c));
  return m;
}

// Every column, with a sample value.
inline ColumnMap fullSample(const TableDef& t) {
  ColumnMap m;
  for (const auto& c : t.columns) m.emplace_back(qs(c.sqlName), sampleValue(c, 1));
  return m;
}

inline ColumnMap without(ColumnMap m, const char* column) {
  std::erase_if(m, [&](const auto& e) { return e.first == qs(column); });
  return m;
}

inline ColumnMap with(ColumnMap m, const char* column, schema::Value v) {
  for (auto& e : m)
    if (e.first == qs(column)) {
      e.second = std::move(v);
      return m;
    }
  m.emplace_back(qs(column), std::move(v));
  return m;
}

// The legacy JSON form of a value of the column's kind.
inline Json jsonOf(const ColumnDef& c, const schema::Value& v) {
  if (schema::isNull(v)) return nullptr;
  if (auto* s = std::get_if<QString>(&v)) return toStd(*s);
  if (auto* i = std::get_if<qint64>(&v)) return c.kind == schema::Kind::Boolean ? Json(*i != 0) : Json(*i);
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* t = std::get_if<QDateTime>(&v)) return t->toMSecsSinceEpoch();
  return nullptr;
}

// A private in-memory database on the project's connection type.
struct MemoryDb : sqlite::Connection {
  MemoryDb() { open(QStringLiteral(":memory:")); }
};

// The schema's statements run once per process; each caller gets a copy of that
// database (hundreds of cases each start from an empty schema).
inline void createSchema(sqlite::Connection& db) {
  static sqlite::Connection* const blank = [] {
    auto* c = new sqlite::Connection;
    c->open(QStringLiteral(":memory:"));
    for (const QString& s : schema::schemaAt()) c->exec(s);
    return c;
  }();
  sqlite3_backup* copy = sqlite3_backup_init(db.handle(), "main", blank->handle(), "main");
  ASSERT_NE(copy, nullptr) << sqlite3_errmsg(db.handle());
  const int stepped = sqlite3_backup_step(copy, -1);
  sqlite3_backup_finish(copy);
  ASSERT_EQ(stepped, SQLITE_DONE) << sqlite3_errmsg(db.handle());
}

// The plain typed insert of the data layer (checked first, every value bound).
inline void insertColumns(sqlite::Connection& db, const TableDef& t, const ColumnMap& m) {
  rows::insertColumns(db, t, m, [&] { return t.ops->companionText(m); });
}

// SELECT of every column, optionally under a table prefix: x."c" AS "x.c".
inline QString selectAll(const TableDef& t, const QString& prefix = {}, bool reversed = false) {
  QStringList cols;
  for (const auto& c : t.columns) {
    const QString n = qs(c.sqlName);
    if (prefix.isEmpty()) cols << QLatin1Char('"') + n + QLatin1Char('"');
    else cols << QStringLiteral("%1.\"%2\" AS \"%1.%2\"").arg(prefix, n);
  }
  if (reversed) std::reverse(cols.begin(), cols.end());
  return QStringLiteral("SELECT %1 FROM \"%2\"%3")
      .arg(cols.join(QStringLiteral(", ")), qs(t.sqlName), prefix.isEmpty() ? QString() : QStringLiteral(" AS ") + prefix);
}

}  // namespace qirvane::schematest
