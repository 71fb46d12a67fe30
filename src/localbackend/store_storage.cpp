// The store's signed storage: upload and download addresses signed for the objects a
// caller may write or read, each upload spent once, within a login's daily share and
// the disk's free room.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>

#include "core/util/uuid.h"
#include "localbackend/backend_store.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

using Json = Payload::Json;

QString BackendStore::storageToken(const QString& kind, const QString& bucket, const QString& path, qint64 expires) const {
  const QByteArray msg = (kind + QLatin1Char('\n') + bucket + QLatin1Char('\n') + path + QLatin1Char('\n') + QString::number(expires)).toUtf8();
  return QString::number(expires) + QLatin1Char('.') +
         QString::fromLatin1(b64url(QMessageAuthenticationCode::hash(msg, secret_, QCryptographicHash::Sha256)));
}

namespace {
void checkStoragePath(const QString& bucket, const QString& path) {
  static const QRegularExpression segment(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$"));
  bool ok = segment.match(bucket).hasMatch() && !path.isEmpty() && path.size() <= 512;
  for (const QString& s : path.split(QLatin1Char('/'))) ok = ok && segment.match(s).hasMatch() && s != QLatin1String("..");
  if (!ok) throw refusal(QStringLiteral("InvalidKey"), QStringLiteral("Invalid key"), 400);
}
}  // namespace

namespace {
// The key form of the app's photos: "biz/<business>/<kind>/<name>.jpg|png" (a
// thumbnail's name ends in "-t").
bool isPhotoKey(const QString& path) {
  static const QRegularExpression re(QStringLiteral("^biz/[A-Za-z0-9_-]{1,64}/[a-z_]{1,40}/[A-Za-z0-9_-]{1,64}\\.(jpg|png)$"));
  return re.match(path).hasMatch();
}
// The photo a thumbnail belongs to (the key itself when it is none).
QString photoOfThumb(const QString& path) {
  static const QRegularExpression re(QStringLiteral("^(.*)-t\\.(jpg|png)$"));
  const auto m = re.match(path);
  return m.hasMatch() ? m.captured(1) + QLatin1Char('.') + m.captured(2) : path;
}
// The photos a customer's portal uploads: payment screenshots, complaint and dispute pictures.
bool isCustomerPhotoKind(const QString& kind) {
  return kind == QLatin1String("payment_screenshot") || kind == QLatin1String("complaint_photo") ||
         kind == QLatin1String("dispute_screenshot");
}
constexpr qint64 kCustomerUploadBytes = 4 * 1024 * 1024;
constexpr qint64 kUploadSeconds = 7200;
// A read address lives about an hour: the app reuses one for 3000 s.
constexpr int kReadSecondsMax = 3600;

// The condition "a column of this row holds the key as its whole value" (directly, as
// an item of a JSON list, or of a list kept as JSON text); binds the key four times.
QString namesKeyWhole() {
  return QStringLiteral(
      "instr(body, ?) > 0 AND EXISTS (SELECT 1 FROM json_each(body) je WHERE je.value = ?"
      " OR (je.type IN ('array', 'object') AND EXISTS (SELECT 1 FROM json_each(je.value) x WHERE x.value = ?))"
      " OR (je.type = 'text' AND substr(je.value, 1, 1) = '[' AND json_valid(je.value)"
      " AND EXISTS (SELECT 1 FROM json_each(je.value) x WHERE x.value = ?)))");
}
}  // namespace

void BackendStore::createStorageSchema() {
  db_->exec(QStringLiteral(
      // Who stored each object (a retry of the same caller may store it again).
      "CREATE TABLE IF NOT EXISTS storage_objects (bucket TEXT NOT NULL, path TEXT NOT NULL, user_id TEXT NOT NULL,"
      " PRIMARY KEY (bucket, path)) WITHOUT ROWID;"
      // One signed upload address is one PUT.
      "CREATE TABLE IF NOT EXISTS upload_grants (nonce TEXT PRIMARY KEY, user_id TEXT NOT NULL, max_bytes INTEGER NOT NULL,"
      " may_replace INTEGER NOT NULL, expires_at INTEGER NOT NULL);"
      // What each login stored on each day (UTC), against its daily quota.
      "CREATE TABLE IF NOT EXISTS upload_usage (user_id TEXT NOT NULL, day INTEGER NOT NULL, objects INTEGER NOT NULL,"
      " bytes INTEGER NOT NULL, PRIMARY KEY (user_id, day)) WITHOUT ROWID;"));
}

BackendStore::UploadQuota BackendStore::uploadQuota(const QString& userId) const {
  auto s = db_->prepare(QStringLiteral("SELECT kind FROM users WHERE id = ?"));
  s->bindAll(userId);
  const bool customer = s->step() && s->text(0) == QLatin1String("customer");
  s->reset();
  UploadQuota q;
  q.objects = customer ? options_.customerUploadsPerDay : options_.shopUploadsPerDay;
  q.bytes = customer ? options_.customerUploadBytesPerDay : options_.shopUploadBytesPerDay;
  auto u = db_->prepare(QStringLiteral("SELECT objects, bytes FROM upload_usage WHERE user_id = ? AND day = ?"));
  u->bindAll(userId, QDateTime::currentSecsSinceEpoch() / 86400);
  if (u->step()) {
    q.usedObjects = u->i64(0);
    q.usedBytes = u->i64(1);
  }
  u->reset();
  return q;
}

void BackendStore::checkUploadRoom(const UploadQuota& q, qint64 bytes) const {
  if (q.usedObjects + 1 > q.objects || q.usedBytes + std::max<qint64>(bytes, 1) > q.bytes)
    throw refusal(QStringLiteral("QuotaExceeded"), QStringLiteral("The uploads of this login for today are used up"), 429);
  // The disk of the storage folder (or of the nearest folder above it that exists).
  QString dir = QDir(options_.storageDir).absolutePath();
  while (!QFileInfo::exists(dir) && QFileInfo(dir).dir().absolutePath() != dir) dir = QFileInfo(dir).dir().absolutePath();
  const QStorageInfo disk(dir);
  if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() - bytes < options_.minFreeDiskBytes)
    throw refusal(QStringLiteral("InsufficientStorage"), QStringLiteral("The backend's disk is nearly full"), 507);
}

std::optional<QString> BackendStore::objectUploader(const QString& bucket, const QString& path) const {
  auto s = db_->prepare(QStringLiteral("SELECT user_id FROM storage_objects WHERE bucket = ? AND path = ?"));
  s->bindAll(bucket, path);
  std::optional<QString> out;
  if (s->step()) out = s->text(0);
  s->reset();
  return out;
}

bool BackendStore::objectExists(const QString& bucket, const QString& path) const {
  return QFileInfo::exists(QDir(options_.storageDir).filePath(bucket + QLatin1Char('/') + path)) || objectUploader(bucket, path);
}

bool BackendStore::rowNamesKey(const QString& sql, const QList<QVariant>& binds, const QString& key) const {
  sqlite::Statement s = db_->prepareUncached(sql + QStringLiteral(" AND ") + namesKeyWhole() + QStringLiteral(" LIMIT 1"));
  int i = 0;
  for (; i < binds.size(); ++i) s.bind(i + 1, binds[i]);
  for (int k = 0; k < 4; ++k) s.bind(++i, key);
  const bool yes = s.step();
  s.reset();
  return yes;
}

bool BackendStore::mayDownload(const Identity& who, const QString& bucket, const QString& path) const {
  const QString biz = path.section(QLatin1Char('/'), 1, 1);
  if (isOwner(who.userId, biz)) return true;
  // What the caller stored itself (a thumbnail goes with its photo).
  const QString photo = photoOfThumb(path);
  for (const QString& k : {path, photo})
    if (objectUploader(bucket, k) == who.userId) return true;
  if (who.kind == QLatin1String("customer")) {
    if (biz != who.businessId) return false;
    // Keys the shop wrote into rows the customer reads: its khatas' entries, the shop's
    // face (logo, payment methods, showcase, offers, sections), the shop's messages and
    // complaint replies to it. The customer's own rows name nothing it did not upload.
    auto s = db_->prepare(QStringLiteral("SELECT 1 FROM rest_businesses WHERE row_id = ? AND json_extract(body, '$.logo_url') IN (?, ?)"));
    s->bindAll(biz, path, photo);
    const bool logo = s->step();
    s->reset();
    if (logo) return true;
    for (const char* t : {"entries", "payment_methods", "products", "offers", "sections", "messages", "complaint_updates"}) {
      const TableLayout* tbl = table(QString::fromLatin1(t));
      QList<QVariant> binds{biz};
      QString sql = QStringLiteral("SELECT 1 FROM \"%1\" WHERE business_id = ?").arg(storeTableName(tbl->name));
      if (tbl->name == QLatin1String("messages")) {
        sql += QStringLiteral(" AND json_extract(body, '$.sender_user_id') IS NOT ?");
        binds << who.userId;
      } else if (tbl->name == QLatin1String("complaint_updates")) {
        sql += QStringLiteral(" AND json_extract(body, '$.party_id') = ? AND json_extract(body, '$.created_by') IS NOT ?");
        binds << who.partyId << who.userId;
      }
      if (tbl->name != QLatin1String("sections") && tbl->name != QLatin1String("complaint_updates")) {
        const QString c = customerReadCondition(who, *tbl, &binds);
        if (!c.isEmpty()) sql += QStringLiteral(" AND ") + c;
      }
      for (const QString& k : {path, photo})
        if (rowNamesKey(sql, binds, k)) return true;
    }
    return false;
  }
  // A member: the business's own row or a row of the business it may read names the key.
  if (!memberPermissions(who.userId, biz)) return false;
  for (const QString& k : {path, photo})
    if (rowNamesKey(QStringLiteral("SELECT 1 FROM rest_businesses WHERE row_id = ?"), {biz}, k)) return true;
  for (const QString& t : ruledTables()) {
    const TableLayout* tbl = table(t);
    if (!tbl || !tbl->businessScoped) continue;
    QList<QVariant> binds;
    const QString c = staffReadCondition(who, *tbl, biz, &binds);
    if (c.isEmpty()) continue;
    const QString sql = QStringLiteral("SELECT 1 FROM \"%1\" WHERE business_id = ? AND %2").arg(storeTableName(tbl->name), c);
    binds.prepend(biz);
    for (const QString& k : {path, photo})
      if (rowNamesKey(sql, binds, k)) return true;
  }
  return false;
}

namespace {
// The photo keys a row names as whole values, as a download's check reads them:
// directly, as an item of a JSON list or object, or of a list kept as JSON text.
void photoKeysOf(const Payload::Json& v, bool top, QSet<QString>* out) {
  if (v.is_string()) {
    const QString text = fromStd(v.get<std::string>());
    if (isPhotoKey(text)) out->insert(text);
    if (top && text.startsWith(QLatin1Char('[')))
      if (const auto list = Payload::tryParse(text.toUtf8()); list && list->json().is_array())
        for (const auto& item : list->json()) photoKeysOf(item, false, out);
  } else if (top && (v.is_array() || v.is_object())) {
    for (const auto& item : v) photoKeysOf(item, false, out);
  }
}
}  // namespace

void BackendStore::checkNamedKeys(const Identity& who, const Payload& written, const std::optional<Payload>& existing) const {
  // A key the member names in its own row would let it sign that object for itself:
  // a stored object it may not read already is refused (not one still to be uploaded).
  QSet<QString> named, had;
  for (const auto& [k, v] : written.json().items()) photoKeysOf(v, true, &named);
  if (existing)
    for (const auto& [k, v] : existing->json().items()) photoKeysOf(v, true, &had);
  for (const QString& key : named - had) {
    QStringList buckets;
    auto s = db_->prepare(QStringLiteral("SELECT bucket FROM storage_objects WHERE path = ?"));
    s->bindAll(key);
    while (s->step()) buckets << s->text(0);
    s->reset();
    for (const QString& bucket : QDir(options_.storageDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      if (!buckets.contains(bucket) && QFileInfo::exists(QDir(options_.storageDir).filePath(bucket + QLatin1Char('/') + key))) buckets << bucket;
    for (const QString& bucket : std::as_const(buckets))
      if (!mayDownload(who, bucket, key))
        throw refusal(QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy (names an object the caller may not read)"), 403);
  }
}

QString BackendStore::signUpload(const Identity& who, const QString& bucket, const QString& path) {
  requireFullSession(who);
  checkStoragePath(bucket, path);
  auto refuse = [](const QString& why) { return refusal(QStringLiteral("Unauthorized"), why, 403); };
  const QStringList parts = path.split(QLatin1Char('/'));
  const QString biz = parts.value(1);
  const bool customer = who.kind == QLatin1String("customer");
  if (parts.size() < 3 || parts[0] != QLatin1String("biz") || !(customer ? biz == who.businessId : memberBusinesses(who, true).contains(biz)))
    throw refuse(QStringLiteral("Not a member of the object's business"));
  // The owner may store any key of the business (a restore puts its photos back);
  // anyone else a new photo key, or again one it stored itself (a queue retry); a
  // customer only the portal's own kinds of photo.
  const bool owner = isOwner(who.userId, biz);
  const auto uploader = objectUploader(bucket, path);
  const bool own = uploader == who.userId;
  if (!owner) {
    if (!isPhotoKey(path)) throw refuse(QStringLiteral("Not a photo key"));
    if (customer && !isCustomerPhotoKind(parts[2])) throw refuse(QStringLiteral("Not a kind of photo a customer stores"));
    if (!own && objectExists(bucket, path)) throw refuse(QStringLiteral("The object exists"));
  }
  checkUploadRoom(uploadQuota(who.userId), 0);
  const qint64 exp = QDateTime::currentSecsSinceEpoch() + kUploadSeconds;
  const QString nonce = QString::fromLatin1(b64url(randomBytes(16)));
  db_->run(QStringLiteral("DELETE FROM upload_grants WHERE expires_at < ?"), QDateTime::currentSecsSinceEpoch());
  db_->run(QStringLiteral("INSERT INTO upload_grants (nonce, user_id, max_bytes, may_replace, expires_at) VALUES (?, ?, ?, ?, ?)"), nonce,
           who.userId, customer ? kCustomerUploadBytes : qint64(-1), (owner || own) ? 1 : 0, exp);
  const QString token = QString::number(exp) + QLatin1Char('.') + nonce + QLatin1Char('.') +
                        storageToken(QStringLiteral("upload"), bucket, path + QLatin1Char('\n') + nonce, exp).section(QLatin1Char('.'), 1);
  return QStringLiteral("/storage/v1/object/upload/sign/%1/%2?token=%3").arg(bucket, path, token);
}

QString BackendStore::claimUpload(const QString& bucket, const QString& path, const QString& token, qint64 bytes) {
  checkStoragePath(bucket, path);
  auto bad = [] { return refusal(QStringLiteral("InvalidSignature"), QStringLiteral("Invalid, used or expired signature"), 403); };
  const QStringList parts = token.split(QLatin1Char('.'));
  if (parts.size() != 3) throw bad();
  const qint64 exp = parts[0].toLongLong();
  const QString nonce = parts[1];
  const QString want = storageToken(QStringLiteral("upload"), bucket, path + QLatin1Char('\n') + nonce, exp).section(QLatin1Char('.'), 1);
  if (exp < QDateTime::currentSecsSinceEpoch() || !sameBytes(want.toLatin1(), parts[2].toLatin1())) throw bad();
  StoreTx tx(*db_);
  auto s = db_->prepare(QStringLiteral("SELECT user_id, max_bytes, may_replace FROM upload_grants WHERE nonce = ?"));
  s->bindAll(nonce);
  if (!s->step()) throw bad();
  const QString userId = s->text(0);
  const qint64 maxBytes = s->i64(1);
  const bool mayReplace = s->i64(2) != 0;
  s->reset();
  db_->run(QStringLiteral("DELETE FROM upload_grants WHERE nonce = ?"), nonce);
  if (maxBytes >= 0 && bytes > maxBytes) {
    tx.commit();
    throw refusal(QStringLiteral("EntityTooLarge"), QStringLiteral("The object is too large"), 413);
  }
  const auto uploader = objectUploader(bucket, path);
  if (!mayReplace && uploader != userId && objectExists(bucket, path)) {
    tx.commit();
    throw refusal(QStringLiteral("Unauthorized"), QStringLiteral("The object exists"), 403);
  }
  try {
    checkUploadRoom(uploadQuota(userId), bytes);
  } catch (const BackendError&) {
    tx.commit();  // the address is spent either way
    throw;
  }
  db_->run(QStringLiteral("INSERT INTO upload_usage (user_id, day, objects, bytes) VALUES (?, ?, 1, ?)"
                          " ON CONFLICT(user_id, day) DO UPDATE SET objects = objects + 1, bytes = bytes + excluded.bytes"),
           userId, QDateTime::currentSecsSinceEpoch() / 86400, bytes);
  if (!uploader)
    db_->run(QStringLiteral("INSERT INTO storage_objects (bucket, path, user_id) VALUES (?, ?, ?)"), bucket, path, userId);
  tx.commit();
  return QDir(options_.storageDir).filePath(bucket + QLatin1Char('/') + path);
}

QString BackendStore::signDownload(const Identity& who, const QString& bucket, const QString& path, int expiresIn) {
  requireFullSession(who);
  checkStoragePath(bucket, path);
  const QStringList parts = path.split(QLatin1Char('/'));
  if (parts.size() < 3 || parts[0] != QLatin1String("biz") || !memberBusinesses(who, false).contains(parts[1]))
    throw refusal(QStringLiteral("Unauthorized"), QStringLiteral("Not a member of the object's business"), 403);
  if (!mayDownload(who, bucket, path))
    throw refusal(QStringLiteral("Unauthorized"), QStringLiteral("The object is not named in a row the caller may read"), 403);
  if (expiresIn <= 0) throw refusal(QStringLiteral("InvalidRequest"), QStringLiteral("expiresIn out of range"), 400);
  const qint64 exp = QDateTime::currentSecsSinceEpoch() + std::min(expiresIn, kReadSecondsMax);
  return QStringLiteral("/storage/v1/object/sign/%1/%2?token=%3").arg(bucket, path, storageToken(QStringLiteral("read"), bucket, path, exp));
}

QString BackendStore::storageFile(const QString& kind, const QString& bucket, const QString& path, const QString& token) const {
  checkStoragePath(bucket, path);
  const qint64 exp = token.section(QLatin1Char('.'), 0, 0).toLongLong();
  if (exp < QDateTime::currentSecsSinceEpoch() || !sameBytes(storageToken(kind, bucket, path, exp).toLatin1(), token.toLatin1()))
    throw refusal(QStringLiteral("InvalidSignature"), QStringLiteral("Invalid or expired signature"), 403);
  return QDir(options_.storageDir).filePath(bucket + QLatin1Char('/') + path);
}

}  // namespace qirvane::localbackend
