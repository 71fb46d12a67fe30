#include "localbackend/backend_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>

#include "core/db/schema/registry.h"
#include "core/util/uuid.h"
#include "localbackend/secret_box.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

using Json = Payload::Json;

namespace {
QByteArray randomBytes(int n) {
  QByteArray b(n, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
  return b;
}
QByteArray b64url(const QByteArray& b) {
  return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
bool sameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}
QString sha256Hex(const QString& s) {
  return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha256).toHex());
}
QByteArray base32Decode(const QString& s) {
  static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
  QByteArray out;
  quint32 buffer = 0;
  int bits = 0;
  for (QChar c : s.toUpper()) {
    int v = alphabet.indexOf(c);
    if (v < 0) continue;
    buffer = (buffer << 5) | quint32(v);
    bits += 5;
    if (bits >= 8) {
      out.append(char((buffer >> (bits - 8)) & 0xff));
      bits -= 8;
    }
  }
  return out;
}
QString base32Encode(const QByteArray& b) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  QString out;
  quint32 buffer = 0;
  int bits = 0;
  for (char ch : b) {
    buffer = (buffer << 8) | quint8(ch);
    bits += 8;
    while (bits >= 5) {
      out += QLatin1Char(alphabet[(buffer >> (bits - 5)) & 31]);
      bits -= 5;
    }
  }
  if (bits > 0) out += QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]);
  return out;
}
}  // namespace

constexpr int kFactorTries = 5;
constexpr qint64 kFactorWindowSeconds = 300;
// Two-factor challenges made within the hour, per account and per address (a shop's
// devices may share one line).
constexpr int kChallengesPerAccount = 30;
constexpr int kChallengesPerAddress = 100;

BackendError refusal(const QString& code, const QString& message, int status) {
  Payload body;
  body.set(QStringLiteral("code"), code).set(QStringLiteral("message"), message);
  body.setNull(QStringLiteral("details")).setNull(QStringLiteral("hint"));
  return BackendError(code, message, status, body);
}

StoreTx::StoreTx(sqlite::Connection& c) : c_(c) { c_.exec(QStringLiteral("BEGIN IMMEDIATE")); }
StoreTx::~StoreTx() {
  if (done_) return;
  try {
    c_.exec(QStringLiteral("ROLLBACK"));
  } catch (...) {
  }
}
void StoreTx::commit() {
  c_.exec(QStringLiteral("COMMIT"));
  done_ = true;
}

namespace {
constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The store holds password hashes, two-factor secrets and the token-signing key: its
// folder is the owner's alone (made 0700 when the store makes it) and its files are
// 0600, the database's -wal and -shm included (SQLite gives them the database's mode).
void protectFiles(const QString& path) {
  const QFileInfo info(path);
  BackendStore::makeFolder(info.absolutePath());
  if (!info.exists()) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw refusal(QStringLiteral("500"), QStringLiteral("cannot create %1").arg(path), 500);
  }
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
    if (QFileInfo::exists(path + suffix)) QFile::setPermissions(path + suffix, kOwnerFile);
}
}  // namespace

void BackendStore::protectFolder(const QString& folder) {
  makeFolder(folder);
  QFile::setPermissions(folder, kOwnerFolder);
}

void BackendStore::makeFolder(const QString& folder) {
  // Every folder made here is the owner's alone (0700), whatever the umask; folders that
  // exist already keep their modes.
  const QString path = QDir::cleanPath(QDir(folder).absolutePath());
  QStringList missing;
  for (QString at = path; !at.isEmpty() && !QFileInfo::exists(at);) {
    missing.prepend(at);
    const QString up = QFileInfo(at).absolutePath();
    if (up == at) break;
    at = up;
  }
  for (const QString& f : std::as_const(missing))
    if (QDir().mkdir(f, kOwnerFolder)) QFile::setPermissions(f, kOwnerFolder);
}

void BackendStore::protectFile(const QString& file) { QFile::setPermissions(file, kOwnerFile); }

BackendStore::BackendStore(const QString& path, StoreOptions options)
    : db_(std::make_unique<sqlite::Connection>()), options_(std::move(options)) {
  sqlite::OpenOptions o;
  o.wal = path != QLatin1String(":memory:");
  o.synchronousFull = false;
  if (o.wal) protectFiles(path);
  db_->open(path, o);
  if (o.wal) protectFiles(path);
  if (options_.storageDir.isEmpty())
    options_.storageDir = path == QLatin1String(":memory:") ? QDir::temp().filePath(QStringLiteral("qirvane-backend-") + uuidV4())
                                                            : path + QStringLiteral(".storage");
  createSchema();
  createSigninSchema();
  createEngageSchema();
  createStorageSchema();
  loadTables();
  stampOwnerProfiles();
  openSecretBox(path);
  auto s = db_->prepare(QStringLiteral("SELECT value FROM meta WHERE key = 'token_secret'"));
  if (s->step()) {
    secret_ = QByteArray::fromHex(s->text(0).toLatin1());
    s->reset();
  } else {
    secret_ = randomBytes(32);
    db_->run(QStringLiteral("INSERT INTO meta(key, value) VALUES ('token_secret', ?)"), QString::fromLatin1(secret_.toHex()));
  }
}

BackendStore::~BackendStore() = default;

void BackendStore::openSecretBox(const QString& path) {
  if (path == QLatin1String(":memory:") && options_.secretKeyFile.isEmpty()) {
    box_ = std::make_unique<SecretBox>(SecretBox::ephemeral());
  } else {
    const QString file = options_.secretKeyFile.isEmpty() ? path + QStringLiteral(".key") : options_.secretKeyFile;
    // A new key would leave the secrets sealed with the old one unreadable: with sealed
    // secrets stored, a missing key file stops the start instead.
    auto sealed = db_->prepare(QStringLiteral("SELECT 1 FROM factors WHERE secret LIKE 'v1:%' LIMIT 1"));
    const bool anySealed = sealed->step();
    sealed->reset();
    box_ = std::make_unique<SecretBox>(SecretBox::fromKeyFile(file, !anySealed));
  }
  // Secrets stored plain by an older version are sealed now.
  QList<std::pair<QString, QString>> plain;
  auto s = db_->prepare(QStringLiteral("SELECT id, secret FROM factors WHERE secret NOT LIKE 'v1:%'"));
  while (s->step()) plain.push_back({s->text(0), s->text(1)});
  s->reset();
  if (plain.isEmpty()) return;
  StoreTx tx(*db_);
  for (const auto& [id, secret] : plain)
    db_->run(QStringLiteral("UPDATE factors SET secret = ? WHERE id = ?"), box_->seal(secret, id), id);
  tx.commit();
}

void BackendStore::createSchema() {
  db_->exec(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, phone TEXT,"
      " password_hash TEXT NOT NULL, kind TEXT NOT NULL, business_id TEXT, party_id TEXT, full_name TEXT,"
      " disabled INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, aal TEXT NOT NULL,"
      " revoked INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS refresh_tokens (token_hash TEXT PRIMARY KEY, session_id TEXT NOT NULL,"
      " used INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS factors (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, secret TEXT NOT NULL,"
      " friendly_name TEXT, status TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS challenges (id TEXT PRIMARY KEY, factor_id TEXT NOT NULL, expires_at INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS factor_attempts (factor_id TEXT PRIMARY KEY, failures INTEGER NOT NULL, window_start INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS login_failures (key TEXT PRIMARY KEY, failures INTEGER NOT NULL, last_at INTEGER NOT NULL);"
      // The addresses each account signed in from (their own sign-ins pass others' guesses).
      "CREATE TABLE IF NOT EXISTS login_addresses (user_id TEXT NOT NULL, address TEXT NOT NULL, last_at INTEGER NOT NULL,"
      " PRIMARY KEY (user_id, address)) WITHOUT ROWID;"
      // Which customers' parties may read a tombstone (the row it stands for was theirs to read).
      "CREATE TABLE IF NOT EXISTS tomb_readers (tomb_id TEXT NOT NULL, party_id TEXT NOT NULL,"
      " PRIMARY KEY (tomb_id, party_id)) WITHOUT ROWID;"
      "CREATE INDEX IF NOT EXISTS tomb_readers_party ON tomb_readers (party_id, tomb_id);"));
}

void BackendStore::loadTables() {
  auto kindOf = [](schema::WireKind k) {
    using W = schema::WireKind;
    switch (k) {
      case W::Int: case W::IntOpt: case W::IntOr: case W::IntOptStrict:
        return TableLayout::ValueKind::Integer;
      case W::Real: case W::RealOpt: case W::RealOr:
        return TableLayout::ValueKind::Number;
      case W::Date: case W::DateOpt:
        return TableLayout::ValueKind::Date;
      case W::Bool: case W::BoolTrueUnlessFalse: case W::BoolFalseWhenNull: case W::BoolTrueWhenNull: case W::BoolStrict:
      case W::BoolOpt:
        return TableLayout::ValueKind::Bool;
      case W::Time: case W::TimeOpt: case W::TimeNowWhenNull: case W::TimeFromKey:
        return TableLayout::ValueKind::Time;
      case W::Json: case W::JsonOr:
        return TableLayout::ValueKind::Json;
      default:
        return TableLayout::ValueKind::Text;
    }
  };
  for (const schema::TableDef* t : schema::tables()) {
    if (!t->synced) continue;
    TableLayout tbl;
    tbl.name = QString::fromUtf8(t->sqlName);
    tbl.rowIdKey = QString::fromUtf8(t->wireRowId ? t->wireRowId : "id");
    for (const auto& c : t->columns) {
      if (c.wire.kind == schema::WireKind::None) continue;
      tbl.columns.insert(QString::fromUtf8(c.wire.key ? c.wire.key : c.sqlName), kindOf(c.wire.kind));
      // An insert that leaves out a column gets the column's default, as a database
      // table's default fills it: numbers and quoted texts (not expressions).
      if (c.defaultSql) {
        const QString def = QString::fromUtf8(c.defaultSql).trimmed();
        const QString key = QString::fromUtf8(c.wire.key ? c.wire.key : c.sqlName);
        bool ok = false;
        const qint64 v = def.toLongLong(&ok);
        if (ok) {
          if (tbl.columns.value(key) == TableLayout::ValueKind::Bool) tbl.insertDefaults.insert(key, v != 0);
          else tbl.insertDefaults.insert(key, v);
        } else if (def.size() >= 2 && def.startsWith(u'\'') && def.endsWith(u'\'')) {
          tbl.insertDefaults.insert(key, def.mid(1, def.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")));
        }
      }
    }
    tbl.columns.insert(QStringLiteral("server_updated_at"), TableLayout::ValueKind::Time);
    tbl.businessScoped = tbl.columns.contains(QStringLiteral("business_id"));
    tbl.userScoped = !tbl.businessScoped && tbl.columns.contains(QStringLiteral("user_id"));
    // Tombstones are written by the backend only.
    tbl.writable = tbl.name != QLatin1String("deleted_rows");
    tables_.insert(tbl.name, tbl);
  }
  // Backend tables outside the sync: read-only configuration and announcements.
  TableLayout config;
  config.name = QStringLiteral("app_config");
  config.rowIdKey = QStringLiteral("key");
  config.columns = {{QStringLiteral("key"), TableLayout::ValueKind::Text}, {QStringLiteral("value"), TableLayout::ValueKind::Json},
                    {QStringLiteral("updated_at"), TableLayout::ValueKind::Time}};
  config.writable = false;
  config.synced = false;
  tables_.insert(config.name, config);
  TableLayout ann;
  ann.name = QStringLiteral("announcements");
  for (const char* k : {"id", "title", "body", "image_url", "link_url"}) ann.columns.insert(QString::fromUtf8(k), TableLayout::ValueKind::Text);
  ann.columns.insert(QStringLiteral("created_at"), TableLayout::ValueKind::Time);
  ann.writable = false;
  ann.synced = false;
  tables_.insert(ann.name, ann);
  loadEngageTables();

  for (const TableLayout& tbl : std::as_const(tables_)) {
    const QString t = storeTableName(tbl.name);
    db_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (row_id TEXT PRIMARY KEY, business_id TEXT, user_id TEXT,"
                             " server_updated_at TEXT NOT NULL, body TEXT NOT NULL);"
                             "CREATE INDEX IF NOT EXISTS \"%1_keyset\" ON \"%1\" (server_updated_at, row_id);"
                             "CREATE INDEX IF NOT EXISTS \"%1_biz\" ON \"%1\" (business_id, server_updated_at);")
                  .arg(t));
  }
  // Stamps never go back, even when the clock did while the backend was down.
  for (const TableLayout& tbl : std::as_const(tables_)) {
    auto s = db_->prepare(QStringLiteral("SELECT max(server_updated_at) FROM \"%1\"").arg(storeTableName(tbl.name)));
    if (s->step() && !s->isNull(0)) {
      const QString t = s->text(0);  // yyyy-MM-ddTHH:mm:ss.ffffff+00:00
      QDateTime at = QDateTime::fromString(t.left(19), Qt::ISODate);
      at.setTimeSpec(Qt::UTC);
      lastStampUs_ = std::max(lastStampUs_, at.toMSecsSinceEpoch() * 1000 + t.mid(20, 6).toLongLong());
    }
    s->reset();
  }
}

const TableLayout* BackendStore::table(const QString& name) const {
  auto it = tables_.constFind(name);
  return it == tables_.constEnd() ? nullptr : &*it;
}

// --- stamps --------------------------------------------------------------------------

std::optional<QString> BackendStore::canonicalStamp(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  if (!d.isValid() || !t.isValid()) return std::nullopt;
  QString frac = m.captured(7).left(6);
  while (frac.size() < 6) frac += QLatin1Char('0');
  qint64 offsetSec = 0;
  const QString zone = m.captured(8);
  if (!zone.isEmpty() && zone != QLatin1String("Z")) {
    QString digits = zone.mid(1).remove(QLatin1Char(':'));
    offsetSec = digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60;
    if (zone.startsWith(QLatin1Char('-'))) offsetSec = -offsetSec;
  }
  QDateTime utc(d, t, Qt::UTC);
  utc = utc.addSecs(-offsetSec);
  return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') + frac + QStringLiteral("+00:00");
}

QString BackendStore::nextStamp() {
  qint64 us = QDateTime::currentMSecsSinceEpoch() * 1000;
  if (us <= lastStampUs_) us = lastStampUs_ + 1;
  lastStampUs_ = us;
  QDateTime t = QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC);
  return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') +
         QStringLiteral("%1").arg(us % 1000000, 6, 10, QLatin1Char('0')) + QStringLiteral("+00:00");
}

// --- accounts ------------------------------------------------------------------------

QString BackendStore::hashPassword(const QString& password) const {
  const QByteArray salt = randomBytes(16);
  const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                            options_.hashIterations, 32);
  return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
      .arg(options_.hashIterations)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool BackendStore::checkPassword(const QString& password, const QString& stored) {
  const QStringList parts = stored.split(QLatin1Char('$'));
  if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
  const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
  const QByteArray want = QByteArray::fromBase64(parts[3].toLatin1());
  const QByteArray got =
      QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, parts[1].toInt(), want.size());
  return sameBytes(got, want);
}

QString BackendStore::createOwner(const QString& email, const QString& password, const QString& phone,
                                  const QString& fullName) {
  const QString e = email.trimmed().toLower();
  if (!e.contains(QLatin1Char('@')) || e.size() > 254) throw refusal(QStringLiteral("validation_failed"), QStringLiteral("Invalid e-mail address"), 400);
  if (password.size() < 8) throw refusal(QStringLiteral("weak_password"), QStringLiteral("Password should be at least 8 characters"), 422);
  auto s = db_->prepare(QStringLiteral("SELECT 1 FROM users WHERE email = ?"));
  s->bindAll(e);
  if (s->step()) {
    s->reset();
    throw refusal(QStringLiteral("user_already_exists"), QStringLiteral("User already registered"), 422);
  }
  const QString id = uuidV4();
  StoreTx tx(*db_);
  db_->run(QStringLiteral("INSERT INTO users(id, email, phone, password_hash, kind, created_at) VALUES (?, ?, ?, ?, 'owner', ?)"), id, e,
           phone.isEmpty() ? QVariant() : QVariant(phone), hashPassword(password), nextStamp());
  // The owner's profile row, as the hosted sign-up makes it: the devices read the
  // owner's name, e-mail and phone from it.
  if (const TableLayout* profiles = table(QStringLiteral("profiles"))) {
    Payload row;
    row.set(profiles->rowIdKey, id).set(QStringLiteral("full_name"), fullName.trimmed()).set(QStringLiteral("email"), e);
    if (!phone.isEmpty()) row.set(QStringLiteral("phone"), phone);
    // A row the backend makes carries its times, as a client's row does (a pull skips
    // a row without them).
    const QString made = nextStamp();
    for (const char* key : {"created_at", "updated_at"})
      if (profiles->columns.contains(QString::fromLatin1(key))) row.set(QString::fromLatin1(key), made);
    writeRow(*profiles, row, std::nullopt);
  }
  tx.commit();
  return id;
}

void BackendStore::stampOwnerProfiles() {
  // Owner profiles made before they carried their times get them now, stamped anew so
  // that devices whose pull went past them (skipping them) fetch them.
  const TableLayout* profiles = table(QStringLiteral("profiles"));
  if (!profiles) return;
  QList<Payload> rows;
  auto s = db_->prepare(QStringLiteral("SELECT body FROM \"%1\" WHERE json_extract(body, '$.updated_at') IS NULL")
                            .arg(storeTableName(profiles->name)));
  while (s->step()) rows.push_back(Payload::parse(s->text(0)));
  s->reset();
  if (rows.isEmpty()) return;
  StoreTx tx(*db_);
  for (const Payload& row : std::as_const(rows)) {
    Payload times;
    const QString made = row.str(QStringLiteral("server_updated_at"));
    for (const char* key : {"created_at", "updated_at"}) {
      const QString k = QString::fromLatin1(key);
      if (profiles->columns.contains(k) && (!row.has(k) || row.isNull(k))) times.set(k, made);
    }
    writeRow(*profiles, times, row);
  }
  tx.commit();
}

QString BackendStore::signToken(const Payload& claims) const {
  const QByteArray head = b64url(R"({"alg":"HS256","typ":"JWT"})");
  const QByteArray body = b64url(claims.toUtf8());
  const QByteArray sig = QMessageAuthenticationCode::hash(head + '.' + body, secret_, QCryptographicHash::Sha256);
  return QString::fromLatin1(head + '.' + body + '.' + b64url(sig));
}

std::optional<Payload> BackendStore::readToken(const QByteArray& token) const {
  const QList<QByteArray> parts = token.split('.');
  if (parts.size() != 3) return std::nullopt;
  const QByteArray sig = QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], secret_, QCryptographicHash::Sha256);
  if (!sameBytes(b64url(sig), parts[2])) return std::nullopt;
  return Payload::tryParse(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding));
}

Payload BackendStore::userJson(const QString& userId) const {
  auto s = db_->prepare(QStringLiteral("SELECT id, email, phone, kind, business_id, party_id, created_at FROM users WHERE id = ?"));
  s->bindAll(userId);
  if (!s->step()) throw refusal(QStringLiteral("user_not_found"), QStringLiteral("User not found"), 404);
  Payload u;
  u.set(QStringLiteral("id"), s->text(0)).set(QStringLiteral("aud"), "authenticated").set(QStringLiteral("role"), "authenticated");
  u.set(QStringLiteral("email"), s->text(1)).set(QStringLiteral("phone"), s->optText(2).value_or(QString()));
  u.set(QStringLiteral("created_at"), s->text(6));
  Payload meta;
  meta.set(QStringLiteral("kind"), s->text(3));
  if (auto b = s->optText(4)) meta.set(QStringLiteral("business_id"), *b);
  if (auto p = s->optText(5)) meta.set(QStringLiteral("party_id"), *p);
  s->reset();
  u.set(QStringLiteral("app_metadata"), meta);
  u.set(QStringLiteral("user_metadata"), Payload());
  Json factors = Json::array();
  auto f = db_->prepare(QStringLiteral("SELECT id, friendly_name, status FROM factors WHERE user_id = ? ORDER BY rowid"));
  f->bindAll(userId);
  while (f->step()) {
    Payload x;
    x.set(QStringLiteral("id"), f->text(0)).set(QStringLiteral("factor_type"), "totp");
    x.set(QStringLiteral("friendly_name"), f->optText(1).value_or(QString())).set(QStringLiteral("status"), f->text(2));
    factors.push_back(x.json());
  }
  u.json()["factors"] = factors;
  return u;
}

Payload BackendStore::issueSession(const QString& userId, const QString& sessionId, const QString& aal) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const qint64 exp = now + options_.accessTokenSeconds;
  Payload claims;
  claims.set(QStringLiteral("sub"), userId).set(QStringLiteral("session_id"), sessionId).set(QStringLiteral("aal"), aal);
  claims.set(QStringLiteral("role"), "authenticated").set(QStringLiteral("iat"), now).set(QStringLiteral("exp"), exp);
  const QString refresh = QString::fromLatin1(b64url(randomBytes(32)));
  db_->run(QStringLiteral("INSERT INTO refresh_tokens(token_hash, session_id) VALUES (?, ?)"), sha256Hex(refresh), sessionId);
  Payload out;
  out.set(QStringLiteral("access_token"), signToken(claims)).set(QStringLiteral("token_type"), "bearer");
  out.set(QStringLiteral("expires_in"), options_.accessTokenSeconds).set(QStringLiteral("expires_at"), exp);
  out.set(QStringLiteral("refresh_token"), refresh).set(QStringLiteral("user"), userJson(userId));
  return out;
}

void BackendStore::setPassword(const QString& email, const QString& password) {
  if (password.size() < 8) throw refusal(QStringLiteral("weak_password"), QStringLiteral("Password should be at least 8 characters"), 422);
  StoreTx tx(*db_);
  auto s = db_->prepare(QStringLiteral("SELECT id FROM users WHERE email = ?"));
  s->bindAll(email.trimmed().toLower());
  if (!s->step()) throw refusal(QStringLiteral("user_not_found"), QStringLiteral("User not found"), 404);
  const QString id = s->text(0);
  s->reset();
  db_->run(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), hashPassword(password), id);
  revokeSessionsOf(id);
  tx.commit();
}

namespace {
constexpr int kPairFreeTries = 5;        // one account from one address
constexpr int kAccountFreeTries = 25;    // one account from anywhere: gentler
constexpr int kAddressFreeTries = 100;   // one address across accounts: a shop's shared line
constexpr qint64 kMaxBackoffSeconds = 900;
constexpr qint64 kFailureMemorySeconds = 3600;
// An address an account signed in from is remembered this long after its last sign-in.
constexpr qint64 kKnownAddressSeconds = qint64(90) * 24 * 3600;
}  // namespace

QList<BackendStore::GuessLimit> BackendStore::loginLimits(const LoginAttempt& attempt, bool forWait) {
  QList<GuessLimit> out;
  auto counted = [&](const QString& account, bool known) {
    out.push_back({QStringLiteral("pair:") + account + QStringLiteral("|") + attempt.address, kPairFreeTries, kMaxBackoffSeconds});
    if (!forWait || !known) out.push_back({account, kAccountFreeTries, 120});
  };
  // Every account the identifier names is counted by its user, whichever door (e-mail
  // or phone) the guess came through.
  for (const LoginAttempt::Account& a : attempt.accounts) counted(QStringLiteral("user:") + a.userId, a.knownAddress);
  if (attempt.accounts.isEmpty()) counted(attempt.kind + QLatin1Char(':') + attempt.identifier, false);
  if (!attempt.address.isEmpty()) out.push_back({QStringLiteral("address:") + attempt.address, kAddressFreeTries, 60});
  return out;
}

qint64 BackendStore::guessWait(const QList<GuessLimit>& limits) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  qint64 wait = 0;
  for (const GuessLimit& l : limits) {
    auto s = db_->prepare(QStringLiteral("SELECT failures, last_at FROM login_failures WHERE key = ?"));
    s->bindAll(l.key);
    if (s->step()) {
      const qint64 failures = s->i64(0), last = s->i64(1);
      if (now - last < kFailureMemorySeconds && failures >= l.free) {
        // 4 s after the last free failure, doubling with each further one.
        const qint64 backoff = std::min<qint64>(l.maxWait, qint64(4) << std::min<qint64>(failures - l.free, 20));
        wait = std::max<qint64>(wait, last + backoff - now);
      }
    }
    s->reset();
  }
  return wait;
}

void BackendStore::recordFailures(const QList<GuessLimit>& limits) {
  for (const GuessLimit& l : limits) recordLoginFailure(l.key);
}

void BackendStore::rememberLoginAddress(const QString& userId, const QString& address) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  db_->run(QStringLiteral("DELETE FROM login_addresses WHERE user_id = ? AND last_at <= ?"), userId, now - kKnownAddressSeconds);
  db_->run(QStringLiteral("INSERT INTO login_addresses(user_id, address, last_at) VALUES (?1, ?2, ?3)"
                          " ON CONFLICT(user_id, address) DO UPDATE SET last_at = ?3"),
           userId, address, now);
}

bool BackendStore::knownLoginAddress(const QString& userId, const QString& address) const {
  auto s = db_->prepare(QStringLiteral("SELECT 1 FROM login_addresses WHERE user_id = ? AND address = ? AND last_at > ?"));
  s->bindAll(userId, address, QDateTime::currentSecsSinceEpoch() - kKnownAddressSeconds);
  const bool known = s->step();
  s->reset();
  return known;
}

BackendStore::LoginAttempt BackendStore::beginLogin(const QString& kind, const QString& identifier, const QString& address) {
  LoginAttempt a;
  a.kind = kind == QLatin1String("phone") ? QStringLiteral("phone") : QStringLiteral("email");
  a.identifier = a.kind == QLatin1String("phone") ? phoneDigits(identifier) : identifier.trimmed().toLower();
  a.address = address;
  if (a.kind == QLatin1String("phone")) {
    // The phone of an owner, or of an active staff login (an owner's staff sign in with
    // the phone the owner gave them).
    if (!a.identifier.isEmpty()) {
      auto s = db_->prepare(QStringLiteral("SELECT id, email, password_hash, phone, disabled FROM users WHERE phone IS NOT NULL"
                                           " AND (kind = 'owner' OR (kind = 'staff' AND disabled = 0)) ORDER BY created_at, id"));
      while (s->step())
        if (phoneDigits(s->text(3)) == a.identifier) a.accounts.push_back({s->text(0), s->text(1), s->text(2), s->i64(4) != 0, false});
      s->reset();
    }
  } else {
    auto s = db_->prepare(QStringLiteral("SELECT id, email, password_hash, disabled FROM users WHERE email = ?"));
    s->bindAll(a.identifier);
    if (s->step()) a.accounts.push_back({s->text(0), s->text(1), s->text(2), s->i64(3) != 0, false});
    s->reset();
  }
  for (LoginAttempt::Account& account : a.accounts) account.knownAddress = knownLoginAddress(account.userId, address);
  const qint64 wait = guessWait(loginLimits(a, true));
  if (wait > 0)
    throw refusal(QStringLiteral("over_request_rate_limit"),
                  QStringLiteral("Too many failed sign-ins; try again in %1 seconds").arg(wait), 429);
  if (standInHash_.isEmpty()) standInHash_ = hashPassword(QStringLiteral("stand-in"));
  a.standIn = standInHash_;
  return a;
}

int BackendStore::openedAccount(const LoginAttempt& attempt, const QString& password) {
  if (attempt.accounts.isEmpty()) {
    (void)checkPassword(password, attempt.standIn);  // as long as a real account's check
    return -1;
  }
  int opened = -1, count = 0;
  for (int i = 0; i < int(attempt.accounts.size()); ++i)
    if (checkPassword(password, attempt.accounts[i].hash)) opened = i, ++count;
  return count == 1 ? opened : -1;
}

void BackendStore::recordLoginFailure(const QString& key) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  db_->run(QStringLiteral("INSERT INTO login_failures(key, failures, last_at) VALUES (?1, 1, ?2) ON CONFLICT(key) DO UPDATE SET"
                          " failures = CASE WHEN ?2 - last_at >= ?3 THEN 1 ELSE failures + 1 END, last_at = ?2"),
           key, now, kFailureMemorySeconds);
}

Payload BackendStore::finishPasswordGrant(const LoginAttempt& attempt, int opened) {
  if (opened < 0 || opened >= int(attempt.accounts.size())) {
    recordFailures(loginLimits(attempt, false));
    throw refusal(QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"), 400);
  }
  const LoginAttempt::Account& account = attempt.accounts[opened];
  db_->run(QStringLiteral("DELETE FROM login_failures WHERE key = ?"),
           QStringLiteral("pair:user:") + account.userId + QStringLiteral("|") + attempt.address);
  if (account.disabled) throw refusal(QStringLiteral("user_banned"), QStringLiteral("User is banned"), 400);
  StoreTx tx(*db_);
  rememberLoginAddress(account.userId, attempt.address);
  const QString sid = uuidV4();
  db_->run(QStringLiteral("INSERT INTO sessions(id, user_id, aal, created_at) VALUES (?, ?, 'aal1', ?)"), sid, account.userId, nextStamp());
  Payload out = issueSession(account.userId, sid, QStringLiteral("aal1"));
  tx.commit();
  return out;
}

Payload BackendStore::finishPhoneLogin(const LoginAttempt& attempt, int opened, int* status) {
  *status = 200;
  Payload out;
  const bool found = opened >= 0 && opened < int(attempt.accounts.size());
  if (!found || attempt.accounts[opened].disabled) {
    if (!found) recordFailures(loginLimits(attempt, false));
    *status = 400;
    out.set(QStringLiteral("error"), "auth_failed");
    return out;
  }
  const LoginAttempt::Account& account = attempt.accounts[opened];
  db_->run(QStringLiteral("DELETE FROM login_failures WHERE key = ?"),
           QStringLiteral("pair:user:") + account.userId + QStringLiteral("|") + attempt.address);
  out.set(QStringLiteral("email"), account.email);
  return out;
}

Payload BackendStore::passwordGrant(const QString& email, const QString& password, const QString& address) {
  const LoginAttempt a = beginLogin(QStringLiteral("email"), email, address);
  return finishPasswordGrant(a, openedAccount(a, password));
}

Payload BackendStore::refreshGrant(const QString& refreshToken) {
  StoreTx tx(*db_);
  auto s = db_->prepare(QStringLiteral(
      "SELECT r.session_id, r.used, s.user_id, s.aal, s.revoked, u.disabled FROM refresh_tokens r"
      " JOIN sessions s ON s.id = r.session_id JOIN users u ON u.id = s.user_id WHERE r.token_hash = ?"));
  s->bindAll(sha256Hex(refreshToken));
  if (!s->step()) throw refusal(QStringLiteral("refresh_token_not_found"), QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"), 400);
  const QString sid = s->text(0), uid = s->text(2), aal = s->text(3);
  const bool used = s->i64(1) != 0, revoked = s->i64(4) != 0, disabled = s->i64(5) != 0;
  s->reset();
  if (used) {
    // A rotated token came back: somebody holds a copy. End the whole session.
    db_->run(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE id = ?"), sid);
    tx.commit();
    throw refusal(QStringLiteral("refresh_token_already_used"), QStringLiteral("Invalid Refresh Token: Already Used"), 400);
  }
  if (revoked || disabled) throw refusal(QStringLiteral("session_not_found"), QStringLiteral("Session not found"), 400);
  db_->run(QStringLiteral("UPDATE refresh_tokens SET used = 1 WHERE token_hash = ?"), sha256Hex(refreshToken));
  Payload out = issueSession(uid, sid, aal);
  tx.commit();
  return out;
}

void BackendStore::logout(const Identity& who, bool everySession) {
  if (everySession) {
    revokeSessionsOf(who.userId);
    return;
  }
  db_->run(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE id = ?"), who.sessionId);
}

void BackendStore::revokeSessionsOf(const QString& userId) {
  db_->run(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE user_id = ?"), userId);
}

Identity BackendStore::authenticate(const QByteArray& bearer) const {
  auto bad = [](const QString& m) { return refusal(QStringLiteral("PGRST301"), m, 401); };
  auto claims = readToken(bearer);
  if (!claims) throw bad(QStringLiteral("JWT invalid"));
  if (claims->i64(QStringLiteral("exp")) <= QDateTime::currentSecsSinceEpoch()) throw bad(QStringLiteral("JWT expired"));
  Identity who;
  who.userId = claims->str(QStringLiteral("sub"));
  who.sessionId = claims->str(QStringLiteral("session_id"));
  auto s = db_->prepare(QStringLiteral(
      "SELECT s.revoked, s.aal, u.kind, u.business_id, u.party_id, u.disabled FROM sessions s JOIN users u ON u.id = s.user_id"
      " WHERE s.id = ? AND s.user_id = ?"));
  s->bindAll(who.sessionId, who.userId);
  if (!s->step()) throw bad(QStringLiteral("JWT invalid"));
  const bool revoked = s->i64(0) != 0 || s->i64(5) != 0;
  who.aal = s->text(1);
  who.kind = s->text(2);
  who.businessId = s->optText(3).value_or(QString());
  who.partyId = s->optText(4).value_or(QString());
  s->reset();
  if (revoked) throw bad(QStringLiteral("Session ended"));
  if (who.aal != QLatin1String("aal2")) {
    auto f = db_->prepare(QStringLiteral("SELECT 1 FROM factors WHERE user_id = ? AND status = 'verified' LIMIT 1"));
    f->bindAll(who.userId);
    who.mfaPending = f->step();
    f->reset();
  }
  return who;
}

// --- two-factor ----------------------------------------------------------------------

QString BackendStore::totpCode(const QString& base32Secret, qint64 unixSeconds) {
  const QByteArray key = base32Decode(base32Secret);
  quint64 counter = quint64(unixSeconds / 30);
  QByteArray msg(8, 0);
  for (int i = 7; i >= 0; --i) {
    msg[i] = char(counter & 0xff);
    counter >>= 8;
  }
  const QByteArray h = QMessageAuthenticationCode::hash(msg, key, QCryptographicHash::Sha1);
  const int off = h[h.size() - 1] & 0x0f;
  const quint32 bin = (quint32(quint8(h[off]) & 0x7f) << 24) | (quint32(quint8(h[off + 1])) << 16) |
                      (quint32(quint8(h[off + 2])) << 8) | quint32(quint8(h[off + 3]));
  return QStringLiteral("%1").arg(bin % 1000000, 6, 10, QLatin1Char('0'));
}

Payload BackendStore::listFactors(const Identity& who) const {
  Payload u = userJson(who.userId);
  Payload out;
  out.json()["all"] = u.json()["factors"];
  return out;
}

void BackendStore::requireFullSession(const Identity& who) {
  if (who.mfaPending)
    throw refusal(QStringLiteral("insufficient_aal"), QStringLiteral("Two-factor sign-in is not finished: give the code first"), 403);
}

Payload BackendStore::enrollTotp(const Identity& who, const QString& issuer, const QString& friendlyName) {
  requireFullSession(who);
  const QString id = uuidV4();
  const QString secret = base32Encode(randomBytes(20));
  db_->run(QStringLiteral("INSERT INTO factors(id, user_id, secret, friendly_name, status) VALUES (?, ?, ?, ?, 'unverified')"), id,
           who.userId, box_->seal(secret, id), friendlyName);
  auto s = db_->prepare(QStringLiteral("SELECT email FROM users WHERE id = ?"));
  s->bindAll(who.userId);
  QString email = s->step() ? s->text(0) : QString();
  s->reset();
  Payload totp;
  totp.set(QStringLiteral("secret"), secret);
  totp.set(QStringLiteral("uri"), QStringLiteral("otpauth://totp/%1:%2?secret=%3&issuer=%1")
                                      .arg(QString::fromLatin1(QUrl::toPercentEncoding(issuer)),
                                           QString::fromLatin1(QUrl::toPercentEncoding(email)), secret));
  Payload out;
  out.set(QStringLiteral("id"), id).set(QStringLiteral("type"), "totp").set(QStringLiteral("friendly_name"), friendlyName);
  out.set(QStringLiteral("totp"), totp);
  return out;
}

Payload BackendStore::challenge(const Identity& who, const QString& factorId, const QString& address) {
  // Challenges are counted per account and per address within the hour, as code sends
  // are: each one is a row and a chance at a code.
  if (!countSend(QStringLiteral("challenge:") + who.userId, kChallengesPerAccount) ||
      (!address.isEmpty() && !countSend(QStringLiteral("challenge-from:") + address, kChallengesPerAddress)))
    throw refusal(QStringLiteral("over_request_rate_limit"), QStringLiteral("Too many two-factor challenges; try again later"), 429);
  db_->run(QStringLiteral("DELETE FROM challenges WHERE expires_at < ?"), QDateTime::currentSecsSinceEpoch());
  auto s = db_->prepare(QStringLiteral("SELECT 1 FROM factors WHERE id = ? AND user_id = ?"));
  s->bindAll(factorId, who.userId);
  if (!s->step()) throw refusal(QStringLiteral("mfa_factor_not_found"), QStringLiteral("Factor not found"), 404);
  s->reset();
  const QString id = uuidV4();
  const qint64 exp = QDateTime::currentSecsSinceEpoch() + 300;
  db_->run(QStringLiteral("INSERT INTO challenges(id, factor_id, expires_at) VALUES (?, ?, ?)"), id, factorId, exp);
  Payload out;
  out.set(QStringLiteral("id"), id).set(QStringLiteral("type"), "totp").set(QStringLiteral("expires_at"), exp);
  return out;
}

Payload BackendStore::verifyFactor(const Identity& who, const QString& factorId, const QString& challengeId, const QString& code) {
  StoreTx tx(*db_);
  // Wrong codes are limited per factor: kFactorTries in a window, then a wait.
  const qint64 started = QDateTime::currentSecsSinceEpoch();
  auto a = db_->prepare(QStringLiteral("SELECT failures, window_start FROM factor_attempts WHERE factor_id = ?"));
  a->bindAll(factorId);
  qint64 failures = 0, windowStart = started;
  if (a->step()) {
    failures = a->i64(0);
    windowStart = a->i64(1);
  }
  a->reset();
  if (started - windowStart >= kFactorWindowSeconds) failures = 0, windowStart = started;
  if (failures >= kFactorTries)
    throw refusal(QStringLiteral("too_many_attempts"), QStringLiteral("Too many wrong codes; try again later"), 429);
  auto s = db_->prepare(QStringLiteral(
      "SELECT f.secret, c.expires_at FROM challenges c JOIN factors f ON f.id = c.factor_id"
      " WHERE c.id = ? AND f.id = ? AND f.user_id = ?"));
  s->bindAll(challengeId, factorId, who.userId);
  if (!s->step()) throw refusal(QStringLiteral("mfa_challenge_not_found"), QStringLiteral("Challenge not found"), 404);
  const std::optional<QString> opened = box_->open(s->text(0), factorId);
  const qint64 exp = s->i64(1);
  s->reset();
  if (!opened) throw refusal(QStringLiteral("500"), QStringLiteral("The factor's secret cannot be read with this backend's key"), 500);
  const QString secret = *opened;
  db_->run(QStringLiteral("DELETE FROM challenges WHERE id = ?"), challengeId);
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // A code counts once: its time step must come after the last one this factor accepted
  // (a replayed or older code is a wrong one).
  qint64 step = -1;
  for (int off = -1; off <= 1; ++off)
    if (totpCode(secret, now + off * 30) == code.trimmed()) step = (now + off * 30) / 30;
  auto last = db_->prepare(QStringLiteral("SELECT last_step FROM factor_steps WHERE factor_id = ?"));
  last->bindAll(factorId);
  if (last->step() && step <= last->i64(0)) step = -1;
  last->reset();
  const bool ok = step >= 0;
  if (!ok || exp < now) {
    db_->run(QStringLiteral("INSERT OR REPLACE INTO factor_attempts(factor_id, failures, window_start) VALUES (?, ?, ?)"), factorId,
             failures + 1, windowStart);
    tx.commit();  // the used challenge stays gone, the failure counts
    throw refusal(QStringLiteral("mfa_verification_failed"), QStringLiteral("Invalid TOTP code entered"), 422);
  }
  db_->run(QStringLiteral("DELETE FROM factor_attempts WHERE factor_id = ?"), factorId);
  db_->run(QStringLiteral("INSERT OR REPLACE INTO factor_steps(factor_id, last_step) VALUES (?, ?)"), factorId, step);
  db_->run(QStringLiteral("UPDATE factors SET status = 'verified' WHERE id = ?"), factorId);
  db_->run(QStringLiteral("UPDATE sessions SET aal = 'aal2' WHERE id = ?"), who.sessionId);
  Payload out = issueSession(who.userId, who.sessionId, QStringLiteral("aal2"));
  tx.commit();
  return out;
}

void BackendStore::unenroll(const Identity& who, const QString& factorId) {
  requireFullSession(who);
  if (db_->run(QStringLiteral("DELETE FROM factors WHERE id = ? AND user_id = ?"), factorId, who.userId) == 0)
    throw refusal(QStringLiteral("mfa_factor_not_found"), QStringLiteral("Factor not found"), 404);
}

// --- storage -------------------------------------------------------------------------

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
