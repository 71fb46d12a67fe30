/*
 * Converts wallet fields to and from JSON and picks the display digits of an account number.
 * Writing trims and drops empty fields; reading is lenient, so damaged text gives an empty list
 * instead of an exception.
 */
#include "core/repos/wallet_fields.h"

namespace qirvane {

namespace {
// Strings come out without quotes, null as empty text, and other values as their JSON text, so a
// stored number 42 reads as "42".
QString jsonText(const Payload::Json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return fromStd(v.get<std::string>());
  return fromStd(v.dump());
}
}  // namespace

Payload::Json walletFieldsJson(const QList<WalletField>& fields) {
  auto list = Payload::Json::array();
  for (const auto& f : fields) {
    const QString label = f.label.trimmed();
    const QString value = f.value.trimmed();
    if (label.isEmpty() && value.isEmpty()) continue;
    Payload::Json o = Payload::Json::object();
    o["label"] = toStd(label);
    o["value"] = toStd(value);
    o["type"] = toStd(f.type);
    list.push_back(std::move(o));
  }
  return list;
}

QString encodeWalletFields(const QList<WalletField>& fields) { return fromStd(walletFieldsJson(fields).dump()); }

QList<WalletField> decodeWalletFields(const QString& text) {
  QList<WalletField> out;
  if (text.trimmed().isEmpty()) return out;
  Payload::Json j;
  try {
    j = Payload::Json::parse(toStd(text));
  } catch (const std::exception&) {
    return out;
  }
  // Applies the same rule as writing: a field is kept when it has a label or a value, and dropped
  // only when both are empty.
  auto keep = [&out](WalletField f) {
    if (!f.label.isEmpty() || !f.value.isEmpty()) out.append(std::move(f));
  };
  if (j.is_array()) {
    for (const auto& e : j) {
      if (!e.is_object()) continue;
      auto field = [&e](const char* key) {
        const auto it = e.find(key);
        return it == e.end() ? QString() : jsonText(*it).trimmed();
      };
      // An absent, non-string or unknown type falls back to "text", so a decoded field has one of
      // the three known types.
      const auto t = e.find("type");
      QString type = QStringLiteral("text");
      if (t != e.end() && t->is_string()) {
        const auto s = t->get<std::string>();
        if (s == "number" || s == "photo") type = fromStd(s);
      }
      keep({field("label"), field("value"), type});
    }
  } else if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it)
      keep({fromStd(it.key()).trimmed(), jsonText(it.value()).trimmed(), QStringLiteral("text")});
  }
  return out;
}

// Only the digits 0 to 9 count: "AB-12-3456" gives "3456", while "12-3" has too few and yields the
// fallback.
std::optional<QString> last4Of(const std::optional<QString>& accountNo, const std::optional<QString>& fallback) {
  QString digits;
  for (const QChar c : accountNo.value_or(QString()))
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  if (digits.size() >= 4) return digits.right(4);
  const QString f = fallback.value_or(QString()).trimmed();
  if (!f.isEmpty()) return f;
  return std::nullopt;
}

}  // namespace qirvane
