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
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, ColumnValue> &&
             !(std::is_pointer_v<std::decay_t<U>> &&
               (std::is_same_v<T, bool> || std::is_same_v<T, std::optional<bool>>)))  // no text into a flag
  ColumnValue(U&& v) : present_(true), value_(std::forward<U>(v)) {}  // NOLINT: implicit by design

  static ColumnValue absent() { return {}; }
  // Present and NULL. For a NOT NULL column this is what the integrity check refuses
  // (a companion built from outside data may carry it); a nullable column also takes
  // std::nullopt for the same.
  static ColumnValue nullValue() {
    ColumnValue c;
    c.present_ = true;
    c.null_ = true;
    return c;
  }
  static ColumnValue expression(const QString& sql) {
    ColumnValue c;
    c.present_ = true;
    c.expression_ = sql;
    return c;
  }

  bool present() const { return present_; }
  bool isNull() const {
    if constexpr (IsOptional<T>::value) return present_ && !expression_ && (null_ || !value_.has_value());
    else return null_;
  }
  bool isExpression() const { return expression_.has_value(); }
  const QString& expressionSql() const { return *expression_; }
  // The value; only meaningful when present() and not an expression.
  const T& value() const { return value_; }
  const T& valueOr(const T& fallback) const { return present_ && !expression_ ? value_ : fallback; }

  friend bool operator==(const ColumnValue& a, const ColumnValue& b) {
    if (a.present_ != b.present_) return false;
    if (!a.present_) return true;
    if (a.expression_ != b.expression_) return false;
    if (a.expression_.has_value()) return true;
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a.value_ == b.value_;
  }

 private:
  bool present_ = false;
  bool null_ = false;
  T value_{};
  std::optional<QString> expression_;
};

}  // namespace qirvane::schema
