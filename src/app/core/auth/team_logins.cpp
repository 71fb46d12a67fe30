/*
 * Turns the owner's actions on staff and customer logins into backend calls and the JSON replies
 * into typed values. Server-function calls of each service pass through one gate, raw for staff
 * and invoke for customers, which turns every failure into the service's own exception with a
 * short code. The credentials methods sit on those gates and pick the user name and, where one is
 * due, the password out of the reply. The two device calls bypass the gate and run remote
 * procedures with their own time limit and error mapping.
 */
#include "core/auth/team_logins.h"

#include <chrono>

#include "core/backend/backend_client.h"
#include "core/providers/shared_providers.h"
#include "core/util/time_util.h"

namespace qirvane {

namespace {

// A value of another type counts as absent: 42 under the key gives nullopt, not "42". An empty
// string is returned as found, so callers that need real text test for emptiness themselves.
std::optional<QString> textOf(const Payload& p, const char* key) {
  auto it = p.json().find(key);
  if (it == p.json().end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// The "error" of a reply: none when absent or null; a text code; "network" for anything else.
std::optional<QString> errorOf(const Payload& reply) {
  // Only an absent or null "error" means success. {"error": false} therefore yields "network", and
  // an empty text still yields an engaged optional, which callers treat as a failure.
  auto it = reply.json().find("error");
  if (it == reply.json().end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QStringLiteral("network");
}

// The code a failed server-function call stands for: the refusal's body "error" text,
// else "network".
QString refusalCode(const std::exception& e) {
  // The exception's own code() is left aside on purpose of this mapping: a refusal whose body has
  // no "error" text ends as "network", even when code() holds something more exact such as an HTTP
  // status. Time-outs and cancellations are no BackendError and end as "network" too.
  if (const auto* be = dynamic_cast<const BackendError*>(&e)) {
    if (be->body().isObject())
      if (const auto code = textOf(be->body(), "error")) return *code;
  }
  return QStringLiteral("network");
}

// Missing, empty and unparsable times all give nullopt, so a bad time leaves a field unset and
// does not fail the row. A good one is converted to local time.
std::optional<QDateTime> dateTimeOf(const Payload& row, const char* key) {
  const auto text = textOf(row, key);
  if (!text || text->isEmpty()) return std::nullopt;
  const auto t = parseIsoLenient(*text);
  if (!t) return std::nullopt;
  return t->toLocalTime();
}

}  // namespace

// ---- staff ----

QString EmployeeDevice::label() const {
  // Trimming comes before the emptiness test, so a model of blanks counts as none: model "  " with
  // platform "ios" gives "iPhone / iPad".
  const QString m = model.value_or(QString()).trimmed();
  if (!m.isEmpty()) return m;
  const QString p = platform.value_or(QString()).trimmed();
  if (p.isEmpty()) return QStringLiteral("Unknown device");
  // The comparison is case-sensitive; a platform without a match, such as "linux" or "iOS", is
  // shown as it came.
  if (p == QLatin1String("ios")) return QStringLiteral("iPhone / iPad");
  if (p == QLatin1String("android")) return QStringLiteral("Android phone");
  if (p == QLatin1String("web")) return QStringLiteral("Web browser");
  if (p == QLatin1String("macos")) return QStringLiteral("Mac");
  if (p == QLatin1String("windows")) return QStringLiteral("Windows PC");
  return p;
}

EmployeeDevice EmployeeDevice::fromRow(const Payload& row) {
  EmployeeDevice d;
  // The id is the one required field, since logoutDevice names a device by it. The others stay
  // unset when the row lacks them.
  const auto id = textOf(row, "id");
  if (!id) throw EmployeeLoginException(QStringLiteral("network"));
  d.id = *id;
  d.platform = textOf(row, "platform");
  d.model = textOf(row, "model");
  d.appVersion = textOf(row, "app_version");
  d.lastSeenAt = dateTimeOf(row, "last_seen_at");
  d.revokedAt = dateTimeOf(row, "revoked_at");
  return d;
}

// Resolved anew at each call, so a service built without a client uses whatever the process has at
// that moment. The result can be null, which is why callers test it before use.
BackendClient* EmployeeLoginService::client() const { return client_ ? client_ : backendClient(); }

// The body is taken by value so that the coroutine's frame owns it while the call is suspended; a
// reference could outlive the caller's object.
QCoro::Task<Payload> EmployeeLoginService::raw(Payload body) {
  BackendClient* c = client();
  if (!c) throw EmployeeLoginException(QStringLiteral("network"));
  Payload reply;
  try {
    // No options are passed, so the default limit of 30 seconds applies here, not kDeviceLimitMs.
    auto task = c->invokeFunction(QStringLiteral("employee-auth"), QString(), body);
    reply = co_await task;
  } catch (const std::exception& e) {
    throw EmployeeLoginException(refusalCode(e));
  }
  // A success status is not yet a success: the reply may still carry an "error". Both checks stand
  // after the try block, so the codes they throw reach the caller without passing through
  // refusalCode.
  if (!reply.isObject()) throw EmployeeLoginException(QStringLiteral("network"));
  if (const auto code = errorOf(reply)) throw EmployeeLoginException(*code);
  co_return reply;
}

// withPassword says whether the action makes a password. When false, the password stays unset even
// if the reply contains one.
QCoro::Task<EmployeeLogin> EmployeeLoginService::credentials(Payload body, bool withPassword) {
  auto task = raw(std::move(body));
  const Payload reply = co_await task;
  EmployeeLogin login;
  const auto username = textOf(reply, "username");
  if (!username) throw EmployeeLoginException(QStringLiteral("network"));
  login.username = *username;
  // Optional, unlike the user name: a reply without it still makes a valid login.
  login.userId = textOf(reply, "userId");
  if (withPassword) {
    login.password = textOf(reply, "password");
    // A new password can be shown only now, so a reply without one is a failure and not a login
    // with a blank field. The backend has already answered by then, so this error does not prove
    // that nothing changed there.
    if (!login.password || login.password->isEmpty()) throw EmployeeLoginException(QStringLiteral("network"));
  }
  co_return login;
}

QCoro::Task<EmployeeLogin> EmployeeLoginService::create(QString businessId, QString fullName, Payload permissions, QString phone) {
  Payload b;
  b.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), businessId).set(QStringLiteral("phone"), phone);
  b.set(QStringLiteral("fullName"), fullName).set(QStringLiteral("permissions"), permissions).set(QStringLiteral("isolate"), true);
  auto task = credentials(b, true);
  EmployeeLogin login = co_await task;
  co_return login;
}

// Passing false keeps a reply without a password from being rejected.
QCoro::Task<EmployeeLogin> EmployeeLoginService::show(QString businessId, QString userId) {
  Payload b;
  b.set(QStringLiteral("action"), "get").set(QStringLiteral("businessId"), businessId).set(QStringLiteral("userId"), userId);
  auto task = credentials(b, false);
  EmployeeLogin login = co_await task;
  co_return login;
}

QCoro::Task<EmployeeLogin> EmployeeLoginService::reset(QString businessId, QString userId) {
  Payload b;
  b.set(QStringLiteral("action"), "reset").set(QStringLiteral("businessId"), businessId).set(QStringLiteral("userId"), userId);
  b.set(QStringLiteral("isolate"), true);
  auto task = credentials(b, true);
  EmployeeLogin login = co_await task;
  co_return login;
}

// Full name, phone and user id are neighbouring parameters of the same type, so a swapped pair
// compiles without complaint. A reply without a new password fails, as in create and reset.
QCoro::Task<EmployeeLogin> EmployeeLoginService::changeIdentity(QString businessId, QString fullName, QString phone, QString userId) {
  Payload b;
  b.set(QStringLiteral("action"), "change_identity").set(QStringLiteral("businessId"), businessId).set(QStringLiteral("userId"), userId);
  b.set(QStringLiteral("phone"), phone).set(QStringLiteral("fullName"), fullName).set(QStringLiteral("regenerate"), true);
  auto task = credentials(b, true);
  EmployeeLogin login = co_await task;
  co_return login;
}

// Hands back the whole reply, which raw has already found to be an object without an error.
QCoro::Task<Payload> EmployeeLoginService::deactivate(QString businessId, QString userId) {
  Payload b;
  b.set(QStringLiteral("action"), "deactivate").set(QStringLiteral("businessId"), businessId).set(QStringLiteral("userId"), userId);
  auto task = raw(b);
  Payload reply = co_await task;
  co_return reply;
}

QCoro::Task<Payload> EmployeeLoginService::reactivate(QString businessId, QString userId) {
  Payload b;
  b.set(QStringLiteral("action"), "reactivate").set(QStringLiteral("businessId"), businessId).set(QStringLiteral("userId"), userId);
  auto task = raw(b);
  Payload reply = co_await task;
  co_return reply;
}

// The permissions go out as given, with no check here. "permsCatalogBuild" accompanies them in
// this call only; create sends permissions without it.
QCoro::Task<Payload> EmployeeLoginService::setPermissions(QString businessId, Payload permissions, QString userId) {
  Payload b;
  b.set(QStringLiteral("action"), "set_perms").set(QStringLiteral("businessId"), businessId).set(QStringLiteral("userId"), userId);
  b.set(QStringLiteral("permissions"), permissions).set(QStringLiteral("permsCatalogBuild"), 3);
  auto task = raw(b);
  Payload reply = co_await task;
  co_return reply;
}

QCoro::Task<QList<EmployeeDevice>> EmployeeLoginService::devices(QString businessId, QString userId) {
  BackendClient* c = client();
  if (!c) throw EmployeeLoginException(QStringLiteral("network"));
  Payload args;
  args.set(QStringLiteral("p_business_id"), businessId).set(QStringLiteral("p_user_id"), userId);
  Payload reply;
  try {
    // Waits at most 15 seconds, half the default limit.
    auto task = c->rpc(QStringLiteral("list_member_devices"), args, CallOptions::limit(std::chrono::milliseconds(kDeviceLimitMs)));
    reply = co_await task;
  } catch (const BackendError& e) {
    // This handler must precede the general one, which would otherwise take refusals as well.
    // Unlike refusalCode it keeps the backend's code: "42501" arrives as "42501", while a time-out
    // becomes "network".
    throw EmployeeLoginException(e.code());
  } catch (const std::exception&) {
    throw EmployeeLoginException(QStringLiteral("network"));
  }
  // An empty array is a valid answer and gives an empty list, so having no devices stays distinct
  // from a failed call.
  if (!reply.json().is_array()) throw EmployeeLoginException(QStringLiteral("network"));
  QList<EmployeeDevice> out;
  for (const auto& row : reply.json()) {
    // The list is all or nothing: one row that is not an object, or that has no id, fails the
    // whole call and no shortened list is returned.
    if (!row.is_object()) throw EmployeeLoginException(QStringLiteral("network"));
    out << EmployeeDevice::fromRow(Payload(row));
  }
  co_return out;
}

QCoro::Task<> EmployeeLoginService::logoutDevice(QString businessId, QString deviceId, QString userId) {
  BackendClient* c = client();
  if (!c) throw EmployeeLoginException(QStringLiteral("network"));
  Payload args;
  args.set(QStringLiteral("p_business_id"), businessId).set(QStringLiteral("p_user_id"), userId).set(QStringLiteral("p_device_id"), deviceId);
  try {
    auto task = c->rpc(QStringLiteral("revoke_member_device"), args, CallOptions::limit(std::chrono::milliseconds(kDeviceLimitMs)));
    // The reply's content is not read; finishing without an exception is the only result.
    co_await task;
  } catch (const BackendError& e) {
    throw EmployeeLoginException(e.code());
  } catch (const std::exception&) {
    throw EmployeeLoginException(QStringLiteral("network"));
  }
}

// ---- customers ----

BackendClient* CustomerLoginService::client() const { return client_ ? client_ : backendClient(); }

// Follows the same steps as the staff gate but throws CustomerLoginException, so callers must
// catch the type that belongs to the service they use.
QCoro::Task<Payload> CustomerLoginService::invoke(Payload body) {
  BackendClient* c = client();
  if (!c) throw CustomerLoginException(QStringLiteral("network"));
  Payload reply;
  try {
    auto task = c->invokeFunction(QStringLiteral("customer-auth"), QString(), body);
    reply = co_await task;
  } catch (const std::exception& e) {
    throw CustomerLoginException(refusalCode(e));
  }
  if (!reply.isObject()) throw CustomerLoginException(QStringLiteral("network"));
  if (const auto code = errorOf(reply)) throw CustomerLoginException(*code);
  co_return reply;
}

// Requires a user name in every case and a non-empty password only when withPassword is true.
// CustomerLogin has no user id, so none is read.
QCoro::Task<CustomerLogin> CustomerLoginService::credentials(Payload body, bool withPassword) {
  auto task = invoke(std::move(body));
  const Payload reply = co_await task;
  CustomerLogin login;
  const auto username = textOf(reply, "username");
  if (!username) throw CustomerLoginException(QStringLiteral("network"));
  login.username = *username;
  if (withPassword) {
    login.password = textOf(reply, "password");
    if (!login.password || login.password->isEmpty()) throw CustomerLoginException(QStringLiteral("network"));
  }
  co_return login;
}

// The only customer call that sends the business id; the later ones name the login by partyId
// alone.
QCoro::Task<CustomerLogin> CustomerLoginService::create(QString businessId, QString fullName, QString partyId, QString phone) {
  Payload b;
  b.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), businessId).set(QStringLiteral("partyId"), partyId);
  b.set(QStringLiteral("phone"), phone).set(QStringLiteral("fullName"), fullName).set(QStringLiteral("isolate"), true);
  auto task = credentials(b, true);
  CustomerLogin login = co_await task;
  co_return login;
}

QCoro::Task<CustomerLogin> CustomerLoginService::show(QString partyId) {
  Payload b;
  b.set(QStringLiteral("action"), "get").set(QStringLiteral("partyId"), partyId);
  auto task = credentials(b, false);
  CustomerLogin login = co_await task;
  co_return login;
}

QCoro::Task<CustomerLogin> CustomerLoginService::reset(QString partyId) {
  Payload b;
  b.set(QStringLiteral("action"), "reset").set(QStringLiteral("partyId"), partyId).set(QStringLiteral("isolate"), true);
  auto task = credentials(b, true);
  CustomerLogin login = co_await task;
  co_return login;
}

QCoro::Task<> CustomerLoginService::revoke(QString partyId) {
  Payload b;
  b.set(QStringLiteral("action"), "revoke").set(QStringLiteral("partyId"), partyId);
  auto task = invoke(b);
  // The reply is dropped, but invoke has checked it, so a refusal still throws.
  co_await task;
}

// The service is made without a client and so looks up the process's client at each call. The
// extern declaration in the header gives this constant external linkage; a namespace-scope const
// would otherwise be private to this translation unit.
const Provider<EmployeeLoginService> employeeLoginServiceProvider{QStringLiteral("employeeLoginServiceProvider"),
                                                                  [](Ref&) { return std::make_shared<EmployeeLoginService>(); }};
const Provider<CustomerLoginService> customerLoginServiceProvider{QStringLiteral("customerLoginServiceProvider"),
                                                                  [](Ref&) { return std::make_shared<CustomerLoginService>(); }};

}  // namespace qirvane
