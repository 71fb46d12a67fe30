#pragma once
#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class QMimeData;

namespace qirvane {

class PluginRegistry;

struct DropAndPasteImageStyle {
  int pasteButtonSize = 28;
  int pasteIconSize = 16;
  int pasteInset = 4;
  qreal overlayOpacity = 0.10;
  int overlayBorder = 2;
  int overlayRadius = 12;
  int overlayIconSize = 30;
};

// Wraps an image field so that image files dragged from the file manager, or an
// image on the clipboard (the paste button or Ctrl+V while the focus is inside),
// reach the owner as the bytes of each image, in the order they arrived.
class DropAndPasteImage : public QWidget {
  Q_OBJECT
 public:
  DropAndPasteImage(QWidget* child, std::function<void(const QList<QByteArray>&)> onImages,
                    PluginRegistry* registry = nullptr, QWidget* parent = nullptr);
  bool dragging() const { return dragging_; }
  QWidget* child() const { return child_; }
  QWidget* pasteButton() const { return paste_; }

  // Whether a file name ends with an accepted image ending (in any case).
  static bool acceptsName(const QString& fileName);
  // Handles a completed drop of these items (local files or in-memory data).
  void drop(const QList<QUrl>& urls);
  QCoro::Task<> paste();

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void setDragging(bool on);
  QWidget* child_;
  QWidget* paste_;
  QWidget* overlay_;
  std::function<void(const QList<QByteArray>&)> onImages_;
  PluginRegistry* registry_;
  bool dragging_ = false;
};

}  // namespace qirvane
