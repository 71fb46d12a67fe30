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
#include <QUrl>
#include <QEventLoop>
#include <QElapsedTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

#include "core/backend/http_keep_alive.h"
#include "core/backend/local_backend_proof.h"
#include "core/util/log.h"
#include "loopback_peer.h"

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

// A port the system has free on the listening address now, and nothing listens on at
// any other address either, for this user's own backend when the usual one is held.
quint16 freePort(const QString& bind) {
  for (int tries = 0; tries < 20; ++tries) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress(bind), 0)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    if (!loopback::listenerUser(port)) return port;
  }
  return 0;
}

// True when nothing listens on the port now, at the listening address or any other of
// either family: this user's backend never shares its port number with another's
// listener (on the other family's loopback, say), which its own checks would meet.
bool portFree(const QString& bind, quint16 port) {
  QTcpServer probe;
  const bool free = probe.listen(QHostAddress(bind), port);
  probe.close();
  return free && !loopback::listenerUser(port);
}

QString urlOf(const QString& host, quint16 port) {
  const QString urlHost = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
  return QStringLiteral("http://%1:%2").arg(urlHost).arg(port);
}

// Real time, whatever clock the app runs on.
qint64 monotonicMs() {
  static const QElapsedTimer since = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return since.elapsed();
}

// How long the program's start waits for its backend's proof before the window shows;
// a backend that proves itself later is used from then on.
constexpr int kStartWaitMs = 3000;
// A backend started that has not proved itself within this is ended and started again.
constexpr qint64 kProofLimitMs = 15000;
// An end within this of its start counts as a failed start: the next waits longer.
constexpr qint64 kQuickEndMs = 3000;
// How often a port given by QIRVANE_BACKEND_PORT and held by another is looked at again.
constexpr int kHeldPortRetryMs = 5000;

// True when every socket that may take a connection to host:port is this user's: a
// listener of another user's (another account, root) that proves the key serves a copy
// of this user's backend data, and is not used.
bool listenerIsUsers(const QString& host, quint16 port) {
  return loopback::listenerUser(QHostAddress(host), port) == uint(::getuid());
}

void logCopyHeld(const QString& url) {
  logLine(kLog, QStringLiteral("what answers at %1 serves a copy of this user's backend data as another user; nothing "
                               "is sent to it").arg(url));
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
               QUrl(urlOf(host, port)).authority().toUtf8() + "\r\nConnection: close\r\n\r\n");
  const QByteArray expected = "\"" + localBackendProof(key, nonce, port) + "\"";
  QByteArray reply;
  while (!deadline.hasExpired() && reply.size() < 4096) {
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) break;
    reply += socket.readAll();
    if (reply.contains(expected)) return true;
  }
  return false;
}

QString LocalBackendLauncher::hostForBind(const QString& bind) {
  const QHostAddress address(bind);
  // Listening on every address of a family: this computer reaches it on that family's
  // loopback address (one bound to every IPv6 address takes no IPv4 connection).
  if (address.isNull() || address == QHostAddress::AnyIPv4) return QStringLiteral("127.0.0.1");
  if (address == QHostAddress::AnyIPv6 || address == QHostAddress::Any) return QStringLiteral("::1");
  // One address, loopback or not: only there.
  return address.toString();
}

LocalBackendLauncher::LocalBackendLauncher(Options options) : options_(std::move(options)) {
  proofTimer_.setInterval(50);
  QObject::connect(&proofTimer_, &QTimer::timeout, &context_, [this] { tryProof(); });
  againTimer_.setSingleShot(true);
  QObject::connect(&againTimer_, &QTimer::timeout, &context_, [this] { startAgain(); });
  lookTimer_.setInterval(options_.lookAgainMs);
  QObject::connect(&lookTimer_, &QTimer::timeout, &context_, [this] { lookForProgram(); });
}

LocalBackendLauncher::~LocalBackendLauncher() {
  stop();
  if (appPort_ != 0) http::KeepAlive::setConnectionGuard({});
}

bool LocalBackendLauncher::startIfNeeded() {
  if (hostedBackendSet(options_.configFile)) return false;
  program_ = options_.program.isEmpty()
                 ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qirvane-backend"))
                 : options_.program;
  // A developer's build keeps the backend elsewhere and scripts/run.sh starts it.
  if (!QFileInfo(program_).isExecutable()) return false;

  data_ = envText("QIRVANE_BACKEND_DATA",
                  QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                      .filePath(QStringLiteral("qirvane-backend/backend.sqlite")));
  bind_ = envText("QIRVANE_BACKEND_BIND", QStringLiteral("127.0.0.1"));
  bool portOk = false;
  const uint portValue = envText("QIRVANE_BACKEND_PORT", QStringLiteral("54321")).toUInt(&portOk);
  if (!portOk || portValue == 0 || portValue > 65535) {
    logLine(kLog, QStringLiteral("QIRVANE_BACKEND_PORT is not a port number; no local backend started"));
    return false;
  }
  quint16 port = quint16(portValue);
  portGiven_ = !qgetenv("QIRVANE_BACKEND_PORT").isEmpty();
  const QString folder = QFileInfo(data_).absolutePath();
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
  keyRun.start(program_, {QStringLiteral("print-key"), QStringLiteral("--data"), data_, QStringLiteral("--create")});
  if (!keyRun.waitForFinished(15000) || keyRun.exitStatus() != QProcess::NormalExit || keyRun.exitCode() != 0) {
    keyRun.kill();
    logLine(kLog, QStringLiteral("the local backend's key could not be read: %1")
                      .arg(QString::fromLocal8Bit(keyRun.readAllStandardError()).trimmed()));
    return false;
  }
  key_ = keyRun.readAllStandardOutput().trimmed();
  if (key_.isEmpty()) {
    logLine(kLog, QStringLiteral("the local backend gave no key"));
    return false;
  }

  host_ = hostForBind(bind_);
  port_ = port;
  appPort_ = port;

  // The key and, later, the user's password go only to a backend that proves it is this
  // user's own: any process of any user may listen on the port first.
  // Another's listener at another address of the port (the other family's loopback)
  // takes none of this program's connections, but a loopback backend does not share the
  // port number with it either.
  const bool answering = answers(host_, port, 300);
  if (answering || (isLoopback(bind_) && loopback::listenerUser(port))) {
    const bool proves = answering && provesKey(host_, port, key_, 3000);
    if (proves && listenerIsUsers(host_, port)) {
      adopted_ = true;
      proven_ = true;
      pointAppAt();
      setState(State::up);
      logLine(kLog, QStringLiteral("using the local backend that already answers at %1").arg(url_));
      return true;
    }
    if (proves)
      logCopyHeld(urlOf(host_, port));
    else if (answering)
      logLine(kLog, QStringLiteral("what answers at %1 is not this user's backend; nothing is sent to it").arg(urlOf(host_, port)));
    else
      logLine(kLog, QStringLiteral("port %1 is held by another at another address; nothing is sent there").arg(port));
    // Other computers know the backend by its port: only a loopback one moves.
    const quint16 other = portGiven_ || !isLoopback(bind_) ? 0 : freePort(bind_);
    if (other == 0) {
      // The app keeps its address and its session, and sends nothing: every connection
      // is refused until this user's own backend listens there.
      pointAppAt();
      setState(State::unavailable);
      if (isLoopback(bind_)) againTimer_.start(kHeldPortRetryMs);
      return false;
    }
    port_ = other;
    appPort_ = other;
  }

  if (isLoopback(bind_)) {
    pointAppAt();
    launch();
    // The window waits a little for the proof, so that a usual start signs in at once;
    // a start that loses its port meanwhile moves and proves itself here too.
    const QDeadlineTimer deadline(kStartWaitMs);
    while (!proven_ && !deadline.hasExpired() && state_ != State::unavailable)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    if (!proven_) logLine(kLog, QStringLiteral("the local backend has not answered yet; nothing is sent until it does"));
    return true;
  }

  // Serving other computers outlives this window: started once, not watched.
  const QStringList args{QStringLiteral("serve"), QStringLiteral("--data"), data_, QStringLiteral("--port"),
                         QString::number(port_.load()), QStringLiteral("--bind"), bind_};
  if (!QProcess::startDetached(program_, args, QString(), &detachedPid_)) {
    logLine(kLog, QStringLiteral("the local backend did not start"));
    detachedPid_ = 0;
    return false;
  }
  const QDeadlineTimer deadline(15000);
  while (!(answers(host_, port_, 200) && provesKey(host_, port_, key_, 1000))) {
    if (deadline.hasExpired()) {
      logLine(kLog, QStringLiteral("the local backend does not answer at %1").arg(url_));
      url_.clear();
      return false;
    }
    QThread::msleep(50);
  }
  adopted_ = true;
  proven_ = true;
  pointAppAt();
  setState(State::up);
  logLine(kLog, QStringLiteral("started the local backend at %1").arg(url_));
  return true;
}

void LocalBackendLauncher::launch() {
  const QStringList args{QStringLiteral("serve"), QStringLiteral("--data"), data_, QStringLiteral("--port"),
                         QString::number(port_.load()), QStringLiteral("--bind"), bind_};
  adopted_ = false;
  proven_ = false;
  auto* child = new QProcess(&context_);
  child_ = child;
  child->setProcessChannelMode(QProcess::ForwardedChannels);
  // The backend ends with this program however it ends (a crash, a lost display, a
  // kill): the system sends it SIGTERM when this process goes, and it closes its store.
  // In a process group of its own, a terminal's Ctrl-C or hang-up reaches this program
  // only, which then stops it.
  const pid_t parent = ::getpid();
  child->setChildProcessModifier([parent] {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::raise(SIGTERM);  // the parent ended before the line above
  });
  QObject::connect(child, &QProcess::finished, &context_, [this, child] { childEnded(child); });
  QObject::connect(child, &QProcess::errorOccurred, &context_, [this, child](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) childEnded(child);
  });
  startedAtMs_ = monotonicMs();
  if (state_ != State::down) setState(State::starting);
  child->start(program_, args);
  if (child_ == child) childPid_ = child->processId();
  proofTimer_.start();
}

void LocalBackendLauncher::childEnded(QProcess* child) {
  if (child != child_) return;
  // From here on nothing goes to the port until a backend proves itself there again.
  proven_ = false;
  childPid_ = 0;
  child_ = nullptr;
  child->deleteLater();
  proofTimer_.stop();
  if (stopping_) return;
  const bool quick = monotonicMs() - startedAtMs_ < kQuickEndMs;
  quickEnds_ = quick ? quickEnds_ + 1 : 0;
  QString how;
  if (child->error() == QProcess::FailedToStart)
    how = QStringLiteral("the local backend did not start (%1)").arg(child->errorString());
  else if (child->exitStatus() == QProcess::CrashExit)
    how = QStringLiteral("the local backend ended on signal %1").arg(child->exitCode());
  else
    how = QStringLiteral("the local backend ended (exit code %1)").arg(child->exitCode());
  if (programGone()) {
    logLine(kLog, how);
    return;
  }
  logLine(kLog, how + QStringLiteral("; starting it again"));
  setState(State::down);
  againTimer_.start(quickEnds_ == 0 ? 0 : std::min(10000, 250 << std::min(quickEnds_ - 1, 6)));
}

bool LocalBackendLauncher::programGone() {
  if (QFileInfo(program_).isExecutable()) return false;
  // Removed from this computer (the package uninstalled) under the running program:
  // nothing is started again, and the window says why.
  if (state_ != State::gone)
    logLine(kLog, QStringLiteral("%1 is no longer installed; the local backend is started again once it is back").arg(program_));
  againTimer_.stop();
  gone_ = true;
  setState(State::gone);
  // Looked for again now and then, and whenever the app tries to reach it ("Sync now").
  if (!stopping_) lookTimer_.start();
  return true;
}

void LocalBackendLauncher::lookForProgram() {
  if (!gone_ || stopping_) {
    lookTimer_.stop();
    return;
  }
  if (!QFileInfo(program_).isExecutable()) return;
  lookTimer_.stop();
  gone_ = false;
  quickEnds_ = 0;
  logLine(kLog, QStringLiteral("%1 is installed again; starting the local backend").arg(program_));
  setState(State::down);
  startAgain();
}

void LocalBackendLauncher::startAgain() {
  if (stopping_ || child_ || (adopted_ && proven_)) return;
  if (programGone()) return;
  if (!portFree(bind_, port_)) {
    // Still this user's own, started by hand or by another program on the same data:
    // used as it is rather than a second server on one data file.
    if (answers(host_, port_, 300) && provesKey(host_, port_, key_, 1000)) {
      if (listenerIsUsers(host_, port_)) {
        adopted_ = true;
        proven_ = true;
        setState(State::up);
        logLine(kLog, QStringLiteral("using the local backend that now answers at port %1").arg(port_.load()));
        return;
      }
      logCopyHeld(urlOf(host_, port_));
    }
    if (portGiven_ || !isLoopback(bind_)) {
      if (state_ != State::unavailable)
        logLine(kLog, QStringLiteral("port %1 is held by another; nothing is sent to it").arg(port_.load()));
      setState(State::unavailable);
      againTimer_.start(kHeldPortRetryMs);
      return;
    }
    const quint16 other = freePort(bind_);
    if (other == 0) {
      againTimer_.start(kHeldPortRetryMs);
      return;
    }
    logLine(kLog, QStringLiteral("port %1 is held by another; this user's backend moves to port %2").arg(port_.load()).arg(other));
    port_ = other;
  }
  launch();
}

void LocalBackendLauncher::tryProof() {
  if (!child_ || proven_) {
    proofTimer_.stop();
    return;
  }
  if (monotonicMs() - startedAtMs_ > kProofLimitMs) {
    logLine(kLog, QStringLiteral("the local backend does not answer at port %1; it is started again").arg(port_.load()));
    child_->kill();
    return;
  }
  // Asked only once the backend started listens there itself.
  if (!listenerIsOurs() || !provesKey(host_, port_, key_, 1000)) return;
  proven_ = true;
  proofTimer_.stop();
  setState(State::up);
  const QString urlHost = host_.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host_) : host_;
  logLine(kLog, QStringLiteral("started the local backend at http://%1:%2").arg(urlHost).arg(port_.load()));
}

bool LocalBackendLauncher::listenerIsOurs() const {
  // Judged at the address this program's connections go to: another's listener on the
  // port at another address (the other family's loopback) takes none of them.
  const quint16 port = port_;
  const QHostAddress host(host_);
  if (adopted_) return loopback::listenerUser(host, port) == uint(::getuid());
  return loopback::listenerIsProcess(host, port, childPid_);
}

quint16 LocalBackendLauncher::route(const QString& host, quint16 port) {
  if (host != host_ || port != appPort_) return port;  // not the local backend's address
  if (gone_) QMetaObject::invokeMethod(&context_, [this] { lookForProgram(); }, Qt::QueuedConnection);
  if (!proven_) return 0;
  if (!adopted_ && !loopback::processRuns(childPid_)) return 0;
  if (!listenerIsOurs()) {
    // One used as it was found has gone: this user's own is started instead.
    QMetaObject::invokeMethod(&context_, [this] {
      if (!adopted_ || !proven_ || listenerIsOurs()) return;
      proven_ = false;
      logLine(kLog, QStringLiteral("the local backend no longer answers; starting it again"));
      setState(State::down);
      startAgain();
    }, Qt::QueuedConnection);
    return 0;
  }
  return port_;
}

bool LocalBackendLauncher::reachesOwn(const QTcpSocket& socket) {
  if (socket.peerName() != host_ || (socket.peerPort() != port_ && socket.peerPort() != appPort_)) return true;
  return proven_ && socket.peerPort() == port_ && loopback::peerUser(socket) == uint(::getuid()) && listenerIsOurs();
}

void LocalBackendLauncher::setState(State s) {
  if (s == state_) return;
  state_ = s;
  if (listener_) listener_(s);
}

void LocalBackendLauncher::pointAppAt() {
  const QString urlHost = host_.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host_) : host_;
  url_ = QStringLiteral("http://%1:%2").arg(urlHost).arg(appPort_);
  qputenv("QIRVANE_BACKEND_KEY", key_);
  qputenv("QIRVANE_BACKEND_URL", url_.toUtf8());
  // It sends no mail: the one-time codes are written to its mail drop beside the data,
  // which the password reset names.
  const QFileInfo dataFile(data_);
  qputenv("QIRVANE_BACKEND_MAIL_DROP",
          QDir::toNativeSeparators(dataFile.absoluteDir().filePath(dataFile.completeBaseName() + QStringLiteral("-mail.txt")))
              .toLocal8Bit());
  // Every new connection of the app's client to that address is asked about here first.
  http::KeepAlive::setConnectionGuard(
      {[this](const QString& host, quint16 port) { return route(host, port); },
       [this](const QTcpSocket& socket) { return reachesOwn(socket); }});
}

void LocalBackendLauncher::stop() {
  stopping_ = true;
  proven_ = false;
  againTimer_.stop();
  lookTimer_.stop();
  proofTimer_.stop();
  if (detachedPid_ != 0) {
    // The other computers reach it at this computer's own network address, not at the
    // loopback one this window used: name where it listens and its port.
    std::fprintf(stderr,
                 "qirvane-backend keeps serving other computers (listening on %s, port %u; process %lld); stop it "
                 "with: kill %lld\n",
                 bind_.toLocal8Bit().constData(), unsigned(port_.load()), static_cast<long long>(detachedPid_),
                 static_cast<long long>(detachedPid_));
    std::fflush(stderr);
    detachedPid_ = 0;
  }
  QProcess* child = child_;
  if (!child) return;
  child_ = nullptr;
  childPid_ = 0;
  if (child->state() != QProcess::NotRunning) {
    child->terminate();
    if (!child->waitForFinished(3000)) {
      child->kill();
      child->waitForFinished(1000);
    }
  }
  delete child;
}

}  // namespace qirvane
