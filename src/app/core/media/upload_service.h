#pragma once
// Photos travel between devices through object storage. A staged photo is written to
// the account's media cache at once (so it shows in the first frame), parked in the
// upload queue on disk and uploaded in the background; the queue survives a restart
// and a failed upload stays parked until a later pass sends it. Reads look in the
// media cache, then the parked copy, then download the object once and keep it.
//
// The media folder lies beside the account database:
//   <folder>/biz/<business>/<kind>/<id>.jpg         the media cache
//   <folder>/queue/biz/<business>/<kind>/<id>.jpg   the upload queue
// Only keys of the staging's own form ever reach the file system or the backend.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <optional>

#include "core/media/media_cache.h"
#include "core/providers/provider_container.h"

namespace qirvane {

namespace http {
class KeepAlive;
}

class AppDb;
class BackendClient;

// Whether a stored object key has the form of a photo's key ("biz/<business>/<kind>/
// <id>" with ".jpg", ".jpeg", ".png" or ".webp", at most 256 characters); anything else
// (a path, "..", a scheme) never reaches the file system.
inline constexpr qsizetype kMediaKeyMaxLength = 256;
bool isMediaKey(const QString& key);
// The account's media folder beside its database file; empty for a database in memory.
QString mediaFolderOf(AppDb& db);
// Forgets all media of one business in the folder: its parked uploads and its cached
// files, and what the live upload services of the folder hold of it in memory. Run
// after the business's local rows are deleted.
void clearBusinessMedia(const QString& folder, const QString& businessId);

// The size and JPEG quality of an uploaded photo of a kind: identity card photos stay
// sharp (1600 px, 82), party photos small (768 px, 66), others 1024 px, 70. The size is
// the least both sides keep: a larger photo is scaled down, aspect kept, until its
// shorter side is the size (1600×1200 at 1024 px gives 1365×1024); a photo whose
// shorter side is within the size keeps its size.
struct UploadCompression {
  int minSide;
  int quality;
  friend bool operator==(const UploadCompression&, const UploadCompression&) = default;
};
UploadCompression uploadCompressionFor(const QString& kind);
// Cuts a photo down for upload by its kind (uploadCompressionFor), upright by its
// orientation, transparent parts on white. Bytes that do not decode are kept as they are.
QByteArray compressForUpload(const QByteArray& bytes, const QString& kind);

// The thumbnail of a photo lives under the photo's key with "-t" before the extension
// (a key without one gets "-t" appended), in the photo's own folder.
QString thumbKeyOf(const QString& key);
// Lists and grids draw thumbnails: a JPEG of quality 60 whose shorter side is 256 px
// (smaller photos keep their size), upright by the photo's orientation. When that is
// over `limit` bytes the photo is cut again with its longer side 256 px; nothing when
// that is over the limit too or the bytes are no picture. Slow: run it off the UI thread.
inline constexpr qint64 kThumbMaxBytes = 49152;
inline constexpr int kThumbSide = 256;
inline constexpr int kThumbQuality = 60;
std::optional<QByteArray> makeThumb(const QByteArray& bytes, qint64 limit = kThumbMaxBytes);

class UploadService : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMinSide = 1024;
  static constexpr int kQuality = 70;
  static constexpr qint64 kReadUrlCacheMs = 3000 * 1000;
  static constexpr int kReadUrlLifeSeconds = 3600;
  static constexpr int kDownloadLimitMs = 30000;
  static constexpr int kUploadLimitMs = 60000;
  // The largest answer read: a stored photo's bytes, and what the store says to a PUT.
  static constexpr qint64 kDownloadReplyMax = 32ll * 1024 * 1024;
  static constexpr qint64 kUploadReplyMax = 64 * 1024;
  // Uploads a pass runs at a time.
  static constexpr int kUploadsAtOnce = 2;
  // What the queue may hold in memory, all accounts together, when its folder cannot
  // be written.
  static constexpr qint64 kParkedInMemoryMax = 24ll * 1024 * 1024;

  // `client` gives the backend client at the moment of each call (none: nothing is sent).
  UploadService(QString folder, std::function<BackendClient*()> client, QObject* parent = nullptr);
  ~UploadService() override;

  const QString& folder() const { return folder_; }

  // Writes the bytes to the media cache under a new key of the business and kind,
  // parks them for upload and starts a pass of the queue; returns the key at once,
  // empty only when there are no bytes or the business or kind cannot be part of a
  // key. A folder that cannot be written parks the photo in memory for the life of
  // the process; with no room there either, the photo is uploaded once, not parked.
  QString stage(const QString& businessId, const QByteArray& bytes, const QString& kind);
  // Parks the bytes of a restored photo under its existing key (also cached, in
  // memory when the folder cannot be written) and starts a pass; false when the key is
  // not of a photo's form or there is no room to park it.
  bool parkForKey(const QString& key, const QByteArray& bytes);
  // The key to store for an image reference: a key answers itself; a placeholder of an
  // earlier version ("local://…") names nothing any more and answers none (logged).
  std::optional<QString> resolve(const QString& reference) const;
  // True while a parked upload of the key has neither landed nor failed.
  bool isUploading(const QString& key) const;
  // True when the last attempt to upload the key failed (it stays parked).
  bool failed(const QString& key) const;
  // True while the photo of the key is parked in the queue (not landed yet).
  bool isParked(const QString& key) const;
  // The parked bytes of a pending upload.
  std::optional<QByteArray> bytesFor(const QString& key) const;
  // The number of photos parked in the upload queue.
  int pendingCount() const;
  // Starts a pass over the queue unless one is running.
  void drain();
  // One pass over the queue; answers the number of uploads that landed.
  QCoro::Task<int> drainOnce();

  // The cached bytes of the key (its thumbnail's first when `thumb`), at once.
  std::optional<QByteArray> peekImage(const QString& key, bool thumb = false) const;
  // The cached thumbnail of the key only.
  std::optional<QByteArray> cachedThumb(const QString& key) const;
  // The thumbnail when it is cached; else the full image from the cache or the
  // upload queue, with a thumbnail cut from it in the background for later requests;
  // else the thumbnail object downloaded (unless the store said it has none), else
  // the full image downloaded (a cut follows). Nothing when none of them gives bytes.
  QCoro::Task<std::optional<QByteArray>> thumbBytes(QString key);
  // As thumbBytes without the network.
  std::optional<QByteArray> localThumbBytes(const QString& key);
  // Cuts of thumbnails running now; at most two, a third request cuts nothing.
  int cutsRunning() const { return cuts_; }
  static constexpr int kMaxCuts = 2;
  static constexpr int kThumbDownloadLimitMs = 20000;
  // The cache, else the parked copy (then cached), else a download (then cached);
  // nothing when none of them gives bytes. Never throws. A web address (http or https)
  // is fetched as it is, without the backend's key, and not cached.
  QCoro::Task<std::optional<QByteArray>> imageBytes(QString key);

  // Forgets one business's parked uploads and cached files.
  void clearBusiness(const QString& businessId);
  // Forgets every read address, parked upload and cached file.
  void clearAll();

 signals:
  // A pending upload started, landed or failed.
  void changed();

 private:
  friend void clearBusinessMedia(const QString& folder, const QString& businessId);
  // Drops what this service holds in memory of the keys under the prefix.
  void forgetInMemory(const QString& prefix);
  QString cachePath(const QString& key) const;
  QString parkedPath(const QString& key) const;
  QStringList parkedKeys() const;
  QCoro::Task<bool> uploadOne(QString key);
  // Compresses the bytes by the key's kind and uploads them, then the thumbnail.
  QCoro::Task<bool> uploadBytes(QString key, QByteArray raw);
  // Parks the bytes in the queue folder, else in memory; false when neither can hold them.
  bool park(const QString& key, const QByteArray& bytes);
  std::optional<QByteArray> parkedBytes(const QString& key) const;
  void unpark(const QString& key);
  // The one upload of a photo that could not be parked.
  void sendUnparked(const QString& key, const QByteArray& bytes);
  // Signs an upload address for the key and puts the bytes there.
  QCoro::Task<bool> putBytes(QString key, QByteArray body);
  // One request to the store at a signed address, over the kept connections of its
  // origin, its answer refused past `replyLimit` bytes and the whole exchange ended after
  // `limitMs`. Nothing when the service went meanwhile.
  struct StoreReply {
    bool answered = false;
    int status = 0;
    QByteArray body;
    QString error;
  };
  QCoro::Task<std::optional<StoreReply>> sendToStore(QByteArray method, QUrl url,
                                                     QList<std::pair<QByteArray, QByteArray>> headers, QByteArray body,
                                                     qint64 replyLimit, int limitMs);
  // Downloads the object of the key and keeps it unless a clear came meanwhile;
  // `definiteMiss` tells a 403 or 404 from other failures.
  QCoro::Task<std::optional<QByteArray>> download(QString key, int limitMs, bool* definiteMiss);
  // The full image from the cache or the upload queue (then cached).
  std::optional<QByteArray> localFull(const QString& key);
  // Starts a background cut of the bytes into the key's thumbnail; dropped when two run.
  void cutLocalThumb(const QString& key, const QByteArray& bytes);
  QCoro::Task<std::optional<QString>> readUrl(QString key);
  // The disk level's index, read from the folder on first use.
  MediaDiskIndex& disk() const;
  // Writes a photo to the cache folder and the memory level; false when the write failed.
  bool keep(const QString& key, const QByteArray& bytes);

  QString folder_;
  mutable MediaMemoryCache memory_;
  mutable std::optional<MediaDiskIndex> disk_;
  std::function<BackendClient*()> client_;
  // The store's kept connections, one set per origin of its signed addresses.
  std::map<QString, std::unique_ptr<http::KeepAlive>> stores_;
  // The waits of requests under way, ended when the service goes.
  std::map<quint64, std::function<void()>> closers_;
  quint64 nextCloser_ = 0;
  QSet<QString> uploading_;
  QSet<QString> failed_;
  // Photos that could not be parked and went up once on their own.
  QSet<QString> unparked_;
  QHash<QString, std::pair<QString, qint64>> readUrls_;
  // Keys whose thumbnail object the store reported missing.
  QSet<QString> noThumb_;
  // Raised by clearAll: work begun before it keeps nothing after it.
  int generation_ = 0;
  int cuts_ = 0;
  bool running_ = false;
  bool again_ = false;
  // False from the start of the destructor: work resumed after that touches nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The app-wide upload service of the container's account database.
extern const Provider<UploadService> uploadServiceProvider;

}  // namespace qirvane
