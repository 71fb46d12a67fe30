#include "deep_link_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include "core/util/log.h"

namespace qirvane {

namespace {
constexpr qint64 kMaxLinkBytes = 64 * 1024;
// The start's message: its link and its place, a line each.
constexpr qint64 kMaxMessageBytes = kMaxLinkBytes + 4096;

// An X display as one server names it: ":0", "unix:0" and ":0.0" are the same one.
QString xDisplay(const QString& name) {
  static const QRegularExpression form(QStringLiteral("^(.*):(\\d+)(\\.\\d+)?$"));
  const QRegularExpressionMatch m = form.match(name.trimmed());
  if (!m.hasMatch()) return name.trimmed();
  const QString host = m.captured(1) == QLatin1String("unix") ? QString() : m.captured(1);
  return host + QLatin1Char(':') + m.captured(2);
}

QString envText(const char* name) { return QString::fromLocal8Bit(qgetenv(name)).trimmed(); }
}  // namespace

DeepLinkServer::DeepLinkServer(QString serverName, QString place, QObject* parent)
    : QObject(parent), name_(std::move(serverName)), place_(std::move(place)) {}

QString DeepLinkServer::thisPlace() {
  QJsonObject place;
  if (const QString x = envText("DISPLAY"); !x.isEmpty()) place[QStringLiteral("x")] = xDisplay(x);
  QString wayland = envText("WAYLAND_DISPLAY");
  if (wayland.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    wayland = QStringLiteral("wayland-0");  // what the platform connects to when none is named
  if (!wayland.isEmpty()) {
    // A name is a socket in the runtime folder.
    const QString runtime = envText("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(wayland) && !runtime.isEmpty()) wayland = runtime + QLatin1Char('/') + wayland;
    place[QStringLiteral("wayland")] = QDir::cleanPath(wayland);
  }
  if (const QString session = envText("XDG_SESSION_ID"); !session.isEmpty()) place[QStringLiteral("session")] = session;
  return QString::fromUtf8(QJsonDocument(place).toJson(QJsonDocument::Compact));
}

bool DeepLinkServer::samePlace(const QString& a, const QString& b) {
  const QJsonObject one = QJsonDocument::fromJson(a.toUtf8()).object();
  const QJsonObject two = QJsonDocument::fromJson(b.toUtf8()).object();
  const auto both = [&](const char* key) { return one.contains(QLatin1String(key)) && two.contains(QLatin1String(key)); };
  const auto equal = [&](const char* key) { return one.value(QLatin1String(key)) == two.value(QLatin1String(key)); };
  // The display decides: a window shown on it is on that screen, whichever session
  // started the program.
  if (both("wayland")) return equal("wayland");
  if (both("x")) return equal("x");
  const auto hasDisplay = [](const QJsonObject& o) {
    return o.contains(QLatin1String("x")) || o.contains(QLatin1String("wayland"));
  };
  if (hasDisplay(one) || hasDisplay(two)) return false;
  // Neither names a display (a console's or an offscreen platform): their login sessions.
  return !both("session") || equal("session");
}

DeepLinkServer::~DeepLinkServer() = default;

QString DeepLinkServer::defaultServerName() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  const QByteArray hash = QCryptographicHash::hash(config.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  const QString name = QStringLiteral("qirvane-links-") + QString::fromLatin1(hash);
  // The user's runtime folder is private (0700), so the socket needs no permission
  // change of its own and binding it is an atomic "is somebody there" check. A login
  // without one uses the program's data folder, as private: asking for the runtime
  // location there would make a folder in the system's temporary folder that stays.
  const bool runtimeSet = !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR");
  const QString folder = QStandardPaths::writableLocation(runtimeSet ? QStandardPaths::RuntimeLocation
                                                                     : QStandardPaths::AppDataLocation);
  if (folder.isEmpty()) return name;
  if (!runtimeSet && !QFileInfo::exists(folder) && QDir().mkpath(folder))
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return folder + QLatin1Char('/') + name;
}

namespace {
QString recordFile(const QString& dataFolder) { return dataFolder + QStringLiteral("/links-socket"); }
}  // namespace

void DeepLinkServer::recordName(const QString& dataFolder) const {
  QSaveFile f(recordFile(dataFolder));
  if (!f.open(QIODevice::WriteOnly)) return;
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(name_.toUtf8());
  f.commit();
}

QString DeepLinkServer::recordedName(const QString& dataFolder) {
  QFile f(recordFile(dataFolder));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.read(4096)).trimmed();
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

DeepLinkServer::Answer DeepLinkServer::forward(const QString& serverName, const QString& link, int timeoutMs, int ackMs,
                                               const QString& place) {
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(timeoutMs)) return Answer::none;
  socket.write(link.toUtf8() + '\n' + place.toUtf8() + '\n');
  Answer answer = Answer::none;
  if (socket.waitForBytesWritten(timeoutMs)) {
    // An instance that is ending (its window closed) never answers.
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine() && waited.elapsed() < ackMs &&
           socket.waitForReadyRead(int(std::max<qint64>(1, ackMs - waited.elapsed())))) {
    }
    const QByteArray line = socket.canReadLine() ? socket.readLine(64).trimmed() : QByteArray();
    if (line == kShown) answer = Answer::shown;
    else if (line == kElsewhere) answer = Answer::elsewhere;
  }
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return answer;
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
      // The whole message: the link's line and the place's.
      const QByteArray waiting = socket->peek(kMaxMessageBytes);
      const qsizetype linkEnd = waiting.indexOf('\n');
      const qsizetype placeEnd = linkEnd < 0 ? -1 : waiting.indexOf('\n', linkEnd + 1);
      if (placeEnd < 0) {
        if (socket->bytesAvailable() >= kMaxMessageBytes || linkEnd > kMaxLinkBytes) socket->abort();
        return;
      }
      const QByteArray message = socket->read(placeEnd + 1);
      const QString link = QString::fromUtf8(message.left(linkEnd)).trimmed();
      const QString place = QString::fromUtf8(message.mid(linkEnd + 1, placeEnd - linkEnd - 1));
      if (!samePlace(place, place_)) {
        // Another display of this user (another login): the window stays on its own
        // screen, and the start there says where it is.
        logLine("[host] ", QStringLiteral("a start on another display was told Qirvane is open here"));
        socket->write(QByteArray(kElsewhere) + '\n');
        socket->flush();
        socket->disconnectFromServer();
        return;
      }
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
