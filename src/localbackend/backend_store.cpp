/*
 * Runs a local backend's accounts on one SQLite database: it builds the tables, hashes passwords,
 * signs session tokens and carries sign-ins through to two-factor codes. A sign-in goes through
 * three steps: beginLogin finds the accounts and their waits, openedAccount checks the password,
 * and a finish method writes the outcome. From there issueSession hands out a short-lived signed
 * token and a one-time refresh token, and authenticate checks the former against the session's
 * row. Rows are written under stamps from nextStamp that keep rising, which loadTables must first
 * raise past the ones already stored. Methods that change several tables wrap the work in a
 * StoreTx, which rolls back unless it was committed.
 */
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
// Refresh tokens are stored under this hash, so issueSession and refreshGrant must hash the same
// text in the same way for a lookup to match.
QString sha256Hex(const QString& s) {
  return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha256).toHex());
}
// Gathers 5 bits per character and writes a byte once 8 are there. Characters outside the
// alphabet, such as spaces, dashes and '=' padding, are skipped, and leftover bits that fill no
// byte are dropped: "MY" is 01100 11000, which gives 01100110 (0x66) and two spare bits.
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
// Writes no '=' padding, which base32Decode does not need. The 20 random bytes of a new factor are
// 160 bits, so they come out as exactly 32 characters.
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
  // The last bits are filled up with zeros on the right: after the one byte 0x66 gave "M", the
  // remaining 110 becomes 11000, which is "Y".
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

// Builds the error and returns it, so the caller must throw it. The body carries the code and
// message again for the client, with details and hint present as nulls.
BackendError refusal(const QString& code, const QString& message, int status) {
  Payload body;
  body.set(QStringLiteral("code"), code).set(QStringLiteral("message"), message);
  body.setNull(QStringLiteral("details")).setNull(QStringLiteral("hint"));
  return BackendError(code, message, status, body);
}

// IMMEDIATE takes the write lock at the start, so what a method reads inside the transaction
// cannot be changed by another connection before it writes. SQLite does not nest BEGIN, so a
// method that opens a StoreTx must not be called while another one is open on the same connection.
StoreTx::StoreTx(sqlite::Connection& c) : c_(c) { c_.exec(QStringLiteral("BEGIN IMMEDIATE")); }
// Any exit without commit(), a thrown refusal included, undoes the work. A failing ROLLBACK is
// swallowed because an exception leaving a destructor would end the program.
StoreTx::~StoreTx() {
  if (done_) return;
  try {
    c_.exec(QStringLiteral("ROLLBACK"));
  } catch (...) {
  }
}
// done_ is set after COMMIT returns, so a COMMIT that throws still gets its ROLLBACK from the
// destructor.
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
  // The database file is made empty here, before SQLite opens it, so that its mode can be set
  // before any content is in it. WriteOnly would truncate a file, so this must stay behind the
  // exists() check.
  if (!info.exists()) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw refusal(QStringLiteral("500"), QStringLiteral("cannot create %1").arg(path), 500);
  }
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
    if (QFileInfo::exists(path + suffix)) QFile::setPermissions(path + suffix, kOwnerFile);
}
}  // namespace

// Unlike makeFolder, this narrows the mode of a folder that was there already.
void BackendStore::protectFolder(const QString& folder) {
  makeFolder(folder);
  QFile::setPermissions(folder, kOwnerFolder);
}

void BackendStore::makeFolder(const QString& folder) {
  // Every folder made here is the owner's alone (0700), whatever the umask; folders that
  // exist already keep their modes.
  const QString path = QDir::cleanPath(QDir(folder).absolutePath());
  QStringList missing;
  // Climbs from the folder to its nearest existing ancestor. Prepending puts parents before
  // children: with just /a present, /a/b/c gives /a/b and then /a/b/c. The root is its own parent,
  // which ends the climb.
  for (QString at = path; !at.isEmpty() && !QFileInfo::exists(at);) {
    missing.prepend(at);
    const QString up = QFileInfo(at).absolutePath();
    if (up == at) break;
    at = up;
  }
  // The mode is set again after mkdir because the umask may have taken bits away from the one
  // asked for. If mkdir fails, perhaps because the folder appeared meanwhile, its mode is left
  // alone.
  for (const QString& f : std::as_const(missing))
    if (QDir().mkdir(f, kOwnerFolder)) QFile::setPermissions(f, kOwnerFolder);
}

void BackendStore::protectFile(const QString& file) { QFile::setPermissions(file, kOwnerFile); }

// The order matters: the schemas come first, loadTables fills the layouts and the last stamp that
// stampOwnerProfiles needs, and openSecretBox reads the factors table.
BackendStore::BackendStore(const QString& path, StoreOptions options)
    : db_(std::make_unique<sqlite::Connection>()), options_(std::move(options)) {
  sqlite::OpenOptions o;
  o.wal = path != QLatin1String(":memory:");
  o.synchronousFull = false;
  // Protecting runs on both sides of the open: before it for the database file itself, after it
  // for the side files that SQLite may have made while opening.
  if (o.wal) protectFiles(path);
  db_->open(path, o);
  if (o.wal) protectFiles(path);
  // A store in memory gets a folder name of its own under the temporary directory, so two such
  // stores do not share files. A store at shop.db uses shop.db.storage next to it.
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
  // The signing key is kept in meta so that access tokens still verify after a restart. Losing
  // this row makes the access tokens already out invalid, while refresh tokens, found by their
  // hash, go on working.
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

// A store in memory with no key file named uses a key that is not read from a file. Any other
// store reads its key from the named file, or from the database's path with ".key" added.
void BackendStore::openSecretBox(const QString& path) {
  if (path == QLatin1String(":memory:") && options_.secretKeyFile.isEmpty()) {
    box_ = std::make_unique<SecretBox>(SecretBox::ephemeral());
  } else {
    const QString file = options_.secretKeyFile.isEmpty() ? path + QStringLiteral(".key") : options_.secretKeyFile;
    // A new key would leave the secrets sealed with the old one unreadable: with sealed
    // secrets stored, a missing key file stops the start instead.
    auto sealed = db_->prepare(QStringLiteral("SELECT 1 FROM factors WHERE secret LIKE 'v1:%' LIMIT 1"));
    // The answer is kept and the statement reset before the key file is touched. Its negation is
    // what lets fromKeyFile make a new key.
    const bool anySealed = sealed->step();
    sealed->reset();
    box_ = std::make_unique<SecretBox>(SecretBox::fromKeyFile(file, !anySealed));
  }
  // Secrets stored plain by an older version are sealed now.
  QList<std::pair<QString, QString>> plain;
  // The rows are gathered and the read is ended before the updates start, so the table is not
  // changed under an open cursor. The 'v1:' prefix tells sealed from plain, which makes a second
  // run find nothing to do.
  auto s = db_->prepare(QStringLiteral("SELECT id, secret FROM factors WHERE secret NOT LIKE 'v1:%'"));
  while (s->step()) plain.push_back({s->text(0), s->text(1)});
  s->reset();
  if (plain.isEmpty()) return;
  // One transaction seals all of them or none. The factor's id goes into the seal, and
  // verifyFactor must give the same id to open it.
  StoreTx tx(*db_);
  for (const auto& [id, secret] : plain)
    db_->run(QStringLiteral("UPDATE factors SET secret = ? WHERE id = ?"), box_->seal(secret, id), id);
  tx.commit();
}

// Runs at each start, so the statements must all stand being repeated. IF NOT EXISTS leaves an
// existing table as it is: a column added to one of these texts does not reach databases made
// earlier. Times named created_at are text stamps, while expires_at, last_at and window_start are
// whole seconds since 1970.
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

// Turns the schema registry into the layouts in tables_, adds the tables outside it, and then
// makes one store table for each layout. A layout has to be in tables_ before the creating loop or
// it gets no table.
void BackendStore::loadTables() {
  // The wire kinds differ in how they treat null and missing values. Here just the value's type
  // counts, so the variants fall together, and a kind not listed is taken as text.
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
      // A column with no wire form is not part of the rows exchanged, so it gets neither a type
      // nor a default here.
      if (c.wire.kind == schema::WireKind::None) continue;
      // The column goes by its wire key where it has one, else by its SQL name. The default below
      // must use the same key, as its lookup of the column's kind depends on it.
      tbl.columns.insert(QString::fromUtf8(c.wire.key ? c.wire.key : c.sqlName), kindOf(c.wire.kind));
      // An insert that leaves out a column gets the column's default, as a database
      // table's default fills it: numbers and quoted texts (not expressions).
      if (c.defaultSql) {
        const QString def = QString::fromUtf8(c.defaultSql).trimmed();
        const QString key = QString::fromUtf8(c.wire.key ? c.wire.key : c.sqlName);
        // Traced by example: 0 on a Bool column becomes false, 0 on an Integer column stays 0,
        // 'it''s' loses its outer quotes and becomes it's, and CURRENT_TIMESTAMP matches neither
        // form, so no default is kept.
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
    // A table with both columns counts as business scoped, since userScoped requires that
    // business_id is absent. A table with neither has both flags false.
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
  // Both flags are turned off here and for announcements below, which sets these two apart from
  // the registry's tables.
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
    // The row itself lives as JSON in body; the other columns repeat what is searched or sorted
    // by. The keyset index orders by stamp and then row id, so reading can resume after the last
    // row seen.
    const QString t = storeTableName(tbl.name);
    db_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (row_id TEXT PRIMARY KEY, business_id TEXT, user_id TEXT,"
                             " server_updated_at TEXT NOT NULL, body TEXT NOT NULL);"
                             "CREATE INDEX IF NOT EXISTS \"%1_keyset\" ON \"%1\" (server_updated_at, row_id);"
                             "CREATE INDEX IF NOT EXISTS \"%1_biz\" ON \"%1\" (business_id, server_updated_at);")
                  .arg(t));
  }
  // Stamps never go back, even when the clock did while the backend was down.
  for (const TableLayout& tbl : std::as_const(tables_)) {
    // max() on text finds the latest time because stamps have a fixed width and are all in UTC, so
    // their text order is their time order. An empty table gives one row holding NULL, hence the
    // isNull check.
    auto s = db_->prepare(QStringLiteral("SELECT max(server_updated_at) FROM \"%1\"").arg(storeTableName(tbl.name)));
    if (s->step() && !s->isNull(0)) {
      const QString t = s->text(0);  // yyyy-MM-ddTHH:mm:ss.ffffff+00:00
      // The first 19 characters are the whole seconds and the six digits from position 20 are the
      // microseconds: a stamp ending in 05.123456+00:00 adds 123456 to its seconds times
      // 1,000,000. The text passed on has no zone and would be read as local time, so UTC is set
      // on it.
      QDateTime at = QDateTime::fromString(t.left(19), Qt::ISODate);
      at.setTimeSpec(Qt::UTC);
      lastStampUs_ = std::max(lastStampUs_, at.toMSecsSinceEpoch() * 1000 + t.mid(20, 6).toLongLong());
    }
    s->reset();
  }
}

// Returns nullptr for a name with no layout, which callers must check. The pointer leads into
// tables_ itself, so it must not be kept across a change to that map.
const TableLayout* BackendStore::table(const QString& name) const {
  auto it = tables_.constFind(name);
  return it == tables_.constEnd() ? nullptr : &*it;
}

// --- stamps --------------------------------------------------------------------------

std::optional<QString> BackendStore::canonicalStamp(const QString& text) {
  // Takes a 'T' or a space between date and time, up to nine fraction digits, and a zone as Z,
  // +02, +0200 or +02:00. A text without a zone is read as UTC. For example, "2024-05-01
  // 10:00:00.5+02:00" becomes "2024-05-01T08:00:00.500000+00:00".
  static const QRegularExpression re(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  // The pattern checks digits, not calendars: 2024-02-30 or 25:00:00 passes it and is turned away
  // here.
  if (!d.isValid() || !t.isValid()) return std::nullopt;
  // The fraction is cut to six digits rather than rounded, so a time never moves forward into the
  // next second, and is then filled up with zeros to the fixed width that text comparison needs.
  QString frac = m.captured(7).left(6);
  while (frac.size() < 6) frac += QLatin1Char('0');
  qint64 offsetSec = 0;
  const QString zone = m.captured(8);
  if (!zone.isEmpty() && zone != QLatin1String("Z")) {
    // Dropping the colon makes the forms alike: +05:30 becomes 0530, or 5 * 3600 + 30 * 60 = 19800
    // seconds. For +05 the minutes part is empty and counts as 0.
    QString digits = zone.mid(1).remove(QLatin1Char(':'));
    offsetSec = digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60;
    if (zone.startsWith(QLatin1Char('-'))) offsetSec = -offsetSec;
  }
  QDateTime utc(d, t, Qt::UTC);
  // A zone ahead of UTC is subtracted, which may change the date: 00:30 at +01:00 on 1 January is
  // 23:30 on 31 December.
  utc = utc.addSecs(-offsetSec);
  return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') + frac + QStringLiteral("+00:00");
}

// Gives a stamp later than any before it, even for two calls in the same millisecond or after the
// clock went back: if the last was 5000 and the clock says 5000 or less, the result is 5001. A
// stamp drawn in a transaction that rolls back is not handed out again, so gaps are normal.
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
  // The text holds method, iterations, salt and key, so each hash can be checked with the settings
  // it was made with, and a changed hashIterations affects new hashes alone. Base64 has no '$', so
  // splitting on it is unambiguous.
  const QByteArray salt = randomBytes(16);
  const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                            options_.hashIterations, 32);
  return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
      .arg(options_.hashIterations)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

// Derives the key again with the iterations, salt and key length taken from the stored text, not
// from the current options. A text of another shape or method counts as a wrong password.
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
  // beginLogin and setPassword trim and lower the address in the same way; a difference between
  // them would leave the account impossible to find.
  const QString e = email.trimmed().toLower();
  if (!e.contains(QLatin1Char('@')) || e.size() > 254) throw refusal(QStringLiteral("validation_failed"), QStringLiteral("Invalid e-mail address"), 400);
  if (password.size() < 8) throw refusal(QStringLiteral("weak_password"), QStringLiteral("Password should be at least 8 characters"), 422);
  // Asking first gives the client a readable refusal. The UNIQUE rule on email still stands behind
  // it.
  auto s = db_->prepare(QStringLiteral("SELECT 1 FROM users WHERE email = ?"));
  s->bindAll(e);
  if (s->step()) {
    s->reset();
    throw refusal(QStringLiteral("user_already_exists"), QStringLiteral("User already registered"), 422);
  }
  const QString id = uuidV4();
  // User and profile are committed together, so a failure while writing the profile leaves no
  // account without one.
  StoreTx tx(*db_);
  db_->run(QStringLiteral("INSERT INTO users(id, email, phone, password_hash, kind, created_at) VALUES (?, ?, ?, ?, 'owner', ?)"), id, e,
           phone.isEmpty() ? QVariant() : QVariant(phone), hashPassword(password), nextStamp());
  // The owner's profile row, as the hosted sign-up makes it: the devices read the
  // owner's name, e-mail and phone from it.
  if (const TableLayout* profiles = table(QStringLiteral("profiles"))) {
    Payload row;
    // The profile's row id is the user's own id, which ties the two together without a further
    // column.
    row.set(profiles->rowIdKey, id).set(QStringLiteral("full_name"), fullName.trimmed()).set(QStringLiteral("email"), e);
    if (!phone.isEmpty()) row.set(QStringLiteral("phone"), phone);
    // A row the backend makes carries its times, as a client's row does (a pull skips
    // a row without them).
    const QString made = nextStamp();
    for (const char* key : {"created_at", "updated_at"})
      if (profiles->columns.contains(QString::fromLatin1(key))) row.set(QString::fromLatin1(key), made);
    // nullopt says there is no earlier row, where stampOwnerProfiles passes the stored one along
    // with its changes.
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
  // json_extract gives NULL both for a missing key and for a JSON null, so both kinds of row are
  // found. Once filled they no longer match, which makes later starts skip them.
  auto s = db_->prepare(QStringLiteral("SELECT body FROM \"%1\" WHERE json_extract(body, '$.updated_at') IS NULL")
                            .arg(storeTableName(profiles->name)));
  while (s->step()) rows.push_back(Payload::parse(s->text(0)));
  s->reset();
  if (rows.isEmpty()) return;
  StoreTx tx(*db_);
  for (const Payload& row : std::as_const(rows)) {
    // Just the missing times go into the change, taken from the server_updated_at in the row's
    // body. A created_at that has a value is kept even when updated_at has to be filled.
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

// Produces header.body.signature, where the HMAC covers the first two parts in their encoded form
// together with the dot. Changing secret_ makes earlier tokens unreadable.
QString BackendStore::signToken(const Payload& claims) const {
  const QByteArray head = b64url(R"({"alg":"HS256","typ":"JWT"})");
  const QByteArray body = b64url(claims.toUtf8());
  const QByteArray sig = QMessageAuthenticationCode::hash(head + '.' + body, secret_, QCryptographicHash::Sha256);
  return QString::fromLatin1(head + '.' + body + '.' + b64url(sig));
}

// The signature is checked over the bytes as received, before the body is parsed. The header is
// never read, so a token cannot choose another algorithm. Expiry is not looked at here;
// authenticate does that.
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
  // The business and party ids are left out when the column is NULL, so a client sees a missing
  // key rather than an empty text.
  if (auto b = s->optText(4)) meta.set(QStringLiteral("business_id"), *b);
  if (auto p = s->optText(5)) meta.set(QStringLiteral("party_id"), *p);
  s->reset();
  u.set(QStringLiteral("app_metadata"), meta);
  u.set(QStringLiteral("user_metadata"), Payload());
  // Factors are listed in the order they were added, unverified ones included, and a user without
  // any still gets an empty array. listFactors relies on this key being there.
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

// Makes a new pair of tokens for a session row that must exist already; it neither creates nor
// raises the session. The refresh token is stored as its hash, so its plain text exists in this
// reply alone. The aal claim is for the client: authenticate goes by the session's row. The
// callers run it inside their own transaction.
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

// Ends all the user's sessions in the same transaction as the change, so devices signed in with
// the old password have to sign in again.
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
// After an hour without a new failure a count is spent: guessWait ignores it and
// recordLoginFailure starts over at 1.
constexpr qint64 kFailureMemorySeconds = 3600;
// An address an account signed in from is remembered this long after its last sign-in.
constexpr qint64 kKnownAddressSeconds = qint64(90) * 24 * 3600;
// The logins of one phone a sign-in checks the password against, at most.
constexpr qsizetype kPhoneLogins = 4;
}  // namespace

// Lists the counts that a failed try raises. With three accounts left in the try, that is three
// pair counts, three account counts and the address count three times, so one try adds 3 to the
// address. An identifier that names no account is counted under its own text, so it is slowed too.
QList<BackendStore::GuessLimit> BackendStore::loginLimits(const LoginAttempt& attempt) {
  QList<GuessLimit> out;
  // Every account the identifier names is counted by its user, whichever door (e-mail
  // or phone) the guess came through.
  for (const LoginAttempt::Account& a : attempt.accounts) out += accountLimits(attempt, &a);
  if (attempt.accounts.isEmpty()) out += accountLimits(attempt, nullptr);
  // A failure counts against its address once for each password check it cost.
  if (!attempt.address.isEmpty())
    for (qsizetype i = 0; i < std::max<qsizetype>(1, attempt.accounts.size()); ++i)
      out.push_back({QStringLiteral("address:") + attempt.address, kAddressFreeTries, 60});
  return out;
}

// The pair limit must stay first, because waitLimits cuts the list down to its first entry. The
// finish methods build the key "pair:user:<id>|<address>" themselves to clear it, so a change of
// format here has to be made there as well.
QList<BackendStore::GuessLimit> BackendStore::accountLimits(const LoginAttempt& attempt, const LoginAttempt::Account* account) {
  const QString key = account ? QStringLiteral("user:") + account->userId : attempt.kind + QLatin1Char(':') + attempt.identifier;
  return {{QStringLiteral("pair:") + key + QStringLiteral("|") + attempt.address, kPairFreeTries, kMaxBackoffSeconds},
          {key, kAccountFreeTries, 120}};
}

// Lists the counts a try has to wait for, which can be fewer than the ones loginLimits raises on
// failure.
QList<BackendStore::GuessLimit> BackendStore::waitLimits(const LoginAttempt& attempt, const LoginAttempt::Account* account) {
  QList<GuessLimit> out = accountLimits(attempt, account);
  // From an address the account signed in from before, only its own failures there
  // hold it back: guesses from elsewhere, and others' failures on a shared line, slow
  // only the others.
  if (account && account->knownAddress) {
    out.resize(1);
    return out;
  }
  if (!attempt.address.isEmpty()) out.push_back({QStringLiteral("address:") + attempt.address, kAddressFreeTries, 60});
  return out;
}

// Returns the longest wait in seconds among the limits, or 0 if none holds the try back. With 5
// free tries, the fifth failure in a row costs 4 s, the sixth 8 s, and the thirteenth would cost
// 1024 s but is capped at 900. The shift stops at 20 places so that a large count cannot overflow
// it.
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
        // The wait runs from the last failure: with a backoff of 16 s and 10 s gone by, 6 remain.
        // Once it has passed the sum is zero or negative and changes nothing.
        wait = std::max<qint64>(wait, last + backoff - now);
      }
    }
    s->reset();
  }
  return wait;
}

// Entries are not made unique: a key that is in the list twice is raised twice, which loginLimits
// uses for the address.
void BackendStore::recordFailures(const QList<GuessLimit>& limits) {
  for (const GuessLimit& l : limits) recordLoginFailure(l.key);
}

void BackendStore::rememberLoginAddress(const QString& userId, const QString& address) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // Lapsed addresses are cleared when the user signs in, so the table does not keep growing with
  // old ones.
  db_->run(QStringLiteral("DELETE FROM login_addresses WHERE user_id = ? AND last_at <= ?"), userId, now - kKnownAddressSeconds);
  db_->run(QStringLiteral("INSERT INTO login_addresses(user_id, address, last_at) VALUES (?1, ?2, ?3)"
                          " ON CONFLICT(user_id, address) DO UPDATE SET last_at = ?3"),
           userId, address, now);
}

void BackendStore::renewLoginAddress(const QString& userId, const QString& address) {
  // Only an address already known: a renewal from elsewhere teaches nothing.
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // The last condition keeps a lapsed address from coming back to life through a refresh; it takes
  // a new password sign-in to make it known again.
  db_->run(QStringLiteral("UPDATE login_addresses SET last_at = ?3 WHERE user_id = ?1 AND address = ?2 AND last_at > ?4"), userId, address,
           now, now - kKnownAddressSeconds);
}

// The age is tested here as well, because a lapsed row stays in the table until the user's next
// sign-in.
bool BackendStore::knownLoginAddress(const QString& userId, const QString& address) const {
  auto s = db_->prepare(QStringLiteral("SELECT 1 FROM login_addresses WHERE user_id = ? AND address = ? AND last_at > ?"));
  s->bindAll(userId, address, QDateTime::currentSecsSinceEpoch() - kKnownAddressSeconds);
  const bool known = s->step();
  s->reset();
  return known;
}

// Reads all that the password check needs into the returned attempt, so openedAccount can do the
// slow hashing without the database. Throws 429 when no account may be tried yet.
BackendStore::LoginAttempt BackendStore::beginLogin(const QString& kind, const QString& identifier, const QString& address) {
  LoginAttempt a;
  // Whatever is not "phone" is treated as an e-mail address, so kind has just two values from here
  // on.
  a.kind = kind == QLatin1String("phone") ? QStringLiteral("phone") : QStringLiteral("email");
  a.identifier = a.kind == QLatin1String("phone") ? phoneDigits(identifier) : identifier.trimmed().toLower();
  a.address = address;
  if (a.kind == QLatin1String("phone")) {
    // The phone of an owner, or of an active staff or customer login (the phone the shop
    // gave them is their username).
    if (!a.identifier.isEmpty()) {
      // Stored phones are compared by their digits, which SQL cannot do here, so the rows with a
      // phone are walked through. A disabled owner stays in the list and is turned away later,
      // while disabled staff and customers are left out already.
      auto s = db_->prepare(QStringLiteral("SELECT id, email, password_hash, phone, disabled FROM users WHERE phone IS NOT NULL"
                                           " AND (kind = 'owner' OR (kind IN ('staff', 'customer') AND disabled = 0))"
                                           " ORDER BY kind = 'owner' DESC, created_at, id"));
      while (s->step())
        if (phoneDigits(s->text(3)) == a.identifier) a.accounts.push_back({s->text(0), s->text(1), s->text(2), s->i64(4) != 0, false});
      s->reset();
    }
  } else {
    // Disabled accounts are taken too: finishPasswordGrant tells them so, once the password was
    // right.
    auto s = db_->prepare(QStringLiteral("SELECT id, email, password_hash, disabled FROM users WHERE email = ?"));
    s->bindAll(a.identifier);
    if (s->step()) a.accounts.push_back({s->text(0), s->text(1), s->text(2), s->i64(3) != 0, false});
    s->reset();
  }
  for (LoginAttempt::Account& account : a.accounts) account.knownAddress = knownLoginAddress(account.userId, address);
  // Each login of a phone costs a password check: a phone given to many logins (other
  // shops may give anyone's) is checked for the ones that signed in from this address
  // before, then its owner, then the oldest, at most kPhoneLogins of them.
  std::stable_partition(a.accounts.begin(), a.accounts.end(), [](const LoginAttempt::Account& x) { return x.knownAddress; });
  // The partition keeps the query's order within both groups. With logins 1 to 6, of which 5 is
  // known from this address, it gives 5, 1, 2, 3, 4, 6, and the cut keeps 5, 1, 2 and 3.
  if (a.accounts.size() > kPhoneLogins) a.accounts.resize(kPhoneLogins);
  // A login its counts hold back is left out of this try (its password is not checked),
  // so that another login of the phone is not held by it; the try waits when all are.
  qint64 wait = 0;
  if (a.accounts.isEmpty()) {
    wait = guessWait(waitLimits(a, nullptr));
  } else {
    // heldWait keeps the shortest wait among the held logins: with waits of 8 and 16 s it is 8,
    // and if no other login is open the try is refused for 8 s. If one is open, the try goes on
    // and finishPhoneLogin uses heldWait to word a failure.
    QList<LoginAttempt::Account> open;
    for (const LoginAttempt::Account& account : a.accounts) {
      const qint64 w = guessWait(waitLimits(a, &account));
      if (w <= 0) open.push_back(account);
      else a.heldWait = a.heldWait > 0 ? std::min(a.heldWait, w) : w;
    }
    if (open.isEmpty()) wait = a.heldWait;
    // From here the attempt holds the open logins alone, so a failure is counted against the ones
    // whose password was really checked.
    a.accounts = open;
  }
  if (wait > 0)
    throw refusal(QStringLiteral("over_request_rate_limit"),
                  QStringLiteral("Too many failed sign-ins; try again in %1 seconds").arg(wait), 429);
  // Hashed once per store, with the same iterations as a new password, so that checking it takes
  // as long as checking an account made with the current setting. It is made on the first try to
  // get this far, whether or not that try names an account.
  if (standInHash_.isEmpty()) standInHash_ = hashPassword(QStringLiteral("stand-in"));
  a.standIn = standInHash_;
  return a;
}

// Returns the index of the opened account in attempt.accounts, or -1. Only a single match counts:
// if two logins of one phone share the password, it is unclear which is meant and neither opens.
// For that reason the loop goes through all of them rather than stopping at the first match.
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

// Adds the failure in one statement, so no read is needed first. On the right side of the SET,
// last_at is still the previous failure's time although the same statement replaces it: a failure
// 3600 s or more after the last one starts again at 1.
void BackendStore::recordLoginFailure(const QString& key) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  db_->run(QStringLiteral("INSERT INTO login_failures(key, failures, last_at) VALUES (?1, 1, ?2) ON CONFLICT(key) DO UPDATE SET"
                          " failures = CASE WHEN ?2 - last_at >= ?3 THEN 1 ELSE failures + 1 END, last_at = ?2"),
           key, now, kFailureMemorySeconds);
}

// Expects the index from openedAccount for this same attempt. A failed try is recorded with no
// transaction open, so the refusal thrown next does not undo the counts.
Payload BackendStore::finishPasswordGrant(const LoginAttempt& attempt, int opened) {
  if (opened < 0 || opened >= int(attempt.accounts.size())) {
    recordFailures(loginLimits(attempt));
    throw refusal(QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"), 400);
  }
  const LoginAttempt::Account& account = attempt.accounts[opened];
  // A right password clears the count of this account at this address. The wider account and
  // address counts are left to lapse by themselves.
  db_->run(QStringLiteral("DELETE FROM login_failures WHERE key = ?"),
           QStringLiteral("pair:user:") + account.userId + QStringLiteral("|") + attempt.address);
  // The check comes after the password, so a try with a wrong password gets the ordinary refusal
  // and learns nothing of the account's state. refuseEndedMember has the first word, and the
  // general refusal follows if it returns.
  if (account.disabled) {
    refuseEndedMember(account.userId, 400);
    throw refusal(QStringLiteral("user_banned"), QStringLiteral("User is banned"), 400);
  }
  // The known address, the session and its refresh token are stored together. A session starts at
  // aal1 even for a user with two-factor; authenticate marks it as pending.
  StoreTx tx(*db_);
  rememberLoginAddress(account.userId, attempt.address);
  const QString sid = uuidV4();
  db_->run(QStringLiteral("INSERT INTO sessions(id, user_id, aal, created_at) VALUES (?, ?, 'aal1', ?)"), sid, account.userId, nextStamp());
  Payload out = issueSession(account.userId, sid, QStringLiteral("aal1"));
  tx.commit();
  return out;
}

// Answers with the login's e-mail address and opens no session. Failures come back through status
// and an error text instead of being thrown, and status must point to an int.
Payload BackendStore::finishPhoneLogin(const LoginAttempt& attempt, int opened, int* status) {
  *status = 200;
  Payload out;
  const bool found = opened >= 0 && opened < int(attempt.accounts.size());
  // A disabled account with the right password gets the same auth_failed as a wrong password, but
  // is not counted as a failed guess.
  if (!found || attempt.accounts[opened].disabled) {
    if (!found) recordFailures(loginLimits(attempt));
    // The password may be that of a login left out for its wait: the try answers as if
    // all of them had waited.
    *status = !found && attempt.heldWait > 0 ? 429 : 400;
    out.set(QStringLiteral("error"), *status == 429 ? "over_request_rate_limit" : "auth_failed");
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

// Trades a refresh token for a new pair, and each token works once. The session keeps its id and
// its aal, so a finished two-factor sign-in is not asked for again.
Payload BackendStore::refreshGrant(const QString& refreshToken, const QString& address) {
  // The transaction spans the read of used and the write that sets it, so two requests with the
  // same token cannot both find it unused.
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
    // Commits before throwing; otherwise the destructor's rollback would bring the session back to
    // life.
    tx.commit();
    throw refusal(QStringLiteral("refresh_token_already_used"), QStringLiteral("Invalid Refresh Token: Already Used"), 400);
  }
  if (revoked || disabled) {
    refuseEndedMember(uid, 400);
    throw refusal(QStringLiteral("session_not_found"), QStringLiteral("Session not found"), 400);
  }
  // Marking the old token and issuing the new one share the transaction: if issuing fails, the old
  // token remains usable and the client can try again.
  db_->run(QStringLiteral("UPDATE refresh_tokens SET used = 1 WHERE token_hash = ?"), sha256Hex(refreshToken));
  if (!address.isEmpty()) renewLoginAddress(uid, address);
  Payload out = issueSession(uid, sid, aal);
  tx.commit();
  return out;
}

// Marks the rows and deletes nothing. Access tokens still within their time stop working as well,
// since authenticate looks at the session's row.
void BackendStore::logout(const Identity& who, bool everySession) {
  if (everySession) {
    revokeSessionsOf(who.userId);
    return;
  }
  db_->run(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE id = ?"), who.sessionId);
}

// Opens no transaction of its own, because setPassword calls it inside one.
void BackendStore::revokeSessionsOf(const QString& userId) {
  db_->run(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE user_id = ?"), userId);
}

// Checks the signature, then the expiry, then the session. Just the user and session ids are taken
// from the token; kind, business, party and aal come from the database, so a change to them counts
// from the next request on and not from the next token.
Identity BackendStore::authenticate(const QByteArray& bearer) const {
  auto bad = [](const QString& m) { return refusal(QStringLiteral("PGRST301"), m, 401); };
  auto claims = readToken(bearer);
  if (!claims) throw bad(QStringLiteral("JWT invalid"));
  if (claims->i64(QStringLiteral("exp")) <= QDateTime::currentSecsSinceEpoch()) throw bad(QStringLiteral("JWT expired"));
  Identity who;
  who.userId = claims->str(QStringLiteral("sub"));
  who.sessionId = claims->str(QStringLiteral("session_id"));
  // The session must belong to the user named in the same token, and the join drops sessions whose
  // user no longer exists.
  auto s = db_->prepare(QStringLiteral(
      "SELECT s.revoked, s.aal, u.kind, u.business_id, u.party_id, u.disabled FROM sessions s JOIN users u ON u.id = s.user_id"
      " WHERE s.id = ? AND s.user_id = ?"));
  s->bindAll(who.sessionId, who.userId);
  if (!s->step()) throw bad(QStringLiteral("JWT invalid"));
  // Disabling a user ends their sessions through this test, without touching the sessions table.
  const bool revoked = s->i64(0) != 0 || s->i64(5) != 0;
  who.aal = s->text(1);
  who.kind = s->text(2);
  who.businessId = s->optText(3).value_or(QString());
  who.partyId = s->optText(4).value_or(QString());
  s->reset();
  if (revoked) {
    refuseEndedMember(who.userId, 401);
    throw bad(QStringLiteral("Session ended"));
  }
  // A session below aal2 is pending once the user has a verified factor. An unverified one does
  // not count, so an enrolment that was begun and left does not lock the user out.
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
  // The code depends on the number of the 30-second step: seconds 30 to 59 all give counter 1. The
  // loop writes it as eight bytes with the highest first, so 1 becomes seven zero bytes and then
  // 01.
  quint64 counter = quint64(unixSeconds / 30);
  QByteArray msg(8, 0);
  for (int i = 7; i >= 0; --i) {
    msg[i] = char(counter & 0xff);
    counter >>= 8;
  }
  const QByteArray h = QMessageAuthenticationCode::hash(msg, key, QCryptographicHash::Sha1);
  // The low four bits of the last byte pick where the four bytes are read, from 0 to 15. A SHA-1
  // result has 20 bytes, so the highest index used, 15 + 3 = 18, is still inside. The 0x7f mask
  // drops the top bit and leaves a 31-bit number.
  const int off = h[h.size() - 1] & 0x0f;
  const quint32 bin = (quint32(quint8(h[off]) & 0x7f) << 24) | (quint32(quint8(h[off + 1])) << 16) |
                      (quint32(quint8(h[off + 2])) << 8) | quint32(quint8(h[off + 3]));
  // Leading zeros belong to the code: 1234 becomes "001234", and verifyFactor compares it as text.
  return QStringLiteral("%1").arg(bin % 1000000, 6, 10, QLatin1Char('0'));
}

Payload BackendStore::listFactors(const Identity& who) const {
  Payload u = userJson(who.userId);
  Payload out;
  out.json()["all"] = u.json()["factors"];
  return out;
}

// Guards enrolling and removing factors, so a session that has given the password alone cannot
// change the second step. challenge and verifyFactor must not call it, since a pending session
// needs them to finish.
void BackendStore::requireFullSession(const Identity& who) {
  if (who.mfaPending)
    throw refusal(QStringLiteral("insufficient_aal"), QStringLiteral("Two-factor sign-in is not finished: give the code first"), 403);
}

// The factor is stored as unverified and does not affect sign-ins until verifyFactor accepts a
// first code. The plain secret is given out in this reply, while the database gets it sealed.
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
  // All three values go into one arg() call, which fills the places in a single pass. With chained
  // calls, a "%40" from the encoded e-mail address could be taken for a place marker.
  totp.set(QStringLiteral("uri"), QStringLiteral("otpauth://totp/%1:%2?secret=%3&issuer=%1")
                                      .arg(QString::fromLatin1(QUrl::toPercentEncoding(issuer)),
                                           QString::fromLatin1(QUrl::toPercentEncoding(email)), secret));
  Payload out;
  out.set(QStringLiteral("id"), id).set(QStringLiteral("type"), "totp").set(QStringLiteral("friendly_name"), friendlyName);
  out.set(QStringLiteral("totp"), totp);
  return out;
}

// Counting comes before the factor is looked up, so requests with an unknown factor id use up the
// allowance too. When the account is over its limit the address is not counted, since the second
// test is then skipped.
Payload BackendStore::challenge(const Identity& who, const QString& factorId, const QString& address) {
  // Challenges are counted per account and per address within the hour, as code sends
  // are: each one is a row and a chance at a code.
  if (!countSend(QStringLiteral("challenge:") + who.userId, kChallengesPerAccount) ||
      (!address.isEmpty() && !countSend(QStringLiteral("challenge-from:") + address, kChallengesPerAddress)))
    throw refusal(QStringLiteral("over_request_rate_limit"), QStringLiteral("Too many two-factor challenges; try again later"), 429);
  // Expired challenges of all users are cleared whenever a new one is asked for, which keeps the
  // table small.
  db_->run(QStringLiteral("DELETE FROM challenges WHERE expires_at < ?"), QDateTime::currentSecsSinceEpoch());
  auto s = db_->prepare(QStringLiteral("SELECT 1 FROM factors WHERE id = ? AND user_id = ?"));
  s->bindAll(factorId, who.userId);
  // The factor must belong to the caller; someone else's id gets the same answer as one that does
  // not exist. Its status is not asked, because a new factor needs a challenge to become verified.
  if (!s->step()) throw refusal(QStringLiteral("mfa_factor_not_found"), QStringLiteral("Factor not found"), 404);
  s->reset();
  const QString id = uuidV4();
  const qint64 exp = QDateTime::currentSecsSinceEpoch() + 300;
  db_->run(QStringLiteral("INSERT INTO challenges(id, factor_id, expires_at) VALUES (?, ?, ?)"), id, factorId, exp);
  Payload out;
  out.set(QStringLiteral("id"), id).set(QStringLiteral("type"), "totp").set(QStringLiteral("expires_at"), exp);
  return out;
}

// The transaction covers reading the failures and writing them back, so tries made at the same
// time cannot start from the same count.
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
  // The window starts at the first wrong code and later ones do not move it. With the first at
  // second 1000, five failures block the factor until 1300, when the count starts again from 0.
  if (started - windowStart >= kFactorWindowSeconds) failures = 0, windowStart = started;
  if (failures >= kFactorTries)
    throw refusal(QStringLiteral("too_many_attempts"), QStringLiteral("Too many wrong codes; try again later"), 429);
  // The three conditions tie the challenge to the factor and the factor to the caller, so a
  // challenge made for one factor cannot be answered with another.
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
  // The challenge goes before the code is looked at, so it is good for one try, right or wrong.
  db_->run(QStringLiteral("DELETE FROM challenges WHERE id = ?"), challengeId);
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // A code counts once: its time step must come after the last one this factor accepted
  // (a replayed or older code is a wrong one).
  qint64 step = -1;
  // Accepts the code of the step before, the current one and the one after, to allow for clocks
  // that differ. At second 1000000 these are steps 33332, 33333 and 33334. What is kept is the
  // step that matched, not the time.
  for (int off = -1; off <= 1; ++off)
    if (totpCode(secret, now + off * 30) == code.trimmed()) step = (now + off * 30) / 30;
  auto last = db_->prepare(QStringLiteral("SELECT last_step FROM factor_steps WHERE factor_id = ?"));
  last->bindAll(factorId);
  // If step 33333 was accepted last, the same code again or the one of 33332 sets step back to -1.
  // A factor with no accepted code yet has no row and skips this.
  if (last->step() && step <= last->i64(0)) step = -1;
  last->reset();
  const bool ok = step >= 0;
  // An expired challenge fails even with the right code and counts as a failure. The code's step
  // is not recorded then, so the same code can still be used with a new challenge.
  if (!ok || exp < now) {
    db_->run(QStringLiteral("INSERT OR REPLACE INTO factor_attempts(factor_id, failures, window_start) VALUES (?, ?, ?)"), factorId,
             failures + 1, windowStart);
    tx.commit();  // the used challenge stays gone, the failure counts
    throw refusal(QStringLiteral("mfa_verification_failed"), QStringLiteral("Invalid TOTP code entered"), 422);
  }
  db_->run(QStringLiteral("DELETE FROM factor_attempts WHERE factor_id = ?"), factorId);
  // Stored in the same transaction as the new tokens, so a code cannot open a session without
  // being marked as used.
  db_->run(QStringLiteral("INSERT OR REPLACE INTO factor_steps(factor_id, last_step) VALUES (?, ?)"), factorId, step);
  // The first accepted code completes the enrolment; for a factor already verified this changes
  // nothing.
  db_->run(QStringLiteral("UPDATE factors SET status = 'verified' WHERE id = ?"), factorId);
  // The row has to be raised as well as the claim, because authenticate and refreshGrant read the
  // level from it.
  db_->run(QStringLiteral("UPDATE sessions SET aal = 'aal2' WHERE id = ?"), who.sessionId);
  Payload out = issueSession(who.userId, who.sessionId, QStringLiteral("aal2"));
  tx.commit();
  return out;
}

void BackendStore::unenroll(const Identity& who, const QString& factorId) {
  requireFullSession(who);
  // One statement both deletes and checks the owner: no row changed means the factor is unknown or
  // someone else's, and both get the same 404.
  if (db_->run(QStringLiteral("DELETE FROM factors WHERE id = ? AND user_id = ?"), factorId, who.userId) == 0)
    throw refusal(QStringLiteral("mfa_factor_not_found"), QStringLiteral("Factor not found"), 404);
}

}  // namespace qirvane::localbackend
