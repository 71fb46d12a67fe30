// Photos staged on one device reach another through object storage: the upload
// queue on disk, its retries, and reads through the cache or a download.
#include <gtest/gtest.h>

#include <algorithm>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

#include "core/media/upload_service.h"
#include "core/util/log.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "sync/two_devices.h"
#include "support/event_wait.h"
#include "support/log_lines.h"

namespace qirvane::test {
namespace {

bool uploadTestWaitFor(const std::function<bool()>& done) { return qirvane::test::sleepUntil(done); }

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

// A backend whose upload addresses lead to a server that takes the upload and never
// answers; it counts the address requests running at once.
class HangingUploadBackend : public FakeBackendClient {
 public:
  HangingUploadBackend() {
    BackendSession session;
    session.accessToken = QStringLiteral("token");
    session.user.id = QStringLiteral("u1");
    restoreSession(session);
    setDelay(200);
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
      while (server.nextPendingConnection()) ++connections;  // kept open, never answered
    });
  }
  QCoro::Task<QString> signedUploadUrl(QString bucket, QString path, CallOptions options = {}) override {
    ++signing;
    ++signed_;
    paths << path;
    maxSigning = std::max(maxSigning, signing);
    auto wait = settle(options);
    co_await wait;
    --signing;
    co_return QStringLiteral("http://127.0.0.1:%1/%2/%3").arg(server.serverPort()).arg(bucket, path);
  }
  QTcpServer server;
  QStringList paths;
  int signing = 0, signed_ = 0, maxSigning = 0, connections = 0;
};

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
  EXPECT_EQ(image.size(), QSize(2048, 1024));  // the shorter side down to 1024 px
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
                           QStringLiteral("biz/b1/product_photo/x.jpg/.."),
                           QStringLiteral("biz/b_1/product_photo/x.jpg"),
                           QStringLiteral("biz/b1/product_photo/x_y.jpg")};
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

TEST_F(UploadServiceTest, ABusinessDeletedThroughItsFolderLeavesTheLiveServiceAndAVanishedPhotoWaitsForNothing) {
  // The delete of a business clears the account's folder, not the service: the photos
  // a screen was drawing from memory, and their waiting marks, must go as well.
  auto svc = service(QStringLiteral("one"), nullptr);
  const QString gone = svc->stage(QStringLiteral("b1"), "x", QStringLiteral("product_photo"));
  const QString kept = svc->stage(QStringLiteral("b12"), "y", QStringLiteral("product_photo"));
  const QString vanished = svc->stage(QStringLiteral("b12"), "z", QStringLiteral("entry_photo"));
  ASSERT_TRUE(uploadTestWaitFor([&] { return svc->failed(gone) && svc->failed(kept) && svc->failed(vanished); }));
  ASSERT_TRUE(svc->peekImage(gone));
  clearBusinessMedia(svc->folder(), QStringLiteral("b1"));
  EXPECT_FALSE(svc->peekImage(gone));
  EXPECT_FALSE(svc->failed(gone));
  EXPECT_EQ(svc->peekImage(kept).value_or(QByteArray()), "y");
  EXPECT_TRUE(svc->failed(kept));

  // A parked file removed behind the queue's back: the next pass drops its mark and
  // sends nothing for it; the photo still parked keeps waiting.
  ASSERT_TRUE(QFile::remove(QDir(svc->folder()).filePath(QStringLiteral("queue/") + vanished)));
  EXPECT_EQ(await(svc->drainOnce(), 30000), 0);
  EXPECT_FALSE(svc->failed(vanished));
  EXPECT_FALSE(svc->isUploading(vanished));
  EXPECT_TRUE(svc->failed(kept));
  EXPECT_EQ(svc->pendingCount(), 1);
}

TEST_F(UploadServiceTest, AFolderThatCannotBeWrittenParksInMemoryWithinItsRoom) {
  // Plain files where the cache and the queue folders would be.
  const QString folder = dir.filePath(QStringLiteral("media-one"));
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const char* blocker : {"queue", "biz"}) {
    QFile f(QDir(folder).filePath(QString::fromLatin1(blocker)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QByteArray raw = uploadTestPng(60, 40, Qt::green);
  QString key;
  {
    auto offline = service(QStringLiteral("one"), nullptr);
    key = offline->stage(biz, raw, QStringLiteral("product_photo"));
    ASSERT_TRUE(isMediaKey(key)) << key.toStdString();
    EXPECT_EQ(offline->peekImage(key).value_or(QByteArray()), raw);
    ASSERT_TRUE(uploadTestWaitFor([&] { return offline->failed(key); }));
    EXPECT_EQ(offline->pendingCount(), 1);
  }
  // Held for the account while the program runs: the next service of the folder sends it.
  auto online = service(QStringLiteral("one"), one.client.get());
  EXPECT_EQ(await(online->imageBytes(key)).value_or(QByteArray()), raw);
  EXPECT_EQ(await(online->drainOnce(), 30000), 1);
  EXPECT_EQ(online->pendingCount(), 0);
  auto down = service(QStringLiteral("two"), two.client.get());
  EXPECT_TRUE(await(down->imageBytes(key), 30000));

  // 24 MiB in memory for all accounts: 10 MiB more beside 20 MiB held is not parked,
  // and neither is a 25 MiB photo alone; staging still answers a key and tries once.
  online.reset();
  auto offline = service(QStringLiteral("one"), nullptr);
  const QByteArray tenMiB(10 * 1024 * 1024, 'x');
  const QString first = offline->stage(biz, tenMiB, QStringLiteral("entry_photo"));
  const QString second = offline->stage(biz, tenMiB, QStringLiteral("entry_photo"));
  const QString third = offline->stage(biz, tenMiB, QStringLiteral("entry_photo"));
  ASSERT_FALSE(third.isEmpty());
  ASSERT_TRUE(uploadTestWaitFor([&] { return offline->failed(first) && offline->failed(second) && offline->failed(third); }));
  EXPECT_EQ(offline->pendingCount(), 2);  // the third is not parked
  offline->clearAll();
  EXPECT_EQ(offline->pendingCount(), 0);
  const QString big = offline->stage(biz, QByteArray(25 * 1024 * 1024, 'y'), QStringLiteral("entry_photo"));
  EXPECT_FALSE(big.isEmpty());
  ASSERT_TRUE(uploadTestWaitFor([&] { return offline->failed(big); }));
  EXPECT_EQ(offline->pendingCount(), 0);
}

TEST_F(UploadServiceTest, RestoredKeysOfEveryPhotoFormAreAcceptedAndOldPlaceholdersResolveToNothing) {
  struct Case {
    QString key;
    bool valid;
  };
  const QString id = QStringLiteral("0b5d6a2e-8f6c-4a57-9a3c-1d2e3f4a5b6c");
  const QString folder = QStringLiteral("biz/biz-1/product_photo/");
  const std::vector<Case> cases = {
      {QStringLiteral("biz/biz-1/product_photo/") + id + QStringLiteral(".jpeg"), true},
      {QStringLiteral("biz/biz-1/product_photo/") + id + QStringLiteral(".webp"), true},
      {QStringLiteral("biz/biz-1/business_logo/") + id + QStringLiteral("-t.png"), true},
      {QStringLiteral("biz/biz-1/Product_photo/") + id + QStringLiteral(".jpg"), false},
      {QStringLiteral("biz/biz-1/product_photo/") + id + QStringLiteral(".gif"), false},
      {QStringLiteral("biz/biz-1/product_photo/a%20b.jpg"), false},
      {folder + QString(256 - folder.size() - 4, u'a') + QStringLiteral(".jpg"), true},
      {folder + QString(256 - folder.size() - 3, u'a') + QStringLiteral(".jpg"), false},
  };
  ASSERT_EQ(cases[6].key.size(), 256);
  for (const Case& c : cases) EXPECT_EQ(isMediaKey(c.key), c.valid) << c.key.toStdString();

  // A restored photo under its own key goes out like a staged one.
  auto svc = service(QStringLiteral("one"), one.client.get());
  const QByteArray raw = uploadTestPng(30, 20, Qt::yellow);
  ASSERT_TRUE(svc->parkForKey(cases[1].key, raw));
  ASSERT_TRUE(uploadTestWaitFor([&] { return svc->pendingCount() == 0; }));
  auto down = service(QStringLiteral("two"), two.client.get());
  EXPECT_TRUE(await(down->imageBytes(cases[1].key), 30000));

  QStringList lines;
  {
    test::LogLines log;
    EXPECT_EQ(svc->resolve(cases[0].key), cases[0].key);
    EXPECT_FALSE(svc->resolve(QStringLiteral("local://photo-7")));
    lines = log.lines();
  }
  EXPECT_EQ(lines, QStringList{QStringLiteral("[upload] resolve: DEAD token local://photo-7 (0 pending)")});
}

// Two uploads run at once and the next waits for both; a service taken away mid-upload
// (sign-out, another account) reads nothing of it afterwards, and the photos stay parked.
TEST_F(UploadServiceTest, TwoUploadsAtOnceAndAServiceGoneMidUploadLeavesThemParked) {
  HangingUploadBackend hanging;
  BackendClient* current = nullptr;
  auto svc = std::make_unique<UploadService>(dir.filePath(QStringLiteral("media-one")), [&current] { return current; });
  QStringList keys;
  for (QColor c : {Qt::red, Qt::green, Qt::blue}) keys << svc->stage(biz, uploadTestPng(20, 20, c), QStringLiteral("product_photo"));
  ASSERT_TRUE(uploadTestWaitFor([&] { return svc->failed(keys[0]) && svc->failed(keys[1]) && svc->failed(keys[2]); }));
  current = &hanging;
  svc->drain();
  ASSERT_TRUE(uploadTestWaitFor([&] { return hanging.connections == 2; }));
  EXPECT_EQ(hanging.maxSigning, 2);
  EXPECT_EQ(hanging.signed_, 2);  // the third waits for the pair
  svc.reset();
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) qirvane::test::waitForEvents();
  EXPECT_EQ(hanging.signed_, 2);

  auto again = service(QStringLiteral("one"), one.client.get());
  EXPECT_EQ(again->pendingCount(), 3);
  EXPECT_EQ(await(again->drainOnce(), 30000), 3);
}

// The queue goes up in the order the photos were added, whatever their keys' random parts.
TEST_F(UploadServiceTest, PhotosGoUpInTheOrderTheyWereAdded) {
  HangingUploadBackend hanging;
  BackendClient* current = nullptr;
  auto svc = std::make_unique<UploadService>(dir.filePath(QStringLiteral("media-order")), [&current] { return current; });
  QStringList keys;
  for (int i = 0; i < 6; ++i) {
    keys << svc->stage(biz, uploadTestPng(10 + i, 10, Qt::red), QStringLiteral("product_photo"));
    ASSERT_TRUE(uploadTestWaitFor([&] { return svc->failed(keys.last()); }));
  }
  current = &hanging;
  svc->drain();
  ASSERT_TRUE(uploadTestWaitFor([&] { return hanging.signed_ == 2; }));
  ASSERT_EQ(hanging.paths.size(), 2);
  // The first two go up together, so either may reach the backend first: they are the
  // two added first.
  QStringList first{hanging.paths[0], hanging.paths[1]};
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [&](const QString& p) { return keys[i].endsWith(p); }))
        << keys[i].toStdString() << " / " << first.join(u' ').toStdString();
  // The uploads under way end with their service; let them wind down before the backend goes.
  svc.reset();
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) qirvane::test::waitForEvents();
}

}  // namespace
}  // namespace qirvane::test
