/*
 * Parses, reads, edits and writes JSON held in one ordered document. Typed getters look a key up
 * through find() and convert leniently between numbers, strings and booleans, giving the fallback
 * or no value when nothing fits. The setters write straight into the document and return it for
 * chaining. Text is checked for nesting depth before the parser sees it.
 */
#include "core/util/payload.h"

#include <cstdint>
#include <limits>

#include "core/util/errors.h"

namespace qirvane {

std::string toStd(const QString& s) { return s.toStdString(); }
QString fromStd(const std::string& s) { return QString::fromStdString(s); }

Payload Payload::parse(const QByteArray& utf8) {
  auto p = tryParse(utf8);
  if (!p) throw AppError::withCode(QStringLiteral("bad_json"));
  return *p;
}

namespace {
// Documents nested deeper than this (arrays and objects) are refused as not JSON.
constexpr int kMaxDepth = 64;

// The deepest nesting of arrays and objects in JSON text, counted without parsing
// (brackets inside strings do not count); stops counting past limit.
int nestingDepth(const QByteArray& utf8, int limit) {
  // For {"a":[1]} the count reaches 2. Unbalanced brackets are not judged here; the parser refuses
  // them afterwards.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : utf8) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // deepest is raised only when depth passes it, and the limit is compared only then: with a
      // limit of 64, the 65th nested bracket returns 65 at once.
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}
}  // namespace

std::optional<Payload> Payload::tryParse(const QByteArray& utf8) {
  // Deep nesting is refused before a document exists: copying or freeing one recurses
  // once per level, and no document the program reads comes near the limit.
  if (nestingDepth(utf8, kMaxDepth) > kMaxDepth) return std::nullopt;
  // With exceptions off, malformed text comes back as a discarded value instead of a throw.
  Json j = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return Payload(std::move(j));
}

QByteArray Payload::dumpUtf8(const Json& j) {
  // An indent of -1 writes compact text, and non-ASCII characters stay as UTF-8. The replace
  // handler puts U+FFFD in place of invalid UTF-8, where the default would throw.
  const std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  return QByteArray(s.data(), qsizetype(s.size()));
}

// Gives null for a missing key and for a document that is not an object. The pointer leads into
// j_, so it must not be kept across a change to the document.
const Payload::Json* Payload::find(const QString& key) const {
  if (!j_.is_object()) return nullptr;
  auto it = j_.find(toStd(key));
  return it == j_.end() ? nullptr : &*it;
}

bool Payload::has(const QString& key) const { return find(key) != nullptr; }
// A missing key is not null here: false means either absent or holding some other value.
bool Payload::isNull(const QString& key) const {
  auto* v = find(key);
  return v && v->is_null();
}

QStringList Payload::keys() const {
  QStringList out;
  if (!j_.is_object()) return out;
  for (auto it = j_.begin(); it != j_.end(); ++it) out << fromStd(it.key());
  return out;
}

QString Payload::str(const QString& key, const QString& fallback) const {
  auto v = optStr(key);
  return v ? *v : fallback;
}

std::optional<QString> Payload::optStr(const QString& key) const {
  auto* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_string()) return fromStd(v->get<std::string>());
  // Integers are tested before numbers in general, because the double form keeps six significant
  // digits: 1234567 would read "1.23457e+06".
  if (v->is_number_integer()) return QString::number(v->get<qint64>());
  if (v->is_number()) return QString::number(v->get<double>());
  if (v->is_boolean()) return v->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  // Arrays and objects come back as their compact JSON text.
  return fromStd(v->dump());
}

qint64 Payload::i64(const QString& key, qint64 fallback) const {
  auto v = optI64(key);
  return v ? *v : fallback;
}

std::optional<qint64> Payload::optI64(const QString& key) const {
  auto* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  // Checked first because is_number_integer() is also true for unsigned values; one above 2^63 - 1
  // would turn negative in a qint64, so it gives no value.
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
    return qint64(u);
  }
  if (v->is_number_integer()) return v->get<qint64>();
  if (v->is_number_float()) {
    // Only a double inside the range of qint64 converts (toward zero); NaN, the
    // infinities and anything beyond 2^63 have no integer value.
    const double d = v->get<double>();
    // Negating the whole range test also rejects NaN, for which both comparisons are false. Values
    // that pass lose their fraction: 2.9 gives 2 and -2.9 gives -2.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
    return qint64(d);
  }
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_string()) {
    bool ok = false;
    // Surrounding spaces are ignored, but the rest must be a whole number: " 42 " gives 42, "4.2"
    // gives no value.
    const qint64 n = fromStd(v->get<std::string>()).trimmed().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

double Payload::dbl(const QString& key, double fallback) const {
  auto* v = find(key);
  if (!v || v->is_null()) return fallback;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) {
    bool ok = false;
    const double d = fromStd(v->get<std::string>()).trimmed().toDouble(&ok);
    if (ok) return d;
  }
  return fallback;
}

bool Payload::boolean(const QString& key, bool fallback) const {
  auto* v = find(key);
  if (!v || v->is_null()) return fallback;
  if (v->is_boolean()) return v->get<bool>();
  // Any non-zero integer is true. Floating-point numbers and other words, such as "yes", end at
  // the fallback.
  if (v->is_number_integer()) return v->get<qint64>() != 0;
  if (v->is_string()) {
    const auto s = v->get<std::string>();
    if (s == "true" || s == "1") return true;
    if (s == "false" || s == "0") return false;
  }
  return fallback;
}

std::optional<Payload> Payload::object(const QString& key) const {
  auto* v = find(key);
  if (!v || !v->is_object()) return std::nullopt;
  // Holds a copy, so edits to the result do not reach this document; set() must put it back.
  return Payload(*v);
}

Payload& Payload::set(const QString& key, const QString& v) {
  // Assigning to an existing key keeps its place in the order, while a new key goes last. The
  // document must be an object or null (null becomes an object); the library throws for other
  // kinds.
  j_[toStd(key)] = toStd(v);
  return *this;
}
Payload& Payload::set(const QString& key, qint64 v) {
  j_[toStd(key)] = v;
  return *this;
}
Payload& Payload::set(const QString& key, double v) {
  j_[toStd(key)] = v;
  return *this;
}
Payload& Payload::set(const QString& key, bool v) {
  j_[toStd(key)] = v;
  return *this;
}
Payload& Payload::set(const QString& key, const Payload& v) {
  j_[toStd(key)] = v.j_;
  return *this;
}
// An empty optional writes an explicit null and keeps the key present; remove() is what drops a
// key.
Payload& Payload::set(const QString& key, const std::optional<QString>& v) {
  if (v) return set(key, *v);
  return setNull(key);
}
Payload& Payload::setNull(const QString& key) {
  j_[toStd(key)] = nullptr;
  return *this;
}
Payload& Payload::remove(const QString& key) {
  if (j_.is_object()) j_.erase(toStd(key));
  return *this;
}

}  // namespace qirvane
