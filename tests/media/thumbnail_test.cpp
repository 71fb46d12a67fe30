// Lists draw thumbnails: cut on the device where the full photo is, uploaded beside the
// photo, downloaded by other devices, and the full photo drawn while none exists.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThreadPool>

#include <functional>
#include <memory>

#include "core/db/query.h"
#include "core/db/row_writes.h"
#include "core/media/upload_service.h"
#include "db/tables/products.h"
#include "features/stock/buy_list_photos.h"
#include "support/await.h"
#include "sync/two_devices.h"
#include "support/event_wait.h"

namespace qirvane::test {
namespace {

bool thumbTestWaitFor(const std::function<bool()>& done) { return qirvane::test::sleepUntil(done); }

// Noise does not compress, so its thumbnails are large; a plain fill is tiny.
QByteArray thumbTestImage(int w, int h, bool noise, const char* format = "PNG") {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(30, 120, 200));
  if (noise) {
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.setPixel(x, y, rng.generate() | 0xFF000000u);
  }
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, format, 95);
  return out;
}

QSize thumbTestSize(const std::optional<QByteArray>& bytes) {
  QImage image;
  if (!bytes || !image.loadFromData(*bytes)) return {};
  return image.size();
}

TEST(ThumbnailKeys, DashTBeforeTheLastDot) {
  struct Case {
    const char* key;
    const char* thumb;
  };
  for (const Case& c : {Case{"biz/b1/product_photo/u1.jpg", "biz/b1/product_photo/u1-t.jpg"},
                        Case{"biz/b1/logo/u1.PNG", "biz/b1/logo/u1-t.PNG"}, Case{"a.b.jpg", "a.b-t.jpg"},
                        Case{"plain", "plain-t"}})
    EXPECT_EQ(thumbKeyOf(QString::fromUtf8(c.key)), QString::fromUtf8(c.thumb)) << c.key;
  // A thumbnail key is a key of the staging's form, so it may be cached and fetched.
  EXPECT_TRUE(isMediaKey(thumbKeyOf(QStringLiteral("biz/b1/product_photo/0b5c-77.jpg"))));
}

TEST(MakeThumb, ShorterSideFirstThenLongerSideWithinTheLimit) {
  // A plain photo: the shorter side becomes 256 px.
  EXPECT_EQ(thumbTestSize(makeThumb(thumbTestImage(1000, 1000, false))), QSize(256, 256));
  EXPECT_EQ(thumbTestSize(makeThumb(thumbTestImage(1000, 2000, false))), QSize(256, 512));
  EXPECT_EQ(thumbTestSize(makeThumb(thumbTestImage(120, 80, false))), QSize(120, 80));

  // The limit is inclusive: a first cut of exactly the limit is taken; one byte less
  // sends the photo to the second cut, and a second cut over the limit gives nothing.
  const QByteArray portrait = thumbTestImage(1000, 2000, true, "JPEG");
  const std::optional<QByteArray> first = makeThumb(portrait, 1 << 30);
  ASSERT_EQ(thumbTestSize(first), QSize(256, 512));
  EXPECT_EQ(makeThumb(portrait, first->size()), first);
  const std::optional<QByteArray> second = makeThumb(portrait, first->size() - 1);
  ASSERT_EQ(thumbTestSize(second), QSize(128, 256));
  EXPECT_EQ(thumbTestSize(makeThumb(portrait, second->size())), QSize(128, 256));
  EXPECT_FALSE(makeThumb(portrait, second->size() - 1));
  // A large noisy photo under the real limit comes out at most 49,152 bytes.
  const std::optional<QByteArray> real = makeThumb(thumbTestImage(2000, 2000, true, "JPEG"));
  ASSERT_TRUE(real);
  EXPECT_LE(real->size(), kThumbMaxBytes);
  EXPECT_FALSE(makeThumb(QByteArray("not a picture")));
}

// The upload size is the least both sides keep: the shorter side comes down to it, the
// aspect kept; a photo whose shorter side is within it keeps its size. A photo stored
// turned (orientation in its metadata) is measured upright.
TEST(CompressForUpload, ShorterSideDownToTheKindsSizeUpright) {
  struct Case {
    const char* kind;
    QSize photo;
    QSize uploaded;
  };
  for (const Case& c : {Case{"product_photo", {1600, 1200}, {1365, 1024}}, Case{"entry_photo", {1200, 1600}, {1024, 1365}},
                        Case{"cnic_photo", {1600, 2133}, {1600, 2133}}, Case{"cnic_photo", {3200, 2400}, {2133, 1600}},
                        Case{"party_photo", {1000, 800}, {960, 768}}, Case{"product_photo", {4000, 1000}, {4000, 1000}},
                        Case{"product_photo", {40, 30}, {40, 30}}}) {
    const QByteArray out = compressForUpload(thumbTestImage(c.photo.width(), c.photo.height(), false), QString::fromUtf8(c.kind));
    QImage image;
    ASSERT_TRUE(image.loadFromData(out, "JPEG")) << c.kind;
    EXPECT_EQ(image.size(), c.uploaded) << c.kind << " " << c.photo.width() << "x" << c.photo.height();
  }
  // Stored landscape with a quarter turn in its metadata: upright it is a portrait.
  QImage wide(1600, 1200, QImage::Format_RGB32);
  wide.fill(Qt::darkGreen);
  QByteArray turned;
  QBuffer b(&turned);
  b.open(QIODevice::WriteOnly);
  QImageWriter writer(&b, "JPEG");
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  ASSERT_TRUE(writer.write(wide));
  QImage upright;
  ASSERT_TRUE(upright.loadFromData(compressForUpload(turned, QStringLiteral("product_photo")), "JPEG"));
  EXPECT_EQ(upright.size(), QSize(1024, 1365));
  EXPECT_EQ(compressForUpload("not a picture", QStringLiteral("product_photo")), QByteArray("not a picture"));
}

class ThumbnailTest : public TwoDevicesTest {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    const SyncReport pushed = await(one.engine->syncNow());
    ASSERT_TRUE(pushed.ok()) << pushed.toString().toStdString();
  }
  std::unique_ptr<UploadService> service(const QString& name, BackendClient* client) {
    return std::make_unique<UploadService>(dir.filePath(QStringLiteral("media-") + name),
                                           [client] { return client; });
  }
  QString fileOf(UploadService& s, const QString& key) { return QDir(s.folder()).filePath(key); }
};

TEST_F(ThumbnailTest, ParkedPhotoAnswersItselfAndIsCutLocallyWithoutTheNetwork) {
  auto offline = service(QStringLiteral("one"), nullptr);
  const QByteArray raw = thumbTestImage(900, 600, false);
  const QString key = offline->stage(biz, raw, QStringLiteral("product_photo"));
  ASSERT_TRUE(thumbTestWaitFor([&] { return offline->failed(key); }));
  // Only the parked copy is left: the cache file and memory are gone after a restart.
  QFile::remove(fileOf(*offline, key));
  auto restarted = service(QStringLiteral("one"), nullptr);
  EXPECT_EQ(await(restarted->thumbBytes(key)).value_or(QByteArray()), raw);
  ASSERT_TRUE(thumbTestWaitFor([&] { return restarted->cachedThumb(key).has_value(); }));
  EXPECT_EQ(thumbTestSize(restarted->cachedThumb(key)), QSize(384, 256));
  EXPECT_EQ(restarted->peekImage(key, true), restarted->cachedThumb(key));
  EXPECT_EQ(restarted->peekImage(key, false).value_or(QByteArray()), raw);
  EXPECT_EQ(restarted->localThumbBytes(key), restarted->cachedThumb(key));
}

// Holds every thread of the shared pool until released, so that no cut started meanwhile
// can end before the test has asked for all it means to (on a loaded machine a cut may
// otherwise end before the next one is asked, and two no longer run).
class PoolHeld {
 public:
  PoolHeld() : threads_(QThreadPool::globalInstance()->maxThreadCount()) {
    for (int i = 0; i < threads_; ++i)
      QThreadPool::globalInstance()->start([this] {
        started_.release();
        gate_.acquire();
      });
    started_.acquire(threads_);
  }
  ~PoolHeld() { release(); }
  void release() {
    if (!released_) gate_.release(threads_);
    released_ = true;
  }

 private:
  const int threads_;
  QSemaphore started_, gate_;
  bool released_ = false;
};

TEST_F(ThumbnailTest, AThirdCutWhileTwoRunIsDroppedButTheFullPhotoIsAnswered) {
  auto svc = service(QStringLiteral("one"), nullptr);
  QStringList keys;
  for (int i = 0; i < 3; ++i) keys << svc->stage(biz, thumbTestImage(800, 800, true), QStringLiteral("product_photo"));
  PoolHeld held;
  for (const QString& key : keys) EXPECT_TRUE(svc->localThumbBytes(key)) << key.toStdString();
  EXPECT_EQ(svc->cutsRunning(), UploadService::kMaxCuts);
  held.release();
  ASSERT_TRUE(thumbTestWaitFor([&] { return svc->cutsRunning() == 0; }));
  EXPECT_TRUE(svc->cachedThumb(keys[0]));
  EXPECT_TRUE(svc->cachedThumb(keys[1]));
  EXPECT_FALSE(svc->cachedThumb(keys[2]));
  // Asked again with no cut running, the third is cut.
  EXPECT_TRUE(svc->localThumbBytes(keys[2]));
  EXPECT_TRUE(thumbTestWaitFor([&] { return svc->cachedThumb(keys[2]).has_value(); }));
}

TEST_F(ThumbnailTest, UploadedPhotoCarriesItsThumbnailToTheOtherDevice) {
  auto up = service(QStringLiteral("one"), one.client.get());
  const QString key = up->stage(biz, thumbTestImage(2000, 1500, false), QStringLiteral("product_photo"));
  ASSERT_TRUE(thumbTestWaitFor([&] { return up->pendingCount() == 0 && !up->isUploading(key); }));
  ASSERT_FALSE(up->failed(key));
  EXPECT_TRUE(up->cachedThumb(key));

  auto down = service(QStringLiteral("two"), two.client.get());
  const std::optional<QByteArray> thumb = await(down->thumbBytes(key), 30000);
  EXPECT_EQ(thumbTestSize(thumb), QSize(341, 256));
  // Only the thumbnail came down.
  EXPECT_TRUE(down->cachedThumb(key));
  EXPECT_FALSE(QFile::exists(fileOf(*down, key)));
}

// A buy list prints the photos of its lines: what the device holds at once, the rest
// downloaded, each photo key once; a line without a photo, or one the store never had,
// keeps its empty frame.
TEST_F(ThumbnailTest, ABuyListTakesThePhotosTheDeviceHoldsThenDownloadsTheRest) {
  auto up = service(QStringLiteral("one"), one.client.get());
  const QString key = up->stage(biz, thumbTestImage(2000, 1500, false), QStringLiteral("product_photo"));
  ASSERT_TRUE(thumbTestWaitFor([&] { return up->pendingCount() == 0 && !up->isUploading(key); }));
  const QString never = QStringLiteral("biz/") + biz + QStringLiteral("/product_photo/never-there.jpg");
  QList<ReorderRow> lines;
  for (const auto& [id, photo] : {std::pair<QString, QString>{"soap", key}, {"soap-again", key}, {"plain", ""}, {"lost", never}}) {
    db::ProductsCompanion o;
    if (!photo.isEmpty()) o.photoUrl = photo;
    rows::insert<db::ProductsTable>(one.db->connection(), db::ProductsCompanion::insert(id, biz, id, o));
    lines << ReorderRow{*query::queryOne<db::ProductsTable>(one.db->connection(), QStringLiteral("SELECT * FROM products WHERE id = ?"), id)};
  }
  EXPECT_EQ(localBuyListPhotos(*up, lines).keys(), QList<QString>{key}) << "held on the device that took it";
  auto down = service(QStringLiteral("two"), two.client.get());
  EXPECT_TRUE(localBuyListPhotos(*down, lines).isEmpty());
  const QHash<QString, QImage> photos = await(loadBuyListPhotos(down.get(), lines), 60000);
  ASSERT_EQ(photos.keys(), QList<QString>{key});
  EXPECT_EQ(photos.value(key).size(), QSize(341, 256));
}

TEST_F(ThumbnailTest, AMissingThumbnailObjectIsNotAskedForAgainUntilAClear) {
  auto up = service(QStringLiteral("one"), one.client.get());
  auto down = service(QStringLiteral("two"), two.client.get());
  const QString key = QStringLiteral("biz/") + biz + QStringLiteral("/product_photo/1234-later.jpg");
  // Nothing in the store yet: neither the thumbnail nor the photo.
  EXPECT_FALSE(await(down->thumbBytes(key), 30000));
  // The photo and its thumbnail land afterwards.
  ASSERT_TRUE(up->parkForKey(key, thumbTestImage(1600, 1600, false)));
  ASSERT_TRUE(thumbTestWaitFor([&] { return up->pendingCount() == 0 && !up->isUploading(key); }));
  ASSERT_FALSE(up->failed(key));
  // The store said there is no thumbnail: the full photo comes instead, and a cut follows.
  EXPECT_EQ(thumbTestSize(await(down->thumbBytes(key), 30000)), QSize(1024, 1024));
  ASSERT_TRUE(thumbTestWaitFor([&] { return down->cachedThumb(key).has_value(); }));
  // After a clear the store is asked again and its thumbnail comes down.
  down->clearAll();
  EXPECT_EQ(thumbTestSize(await(down->thumbBytes(key), 30000)), QSize(256, 256));
  EXPECT_FALSE(QFile::exists(fileOf(*down, key)));
}

TEST_F(ThumbnailTest, ADownloadThatOutlivesAClearReachesItsCallerButIsNotKept) {
  auto up = service(QStringLiteral("one"), one.client.get());
  const QString key = up->stage(biz, thumbTestImage(300, 200, false), QStringLiteral("product_photo"));
  ASSERT_TRUE(thumbTestWaitFor([&] { return up->pendingCount() == 0 && !up->isUploading(key); }));
  auto down = service(QStringLiteral("two"), two.client.get());
  auto fetching = down->imageBytes(key);
  down->clearAll();
  EXPECT_EQ(thumbTestSize(await(std::move(fetching), 30000)), QSize(300, 200));
  EXPECT_FALSE(down->peekImage(key));
}

}  // namespace
}  // namespace qirvane::test
