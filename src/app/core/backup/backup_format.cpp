/*
 * Tells a plain JSON backup from a ZIP one, turns either into a ParsedBackup, and holds the
 * archive and file helpers around that. readBackup picks the shape, takes the document and the
 * photo keys out of a ZIP, and hands the text to parseBackupDocument, where both shapes meet.
 * There the rows of each catalogue table are brought to the backend's row form, and the summary is
 * taken last because it reads the converted keys. Reading refuses with BackupError, while the
 * writer throws a plain AppError. A writer's sources are read when close() runs, so what was added
 * must last until then.
 */
#include "core/backup/backup_format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <zip.h>

#include "core/util/payload.h"
#include "core/util/calendar.h"
#include "core/util/clock.h"

namespace qirvane::backup {

// The folder part takes lower-case letters and underscores, and the match is case-sensitive.
// "biz/a1/entries/x9.jpg" passes, while "biz/a1/Entries/x9.jpg", "biz/a1/entries/x9.gif" and a key
// with one more folder level do not.
bool isBackupMediaKey(const QString& key) {
  static const QRegularExpression shape(
      QStringLiteral("^biz/[A-Za-z0-9-]+/[a-z_]+/[A-Za-z0-9-]+\\.(jpg|jpeg|png|webp)$"));
  return !key.isEmpty() && key.size() <= 256 && !key.contains(QLatin1String("..")) && shape.match(key).hasMatch();
}

// ---- file operations ----

namespace io {
QString tempPath(const QString& fileName) { return QDir(QDir::tempPath()).filePath(fileName); }

// QSaveFile writes to a temporary file and puts it in place at commit, so a false return leaves an
// earlier file at path untouched. The result of mkpath is not looked at: a folder that could not
// be made shows up as a failed open.
bool writeBytesAtomic(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // A short write, such as on a full disk, is cancelled so that a cut-off file never takes the
  // place of the old one.
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

void deleteQuiet(const QString& path) {
  if (!path.isEmpty()) QFile::remove(path);
}

// The check for an empty path matters: QDir of an empty string is the current directory, and
// removeRecursively would clear that.
void deleteTreeQuiet(const QString& path) {
  if (!path.isEmpty()) QDir(path).removeRecursively();
}

// Moves by rename, and by copy and delete when the rename fails.
bool moveFile(const QString& from, const QString& to) {
  QDir().mkpath(QFileInfo(to).absolutePath());
  // Neither QFile::rename nor QFile::copy replaces an existing file, so the target has to go
  // first.
  QFile::remove(to);
  if (QFile::rename(from, to)) return true;
  if (!QFile::copy(from, to)) return false;
  QFile::remove(from);
  return true;
}

QString copyToTemp(const QString& path, const QString& fileName) {
  const QString to = tempPath(fileName);
  // QFile::copy fails when the target exists, so a leftover of the same name is removed first.
  QFile::remove(to);
  return QFile::copy(path, to) ? to : QString();
}

QString dateStamp() { return calendar::shopDay(Clock::current().now()).toString(QStringLiteral("yyyy-MM-dd")); }

// The number is the clock's milliseconds times 1000: 1700000000123 gives
// qirvane-restore-1700000000123000.zip. Two calls within one millisecond get the same name.
QString restoreArchiveName() {
  return QStringLiteral("qirvane-restore-%1.zip").arg(Clock::current().nowMs() * 1000);
}
}  // namespace io

// ---- archives ----

BackupZipWriter::BackupZipWriter(const QString& path) {
  // An older file at path is gone from here on, even if the new archive is not finished. libzip
  // writes the new one in close(), not here.
  QFile::remove(path);
  int err = 0;
  archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!archive_) throw AppError::withMessage(QStringLiteral("Could not create the backup file."));
}

// Reached with an open archive when close() was not called, for instance after an exception.
// Discarding drops the added entries without writing them.
BackupZipWriter::~BackupZipWriter() {
  if (archive_) zip_discard(archive_);
}

// The range 0, -1 means the whole file. libzip reads it during close(), so diskPath must stay in
// place until then. A second entry of the same name replaces the first.
void BackupZipWriter::addDiskFile(const QString& entryName, const QString& diskPath) {
  zip_source_t* src = zip_source_file(archive_, QFile::encodeName(diskPath).constData(), 0, -1);
  if (!src || zip_file_add(archive_, entryName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
    // The archive takes over the source only when the add succeeds; after a failure it still
    // belongs to this method and is freed here.
    if (src) zip_source_free(src);
    throw AppError::withMessage(QStringLiteral("Could not add %1 to the backup file.").arg(entryName));
  }
}

void BackupZipWriter::addBytes(const QString& entryName, const QByteArray& bytes) {
  // zip_source_buffer does not copy, and the last argument 0 tells libzip not to free the memory.
  // The bytes are therefore kept in buffers_ until close() has written them.
  buffers_.push_back(std::make_unique<QByteArray>(bytes));
  zip_source_t* src = zip_source_buffer(archive_, buffers_.back()->constData(), zip_uint64_t(buffers_.back()->size()), 0);
  if (!src || zip_file_add(archive_, entryName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
    if (src) zip_source_free(src);
    throw AppError::withMessage(QStringLiteral("Could not add %1 to the backup file.").arg(entryName));
  }
}

// Does the real writing. A second call does nothing, as archive_ is null by then.
void BackupZipWriter::close() {
  if (!archive_) return;
  const int rc = zip_close(archive_);
  if (rc != 0) {
    // A failed zip_close leaves the archive open, so it is discarded here, and the pointer is
    // cleared to keep the destructor from discarding it again.
    zip_discard(archive_);
    archive_ = nullptr;
    throw AppError::withMessage(QStringLiteral("Could not write the backup file."));
  }
  archive_ = nullptr;
  buffers_.clear();
}

BackupZipReader::BackupZipReader(const QString& path) {
  int err = 0;
  archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  // The first open also asks for libzip's consistency checks. An archive that fails them gets a
  // second try without them, so it is refused only when it cannot be opened at all.
  if (!archive_) archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
  if (!archive_) throw BackupError(QString::fromUtf8(kZipUnreadable));
  const zip_int64_t n = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* raw = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (!raw) continue;
    const QString name = QString::fromUtf8(raw);
    // Folder entries end in a slash and hold no data, so they are not listed. Should a name occur
    // twice, index_ keeps the later entry.
    if (name.endsWith(QLatin1Char('/'))) continue;
    names_ << name;
    index_.insert(name, i);
  }
}

BackupZipReader::~BackupZipReader() { close(); }

// After this, sizeOf gives -1 and read gives none, while fileNames still works. Nothing was
// changed in the archive, so discarding it loses nothing.
void BackupZipReader::close() {
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
}

// The unpacked size as the archive states it; -1 when the reader is closed, the name is unknown or
// no size is recorded.
qint64 BackupZipReader::sizeOf(const QString& name) const {
  if (!archive_ || !index_.contains(name)) return -1;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, zip_uint64_t(index_.value(name)), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return -1;
  return qint64(st.size);
}

std::optional<QByteArray> BackupZipReader::read(const QString& name, qint64 maxBytes) const {
  const qint64 size = sizeOf(name);
  // The stated size is held against the limit before memory of that size is taken.
  if (size < 0 || size > maxBytes) return std::nullopt;
  zip_file_t* f = zip_fopen_index(archive_, zip_uint64_t(index_.value(name)), 0);
  if (!f) return std::nullopt;
  QByteArray out(size, Qt::Uninitialized);
  qint64 got = 0;
  // zip_fread may return less than asked for, so it is called until the stated size is reached. An
  // entry that ends early or fails gives none instead of half its bytes; an entry of size 0 gives
  // an empty array.
  while (got < size) {
    const zip_int64_t r = zip_fread(f, out.data() + got, zip_uint64_t(size - got));
    if (r <= 0) break;
    got += r;
  }
  zip_fclose(f);
  if (got != size) return std::nullopt;
  return out;
}

// ---- the document ----

namespace {

// Keeps allBusinessIds free of duplicates and in the order in which the ids first appear.
void addBusinessId(BackupSummary& s, QSet<QString>& seen, const QString& id) {
  if (!seen.contains(id)) {
    seen.insert(id);
    s.allBusinessIds << id;
  }
}

// Works on converted rows, so the keys are the same for old and new documents. businessIds holds
// the businesses the backup carries, allBusinessIds also those its other rows point to. With
// businesses A and B and an entry of C they are A, B and A, B, C, a difference the account check
// relies on.
BackupSummary summarise(const QHash<QString, std::vector<Json>>& tables, const Json& doc) {
  BackupSummary s;
  if (doc.contains("exported_at") && doc["exported_at"].is_string()) s.exportedAt = fromStd(doc["exported_at"].get<std::string>());
  QSet<QString> seen;
  if (tables.contains(QStringLiteral("businesses"))) {
    for (const Json& b : tables.value(QStringLiteral("businesses"))) {
      const bool hasName = b.contains("name") && b["name"].is_string();
      // A business without a name still gets a place in the list of names; one without a text id
      // adds a name but no id and no owner.
      s.businessNames << (hasName ? fromStd(b["name"].get<std::string>()) : QStringLiteral("—"));
      if (b.contains("id") && b["id"].is_string()) {
        const QString id = fromStd(b["id"].get<std::string>());
        s.businessIds << id;
        const bool hasOwner = b.contains("owner_id") && b["owner_id"].is_string();
        s.owners.insert(id, hasOwner ? std::optional<QString>(fromStd(b["owner_id"].get<std::string>())) : std::nullopt);
        addBusinessId(s, seen, id);
      }
    }
  }
  for (const BackupTableSpec& spec : backupTables()) {
    auto it = tables.constFind(spec.name);
    if (it == tables.constEnd()) continue;
    const int n = int(it->size());
    if (n > 0) s.counts.insert(spec.name, n);
    s.totalRows += n;
    for (const Json& row : *it)
      if (row.contains("business_id") && row["business_id"].is_string())
        addBusinessId(s, seen, fromStd(row["business_id"].get<std::string>()));
  }
  return s;
}

Json decodeDocument(const QByteArray& utf8) {
  if (utf8.size() > kMaxDocumentBytes) throw BackupError(QString::fromUtf8(kInvalidBackup));
  // The decoded text is thrown away; only the error flag counts. Stateless makes a character cut
  // off at the end of the input an error too, instead of a remainder waiting for more bytes.
  QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(strict(utf8));
  if (strict.hasError()) throw BackupError(QString::fromUtf8(kInvalidBackup));
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // line refuses together with a document that is not an object.
  Json doc = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw BackupError(QString::fromUtf8(kInvalidBackup));
  return doc;
}

}  // namespace

ParsedBackup parseBackupDocument(const QByteArray& utf8) {
  const Json doc = decodeDocument(utf8);
  if (!doc.contains("app") || doc["app"] != "qirvane") throw BackupError(QString::fromUtf8(kNotABackup));
  // Any document not marked "server" is read as legacy, including one with no format key.
  const bool legacy = !(doc.contains("format") && doc["format"] == "server");
  ParsedBackup out;
  for (const BackupTableSpec& spec : backupTables()) {
    const std::string key = toStd(spec.name);
    if (!doc.contains(key) || !doc[key].is_array()) continue;
    std::vector<Json> rows;
    // Turns false as soon as one element of the table is dropped. A restore deletes server rows
    // that a complete table lacks, so a dropped row must not pass for one the backup never had. An
    // empty list counts as complete; a missing table is not recorded.
    bool complete = true;
    for (const Json& el : doc[key]) {
      if (!el.is_object()) {
        complete = false;
        continue;
      }
      if (!legacy) {
        rows.push_back(el);
        continue;
      }
      if (!spec.hasLegacyReader()) {
        complete = false;
        continue;
      }
      // The defaults go into a copy and only where the key is absent; a key that is present with
      // null is left as it is.
      Json obj = el;
      if (spec.name == QLatin1String("businesses")) {
        // Written before a business had its phones and extra profile fields.
        if (!obj.contains("phonesJson")) obj["phonesJson"] = "[]";
        if (!obj.contains("customFieldsJson")) obj["customFieldsJson"] = "{}";
      } else if (spec.name == QLatin1String("custom_field_defs")) {
        // Written before a field could be put on the form of every new record by itself.
        if (!obj.contains("autoAdd")) obj["autoAdd"] = false;
      } else if (spec.name == QLatin1String("khatas")) {
        for (const char* k : {"inHiddenGroup", "hiddenForCustomer", "entriesLocalComplete"})
          if (!obj.contains(k)) obj[k] = false;
      } else if (spec.name == QLatin1String("reminders")) {
        if (!obj.contains("imagesJson")) obj["imagesJson"] = "[]";
        if (!obj.contains("noDue")) obj["noDue"] = false;
      } else if (spec.name == QLatin1String("loan_people")) {
        // Written before a person had more phones and guarantors.
        for (const char* k : {"phonesJson", "guarantorsJson"})
          if (!obj.contains(k)) obj[k] = "[]";
      } else if (spec.name == QLatin1String("investors")) {
        // Written before partners had a kind and a work share: a sleeping partner.
        if (!obj.contains("kind")) obj["kind"] = "sleeping";
        if (!obj.contains("workShareKind")) obj["workShareKind"] = "none";
        if (!obj.contains("workShareValue")) obj["workShareValue"] = 0;
      } else if (spec.name == QLatin1String("profit_splits")) {
        if (!obj.contains("workTotalPaisa")) obj["workTotalPaisa"] = 0;
      } else if (spec.name == QLatin1String("profit_split_shares")) {
        if (!obj.contains("investorKind")) obj["investorKind"] = "sleeping";
        if (!obj.contains("workSharePaisa")) obj["workSharePaisa"] = 0;
      } else if (spec.name == QLatin1String("products")) {
        // Written before products had photos, extra fields or tracked units.
        if (!obj.contains("imagesJson")) obj["imagesJson"] = "[]";
        if (!obj.contains("extraJson")) obj["extraJson"] = "[]";
        if (!obj.contains("trackUnits")) obj["trackUnits"] = false;
      } else if (spec.name == QLatin1String("wallets")) {
        // Written before wallets had extra fields.
        if (!obj.contains("customFieldsJson")) obj["customFieldsJson"] = "[]";
      }
      try {
        rows.push_back(spec.fromLegacy(obj));
      } catch (...) {
        complete = false;
      }
    }
    out.tables.insert(spec.name, std::move(rows));
    if (complete) out.completeTables.insert(spec.name);
  }
  // Comes after the conversion because the summary looks for business_id and owner_id, keys of the
  // row form.
  out.summary = summarise(out.tables, doc);
  return out;
}

// The first four bytes, a given zipPath or the name is each enough for a ZIP. A ZIP called
// "backup.json" is thus still read as one, and a JSON text called "backup.zip" is refused, not
// tried as JSON. When zipPath is given, the archive is read from there and not from bytes.
ParsedBackup readBackup(const std::optional<QByteArray>& bytes, const QString& name, const std::optional<QString>& zipPath) {
  const bool zipMagic = bytes && bytes->size() >= 4 && bytes->startsWith(QByteArray("PK\x03\x04", 4));
  const bool asZip = zipMagic || zipPath || name.toLower().endsWith(QLatin1String(".zip"));
  if (!asZip) return parseBackupDocument(bytes.value_or(QByteArray()));

  QString path;
  // Marks the temporary file as made here. A failure then deletes it but leaves a file the caller
  // passed in. After success it stays on disk, since zipPath refers to it.
  bool ownCopy = false;
  if (zipPath) {
    path = *zipPath;
  } else {
    path = io::tempPath(io::restoreArchiveName());
    if (!io::writeBytesAtomic(path, bytes.value_or(QByteArray()))) throw BackupError(QString::fromUtf8(kZipUnreadable));
    ownCopy = true;
  }
  try {
    BackupZipReader reader(path);
    QString document;
    QStringList media;
    for (const QString& n : reader.fileNames()) {
      if (n == QLatin1String("data.json") || n.endsWith(QLatin1String("/data.json"))) document = n;
      else if (n.startsWith(QLatin1String("media/"))) {
        // Takes off the six characters of "media/": "media/biz/a1/entries/x9.jpg" becomes
        // "biz/a1/entries/x9.jpg". A photo with another key shape or above the size limit is left
        // out without failing the backup.
        const QString key = n.mid(6);
        if (isBackupMediaKey(key) && reader.sizeOf(n) <= kMaxPhotoBytes) media << key;
      }
    }
    if (document.isEmpty()) throw BackupError(QString::fromUtf8(kZipNoData));
    // read() gives none both for an entry that is too large and for one that is damaged, so the
    // size is asked first to choose the right message.
    if (reader.sizeOf(document) > kMaxDocumentBytes) throw BackupError(QString::fromUtf8(kInvalidBackup));
    const std::optional<QByteArray> data = reader.read(document, kMaxDocumentBytes);
    if (!data) throw BackupError(QString::fromUtf8(kZipUnreadable));
    reader.close();
    ParsedBackup parsed = parseBackupDocument(*data);
    parsed.mediaKeys = media;
    parsed.zipPath = path;
    parsed.summary.mediaCount = int(media.size());
    parsed.summary.isZip = true;
    return parsed;
  } catch (const BackupError&) {
    if (ownCopy) io::deleteQuiet(path);
    throw;
  } catch (...) {
    // Failures other than a BackupError, such as running out of memory, reach the user as an
    // unreadable ZIP; a BackupError keeps its own text.
    if (ownCopy) io::deleteQuiet(path);
    throw BackupError(QString::fromUtf8(kZipUnreadable));
  }
}

}  // namespace qirvane::backup
