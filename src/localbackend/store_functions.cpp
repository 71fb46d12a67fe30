// Remote procedures and server functions of the store: the pull's counts, the trash
// purges, the owner's sign-in helpers, and the staff and customer logins.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>

#include "core/account/app_mode.h"
#include "core/util/uuid.h"
#include "localbackend/backend_store.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

using Json = Payload::Json;

namespace {

QStringList idList(const Payload& args, const char* key) {
  QStringList out;
  auto it = args.json().find(key);
  if (it == args.json().end() || it->is_null()) return out;
  if (!it->is_array()) throw refusal(QStringLiteral("22023"), QStringLiteral("%1 must be an array of texts").arg(QString::fromUtf8(key)), 400);
  for (const Json& v : *it) {
    if (!v.is_string()) throw refusal(QStringLiteral("22023"), QStringLiteral("%1 must be an array of texts").arg(QString::fromUtf8(key)), 400);
    out << fromStd(v.get<std::string>());
  }
  return out;
}

QString newPassword() {
  static const char* alphabet = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  QString out;
  for (int i = 0; i < 12; ++i) out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(55)]);
  return out;
}

// The part of a login name after the login number: the whole business or party id when
// it is plain lower-case text (ids are unique), else a digest of it. Never a prefix:
// two businesses whose ids begin alike get different names. The digest form begins with
// "h_", which no plain id holds, so that no plain id can name another's digest.
QString loginTail(const QString& id) {
  static const QRegularExpression plain(QStringLiteral("^[a-z0-9-]{1,64}$"));
  if (plain.match(id).hasMatch()) return id;
  return QStringLiteral("h_") + QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

// A staff ("e") or customer ("c") login name: the app reads the login number between
// the first and second dot of the local part.
QString loginName(const char* kind, const QString& phone, const QString& id, const QString& domain) {
  return QStringLiteral("%1.%2.%3@%4").arg(QLatin1String(kind), phoneDigits(phone), loginTail(id), domain);
}

// Makes a login name free for a new login of this business: only a disabled login of
// the same kind and business that holds it is removed. False when someone else holds it.
bool freeLoginName(sqlite::Connection& db, const QString& email, const QString& kind, const QString& biz) {
  auto s = db.prepare(QStringLiteral("SELECT kind, business_id, disabled FROM users WHERE email = ?"));
  s->bindAll(email);
  if (!s->step()) return true;
  const bool ours = s->text(0) == kind && s->text(1) == biz && s->i64(2) != 0;
  s->reset();
  if (!ours) return false;
  db.run(QStringLiteral("DELETE FROM users WHERE email = ? AND kind = ? AND business_id = ? AND disabled = 1"), email, kind, biz);
  return true;
}

// A login's credentials as the team functions answer them: the password only when it
// was just made (only its hash is kept).
Payload credentialsReply(const QString& username, const QString& password) {
  Payload out;
  out.set(QStringLiteral("username"), username);
  if (password.isEmpty()) {
    out.setNull(QStringLiteral("password"));
    out.set(QStringLiteral("passwordAvailable"), false);
    out.set(QStringLiteral("message"), QStringLiteral("The password cannot be shown. Reset it to get a new one."));
  } else {
    out.set(QStringLiteral("password"), password);
  }
  return out;
}

// A suggestion's text is at most what the form takes; a signed-in user sends a few an hour.
constexpr int kSuggestionChars = 1000;
constexpr int kSuggestionsPerHour = 10;

// The bytes a business's objects take in the signed storage (every bucket's
// "biz/<id>/" folder), and as its limit those and the free space of the storage's disk.
Payload storageUsage(const QString& storageDir, const QString& biz) {
  Payload out;
  if (biz.contains(QLatin1Char('/')) || biz.contains(QLatin1Char('\\')) || biz == QLatin1String(".") || biz == QLatin1String(".."))
    throw refusal(QStringLiteral("22023"), QStringLiteral("not a business id"), 400);
  qint64 used = 0;
  const QDir root(storageDir);
  for (const QString& bucket : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QDirIterator it(root.filePath(bucket + QStringLiteral("/biz/") + biz), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      used += it.fileInfo().size();
    }
  }
  // The disk of the folder, or of its nearest folder that exists (none before the first upload).
  QString at = root.absolutePath();
  while (!QFileInfo::exists(at) && QFileInfo(at).absolutePath() != at) at = QFileInfo(at).absolutePath();
  const qint64 spare = std::max<qint64>(0, QStorageInfo(at).bytesAvailable());
  out.set(QStringLiteral("used_bytes"), used).set(QStringLiteral("limit_bytes"), used + spare);
  return out;
}

Payload errorReply(const QString& code, int status, int* out) {
  *out = status;
  Payload p;
  p.set(QStringLiteral("error"), code);
  return p;
}

// A purge procedure: its id parameters and the tables they name, in delete order.
struct PurgeStep {
  const char* param;
  const char* table;
};
struct PurgePlan {
  const char* name;
  std::vector<PurgeStep> steps;
};
const std::vector<PurgePlan>& purges() {
  static const std::vector<PurgePlan> list{
      {"purge_now", {{"p_entry_ids", "entries"}, {"p_khata_ids", "khatas"}, {"p_party_ids", "parties"}, {"p_product_ids", "products"}}},
      {"purge_loans_now", {{"p_txn_ids", "loan_txns"}, {"p_person_ids", "loan_people"}}},
      {"purge_supplier_records_now", {{"p_purchase_ids", "supplier_purchases"}, {"p_payment_ids", "supplier_payments"}}},
      {"purge_wallets_now", {{"p_tx_ids", "wallet_transactions"}, {"p_wallet_ids", "wallets"}}},
      {"purge_variants_now", {{"p_variant_ids", "product_variants"}}},
      {"purge_expenses_now", {{"p_expense_ids", "expenses"}}},
  };
  return list;
}

}  // namespace

Payload BackendStore::purge(const Identity& who, const QString& name, const Payload& args) {
  const PurgePlan* tbl = nullptr;
  for (const auto& p : purges())
    if (name == QLatin1String(p.name)) tbl = &p;
  const QString biz = args.str(QStringLiteral("p_business"));
  if (!memberBusinesses(who, true).contains(biz))
    throw refusal(QStringLiteral("42501"), QStringLiteral("permission denied for business"), 403);
  QList<std::pair<const char*, QStringList>> lists;
  for (const auto& step : tbl->steps) {
    lists.push_back({step.table, idList(args, step.param)});
    if (!lists.last().second.isEmpty()) checkPurgeRights(who, biz, QString::fromUtf8(step.table));
  }
  StoreTx tx(*db_);
  QList<RowChange> changes;
  QList<std::pair<QString, QStringList>> batches;
  for (const auto& [table, ids] : lists) batches.push_back({QString::fromUtf8(table), ids});
  const TombReaders readers = customerReaders(biz, batches);
  for (const auto& [table, ids] : lists) hardDelete(QString::fromUtf8(table), biz, ids, true, &changes, readers);
  tx.commit();
  for (const RowChange& c : changes) emitChange(c.table, c.type, c.record);
  return Payload(Json(nullptr));
}

Payload BackendStore::rpc(const Identity& who, const QString& name, const Payload& args) {
  auto unknown = [&] {
    return refusal(QStringLiteral("PGRST202"), QStringLiteral("Could not find the function public.%1 in the schema cache").arg(name.left(64)), 404);
  };
  // Only procedures with a call rule are served, to the callers it admits.
  if (auto refused = callRefusal(who, QStringLiteral("rpc"), name)) throw refused->status() == 404 ? unknown() : *refused;
  if (!args.isObject()) throw refusal(QStringLiteral("PGRST102"), QStringLiteral("Arguments must be a JSON object"), 400);
  for (const auto& p : purges())
    if (name == QLatin1String(p.name)) return purge(who, name, args);
  if (name == QLatin1String("claim_device") || name == QLatin1String("touch_device_login") ||
      name == QLatin1String("release_device_login") || name == QLatin1String("touch_referral_usage"))
    return engageRpc(who, name, args);
  if (name == QLatin1String("list_member_devices") || name == QLatin1String("revoke_member_device"))
    return memberDevices(who, name, args);
  if (name == QLatin1String("storage_usage")) {
    const QString biz = args.str(QStringLiteral("b"));
    if (biz.isEmpty() || !isOwner(who.userId, biz))
      throw refusal(QStringLiteral("42501"), QStringLiteral("permission denied for business"), 403);
    return storageUsage(options_.storageDir, biz);
  }
  // The counts are the shop's figures: a member counts only the rows the team rule
  // lets them read.
  auto countIn = [&](const QString& table) { return count(who, table, QUrlQuery()); };
  if (name == QLatin1String("my_money_row_counts")) {
    Payload out;
    for (const char* t : {"wallet_transactions", "expenses", "supplier_purchases", "supplier_payments"})
      out.set(QString::fromUtf8(t), countIn(QString::fromUtf8(t)));
    return out;
  }
  static const QRegularExpression countRe(QStringLiteral("^my_([a-z_]+)_count$"));
  const auto m = countRe.match(name);
  if (m.hasMatch()) {
    const TableLayout* tbl = table(m.captured(1));
    if (tbl && tbl->businessScoped && tbl->synced) return Payload(Json(countIn(tbl->name)));
  }
  throw unknown();
}

Payload BackendStore::function(const std::optional<Identity>& who, const QString& name, const QString& sub, const Payload& body,
                               int* status, const QString& address) {
  *status = 200;
  // Only functions with a call rule are served, to the callers it admits.
  if (auto refused = callRefusal(who, QStringLiteral("function"), sub.isEmpty() ? name : name + QLatin1Char('/') + sub))
    return errorReply(refused->code(), refused->status(), status);
  if (!body.isObject()) return errorReply(QStringLiteral("bad_request"), 400, status);
  if (name == QLatin1String("auth-otp")) return authOtpFunction(sub, body, status, address);
  if (name == QLatin1String("qr-login")) return qrLoginFunction(who, sub, body, status);
  if (name == QLatin1String("employee-auth")) return staffFunction(*who, body, status);
  if (name == QLatin1String("customer-auth")) return customerFunction(*who, body, status);
  if (name == QLatin1String("account-danger")) return dangerFunction(*who, sub, body, status);
  if (name == QLatin1String("business-restore")) return restoreFunction(*who, sub, body, status);
  if (name == QLatin1String("referral-engine")) return referralFunction(*who, body, status);
  if (name == QLatin1String("push-fcm")) return pushFunction(*who, body, status);
  if (name == QLatin1String("feature-suggestion")) return suggestionFunction(*who, body, status);
  return errorReply(QStringLiteral("not_found"), 404, status);
}

Payload BackendStore::suggestionFunction(const Identity& who, const Payload& body, int* status) {
  // Kept in this backend's own store, for whoever runs it: nobody is e-mailed.
  static const QStringList categories{QStringLiteral("feature"), QStringLiteral("improve"), QStringLiteral("problem"),
                                      QStringLiteral("other")};
  const QString text = body.str(QStringLiteral("text")).trimmed();
  const QString category = body.str(QStringLiteral("category"));
  if (text.size() < 5 || text.size() > kSuggestionChars || !categories.contains(category))
    return errorReply(QStringLiteral("bad_request"), 400, status);
  StoreTx tx(*db_);
  if (!countSend(QStringLiteral("suggest:") + who.userId, kSuggestionsPerHour)) {
    tx.commit();
    return errorReply(QStringLiteral("too_many_requests"), 429, status);
  }
  db_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS feature_suggestions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
                           " category TEXT NOT NULL, body TEXT NOT NULL, created_at TEXT NOT NULL)"));
  // The sender's own details as sent (name, e-mail, phone, business, platform, version),
  // each cut to a line's length.
  Payload kept;
  kept.set(QStringLiteral("text"), text);
  for (const char* key : {"name", "email", "phone", "business", "platform", "version"})
    kept.set(QString::fromLatin1(key), body.str(QString::fromLatin1(key)).left(200));
  db_->run(QStringLiteral("INSERT INTO feature_suggestions(id, user_id, category, body, created_at) VALUES (?, ?, ?, ?, ?)"), uuidV4(),
           who.userId, category, kept.toString(), nextStamp());
  tx.commit();
  Payload out;
  out.set(QStringLiteral("ok"), true).set(QStringLiteral("replied"), false);
  return out;
}

Payload BackendStore::authOtpFunction(const QString& action, const Payload& body, int* status, const QString& address) {
  // Unknown and known phones answer alike: lookup names no address, and a failed
  // login or resolve is "auth_failed" whether or not the account exists.
  if (action == QLatin1String("lookup")) return Payload();
  if (action == QLatin1String("login") || action == QLatin1String("resolve")) {
    LoginAttempt a;
    try {
      a = beginLogin(QStringLiteral("phone"), phoneDigits(body.str(QStringLiteral("phone"))), address);
    } catch (const BackendError& e) {
      return errorReply(e.code(), e.status(), status);  // locked out for now (429)
    }
    return finishPhoneLogin(a, openedAccount(a, body.str(QStringLiteral("password"))), status);
  }
  return authCodeAction(action, body, status, address);
}

Payload BackendStore::staffFunction(const Identity& who, const Payload& body, int* status) {
  const QString action = body.str(QStringLiteral("action"));
  const QString biz = body.str(QStringLiteral("businessId"));
  if (biz.isEmpty() || !isOwner(who.userId, biz)) return errorReply(QStringLiteral("forbidden"), 403, status);
  const TableLayout* members = table(QStringLiteral("business_members"));
  // The member row of a staff user in this business.
  auto memberRow = [&](const QString& userId) -> std::optional<Payload> {
    auto s = db_->prepare(QStringLiteral("SELECT body FROM rest_business_members WHERE business_id = ? AND user_id = ? LIMIT 1"));
    s->bindAll(biz, userId);
    if (!s->step()) return std::nullopt;
    Payload p = Payload::parse(s->text(0));
    s->reset();
    return p;
  };
  auto credentials = [&](const QString& userId, const QString& password) {
    // The phone is the login's username: its sign-in finds the login by it.
    auto s = db_->prepare(QStringLiteral("SELECT coalesce(nullif(trim(phone), ''), email) FROM users WHERE id = ?"));
    s->bindAll(userId);
    Payload out = credentialsReply(s->step() ? s->text(0) : QString(), password);
    s->reset();
    out.set(QStringLiteral("userId"), userId);
    return out;
  };
  auto phoneTaken = [&](const QString& phone, const QString& except) {
    auto s = db_->prepare(QStringLiteral("SELECT id, phone FROM users WHERE kind = 'staff' AND business_id = ? AND disabled = 0"));
    s->bindAll(biz);
    while (s->step())
      if (s->text(0) != except && phoneDigits(s->text(1)) == phoneDigits(phone)) {
        s->reset();
        return true;
      }
    return false;
  };
  // The app tells a staff login by this domain.
  auto staffEmail = [&](const QString& phone) { return loginName("e", phone, biz, employeeLoginDomain()); };

  if (action == QLatin1String("create")) {
    const QString phone = body.str(QStringLiteral("phone"));
    if (phoneDigits(phone).size() < 7) return errorReply(QStringLiteral("bad_phone"), 400, status);
    if (phoneTaken(phone, {})) return errorReply(QStringLiteral("phone_taken"), 409, status);
    const auto perms = body.object(QStringLiteral("permissions")).value_or(Payload());
    const QString pw = newPassword();
    const QString uid = uuidV4();
    StoreTx tx(*db_);
    const QString email = staffEmail(phone);
    if (!freeLoginName(*db_, email, QStringLiteral("staff"), biz)) return errorReply(QStringLiteral("phone_taken"), 409, status);
    db_->run(QStringLiteral("INSERT INTO users(id, email, phone, password_hash, kind, business_id, full_name, created_at)"
                            " VALUES (?, ?, ?, ?, 'staff', ?, ?, ?)"),
             uid, email, phone, hashPassword(pw), biz, body.str(QStringLiteral("fullName")), nextStamp());
    Payload row;
    row.set(QStringLiteral("id"), uuidV4()).set(QStringLiteral("business_id"), biz).set(QStringLiteral("user_id"), uid);
    row.set(QStringLiteral("role"), "employee").set(QStringLiteral("permissions"), perms).set(QStringLiteral("is_active"), true);
    // A row the backend makes carries both times, as a client's row does.
    const QString made = nextStamp();
    row.set(QStringLiteral("created_at"), made).set(QStringLiteral("updated_at"), made);
    Payload stored = writeRow(*members, row, std::nullopt);
    tx.commit();
    emitChange(members->name, QStringLiteral("INSERT"), stored);
    return credentials(uid, pw);
  }
  const QString uid = body.str(QStringLiteral("userId"));
  auto member = memberRow(uid);
  // The login must be one this business made: a member row alone names any user.
  if (!member || !isStaffOf(uid, biz)) return errorReply(QStringLiteral("not_found"), 404, status);
  auto updateMember = [&](const std::function<void(Payload&)>& edit) {
    Payload changes;
    edit(changes);
    changes.set(QStringLiteral("updated_at"), nextStamp());
    Payload stored = writeRow(*members, changes, member);
    return stored;
  };
  if (action == QLatin1String("get")) return credentials(uid, {});  // only hashes are kept
  if (action == QLatin1String("reset")) {
    const QString pw = newPassword();
    StoreTx tx(*db_);
    db_->run(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ? AND kind = 'staff'"), hashPassword(pw), uid);
    revokeSessionsOf(uid);
    tx.commit();
    return credentials(uid, pw);
  }
  if (action == QLatin1String("change_identity")) {
    const QString phone = body.str(QStringLiteral("phone"));
    if (phoneDigits(phone).size() < 7) return errorReply(QStringLiteral("bad_phone"), 400, status);
    if (phoneTaken(phone, uid)) return errorReply(QStringLiteral("phone_taken"), 409, status);
    const QString pw = newPassword();
    StoreTx tx(*db_);
    const QString email = staffEmail(phone);
    auto own = db_->prepare(QStringLiteral("SELECT 1 FROM users WHERE id = ? AND email = ?"));
    own->bindAll(uid, email);
    const bool same = own->step();
    own->reset();
    if (!same && !freeLoginName(*db_, email, QStringLiteral("staff"), biz)) return errorReply(QStringLiteral("phone_taken"), 409, status);
    db_->run(QStringLiteral("UPDATE users SET email = ?, phone = ?, full_name = ?, password_hash = ? WHERE id = ? AND kind = 'staff'"),
             email, phone, body.str(QStringLiteral("fullName")), hashPassword(pw), uid);
    revokeSessionsOf(uid);
    tx.commit();
    return credentials(uid, pw);
  }
  if (action == QLatin1String("deactivate") || action == QLatin1String("reactivate")) {
    const bool active = action == QLatin1String("reactivate");
    StoreTx tx(*db_);
    db_->run(QStringLiteral("UPDATE users SET disabled = ? WHERE id = ? AND kind = 'staff'"), qint64(active ? 0 : 1), uid);
    if (!active) revokeSessionsOf(uid);
    Payload stored = updateMember([&](Payload& p) {
      p.set(QStringLiteral("is_active"), active);
      if (active) p.setNull(QStringLiteral("deactivated_at"));
      else p.set(QStringLiteral("deactivated_at"), nextStamp());
    });
    tx.commit();
    emitChange(members->name, QStringLiteral("UPDATE"), stored);
    Payload ok;
    ok.set(QStringLiteral("ok"), true);
    return ok;
  }
  if (action == QLatin1String("set_perms")) {
    auto perms = body.object(QStringLiteral("permissions"));
    if (!perms) return errorReply(QStringLiteral("bad_request"), 400, status);
    StoreTx tx(*db_);
    Payload stored = updateMember([&](Payload& p) { p.set(QStringLiteral("permissions"), *perms); });
    tx.commit();
    emitChange(members->name, QStringLiteral("UPDATE"), stored);
    Payload ok;
    ok.set(QStringLiteral("ok"), true);
    return ok;
  }
  return errorReply(QStringLiteral("bad_action"), 400, status);
}

Payload BackendStore::customerFunction(const Identity& who, const Payload& body, int* status) {
  const QString action = body.str(QStringLiteral("action"));
  const QString partyId = body.str(QStringLiteral("partyId"));
  const TableLayout* parties = table(QStringLiteral("parties"));
  auto party = partyId.isEmpty() ? std::nullopt : storedRow(*parties, partyId);
  if (!party) return errorReply(QStringLiteral("party_not_found"), 404, status);
  const QString biz = party->str(QStringLiteral("business_id"));
  if (!isOwner(who.userId, biz)) return errorReply(QStringLiteral("not_owner"), 403, status);
  auto loginOf = [&]() -> std::optional<std::pair<QString, QString>> {
    auto s = db_->prepare(QStringLiteral("SELECT id, coalesce(nullif(trim(phone), ''), email) FROM users WHERE kind = 'customer' AND party_id = ? AND disabled = 0"));
    s->bindAll(partyId);
    if (!s->step()) return std::nullopt;
    auto r = std::make_pair(s->text(0), s->text(1));
    s->reset();
    return r;
  };
  auto setLink = [&](const std::optional<QString>& userId) {
    Payload change;
    change.set(QStringLiteral("linked_user_id"), userId);
    Payload stored = writeRow(*parties, change, party);
    return stored;
  };
  if (action == QLatin1String("create")) {
    if (body.str(QStringLiteral("businessId")) != biz) return errorReply(QStringLiteral("business_mismatch"), 400, status);
    const QString phone = body.str(QStringLiteral("phone"));
    if (phoneDigits(phone).size() < 7) return errorReply(QStringLiteral("bad_phone"), 400, status);
    if (loginOf()) return errorReply(QStringLiteral("login_exists"), 409, status);
    const QString pw = newPassword();
    const QString uid = uuidV4();
    const QString email = loginName("c", phone, partyId, customerLoginDomain());
    StoreTx tx(*db_);
    if (!freeLoginName(*db_, email, QStringLiteral("customer"), biz)) return errorReply(QStringLiteral("login_exists"), 409, status);
    db_->run(QStringLiteral("INSERT INTO users(id, email, phone, password_hash, kind, business_id, party_id, full_name, created_at)"
                            " VALUES (?, ?, ?, ?, 'customer', ?, ?, ?, ?)"),
             uid, email, phone, hashPassword(pw), biz, partyId, body.str(QStringLiteral("fullName")), nextStamp());
    Payload stored = setLink(uid);
    // The customer's membership of the shop: what the app finds the shop by.
    const TableLayout* members = table(QStringLiteral("business_members"));
    Payload member;
    const QString made = nextStamp();
    member.set(QStringLiteral("id"), uuidV4()).set(QStringLiteral("business_id"), biz).set(QStringLiteral("user_id"), uid);
    member.set(QStringLiteral("role"), "customer").set(QStringLiteral("is_active"), true);
    member.set(QStringLiteral("created_at"), made).set(QStringLiteral("updated_at"), made);
    Payload joined = writeRow(*members, member, std::nullopt);
    tx.commit();
    emitChange(parties->name, QStringLiteral("UPDATE"), stored);
    emitChange(members->name, QStringLiteral("INSERT"), joined);
    return credentialsReply(phone.trimmed(), pw);
  }
  auto login = loginOf();
  if (!login) return errorReply(QStringLiteral("no_login"), 404, status);
  if (action == QLatin1String("get")) return credentialsReply(login->second, {});  // only hashes are kept
  if (action == QLatin1String("reset")) {
    const QString pw = newPassword();
    StoreTx tx(*db_);
    db_->run(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), hashPassword(pw), login->first);
    revokeSessionsOf(login->first);
    tx.commit();
    return credentialsReply(login->second, pw);
  }
  if (action == QLatin1String("revoke")) {
    StoreTx tx(*db_);
    db_->run(QStringLiteral("UPDATE users SET disabled = 1 WHERE id = ?"), login->first);
    revokeSessionsOf(login->first);
    Payload stored = setLink(std::nullopt);
    tx.commit();
    emitChange(parties->name, QStringLiteral("UPDATE"), stored);
    Payload ok;
    ok.set(QStringLiteral("ok"), true);
    return ok;
  }
  return errorReply(QStringLiteral("bad_action"), 400, status);
}

}  // namespace qirvane::localbackend
