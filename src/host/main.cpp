#include <QApplication>
#include <QMainWindow>

#include "entry/app_entry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Qirvane"));
  QApplication::setQuitOnLastWindowClosed(true);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Qirvane"));
  window.setMinimumSize(900, 620);
  qirvaneAppMain(&window, nullptr);
  window.show();
  return app.exec();
}
