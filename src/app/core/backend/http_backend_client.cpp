#include "core/backend/http_backend_client.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/account/token_store.h"
#include "core/util/async.h"
#include "core/util/log.h"

namespace qirvane {

using Json = Payload::Json;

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
// One wait of a request or of a channel's join: for the reply, for the socket to
// connect or for the join reply. It ends when that comes, when its time limit passes,
// or when its owner closes (a channel left or destroyed, the client destroyed), so a
// coroutine never stays suspended on something that is gone. Signals reach it through
// a weak handle: a queued call that arrives after the wait is over finds nothing.
class ChannelWait {
 public:
  // failed: the link under the wait broke (a channel's socket), its owner still stands.
  enum class End { arrived, timedOut, closed, failed };
  struct State {
    std::optional<End> end;
    std::optional<Payload> reply;
    std::coroutine_handle<> waiting;
  };

  bool await_ready() const noexcept { return s_->end.has_value(); }
  void await_suspend(std::coroutine_handle<> h) noexcept { s_->waiting = h; }
  End await_resume() const { return *s_->end; }

  std::weak_ptr<State> handle() const { return s_; }
  const std::optional<Payload>& reply() const { return s_->reply; }

  static void finish(const std::weak_ptr<State>& w, End end, std::optional<Payload> reply = std::nullopt) {
    const auto s = w.lock();
    if (!s || s->end) return;
    s->end = end;
    s->reply = std::move(reply);
    if (auto h = std::exchange(s->waiting, {})) h.resume();
  }

 private:
  std::shared_ptr<State> s_ = std::make_shared<State>();
};

// The time limit and the signal connections of one wait; they go with it.
class ChannelWaitLinks {
 public:
  ChannelWaitLinks(QObject* context, const ChannelWait& wait, std::chrono::milliseconds limit) {
    timer_.setSingleShot(true);
    add(QObject::connect(&timer_, &QTimer::timeout, context,
                         [w = wait.handle()] { ChannelWait::finish(w, ChannelWait::End::timedOut); }, Qt::QueuedConnection));
    timer_.start(limit);
  }
  ChannelWaitLinks(const ChannelWaitLinks&) = delete;
  ChannelWaitLinks& operator=(const ChannelWaitLinks&) = delete;
  ~ChannelWaitLinks() {
    for (const auto& c : links_) QObject::disconnect(c);
  }
  void add(QMetaObject::Connection c) { links_.push_back(std::move(c)); }

 private:
  QTimer timer_;
  std::vector<QMetaObject::Connection> links_;
};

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
    : BackendClient(parent), settings_(std::move(settings)) {
  restoreSession();
}

HttpBackendClient::~HttpBackendClient() {
  // Every wait under way ends now, as cancelled, while the network manager and its
  // replies still stand: no coroutine stays suspended on a reply that is gone.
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

QCoro::Task<HttpBackendClient::Reply> HttpBackendClient::sendOnce(QByteArray method, QByteArray pathAndQuery, QByteArray body,
                                                                 CallOptions options,
                                                                 QList<std::pair<QByteArray, QByteArray>> headers,
                                                                 CancelToken limit) {
  if (closing_) throw AppError::withCode(QStringLiteral("cancelled"));
  QByteArray base = settings_.baseUrl.toEncoded();
  while (base.endsWith('/')) base.chop(1);
  QNetworkRequest req(QUrl::fromEncoded(base + pathAndQuery, QUrl::StrictMode));
  for (const auto& [k, v] : headers) req.setRawHeader(k, v);
  for (const auto& [k, v] : options.headers) req.setRawHeader(k, v);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
      nam_.sendCustomRequest(req, method, body), [](QNetworkReply* r) { r->deleteLater(); });
  QPointer<QNetworkReply> guard(reply.get());
  std::function<void()> abort = [guard] {
    if (guard) guard->abort();
  };
  limit.onCancel(reply.get(), abort);
  options.cancel.onCancel(reply.get(), abort);
  // The reply's end wakes the wait on the next turn; the client's end wakes it at once,
  // as cancelled, before the network manager and its replies go.
  ChannelWait finished;
  connect(reply.get(), &QNetworkReply::finished, this,
          [w = finished.handle()] { ChannelWait::finish(w, ChannelWait::End::arrived); }, Qt::QueuedConnection);
  const quint64 closer = addCloser([w = finished.handle(), guard] {
    ChannelWait::finish(w, ChannelWait::End::closed);
    if (guard) guard->abort();
  });
  // An answer larger than any page of ours is cut off as it arrives, not kept in memory.
  auto tooLarge = std::make_shared<bool>(false);
  connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
          [guard, tooLarge, cap = replyLimit_](qint64 received, qint64 total) {
            if (*tooLarge || std::max(received, total) <= cap) return;
            *tooLarge = true;
            if (guard) guard->abort();
          });
  const ChannelWait::End end = co_await finished;
  // Closed: the client is going; nothing of it is touched.
  if (end == ChannelWait::End::closed) throw AppError::withCode(QStringLiteral("cancelled"));
  dropCloser(closer);
  if (options.cancel.isCancelled()) throw AppError::withCode(QStringLiteral("cancelled"));
  if (limit.isCancelled()) throw AppError::withCode(QStringLiteral("timeout"));
  if (*tooLarge) throw AppError::withCode(QStringLiteral("bad_reply"), QStringLiteral("the backend's answer is too large"));
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) throw AppError::withCode(QStringLiteral("network"), reply->errorString());
  emit reached();
  Reply out;
  out.status = status.toInt();
  out.body = reply->readAll();
  out.headers = reply->rawHeaderPairs();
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
                                                             QList<std::pair<QByteArray, QByteArray>> headers) {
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
  std::function<QCoro::Task<Reply>(CancelToken)> work = [this, method, pathAndQuery, body, options, headers](CancelToken limit) {
    return sendOnce(method, pathAndQuery, body, options, headers, limit);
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
    ChannelWait done;
    ChannelWait::End end;
    {
      ChannelWaitLinks links(this, done, options.timeLimit);
      refreshWaiters_.push_back([w = done.handle()] { ChannelWait::finish(w, ChannelWait::End::arrived); });
      const quint64 closer = addCloser([w = done.handle()] { ChannelWait::finish(w, ChannelWait::End::closed); });
      end = co_await done;
      // Closed: the client is going; it is not resumed into.
      if (end == ChannelWait::End::closed) throw AppError::withCode(QStringLiteral("cancelled"));
      dropCloser(closer);
    }
    co_return;
  }
  refreshing_ = true;
  try {
    auto refresh = refreshSession(options);
    co_await refresh;
  } catch (...) {
    if (!closing_) endRefresh();
    throw;
  }
  endRefresh();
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

QCoro::Task<BackendSession> HttpBackendClient::refreshSession(CallOptions options) {
  if (!session_ || session_->refreshToken.isEmpty()) throw BackendError(QStringLiteral("401"), QStringLiteral("No session"), 401, {});
  Payload body;
  body.set(QStringLiteral("refresh_token"), session_->refreshToken);
  auto req = send("POST", "/auth/v1/token?grant_type=refresh_token", body.toUtf8(), options, Auth::none, {});
  Reply r = co_await req;
  if (r.status >= 400) {
    BackendError e = errorOf(r);
    // A refresh token the backend refuses will never work again.
    if (r.status < 500) setSession(std::nullopt, AuthEvent::signedOut);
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
  std::exception_ptr failure;
  try {
    QList<std::pair<QByteArray, QByteArray>> h{{"Authorization", "Bearer " + old.accessToken.toUtf8()}};
    auto req = send("POST", "/auth/v1/logout", {}, options, Auth::none, h);
    Reply r = co_await req;
    if (r.status >= 400 && r.status != 401 && r.status != 403 && r.status != 404) failure = std::make_exception_ptr(errorOf(r));
  } catch (...) {
    failure = std::current_exception();
  }
  // This device forgets the session whatever the backend answered.
  setSession(std::nullopt, AuthEvent::signedOut);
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
  co_return rowsOf(r);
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
  Json a = Json::array();
  for (const Payload& p : rows) a.push_back(p.json());
  const QByteArray prefer = QByteArray(upsertOptions.ignoreDuplicates ? "resolution=ignore-duplicates" : "resolution=merge-duplicates") +
                            (upsertOptions.returnRows ? ",return=representation" : ",return=minimal");
  const QByteArray path = "/rest/v1/" + QUrl::toPercentEncoding(table) + "?on_conflict=" + encodeValue(upsertOptions.onConflict);
  auto req = send("POST", path, QByteArray::fromStdString(a.dump()), options, Auth::user, {{"Prefer", prefer}});
  Reply r = co_await req;
  if (r.status >= 400) throw errorOf(r);
  QList<Payload> out;
  if (upsertOptions.returnRows) {
    const Payload p = jsonOf(r);
    if (p.json().is_array())
      for (const Json& j : p.json()) out.push_back(Payload(j));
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

QUrl HttpBackendClient::realtimeUrl() const {
  QUrl u = settings_.baseUrl;
  u.setScheme(u.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
  u.setPath(u.path().chopped(u.path().endsWith(QLatin1Char('/')) ? 1 : 0) + QStringLiteral("/realtime/v1/websocket"));
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("apikey"), QString::fromUtf8(settings_.apiKey));
  q.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
  u.setQuery(q);
  return u;
}

// One channel over its own socket: join with the row-change filters and the access
// token, a heartbeat every 25 s, the new token after each refresh. Once subscribed it
// keeps itself joined: a failed or refused join, an error or close of the channel, a
// dropped socket, or a heartbeat still unanswered when the next one is due makes it
// join again after a delay that doubles up to a few minutes; a refusal that comes
// again after the longest delay stops it. A token refresh, and subscribe() again, try
// at once. Every join reports "SUBSCRIBED"; a drop "CLOSED" or "CHANNEL_ERROR".
class HttpRealtimeChannel : public RealtimeChannel {
  Q_OBJECT
 public:
  HttpRealtimeChannel(HttpBackendClient* client, QString topic)
      : client_(client), topic_(std::move(topic)), timing_(client->realtimeTiming()) {
    // A live message larger than this is no message of ours: the socket ends the link.
    socket_.setMaxAllowedIncomingFrameSize(HttpBackendClient::kLiveMessageLimit);
    socket_.setMaxAllowedIncomingMessageSize(HttpBackendClient::kLiveMessageLimit);
    heartbeat_.setInterval(std::chrono::milliseconds(timing_.heartbeatMs));
    connect(&heartbeat_, &QTimer::timeout, this, &HttpRealtimeChannel::beat);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &HttpRealtimeChannel::startJoin);
    connect(client, &BackendClient::authStateChanged, this, [this](const AuthState& s) {
      if (!s.session || (s.event != AuthEvent::tokenRefreshed && s.event != AuthEvent::mfaChallengeVerified)) return;
      if (joined_) {
        Payload p;
        p.set(QStringLiteral("access_token"), s.session->accessToken);
        sendFrame(wireTopic(), QStringLiteral("access_token"), p);
      } else {
        // A join refused for its token may pass with the new one.
        if (wanted_ && !joining_) {
          retry_.stop();
          resetDelays();
          startJoin();
        }
      }
    });
    connect(&socket_, &QWebSocket::textMessageReceived, this, &HttpRealtimeChannel::onText);
    connect(&socket_, &QWebSocket::disconnected, this, [this] { dropped(QStringLiteral("socket closed")); });
    connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
      dropped(QStringLiteral("socket error: ") + socket_.errorString());
    });
  }
  ~HttpRealtimeChannel() override {
    wanted_ = false;
    socket_.disconnect(this);
    endWait();
    socket_.abort();
  }

  QString topic() const override { return topic_; }
  void listenRowChanges(const QString& table, const QString& column, const QString& value) override {
    Payload p;
    p.set(QStringLiteral("event"), "*").set(QStringLiteral("schema"), "public").set(QStringLiteral("table"), table);
    p.set(QStringLiteral("filter"), column + QStringLiteral("=eq.") + value);
    changes_.push_back(p.json());
  }

  // Joins; on a channel already subscribed, joins at once if it is down (nothing when
  // joined or joining).
  QCoro::Task<> subscribe(CallOptions options) override {
    wanted_ = true;
    if (joined_ || joining_) co_return;
    retry_.stop();
    resetDelays();
    auto joining = join(options);
    co_await joining;
  }

  QCoro::Task<> unsubscribe() override {
    wanted_ = false;
    retry_.stop();
    endWait();
    if (joined_) sendFrame(wireTopic(), QStringLiteral("phx_leave"), Payload());
    joined_ = false;
    heartbeat_.stop();
    socket_.close();
    emit statusChanged(QStringLiteral("CLOSED"));
    co_return;
  }

  QCoro::Task<> broadcast(QString event, Payload payload, CallOptions) override {
    if (!joined_) throw AppError::withCode(QStringLiteral("not_subscribed"));
    Payload p;
    p.set(QStringLiteral("type"), "broadcast").set(QStringLiteral("event"), event).set(QStringLiteral("payload"), payload);
    sendFrame(wireTopic(), QStringLiteral("broadcast"), p);
    co_return;
  }

 signals:
  void joinReplied(const qirvane::Payload& reply);

 private:
  static void log(const QString& message) { logLine("[realtime] ", message); }
  void resetDelays() {
    nextDelayMs_ = timing_.firstRejoinMs;
    waitedMs_ = 0;
  }
  // Ends a join still waiting: it fails as cancelled.
  void endWait() { ChannelWait::finish(std::exchange(wait_, {}), ChannelWait::End::closed); }
  QString wireTopic() const { return QStringLiteral("realtime:") + topic_; }
  QString sendFrame(const QString& topic, const QString& event, const Payload& payload) {
    const QString ref = QString::number(++ref_);
    Json m = Json::object();
    m["topic"] = toStd(topic);
    m["event"] = toStd(event);
    m["payload"] = payload.json();
    m["ref"] = toStd(ref);
    socket_.sendTextMessage(QString::fromStdString(m.dump()));
    return ref;
  }

  // One join; its failure goes to the caller, and a channel still wanted tries again later.
  QCoro::Task<> join(CallOptions options) {
    QPointer<HttpRealtimeChannel> me(this);
    joining_ = true;
    bool refused = false;
    QString why;
    try {
      auto attempt = joinOnce(options);
      co_await attempt;
    } catch (const BackendError& e) {
      refused = true;
      why = e.code();
    } catch (const std::exception& e) {
      why = QString::fromUtf8(e.what());
      if (auto* app = dynamic_cast<const AppError*>(&e)) why = app->code();
    }
    // Gone (destroyed while joining): nothing of it is touched.
    if (!me) throw AppError::withCode(QStringLiteral("cancelled"));
    joining_ = false;
    if (!why.isEmpty() || !joined_) {
      if (why.isEmpty()) why = QStringLiteral("cancelled");
      // A refusal reported its own status; a join left (cancelled) reports none.
      if (!refused && wanted_)
        emit statusChanged(why == QLatin1String("timeout") ? QStringLiteral("TIMED_OUT") : QStringLiteral("CLOSED"));
      if (wanted_) scheduleRejoin(refused, why);
      if (refused) throw BackendError(why, why, 0, {});
      throw AppError::withCode(why);
    }
    resetDelays();
  }

  QCoro::Task<> joinOnce(CallOptions options) {
    if (!client_ || !client_->currentSession()) throw BackendError(QStringLiteral("401"), QStringLiteral("No session"), 401, {});
    if (socket_.state() != QAbstractSocket::ConnectedState) {
      if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.abort();
      ChannelWait connected;
      ChannelWait::End end;
      {
        ChannelWaitLinks links(this, connected, options.timeLimit);
        links.add(connect(&socket_, &QWebSocket::connected, this,
                          [w = connected.handle()] { ChannelWait::finish(w, ChannelWait::End::arrived); },
                          Qt::QueuedConnection));
        wait_ = connected.handle();
        socket_.open(client_->realtimeUrl());
        end = co_await connected;
      }
      // Closed: the channel may be gone already; nothing of it is touched.
      if (end == ChannelWait::End::closed) throw AppError::withCode(QStringLiteral("cancelled"));
      wait_.reset();
      if (end != ChannelWait::End::arrived || socket_.state() != QAbstractSocket::ConnectedState) {
        socket_.abort();
        throw AppError::withCode(end == ChannelWait::End::timedOut ? QStringLiteral("timeout") : QStringLiteral("network"));
      }
    }
    // A restored session gets its access token before the join carries it.
    {
      QPointer<HttpRealtimeChannel> me(this);
      auto fresh = client_->freshToken(options);
      co_await fresh;
      if (!me || !client_ || !client_->currentSession()) throw AppError::withCode(QStringLiteral("cancelled"));
    }
    Payload config;
    Payload broadcast;
    broadcast.set(QStringLiteral("self"), false).set(QStringLiteral("ack"), false);
    config.set(QStringLiteral("broadcast"), broadcast);
    config.json()["postgres_changes"] = changes_;
    Payload payload;
    payload.set(QStringLiteral("config"), config).set(QStringLiteral("access_token"), client_->currentSession()->accessToken);
    ChannelWait reply;
    ChannelWait::End end;
    {
      ChannelWaitLinks links(this, reply, options.timeLimit);
      links.add(connect(this, &HttpRealtimeChannel::joinReplied, this,
                        [w = reply.handle()](const Payload& answer) {
                          ChannelWait::finish(w, ChannelWait::End::arrived, answer);
                        },
                        Qt::QueuedConnection));
      wait_ = reply.handle();
      joinRef_ = sendFrame(wireTopic(), QStringLiteral("phx_join"), payload);
      end = co_await reply;
    }
    if (end == ChannelWait::End::closed) throw AppError::withCode(QStringLiteral("cancelled"));
    wait_.reset();
    if (end == ChannelWait::End::timedOut) throw AppError::withCode(QStringLiteral("timeout"));
    if (end == ChannelWait::End::failed) throw AppError::withCode(QStringLiteral("network"));
    const Payload a = *reply.reply();
    if (a.str(QStringLiteral("status")) != QLatin1String("ok")) {
      emit statusChanged(QStringLiteral("CHANNEL_ERROR"));
      const QString reason = a.object(QStringLiteral("response")).value_or(Payload()).str(QStringLiteral("reason"));
      throw BackendError(reason.isEmpty() ? QStringLiteral("channel_error") : reason, reason, 0, a);
    }
    joined_ = true;
    beatRef_.clear();
    heartbeat_.start();
    emit statusChanged(QStringLiteral("SUBSCRIBED"));
  }

  void startJoin() {
    if (!wanted_ || joined_ || joining_) return;
    spawn(
        [](QPointer<HttpRealtimeChannel> me) -> QCoro::Task<> {
          try {
            auto joining = me->join({});
            co_await joining;
          } catch (const std::exception&) {
            // Logged by the join; the channel tries again by itself.
          }
        }(this),
        this, QStringLiteral("realtime rejoin"));
  }

  // The next try after a failed join or a drop. A refusal after the longest delay is
  // taken as final: the channel stays down until subscribe() or a token refresh.
  void scheduleRejoin(bool refused, const QString& why) {
    if (!wanted_ || retry_.isActive() || joining_) return;
    if (refused && waitedMs_ >= timing_.rejoinCapMs) {
      log(QStringLiteral("%1 join refused (%2) after the longest wait: stops trying").arg(topic_, why));
      return;
    }
    waitedMs_ = nextDelayMs_;
    nextDelayMs_ = std::min(nextDelayMs_ * 2, timing_.rejoinCapMs);
    log(QStringLiteral("%1 down (%2): joins again in %3 ms").arg(topic_, why).arg(waitedMs_));
    retry_.start(std::chrono::milliseconds(waitedMs_));
  }

  // The link ended or failed under the channel: a join waiting on it fails (and tries
  // again itself); a joined channel reports the close and joins again later.
  void dropped(const QString& why) {
    heartbeat_.stop();
    beatRef_.clear();
    ChannelWait::finish(std::exchange(wait_, {}), ChannelWait::End::failed);
    if (std::exchange(joined_, false)) emit statusChanged(QStringLiteral("CLOSED"));
    if (wanted_) scheduleRejoin(false, why);
  }

  void beat() {
    if (!beatRef_.isEmpty()) {
      // The last heartbeat was never answered: the link is dead even if the socket
      // does not know it yet.
      socket_.abort();
      dropped(QStringLiteral("heartbeat unanswered"));
      return;
    }
    beatRef_ = sendFrame(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), Payload());
  }

  void onText(const QString& text) {
    using Kind = HttpBackendClient::Frame::Kind;
    const HttpBackendClient::Frame f = HttpBackendClient::readFrame(text, wireTopic(), joinRef_, beatRef_);
    switch (f.kind) {
      case Kind::ignored:
        return;
      case Kind::joinReply:
        joinRef_.clear();
        emit joinReplied(f.payload);
        return;
      case Kind::heartbeatReply:
        beatRef_.clear();
        return;
      case Kind::rowChange:
        emit rowChanged(f.table, f.type, f.payload);
        return;
      case Kind::broadcast:
        emit broadcastReceived(f.event, f.payload);
        return;
      case Kind::channelError:
      case Kind::closed: {
        const bool error = f.kind == Kind::channelError;
        const bool was = std::exchange(joined_, false);
        if (was) emit statusChanged(error ? QStringLiteral("CHANNEL_ERROR") : QStringLiteral("CLOSED"));
        if (was && wanted_) scheduleRejoin(false, error ? QStringLiteral("channel error") : QStringLiteral("channel closed"));
        return;
      }
    }
  }

  QPointer<HttpBackendClient> client_;
  QString topic_;
  HttpBackendClient::RealtimeTiming timing_;
  QWebSocket socket_;
  QTimer heartbeat_;
  QTimer retry_;
  Json changes_ = Json::array();
  QString joinRef_;
  QString beatRef_;  // the heartbeat waiting for its reply, if any
  int ref_ = 0;
  bool joined_ = false;
  bool wanted_ = false;   // subscribed and not left: keeps itself joined
  bool joining_ = false;
  qint64 nextDelayMs_ = 0;
  qint64 waitedMs_ = 0;   // the delay before the join under way (0: none)
  std::weak_ptr<ChannelWait::State> wait_;  // the join's wait in progress, if any
};

HttpBackendClient::Frame HttpBackendClient::readFrame(const QString& text, const QString& wireTopic,
                                                    const QString& joinRef, const QString& heartbeatRef) {
  Frame f;
  const auto m = Payload::tryParse(text.toUtf8());
  if (!m || !m->isObject()) return f;
  const QString event = m->str(QStringLiteral("event"));
  const Payload payload = m->object(QStringLiteral("payload")).value_or(Payload());
  if (event == QLatin1String("phx_reply") && !joinRef.isEmpty() && m->str(QStringLiteral("ref")) == joinRef) {
    f.kind = Frame::Kind::joinReply;
    f.payload = payload;
    return f;
  }
  if (event == QLatin1String("phx_reply") && !heartbeatRef.isEmpty() && m->str(QStringLiteral("topic")) == QLatin1String("phoenix") &&
      m->str(QStringLiteral("ref")) == heartbeatRef) {
    f.kind = Frame::Kind::heartbeatReply;
    return f;
  }
  if (m->str(QStringLiteral("topic")) != wireTopic) return f;
  if (event == QLatin1String("postgres_changes")) {
    const Payload data = payload.object(QStringLiteral("data")).value_or(Payload());
    f.kind = Frame::Kind::rowChange;
    f.table = data.str(QStringLiteral("table"));
    f.type = data.str(QStringLiteral("type"));
    f.payload = data.object(f.type == QLatin1String("DELETE") ? QStringLiteral("old_record") : QStringLiteral("record"))
                    .value_or(Payload());
  } else if (event == QLatin1String("broadcast")) {
    f.kind = Frame::Kind::broadcast;
    f.event = payload.str(QStringLiteral("event"));
    f.payload = payload.object(QStringLiteral("payload")).value_or(Payload());
  } else if (event == QLatin1String("phx_error")) {
    f.kind = Frame::Kind::channelError;
  } else if (event == QLatin1String("phx_close")) {
    f.kind = Frame::Kind::closed;
  }
  return f;
}

std::unique_ptr<RealtimeChannel> HttpBackendClient::channel(const QString& topic) {
  return std::make_unique<HttpRealtimeChannel>(this, topic);
}

}  // namespace qirvane

#include "http_backend_client.moc"
