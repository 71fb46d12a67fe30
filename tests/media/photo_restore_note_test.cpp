// The photo restore as the program wires it: photos handed to the upload queue that
// have not gone up yet are told apart from restored ones in the job's closing note.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/backup/backup_format.h"
#include "core/backup/media_job.h"
#include "core/db/app_db.h"
#include "core/media/upload_service.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "features/common/account/media_job_provider.h"
#include "support/await.h"

namespace qirvane::test {
namespace {

TEST(PhotoRestoreNoteTest, PhotosStillWaitingInTheQueueAreNotCalledRestored) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto db = AppDb::openFile(dir.filePath("u1.sqlite"), "u1");
  auto container = std::make_unique<ProviderContainer>(
      std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  backup::MediaJobController& jobs = container->read(mediaJobProvider);
  jobs.hooks().supportDir = dir.filePath("support");
  const QString a = QStringLiteral("biz/biz-a/party_photo/a1.jpg"), b = QStringLiteral("biz/biz-a/party_photo/b2.jpg");
  const auto archive = [&dir](const QStringList& keys) {
    const QString path = dir.filePath(QStringLiteral("restore.zip"));
    backup::BackupZipWriter w(path);
    w.addBytes("data.json", "{}");
    for (const QString& k : keys) w.addBytes(QStringLiteral("media/") + k, "jpeg bytes");
    w.close();
    return path;
  };

  // No backend to upload to: both photos stay parked in the queue.
  await(jobs.startRestorePhotos({a, b}, archive({a, b}), {QStringLiteral("biz-a")}));
  ASSERT_TRUE(jobs.state());
  EXPECT_EQ(jobs.state()->note, "2 photos saved on this device, uploading");
  EXPECT_EQ(container->read(uploadServiceProvider).pendingCount(), 2);

  // One entry missing from the archive: its failure and the waiting photo both show.
  await(jobs.startRestorePhotos({a, QStringLiteral("biz/biz-a/party_photo/gone.jpg")}, archive({a}),
                                {QStringLiteral("biz-a")}));
  EXPECT_EQ(jobs.state()->note, "1 photo could not be restored · 1 photo saved on this device, uploading");

  container->read(uploadServiceProvider).clearAll();
  container.reset();
  db->close();
}

}  // namespace
}  // namespace qirvane::test
