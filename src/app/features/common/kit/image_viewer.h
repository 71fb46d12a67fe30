#pragma once
#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace qirvane {

class PluginRegistry;
class NavResultSlot;

// Where the viewers get the bytes of a stored photo from (staged uploads, the
// media cache, a download, the cached thumbnail). The media services install it;
// until then every key answers nothing.
using ImageBytesLoader = std::function<QCoro::Task<std::optional<QByteArray>>(QString key)>;
void setImageBytesLoader(ImageBytesLoader loader);
QCoro::Task<std::optional<QByteArray>> loadImageBytes(QString key);

struct ImageViewerStyle {
  int closeInset = 4;
  int closeSize = 44;
  int closeIconSize = 24;
  qreal barOpacity = 0.5;
  int actionIconSize = 22;
  qreal actionLabelSize = 11;
  qreal disabledOpacity = 0.38;
  int brokenIconSize = 48;
  qreal brokenOpacity = 0.54;
  qreal counterSize = 13;
  int counterWeight = 700;
  int counterClear = 56;
  double minZoom = 1;
  double maxZoom = 5;
  double zoomedAbove = 1.01;
  int swipeDistance = 60;
  QColor amber{0xF5, 0x9E, 0x0B};
};

// A photo fitted into its box, zoomable between 1x and 5x by the wheel (or + and
// -) and, once zoomed, panned by dragging. Reports when it crosses 1.01x.
class ZoomImageView : public QWidget {
  Q_OBJECT
 public:
  explicit ZoomImageView(QWidget* parent = nullptr);
  void setBytes(const QByteArray& bytes);
  bool hasImage() const { return !image_.isNull(); }
  double scale() const { return scale_; }
  void setScale(double scale, std::optional<QPointF> around = std::nullopt);
  bool zoomed() const { return zoomed_; }
  void setSwipeEnabled(bool on) { swipeEnabled_ = on; }
  // The furthest it zooms in (the style's limit until set).
  void setMaxZoom(double max) { maxZoom_ = max; }

 signals:
  void zoomChanged(bool zoomed);
  // A sideways drag while not zoomed: +1 for the next page, -1 for the previous.
  void swiped(int direction);

 protected:
  void paintEvent(QPaintEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void check();
  QRectF fitted() const;
  void clampPan();
  QImage image_;
  double scale_ = 1;
  std::optional<double> maxZoom_;
  QPointF pan_;
  bool zoomed_ = false;
  std::optional<QPointF> pressAt_;
  QPointF panAtPress_;
  bool swipeEnabled_ = true;
};

// The buttons of a viewer's bottom bar. The preview uses the default; the gallery
// the tight variant (a small inset, no minimum size).
struct ImageViewerActionStyle {
  int paddingH = 16;
  int paddingV = 10;
  int minWidth = 64;
  static ImageViewerActionStyle tight() {
    ImageViewerActionStyle s;
    s.paddingH = 8;
    s.paddingV = 6;
    s.minWidth = 0;
    return s;
  }
};

// One action of a viewer's bottom bar: an icon over its label.
class ImageViewerAction : public QWidget {
  Q_OBJECT
 public:
  ImageViewerAction(QString icon, QString label, std::function<void()> onPressed, bool tight, QWidget* parent = nullptr,
                    QColor tint = Qt::white);
  bool isActive() const { return bool(onPressed_); }
  QString label() const { return label_; }
  void trigger();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QString icon_, label_;
  std::function<void()> onPressed_;
  ImageViewerActionStyle box_;
  QColor tint_;
};

// The common frame of both viewers: black, over the whole window, with a close
// button at the top left and a half-transparent bar of actions at the bottom.
class ImageViewerFrame : public QWidget {
  Q_OBJECT
 public:
  explicit ImageViewerFrame(QWidget* window);
  ~ImageViewerFrame() override;
  std::shared_ptr<NavResultSlot> slot() const { return slot_; }
  void close();
  ImageViewerAction* action(const QString& objectName) const;
  PluginRegistry* registry = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  virtual void layoutContent(const QRect& area) = 0;
  void setActions(QList<ImageViewerAction*> actions, bool scrolling);
  void paintStatus(QPainter& p, const QRect& area, bool loading);

  QWidget* closeButton_;
  QWidget* bar_;
  std::shared_ptr<NavResultSlot> slot_;
};

// Shares or saves the shown photo through the platform, with a snack bar for the outcome.
QCoro::Task<> shareImageBytes(QPointer<QWidget> context, QByteArray bytes, PluginRegistry* registry);
QCoro::Task<> downloadImageBytes(QPointer<QWidget> context, QByteArray bytes, PluginRegistry* registry);

class ImagePreview : public ImageViewerFrame {
  Q_OBJECT
 public:
  ImagePreview(QWidget* window, std::optional<QByteArray> bytes, std::optional<QString> objectKey,
               std::function<void()> onChange, std::function<void()> onDelete);
  bool loading() const { return loading_; }
  ZoomImageView* view() const { return view_; }

 protected:
  void layoutContent(const QRect& area) override;
  void paintEvent(QPaintEvent*) override;

 private:
  static QCoro::Task<> load(QPointer<ImagePreview> self, QString key);
  void showBytes(std::optional<QByteArray> bytes);
  void rebuildActions();
  ZoomImageView* view_;
  std::optional<QByteArray> bytes_;
  bool loading_ = true;
  std::function<void()> onChange_, onDelete_;
};

struct GalleryCallbacks {
  std::function<QCoro::Task<>()> onAddMore;
  std::function<void(int)> onDelete;
  std::function<void(int)> onMakeMain;
  std::function<QCoro::Task<std::optional<QByteArray>>(int)> onReplace;
  // A line under the photos and, when `closeLabel` is set, a button under it that
  // closes the gallery ("galleryCaption", "galleryClose").
  QString caption;
  QString closeLabel;
  // How far the photos zoom in; unset, the viewer's own limit.
  std::optional<double> maxZoom;
};

class ImageGallery : public ImageViewerFrame {
  Q_OBJECT
 public:
  struct Page {
    QString key;
    std::optional<QByteArray> bytes;
    bool requested = false;
    bool done = false;
    int id = 0;  // tells the page apart while the list is reordered
  };
  ImageGallery(QWidget* window, QStringList keys, int initialIndex, GalleryCallbacks callbacks);
  int index() const { return index_; }
  int count() const { return int(pages_.size()); }
  const Page& page(int i) const { return pages_[size_t(i)]; }
  QString counterText() const;
  bool zoomed() const { return zoomed_; }
  ZoomImageView* view() const { return view_; }
  // A page change by swipe, arrow key or jump.
  void goTo(int index);

 protected:
  void layoutContent(const QRect& area) override;
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void load(int i);
  static QCoro::Task<> loadPage(QPointer<ImageGallery> self, int i, QString key);
  static QCoro::Task<> replace(QPointer<ImageGallery> self, int i);
  static QCoro::Task<> addMore(std::function<QCoro::Task<>()> onAddMore);
  void makeMain();
  void deleteCurrent();
  void refresh();
  std::vector<Page> pages_;
  int index_;
  bool zoomed_ = false;
  GalleryCallbacks callbacks_;
  ZoomImageView* view_;
  QLabel* caption_ = nullptr;
  QPushButton* closeText_ = nullptr;
};

// Shows one photo over the window (bytes win over the key); completes when it closes.
QCoro::Task<> showImagePreview(QWidget* context, std::optional<QByteArray> bytes = std::nullopt,
                               std::optional<QString> objectKey = std::nullopt, std::function<void()> onChange = {},
                               std::function<void()> onDelete = {});
// Pages through stored photos; nothing for an empty list. The callbacks' positions
// are positions in the gallery's own list, which it changes in step.
QCoro::Task<> showImageGallery(QWidget* context, QStringList keys, int initialIndex, GalleryCallbacks callbacks = {});

}  // namespace qirvane
