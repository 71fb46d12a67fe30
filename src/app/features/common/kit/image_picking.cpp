/*
 * Runs the file chooser and turns each chosen file into a picked image, or into none when it can't
 * be read. Data goes from the chooser's path through readPicked() and pickedImageBytes(), which
 * calls encodePickedImage() just for a picture that is too wide or needs turning. Both picks clear
 * one flag shared by the whole program and drop their result when the widget that asked has been
 * destroyed meanwhile.
 */
#include "features/common/kit/image_picking.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/platform/facades.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/scan_frames.h"

namespace qirvane {

namespace {

bool inAppCapture = false;

const QStringList& imageFilters() {
  static const QStringList filters{QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)")};
  return filters;
}

// A chosen file's bytes as the picker hands them on; none when unreadable or no picture.
std::optional<PickedImage> readPicked(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  std::optional<QByteArray> bytes = pickedImageBytes(file.readAll());
  if (!bytes) return std::nullopt;
  return PickedImage{path, *bytes};
}

}  // namespace

QCoro::Task<std::optional<ImageSource>> chooseImageSource(QWidget*) { co_return ImageSource::gallery; }

QCoro::Task<std::optional<QByteArray>> captureInAppPhoto(QWidget*) {
  inAppCapture = false;
  co_return std::nullopt;
}

std::optional<QByteArray> encodePickedImage(QImage image) {
  if (image.isNull()) return std::nullopt;
  if (image.width() > kPickedImageMaxWidth) image = image.scaledToWidth(kPickedImageMaxWidth, Qt::SmoothTransformation);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  // hasAlphaChannel() looks at the pixel format, not at the pixels, so a fully opaque picture in a
  // format with alpha still becomes a PNG.
  const bool saved = image.hasAlphaChannel() ? image.save(&buffer, "PNG") : image.save(&buffer, "JPG", kPickedImageQuality);
  if (!saved || out.isEmpty()) return std::nullopt;
  return out;
}

std::optional<QByteArray> pickedImageBytes(const QByteArray& raw) {
  QBuffer in;
  in.setData(raw);
  in.open(QIODevice::ReadOnly);
  QImageReader reader(&in);
  reader.setAutoTransform(true);
  const QImageIOHandler::Transformations turn = reader.transformation();
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // The width is measured after the turn. A photo stored as 1500 x 2000 with a quarter turn reads
  // as 2000 x 1500 and is scaled to 1600 x 1200. A narrow photo with a turn is encoded again too,
  // since the raw bytes would still lie on their side.
  if (image.width() <= kPickedImageMaxWidth && turn == QImageIOHandler::TransformationNone) return raw;
  return encodePickedImage(std::move(image));
}

bool LostCapture::mark(AppDb*, const QString&, const QString&, const QString&) { return false; }

void LostCapture::clear(AppDb& db) { db.deleteSetting(QStringLiteral("pending_capture")); }

QCoro::Task<> LostCapture::recover() { co_return; }

std::optional<QString> LostCapture::claim() { return std::nullopt; }

bool lastPhotoWasInAppCapture() { return inAppCapture; }
void setLastPhotoWasInAppCapture(bool inApp) { inAppCapture = inApp; }

QCoro::Task<std::optional<PickedImage>> pickOneImage(ImageSource source, QWidget* context, QString title,
                                                     CaptureNote capture) {
  inAppCapture = false;
  // The raw pointer may dangle after the wait, so it is only compared with null; `at` tells
  // whether the widget still lives.
  QPointer<QWidget> at(context);
  const bool marked = LostCapture::mark(capture.db, capture.businessId, capture.kind, capture.tag);
  std::optional<PickedImage> picked;
  if (source == ImageSource::camera) {
    auto taking = captureInAppPhoto(context);
    const std::optional<QByteArray> bytes = co_await taking;
    if (bytes) picked = PickedImage{QString(), *bytes};
  } else {
    if (title.isEmpty()) title = currentStrings()[Txt::addPhoto];
    auto choosing = FileSelector().openFiles(title, imageFilters());
    const QStringList files = co_await choosing;
    if (!files.isEmpty()) picked = readPicked(files.first());
  }
  if (marked && capture.db) LostCapture::clear(*capture.db);
  if (context && !at) co_return std::nullopt;
  co_return picked;
}

QCoro::Task<QList<PickedImage>> pickManyImages(int limit, QWidget* context, QString title) {
  inAppCapture = false;
  LostCapture::mark(nullptr, {}, {}, {});
  QPointer<QWidget> at(context);
  if (title.isEmpty()) title = currentStrings()[Txt::addPhotos];
  auto choosing = FileSelector().openFiles(title, imageFilters(), true);
  QStringList files = co_await choosing;
  QList<PickedImage> out;
  if (context && !at) co_return out;
  // The cut comes before reading, so a bad file uses up a place: with a limit of 3, five files
  // chosen and the second no picture, two images come back.
  if (limit >= 2 && files.size() > limit) files = files.mid(0, limit);
  for (const QString& path : files)
    if (std::optional<PickedImage> one = readPicked(path)) out << *one;
  co_return out;
}

}  // namespace qirvane
