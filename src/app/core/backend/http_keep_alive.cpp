#include "core/backend/http_keep_alive.h"

#include <QAbstractSocket>
#include <QMetaObject>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

#include <zlib.h>

namespace qirvane::http {

namespace {

// The most a connection reads from its socket at once.
constexpr qint64 kReadChunk = 1024 * 1024;

// Appends chunk to body, unless that would take the body past limit (> 0): false then,
// and the body is left as it was. A body whose size is not known ahead reserves the
// whole limit once it passes kReadChunk, so that it never grows by reallocation (which
// holds the old and the new copy at once); the pages it does not fill are never touched.
bool appendWithin(QByteArray& body, QByteArrayView chunk, qint64 limit) {
  const qint64 size = body.size() + chunk.size();
  if (limit > 0 && size > limit) return false;
  if (size > body.capacity() && size > kReadChunk) body.reserve(limit > 0 ? limit : 2 * size);
  body.append(chunk);
  return true;
}

// The room a body reserved and did not fill, given back once it is whole.
void trimReserve(QByteArray& body) {
  if (body.capacity() - body.size() > kReadChunk) body.squeeze();
}

// A gzip body inflated as its bytes come, onto the answer's body.
class GzipStream {
 public:
  enum class Fed { more, tooLarge, malformed };
  GzipStream() { ready_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK; }
  ~GzipStream() {
    if (ready_) inflateEnd(&z_);
  }
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Inflates chunk onto out, never past limit (> 0) inflated bytes in all. Bytes after
  // the end of the stream are ignored.
  Fed feed(QByteArrayView chunk, QByteArray& out, qint64 limit) {
    if (!ready_) return Fed::malformed;
    fed_ = fed_ || !chunk.isEmpty();
    if (ended_ || chunk.isEmpty()) return Fed::more;
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    z_.avail_in = uInt(chunk.size());
    char buf[64 * 1024];
    for (;;) {
      z_.next_out = reinterpret_cast<Bytef*>(buf);
      z_.avail_out = sizeof buf;
      const int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return Fed::malformed;
      const qsizetype made = qsizetype(sizeof buf - z_.avail_out);
      if (made > 0 && !appendWithin(out, QByteArrayView(buf, made), limit)) return Fed::tooLarge;
      if (rc == Z_STREAM_END) {
        ended_ = true;
        return Fed::more;
      }
      // Room left in the output: everything given has been inflated.
      if (z_.avail_out != 0) return Fed::more;
    }
  }
  // Whether the body was whole, valid gzip (an empty one is no gzip at all, and fine).
  bool whole() const { return !fed_ || ended_; }

 private:
  z_stream z_{};
  bool ready_ = false;
  bool fed_ = false;
  bool ended_ = false;
};

bool isGzip(const KeepAlive::Headers& headers) {
  for (const auto& [k, v] : headers)
    if (k.compare("Content-Encoding", Qt::CaseInsensitive) == 0) return v.trimmed().compare("gzip", Qt::CaseInsensitive) == 0;
  return false;
}

}  // namespace

// One connection: its socket, the bytes read and not used yet, and where the answer of
// its current request stands.
struct KeepAlive::Conn {
  QTcpSocket* socket = nullptr;  // deleted later: it may be inside its own signal
  std::shared_ptr<Exchange> ex;  // the request under way, none while idle
  QByteArray in;
  bool served = false;  // answered a request before: the peer may have closed it since
  bool heard = false;   // a byte of the current answer has come
  bool ready = false;   // connected (and encrypted, for TLS)
  enum class Phase { head, sized, chunkSize, chunkData, chunkEnd, trailer, toClose } phase = Phase::head;
  qint64 left = 0;      // body or chunk bytes still to come
  qint64 bodyBytes = 0;  // of the body as it came (compressed, for gzip)
  std::unique_ptr<GzipStream> gzip;  // a gzip body, inflated as it comes
  bool keep = true;     // the answer lets the connection serve another request
};

namespace {
KeepAlive::ConnectionGuard& connectionGuard() {
  static KeepAlive::ConnectionGuard guard;
  return guard;
}
}  // namespace

void KeepAlive::setConnectionGuard(ConnectionGuard guard) { connectionGuard() = std::move(guard); }

bool KeepAlive::routeUrl(QUrl& url) {
  const auto& route = connectionGuard().route;
  if (!route) return true;
  const int defaultPort = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("wss") ? 443 : 80;
  const quint16 port = route(url.host(), quint16(url.port(defaultPort)));
  if (port == 0) return false;
  url.setPort(port);
  return true;
}

void KeepAlive::Exchange::abort() {
  if (owner) owner->abort(this);
}

KeepAlive::KeepAlive(QUrl origin, QObject* parent) : QObject(parent), origin_(std::move(origin)) {
  tls_ = origin_.scheme() == QLatin1String("https");
  const int defaultPort = tls_ ? 443 : 80;
  hostHeader_ = origin_.host(QUrl::FullyEncoded).toUtf8();
  if (hostHeader_.contains(':')) hostHeader_ = '[' + hostHeader_ + ']';  // an IPv6 address
  if (origin_.port(defaultPort) != defaultPort) hostHeader_ += ':' + QByteArray::number(origin_.port());
}

KeepAlive::~KeepAlive() {
  for (auto& c : conns_) {
    c->socket->disconnect(this);
    c->socket->abort();
    c->socket->deleteLater();
    if (c->ex) c->ex->owner = nullptr;
  }
  for (auto& ex : waiting_) ex->owner = nullptr;
}

std::shared_ptr<KeepAlive::Exchange> KeepAlive::send(const QByteArray& method, const QByteArray& target, const Headers& headers,
                                                     const QByteArray& body, qint64 replyLimit, bool repeatable,
                                                     std::function<void()> done) {
  auto ex = std::make_shared<Exchange>();
  ex->owner = this;
  ex->head = method == "HEAD";
  ex->repeatable = repeatable;
  ex->limit = replyLimit;
  ex->done = std::move(done);
  ex->line = method + ' ' + target + " HTTP/1.1\r\n";
  QByteArray& r = ex->request;
  r.reserve(256 + body.size());
  bool encoding = false;
  for (const auto& [k, v] : headers) {
    r += k + ": " + v + "\r\n";
    encoding = encoding || k.compare("Accept-Encoding", Qt::CaseInsensitive) == 0;
  }
  // Pages of rows are JSON, which the backend may send compressed (as the network
  // manager asked for it on every request).
  if (!encoding) r += "Accept-Encoding: gzip\r\n";
  if (!body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH")
    r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  r += "\r\n";
  r += body;
  begin(ex);
  return ex;
}

void KeepAlive::begin(const std::shared_ptr<Exchange>& ex) {
  for (auto& c : conns_)
    if (!c->ex && c->ready) return startOn(c.get(), ex);
  if (int(conns_.size()) < kConnections) return startOn(newConn(), ex);
  // Every connection is busy (or still connecting for another request): wait for one.
  for (auto& c : conns_)
    if (!c->ex) return startOn(c.get(), ex);
  waiting_.push_back(ex);
}

KeepAlive::Conn* KeepAlive::newConn() {
  auto conn = std::make_unique<Conn>();
  Conn* c = conn.get();
  QTcpSocket* s = tls_ ? new QSslSocket : new QTcpSocket;
  // The socket stops reading from the network once it holds this much unread.
  s->setReadBufferSize(kReadChunk);
  c->socket = s;
  conns_.push_back(std::move(conn));
  const auto onReady = [this, c] {
    const auto& admit = connectionGuard().admit;
    if (admit && !admit(*c->socket)) return refuse(c->socket);
    c->ready = true;
    c->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (c->ex) writeRequest(c);
  };
  if (tls_) connect(static_cast<QSslSocket*>(s), &QSslSocket::encrypted, this, onReady);
  else connect(s, &QTcpSocket::connected, this, onReady);
  connect(s, &QTcpSocket::readyRead, this, [this, c] { onReadable(c); });
  connect(s, &QTcpSocket::disconnected, this, [this, c] { onBroken(c); });
  connect(s, &QAbstractSocket::errorOccurred, this, [this, c](QAbstractSocket::SocketError e) {
    // The end of an answer read to the close is no failure; onReadable sees it.
    if (e == QAbstractSocket::RemoteHostClosedError && c->phase == Conn::Phase::toClose) return;
    onBroken(c);
  });
  // Dialled on the next turn, so that a failure the socket reports at once never ends
  // the request inside send().
  QPointer<QTcpSocket> guard(s);
  QPointer<KeepAlive> self(this);
  QMetaObject::invokeMethod(
      s,
      [guard, self, tls = tls_, host = origin_.host(), port = quint16(origin_.port(tls_ ? 443 : 80))]() mutable {
        if (!guard || !self) return;
        if (const auto& route = connectionGuard().route) port = route(host, port);
        if (port == 0) return self->refuse(guard.data());
        if (tls) static_cast<QSslSocket*>(guard.data())->connectToHostEncrypted(host, port);
        else guard->connectToHost(host, port);
      },
      Qt::QueuedConnection);
  return c;
}

void KeepAlive::startOn(Conn* c, const std::shared_ptr<Exchange>& ex) {
  ex->conn = c;
  c->ex = ex;
  c->in.clear();
  c->heard = false;
  c->phase = Conn::Phase::head;
  c->left = 0;
  c->bodyBytes = 0;
  c->gzip.reset();
  c->keep = true;
  if (c->ready) writeRequest(c);
}

void KeepAlive::writeRequest(Conn* c) {
  // A connection the guard sent to another port (the backend moved there) names it.
  const quint16 port = quint16(origin_.port(tls_ ? 443 : 80));
  QByteArray host = hostHeader_;
  if (c->socket->peerPort() != 0 && c->socket->peerPort() != port) {
    host = origin_.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':')) host = '[' + host + ']';
    host += ':' + QByteArray::number(c->socket->peerPort());
  }
  c->socket->write(c->ex->line);
  c->socket->write("Host: " + host + "\r\n");
  c->socket->write(c->ex->request);
}

void KeepAlive::onReadable(Conn* c) {
  if (!c->ex) {
    // Bytes nobody asked for: the connection is not to be trusted with another request.
    c->socket->readAll();
    return drop(c);
  }
  c->in += c->socket->readAll();
  c->heard = c->heard || !c->in.isEmpty();
  // What is held unparsed is a head or a chunk's size line still without its end, and
  // one read: more is no answer of a backend.
  if (c->in.size() > 2 * kReadChunk) return finish(c, End::tooLarge);
  if (parse(c)) finish(c, End::answered);
}

bool KeepAlive::takeBody(Conn* c, qint64 n) {
  Exchange& ex = *c->ex;
  const qint64 take = std::min<qint64>(n, c->in.size());
  const QByteArrayView chunk(c->in.constData(), take);
  c->bodyBytes += take;
  bool within = ex.limit <= 0 || c->bodyBytes <= ex.limit;
  if (within && c->gzip) {
    const GzipStream::Fed fed = c->gzip->feed(chunk, ex.body, ex.limit);
    if (fed == GzipStream::Fed::malformed) {
      c->keep = false;
      finish(c, End::failed, QStringLiteral("Malformed answer from the backend"));
      return false;
    }
    within = fed == GzipStream::Fed::more;
  } else if (within) {
    within = appendWithin(ex.body, chunk, ex.limit);
  }
  if (!within) {
    finish(c, End::tooLarge);
    return false;
  }
  c->in.remove(0, take);
  if (c->phase != Conn::Phase::toClose) c->left -= take;
  return true;
}

bool KeepAlive::parse(Conn* c) {
  Exchange& ex = *c->ex;
  for (;;) {
    switch (c->phase) {
      case Conn::Phase::head: {
        const qsizetype end = c->in.indexOf("\r\n\r\n");
        if (end < 0) return false;
        const QList<QByteArray> lines = c->in.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        bool ok = false;
        const int status = first.value(1).toInt(&ok);
        if (first.size() < 2 || !first[0].startsWith("HTTP/1.") || !ok) {
          ex.error = QStringLiteral("Malformed answer from the backend");
          c->keep = false;
          c->in.clear();
          finish(c, End::failed, ex.error);
          return false;
        }
        c->in.remove(0, end + 4);
        if (status >= 100 && status < 200) continue;  // an interim answer: the real one follows
        ex.status = status;
        ex.headers.clear();
        QByteArray length, transfer, connection;
        for (int i = 1; i < lines.size(); ++i) {
          const QByteArray line = lines[i].trimmed();
          const qsizetype colon = line.indexOf(':');
          if (colon <= 0) continue;
          const QByteArray name = line.left(colon).trimmed(), value = line.mid(colon + 1).trimmed();
          ex.headers.push_back({name, value});
          const QByteArray n = name.toLower();
          if (n == "content-length") length = value;
          else if (n == "transfer-encoding") transfer = value.toLower();
          else if (n == "connection") connection = value.toLower();
        }
        c->keep = first[0] == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
        if (ex.head || status == 204 || status == 304) return true;
        if (isGzip(ex.headers)) c->gzip = std::make_unique<GzipStream>();
        if (transfer.contains("chunked")) {
          c->phase = Conn::Phase::chunkSize;
        } else if (!length.isEmpty()) {
          c->left = length.toLongLong(&ok);
          if (!ok || c->left < 0) {
            c->keep = false;
            finish(c, End::failed, QStringLiteral("Malformed answer from the backend"));
            return false;
          }
          if (ex.limit > 0 && c->left > ex.limit) {
            finish(c, End::tooLarge);
            return false;
          }
          if (!c->gzip) ex.body.reserve(c->left);
          c->phase = Conn::Phase::sized;
        } else {
          c->keep = false;
          c->phase = Conn::Phase::toClose;
        }
        continue;
      }
      case Conn::Phase::sized:
        return takeBody(c, c->left) && c->left == 0;
      case Conn::Phase::chunkSize: {
        const qsizetype eol = c->in.indexOf("\r\n");
        if (eol < 0) return false;
        QByteArray size = c->in.left(eol);
        const qsizetype ext = size.indexOf(';');
        if (ext >= 0) size.truncate(ext);
        bool ok = false;
        c->left = size.trimmed().toLongLong(&ok, 16);
        c->in.remove(0, eol + 2);
        if (!ok || c->left < 0) {
          c->keep = false;
          finish(c, End::failed, QStringLiteral("Malformed answer from the backend"));
          return false;
        }
        if (ex.limit > 0 && c->bodyBytes + c->left > ex.limit) {
          finish(c, End::tooLarge);
          return false;
        }
        c->phase = c->left == 0 ? Conn::Phase::trailer : Conn::Phase::chunkData;
        continue;
      }
      case Conn::Phase::chunkData:
        if (!takeBody(c, c->left) || c->left > 0) return false;
        c->phase = Conn::Phase::chunkEnd;
        continue;
      case Conn::Phase::chunkEnd: {
        if (c->in.size() < 2) return false;
        c->in.remove(0, 2);
        c->phase = Conn::Phase::chunkSize;
        continue;
      }
      case Conn::Phase::trailer: {
        const qsizetype eol = c->in.indexOf("\r\n");
        if (eol < 0) return false;
        c->in.remove(0, eol + 2);
        if (eol == 0) return true;
        continue;
      }
      case Conn::Phase::toClose:
        takeBody(c, c->in.size());
        return false;  // whole when the connection ends
    }
  }
}

void KeepAlive::onBroken(Conn* c) {
  std::shared_ptr<Exchange> ex = c->ex;
  if (!ex) return drop(c);
  if (c->phase == Conn::Phase::toClose) {
    c->in += c->socket->readAll();
    c->keep = false;
    if (!takeBody(c, c->in.size())) return;
    return finish(c, End::answered);
  }
  // A kept connection the peer closed before any of the answer came: a repeatable
  // request goes once more on a new connection. Whether the peer read it is not known.
  if (c->served && !c->heard && !ex->resent && ex->repeatable) {
    ex->resent = true;
    c->ex.reset();
    drop(c);
    ex->conn = nullptr;
    return begin(ex);
  }
  const QString error = c->socket->errorString();
  c->keep = false;
  finish(c, End::failed, error.isEmpty() ? QStringLiteral("Connection closed") : error);
}

void KeepAlive::refuse(QTcpSocket* socket) {
  for (auto& conn : conns_) {
    if (conn->socket != socket) continue;
    Conn* c = conn.get();
    c->socket->disconnect(this);
    c->socket->abort();
    if (!c->ex) return drop(c);
    c->keep = false;
    return finish(c, End::failed, QStringLiteral("The backend is not reachable now"));
  }
}

void KeepAlive::finish(Conn* c, End end, const QString& error) {
  std::shared_ptr<Exchange> ex = std::move(c->ex);
  if (end == End::answered && c->gzip && !c->gzip->whole()) {
    // Cut short, or never ended as gzip does.
    end = End::failed;
    ex->error = QStringLiteral("Malformed answer from the backend");
  }
  c->gzip.reset();
  ex->end = end;
  if (end != End::answered && ex->error.isEmpty()) ex->error = error;
  // A refused answer keeps nothing of what came; a whole one gives back its spare room.
  if (end == End::answered) trimReserve(ex->body);
  else ex->body = QByteArray();
  ex->conn = nullptr;
  ex->owner = nullptr;
  c->served = true;
  if (end != End::answered || !c->keep || !c->in.isEmpty()) drop(c);
  next();
  // Last: the caller may destroy this transport from here.
  if (auto done = std::exchange(ex->done, {})) done();
}

void KeepAlive::drop(Conn* c) {
  for (auto it = conns_.begin(); it != conns_.end(); ++it) {
    if (it->get() != c) continue;
    std::unique_ptr<Conn> gone = std::move(*it);
    conns_.erase(it);
    gone->socket->disconnect(this);
    gone->socket->abort();
    gone->socket->deleteLater();
    break;
  }
}

void KeepAlive::next() {
  while (!waiting_.empty() && int(conns_.size()) < kConnections) {
    std::shared_ptr<Exchange> ex = waiting_.front();
    waiting_.pop_front();
    begin(ex);
  }
  for (auto& c : conns_) {
    if (waiting_.empty()) break;
    if (c->ex) continue;
    std::shared_ptr<Exchange> ex = waiting_.front();
    waiting_.pop_front();
    startOn(c.get(), ex);
  }
}

void KeepAlive::abort(Exchange* ex) {
  if (ex->end != End::pending) return;
  ex->end = End::aborted;
  ex->owner = nullptr;
  std::shared_ptr<Exchange> keep = ex->shared_from_this();
  if (Conn* c = ex->conn) {
    c->ex.reset();
    ex->conn = nullptr;
    drop(c);
  } else {
    auto it = std::find_if(waiting_.begin(), waiting_.end(), [ex](const auto& w) { return w.get() == ex; });
    if (it != waiting_.end()) waiting_.erase(it);
  }
  next();
  // Never inside the caller's abort: on the next turn.
  QMetaObject::invokeMethod(
      this,
      [keep] {
        if (auto done = std::exchange(keep->done, {})) done();
      },
      Qt::QueuedConnection);
}

}  // namespace qirvane::http
