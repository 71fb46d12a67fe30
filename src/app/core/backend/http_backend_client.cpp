#include "core/backend/http_backend_client.h"

#include "core/backend/http_channel_wait.h"
#include "core/backend/http_keep_alive.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/account/token_store.h"
#include "core/util/async.h"
#include "core/util/log.h"

namespace qirvane {

using Json = Payload::Json;
using http::ChannelWait;
using http::ChannelWaitLinks;

std::optional<BackendSettings> BackendSettings::load(const QString& configFile) {
  BackendSettings s;
  const QByteArray url = qgetenv("QIRVANE_BACKEND_URL");
  const QByteArray key = qgetenv("QIRVANE_BACKEND_KEY");
  if (!url.isEmpty() && !key.isEmpty()) {
    s.baseUrl = QUrl(QString::fromUtf8(url));
    s.apiKey = key;
  } else if (!configFile.isEmpty() && QFileInfo::exists(configFile)) {
    QSettings ini(configFile, QSettings::IniFormat);
    s.baseUrl = QUrl(ini.value(QStringLiteral("backend/url")).toString());
    s.apiKey = ini.value(QStringLiteral("backend/key")).toString().toUtf8();
  }
  if (!s.isValid()) return std::nullopt;
  return s;
}

namespace {
QString jsonText(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}
BackendUser userOf(const Json& u) {
  BackendUser user;
  user.id = jsonText(u, "id");
  user.email = jsonText(u, "email");
  user.phone = jsonText(u, "phone");
  user.createdAt = jsonText(u, "created_at");
  auto meta = u.find("user_metadata");
  if (meta != u.end() && meta->is_object()) user.metadata = Payload(*meta);
  return user;
}
// The claims of a JWT access token (not verified: only the backend can).
Payload claimsOf(const QString& token) {
  const QList<QByteArray> parts = token.toLatin1().split('.');
  if (parts.size() != 3) return {};
  return Payload::tryParse(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).value_or(Payload());
}
QByteArray pathSegments(const QString& path) {
  QByteArrayList out;
  for (const QString& s : path.split(QLatin1Char('/'))) out << QUrl::toPercentEncoding(s);
  return out.join('/');
}
}  // namespace

QByteArray HttpBackendClient::Reply::header(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

HttpBackendClient::HttpBackendClient(BackendSettings settings, QObject* parent)
    : BackendClient(parent), settings_(std::move(settings)), rest_(std::make_unique<http::KeepAlive>(settings_.baseUrl)) {
  restBase_ = settings_.baseUrl.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveQuery | QUrl::RemoveFragment);
  while (restBase_.endsWith('/')) restBase_.chop(1);
  restoreSession();
}

HttpBackendClient::~HttpBackendClient() {
  // Every wait under way ends now, as cancelled, while the transport still stands: no
  // coroutine stays suspended on an answer that is gone.
  closing_ = true;
  refreshWaiters_.clear();
  while (!closers_.isEmpty()) {
    const auto close = closers_.take(closers_.firstKey());
    close();
  }
}

// --- transport -------------------------------------------------------------------------

QByteArray HttpBackendClient::encodeValue(const QString& value) {
  // Filter punctuation stays readable; everything else that is not unreserved
  // ("+" of a zone offset, quotes, blanks, "&", "=") is percent-encoded.
  return QUrl::toPercentEncoding(value, ",().:*");
}

QCoro::Task<HttpBackendClient::Reply> HttpBackendClient::sendKept(QByteArray method, QByteArray pathAndQuery, QByteArray body,
                                                                 CallOptions options,
                                                                 QList<std::pair<QByteArray, QByteArray>> headers,
                                                                 bool repeatable, CancelToken limit) {
  if (closing_) throw AppError::withCode(QStringLiteral("cancelled"));
  // A call's own header replaces one of the same name.
  for (const auto& h : options.headers) {
    headers.removeIf([&](const auto& o) { return o.first.compare(h.first, Qt::CaseInsensitive) == 0; });
    headers.append(h);
  }
  // An answer wakes the wait at once, from the connection's own signal; an end this
  // client caused (an abort: cancel, time limit) on the next turn, never in the middle
  // of the caller; the client's end at once, as cancelled, while the transport stands.
  ChannelWait finished;
  const std::shared_ptr<http::KeepAlive::Exchange> ex =
      rest_->send(method, restBase_ + pathAndQuery, headers, body, replyLimit_, repeatable,
                  [w = finished.handle()] { ChannelWait::finish(w, ChannelWait::End::arrived); });
  const std::weak_ptr<http::KeepAlive::Exchange> weak = ex;
  std::function<void()> abort = [weak] {
    if (const auto e = weak.lock()) e->abort();
  };
  QObject scope;  // the cancel registrations go with this request
  limit.onCancel(&scope, abort);
  options.cancel.onCancel(&scope, abort);
  const quint64 closer = addCloser([w = finished.handle(), abort] {
    ChannelWait::finish(w, ChannelWait::End::closed);
    abort();
  });
  const ChannelWait::End end = co_await finished;
  if (end == ChannelWait::End::closed) throw AppError::withCode(QStringLiteral("cancelled"));
  dropCloser(closer);
  if (options.cancel.isCancelled()) throw AppError::withCode(QStringLiteral("cancelled"));
  if (limit.isCancelled()) throw AppError::withCode(QStringLiteral("timeout"));
  using End = http::KeepAlive::End;
  if (ex->end == End::tooLarge) throw AppError::withCode(QStringLiteral("bad_reply"), QStringLiteral("the backend's answer is too large"));
  if (ex->end != End::answered) throw AppError::withCode(QStringLiteral("network"), ex->error);
  emit reached();
  // Another backend at this address refuses the key on every request; any other answer
  // is this shop's backend (or a refusal of something else).
  noteKeyRefused(ex->status == 401 && ex->body.contains("Invalid API key"));
  Reply out;
  out.status = ex->status;
  out.body = std::move(ex->body);
  out.headers = std::move(ex->headers);
  co_return out;
}

quint64 HttpBackendClient::addCloser(std::function<void()> close) {
  const quint64 id = ++nextWait_;
  closers_.insert(id, std::move(close));
  return id;
}

void HttpBackendClient::dropCloser(quint64 id) { closers_.remove(id); }

QCoro::Task<HttpBackendClient::Reply> HttpBackendClient::send(QByteArray method, QByteArray pathAndQuery, QByteArray body,
                                                             CallOptions options, Auth auth,
                                                             QList<std::pair<QByteArray, QByteArray>> headers, Repeat repeat) {
  options.cancel.throwIfCancelled();
  if (auth == Auth::user) {
    auto fresh = freshToken(options);
    co_await fresh;
  }
  headers.prepend(std::pair<QByteArray, QByteArray>("apikey", settings_.apiKey));
  const QByteArray token = auth == Auth::user && session_ ? session_->accessToken.toUtf8() : settings_.apiKey;
  bool hasAuthorization = false;
  for (const auto& h : headers) hasAuthorization = hasAuthorization || h.first.compare("Authorization", Qt::CaseInsensitive) == 0;
  if (!hasAuthorization && auth != Auth::keyOnly) headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + token));
  if (!body.isEmpty()) headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
  // Every request goes over the kept connections: there a request that is not safe to
  // repeat is never sent twice, and an answer is checked against the limit as its
  // bytes arrive.
  const bool repeatable = method == "GET" || method == "HEAD" || repeat == Repeat::byKey;
  std::function<QCoro::Task<Reply>(CancelToken)> work = [this, method, pathAndQuery, body, options, headers,
                                                         repeatable](CancelToken limit) {
    return sendKept(method, pathAndQuery, body, options, headers, repeatable, limit);
  };
  auto task = withTimeLimit<Reply>(options.timeLimit, work);
  Reply r = co_await task;
  co_return r;
}

QCoro::Task<> HttpBackendClient::freshToken(CallOptions options) {
  if (!session_) co_return;
  if (!tokenLoaded_) {
    QPointer<HttpBackendClient> self(this);
    auto loading = loadStoredToken();
    co_await loading;
    if (!self) throw AppError::withCode(QStringLiteral("cancelled"));
    if (!session_) co_return;
  }
  if (session_->refreshToken.isEmpty()) co_return;
  // No access token (a restored session): the first request refreshes it.
  if (!session_->accessToken.isEmpty() && session_->expiresAt - refreshMargin_ > QDateTime::currentSecsSinceEpoch()) co_return;
  // Requests that start together share one refresh: a refresh token works only once.
  if (refreshing_) {
    auto waiting = waitForRefresh(options);
    co_await waiting;
    co_return;
  }
  auto refresh = refreshSession(options);
  co_await refresh;
}

QCoro::Task<> HttpBackendClient::waitForRefresh(CallOptions options) {
  ChannelWait done;
  ChannelWait::End end;
  ChannelWaitLinks links(this, done, options.timeLimit);
  refreshWaiters_.push_back([w = done.handle()] { ChannelWait::finish(w, ChannelWait::End::arrived); });
  const quint64 closer = addCloser([w = done.handle()] { ChannelWait::finish(w, ChannelWait::End::closed); });
  end = co_await done;
  // Closed: the client is going; it is not resumed into.
  if (end == ChannelWait::End::closed) throw AppError::withCode(QStringLiteral("cancelled"));
  dropCloser(closer);
}

void HttpBackendClient::endRefresh() {
  refreshing_ = false;
  for (const auto& wake : std::exchange(refreshWaiters_, {})) wake();
}

BackendError HttpBackendClient::errorOf(const Reply& r) {
  const Payload body = Payload::tryParse(r.body).value_or(Payload());
  const Json& j = body.json();
  QString code, message;
  if (j.is_object()) {
    for (const char* key : {"error_code", "code", "error"}) {
      auto it = j.find(key);
      if (it != j.end() && it->is_string() && !it->get<std::string>().empty()) {
        code = QString::fromStdString(it->get<std::string>());
        break;
      }
    }
    for (const char* key : {"message", "msg", "error_description"}) {
      message = jsonText(j, key);
      if (!message.isEmpty()) break;
    }
  }
  // An expired or refused session reads the same whatever the body says.
  if (code.isEmpty() || r.status == 401) {
    if (r.status == 401 && !code.isEmpty() && code != QLatin1String("401")) message = code + QStringLiteral(": ") + message;
    code = QString::number(r.status);
  }
  return BackendError(code, message, r.status, body);
}

Payload HttpBackendClient::jsonOf(const Reply& r) {
  if (r.body.trimmed().isEmpty()) return Payload(Json(nullptr));
  auto p = Payload::tryParse(r.body);
  if (!p) throw AppError::withCode(QStringLiteral("bad_reply"), QStringLiteral("the backend's answer is not JSON"));
  return *p;
}

// --- session ---------------------------------------------------------------------------

void HttpBackendClient::setSession(std::optional<BackendSession> s, AuthEvent event) {
  session_ = std::move(s);
  saveSession();
  latest_ = AuthState{event, session_};
  emit authStateChanged(latest_);
}

BackendSession HttpBackendClient::adoptSession(const Payload& json, AuthEvent event) {
  const Json& j = json.json();
  BackendSession s;
  s.accessToken = jsonText(j, "access_token");
  s.refreshToken = jsonText(j, "refresh_token");
  s.expiresAt = json.i64(QStringLiteral("expires_at"));
  if (!s.expiresAt) s.expiresAt = QDateTime::currentSecsSinceEpoch() + json.i64(QStringLiteral("expires_in"), 3600);
  auto u = j.find("user");
  if (u != j.end() && u->is_object()) s.user = userOf(*u);
  if (s.accessToken.isEmpty() || s.user.id.isEmpty())
    throw AppError::withCode(QStringLiteral("bad_reply"), QStringLiteral("the sign-in answer holds no session"));
  setSession(s, event);
  return s;
}

namespace {
// The key of the live session's refresh token in the refresh-token store: one per
// session file, so clients that keep their sessions apart (two devices of a test) never
// share a token.
QString sessionTokenKey(const QString& sessionFile) {
  return QStringLiteral("backend-session:") +
         QString::fromLatin1(QCryptographicHash::hash(QFileInfo(sessionFile).absoluteFilePath().toUtf8(),
                                                      QCryptographicHash::Sha256)
                                 .toHex()
                                 .left(16));
}
}  // namespace

void HttpBackendClient::saveSession() {
  if (settings_.sessionFile.isEmpty()) return;
  keepToken();
  if (!session_) {
    QFile::remove(settings_.sessionFile);
    return;
  }
  // The user and the expiry only: the tokens never reach this file.
  Payload p;
  p.set(QStringLiteral("expires_at"), session_->expiresAt);
  Payload u;
  u.set(QStringLiteral("id"), session_->user.id).set(QStringLiteral("email"), session_->user.email);
  u.set(QStringLiteral("phone"), session_->user.phone).set(QStringLiteral("created_at"), session_->user.createdAt);
  u.set(QStringLiteral("user_metadata"), session_->user.metadata);
  p.set(QStringLiteral("user"), u);
  QDir().mkpath(QFileInfo(settings_.sessionFile).absolutePath());
  QSaveFile f(settings_.sessionFile);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(p.toUtf8());
  if (!f.commit()) logLine("[auth] ", QStringLiteral("could not keep the session"));
}

void HttpBackendClient::keepToken() {
  if (!session_) tokenToWrite_ = QString();
  else if (!session_->refreshToken.isEmpty()) tokenToWrite_ = session_->refreshToken;
  else return;  // restored and not read back yet: the stored token stays
  if (writingToken_) return;
  writingToken_ = true;
  spawn(writeTokens(QPointer<HttpBackendClient>(this)), this, QStringLiteral("keep the session token"));
}

QCoro::Task<> HttpBackendClient::writeTokens(QPointer<HttpBackendClient> self) {
  while (self && self->tokenToWrite_) {
    const QString key = sessionTokenKey(self->settings_.sessionFile);
    const QString token = *std::exchange(self->tokenToWrite_, std::nullopt);
    try {
      if (token.isEmpty()) {
        auto removing = RefreshTokenStore::current().remove(key);
        co_await removing;
      } else {
        auto writing = RefreshTokenStore::current().write(key, token);
        co_await writing;
      }
    } catch (const std::exception& e) {
      logLine("[auth] ", QStringLiteral("could not keep the session token: ") + QString::fromUtf8(e.what()));
    }
  }
  if (self) self->writingToken_ = false;
}

void HttpBackendClient::restoreSession() {
  if (settings_.sessionFile.isEmpty()) return;
  QFile f(settings_.sessionFile);
  if (!f.open(QIODevice::ReadOnly)) return;
  auto p = Payload::tryParse(f.readAll());
  f.close();
  if (!p || !p->isObject()) return;
  BackendSession s;
  s.expiresAt = p->i64(QStringLiteral("expires_at"));
  auto u = p->json().find("user");
  if (u != p->json().end() && u->is_object()) s.user = userOf(*u);
  if (s.user.id.isEmpty()) return;
  // A file of an earlier version holds the tokens: its refresh token moves to the
  // store and the file is written again without them.
  const QString legacy = p->str(QStringLiteral("refresh_token"));
  session_ = s;
  latest_ = AuthState{AuthEvent::initialSession, session_};
  if (!legacy.isEmpty()) {
    session_->refreshToken = legacy;
    saveSession();
  } else {
    tokenLoaded_ = false;
    // Read back at once, so the session is whole soon after start; the first request
    // waits for it when it comes sooner.
    spawn(loadStoredToken(), this, QStringLiteral("read the session token"));
  }
}

QCoro::Task<> HttpBackendClient::loadStoredToken() {
  if (tokenLoaded_) co_return;
  QPointer<HttpBackendClient> self(this);
  const QString user = session_ ? session_->user.id : QString();
  auto reading = RefreshTokenStore::current().read(sessionTokenKey(settings_.sessionFile));
  const QString token = co_await reading;
  if (!self || tokenLoaded_) co_return;
  tokenLoaded_ = true;
  // The session may have changed while the store answered.
  if (session_ && session_->user.id == user && session_->refreshToken.isEmpty()) session_->refreshToken = token;
}

QCoro::Task<bool> HttpBackendClient::dropSessionNotKeptHere() {
  // Only a restored session, whose access token is never kept, depends on the stored token.
  if (!session_ || !session_->accessToken.isEmpty()) co_return false;
  QPointer<HttpBackendClient> self(this);
  auto loading = loadStoredToken();
  co_await loading;
  if (!self || !session_ || !session_->accessToken.isEmpty() || !session_->refreshToken.isEmpty()) co_return false;
  // The token is kept under the session file's path and in this user's keychain: a copy
  // of the books in another folder or account finds none, and every request would be
  // answered "No session".
  logLine("[auth] ", QStringLiteral("the saved sign-in of %1 has no token on this computer (the books were moved or copied here?): "
                                    "signed out, the books are kept").arg(settings_.sessionFile));
  setSession(std::nullopt, AuthEvent::signedOut);
  co_return true;
}

QCoro::Task<BackendSession> HttpBackendClient::signInWithPassword(QString email, QString password, CallOptions options) {
  Payload body;
  body.set(QStringLiteral("email"), email).set(QStringLiteral("password"), password);
  auto req = send("POST", "/auth/v1/token?grant_type=password", body.toUtf8(), options, Auth::none, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  BackendSession s = adoptSession(jsonOf(r), AuthEvent::signedIn);
  co_return s;
}

QCoro::Task<> HttpBackendClient::sendOtp(QString phoneOrEmail, CallOptions options) {
  Payload body;
  body.set(phoneOrEmail.contains(QLatin1Char('@')) ? QStringLiteral("email") : QStringLiteral("phone"), phoneOrEmail);
  auto req = send("POST", "/auth/v1/otp", body.toUtf8(), options, Auth::none, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
}

QCoro::Task<BackendSession> HttpBackendClient::verifyOtp(QString phoneOrEmail, QString token, CallOptions options) {
  const bool email = phoneOrEmail.contains(QLatin1Char('@'));
  Payload body;
  body.set(QStringLiteral("type"), email ? "email" : "sms");
  body.set(email ? QStringLiteral("email") : QStringLiteral("phone"), phoneOrEmail).set(QStringLiteral("token"), token);
  auto req = send("POST", "/auth/v1/verify", body.toUtf8(), options, Auth::none, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  BackendSession s = adoptSession(jsonOf(r), AuthEvent::signedIn);
  co_return s;
}

// Every refresh of the session goes through here, one at a time: the backend takes a
// refresh token once and ends the whole session when a used one comes back, so a refresh
// asked for while one is under way waits for it and shares its outcome.
QCoro::Task<BackendSession> HttpBackendClient::refreshSession(CallOptions options) {
  if (refreshing_) {
    auto waiting = waitForRefresh(options);
    co_await waiting;
    if (lastRefreshFailure_) std::rethrow_exception(lastRefreshFailure_);
    if (!session_) throw BackendError(QStringLiteral("401"), QStringLiteral("No session"), 401, {});
    // A copy: the task's promise takes a value handed to co_return by moving from it.
    BackendSession shared = *session_;
    co_return shared;
  }
  refreshing_ = true;
  lastRefreshFailure_ = nullptr;
  std::optional<BackendSession> s;
  try {
    auto refresh = refreshOnce(options);
    s.emplace(co_await refresh);
  } catch (...) {
    lastRefreshFailure_ = std::current_exception();
    if (!closing_) endRefresh();
    throw;
  }
  endRefresh();
  co_return *s;
}

QCoro::Task<BackendSession> HttpBackendClient::refreshOnce(CallOptions options) {
  if (!session_ || session_->refreshToken.isEmpty()) throw BackendError(QStringLiteral("401"), QStringLiteral("No session"), 401, {});
  Payload body;
  body.set(QStringLiteral("refresh_token"), session_->refreshToken);
  auto req = send("POST", "/auth/v1/token?grant_type=refresh_token", body.toUtf8(), options, Auth::none, {});
  Reply r = co_await req;
  if (r.status >= 400) {
    BackendError e = errorOf(r);
    // A refresh token the backend refuses will never work again. A refused key ("Invalid
    // API key") is another backend at this address, which never saw the session: kept.
    const bool foreign = r.status == 401 && e.message().contains(QLatin1String("Invalid API key"), Qt::CaseInsensitive);
    if (r.status < 500 && !foreign) setSession(std::nullopt, AuthEvent::signedOut);
    throw e;
  }
  BackendSession s = adoptSession(jsonOf(r), AuthEvent::tokenRefreshed);
  co_return s;
}

QCoro::Task<BackendSession> HttpBackendClient::setSessionFromRefreshToken(QString refreshToken, CallOptions options) {
  if (refreshToken.isEmpty())
    throw BackendError(QStringLiteral("refresh_token_not_found"), QStringLiteral("Invalid Refresh Token: Not Found"), 400, {});
  Payload body;
  body.set(QStringLiteral("refresh_token"), refreshToken);
  auto req = send("POST", "/auth/v1/token?grant_type=refresh_token", body.toUtf8(), options, Auth::none, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);  // the current session stays as it was
  BackendSession s = adoptSession(jsonOf(r), AuthEvent::signedIn);
  co_return s;
}

QCoro::Task<> HttpBackendClient::signOut(CallOptions options) {
  if (!session_) co_return;
  QPointer<HttpBackendClient> self(this);
  if (session_->accessToken.isEmpty()) {
    // A restored session has no access token yet: one refresh, so that the backend
    // can end the session (its failure leaves the local sign-out to go on).
    try {
      auto fresh = freshToken(options);
      co_await fresh;
    } catch (const std::exception&) {
    }
    if (!self) throw AppError::withCode(QStringLiteral("cancelled"));
    if (!session_) co_return;
  }
  const BackendSession old = *session_;
  // The request asks the backend to end this device's session only: the user's other
  // devices stay signed in. It is on its way before this device forgets the session,
  // which it does at once, whatever the backend answers.
  QList<std::pair<QByteArray, QByteArray>> h{{"Authorization", "Bearer " + old.accessToken.toUtf8()}};
  auto req = send("POST", "/auth/v1/logout?scope=local", {}, options, Auth::none, h);
  setSession(std::nullopt, AuthEvent::signedOut);
  std::exception_ptr failure;
  try {
    Reply r = co_await req;
    if (r.status >= 400 && r.status != 401 && r.status != 403 && r.status != 404) failure = std::make_exception_ptr(errorOf(r));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

// --- two-factor ------------------------------------------------------------------------

QCoro::Task<QList<MfaFactor>> HttpBackendClient::mfaListFactors(CallOptions options) {
  auto req = send("GET", "/auth/v1/user", {}, options, Auth::user, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  const Payload u = jsonOf(r);
  QList<MfaFactor> out;
  auto it = u.json().find("factors");
  if (it != u.json().end() && it->is_array())
    for (const Json& f : *it)
      if (f.is_object())
        out.push_back({jsonText(f, "id"), jsonText(f, "factor_type"), jsonText(f, "status"), jsonText(f, "friendly_name")});
  co_return out;
}

QCoro::Task<MfaEnrollment> HttpBackendClient::mfaEnrollTotp(QString issuer, QString friendlyName, CallOptions options) {
  Payload body;
  body.set(QStringLiteral("factor_type"), "totp").set(QStringLiteral("issuer"), issuer).set(QStringLiteral("friendly_name"), friendlyName);
  auto req = send("POST", "/auth/v1/factors", body.toUtf8(), options, Auth::user, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  const Payload p = jsonOf(r);
  MfaEnrollment e;
  e.id = p.str(QStringLiteral("id"));
  if (auto totp = p.object(QStringLiteral("totp"))) {
    e.uri = totp->str(QStringLiteral("uri"));
    e.secret = totp->str(QStringLiteral("secret"));
  }
  co_return e;
}

QCoro::Task<QString> HttpBackendClient::mfaChallenge(QString factorId, CallOptions options) {
  auto req = send("POST", "/auth/v1/factors/" + QUrl::toPercentEncoding(factorId) + "/challenge", "{}", options, Auth::user, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  co_return jsonOf(r).str(QStringLiteral("id"));
}

QCoro::Task<BackendSession> HttpBackendClient::mfaVerify(QString factorId, QString challengeId, QString code, CallOptions options) {
  Payload body;
  body.set(QStringLiteral("challenge_id"), challengeId).set(QStringLiteral("code"), code);
  auto req = send("POST", "/auth/v1/factors/" + QUrl::toPercentEncoding(factorId) + "/verify", body.toUtf8(), options, Auth::user, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  BackendSession s = adoptSession(jsonOf(r), AuthEvent::mfaChallengeVerified);
  co_return s;
}

QCoro::Task<> HttpBackendClient::mfaUnenroll(QString factorId, CallOptions options) {
  auto req = send("DELETE", "/auth/v1/factors/" + QUrl::toPercentEncoding(factorId), {}, options, Auth::user, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
}

QCoro::Task<AssuranceLevel> HttpBackendClient::mfaAssuranceLevel(CallOptions options) {
  if (!session_) throw BackendError(QStringLiteral("401"), QStringLiteral("No session"), 401, {});
  auto list = mfaListFactors(options);
  QList<MfaFactor> factors = co_await list;
  AssuranceLevel level;
  level.current = claimsOf(session_ ? session_->accessToken : QString()).str(QStringLiteral("aal"), QStringLiteral("aal1"));
  bool verified = false;
  for (const auto& f : factors) verified = verified || f.status == QLatin1String("verified");
  level.next = verified ? QStringLiteral("aal2") : level.current;
  co_return level;
}

// --- REST ------------------------------------------------------------------------------

QByteArray HttpBackendClient::selectQuery(const TableQuery& query) {
  QByteArrayList parts;
  parts << "select=" + encodeValue(query.columns.isEmpty() ? QStringLiteral("*") : query.columns);
  for (const RowFilter& f : query.filters) parts << encodeValue(f.column) + '=' + encodeValue(wire::filterText(f));
  if (query.after) parts << "or=" + encodeValue(wire::keysetText(*query.after));
  if (!query.order.isEmpty()) {
    QStringList terms;
    for (const QString& o : query.order) {
      const QString col = o.section(QLatin1Char('.'), 0, 0);
      terms << col + (o.contains(QLatin1String(".desc")) ? QStringLiteral(".desc") : QStringLiteral(".asc")) + QStringLiteral(".nullslast");
    }
    parts << "order=" + encodeValue(terms.join(QLatin1Char(',')));
  }
  if (query.offset > 0) parts << "offset=" + QByteArray::number(query.offset);
  if (query.limit >= 0) parts << "limit=" + QByteArray::number(query.limit);
  return parts.join('&');
}

QCoro::Task<QList<Payload>> HttpBackendClient::select(TableQuery query, CallOptions options) {
  const QByteArray path = "/rest/v1/" + QUrl::toPercentEncoding(query.table) + '?' + selectQuery(query);
  auto req = send("GET", path, {}, options, Auth::user, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  if (r.body.size() < kParseOnWorkerBytes) co_return rowsOf(r);
  auto parsing = rowsOnWorker(std::move(r));
  QList<Payload> rows = co_await parsing;
  co_return rows;
}

QCoro::Task<QList<Payload>> HttpBackendClient::rowsOnWorker(Reply r) {
  struct Parsed {
    QList<Payload> rows;
    std::exception_ptr error;
  };
  // The answer is parsed on a worker; the wait ends on this thread's event loop, from
  // the watcher's signal, or at once as cancelled when the client goes meanwhile.
  ChannelWait parsed;
  QFutureWatcher<Parsed> watcher;
  connect(&watcher, &QFutureWatcherBase::finished, this,
          [w = parsed.handle()] { ChannelWait::finish(w, ChannelWait::End::arrived); });
  const quint64 closer = addCloser([w = parsed.handle()] { ChannelWait::finish(w, ChannelWait::End::closed); });
  watcher.setFuture(QtConcurrent::run([r = std::move(r)] {
    Parsed out;
    try {
      out.rows = rowsOf(r);
    } catch (...) {
      out.error = std::current_exception();
    }
    return out;
  }));
  const ChannelWait::End end = co_await parsed;
  if (end == ChannelWait::End::closed) throw AppError::withCode(QStringLiteral("cancelled"));
  dropCloser(closer);
  Parsed out = watcher.result();
  if (out.error) std::rethrow_exception(out.error);
  co_return std::move(out.rows);
}

QList<Payload> HttpBackendClient::rowsOf(const Reply& r) {
  Payload p = jsonOf(r);
  if (!p.json().is_array()) throw AppError::withCode(QStringLiteral("bad_reply"), QStringLiteral("a table read must answer a list"));
  // The rows are moved out of the parsed list, not copied (a first sync parses about
  // 300,000 of them).
  QList<Payload> rows;
  rows.reserve(qsizetype(p.json().size()));
  for (Json& j : p.json()) rows.push_back(Payload(std::move(j)));
  return rows;
}

QCoro::Task<qint64> HttpBackendClient::count(TableQuery query, CallOptions options) {
  query.order.clear();
  query.offset = 0;
  query.limit = -1;
  const QByteArray path = "/rest/v1/" + QUrl::toPercentEncoding(query.table) + '?' + selectQuery(query);
  auto req = send("HEAD", path, {}, options, Auth::user, {{"Prefer", "count=exact"}});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  const QByteArray range = r.header("Content-Range");
  bool ok = false;
  const qint64 n = range.mid(range.indexOf('/') + 1).toLongLong(&ok);
  if (range.indexOf('/') < 0 || !ok) throw AppError::withCode(QStringLiteral("bad_reply"), QStringLiteral("no exact count in the answer"));
  co_return n;
}

QCoro::Task<QList<Payload>> HttpBackendClient::upsert(QString table, QList<Payload> rows, UpsertOptions upsertOptions, CallOptions options) {
  // Each row is written straight into the body: no list of copies is built first.
  QByteArray body;
  body.reserve(rows.size() * 256 + 2);
  body.append('[');
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (i > 0) body.append(',');
    const std::string row = rows[i].json().dump(-1, ' ', false, Json::error_handler_t::replace);
    body.append(row.data(), qsizetype(row.size()));
  }
  body.append(']');
  auto req = upsertBody(std::move(table), std::move(body), std::move(upsertOptions), std::move(options));
  QList<Payload> out = co_await req;
  co_return out;
}

QCoro::Task<QList<Payload>> HttpBackendClient::upsertTexts(QString table, QList<QByteArray> rows, UpsertOptions upsertOptions,
                                                           CallOptions options) {
  // The texts go out as they are: the caller has checked them.
  qsizetype size = 2;
  for (const QByteArray& text : rows) size += text.size() + 1;
  QByteArray body;
  body.reserve(size);
  body.append('[');
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (i > 0) body.append(',');
    body.append(rows[i]);
  }
  body.append(']');
  auto req = upsertBody(std::move(table), std::move(body), std::move(upsertOptions), std::move(options));
  QList<Payload> out = co_await req;
  co_return out;
}

QCoro::Task<QList<Payload>> HttpBackendClient::upsertBody(QString table, QByteArray body, UpsertOptions upsertOptions,
                                                          CallOptions options) {
  const QByteArray prefer = QByteArray(upsertOptions.ignoreDuplicates ? "resolution=ignore-duplicates" : "resolution=merge-duplicates") +
                            (upsertOptions.returnRows ? ",return=representation" : ",return=minimal");
  const QByteArray path = "/rest/v1/" + QUrl::toPercentEncoding(table) + "?on_conflict=" + encodeValue(upsertOptions.onConflict);
  // Rows written by their key: a second run of the same upsert writes the same rows.
  auto req = send("POST", path, std::move(body), options, Auth::user, {{"Prefer", prefer}}, Repeat::byKey);
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  QList<Payload> out;
  if (upsertOptions.returnRows) {
    Payload p = jsonOf(r);
    if (p.json().is_array())
      for (Json& j : p.json()) out.push_back(Payload(std::move(j)));
  }
  co_return out;
}

QCoro::Task<Payload> HttpBackendClient::rpc(QString function, Payload args, CallOptions options) {
  auto req = send("POST", "/rest/v1/rpc/" + QUrl::toPercentEncoding(function), args.toUtf8(), options, Auth::user, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  co_return jsonOf(r);
}

QCoro::Task<Payload> HttpBackendClient::invokeFunction(QString name, QString subPath, Payload body, CallOptions options) {
  QByteArray path = "/functions/v1/" + QUrl::toPercentEncoding(name);
  if (!subPath.isEmpty()) path += '/' + pathSegments(subPath);
  auto req = send("POST", path, body.toUtf8(), options, session_ ? Auth::user : Auth::none, {});
  Reply r = co_await req;
  if (r.status >= 400) {
    // A function's refusal names itself in "error", whatever the status.
    const Payload reply = Payload::tryParse(r.body).value_or(Payload());
    auto it = reply.json().find("error");
    if (reply.isObject() && it != reply.json().end() && it->is_string())
      throw BackendError(QString::fromStdString(it->get<std::string>()), reply.str(QStringLiteral("message")), r.status, reply);
    throw BackendError(QString::number(r.status), QString::fromUtf8(r.body.left(200)), r.status, reply);
  }
  Payload p = r.body.trimmed().isEmpty() ? Payload() : jsonOf(r);
  co_return p;
}

QCoro::Task<BackendClient::FunctionReply> HttpBackendClient::invokePublicFunction(QString name, QString subPath,
                                                                                QByteArray body, CallOptions options) {
  QByteArray path = "/functions/v1/" + QUrl::toPercentEncoding(name);
  if (!subPath.isEmpty()) path += '/' + pathSegments(subPath);
  // send() marks a body as JSON.
  auto req = send("POST", path, body.isEmpty() ? QByteArray("{}") : body, options, Auth::keyOnly, {});
  Reply r = co_await req;
  co_return FunctionReply{r.status, r.body};
}

// --- storage ---------------------------------------------------------------------------

QCoro::Task<QString> HttpBackendClient::signedUploadUrl(QString bucket, QString path, CallOptions options) {
  const QByteArray p = "/storage/v1/object/upload/sign/" + QUrl::toPercentEncoding(bucket) + '/' + pathSegments(path);
  auto req = send("POST", p, "{}", options, Auth::user, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  const QString rel = jsonOf(r).str(QStringLiteral("url"));
  if (rel.isEmpty()) throw AppError::withCode(QStringLiteral("bad_reply"));
  co_return settings_.baseUrl.toString(QUrl::StripTrailingSlash) + QStringLiteral("/storage/v1") + rel;
}

QCoro::Task<QString> HttpBackendClient::signedDownloadUrl(QString bucket, QString path, int expiresInSeconds, CallOptions options) {
  const QByteArray p = "/storage/v1/object/sign/" + QUrl::toPercentEncoding(bucket) + '/' + pathSegments(path);
  Payload body;
  body.set(QStringLiteral("expiresIn"), expiresInSeconds);
  auto req = send("POST", p, body.toUtf8(), options, Auth::user, {});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  const QString rel = jsonOf(r).str(QStringLiteral("signedURL"));
  if (rel.isEmpty()) throw AppError::withCode(QStringLiteral("bad_reply"));
  co_return settings_.baseUrl.toString(QUrl::StripTrailingSlash) + QStringLiteral("/storage/v1") + rel;
}

// --- realtime --------------------------------------------------------------------------

}  // namespace qirvane
