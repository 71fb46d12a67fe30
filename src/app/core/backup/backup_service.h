#pragma once
// Turns the account's database into a backup document and back. A backup holds the
// signed-in user's own businesses with their rows and the user's notifications; a
// restore replaces all synchronised local data with the backup's rows in one
// transaction on a second connection, queues every restored row (and a deletion for
// each row that reached the cloud and that the backup lacks) and pushes, with the
// sync engine's restore pause set so that nothing else writes meanwhile.
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/backup/backup_format.h"

namespace qirvane {
class AppDb;
class SyncEngine;
}  // namespace qirvane

namespace qirvane::backup {

struct RestoreResult {
  int restored = 0;
  int skipped = 0;
  int removed = 0;
  int photos = 0;
  std::optional<QString> zipPath;
  bool cloudSaved = false;
  std::optional<QString> activeBusinessId;
};

using RestoreProgress = std::function<void(const QString& label, int done, int total)>;

inline constexpr const char* kSignInToRestore = "You must be signed in to restore a backup.";
inline constexpr const char* kOtherAccount =
    "This backup belongs to a different account. You can only restore a backup made by your own account.";
inline constexpr const char* kEmptyBackup = "This backup is empty — nothing to restore.";
inline constexpr const char* kRestoreRunning = "Please wait for the current backup or restore to finish.";
inline constexpr const char* kUnsentChanges = "Some changes are not uploaded yet — connect to the internet and try again";

// The document of the user's own businesses, read on conn (any connection).
Json collectBackupOn(sqlite::Connection& conn, const std::optional<QString>& userId);
// The photo keys the user's own businesses' rows refer to, read on conn.
QSet<QString> imageKeysOn(sqlite::Connection& conn, const std::optional<QString>& userId);
// Encodings of the document: indented (a local backup) or compact (inside an archive).
QByteArray encodeBackup(const Json& doc, bool indented);

class BackupService {
 public:
  BackupService(AppDb& db, SyncEngine* engine) : db_(db), engine_(engine) {}

  // Both read off the UI thread.
  QCoro::Task<Json> collectServer(std::optional<QString> userId);
  QCoro::Task<QSet<QString>> imageKeys(std::optional<QString> userId);

  QString stageZipFile(const QString& path) const;
  void deleteTemp(const QString& path) const { io::deleteQuiet(path); }

  static std::optional<QString> accountMismatchReason(const BackupSummary& summary, const std::optional<QString>& userId);
  QStringList businessesMissingFromBackup(const ParsedBackup& parsed, const std::optional<QString>& userId);
  // One restore of a database at a time, whichever service object started it: a second
  // one is refused with kRestoreRunning before anything else is looked at (the first
  // one's own queued rows would otherwise read as unsent changes).
  QCoro::Task<RestoreResult> applyRestore(ParsedBackup parsed, QString userId, RestoreProgress onProgress);
  bool restoreRunning() const;

 private:
  AppDb& db_;
  SyncEngine* engine_;
};

}  // namespace qirvane::backup
