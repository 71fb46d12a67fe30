// A complete backup made on one device whose photo never left it, restored on the
// other device: the data comes back, the photo goes up from the archive, and the
// first device reads it from the store afterwards.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <functional>
#include <memory>

#include "core/backup/backup_format.h"
#include "core/backup/backup_service.h"
#include "core/backup/media_job.h"
#include "core/db/query.h"
#include "core/media/upload_service.h"
#include "core/providers/shared_providers.h"
#include "sync/two_devices.h"
#include "support/event_wait.h"

namespace qirvane::test {
namespace {

// Carries one logo through backup and restore between two devices that share a backend store. The
// fixture builds an UploadService per folder name and ties a MediaJobController to it through
// hooks. The backup job hands its archive to the share hook, whose copy at savedArchive is what
// the restore half reads. Order matters: the photo is parked before the backup, and the rows are
// restored before the photos they point to.
bool photoRestoreWaitFor(const std::function<bool()>& done) { return qirvane::test::sleepUntil(done); }

QByteArray photoRestorePicture() {
  QImage img(640, 480, QImage::Format_RGB32);
  img.fill(QColor(20, 140, 90));
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPEG", 90);
  return out;
}

class PhotoRestoreTest : public TwoDevicesTest {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    setLastKnownUserId(owner);
  }
  void TearDown() override { forgetLastKnownUserId(); }
  // The name picks the folder, so two services with the same name share one cache and queue. A
  // null client stands for a device that cannot reach the backend.
  std::unique_ptr<UploadService> uploads(const QString& name, BackendClient* client) {
    return std::make_unique<UploadService>(dir.filePath(QStringLiteral("media-") + name), [client] { return client; });
  }
  // The hooks hold a raw pointer to media and to the fixture, so both must outlive the controller.
  // The backup service is shared by two hooks and lives as long as they do.
  std::unique_ptr<backup::MediaJobController> jobs(Device& d, UploadService& media, const QString& name) {
    auto service = std::make_shared<backup::BackupService>(*d.db, d.engine.get());
    backup::MediaJobHooks h;
    h.userId = [this] { return std::optional<QString>(owner); };
    // A coroutine lambda keeps its captures in the closure, not in its frame, so the stored hook
    // must stay alive until the task ends.
    h.collect = [service, this]() -> QCoro::Task<backup::Json> {
      auto collecting = service->collectServer(owner);
      backup::Json doc = co_await collecting;
      co_return doc;
    };
    h.imageKeys = [service, this]() -> QCoro::Task<QSet<QString>> {
      auto listing = service->imageKeys(owner);
      QSet<QString> keys = co_await listing;
      co_return keys;
    };
    UploadService* m = &media;
    h.download = [m](QString key) -> QCoro::Task<std::optional<QByteArray>> {
      // Parked bytes come first: on device one the client is null, so no download could supply
      // them.
      if (auto parked = m->bytesFor(key)) co_return parked;
      auto fetching = m->imageBytes(key);
      std::optional<QByteArray> got = co_await fetching;
      co_return got;
    };
    h.uploadToKey = [m](QString key, QByteArray bytes) { return m->parkForKey(key, bytes); };
    h.share = [this](QString path, QString, QString) -> QCoro::Task<bool> {
      savedArchive = dir.filePath(QStringLiteral("saved.zip"));
      // QFile::copy refuses to overwrite, so an earlier archive has to go first. The path is set
      // before the copy succeeds, which is why the test also checks that the file exists.
      QFile::remove(savedArchive);
      co_return QFile::copy(path, savedArchive);
    };
    h.isForeground = [] { return true; };
    h.notify = [](int, QString, QString) {};
    h.supportDir = dir.filePath(QStringLiteral("support-") + name);
    return std::make_unique<backup::MediaJobController>(std::move(h));
  }
  QString savedArchive;
};

TEST_F(PhotoRestoreTest, PhotoOnlyInTheArchiveReachesTheStoreFromTheOtherDevice) {
  // The logo is staged while device one cannot upload: it lives only there.
  auto offline = uploads(QStringLiteral("one"), nullptr);
  const QByteArray picture = photoRestorePicture();
  const QString key = offline->stage(biz, picture, QStringLiteral("business_logo"));
  ASSERT_TRUE(photoRestoreWaitFor([&] { return offline->failed(key); }));
  converge();
  // converge() has already run, so that exchange did not carry this key to device two.
  one.db->connection().run(QStringLiteral("UPDATE businesses SET logo_url = ? WHERE id = ?"), key, biz);

  // The complete backup on device one packs the parked photo.
  auto backupJobs = jobs(one, *offline, QStringLiteral("one"));
  await(backupJobs->startBackup(), 60000);
  ASSERT_FALSE(savedArchive.isEmpty()) << (backupJobs->state() ? backupJobs->state()->error.value_or(QString()).toStdString() : "");
  ASSERT_TRUE(QFile::exists(savedArchive));

  // Device two restores it: data first, then the photo from the archive.
  backup::ParsedBackup parsed = backup::readBackup(std::nullopt, QStringLiteral("saved.zip"), savedArchive);
  EXPECT_EQ(parsed.mediaKeys, (QStringList{key}));
  EXPECT_EQ(parsed.summary.businessIds, (QStringList{biz}));
  // Keys, business ids and archive path are copied out here because applyRestore below takes
  // parsed by move.
  const QStringList keys = parsed.mediaKeys;
  const QSet<QString> businesses(parsed.summary.businessIds.begin(), parsed.summary.businessIds.end());
  const QString zip = parsed.zipPath.value_or(QString());
  backup::BackupService restorer(*two.db, two.engine.get());
  await(restorer.applyRestore(std::move(parsed), owner, {}), 60000);
  EXPECT_EQ(query::scalar<QString>(two.db->connection(), QStringLiteral("SELECT logo_url FROM businesses WHERE id = ?"), biz),
            key);
  auto twoMedia = uploads(QStringLiteral("two"), two.client.get());
  auto restoreJobs = jobs(two, *twoMedia, QStringLiteral("two"));
  await(restoreJobs->startRestorePhotos(keys, zip, businesses), 60000);
  // An empty queue alone is not enough: the upload must also have ended before failed() tells its
  // outcome.
  ASSERT_TRUE(photoRestoreWaitFor([&] { return twoMedia->pendingCount() == 0 && !twoMedia->isUploading(key); }));
  EXPECT_FALSE(twoMedia->failed(key));

  // A fresh cache on device one reads the photo and its thumbnail from the store.
  auto fresh = uploads(QStringLiteral("one-fresh"), one.client.get());
  // The folder differs from the one where device one staged the photo, so nothing local can
  // answer. The thumbnail is read before the full photo, which could otherwise serve as its
  // source.
  const std::optional<QByteArray> thumb = await(fresh->thumbBytes(key), 30000);
  QImage image;
  ASSERT_TRUE(thumb && image.loadFromData(*thumb));
  // The shorter side, 480, comes down to 256 and the width to 341. A full photo answered for want
  // of a thumbnail would show 480 here.
  EXPECT_EQ(image.height(), 256);
  const std::optional<QByteArray> got = await(fresh->imageBytes(key), 30000);
  ASSERT_TRUE(got && image.loadFromData(*got));
  EXPECT_EQ(image.size(), QSize(640, 480));
}

}  // namespace
}  // namespace qirvane::test
