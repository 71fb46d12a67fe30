/*
 * Connects stored photos to the program through a container's UploadService and the shared seams.
 * The bind functions fill the seams' empty slots with lambdas that hold a guarded pointer to the
 * container and look the service up again on each call, so a call after the container has gone
 * yields nothing. The two form coroutines pass a photo through source, picker, editor and staging,
 * and check their guarded pointers again after a wait before using them. Two plain functions write
 * and read a photo directly under a media folder.
 */
#include "features/common/account/local_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include "core/db/app_db.h"
#include "core/media/upload_service.h"
#include "core/providers/shared_providers.h"
#include "core/util/errors.h"
#include "core/util/uuid.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/image_editor.h"
#include "features/common/kit/image_picking.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/stored_image.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

namespace {

// The upload service of the container, or none without one.
QPointer<UploadService> localMediaServiceOf(QPointer<ProviderContainer> c) {
  // A cleared container and a read that throws AppError both give a null pointer, so callers need
  // one test for either case.
  if (!c) return {};
  try {
    return QPointer<UploadService>(&c->read(uploadServiceProvider));
  } catch (const AppError&) {
    return {};
  }
}

QCoro::Task<std::optional<QByteArray>> localMediaFetch(QPointer<ProviderContainer> c, QString key, bool thumb) {
  QPointer<UploadService> service = localMediaServiceOf(c);
  if (!service) co_return std::nullopt;
  // Both calls give the same kind of task, so one await below serves the thumbnail and the full
  // image. The service is not touched after that await and needs no second check.
  auto fetch = thumb ? service->thumbBytes(key) : service->imageBytes(key);
  std::optional<QByteArray> bytes = co_await fetch;
  co_return bytes;
}

// The bytes the image viewers show for a stored photo: the waiting bytes of an upload
// still under way; else the media cache, the upload queue or a download; else the
// cached thumbnail.
QCoro::Task<std::optional<QByteArray>> localMediaViewerBytes(QPointer<ProviderContainer> c, QString key) {
  QPointer<UploadService> service = localMediaServiceOf(c);
  if (!service) co_return std::nullopt;
  // Bytes still waiting are returned without suspending, so a photo just staged can be shown
  // before it has been uploaded.
  if (std::optional<QByteArray> waiting = service->bytesFor(key)) co_return waiting;
  auto fetch = service->imageBytes(key);
  std::optional<QByteArray> bytes = co_await fetch;
  // An empty array counts as a miss, the same as no value, and falls through to the thumbnail.
  if (bytes && !bytes->isEmpty()) co_return bytes;
  // The service may have been destroyed during the await; the guarded pointer is then null and
  // must be tested again before the thumbnail is asked for.
  if (!service) co_return std::nullopt;
  co_return service->cachedThumb(key);
}

}  // namespace

bool isLocalMediaKey(const QString& key) { return isMediaKey(key); }

QString localMediaFolder(AppDb& db) { return mediaFolderOf(db); }

QString stageLocalMedia(const QString& folder, const QString& businessId, const QByteArray& bytes, const QString& kind) {
  if (folder.isEmpty() || bytes.isEmpty()) return {};
  // Business b1 and kind logo give biz/b1/logo/<new uuid>.jpg. The fresh uuid gives each staged
  // photo a file of its own, so an earlier one is not overwritten.
  const QString key = QStringLiteral("biz/") + businessId + u'/' + kind + u'/' + uuidV4() + QStringLiteral(".jpg");
  // The finished key is tested before it becomes a path, since the business and kind come from the
  // caller. A refused key leaves no folder or file behind.
  if (!isLocalMediaKey(key)) return {};
  const QString path = QDir(folder).filePath(key);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return {};
  // QSaveFile writes to a temporary file and puts it in place at commit. On a failed open, a short
  // write or a failed commit nothing appears under the key, and the caller gets an empty string.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return {};
  return key;
}

std::optional<QByteArray> readLocalMedia(const QString& folder, const QString& key) {
  if (folder.isEmpty() || !isLocalMediaKey(key)) return std::nullopt;
  QFile file(QDir(folder).filePath(key));
  // A file that cannot be opened gives no value, while an existing empty file gives an empty
  // array.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

void bindLocalMedia(ProviderContainer& container) {
  QPointer<ProviderContainer> c(&container);
  MediaStageSeam& media = container.read(mediaStageSeamProvider);
  // A stage that is already bound stays, so this can be called again, or after another binding,
  // without replacing it.
  if (!media.stage)
    media.stage = [c](const QString& businessId, const QByteArray& bytes, const QString& kind) {
      QPointer<UploadService> service = localMediaServiceOf(c);
      return service ? service->stage(businessId, bytes, kind) : QString();
    };
  ImageSourceSeam& images = container.read(imageSourceSeamProvider);
  // These two slots stand for the whole group: when both are empty, all four image reads are bound
  // together, so they share one service.
  if (!images.peekImage && !images.imageBytes) {
    // Reading a small cached file is as quick as a memory cache: the photo shows in
    // the first frame.
    images.peekImage = [c](const QString& key, bool thumb) {
      QPointer<UploadService> service = localMediaServiceOf(c);
      return service ? service->peekImage(key, thumb) : std::nullopt;
    };
    images.cachedThumb = [c](const QString& key) {
      QPointer<UploadService> service = localMediaServiceOf(c);
      return service ? service->cachedThumb(key) : std::nullopt;
    };
    images.imageBytes = [c](QString key) { return localMediaFetch(c, key, false); };
    images.thumbBytes = [c](QString key) { return localMediaFetch(c, key, true); };
  }
  // The viewers are process-wide: each boot points them at its own upload service.
  setImageBytesLoader([c](QString key) { return localMediaViewerBytes(c, std::move(key)); });
  UploadTracker& tracker = container.read(uploadTrackerProvider);
  // As with the images, two slots decide for the group. Since they are filled below, a second call
  // skips this block and does not connect the change signal twice.
  if (!tracker.isUploading && !tracker.failed) {
    tracker.isToken = [](const QString& ref) { return ref.startsWith(QLatin1String("local://")); };
    tracker.bytesFor = [c](const QString& ref) -> std::optional<QByteArray> {
      QPointer<UploadService> service = localMediaServiceOf(c);
      return service ? service->bytesFor(ref) : std::nullopt;
    };
    tracker.isUploading = [c](const QString& ref) {
      // Without a service a photo counts as neither uploading nor failed.
      QPointer<UploadService> service = localMediaServiceOf(c);
      return service && service->isUploading(ref);
    };
    tracker.failed = [c](const QString& ref) {
      QPointer<UploadService> service = localMediaServiceOf(c);
      return service && service->failed(ref);
    };
    // The signal needs a live service at binding time, unlike the lambdas above, which look it up
    // when called. Qt drops the connection when either the service or the tracker is destroyed.
    if (QPointer<UploadService> service = localMediaServiceOf(c))
      QObject::connect(service.data(), &UploadService::changed, &tracker, &UploadTracker::notify);
  }
}

void bindPhotoEditor(ProviderContainer& container) {
  MediaStageSeam& media = container.read(mediaStageSeamProvider);
  if (!media.editImage)
    media.editImage = [](QWidget* context, QByteArray bytes) { return editPickedPhoto(context, std::move(bytes)); };
}

QCoro::Task<std::optional<QByteArray>> editPickedPhoto(QWidget* context, QByteArray bytes) {
  ImageEditorPage::Retake retakeWith;
  // The flag has to be read before it is reset below, because it decides whether the editor gets a
  // retake callback at all.
  if (lastPhotoWasInAppCapture()) {
    QPointer<QWidget> at(context);
    retakeWith = [at]() { return captureInAppPhoto(at.data()); };
  }
  // Spent here: a photo dropped or pasted later is offered no retake.
  setLastPhotoWasInAppCapture(false);
  auto editing = maybeEditImage(context, std::move(bytes), std::move(retakeWith));
  std::optional<QByteArray> edited = co_await editing;
  // Reset once more after the editor closes, so a flag set while it was open, as by a retake, does
  // not carry over to the next photo.
  setLastPhotoWasInAppCapture(false);
  co_return edited;
}

QCoro::Task<std::optional<StagedPhoto>> pickAndStagePhoto(QPointer<ProviderContainer> container, QPointer<QWidget> context,
                                                          QString businessId, QString kind, QString title,
                                                          std::function<QByteArray(const QByteArray&)> fit) {
  if (!container || !context || businessId.isEmpty()) co_return std::nullopt;
  auto asking = chooseImageSource(context);
  const std::optional<ImageSource> source = co_await asking;
  // The window may close while the chooser is open, so the context is tested after the await as
  // well as the answer.
  if (!source || !context) co_return std::nullopt;
  auto choosing = pickOneImage(*source, context, title);
  const std::optional<PickedImage> picked = co_await choosing;
  if (!picked || !context || !container) co_return std::nullopt;
  // The fit runs before the editor, so the user edits the narrowed picture. If it returns no
  // bytes, the next function ends with none.
  auto staging = editAndStagePhoto(container, context, businessId, kind, fit ? fit(picked->bytes) : picked->bytes);
  std::optional<StagedPhoto> staged = co_await staging;
  co_return staged;
}

QCoro::Task<std::optional<StagedPhoto>> editAndStagePhoto(QPointer<ProviderContainer> container, QPointer<QWidget> context,
                                                          QString businessId, QString kind, QByteArray bytes) {
  if (!container || !context || businessId.isEmpty() || bytes.isEmpty()) co_return std::nullopt;
  // The seam is copied, so the stage used after the editor is the one bound when this began, even
  // if the container's seam changes meanwhile.
  const MediaStageSeam media = container->read(mediaStageSeamProvider);
  if (media.editImage) {
    auto editing = media.editImage(context, bytes);
    const std::optional<QByteArray> edited = co_await editing;
    // A cancelled edit and an empty result both stop here, before anything is staged.
    if (!edited || edited->isEmpty() || !context || !container) co_return std::nullopt;
    bytes = *edited;
  }
  if (!media.stage) co_return std::nullopt;
  const QString key = media.stage(businessId, bytes, kind);
  if (key.isEmpty()) co_return std::nullopt;
  // The bytes returned are the ones staged, edits included, so the caller can show them without
  // reading the key back.
  co_return StagedPhoto{bytes, key};
}

}  // namespace qirvane
