#pragma once
// The long backup jobs of the running app, one at a time: the complete backup (every
// row plus every photo, packed into an archive; it survives a lost connection, a
// pause and a restart through a checkpoint in its staging folder), the local backup
// (the document only) and the photo restore that follows a data restore. Progress is
// published as a MediaJobState for the job banner.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/backup/backup_format.h"

namespace qirvane::backup {

enum class MediaJobKind { backup, localBackup, restorePhotos };

struct MediaJobState {
  MediaJobKind kind = MediaJobKind::backup;
  QString title;
  int done = 0;
  int total = 0;
  int failed = 0;
  bool running = false;
  bool paused = false;
  std::optional<QString> readyPath;
  std::optional<QString> fileName;
  std::optional<QString> note;
  std::optional<QString> error;
  double fraction() const { return total < 1 ? 0.0 : qBound(0.0, double(done) / total, 1.0); }
  friend bool operator==(const MediaJobState&, const MediaJobState&) = default;
};

struct BackupCheckpoint {
  QString userId;
  QDateTime createdAt;
  QStringList keys;
  QString zipName;
  QByteArray toJson() const;
  static std::optional<BackupCheckpoint> tryParse(const QByteArray& json);
  bool usableBy(const std::optional<QString>& user, const QDateTime& now) const;
};

QStringList remainingKeys(const QStringList& keys, const QSet<QString>& done);
// Not empty after trimming, no leading "/", no "..", no backslash.
bool isUsableJobKey(const QString& key);
// currentUserId (or "anon") with every character but A-Z a-z 0-9 _ - removed.
QString accountTag(const std::optional<QString>& userId);

// What the controller needs of the rest of the app; each unset hook refuses.
struct MediaJobHooks {
  std::function<std::optional<QString>()> userId;
  std::function<QCoro::Task<Json>()> collect;
  std::function<QCoro::Task<QSet<QString>>()> imageKeys;
  // The photo's bytes (the upload queue first, then a download); none on failure.
  std::function<QCoro::Task<std::optional<QByteArray>>(QString key)> download;
  // Parks a restored photo for upload under its key.
  std::function<bool(QString key, QByteArray bytes)> uploadToKey;
  // True while a parked photo still waits in the upload queue (unset: none waits).
  std::function<bool(QString key)> waitsForUpload;
  // The save-a-copy dialog: true when the user saved the file, false when dismissed.
  std::function<QCoro::Task<bool>(QString path, QString fileName, QString mimeType)> share;
  std::function<bool()> isForeground;
  // A notice of the job while the window is not active (id, title, body).
  std::function<void(int id, QString title, QString body)> notify;
  // The folder that holds "backup_job" and "backup_ready".
  QString supportDir;
};

class MediaJobController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kBatch = 6;
  static constexpr int kPauseAfterFailures = 12;
  static constexpr int kProbeMs = 12000;
  static constexpr int kNotifySaved = 91001;
  static constexpr int kNotifyReady = 91002;
  static constexpr int kNotifyPaused = 91003;

  explicit MediaJobController(MediaJobHooks hooks, QObject* parent = nullptr);

  const std::optional<MediaJobState>& state() const { return state_; }
  bool isRunning() const { return state_ && state_->running; }
  MediaJobHooks& hooks() { return hooks_; }

  QCoro::Task<> startBackup();
  QCoro::Task<> startLocalBackup();
  // Only photos of `businessIds` (the backup's own businesses) are restored.
  QCoro::Task<> startRestorePhotos(QStringList keys, QString zipPath, QSet<QString> businessIds);
  QCoro::Task<bool> resumeBackup();
  void cancel() { cancelled_ = true; }
  void dismiss();
  QCoro::Task<> saveReady();
  void discardReady();
  // Forgets the signed-out account's jobs: its staging and parked files go only when
  // its photo queue is empty (photosPending false).
  void reset(const std::optional<QString>& userId, bool photosPending);
  // Parked files over 7 days old go; then an unfinished backup resumes, or the
  // newest parked file is offered again.
  QCoro::Task<> startupSweep();

  QString stagingDir() const;
  QString readyDir() const;

 signals:
  void stateChanged();

 private:
  void setState(std::optional<MediaJobState> s);
  void update(const std::function<void(MediaJobState&)>& f);
  void notifyAway(int id, const QString& title, const QString& body);
  bool foreground() const { return hooks_.isForeground && hooks_.isForeground(); }
  QCoro::Task<> photoPhase(BackupCheckpoint cp, QSet<QString> done);
  QCoro::Task<> finishFile(QString path, QString fileName, QString mimeType, QString summary, MediaJobKind kind);
  void cancelledBackup();

  MediaJobHooks hooks_;
  std::optional<MediaJobState> state_;
  bool cancelled_ = false;
};

}  // namespace qirvane::backup
