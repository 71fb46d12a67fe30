#pragma once
// A column value as the table layer passes it around: the companions' column maps,
// generic row maps and the bound values of hand-built statements. Binding and reading
// go through the connection's statements (core/db/sqlite/sqlite.h).
#include <QDateTime>
#include <QString>
#include <variant>
#include <vector>

struct sqlite3_stmt;

namespace qirvane::sqlite {
class Connection;
class Statement;
}  // namespace qirvane::sqlite

namespace qirvane::schema {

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

// Binds v to parameter index (from 1); an Expression is refused with ArgumentError.
void bindValue(sqlite::Statement& st, int index, const Value& v);
// Binds the values to parameters 1..n in order.
void bindValues(sqlite::Statement& st, const std::vector<Value>& values);
// Runs one statement with the values bound in order; returns the number of changed rows.
qint64 runWith(sqlite::Connection& db, const QString& sqlText, const std::vector<Value>& values);
// The stored value of result column i with its storage class (integer, real, text or NULL).
Value storedValue(sqlite3_stmt* st, int i);

}  // namespace qirvane::schema
