#pragma once
// The optional value of one column in a companion (the write form of a row):
// absent (the insert takes the column default, an update leaves the column alone)
// or present. A present value of a nullable column (T = std::optional<X>) may be
// null. A present value may also be an SQL expression, written as it is.
#include <QString>
#include <optional>
#include <type_traits>
#include <utility>

namespace qirvane::schema {

template <class T>
struct IsOptional : std::false_type {};
template <class X>
struct IsOptional<std::optional<X>> : std::true_type {};

template <class T>
class ColumnValue {
 public:
  ColumnValue() = default;
  // Present with a value; a nullable column also takes std::nullopt (present null).
  template <class U>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, ColumnValue>)
  ColumnValue(U&& v) : present_(true), value_(std::forward<U>(v)) {}  // NOLINT: implicit by design

  static ColumnValue absent() { return {}; }
  static ColumnValue expression(const QString& sql) {
    ColumnValue c;
    c.present_ = true;
    c.expression_ = sql;
    return c;
  }

  bool present() const { return present_; }
  bool isExpression() const { return expression_.has_value(); }
  const QString& expressionSql() const { return *expression_; }
  // The value; only meaningful when present() and not an expression.
  const T& value() const { return value_; }
  const T& valueOr(const T& fallback) const { return present_ && !expression_ ? value_ : fallback; }

  friend bool operator==(const ColumnValue& a, const ColumnValue& b) {
    if (a.present_ != b.present_) return false;
    if (!a.present_) return true;
    if (a.expression_ != b.expression_) return false;
    return a.expression_.has_value() || a.value_ == b.value_;
  }

 private:
  bool present_ = false;
  T value_{};
  std::optional<QString> expression_;
};

}  // namespace qirvane::schema
