#include "features/common/kit/scan_frames.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>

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

namespace {

// Codes of one 1-D symbology per picture that are looked for; a shelf of labels shows
// more, and the aim box takes one of them anyway.
constexpr int kMostLinearCodes = 8;

QPointF pointOf(const ZXing::PointI& p) { return QPointF(p.x, p.y); }

// Whites out the 1-D symbol that a read found. The read gives the line it crossed the
// bars on; the bars are followed from that line to both sides, one pixel at a time (a
// tilted symbol shifts by up to a pixel a step), until the pattern stops.
bool whiteOutLinearSymbol(QImage& gray, const ZXing::Position& pos) {
  const QPointF a = (pointOf(pos.topLeft()) + pointOf(pos.bottomLeft())) / 2;
  const QPointF b = (pointOf(pos.topRight()) + pointOf(pos.bottomRight())) / 2;
  const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
  if (!(length >= 2)) return false;
  const QPointF u = (b - a) / length;
  const QPointF n(-u.y(), u.x());
  const int count = int(length);
  const int w = gray.width(), h = gray.height();
  auto pixel = [&](QPointF p) -> int {
    const long x = std::lround(p.x()), y = std::lround(p.y());
    return x >= 0 && y >= 0 && x < w && y < h ? gray.constScanLine(int(y))[x] : 255;
  };
  int lo = 255, hi = 0;
  for (int k = 0; k < count; ++k) {
    const int v = pixel(a + k * u);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const int threshold = (lo + hi) / 2;
  auto pattern = [&](double across, double along) {
    QList<bool> dark(count);
    for (int k = 0; k < count; ++k) dark[k] = pixel(a + (k + along) * u + across * n) < threshold;
    return dark;
  };
  struct Line {
    double across, along;
  };
  QList<Line> lines{{0, 0}};
  const QList<bool> first = pattern(0, 0);
  for (const int side : {-1, 1}) {
    QList<bool> previous = first;
    double along = 0;
    for (int step = 1; step <= w + h; ++step) {
      double bestShare = 0, bestAlong = along;
      QList<bool> best;
      for (const double shift : {along, along - 1, along + 1}) {
        QList<bool> p = pattern(side * step, shift);
        int same = 0;
        for (int k = 0; k < count; ++k) same += p[k] == previous[k];
        if (double(same) / count > bestShare) {
          bestShare = double(same) / count;
          bestAlong = shift;
          best = std::move(p);
        }
      }
      if (bestShare < 0.8) break;
      previous = std::move(best);
      along = bestAlong;
      lines << Line{double(side * step), along};
    }
  }
  QPainter painter(&gray);
  painter.setPen(QPen(Qt::white, 3));
  const double margin = 3;
  for (const Line& l : lines)
    painter.drawLine(a + (l.along - margin) * u + l.across * n, a + (count + l.along + margin) * u + l.across * n);
  return true;
}

}  // namespace

QList<PictureCode> readPictureCodes(const QImage& image) {
  QList<PictureCode> out;
  if (image.isNull()) return out;
  QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  auto read = [&gray](ZXing::BarcodeFormats formats, int most) {
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true).setTryRotate(true).setFormats(formats).setMaxNumberOfSymbols(uint8_t(most));
    return ZXing::ReadBarcodes(view, hints);
  };
  auto keep = [&out](const ZXing::Result& r) {
    if (!r.isValid()) return;
    const ZXing::Position& pos = r.position();
    out << PictureCode{QString::fromStdWString(r.text()), QString::fromStdString(ZXing::ToString(r.format())),
                       {pointOf(pos.topLeft()), pointOf(pos.topRight()), pointOf(pos.bottomRight()), pointOf(pos.bottomLeft())}};
  };
  // When one read yields the same 1-D code twice (a symbol seen at two of the reader's
  // scales, or two equal labels side by side), the library's own merging of the two ends
  // the process. So 1-D codes are read one per pass, each found symbol whited out before
  // the next pass; 2-D codes merge safely and are read in one pass.
  for (const ZXing::Result& r : read(ZXing::BarcodeFormat::MatrixCodes, 255)) keep(r);
  for (int pass = 0; pass < kMostLinearCodes; ++pass) {
    const ZXing::Results found = read(ZXing::BarcodeFormat::LinearCodes, 1);
    if (found.empty()) break;
    keep(found.front());
    if (!whiteOutLinearSymbol(gray, found.front().position())) break;
  }
  return out;
}

ScanCapture decodeScanFrame(const QImage& image) {
  ScanCapture out;
  if (image.isNull()) return out;
  out.imageSize = QSizeF(image.size());
  for (const PictureCode& code : readPictureCodes(image)) {
    ScanBarcode b;
    b.rawValue = code.text;
    b.corners = code.corners;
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
