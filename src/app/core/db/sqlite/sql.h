#pragma once
// A thin RAII layer over the SQLite C API: a connection, prepared statements,
// bound values and column access by position or by name. Nothing here knows
// about tables; the generated table layer and the database class build on it.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

#include "core/util/errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qirvane::sql {

// An SQL expression written into a statement as it is (never bound), such as the
// current-time expression of a column default.
struct Expression {
  QString sql;
  friend bool operator==(const Expression&, const Expression&) = default;
};

// A value bound to a statement parameter. Date-times are bound as floored unix
// seconds, booleans as 1 or 0; an Expression cannot be bound.
using Value = std::variant<std::monostate, qint64, double, QString, bool, QDateTime, Expression>;

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }
inline bool isExpression(const Value& v) { return std::holds_alternative<Expression>(v); }
// Debug text of a value: NULL, numbers in decimal, texts quoted.
QString describe(const Value& v);

// A failed SQLite call. code() is "sqlite"; sqliteCode() the extended result code.
class Error : public AppError {
 public:
  Error(int sqliteCode, const QString& message)
      : AppError(QStringLiteral("sqlite"), message), sqliteCode_(sqliteCode) {}
  int sqliteCode() const noexcept { return sqliteCode_; }

 private:
  int sqliteCode_;
};

class Statement;

class Database {
 public:
  // Opens (creating when missing) the file at path; ":memory:" opens a private
  // in-memory database.
  explicit Database(const QString& path);
  static Database memory() { return Database(QStringLiteral(":memory:")); }
  ~Database();
  Database(Database&& o) noexcept;
  Database& operator=(Database&& o) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs one or more statements that take no parameters.
  void exec(const QString& sql);
  Statement prepare(const QString& sql);
  // Prepares, binds the values in order, and steps to the end.
  void run(const QString& sql, const std::vector<Value>& args = {});

  qint64 lastInsertRowId() const;
  int changes() const;
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(sqlite3* db, const QString& sql);
  ~Statement();
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1.
  void bind(int index, const Value& v);
  void bindAll(const std::vector<Value>& values);
  // Steps once: true when a row is ready, false when the statement is done.
  bool step();
  void reset();

  int columnCount() const { return int(names_.size()); }
  const QString& columnName(int i) const { return names_[i]; }
  const QStringList& columnNames() const { return names_; }
  // Position of the result column labelled name, or -1.
  int columnIndex(QStringView name) const;

  bool isNull(int i) const;
  qint64 int64(int i) const;
  double real(int i) const;
  QString text(int i) const;
  // The stored value of column i with its storage class (integer, real, text or NULL).
  Value value(int i) const;

  sqlite3_stmt* handle() const { return st_; }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* st_ = nullptr;
  QStringList names_;
};

}  // namespace qirvane::sql
