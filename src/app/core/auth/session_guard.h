#pragma once
// Keeps the account database in step with the backend session while the account's
// boot lives: which user last used the database ("last_user_id") and when each user
// last signed in on this device (the login stamp, ISO-8601 UTC).
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace qirvane {

class AppDb;
class BackendClient;
struct AuthState;

class SessionGuard {
 public:
  SessionGuard(AppDb& db, BackendClient* client);
  ~SessionGuard();
  SessionGuard(const SessionGuard&) = delete;
  SessionGuard& operator=(const SessionGuard&) = delete;

  // Reconciles and stamps the session's user (an existing stamp stays), then follows
  // sign-ins and user updates.
  void start();
  // Stops following; safe twice.
  void stop();

 private:
  void onAuthState(const AuthState& state);
  void stampLogin(const QString& userId, bool onlyIfMissing);
  void reconcile(const std::optional<QString>& userId);

  AppDb* db_;
  QPointer<BackendClient> client_;
  std::unique_ptr<QObject> subscription_;
  std::optional<QString> startUser_;
};

}  // namespace qirvane
