/*
 * Reduces both ISO texts to microsecond counts before comparing them, so stamps that differ by
 * less than a millisecond still order correctly.
 */
#include "core/auth/remote_logout.h"

#include <QRegularExpression>

#include "core/util/log.h"
#include "core/util/time_util.h"

namespace qirvane {

bool RemoteLogout::shouldSignOut(std::optional<qint64> loginMicros, std::optional<qint64> revokedMicros) {
  return loginMicros && revokedMicros && *revokedMicros > *loginMicros;
}

// Argument order flips here: this check takes the revocation first, shouldSignOut takes the login
// first.
bool RemoteLogout::shouldSignOutRaw(const std::optional<QString>& revokedAt, const std::optional<QString>& loginStamp) {
  return shouldSignOut(parse(loginStamp), parse(revokedAt));
}

std::optional<qint64> RemoteLogout::parse(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  const auto time = parseIsoLenient(*text);
  if (!time) {
    logLine("remote-logout: ", QStringLiteral("unparsable stamp \"") + *text + QStringLiteral("\" (not an ISO-8601 time)"));
    return std::nullopt;
  }
  // QDateTime keeps milliseconds; the fraction's microsecond digits are read here.
  static const QRegularExpression fraction(QStringLiteral("T[0-9:]+\\.([0-9]+)"));
  const auto m = fraction.match(*text);
  if (!m.hasMatch()) return time->toMSecsSinceEpoch() * 1000;
  // Padding or cutting to six digits makes the number microseconds: "25" gives 250000, "1234567"
  // gives 123456.
  const QString digits = (m.captured(1) + QStringLiteral("000000")).left(6);
  const qint64 fracMicros = digits.toLongLong();
  // The milliseconds already in the parsed time come off first, or the fraction added below would
  // count them twice.
  const qint64 wholeSecondMs = time->toMSecsSinceEpoch() - time->time().msec();
  return wholeSecondMs * 1000 + fracMicros;
}

}  // namespace qirvane
