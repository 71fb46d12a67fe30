#include "local_backend_launcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

#include "core/backend/local_backend_proof.h"
#include "core/util/log.h"

namespace qirvane {

namespace {

constexpr const char* kLog = "[backend] ";

QString envText(const char* name, const QString& fallback) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}

bool hostedBackendSet(const QString& configFile) {
  if (!qgetenv("QIRVANE_BACKEND_URL").isEmpty() && !qgetenv("QIRVANE_BACKEND_KEY").isEmpty()) return true;
  if (configFile.isEmpty() || !QFileInfo::exists(configFile)) return false;
  QSettings ini(configFile, QSettings::IniFormat);
  return !ini.value(QStringLiteral("backend/url")).toString().isEmpty();
}

bool answers(const QString& host, quint16 port, int waitMs) {
  QTcpSocket socket;
  socket.connectToHost(host, port);
  const bool ok = socket.waitForConnected(waitMs);
  socket.abort();
  return ok;
}

// A port the system has free on the listening address now, for this user's own backend
// when the usual one is held by another.
quint16 freePort(const QString& bind) {
  QTcpServer probe;
  if (!probe.listen(QHostAddress(bind), 0)) return 0;
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

bool isLoopback(const QString& bind) {
  const QHostAddress a(bind);
  return !a.isNull() && a.isLoopback();
}

}  // namespace

bool LocalBackendLauncher::provesKey(const QString& host, quint16 port, const QByteArray& key, int waitMs) {
  QByteArray raw(16, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), 4);
  const QByteArray nonce = raw.toHex();
  QTcpSocket socket;
  socket.connectToHost(host, port);
  const QDeadlineTimer deadline(waitMs);
  if (!socket.waitForConnected(int(deadline.remainingTime()))) return false;
  socket.write("GET " + QByteArray(kLocalBackendProofPath) + "?nonce=" + nonce + " HTTP/1.1\r\nHost: " +
               host.toUtf8() + "\r\nConnection: close\r\n\r\n");
  const QByteArray expected = "\"" + localBackendProof(key, nonce, port) + "\"";
  QByteArray reply;
  while (!deadline.hasExpired() && reply.size() < 4096) {
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) break;
    reply += socket.readAll();
    if (reply.contains(expected)) return true;
  }
  return false;
}

LocalBackendLauncher::LocalBackendLauncher(Options options) : options_(std::move(options)) {}

LocalBackendLauncher::~LocalBackendLauncher() { stop(); }

bool LocalBackendLauncher::startIfNeeded() {
  if (hostedBackendSet(options_.configFile)) return false;
  const QString program = options_.program.isEmpty()
                              ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qirvane-backend"))
                              : options_.program;
  // A developer's build keeps the backend elsewhere and scripts/run.sh starts it.
  if (!QFileInfo(program).isExecutable()) return false;

  const QString data = envText(
      "QIRVANE_BACKEND_DATA",
      QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
          .filePath(QStringLiteral("qirvane-backend/backend.sqlite")));
  const QString bind = envText("QIRVANE_BACKEND_BIND", QStringLiteral("127.0.0.1"));
  bool portOk = false;
  const uint portValue = envText("QIRVANE_BACKEND_PORT", QStringLiteral("54321")).toUInt(&portOk);
  if (!portOk || portValue == 0 || portValue > 65535) {
    logLine(kLog, QStringLiteral("QIRVANE_BACKEND_PORT is not a port number; no local backend started"));
    return false;
  }
  quint16 port = quint16(portValue);
  const bool portGiven = !qgetenv("QIRVANE_BACKEND_PORT").isEmpty();
  const QString folder = QFileInfo(data).absolutePath();
  if (!QFileInfo::exists(folder)) {
    if (!QDir().mkpath(folder)) {
      logLine(kLog, QStringLiteral("cannot make the backend's data folder %1").arg(folder));
      return false;
    }
    // Password hashes and the signing key live there: the user's alone.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // The public key the app sends: made once and kept in the data file.
  QProcess keyRun;
  keyRun.start(program, {QStringLiteral("print-key"), QStringLiteral("--data"), data, QStringLiteral("--create")});
  if (!keyRun.waitForFinished(15000) || keyRun.exitStatus() != QProcess::NormalExit || keyRun.exitCode() != 0) {
    keyRun.kill();
    logLine(kLog, QStringLiteral("the local backend's key could not be read: %1")
                      .arg(QString::fromLocal8Bit(keyRun.readAllStandardError()).trimmed()));
    return false;
  }
  const QByteArray key = keyRun.readAllStandardOutput().trimmed();
  if (key.isEmpty()) {
    logLine(kLog, QStringLiteral("the local backend gave no key"));
    return false;
  }

  // This computer reaches the backend on the loopback address whatever it listens on.
  QString host = QStringLiteral("127.0.0.1");
  const QHostAddress bindAddress(bind);
  if (!bindAddress.isNull() && !bindAddress.isLoopback() && bindAddress != QHostAddress::AnyIPv4 &&
      bindAddress != QHostAddress::AnyIPv6 && bindAddress != QHostAddress::Any)
    host = bind;
  const QString urlHost = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
  const auto urlFor = [&urlHost](quint16 p) { return QStringLiteral("http://%1:%2").arg(urlHost).arg(p); };
  url_ = urlFor(port);

  // The key and, later, the user's password go only to a backend that proves it is this
  // user's own: any process of any user may listen on the port first.
  if (answers(host, port, 300)) {
    if (provesKey(host, port, key, 3000)) {
      pointAppAt(key);
      logLine(kLog, QStringLiteral("using the local backend that already answers at %1").arg(url_));
      return true;
    }
    logLine(kLog, QStringLiteral("what answers at %1 is not this user's backend; nothing is sent to it").arg(url_));
    // Other computers know the backend by its port: only a loopback one moves.
    const quint16 other = portGiven || !isLoopback(bind) ? 0 : freePort(bind);
    if (other == 0) {
      notOwn_ = true;
      url_.clear();
      return false;
    }
    port = other;
    url_ = urlFor(port);
  }

  const QStringList args{QStringLiteral("serve"), QStringLiteral("--data"), data, QStringLiteral("--port"),
                         QString::number(port), QStringLiteral("--bind"), bind};
  if (isLoopback(bind)) {
    child_ = std::make_unique<QProcess>();
    child_->setProcessChannelMode(QProcess::ForwardedChannels);
    // The backend ends with this program however it ends (a crash, a lost display, a
    // kill): the system sends it SIGTERM when this process goes, and it closes its store.
    // In a process group of its own, a terminal's Ctrl-C or hang-up reaches this program
    // only, which then stops it.
    const pid_t parent = ::getpid();
    child_->setChildProcessModifier([parent] {
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::raise(SIGTERM);  // the parent ended before the line above
    });
    child_->start(program, args);
    if (!child_->waitForStarted(5000)) {
      logLine(kLog, QStringLiteral("the local backend did not start: %1").arg(child_->errorString()));
      child_.reset();
      return false;
    }
  } else {
    // Serving other computers outlives this window.
    if (!QProcess::startDetached(program, args, QString(), &detachedPid_)) {
      logLine(kLog, QStringLiteral("the local backend did not start"));
      detachedPid_ = 0;
      return false;
    }
  }
  // Wait for it to listen, a few seconds at most, before the app signs in; the app is
  // pointed at it only once it has proved to be the one just started with this user's data.
  const QDeadlineTimer deadline(15000);
  while (!(answers(host, port, 200) && provesKey(host, port, key, 1000))) {
    if (child_ && child_->state() == QProcess::NotRunning) {
      logLine(kLog, QStringLiteral("the local backend ended at its start (exit code %1)").arg(child_->exitCode()));
      child_.reset();
      url_.clear();
      return false;
    }
    if (deadline.hasExpired()) {
      logLine(kLog, QStringLiteral("the local backend does not answer at %1").arg(url_));
      stop();
      url_.clear();
      return false;
    }
    QThread::msleep(50);
  }
  pointAppAt(key);
  logLine(kLog, QStringLiteral("started the local backend at %1").arg(url_));
  return true;
}

void LocalBackendLauncher::pointAppAt(const QByteArray& key) {
  qputenv("QIRVANE_BACKEND_KEY", key);
  qputenv("QIRVANE_BACKEND_URL", url_.toUtf8());
}

void LocalBackendLauncher::stop() {
  if (detachedPid_ != 0) {
    std::fprintf(stderr,
                 "qirvane-backend keeps serving other computers at %s (process %lld); stop it with: kill %lld\n",
                 url_.toLocal8Bit().constData(), static_cast<long long>(detachedPid_),
                 static_cast<long long>(detachedPid_));
    std::fflush(stderr);
    detachedPid_ = 0;
  }
  if (!child_) return;
  if (child_->state() != QProcess::NotRunning) {
    child_->terminate();
    if (!child_->waitForFinished(3000)) {
      child_->kill();
      child_->waitForFinished(1000);
    }
  }
  child_.reset();
}

}  // namespace qirvane
