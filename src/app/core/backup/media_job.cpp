/*
 * Runs one media job at a time: a full backup with photos, a data-only backup, or the return of
 * photos after a restore. A full backup collects the document and photo keys, stages them on disk
 * with a checkpoint, downloads in batches, zips the result and hands it over; the other two skip
 * the staging. The coroutines report through the shared state_, which is replaced by setState or
 * update, and look at cancelled_ between steps. Because the controller can be destroyed while one
 * is suspended, they test a QPointer to it after awaiting, before touching members. At startup,
 * startupSweep picks up an interrupted backup or offers a finished file.
 */
#include "core/backup/media_job.h"
#include "core/l10n/count_text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "core/backup/backup_service.h"
#include "core/util/payload.h"
#include "core/util/clock.h"

namespace qirvane::backup {

namespace {
const QString kNoInternet = QStringLiteral("No internet connection. Connect and try again.");
const QString kTapSave = QStringLiteral("Tap Save to keep it");
const QString kBackupReady = QStringLiteral("Backup ready");

QString mimeFor(const QString& fileName) {
  return fileName.endsWith(QLatin1String(".json")) ? QStringLiteral("application/json") : QStringLiteral("application/zip");
}
}  // namespace

// ---- checkpoint ----

QByteArray BackupCheckpoint::toJson() const {
  // The time is written as local time with milliseconds and no offset, and tryParse reads such
  // text back as local time.
  Json j = Json::object();
  j["version"] = 1;
  j["user_id"] = toStd(userId);
  j["created_at"] = toStd(createdAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
  Json k = Json::array();
  for (const QString& key : keys) k.push_back(toStd(key));
  j["keys"] = std::move(k);
  j["zip_name"] = toStd(zipName);
  const std::string s = j.dump();
  return QByteArray(s.data(), qsizetype(s.size()));
}

// Returns nullopt for malformed JSON, a missing or wrongly typed field or an unreadable date,
// which resumeBackup treats as a checkpoint to delete. Entries of keys that are not strings are
// dropped without rejecting the rest.
std::optional<BackupCheckpoint> BackupCheckpoint::tryParse(const QByteArray& json) {
  // The last argument turns exceptions off, so bad input yields a discarded value, tested on the
  // next line.
  const Json j = Json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  // The presence checks must come before the reads below: j is const, and operator[] on a const
  // Json needs the key to exist.
  if (!j.contains("user_id") || !j["user_id"].is_string() || !j.contains("zip_name") || !j["zip_name"].is_string() ||
      !j.contains("keys") || !j["keys"].is_array() || !j.contains("created_at"))
    return std::nullopt;
  const Json& at = j["created_at"];
  // A value that is not a string is dumped to text and has to pass the same date parsing.
  const QString atText = at.is_string() ? fromStd(at.get<std::string>()) : fromStd(at.dump());
  QDateTime created = QDateTime::fromString(atText, Qt::ISODateWithMs);
  if (!created.isValid()) created = QDateTime::fromString(atText, Qt::ISODate);
  if (!created.isValid()) return std::nullopt;
  BackupCheckpoint cp;
  cp.userId = fromStd(j["user_id"].get<std::string>());
  cp.createdAt = created;
  for (const Json& k : j["keys"])
    if (k.is_string()) cp.keys << fromStd(k.get<std::string>());
  cp.zipName = fromStd(j["zip_name"].get<std::string>());
  return cp;
}

// The checkpoint must belong to the signed-in user and be less than 72 hours old. A clock that was
// set back is tolerated by under an hour: created at 12:00 and read at 11:30 gives an age of -1800
// seconds, which passes, while exactly 72 hours (259200) is refused.
bool BackupCheckpoint::usableBy(const std::optional<QString>& user, const QDateTime& now) const {
  if (!user || *user != userId) return false;
  const qint64 age = createdAt.secsTo(now);
  return age < 72 * 3600 && age > -3600;
}

// Keeps the order of keys, so a resumed backup works through the rest in the same sequence.
QStringList remainingKeys(const QStringList& keys, const QSet<QString>& done) {
  QStringList out;
  for (const QString& k : keys)
    if (!done.contains(k)) out << k;
  return out;
}

// A key becomes a relative path below the staging media directory and an entry name in the zip, so
// absolute paths, backslashes and anything containing ".." are refused. The test is plain
// containment: "a..b.jpg" is refused too. Only the trimmed form is tested; startBackup therefore
// stores trimmed keys.
bool isUsableJobKey(const QString& key) {
  const QString k = key.trimmed();
  return !k.isEmpty() && !k.startsWith(QLatin1Char('/')) && !k.contains(QLatin1String("..")) && !k.contains(QLatin1Char('\\'));
}

// Makes a directory name out of a user id by dropping every character outside letters, digits,
// underscore and hyphen: "ab:c/1" becomes "abc1". A null or empty id gives "anon".
QString accountTag(const std::optional<QString>& userId) {
  static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_-]"));
  QString tag = userId && !userId->isEmpty() ? *userId : QStringLiteral("anon");
  return tag.remove(other);
}

// ---- controller ----

MediaJobController::MediaJobController(MediaJobHooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

// Worked out anew on each call from whoever the userId hook names at that moment, as is readyDir.
QString MediaJobController::stagingDir() const {
  return QDir(hooks_.supportDir).filePath(QStringLiteral("backup_job/") + accountTag(hooks_.userId ? hooks_.userId() : std::nullopt));
}

QString MediaJobController::readyDir() const {
  return QDir(hooks_.supportDir).filePath(QStringLiteral("backup_ready/") + accountTag(hooks_.userId ? hooks_.userId() : std::nullopt));
}

// An equal state emits nothing, so repeated identical progress does not wake the listeners.
void MediaJobController::setState(std::optional<MediaJobState> s) {
  if (s == state_) return;
  state_ = std::move(s);
  emit stateChanged();
}

// Edits a copy, so that setState can compare old with new. Without a state this does nothing,
// which lets a job that was reset or dismissed finish its updates without bringing the state back.
void MediaJobController::update(const std::function<void(MediaJobState&)>& f) {
  if (!state_) return;
  MediaJobState s = *state_;
  f(s);
  setState(s);
}

void MediaJobController::notifyAway(int id, const QString& title, const QString& body) {
  if (!foreground() && hooks_.notify) hooks_.notify(id, title, body);
}

// Leaves a parked ready file on disk, where startupSweep can offer it again; discardReady deletes
// it.
void MediaJobController::dismiss() {
  if (!isRunning()) setState(std::nullopt);
}

void MediaJobController::discardReady() {
  if (state_ && state_->readyPath) io::deleteQuiet(*state_->readyPath);
  setState(std::nullopt);
}

// A running job is not interrupted at once: it notices cancelled_ or the empty state at its next
// check. The account comes as an argument, so the right directories go even if the hook already
// names someone else. With photosPending the staged and ready files are kept.
void MediaJobController::reset(const std::optional<QString>& userId, bool photosPending) {
  cancelled_ = true;
  setState(std::nullopt);
  BackupPlatform::fgsStop();
  if (photosPending) return;
  const QString tag = accountTag(userId);
  io::deleteTreeQuiet(QDir(hooks_.supportDir).filePath(QStringLiteral("backup_job/") + tag));
  io::deleteTreeQuiet(QDir(hooks_.supportDir).filePath(QStringLiteral("backup_ready/") + tag));
}

// Gathers everything that photoPhase needs and writes it to the staging directory. Failures from
// photoPhase also end in the catch below, which leaves the staged files in place for resumeBackup.
QCoro::Task<> MediaJobController::startBackup() {
  if (isRunning()) co_return;
  cancelled_ = false;
  const std::optional<QString> user = hooks_.userId ? hooks_.userId() : std::nullopt;
  if (!user || user->isEmpty()) co_return;
  MediaJobState initial;
  initial.kind = MediaJobKind::backup;
  initial.title = QStringLiteral("Creating backup");
  initial.running = true;
  initial.note = QStringLiteral("Collecting your data…");
  setState(initial);
  QPointer<MediaJobController> self(this);
  QString error;
  try {
    if (!hooks_.collect || !hooks_.imageKeys) throw AppError::withMessage(QStringLiteral("Backups are not available."));
    const Json doc = co_await hooks_.collect();
    if (!self) co_return;
    // Each awaited value is held in a named local first: a co_await inside a
    // conditional or a range-for head leaves the temporary destroyed twice by GCC.
    const auto listed = co_await hooks_.imageKeys();
    // The set has no defined order; sorting gives the checkpoint a stable one.
    QStringList keys;
    for (const QString& k : listed)
      if (isUsableJobKey(k)) keys << k.trimmed();
    if (!self) co_return;
    keys.sort();
    if (!keys.isEmpty()) {
      // Fetches one photo as a connection test before the old staging directory is deleted, so
      // starting offline does not cost an earlier, resumable backup its files. The bytes are not
      // kept; photoPhase downloads this key again. Without photo keys there is no test.
      std::optional<QByteArray> probe;
      if (hooks_.download) probe = co_await hooks_.download(keys.first());
      if (!self) co_return;
      if (!probe) {
        update([](MediaJobState& s) {
          s.running = false;
          s.error = kNoInternet;
        });
        co_return;
      }
    }
    const QString staging = stagingDir();
    io::deleteTreeQuiet(staging);
    QDir().mkpath(staging);
    BackupCheckpoint cp{*user, Clock::current().now(), keys,
                        QStringLiteral("qirvane-complete-backup-") + io::dateStamp() + QStringLiteral(".zip")};
    // data.json goes first and state.json last. resumeBackup looks for state.json, so finding it
    // means the document was already written.
    if (!io::writeBytesAtomic(QDir(staging).filePath(QStringLiteral("data.json")), encodeBackup(doc, false)) ||
        !io::writeBytesAtomic(QDir(staging).filePath(QStringLiteral("state.json")), cp.toJson()))
      throw AppError::withMessage(QStringLiteral("Could not write the backup files."));
    co_await photoPhase(cp, {});
    co_return;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
    if (const auto* app = dynamic_cast<const AppError*>(&e)) error = app->message();
  }
  if (!self) co_return;
  BackupPlatform::fgsStop();
  // update does nothing without a state, so the initial one is put back to carry the error.
  if (!state_) setState(initial);
  update([&error](MediaJobState& s) {
    s.running = false;
    s.error = error;
  });
}



// Downloads what is still lacking, then packs and delivers the zip. done holds the keys whose
// files are already staged: empty for a new backup, filled by resumeBackup. Exceptions go to the
// caller, which stops the foreground service and shows the error.
QCoro::Task<> MediaJobController::photoPhase(BackupCheckpoint cp, QSet<QString> done) {
  QPointer<MediaJobController> self(this);
  BackupPlatform::fgsStart();
  // Taken once, so the downloads and the packing keep to one directory even if the hook names
  // another user later.
  const QString staging = stagingDir();
  const QStringList remaining = remainingKeys(cp.keys, done);
  update([&](MediaJobState& s) {
    s.total = int(cp.keys.size());
    s.done = int(done.size());
    s.failed = 0;
    s.note = remaining.isEmpty() ? QStringLiteral("Packing the file…") : QStringLiteral("Saving photos…");
  });
  // Counting starts from the staged photos: with 10 keys and 4 on disk, progress begins at 4 of 10
  // and 6 remain.
  int doneCount = int(done.size()), failed = 0, consecutive = 0;
  for (qsizetype at = 0; at < remaining.size(); at += kBatch) {
    // Tested between batches, so a cancel takes effect after the downloads in flight have been
    // awaited.
    if (cancelled_ || !state_) {
      cancelledBackup();
      co_return;
    }
    const QStringList batch = remaining.mid(at, kBatch);
    // One slot per key keeps the indexes in step with batch; a key that cannot be fetched gets an
    // empty slot. QCoro tasks start when created, so the downloads of a batch overlap, although
    // they are awaited in order below.
    std::vector<std::optional<QCoro::Task<std::optional<QByteArray>>>> flights;
    for (const QString& key : batch) {
      if (isUsableJobKey(key) && hooks_.download) flights.emplace_back(hooks_.download(key));
      else flights.emplace_back(std::nullopt);
    }
    for (qsizetype i = 0; i < batch.size(); ++i) {
      if (!flights[size_t(i)]) {
        ++failed;
        // A skipped key says nothing about the connection, so it breaks the run of failures that
        // leads to a pause.
        consecutive = 0;
        continue;
      }
      const std::optional<QByteArray> bytes = co_await std::move(*flights[size_t(i)]);
      if (!self) co_return;
      // A failed write counts like a failed download, towards the pause as well.
      if (!bytes || !io::writeBytesAtomic(QDir(staging).filePath(QStringLiteral("media/") + batch[i]), *bytes)) {
        ++failed;
        ++consecutive;
      } else {
        ++doneCount;
        consecutive = 0;
      }
    }
    update([&](MediaJobState& s) {
      s.done = doneCount;
      s.failed = failed;
    });
    BackupPlatform::fgsUpdate(QStringLiteral("%1 of %2 photos").arg(doneCount).arg(cp.keys.size()), doneCount, int(cp.keys.size()));
    // Looked at after the whole batch, and the run carries over from one batch to the next. A
    // success as the last item sets it to 0, so no pause follows however many failed before it.
    // Pausing keeps the staging directory, from which resumeBackup continues.
    if (consecutive >= kPauseAfterFailures) {
      MediaJobState p;
      p.kind = MediaJobKind::backup;
      p.title = QStringLiteral("Backup paused");
      p.done = doneCount;
      p.total = int(cp.keys.size());
      p.failed = failed;
      p.paused = true;
      p.note = QStringLiteral("No internet. Tap Retry — it continues where it stopped.");
      setState(p);
      BackupPlatform::fgsStop();
      notifyAway(kNotifyPaused, QStringLiteral("Backup paused — no internet"), QStringLiteral("Open Qirvane to continue where it stopped."));
      co_return;
    }
  }
  update([](MediaJobState& s) { s.note = QStringLiteral("Packing the file…"); });
  const QString zipPath = io::tempPath(cp.zipName);
  int photos = 0;
  {
    BackupZipWriter writer(zipPath);
    writer.addDiskFile(QStringLiteral("data.json"), QDir(staging).filePath(QStringLiteral("data.json")));
    // Goes through all keys of the checkpoint, not just remaining, so photos staged by an earlier
    // run are packed too. Those without a file are left out.
    for (const QString& key : cp.keys) {
      const QString file = QDir(staging).filePath(QStringLiteral("media/") + key);
      if (isUsableJobKey(key) && QFileInfo::exists(file)) {
        writer.addDiskFile(QStringLiteral("media/") + key, file);
        ++photos;
      }
    }
    writer.close();
  }
  // A cancel during the last batch is first seen here, because the loop tests at the start of a
  // batch.
  if (cancelled_ || !state_) {
    io::deleteQuiet(zipPath);
    cancelledBackup();
    co_return;
  }
  const QString summary = failed > 0 ? QStringLiteral("%1 photos saved · %2 could not be downloaded").arg(photos).arg(failed)
                                     : QStringLiteral("%1 photos included").arg(photos);
  // The zip now holds the content, and without state.json a later resumeBackup finds nothing to
  // repeat.
  io::deleteTreeQuiet(staging);
  co_await finishFile(zipPath, cp.zipName, QStringLiteral("application/zip"), summary, MediaJobKind::backup);
  BackupPlatform::fgsStop();
}

// Deletes the staged files, so unlike a paused backup a cancelled one cannot be resumed. If the
// state is already gone, as after reset, nothing is touched here.
void MediaJobController::cancelledBackup() {
  if (!state_) return;
  io::deleteTreeQuiet(stagingDir());
  update([](MediaJobState& s) {
    s.running = false;
    s.note = QStringLiteral("Cancelled");
  });
}

// Delivers the file by the first way that works: the share hook while in the foreground, then the
// Downloads folder, then parking it in readyDir for saveReady. The first two delete the source
// once it is saved.
QCoro::Task<> MediaJobController::finishFile(QString path, QString fileName, QString mimeType, QString summary, MediaJobKind kind) {
  QPointer<MediaJobController> self(this);
  if (foreground() && hooks_.share) {
    bool saved = false;
    try {
      saved = co_await hooks_.share(path, fileName, mimeType);
    } catch (...) {
      // A share that throws counts as not saved and falls through to Downloads.
      saved = false;
    }
    if (!self) co_return;
    if (saved) {
      io::deleteQuiet(path);
      update([&summary](MediaJobState& s) {
        s.running = false;
        s.note = summary;
      });
      co_return;
    }
  }
  if (BackupPlatform::saveToDownloads(path, fileName, mimeType)) {
    io::deleteQuiet(path);
    update([&summary](MediaJobState& s) {
      s.running = false;
      s.note = summary + QStringLiteral(" · saved in Downloads folder");
    });
    notifyAway(kNotifySaved, QStringLiteral("Backup saved"), fileName + QStringLiteral(" is in your Downloads folder."));
    co_return;
  }
  const QString parked = QDir(readyDir()).filePath(fileName);
  io::moveFile(path, parked);
  // A fresh state replaces the job's progress; its readyPath is what saveReady and discardReady
  // work on.
  MediaJobState r;
  r.kind = kind;
  r.title = kBackupReady;
  r.readyPath = parked;
  r.fileName = fileName;
  r.note = kTapSave;
  setState(r);
  notifyAway(kNotifyReady, kBackupReady, QStringLiteral("Your backup is complete — tap to save the file."));
}

// Writes the document alone, indented, to one temporary file. There is no staging or checkpoint,
// so an interrupted run has to start again.
QCoro::Task<> MediaJobController::startLocalBackup() {
  if (isRunning()) co_return;
  cancelled_ = false;
  MediaJobState s;
  s.kind = MediaJobKind::localBackup;
  s.title = QStringLiteral("Creating backup");
  s.running = true;
  s.note = QStringLiteral("Collecting your data…");
  setState(s);
  QPointer<MediaJobController> self(this);
  QString error;
  try {
    if (!hooks_.collect) throw AppError::withMessage(QStringLiteral("Backups are not available."));
    const Json doc = co_await hooks_.collect();
    if (!self) co_return;
    const QString name = QStringLiteral("qirvane-backup-") + io::dateStamp() + QStringLiteral(".json");
    const QString path = io::tempPath(name);
    if (!io::writeBytesAtomic(path, encodeBackup(doc, true)))
      throw AppError::withMessage(QStringLiteral("Could not write the backup file."));
    // Catches a cancel that came while the data was being collected.
    if (cancelled_ || !state_) {
      io::deleteQuiet(path);
      update([](MediaJobState& st) {
        st.running = false;
        st.note = QStringLiteral("Cancelled");
      });
      co_return;
    }
    co_await finishFile(path, name, QStringLiteral("application/json"), QStringLiteral("All data in one file"), MediaJobKind::localBackup);
    co_return;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
    if (const auto* app = dynamic_cast<const AppError*>(&e)) error = app->message();
  }
  if (!self) co_return;
  update([&error](MediaJobState& st) {
    st.running = false;
    st.error = error;
  });
}

// Takes over the zip at zipPath: it is deleted at the end and also when the job does not start.
// Each photo is read from the archive and handed to the upload hook under its old key.
QCoro::Task<> MediaJobController::startRestorePhotos(QStringList keys, QString zipPath, QSet<QString> businessIds) {
  // A photo goes back only under a business of the backup's own.
  QStringList allowed;
  // The second path segment names the business: "x/b1/p.jpg" gives "b1", which must be in
  // businessIds.
  for (const QString& k : keys)
    if (isBackupMediaKey(k) && businessIds.contains(k.section(QLatin1Char('/'), 1, 1))) allowed << k;
  if (isRunning() || allowed.isEmpty()) {
    io::deleteQuiet(zipPath);
    co_return;
  }
  cancelled_ = false;
  MediaJobState s;
  s.kind = MediaJobKind::restorePhotos;
  s.title = QStringLiteral("Restoring photos");
  s.total = int(allowed.size());
  s.running = true;
  s.note = QStringLiteral("Keep the app open until this finishes");
  setState(s);
  QPointer<MediaJobController> self(this);
  int done = 0, failed = 0;
  bool stopped = false;
  QString error;
  QStringList parked;
  try {
    BackupZipReader reader(zipPath);
    for (qsizetype at = 0; at < allowed.size(); at += kBatch) {
      if (cancelled_ || !state_) {
        stopped = true;
        break;
      }
      const QStringList batch = allowed.mid(at, kBatch);
      for (const QString& key : batch) {
        const std::optional<QByteArray> bytes = reader.read(QStringLiteral("media/") + key);
        // A photo missing from the archive, a missing hook and a refused upload all count as
        // failed.
        if (!bytes || !hooks_.uploadToKey || !hooks_.uploadToKey(key, *bytes)) ++failed;
        else parked << key;
      }
      // Counts photos dealt with, failed ones included, so done reaches total even when some fail.
      done += int(batch.size());
      update([&](MediaJobState& st) {
        st.done = done;
        st.failed = failed;
      });
      // Reading and queuing run without suspending; this returns to the event loop after each
      // batch so the interface can repaint and a cancel can arrive.
      co_await QCoro::sleepFor(std::chrono::milliseconds(0));
      if (!self) co_return;
    }
    reader.close();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
    if (const auto* app = dynamic_cast<const AppError*>(&e)) error = app->message();
  }
  // Comes after the reader is closed, or destroyed by leaving the try block on an exception, so
  // the archive is not open when it is deleted.
  io::deleteQuiet(zipPath);
  if (!self) co_return;
  // A photo handed to the upload queue is on this device but not restored until it has
  // gone up: those still waiting are told apart from the ones that landed.
  const auto waiting = int(std::count_if(parked.cbegin(), parked.cend(), [this](const QString& key) {
    return hooks_.waitsForUpload && hooks_.waitsForUpload(key);
  }));
  const QString uploading = countText(waiting, QStringLiteral("{n} photo saved on this device, uploading"),
                                      QStringLiteral("{n} photos saved on this device, uploading"));
  // The first match wins: an error, then a stop, then failures, then the normal end. With 2 failed
  // and 3 waiting, both texts appear, joined by a dot.
  update([&](MediaJobState& st) {
    st.running = false;
    if (!error.isEmpty()) st.error = error;
    else if (stopped) st.note = QStringLiteral("Stopped");
    else if (failed > 0)
      st.note = countText(failed, QStringLiteral("{n} photo could not be restored"),
                          QStringLiteral("{n} photos could not be restored")) +
                (waiting > 0 ? QStringLiteral(" · ") + uploading : QString());
    else st.note = waiting > 0 ? uploading : QStringLiteral("All photos restored");
  });
}

// Returns true when a checkpoint was taken up, even if that run then paused or failed, and false
// when there was nothing to continue or a job is running.
QCoro::Task<bool> MediaJobController::resumeBackup() {
  if (isRunning()) co_return false;
  const QString staging = stagingDir();
  QFile f(QDir(staging).filePath(QStringLiteral("state.json")));
  if (!f.open(QIODevice::ReadOnly)) co_return false;
  const std::optional<BackupCheckpoint> cp = BackupCheckpoint::tryParse(f.readAll());
  f.close();
  const std::optional<QString> user = hooks_.userId ? hooks_.userId() : std::nullopt;
  if (!cp || !cp->usableBy(user, Clock::current().now())) {
    // An unreadable, foreign or outdated checkpoint takes its staged photos with it.
    io::deleteTreeQuiet(staging);
    co_return false;
  }
  cancelled_ = false;
  // state.json is written once at the start and holds no progress, so a photo counts as done when
  // its file exists.
  QSet<QString> done;
  for (const QString& k : cp->keys)
    if (isUsableJobKey(k) && QFileInfo::exists(QDir(staging).filePath(QStringLiteral("media/") + k))) done.insert(k);
  MediaJobState s;
  s.kind = MediaJobKind::backup;
  s.title = QStringLiteral("Creating backup");
  s.done = int(done.size());
  s.total = int(cp->keys.size());
  s.running = true;
  s.note = QStringLiteral("Continuing your backup…");
  setState(s);
  QPointer<MediaJobController> self(this);
  QString error;
  try {
    co_await photoPhase(*cp, done);
    co_return true;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
    if (const auto* app = dynamic_cast<const AppError*>(&e)) error = app->message();
  }
  if (!self) co_return true;
  BackupPlatform::fgsStop();
  update([&error](MediaJobState& st) {
    st.running = false;
    st.error = error;
  });
  co_return true;
}

// Offers the parked file to the share hook again. If that is declined or throws, the file and the
// state stay as they are for another try.
QCoro::Task<> MediaJobController::saveReady() {
  if (!state_ || !state_->readyPath || isRunning() || !hooks_.share) co_return;
  // Copied before the await, since state_ may change while the share is open.
  const QString path = *state_->readyPath;
  const QString name = state_->fileName.value_or(QFileInfo(path).fileName());
  QPointer<MediaJobController> self(this);
  bool saved = false;
  try {
    saved = co_await hooks_.share(path, name, mimeFor(name));
  } catch (...) {
  }
  if (!self || !saved) co_return;
  io::deleteQuiet(path);
  update([](MediaJobState& s) {
    s.running = false;
    s.paused = false;
    s.readyPath.reset();
    s.note = QStringLiteral("Saved");
  });
}

// Clears parked files older than seven days, then tries to resume a backup, and offers a parked
// file if nothing was resumed and no state is set. Exceptions are swallowed, so a failed sweep
// shows no error.
QCoro::Task<> MediaJobController::startupSweep() {
  QPointer<MediaJobController> self(this);
  try {
    const QDateTime weekAgo = Clock::current().now().addDays(-7);
    QDir ready(readyDir());
    for (const QFileInfo& fi : ready.entryInfoList(QDir::Files))
      if (fi.lastModified() < weekAgo) QFile::remove(fi.absoluteFilePath());
    if (isRunning()) co_return;
    const bool resumed = co_await resumeBackup();
    if (!self || resumed || state_) co_return;
    // QDir::Time sorts newest first, so the latest file is the one offered.
    const QFileInfoList files = ready.entryInfoList(QDir::Files, QDir::Time);
    if (files.isEmpty()) co_return;
    MediaJobState s;
    // The kind is not stored with a parked file, so the extension decides: .json is a local
    // backup, anything else a full one.
    s.kind = files.first().fileName().endsWith(QLatin1String(".json")) ? MediaJobKind::localBackup : MediaJobKind::backup;
    s.title = kBackupReady;
    s.readyPath = files.first().absoluteFilePath();
    s.fileName = files.first().fileName();
    s.note = kTapSave;
    setState(s);
  } catch (...) {
  }
}

}  // namespace qirvane::backup
