#pragma once
// Conversions the generated row classes, companions and table classes call: reading
// stored values, text forms, hashing, the legacy JSON form and the wire form.
// Kept out of line where they touch JSON, so that table headers stay light.
#include <QDateTime>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <array>
#include <cstring>
#include <optional>
#include <sqlite3.h>

#include "core/db/schema/column_value.h"
#include "core/db/schema/table_base.h"
#include "core/format/quantity.h"
#include "core/util/time_util.h"

namespace qirvane::schema::gen {

using Json = nlohmann::ordered_json;

// --- reading one result column (position resolved once per statement) -------------
// Readers work on the raw statement, so that any wrapper over the SQLite C API can
// hand its statements to the generated readers.
[[noreturn]] void failNull(const char* table, const char* column);

inline bool absentAt(sqlite3_stmt* st, int pos) { return pos < 0 || sqlite3_column_type(st, pos) == SQLITE_NULL; }
inline QString columnText(sqlite3_stmt* st, int pos) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, pos)), sqlite3_column_bytes(st, pos));
}

inline QString readText(sqlite3_stmt* st, int pos, const char* t, const char* c) {
  if (absentAt(st, pos)) failNull(t, c);
  return columnText(st, pos);
}
inline qint64 readInt(sqlite3_stmt* st, int pos, const char* t, const char* c) {
  if (absentAt(st, pos)) failNull(t, c);
  return sqlite3_column_int64(st, pos);
}
// Every real column is a quantity: read, bound and carried at its resolution.
inline double readReal(sqlite3_stmt* st, int pos, const char* t, const char* c) {
  if (absentAt(st, pos)) failNull(t, c);
  return exactQty(sqlite3_column_double(st, pos));
}
inline bool readBool(sqlite3_stmt* st, int pos, const char* t, const char* c) {
  if (absentAt(st, pos)) failNull(t, c);
  return sqlite3_column_int64(st, pos) != 0;
}
inline QDateTime readTime(sqlite3_stmt* st, int pos, const char* t, const char* c) {
  if (absentAt(st, pos)) failNull(t, c);
  return fromUnixSeconds(sqlite3_column_int64(st, pos));
}
inline std::optional<QString> readTextOpt(sqlite3_stmt* st, int pos) {
  if (absentAt(st, pos)) return std::nullopt;
  return columnText(st, pos);
}
inline std::optional<qint64> readIntOpt(sqlite3_stmt* st, int pos) {
  if (absentAt(st, pos)) return std::nullopt;
  return sqlite3_column_int64(st, pos);
}
inline std::optional<double> readRealOpt(sqlite3_stmt* st, int pos) {
  if (absentAt(st, pos)) return std::nullopt;
  return exactQty(sqlite3_column_double(st, pos));
}
inline std::optional<bool> readBoolOpt(sqlite3_stmt* st, int pos) {
  if (absentAt(st, pos)) return std::nullopt;
  return sqlite3_column_int64(st, pos) != 0;
}
inline std::optional<QDateTime> readTimeOpt(sqlite3_stmt* st, int pos) {
  if (absentAt(st, pos)) return std::nullopt;
  return fromUnixSeconds(sqlite3_column_int64(st, pos));
}

// --- what a reader keeps between the rows of one statement ------------------------
// The rows of one statement repeat values: every row's business, a kind or a status;
// a creation time that is also the opening time; the due day many rows share. A
// table's reader keeps, on the reading thread, each text column's last value (a text
// with the last row's bytes is that row's string, shared instead of converted again)
// and the last times it converted from stored seconds. It starts afresh with each
// reader and whenever another reader of the table reads on the thread, so nothing
// converted for one statement is handed to another's rows (the local zone may change
// between them).
class TextSlot {
 public:
  // The column's text at pos (present, not NULL).
  const QString& read(sqlite3_stmt* st, int pos) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, pos));
    const auto n = qsizetype(sqlite3_column_bytes(st, pos));
    if (!held_ || n != bytes_.size() || (p == nullptr) != noBytes_ || (n > 0 && std::memcmp(p, bytes_.constData(), size_t(n)) != 0)) {
      bytes_.resize(n);
      if (n > 0) std::memcpy(bytes_.data(), p, size_t(n));
      text_ = QString::fromUtf8(p, n);
      noBytes_ = p == nullptr;
      held_ = true;
    }
    return text_;
  }
  void clear() { held_ = false; }

 private:
  QByteArray bytes_;
  QString text_;
  bool noBytes_ = false;
  bool held_ = false;
};

template <size_t Texts>
class ReadMemo {
 public:
  // A reader starts: nothing of an earlier one is used.
  void start(const void* reader) {
    owner_ = reader;
    for (auto& t : texts_) t.clear();
    for (auto& t : times_) t.held = false;
  }
  // Called on each row's read: another reader of the table read in between.
  void claim(const void* reader) {
    if (owner_ != reader) start(reader);
  }
  const QString& text(size_t slot, sqlite3_stmt* st, int pos) { return texts_[slot].read(st, pos); }
  // Stored seconds as the local time.
  const QDateTime& time(qint64 s) {
    for (auto& t : times_)
      if (t.held && t.seconds == s) return t.value;
    Time& t = times_[next_];
    next_ = (next_ + 1) % times_.size();
    t.seconds = s;
    t.value = fromUnixSeconds(s);
    t.held = true;
    return t.value;
  }

 private:
  struct Time {
    qint64 seconds = 0;
    QDateTime value;
    bool held = false;
  };
  const void* owner_ = nullptr;
  std::array<TextSlot, Texts> texts_;
  std::array<Time, 4> times_;
  size_t next_ = 0;
};

template <size_t Texts>
QString memoText(ReadMemo<Texts>& m, size_t slot, sqlite3_stmt* st, int pos, const char* t, const char* c) {
  if (absentAt(st, pos)) failNull(t, c);
  return m.text(slot, st, pos);
}
template <size_t Texts>
std::optional<QString> memoTextOpt(ReadMemo<Texts>& m, size_t slot, sqlite3_stmt* st, int pos) {
  if (absentAt(st, pos)) return std::nullopt;
  return m.text(slot, st, pos);
}
template <size_t Texts>
QDateTime memoTime(ReadMemo<Texts>& m, sqlite3_stmt* st, int pos, const char* t, const char* c) {
  if (absentAt(st, pos)) failNull(t, c);
  return m.time(sqlite3_column_int64(st, pos));
}
template <size_t Texts>
std::optional<QDateTime> memoTimeOpt(ReadMemo<Texts>& m, sqlite3_stmt* st, int pos) {
  if (absentAt(st, pos)) return std::nullopt;
  return m.time(sqlite3_column_int64(st, pos));
}

// --- reading from a row map (raw SQL results, label -> stored value) --------------
const schema::Value* lookup(const RowMap& row, const QString& prefix, const char* column);
QString mapText(const RowMap& row, const QString& prefix, const char* t, const char* c);
qint64 mapInt(const RowMap& row, const QString& prefix, const char* t, const char* c);
double mapReal(const RowMap& row, const QString& prefix, const char* t, const char* c);
bool mapBool(const RowMap& row, const QString& prefix, const char* t, const char* c);
QDateTime mapTime(const RowMap& row, const QString& prefix, const char* t, const char* c);
std::optional<QString> mapTextOpt(const RowMap& row, const QString& prefix, const char* c);
std::optional<qint64> mapIntOpt(const RowMap& row, const QString& prefix, const char* c);
std::optional<double> mapRealOpt(const RowMap& row, const QString& prefix, const char* c);
std::optional<bool> mapBoolOpt(const RowMap& row, const QString& prefix, const char* c);
std::optional<QDateTime> mapTimeOpt(const RowMap& row, const QString& prefix, const char* c);

// --- bound values ---------------------------------------------------------------------
inline schema::Value bound(const QString& v) { return v; }
inline schema::Value bound(qint64 v) { return v; }
inline schema::Value bound(double v) { return exactQty(v); }
inline schema::Value bound(bool v) { return v; }
inline schema::Value bound(const QDateTime& v) { return v; }
template <class T>
schema::Value bound(const std::optional<T>& v) {
  return v ? bound(*v) : schema::Value{};
}
// A present companion value (possibly an SQL expression) as a bound value.
template <class T>
schema::Value bound(const ColumnValue<T>& v) {
  if (v.isExpression()) return schema::Expression{v.expressionSql()};
  if (v.isNull()) return schema::Value{};
  return bound(v.value());
}

// --- a companion value from a bound value (generic construction of companions) ------
QString valueText(const schema::Value& v);
qint64 valueInt(const schema::Value& v);
double valueReal(const schema::Value& v);
bool valueBool(const schema::Value& v);
QDateTime valueTime(const schema::Value& v);
template <class T>
T fromValue(const schema::Value& v);
template <>
inline QString fromValue<QString>(const schema::Value& v) { return valueText(v); }
template <>
inline qint64 fromValue<qint64>(const schema::Value& v) { return valueInt(v); }
template <>
inline double fromValue<double>(const schema::Value& v) { return valueReal(v); }
template <>
inline bool fromValue<bool>(const schema::Value& v) { return valueBool(v); }
template <>
inline QDateTime fromValue<QDateTime>(const schema::Value& v) { return valueTime(v); }
template <class T>
void assign(ColumnValue<T>& target, const schema::Value& v) {
  if (schema::isExpression(v)) target = ColumnValue<T>::expression(std::get<schema::Expression>(v).sql);
  else if constexpr (IsOptional<T>::value) {
    if (schema::isNull(v)) target = T{};
    else target = fromValue<typename T::value_type>(v);
  } else if (schema::isNull(v)) {
    // A present NULL in a NOT NULL column: kept as such so that the check can refuse it.
    target = ColumnValue<T>::nullValue();
  } else {
    target = fromValue<T>(v);
  }
}

// --- text form ------------------------------------------------------------------------
inline QString fmt(const QString& v) { return v; }
inline QString fmt(qint64 v) { return QString::number(v); }
inline QString fmt(double v) { return QString::number(v, 'g', 17); }
inline QString fmt(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString fmt(const QDateTime& v);
template <class T>
QString fmt(const std::optional<T>& v) {
  return v ? fmt(*v) : QStringLiteral("null");
}
template <class T>
QString fmt(const ColumnValue<T>& v) {
  if (!v.present()) return QStringLiteral("Value.absent()");
  if (v.isExpression()) return QStringLiteral("Value.sql(") + v.expressionSql() + QLatin1Char(')');
  if (v.isNull()) return QStringLiteral("Value(null)");
  return QStringLiteral("Value(") + fmt(v.value()) + QLatin1Char(')');
}

// --- equality and hashing (date-times compare by instant and by zone kind) ------------
template <class T>
bool same(const T& a, const T& b) {
  return a == b;
}
inline bool same(const QDateTime& a, const QDateTime& b) { return a == b && a.timeSpec() == b.timeSpec(); }
template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
  return a.has_value() == b.has_value() && (!a || same(*a, *b));
}
inline size_t hashOf(const QString& v) { return qHash(v); }
// Qualified: a table's own qHash declared before this point would hide Qt's for plain
// values (argument-dependent lookup adds nothing for them).
inline size_t hashOf(qint64 v) { return ::qHash(v); }
inline size_t hashOf(double v) { return ::qHash(v); }
inline size_t hashOf(bool v) { return ::qHash(v); }
inline size_t hashOf(const QDateTime& v) { return qHash(v); }
template <class T>
size_t hashOf(const std::optional<T>& v) {
  return v ? hashOf(*v) : size_t(0x9e3779b9u);
}
inline size_t combine(size_t seed, size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }

// --- legacy JSON form (field-name keys, milliseconds since the epoch) ------------------
void put(Json& j, const char* key, const QString& v);
void put(Json& j, const char* key, qint64 v);
void put(Json& j, const char* key, double v);
void put(Json& j, const char* key, bool v);
void put(Json& j, const char* key, const QDateTime& v);
void put(Json& j, const char* key, const std::optional<QString>& v);
void put(Json& j, const char* key, const std::optional<qint64>& v);
void put(Json& j, const char* key, const std::optional<double>& v);
void put(Json& j, const char* key, const std::optional<bool>& v);
void put(Json& j, const char* key, const std::optional<QDateTime>& v);
Json newObject();

QString jsonText(const Json& j, const char* key);
qint64 jsonInt(const Json& j, const char* key);
double jsonReal(const Json& j, const char* key);
bool jsonBool(const Json& j, const char* key);
QDateTime jsonTime(const Json& j, const char* key);
std::optional<QString> jsonTextOpt(const Json& j, const char* key);
std::optional<qint64> jsonIntOpt(const Json& j, const char* key);
std::optional<double> jsonRealOpt(const Json& j, const char* key);
std::optional<bool> jsonBoolOpt(const Json& j, const char* key);
std::optional<QDateTime> jsonTimeOpt(const Json& j, const char* key);

// --- wire form (snake_case keys, ISO-8601 UTC times, yyyy-MM-dd dates) -----------------
// Pull: each reader converts the value under key by its wire kind; a value that does
// not fit throws RowReadError naming the key.
QString wireText(const Json& j, const char* key);
std::optional<QString> wireTextOpt(const Json& j, const char* key);
QString wireTextOr(const Json& j, const char* key, const char* ifNull);
qint64 wireInt(const Json& j, const char* key);
std::optional<qint64> wireIntOpt(const Json& j, const char* key);
qint64 wireIntOr(const Json& j, const char* key, const char* ifNull);
std::optional<qint64> wireIntOptStrict(const Json& j, const char* key);
double wireReal(const Json& j, const char* key);
std::optional<double> wireRealOpt(const Json& j, const char* key);
double wireRealOr(const Json& j, const char* key, const char* ifNull);
bool wireBool(const Json& j, const char* key);
bool wireBoolTrueUnlessFalse(const Json& j, const char* key);
bool wireBoolFalseWhenNull(const Json& j, const char* key);
bool wireBoolTrueWhenNull(const Json& j, const char* key);
bool wireBoolStrict(const Json& j, const char* key);
std::optional<bool> wireBoolOpt(const Json& j, const char* key);
QDateTime wireTime(const Json& j, const char* key);
std::optional<QDateTime> wireTimeOpt(const Json& j, const char* key);
QDateTime wireTimeNowWhenNull(const Json& j, const char* key);
QDateTime wireTimeFromKey(const Json& j, const char* key, const char* fromKey);
QDateTime wireDate(const Json& j, const char* key);
std::optional<QDateTime> wireDateOpt(const Json& j, const char* key);
std::optional<QString> wireJson(const Json& j, const char* key);
QString wireJsonOr(const Json& j, const char* key, const char* ifNull);

// Push: the value as the backend takes it.
void wirePut(Json& j, const char* key, const QString& v);
void wirePut(Json& j, const char* key, qint64 v);
void wirePut(Json& j, const char* key, double v);
void wirePut(Json& j, const char* key, bool v);
void wirePut(Json& j, const char* key, const QDateTime& v);  // ISO-8601 UTC
void wirePutDate(Json& j, const char* key, const QDateTime& v);
void wirePutJson(Json& j, const char* key, const QString& v);  // the decoded JSON value
// A JSON column with a fallback: the stored text decoded when it is JSON of the
// fallback's kind (an array for a fallback list, an object for a fallback object),
// else the fallback itself (an empty, unreadable or other-kind text alike).
void wirePutJsonOr(Json& j, const char* key, const QString& v, const char* fallback);
void wirePutNull(Json& j, const char* key);
template <class T>
void wirePut(Json& j, const char* key, const std::optional<T>& v) {
  if (v) wirePut(j, key, *v);
  else wirePutNull(j, key);
}
inline void wirePutDate(Json& j, const char* key, const std::optional<QDateTime>& v) {
  if (v) wirePutDate(j, key, *v);
  else wirePutNull(j, key);
}
inline void wirePutJson(Json& j, const char* key, const std::optional<QString>& v) {
  if (v) wirePutJson(j, key, *v);
  else wirePutNull(j, key);
}
inline void wirePutJsonOr(Json& j, const char* key, const std::optional<QString>& v, const char* fallback) {
  wirePutJsonOr(j, key, v.value_or(QString()), fallback);
}

// The same wire form written straight to its compact JSON text, byte for byte what
// dumping the object the calls above build gives (keys in call order, the same
// escaping and number forms), without building the object: the outbox payload of
// every row write. Each key is given once.
class WireText {
 public:
  WireText();
  void put(const char* key, const QString& v);
  void put(const char* key, qint64 v);
  void put(const char* key, double v);
  void put(const char* key, bool v);
  void put(const char* key, const QDateTime& v);  // ISO-8601 UTC
  void putDate(const char* key, const QDateTime& v);
  void putJson(const char* key, const QString& v);
  void putJsonOr(const char* key, const QString& v, const char* fallback);  // as wirePutJsonOr
  void putNull(const char* key);
  template <class T>
  void put(const char* key, const std::optional<T>& v) {
    if (v) put(key, *v);
    else putNull(key);
  }
  void putDate(const char* key, const std::optional<QDateTime>& v) {
    if (v) putDate(key, *v);
    else putNull(key);
  }
  void putJson(const char* key, const std::optional<QString>& v) {
    if (v) putJson(key, *v);
    else putNull(key);
  }
  void putJsonOr(const char* key, const std::optional<QString>& v, const char* fallback) {
    putJsonOr(key, v.value_or(QString()), fallback);
  }
  // The text, closed. The writer is spent after it.
  QByteArray finish();

 private:
  void key(const char* k);
  void string(QByteArrayView utf8);
  QByteArray out_;
};

// A wire object as its compact JSON text (what WireText writes for the same object).
QByteArray wireDump(const Json& j);

}  // namespace qirvane::schema::gen
