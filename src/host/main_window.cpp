/*
 * Keeps the main window within its screen's available area, passes on dropped local files and ends
 * the program when the window is destroyed from outside. The geometry is first worked out with a
 * guessed frame. Once shown, event() schedules fitToScreen(), which repeats the calculation with
 * the real frame and again on screen changes. The static functions do the arithmetic and touch no
 * window, so both passes share the same rules.
 */
#include "main_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>

namespace qirvane {

namespace {
// Links that are not local files are dropped from the list, so a drag holding only web addresses
// gives an empty list and is not accepted.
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
  if (screen && screen->availableGeometry().isValid()) {
    setMinimumSize(minimumFor(screen->availableGeometry(), QMargins(kFrameSide, kFrameTop, kFrameSide, kFrameSide)));
    setGeometry(firstGeometry(screen->availableGeometry()));
  } else {
    resize(kPreferredWidth, kPreferredHeight);
  }
  setAcceptDrops(true);
  QCoreApplication::instance()->installNativeEventFilter(&destroyedOutside_);
}

// The filter is a member of this window, so it must be unregistered before it goes. The
// application object may already be gone, hence the check.
MainWindow::~MainWindow() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(&destroyedOutside_);
}

// Sees each native event before Qt handles it. It returns false on every path, so Qt still
// processes the event itself.
bool MainWindow::DestroyedOutside::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !message) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit of response_type only marks an event sent by another client; the mask leaves the
  // event's type.
  if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
  // Only the window's own current native window, while the window is meant to be shown
  // (not one the toolkit replaces or takes down itself on a close).
  const QWindow* handle = window_->windowHandle();
  if (!handle || !window_->isVisible() || destroyed->window != xcb_window_t(handle->winId())) return false;
  // Quits from the event loop, not from inside the filter, where the event is still being
  // delivered.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
  return false;
}

QRect MainWindow::firstGeometry(const QRect& available) {
  return fittedGeometry(available, QMargins(kFrameSide, kFrameTop, kFrameSide, kFrameSide), QRect());
}

// On an 800 x 600 area with the guessed frame, 784 x 552 is left inside, so that becomes the
// minimum. The floor of 1 keeps the size positive when the frame is larger than the area.
QSize MainWindow::minimumFor(const QRect& available, const QMargins& frame) {
  const int roomW = std::max(1, available.width() - frame.left() - frame.right());
  const int roomH = std::max(1, available.height() - frame.top() - frame.bottom());
  return {std::min(kMinWidth, roomW), std::min(kMinHeight, roomH)};
}

QRect MainWindow::fittedGeometry(const QRect& available, const QMargins& frame, const QRect& wanted) {
  const QSize least = minimumFor(available, frame);
  // std::clamp below needs its upper bound to be no less than its lower one, even when the frame
  // leaves no room.
  const int roomW = std::max(least.width(), available.width() - frame.left() - frame.right());
  const int roomH = std::max(least.height(), available.height() - frame.top() - frame.bottom());
  const QSize size = wanted.isValid() ? wanted.size() : QSize(kPreferredWidth, kPreferredHeight);
  // For a 1366 x 768 area at 0,0 with the guessed frame and no wanted rectangle, the room is 1350
  // x 720, so the window gets 1200 x 720 at x = 8 + 75 = 83, y = 40.
  const int w = std::clamp(size.width(), least.width(), roomW);
  const int h = std::clamp(size.height(), least.height(), roomH);
  int x = wanted.isValid() ? wanted.x() : available.left() + frame.left() + (roomW - w) / 2;
  int y = wanted.isValid() ? wanted.y() : available.top() + frame.top() + (roomH - h) / 2;
  // Moved in from the right and the bottom first, so that a window taller or wider than
  // the area keeps its title bar and left edge on screen.
  x = std::max(available.left() + frame.left(), std::min(x, available.left() + frame.left() + roomW - w));
  y = std::max(available.top() + frame.top(), std::min(y, available.top() + frame.top() + roomH - h));
  return QRect(x, y, w, h);
}

// All-zero margins are taken to mean the window is not framed yet, and the guess stands in.
QMargins MainWindow::realFrame() const {
  const QWindow* handle = windowHandle();
  const QMargins real = handle ? handle->frameMargins() : QMargins();
  return real.isNull() ? QMargins(kFrameSide, kFrameTop, kFrameSide, kFrameSide) : real;
}

void MainWindow::fitToScreen() {
  if (!isVisible() || isMaximized() || isFullScreen() || isMinimized()) return;
  const QScreen* shownOn = screen();
  if (!shownOn || !shownOn->availableGeometry().isValid()) return;
  const QSize least = minimumFor(shownOn->availableGeometry(), realFrame());
  // The minimum changes before the geometry: on a smaller screen the old minimum would stop the
  // window from shrinking to fit.
  if (least != minimumSize()) setMinimumSize(least);
  const QRect fitted = fittedGeometry(shownOn->availableGeometry(), realFrame(), geometry());
  if (fitted != geometry()) setGeometry(fitted);
}

// Drops the connection to the previous screen first, so only the current screen's changes refit
// the window.
void MainWindow::watchScreen(QScreen* shownOn) {
  disconnect(screenWatch_);
  if (shownOn) screenWatch_ = connect(shownOn, &QScreen::availableGeometryChanged, this, &MainWindow::fitToScreen);
}

bool MainWindow::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  switch (event->type()) {
    case QEvent::Show:
      // The native window exists by the time of a show, and the flag keeps later shows from
      // connecting a second time.
      if (windowHandle() && !watching_) {
        watching_ = true;
        watchScreen(windowHandle()->screen());
        connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* s) {
          watchScreen(s);
          fitToScreen();
        });
      }
      // The area read at construction may have been the whole screen, before the
      // desktop's panels were known.
      QTimer::singleShot(0, this, &MainWindow::fitToScreen);
      break;
    case QEvent::Move:
    case QEvent::Resize:
      // Once the window manager has framed the window, its real frame replaces the guess.
      if (!framed_ && isVisible() && windowHandle() && !windowHandle()->frameMargins().isNull()) {
        framed_ = true;
        QTimer::singleShot(0, this, &MainWindow::fitToScreen);
      }
      break;
    default:
      break;
  }
  return handled;
}

// Building the content may resize the window, so the geometry is taken before the entry runs and
// put back after.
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
  // Set before the signal is queued, so further paints cannot announce again.
  painted_ = true;
  // Announce after the whole paint pass (children included) has ended.
  QTimer::singleShot(0, this, &MainWindow::firstPainted);
}

}  // namespace qirvane
