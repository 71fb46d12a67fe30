// The owner's irreversible account operations ("account-danger"): e-mailed
// confirmation codes, the two-step change of the login e-mail, emptying a business,
// deleting a business and deleting the whole account.
//
// Codes are the sign-in codes of store_signin.cpp (six digits, salted hashes, limited
// sends and tries, delivered through the store's code sender): the first code of every
// operation goes to the owner's login e-mail; the second code of an e-mail change goes
// to the new address and is bound to the caller. Every operation is the owner's own
// (the call rule) and a business operation checks that the caller owns the business.
#include <QRegularExpression>

#include "core/util/uuid.h"
#include "localbackend/backend_store.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

namespace {

Payload dangerRefusal(const QString& code, int status, int* out) {
  *out = status;
  Payload p;
  p.set(QStringLiteral("error"), code);
  return p;
}

Payload dangerOk() {
  Payload p;
  p.set(QStringLiteral("ok"), true);
  return p;
}

// The purposes a first code may be asked for.
bool knownDangerPurpose(const QString& purpose) {
  static const QStringList known{QStringLiteral("change_email"),  QStringLiteral("delete_business"),
                                 QStringLiteral("reset_business"), QStringLiteral("delete_account"),
                                 QStringLiteral("bulk_delete"),    QStringLiteral("replace_data")};
  return known.contains(purpose);
}

bool plausibleEmail(const QString& email) {
  static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  return email.size() <= 254 && re.match(email).hasMatch();
}

// The set-up lists and the team a business keeps when its data is emptied.
const QStringList& keptOnReset() {
  static const QStringList kept{QStringLiteral("business_members"),   QStringLiteral("tags"),
                                QStringLiteral("sections"),           QStringLiteral("khata_groups"),
                                QStringLiteral("custom_field_defs"),  QStringLiteral("payment_methods"),
                                QStringLiteral("member_tag_assignments"), QStringLiteral("customer_visibility_settings"),
                                QStringLiteral("agreement_templates"), QStringLiteral("notifications"),
                                QStringLiteral("deleted_rows")};
  return kept;
}

}  // namespace

Payload BackendStore::dangerFunction(const Identity& who, const QString& sub, const Payload& body, int* status) {
  auto emailOf = [&](const QString& userId) {
    auto s = db_->prepare(QStringLiteral("SELECT email FROM users WHERE id = ?"));
    s->bindAll(userId);
    const QString email = s->step() ? s->text(0) : QString();
    s->reset();
    return email;
  };
  auto emailTaken = [&](const QString& email) {
    auto s = db_->prepare(QStringLiteral("SELECT 1 FROM users WHERE email = ?"));
    s->bindAll(email);
    const bool taken = s->step();
    s->reset();
    return taken;
  };
  // A code sent: the sign-in sender's refusal of too many sends reads as too_many_codes.
  auto send = [&](const QString& purpose, const QString& address) {
    Payload reply = issueCode(purpose, address, status);
    if (*status == 429) reply.set(QStringLiteral("error"), "too_many_codes");
    if (*status == 0) *status = 200;
    return reply;
  };
  // Spends the owner's first code for a purpose; "" when accepted.
  auto spendFirst = [&](const QString& purpose, const QString& code) {
    StoreTx tx(*db_);
    const QString failed = spendCode(QStringLiteral("danger:") + purpose, emailOf(who.userId), code);
    tx.commit();  // a wrong try counts
    return failed;
  };
  // Every row of a business in the tables not kept, with its tombstone; the business row
  // and its logins too when the whole business goes.
  auto removeBusiness = [&](const QString& biz, bool whole, QList<RowChange>* changes) {
    QList<std::pair<QString, QStringList>> batches;
    for (const TableLayout& tbl : std::as_const(tables_)) {
      if (!tbl.businessScoped || tbl.name == QLatin1String("deleted_rows")) continue;
      if (!whole && keptOnReset().contains(tbl.name)) continue;
      QStringList ids;
      auto s = db_->prepare(QStringLiteral("SELECT row_id FROM \"%1\" WHERE business_id = ?").arg(storeTableName(tbl.name)));
      s->bindAll(biz);
      while (s->step()) ids << s->text(0);
      s->reset();
      batches.push_back({tbl.name, ids});
    }
    // A reset keeps the customers' logins: their devices learn what of theirs went.
    const TombReaders readers = whole ? TombReaders() : customerReaders(biz, batches);
    for (const auto& [name, ids] : batches) hardDelete(name, biz, ids, false, changes, readers);
    if (!whole) return;
    const TableLayout* businesses = table(QStringLiteral("businesses"));
    const TableLayout* tomb = table(QStringLiteral("deleted_rows"));
    if (auto row = businesses ? storedRow(*businesses, biz) : std::nullopt) {
      db_->run(QStringLiteral("DELETE FROM rest_businesses WHERE row_id = ?"), biz);
      Payload t;
      t.set(QStringLiteral("id"), uuidV4()).set(QStringLiteral("business_id"), biz).set(QStringLiteral("table_name"), "businesses");
      t.set(QStringLiteral("row_id"), biz).set(QStringLiteral("created_at"), nextStamp());
      changes->push_back(RowChange{QStringLiteral("businesses"), QStringLiteral("DELETE"), biz, {}, *row});
      if (tomb) changes->push_back(RowChange{tomb->name, QStringLiteral("INSERT"), biz, {}, writeRow(*tomb, t, std::nullopt)});
    }
    // The staff and customer logins the business made end with it.
    QStringList logins;
    auto s = db_->prepare(QStringLiteral("SELECT id FROM users WHERE business_id = ? AND kind IN ('staff', 'customer')"));
    s->bindAll(biz);
    while (s->step()) logins << s->text(0);
    s->reset();
    for (const QString& id : logins) {
      db_->run(QStringLiteral("UPDATE users SET disabled = 1 WHERE id = ?"), id);
      revokeSessionsOf(id);
    }
  };
  auto ownedBusinesses = [&] {
    QStringList ids;
    auto s = db_->prepare(QStringLiteral("SELECT row_id FROM rest_businesses WHERE json_extract(body, '$.owner_id') = ?"));
    s->bindAll(who.userId);
    while (s->step()) ids << s->text(0);
    s->reset();
    return ids;
  };

  const QString code = body.str(QStringLiteral("code")).trimmed();
  if (sub == QLatin1String("send-otp")) {
    const QString purpose = body.str(QStringLiteral("purpose"));
    if (!knownDangerPurpose(purpose)) return dangerRefusal(QStringLiteral("bad_request"), 400, status);
    return send(QStringLiteral("danger:") + purpose, emailOf(who.userId));
  }
  if (sub == QLatin1String("verify-otp")) {
    const QString purpose = body.str(QStringLiteral("purpose"));
    if (!knownDangerPurpose(purpose) || code.isEmpty()) return dangerRefusal(QStringLiteral("bad_request"), 400, status);
    const QString failed = spendFirst(purpose, code);
    if (!failed.isEmpty()) return dangerRefusal(failed, 400, status);
    return dangerOk();
  }
  if (sub == QLatin1String("change-email-start") || sub == QLatin1String("change-email-commit")) {
    const QString newEmail = body.str(QStringLiteral("new_email")).trimmed().toLower();
    if (code.isEmpty()) return dangerRefusal(QStringLiteral("bad_request"), 400, status);
    if (!plausibleEmail(newEmail)) return dangerRefusal(QStringLiteral("bad_email"), 400, status);
    if (newEmail == emailOf(who.userId)) return dangerRefusal(QStringLiteral("same_email"), 400, status);
    // The code is checked before anything is said of the address: only the owner who
    // holds the code learns whether it has an account. A right first code stays good
    // while the address is taken, so that another address can follow.
    const QString second = QStringLiteral("danger:new_email:") + who.userId;
    if (sub == QLatin1String("change-email-start")) {
      StoreTx check(*db_);
      const QString failed = spendCode(QStringLiteral("danger:change_email"), emailOf(who.userId), code, true);
      check.commit();  // a wrong try counts
      if (!failed.isEmpty()) return dangerRefusal(failed, 400, status);
      if (emailTaken(newEmail)) return dangerRefusal(QStringLiteral("account_exists"), 409, status);
      const QString spent = spendFirst(QStringLiteral("change_email"), code);
      if (!spent.isEmpty()) return dangerRefusal(spent, 400, status);
      return send(second, newEmail);
    }
    StoreTx tx(*db_);
    const QString failed = spendCode(second, newEmail, code);
    if (!failed.isEmpty()) {
      tx.commit();
      return dangerRefusal(failed, 400, status);
    }
    if (emailTaken(newEmail)) {
      tx.commit();
      return dangerRefusal(QStringLiteral("account_exists"), 409, status);
    }
    db_->run(QStringLiteral("UPDATE users SET email = ? WHERE id = ?"), newEmail, who.userId);
    std::optional<Payload> changedProfile;
    if (const TableLayout* profiles = table(QStringLiteral("profiles"))) {
      if (auto existing = storedRow(*profiles, who.userId)) {
        Payload edit;
        edit.set(profiles->rowIdKey, who.userId).set(QStringLiteral("email"), newEmail);
        changedProfile = writeRow(*profiles, edit, existing);
      }
    }
    tx.commit();
    if (changedProfile) emitChange(QStringLiteral("profiles"), QStringLiteral("UPDATE"), *changedProfile);
    return dangerOk();
  }
  if (sub == QLatin1String("reset-business") || sub == QLatin1String("delete-business")) {
    const QString biz = body.str(QStringLiteral("business_id"));
    if (biz.isEmpty() || code.isEmpty()) return dangerRefusal(QStringLiteral("bad_request"), 400, status);
    if (!isOwner(who.userId, biz)) return dangerRefusal(QStringLiteral("not_owner"), 403, status);
    const bool whole = sub == QLatin1String("delete-business");
    const QString failed = spendFirst(whole ? QStringLiteral("delete_business") : QStringLiteral("reset_business"), code);
    if (!failed.isEmpty()) return dangerRefusal(failed, 400, status);
    QList<RowChange> changes;
    StoreTx tx(*db_);
    removeBusiness(biz, whole, &changes);
    tx.commit();
    for (const RowChange& c : changes) emitChange(c.table, c.type, c.record);
    return dangerOk();
  }
  if (sub == QLatin1String("delete-account")) {
    if (code.isEmpty()) return dangerRefusal(QStringLiteral("bad_request"), 400, status);
    const QString failed = spendFirst(QStringLiteral("delete_account"), code);
    if (!failed.isEmpty()) return dangerRefusal(failed, 400, status);
    QList<RowChange> changes;
    StoreTx tx(*db_);
    for (const QString& biz : ownedBusinesses()) removeBusiness(biz, true, &changes);
    for (const TableLayout& tbl : std::as_const(tables_)) {
      if (tbl.businessScoped || !(tbl.userScoped || tbl.rowIdKey == QLatin1String("user_id"))) continue;
      db_->run(QStringLiteral("DELETE FROM \"%1\" WHERE user_id = ? OR row_id = ?").arg(storeTableName(tbl.name)), who.userId,
               who.userId);
    }
    revokeSessionsOf(who.userId);
    db_->run(QStringLiteral("DELETE FROM factors WHERE user_id = ?"), who.userId);
    db_->run(QStringLiteral("DELETE FROM users WHERE id = ?"), who.userId);
    tx.commit();
    for (const RowChange& c : changes) emitChange(c.table, c.type, c.record);
    return dangerOk();
  }
  return dangerRefusal(QStringLiteral("not_found"), 404, status);
}

}  // namespace qirvane::localbackend
