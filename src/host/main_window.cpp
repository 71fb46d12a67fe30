#include "main_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace qirvane {

namespace {
QStringList localFiles(const QMimeData* mime) {
  QStringList out;
  if (!mime || !mime->hasUrls()) return out;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) out.append(url.toLocalFile());
  return out;
}
}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Qirvane"));
  setMinimumSize(kMinWidth, kMinHeight);
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen && screen->availableGeometry().isValid()) setGeometry(firstGeometry(screen->availableGeometry()));
  else resize(kPreferredWidth, kPreferredHeight);
  setAcceptDrops(true);
}

QRect MainWindow::firstGeometry(const QRect& available) {
  const int w = std::max(kMinWidth, std::min(kPreferredWidth, available.width() - 2 * kFrameSide));
  const int h = std::max(kMinHeight, std::min(kPreferredHeight, available.height() - kFrameTop - kFrameSide));
  const int x = available.left() + std::max(kFrameSide, (available.width() - w) / 2);
  const int y = available.top() + std::max(kFrameTop, (available.height() - h - kFrameTop) / 2 + kFrameTop);
  return QRect(x, y, w, h);
}

void MainWindow::setLibraryContent(PluginRegistry* plugins, const AppEntry& entry) {
  const QRect frame = geometry();
  entry(this, plugins);
  setGeometry(frame);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QStringList files = localFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  emit filesDropped(files);
}

void MainWindow::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  if (painted_) return;
  painted_ = true;
  // Announce after the whole paint pass (children included) has ended.
  QTimer::singleShot(0, this, &MainWindow::firstPainted);
}

}  // namespace qirvane
