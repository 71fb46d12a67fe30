#include "entry/app_entry.h"

#include <QMainWindow>
#include <QWidget>

#include "core/platform/plugin_registry.h"
#include "features/shell/app_root.h"

extern "C" void qirvaneAppMain(QMainWindow* window, qirvane::PluginRegistry* plugins) {
  // Library code reaches the native plugins through the facades over this registry.
  qirvane::PluginRegistry::setInstance(plugins);
  // The root: the router's page stack over the boot's provider container.
  QWidget* root = qirvane::createRootWidget(window);
  root->setObjectName(QStringLiteral("appContent"));
  window->setCentralWidget(root);
}
