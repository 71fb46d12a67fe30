#include "entry/app_entry.h"

#include <QMainWindow>
#include <QWidget>

#include "core/platform/plugin_registry.h"

extern "C" void qirvaneAppMain(QMainWindow* window, qirvane::PluginRegistry* plugins) {
  // Library code reaches the native plugins through the facades over this registry.
  qirvane::PluginRegistry::setInstance(plugins);
  // The shells replace this content once the root is built.
  auto* content = new QWidget(window);
  content->setObjectName(QStringLiteral("appContent"));
  window->setCentralWidget(content);
}
