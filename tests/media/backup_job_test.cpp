// The background backup jobs with their outside world faked: photo batches and the
// pause after a run of failures, resuming from the checkpoint, parking a finished
// file while the window is inactive, the photo restore and the account's folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "core/backup/media_job.h"
#include "support/await.h"
#include "support/clock_from.h"
#include "support/time_zone.h"

namespace qirvane::test {
namespace {

using backup::Json;
using backup::MediaJobController;

// Drives the job controller through faked hooks and a temporary support folder. A complete backup
// collects the document, fetches the photos into a staging folder with a checkpoint, and hands the
// archive to share; with the window inactive a finished file is parked and a notice raised.
// Resuming, the start-up sweep and saving then work from what is on disk. The fakes read the
// fixture's fields when they are called, so a test steers a job by setting fields, or by replacing
// a hook, between awaited calls.
class BackupJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    backup::MediaJobHooks h;
    h.userId = [this] { return std::optional<QString>(user); };
    h.collect = []() -> QCoro::Task<Json> { co_return Json{{"app", "qirvane"}, {"format", "server"}}; };
    // A copy: GCC moves from a member named bare in a lambda's co_return.
    h.imageKeys = [this]() -> QCoro::Task<QSet<QString>> { co_return QSet<QString>(keys); };
    // The key is taken by value, since a coroutine may run on after the caller's argument is gone.
    // An empty result stands for a photo that could not be fetched.
    h.download = [this](QString key) -> QCoro::Task<std::optional<QByteArray>> {
      ++downloads;
      if (offline) co_return std::nullopt;
      co_return QByteArray("img:") + key.toUtf8();
    };
    h.uploadToKey = [this](QString key, QByteArray bytes) {
      uploaded.insert(key, bytes);
      return true;
    };
    h.share = [this](QString path, QString name, QString) -> QCoro::Task<bool> {
      shared << name;
      if (shareSaves) sharedFiles << path;
      // The content is read now because the job deletes the file once share reports it saved.
      if (shareSaves && QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        lastShared = f.readAll();
      }
      co_return shareSaves;
    };
    h.isForeground = [this] { return foreground; };
    h.notify = [this](int id, QString, QString) { notices << id; };
    h.supportDir = dir.filePath(QStringLiteral("support"));
    jobs = std::make_unique<MediaJobController>(std::move(h));
  }
  // Two padded digits, so photoKeys(20) gives k00 to k19, all in the same business folder.
  static QSet<QString> photoKeys(int n) {
    QSet<QString> out;
    for (int i = 0; i < n; ++i) out.insert(QStringLiteral("biz/biz-1/party_photo/k%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    return out;
  }

  QTemporaryDir dir;
  QString user = QStringLiteral("u1");
  QSet<QString> keys;
  bool offline = false, foreground = true, shareSaves = true;
  int downloads = 0;
  QStringList shared, sharedFiles;
  QByteArray lastShared;
  QList<int> notices;
  QHash<QString, QByteArray> uploaded;
  // Declared last and so destroyed first: its hooks point into the fixture and must not outlive
  // the fields above.
  std::unique_ptr<MediaJobController> jobs;
};

TEST_F(BackupJobTest, CompleteBackupPacksEveryPhotoAndIsSavedThroughTheDialog) {
  keys = photoKeys(8);
  // Not a photo key. Nine keys go in and the note below counts eight, so this one is passed over
  // without failing the backup.
  keys.insert(QStringLiteral("../etc/passwd"));
  await(jobs->startBackup());
  ASSERT_TRUE(jobs->state());
  EXPECT_FALSE(jobs->state()->running);
  EXPECT_EQ(jobs->state()->note, "8 photos included");
  ASSERT_EQ(shared.size(), 1);
  EXPECT_TRUE(shared[0].startsWith("qirvane-complete-backup-") && shared[0].endsWith(".zip"));
  EXPECT_FALSE(QFile::exists(sharedFiles[0]));  // the saved copy's source is gone
  // A finished backup leaves no staging folder, so the next one starts from nothing.
  EXPECT_FALSE(QDir(jobs->stagingDir()).exists());
  EXPECT_TRUE(notices.isEmpty());

  // A local backup with the window inactive is parked and offered again.
  foreground = false;
  await(jobs->startLocalBackup());
  ASSERT_TRUE(jobs->state() && jobs->state()->readyPath);
  EXPECT_EQ(jobs->state()->title, "Backup ready");
  EXPECT_EQ(jobs->state()->kind, backup::MediaJobKind::localBackup);
  EXPECT_TRUE(QFile::exists(*jobs->state()->readyPath));
  // An exact list: the first backup, made with the window active, raised no notice.
  EXPECT_EQ(notices, (QList<int>{MediaJobController::kNotifyReady}));
  // After a restart the parked file shows again; then saving it removes it.
  const QString parked = *jobs->state()->readyPath;
  // Dismissing leaves the parked file on disk, and the sweep finds it there under the same path.
  jobs->dismiss();
  await(jobs->startupSweep());
  ASSERT_TRUE(jobs->state());
  EXPECT_EQ(jobs->state()->readyPath, parked);
  foreground = true;
  await(jobs->saveReady());
  EXPECT_EQ(jobs->state()->note, "Saved");
  EXPECT_FALSE(QFile::exists(parked));
  // Checked on the bytes kept by the share hook, as the file itself is already gone.
  EXPECT_TRUE(lastShared.contains("\n  \"app\": \"qirvane\""));  // indented JSON
}

TEST_F(BackupJobTest, RunOfFailuresPausesAndRetryContinuesWhereItStopped) {
  keys = photoKeys(20);
  await(jobs->startBackup());  // the probe answers: online
  ASSERT_TRUE(jobs->state());
  EXPECT_EQ(jobs->state()->note, "20 photos included");

  // Offline from the third photo on: two whole failed batches pause the job.
  shared.clear();
  int answered = 0;
  // Replaced only between awaited jobs: a coroutine lambda reads its captures from the lambda
  // object, which has to outlive every running call.
  jobs->hooks().download = [&](QString key) -> QCoro::Task<std::optional<QByteArray>> {
    if (answered++ < 3) co_return QByteArray("img:") + key.toUtf8();
    co_return std::nullopt;
  };
  foreground = false;
  await(jobs->startBackup());
  ASSERT_TRUE(jobs->state());
  EXPECT_TRUE(jobs->state()->paused);
  EXPECT_EQ(jobs->state()->title, "Backup paused");
  EXPECT_EQ(jobs->state()->done, 2);  // the probe took the first answer
  EXPECT_EQ(jobs->state()->total, 20);
  EXPECT_TRUE(notices.contains(MediaJobController::kNotifyPaused));
  // The checkpoint that resumeBackup reads; without it the two photos already fetched would be
  // lost.
  EXPECT_TRUE(QFile::exists(QDir(jobs->stagingDir()).filePath("state.json")));

  // Back online: only the missing photos are fetched.
  int fetched = 0;
  jobs->hooks().download = [&](QString key) -> QCoro::Task<std::optional<QByteArray>> {
    ++fetched;
    co_return QByteArray("img:") + key.toUtf8();
  };
  foreground = true;
  EXPECT_TRUE(await(jobs->resumeBackup()));
  // 20 photos less the 2 already staged. The exact count also shows that resuming fetches nothing
  // twice.
  EXPECT_EQ(fetched, 18);
  EXPECT_EQ(jobs->state()->note, "20 photos included");

  // A checkpoint of another user is dropped with its folder.
  backup::BackupCheckpoint cp{QStringLiteral("u2"), QDateTime::currentDateTime(), {}, QStringLiteral("x.zip")};
  // The finished backup removed the staging folder, so it is made again before the checkpoint is
  // written.
  QDir().mkpath(jobs->stagingDir());
  QFile f(QDir(jobs->stagingDir()).filePath("state.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(cp.toJson());
  // Closing flushes the checkpoint to disk before the resume reads it.
  f.close();
  EXPECT_FALSE(await(jobs->resumeBackup()));
  EXPECT_FALSE(QDir(jobs->stagingDir()).exists());
}

TEST_F(BackupJobTest, CheckpointAgeAndOwner) {
  const QDateTime now = QDateTime::currentDateTime();
  struct Case {
    qint64 ageHours;
    QString user;
    bool usable;
  };
  // The limit falls between 71 and 73 hours. An age of -2 puts the creation two hours ahead of
  // now, and such a checkpoint is not usable either.
  for (const Case& c : std::vector<Case>{{71, "u1", true}, {73, "u1", false}, {1, "u2", false}, {-2, "u1", false}}) {
    const backup::BackupCheckpoint cp{QStringLiteral("u1"), now.addSecs(-c.ageHours * 3600), {QStringLiteral("a")}, QStringLiteral("z.zip")};
    // Goes through the JSON form, so the check covers what is written and read back as well as the
    // age rule.
    const auto read = backup::BackupCheckpoint::tryParse(cp.toJson());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->usableBy(c.user, now), c.usable) << c.ageHours << " " << c.user.toStdString();
  }
  // A time that cannot be read rejects the whole checkpoint, though its other fields are fine.
  EXPECT_FALSE(backup::BackupCheckpoint::tryParse(R"({"user_id":"u1","created_at":"soon","keys":[],"zip_name":"z"})"));
  EXPECT_EQ(backup::remainingKeys({"a", "b", "c"}, {"b"}), (QStringList{"a", "c"}));
  // Slashes, dots and spaces are dropped, so an id cannot name a path outside its own folder. With
  // no user the tag is a fixed word.
  EXPECT_EQ(backup::accountTag(QStringLiteral("ab/../c d")), "abcd");
  EXPECT_EQ(backup::accountTag(std::nullopt), "anon");
}

// The files are named by the shop's day and a paused backup ages by the program's clock:
// late at night in Karachi is already the next day, and three days on the pause is over.
TEST_F(BackupJobTest, NamesAndPausesFollowTheProgramsClock) {
  ScopedTimeZone karachi("Asia/Karachi");
  // 20:30 UTC is 01:30 on 6 May in Karachi, five hours ahead, so a name built from the UTC day
  // would say 05-05.
  ClockFrom clock(QDateTime(QDate(2031, 5, 5), QTime(20, 30), QTimeZone::utc()));
  keys = photoKeys(20);
  await(jobs->startLocalBackup());
  await(jobs->startBackup());
  EXPECT_EQ(shared, (QStringList{"qirvane-backup-2031-05-06.json", "qirvane-complete-backup-2031-05-06.zip"}));

  int answered = 0;
  jobs->hooks().download = [&](QString key) -> QCoro::Task<std::optional<QByteArray>> {
    if (answered++ < 3) co_return QByteArray("img:") + key.toUtf8();
    co_return std::nullopt;
  };
  await(jobs->startBackup());
  ASSERT_TRUE(jobs->state() && jobs->state()->paused);
  // Downloads work again, so the refused resume can only come from the checkpoint's age.
  jobs->hooks().download = [](QString key) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("img:") + key.toUtf8(); };
  // From 5 May 20:30 to 8 May 21:00 is 72 and a half hours, just past three days.
  clock.set(QDateTime(QDate(2031, 5, 8), QTime(21, 0), QTimeZone::utc()));
  EXPECT_FALSE(await(jobs->resumeBackup())) << "a checkpoint over three days old is not resumed";
  EXPECT_FALSE(QDir(jobs->stagingDir()).exists());
}

TEST_F(BackupJobTest, PhotoRestoreTakesOnlyTheBackupsOwnBusinesses) {
  const QString archive = dir.filePath(QStringLiteral("restore.zip"));
  {
    backup::BackupZipWriter w(archive);
    w.addBytes("data.json", "{}");
    w.addBytes("media/biz/biz-1/party_photo/a1.jpg", "one");
    w.addBytes("media/biz/biz-evil/party_photo/a2.jpg", "two");
    w.close();
  }
  // One key of each kind: in the archive and allowed, in the archive but of a business not on the
  // list, and allowed but absent from the archive.
  await(jobs->startRestorePhotos({"biz/biz-1/party_photo/a1.jpg", "biz/biz-evil/party_photo/a2.jpg", "biz/biz-1/party_photo/gone.jpg"},
                                 archive, {QStringLiteral("biz-1")}));
  EXPECT_EQ(uploaded.keys(), (QStringList{"biz/biz-1/party_photo/a1.jpg"}));
  EXPECT_EQ(uploaded.value("biz/biz-1/party_photo/a1.jpg"), "one");
  // Only the absent photo counts as a failure; the one of the other business is passed over
  // without being counted.
  EXPECT_EQ(jobs->state()->note, "1 photo could not be restored");
  // The job takes over the archive and deletes it when it ends, even after a photo failed.
  EXPECT_FALSE(QFile::exists(archive));
}

TEST_F(BackupJobTest, ResetClearsOnlyTheSignedOutAccountAndOnlyWithNoPhotosWaiting) {
  const QString support = dir.filePath(QStringLiteral("support"));
  for (const char* p : {"backup_job/u1", "backup_ready/u1", "backup_job/u2", "backup_ready/u2"}) QDir().mkpath(QDir(support).filePath(p));
  // With photos still waiting, the account's folder must stay.
  jobs->reset(QStringLiteral("u1"), true);
  EXPECT_TRUE(QDir(QDir(support).filePath("backup_job/u1")).exists());
  // The same call with nothing waiting removes both folders of u1, while those of u2 stay as they
  // were.
  jobs->reset(QStringLiteral("u1"), false);
  EXPECT_FALSE(QDir(QDir(support).filePath("backup_job/u1")).exists());
  EXPECT_FALSE(QDir(QDir(support).filePath("backup_ready/u1")).exists());
  EXPECT_TRUE(QDir(QDir(support).filePath("backup_job/u2")).exists());
  EXPECT_TRUE(QDir(QDir(support).filePath("backup_ready/u2")).exists());
}

}  // namespace
}  // namespace qirvane::test
