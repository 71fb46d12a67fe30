#pragma once
// A backup file: a JSON document of every backed-up table in the backend's row form,
// or a ZIP archive holding that document as "data.json" plus one entry per photo
// under "media/". Reading recognises the shape, converts legacy rows, and sums up
// what the backup holds.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

#include "core/backup/backup_catalogue.h"
#include "core/util/errors.h"

struct zip;

namespace qirvane::backup {

// A refusal of the backup code; its message is shown to the user unchanged.
class BackupError : public AppError {
 public:
  explicit BackupError(const QString& message) : AppError(QString(), message) {}
};

inline constexpr const char* kNotABackup = "This file is not a Qirvane backup.";
inline constexpr const char* kInvalidBackup = "This file is not a valid Qirvane backup.";
inline constexpr const char* kZipNoData = "This .zip is not a Qirvane backup (no data.json inside).";
inline constexpr const char* kZipUnreadable = "Could not open this .zip file.";

// Limits on what one file may hold: a larger document or photo entry is not read.
inline constexpr qint64 kMaxDocumentBytes = 512ll * 1024 * 1024;
inline constexpr qint64 kMaxPhotoBytes = 32ll * 1024 * 1024;

struct BackupSummary {
  std::optional<QString> exportedAt;
  QHash<QString, int> counts;  // tables with at least one row
  QStringList businessNames;
  QStringList businessIds;
  QHash<QString, std::optional<QString>> owners;
  QStringList allBusinessIds;
  int mediaCount = 0;
  bool isZip = false;
  int totalRows = 0;
  int countOf(const QString& table) const { return counts.value(table, 0); }
};

struct ParsedBackup {
  QHash<QString, std::vector<Json>> tables;
  QStringList mediaKeys;
  std::optional<QString> zipPath;
  QSet<QString> completeTables;
  BackupSummary summary;
};

// Whether a media entry's key may be restored: 1 to 256 characters, no "..", and
// the object key's shape.
bool isBackupMediaKey(const QString& key);

// Reads a backup from its bytes or from an archive on disk (see the file comment).
// Refusals are BackupError with one of the four texts above. When the bytes are an
// archive they are copied to a temporary file first, returned as zipPath.
ParsedBackup readBackup(const std::optional<QByteArray>& bytes, const QString& name,
                        const std::optional<QString>& zipPath = std::nullopt);
// Reads the document itself (already unpacked) into a parsed backup.
ParsedBackup parseBackupDocument(const QByteArray& utf8);

// Small file operations of the backup code.
namespace io {
QString tempPath(const QString& fileName);
bool writeBytesAtomic(const QString& path, const QByteArray& bytes);
void deleteQuiet(const QString& path);
void deleteTreeQuiet(const QString& path);
bool moveFile(const QString& from, const QString& to);
// A copy of the file in the temporary folder under fileName; empty on failure.
QString copyToTemp(const QString& path, const QString& fileName);
QString dateStamp();  // yyyy-MM-dd of now, local
QString restoreArchiveName();
}  // namespace io

// A new archive at path; entries stream from disk when closed.
class BackupZipWriter {
 public:
  explicit BackupZipWriter(const QString& path);
  ~BackupZipWriter();
  BackupZipWriter(const BackupZipWriter&) = delete;
  BackupZipWriter& operator=(const BackupZipWriter&) = delete;
  void addDiskFile(const QString& entryName, const QString& diskPath);
  void addBytes(const QString& entryName, const QByteArray& bytes);
  // Throws AppError when the archive cannot be written.
  void close();

 private:
  zip* archive_ = nullptr;
  std::vector<std::unique_ptr<QByteArray>> buffers_;
};

// An archive opened for reading; throws BackupError(kZipUnreadable) when it is not one.
class BackupZipReader {
 public:
  explicit BackupZipReader(const QString& path);
  ~BackupZipReader();
  BackupZipReader(const BackupZipReader&) = delete;
  BackupZipReader& operator=(const BackupZipReader&) = delete;
  const QStringList& fileNames() const { return names_; }
  qint64 sizeOf(const QString& name) const;
  // The bytes of the file entry; none when there is no such entry, it is larger
  // than maxBytes, or it does not read.
  std::optional<QByteArray> read(const QString& name, qint64 maxBytes = kMaxPhotoBytes) const;
  void close();

 private:
  zip* archive_ = nullptr;
  QStringList names_;
  QHash<QString, qint64> index_;
};

// Hooks of platforms that keep long jobs alive and save into a downloads folder;
// the desktop does nothing and saves nothing.
struct BackupPlatform {
  static void fgsStart() {}
  static void fgsUpdate(const QString&, int, int) {}
  static void fgsStop() {}
  static bool saveToDownloads(const QString&, const QString&, const QString&) { return false; }
};

}  // namespace qirvane::backup
