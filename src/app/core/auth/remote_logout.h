#pragma once
// The rule by which the app signs itself out when this device was logged out from
// elsewhere: the device's revocation time on the server against the local login stamp.
#include <QString>

#include <optional>

namespace qirvane {

class RemoteLogout {
 public:
  // The setting that holds a user's login stamp on this device.
  static QString loginStampKey(const QString& userId) { return QStringLiteral("login_at:") + userId; }
  // Times in microseconds since the epoch: true only when both are present and the
  // revocation is strictly later than the login.
  static bool shouldSignOut(std::optional<qint64> loginMicros, std::optional<qint64> revokedMicros);
  // The same over ISO-8601 texts; unreadable texts count as absent.
  static bool shouldSignOutRaw(const std::optional<QString>& revokedAt, const std::optional<QString>& loginStamp);
  // Microseconds since the epoch in UTC; none for an empty or unreadable text (which
  // is logged).
  static std::optional<qint64> parse(const std::optional<QString>& text);
};

}  // namespace qirvane
