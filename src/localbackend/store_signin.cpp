// The owner sign-in helpers of the store: one-time codes for password reset, account
// recovery and e-mail checks ("auth-otp"), and the desktop QR sign-in ("qr-login").
//
// Codes are six digits, kept only as salted hashes, live for codeSeconds and allow five
// tries. A QR nonce is a random text the desktop shows; the phone approves it with its
// own session, and the desktop's next poll receives a new session of that user once.
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "core/util/uuid.h"
#include "localbackend/backend_store.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

using Json = Payload::Json;

namespace {

constexpr int kCodeTries = 5;
// Tries and sends are counted per target within an hour: a new code keeps the tries
// the earlier ones used.
constexpr qint64 kCodeWindowSeconds = 3600;
constexpr int kSendsPerTarget = 5;
constexpr int kSendsPerCaller = 10;
constexpr int kPinFreeTries = 5;
constexpr int kPinFreeTriesPerCaller = 20;
// A mail drop past this size starts over.
constexpr qint64 kMailDropBytes = qint64(1) << 20;

Payload codeError(const QString& code, int status, int* out) {
  *out = status;
  Payload p;
  p.set(QStringLiteral("error"), code);
  return p;
}

QString sha256Of(const QString& s) {
  return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newCode() { return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0')); }

QString newNonce() {
  QByteArray raw(32, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), 8);
  return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

qint64 nowSecs() { return QDateTime::currentSecsSinceEpoch(); }

// What a mailed code is for, as its message says it.
QString codeSubject(const QString& purpose) {
  if (purpose == QLatin1String("reset")) return QStringLiteral("Reset your password");
  if (purpose == QLatin1String("recover")) return QStringLiteral("Recover your account");
  if (purpose == QLatin1String("verify")) return QStringLiteral("Confirm your e-mail address");
  if (purpose.startsWith(QLatin1String("danger:new_email:"))) return QStringLiteral("Confirm your new login e-mail");
  if (purpose == QLatin1String("danger:change_email")) return QStringLiteral("Change your login e-mail");
  if (purpose == QLatin1String("danger:delete_business")) return QStringLiteral("Delete a business");
  if (purpose == QLatin1String("danger:reset_business")) return QStringLiteral("Empty a business");
  if (purpose == QLatin1String("danger:delete_account")) return QStringLiteral("Delete your account");
  if (purpose == QLatin1String("danger:bulk_delete")) return QStringLiteral("Delete many records");
  if (purpose == QLatin1String("danger:replace_data")) return QStringLiteral("Replace your data from a backup");
  return QStringLiteral("Your Qirvane code");
}

}  // namespace

std::function<void(const QString&, const QString&, const QString&)> BackendStore::mailDrop(const QString& file) {
  return [file](const QString& address, const QString& purpose, const QString& code) {
    // The file is the owner's alone from its first byte; past its size limit it starts
    // over, so that a flood of sends cannot fill the disk.
    const bool over = QFileInfo(file).size() > kMailDropBytes;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | (over ? QIODevice::Truncate : QIODevice::Append),
                  QFile::ReadOwner | QFile::WriteOwner))
      return;
    protectFile(file);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One message of the mbox form, which mail programs open as a folder.
    const QString message = QStringLiteral("From qirvane-backend %1\nDate: %2\nTo: %3\nSubject: %4\n\n"
                                           "Your code: %5\nIf you did not ask for it, ignore this message.\n\n")
                                .arg(now.toString(QStringLiteral("ddd MMM d HH:mm:ss yyyy")), now.toString(Qt::RFC2822Date),
                                     address, codeSubject(purpose), code);
    out.write(message.toUtf8());
  };
}

void BackendStore::createSigninSchema() {
  db_->exec(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS auth_codes (purpose TEXT NOT NULL, address TEXT NOT NULL, code_hash TEXT NOT NULL,"
      " salt TEXT NOT NULL, expires_at INTEGER NOT NULL, tries INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (purpose, address));"
      "CREATE TABLE IF NOT EXISTS qr_logins (nonce_hash TEXT PRIMARY KEY, status TEXT NOT NULL, user_id TEXT,"
      " expires_at INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS session_revocations (session_id TEXT PRIMARY KEY, revoked_at TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS code_windows (key TEXT PRIMARY KEY, started_at INTEGER NOT NULL, sends INTEGER NOT NULL,"
      " tries INTEGER NOT NULL);"
      // The last time step of a two-factor code each factor accepted.
      "CREATE TABLE IF NOT EXISTS factor_steps (factor_id TEXT PRIMARY KEY, last_step INTEGER NOT NULL);"));
}

bool BackendStore::countSend(const QString& key, int limit) {
  const qint64 now = nowSecs();
  db_->run(QStringLiteral("DELETE FROM code_windows WHERE key = ? AND started_at <= ?"), key, now - kCodeWindowSeconds);
  db_->run(QStringLiteral("INSERT INTO code_windows(key, started_at, sends, tries) VALUES (?, ?, 0, 0) ON CONFLICT(key) DO NOTHING"), key, now);
  auto s = db_->prepare(QStringLiteral("SELECT sends FROM code_windows WHERE key = ?"));
  s->bindAll(key);
  const qint64 sends = s->step() ? s->i64(0) : 0;
  s->reset();
  if (sends >= limit) return false;
  db_->run(QStringLiteral("UPDATE code_windows SET sends = sends + 1 WHERE key = ?"), key);
  return true;
}

Payload BackendStore::issueCode(const QString& purpose, const QString& address, int* status, bool deliver) {
  if (!options_.sendCode && !options_.revealCodes) return codeError(QStringLiteral("mail_unavailable"), 503, status);
  const QString window = purpose + QLatin1Char(':') + address;
  if (!countSend(window, kSendsPerTarget)) return codeError(QStringLiteral("too_many_requests"), 429, status);
  auto w = db_->prepare(QStringLiteral("SELECT tries FROM code_windows WHERE key = ?"));
  w->bindAll(window);
  const qint64 tries = w->step() ? w->i64(0) : 0;
  w->reset();
  const QString code = newCode();
  const QString salt = uuidV4();
  db_->run(QStringLiteral("INSERT OR REPLACE INTO auth_codes(purpose, address, code_hash, salt, expires_at, tries)"
                          " VALUES (?, ?, ?, ?, ?, ?)"),
           purpose, address, sha256Of(salt + code), salt, nowSecs() + options_.codeSeconds, tries);
  if (options_.sendCode && deliver) options_.sendCode(address, purpose, code);
  Payload out;
  out.set(QStringLiteral("ok"), true);
  // (A code sent to nobody is not revealed either: only a real account's code is.)
  if (options_.revealCodes && deliver) out.set(QStringLiteral("devCode"), code);
  return out;
}

QString BackendStore::spendCode(const QString& purpose, const QString& address, const QString& code, bool keep) {
  auto s = db_->prepare(QStringLiteral("SELECT code_hash, salt, expires_at, tries FROM auth_codes WHERE purpose = ? AND address = ?"));
  s->bindAll(purpose, address);
  if (!s->step()) return QStringLiteral("no_code");
  const QString hash = s->text(0), salt = s->text(1);
  const qint64 expires = s->i64(2), tries = s->i64(3);
  s->reset();
  if (expires <= nowSecs() || tries >= kCodeTries) {
    db_->run(QStringLiteral("DELETE FROM auth_codes WHERE purpose = ? AND address = ?"), purpose, address);
    return QStringLiteral("expired");
  }
  if (code.trimmed().isEmpty() || sha256Of(salt + code.trimmed()) != hash) {
    db_->run(QStringLiteral("UPDATE auth_codes SET tries = tries + 1 WHERE purpose = ? AND address = ?"), purpose, address);
    db_->run(QStringLiteral("UPDATE code_windows SET tries = tries + 1 WHERE key = ?"), purpose + QLatin1Char(':') + address);
    return QStringLiteral("wrong_code");
  }
  if (!keep) db_->run(QStringLiteral("DELETE FROM auth_codes WHERE purpose = ? AND address = ?"), purpose, address);
  return {};
}

Payload BackendStore::authCodeAction(const QString& action, const Payload& body, int* status, const QString& caller) {
  // The owner whose login e-mail is this address.
  auto ownerByEmail = [&](const QString& email) -> std::optional<QString> {
    auto s = db_->prepare(QStringLiteral("SELECT id FROM users WHERE kind = 'owner' AND disabled = 0 AND email = ?"));
    s->bindAll(email.trimmed().toLower());
    if (!s->step()) return std::nullopt;
    const QString id = s->text(0);
    s->reset();
    return id;
  };
  // The owner whose profile names this recovery address, with the profile's PIN hash.
  struct Recovery {
    QString userId, email, pinHash;
  };
  auto ownerByRecovery = [&](const QString& address) -> std::optional<Recovery> {
    auto s = db_->prepare(QStringLiteral(
        "SELECT u.id, u.email, json_extract(p.body, '$.backup_pin_hash') FROM \"%1\" p JOIN users u ON u.id = p.row_id"
        " WHERE u.kind = 'owner' AND u.disabled = 0 AND lower(trim(json_extract(p.body, '$.recovery_email'))) = ? LIMIT 1")
                              .arg(storeTableName(QStringLiteral("profiles"))));
    s->bindAll(address.trimmed().toLower());
    if (!s->step()) return std::nullopt;
    Recovery r{s->text(0), s->text(1), s->text(2)};
    s->reset();
    return r;
  };
  // A given PIN must match the profile's; no PIN given checks nothing (the PIN is optional).
  const QString pin = body.str(QStringLiteral("pin")).trimmed();
  auto pinMatches = [&](const Recovery& r) {
    if (pin.isEmpty()) return true;
    return !r.pinHash.isEmpty() && sha256Of(options_.backupPinSalt + QStringLiteral(":") + pin) == r.pinHash;
  };
  // PIN guesses are counted per recovery address and per caller, as passwords are.
  auto pinLimits = [&](const QString& address) {
    return QList<GuessLimit>{{QStringLiteral("pin:") + address, kPinFreeTries, 900},
                             {QStringLiteral("pin-from:") + caller, kPinFreeTriesPerCaller, 900}};
  };
  auto ok = [] {
    Payload p;
    p.set(QStringLiteral("ok"), true);
    return p;
  };
  const QString email = body.str(QStringLiteral("email")).trimmed().toLower();

  if (action == QLatin1String("send")) {
    if (body.str(QStringLiteral("purpose")) != QLatin1String("reset")) return codeError(QStringLiteral("bad_request"), 400, status);
    // Known or not, the answer is the same: the code is mailed only to a real account,
    // and an unknown address gets one that nobody receives (so its verify step answers
    // as a known one's does).
    return issueCode(QStringLiteral("reset"), email, status, ownerByEmail(email).has_value());
  }
  if (action == QLatin1String("verify-reset")) {
    const auto uid = ownerByEmail(email);
    const QString password = body.str(QStringLiteral("newPassword"));
    StoreTx tx(*db_);
    const QString failed = spendCode(QStringLiteral("reset"), email, body.str(QStringLiteral("code")));
    if (!failed.isEmpty()) {
      tx.commit();  // the try counts
      return codeError(failed, 400, status);
    }
    if (password.size() < 8) return codeError(QStringLiteral("weak_password"), 400, status);
    if (uid) {
      db_->run(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), hashPassword(password), *uid);
      revokeSessionsOf(*uid);
    }
    tx.commit();
    return ok();
  }
  if (action == QLatin1String("recover-start") || action == QLatin1String("recover-verify")) {
    // Until the code step, a known address, an unknown one, a right PIN and a wrong one
    // all answer alike: the code goes to a known recovery address whatever the PIN, and
    // the PIN is checked with the code.
    const QString address = body.str(QStringLiteral("recoveryEmail")).trimmed().toLower();
    if (!pin.isEmpty() && guessWait(pinLimits(address)) > 0) return codeError(QStringLiteral("too_many_requests"), 429, status);
    const auto owner = ownerByRecovery(address);
    if (action == QLatin1String("recover-start")) {
      // Every start with a PIN counts as a try (right or wrong), so that the limit tells
      // nothing about the PINs tried; a finished recovery clears the address's count.
      if (!pin.isEmpty()) recordFailures(pinLimits(address));
      return issueCode(QStringLiteral("recover"), address, status, owner.has_value());
    }
    const QString password = body.str(QStringLiteral("newPassword"));
    StoreTx tx(*db_);
    const QString failed = spendCode(QStringLiteral("recover"), address, body.str(QStringLiteral("code")));
    if (!failed.isEmpty()) {
      tx.commit();
      return codeError(failed, 400, status);
    }
    if (password.size() < 8) return codeError(QStringLiteral("weak_password"), 400, status);
    if (!owner || !pinMatches(*owner)) {
      if (!pin.isEmpty()) recordFailures(pinLimits(address));
      tx.commit();  // the code is spent and the failure counts
      return codeError(owner ? QStringLiteral("wrong_pin") : QStringLiteral("wrong_code"), 400, status);
    }
    db_->run(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), hashPassword(password), owner->userId);
    revokeSessionsOf(owner->userId);
    db_->run(QStringLiteral("DELETE FROM login_failures WHERE key = ?"), pinLimits(address).first().key);
    tx.commit();
    Payload out;
    out.set(QStringLiteral("email"), owner->email);
    return out;
  }
  if (action == QLatin1String("send-verify-email")) {
    if (!email.contains(QLatin1Char('@'))) return codeError(QStringLiteral("bad_email"), 400, status);
    // Sent without signing in: limited per caller address as well as per target.
    if (!caller.isEmpty() && !countSend(QStringLiteral("verify-from:") + caller, kSendsPerCaller))
      return codeError(QStringLiteral("too_many_requests"), 429, status);
    return issueCode(QStringLiteral("verify"), email, status);
  }
  if (action == QLatin1String("check-verify-email")) {
    StoreTx tx(*db_);
    const QString failed = spendCode(QStringLiteral("verify"), email, body.str(QStringLiteral("code")));
    tx.commit();
    if (!failed.isEmpty()) return codeError(failed, 400, status);
    return ok();
  }
  return codeError(QStringLiteral("not_found"), 404, status);
}

Payload BackendStore::qrLoginFunction(const std::optional<Identity>& who, const QString& sub, const Payload& body,
                                      int* status) {
  const qint64 now = nowSecs();
  db_->run(QStringLiteral("DELETE FROM qr_logins WHERE expires_at < ?"), now - 3600);
  if (sub == QLatin1String("create")) {
    const QString nonce = newNonce();
    db_->run(QStringLiteral("INSERT INTO qr_logins(nonce_hash, status, expires_at) VALUES (?, 'pending', ?)"), sha256Of(nonce),
             now + options_.qrSeconds);
    Payload out;
    out.set(QStringLiteral("nonce"), nonce).set(QStringLiteral("expiresInSec"), options_.qrSeconds);
    return out;
  }
  const QString nonceHash = sha256Of(body.str(QStringLiteral("nonce")));
  auto s = db_->prepare(QStringLiteral("SELECT status, user_id, expires_at FROM qr_logins WHERE nonce_hash = ?"));
  s->bindAll(nonceHash);
  if (!s->step()) return codeError(QStringLiteral("not_found"), 404, status);
  QString state = s->text(0);
  const QString userId = s->text(1);
  const qint64 expires = s->i64(2);
  s->reset();
  if (state != QLatin1String("used") && expires <= now) state = QStringLiteral("expired");

  if (sub == QLatin1String("approve")) {
    // The phone signs the desktop in as its own user: a signed-in owner only (the call rule).
    if (state != QLatin1String("pending")) return codeError(state, 409, status);
    db_->run(QStringLiteral("UPDATE qr_logins SET status = 'approved', user_id = ? WHERE nonce_hash = ?"), who->userId, nonceHash);
    Payload out;
    out.set(QStringLiteral("ok"), true);
    return out;
  }
  if (sub != QLatin1String("poll")) return codeError(QStringLiteral("not_found"), 404, status);
  Payload out;
  if (state != QLatin1String("approved")) {
    out.set(QStringLiteral("status"), state);
    return out;
  }
  // Handed over once: the nonce is spent by the poll that receives the session.
  StoreTx tx(*db_);
  db_->run(QStringLiteral("UPDATE qr_logins SET status = 'used' WHERE nonce_hash = ?"), nonceHash);
  const QString sid = uuidV4();
  db_->run(QStringLiteral("INSERT INTO sessions(id, user_id, aal, created_at) VALUES (?, ?, 'aal1', ?)"), sid, userId, nextStamp());
  Payload session = issueSession(userId, sid, QStringLiteral("aal1"));
  tx.commit();
  out.set(QStringLiteral("status"), "approved").set(QStringLiteral("session"), session);
  return out;
}

Payload BackendStore::memberDevices(const Identity& who, const QString& name, const Payload& args) {
  const QString biz = args.str(QStringLiteral("p_business_id"));
  const QString userId = args.str(QStringLiteral("p_user_id"));
  if (biz.isEmpty() || !isOwner(who.userId, biz)) throw refusal(QStringLiteral("42501"), QStringLiteral("permission denied for business"), 403);
  auto k = db_->prepare(QStringLiteral("SELECT 1 FROM users WHERE id = ? AND kind = 'staff' AND business_id = ?"));
  k->bindAll(userId, biz);
  const bool staff = k->step();
  k->reset();
  if (!staff) throw refusal(QStringLiteral("P0002"), QStringLiteral("no such member"), 404);
  if (name == QLatin1String("revoke_member_device")) {
    const QString device = args.str(QStringLiteral("p_device_id"));
    StoreTx tx(*db_);
    auto s = db_->prepare(QStringLiteral("SELECT 1 FROM sessions WHERE id = ? AND user_id = ?"));
    s->bindAll(device, userId);
    const bool found = s->step();
    s->reset();
    if (!found) throw refusal(QStringLiteral("P0002"), QStringLiteral("no such device"), 404);
    db_->run(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE id = ?"), device);
    db_->run(QStringLiteral("INSERT OR IGNORE INTO session_revocations(session_id, revoked_at) VALUES (?, ?)"), device, nextStamp());
    tx.commit();
    return Payload(Json(nullptr));
  }
  // Each session a login opened stands for one device.
  Json rows = Json::array();
  auto s = db_->prepare(QStringLiteral(
      "SELECT s.id, s.created_at, r.revoked_at FROM sessions s LEFT JOIN session_revocations r ON r.session_id = s.id"
      " WHERE s.user_id = ? ORDER BY s.created_at DESC"));
  s->bindAll(userId);
  while (s->step()) {
    Json row = Json::object();
    row["id"] = s->text(0).toStdString();
    row["device_id"] = s->text(0).toStdString();
    row["platform"] = nullptr;
    row["model"] = nullptr;
    row["app_version"] = nullptr;
    row["last_seen_at"] = s->text(1).toStdString();
    if (s->isNull(2)) row["revoked_at"] = nullptr;
    else row["revoked_at"] = s->text(2).toStdString();
    rows.push_back(row);
  }
  return Payload(rows);
}

}  // namespace qirvane::localbackend
