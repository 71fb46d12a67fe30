#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace qirvane {

// JSON that keeps key order and integer precision: outbox payloads, wire rows,
// backups and history. Reads go through find() so that a missing key never inserts.
class Payload {
 public:
  using Json = nlohmann::ordered_json;

  Payload() : j_(Json::object()) {}
  explicit Payload(Json j) : j_(std::move(j)) {}

  // Throws AppError("bad_json") for text that is not JSON.
  static Payload parse(const QByteArray& utf8);
  static Payload parse(const QString& text) { return parse(text.toUtf8()); }
  static std::optional<Payload> tryParse(const QByteArray& utf8);

  QByteArray toUtf8() const { return dumpUtf8(j_); }
  // Any JSON value as the compact text toUtf8() writes (the outbox payload's form).
  static QByteArray dumpUtf8(const Json& j);
  QString toString() const { return QString::fromUtf8(toUtf8()); }

  bool isObject() const { return j_.is_object(); }
  bool has(const QString& key) const;
  bool isNull(const QString& key) const;  // present and null
  QStringList keys() const;

  QString str(const QString& key, const QString& fallback = {}) const;
  std::optional<QString> optStr(const QString& key) const;
  qint64 i64(const QString& key, qint64 fallback = 0) const;
  std::optional<qint64> optI64(const QString& key) const;
  double dbl(const QString& key, double fallback = 0) const;
  bool boolean(const QString& key, bool fallback = false) const;
  std::optional<Payload> object(const QString& key) const;

  Payload& set(const QString& key, const QString& v);
  Payload& set(const QString& key, const char* v) { return set(key, QString::fromUtf8(v)); }
  Payload& set(const QString& key, qint64 v);
  Payload& set(const QString& key, int v) { return set(key, qint64(v)); }
  Payload& set(const QString& key, double v);
  Payload& set(const QString& key, bool v);
  Payload& set(const QString& key, const Payload& v);
  Payload& set(const QString& key, const std::optional<QString>& v);
  Payload& setNull(const QString& key);
  Payload& remove(const QString& key);

  Json& json() { return j_; }
  const Json& json() const { return j_; }

  friend bool operator==(const Payload& a, const Payload& b) { return a.j_ == b.j_; }

 private:
  const Json* find(const QString& key) const;
  Json j_;
};

std::string toStd(const QString& s);
QString fromStd(const std::string& s);

}  // namespace qirvane
