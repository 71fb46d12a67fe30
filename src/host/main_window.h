#pragma once
#include <QAbstractNativeEventFilter>
#include <QMainWindow>
#include <QMargins>
#include <QScreen>
#include <QStringList>

#include <functional>

namespace qirvane {

class PluginRegistry;

// The library's entry point, as the host calls it.
using AppEntry = std::function<void(QMainWindow* window, PluginRegistry* plugins)>;

// The application's one main window: titled "Qirvane", never smaller than
// 900 x 620 unless its screen is, and a target for files dropped from the desktop.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 900;
  static constexpr int kMinHeight = 620;

  static constexpr int kPreferredWidth = 1200;
  static constexpr int kPreferredHeight = 800;
  // Room the window manager's frame takes around the content (title bar above).
  static constexpr int kFrameTop = 40;
  static constexpr int kFrameSide = 8;

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Where the first window goes on a screen's available area: the preferred size, or
  // less so that the frame and title bar stay on screen (never below the minimum for the
  // area), centred in the area (with the frame guessed, before the window manager framed it).
  static QRect firstGeometry(const QRect& available);
  // The window's content area for `wanted` (invalid: the preferred size, centred) so that
  // the window with its frame lies within the available area: smaller where it does not
  // fit (never below the minimum for the area), moved in
  // where it sticks out, unchanged where it fits.
  static QRect fittedGeometry(const QRect& available, const QMargins& frame, const QRect& wanted);
  // The smallest the window may be made on an available area: 900 x 620, or the whole
  // area inside the frame where the area is smaller (a small or scaled-up screen), so
  // that the window never reaches past the screen it is on.
  static QSize minimumFor(const QRect& available, const QMargins& frame);

  // Fits the window to its screen's available area with its real frame (see
  // fittedGeometry); a maximised, full-screen or minimised window is left as it is. Runs
  // once the window is shown, when the window manager has framed it, and whenever its
  // screen's available area changes or it moves to another screen.
  void fitToScreen();

  // Puts the library's content into the window: the entry runs and builds its
  // content, and the window keeps the position and size it had before.
  void setLibraryContent(PluginRegistry* plugins, const AppEntry& entry);

 signals:
  void filesDropped(const QStringList& paths);
  // Once, after the first paint of the window.
  void firstPainted();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QMargins realFrame() const;
  void watchScreen(QScreen* screen);

  // Ends the program when the window system destroys the window from outside (a window
  // manager's kill): the program never runs on without its window.
  class DestroyedOutside : public QAbstractNativeEventFilter {
   public:
    explicit DestroyedOutside(MainWindow* window) : window_(window) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

   private:
    MainWindow* window_;
  };
  DestroyedOutside destroyedOutside_{this};

  bool painted_ = false;
  bool framed_ = false;    // fitted once with the window manager's own frame
  bool watching_ = false;  // follows its screen's changes
  QMetaObject::Connection screenWatch_;
};

}  // namespace qirvane
