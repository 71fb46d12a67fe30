#include "localbackend/backend_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <ctime>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/socket.h>
#endif

#include "core/backend/local_backend_proof.h"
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
// The routes' error answer.
BackendServer::Answer errorAnswer(const BackendError& e) {
  Payload body = e.body().isObject() && e.body().has(QStringLiteral("code")) ? e.body() : Payload();
  if (!body.has(QStringLiteral("code"))) body.set(QStringLiteral("code"), e.code()).set(QStringLiteral("message"), e.message());
  return BackendServer::Answer{e.status(), body.toUtf8(), {}};
}
BackendServer::Answer plainError(int status, const char* message) {
  return errorAnswer(refusal(QString::number(status), QString::fromLatin1(message), status));
}
QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}
QByteArray methodOf(const QByteArray& m) {
  static const QList<QByteArray> known{"GET", "HEAD", "POST", "PUT", "DELETE", "PATCH", "OPTIONS"};
  return known.contains(m) ? m : QByteArray("OTHER");
}

constexpr qint64 kHeadBytes = 96 * 1024;          // a request line and headers, at most (long filters)
constexpr qint64 kSocketBuffer = 64 * 1024;       // what Qt buffers unread per connection during a body
constexpr int kConnsPerPeer = 256;                // a shop's devices may share one address (realtime too)
constexpr int kMostConns = 4096;                  // connections in all, whatever the descriptor limit
constexpr int kDrainMs = 2000;                    // a refused sender's further bytes are skipped this long
constexpr qint64 kSlowestBytesPerSecond = 64 * 1024;  // a body's deadline allows at least this rate
constexpr quint64 kRealtimeMessageBytes = 64 * 1024;  // a realtime frame or message, at most

// A header name is a token: no whitespace, no separator, no control character.
bool isHeaderName(const QByteArray& name) {
  static const QByteArray marks = "!#$%&'*+-.^_`|~";
  if (name.isEmpty()) return false;
  for (char ch : name)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || marks.contains(ch))) return false;
  return true;
}

// The connections the descriptor limit leaves room for, with a margin for the data
// file, stored objects and the event loop's own.
int connectionRoom() {
#ifdef Q_OS_UNIX
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    const qint64 soft = qint64(rl.rlim_cur);
    return int(std::clamp<qint64>(soft - std::max<qint64>(32, soft / 8), 16, kMostConns));
  }
#endif
  return kMostConns;
}
}  // namespace

QByteArray Request::value(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

// One HTTP connection: its current request while its head or body is read, or while
// the answer is made (one request at a time: pipelined ones wait unread).
struct BackendServer::Conn {
  QTcpSocket* socket = nullptr;
  QString peer;
  // Head: waiting for or reading a head; Wait: the head is read, the request waits for
  // its peer's share; Body: its body is read; Busy: the answer is made; Writing: the
  // answer goes out (the next request waits unread); Closing: the last answer goes out.
  enum class State { Head, Wait, Body, Busy, Writing, Closing } state = State::Head;
  Request req;
  qint64 want = 0;  // body bytes still to read
  qint64 held = 0;  // bytes counted against the peer: the declared body, then the unsent answer
  bool keepAlive = true;
  bool head = false;
  bool expectContinue = false;
  bool started = false;      // a byte of the current request has come
  quint64 idleSince = 0;     // the order in which connections began to wait for a request
  QElapsedTimer since;       // since that byte
  QElapsedTimer wrote;       // since the answer's bytes last went out
  qint64 deadlineMs = 0;     // the whole request's time
  QTimer* timer = nullptr;   // a child of the socket: it may fire while the connection ends
};

BackendServer::BackendServer(BackendStore& store, QByteArray apiKey, QObject* parent)
    : QObject(parent),
      store_(store),
      apiKey_(std::move(apiKey)),
      tcp_(std::make_unique<QTcpServer>()),
      ws_(std::make_unique<QWebSocketServer>(QStringLiteral("qirvane-backend"), QWebSocketServer::NonSecureMode)) {
  ws_->setHandshakeTimeout(std::chrono::milliseconds(joinTimeoutMs_));
  connect(tcp_.get(), &QTcpServer::newConnection, this, &BackendServer::onConnection);
  connect(ws_.get(), &QWebSocketServer::newConnection, this, &BackendServer::onWebSocket);
  store_.setChangeListener([this](const BackendStore::RowChange& c) { onRowChange(c); });
}

BackendServer::~BackendServer() {
  store_.setChangeListener(nullptr);
  for (auto& c : clients_)
    if (c->socket) c->socket->disconnect(this);
  for (auto& [socket, conn] : conns_) socket->disconnect(this);
  for (auto it = upgraded_.cbegin(); it != upgraded_.cend(); ++it) it.key()->disconnect(this);
  // A realtime socket whose place was given back at its disconnect may still wait for its
  // deletion among the listener's children, whose deletion comes after this server's
  // tables are gone: none of them may call back into it.
  for (QTcpSocket* socket : tcp_->findChildren<QTcpSocket*>()) socket->disconnect(this);
  for (QTcpSocket* socket : ws_->findChildren<QTcpSocket*>()) socket->disconnect(this);
  tcp_->close();
}

void BackendServer::forgetUpgraded(QHash<QTcpSocket*, std::pair<QString, quint16>>::iterator it) {
  const QString peer = it->first;
  upgraded_.erase(it);
  if (--peerConns_[peer] <= 0) peerConns_.remove(peer);
}

void BackendServer::setJoinTimeout(int ms) {
  joinTimeoutMs_ = ms;
  ws_->setHandshakeTimeout(std::chrono::milliseconds(ms));
}

quint16 BackendServer::start(quint16 port, const QHostAddress& address) {
  connCap_ = connectionRoom();
  if (!tcp_->listen(address, port)) return 0;
  const quint16 p = tcp_->serverPort();
  baseUrl_ = QStringLiteral("http://%1:%2").arg(address.toString()).arg(p);
  return p;
}

BackendServer::Conn* BackendServer::connOf(QTcpSocket* socket) const {
  auto it = conns_.find(socket);
  return it == conns_.end() ? nullptr : it->second.get();
}

qint64 BackendServer::limitFor(const QString& path) const {
  return path.startsWith(QLatin1String("/storage/")) ? 8 * bodyLimit_ : bodyLimit_;
}

void BackendServer::onConnection() {
  while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
    const QString peer = socket->peerAddress().toString();
    if ((peerConns_.value(peer) >= kConnsPerPeer || openCount() >= connCap_) && !dropIdle(peer)) {
      socket->write(encode(plainError(503, "Too many connections"), false, true));
      socket->disconnectFromHost();
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      // Its descriptor goes even when the refused sender never reads.
      QTimer::singleShot(kDrainMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
      });
      continue;
    }
    const int mine = ++peerConns_[peer];
    // Qt reads no further ahead than a head: what is not read stays in the TCP window.
    socket->setReadBufferSize(kHeadBytes + 4);
    auto conn = std::make_unique<Conn>();
    Conn* c = conn.get();
    c->socket = socket;
    c->peer = peer;
    c->idleSince = ++idleSeq_;
    c->timer = new QTimer(socket);
    c->timer->setSingleShot(true);
    c->wrote.start();
    connect(c->timer, &QTimer::timeout, this, [this, socket] {
      Conn* c = connOf(socket);
      if (!c) return;
      // An answer that the client still reads keeps the connection while it moves.
      if (socket->bytesToWrite() > 0 && c->wrote.elapsed() < readTimeoutMs_) return c->timer->start(readTimeoutMs_);
      if (c->state == Conn::State::Closing || c->state == Conn::State::Writing || !c->started) return dropConn(socket);
      refuseAndClose(c, plainError(408, "The request did not arrive in time"));
    });
    conns_.emplace(socket, std::move(conn));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
      if (Conn* c = connOf(socket)) onReadable(c);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropConn(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
      Conn* c = connOf(socket);
      if (!c) return;
      c->wrote.restart();
      if (c->state != Conn::State::Writing && c->state != Conn::State::Closing) return;
      setHeld(c, socket->bytesToWrite());
      if (c->state == Conn::State::Writing && socket->bytesToWrite() == 0) nextRequest(c);
    });
    // Once many are open, the idle ones wait for a request a shorter time.
    if (openCount() == connCap_ / 2 + 1) shortenIdle(nullptr);
    else if (mine == kConnsPerPeer / 2 + 1) shortenIdle(&peer);
    armTimer(c);
    if (socket->bytesAvailable() > 0) onReadable(c);
  }
}

bool BackendServer::crowded(const QString& peer) const {
  return peerConns_.value(peer) > kConnsPerPeer / 2 || openCount() > connCap_ / 2;
}

void BackendServer::shortenIdle(const QString* peer) {
  for (auto& [socket, conn] : conns_)
    if ((!peer || conn->peer == *peer) && conn->state == Conn::State::Head && !conn->started &&
        conn->timer->remainingTime() > crowdedIdleMs_)
      conn->timer->start(crowdedIdleMs_);
}

bool BackendServer::dropIdle(const QString& peer) {
  const bool own = peerConns_.value(peer) >= kConnsPerPeer;
  QTcpSocket* oldest = nullptr;
  int most = 0;
  quint64 since = 0;
  for (auto& [socket, conn] : conns_) {
    // Waiting for a request, or with only part of its head: nothing of it is held.
    if (conn->state != Conn::State::Head || socket->bytesToWrite() > 0) continue;
    if (own && conn->peer != peer) continue;
    const int open = own ? 0 : peerConns_.value(conn->peer);
    if (oldest && (open < most || (open == most && conn->idleSince > since))) continue;
    oldest = socket;
    most = open;
    since = conn->idleSince;
  }
  if (oldest) {
    dropConn(oldest);
    return true;
  }
  for (const auto& client : clients_)
    if (client->socket && client->topics.isEmpty() && (!own || client->peer == peer)) {
      // (Its place comes back once its socket goes.)
      client->socket->abort();
      return true;
    }
  return false;
}

void BackendServer::armTimer(Conn* c) {
  if (c->state == Conn::State::Busy || c->state == Conn::State::Wait) return c->timer->stop();
  if (c->state == Conn::State::Closing) return c->timer->start(kDrainMs);
  if (c->state == Conn::State::Writing) return c->timer->start(readTimeoutMs_);
  if (!c->started) return c->timer->start(crowded(c->peer) ? std::min(idleMs_, crowdedIdleMs_) : idleMs_);
  // Bytes must keep coming, and the whole request must arrive in its time.
  const qint64 left = c->deadlineMs - c->since.elapsed();
  c->timer->start(int(std::max<qint64>(1, std::min<qint64>(readTimeoutMs_, left))));
}

void BackendServer::dropConn(QTcpSocket* socket) {
  auto it = conns_.find(socket);
  if (it == conns_.end()) return;
  std::unique_ptr<Conn> c = std::move(it->second);
  conns_.erase(it);
  if (auto w = waiting_.find(c->peer); w != waiting_.end()) {
    w->removeOne(socket);
    if (w->isEmpty()) waiting_.erase(w);
  }
  release(c.get());
  if (--peerConns_[c->peer] <= 0) peerConns_.remove(c->peer);
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

void BackendServer::setHeld(Conn* c, qint64 bytes) {
  const qint64 delta = bytes - c->held;
  if (delta == 0) return;
  c->held = bytes;
  qint64& held = peerHeld_[c->peer];
  held += delta;
  if (held <= 0) peerHeld_.remove(c->peer);
  if (delta < 0) wakePeer(c->peer);
}

bool BackendServer::fits(const Conn* c) const {
  // A request alone may always go on; with others it must fit beside what they hold.
  const qint64 held = peerHeld_.value(c->peer);
  return held == 0 || held + std::max<qint64>(c->want, 1) <= peerBytes();
}

void BackendServer::admit(Conn* c) {
  auto w = waiting_.find(c->peer);
  if ((w == waiting_.end() || w->isEmpty()) && fits(c)) return beginBody(c);
  // The peer's share is taken: the request waits (and its time with it), its body
  // unread, until the peer's earlier requests and answers are done.
  c->state = Conn::State::Wait;
  waiting_[c->peer].push_back(c->socket);
  armTimer(c);
}

void BackendServer::beginBody(Conn* c) {
  // The declared length is counted from the start: a body begun can always finish.
  setHeld(c, c->want);
  c->state = Conn::State::Body;
  if (c->expectContinue) c->socket->write("HTTP/1.1 100 Continue\r\n\r\n");
  c->since.restart();
  c->deadlineMs = readTimeoutMs_ + 1000 * c->want / kSlowestBytesPerSecond;
  armTimer(c);
}

void BackendServer::wakePeer(const QString& peer) {
  // Requests that waited for this peer's share go on (later: never from inside a read).
  if (!waiting_.contains(peer) || pumping_.contains(peer)) return;
  pumping_.insert(peer);
  QTimer::singleShot(0, this, [this, peer] { pump(peer); });
}

void BackendServer::pump(const QString& peer) {
  pumping_.remove(peer);
  for (;;) {
    auto w = waiting_.find(peer);
    if (w == waiting_.end()) return;
    if (w->isEmpty()) {
      waiting_.erase(w);
      return;
    }
    Conn* c = connOf(w->front());
    if (c && !fits(c)) return;
    w->pop_front();
    if (w->isEmpty()) waiting_.erase(w);
    if (!c) continue;
    QTcpSocket* s = c->socket;
    beginBody(c);
    if (c->want == 0) dispatch(c);
    else if (s->bytesAvailable() > 0) onReadable(c);
  }
}

void BackendServer::onReadable(Conn* c) {
  QTcpSocket* s = c->socket;
  for (;;) {
    if (c->state == Conn::State::Closing) {
      s->skip(s->bytesAvailable());
      return;
    }
    if (c->state != Conn::State::Head && c->state != Conn::State::Body) return;
    if (c->state == Conn::State::Head) {
      if (s->bytesAvailable() <= 0) return;
      if (!c->started) {
        c->started = true;
        c->since.start();
        c->deadlineMs = readTimeoutMs_;
      }
      if (!takeHead(c)) return;
      if (!connOf(s)) return;
      if (c->state != Conn::State::Body) return;
      if (c->want == 0) {
        dispatch(c);
        if (!connOf(s)) return;
        continue;
      }
    }
    const qint64 take = std::min(s->bytesAvailable(), c->want);
    if (take <= 0) return;
    c->req.body += s->read(take);
    c->want -= take;
    armTimer(c);
    if (c->want > 0) continue;
    dispatch(c);
    if (!connOf(s)) return;
  }
}

bool BackendServer::takeHead(Conn* c) {
  QTcpSocket* s = c->socket;
  // Blank lines before a request are allowed.
  while (s->bytesAvailable() > 0 && (s->peek(1) == "\r" || s->peek(1) == "\n")) s->skip(1);
  const QByteArray seen = s->peek(kHeadBytes + 4);
  const qsizetype end = seen.indexOf("\r\n\r\n");
  if (end < 0) {
    if (seen.size() > kHeadBytes) refuseAndClose(c, plainError(431, "Request head too large"));
    return false;
  }
  const QList<QByteArray> lines = seen.left(end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  if (first.size() != 3 || !first[2].startsWith("HTTP/1.") || !first[1].startsWith('/')) {
    s->skip(end + 4);
    refuseAndClose(c, plainError(400, "Bad request line"));
    return false;
  }
  Request req;
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
    const qsizetype colon = line.indexOf(':');
    // (A folded line begins with whitespace; a name with whitespace before its colon
    // would be read as another name by someone else.)
    if (colon <= 0 || !isHeaderName(line.left(colon))) {
      s->skip(end + 4);
      refuseAndClose(c, plainError(400, "Bad header line"));
      return false;
    }
    req.headers.push_back({line.left(colon), line.mid(colon + 1).trimmed()});
  }
  // One framing only: a second length or coding line, even an empty one, could be read
  // in place of the first by whoever forwards the request.
  int lengths = 0, codings = 0;
  for (const auto& [k, v] : req.headers) {
    lengths += k.compare("Content-Length", Qt::CaseInsensitive) == 0;
    codings += k.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0;
  }
  if (lengths > 1 || codings > 1 || (codings == 1 && req.value("Transfer-Encoding").isEmpty())) {
    s->skip(end + 4);
    refuseAndClose(c, plainError(400, "Bad framing"));
    return false;
  }
  // A realtime connection goes to the WebSocket side with its request still unread. It
  // stays counted for its address until its socket goes.
  if (first[0] == "GET" && req.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
    std::unique_ptr<Conn> conn = std::move(conns_[s]);
    conns_.erase(s);
    upgraded_.insert(s, {conn->peer, s->peerPort()});
    delete conn->timer;
    s->disconnect(this);
    connect(s, &QObject::destroyed, this, [this, s] {
      if (auto it = upgraded_.find(s); it != upgraded_.end()) forgetUpgraded(it);
    });
    // What the socket buffers unread stays within a head; a frame within its own bound.
    s->setReadBufferSize(kHeadBytes + 4);
    ws_->handleConnection(s);
    return false;
  }
  s->skip(end + 4);
  s->setReadBufferSize(kSocketBuffer);
  ++requests_;
  const QUrl url = QUrl::fromEncoded(first[1]);
  req.method = methodOf(first[0]);
  req.path = url.path();
  req.query = QUrlQuery(url);
  req.peer = c->peer;
  const QByteArray connection = req.value("Connection").toLower();
  c->keepAlive = first[2] == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
  c->head = req.method == "HEAD";
  // The key and the declared length are checked before any of the body is read.
  if (!req.value("Transfer-Encoding").isEmpty()) {
    refuseAndClose(c, plainError(411, "A request body needs a Content-Length"));
    return false;
  }
  qint64 length = 0;
  if (lengths == 1) {
    const QByteArray declared = req.value("Content-Length");
    bool ok = false;
    length = declared.toLongLong(&ok);
    for (char ch : declared) ok = ok && ch >= '0' && ch <= '9';
    if (!ok) {
      refuseAndClose(c, plainError(400, "Bad Content-Length"));
      return false;
    }
  }
  // The launcher's question whether this is its user's own backend, asked before it
  // sends the key: answered without one.
  if (req.method == "GET" && req.path == QLatin1String(kLocalBackendProofPath) && length == 0) {
    const QByteArray nonce = req.query.queryItemValue(QStringLiteral("nonce")).toUtf8();
    c->req = req;
    if (apiKey_.isEmpty() || nonce.isEmpty() || nonce.size() > 128) {
      finish(c, plainError(400, "A nonce is needed"));
      return false;
    }
    Payload proof;
    proof.set(QStringLiteral("proof"), QString::fromLatin1(localBackendProof(apiKey_, nonce, s->localPort())));
    finish(c, Answer{200, proof.toUtf8(), {}});
    return false;
  }
  if (apiKey_.isEmpty() || req.value("apikey") != apiKey_) {
    c->req = req;
    const Answer refused = route(req);  // the key's refusal, as the routes answer it
    if (length > 0) refuseAndClose(c, refused);
    else finish(c, refused);
    return false;
  }
  if (length > limitFor(req.path)) {
    refuseAndClose(c, plainError(413, "Request body too large"));
    return false;
  }
  c->expectContinue = req.value("Expect").compare("100-continue", Qt::CaseInsensitive) == 0 && length > 0;
  c->req = std::move(req);
  c->req.body.reserve(length);
  c->want = length;
  admit(c);
  return true;
}

QByteArray BackendServer::encode(const Answer& a, bool head, bool close) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) + "\r\n";
  bool typed = false;
  for (const auto& [k, v] : a.headers) {
    out += k + ": " + v + "\r\n";
    typed = typed || k.compare("Content-Type", Qt::CaseInsensitive) == 0;
  }
  if (!typed && !a.body.isEmpty()) out += "Content-Type: application/json; charset=utf-8\r\n";
  if (close) out += "Connection: close\r\n";
  out += "Content-Length: " + QByteArray::number(head ? 0 : a.body.size()) + "\r\n\r\n";
  if (!head) out += a.body;
  return out;
}

void BackendServer::finish(Conn* c, const Answer& a) {
  QTcpSocket* s = c->socket;
  c->state = c->keepAlive ? Conn::State::Writing : Conn::State::Closing;
  c->req = Request();
  c->want = 0;
  s->setReadBufferSize(kHeadBytes + 4);
  s->write(encode(a, c->head, !c->keepAlive));
  // The request's bytes give way to the answer's until they are written.
  setHeld(c, s->bytesToWrite());
  if (!c->keepAlive) {
    s->disconnectFromHost();
    armTimer(c);
    return;
  }
  if (s->bytesToWrite() > 0) return armTimer(c);
  nextRequest(c);
}

void BackendServer::nextRequest(Conn* c) {
  c->state = Conn::State::Head;
  c->started = false;
  c->idleSince = ++idleSeq_;
  armTimer(c);
  // A pipelined request already buffered brings no new signal.
  if (c->socket->bytesAvailable() > 0) {
    QPointer<QTcpSocket> s(c->socket);
    QTimer::singleShot(0, this, [this, s] {
      if (Conn* c = s ? connOf(s) : nullptr) onReadable(c);
    });
  }
}

void BackendServer::refuseAndClose(Conn* c, const Answer& a) {
  QTcpSocket* s = c->socket;
  s->write(encode(a, c->head, true));
  release(c);
  c->req = Request();
  c->state = Conn::State::Closing;
  // The answer goes out and the sending side closes; what the sender still sends is
  // skipped for a moment (so that it reads the answer rather than a reset), then the
  // connection ends.
  QPointer<QTcpSocket> guard(s);
  auto shut = [guard] {
    if (!guard || guard->bytesToWrite() > 0) return;
#ifdef Q_OS_UNIX
    ::shutdown(int(guard->socketDescriptor()), SHUT_WR);
#else
    guard->disconnectFromHost();
#endif
  };
  connect(s, &QTcpSocket::bytesWritten, this, shut);
  s->flush();
  shut();
  s->skip(s->bytesAvailable());
  armTimer(c);
}

void BackendServer::dispatch(Conn* c) {
  c->state = Conn::State::Busy;
  armTimer(c);
  const Request& req = c->req;
  const QString& path = req.path;
  // Scripted faults first.
  for (int i = 0; i < faults_.size(); ++i) {
    Fault& f = faults_[i];
    if (!path.startsWith(f.pathPrefix) || (!f.method.isEmpty() && f.method != req.method)) continue;
    Fault hit = f;
    if (--f.times <= 0) faults_.removeAt(i);
    Answer answer;
    if (hit.status) {
      answer = Answer{hit.status, errorBody(hit.code.isEmpty() ? QString::number(hit.status) : hit.code, hit.message), {}};
    } else if (!hit.drop) {
      answer = route(req);
    }
    if (hit.delayMs <= 0 && !hit.drop) return finish(c, answer);
    QPointer<QTcpSocket> sock(c->socket);
    QTimer::singleShot(hit.delayMs, this, [this, sock, hit, answer] {
      Conn* c = sock ? connOf(sock) : nullptr;
      if (!c) return;
      if (hit.drop) return dropConn(sock);
      finish(c, answer);
    });
    return;
  }
  if (startLogin(c)) return;
  finish(c, route(req));
}

bool BackendServer::startLogin(Conn* c) {
  const Request& req = c->req;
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
                        for (QChar ch : body->str(QStringLiteral("phone")))
                          if (ch.isDigit()) d += ch;
                        return d;
                      }(), req.peer);
  } catch (const BackendError&) {
    return false;  // locked out: the ordinary route answers at once
  }
  // The connection answers nothing else meanwhile (its next request waits unread).
  QPointer<QTcpSocket> sock(c->socket);
  auto* watcher = new QFutureWatcher<int>(this);
  connect(watcher, &QFutureWatcher<int>::finished, this, [this, watcher, sock, attempt, grant] {
    const int opened = watcher->result();
    watcher->deleteLater();
    Answer answer;
    try {
      if (grant) {
        answer = Answer{200, store_.finishPasswordGrant(attempt, opened).toUtf8(), {}};
      } else {
        int status = 200;
        const Payload reply = store_.finishPhoneLogin(attempt, opened, &status);
        answer = Answer{status, reply.toUtf8(), {}};
      }
    } catch (const BackendError& e) {
      answer = grant ? authError(e) : Answer{e.status(), errorBody(e.code(), e.message()), {}};
    } catch (const std::exception&) {
      answer = Answer{500, errorBody(QStringLiteral("500"), QStringLiteral("Internal error")), {}};
    }
    if (Conn* c = sock ? connOf(sock) : nullptr) finish(c, answer);
  });
  watcher->setFuture(QtConcurrent::run([password = body->str(QStringLiteral("password")), attempt] {
    return BackendStore::openedAccount(attempt, password);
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
  const auto threadNs = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
  };
  QElapsedTimer timer;
  timer.start();
  struct Busy {
    BackendStore& store;
    QElapsedTimer& t;
    qint64& waits;
    qint64 (*cpu)();
    qint64 cpuBefore;
    ~Busy() {
      const qint64 wall = t.nsecsElapsed();
      store.addBusyNs(wall);
      waits += std::max<qint64>(0, wall - (cpu() - cpuBefore));
    }
  } busy{store_, timer, routeWaitNs_, +threadNs, threadNs()};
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
    return errorAnswer(e);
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
      // As the hosted service: without a scope every session of the user ends; "local"
      // ends only the one that asks.
      store_.logout(who, request.query.queryItemValue(QStringLiteral("scope")) != QLatin1String("local"));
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
      BackendStore::makeFolder(QFileInfo(file).absolutePath());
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
  while (ws_->hasPendingConnections()) {
    std::unique_ptr<QWebSocket> ws(ws_->nextPendingConnection());
    const QUrlQuery q(ws->requestUrl());
    if (q.queryItemValue(QStringLiteral("apikey")).toUtf8() != apiKey_ || apiKey_.isEmpty()) {
      ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Invalid API key"));
      ws.release()->deleteLater();
      continue;
    }
    // A larger frame or message is refused as it comes, not buffered (the app's
    // messages are joins, heartbeats and short hints).
    const quint64 most = std::min(kRealtimeMessageBytes, quint64(bodyLimit_));
    ws->setMaxAllowedIncomingFrameSize(most);
    ws->setMaxAllowedIncomingMessageSize(most);
    auto client = std::make_unique<Client>();
    QWebSocket* raw = ws.release();
    raw->setParent(this);
    client->socket = raw;
    client->peer = raw->peerAddress().toString();
    client->port = raw->peerPort();
    Client* c = client.get();
    clients_.push_back(std::move(client));
    // A socket that joins no channel in its time is closed: it would only hold a place.
    QTimer::singleShot(joinTimeoutMs_, raw, [this, raw] {
      for (const auto& other : clients_)
        if (other->socket == raw && other->topics.isEmpty()) return raw->abort();
    });
    connect(raw, &QWebSocket::textMessageReceived, this, [this, c](const QString& text) { onMessage(c, text); });
    connect(raw, &QWebSocket::disconnected, this, [this, c] {
      // Its place is given back now, whenever its socket is deleted.
      for (auto it = upgraded_.begin(); it != upgraded_.end(); ++it)
        if (it->first == c->peer && it->second == c->port) {
          forgetUpgraded(it);
          break;
        }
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
  if (!msg || !msg->isObject()) return;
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

// --- a thread of its own ------------------------------------------------------------

BackendHost::BackendHost(BackendStore& store, QByteArray apiKey)
    : store_(store), apiKey_(std::move(apiKey)), thread_(std::make_unique<QThread>()), context_(std::make_unique<QObject>()) {
  thread_->setObjectName(QStringLiteral("backend"));
}

BackendHost::~BackendHost() {
  if (thread_->isRunning()) {
    // The server and its sockets go on their own thread, then the thread ends.
    QMetaObject::invokeMethod(context_.get(), [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
  }
}

quint16 BackendHost::start(quint16 port, const QHostAddress& address) {
  context_->moveToThread(thread_.get());
  thread_->start();
  quint16 got = 0;
  QMetaObject::invokeMethod(
      context_.get(),
      [&] {
        server_ = std::make_unique<BackendServer>(store_, apiKey_);
        got = server_->start(port, address);
        baseUrl_ = server_->baseUrl();
      },
      Qt::BlockingQueuedConnection);
  return got;
}

void BackendHost::call(const std::function<void(BackendServer&)>& fn) {
  QMetaObject::invokeMethod(context_.get(), [&] { fn(*server_); }, Qt::BlockingQueuedConnection);
}

qint64 BackendHost::busyNs() {
  qint64 ns = 0;
  QMetaObject::invokeMethod(
      context_.get(),
      [&] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        ns = qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
      },
      Qt::BlockingQueuedConnection);
  return ns;
}

}  // namespace qirvane::localbackend
