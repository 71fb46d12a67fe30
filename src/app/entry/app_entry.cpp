#include "entry/app_entry.h"

#include <QMainWindow>
#include <QWidget>

extern "C" void qirvaneAppMain(QMainWindow* window, qirvane::PluginRegistry* plugins) {
  Q_UNUSED(plugins);
  // The shells replace this content once the root is built.
  auto* content = new QWidget(window);
  content->setObjectName(QStringLiteral("appContent"));
  window->setCentralWidget(content);
}
