#pragma once
// The local backend's network face: the hosted backend's auth, REST, procedure,
// function and storage endpoints over HTTP, and its realtime channels over
// WebSocket, all served from one BackendStore. Listens on loopback unless told
// otherwise. Tests script faults per path (delays, error answers, dropped connections).
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUrlQuery>

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "localbackend/backend_store.h"

class QTcpServer;
class QThread;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace qirvane::localbackend {

// One scripted fault: the next `times` requests whose path starts with pathPrefix
// (and whose method matches, when given) wait delayMs, then are dropped, or answered
// with status and the error body {"code", "message"} (status 0: answered normally).
struct Fault {
  QString pathPrefix;
  QByteArray method;
  int times = 1;
  qint64 delayMs = 0;
  int status = 0;
  QString code;
  QString message;
  bool drop = false;
};

// A request as the routes read it: taken from the HTTP request, or built directly.
struct Request {
  QByteArray method;  // "GET", "HEAD", "POST", "PUT", "DELETE", "PATCH", "OPTIONS" or "OTHER"
  QString path;       // the URL's decoded path
  QUrlQuery query;
  QList<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QString peer;  // the client's address ("" when built directly)

  // A header's value (names compare without case); empty when absent.
  QByteArray value(const QByteArray& name) const;
};

// The HTTP/1.1 side reads every request itself: its head is checked (the public key, the
// declared length against the route's limit, one framing) before any of the body is
// read, the body is read only up to that length, and a request that stalls is ended.
// The bytes held for one peer address are bounded: a request's declared length is
// counted from its head, an answer's unsent bytes until they go out, and a request that
// would pass the share waits in line, its head read and its body unread in the sender's
// TCP window, until the peer's earlier requests and answers are done. A connection's
// next request is read only once its answer is written. Connections (realtime sockets
// among them) are bounded per address and in all, below the descriptor limit; a new
// one first takes the place of the oldest idle one. Qt HttpServer 6.4 (the version
// built against) hands a handler only a fully buffered body and has no hook before
// that, so it is not used for HTTP; WebSocket upgrades go to a QWebSocketServer with
// the request still unread on the socket.
class BackendServer : public QObject {
  Q_OBJECT
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
  };
  // apiKey: the public key every request carries in "apikey".
  BackendServer(BackendStore& store, QByteArray apiKey, QObject* parent = nullptr);
  ~BackendServer() override;

  // Listens (port 0: an ephemeral port) and returns the port, 0 on failure.
  quint16 start(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
  QString baseUrl() const { return baseUrl_; }

  void addFault(Fault fault) { faults_.push_back(std::move(fault)); }
  void clearFaults() { faults_.clear(); }
  // Largest accepted request body (bytes; storage uploads may be 8 times as large);
  // larger ones get 413 from their head alone.
  void setBodyLimit(qint64 bytes) { bodyLimit_ = bytes; }
  // The request and unsent answer bytes held at once for one peer address (0: 8 times
  // the body limit).
  void setPeerBytes(qint64 bytes) { peerBytes_ = bytes; }
  // A request whose bytes stop coming for this long is answered 408 and closed; an
  // answer whose bytes stop going out for this long ends its connection.
  void setReadTimeout(int ms) { readTimeoutMs_ = ms; }
  // How long a kept-alive connection may wait for its next request, and how long once
  // more than half of its address's or of all connections are open.
  void setIdleTimeouts(int keptMs, int crowdedMs) {
    idleMs_ = keptMs;
    crowdedIdleMs_ = crowdedMs;
  }
  // A realtime socket that has not joined a channel this long after its upgrade began
  // is closed.
  void setJoinTimeout(int ms);
  int requestCount() const { return requests_; }
  // What one joined realtime socket may hold unsent (frames and bytes, the frame that
  // passes them aside), and the most one held so far (bytes).
  static constexpr int kRealtimeUnsentFrames = 2000;
  static constexpr qint64 kRealtimeUnsentBytes = 2 * 1024 * 1024;
  qint64 realtimeUnsentPeak() const { return realtimePeak_; }
  // The time the routes spent off the processor (nanoseconds): their waits for the disk
  // (the store's flushes) and for a processor, the part of their time that no count of
  // this thread's processor time holds. Read on the server's thread.
  qint64 routeWaitNs() const { return routeWaitNs_; }

  // Answers one request as the network face would (without scripted faults).
  Answer handle(const Request& request) { return route(request); }

 private:
  struct Conn;
  void onConnection();
  void onReadable(Conn* c);
  // The request head at the front of c's input is read and checked; false while
  // incomplete, or when the connection was handed on or refused.
  bool takeHead(Conn* c);
  void dispatch(Conn* c);
  // Writes the answer of c's current request and goes on to its next one.
  void finish(Conn* c, const Answer& a);
  // Answers without reading the rest and closes (the sender's further bytes are skipped).
  void refuseAndClose(Conn* c, const Answer& a);
  // The bytes c holds against its peer's share become `bytes`.
  void setHeld(Conn* c, qint64 bytes);
  void release(Conn* c) { setHeld(c, 0); }
  // Does c's request fit its peer's share now?
  bool fits(const Conn* c) const;
  // c's head was read and checked: its body begins, or it waits in its peer's line.
  void admit(Conn* c);
  void beginBody(Conn* c);
  // The waiting requests of peer that now fit go on, first come first.
  void wakePeer(const QString& peer);
  void pump(const QString& peer);
  // c's answer is out: the next request may be read.
  void nextRequest(Conn* c);
  void dropConn(QTcpSocket* socket);
  // Ends the oldest connection waiting for a request, of peer when it is at its own
  // bound, else of the address with the most open (else the oldest realtime socket that
  // has joined nothing); false when none waits.
  bool dropIdle(const QString& peer);
  int openCount() const { return int(conns_.size()) + int(upgraded_.size()); }
  bool crowded(const QString& peer) const;
  // Idle connections (of peer, or all) wait no longer than the crowded time.
  void shortenIdle(const QString* peer);
  void armTimer(Conn* c);
  Conn* connOf(QTcpSocket* socket) const;
  qint64 peerBytes() const { return peerBytes_ > 0 ? peerBytes_ : 8 * bodyLimit_; }
  qint64 limitFor(const QString& path) const;

  Answer route(const Request& request);
  Answer authRoute(const Request& request, const QString& path);
  Answer restRoute(const Request& request, const QString& path);
  Answer storageRoute(const Request& request, const QString& path);
  std::optional<Identity> bearer(const Request& request, bool required) const;
  static QByteArray encode(const Answer& a, bool head, bool close);
  // A password sign-in answered once its hash check on a worker thread ends; false
  // when the request is not one (or is refused at once: the ordinary route answers).
  bool startLogin(Conn* c);

  // realtime
  struct Subscription {
    QString table;
    QString column;
    QString value;
    qint64 id;
  };
  struct Joined {
    Identity who;
    QByteArray token;  // checked again on every delivery
    QList<Subscription> subs;
  };
  struct Client {
    QPointer<QWebSocket> socket;
    QString peer;
    quint16 port = 0;
    QHash<QString, Joined> topics;  // "realtime:biz:<id>" -> join
    // What waits unsent: where each frame ends in the bytes queued since the socket
    // came, against the bytes written; past the bound the socket is let go.
    std::deque<qint64> frameEnds;
    qint64 written = 0;
    bool overflowed = false;
  };
  // Is the join still good (live session, still a member)? Drops the topic otherwise.
  bool stillMember(Client* c, const QString& topic);
  void onWebSocket();
  void onMessage(Client* c, const QString& text);
  void onRowChange(const BackendStore::RowChange& change);
  // Queues one frame; a socket whose unsent frames pass the bound (a device that stopped
  // reading) is closed on the next turn and gets nothing more (it joins again and
  // catches up by its pull, as after any drop).
  void sendFrame(Client* c, const QString& topic, const QString& event, const Payload& payload, const Payload::Json& ref);

  BackendStore& store_;
  QByteArray apiKey_;
  QString baseUrl_;
  std::unique_ptr<QTcpServer> tcp_;
  std::unique_ptr<QWebSocketServer> ws_;
  std::map<QTcpSocket*, std::unique_ptr<Conn>> conns_;
  QHash<QString, qint64> peerHeld_;   // request and unsent answer bytes held per peer address
  QHash<QString, int> peerConns_;     // open connections (HTTP and realtime) per peer address
  QHash<QString, QList<QTcpSocket*>> waiting_;  // requests waiting for their peer's share, in order
  QSet<QString> pumping_;             // peers whose waiting requests are looked at next turn
  // Sockets handed to the realtime side: their peer address and port, until they go.
  QHash<QTcpSocket*, std::pair<QString, quint16>> upgraded_;
  void forgetUpgraded(QHash<QTcpSocket*, std::pair<QString, quint16>>::iterator it);
  QList<Fault> faults_;
  qint64 bodyLimit_ = 4 * 1024 * 1024;
  qint64 peerBytes_ = 0;
  int readTimeoutMs_ = 30000;
  int idleMs_ = 120000;
  int crowdedIdleMs_ = 5000;
  int joinTimeoutMs_ = 10000;
  int connCap_ = 4096;  // set from the descriptor limit when listening
  quint64 idleSeq_ = 0;
  int requests_ = 0;
  qint64 routeWaitNs_ = 0;
  qint64 nextSubId_ = 1;
  qint64 realtimePeak_ = 0;
  std::vector<std::unique_ptr<Client>> clients_;
};

// A BackendServer on a thread of its own, with its own event loop, as a separate process
// would run it: its work never takes the turns of the thread that talks to it, nor the
// other way round. From start() until the host goes, the store and the server are used
// on that thread only (call() runs work there).
class BackendHost {
 public:
  BackendHost(BackendStore& store, QByteArray apiKey);
  ~BackendHost();
  BackendHost(const BackendHost&) = delete;
  BackendHost& operator=(const BackendHost&) = delete;

  // Starts the thread and the server on it; the port, 0 on failure.
  quint16 start(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
  QString baseUrl() const { return baseUrl_; }
  // Runs fn on the backend's thread and waits for it.
  void call(const std::function<void(BackendServer&)>& fn);
  // The processor time of the backend's thread so far (nanoseconds): everything the
  // backend does for its requests (socket reads and writes, request heads, routing,
  // the store, the answers) and nothing of its callers'. Read on that thread.
  qint64 busyNs();

 private:
  BackendStore& store_;
  QByteArray apiKey_;
  std::unique_ptr<QThread> thread_;
  std::unique_ptr<QObject> context_;  // lives on the thread
  std::unique_ptr<BackendServer> server_;
  QString baseUrl_;
};

}  // namespace qirvane::localbackend
