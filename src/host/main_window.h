#pragma once
#include <QMainWindow>
#include <QStringList>

#include <functional>

namespace qirvane {

class PluginRegistry;

// The library's entry point, as the host calls it.
using AppEntry = std::function<void(QMainWindow* window, PluginRegistry* plugins)>;

// The application's one main window: titled "Qirvane", never smaller than
// 900 x 620, and a target for files dropped from the desktop.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 900;
  static constexpr int kMinHeight = 620;

  explicit MainWindow(QWidget* parent = nullptr);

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

 private:
  bool painted_ = false;
};

}  // namespace qirvane
