// The media clean-up of a sign-out: the signed-out account's backup job ends, and its
// staging and its own businesses' cached photos go only when no photo waits for
// upload. Another account's files in the shared media folder stay.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/db/app_db.h"
#include "core/media/upload_service.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/repo_base.h"
#include "db/tables/businesses.h"
#include "features/common/account/media_job_provider.h"
#include "core/prefs/user_prefs.h"

namespace qirvane::test {
namespace {

void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

TEST(MediaSignOutTest, ClearsOnlyTheAccountsOwnFilesAndOnlyWithNoPhotoWaiting) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto db = AppDb::openFile(dir.filePath("u1.sqlite"), "u1");
  db->transaction([&] {
    OutboxTx(*db).insert<db::BusinessesTable>(db::BusinessesCompanion::insert("biz-a", "u1", "A"));
    OutboxTx(*db).insert<db::BusinessesTable>(db::BusinessesCompanion::insert("biz-b", "u1", "B"));
  });
  auto container = std::make_unique<ProviderContainer>(
      std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  const QString support = dir.filePath("support");
  container->read(mediaJobProvider).hooks().supportDir = support;
  const QDir media(mediaFolderOf(*db));
  const QString ownCached = media.filePath("biz/biz-a/party_photo/p1.jpg");
  const QString otherCached = media.filePath("biz/biz-x/party_photo/p2.jpg");  // another account's business
  const QString parked = media.filePath("queue/biz/biz-b/party_photo/p3.jpg");
  const QString ownStaging = QDir(support).filePath("backup_job/u1/part.json");
  const QString otherStaging = QDir(support).filePath("backup_job/u2/part.json");
  for (const QString& p : {ownCached, otherCached, parked, ownStaging, otherStaging}) touch(p);

  // A photo still waits for upload: nothing goes.
  EXPECT_FALSE(clearSignedOutMedia(*container, QString("u1")));
  for (const QString& p : {ownCached, otherCached, parked, ownStaging, otherStaging}) EXPECT_TRUE(QFile::exists(p)) << p.toStdString();

  QFile::remove(parked);
  EXPECT_TRUE(clearSignedOutMedia(*container, QString("u1")));
  EXPECT_FALSE(QFile::exists(ownCached));
  EXPECT_FALSE(QFile::exists(ownStaging));
  EXPECT_TRUE(QFile::exists(otherCached));
  EXPECT_TRUE(QFile::exists(otherStaging));
  container.reset();
  db->close();
}

}  // namespace
}  // namespace qirvane::test
