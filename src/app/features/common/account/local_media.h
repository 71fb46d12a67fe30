#pragma once
// Photos of the account: a staged photo is written under the account's media folder
// by its object key ("biz/<business>/<kind>/<id>.jpg"), shown from there at once and
// uploaded by the container's UploadService; a key from another device is downloaded
// once and kept there.
#include <QByteArray>
#include <QString>
#include <QWidget>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/providers/provider_container.h"

class QWidget;

namespace qirvane {

class AppDb;

// Whether a stored object key has the form the staging gives it; anything else
// (a path, "..", a scheme) never reaches the file system.
bool isLocalMediaKey(const QString& key);
// The account's media folder, beside its database file.
QString localMediaFolder(AppDb& db);
// Writes the bytes under a new key of the business and kind; empty when the
// business or kind cannot be part of a key, or the write failed.
QString stageLocalMedia(const QString& folder, const QString& businessId, const QByteArray& bytes, const QString& kind);
std::optional<QByteArray> readLocalMedia(const QString& folder, const QString& key);

// Binds MediaStageSeam::stage, the ImageSourceSeam reads and the upload tracker to the
// container's UploadService, each only where nothing is bound yet.
void bindLocalMedia(ProviderContainer& container);
// Binds MediaStageSeam::editImage to the photo editor where nothing is bound yet.
void bindPhotoEditor(ProviderContainer& container);
// The photo editor for a photo just picked: it offers a retake with the camera only when
// that photo was taken with the program's own capture view.
QCoro::Task<std::optional<QByteArray>> editPickedPhoto(QWidget* context, QByteArray bytes);

// The usual road of a form that adds a photo: where it comes from, one picture (the
// chooser's window named by `title`), narrowed by `fit` when given, the editor of the
// media seam, then the upload staged for the business under `kind`. None when a step
// gives nothing, the seam has no stage, or the form or the container went away.
struct StagedPhoto {
  QByteArray bytes;
  QString key;
};
// The second half of that road for bytes that came another way (dropped or pasted):
// the editor of the media seam, then the staged upload.
QCoro::Task<std::optional<StagedPhoto>> editAndStagePhoto(QPointer<ProviderContainer> container, QPointer<QWidget> context,
                                                          QString businessId, QString kind, QByteArray bytes);
QCoro::Task<std::optional<StagedPhoto>> pickAndStagePhoto(QPointer<ProviderContainer> container, QPointer<QWidget> context,
                                                          QString businessId, QString kind, QString title = {},
                                                          std::function<QByteArray(const QByteArray&)> fit = {});

}  // namespace qirvane
