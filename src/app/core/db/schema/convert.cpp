/*
 * Converts single column values between a row map, the legacy JSON form, the backend's JSON form
 * and the stored variant. Reading rests on two lookups, valueIn for row maps and at for JSON,
 * which give nullptr for a missing value and a null one alike; the optional readers turn that into
 * nullopt, and the required ones throw RowReadError. Writing fills a Json object or appends
 * straight to WireText's buffer. Both ways must give the same bytes, so a change to one form needs
 * the same change in the other. WireText's buffer is the one state carried between calls: any puts
 * first, then a single finish().
 */
#include "core/db/schema/convert.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/util/clock.h"
#include "core/util/payload.h"
#include "core/util/time_util.h"

namespace qirvane::schema::gen {

namespace {
QString qs(const char* s) { return QString::fromUtf8(s); }
std::string key(const char* s) { return std::string(s); }

[[noreturn]] void failKey(const char* k, const char* what) {
  throw RowReadError(qs(k) + QStringLiteral(": ") + qs(what));
}

// The member under k, or nullptr when it is missing or null. Looked up in place: a
// pulled row reads every column this way, and a key made per lookup was most of it.
const Json* at(const Json& j, const char* k) {
  // A value that is not an object has no members, so a required read on it fails as "missing or
  // null" rather than with an error from the JSON library.
  if (!j.is_object()) return nullptr;
  const std::string_view want(k);
  // The result points into j, so it holds only while j lives and is not changed. The names are
  // compared as views, with no allocation.
  for (const auto& [name, value] : j.get_ref<const Json::object_t&>())
    if (name == want) return value.is_null() ? nullptr : &value;
  return nullptr;
}

qint64 floorMillis(const QDateTime& t) { return t.toMSecsSinceEpoch(); }

// Accepts the milliseconds that put writes as well as ISO text. A fraction or a boolean is turned
// into its JSON text and left to the parser to take or refuse.
QDateTime timeFromJson(const Json& v, const char* k) {
  // Must come before the integer branch: is_number_integer is also true for unsigned numbers, and
  // one above the signed maximum would wrap to a negative time there.
  if (v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
    failKey(k, "milliseconds out of range");
  if (v.is_number_integer()) return QDateTime::fromMSecsSinceEpoch(v.get<qint64>()).toLocalTime();
  const QString text = v.is_string() ? fromStd(v.get<std::string>()) : fromStd(v.dump());
  auto t = parseIsoLenient(text);
  if (!t) failKey(k, "not an ISO-8601 date-time");
  // Held as local time like every other read, so the row equals the same row read
  // from the database or from milliseconds.
  return t->toLocalTime();
}

// Labels are "prefix.column", or the bare column name when the prefix is empty: prefix "p" and
// column "id" look up "p.id". The pointer leads into the row map and ends with it.
const schema::Value* valueIn(const RowMap& row, const QString& prefix, const char* c) {
  const QString label = prefix.isEmpty() ? qs(c) : prefix + QLatin1Char('.') + qs(c);
  auto it = row.constFind(label);
  if (it == row.constEnd() || schema::isNull(*it)) return nullptr;
  return &*it;
}

// Fractions are cut towards zero (2.9 gives 2, -2.9 gives -2) and a date-time becomes its epoch
// seconds. Text must be a whole number once trimmed; other text gives 0, as do null and the kinds
// not listed, so callers that care about null test for it first.
qint64 toInt(const schema::Value& v) {
  if (auto* i = std::get_if<qint64>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return qint64(std::trunc(*d));
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto* t = std::get_if<QDateTime>(&v)) return toUnixSeconds(*t);
  if (auto* s = std::get_if<QString>(&v)) return s->trimmed().toLongLong();
  return 0;
}
// Kinds other than real and text go through toInt, so a flag gives 1 or 0 and a date-time its
// seconds. Text that is not a number gives 0.
double toReal(const schema::Value& v) {
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* s = std::get_if<QString>(&v)) return s->trimmed().toDouble();
  return double(toInt(v));
}
// 17 significant digits are enough for a double to be read back as the same double.
QString toText(const schema::Value& v) {
  if (auto* s = std::get_if<QString>(&v)) return *s;
  if (auto* i = std::get_if<qint64>(&v)) return QString::number(*i);
  if (auto* d = std::get_if<double>(&v)) return QString::number(*d, 'g', 17);
  return schema::describe(v);
}
}  // namespace

// The message names the table and column from the schema, not the prefixed label that the lookup
// used.
void failNull(const char* table, const char* column) {
  throw RowReadError(QStringLiteral("Null value in a non-nullable column: ") + qs(table) + QLatin1Char('.') + qs(column));
}

const schema::Value* lookup(const RowMap& row, const QString& prefix, const char* column) {
  return valueIn(row, prefix, column);
}

// Stamps out the required row-map readers. The table name t serves only the error text; the column
// name c also finds the value.
#define QV_REQ(name, type, conv)                                                         \
  type name(const RowMap& row, const QString& prefix, const char* t, const char* c) {     \
    const schema::Value* v = valueIn(row, prefix, c);                                     \
    if (!v) failNull(t, c);                                                               \
    return conv(*v);                                                                      \
  }
// The optional twin: a label that is not in the map and a stored NULL both give nullopt, so a
// caller cannot tell a column left out of the query from an empty one.
#define QV_OPT(name, type, conv)                                                                 \
  std::optional<type> name(const RowMap& row, const QString& prefix, const char* c) {            \
    const schema::Value* v = valueIn(row, prefix, c);                                             \
    if (!v) return std::nullopt;                                                                  \
    return conv(*v);                                                                              \
  }
namespace {
// Works through toInt, so 0.5 is cut to 0 and reads as false, and text counts as true only when it
// is a nonzero whole number.
bool toBool(const schema::Value& v) { return toInt(v) != 0; }
double exactReal(const schema::Value& v) { return exactQty(toReal(v)); }
// A date-time already in the map is passed through whole seconds too, so it equals the same column
// read as stored seconds.
QDateTime toTime(const schema::Value& v) {
  if (auto* t = std::get_if<QDateTime>(&v)) return fromUnixSeconds(toUnixSeconds(*t));
  return fromUnixSeconds(toInt(v));
}
}  // namespace
QV_REQ(mapText, QString, toText)
QV_REQ(mapInt, qint64, toInt)
QV_REQ(mapReal, double, exactReal)
QV_REQ(mapBool, bool, toBool)
QV_REQ(mapTime, QDateTime, toTime)
QV_OPT(mapTextOpt, QString, toText)
QV_OPT(mapIntOpt, qint64, toInt)
QV_OPT(mapRealOpt, double, exactReal)
QV_OPT(mapBoolOpt, bool, toBool)
QV_OPT(mapTimeOpt, QDateTime, toTime)
#undef QV_REQ
#undef QV_OPT

// Local time, also for a pulled value held in UTC.
QString fmt(const QDateTime& v) { return v.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

// --- legacy JSON ---------------------------------------------------------------------
Json newObject() { return Json::object(); }
// Assigning through the key adds the member or replaces its value; an ordered object keeps its
// members in the order they were first added, which sets the order of the dumped text.
void put(Json& j, const char* k, const QString& v) { j[key(k)] = toStd(v); }
void put(Json& j, const char* k, qint64 v) { j[key(k)] = v; }
void put(Json& j, const char* k, double v) { j[key(k)] = v; }
void put(Json& j, const char* k, bool v) { j[key(k)] = v; }
void put(Json& j, const char* k, const QDateTime& v) { j[key(k)] = floorMillis(v); }
template <class T>
static void putOpt(Json& j, const char* k, const std::optional<T>& v) {
  // An empty optional is written as an explicit null, so the key is still there; at() reads it
  // back as nullopt.
  if (v) put(j, k, *v);
  else j[key(k)] = nullptr;
}
void put(Json& j, const char* k, const std::optional<QString>& v) { putOpt(j, k, v); }
void put(Json& j, const char* k, const std::optional<qint64>& v) { putOpt(j, k, v); }
void put(Json& j, const char* k, const std::optional<double>& v) { putOpt(j, k, v); }
void put(Json& j, const char* k, const std::optional<bool>& v) { putOpt(j, k, v); }
void put(Json& j, const char* k, const std::optional<QDateTime>& v) { putOpt(j, k, v); }

std::optional<QString> jsonTextOpt(const Json& j, const char* k) {
  const Json* v = at(j, k);
  if (!v) return std::nullopt;
  if (!v->is_string()) failKey(k, "expected a string");
  return fromStd(v->get<std::string>());
}
// Strict: 3.0 is a float in JSON and is refused here, while wireIntOpt takes it as 3.
std::optional<qint64> jsonIntOpt(const Json& j, const char* k) {
  const Json* v = at(j, k);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
    failKey(k, "integer out of range");
  if (!v->is_number_integer()) failKey(k, "expected an integer");
  return v->get<qint64>();
}
// Whole JSON numbers are accepted as well, and each result is brought to the quantity resolution
// by exactQty.
std::optional<double> jsonRealOpt(const Json& j, const char* k) {
  const Json* v = at(j, k);
  if (!v) return std::nullopt;
  if (!v->is_number()) failKey(k, "expected a number");
  return exactQty(v->get<double>());
}
std::optional<bool> jsonBoolOpt(const Json& j, const char* k) {
  const Json* v = at(j, k);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) failKey(k, "expected true or false");
  return v->get<bool>();
}
std::optional<QDateTime> jsonTimeOpt(const Json& j, const char* k) {
  const Json* v = at(j, k);
  if (!v) return std::nullopt;
  return timeFromJson(*v, k);
}
// Builds each required reader on its optional one. A value of the wrong kind has already thrown
// inside opt with its own message, so "missing or null" means exactly that.
#define QJ_REQ(name, type, opt)                             \
  type name(const Json& j, const char* k) {                 \
    auto v = opt(j, k);                                     \
    if (!v) failKey(k, "missing or null");                  \
    return *v;                                              \
  }
QJ_REQ(jsonText, QString, jsonTextOpt)
QJ_REQ(jsonInt, qint64, jsonIntOpt)
QJ_REQ(jsonReal, double, jsonRealOpt)
QJ_REQ(jsonBool, bool, jsonBoolOpt)
QJ_REQ(jsonTime, QDateTime, jsonTimeOpt)

// --- wire: pull ------------------------------------------------------------------------
std::optional<QString> wireTextOpt(const Json& j, const char* k) { return jsonTextOpt(j, k); }
QString wireText(const Json& j, const char* k) { return jsonText(j, k); }
// The fallback covers only a missing or null value; one of the wrong kind still throws. The other
// Or readers keep the same rule.
QString wireTextOr(const Json& j, const char* k, const char* ifNull) {
  auto v = wireTextOpt(j, k);
  return v ? *v : qs(ifNull);
}
// Lenient about fractions: 12.9 gives 12 and -12.9 gives -12. Numbers sent as text are refused.
std::optional<qint64> wireIntOpt(const Json& j, const char* k) {
  const Json* v = at(j, k);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
    failKey(k, "integer out of range");
  if (v->is_number_integer()) return v->get<qint64>();
  if (!v->is_number_float()) failKey(k, "expected a number");
  const double d = std::trunc(v->get<double>());
  // Tested before the range because NaN compares false with both bounds and would slip through.
  // The upper bound is excluded since the largest 64-bit integer, 2^63 - 1, has no exact double
  // and 2^63 itself does not fit; -2^63 is exact and fits.
  if (!std::isfinite(d)) failKey(k, "not a finite number");
  // Converting a double outside the 64-bit range is undefined; such a value cannot be an
  // amount or a count, so it fails the row like any other bad value.
  if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) failKey(k, "integer out of range");
  return qint64(d);
}
qint64 wireInt(const Json& j, const char* k) {
  auto v = wireIntOpt(j, k);
  if (!v) failKey(k, "missing or null");
  return *v;
}
// The fallback arrives as text and is parsed only when needed; it must be a whole number, since
// other text gives 0.
qint64 wireIntOr(const Json& j, const char* k, const char* ifNull) {
  auto v = wireIntOpt(j, k);
  return v ? *v : QByteArray(ifNull).toLongLong();
}
std::optional<qint64> wireIntOptStrict(const Json& j, const char* k) { return jsonIntOpt(j, k); }
std::optional<double> wireRealOpt(const Json& j, const char* k) { return jsonRealOpt(j, k); }
double wireReal(const Json& j, const char* k) { return jsonReal(j, k); }
double wireRealOr(const Json& j, const char* k, const char* ifNull) {
  auto v = wireRealOpt(j, k);
  return v ? *v : QByteArray(ifNull).toDouble();
}
// Does not throw for a wrong kind: only a JSON true gives true, so 1, "true", null and a missing
// key all give false.
bool wireBool(const Json& j, const char* k) {
  const Json* v = at(j, k);
  return v && v->is_boolean() && v->get<bool>();
}
// The mirror case: only a JSON false gives false, so 0, "false", null and a missing key all give
// true.
bool wireBoolTrueUnlessFalse(const Json& j, const char* k) {
  const Json* v = at(j, k);
  return !(v && v->is_boolean() && !v->get<bool>());
}
std::optional<bool> wireBoolOpt(const Json& j, const char* k) { return jsonBoolOpt(j, k); }
// Differs from wireBool in that a value that is present but not a boolean throws; just null and a
// missing key take the default.
bool wireBoolFalseWhenNull(const Json& j, const char* k) { return wireBoolOpt(j, k).value_or(false); }
bool wireBoolTrueWhenNull(const Json& j, const char* k) { return wireBoolOpt(j, k).value_or(true); }
bool wireBoolStrict(const Json& j, const char* k) { return jsonBool(j, k); }

std::optional<QDateTime> wireTimeOpt(const Json& j, const char* k) {
  const Json* v = at(j, k);
  if (!v) return std::nullopt;
  if (!v->is_string()) failKey(k, "expected an ISO-8601 text");
  // A pulled time is only ever bound as its epoch second, so it is held as the instant
  // in UTC: the usual text with its zone becomes that instant by arithmetic, with no
  // time-zone lookup either way (they were most of a pull's apply).
  const std::string& text = v->get_ref<const std::string&>();
  if (const std::optional<qint64> ms = isoZonedMillis(text)) return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
  // Any other shape as before; a text without a zone is local time.
  auto t = parseIsoLenient(fromStd(text));
  if (!t) failKey(k, "not an ISO-8601 date-time");
  // Both paths must end in UTC: same() in the header compares the zone kind besides the instant,
  // so a mix would make equal times differ.
  return QDateTime::fromMSecsSinceEpoch(t->toMSecsSinceEpoch(), Qt::UTC);
}
QDateTime wireTime(const Json& j, const char* k) {
  auto v = wireTimeOpt(j, k);
  if (!v) failKey(k, "missing or null");
  return *v;
}
QDateTime wireTimeNowWhenNull(const Json& j, const char* k) {
  auto v = wireTimeOpt(j, k);
  return v ? *v : Clock::current().now();
}
// fromKey is read only when k is missing or null; a malformed value under k throws and does not
// fall back. When both are missing, the error names fromKey.
QDateTime wireTimeFromKey(const Json& j, const char* k, const char* fromKey) {
  auto v = wireTimeOpt(j, k);
  return v ? *v : wireTime(j, fromKey);
}
std::optional<QDateTime> wireDateOpt(const Json& j, const char* k) {
  const Json* v = at(j, k);
  if (!v) return std::nullopt;
  if (!v->is_string()) failKey(k, "expected a yyyy-MM-dd date");
  const std::string& text = v->get_ref<const std::string&>();
  QDate d;
  // A character that is not a digit gives -1, so one look at the smallest of the eight results
  // tells whether all are digits. Otherwise d stays invalid and is refused below.
  auto digit = [&](size_t i) { return text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1; };
  // Takes the usual shape apart by hand; the length is tested first so that the indexes stay in
  // range. QDate checks the calendar: "2024-02-30" has the right shape but gives an invalid date
  // and fails.
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    const int y0 = digit(0), y1 = digit(1), y2 = digit(2), y3 = digit(3), m0 = digit(5), m1 = digit(6), d0 = digit(8), d1 = digit(9);
    if (std::min({y0, y1, y2, y3, m0, m1, d0, d1}) >= 0) d = QDate(y0 * 1000 + y1 * 100 + y2 * 10 + y3, m0 * 10 + m1, d0 * 10 + d1);
  } else {
    d = QDate::fromString(fromStd(text), QStringLiteral("yyyy-MM-dd"));
  }
  if (!d.isValid()) failKey(k, "not a yyyy-MM-dd date");
  return localMidnight(d);
}
QDateTime wireDate(const Json& j, const char* k) {
  auto v = wireDateOpt(j, k);
  if (!v) failKey(k, "missing or null");
  return *v;
}
// Stores the value as JSON text whatever its kind, so a plain string keeps its quotes: the value
// abc is stored as "abc", quotes included.
std::optional<QString> wireJson(const Json& j, const char* k) {
  const Json* v = at(j, k);
  if (!v) return std::nullopt;
  return fromStd(v->dump());
}
QString wireJsonOr(const Json& j, const char* k, const char* ifNull) {
  auto v = wireJson(j, k);
  return v ? *v : qs(ifNull);
}

// --- wire: push ------------------------------------------------------------------------
void wirePut(Json& j, const char* k, const QString& v) { j[key(k)] = toStd(v); }
void wirePut(Json& j, const char* k, qint64 v) { j[key(k)] = v; }
void wirePut(Json& j, const char* k, double v) { j[key(k)] = v; }
void wirePut(Json& j, const char* k, bool v) { j[key(k)] = v; }
void wirePut(Json& j, const char* k, const QDateTime& v) { j[key(k)] = toStd(isoUtc(v)); }
void wirePutDate(Json& j, const char* k, const QDateTime& v) { j[key(k)] = toStd(dateOnly(v)); }
void wirePutJson(Json& j, const char* k, const QString& v) {
  // The common empty list or object without a parser.
  if (v == QLatin1String("[]")) {
    j[key(k)] = Json::array();
    return;
  }
  if (v == QLatin1String("{}")) {
    j[key(k)] = Json::object();
    return;
  }
  // A stored text that is not JSON goes out as the text itself rather than being lost.
  Json parsed = Json::parse(toStd(v), nullptr, false);
  if (parsed.is_discarded()) j[key(k)] = toStd(v);
  else j[key(k)] = std::move(parsed);
}
namespace {
// The stored text as the value of the fallback's kind, or the fallback.
Json jsonOfFallbackKind(const QString& v, const char* fallback) {
  // The first character alone decides the kind, so a fallback must start with its bracket, with no
  // space before it.
  const bool wantArray = fallback[0] == '[';
  if (v == QLatin1String(wantArray ? "[]" : "{}")) return wantArray ? Json::array() : Json::object();
  Json parsed = Json::parse(toStd(v), nullptr, false);
  // Valid JSON of the other kind is dropped too: a stored {"a":1} with the fallback [] gives [].
  if (!parsed.is_discarded() && (wantArray ? parsed.is_array() : parsed.is_object())) return parsed;
  // This parse may throw, so the fallback itself has to be valid JSON.
  return Json::parse(fallback);
}
}  // namespace
void wirePutJsonOr(Json& j, const char* k, const QString& v, const char* fallback) {
  j[key(k)] = jsonOfFallbackKind(v, fallback);
}
void wirePutNull(Json& j, const char* k) { j[key(k)] = nullptr; }

// --- wire: push as text ------------------------------------------------------------------
QByteArray wireDump(const Json& j) { return Payload::dumpUtf8(j); }

WireText::WireText() {
  out_.reserve(512);
  out_.append('{');
}

// Hides the file-local key() inside this class. A length above 1 means a member already follows
// the opening brace, so a comma is due. The name is copied unescaped and must hold no quote,
// backslash or control character.
void WireText::key(const char* k) {
  if (out_.size() > 1) out_.append(',');
  out_.append('"');
  out_.append(k);
  out_.append("\":", 2);
}

// JSON's escaping as the dump writes it: the quote, the backslash and the control
// characters (\b \t \n \f \r by name, the rest as \u00xx); all else as it is.
void WireText::string(QByteArrayView utf8) {
  out_.append('"');
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  const char* run = p;
  for (; p != end; ++p) {
    // Unsigned, because bytes of multi-byte UTF-8 characters are 0x80 and above; as signed
    // characters they would be negative and be taken for control characters.
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(run, p - run);
    run = p + 1;
    switch (c) {
      case '"': out_.append("\\\"", 2); break;
      case '\\': out_.append("\\\\", 2); break;
      case '\b': out_.append("\\b", 2); break;
      case '\t': out_.append("\\t", 2); break;
      case '\n': out_.append("\\n", 2); break;
      case '\f': out_.append("\\f", 2); break;
      case '\r': out_.append("\\r", 2); break;
      default: {
        static const char kHex[] = "0123456789abcdef";
        const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out_.append(u, 6);
      }
    }
  }
  out_.append(run, p - run);
  out_.append('"');
}

void WireText::put(const char* k, const QString& v) {
  key(k);
  string(v.toUtf8());
}
void WireText::put(const char* k, qint64 v) {
  key(k);
  out_.append(QByteArray::number(v));
}
// Goes through the dump so that the number has the same digits as in the object form;
// QByteArray::number could format it differently.
void WireText::put(const char* k, double v) {
  key(k);
  out_.append(wireDump(Json(v)));
}
void WireText::put(const char* k, bool v) {
  key(k);
  if (v) out_.append("true", 4);
  else out_.append("false", 5);
}
void WireText::put(const char* k, const QDateTime& v) { put(k, isoUtc(v)); }
void WireText::putDate(const char* k, const QDateTime& v) { put(k, dateOnly(v)); }
void WireText::putJson(const char* k, const QString& v) {
  if (v == QLatin1String("[]") || v == QLatin1String("{}")) {
    key(k);
    out_.append(v.toLatin1());
    return;
  }
  // A stored text that is not JSON goes out as the text itself rather than being lost.
  const Json parsed = Json::parse(toStd(v), nullptr, false);
  // put writes the key itself, so key(k) is called only after this test; calling it earlier would
  // write the name twice.
  if (parsed.is_discarded()) {
    put(k, v);
    return;
  }
  key(k);
  out_.append(wireDump(parsed));
}
void WireText::putJsonOr(const char* k, const QString& v, const char* fallback) {
  key(k);
  // The shortcut needs the stored text to equal the fallback. A stored {} with the fallback []
  // takes the other branch and goes out as [].
  if (v == QLatin1String(fallback) && (v == QLatin1String("[]") || v == QLatin1String("{}"))) out_.append(fallback);
  else out_.append(wireDump(jsonOfFallbackKind(v, fallback)));
}
void WireText::putNull(const char* k) {
  key(k);
  out_.append("null", 4);
}
// With no put before it the result is {}. The buffer is moved out, so a further put would have no
// opening brace to follow.
QByteArray WireText::finish() {
  out_.append('}');
  return std::move(out_);
}

}  // namespace qirvane::schema::gen

namespace qirvane::schema::gen {
QString valueText(const schema::Value& v) { return toText(v); }
qint64 valueInt(const schema::Value& v) { return toInt(v); }
// Not rounded here, unlike mapReal; bound() applies exactQty when the companion value is bound.
double valueReal(const schema::Value& v) { return toReal(v); }
bool valueBool(const schema::Value& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  return toInt(v) != 0;
}
// Keeps a date-time as it is, with its milliseconds and zone, where mapTime cuts it to whole
// seconds. Other kinds are taken as epoch seconds.
QDateTime valueTime(const schema::Value& v) {
  if (auto* t = std::get_if<QDateTime>(&v)) return *t;
  return fromUnixSeconds(toInt(v));
}
}  // namespace qirvane::schema::gen
