#include "core/db/schema/value.h"

#include <sqlite3.h>

#include "core/db/sqlite/sqlite.h"
#include "core/util/errors.h"
#include "core/util/time_util.h"

namespace qirvane::schema {

QString describe(const Value& v) {
  struct Describe {
    QString operator()(std::monostate) const { return QStringLiteral("NULL"); }
    QString operator()(qint64 i) const { return QString::number(i); }
    QString operator()(double d) const { return QString::number(d, 'g', 17); }
    QString operator()(const QString& s) const { return QLatin1Char('\'') + s + QLatin1Char('\''); }
    QString operator()(bool b) const { return b ? QStringLiteral("1") : QStringLiteral("0"); }
    QString operator()(const QDateTime& t) const { return QString::number(toUnixSeconds(t)); }
    QString operator()(const Expression& e) const { return e.sql; }
  };
  return std::visit(Describe{}, v);
}

void bindValue(sqlite::Statement& st, int index, const Value& v) {
  struct Bind {
    sqlite::Statement& st;
    int index;
    void operator()(std::monostate) const { st.bind(index, nullptr); }
    void operator()(qint64 i) const { st.bind(index, i); }
    void operator()(double d) const { st.bind(index, d); }
    void operator()(const QString& s) const { st.bind(index, s); }
    void operator()(bool b) const { st.bind(index, b); }
    void operator()(const QDateTime& t) const { st.bind(index, toUnixSeconds(t)); }
    void operator()(const Expression&) const {
      throw ArgumentError(QStringLiteral("an SQL expression cannot be bound as a value"));
    }
  };
  std::visit(Bind{st, index}, v);
}

void bindValues(sqlite::Statement& st, const std::vector<Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) bindValue(st, int(i) + 1, values[i]);
}

qint64 runWith(sqlite::Connection& db, const QString& sqlText, const std::vector<Value>& values) {
  auto st = db.prepare(sqlText);
  bindValues(*st, values);
  st->run();
  return db.changes();
}

Value storedValue(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return sqlite3_column_double(st, i);
    default:
      return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
  }
}

}  // namespace qirvane::schema
