/*
 * Carries photos from this device to the store and back. A new photo is written to the cache and
 * to a queue, and a pass sends the queue in pairs: compress, ask for a signed address, PUT, then
 * the same for a thumbnail. Reads go the other way, from memory to the cache file to the queue and
 * last to the network. The queue's memory part and its order belong to the process and outlive a
 * service, while the upload states belong to the service. Coroutines keep their own hold on alive_
 * or a QPointer and test it after a wait, and generation_ tells them that everything was cleared
 * meanwhile.
 */
#include "core/media/upload_service.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>

#include "core/backend/backend_client.h"
#include "core/backend/http_channel_wait.h"
#include "core/backend/http_keep_alive.h"
#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "core/util/log.h"
#include "core/util/uuid.h"
#include "core/util/images.h"

namespace qirvane {

namespace {

const QString kUploadMediaBucket = QStringLiteral("media");

// A key is also a path below the media folder. Its folder parts allow no dot, so ".." cannot climb
// out of it. "biz/b1/party_photo/9f.jpg" fits, and so does its thumbnail's key,
// "biz/b1/party_photo/9f-t.jpg".
const QRegularExpression& uploadMediaKeyPattern() {
  static const QRegularExpression re(
      QStringLiteral("^biz/[A-Za-z0-9-]+/[a-z_]+/[A-Za-z0-9-]+\\.(jpg|jpeg|png|webp)$"));
  return re;
}

// Photos parked in memory when the account's queue folder cannot be written, per
// folder (one an account), for the life of the process; all together at most
// kParkedInMemoryMax bytes.
QHash<QString, QHash<QString, QByteArray>>& uploadMemoryParked() {
  static QHash<QString, QHash<QString, QByteArray>> parked;
  return parked;
}

// The upload services alive in the process, by folder. Never destroyed, so a service
// that goes late in the program's exit still finds it.
QMultiHash<QString, UploadService*>& uploadLiveServices() {
  static auto* live = new QMultiHash<QString, UploadService*>();
  return *live;
}

// When each photo of this run was parked, by folder and key: the queue goes up in the
// order photos were added (a key's random part says nothing of it). A photo an earlier
// run parked takes its file's time.
struct UploadParkedAt {
  qint64 ms = 0;
  // Parts photos parked within the same millisecond; 0 stands for a photo that has no entry from
  // this run.
  quint64 seq = 0;
};
QHash<QString, UploadParkedAt>& uploadParkedOrder() {
  static QHash<QString, UploadParkedAt> order;
  return order;
}
QString uploadOrderKey(const QString& folder, const QString& key) { return folder + QLatin1Char('\n') + key; }

// Counted afresh over all folders, so the places that remove parked bytes have no running total to
// keep right.
qint64 uploadMemoryParkedBytes() {
  qint64 total = 0;
  for (const auto& folder : std::as_const(uploadMemoryParked()))
    for (const QByteArray& bytes : folder) total += bytes.size();
  return total;
}

QString uploadContentTypeOf(const QString& key) {
  const QString lower = key.toLower();
  if (lower.endsWith(QLatin1String(".png"))) return QStringLiteral("image/png");
  if (lower.endsWith(QLatin1String(".webp"))) return QStringLiteral("image/webp");
  return QStringLiteral("image/jpeg");
}

// QSaveFile puts the new content in place only at commit(), so a write that fails halfway leaves
// an earlier file as it was. An empty path, which is what a service without a folder passes, is a
// plain failure.
bool uploadMediaWrite(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Nothing means that the file could not be opened; an empty file gives an empty array instead.
std::optional<QByteArray> uploadMediaRead(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// The kind is the third part of a key: "biz/<business>/<kind>/<id>.jpg".
QString uploadMediaKindOf(const QString& key) { return key.section(QLatin1Char('/'), 2, 2); }

// The id becomes part of a folder that is removed with all it holds. An empty one would name the
// whole "biz" folder, and dots or slashes could lead elsewhere, so neither is let through.
bool uploadMediaBusinessIdFits(const QString& businessId) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  return re.match(businessId).hasMatch();
}

}  // namespace

bool isMediaKey(const QString& key) {
  return key.size() <= kMediaKeyMaxLength && uploadMediaKeyPattern().match(key).hasMatch();
}

// The media folder lies beside the database file: "/data/a1/app.db" gives "/data/a1/media". A
// database held in memory has no folder, and the empty answer makes the service keep its cache and
// queue in memory alone.
QString mediaFolderOf(AppDb& db) {
  if (db.path().isEmpty() || db.path() == QLatin1String(":memory:")) return {};
  return QFileInfo(db.path()).absoluteDir().filePath(QStringLiteral("media"));
}

// Needs no service, so it also works for a folder whose account is not open. Files and parked
// bytes go first and the live services are told last: their changed signal makes views ask again,
// and by then there is nothing left to find.
void clearBusinessMedia(const QString& folder, const QString& businessId) {
  if (folder.isEmpty() || !uploadMediaBusinessIdFits(businessId)) return;
  const QDir root(folder);
  QDir(root.filePath(QStringLiteral("queue/biz/") + businessId)).removeRecursively();
  QDir(root.filePath(QStringLiteral("biz/") + businessId)).removeRecursively();
  // The separator ends the prefix: business "b1" leaves "b12" alone.
  const QString prefix = QStringLiteral("biz/") + businessId + u'/';
  if (const auto parked = uploadMemoryParked().find(folder); parked != uploadMemoryParked().end()) {
    parked->removeIf([&prefix](const auto& it) { return it.key().startsWith(prefix); });
    if (parked->isEmpty()) uploadMemoryParked().erase(parked);
  }
  // A screen of the live account must not keep drawing, or a pass keep sending, photos
  // of a business that is gone.
  for (UploadService* service : uploadLiveServices().values(folder)) service->forgetInMemory(prefix);
}

// Each pair is the pixel size of the shorter side and the JPEG quality. A kind that is not named
// here takes the service's defaults.
UploadCompression uploadCompressionFor(const QString& kind) {
  if (kind == u"cnic_photo") return {1600, 82};
  if (kind == u"party_photo") return {768, 66};
  return {UploadService::kMinSide, UploadService::kQuality};
}

// Runs on a worker thread, so it works on its arguments alone. A 4000x3000 "cnic_photo" becomes
// 2133x1600, while a 4000x1200 one keeps its size and is only encoded again. Bytes that cannot be
// decoded or encoded are returned as they came, so the upload goes on with the original.
QByteArray compressForUpload(const QByteArray& bytes, const QString& kind) {
  const UploadCompression c = uploadCompressionFor(kind);
  QImage image = uprightImageFrom(bytes);
  if (image.isNull()) return bytes;
  // Scaled down until the shorter side is the size; never below it, never up.
  if (std::min(image.width(), image.height()) > c.minSide)
    image = image.scaled(image.size().scaled(c.minSide, c.minSide, Qt::KeepAspectRatioByExpanding), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
  // JPEG stores no transparency, so see-through parts are laid on white before encoding.
  if (image.hasAlphaChannel()) {
    image = flattenedOnWhite(image);
  }
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPEG", c.quality)) return bytes;
  return out;
}

// "9f.jpg" becomes "9f-t.jpg". The "-t." in the name is also what MediaDiskIndex::isThumb looks
// for, so changing it here alone would count thumbnails against the budget of the full images.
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

// Makes at most two attempts to fit the limit. A 3000x1000 photo is first cut to 768x256; if that
// JPEG is too large, the second attempt starts again from the full image and gives about 256x85.
// Nothing is returned when that is too large as well, or when the bytes are no picture.
std::optional<QByteArray> makeThumb(const QByteArray& bytes, qint64 limit) {
  QImage image = uprightImageFrom(bytes);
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
    : QObject(parent), folder_(std::move(folder)), client_(std::move(client)) {
  // A service without a folder is not registered, so clearBusinessMedia cannot reach it and
  // clearBusiness handles that case by itself.
  if (!folder_.isEmpty()) uploadLiveServices().insert(folder_, this);
}

UploadService::~UploadService() {
  if (!folder_.isEmpty()) uploadLiveServices().remove(folder_, this);
  // Work awaiting the store resumes on a later turn, sees the service gone and stops;
  // its exchanges end with their connections, which go with the service.
  *alive_ = false;
  // Queued rather than called, so that no waiting coroutine resumes in the middle of this
  // destructor. Each closer owns its handle to the wait and touches nothing of the service, so it
  // can run after the service is gone.
  for (auto& [id, close] : closers_) QMetaObject::invokeMethod(QCoreApplication::instance(), close, Qt::QueuedConnection);
  closers_.clear();
}

// Sends one request over the connection kept for the address's origin, opening it at first use.
// Nothing comes back only when the service went during the wait. A timeout, a broken exchange or
// an oversized answer is a reply with answered false and an error, and any HTTP status counts as
// answered, so callers must check the status themselves.
QCoro::Task<std::optional<UploadService::StoreReply>> UploadService::sendToStore(
    QByteArray method, QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, QByteArray body, qint64 replyLimit,
    int limitMs) {
  // The coroutine holds its own share of the flag, because the member alive_ cannot be read once
  // the service is destroyed.
  const std::shared_ptr<bool> alive = alive_;
  const QUrl origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
  std::unique_ptr<http::KeepAlive>& store = stores_[origin.toString()];
  if (!store) store = std::make_unique<http::KeepAlive>(origin);
  // The request line takes the path and query in their encoded form, without scheme and host: path
  // "/a/b" with query "x=1" gives "/a/b?x=1".
  QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
  // A read, and a PUT to its signed key (an upsert by key), may go twice.
  http::ChannelWait finished;
  const std::shared_ptr<http::KeepAlive::Exchange> ex =
      store->send(method, target, headers, body, replyLimit, true,
                  [w = finished.handle()] { http::ChannelWait::finish(w, http::ChannelWait::End::arrived); });
  const std::weak_ptr<http::KeepAlive::Exchange> weak = ex;
  const quint64 closer = ++nextCloser_;
  // Lets the destructor end this wait. The number is what the coroutine later uses to take out its
  // own entry and no other.
  closers_.emplace(closer, [w = finished.handle()] { http::ChannelWait::finish(w, http::ChannelWait::End::closed); });
  http::ChannelWait::End end;
  {
    http::ChannelWaitLinks links(this, finished, std::chrono::milliseconds(limitMs));
    end = co_await finished;
  }
  // Must come before closers_ is touched: with the service gone, that map is gone too.
  if (!*alive) co_return std::nullopt;
  closers_.erase(closer);
  StoreReply out;
  if (end == http::ChannelWait::End::timedOut) {
    if (const auto e = weak.lock()) e->abort();
    out.error = QStringLiteral("timed out");
    co_return out;
  }
  using End = http::KeepAlive::End;
  if (ex->end == End::tooLarge) {
    out.error = QStringLiteral("the answer is too large");
    co_return out;
  }
  if (ex->end != End::answered) {
    out.error = ex->error;
    co_return out;
  }
  out.answered = true;
  out.status = ex->status;
  out.body = std::move(ex->body);
  co_return out;
}

// Without a folder the path is empty, which uploadMediaRead and uploadMediaWrite treat as a
// failure, so callers need no check of their own.
QString UploadService::cachePath(const QString& key) const {
  return folder_.isEmpty() ? QString() : QDir(folder_).filePath(key);
}

// The queue repeats the key's whole path below "queue/", so parkedKeys can read a key back from a
// file's place. Being apart from the cached files, a parked photo survives when its cached copy is
// dropped for the budget.
QString UploadService::parkedPath(const QString& key) const {
  return folder_.isEmpty() ? QString() : QDir(folder_).filePath(QStringLiteral("queue/") + key);
}

// Answers the new photo's key at once, with the upload still to come. The answer is empty for
// empty bytes, or when the business id or kind does not make a key that isMediaKey accepts;
// nothing is stored then.
QString UploadService::stage(const QString& businessId, const QByteArray& bytes, const QString& kind) {
  if (bytes.isEmpty()) return {};
  const QString key = QStringLiteral("biz/") + businessId + u'/' + kind + u'/' + uuidV4() + QStringLiteral(".jpg");
  if (!isMediaKey(key)) return {};
  keep(key, bytes);
  // Parked before the key is handed out, so that a record never names a photo that
  // a quit could keep from ever leaving this device; in memory when the folder cannot
  // be written. Staging never fails: with no room in memory either, one upload is tried.
  if (park(key, bytes)) {
    // Marked before changed goes out, since bytesFor answers only for keys in uploading_ and a
    // view may ask from within the signal.
    uploading_.insert(key);
    emit changed();
    drain();
  } else {
    sendUnparked(key, bytes);
  }
  return key;
}

// Tries the queue file first and the process's memory second. False means that neither took the
// photo and the caller still has the only queued bytes.
bool UploadService::park(const QString& key, const QByteArray& bytes) {
  static quint64 parkedSeq = 0;
  const QString orderKey = uploadOrderKey(folder_, key);
  // The first parking fixes a photo's place: parking the same key again replaces the bytes but
  // does not send it to the end of the queue.
  if (!uploadParkedOrder().contains(orderKey))
    uploadParkedOrder().insert(orderKey, {QDateTime::currentMSecsSinceEpoch(), ++parkedSeq});
  if (uploadMediaWrite(parkedPath(key), bytes)) return true;
  QHash<QString, QByteArray>& mine = uploadMemoryParked()[folder_];
  if (!mine.contains(key) && uploadMemoryParkedBytes() + bytes.size() > kParkedInMemoryMax) {
    logLine("[upload] ", QStringLiteral("no room to park ") + key);
    uploadParkedOrder().remove(orderKey);
    return false;
  }
  mine.insert(key, bytes);
  return true;
}

std::optional<QByteArray> UploadService::parkedBytes(const QString& key) const {
  if (auto onDisk = uploadMediaRead(parkedPath(key))) return onDisk;
  const auto folder = uploadMemoryParked().constFind(folder_);
  if (folder == uploadMemoryParked().constEnd()) return std::nullopt;
  const auto hit = folder->constFind(key);
  if (hit == folder->constEnd()) return std::nullopt;
  return *hit;
}

// The photo may have been parked in either place, so both are cleared along with its entry in the
// order. An empty folder entry is removed from the process's table as well.
void UploadService::unpark(const QString& key) {
  if (!folder_.isEmpty()) QFile::remove(parkedPath(key));
  uploadParkedOrder().remove(uploadOrderKey(folder_, key));
  const auto folder = uploadMemoryParked().find(folder_);
  if (folder == uploadMemoryParked().end()) return;
  folder->remove(key);
  if (folder->isEmpty()) uploadMemoryParked().erase(folder);
}

void UploadService::sendUnparked(const QString& key, const QByteArray& bytes) {
  // This key has no parked copy, so without the mark the sweep in drainOnce would take it for a
  // photo that was deleted and drop its state.
  unparked_.insert(key);
  uploading_.insert(key);
  emit changed();
  // The coroutine gets all it needs as parameters, which are copied into its frame. A capture
  // would live in the lambda object, which is gone once this statement ends. The bytes travel the
  // same way, and after a failed attempt nothing sends them again.
  spawn(
      [](QPointer<UploadService> s, std::shared_ptr<bool> alive, QString k, QByteArray raw) -> QCoro::Task<> {
        auto attempt = s->uploadBytes(k, raw);
        const bool ok = co_await attempt;
        if (!*alive || !s) co_return;
        s->uploading_.remove(k);
        if (!ok) s->failed_.insert(k);
        emit s->changed();
      }(QPointer<UploadService>(this), alive_, key, bytes),
      this, QStringLiteral("photo upload"));
}

std::optional<QString> UploadService::resolve(const QString& reference) const {
  if (!reference.startsWith(QLatin1String("local://"))) return reference;
  // Placeholders of an earlier version name no photo of the queue: the caller stages
  // the bytes again when it still holds them.
  logLine("[upload] ", QStringLiteral("resolve: DEAD token ") + reference + QStringLiteral(" (") +
                           QString::number(uploading_.size() + failed_.size()) + QStringLiteral(" pending)"));
  return std::nullopt;
}

bool UploadService::isUploading(const QString& key) const { return uploading_.contains(key); }

bool UploadService::failed(const QString& key) const { return failed_.contains(key); }

// The key is checked before it becomes part of a path, so a text of another form is never looked
// up on disk.
bool UploadService::isParked(const QString& key) const {
  if (!isMediaKey(key)) return false;
  if (!folder_.isEmpty() && QFileInfo::exists(parkedPath(key))) return true;
  const auto folder = uploadMemoryParked().constFind(folder_);
  return folder != uploadMemoryParked().constEnd() && folder->contains(key);
}

// Answers only while the key is in uploading_. After a failed pass the photo is still parked, but
// it is localFull that finds it, not this.
std::optional<QByteArray> UploadService::bytesFor(const QString& key) const {
  if (!isMediaKey(key) || !uploading_.contains(key)) return std::nullopt;
  return parkedBytes(key);
}

QStringList UploadService::parkedKeys() const {
  // Oldest first: the order photos were added in.
  QHash<QString, UploadParkedAt> found;
  // A photo parked in this run has its exact moment in the table. One left by an earlier run is
  // known only by its file's time.
  const auto at = [this](const QString& key, qint64 fileMs) {
    const auto hit = uploadParkedOrder().constFind(uploadOrderKey(folder_, key));
    return hit != uploadParkedOrder().constEnd() ? *hit : UploadParkedAt{fileMs, 0};
  };
  if (!folder_.isEmpty()) {
    const QDir queue(QDir(folder_).filePath(QStringLiteral("queue")));
    QDirIterator it(queue.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString key = queue.relativeFilePath(path);
      // Whatever else lies in the queue folder and does not have the form of a key is passed over,
      // neither sent nor deleted.
      if (isMediaKey(key)) found.insert(key, at(key, it.fileInfo().lastModified().toMSecsSinceEpoch()));
    }
  }
  const auto inMemory = uploadMemoryParked().constFind(folder_);
  if (inMemory != uploadMemoryParked().constEnd())
    for (auto it = inMemory->constBegin(); it != inMemory->constEnd(); ++it)
      if (!found.contains(it.key())) found.insert(it.key(), at(it.key(), 0));
  QStringList keys = found.keys();
  // Two photos parked in the same millisecond as numbers 4 and 5 go up in that order. The key
  // decides last, so that the result does not depend on the hash's order.
  std::sort(keys.begin(), keys.end(), [&found](const QString& a, const QString& b) {
    const UploadParkedAt& x = found[a];
    const UploadParkedAt& y = found[b];
    if (x.ms != y.ms) return x.ms < y.ms;
    if (x.seq != y.seq) return x.seq < y.seq;
    return a < b;
  });
  return keys;
}

// Walks the queue folder at each call, so it is no cheap getter. Photos being sent and photos that
// failed count too, as both stay parked until they land.
int UploadService::pendingCount() const { return int(parkedKeys().size()); }

// Asks for a pass without waiting for it. The running pass works from a list it has already read,
// so a call in the meantime only sets again_, and the pass then reads the queue once more.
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

// Queues bytes under a key that already exists. True means parked, not uploaded. On false the
// photo may still show from the cache, but unlike stage() no single upload is tried, so the caller
// has to deal with it.
bool UploadService::parkForKey(const QString& key, const QByteArray& bytes) {
  if (!isMediaKey(key) || bytes.isEmpty()) return false;
  keep(key, bytes);
  if (!park(key, bytes)) return false;
  drain();
  return true;
}

// The one loop that empties the queue; running_ keeps a second from starting, which answers 0. The
// result is the number of photos that landed. One that fails stays parked and is tried again when
// the queue is next read, in another round or a later pass.
QCoro::Task<int> UploadService::drainOnce() {
  if (running_) co_return 0;
  QPointer<UploadService> self(this);
  running_ = true;
  int landed = 0;
  const std::shared_ptr<bool> alive = alive_;
  do {
    // Cleared before the queue is read: a drain() that comes after this point may concern a photo
    // the list does not have, and must lead to another round.
    again_ = false;
    const QStringList keys = parkedKeys();
    // Two uploads at a time: a pair is started together and both end before the next.
    for (qsizetype i = 0; i < keys.size(); i += kUploadsAtOnce) {
      const QStringList pair = keys.mid(i, kUploadsAtOnce);
      for (const QString& key : pair) {
        if (!uploading_.contains(key) || failed_.contains(key)) {
          failed_.remove(key);
          uploading_.insert(key);
          emit changed();
        }
      }
      std::vector<QCoro::Task<bool>> attempts;
      // A QCoro task starts running when it is called, so both uploads are under way before the
      // first is awaited below, and the pair takes as long as its slower half.
      for (const QString& key : pair) attempts.push_back(uploadOne(key));
      QList<bool> results;
      for (auto& attempt : attempts) results << co_await attempt;
      // Stops without unparking. A photo that landed just as the service went is still in the
      // queue and will be sent again under the same key.
      if (!*alive || !self) co_return landed;
      for (qsizetype k = 0; k < pair.size(); ++k) {
        const QString& key = pair[k];
        uploading_.remove(key);
        if (results[k]) {
          failed_.remove(key);
          // Only here, after the store has accepted the photo, does its queued copy go. Dropping
          // it earlier could lose the photo to a quit or a broken connection.
          unpark(key);
          ++landed;
        } else if (isParked(key)) {
          failed_.insert(key);
        }
      }
      emit changed();
    }
    // A photo whose parked file went (deleted, or its business cleared) waits for nothing.
    bool dropped = false;
    for (QSet<QString>* set : {&uploading_, &failed_}) {
      for (auto it = set->begin(); it != set->end();) {
        // Keys sent by sendUnparked never had a parked copy, so its absence says nothing about
        // them.
        if (!unparked_.contains(*it) && !isParked(*it)) {
          it = set->erase(it);
          dropped = true;
        } else {
          ++it;
        }
      }
    }
    if (dropped) emit changed();
  } while (again_);
  // Nothing is awaited between the last test of again_ and this line, so a drain() cannot fall
  // between them and be forgotten.
  running_ = false;
  co_return landed;
}

// The bytes are read when the photo's turn comes, not when the list was made, so a photo cleared
// in the meantime counts as not sent.
QCoro::Task<bool> UploadService::uploadOne(QString key) {
  const std::optional<QByteArray> parked = parkedBytes(key);
  if (!parked) co_return false;
  auto sending = uploadBytes(key, *parked);
  co_return co_await sending;
}

// Sends the photo and then its thumbnail; the answer speaks of the photo alone. Without a client
// or a session it gives up before spending any work on compression.
QCoro::Task<bool> UploadService::uploadBytes(QString key, QByteArray raw) {
  QPointer<UploadService> self(this);
  const std::shared_ptr<bool> alive = alive_;
  BackendClient* client = client_ ? client_() : nullptr;
  if (!client || !client->currentSession()) co_return false;
  QFuture<QByteArray> squeeze = QtConcurrent::run(compressForUpload, raw, uploadMediaKindOf(key));
  const QByteArray body = co_await squeeze;
  if (!*alive || !self) co_return false;
  auto put = putBytes(key, body);
  const bool ok = co_await put;
  if (!ok || !*alive || !self) co_return ok;
  // The thumbnail follows its photo; a photo whose thumbnail failed stays uploaded.
  const int generation = generation_;
  QFuture<std::optional<QByteArray>> cutting =
      QtConcurrent::run([body] { return makeThumb(body); });
  const std::optional<QByteArray> thumb = co_await cutting;
  if (!*alive || !self || !thumb || generation != generation_) co_return true;
  const QString thumbKey = thumbKeyOf(key);
  keep(thumbKey, *thumb);
  auto putThumb = putBytes(thumbKey, *thumb);
  co_await putThumb;
  co_return true;
}

// Each call asks for a signed address of its own and then PUTs the body there. Failing to get the
// address, failing to reach the store and a status outside 200 to 299 all answer false, and the
// caller decides about another try.
QCoro::Task<bool> UploadService::putBytes(QString key, QByteArray body) {
  QPointer<UploadService> self(this);
  const std::shared_ptr<bool> alive = alive_;
  BackendClient* client = client_ ? client_() : nullptr;
  if (!client || !client->currentSession()) co_return false;
  QString url;
  try {
    auto sign = client->signedUploadUrl(kUploadMediaBucket, key);
    url = co_await sign;
  } catch (const std::exception& e) {
    logLine("[upload] ", QStringLiteral("key ") + key + QStringLiteral(" failed: ") + errorText(e));
    co_return false;
  }
  // A sign-out or an account switch meanwhile may have taken the service or its client.
  if (!*alive || !self) co_return false;
  client = client_ ? client_() : nullptr;
  if (!client) co_return false;
  QList<std::pair<QByteArray, QByteArray>> headers{{"Content-Type", uploadContentTypeOf(key).toLatin1()}};
  if (const QByteArray apiKey = client->publicApiKey(); !apiKey.isEmpty()) headers.append({"apikey", apiKey});
  auto sending = sendToStore("PUT", QUrl(url), headers, body, kUploadReplyMax, kUploadLimitMs);
  const std::optional<StoreReply> reply = co_await sending;
  if (!*alive || !self || !reply) co_return false;
  if (reply->answered && reply->status >= 200 && reply->status < 300) co_return true;
  logLine("[upload] ", QStringLiteral("PUT failed ") + QString::number(reply->status) + QStringLiteral(": ") +
                           (reply->answered ? QString::fromUtf8(reply->body.left(300)) : reply->error));
  co_return false;
}

// Built at first need, because load() goes through the cache folder. peekImage and cachedThumb
// test disk_ instead of calling this, so drawing a photo never sets off that walk.
MediaDiskIndex& UploadService::disk() const {
  if (!disk_) {
    disk_.emplace(folder_);
    disk_->load();
  }
  return *disk_;
}

// Puts the bytes in memory, then in the cache file. False means that only the file was not
// written; the photo can still be served from memory.
bool UploadService::keep(const QString& key, const QByteArray& bytes) {
  memory_.put(key, bytes);
  if (!uploadMediaWrite(cachePath(key), bytes)) return false;
  // Photos whose files were dropped for the budget leave memory too. The new photo is excepted, so
  // it stays there even if its own file was among those dropped.
  for (const QString& gone : disk().added(key, bytes.size()))
    if (gone != key) memory_.remove(gone);
  return true;
}

// For drawing: it starts no download and cuts no thumbnail. With thumb set, it falls back to the
// full photo when no thumbnail is on the device, so the caller may get either size. A file that
// cannot be read is also taken out of the index.
std::optional<QByteArray> UploadService::peekImage(const QString& key, bool thumb) const {
  if (!isMediaKey(key)) return std::nullopt;
  if (thumb) {
    if (auto hit = cachedThumb(key)) return hit;
  }
  if (auto hit = memory_.peek(key)) {
    if (disk_) disk_->bump(key);
    return hit;
  }
  auto read = uploadMediaRead(cachePath(key));
  if (read) memory_.put(key, *read);
  else if (disk_) disk_->remove(key);
  return read;
}

// Finds only a thumbnail that was already made, in memory or as a file, and never answers with the
// full photo.
std::optional<QByteArray> UploadService::cachedThumb(const QString& key) const {
  if (!isMediaKey(key)) return std::nullopt;
  const QString thumbKey = thumbKeyOf(key);
  if (auto hit = memory_.peek(thumbKey)) {
    if (disk_) disk_->bump(thumbKey);
    return hit;
  }
  auto read = uploadMediaRead(cachePath(thumbKey));
  if (read) memory_.put(thumbKey, *read);
  else if (disk_) disk_->remove(thumbKey);
  return read;
}

// Answers a signed address for reading, reusing the last one for the key while it is fresh. A
// failure is not remembered, so the next call asks again.
QCoro::Task<std::optional<QString>> UploadService::readUrl(QString key) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const auto hit = readUrls_.constFind(key);
  if (hit != readUrls_.constEnd() && hit->second > now) co_return hit->first;
  QPointer<UploadService> self(this);
  const std::shared_ptr<bool> alive = alive_;
  BackendClient* client = client_ ? client_() : nullptr;
  if (!client) co_return std::nullopt;
  QString url;
  try {
    auto sign = client->signedDownloadUrl(kUploadMediaBucket, key, kReadUrlLifeSeconds);
    url = co_await sign;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  if (!*alive || !self) co_return std::nullopt;
  // The time runs from the arrival of the address. kReadUrlCacheMs has to stay below the life
  // asked for above, or an expired address would be handed out.
  readUrls_.insert(key, {url, QDateTime::currentMSecsSinceEpoch() + kReadUrlCacheMs});
  co_return url;
}

// Looks in memory, then the cache file, then the queue. Unlike peekImage, it touches the file, so
// the use still counts after a restart.
std::optional<QByteArray> UploadService::localFull(const QString& key) {
  if (auto hit = memory_.peek(key)) {
    if (!folder_.isEmpty()) disk().touch(key);
    return hit;
  }
  if (auto cached = uploadMediaRead(cachePath(key))) {
    disk().touch(key);
    memory_.put(key, *cached);
    return cached;
  }
  // A cached file that went (or cannot be read) no longer counts against the budget.
  if (disk_) disk_->remove(key);
  // The cached copy may have been dropped for the budget while the photo still waits to go up. The
  // queued bytes serve then and are put back in the cache.
  if (auto parked = parkedBytes(key)) {
    keep(key, *parked);
    return parked;
  }
  return std::nullopt;
}

namespace {
// A picture named by its web address (a logo of the documents' remote settings): an
// http or https address with a host and no user name or password in it.
bool isWebImageAddress(const QString& text) {
  if (text.size() > 2048) return false;
  // Strict parsing turns a malformed address into an invalid one instead of repairing it.
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}
}  // namespace

// Takes a web address or a media key; any other text gives nothing. A key is served from this
// device when possible and downloaded otherwise.
QCoro::Task<std::optional<QByteArray>> UploadService::imageBytes(QString key) {
  if (isWebImageAddress(key)) {
    // Fetched as it is, with no key of this app's backend sent along; nothing is cached
    // here (the documents keep their own copy).
    auto fetching = sendToStore("GET", QUrl(key, QUrl::StrictMode), {}, {}, kDownloadReplyMax, kDownloadLimitMs);
    const std::optional<StoreReply> reply = co_await fetching;
    if (!reply || !reply->answered || reply->status != 200 || reply->body.isEmpty()) co_return std::nullopt;
    co_return reply->body;
  }
  if (!isMediaKey(key)) co_return std::nullopt;
  if (auto local = localFull(key)) co_return local;
  auto fetch = download(key, kDownloadLimitMs, nullptr);
  std::optional<QByteArray> bytes = co_await fetch;
  co_return bytes;
}

// definiteMiss may be null. Otherwise it must stay valid until the task ends, which holds in
// thumbBytes because the flag lives in the coroutine that awaits this one.
QCoro::Task<std::optional<QByteArray>> UploadService::download(QString key, int limitMs, bool* definiteMiss) {
  QPointer<UploadService> self(this);
  const std::shared_ptr<bool> alive = alive_;
  // Noted before the first wait, so that a clearAll at any point of the download is noticed.
  const int generation = generation_;
  auto address = readUrl(key);
  const std::optional<QString> url = co_await address;
  if (!*alive || !self || !url) co_return std::nullopt;
  QList<std::pair<QByteArray, QByteArray>> headers;
  if (BackendClient* client = client_ ? client_() : nullptr) {
    if (const QByteArray apiKey = client->publicApiKey(); !apiKey.isEmpty()) headers.append({"apikey", apiKey});
  }
  auto fetching = sendToStore("GET", QUrl(*url), headers, {}, kDownloadReplyMax, limitMs);
  const std::optional<StoreReply> reply = co_await fetching;
  if (!*alive || !self || !reply) co_return std::nullopt;
  // 403 and 404 are a definite miss; any other failure gives nothing as well.
  if (reply->answered && (reply->status == 403 || reply->status == 404) && definiteMiss) *definiteMiss = true;
  if (!reply->answered || reply->status != 200) co_return std::nullopt;
  const QByteArray bytes = reply->body;
  if (bytes.isEmpty()) co_return std::nullopt;
  // Bytes fetched before a clear reach their caller but are not kept.
  if (generation == generation_) keep(key, bytes);
  co_return bytes;
}

// Tries the thumbnail on the device, the full photo on the device, the store's thumbnail and last
// the store's full photo. When only the full photo is found, that is the answer, and a thumbnail
// is cut from it for the next call, so callers must take either size.
QCoro::Task<std::optional<QByteArray>> UploadService::thumbBytes(QString key) {
  if (!isMediaKey(key)) co_return std::nullopt;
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
      // Only a 403 or 404 is remembered, which spares later calls a useless request. After a
      // timeout or a lost connection the thumbnail is asked for again.
      if (miss) noThumb_.insert(key);
    }
    auto fetchFull = imageBytes(key);
    full = co_await fetchFull;
    if (!self || !full) co_return std::nullopt;
  }
  cutLocalThumb(key, *full);
  co_return full;
}

// The same as thumbBytes without the network, and it answers at once.
std::optional<QByteArray> UploadService::localThumbBytes(const QString& key) {
  if (!isMediaKey(key)) return std::nullopt;
  if (auto thumb = cachedThumb(key)) return thumb;
  std::optional<QByteArray> full = localFull(key);
  if (full) cutLocalThumb(key, *full);
  return full;
}

// Cuts in the background and leaves the result in the cache. Beyond kMaxCuts at a time the request
// is dropped, not queued: the thumbnail is still absent at the next call, which tries again.
void UploadService::cutLocalThumb(const QString& key, const QByteArray& bytes) {
  if (cuts_ >= kMaxCuts) return;
  ++cuts_;
  QPointer<UploadService> self(this);
  spawn(
      [](QPointer<UploadService> s, QString thumbKey, QByteArray full, int generation) -> QCoro::Task<> {
        QFuture<std::optional<QByteArray>> cutting = QtConcurrent::run([full] { return makeThumb(full); });
        const std::optional<QByteArray> thumb = co_await cutting;
        if (!s) co_return;
        // The slot is given back before anything else is checked, so a failed cut or a clear does
        // not use it up.
        --s->cuts_;
        if (thumb && generation == s->generation_) s->keep(thumbKey, *thumb);
      }(self, thumbKeyOf(key), bytes, generation_),
      this, QStringLiteral("photo thumbnail"));
}

// With a folder, clearBusinessMedia does the work and reaches this service through the table of
// live ones. Without a folder there are no files and no entry in that table, so the parked photos
// and the states are cleared here.
void UploadService::clearBusiness(const QString& businessId) {
  if (!folder_.isEmpty()) {
    clearBusinessMedia(folder_, businessId);
    return;
  }
  const QString prefix = QStringLiteral("biz/") + businessId + u'/';
  if (const auto parked = uploadMemoryParked().find(folder_); parked != uploadMemoryParked().end())
    parked->removeIf([&prefix](const auto& it) { return it.key().startsWith(prefix); });
  forgetInMemory(prefix);
}

// Drops what the service remembers of the keys under a prefix. Parked photos are the caller's part
// and go first, or a view that answers changed could still find them. Thumbnails' keys begin with
// the same prefix and go along.
void UploadService::forgetInMemory(const QString& prefix) {
  memory_.removePrefix(prefix);
  if (disk_) disk_->removePrefix(prefix);
  for (QSet<QString>* set : {&uploading_, &failed_, &unparked_})
    for (auto it = set->begin(); it != set->end();) it = it->startsWith(prefix) ? set->erase(it) : std::next(it);
  for (auto it = readUrls_.begin(); it != readUrls_.end();) it = it.key().startsWith(prefix) ? readUrls_.erase(it) : std::next(it);
  for (auto it = noThumb_.begin(); it != noThumb_.end();) it = it->startsWith(prefix) ? noThumb_.erase(it) : std::next(it);
  emit changed();
}

void UploadService::clearAll() {
  // Raised so that downloads and cuttings under way find another number when they end and keep
  // nothing. The service itself lives on and can be used again straight away.
  ++generation_;
  noThumb_.clear();
  memory_.clear();
  if (disk_) disk_->clear();
  readUrls_.clear();
  uploading_.clear();
  failed_.clear();
  unparked_.clear();
  uploadMemoryParked().remove(folder_);
  if (!folder_.isEmpty()) {
    QDir(QDir(folder_).filePath(QStringLiteral("queue"))).removeRecursively();
    QDir(QDir(folder_).filePath(QStringLiteral("biz"))).removeRecursively();
  }
  // Sent last, when sets, caches and files are already empty, so a view that asks again gets the
  // cleared state.
  emit changed();
}

const Provider<UploadService> uploadServiceProvider{QStringLiteral("uploadServiceProvider"), [](Ref& ref) {
                                                      QString folder;
                                                      // A database that cannot be had leaves the folder
                                                      // empty, and the service then works from memory
                                                      // alone. The client is passed as a function, so each
                                                      // use asks for the current one instead of holding
                                                      // one that a sign-out may have ended.
                                                      try {
                                                        folder = mediaFolderOf(ref.read(dbProvider));
                                                      } catch (const AppError&) {
                                                      }
                                                      auto service = std::make_shared<UploadService>(
                                                          folder, [] { return backendClient(); });
                                                      return service;
                                                    }};

}  // namespace qirvane
