#include "features/common/kit/scan_frames.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <ZXing/ReadBarcode.h>

#include <algorithm>

#ifdef QIRVANE_HAS_CAMERA
// Through the Qt include root, which every target already has.
#include <QtMultimedia/QCamera>
#include <QtMultimedia/QCameraDevice>
#include <QtMultimedia/QMediaCaptureSession>
#include <QtMultimedia/QMediaDevices>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#endif

namespace qirvane {

ScanCapture decodeScanFrame(const QImage& image) {
  ScanCapture out;
  if (image.isNull()) return out;
  out.imageSize = QSizeF(image.size());
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setTryRotate(true);
  for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
    if (!r.isValid()) continue;
    ScanBarcode b;
    b.rawValue = QString::fromStdWString(r.text());
    const ZXing::Position& pos = r.position();
    for (const ZXing::PointI& pt : {pos.topLeft(), pos.topRight(), pos.bottomRight(), pos.bottomLeft()})
      b.corners << QPointF(pt.x, pt.y);
    out.barcodes << b;
  }
  return out;
}

QList<ScanBarcode> codesInWindow(const ScanCapture& capture, const QSizeF& view, const std::optional<QRectF>& window) {
  const QSizeF image = capture.imageSize;
  if (!window || view.isEmpty() || image.isEmpty()) return capture.barcodes;
  // The picture covers the view: scaled by the larger ratio, centred, overflow cut.
  const double scale = std::max(view.width() / image.width(), view.height() / image.height());
  const QPointF offset((view.width() - image.width() * scale) / 2, (view.height() - image.height() * scale) / 2);
  QList<ScanBarcode> out;
  for (const ScanBarcode& b : capture.barcodes) {
    const std::optional<QPointF> centre = barcodeCentre(b);
    if (!centre || window->contains(*centre * scale + offset)) out << b;
  }
  return out;
}

namespace {

// The live picture, covering its box.
class ScanFramePreview : public QWidget {
 public:
  ScanFramePreview(const FrameScanCamera* camera, QWidget* parent) : QWidget(parent), camera_(camera) {
    setObjectName(QStringLiteral("scanCameraView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!camera_) return;
    const QImage& img = camera_->lastFrame();
    if (img.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = std::max(width() / double(img.width()), height() / double(img.height()));
    const QSizeF drawn(img.width() * scale, img.height() * scale);
    p.drawImage(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn), img);
  }

 private:
  QPointer<const FrameScanCamera> camera_;
};

}  // namespace

FrameScanCamera::FrameScanCamera(ScanFrameSource* source, QObject* parent) : ScanCamera(parent), source_(source) {
  source_->setParent(this);
  connect(source_, &ScanFrameSource::frame, this, [this](const QImage& image) { onFrame(image); });
  connect(source_, &ScanFrameSource::lost, this, [this] {
    open_ = false;
    torch_ = false;
    last_ = QImage();
    if (preview_) preview_->update();
    emit stateChanged();
  });
}

void FrameScanCamera::start() {
  open_ = source_->open();
  emit stateChanged();
}

void FrameScanCamera::toggleTorch() {
  if (!open_ || !source_->hasTorch()) return;
  torch_ = !torch_;
  source_->setTorch(torch_);
  emit stateChanged();
}

void FrameScanCamera::switchCamera() {
  if (!open_) return;
  torch_ = false;
  source_->nextCamera();
  emit stateChanged();
}

QWidget* FrameScanCamera::preview(QWidget* parent) {
  if (!preview_) preview_ = new ScanFramePreview(this, parent);
  return preview_;
}

void FrameScanCamera::onFrame(const QImage& image) {
  if (!open_ || image.isNull()) return;
  last_ = image;
  if (preview_) preview_->update();
  if (reading_) {
    ++skipped_;
    return;
  }
  reading_ = true;
  // The worker gets its own copy of the picture and nothing of this object.
  auto* watcher = new QFutureWatcher<ScanCapture>(this);
  connect(watcher, &QFutureWatcher<ScanCapture>::finished, this, [this, watcher] {
    watcher->deleteLater();
    reading_ = false;
    if (!open_) return;
    ScanCapture found = watcher->result();
    const QSizeF view = preview_ ? QSizeF(preview_->size()) : QSizeF();
    found.barcodes = codesInWindow(found, view, window_);
    if (!found.barcodes.isEmpty()) emit captured(found);
  });
  watcher->setFuture(QtConcurrent::run([image] { return decodeScanFrame(image); }));
}

#ifdef QIRVANE_HAS_CAMERA
namespace {

class DeviceFrameSource : public ScanFrameSource {
 public:
  using ScanFrameSource::ScanFrameSource;

  bool open() override {
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty()) return false;
    index_ = std::clamp(index_, 0, int(inputs.size()) - 1);
    return openDevice(inputs.at(index_));
  }
  bool hasTorch() const override { return camera_ && camera_->isTorchModeSupported(QCamera::TorchOn); }
  void setTorch(bool on) override {
    if (camera_) camera_->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
  }
  void nextCamera() override {
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.size() < 2) return;
    index_ = (index_ + 1) % int(inputs.size());
    if (!openDevice(inputs.at(index_))) emit lost();
  }

 private:
  bool openDevice(const QCameraDevice& device) {
    if (camera_) {
      session_.setCamera(nullptr);
      camera_->deleteLater();
    }
    camera_ = new QCamera(device, this);
    if (camera_->error() != QCamera::NoError) return false;
    connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString&) {
      if (error != QCamera::NoError) emit lost();
    });
    if (!sink_) {
      sink_ = new QVideoSink(this);
      // Frames may be handed over on the media thread; `this` brings them to the UI thread.
      connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) {
        if (f.isValid()) emit frame(f.toImage());
      });
      session_.setVideoSink(sink_);
    }
    session_.setCamera(camera_);
    camera_->start();
    return true;
  }

  QMediaCaptureSession session_;
  QPointer<QCamera> camera_;
  QVideoSink* sink_ = nullptr;
  int index_ = 0;
};

}  // namespace

ScanFrameSource* newDeviceFrameSource(QObject* parent) {
  if (!qEnvironmentVariableIsEmpty("QIRVANE_NO_CAMERA")) return nullptr;
  return new DeviceFrameSource(parent);
}
#else
ScanFrameSource* newDeviceFrameSource(QObject* parent) {
  Q_UNUSED(parent);
  return nullptr;
}
#endif

}  // namespace qirvane
