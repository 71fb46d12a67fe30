#pragma once
// The photo editor a picked photo passes through before it is staged: crop (free or
// to a ratio), quarter turns, five colour filters, reset, an optional retake, cancel
// and "Use photo". It covers the whole window, always dark, and completes with the
// edited bytes (PNG, or JPEG when the photo was a JPEG and that is smaller), or none
// when cancelled.
#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/media/image_bake.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace qirvane {

class NavResultSlot;

// The crop control: the photo fitted into its box with a frame over it, the parts
// outside the frame veiled. A press near a corner drags that corner; a press inside
// moves the frame. Decodes off the UI thread, then reports ready.
class PhotoCropView : public QWidget {
  Q_OBJECT
 public:
  enum class Status { loading, ready, cropping };
  explicit PhotoCropView(QWidget* parent = nullptr);
  // Starts anew over the bytes; the frame starts as the whole photo or, with an
  // aspect, the largest centred frame of it.
  void load(const QByteArray& bytes, std::optional<double> aspect);
  void setFilter(const ColorMatrix& matrix);
  void setBackdrop(const QImage& image);
  void setAspect(std::optional<double> aspect) { aspect_ = aspect; }
  Status status() const { return status_; }
  // On screen, in this widget's coordinates; empty before the photo is decoded.
  QRectF imageRect() const;
  QRectF cropRect() const;
  void setCropRect(const QRectF& rect);
  // Cuts the frame out of the photo off the UI thread: cropped or cropFailed follows.
  void crop();

 signals:
  void statusChanged(PhotoCropView::Status status);
  void cropped(QByteArray bytes);
  void cropFailed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void setStatus(Status status);
  void refreshDisplay();
  void placeHandles();
  static QCoro::Task<> decode(QPointer<PhotoCropView> self, QByteArray bytes, int generation);

  QImage source_, display_, backdrop_;
  QByteArray bytes_;
  ColorMatrix filter_ = identityColorMatrix();
  std::optional<double> aspect_;
  QRectF crop_{0, 0, 1, 1};  // the frame in parts of the photo's width and height
  Status status_ = Status::loading;
  int generation_ = 0;
  std::optional<CropCorner> grabbed_;
  std::optional<QPointF> moveFrom_;
  QList<QWidget*> handles_;
};

class ImageEditorPage : public QWidget {
  Q_OBJECT
 public:
  using Retake = std::function<QCoro::Task<std::optional<QByteArray>>()>;
  ImageEditorPage(QWidget* window, QByteArray bytes, Retake onRetake = {});
  ~ImageEditorPage() override;
  std::shared_ptr<NavResultSlot> slot() const { return slot_; }

  int filterIndex() const { return filter_; }
  int ratioIndex() const { return ratio_; }
  bool busy() const { return busy_; }
  bool dirty() const;
  const QByteArray& working() const { return working_; }
  std::optional<double> workingAspect() const { return aspect_; }
  bool hasPreview() const { return !preview_.isNull(); }
  int cropKey() const { return cropKey_; }
  PhotoCropView* cropView() const { return crop_; }

  void pickFilter(int index);
  void pickRatio(int index);
  void rotate();
  void reset();
  void retake();
  void confirm();
  // Closes with the bytes; none for cancel.
  void leave(std::optional<QByteArray> bytes);

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void loadPreview();
  void rebuildCrop();
  void setBusy(bool busy);
  void refresh();
  void onStatus(PhotoCropView::Status status);
  void onCropped(QByteArray bytes);
  static QCoro::Task<> runPreview(QPointer<ImageEditorPage> self, QByteArray bytes, int generation);
  static QCoro::Task<> runRotate(QPointer<ImageEditorPage> self, QByteArray bytes);
  static QCoro::Task<> runRetake(QPointer<ImageEditorPage> self);
  static QCoro::Task<> runFinish(QPointer<ImageEditorPage> self, QByteArray bytes, int filter);

  std::shared_ptr<NavResultSlot> slot_;
  Retake onRetake_;
  QByteArray origin_, working_;
  int filter_ = 0, ratio_ = 0, cropKey_ = 0, previewGeneration_ = 0;
  bool ready_ = false, confirmPending_ = false, busy_ = false, leaving_ = false;
  QImage preview_;
  std::optional<double> aspect_;

  QWidget* column_;
  QWidget* stage_;
  PhotoCropView* crop_;
  QWidget* veil_;
  QToolButton* cancel_;
  QToolButton* retakeButton_ = nullptr;
  QToolButton* useTop_;
  QWidget* ratios_;
  QWidget* filters_;
  QToolButton* rotateButton_;
  QToolButton* resetButton_;
  QPushButton* use_;
};

// Opens the editor over the context's window; none when cancelled or when the
// context is gone.
QCoro::Task<std::optional<QByteArray>> maybeEditImage(QWidget* context, QByteArray bytes,
                                                      ImageEditorPage::Retake onRetake = {});

}  // namespace qirvane
