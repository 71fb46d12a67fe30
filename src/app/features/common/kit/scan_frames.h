#pragma once
// The camera reader of the scanner page. A frame source hands over camera pictures; the
// reader decodes them with zxing-cpp on a worker, one frame at a time (frames that come
// while one is being read are skipped), and reports the codes it finds as captures. The
// device source uses Qt Multimedia when the build has it; tests feed their own frames.
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

#include "features/common/kit/scan_camera.h"

namespace qirvane {

// Where camera pictures come from.
class ScanFrameSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Opens the camera; false when there is none (or it cannot be opened).
  virtual bool open() = 0;
  virtual bool hasTorch() const { return false; }
  virtual void setTorch(bool on) { Q_UNUSED(on); }
  // Moves to the next camera, if there is more than one.
  virtual void nextCamera() {}

 signals:
  void frame(const QImage& image);
  // The camera went away or failed after it opened.
  void lost();
};

// One code found in a picture: its text, the symbology's name and its corners in the
// picture's pixels.
struct PictureCode {
  QString text;
  QString format;
  QList<QPointF> corners;
};
// Every code in a picture of any size: 2-D codes, then up to eight 1-D codes (equal
// labels side by side each count).
QList<PictureCode> readPictureCodes(const QImage& image);

// The codes in one picture, with their corners in the picture's pixels.
ScanCapture decodeScanFrame(const QImage& image);

// The barcodes whose centre lies inside `window` (view coordinates) once the picture
// covers a view of `view` size, centred. Codes without corners stay; everything stays
// without a window or a usable view or picture size.
QList<ScanBarcode> codesInWindow(const ScanCapture& capture, const QSizeF& view, const std::optional<QRectF>& window);

class FrameScanCamera : public ScanCamera {
  Q_OBJECT
 public:
  // Takes the source over (it becomes this camera's child).
  FrameScanCamera(ScanFrameSource* source, QObject* parent = nullptr);

  bool available() const override { return open_; }
  void start() override;
  bool torchOn() const override { return torch_; }
  void toggleTorch() override;
  void switchCamera() override;
  void setScanWindow(const std::optional<QRectF>& window) override { window_ = window; }
  QWidget* preview(QWidget* parent) override;

  // The newest picture (what the preview draws).
  const QImage& lastFrame() const { return last_; }
  bool reading() const { return reading_; }
  int framesSkipped() const { return skipped_; }

 private:
  void onFrame(const QImage& image);

  ScanFrameSource* source_;
  bool open_ = false;
  bool torch_ = false;
  bool reading_ = false;
  int skipped_ = 0;
  std::optional<QRectF> window_;
  QImage last_;
  QPointer<QWidget> preview_;
};

// The machine's camera through Qt Multimedia; none when the build has no Qt Multimedia
// or QIRVANE_NO_CAMERA is set.
ScanFrameSource* newDeviceFrameSource(QObject* parent);

}  // namespace qirvane
