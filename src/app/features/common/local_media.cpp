/*
 * Keeps photos as files in a "media" folder beside the database and serves them back by key.
 * Staging builds a key from the business, the kind and a fresh id, writes the bytes under it and
 * returns the key; reading turns the same key back into a path. Both refuse a key that the one
 * pattern does not match. bindLocalMedia puts these functions behind the container's media seams,
 * and its callbacks work out the folder again at each call.
 */
#include "features/common/local_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/db/app_db.h"
#include "core/providers/shared_providers.h"
#include "core/util/errors.h"
#include "core/util/uuid.h"
#include "features/common/control_seams.h"
#include "features/common/stored_image.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

namespace {

const QRegularExpression& localMediaKeyPattern() {
  // A key doubles as a relative path, so its middle segments admit no dots: "biz/b1/logo/a1.png"
  // fits, "biz/../logo/a1.png" does not.
  static const QRegularExpression re(
      QStringLiteral("^biz/[A-Za-z0-9_-]{1,64}/[a-z_]{1,40}/[A-Za-z0-9_-]{1,64}\\.(jpg|png)$"));
  return re;
}

// The folder of the container's database, or empty without one.
QString localMediaFolderOf(QPointer<ProviderContainer> c) {
  if (!c) return {};
  try {
    return localMediaFolder(c->read(dbProvider));
  } catch (const AppError&) {
    return {};
  }
}

QCoro::Task<std::optional<QByteArray>> localMediaFetch(QPointer<ProviderContainer> c, QString key) {
  co_return readLocalMedia(localMediaFolderOf(c), key);
}

}  // namespace

bool isLocalMediaKey(const QString& key) { return localMediaKeyPattern().match(key).hasMatch(); }

QString localMediaFolder(AppDb& db) {
  // Without a database file there is no folder: staging then returns an empty key and reading
  // finds nothing.
  if (db.path().isEmpty() || db.path() == QLatin1String(":memory:")) return {};
  return QFileInfo(db.path()).absoluteDir().filePath(QStringLiteral("media"));
}

QString stageLocalMedia(const QString& folder, const QString& businessId, const QByteArray& bytes, const QString& kind) {
  if (folder.isEmpty() || bytes.isEmpty()) return {};
  const QString key = QStringLiteral("biz/") + businessId + u'/' + kind + u'/' + uuidV7() + QStringLiteral(".jpg");
  if (!isLocalMediaKey(key)) return {};
  const QString path = QDir(folder).filePath(key);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return {};
  QSaveFile file(path);
  // QSaveFile puts the file in place only on commit, so a failed write leaves no half photo under
  // the key.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return {};
  return key;
}

std::optional<QByteArray> readLocalMedia(const QString& folder, const QString& key) {
  if (folder.isEmpty() || !isLocalMediaKey(key)) return std::nullopt;
  QFile file(QDir(folder).filePath(key));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

void bindLocalMedia(ProviderContainer& container) {
  QPointer<ProviderContainer> c(&container);
  MediaStageSeam& media = container.read(mediaStageSeamProvider);
  if (!media.stage)
    media.stage = [c](const QString& businessId, const QByteArray& bytes, const QString& kind) {
      return stageLocalMedia(localMediaFolderOf(c), businessId, bytes, kind);
    };
  ImageSourceSeam& images = container.read(imageSourceSeamProvider);
  // The functions are bound together or not at all: a source that is already set keeps its own.
  if (!images.peekImage && !images.imageBytes) {
    // Reading a small local file is as quick as a memory cache: the photo shows in
    // the first frame.
    images.peekImage = [c](const QString& key, bool) { return readLocalMedia(localMediaFolderOf(c), key); };
    images.imageBytes = [c](QString key) { return localMediaFetch(c, key); };
    images.thumbBytes = [c](QString key) { return localMediaFetch(c, key); };
  }
}

}  // namespace qirvane
