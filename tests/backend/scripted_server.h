#pragma once
// A loopback HTTP server that records each request exactly as it arrived (request
// line, headers, body) and answers with scripted replies, for the hosted backend's
// wire shapes.
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace qirvane::test {

class ScriptedServer : public QObject {
 public:
  struct Request {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
  };
  struct Reply {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool hang = false;  // never answer
    QByteArray raw;      // sent as it is, in place of the answer made of the fields above
    bool close = false;  // the connection is closed once the answer is out
    bool drop = false;   // the connection is closed without an answer
  };

  ScriptedServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        s->setParent(this);
        ++connections_;
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
      }
    });
  }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  void reply(Reply r) { replies_.push_back(std::move(r)); }
  void reply(int status, const QByteArray& body, QList<std::pair<QByteArray, QByteArray>> headers = {}) {
    replies_.push_back(Reply{status, body, std::move(headers), false});
  }
  const QList<Request>& requests() const { return requests_; }
  // Connections accepted so far.
  int connections() const { return connections_; }
  const Request& last() const { return requests_.last(); }

 private:
  void onData(QTcpSocket* s) {
    QByteArray& buf = buffers_[s];
    buf += s->readAll();
    for (;;) {
      const int end = buf.indexOf("\r\n\r\n");
      if (end < 0) return;
      Request r;
      const QList<QByteArray> lines = buf.left(end).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      r.method = first.value(0);
      r.target = first.value(1);
      for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0) r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
      }
      const int size = r.headers.value("content-length").toInt();
      if (buf.size() < end + 4 + size) return;
      r.body = buf.mid(end + 4, size);
      buf.remove(0, end + 4 + size);
      requests_.push_back(r);
      const Reply answer = replies_.isEmpty() ? Reply{404, "{}", {}, false} : replies_.takeFirst();
      if (answer.hang) continue;
      if (answer.drop) {
        s->abort();
        return;
      }
      if (!answer.raw.isEmpty()) {
        s->write(answer.raw);
        if (answer.close) return s->disconnectFromHost();
        continue;
      }
      QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
      for (const auto& [k, v] : answer.headers) out += k + ": " + v + "\r\n";
      out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(r.method == "HEAD" ? 0 : answer.body.size()) + "\r\n\r\n";
      if (r.method != "HEAD") out += answer.body;
      s->write(out);
      if (answer.close) return s->disconnectFromHost();
    }
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;
  QList<Reply> replies_;
  QList<Request> requests_;
  int connections_ = 0;
};

}  // namespace qirvane::test
