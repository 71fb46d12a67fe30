/*
 * Turns sign-in, reset and recovery steps into calls on the backend client and reduces their
 * failures to short codes. post() carries the auth-function actions, signInWith() does the
 * password sign-in, and signIn() joins the two, trying up to three actions for a phone number. A
 * failure the flow may react to travels as AuthFlowException; anything else passes through as it
 * is, and authErrorText() words both for the screen. The service's only state is which client it
 * uses.
 */
#include "core/auth/auth_service.h"

#include <QPointer>
#include <qcoro/qcoronetworkreply.h>

#include <chrono>
#include <functional>

#include "core/backend/backend_client.h"
#include "core/backend/http_backend_client.h"
#include "core/l10n/strings.h"
#include "core/providers/shared_providers.h"
#include "core/util/async.h"

namespace qirvane {

namespace {

// Rethrowing is the standard way to see the type behind an exception_ptr, and it works after the
// catch block has ended, which signIn() relies on. e must not be null; code is written only when
// the answer is true. A plain AppError such as "bad_reply" gives false.
bool isFlow(const std::exception_ptr& e, QString* code = nullptr) {
  try {
    std::rethrow_exception(e);
  } catch (const AuthFlowException& f) {
    if (code) *code = f.code();
    return true;
  } catch (...) {
    return false;
  }
}

// A reply that must carry an "email" text; otherwise a failure that is not a flow failure.
QString requiredEmail(const Payload& reply) {
  auto it = reply.json().find("email");
  if (it == reply.json().end() || !it->is_string()) throw AppError::withCode(QStringLiteral("bad_reply"), QStringLiteral("no email in the reply"));
  return QString::fromStdString(it->get<std::string>());
}

// A missing key and a value that is not text both give none. An empty text is still a value, so
// post() tests isEmpty() as well.
std::optional<QString> optionalText(const Payload& reply, const char* key) {
  auto it = reply.json().find(key);
  if (it == reply.json().end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

// ownClient_ records that a client was given. client_ turns null when that client is destroyed, so
// the pointer alone could not tell a destroyed client from one never given.
AuthService::AuthService(BackendClient* client) : client_(client), ownClient_(client != nullptr) {}

AuthService::~AuthService() = default;

// A given client that has been destroyed yields null, not the process's client. Callers test for
// null first.
BackendClient* AuthService::client() const { return ownClient_ ? client_.data() : backendClient(); }

// Arguments are taken by value because the coroutine must keep them across the co_await, when the
// caller's strings may be gone.
QCoro::Task<Payload> AuthService::post(QString action, Payload body) {
  // Through the backend client, with the public key only: these calls carry no user token.
  BackendClient* c = client();
  if (!c) throw AuthFlowException(QStringLiteral("network"));
  BackendClient::FunctionReply raw;
  try {
    // The raw pointer c is used only before the first suspension; the client may be destroyed
    // while the call is under way.
    auto task = c->invokePublicFunction(QStringLiteral("auth-otp"), action, body.toUtf8(),
                                        CallOptions::limit(std::chrono::milliseconds(kPostLimitMs)));
    raw = co_await task;
  } catch (const std::exception&) {
    throw AuthFlowException(QStringLiteral("network"));
  }
  Payload reply;
  if (!raw.body.trimmed().isEmpty()) {
    // The body is read before the status, as a refusal's code sits in it. An error status with an
    // HTML page therefore ends here and not as "server_error".
    reply = Payload::parse(raw.body);  // not JSON: a failure that is not a flow failure
    if (!reply.isObject()) throw AppError::withCode(QStringLiteral("bad_reply"), QStringLiteral("the reply is not an object"));
  }
  if (raw.status >= 400) {
    const auto code = optionalText(reply, "error");
    // Status 404 with {"error":"not_found"} gives "not_found"; status 500 with an empty body gives
    // "server_error".
    throw AuthFlowException(code && !code->isEmpty() ? *code : QStringLiteral("server_error"));
  }
  co_return reply;
}

QCoro::Task<> AuthService::signInWith(QString email, QString password) {
  BackendClient* c = client();
  if (!c) throw AuthFlowException(QStringLiteral("network"));
  try {
    auto task = c->signInWithPassword(email, password);
    co_await task;
  } catch (const BackendError& e) {
    // A refusal of the credentials; the backend's own failures read as transport ones.
    if (e.status() >= 400 && e.status() < 500) throw AuthFlowException(QStringLiteral("auth_failed"));
    // Status 400 becomes "auth_failed" above, 503 ends here. "not_found" never comes from this
    // method, so only the "login" action can open signIn()'s fallback.
    throw AuthFlowException(QStringLiteral("network"));
  } catch (const std::exception&) {
    throw AuthFlowException(QStringLiteral("network"));
  }
}

// An identifier with an @ signs in directly, anything else goes out as a phone number. If login
// answers "not_found", lookup has no e-mail and resolve returns one, three posts are followed by
// one password sign-in.
QCoro::Task<> AuthService::signIn(QString identifier, QString password) {
  const QString id = identifier.trimmed();
  if (id.contains(QLatin1Char('@'))) {
    auto task = signInWith(id, password);
    co_await task;
    co_return;
  }
  // C++ allows no co_await inside a catch handler, so the failure is stored and the fallback runs
  // after the handler has ended.
  QString code;
  std::exception_ptr failure;
  try {
    Payload body;
    body.set(QStringLiteral("phone"), id).set(QStringLiteral("password"), password);
    auto login = post(QStringLiteral("login"), body);
    const Payload reply = co_await login;
    const QString email = requiredEmail(reply);
    auto task = signInWith(email, password);
    co_await task;
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!isFlow(failure, &code) || code == QLatin1String("network")) std::rethrow_exception(failure);
  // An unknown account and a wrong password leave as one code, so the screen shows the same text
  // for both.
  if (code == QLatin1String("no_account") || code == QLatin1String("auth_failed")) throw AuthFlowException(QStringLiteral("auth_failed"));
  if (code != QLatin1String("not_found")) std::rethrow_exception(failure);

  // Fallback: the phone's e-mail by lookup, then by resolving phone and password.
  auto passOnHard = [](const std::exception_ptr& e) {
    // Other flow codes are swallowed here so that the next way is tried: "auth_failed" with the
    // looked-up e-mail still goes on to resolve.
    QString c;
    if (!isFlow(e, &c) || c == QLatin1String("network")) std::rethrow_exception(e);
  };
  std::optional<QString> candidate;
  try {
    Payload body;
    body.set(QStringLiteral("phone"), id);
    auto lookup = post(QStringLiteral("lookup"), body);
    const Payload reply = co_await lookup;
    candidate = optionalText(reply, "email");
  } catch (...) {
    passOnHard(std::current_exception());
  }
  if (candidate) {
    try {
      auto task = signInWith(*candidate, password);
      co_await task;
      co_return;
    } catch (...) {
      passOnHard(std::current_exception());
    }
  }
  Payload resolved;
  try {
    Payload body;
    body.set(QStringLiteral("phone"), id).set(QStringLiteral("password"), password);
    auto resolve = post(QStringLiteral("resolve"), body);
    // The last way: its failures pass on, with "no_account" again turned into "auth_failed".
    resolved = co_await resolve;
  } catch (const AuthFlowException& e) {
    if (e.code() == QLatin1String("no_account")) throw AuthFlowException(QStringLiteral("auth_failed"));
    throw;
  }
  auto task = signInWith(requiredEmail(resolved), password);
  co_await task;
}

QCoro::Task<> AuthService::oauth(QString provider) {
  Q_UNUSED(provider);
  // The desktop backend client offers no browser sign-in flow.
  throw AuthFlowException(QStringLiteral("not_configured"));
  // Not reached, but it makes this function a coroutine, so the failure is stored in the task and
  // appears at the caller's co_await, not at the call.
  co_return;
}

QCoro::Task<> AuthService::signInWithGoogle() {
  auto task = oauth(QStringLiteral("google"));
  co_await task;
}

QCoro::Task<> AuthService::signInWithApple() {
  auto task = oauth(QStringLiteral("apple"));
  co_await task;
}

QCoro::Task<std::optional<QString>> AuthService::sendResetCode(QString email) {
  Payload body;
  body.set(QStringLiteral("email"), email).set(QStringLiteral("purpose"), "reset");
  auto task = post(QStringLiteral("send"), body);
  const Payload reply = co_await task;
  std::optional<QString> code = optionalText(reply, "devCode");
  co_return code;
}

QCoro::Task<Payload> AuthService::verifyReset(QString code, QString email, QString newPassword) {
  Payload body;
  body.set(QStringLiteral("email"), email).set(QStringLiteral("code"), code).set(QStringLiteral("newPassword"), newPassword);
  auto task = post(QStringLiteral("verify-reset"), body);
  Payload reply = co_await task;
  co_return reply;
}

QCoro::Task<Payload> AuthService::recoverStart(std::optional<QString> pin, QString recoveryEmail) {
  Payload body;
  body.set(QStringLiteral("recoveryEmail"), recoveryEmail);
  // Without a PIN the key is left out, not sent empty; recoverVerify() does the same.
  if (pin && !pin->isEmpty()) body.set(QStringLiteral("pin"), *pin);
  auto task = post(QStringLiteral("recover-start"), body);
  Payload reply = co_await task;
  co_return reply;
}

QCoro::Task<std::optional<QString>> AuthService::recoverVerify(QString code, QString newPassword, std::optional<QString> pin,
                                                               QString recoveryEmail) {
  Payload body;
  body.set(QStringLiteral("recoveryEmail"), recoveryEmail);
  if (pin && !pin->isEmpty()) body.set(QStringLiteral("pin"), *pin);
  body.set(QStringLiteral("code"), code).set(QStringLiteral("newPassword"), newPassword);
  auto task = post(QStringLiteral("recover-verify"), body);
  const Payload reply = co_await task;
  std::optional<QString> email = optionalText(reply, "email");
  co_return email;
}

QCoro::Task<Payload> AuthService::sendVerifyEmail(QString email) {
  Payload body;
  body.set(QStringLiteral("email"), email);
  auto task = post(QStringLiteral("send-verify-email"), body);
  Payload reply = co_await task;
  co_return reply;
}

QCoro::Task<Payload> AuthService::checkVerifyEmail(QString code, QString email) {
  Payload body;
  body.set(QStringLiteral("email"), email).set(QStringLiteral("code"), code);
  auto task = post(QStringLiteral("check-verify-email"), body);
  Payload reply = co_await task;
  co_return reply;
}

QCoro::Task<> AuthService::signOut() {
  // Comes before the client lookup, so the id is forgotten even when there is no client or its
  // sign-out throws.
  forgetLastKnownUserId();
  BackendClient* c = client();
  if (!c) co_return;
  auto task = c->signOut();
  co_await task;
}

QString authErrorText(const std::exception& error, const Strings& s) {
  const auto* flow = dynamic_cast<const AuthFlowException*>(&error);
  // A failure that is not a flow failure counts as "server_error", which has no test below and,
  // like an unknown code, ends in the general text.
  const QString code = flow ? flow->code() : QStringLiteral("server_error");
  if (code == QLatin1String("account_exists")) return s[Txt::emailHasAccount];
  if (code == QLatin1String("no_account")) return s[Txt::noAccountFound];
  if (code == QLatin1String("wrong_code") || code == QLatin1String("no_code") || code == QLatin1String("expired"))
    return s[Txt::wrongCode];
  if (code == QLatin1String("auth_failed")) return s[Txt::wrongEmailOrPassword];
  if (code == QLatin1String("network")) return s[Txt::noInternetTryAgain];
  if (code == QLatin1String("not_configured")) return s[Txt::googleNotSetUp];
  return s[Txt::somethingWentWrong];
}

// error must hold an exception, since rethrowing a null pointer is undefined behaviour.
QString authErrorText(std::exception_ptr error, const Strings& s) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return authErrorText(e, s);
  } catch (...) {
    return s[Txt::somethingWentWrong];
  }
}

// Built without a client, the service asks for the process's client at each call, so one set later
// is picked up too.
const Provider<AuthService> authServiceProvider{QStringLiteral("authServiceProvider"),
                                                [](Ref&) { return std::make_shared<AuthService>(); }};

QCoro::Task<bool> sessionNeedsMfa(BackendClient* client) {
  BackendClient* c = client ? client : backendClient();
  // No client and no session also answer false, without a call to the backend.
  if (!c || !c->currentSession()) co_return false;
  try {
    auto task = c->mfaAssuranceLevel();
    const AssuranceLevel level = co_await task;
    co_return level.current == QLatin1String("aal1") && level.next == QLatin1String("aal2");
  } catch (const std::exception&) {
    co_return false;
  }
}

QString LoginQr::encode(const QString& loginId, const QString& password) {
  Payload p;
  p.set(QStringLiteral("app"), "qirvane").set(QStringLiteral("t"), "login");
  p.set(QStringLiteral("u"), loginId).set(QStringLiteral("p"), password);
  return p.toString();
}

}  // namespace qirvane
