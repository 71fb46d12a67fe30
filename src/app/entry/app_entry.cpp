#include "entry/app_entry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#include <exception>
#include <memory>

#include "core/backend/http_backend_client.h"
#include "core/pdf/pdf_present.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "entry/app_runner.h"
#include "core/platform/plugin_registry.h"
#include "core/providers/shared_providers.h"
#include "core/util/log.h"

namespace {
// What the library builds for the window, taken down in one order when the application
// is about to quit (or with the window): the runner first, and with it the account's
// boot and every service that calls the backend client, then the client itself.
class AppLifetime : public QObject {
 public:
  explicit AppLifetime(QMainWindow* window) : QObject(window) {
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppLifetime::end);
  }
  ~AppLifetime() override { end(); }
  void end() {
    delete runner.data();
    if (client) {
      if (qirvane::backendClient() == client.data()) qirvane::setBackendClient(nullptr);
      delete client.data();
    }
  }
  // Children of this object, deleted by end() in this order.
  QPointer<qirvane::HttpBackendClient> client;
  QPointer<qirvane::AppRunner> runner;
};

// QIRVANE_REDUCED_MOTION, or on Windows the system's setting to show animations, which
// the toolkit's effects flag follows there.
bool userWantsLessMotion() {
  if (qEnvironmentVariableIsSet("QIRVANE_REDUCED_MOTION")) return qEnvironmentVariableIntValue("QIRVANE_REDUCED_MOTION") != 0;
#ifdef Q_OS_WIN
  return !QApplication::isEffectEnabled(Qt::UI_General);
#else
  return false;
#endif
}
}  // namespace

extern "C" void qirvaneAppMain(QMainWindow* window, qirvane::PluginRegistry* plugins) {
  // Library code reaches the native plugins through the facades over this registry.
  qirvane::PluginRegistry::setInstance(plugins);
  // A user who asks for less motion gets every animation at its end at once.
  qirvane::AnimationSpeed::setInstant(userWantsLessMotion());
  auto* lifetime = new AppLifetime(window);
  // Whether this platform turns document pages into pictures, asked once: the share
  // buttons offer images only where it can.
  qirvane::spawn(qirvane::pdf::ensureDocPngSupportKnown(plugins), lifetime, QStringLiteral("page pictures"));
  // The backend named by the settings (environment or the config file), if any.
  const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  if (auto settings = qirvane::BackendSettings::load(QDir(config).filePath(QStringLiteral("preferences.ini")))) {
    settings->sessionFile =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("backend-session.json"));
    lifetime->client = new qirvane::HttpBackendClient(*settings, lifetime);
    qirvane::setBackendClient(lifetime->client);
  }
  // The window's content until the account's boot is up (a start that does not wait
  // shows it for a moment only).
  auto* waiting = new QWidget(window);
  waiting->setObjectName(QStringLiteral("appContent"));
  window->setCentralWidget(waiting);
  // The app over the account the session (or the roster's offline account) names:
  // its boot, the window's content and every reboot for another account.
  auto* runner = new qirvane::AppRunner(
      [window](QWidget* content) {
        if (content) {
          window->setCentralWidget(content);
        } else {
          window->takeCentralWidget();  // the runner deletes it after its screens' boot is done with them
        }
      },
      lifetime);
  lifetime->runner = runner;
  qirvane::spawn(runner->start(), runner, QStringLiteral("start"));
}
