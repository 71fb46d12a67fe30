#include "core/media/upload_service.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "core/util/uuid.h"
#include "core/util/images.h"

namespace qirvane {

namespace {

const QString kUploadMediaBucket = QStringLiteral("media");

const QRegularExpression& uploadMediaKeyPattern() {
  static const QRegularExpression re(
      QStringLiteral("^biz/[A-Za-z0-9_-]{1,64}/[a-z_]{1,40}/[A-Za-z0-9_-]{1,64}\\.(jpg|png)$"));
  return re;
}

bool uploadMediaWrite(const QString& path, const QByteArray& bytes) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

std::optional<QByteArray> uploadMediaRead(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// The kind is the third part of a key: "biz/<business>/<kind>/<id>.jpg".
QString uploadMediaKindOf(const QString& key) { return key.section(QLatin1Char('/'), 2, 2); }

bool uploadMediaBusinessIdFits(const QString& businessId) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  return re.match(businessId).hasMatch();
}

}  // namespace

bool isMediaKey(const QString& key) { return uploadMediaKeyPattern().match(key).hasMatch(); }

QString mediaFolderOf(AppDb& db) {
  if (db.path().isEmpty() || db.path() == QLatin1String(":memory:")) return {};
  return QFileInfo(db.path()).absoluteDir().filePath(QStringLiteral("media"));
}

void clearBusinessMedia(const QString& folder, const QString& businessId) {
  if (folder.isEmpty() || !uploadMediaBusinessIdFits(businessId)) return;
  const QDir root(folder);
  QDir(root.filePath(QStringLiteral("queue/biz/") + businessId)).removeRecursively();
  QDir(root.filePath(QStringLiteral("biz/") + businessId)).removeRecursively();
}

UploadCompression uploadCompressionFor(const QString& kind) {
  if (kind == u"cnic_photo") return {1600, 82};
  if (kind == u"party_photo") return {768, 66};
  return {UploadService::kMaxSide, UploadService::kQuality};
}

QByteArray compressForUpload(const QByteArray& bytes, const QString& kind) {
  const UploadCompression c = uploadCompressionFor(kind);
  QImage image;
  if (!image.loadFromData(bytes) || image.isNull()) return bytes;
  if (image.width() > c.maxSide || image.height() > c.maxSide)
    image = image.scaled(c.maxSide, c.maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (image.hasAlphaChannel()) {
    image = flattenedOnWhite(image);
  }
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPEG", c.quality)) return bytes;
  return out;
}

QString thumbKeyOf(const QString& key) {
  const qsizetype dot = key.lastIndexOf(u'.');
  if (dot < 0) return key + QStringLiteral("-t");
  return key.left(dot) + QStringLiteral("-t") + key.mid(dot);
}

namespace {

std::optional<QByteArray> uploadThumbJpeg(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPEG", kThumbQuality) || out.isEmpty()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<QByteArray> makeThumb(const QByteArray& bytes, qint64 limit) {
  QBuffer source;
  source.setData(bytes);
  source.open(QIODevice::ReadOnly);
  QImageReader reader(&source);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  if (image.hasAlphaChannel()) image = flattenedOnWhite(image);
  // First the shorter side down to 256 px, never up.
  QImage first = image;
  if (std::min(image.width(), image.height()) > kThumbSide) {
    const QSize target = image.size().scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatioByExpanding);
    first = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (std::optional<QByteArray> made = uploadThumbJpeg(first); made && made->size() <= limit) return made;
  // Too large: the longer side becomes 256 px.
  const QImage second = image.height() > image.width()
                            ? image.scaledToHeight(kThumbSide, Qt::SmoothTransformation)
                            : image.scaledToWidth(kThumbSide, Qt::SmoothTransformation);
  std::optional<QByteArray> made = uploadThumbJpeg(second);
  if (!made || made->size() > limit) return std::nullopt;
  return made;
}

UploadService::UploadService(QString folder, std::function<BackendClient*()> client, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), client_(std::move(client)) {}

QString UploadService::cachePath(const QString& key) const { return QDir(folder_).filePath(key); }

QString UploadService::parkedPath(const QString& key) const {
  return QDir(folder_).filePath(QStringLiteral("queue/") + key);
}

QString UploadService::stage(const QString& businessId, const QByteArray& bytes, const QString& kind) {
  if (folder_.isEmpty() || bytes.isEmpty()) return {};
  const QString key = QStringLiteral("biz/") + businessId + u'/' + kind + u'/' + uuidV4() + QStringLiteral(".jpg");
  if (!isMediaKey(key)) return {};
  if (!keep(key, bytes)) return {};
  // Parked before the key is handed out, so that a record never names a photo that
  // a quit could keep from ever leaving this device.
  if (!uploadMediaWrite(parkedPath(key), bytes)) {
    QFile::remove(cachePath(key));
    memory_.remove(key);
    return {};
  }
  uploading_.insert(key);
  emit changed();
  drain();
  return key;
}

bool UploadService::isUploading(const QString& key) const { return uploading_.contains(key); }

bool UploadService::failed(const QString& key) const { return failed_.contains(key); }

std::optional<QByteArray> UploadService::bytesFor(const QString& key) const {
  if (!isMediaKey(key) || !uploading_.contains(key)) return std::nullopt;
  return uploadMediaRead(parkedPath(key));
}

QStringList UploadService::parkedKeys() const {
  QStringList keys;
  if (folder_.isEmpty()) return keys;
  const QDir queue(QDir(folder_).filePath(QStringLiteral("queue")));
  QDirIterator it(queue.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString key = queue.relativeFilePath(it.next());
    if (isMediaKey(key)) keys << key;
  }
  keys.sort();
  return keys;
}

int UploadService::pendingCount() const { return int(parkedKeys().size()); }

void UploadService::drain() {
  if (running_) {
    again_ = true;
    return;
  }
  QPointer<UploadService> self(this);
  spawn(
      [](QPointer<UploadService> s) -> QCoro::Task<> {
        if (!s) co_return;
        auto pass = s->drainOnce();
        co_await pass;
      }(self),
      this, QStringLiteral("photo uploads"));
}

bool UploadService::parkForKey(const QString& key, const QByteArray& bytes) {
  if (folder_.isEmpty() || !isMediaKey(key) || bytes.isEmpty()) return false;
  if (!uploadMediaWrite(parkedPath(key), bytes) || !keep(key, bytes)) return false;
  drain();
  return true;
}

QCoro::Task<int> UploadService::drainOnce() {
  if (running_) co_return 0;
  QPointer<UploadService> self(this);
  running_ = true;
  int landed = 0;
  do {
    again_ = false;
    const QStringList keys = parkedKeys();
    for (const QString& key : keys) {
      if (!uploading_.contains(key) || failed_.contains(key)) {
        failed_.remove(key);
        uploading_.insert(key);
        emit changed();
      }
      auto attempt = uploadOne(key);
      const bool ok = co_await attempt;
      if (!self) co_return landed;
      uploading_.remove(key);
      if (ok) {
        failed_.remove(key);
        QFile::remove(parkedPath(key));
        ++landed;
      } else {
        failed_.insert(key);
      }
      emit changed();
    }
  } while (again_);
  running_ = false;
  co_return landed;
}

QCoro::Task<bool> UploadService::uploadOne(QString key) {
  QPointer<UploadService> self(this);
  BackendClient* client = client_ ? client_() : nullptr;
  if (!client || !client->currentSession()) co_return false;
  const std::optional<QByteArray> parked = uploadMediaRead(parkedPath(key));
  if (!parked) co_return false;
  QFuture<QByteArray> squeeze = QtConcurrent::run(compressForUpload, *parked, uploadMediaKindOf(key));
  const QByteArray body = co_await squeeze;
  if (!self) co_return false;
  auto put = putBytes(key, body);
  const bool ok = co_await put;
  if (!ok || !self) co_return ok;
  // The thumbnail follows its photo; a photo whose thumbnail failed stays uploaded.
  const int generation = generation_;
  QFuture<std::optional<QByteArray>> cutting =
      QtConcurrent::run([body] { return makeThumb(body); });
  const std::optional<QByteArray> thumb = co_await cutting;
  if (!self || !thumb || generation != generation_) co_return true;
  const QString thumbKey = thumbKeyOf(key);
  keep(thumbKey, *thumb);
  auto putThumb = putBytes(thumbKey, *thumb);
  co_await putThumb;
  co_return true;
}

QCoro::Task<bool> UploadService::putBytes(QString key, QByteArray body) {
  QPointer<UploadService> self(this);
  BackendClient* client = client_ ? client_() : nullptr;
  if (!client || !client->currentSession()) co_return false;
  QString url;
  try {
    auto sign = client->signedUploadUrl(kUploadMediaBucket, key);
    url = co_await sign;
  } catch (const std::exception&) {
    co_return false;
  }
  if (!self) co_return false;
  QNetworkRequest req{QUrl(url)};
  req.setHeader(QNetworkRequest::ContentTypeHeader,
                key.toLower().endsWith(QLatin1String(".png")) ? QByteArrayLiteral("image/png")
                                                              : QByteArrayLiteral("image/jpeg"));
  if (const QByteArray apiKey = client->publicApiKey(); !apiKey.isEmpty()) req.setRawHeader("apikey", apiKey);
  req.setTransferTimeout(kUploadLimitMs);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(nam_.put(req, body),
                                                                 [](QNetworkReply* r) { r->deleteLater(); });
  auto finished = qCoro(reply.get()).waitForFinished();
  co_await finished;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  co_return status >= 200 && status < 300;
}

MediaDiskIndex& UploadService::disk() const {
  if (!disk_) {
    disk_.emplace(folder_);
    disk_->load();
  }
  return *disk_;
}

bool UploadService::keep(const QString& key, const QByteArray& bytes) {
  if (!uploadMediaWrite(cachePath(key), bytes)) return false;
  memory_.put(key, bytes);
  for (const QString& gone : disk().added(key, bytes.size())) memory_.remove(gone);
  return true;
}

std::optional<QByteArray> UploadService::peekImage(const QString& key, bool thumb) const {
  if (folder_.isEmpty() || !isMediaKey(key)) return std::nullopt;
  if (thumb) {
    if (auto hit = cachedThumb(key)) return hit;
  }
  if (auto hit = memory_.peek(key)) return hit;
  auto read = uploadMediaRead(cachePath(key));
  if (read) memory_.put(key, *read);
  return read;
}

std::optional<QByteArray> UploadService::cachedThumb(const QString& key) const {
  if (folder_.isEmpty() || !isMediaKey(key)) return std::nullopt;
  const QString thumbKey = thumbKeyOf(key);
  if (auto hit = memory_.peek(thumbKey)) return hit;
  auto read = uploadMediaRead(cachePath(thumbKey));
  if (read) memory_.put(thumbKey, *read);
  return read;
}

QCoro::Task<std::optional<QString>> UploadService::readUrl(QString key) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const auto hit = readUrls_.constFind(key);
  if (hit != readUrls_.constEnd() && hit->second > now) co_return hit->first;
  QPointer<UploadService> self(this);
  BackendClient* client = client_ ? client_() : nullptr;
  if (!client) co_return std::nullopt;
  QString url;
  try {
    auto sign = client->signedDownloadUrl(kUploadMediaBucket, key, kReadUrlLifeSeconds);
    url = co_await sign;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  if (!self) co_return std::nullopt;
  readUrls_.insert(key, {url, QDateTime::currentMSecsSinceEpoch() + kReadUrlCacheMs});
  co_return url;
}

std::optional<QByteArray> UploadService::localFull(const QString& key) {
  if (auto hit = memory_.peek(key)) {
    disk().touch(key);
    return hit;
  }
  if (auto cached = uploadMediaRead(cachePath(key))) {
    disk().touch(key);
    memory_.put(key, *cached);
    return cached;
  }
  if (auto parked = uploadMediaRead(parkedPath(key))) {
    keep(key, *parked);
    return parked;
  }
  return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> UploadService::imageBytes(QString key) {
  if (folder_.isEmpty() || !isMediaKey(key)) co_return std::nullopt;
  if (auto local = localFull(key)) co_return local;
  auto fetch = download(key, kDownloadLimitMs, nullptr);
  std::optional<QByteArray> bytes = co_await fetch;
  co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> UploadService::download(QString key, int limitMs, bool* definiteMiss) {
  QPointer<UploadService> self(this);
  const int generation = generation_;
  auto address = readUrl(key);
  const std::optional<QString> url = co_await address;
  if (!self || !url) co_return std::nullopt;
  QNetworkRequest req{QUrl(*url)};
  if (BackendClient* client = client_ ? client_() : nullptr) {
    if (const QByteArray apiKey = client->publicApiKey(); !apiKey.isEmpty()) req.setRawHeader("apikey", apiKey);
  }
  req.setTransferTimeout(limitMs);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(nam_.get(req),
                                                                 [](QNetworkReply* r) { r->deleteLater(); });
  auto finished = qCoro(reply.get()).waitForFinished();
  co_await finished;
  if (!self) co_return std::nullopt;
  // 403 and 404 are a definite miss; any other failure gives nothing as well.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if ((status == 403 || status == 404) && definiteMiss) *definiteMiss = true;
  if (status != 200 || reply->error() != QNetworkReply::NoError) co_return std::nullopt;
  const QByteArray bytes = reply->readAll();
  if (bytes.isEmpty()) co_return std::nullopt;
  // Bytes fetched before a clear reach their caller but are not kept.
  if (generation == generation_) keep(key, bytes);
  co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> UploadService::thumbBytes(QString key) {
  if (folder_.isEmpty() || !isMediaKey(key)) co_return std::nullopt;
  if (auto thumb = cachedThumb(key)) co_return thumb;
  std::optional<QByteArray> full = localFull(key);
  if (!full) {
    QPointer<UploadService> self(this);
    if (!noThumb_.contains(key)) {
      bool miss = false;
      auto fetchThumb = download(thumbKeyOf(key), kThumbDownloadLimitMs, &miss);
      std::optional<QByteArray> thumb = co_await fetchThumb;
      if (!self) co_return std::nullopt;
      if (thumb) co_return thumb;
      if (miss) noThumb_.insert(key);
    }
    auto fetchFull = imageBytes(key);
    full = co_await fetchFull;
    if (!self || !full) co_return std::nullopt;
  }
  cutLocalThumb(key, *full);
  co_return full;
}

std::optional<QByteArray> UploadService::localThumbBytes(const QString& key) {
  if (folder_.isEmpty() || !isMediaKey(key)) return std::nullopt;
  if (auto thumb = cachedThumb(key)) return thumb;
  std::optional<QByteArray> full = localFull(key);
  if (full) cutLocalThumb(key, *full);
  return full;
}

void UploadService::cutLocalThumb(const QString& key, const QByteArray& bytes) {
  if (cuts_ >= kMaxCuts) return;
  ++cuts_;
  QPointer<UploadService> self(this);
  spawn(
      [](QPointer<UploadService> s, QString thumbKey, QByteArray full, int generation) -> QCoro::Task<> {
        QFuture<std::optional<QByteArray>> cutting = QtConcurrent::run([full] { return makeThumb(full); });
        const std::optional<QByteArray> thumb = co_await cutting;
        if (!s) co_return;
        --s->cuts_;
        if (thumb && generation == s->generation_) s->keep(thumbKey, *thumb);
      }(self, thumbKeyOf(key), bytes, generation_),
      this, QStringLiteral("photo thumbnail"));
}

void UploadService::clearBusiness(const QString& businessId) {
  clearBusinessMedia(folder_, businessId);
  const QString prefix = QStringLiteral("biz/") + businessId + u'/';
  memory_.removePrefix(prefix);
  if (disk_) disk_->removePrefix(prefix);
  for (QSet<QString>* set : {&uploading_, &failed_})
    for (auto it = set->begin(); it != set->end();) it = it->startsWith(prefix) ? set->erase(it) : std::next(it);
  for (auto it = readUrls_.begin(); it != readUrls_.end();) it = it.key().startsWith(prefix) ? readUrls_.erase(it) : std::next(it);
  for (auto it = noThumb_.begin(); it != noThumb_.end();) it = it->startsWith(prefix) ? noThumb_.erase(it) : std::next(it);
  emit changed();
}

void UploadService::clearAll() {
  ++generation_;
  noThumb_.clear();
  memory_.clear();
  if (disk_) disk_->clear();
  readUrls_.clear();
  uploading_.clear();
  failed_.clear();
  if (!folder_.isEmpty()) {
    QDir(QDir(folder_).filePath(QStringLiteral("queue"))).removeRecursively();
    QDir(QDir(folder_).filePath(QStringLiteral("biz"))).removeRecursively();
  }
  emit changed();
}

const Provider<UploadService> uploadServiceProvider{QStringLiteral("uploadServiceProvider"), [](Ref& ref) {
                                                      QString folder;
                                                      try {
                                                        folder = mediaFolderOf(ref.read(dbProvider));
                                                      } catch (const AppError&) {
                                                      }
                                                      auto service = std::make_shared<UploadService>(
                                                          folder, [] { return backendClient(); });
                                                      return service;
                                                    }};

}  // namespace qirvane
