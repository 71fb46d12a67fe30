/*
 * Supplies the default scanning devices as replaceable functions: a camera factory that gives a
 * NoScanCamera, a chooser that takes one picture, and a decoder for picture files. A chooser left
 * without a file gives back an empty path.
 */
#include "features/products/scan_camera.h"

namespace qirvane {

const Provider<ScanDevices> scanDevicesProvider{QStringLiteral("scanDevicesProvider"), [](Ref&) {
  auto d = std::make_shared<ScanDevices>();
  d->makeCamera = [](QObject* parent) -> ScanCamera* { return new NoScanCamera(parent); };
  d->pickImage = [](QString title) -> QCoro::Task<QString> {
    QStringList filters;
    filters << QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)");
    const QStringList files = co_await FileSelector().openFiles(title, filters, false);
    co_return files.isEmpty() ? QString() : files.first();
  };
  d->decodeFile = [](QString path) -> QCoro::Task<QList<ScanResult>> { co_return co_await Scanner().decodeFile(path); };
  return d;
}};

}  // namespace qirvane
