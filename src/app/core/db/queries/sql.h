#pragma once
// A piece of SQL and the values bound to its "?" parameters, in order. Conditions and
// columns are assembled from pieces; text and values always travel together, so a
// statement's parameters can never drift from its binds.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

#include "core/db/query.h"
#include "core/db/schema/schema_def.h"

namespace qirvane::sql {

struct Sql {
  QString text;
  QVariantList args;

  Sql() = default;
  Sql(const char* t) : text(QString::fromLatin1(t)) {}  // NOLINT: literal SQL text
  Sql(QString t) : text(std::move(t)) {}                 // NOLINT
  // A QString value binds as text even when it is a null QString (like a plain
  // bind of a QString); NULL is written as QVariant().
  Sql(QString t, QVariantList a) : text(std::move(t)), args(std::move(a)) {
    for (QVariant& v : args)
      if (v.typeId() == QMetaType::QString && v.toString().isNull()) v = QVariant(QStringLiteral(""));
  }

  Sql& operator+=(const Sql& o) {
    text += o.text;
    args += o.args;
    return *this;
  }
  friend Sql operator+(Sql a, const Sql& b) { return a += b; }
  bool isEmpty() const { return text.isEmpty(); }
  query::Binds binds() const { return {args}; }
};

// One bound value: "?".
inline Sql val(const QVariant& v) { return Sql(QStringLiteral("?"), QVariantList{v}); }
inline Sql val(const QString& v) { return val(QVariant(v)); }
inline Sql val(qint64 v) { return val(QVariant(v)); }
// "(" + s + ")".
inline Sql paren(const Sql& s) { return Sql("(") + s + Sql(")"); }
// The parts joined by sep; an empty list gives an empty piece.
Sql join(const QList<Sql>& parts, const QString& sep);
// The parts joined by AND; "1" when there are none.
Sql allOf(const QList<Sql>& parts);

// Every column of a table as "<ref>.col AS \"<prefix>.col\"", for the generated readers
// of a join (Reader(stmt, prefix)).
QString prefixedColumns(const schema::TableDef& table, const QString& ref, const QString& prefix);

// Local days: the local midnight that starts the day of t, and the one that starts the
// next calendar day (a day of a daylight-saving change is 23 or 25 hours long).
qint64 dayStart(const QDateTime& t);
qint64 nextDayStart(const QDateTime& t);
// The local midnight `days` calendar days after (or before) the day of t.
qint64 dayStartPlus(const QDateTime& t, int days);

// Statement helpers over a Sql piece (the cached statement of its text).
template <typename Table>
QList<typename Table::Row> list(sqlite::Connection& c, const Sql& s) {
  return query::queryList<Table>(c, s.text, s.binds());
}
template <typename Table>
std::optional<typename Table::Row> one(sqlite::Connection& c, const Sql& s) {
  return query::queryOne<Table>(c, s.text, s.binds());
}
template <typename T>
T scalar(sqlite::Connection& c, const Sql& s) {
  return query::scalar<T>(c, s.text, s.binds());
}
template <typename T>
std::optional<T> scalarOpt(sqlite::Connection& c, const Sql& s) {
  return query::scalarOpt<T>(c, s.text, s.binds());
}
template <typename R, typename Read>
QList<R> mapped(sqlite::Connection& c, const Sql& s, Read&& read) {
  return query::queryMapped<R>(c, s.text, std::forward<Read>(read), s.binds());
}

}  // namespace qirvane::sql
