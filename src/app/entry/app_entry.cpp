#include "entry/app_entry.h"

#include <QDir>
#include <QMainWindow>
#include <QObject>
#include <QStandardPaths>
#include <QWidget>

#include <exception>
#include <memory>

#include "core/backend/http_backend_client.h"
#include "core/boot/app_boot.h"
#include "core/platform/plugin_registry.h"
#include "core/providers/shared_providers.h"
#include "core/util/log.h"
#include "features/shell/app_root.h"

namespace {

// Keeps the account's boot as long as the window's content: made after the content,
// it is the root's last child, so every screen is gone before the boot closes.
class BootHolder : public QObject {
 public:
  BootHolder(std::unique_ptr<qirvane::AppBoot> boot, QObject* parent) : QObject(parent), boot_(std::move(boot)) {}

 private:
  std::unique_ptr<qirvane::AppBoot> boot_;
};

}  // namespace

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
  // The account's boot: its database and the provider container over it.
  std::unique_ptr<qirvane::AppBoot> boot;
  try {
    boot = qirvane::AppBoot::openNow(qirvane::AppBoot::defaultDbName());
  } catch (const std::exception& e) {
    qirvane::logLine("[boot] ", QStringLiteral("the account database could not be opened: ") + QString::fromUtf8(e.what()));
  }
  // The root: the router's page stack over the boot's provider container.
  QWidget* root = qirvane::createRootWidget(window, boot ? &boot->container() : nullptr);
  root->setObjectName(QStringLiteral("appContent"));
  if (boot) new BootHolder(std::move(boot), root);
  window->setCentralWidget(root);
}
