#include "host.h"

#include <QApplication>

#include <sys/stat.h>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QIcon>
#include <QLockFile>
#include <QPointer>
#include <QTimer>
#include <QStandardPaths>

#include <QDateTime>
#include <QFileInfo>

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <cstdio>
#include <ctime>

#include "core/l10n/language_notifier.h"
#include "core/providers/shared_providers.h"
#include "core/l10n/strings.h"
#include "core/platform/plugin_registry.h"
#include "core/util/local_zone.h"
#include "core/util/log.h"
#include "core/util/quit_signals.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "deep_link_server.h"
#include "local_backend_launcher.h"
#include "backend_notice.h"

#ifndef QIRVANE_VERSION
#define QIRVANE_VERSION "0.0.0"
#endif

namespace qirvane {

void prepareMainWindow(MainWindow* window, PluginRegistry* registry, const HostEnvironment& env, const AppEntry& entry) {
  RegisterGeneratedPlugins(registry, env);
  window->setLibraryContent(registry, entry);
}

namespace {
// Milliseconds since the launcher's timestamp (QIRVANE_LAUNCH_NS, wall-clock
// nanoseconds) when given, otherwise since main started.
double elapsedSinceLaunch(const QElapsedTimer& sinceMain) {
  const QByteArray launch = qgetenv("QIRVANE_LAUNCH_NS");
  bool ok = false;
  const qint64 launchNs = launch.toLongLong(&ok);
  if (!ok) return sinceMain.nsecsElapsed() / 1e6;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const qint64 nowNs = qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
  return (nowNs - launchNs) / 1e6;
}
// How long a start waits for an ending one to let go of its databases.
constexpr int kEndingWaitMs = 15000;

// What escapes an event handler (a click's slot, a timer, a menu) is logged and shown
// as the error snack; the program and its window go on.
class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    return deliverGuarded(receiver, [&] { return QApplication::notify(receiver, event); });
  }
};

// The program runs for this user on another display (another login): this start says
// so in a window on its own screen and ends.
int openOnAnotherDisplay() {
  logLine("[host] ", QStringLiteral("Qirvane is open for this user on another display"));
  tellAlreadyOpen();
  return 1;
}

// Quits the application once the main window has closed (a close it refused leaves
// the window shown).
class QuitWithWindow : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      QPointer<QWidget> window = qobject_cast<QWidget*>(watched);
      QTimer::singleShot(0, qApp, [window] {
        if (!window || !window->isVisible()) QCoreApplication::quit();
      });
    }
    return QObject::eventFilter(watched, event);
  }
};
}  // namespace

namespace {
std::mutex logMutex;
std::FILE* logFile = nullptr;
QtMessageHandler toolkitHandler = nullptr;

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
    std::fputs(kNoDisplayText, stderr);
    std::_Exit(1);
  }
  {
    const std::lock_guard<std::mutex> lock(logMutex);
    if (logFile) {
      const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + message.toUtf8() + '\n';
      std::fwrite(line.constData(), 1, size_t(line.size()), logFile);
      std::fflush(logFile);
    }
  }
  if (toolkitHandler) toolkitHandler(type, context, message);
  else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
}  // namespace

void handleMessages() {
  QtMessageHandler previous = qInstallMessageHandler(onMessage);
  if (previous != onMessage) toolkitHandler = previous;
}

void keepLogFile(const QString& path) {
  constexpr qint64 kLimit = 1024 * 1024;
  if (QFileInfo(path).size() > kLimit) {
    QFile::remove(path + QStringLiteral(".1"));
    QFile::rename(path, path + QStringLiteral(".1"));
  }
  std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "a");
  if (!f) return;
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  const std::lock_guard<std::mutex> lock(logMutex);
  if (logFile) std::fclose(logFile);
  logFile = f;
}

void protectDataFolder(const QString& folder) {
  constexpr QFile::Permissions kFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  constexpr QFile::Permissions kFile = QFile::ReadOwner | QFile::WriteOwner;
  QDir().mkpath(folder);
  QFile::setPermissions(folder, kFolder);
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo entry = it.fileInfo();
    if (entry.isSymLink()) continue;  // its target is not the folder's
    QFile::setPermissions(entry.filePath(), entry.isDir() ? kFolder : kFile);
  }
}

int runQirvane(int argc, char** argv, const AppEntry& entry) {
  QElapsedTimer sinceMain;
  sinceMain.start();
  readLocalZoneOnce();
  GuardedApplication app(argc, argv);
  showSpawnFailuresAsSnacks();
  QApplication::setApplicationName(QStringLiteral("Qirvane"));
  QApplication::setApplicationVersion(QStringLiteral(QIRVANE_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("qirvane"));
  QApplication::setQuitOnLastWindowClosed(true);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon/logo.png")));
  // Ended from outside (the session's end, a kill, Ctrl-C), the program ends as on a
  // close: whatever the window would ask, the databases are let go and the local
  // backend is stopped.
  handleEndingSignals(&app, {SIGTERM, SIGHUP, SIGINT}, [](int signal) {
    logLine("[host] ", QStringLiteral("ending on signal %1").arg(signal));
    QCoreApplication::exit(128 + signal);
  });

  const QString link = DeepLinkServer::linkFromArguments(QApplication::arguments());
  const QString serverName = DeepLinkServer::defaultServerName();
  // A running one on this display shows its window and answers: this start is done.
  DeepLinkServer::Answer answer = DeepLinkServer::forward(serverName, link);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // A running one started from a login with another runtime folder (or with none)
  // listens under the name it kept in the data folder.
  if (const QString kept = DeepLinkServer::recordedName(data); answer == DeepLinkServer::Answer::none && !kept.isEmpty() &&
                                                               kept != serverName)
    answer = DeepLinkServer::forward(kept, link);
  if (answer == DeepLinkServer::Answer::shown) return 0;
  if (answer == DeepLinkServer::Answer::elsewhere) return openOnAnotherDisplay();
  // None answered. One may still be ending (its window closed): its account databases
  // are its own until it has ended, and two processes never open one.
  protectDataFolder(data);
  // What the program makes from here on (the account databases and their logs, the
  // media cache, the local backend's files) is the user's alone from the start.
  ::umask(077);
  // Everything the program and its local backend say is kept for the administrator too.
  keepLogFile(data + QStringLiteral("/qirvane.log"));
  QLockFile instance(data + QStringLiteral("/instance.lock"));
  instance.setStaleLockTime(0);  // held for the whole run; only a dead holder's lock is stale
  if (!instance.tryLock(kEndingWaitMs)) {
    logLine("[host] ", QStringLiteral("another Qirvane still holds the account databases"));
    tellAlreadyOpen();
    return 1;
  }
  QFile::setPermissions(data + QStringLiteral("/instance.lock"), QFile::ReadOwner | QFile::WriteOwner);
  DeepLinkServer links(serverName);
  if (!links.listen()) {
    // Another start won the name between our two tries: it is the running one.
    const DeepLinkServer::Answer raced = DeepLinkServer::forward(serverName, link);
    if (raced == DeepLinkServer::Answer::shown) return 0;
    if (raced == DeepLinkServer::Answer::elsewhere) return openOnAnotherDisplay();
    logLine("[host] ", QStringLiteral("links from a second start cannot be received"));
  } else {
    links.recordName(data);
  }
  // From the window's close on, a second start is not handed to this process, which
  // is ending: it starts on its own once this one has let go of its databases.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &links, &DeepLinkServer::close);

  // An installed Qirvane starts the local backend installed beside it when no hosted
  // backend is set; it outlives the window (declared first) and stops after it.
  LocalBackendLauncher backend({QString(), QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                                               .filePath(QStringLiteral("preferences.ini"))});
  backend.startIfNeeded();

  PluginRegistry registry;
  MainWindow window;
  prepareMainWindow(&window, &registry, HostEnvironment{&window, &links, link}, entry);

  const QByteArray report = qgetenv("QIRVANE_REPORT_FIRST_PAINT");
  if (!report.isEmpty()) {
    const bool closeAfter = report != "keep";
    QObject::connect(&window, &MainWindow::firstPainted, &window, [&window, &sinceMain, closeAfter] {
      std::printf("first paint: %.1f ms\n", elapsedSinceLaunch(sinceMain));
      std::fflush(stdout);
      if (closeAfter) window.close();
    });
  }
  // The program ends with its window: nothing else it may still show keeps it running.
  QuitWithWindow quitWithWindow;
  window.installEventFilter(&quitWithWindow);
  window.show();
  // While the local backend is not there (ended, or its port another's), or another
  // shop's backend answers at the backend's address, the window says so.
  new LocalBackendNotice(backend, &window, backendClient());
  return QApplication::exec();
}

}  // namespace qirvane
