#pragma once
// The local backend's network face: the hosted backend's auth, REST, procedure,
// function and storage endpoints over HTTP, and its realtime channels over
// WebSocket, all served from one BackendStore. Listens on loopback unless told
// otherwise. Tests script faults per path (delays, error answers, dropped connections).
#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUrlQuery>

#include <memory>

#include "localbackend/backend_store.h"

class QHttpServerRequest;
class QHttpServerResponder;
class QWebSocket;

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
  static Request of(const QHttpServerRequest& request);
};

class BackendServer : public QAbstractHttpServer {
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
  // Largest accepted request body (bytes); larger ones get 413.
  void setBodyLimit(qint64 bytes) { bodyLimit_ = bytes; }
  int requestCount() const { return requests_; }

  // Answers one request as the network face would (without scripted faults).
  Answer handle(const Request& request) { return route(request); }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  Answer route(const Request& request);
  Answer authRoute(const Request& request, const QString& path);
  Answer restRoute(const Request& request, const QString& path);
  Answer storageRoute(const Request& request, const QString& path);
  std::optional<Identity> bearer(const Request& request, bool required) const;
  static void send(const QHttpServerRequest& request, QTcpSocket* socket, const Answer& a);
  // Writes an answer to a request no longer at hand (delayed faults, sign-ins checked off the thread).
  static void sendLater(QTcpSocket* socket, const Answer& a, bool head);
  // A password sign-in answered once its hash check on a worker thread ends; false
  // when the request is not one (or is refused at once: the ordinary route answers).
  bool startLogin(const QHttpServerRequest& request, const Request& req, QTcpSocket* socket);
  static void write(QHttpServerResponder& responder, const Answer& a, bool head);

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
  QList<Fault> faults_;
  qint64 bodyLimit_ = 4 * 1024 * 1024;
  int requests_ = 0;
  qint64 nextSubId_ = 1;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace qirvane::localbackend
