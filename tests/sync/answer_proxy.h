#pragma once
// A small HTTP proxy between one device and the local backend that holds or drops an
// answer on cue. Requests always reach the backend (so a held answer is one the backend
// has acted on); the answer of a request that a rule names is kept back until
// release(), or its connection is cut instead of answering. Every other byte passes
// through as it comes. One request at a time a connection, as the client sends them.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <deque>
#include <memory>

namespace qirvane::test {

class AnswerProxy : public QObject {
 public:
  enum class Act { hold, drop };

  explicit AnswerProxy(const QUrl& backend) : backend_(backend) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) open(s);
    });
    server_.listen(QHostAddress::LocalHost, 0);
  }

  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

  // The answers of the next `times` requests of that method whose path starts with prefix.
  void onNext(Act act, const QByteArray& method, const QString& prefix, int times = 1) { rules_.push_back({act, method, prefix, times}); }
  // How many answers are held now, and how many requests of that path have been sent on.
  int held() const { return int(held_.size()); }
  int seen(const QByteArray& method, const QString& prefix) const {
    int n = 0;
    for (const auto& r : log_) n += r.first == method && r.second.startsWith(prefix);
    return n;
  }
  // Hands every held answer to its device (one whose device gave up is lost).
  void release() {
    for (auto& h : std::exchange(held_, {})) {
      if (!h.link->device) continue;
      h.link->device->write(h.bytes);
      h.link->holding = false;
      pass(h.link);
    }
  }

 private:
  struct Rule {
    Act act;
    QByteArray method;
    QString prefix;
    int times;
  };
  struct Link {
    QPointer<QTcpSocket> device, backend;
    QByteArray fromDevice, fromBackend;
    qint64 deviceBodyLeft = 0;
    std::deque<std::pair<QByteArray, QString>> asked;  // method and path of each request sent on
    bool holding = false;
  };
  struct Held {
    std::shared_ptr<Link> link;
    QByteArray bytes;
  };

  void open(QTcpSocket* s) {
    auto link = std::make_shared<Link>();
    link->device = s;
    link->backend = new QTcpSocket(s);
    connect(s, &QTcpSocket::readyRead, this, [this, link] { fromDevice(link); });
    connect(link->backend, &QTcpSocket::readyRead, this, [this, link] {
      link->fromBackend += link->backend->readAll();
      pass(link);
    });
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    connect(link->backend, &QTcpSocket::disconnected, s, [s] { s->disconnectFromHost(); });
    link->backend->connectToHost(QHostAddress::LocalHost, quint16(backend_.port()));
  }

  // Forwards the device's bytes, noting each request head as it goes by.
  void fromDevice(const std::shared_ptr<Link>& link) {
    const QByteArray bytes = link->device->readAll();
    link->backend->write(bytes);
    link->fromDevice += bytes;
    for (;;) {
      if (link->deviceBodyLeft > 0) {
        const qint64 n = std::min<qint64>(link->deviceBodyLeft, link->fromDevice.size());
        link->fromDevice.remove(0, n);
        link->deviceBodyLeft -= n;
        if (link->deviceBodyLeft > 0) return;
      }
      const qsizetype end = link->fromDevice.indexOf("\r\n\r\n");
      if (end < 0) return;
      const QByteArray head = link->fromDevice.left(end);
      link->fromDevice.remove(0, end + 4);
      const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
      const QByteArray method = first.value(0);
      const QString path = QString::fromUtf8(first.value(1));
      link->asked.emplace_back(method, path);
      log_.emplace_back(method, path);
      link->deviceBodyLeft = lengthOf(head);
    }
  }

  // Hands on each whole answer of the backend, unless a rule names its request.
  void pass(const std::shared_ptr<Link>& link) {
    while (!link->holding && link->device) {
      const qsizetype end = link->fromBackend.indexOf("\r\n\r\n");
      if (end < 0) return;
      const qint64 total = end + 4 + lengthOf(link->fromBackend.left(end));
      if (link->fromBackend.size() < total) return;
      const QByteArray answer = link->fromBackend.left(total);
      link->fromBackend.remove(0, total);
      const auto asked = link->asked.empty() ? std::pair<QByteArray, QString>() : link->asked.front();
      if (!link->asked.empty()) link->asked.pop_front();
      const Rule* rule = nullptr;
      for (Rule& r : rules_)
        if (r.times > 0 && r.method == asked.first && asked.second.startsWith(r.prefix)) {
          rule = &r;
          --r.times;
          break;
        }
      if (!rule) {
        link->device->write(answer);
        continue;
      }
      if (rule->act == Act::drop) {
        link->device->abort();
        return;
      }
      link->holding = true;
      held_.push_back({link, answer});
    }
  }

  static qint64 lengthOf(const QByteArray& head) {
    for (const QByteArray& line : head.split('\n')) {
      const QByteArray l = line.trimmed();
      if (l.toLower().startsWith("content-length:")) return l.mid(15).trimmed().toLongLong();
    }
    return 0;
  }

  QUrl backend_;
  QTcpServer server_;
  QList<Rule> rules_;
  std::vector<Held> held_;
  std::vector<std::pair<QByteArray, QString>> log_;
};

}  // namespace qirvane::test
