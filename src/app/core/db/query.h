#pragma once
// The small helpers every read is written with: typed row lists, one row, one value,
// and lists bound into IN (...) conditions. Every value is bound as a parameter.
//
//   auto khatas = query::queryList<db::KhatasTable>(db.connection(),
//       "SELECT * FROM khatas WHERE business_id = ? AND id IN (" + query::placeholders(ids.size()) + ")",
//       businessId, ids);
//
// A QList or QStringList argument binds each of its values to the next parameters in
// order, so the statement text and its binds are built in one place and cannot drift.
// A statement that binds a list is prepared outside the statement cache (its text
// changes with the list's length); all other statements come from the cache.
#include <QList>
#include <QString>
#include <QVariantList>
#include <QStringList>

#include <optional>
#include <type_traits>

#include "core/db/sqlite/sqlite.h"

namespace qirvane::query {

// "?, ?, ?" for n values; "NULL" for none, so that "x IN (NULL)" matches no row.
QString placeholders(qsizetype n);

// The values of a statement built piece by piece (its text and its values grow
// together), bound in order to its parameters. Unlike a list argument the text does not
// change with the number of values, so the statement comes from the cache.
struct Binds {
  QVariantList values;
};

namespace detail {
template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<QList<T>> : std::true_type {};
template <>
struct IsList<QStringList> : std::true_type {};

template <typename T>
inline constexpr bool isList = IsList<std::remove_cvref_t<T>>::value;

template <typename A>
void bindOne(sqlite::Statement& s, int& index, const A& value) {
  if constexpr (isList<A>) {
    for (const auto& v : value) s.bind(++index, v);
  } else if constexpr (std::is_same_v<std::remove_cvref_t<A>, Binds>) {
    for (const auto& v : value.values) s.bind(++index, v);
  } else {
    s.bind(++index, value);
  }
}

template <typename... A>
void bindArgs(sqlite::Statement& s, const A&... args) {
  [[maybe_unused]] int index = 0;  // unused for a statement without values
  (bindOne(s, index, args), ...);
}

template <typename... A>
inline constexpr bool anyList = (isList<A> || ...);

// Prepares sql (from the cache unless a list is bound), binds args and calls use(stmt).
template <typename F, typename... A>
decltype(auto) withStatement(sqlite::Connection& c, const QString& sql, F&& use, const A&... args) {
  if constexpr (anyList<A...>) {
    sqlite::Statement s = c.prepareUncached(sql);
    bindArgs(s, args...);
    return use(s);
  } else {
    auto s = c.prepare(sql);
    bindArgs(*s, args...);
    return use(*s);
  }
}
}  // namespace detail

// Binds the values of a list to consecutive parameters from first (1-based); returns
// the next free parameter index.
template <typename List>
int bindList(sqlite::Statement& s, int first, const List& values) {
  for (const auto& v : values) s.bind(first++, v);
  return first;
}

// Every row of the statement, read as rows of Table (columns found by name; a
// prefix reads "prefix.column" labels of a join).
template <typename Table, typename... A>
QList<typename Table::Row> queryList(sqlite::Connection& c, const QString& sql, const A&... args) {
  return detail::withStatement(
      c, sql,
      [](sqlite::Statement& s) {
        QList<typename Table::Row> out;
        if (!s.step()) return out;
        typename Table::Reader reader(s);
        do out.append(reader.read());
        while (s.step());
        return out;
      },
      args...);
}

// The first row of the statement as a row of Table, if any.
template <typename Table, typename... A>
std::optional<typename Table::Row> queryOne(sqlite::Connection& c, const QString& sql, const A&... args) {
  return detail::withStatement(
      c, sql,
      [](sqlite::Statement& s) -> std::optional<typename Table::Row> {
        if (!s.step()) return std::nullopt;
        typename Table::Reader reader(s);
        auto row = reader.read();
        s.reset();
        return row;
      },
      args...);
}

// Every row mapped by read(stmt), for result records that are not table rows.
template <typename R, typename Read, typename... A>
QList<R> queryMapped(sqlite::Connection& c, const QString& sql, Read&& read, const A&... args) {
  return detail::withStatement(
      c, sql,
      [&read](sqlite::Statement& s) {
        QList<R> out;
        while (s.step()) out.append(read(static_cast<const sqlite::Statement&>(s)));
        return out;
      },
      args...);
}

// The first column of the first row; nullopt when there is no row or it is NULL.
template <typename T, typename... A>
std::optional<T> scalarOpt(sqlite::Connection& c, const QString& sql, const A&... args) {
  return detail::withStatement(
      c, sql,
      [](sqlite::Statement& s) -> std::optional<T> {
        if (!s.step()) return std::nullopt;
        std::optional<T> v;
        if (!s.isNull(0)) {
          if constexpr (std::is_same_v<T, QString>) v = s.text(0);
          else if constexpr (std::is_same_v<T, double>) v = s.dbl(0);
          else if constexpr (std::is_same_v<T, bool>) v = s.i64(0) != 0;
          else v = static_cast<T>(s.i64(0));
        }
        s.reset();
        return v;
      },
      args...);
}

// The first column of the first row; a missing row or NULL reads as T{} (a NULL sum
// or count is 0).
template <typename T, typename... A>
T scalar(sqlite::Connection& c, const QString& sql, const A&... args) {
  return scalarOpt<T>(c, sql, args...).value_or(T{});
}

}  // namespace qirvane::query
