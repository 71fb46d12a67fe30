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
// declared length against the route's limit) before any of the body is read, the body
// is read only up to that length, the bytes held for one peer's requests are bounded
// (further bodies wait, unread, in the sender's TCP window), and a request that stalls
// is ended. Qt HttpServer 6.4 (the version built against) hands a handler only a fully
// buffered body and has no hook before that, so it is not used for HTTP; WebSocket
// upgrades go to a QWebSocketServer with the request still unread on the socket.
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
  // The request bytes held at once for one peer address (0: 8 times the body limit).
  void setPeerBytes(qint64 bytes) { peerBytes_ = bytes; }
  // A request whose bytes stop coming for this long is answered 408 and closed.
  void setReadTimeout(int ms) { readTimeoutMs_ = ms; }
  int requestCount() const { return requests_; }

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
  void release(Conn* c);
  void wakePeer(const QString& peer);
  void dropConn(QTcpSocket* socket);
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
    QHash<QString, Joined> topics;  // "realtime:biz:<id>" -> join
  };
  // Is the join still good (live session, still a member)? Drops the topic otherwise.
  bool stillMember(Client* c, const QString& topic);
  void onWebSocket();
  void onMessage(Client* c, const QString& text);
  void onRowChange(const BackendStore::RowChange& change);
  static void sendFrame(QWebSocket* s, const QString& topic, const QString& event, const Payload& payload, const Payload::Json& ref);

  BackendStore& store_;
  QByteArray apiKey_;
  QString baseUrl_;
  std::unique_ptr<QTcpServer> tcp_;
  std::unique_ptr<QWebSocketServer> ws_;
  std::map<QTcpSocket*, std::unique_ptr<Conn>> conns_;
  QHash<QString, qint64> peerHeld_;   // request bytes held per peer address
  QHash<QString, int> peerConns_;     // open HTTP connections per peer address
  QList<Fault> faults_;
  qint64 bodyLimit_ = 4 * 1024 * 1024;
  qint64 peerBytes_ = 0;
  int readTimeoutMs_ = 30000;
  int requests_ = 0;
  qint64 nextSubId_ = 1;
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
