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
#include "localbackend/server_answers.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

using Json = Payload::Json;

namespace {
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
constexpr int kListenBacklog = 1024;
constexpr int kConnsPerPeer = 256;                // a shop's devices may share one address (realtime too)
constexpr int kMostConns = 4096;                  // connections in all, whatever the descriptor limit
constexpr int kDrainMs = 2000;                    // a refused sender's further bytes are skipped this long
constexpr qint64 kSlowestBytesPerSecond = 64 * 1024;  // a body's deadline allows at least this rate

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
  // The kernel's queue of connections not yet accepted: at Qt's 50 a burst of devices
  // (or of guesses) overflows it while the loop hashes a password, and the overflowed
  // clients are reset after sending their request. The system caps it (somaxconn).
  tcp_->setListenBacklogSize(std::min(connCap_, kListenBacklog));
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
      socket->write(encode(wire::plainError(503, "Too many connections"), false, true));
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
      refuseAndClose(c, wire::plainError(408, "The request did not arrive in time"));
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
    if (seen.size() > kHeadBytes) refuseAndClose(c, wire::plainError(431, "Request head too large"));
    return false;
  }
  const QList<QByteArray> lines = seen.left(end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  if (first.size() != 3 || !first[2].startsWith("HTTP/1.") || !first[1].startsWith('/')) {
    s->skip(end + 4);
    refuseAndClose(c, wire::plainError(400, "Bad request line"));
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
      refuseAndClose(c, wire::plainError(400, "Bad header line"));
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
    refuseAndClose(c, wire::plainError(400, "Bad framing"));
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
    refuseAndClose(c, wire::plainError(411, "A request body needs a Content-Length"));
    return false;
  }
  qint64 length = 0;
  if (lengths == 1) {
    const QByteArray declared = req.value("Content-Length");
    bool ok = false;
    length = declared.toLongLong(&ok);
    for (char ch : declared) ok = ok && ch >= '0' && ch <= '9';
    if (!ok) {
      refuseAndClose(c, wire::plainError(400, "Bad Content-Length"));
      return false;
    }
  }
  // The launcher's question whether this is its user's own backend, asked before it
  // sends the key: answered without one.
  if (req.method == "GET" && req.path == QLatin1String(kLocalBackendProofPath) && length == 0) {
    const QByteArray nonce = req.query.queryItemValue(QStringLiteral("nonce")).toUtf8();
    c->req = req;
    if (apiKey_.isEmpty() || nonce.isEmpty() || nonce.size() > 128) {
      finish(c, wire::plainError(400, "A nonce is needed"));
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
    refuseAndClose(c, wire::plainError(413, "Request body too large"));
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
      answer = Answer{hit.status, wire::errorBody(hit.code.isEmpty() ? QString::number(hit.status) : hit.code, hit.message), {}};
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
      answer = grant ? wire::authError(e) : Answer{e.status(), wire::errorBody(e.code(), e.message()), {}};
    } catch (const std::exception&) {
      answer = Answer{500, wire::errorBody(QStringLiteral("500"), QStringLiteral("Internal error")), {}};
    }
    if (Conn* c = sock ? connOf(sock) : nullptr) finish(c, answer);
  });
  watcher->setFuture(QtConcurrent::run([password = body->str(QStringLiteral("password")), attempt] {
    return BackendStore::openedAccount(attempt, password);
  }));
  return true;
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
