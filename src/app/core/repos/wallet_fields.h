#pragma once
// A wallet's custom fields and account number: their stored JSON text, the wire list
// and the last four digits kept for display. Pure functions.
#include <QList>
#include <QString>

#include <optional>

#include "core/util/payload.h"

namespace qirvane {

struct WalletField {
  QString label;
  QString value;
  QString type;  // "text", "number" or "photo"
  bool isPhoto() const { return type == QLatin1String("photo"); }
  friend bool operator==(const WalletField&, const WalletField&) = default;
};

// [{"label","value","type"}, ...] with trimmed texts; fields with neither dropped.
QString encodeWalletFields(const QList<WalletField>& fields);
Payload::Json walletFieldsJson(const QList<WalletField>& fields);
// The current list form or the legacy label -> value object; anything else is none.
QList<WalletField> decodeWalletFields(const QString& text);
// The last four digits of the account number, else the trimmed fallback, else none.
std::optional<QString> last4Of(const std::optional<QString>& accountNo, const std::optional<QString>& fallback);

}  // namespace qirvane
