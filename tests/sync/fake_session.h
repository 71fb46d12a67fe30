#pragma once
// A fake backend signed in as one user for an hour, as a restored session.
#include <QDateTime>

#include "support/fake_backend_client.h"

namespace qirvane::test {

inline void restoreHourSession(FakeBackendClient& client, const QString& userId) {
  BackendSession session;
  session.accessToken = QStringLiteral("access");
  session.refreshToken = QStringLiteral("refresh");
  session.expiresAt = QDateTime::currentSecsSinceEpoch() + 3600;
  session.user.id = userId;
  client.restoreSession(session);
}

}  // namespace qirvane::test
