#include "entry/app_entry.h"

#include <QDir>
#include <QMainWindow>
#include <QObject>
#include <QStandardPaths>
#include <QWidget>

#include <exception>
#include <memory>

#include "core/backend/http_backend_client.h"
#include "core/util/async.h"
#include "entry/app_runner.h"
#include "core/platform/plugin_registry.h"
#include "core/providers/shared_providers.h"
#include "core/util/log.h"

extern "C" void qirvaneAppMain(QMainWindow* window, qirvane::PluginRegistry* plugins) {
  // Library code reaches the native plugins through the facades over this registry.
  qirvane::PluginRegistry::setInstance(plugins);
  // The backend named by the settings (environment or the config file), if any.
  const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  if (auto settings = qirvane::BackendSettings::load(QDir(config).filePath(QStringLiteral("preferences.ini")))) {
    settings->sessionFile =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("backend-session.json"));
    qirvane::setBackendClient(new qirvane::HttpBackendClient(*settings, window));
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
      window);
  qirvane::spawn(runner->start(), runner, QStringLiteral("start"));
}
