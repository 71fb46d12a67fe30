#include "deep_link_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace qirvane {

namespace {
constexpr qint64 kMaxLinkBytes = 64 * 1024;
}

DeepLinkServer::DeepLinkServer(QString serverName, QObject* parent) : QObject(parent), name_(std::move(serverName)) {}

DeepLinkServer::~DeepLinkServer() = default;

QString DeepLinkServer::defaultServerName() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  const QByteArray hash = QCryptographicHash::hash(config.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  const QString name = QStringLiteral("qirvane-links-") + QString::fromLatin1(hash);
  // The user's runtime folder is private (0700), so the socket needs no permission
  // change of its own and binding it is an atomic "is somebody there" check.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? name : runtime + QLatin1Char('/') + name;
}

namespace {
bool someoneListens(const QString& name) {
  QLocalSocket probe;
  probe.connectToServer(name);
  return probe.waitForConnected(500);
}
}  // namespace

QString DeepLinkServer::linkFromArguments(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QUrl url(arguments[i], QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("qirvane")) return arguments[i];
  }
  return {};
}

bool DeepLinkServer::forward(const QString& serverName, const QString& link, int timeoutMs, int ackMs) {
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(link.toUtf8() + '\n');
  bool shown = false;
  if (socket.waitForBytesWritten(timeoutMs)) {
    // An instance that is ending (its window closed) never answers.
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine() && waited.elapsed() < ackMs &&
           socket.waitForReadyRead(int(std::max<qint64>(1, ackMs - waited.elapsed())))) {
    }
    shown = socket.canReadLine() && socket.readLine(64).trimmed() == kShown;
  }
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return shown;
}

bool DeepLinkServer::listen() {
  const bool inPrivateFolder = QDir::isAbsolutePath(name_);
  if (!server_) {
    server_ = new QLocalServer(this);
    // A bare name lands in the shared temporary folder: only this user may connect.
    if (!inPrivateFolder) server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &DeepLinkServer::accept);
  }
  if (server_->isListening()) return true;
  // With a permission option the new socket is moved into place over whatever is
  // there, so a live instance must be asked for first.
  if (!inPrivateFolder && someoneListens(name_)) return false;
  if (server_->listen(name_)) return true;
  if (someoneListens(name_)) return false;  // a live instance holds the name
  // What is left is the socket file of an instance that crashed.
  QLocalServer::removeServer(name_);
  return server_->listen(name_);
}

void DeepLinkServer::close() {
  if (server_) server_->close();
}

void DeepLinkServer::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLinkBytes) socket->abort();
        return;
      }
      const QString link = QString::fromUtf8(socket->readLine(kMaxLinkBytes)).trimmed();
      QPointer<QLocalSocket> guard(socket);
      emit linkReceived(link);  // the window is shown before the answer goes
      if (!guard) return;
      socket->write(QByteArray(kShown) + '\n');
      socket->flush();
      socket->disconnectFromServer();
    });
  }
}

}  // namespace qirvane
