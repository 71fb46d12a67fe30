#include "entry/app_entry.h"

#include <QDir>
#include <QMainWindow>
#include <QStandardPaths>
#include <QWidget>

#include "core/backend/http_backend_client.h"
#include "core/platform/plugin_registry.h"
#include "core/providers/shared_providers.h"
#include "features/shell/app_root.h"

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
  // The root: the router's page stack over the boot's provider container.
  QWidget* root = qirvane::createRootWidget(window);
  root->setObjectName(QStringLiteral("appContent"));
  window->setCentralWidget(root);
}
