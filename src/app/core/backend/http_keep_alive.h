#pragma once
// A small HTTP/1.1 client for the backend client's REST calls: a few kept-alive
// connections to one origin (TCP for http, TLS for https), one request at a time on
// each, written and read on the caller's thread. Answers are read by their length,
// in chunks, or to the end of the connection; a gzip body is inflated as it comes. A
// body is checked against its limit as its bytes arrive (inflated), so an answer over
// the limit is refused holding no more than the limit and one read.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTcpSocket;

namespace qirvane::http {


class KeepAlive : public QObject {
  struct Conn;

 public:
  using Headers = QList<std::pair<QByteArray, QByteArray>>;
  // How a request ended: answered (status, headers, body); failed (the connection broke
  // or could not be made: error); aborted by its caller; or its answer was over the limit.
  enum class End { pending, answered, failed, aborted, tooLarge };

  class Exchange : public std::enable_shared_from_this<Exchange> {
   public:
    End end = End::pending;
    int status = 0;
    Headers headers;
    QByteArray body;
    QString error;
    // Ends the request now (its connection is closed); `done` is called on a later turn.
    void abort();

   private:
    friend class KeepAlive;
    KeepAlive* owner = nullptr;
    QByteArray line;     // the request line
    QByteArray request;  // the bytes sent after the request line and the Host, kept for one resend
    bool head = false;   // a HEAD request: no body comes
    bool repeatable = false;
    qint64 limit = 0;
    bool resent = false;
    std::function<void()> done;
    Conn* conn = nullptr;
  };

  // The largest number of connections kept to the origin; more requests wait their turn.
  static constexpr int kConnections = 6;

  // Where new connections may go, for a program that runs the backend on this computer
  // itself: `route` answers the port to dial for the origin's host and port (0: none
  // now, and the request fails as a broken connection), and `admit` may refuse a made
  // connection before a byte is written on it. Unset, every connection goes where its
  // origin says. Asked on the thread of the connection.
  struct ConnectionGuard {
    std::function<quint16(const QString& host, quint16 port)> route;
    std::function<bool(const QTcpSocket& socket)> admit;
  };
  static void setConnectionGuard(ConnectionGuard guard);
  // The guard's route applied to another address of the backend (its realtime socket's);
  // false when no connection may go there now.
  static bool routeUrl(QUrl& url);

  explicit KeepAlive(QUrl origin, QObject* parent = nullptr);
  ~KeepAlive() override;

  // Sends method and target (path and query, encoded) with the headers and body. `done`
  // is called once the exchange has ended, from the connection's signal (an answer or a
  // broken connection) or on a later turn (an abort); after it returns, nothing of the
  // transport is touched, so it may destroy the transport.
  // A kept connection that closes before any byte of the answer came may have been
  // closed idle, unread, or after the peer read and acted on the request: a repeatable
  // request (one whose second run changes nothing more: a read, an upsert by key) then
  // goes once more on a new connection; any other fails, and its caller decides.
  std::shared_ptr<Exchange> send(const QByteArray& method, const QByteArray& target, const Headers& headers,
                                 const QByteArray& body, qint64 replyLimit, bool repeatable, std::function<void()> done);

 private:
  void begin(const std::shared_ptr<Exchange>& ex);
  void startOn(Conn* c, const std::shared_ptr<Exchange>& ex);
  Conn* newConn();
  // Writes c's request, naming the port the connection reached in its Host.
  void writeRequest(Conn* c);
  void onReadable(Conn* c);
  // Reads what c holds; true when its answer is whole. False too when it ended the
  // exchange (a malformed answer, or one over the limit).
  bool parse(Conn* c);
  // Moves up to n bytes of what c holds into the body (inflating a gzip one); false when
  // that ended the exchange.
  bool takeBody(Conn* c, qint64 n);
  void onBroken(Conn* c);
  // Fails the request of the connection on `socket` (if still kept) without sending it.
  void refuse(QTcpSocket* socket);
  // The exchange of c ends as `end`; c is kept for the next request or dropped.
  void finish(Conn* c, End end, const QString& error = {});
  void drop(Conn* c);
  void abort(Exchange* ex);
  void next();

  QUrl origin_;
  QByteArray hostHeader_;
  bool tls_ = false;
  std::vector<std::unique_ptr<Conn>> conns_;
  std::deque<std::shared_ptr<Exchange>> waiting_;
};

}  // namespace qirvane::http
