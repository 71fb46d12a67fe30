#include "localbackend/backend_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include "core/util/log.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

using Json = Payload::Json;

namespace {
QByteArray errorBody(const QString& code, const QString& message) {
  Payload p;
  p.set(QStringLiteral("code"), code).set(QStringLiteral("message"), message);
  p.setNull(QStringLiteral("details")).setNull(QStringLiteral("hint"));
  return p.toUtf8();
}
const char* methodName(QHttpServerRequest::Method m) {
  switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    default: return "OTHER";
  }
}
// The request body as a JSON document; a clear 400 otherwise.
Payload jsonBody(const Request& r) {
  auto p = Payload::tryParse(r.body);
  if (!p) throw refusal(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"), 400);
  return *p;
}
// The auth endpoints' error body.
BackendServer::Answer authError(const BackendError& e) {
  Payload p;
  p.set(QStringLiteral("code"), e.status()).set(QStringLiteral("error_code"), e.code()).set(QStringLiteral("msg"), e.message());
  return BackendServer::Answer{e.status(), p.toUtf8(), {}};
}
bool isWebSocketUpgrade(const QHttpServerRequest& r) {
  return r.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}
}  // namespace

QByteArray Request::value(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

Request Request::of(const QHttpServerRequest& request) {
  Request r;
  r.method = methodName(request.method());
  r.path = request.url().path();
  r.query = request.query();
  r.headers = request.headers();
  r.body = request.body();
  r.peer = request.remoteAddress().toString();
  return r;
}

BackendServer::BackendServer(BackendStore& store, QByteArray apiKey, QObject* parent)
    : QAbstractHttpServer(parent), store_(store), apiKey_(std::move(apiKey)) {
  connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &BackendServer::onWebSocket);
  store_.setChangeListener([this](const BackendStore::RowChange& c) { onRowChange(c); });
}

BackendServer::~BackendServer() {
  store_.setChangeListener(nullptr);
  for (auto& c : clients_)
    if (c->socket) c->socket->disconnect(this);
}

quint16 BackendServer::start(quint16 port, const QHostAddress& address) {
  const quint16 p = listen(address, port);
  if (p) baseUrl_ = QStringLiteral("http://%1:%2").arg(address.toString()).arg(p);
  return p;
}

void BackendServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  if (isWebSocketUpgrade(request)) return;
  send(request, socket, Answer{404, errorBody(QStringLiteral("not_found"), QStringLiteral("No such endpoint")), {}});
}

void BackendServer::send(const QHttpServerRequest& request, QTcpSocket* socket, const Answer& a) {
  QHttpServerResponder r = makeResponder(request, socket);
  write(r, a, request.method() == QHttpServerRequest::Method::Head);
}

void BackendServer::write(QHttpServerResponder& r, const Answer& a, bool head) {
  r.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(a.status));
  bool typed = false;
  for (const auto& [k, v] : a.headers) {
    r.writeHeader(k, v);
    typed = typed || k.compare("Content-Type", Qt::CaseInsensitive) == 0;
  }
  if (!typed && !a.body.isEmpty()) r.writeHeader("Content-Type", "application/json; charset=utf-8");
  r.writeHeader("Content-Length", QByteArray::number(head ? 0 : a.body.size()));
  r.writeBody(head ? QByteArray() : a.body);
}

bool BackendServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  // Realtime connections: accepted here unanswered, then handed to the WebSocket side.
  if (isWebSocketUpgrade(request)) return true;
  ++requests_;
  const Request req = Request::of(request);
  const QString& path = req.path;
  // Scripted faults first.
  for (int i = 0; i < faults_.size(); ++i) {
    Fault& f = faults_[i];
    if (!path.startsWith(f.pathPrefix) || (!f.method.isEmpty() && f.method != req.method)) continue;
    Fault hit = f;
    if (--f.times <= 0) faults_.removeAt(i);
    QPointer<QTcpSocket> sock(socket);
    Answer answer;
    if (hit.status) {
      answer = Answer{hit.status, errorBody(hit.code.isEmpty() ? QString::number(hit.status) : hit.code, hit.message), {}};
    } else if (!hit.drop) {
      answer = route(req);
    }
    if (hit.delayMs <= 0 && !hit.drop) {
      send(request, socket, answer);
      return true;
    }
    // Answer later; the request object dies with this call, so keep what send needs.
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    QTimer::singleShot(hit.delayMs, this, [sock, hit, answer, head] {
      if (!sock) return;
      if (hit.drop) {
        sock->abort();
        return;
      }
      sendLater(sock, answer, head);
    });
    return true;
  }
  if (startLogin(request, req, socket)) return true;
  send(request, socket, route(req));
  return true;
}

void BackendServer::sendLater(QTcpSocket* sock, const Answer& answer, bool head) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
  bool typed = false;
  for (const auto& [k, v] : answer.headers) {
    out += k + ": " + v + "\r\n";
    typed = typed || k.compare("Content-Type", Qt::CaseInsensitive) == 0;
  }
  if (!typed) out += "Content-Type: application/json; charset=utf-8\r\n";
  out += "Content-Length: " + QByteArray::number(head ? 0 : answer.body.size()) + "\r\n\r\n";
  if (!head) out += answer.body;
  sock->write(out);
}

bool BackendServer::startLogin(const QHttpServerRequest& request, const Request& req, QTcpSocket* socket) {
  // Password sign-ins (the token grant and the phone login of auth-otp) check the
  // password hash on a worker thread: one client's guesses do not stall the others.
  const bool grant = req.path == QLatin1String("/auth/v1/token") &&
                     req.query.queryItemValue(QStringLiteral("grant_type")) == QLatin1String("password");
  const bool phone = req.path == QLatin1String("/functions/v1/auth-otp/login") || req.path == QLatin1String("/functions/v1/auth-otp/resolve");
  if ((!grant && !phone) || req.method != "POST" || apiKey_.isEmpty() || req.value("apikey") != apiKey_ ||
      req.body.size() > bodyLimit_)
    return false;
  const auto body = Payload::tryParse(req.body);
  if (!body || !body->isObject()) return false;
  BackendStore::LoginAttempt attempt;
  try {
    attempt = grant ? store_.beginLogin(QStringLiteral("email"), body->str(QStringLiteral("email")), req.peer)
                    : store_.beginLogin(QStringLiteral("phone"), [&] {
                        QString d;
                        for (QChar c : body->str(QStringLiteral("phone")))
                          if (c.isDigit()) d += c;
                        return d;
                      }(), req.peer);
  } catch (const BackendError&) {
    return false;  // locked out: the ordinary route answers at once
  }
  // The responder keeps the connection's place: the next request on it waits for this answer.
  auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
  QPointer<QTcpSocket> sock(socket);
  auto* watcher = new QFutureWatcher<bool>(this);
  connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, sock, responder, attempt, grant] {
    const bool ok = watcher->result();
    watcher->deleteLater();
    Answer answer;
    try {
      if (grant) {
        answer = Answer{200, store_.finishPasswordGrant(attempt, ok).toUtf8(), {}};
      } else {
        int status = 200;
        const Payload reply = store_.finishPhoneLogin(attempt, ok, &status);
        answer = Answer{status, reply.toUtf8(), {}};
      }
    } catch (const BackendError& e) {
      answer = grant ? authError(e) : Answer{e.status(), errorBody(e.code(), e.message()), {}};
    } catch (const std::exception&) {
      answer = Answer{500, errorBody(QStringLiteral("500"), QStringLiteral("Internal error")), {}};
    }
    if (sock) write(*responder, answer, false);
  });
  watcher->setFuture(QtConcurrent::run([password = body->str(QStringLiteral("password")), hash = attempt.hash] {
    return BackendStore::checkPassword(password, hash);
  }));
  return true;
}

std::optional<Identity> BackendServer::bearer(const Request& request, bool required) const {
  const QByteArray auth = request.value("Authorization");
  if (!auth.startsWith("Bearer ")) {
    if (required) throw refusal(QStringLiteral("401"), QStringLiteral("No session"), 401);
    return std::nullopt;
  }
  const QByteArray token = auth.mid(7).trimmed();
  // The public key in place of a user token: no session.
  if (token == apiKey_) {
    if (required) throw refusal(QStringLiteral("401"), QStringLiteral("No session"), 401);
    return std::nullopt;
  }
  return store_.authenticate(token);
}

BackendServer::Answer BackendServer::route(const Request& request) {
  const QString path = request.path;
  QElapsedTimer timer;
  timer.start();
  struct Busy {
    BackendStore& store;
    QElapsedTimer& t;
    ~Busy() { store.addBusyNs(t.nsecsElapsed()); }
  } busy{store_, timer};
  try {
    if (request.value("apikey") != apiKey_ || apiKey_.isEmpty())
      throw refusal(QStringLiteral("401"), QStringLiteral("Invalid API key"), 401);
    const bool storageUpload = path.startsWith(QLatin1String("/storage/"));
    if (request.body.size() > (storageUpload ? 8 * bodyLimit_ : bodyLimit_))
      throw refusal(QStringLiteral("413"), QStringLiteral("Request body too large"), 413);
    if (path.startsWith(QLatin1String("/auth/v1/"))) return authRoute(request, path.mid(9));
    if (path.startsWith(QLatin1String("/rest/v1/"))) return restRoute(request, path.mid(9));
    if (path.startsWith(QLatin1String("/storage/v1/"))) return storageRoute(request, path.mid(12));
    if (path.startsWith(QLatin1String("/functions/v1/"))) {
      if (request.method != "POST") throw refusal(QStringLiteral("405"), QStringLiteral("Method not allowed"), 405);
      const QString rest = path.mid(14);
      const QString name = rest.section(QLatin1Char('/'), 0, 0), sub = rest.section(QLatin1Char('/'), 1);
      auto who = bearer(request, false);
      Payload body = request.body.isEmpty() ? Payload() : jsonBody(request);
      int status = 200;
      Payload reply = store_.function(who, name, sub, body, &status, request.peer);
      return Answer{status, reply.toUtf8(), {}};
    }
    throw refusal(QStringLiteral("not_found"), QStringLiteral("No such endpoint"), 404);
  } catch (const BackendError& e) {
    Payload body = e.body().isObject() && e.body().has(QStringLiteral("code")) ? e.body() : Payload();
    if (!body.has(QStringLiteral("code"))) {
      body.set(QStringLiteral("code"), e.code()).set(QStringLiteral("message"), e.message());
    }
    return Answer{e.status(), body.toUtf8(), {}};
  } catch (const std::exception& e) {
    logLine("[backend] ", QStringLiteral("%1 %2 failed: %3").arg(QString::fromLatin1(request.method), path, QString::fromUtf8(e.what())));
    return Answer{500, errorBody(QStringLiteral("500"), QStringLiteral("Internal error")), {}};
  }
}

BackendServer::Answer BackendServer::authRoute(const Request& request, const QString& path) {
  const QByteArray& method = request.method;
  try {
    if (path == QLatin1String("token") && method == "POST") {
      const QString grant = request.query.queryItemValue(QStringLiteral("grant_type"));
      Payload body = jsonBody(request);
      if (grant == QLatin1String("password"))
        return Answer{200, store_.passwordGrant(body.str(QStringLiteral("email")), body.str(QStringLiteral("password")), request.peer).toUtf8(), {}};
      if (grant == QLatin1String("refresh_token"))
        return Answer{200, store_.refreshGrant(body.str(QStringLiteral("refresh_token"))).toUtf8(), {}};
      throw refusal(QStringLiteral("unsupported_grant_type"), QStringLiteral("Unsupported grant type"), 400);
    }
    if (path == QLatin1String("otp") || path == QLatin1String("verify"))
      throw refusal(QStringLiteral("otp_disabled"), QStringLiteral("One-time codes are not available on this backend"), 422);
    const Identity who = *bearer(request, true);
    if (path == QLatin1String("logout") && method == "POST") {
      store_.logout(who);
      return Answer{204, {}, {}};
    }
    if (path == QLatin1String("user") && method == "GET")
      return Answer{200, store_.userJson(who.userId).toUtf8(), {}};
    if (path == QLatin1String("factors") && method == "POST") {
      Payload body = jsonBody(request);
      if (body.str(QStringLiteral("factor_type")) != QLatin1String("totp"))
        throw refusal(QStringLiteral("validation_failed"), QStringLiteral("Only TOTP factors are supported"), 422);
      return Answer{200, store_.enrollTotp(who, body.str(QStringLiteral("issuer")), body.str(QStringLiteral("friendly_name"))).toUtf8(), {}};
    }
    if (path.startsWith(QLatin1String("factors/"))) {
      const QStringList parts = path.split(QLatin1Char('/'));
      const QString factor = parts.value(1);
      if (parts.size() == 3 && parts[2] == QLatin1String("challenge") && method == "POST")
        return Answer{200, store_.challenge(who, factor, request.peer).toUtf8(), {}};
      if (parts.size() == 3 && parts[2] == QLatin1String("verify") && method == "POST") {
        Payload body = jsonBody(request);
        return Answer{200, store_.verifyFactor(who, factor, body.str(QStringLiteral("challenge_id")), body.str(QStringLiteral("code"))).toUtf8(), {}};
      }
      if (parts.size() == 2 && method == "DELETE") {
        store_.unenroll(who, factor);
        Payload out;
        out.set(QStringLiteral("id"), factor);
        return Answer{200, out.toUtf8(), {}};
      }
    }
    throw refusal(QStringLiteral("not_found"), QStringLiteral("No such endpoint"), 404);
  } catch (const BackendError& e) {
    return authError(e);
  }
}

BackendServer::Answer BackendServer::restRoute(const Request& request, const QString& path) {
  const Identity who = *bearer(request, true);
  const QByteArray& method = request.method;
  const QString prefer = QString::fromUtf8(request.value("Prefer"));
  if (path.startsWith(QLatin1String("rpc/"))) {
    if (method != "POST") throw refusal(QStringLiteral("405"), QStringLiteral("Method not allowed"), 405);
    Payload args = request.body.isEmpty() ? Payload() : jsonBody(request);
    return Answer{200, store_.rpc(who, path.mid(4), args).toUtf8(), {}};
  }
  if (path.contains(QLatin1Char('/'))) throw refusal(QStringLiteral("not_found"), QStringLiteral("No such endpoint"), 404);
  const QUrlQuery query = request.query;
  if (method == "GET" || method == "HEAD") {
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 shown = 0;
    if (method == "GET") {
      body = store_.selectText(who, path, query, &shown);
    }
    if (prefer.contains(QLatin1String("count=exact"))) {
      const qint64 total = store_.count(who, path, query);
      const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
      const QByteArray range = shown > 0 ? QByteArray::number(offset) + '-' + QByteArray::number(offset + shown - 1) : QByteArray("*");
      headers.push_back({"Content-Range", range + '/' + QByteArray::number(total)});
    }
    return Answer{200, body, headers};
  }
  if (method == "POST") {
    Payload rows = jsonBody(request);
    const bool ignore = prefer.contains(QLatin1String("resolution=ignore-duplicates"));
    const QString onConflict = query.queryItemValue(QStringLiteral("on_conflict"));
    const QList<Payload> written = store_.upsert(who, path, rows, onConflict, ignore);
    if (prefer.contains(QLatin1String("return=representation"))) {
      Json a = Json::array();
      for (const Payload& p : written) a.push_back(p.json());
      return Answer{201, QByteArray::fromStdString(a.dump()), {}};
    }
    return Answer{201, {}, {}};
  }
  throw refusal(QStringLiteral("405"), QStringLiteral("Method not allowed"), 405);
}

BackendServer::Answer BackendServer::storageRoute(const Request& request, const QString& path) {
  const QByteArray& method = request.method;
  auto split = [&](const QString& rest, QString* bucket, QString* key) {
    *bucket = rest.section(QLatin1Char('/'), 0, 0);
    *key = rest.section(QLatin1Char('/'), 1);
  };
  QString bucket, key;
  const QString token = request.query.queryItemValue(QStringLiteral("token"));
  if (path.startsWith(QLatin1String("object/upload/sign/"))) {
    split(path.mid(19), &bucket, &key);
    if (method == "POST" && token.isEmpty()) {
      const Identity who = *bearer(request, true);
      Payload out;
      out.set(QStringLiteral("url"), store_.signUpload(who, bucket, key).mid(11));  // relative to /storage/v1
      return Answer{200, out.toUtf8(), {}};
    }
    if (method == "PUT" || method == "POST") {
      const QString file = store_.claimUpload(bucket, key, token, request.body.size());
      BackendStore::protectFolder(store_.storageDir());
      QDir().mkpath(QFileInfo(file).absolutePath());
      QFile f(file);
      if (!f.open(QIODevice::WriteOnly) || f.write(request.body) != request.body.size())
        throw refusal(QStringLiteral("500"), QStringLiteral("Could not store the object"), 500);
      BackendStore::protectFile(file);
      Payload out;
      out.set(QStringLiteral("Key"), bucket + QLatin1Char('/') + key);
      return Answer{200, out.toUtf8(), {}};
    }
  } else if (path.startsWith(QLatin1String("object/sign/"))) {
    split(path.mid(12), &bucket, &key);
    if (method == "POST") {
      const Identity who = *bearer(request, true);
      Payload body = jsonBody(request);
      Payload out;
      out.set(QStringLiteral("signedURL"), store_.signDownload(who, bucket, key, int(body.i64(QStringLiteral("expiresIn")))).mid(11));
      return Answer{200, out.toUtf8(), {}};
    }
    if (method == "GET") {
      QFile f(store_.storageFile(QStringLiteral("read"), bucket, key, token));
      if (!f.open(QIODevice::ReadOnly)) throw refusal(QStringLiteral("not_found"), QStringLiteral("Object not found"), 404);
      return Answer{200, f.readAll(), {{"Content-Type", "application/octet-stream"}}};
    }
  }
  throw refusal(QStringLiteral("not_found"), QStringLiteral("No such endpoint"), 404);
}

// --- realtime ------------------------------------------------------------------------

void BackendServer::sendFrame(QWebSocket* s, const QString& topic, const QString& event, const Payload& payload, const Json& ref) {
  Json m = Json::object();
  m["topic"] = toStd(topic);
  m["event"] = toStd(event);
  m["payload"] = payload.json();
  m["ref"] = ref;
  s->sendTextMessage(QString::fromStdString(m.dump()));
}

void BackendServer::onWebSocket() {
  while (hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> ws = nextPendingWebSocketConnection();
    const QUrlQuery q(ws->requestUrl());
    if (q.queryItemValue(QStringLiteral("apikey")).toUtf8() != apiKey_ || apiKey_.isEmpty()) {
      ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Invalid API key"));
      ws.release()->deleteLater();
      continue;
    }
    auto client = std::make_unique<Client>();
    QWebSocket* raw = ws.release();
    raw->setParent(this);
    client->socket = raw;
    Client* c = client.get();
    clients_.push_back(std::move(client));
    connect(raw, &QWebSocket::textMessageReceived, this, [this, c](const QString& text) { onMessage(c, text); });
    connect(raw, &QWebSocket::disconnected, this, [this, c] {
      for (auto it = clients_.begin(); it != clients_.end(); ++it)
        if (it->get() == c) {
          if (c->socket) {
            c->socket->disconnect(this);
            c->socket->deleteLater();
          }
          clients_.erase(it);
          break;
        }
    });
  }
}

void BackendServer::onMessage(Client* c, const QString& text) {
  if (!c->socket) return;
  auto msg = Payload::tryParse(text.toUtf8());
  if (!msg || !msg->isObject() || text.size() > bodyLimit_) return;
  const QString topic = msg->str(QStringLiteral("topic"));
  const QString event = msg->str(QStringLiteral("event"));
  auto refIt = msg->json().find("ref");
  const Json ref = refIt == msg->json().end() ? Json() : *refIt;
  const Payload payload = msg->object(QStringLiteral("payload")).value_or(Payload());
  auto reply = [&](const QString& status, const Payload& response) {
    Payload p;
    p.set(QStringLiteral("status"), status).set(QStringLiteral("response"), response);
    sendFrame(c->socket, topic, QStringLiteral("phx_reply"), p, ref);
  };
  auto refuse = [&](const QString& reason) {
    Payload r;
    r.set(QStringLiteral("reason"), reason);
    reply(QStringLiteral("error"), r);
  };
  if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat")) {
    reply(QStringLiteral("ok"), Payload());
    return;
  }
  if (event == QLatin1String("phx_join")) {
    if (!topic.startsWith(QLatin1String("realtime:biz:"))) return refuse(QStringLiteral("unknown topic"));
    const QString biz = topic.mid(13);
    Identity who;
    try {
      who = store_.authenticate(payload.str(QStringLiteral("access_token")).toUtf8());
    } catch (const BackendError&) {
      return refuse(QStringLiteral("401"));
    }
    // The call rule, then the membership of this business (a customer's: its own shop,
    // whose changes reach it only for rows it may read).
    if (auto refused = BackendStore::callRefusal(who, QStringLiteral("realtime"), QStringLiteral("join")))
      return refuse(refused->code());
    if (!store_.mayJoinBusiness(who, biz)) return refuse(QStringLiteral("42501"));
    Joined j{who, payload.str(QStringLiteral("access_token")).toUtf8(), {}};
    Json out = Json::array();
    auto config = payload.object(QStringLiteral("config")).value_or(Payload());
    auto pc = config.json().find("postgres_changes");
    if (pc != config.json().end() && pc->is_array()) {
      for (const Json& e : *pc) {
        if (!e.is_object()) return refuse(QStringLiteral("bad config"));
        Payload entry(e);
        const QString table = entry.str(QStringLiteral("table"));
        const QString filter = entry.str(QStringLiteral("filter"));
        const QString column = filter.section(QLatin1Char('='), 0, 0);
        const QString value = filter.section(QLatin1Char('='), 1).mid(3);
        const TableLayout* tbl = store_.table(table);
        const bool ok = tbl && tbl->synced && filter.section(QLatin1Char('='), 1).startsWith(QLatin1String("eq.")) &&
                        ((column == QLatin1String("business_id") && value == biz) ||
                         (column == QLatin1String("user_id") && value == who.userId));
        if (!ok) return refuse(QStringLiteral("42501"));
        // A table whose rows the member may not read is left out of the join: nothing
        // of it is ever delivered (the reply lists only the subscriptions taken).
        if (column == QLatin1String("business_id") && !store_.maySubscribe(who, biz, table)) continue;
        const qint64 id = nextSubId_++;
        j.subs.push_back({table, column, value, id});
        Json r = e;
        r["id"] = id;
        out.push_back(r);
      }
    }
    c->topics.insert(topic, j);
    Payload resp;
    resp.json()["postgres_changes"] = out;
    reply(QStringLiteral("ok"), resp);
    return;
  }
  if (!c->topics.contains(topic)) return refuse(QStringLiteral("not joined"));
  if (event == QLatin1String("phx_leave")) {
    c->topics.remove(topic);
    reply(QStringLiteral("ok"), Payload());
    return;
  }
  if (event == QLatin1String("access_token")) {
    const QByteArray token = payload.str(QStringLiteral("access_token")).toUtf8();
    try {
      const Identity who = store_.authenticate(token);
      // A new token may not change whose join this is.
      if (who.userId != c->topics[topic].who.userId) throw refusal(QStringLiteral("401"), QStringLiteral("another user"), 401);
      c->topics[topic].who = who;
      c->topics[topic].token = token;
    } catch (const BackendError&) {
      c->topics.remove(topic);
      return refuse(QStringLiteral("401"));
    }
    return;
  }
  if (event == QLatin1String("broadcast")) {
    // Only the two hints the app sends, from a live member, stamped with its sender.
    const QString kind = payload.str(QStringLiteral("event"));
    if (kind != QLatin1String("sync") && kind != QLatin1String("msg")) return refuse(QStringLiteral("unknown broadcast"));
    if (!stillMember(c, topic)) return refuse(QStringLiteral("401"));
    if (auto refused = BackendStore::callRefusal(c->topics[topic].who, QStringLiteral("realtime"), QStringLiteral("broadcast")))
      return refuse(refused->code());
    Payload stamped = payload;
    stamped.set(QStringLiteral("sender"), c->topics[topic].who.userId);
    // The team's hints carry the team's rows (a chat message of any customer): a
    // customer's join gets its own rows' changes only, never the hints.
    for (auto& other : clients_)
      if (other.get() != c && other->socket && other->topics.contains(topic) &&
          other->topics.value(topic).who.kind != QLatin1String("customer") && stillMember(other.get(), topic))
        sendFrame(other->socket, topic, QStringLiteral("broadcast"), stamped, Json());
    if (!ref.is_null()) reply(QStringLiteral("ok"), Payload());
  }
}

bool BackendServer::stillMember(Client* c, const QString& topic) {
  auto it = c->topics.find(topic);
  if (it == c->topics.end()) return false;
  bool live = false;
  try {
    const Identity who = store_.authenticate(it->token);
    live = !who.mfaPending && who.userId == it->who.userId && store_.mayJoinBusiness(who, topic.mid(13));
    if (live) it->who = who;
  } catch (const BackendError&) {
  }
  if (live) return true;
  // Signed out, revoked or no longer a member: the channel ends here.
  c->topics.erase(it);
  if (c->socket) {
    Payload reason;
    reason.set(QStringLiteral("reason"), QStringLiteral("access ended"));
    sendFrame(c->socket, topic, QStringLiteral("phx_close"), reason, Json());
  }
  return false;
}

void BackendServer::onRowChange(const BackendStore::RowChange& change) {
  for (auto& c : clients_) {
    if (!c->socket) continue;
    const QStringList topics = c->topics.keys();
    for (const QString& topic : topics) {
      auto it = c->topics.constFind(topic);
      if (it == c->topics.cend()) continue;
      Json ids = Json::array();
      for (const Subscription& s : it->subs) {
        if (s.table != change.table) continue;
        const QString have = s.column == QLatin1String("business_id") ? change.businessId
                             : s.column == QLatin1String("user_id")   ? change.userId
                                                                      : QString();
        if (have == s.value) ids.push_back(s.id);
      }
      if (ids.empty()) continue;
      // Access is checked again on delivery: a session that ended or a member who left
      // gets nothing more, and a member who is not the owner gets only rows the team
      // rule lets them read (as a read of that row would answer).
      if (!stillMember(c.get(), topic)) continue;
      Payload record = change.record;
      const Identity who = c->topics.value(topic).who;
      // A customer learns of deletions from its pull's tombstones, which name only its own rows.
      if (change.type == QLatin1String("DELETE") && who.kind == QLatin1String("customer")) continue;
      if (change.type != QLatin1String("DELETE") && !change.businessId.isEmpty() && !store_.ownsBusiness(who.userId, change.businessId)) {
        const TableLayout* tbl = store_.table(change.table);
        QUrlQuery one;
        one.addQueryItem(tbl ? tbl->rowIdKey : QStringLiteral("id"), QStringLiteral("eq.") + change.record.str(tbl ? tbl->rowIdKey : QStringLiteral("id")));
        QList<Payload> seen;
        try {
          seen = store_.select(who, change.table, one);
        } catch (const BackendError&) {
        }
        if (seen.isEmpty()) continue;
        record = seen.first();
      }
      Payload data;
      data.set(QStringLiteral("schema"), "public").set(QStringLiteral("table"), change.table).set(QStringLiteral("type"), change.type);
      data.set(QStringLiteral("commit_timestamp"), change.record.str(QStringLiteral("server_updated_at")));
      if (change.type == QLatin1String("DELETE")) {
        data.set(QStringLiteral("record"), Payload());
        Payload old;
        old.set(QStringLiteral("id"), change.record.str(QStringLiteral("id")));
        data.set(QStringLiteral("old_record"), old);
      } else {
        data.set(QStringLiteral("record"), record);
        data.set(QStringLiteral("old_record"), Payload());
      }
      Payload payload;
      payload.json()["ids"] = ids;
      payload.set(QStringLiteral("data"), data);
      sendFrame(c->socket, topic, QStringLiteral("postgres_changes"), payload, Json());
    }
  }
}

}  // namespace qirvane::localbackend
