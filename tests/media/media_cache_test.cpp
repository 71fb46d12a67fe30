// The photo cache's two levels: the memory level's size rule and recency, the disk
// level's budgets (thumbnails and full images apart, oldest first, recency kept in
// the file times across a restart) and the upload service reading through both.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/media/media_cache.h"
#include "core/media/upload_service.h"

namespace qirvane::test {
namespace {

TEST(MediaCacheTest, MemoryKeepsRecentItemsWithinItsBudget) {
  MediaMemoryCache big;
  big.put("at-limit", QByteArray(6 * 1024 * 1024, 'a'));
  big.put("over-limit", QByteArray(6 * 1024 * 1024 + 1, 'b'));
  EXPECT_TRUE(big.contains("at-limit"));
  EXPECT_FALSE(big.contains("over-limit"));

  MediaMemoryCache small(40);  // items up to 10 bytes
  for (const char* k : {"biz/b1/p/1.jpg", "biz/b12/p/2.jpg", "biz/b1/p/3.jpg", "biz/b2/p/4.jpg"}) small.put(k, QByteArray(10, 'x'));
  ASSERT_TRUE(small.peek("biz/b1/p/1.jpg"));  // now the most recent
  small.put("biz/b3/p/5.jpg", QByteArray(10, 'y'));
  EXPECT_FALSE(small.contains("biz/b12/p/2.jpg"));  // the least recent went
  EXPECT_TRUE(small.contains("biz/b1/p/1.jpg"));
  EXPECT_EQ(small.totalBytes(), 40);
  small.put("biz/b1/p/1.jpg", QByteArray(4, 'z'));  // a replacement counts once
  EXPECT_EQ(small.totalBytes(), 34);
  small.removePrefix("biz/b1/");
  EXPECT_FALSE(small.contains("biz/b1/p/3.jpg"));
  EXPECT_TRUE(small.contains("biz/b2/p/4.jpg"));
  EXPECT_EQ(small.totalBytes(), 20);
}

class MediaDiskTest : public ::testing::Test {
 protected:
  void write(const QString& rel, int size, int minutesAgo) {
    const QString path = QDir(dir.path()).filePath(rel);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    // Written out first: a later flush on close would make the file new again.
    ASSERT_TRUE(f.flush());
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime));
  }
  bool exists(const QString& rel) { return QFile::exists(QDir(dir.path()).filePath(rel)); }
  QTemporaryDir dir;
};

TEST_F(MediaDiskTest, BudgetsTrimTheOldestOfTheClassOverBudget) {
  EXPECT_TRUE(MediaDiskIndex::isThumb("biz/b/p/a-t.jpg"));
  EXPECT_FALSE(MediaDiskIndex::isThumb("biz/b/p/a-t"));  // no extension: a full image
  write("biz/b/p/old.jpg", 40, 30);
  write("biz/b/p/mid.jpg", 40, 20);
  write("biz/b/p/old-t.jpg", 40, 40);
  write("biz/b/p/new-t.jpg", 40, 10);
  write("queue/biz/b/p/parked.jpg", 500, 50);  // the upload queue is not the cache
  MediaDiskIndex disk(dir.path(), 100, 100);
  disk.load();
  EXPECT_EQ(disk.fullBytes(), 80);
  EXPECT_EQ(disk.thumbBytes(), 80);

  // Full images over budget: only full images go, oldest first.
  write("biz/b/p/new.jpg", 40, 0);
  EXPECT_EQ(disk.added("biz/b/p/new.jpg", 40), QStringList{"biz/b/p/old.jpg"});
  EXPECT_FALSE(exists("biz/b/p/old.jpg"));
  EXPECT_TRUE(exists("biz/b/p/old-t.jpg"));
  EXPECT_TRUE(exists("queue/biz/b/p/parked.jpg"));

  // A read makes a file recent, also for the next start.
  disk.touch("biz/b/p/old-t.jpg");
  MediaDiskIndex again(dir.path(), 100, 100);
  again.load();
  write("biz/b/p/third-t.jpg", 40, 0);
  EXPECT_EQ(again.added("biz/b/p/third-t.jpg", 40), QStringList{"biz/b/p/new-t.jpg"});

  again.removePrefix("biz/b/");
  EXPECT_EQ(again.fullBytes() + again.thumbBytes(), 0);
}

TEST_F(MediaDiskTest, APhotoDrawnFromMemoryStaysForThisRunButNotForTheNext) {
  write("biz/b/p/a.jpg", 40, 30);
  write("biz/b/p/b.jpg", 40, 20);
  MediaDiskIndex disk(dir.path(), 100, 100);
  disk.load();
  disk.bump("biz/b/p/a.jpg");
  write("biz/b/p/c.jpg", 40, 0);
  EXPECT_EQ(disk.added("biz/b/p/c.jpg", 40), QStringList{"biz/b/p/b.jpg"});
  // Its file time did not move: after a restart it is the oldest again.
  MediaDiskIndex next(dir.path(), 100, 100);
  next.load();
  write("biz/b/p/d.jpg", 40, 0);
  EXPECT_EQ(next.added("biz/b/p/d.jpg", 40), QStringList{"biz/b/p/a.jpg"});
  // A file that could not be read leaves the budget with its size.
  next.remove("biz/b/p/c.jpg");
  EXPECT_EQ(next.fullBytes(), 40);
  EXPECT_FALSE(next.contains("biz/b/p/c.jpg"));
}

TEST_F(MediaDiskTest, UploadServiceServesStagedPhotosFromMemoryAndForgetsABusiness) {
  UploadService service(dir.path(), [] { return nullptr; });
  const QString key = service.stage("b1", "photo-bytes", "product_photo");
  ASSERT_TRUE(isMediaKey(key));
  ASSERT_TRUE(QFile::remove(QDir(dir.path()).filePath(key)));
  EXPECT_EQ(service.peekImage(key).value_or(QByteArray()), "photo-bytes");  // the memory level
  service.clearBusiness("b1");
  EXPECT_FALSE(service.peekImage(key));

  for (const auto& [kind, expected] : std::vector<std::pair<QString, UploadCompression>>{
           {"cnic_photo", {1600, 82}}, {"party_photo", {768, 66}}, {"product_photo", {1024, 70}}})
    EXPECT_EQ(uploadCompressionFor(kind), expected) << kind.toStdString();
}

}  // namespace
}  // namespace qirvane::test
