#pragma once
// What the scanner page needs of a camera: start, torch, switch, the captures (raw
// values with corner points and the image size) and the window codes are read in. The
// camera reader is FrameScanCamera (scan_frames.h); without a camera the page says so
// and reads a chosen picture file, typed codes and keyboard scanners instead.
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/platform/facades.h"
#include "core/providers/provider_container.h"
#include "core/stock/scan_feedback.h"

class QWidget;

namespace qirvane {

class ScanCamera : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Whether a camera was opened; false shows the no-camera message.
  virtual bool available() const = 0;
  virtual void start() = 0;
  virtual bool torchOn() const = 0;
  virtual void toggleTorch() = 0;
  virtual void switchCamera() = 0;
  // The device lies on its side (the image's width and height swap for aiming).
  virtual bool landscape() const { return false; }
  // Only codes inside this part of the view are reported; none: the whole view.
  virtual void setScanWindow(const std::optional<QRectF>& window) { Q_UNUSED(window); }
  // The live picture, filling its box (cover fit); none without a camera.
  virtual QWidget* preview(QWidget* parent) {
    Q_UNUSED(parent);
    return nullptr;
  }

 signals:
  void captured(const qirvane::ScanCapture& capture);
  void stateChanged();
};

// No camera reader: never available.
class NoScanCamera : public ScanCamera {
  Q_OBJECT
 public:
  using ScanCamera::ScanCamera;
  bool available() const override { return false; }
  void start() override {}
  bool torchOn() const override { return false; }
  void toggleTorch() override {}
  void switchCamera() override {}
};

// How the scanner page gets its camera and reads picture files. The defaults: the
// machine's camera through Qt Multimedia when there is one; pictures chosen with the file dialog and read by the Scanner facade.
struct ScanDevices {
  std::function<ScanCamera*(QObject* parent)> makeCamera;
  std::function<QCoro::Task<QString>(QString title)> pickImage;
  std::function<QCoro::Task<QList<ScanResult>>(QString path)> decodeFile;
};
extern const Provider<ScanDevices> scanDevicesProvider;

}  // namespace qirvane
