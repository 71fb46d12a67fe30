#include "core/auth/session_guard.h"

#include "core/auth/remote_logout.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/engage/ad_grace.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"

namespace qirvane {

SessionGuard::SessionGuard(AppDb& db, BackendClient* client) : db_(&db), client_(client) {}

SessionGuard::~SessionGuard() { stop(); }

void SessionGuard::start() {
  if (!client_) return;
  const auto session = client_->currentSession();
  if (session && !session->user.id.isEmpty()) startUser_ = session->user.id;
  reconcile(startUser_);
  if (startUser_) stampLogin(*startUser_, /*onlyIfMissing=*/true);
  subscription_ = std::make_unique<QObject>();
  // The latest state is replayed at once: a start-up session is an initial event,
  // which changes nothing here.
  client_->listenAuthState(subscription_.get(), [this](const AuthState& state) { onAuthState(state); });
}

void SessionGuard::stop() { subscription_.reset(); }

void SessionGuard::onAuthState(const AuthState& state) {
  if (state.event != AuthEvent::signedIn && state.event != AuthEvent::userUpdated) return;
  std::optional<QString> userId;
  if (state.session && !state.session->user.id.isEmpty()) userId = state.session->user.id;
  if (!db_->isOpen()) return;
  try {
    // A sign-in of another user than the one present at start: a fresh account counts
    // its ad grace from now (noted before the reset below, which keeps the note).
    if (state.event == AuthEvent::signedIn && userId && userId != startUser_) AdGrace::noteLogin(*userId);
    if (state.event == AuthEvent::signedIn && userId) stampLogin(*userId, /*onlyIfMissing=*/false);
    reconcile(userId);
  } catch (const std::exception&) {
    // A failed settings write leaves the next event to try again.
  }
}

void SessionGuard::stampLogin(const QString& userId, bool onlyIfMissing) {
  const QString key = RemoteLogout::loginStampKey(userId);
  if (onlyIfMissing) {
    const auto stamp = db_->getSetting(key);
    if (stamp && !stamp->isEmpty()) return;
  }
  db_->setSetting(key, isoUtcMicros(Clock::current().nowMs() * 1000));
}

void SessionGuard::reconcile(const std::optional<QString>& userId) {
  if (!userId || userId->isEmpty()) return;
  const auto last = db_->getSetting(QStringLiteral("last_user_id"));
  // A database last used by another user is settled by the claim and the splash; the
  // ad grace of the earlier user is forgotten.
  if (last && !last->isEmpty() && *last != *userId) {
    AdGrace::reset(userId);
    return;
  }
  db_->setSetting(QStringLiteral("last_user_id"), *userId);
}

}  // namespace qirvane
