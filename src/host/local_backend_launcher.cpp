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
#include <QTcpSocket>
#include <QThread>

#include <cstdio>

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

bool isLoopback(const QString& bind) {
  const QHostAddress a(bind);
  return !a.isNull() && a.isLoopback();
}

}  // namespace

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
  const quint16 port = quint16(portValue);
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
  url_ = QStringLiteral("http://%1:%2").arg(urlHost).arg(port);
  qputenv("QIRVANE_BACKEND_KEY", key);
  qputenv("QIRVANE_BACKEND_URL", url_.toUtf8());

  if (answers(host, port, 300)) {
    logLine(kLog, QStringLiteral("using the local backend that already answers at %1").arg(url_));
    return true;
  }

  const QStringList args{QStringLiteral("serve"), QStringLiteral("--data"), data, QStringLiteral("--port"),
                         QString::number(port), QStringLiteral("--bind"), bind};
  if (isLoopback(bind)) {
    child_ = std::make_unique<QProcess>();
    child_->setProcessChannelMode(QProcess::ForwardedChannels);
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
  // Wait for it to listen, a few seconds at most, before the app signs in.
  const QDeadlineTimer deadline(5000);
  while (!answers(host, port, 200)) {
    if (child_ && child_->state() == QProcess::NotRunning) {
      logLine(kLog, QStringLiteral("the local backend ended at its start (exit code %1)").arg(child_->exitCode()));
      child_.reset();
      return false;
    }
    if (deadline.hasExpired()) {
      logLine(kLog, QStringLiteral("the local backend does not answer at %1").arg(url_));
      break;
    }
    QThread::msleep(50);
  }
  logLine(kLog, QStringLiteral("started the local backend at %1").arg(url_));
  return true;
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
