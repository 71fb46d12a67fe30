#include "features/common/kit/scan_camera.h"

#include "features/common/kit/scan_frames.h"

namespace qirvane {

const Provider<ScanDevices> scanDevicesProvider{QStringLiteral("scanDevicesProvider"), [](Ref&) {
  auto d = std::make_shared<ScanDevices>();
  // The machine's camera when the build reads one; the page shows "no camera" when it
  // finds none at start.
  d->makeCamera = [](QObject* parent) -> ScanCamera* {
    if (ScanFrameSource* source = newDeviceFrameSource(nullptr)) return new FrameScanCamera(source, parent);
    return new NoScanCamera(parent);
  };
  d->pickImage = [](QString title) -> QCoro::Task<QString> {
    QStringList filters;
    filters << QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)");
    auto choosing = FileSelector().openFiles(title, filters, false);
    const QStringList files = co_await choosing;
    co_return files.isEmpty() ? QString() : files.first();
  };
  d->decodeFile = [](QString path) -> QCoro::Task<QList<ScanResult>> {
    auto reading = Scanner().decodeFile(path);
    co_return co_await reading;
  };
  return d;
}};

}  // namespace qirvane
