// The engagement side of the store: the "referral-engine" server function (invite
// codes, binds, the inviter's status, the identity-check link, the payout account and
// withdrawal requests), the device records that presence and remote logout read
// (devices, device logins, presence sessions, referral usage) and the "push-fcm"
// requests, which this backend records instead of delivering.
//
// Money, identity checks and payouts are settled by hand: the operators write the
// figures and the check's outcome into the store's referral_accounts table.
#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "core/engage/referral_service.h"
#include "core/util/uuid.h"
#include "localbackend/backend_store.h"
#include "localbackend/secret_box.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

using Json = Payload::Json;

namespace engage_store {

// A code as the server keeps it: letters and digits only, upper case, 4 to 12 long
// (the store links without the app's engagement code, so it checks codes itself).
QString storeReferralCode(const std::optional<QString>& text) {
  // Separators are dropped rather than refused, so "ab-12 cd" becomes "AB12CD". The explicit
  // ranges keep out letters beyond plain A to Z, which a general letter test would let through.
  QString out;
  for (const QChar c : text.value_or(QString()).toUpper())
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) out += c;
  // The length is judged after filtering. An empty result means "no usable code", and the bind
  // route answers it like a code nobody holds.
  return out.size() < 4 || out.size() > 12 ? QString() : out;
}

// Sets the HTTP status through the out pointer and returns the body, so a route can refuse in one
// return statement. Success answers leave the status alone, because function() has already set it
// to 200.
Payload errorAnswer(const QString& code, int status, int* out) {
  *out = status;
  Payload p;
  p.set(QStringLiteral("error"), code);
  return p;
}

Payload okAnswer() {
  Payload p;
  p.set(QStringLiteral("ok"), true);
  return p;
}

// UTC in one fixed-width layout, so comparing two of these texts also compares their times. The
// status route's ORDER BY bound_at relies on that.
QString nowIso() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// Device ids, tokens and short texts the clients send: bounded, never empty.
bool goodId(const QString& s) { return !s.trimmed().isEmpty() && s.size() <= 100; }

// Who may read and write the engagement tables over REST: the caller's own rows only;
// a revocation is the backend's to set and never a client's to clear.
const QStringList& tableNames() {
  // These names must match the layouts loadEngageTables() registers. A table added there but not
  // here is not recognised by isEngageTable().
  static const QStringList names{QStringLiteral("devices"), QStringLiteral("device_logins"), QStringLiteral("presence_sessions")};
  return names;
}

// The account number as the status shows it: its last four characters.
QString masked(const QString& number) { return QStringLiteral("****") + number.right(4); }

// A bank account by its IBAN (PK, two check digits, 20 letters or digits), a wallet by
// its mobile number (03 and nine digits; +92 or 92 in front count as the leading 0).
std::optional<QString> normalAccountNumber(const QString& kind, const QString& typed) {
  // Spaces, dashes and a leading plus go first, so the patterns below see one unbroken string.
  // Letters outside A to Z survive this loop but fail both patterns.
  QString n;
  for (const QChar c : typed.toUpper())
    if (c.isLetterOrNumber()) n += c;
  static const QRegularExpression iban(QStringLiteral("^PK[0-9]{2}[A-Z0-9]{20}$"));
  static const QRegularExpression mobile(QStringLiteral("^03[0-9]{9}$"));
  // Only "bank" takes the IBAN path and every other kind is read as a mobile wallet, so the caller
  // must check the kind against its own list first.
  if (kind == QLatin1String("bank")) return iban.match(n).hasMatch() ? std::optional<QString>(n) : std::nullopt;
  // "+92 300 1234567" has become "923001234567", 12 characters, and turns into "03001234567". The
  // length test keeps shorter or longer input that merely begins with 92 from being rewritten.
  if (n.startsWith(QLatin1String("92")) && n.size() == 12) n = QLatin1Char('0') + n.mid(2);
  return mobile.match(n).hasMatch() ? std::optional<QString>(n) : std::nullopt;
}

QString newInviteCode() {
  // 23 letters and 8 digits, without I, L, O, 0 and 1, which are easily misread. The bound of 31
  // below is the length of this string, so the two must change together.
  static const char* alphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
  QString out;
  // Eight characters fit the 4 to 12 that storeReferralCode() accepts, and all are upper case or
  // digits, so a code made here passes that filter unchanged. Uniqueness is not checked here; the
  // status route does that.
  for (int i = 0; i < 8; ++i) out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(31)]);
  return out;
}

}  // namespace engage_store

// The keys carry rules the routes lean on: one code per user and no code shared, one inviter per
// invitee, one account row per user. Money is whole paisa. Times are ISO text, except the token
// expiry, which is in epoch seconds to compare with the clock. The defaults matter too: a new link
// starts as 'joined', a new withdrawal as 'open', and an account row can be inserted from the user
// id alone. Since existing tables are skipped, a column added here does not reach a database that
// already has the table.
void BackendStore::createEngageSchema() {
  db_->exec(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS referral_codes (user_id TEXT PRIMARY KEY, code TEXT NOT NULL UNIQUE);"
      "CREATE TABLE IF NOT EXISTS referral_links (invitee_id TEXT PRIMARY KEY, inviter_id TEXT NOT NULL, code TEXT NOT NULL,"
      " source TEXT NOT NULL, device_id TEXT, stage TEXT NOT NULL DEFAULT 'joined', bound_at TEXT NOT NULL);"
      "CREATE INDEX IF NOT EXISTS referral_links_inviter ON referral_links (inviter_id, bound_at);"
      "CREATE TABLE IF NOT EXISTS referral_accounts (user_id TEXT PRIMARY KEY, kyc_status TEXT NOT NULL DEFAULT 'none',"
      " kyc_reason TEXT, released_paisa INTEGER NOT NULL DEFAULT 0, clawback_paisa INTEGER NOT NULL DEFAULT 0,"
      " paid_paisa INTEGER NOT NULL DEFAULT 0, held_paisa INTEGER NOT NULL DEFAULT 0, held_unknown INTEGER NOT NULL DEFAULT 0,"
      " payout_kind TEXT, payout_provider TEXT, payout_name TEXT, payout_number_sealed TEXT, payout_number_masked TEXT);"
      "CREATE TABLE IF NOT EXISTS referral_withdrawals (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, amount_paisa INTEGER NOT NULL,"
      " requested_at TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'open');"
      "CREATE TABLE IF NOT EXISTS referral_kyc_tokens (token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS referral_usage (user_id TEXT PRIMARY KEY, last_at TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS push_requests (id TEXT PRIMARY KEY, from_user TEXT NOT NULL, to_user TEXT, business_id TEXT,"
      " title TEXT NOT NULL, body TEXT NOT NULL, data TEXT NOT NULL, at TEXT NOT NULL);"));
}

void BackendStore::loadEngageTables() {
  using K = TableLayout::ValueKind;
  // Builds one layout and registers it under its name. All three tables belong to a user and are
  // kept out of sync, which also means rpc() serves no "my_..._count" procedure for them.
  const auto make = [this](const char* name, std::initializer_list<std::pair<const char*, K>> cols, bool writable) {
    TableLayout t;
    t.name = QString::fromLatin1(name);
    for (const auto& c : cols) t.columns.insert(QString::fromLatin1(c.first), c.second);
    t.userScoped = true;
    t.writable = writable;
    t.synced = false;
    tables_.insert(t.name, t);
  };
  make("devices",
       {{"id", K::Text}, {"user_id", K::Text}, {"fcm_token", K::Text}, {"platform", K::Text}, {"model", K::Text},
        {"app_version", K::Text}, {"last_seen_at", K::Time}, {"deleted_at", K::Time}, {"revoked_at", K::Time}},
       true);
  // Not writable, unlike the other two: the rows are made, refreshed and closed by the
  // touch_device_login and release_device_login procedures in engageRpc().
  make("device_logins",
       {{"id", K::Text}, {"device_id", K::Text}, {"user_id", K::Text}, {"platform", K::Text}, {"model", K::Text},
        {"app_version", K::Text}, {"last_seen_at", K::Time}, {"deleted_at", K::Time}, {"revoked_at", K::Time}},
       false);
  make("presence_sessions",
       {{"id", K::Text}, {"user_id", K::Text}, {"platform", K::Text}, {"started_at", K::Time}, {"last_seen_at", K::Time}}, true);
}

bool BackendStore::isEngageTable(const QString& name) { return engage_store::tableNames().contains(name); }

void BackendStore::checkEngageWrite(const Identity& who, const TableLayout& tbl, const Payload& row,
                                    const std::optional<Payload>& existing) const {
  // Builds the refusal without throwing it, so each check below reads as a single throw. The code
  // and wording are those PostgreSQL uses for a row-level security violation.
  auto forbid = [&] {
    return refusal(QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(tbl.name), 403);
  };
  // Both sides are checked: the new row must name the caller, and so must the row it replaces.
  // With only the first test, a caller could take over another user's row by writing their own id
  // into it.
  if (row.str(QStringLiteral("user_id")) != who.userId) throw forbid();
  if (existing && existing->str(QStringLiteral("user_id")) != who.userId) throw forbid();
  // The revocation stays as the backend set it.
  const auto revoked = [](const std::optional<Payload>& p) {
    // A missing field and a null one both read as empty, so a client may leave revoked_at out of a
    // row that was never revoked.
    return p && p->has(QStringLiteral("revoked_at")) && !p->isNull(QStringLiteral("revoked_at")) ? p->str(QStringLiteral("revoked_at"))
                                                                                                  : QString();
  };
  // Any difference is refused, in either direction: setting a revocation on a new row, changing
  // its time, or sending null over one that is set.
  if (revoked(row) != revoked(existing)) throw forbid();
}

// ---- device records --------------------------------------------------------------------

Payload BackendStore::engageRpc(const Identity& who, const QString& name, const Payload& args) {
  // rpc() sends just four names here, so the three device procedures are tested by name and
  // whatever falls through to the end is touch_referral_usage. A fifth name routed here needs its
  // own branch above that ending.
  requireFullSession(who);
  const TableLayout* devices = table(QStringLiteral("devices"));
  const TableLayout* logins = table(QStringLiteral("device_logins"));
  auto badArgument = [](const char* what) {
    return refusal(QStringLiteral("22023"), QStringLiteral("%1 must be a short text").arg(QString::fromLatin1(what)), 400);
  };
  // The caller's live login row of a device.
  auto liveLogin = [&](const QString& deviceId) -> std::optional<Payload> {
    // Live means not released: only deleted_at is looked at, so a login whose revoked_at is set is
    // still found. The user is part of the search, so two users of one device have separate login
    // rows.
    auto s = db_->prepare(QStringLiteral("SELECT row_id FROM rest_device_logins WHERE user_id = ? AND json_extract(body, '$.device_id') = ?"
                                         " AND json_extract(body, '$.deleted_at') IS NULL LIMIT 1"));
    s->bindAll(who.userId, deviceId);
    if (!s->step()) return std::nullopt;
    const QString id = s->text(0);
    // The id is copied out and the statement reset before storedRow() runs a query of its own.
    s->reset();
    return storedRow(*logins, id);
  };
  if (name == QLatin1String("claim_device")) {
    const QString id = args.str(QStringLiteral("p_id"));
    if (!engage_store::goodId(id)) throw badArgument("p_id");
    // Looked up by device id alone, whoever owns it, because a phone may pass from one user to
    // another and keeps its single record.
    const auto existing = storedRow(*devices, id);
    Payload row;
    row.set(QStringLiteral("id"), id).set(QStringLiteral("user_id"), who.userId);
    row.set(QStringLiteral("platform"), args.str(QStringLiteral("p_platform")).left(20));
    // The field is set only when a token was sent, so a claim without one does not carry an empty
    // token into the record.
    if (const auto token = args.optStr(QStringLiteral("p_fcm_token")); token && !token->isEmpty()) row.set(QStringLiteral("fcm_token"), token->left(4096));
    // Clearing deleted_at brings a previously released device record back into use.
    row.set(QStringLiteral("last_seen_at"), engage_store::nowIso()).setNull(QStringLiteral("deleted_at"));
    // A device that changes hands starts without the previous user's token or revocation.
    if (existing && existing->str(QStringLiteral("user_id")) != who.userId) {
      row.setNull(QStringLiteral("revoked_at"));
      // Needs an explicit null, since a field merely left out would not replace the previous
      // user's token. A token sent with this claim is already in the row and stays.
      if (!row.has(QStringLiteral("fcm_token"))) row.setNull(QStringLiteral("fcm_token"));
    }
    StoreTx tx(*db_);
    writeRow(*devices, row, existing);
    tx.commit();
    return Payload(Json(nullptr));
  }
  if (name == QLatin1String("touch_device_login")) {
    const QString deviceId = args.str(QStringLiteral("p_device_id"));
    if (!engage_store::goodId(deviceId)) throw badArgument("p_device_id");
    // Opened before the lookup, so that finding the live login and writing it are one unit and a
    // device does not end up with two live rows for the same user.
    StoreTx tx(*db_);
    const auto existing = liveLogin(deviceId);
    Payload row;
    // A live login keeps its id and is refreshed in place. After a release there is no live row,
    // so the next touch makes a new one and the released row remains as a record.
    row.set(QStringLiteral("id"), existing ? existing->str(QStringLiteral("id")) : uuidV4());
    row.set(QStringLiteral("device_id"), deviceId).set(QStringLiteral("user_id"), who.userId);
    // The parameters carry the column names with "p_" in front, such as p_model for model. Each is
    // cut to 80 characters rather than refused.
    for (const char* k : {"platform", "model", "app_version"})
      row.set(QString::fromLatin1(k), args.str(QStringLiteral("p_") + QString::fromLatin1(k)).left(80));
    row.set(QStringLiteral("last_seen_at"), engage_store::nowIso());
    writeRow(*logins, row, existing);
    tx.commit();
    return Payload(Json(nullptr));
  }
  if (name == QLatin1String("release_device_login")) {
    const QString deviceId = args.str(QStringLiteral("p_device_id"));
    if (!engage_store::goodId(deviceId)) throw badArgument("p_device_id");
    StoreTx tx(*db_);
    // Releasing a device with no live login writes nothing and still answers normally, so a client
    // may repeat the call.
    if (const auto existing = liveLogin(deviceId)) {
      Payload row;
      row.set(QStringLiteral("deleted_at"), engage_store::nowIso());
      writeRow(*logins, row, existing);
    }
    tx.commit();
    return Payload(Json(nullptr));
  }
  // touch_referral_usage
  db_->run(QStringLiteral("INSERT INTO referral_usage(user_id, last_at) VALUES (?, ?) ON CONFLICT(user_id) DO UPDATE SET last_at = excluded.last_at"),
           who.userId, engage_store::nowIso());
  return Payload(Json(nullptr));
}

// ---- push requests ---------------------------------------------------------------------

Payload BackendStore::pushFunction(const Identity& who, const Payload& body, int* status) {
  const QString title = body.str(QStringLiteral("title"));
  const QString text = body.str(QStringLiteral("body"));
  const auto data = body.object(QStringLiteral("data"));
  // The limits themselves pass: a title of 200 characters is accepted and one of 201 refused. A
  // missing data object is refused as well, which is why it can be dereferenced further down.
  if (title.size() > 200 || text.size() > 2000 || !data) return engage_store::errorAnswer(QStringLiteral("bad_request"), 400, status);
  const auto toUser = body.optStr(QStringLiteral("to_user"));
  const auto biz = body.optStr(QStringLiteral("business_id"));
  if (toUser) {
    // Another user is reached only inside a business both belong to.
    if (!biz || !memberBusinesses(who, false).contains(*biz)) return engage_store::errorAnswer(QStringLiteral("forbidden"), 403, status);
    // Owner or active member, either will do. The member table is searched only when the recipient
    // is not the owner.
    bool member = isOwner(*toUser, *biz);
    if (!member) {
      // IS NOT 0 also holds for NULL, so a member row without an is_active field counts as active.
      // A stored false is extracted as 0 and is left out.
      auto s = db_->prepare(QStringLiteral("SELECT 1 FROM rest_business_members WHERE business_id = ? AND user_id = ?"
                                           " AND json_extract(body, '$.is_active') IS NOT 0 LIMIT 1"));
      s->bindAll(*biz, *toUser);
      member = s->step();
      s->reset();
    }
    if (!member) return engage_store::errorAnswer(QStringLiteral("forbidden"), 403, status);
  }
  db_->run(QStringLiteral("INSERT INTO push_requests(id, from_user, to_user, business_id, title, body, data, at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
           uuidV4(), who.userId, toUser ? QVariant(*toUser) : QVariant(), biz ? QVariant(*biz) : QVariant(), title, text,
           QString::fromStdString(data->json().dump()), engage_store::nowIso());
  // Recorded, not delivered: this backend has no push messaging.
  Payload out = engage_store::okAnswer();
  // Tells the caller plainly that no device was reached, although the request itself succeeded.
  out.set(QStringLiteral("delivered"), 0);
  return out;
}

// ---- referral engine -------------------------------------------------------------------

Payload BackendStore::referralFunction(const Identity& who, const Payload& body, int* status) {
  using engage_store::errorAnswer;
  // The route comes from the body, not from the function's path. Each branch below ends in a
  // return, and the lambdas before them are shared helpers bound to the caller.
  const QString action = body.str(QStringLiteral("route"));
  // Read afresh on each call, so an edit to the stored row counts from the next request. Without
  // the row or its object the defaults apply: cash off, a minimum payout of 50000 paisa (500
  // rupees) and a window of 7 days.
  const Payload config = [&] {
    const auto row = storedRow(*table(QStringLiteral("app_config")), QStringLiteral("referral"));
    return row ? row->object(QStringLiteral("value")).value_or(Payload()) : Payload();
  }();
  const Payload cashConfig = config.object(QStringLiteral("cash")).value_or(Payload());
  // Only a JSON true switches cash on; 1 or "true" leaves it off. contains() comes first because
  // reading a missing key from a constant JSON object is undefined.
  const bool cashOn = cashConfig.json().contains("enabled") && cashConfig.json()["enabled"] == Json(true);
  // At least 1 even when the setting is 0 or negative, so the below-minimum test also turns away
  // an empty balance.
  const qint64 minPayout = std::max<qint64>(1, cashConfig.i64(QStringLiteral("min_payout_paisa"), 50000));
  // Kept within a year: a setting of 0 acts as 1 day and 1000 as 365.
  const qint64 windowDays = std::clamp<qint64>(config.i64(QStringLiteral("code_window_days"), 7), 1, 365);

  // No row and a NULL column both give nullopt. The withdrawal route uses this to see that a
  // payout account was never set, since payout_kind is NULL until then.
  auto scalar = [&](const QString& sql, const QVariant& arg) -> std::optional<QString> {
    auto s = db_->prepare(sql);
    s->bindAll(arg);
    if (!s->step() || s->isNull(0)) {
      s->reset();
      return std::nullopt;
    }
    const QString v = s->text(0);
    s->reset();
    return v;
  };
  // Leaves an existing row as it is and otherwise adds one with the schema's defaults. The status
  // route reads its columns without testing for a row, and the payout route's UPDATE would change
  // nothing without one.
  auto ensureAccount = [&] { db_->run(QStringLiteral("INSERT OR IGNORE INTO referral_accounts(user_id) VALUES (?)"), who.userId); };
  auto kycStatus = [&] {
    return scalar(QStringLiteral("SELECT kyc_status FROM referral_accounts WHERE user_id = ?"), who.userId).value_or(QStringLiteral("none"));
  };
  auto openWithdrawal = [&] {
    return scalar(QStringLiteral("SELECT id FROM referral_withdrawals WHERE user_id = ? AND status = 'open'"), who.userId).has_value();
  };
  // Released minus clawed back minus paid; held money is not part of it. It can fall below zero:
  // 80000 released, 10000 clawed back and 90000 paid give -20000. The status route computes the
  // same sum, so both must change together.
  auto balance = [&]() -> qint64 {
    auto s = db_->prepare(QStringLiteral("SELECT released_paisa - clawback_paisa - paid_paisa FROM referral_accounts WHERE user_id = ?"));
    s->bindAll(who.userId);
    const qint64 v = s->step() ? s->i64(0) : 0;
    s->reset();
    return v;
  };
  // pending is false in each answer because a bind is complete as soon as its row is written.
  auto bindAnswer = [&](bool bound) {
    Payload out = engage_store::okAnswer();
    out.set(QStringLiteral("bound"), bound).set(QStringLiteral("pending"), false);
    return out;
  };

  if (action == QLatin1String("bind")) {
    const QString code = engage_store::storeReferralCode(body.str(QStringLiteral("code")));
    const QString source = body.str(QStringLiteral("source"));
    static const QStringList sources{QStringLiteral("play_referrer"), QStringLiteral("manual_login"), QStringLiteral("manual_settings")};
    if (!sources.contains(source)) return errorAnswer(QStringLiteral("bad_source"), 400, status);
    // Comes before the age and code checks, so an account that already has an inviter hears
    // "already_bound" whatever code it sends.
    if (scalar(QStringLiteral("SELECT inviter_id FROM referral_links WHERE invitee_id = ?"), who.userId))
      return errorAnswer(QStringLiteral("already_bound"), 409, status);
    // Codes count only on new accounts.
    const auto created = scalar(QStringLiteral("SELECT created_at FROM users WHERE id = ?"), who.userId);
    // The first 19 characters are the date and time to the second. Fractions and any zone mark are
    // cut off, so the text is parsed as local time.
    const QDateTime createdAt = created ? QDateTime::fromString(created->left(19), Qt::ISODate) : QDateTime();
    if (createdAt.isValid()) {
      QDateTime utc = createdAt;
      // Relabels the same clock reading as UTC without shifting it; a conversion would move it by
      // the machine's offset.
      utc.setTimeSpec(Qt::UTC);
      // daysTo() counts calendar dates, not spans of 24 hours. With a window of 7, an account made
      // on the 1st can still bind on the 8th (7 is not more than 7) and is too late on the 9th.
      if (utc.daysTo(QDateTime::currentDateTimeUtc()) > windowDays) return errorAnswer(QStringLiteral("too_late"), 409, status);
    }
    // A malformed code skips the query and shares the "bad_code" answer with an unknown one.
    const auto inviter = code.isEmpty() ? std::nullopt : scalar(QStringLiteral("SELECT user_id FROM referral_codes WHERE code = ?"), code);
    if (!inviter) return errorAnswer(QStringLiteral("bad_code"), 404, status);
    if (*inviter == who.userId) return errorAnswer(QStringLiteral("own_code"), 409, status);
    const Payload device = body.object(QStringLiteral("device")).value_or(Payload());
    // Cut to 100 characters, and stored as NULL below when the client sent none.
    const QString deviceId = device.str(QStringLiteral("device_id")).left(100);
    db_->run(QStringLiteral("INSERT INTO referral_links(invitee_id, inviter_id, code, source, device_id, bound_at) VALUES (?, ?, ?, ?, ?, ?)"),
             who.userId, *inviter, code, source, deviceId.isEmpty() ? QVariant() : QVariant(deviceId), engage_store::nowIso());
    return bindAnswer(true);
  }
  if (action == QLatin1String("bind.completeDevice")) {
    // The bind route stores the device id together with the link, so nothing is left to complete:
    // this confirms an existing link and changes no data.
    if (scalar(QStringLiteral("SELECT inviter_id FROM referral_links WHERE invitee_id = ?"), who.userId)) return bindAnswer(true);
    return errorAnswer(QStringLiteral("not_bound"), 404, status);
  }
  if (action == QLatin1String("status")) {
    ensureAccount();
    auto code = scalar(QStringLiteral("SELECT code FROM referral_codes WHERE user_id = ?"), who.userId);
    // The code is made on the first status call and kept from then on. A candidate someone already
    // holds is skipped and a new one drawn; with 31 to the power of 8 possible codes, five clashes
    // in a row are very unlikely, and they end in the server error below.
    for (int tries = 0; !code && tries < 5; ++tries) {
      const QString fresh = engage_store::newInviteCode();
      if (scalar(QStringLiteral("SELECT user_id FROM referral_codes WHERE code = ?"), fresh)) continue;
      db_->run(QStringLiteral("INSERT INTO referral_codes(user_id, code) VALUES (?, ?)"), who.userId, fresh);
      code = fresh;
    }
    if (!code) return errorAnswer(QStringLiteral("server_error"), 500, status);
    Payload out = engage_store::okAnswer();
    out.set(QStringLiteral("enabled"), true).set(QStringLiteral("code"), *code);
    out.set(QStringLiteral("link"), ReferralService::inviteLinkBase() + *code).set(QStringLiteral("mayInvite"), true);
    Json people = Json::array();
    // The LEFT JOIN keeps an invitee whose user row is gone, with an empty name. Ordering by
    // invitee id after the time gives equal times a stable order.
    auto s = db_->prepare(QStringLiteral("SELECT coalesce(u.full_name, ''), l.stage, l.bound_at FROM referral_links l"
                                         " LEFT JOIN users u ON u.id = l.invitee_id WHERE l.inviter_id = ? ORDER BY l.bound_at, l.invitee_id"));
    s->bindAll(who.userId);
    while (s->step()) {
      Json p = Json::object();
      p["name"] = s->text(0).toStdString();
      p["stage"] = s->text(1).toStdString();
      p["joinedAt"] = s->text(2).toStdString();
      people.push_back(p);
    }
    out.json()["referrals"] = people;
    Json cash = Json::object();
    // The reads below go by position: 0 to 4 are the amounts, 5 and 6 the identity check, 7 to 10
    // the payout account. Reordering this list means renumbering them. The sealed number is not
    // selected, so the answer can carry only the masked one.
    auto a = db_->prepare(QStringLiteral("SELECT released_paisa, clawback_paisa, paid_paisa, held_paisa, held_unknown, kyc_status, kyc_reason,"
                                         " payout_kind, payout_provider, payout_name, payout_number_masked FROM referral_accounts WHERE user_id = ?"));
    a->bindAll(who.userId);
    // The result needs no test, as ensureAccount() at the top of this route has made sure of the
    // row.
    a->step();
    cash["enabled"] = cashOn;
    cash["eligible"] = cashOn;
    cash["releasedPaisa"] = a->i64(0);
    cash["clawbackPaisa"] = a->i64(1);
    cash["paidPaisa"] = a->i64(2);
    cash["balancePaisa"] = a->i64(0) - a->i64(1) - a->i64(2);
    cash["heldPaisa"] = a->i64(3);
    cash["heldUnknown"] = a->i64(4);
    cash["minPayoutPaisa"] = minPayout;
    out.json()["cash"] = cash;
    const QString kyc = a->text(5);
    Json kycJson = Json::object();
    kycJson["status"] = kyc.toStdString();
    if (!a->isNull(6)) kycJson["rejectReason"] = a->text(6).toStdString();
    out.json()["kyc"] = kycJson;
    // payout.setAccount fills the payout columns in one UPDATE, so the kind alone tells whether
    // there is an account.
    const bool hasAccount = !a->isNull(7);
    if (hasAccount) {
      Json acc = Json::object();
      acc["kind"] = a->text(7).toStdString();
      if (!a->isNull(8) && !a->text(8).isEmpty()) acc["provider"] = a->text(8).toStdString();
      acc["name"] = a->text(9).toStdString();
      acc["numberMasked"] = a->text(10).toStdString();
      out.json()["payoutAccount"] = acc;
    }
    a->reset();
    auto w = db_->prepare(QStringLiteral("SELECT amount_paisa, requested_at FROM referral_withdrawals WHERE user_id = ? AND status = 'open' LIMIT 1"));
    w->bindAll(who.userId);
    // Kept in a variable because canWithdraw needs it after the statement has been reset.
    const bool open = w->step();
    if (open) {
      Json ow = Json::object();
      ow["amountPaisa"] = w->i64(0);
      ow["requestedAt"] = w->text(1).toStdString();
      out.json()["openWithdrawal"] = ow;
    }
    w->reset();
    const qint64 bal = cash["balancePaisa"].get<qint64>();
    out.set(QStringLiteral("showKycDoors"), cashOn);
    // The same conditions withdraw.request enforces, so keep the two in step. With a minimum of
    // 50000, a balance of 50000 qualifies and 49999 does not. This is only a hint for the app; the
    // request route checks everything again.
    out.set(QStringLiteral("canWithdraw"), cashOn && kyc == QLatin1String("approved") && hasAccount && !open && bal >= minPayout);
    return out;
  }
  if (action == QLatin1String("kyc.link")) {
    // Only the programme's own identity-check page; the token names the caller for an hour.
    const QString token = QString::fromLatin1(QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
                                              QByteArray::number(QRandomGenerator::system()->generate64(), 16));
    // Only the hash is stored; the token itself leaves in the link, so reading the table does not
    // reveal usable tokens. It has at most 32 hex digits, fewer when a half begins with zeros,
    // because the numbers are not padded.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
    // Removes everyone's expired tokens, which keeps the table small without a separate clean-up
    // job. The caller's earlier tokens that have not expired stay.
    db_->run(QStringLiteral("DELETE FROM referral_kyc_tokens WHERE expires_at < ?"), QDateTime::currentSecsSinceEpoch());
    db_->run(QStringLiteral("INSERT INTO referral_kyc_tokens(token_hash, user_id, expires_at) VALUES (?, ?, ?)"), hash, who.userId,
             QDateTime::currentSecsSinceEpoch() + 3600);
    Payload out = engage_store::okAnswer();
    out.set(QStringLiteral("url"), ReferralService::kycPrefix() + token);
    return out;
  }
  if (action == QLatin1String("withdraw.request")) {
    ensureAccount();
    // The checks run from the general to the particular, and each has its own code so the app can
    // say what is missing: the programme, the identity check, the account, then the request
    // itself.
    if (!cashOn) return errorAnswer(QStringLiteral("disabled"), 403, status);
    if (kycStatus() != QLatin1String("approved")) return errorAnswer(QStringLiteral("kyc_required"), 403, status);
    if (!scalar(QStringLiteral("SELECT payout_kind FROM referral_accounts WHERE user_id = ?"), who.userId))
      return errorAnswer(QStringLiteral("no_account"), 409, status);
    // Covers the open-request check, the balance and the insert, so they act on one state. The
    // refusals inside it return without a commit and have written nothing.
    StoreTx tx(*db_);
    if (openWithdrawal()) return errorAnswer(QStringLiteral("already_requested"), 409, status);
    // The whole balance is requested; no amount is taken from the body. The request does not lower
    // the balance, which changes only when the account's figures do, so until then the
    // open-request check is what stops the same money being asked for twice.
    const qint64 amount = balance();
    if (amount < minPayout) return errorAnswer(QStringLiteral("below_minimum"), 409, status);
    db_->run(QStringLiteral("INSERT INTO referral_withdrawals(id, user_id, amount_paisa, requested_at) VALUES (?, ?, ?, ?)"), uuidV4(),
             who.userId, amount, engage_store::nowIso());
    tx.commit();
    return engage_store::okAnswer();
  }
  if (action == QLatin1String("payout.setAccount")) {
    ensureAccount();
    if (kycStatus() != QLatin1String("approved")) return errorAnswer(QStringLiteral("kyc_required"), 403, status);
    const QString kind = body.str(QStringLiteral("kind"));
    static const QStringList kinds{QStringLiteral("bank"), QStringLiteral("easypaisa"), QStringLiteral("jazzcash")};
    // Trims the ends and collapses inner runs of spaces, so a name of blanks alone becomes empty
    // and is refused below.
    const QString name = body.str(QStringLiteral("accountName")).simplified();
    // Only a bank account has a provider. For a wallet the kind already names the service, so
    // whatever was sent is ignored and NULL is stored.
    const QString provider = kind == QLatin1String("bank") ? body.str(QStringLiteral("provider")).simplified() : QString();
    // The list is checked first because normalAccountNumber() would read an unknown kind as a
    // wallet.
    const auto number = kinds.contains(kind) ? engage_store::normalAccountNumber(kind, body.str(QStringLiteral("accountNumber")))
                                             : std::nullopt;
    // One answer for every bad field, given before anything is written, so a refused change leaves
    // the earlier account in place.
    if (!number || name.isEmpty() || name.size() > 80 || provider.size() > 80 || (kind == QLatin1String("bank") && provider.isEmpty()))
      return errorAnswer(QStringLiteral("bad_account"), 400, status);
    // The number is kept sealed; the status shows it masked.
    db_->run(QStringLiteral("UPDATE referral_accounts SET payout_kind = ?, payout_provider = ?, payout_name = ?, payout_number_sealed = ?,"
                            " payout_number_masked = ? WHERE user_id = ?"),
             kind, provider.isEmpty() ? QVariant() : QVariant(provider), name,
             box_->seal(*number, QStringLiteral("referral_payout:") + who.userId), engage_store::masked(*number), who.userId);
    return engage_store::okAnswer();
  }
  return errorAnswer(QStringLiteral("bad_route"), 400, status);
}

}  // namespace qirvane::localbackend
