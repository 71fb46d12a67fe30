#pragma once
// The shop owner's sign-in client: password sign-in by e-mail or phone, reset and
// recovery codes, recovery e-mail checks and sign-out. Password sign-in and sign-out
// go through the backend client; everything else is one POST to the backend's
// "auth-otp" server function through the same client (the public key only, no user
// token, a 25 s limit).
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/providers/provider_container.h"
#include "core/util/errors.h"
#include "core/util/payload.h"

namespace qirvane {

class Strings;
class BackendClient;

// A failure of a sign-in flow with one snake_case code: "network", "server_error" and
// "auth_failed" come from the client, any other code is the auth function's "error".
class AuthFlowException : public AppError {
 public:
  explicit AuthFlowException(const QString& code) : AppError(code, {}) {}
  // "AuthFlowException(<code>)".
  QString text() const { return QStringLiteral("AuthFlowException(") + code() + QLatin1Char(')'); }
};

class AuthService {
 public:
  static constexpr int kPostLimitMs = 25000;

  // client: the backend client of every call; none: the process's.
  explicit AuthService(BackendClient* client = nullptr);
  ~AuthService();
  AuthService(const AuthService&) = delete;
  AuthService& operator=(const AuthService&) = delete;

  QCoro::Task<> signIn(QString identifier, QString password);
  // This build has no browser sign-in: both fail with "not_configured".
  QCoro::Task<> signInWithGoogle();
  QCoro::Task<> signInWithApple();
  // The reply's "devCode", or none.
  QCoro::Task<std::optional<QString>> sendResetCode(QString email);
  QCoro::Task<Payload> verifyReset(QString code, QString email, QString newPassword);
  // pin: none or empty for no PIN.
  QCoro::Task<Payload> recoverStart(std::optional<QString> pin, QString recoveryEmail);
  // The account's e-mail from the reply, or none.
  QCoro::Task<std::optional<QString>> recoverVerify(QString code, QString newPassword, std::optional<QString> pin,
                                                    QString recoveryEmail);
  QCoro::Task<Payload> sendVerifyEmail(QString email);
  QCoro::Task<Payload> checkVerifyEmail(QString code, QString email);
  // Forgets the remembered user id, then signs the auth client out (its errors pass on).
  QCoro::Task<> signOut();

  // One auth-function call. Public for the protocol's tests.
  QCoro::Task<Payload> post(QString action, Payload body);

 private:
  QCoro::Task<> signInWith(QString email, QString password);
  QCoro::Task<> oauth(QString provider);
  BackendClient* client() const;

  QPointer<BackendClient> client_;
  bool ownClient_ = false;
};

// The text every sign-in screen shows for a failure.
QString authErrorText(const std::exception& error, const Strings& strings);
// Same, for an exception caught as a pointer (catch (...)).
QString authErrorText(std::exception_ptr error, const Strings& strings);

extern const Provider<AuthService> authServiceProvider;

// True only when the session has passed its first level and a verified second factor
// waits ("aal1" now, "aal2" next); false on any failure.
QCoro::Task<bool> sessionNeedsMfa(BackendClient* client = nullptr);

// The QR text that carries a login made for a staff member or customer, for the phone
// app to scan: {"app":"qirvane","t":"login","u":<login id>,"p":<password>}.
struct LoginQr {
  static QString encode(const QString& loginId, const QString& password);
};

}  // namespace qirvane
