// Photos staged on one device reach another through object storage: the upload
// queue on disk, its retries, and reads through the cache or a download.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <functional>
#include <memory>

#include "core/media/upload_service.h"
#include "support/await.h"
#include "sync/two_devices.h"

namespace qirvane::test {
namespace {

bool uploadTestWaitFor(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

QByteArray uploadTestPng(int w, int h, QColor fill) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(fill);
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return out;
}

QStringList uploadTestFilesUnder(const QString& root) {
  QStringList files;
  QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
  files.sort();
  return files;
}

class UploadServiceTest : public TwoDevicesTest {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    // The backend signs addresses only for members of the object's business.
    const SyncReport pushed = await(one.engine->syncNow());
    ASSERT_TRUE(pushed.ok()) << pushed.toString().toStdString();
  }
  std::unique_ptr<UploadService> service(const QString& name, BackendClient* client) {
    return std::make_unique<UploadService>(dir.filePath(QStringLiteral("media-") + name), [client, this] {
      ++clientAsks;
      return client;
    });
  }
  int clientAsks = 0;
};

TEST_F(UploadServiceTest, StagedPhotoIsUploadedCompressedAndReadOnTheOtherDevice) {
  auto up = service(QStringLiteral("one"), one.client.get());
  auto down = service(QStringLiteral("two"), two.client.get());
  const QByteArray raw = uploadTestPng(2400, 1200, Qt::transparent);
  const QString key = up->stage(biz, raw, QStringLiteral("product_photo"));
  ASSERT_TRUE(isMediaKey(key)) << key.toStdString();
  EXPECT_TRUE(key.startsWith(QStringLiteral("biz/biz-1/product_photo/")));
  // Shown at once from the cache, with the bytes as picked.
  EXPECT_EQ(up->peekImage(key).value_or(QByteArray()), raw);
  ASSERT_TRUE(uploadTestWaitFor([&] { return up->pendingCount() == 0 && !up->isUploading(key); }));
  EXPECT_FALSE(up->failed(key));

  EXPECT_FALSE(down->peekImage(key));
  const std::optional<QByteArray> got = await(down->imageBytes(key), 30000);
  ASSERT_TRUE(got);
  QImage image;
  ASSERT_TRUE(image.loadFromData(*got, "JPEG"));
  EXPECT_EQ(image.size(), QSize(1024, 512));
  // Transparent parts come out white, not black.
  EXPECT_GT(qGray(image.pixel(10, 10)), 240);
  // Kept on disk: the next read needs no backend.
  EXPECT_EQ(down->peekImage(key).value_or(QByteArray()), *got);
  server.reset();
  EXPECT_EQ(await(down->imageBytes(key)).value_or(QByteArray()), *got);
}

TEST_F(UploadServiceTest, FailedUploadStaysQueuedAcrossARestartAndGoesOutLater) {
  QString key;
  {
    auto offline = service(QStringLiteral("one"), nullptr);
    key = offline->stage(biz, uploadTestPng(40, 30, Qt::red), QStringLiteral("business_signature"));
    ASSERT_FALSE(key.isEmpty());
    ASSERT_TRUE(uploadTestWaitFor([&] { return offline->failed(key); }));
    EXPECT_FALSE(offline->isUploading(key));
    EXPECT_EQ(offline->pendingCount(), 1);
  }
  auto down = service(QStringLiteral("two"), two.client.get());
  EXPECT_FALSE(await(down->imageBytes(key), 30000));

  auto restarted = service(QStringLiteral("one"), one.client.get());
  EXPECT_EQ(restarted->pendingCount(), 1);
  EXPECT_EQ(await(restarted->drainOnce(), 30000), 1);
  EXPECT_EQ(restarted->pendingCount(), 0);
  EXPECT_FALSE(restarted->failed(key));
  // A small picture keeps its size; it leaves as JPEG.
  auto fresh = service(QStringLiteral("three"), two.client.get());
  const std::optional<QByteArray> got = await(fresh->imageBytes(key), 30000);
  ASSERT_TRUE(got);
  QImage image;
  ASSERT_TRUE(image.loadFromData(*got, "JPEG"));
  EXPECT_EQ(image.size(), QSize(40, 30));
}

TEST_F(UploadServiceTest, ParkedCopyAnswersBeforeAnyDownload) {
  auto offline = service(QStringLiteral("one"), nullptr);
  const QByteArray raw = uploadTestPng(8, 8, Qt::blue);
  const QString key = offline->stage(biz, raw, QStringLiteral("product_photo"));
  ASSERT_TRUE(uploadTestWaitFor([&] { return offline->failed(key); }));
  QFile::remove(QDir(offline->folder()).filePath(key));
  EXPECT_EQ(await(offline->imageBytes(key)).value_or(QByteArray()), raw);
  EXPECT_EQ(offline->peekImage(key).value_or(QByteArray()), raw);
}

TEST_F(UploadServiceTest, MissingObjectIsAMissAndNothingIsCached) {
  auto down = service(QStringLiteral("two"), two.client.get());
  const QString key = QStringLiteral("biz/biz-1/product_photo/0000-never-uploaded.jpg");
  EXPECT_FALSE(await(down->imageBytes(key), 30000));
  EXPECT_TRUE(uploadTestFilesUnder(down->folder()).isEmpty());
  // A dead backend gives nothing as well, never an error.
  server.reset();
  EXPECT_FALSE(await(down->imageBytes(key), 30000));
}

TEST_F(UploadServiceTest, KeysNotOfTheStagingsFormNeverTouchTheDiskOrTheBackend) {
  auto svc = service(QStringLiteral("one"), one.client.get());
  // A file beside the media folder that a traversal would reach.
  QFile secret(dir.filePath(QStringLiteral("secret.jpg")));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("secret");
  secret.close();
  const QStringList bad = {QStringLiteral("../secret.jpg"),
                           QStringLiteral("biz/../../secret.jpg"),
                           QStringLiteral("biz/b1/product_photo/../../../../secret.jpg"),
                           QStringLiteral("/etc/passwd"),
                           QStringLiteral("https://example.test/x.jpg"),
                           QStringLiteral("queue/biz/b1/product_photo/x.jpg"),
                           QStringLiteral("biz/b1/product_photo/x.jpg/..")};
  for (const QString& key : bad) {
    EXPECT_FALSE(isMediaKey(key)) << key.toStdString();
    EXPECT_FALSE(await(svc->imageBytes(key))) << key.toStdString();
    EXPECT_FALSE(svc->peekImage(key)) << key.toStdString();
    EXPECT_FALSE(svc->bytesFor(key)) << key.toStdString();
  }
  EXPECT_EQ(clientAsks, 0);
  struct Case {
    const char* business;
    const char* kind;
  };
  for (const Case& c : {Case{"../b1", "product_photo"}, Case{"b1", "../kind"}, Case{"b1/x", "product_photo"}, Case{"", "product_photo"}})
    EXPECT_TRUE(svc->stage(QString::fromUtf8(c.business), "x", QString::fromUtf8(c.kind)).isEmpty()) << c.business << c.kind;
  EXPECT_TRUE(uploadTestFilesUnder(svc->folder()).isEmpty());
}

TEST_F(UploadServiceTest, ClearingABusinessForgetsOnlyItsMedia) {
  auto svc = service(QStringLiteral("one"), nullptr);
  const QString gone = svc->stage(QStringLiteral("b1"), "x", QStringLiteral("product_photo"));
  const QString kept = svc->stage(QStringLiteral("b10"), "y", QStringLiteral("product_photo"));
  ASSERT_TRUE(uploadTestWaitFor([&] { return svc->failed(gone) && svc->failed(kept); }));
  ASSERT_EQ(svc->pendingCount(), 2);
  svc->clearBusiness(QStringLiteral("b1"));
  EXPECT_EQ(svc->pendingCount(), 1);
  EXPECT_FALSE(svc->peekImage(gone));
  EXPECT_FALSE(svc->failed(gone));
  EXPECT_EQ(svc->peekImage(kept).value_or(QByteArray()), "y");
  EXPECT_TRUE(svc->failed(kept));
  // An id that is not one never reaches the file system.
  clearBusinessMedia(svc->folder(), QStringLiteral(".."));
  EXPECT_EQ(svc->peekImage(kept).value_or(QByteArray()), "y");
}

}  // namespace
}  // namespace qirvane::test
