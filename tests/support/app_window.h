#pragma once
// A test's window hosting the app as the program's main window does: the runner puts
// each root widget it builds into the window's layout, edge to edge.
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "entry/app_runner.h"

namespace qirvane::test {

inline std::unique_ptr<AppRunner> runnerInWindow(QWidget& window, QSize size = {1280, 800}) {
  window.resize(size);
  if (!window.layout()) {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
  }
  auto runner = std::make_unique<AppRunner>([&window](QWidget* w) {
    if (w) window.layout()->addWidget(w);
  });
  window.show();
  return runner;
}

}  // namespace qirvane::test
