#include "host.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QStandardPaths>

#include <cstdio>
#include <ctime>

#include "core/platform/plugin_registry.h"
#include "core/util/local_zone.h"
#include "core/util/log.h"
#include "deep_link_server.h"
#include "local_backend_launcher.h"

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
}  // namespace

int runQirvane(int argc, char** argv, const AppEntry& entry) {
  QElapsedTimer sinceMain;
  sinceMain.start();
  readLocalZoneOnce();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Qirvane"));
  QApplication::setApplicationVersion(QStringLiteral(QIRVANE_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("qirvane"));
  QApplication::setQuitOnLastWindowClosed(true);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon/logo.png")));

  const QString link = DeepLinkServer::linkFromArguments(QApplication::arguments());
  const QString serverName = DeepLinkServer::defaultServerName();
  if (DeepLinkServer::forward(serverName, link)) return 0;
  DeepLinkServer links(serverName);
  if (!links.listen()) {
    // Another start won the name between our two tries: it is the running one.
    if (DeepLinkServer::forward(serverName, link)) return 0;
    logLine("[host] ", QStringLiteral("links from a second start cannot be received"));
  }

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
  window.show();
  return QApplication::exec();
}

}  // namespace qirvane
