// The team rule of the store: what a staff member may read and write is what the
// owner granted in the member row's permissions (the text "true" grants; anything else, or no
// key, does not). Every business table has a rule in the shared table of member writes
// (core/repos/member_rights.h), which the app asks inside its own writes as well; a table
// without one is refused to staff. The owner's own reads and writes pass.
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "core/db/tables/money_supplier_rules.h"
#include "core/repos/member_rights.h"
#include "core/repos/wallet_ids.h"
#include "localbackend/backend_store.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

using Json = Payload::Json;

namespace {

using Derived = TableWrite;

const TableRule* ruleOf(const QString& table) { return writeRuleOf(table); }

bool isTrashed(const Payload& p) { return p.has(QStringLiteral("deleted_at")) && !p.isNull(QStringLiteral("deleted_at")); }

bool grants(const std::optional<Payload>& perms, const char* keys) {
  if (!perms) return false;
  const QString k = QString::fromLatin1(keys);
  if (k == QLatin1String("*")) return true;
  // Only the text "true", as the device reads a member's rights: a boolean or a number
  // stored there grants nothing on either side.
  if (!perms->isObject()) return false;
  const Json& all = perms->json();
  for (const QString& one : k.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    const auto it = all.find(one.toStdString());
    if (it != all.end() && it->is_string() && it->get<std::string>() == "true") return true;
  }
  return false;
}

// Whether a member's wallet rights show a wallet of the group in full: the group granted,
// and the wallet among the picked accounts when the member works with picked ones.
bool seesInFull(const Payload& perms, const QString& id, const char* group) {
  if (!grants(perms, group)) return false;
  if (perms.str(QStringLiteral("wallet_scope")) != QLatin1String("picked")) return true;
  for (const QString& walletId : perms.str(QStringLiteral("wallet_ids")).split(QLatin1Char(',')))
    if (walletId.trimmed() == id) return true;
  return false;
}

// The figures of a wallet that a built-in cash row given without them shows as 0 (a
// device requires them).
const char* const kWalletFigures[] = {"balance_paisa", "opening_paisa"};

}  // namespace

const QList<CallRule>& BackendStore::callRules() {
  using C = CallRule;
  const unsigned team = C::Owner | C::Staff;
  static const QList<CallRule> list{
      // procedures: the shop's own figures and trash (the rights are checked inside)
      {"rpc", "purge_now", team, "42501"},
      {"rpc", "purge_loans_now", team, "42501"},
      {"rpc", "purge_supplier_records_now", team, "42501"},
      {"rpc", "purge_wallets_now", team, "42501"},
      {"rpc", "purge_variants_now", team, "42501"},
      {"rpc", "purge_expenses_now", team, "42501"},
      {"rpc", "list_member_devices", C::Owner, "42501"},
      {"rpc", "revoke_member_device", C::Owner, "42501"},
      {"rpc", "my_money_row_counts", team, "42501"},
      {"rpc", "my_*_count", team, "42501"},
      {"rpc", "storage_usage", C::Owner, "42501"},
      // signing in, before there is a session (limits and answers alike inside)
      {"function", "auth-otp/lookup", C::Anyone, "forbidden"},
      {"function", "auth-otp/login", C::Anyone, "forbidden"},
      {"function", "auth-otp/resolve", C::Anyone, "forbidden"},
      {"function", "auth-otp/send", C::Anyone, "forbidden"},
      {"function", "auth-otp/verify-reset", C::Anyone, "forbidden"},
      {"function", "auth-otp/recover-start", C::Anyone, "forbidden"},
      {"function", "auth-otp/recover-verify", C::Anyone, "forbidden"},
      {"function", "auth-otp/send-verify-email", C::Anyone, "forbidden"},
      {"function", "auth-otp/check-verify-email", C::Anyone, "forbidden"},
      {"function", "qr-login/create", C::Anyone, "forbidden"},
      {"function", "qr-login/poll", C::Anyone, "forbidden"},
      {"function", "qr-login/approve", C::Owner, "forbidden"},
      {"function", "business-restore/mark", C::Owner, "forbidden"},
      {"function", "business-restore/read", team, "forbidden"},
      // the owner's team and customer logins (the business is checked inside)
      {"function", "employee-auth", C::Owner, "forbidden"},
      {"function", "customer-auth", C::Owner, "not_owner"},
      // the owner's own account: codes, e-mail change, deletions (the business is checked inside)
      {"function", "account-danger/send-otp", C::Owner, "not_owner"},
      {"function", "account-danger/verify-otp", C::Owner, "not_owner"},
      {"function", "account-danger/change-email-start", C::Owner, "not_allowed"},
      {"function", "account-danger/change-email-commit", C::Owner, "not_allowed"},
      {"function", "account-danger/reset-business", C::Owner, "not_owner"},
      {"function", "account-danger/delete-business", C::Owner, "not_owner"},
      {"function", "account-danger/delete-account", C::Owner, "not_owner"},
      // this device's records and presence, for any signed-in user (their own rows only)
      {"rpc", "claim_device", C::Owner | C::Staff | C::Customer, "42501"},
      {"rpc", "touch_device_login", C::Owner | C::Staff | C::Customer, "42501"},
      {"rpc", "release_device_login", C::Owner | C::Staff | C::Customer, "42501"},
      {"rpc", "touch_referral_usage", C::Owner | C::Staff | C::Customer, "42501"},
      // pushes to a member of a shared business or to the caller's own devices (checked inside)
      {"function", "push-fcm", C::Owner | C::Staff | C::Customer, "forbidden"},
      // the shop owner's invitations and reward
      {"function", "referral-engine", C::Owner, "not_owner"},
      // a feature idea from the shop's side
      {"function", "feature-suggestion", team, "forbidden"},
      // the live change feed of a business (membership and reads checked per delivery)
      // (customers: their own business, and only the changes of rows they may read)
      {"realtime", "join", team | C::Customer, "42501"},
      {"realtime", "broadcast", team, "42501"},
  };
  return list;
}

std::optional<BackendError> BackendStore::callRefusal(const std::optional<Identity>& who, const QString& family,
                                                      const QString& name) {
  const CallRule* rule = nullptr;
  for (const CallRule& r : callRules()) {
    if (family != QLatin1String(r.family)) continue;
    const QString pattern = QString::fromLatin1(r.name);
    const qsizetype star = pattern.indexOf(QLatin1Char('*'));
    // A star stands for one name of lowercase letters and underscores.
    static const QRegularExpression word(QStringLiteral("^[a-z_]+$"));
    const bool match = star < 0 ? name == pattern
                                : name.size() > pattern.size() && name.startsWith(pattern.left(star)) &&
                                      name.endsWith(pattern.mid(star + 1)) &&
                                      word.match(name.mid(star, name.size() - pattern.size() + 1)).hasMatch();
    if (match) {
      rule = &r;
      break;
    }
  }
  if (!rule) return refusal(QStringLiteral("not_found"), QStringLiteral("No such function: %1").arg(name.left(64)), 404);
  if (!who) {
    if (rule->callers & CallRule::NoSession) return std::nullopt;
    return refusal(QStringLiteral("unauthorized"), QStringLiteral("No session"), 401);
  }
  if (who->mfaPending && !(rule->callers & CallRule::Pending))
    return refusal(QStringLiteral("insufficient_aal"), QStringLiteral("The second factor is required"), 403);
  const unsigned kind = who->kind == QLatin1String("owner")      ? CallRule::Owner
                        : who->kind == QLatin1String("staff")    ? CallRule::Staff
                        : who->kind == QLatin1String("customer") ? CallRule::Customer
                                                                 : 0u;
  if (!(rule->callers & kind))
    return refusal(QString::fromLatin1(rule->denied), QStringLiteral("permission denied for %1 %2").arg(family, name.left(64)), 403);
  return std::nullopt;
}

bool BackendStore::maySubscribe(const Identity& who, const QString& businessId, const QString& table) const {
  if (who.kind == QLatin1String("customer")) {
    const TableLayout* tbl = this->table(table);
    return who.businessId == businessId && tbl && customerReads(*tbl);
  }
  if (isOwner(who.userId, businessId)) return true;
  const TableRule* rule = ruleOf(table);
  const auto perms = memberPermissions(who.userId, businessId);
  if (!rule || !perms) return false;
  if (grants(perms, rule->read)) return true;
  // Wallets follow their own visibility: any wallet group the member is shown.
  // (and the built-in cash rows, for a member whose actions move money).
  if (table == QLatin1String("wallets") || table == QLatin1String("wallet_transactions"))
    return grants(perms, "view_wallet_drawer|view_wallet_cash|view_wallet_other_accounts") ||
           (table == QLatin1String("wallets") && grants(perms, kCacheWriters));
  return false;
}

QStringList BackendStore::ruledTables() {
  QStringList out;
  for (const TableRule& r : memberWriteRules()) out << QString::fromLatin1(r.table);
  return out;
}

std::optional<Payload> BackendStore::memberPermissions(const QString& userId, const QString& businessId) const {
  auto s = db_->prepare(QStringLiteral(
      "SELECT json_extract(body, '$.permissions') FROM rest_business_members WHERE business_id = ? AND user_id = ?"
      " AND coalesce(json_extract(body, '$.is_active'), 1) IN (1, 'true') AND json_extract(body, '$.deleted_at') IS NULL LIMIT 1"));
  s->bindAll(businessId, userId);
  QString perms;
  const bool found = s->step();
  if (found) perms = s->optText(0).value_or(QString());
  s->reset();
  if (!found) return std::nullopt;
  auto parsed = Payload::tryParse(perms.toUtf8());
  return parsed && parsed->isObject() ? *parsed : Payload();
}

bool BackendStore::staffMay(const Identity& who, const QString& businessId, const QString& key) const {
  if (isOwner(who.userId, businessId)) return true;
  return grants(memberPermissions(who.userId, businessId), key.toLatin1().constData());
}

namespace {

// Whether a write leaves every column of the stored row as it was but the named ones (a
// column the row lacks reads as null).
bool changesOnly(const Payload& stored, const Payload& merged, std::initializer_list<const char*> free) {
  const Payload::Json none;
  for (auto it = merged.json().begin(); it != merged.json().end(); ++it) {
    const std::string& key = it.key();
    if (std::any_of(free.begin(), free.end(), [&key](const char* f) { return key == f; })) continue;
    const auto was = stored.json().find(key);
    if (*it != (was == stored.json().end() ? none : *was)) return false;
  }
  return true;
}

// Whether a category row carries the personal flag (as the queries below read it).
bool flagsPersonalCategory(const Payload& category) {
  const auto it = category.json().find("is_personal");
  if (it == category.json().end()) return false;
  return (it->is_boolean() && it->get<bool>()) || (it->is_number_integer() && it->get<qint64>() == 1) ||
         (it->is_string() && it->get<std::string>() == "true");
}

// The personal expense categories of a business: flagged, or directly under a flagged
// one, trashed or not (binds appended).
QString personalCategoriesSql(const QString& businessId, QList<QVariant>* binds) {
  binds->push_back(businessId);
  binds->push_back(businessId);
  return QStringLiteral(
      "SELECT row_id FROM rest_expense_categories WHERE business_id = ? AND (coalesce(json_extract(body, '$.is_personal'), 0)"
      " IN (1, 'true') OR json_extract(body, '$.parent_id') IN (SELECT row_id FROM rest_expense_categories WHERE business_id = ?"
      " AND coalesce(json_extract(body, '$.is_personal'), 0) IN (1, 'true')))");
}

// The business's expenses filed under its personal categories (binds appended).
QString personalExpensesSql(const QString& businessId, QList<QVariant>* binds) {
  binds->push_back(businessId);
  return QStringLiteral("SELECT row_id FROM rest_expenses WHERE business_id = ? AND json_extract(body, '$.category_id') IN (") +
         personalCategoriesSql(businessId, binds) + QLatin1Char(')');
}

// Those categories, their expenses and their repeating expenses (binds appended).
QString personalRowsSql(const QString& businessId, QList<QVariant>* binds) {
  QString sql = personalCategoriesSql(businessId, binds) + QStringLiteral(" UNION ALL ") + personalExpensesSql(businessId, binds);
  binds->push_back(businessId);
  return sql + QStringLiteral(" UNION ALL SELECT row_id FROM rest_recurring_expenses WHERE business_id = ?"
                              " AND json_extract(body, '$.category_id') IN (") +
         personalCategoriesSql(businessId, binds) + QLatin1Char(')');
}

}  // namespace

bool BackendStore::isPersonalCategory(const QString& businessId, const QString& categoryId) const {
  if (categoryId.isEmpty()) return false;
  QList<QVariant> binds{categoryId};
  sqlite::Statement s = db_->prepareUncached(QStringLiteral("SELECT ? IN (") + personalCategoriesSql(businessId, &binds) + QLatin1Char(')'));
  for (int i = 0; i < binds.size(); ++i) s.bind(i + 1, binds[i]);
  const bool yes = s.step() && s.i64(0) == 1;
  s.reset();
  return yes;
}

QSet<QString> BackendStore::personalExpensesHiddenFrom(const Identity& who) const {
  // The personal expenses of the businesses where the caller works without the right to see them.
  QSet<QString> out;
  if (who.kind == QLatin1String("customer")) return out;
  for (const QString& biz : memberBusinesses(who, false)) {
    if (isOwner(who.userId, biz)) continue;
    const auto perms = memberPermissions(who.userId, biz);
    if (!perms || grants(perms, "view_personal_expenses")) continue;
    QList<QVariant> binds;
    sqlite::Statement s = db_->prepareUncached(personalExpensesSql(biz, &binds));
    for (int i = 0; i < binds.size(); ++i) s.bind(i + 1, binds[i]);
    while (s.step()) out.insert(s.text(0));
  }
  return out;
}

QSet<QString> BackendStore::staffMaskedColumns(const Identity& who, const TableLayout& tbl) const {
  const bool legs = tbl.name == QLatin1String("wallet_transactions"), team = tbl.name == QLatin1String("business_members");
  const bool wallets = tbl.name == QLatin1String("wallets");
  if ((!legs && !team && !wallets) || who.kind == QLatin1String("customer")) return {};
  // Whether or not such rows exist now: the refusal itself tells nothing of them.
  for (const QString& biz : memberBusinesses(who, false)) {
    if (isOwner(who.userId, biz)) continue;
    if (wallets) {
      const auto perms = memberPermissions(who.userId, biz);
      if (perms && grants(perms, kCacheWriters) &&
          (!seesInFull(*perms, drawerWalletIdFor(biz), "view_wallet_drawer") || !seesInFull(*perms, cashWalletIdFor(biz), "view_wallet_cash")))
        return {QString::fromLatin1(kWalletFigures[0]), QString::fromLatin1(kWalletFigures[1])};
      continue;
    }
    if (team) return {QStringLiteral("permissions")};
    if (!grants(memberPermissions(who.userId, biz), "view_personal_expenses")) return {QStringLiteral("note")};
  }
  return {};
}

QString BackendStore::staffReadCondition(const Identity& who, const TableLayout& tbl, const QString& businessId,
                                         QList<QVariant>* binds) const {
  const TableRule* rule = ruleOf(tbl.name);
  const auto perms = memberPermissions(who.userId, businessId);
  if (!rule || !grants(perms, rule->read)) {
    // Wallets follow their own visibility (groups and picked accounts), not one key.
    if (!rule || (tbl.name != QLatin1String("wallets") && tbl.name != QLatin1String("wallet_transactions"))) return {};
    if (!perms) return {};
  }
  if (tbl.name == QLatin1String("action_approvals")) {
    // A member's own approval requests only (another's undo snapshot is the owner's).
    binds->push_back(businessId);
    binds->push_back(who.userId);
    return QStringLiteral("(business_id = ? AND json_extract(body, '$.employee_id') = ?)");
  }
  if (tbl.name == QLatin1String("notifications")) {
    // Notices addressed to this member only.
    binds->push_back(businessId);
    binds->push_back(who.userId);
    return QStringLiteral("(business_id = ? AND user_id = ?)");
  }
  if (tbl.name != QLatin1String("wallets") && tbl.name != QLatin1String("wallet_transactions")) {
    binds->push_back(businessId);
    if (grants(perms, "view_personal_expenses")) return QStringLiteral("business_id = ?");
    // Personal expenses, their repeating ones and their history stay the owner's.
    if (tbl.name == QLatin1String("expenses") || tbl.name == QLatin1String("recurring_expenses"))
      return QStringLiteral("(business_id = ? AND coalesce(json_extract(body, '$.category_id'), '') NOT IN (") +
             personalCategoriesSql(businessId, binds) + QStringLiteral("))");
    if (tbl.name == QLatin1String("edit_logs"))
      return QStringLiteral("(business_id = ? AND NOT coalesce(json_extract(body, '$.table_name') IN ('expenses', 'recurring_expenses',"
                            " 'expense_categories') AND json_extract(body, '$.row_id') IN (") +
             personalRowsSql(businessId, binds) + QStringLiteral("), 0))");
    return QStringLiteral("business_id = ?");
  }
  // The wallets this member sees (and, of the wallets, the built-in cash rows beside them).
  const WalletSight sight = walletSight(*perms, businessId);
  Json visible = Json::array();
  for (const QString& id : sight.full) visible.push_back(toStd(id));
  if (tbl.name == QLatin1String("wallets"))
    for (const QString& id : sight.bare) visible.push_back(toStd(id));
  binds->push_back(businessId);
  binds->push_back(QString::fromStdString(visible.dump()));
  return tbl.name == QLatin1String("wallets")
             ? QStringLiteral("(business_id = ? AND row_id IN (SELECT value FROM json_each(?)))")
             : QStringLiteral("(business_id = ? AND json_extract(body, '$.wallet_id') IN (SELECT value FROM json_each(?)))");
}

BackendStore::WalletSight BackendStore::walletSight(const Payload& perms, const QString& businessId) const {
  // In full: the picked ones (when picked), in the groups granted. Bare: the drawer and
  // the Cash row otherwise hidden, for a member whose actions move money.
  const QString drawerId = drawerWalletIdFor(businessId), cashId = cashWalletIdFor(businessId);
  const bool movesMoney = grants(perms, kCacheWriters);
  WalletSight out;
  auto s = db_->prepare(QStringLiteral("SELECT row_id, json_extract(body, '$.is_cash_default') FROM rest_wallets WHERE business_id = ?"));
  s->bindAll(businessId);
  while (s->step()) {
    const QString id = s->text(0);
    const bool cash = s->optText(1).value_or(QString()) == QLatin1String("1") || id == cashId;
    if (seesInFull(perms, id, id == drawerId ? "view_wallet_drawer" : cash ? "view_wallet_cash" : "view_wallet_other_accounts"))
      out.full.insert(id);
    else if (movesMoney && (id == drawerId || id == cashId))
      out.bare.insert(id);
  }
  s->reset();
  return out;
}

QSet<QString> BackendStore::bareCashRowsOf(const Identity& who) const {
  QSet<QString> out;
  if (who.kind == QLatin1String("customer")) return out;
  for (const QString& biz : memberBusinesses(who, false)) {
    if (isOwner(who.userId, biz)) continue;
    if (const auto perms = memberPermissions(who.userId, biz)) out.unite(walletSight(*perms, biz).bare);
  }
  return out;
}

void BackendStore::hideWalletFigures(Payload* row) {
  for (const char* k : kWalletFigures) row->json()[k] = 0;
}

bool BackendStore::makesBuiltInCash(const Identity& who, const Payload& row, const Payload& perms) const {
  // The row a member's device makes when its cash chip first needs the Cash wallet:
  // named "Cash", kind cash, the cash default, every other column empty.
  if (!grants(perms, kCacheWriters) || row.str(QStringLiteral("id")) != cashWalletIdFor(row.str(QStringLiteral("business_id"))) ||
      row.str(QStringLiteral("kind")) != QLatin1String("cash") || row.str(QStringLiteral("name")) != QLatin1String("Cash"))
    return false;
  for (const auto& [k, v] : row.json().items()) {
    if (k == "id" || k == "business_id" || k == "kind" || k == "name" || k == "created_at" || k == "updated_at" ||
        k == "server_updated_at" || k == "balance_paisa")
      continue;  // the figures are the backend's own sums
    const bool fits = k == "is_cash_default" ? v == Json(true) || v == Json(1) || v == Json("true")
                      : k == "created_by"    ? v.is_null() || v == Json(toStd(who.userId))
                      : k == "custom_fields" ? v.is_null() || v == Json::array() || v == Json("[]")
                                             : v.is_null() || v == Json(false) || v == Json(0) || v == Json("");
    if (!fits) return false;
  }
  return row.has(QStringLiteral("is_cash_default"));
}

void BackendStore::checkStaffRights(const Identity& who, const TableLayout& tbl, const Payload& row,
                                    const std::optional<Payload>& existing, Payload* toWrite) const {
  const QString biz = row.str(QStringLiteral("business_id"));
  if (isOwner(who.userId, biz)) return;
  auto refuse = [&](const QString& why) {
    return refusal(QStringLiteral("42501"),
                   QStringLiteral("new row violates row-level security policy for table \"%1\" (%2)").arg(tbl.name, why), 403);
  };
  const TableRule* rule = ruleOf(tbl.name);
  if (!rule) throw refuse(QStringLiteral("no rule"));
  const auto perms = memberPermissions(who.userId, biz);
  if (!perms) throw refuse(QStringLiteral("not a member"));

  const char* key = rule->add;
  if (existing) {
    const bool was = isTrashed(*existing);
    const bool sets = row.has(QStringLiteral("deleted_at"));
    if (sets && !was && isTrashed(row)) key = rule->trash;
    else if (sets && was && !isTrashed(row)) key = "access_trash";
    else key = rule->edit;
  }
  if ((tbl.name == QLatin1String("expenses") || tbl.name == QLatin1String("recurring_expenses")) &&
      !grants(perms, "view_personal_expenses") &&
      (isPersonalCategory(biz, row.str(QStringLiteral("category_id"))) ||
       (existing && isPersonalCategory(biz, existing->str(QStringLiteral("category_id"))))))
    throw refuse(QStringLiteral("view_personal_expenses"));
  // Personal expenses are hidden by their category, so a member who may not see them
  // may neither change a personal category nor make one (flagged, or filed under a
  // flagged one): unflagging or moving it would bring its expenses into view.
  if (tbl.name == QLatin1String("expense_categories") && !grants(perms, "view_personal_expenses") &&
      ((existing && isPersonalCategory(biz, existing->str(tbl.rowIdKey))) || flagsPersonalCategory(row) ||
       [&] {
         const auto parent = businessRow("expense_categories", row.str(QStringLiteral("parent_id")), biz);
         return parent && flagsPersonalCategory(*parent);
       }()))
    throw refuse(QStringLiteral("view_personal_expenses"));
  // A row sent again as it is stored (a push whose answer was lost) changes nothing, and
  // passes whatever the change would have needed.
  if (existing && changesOnly(*existing, row, {})) return;
  if (rule->derived != Derived::EntryLine && grants(perms, key)) {
    if (rule->derived == Derived::CacheOnly) storeFigures(tbl, existing, toWrite);
    if (rule->derived == Derived::SupplierOwed) storeOwed(row, toWrite);
    if (rule->derived != Derived::CallerStamp) return;
  }
  if (tbl.name == QLatin1String("notifications")) {
    if (existing ? readsOwnNotice(who, row, *existing) : mayNotify(who, row, perms)) return;
    throw refuse(QStringLiteral("notice kind or recipient"));
  }

  switch (rule->derived) {
    case Derived::None:
      break;
    case Derived::EntryPart:
    case Derived::EntryLine:
      // A row an entry's write makes passes under the entry rights only as a part of a
      // stored entry of this business that the member may write that way, and only as
      // that entry's part (partFitsEntry).
      if (!grants(perms, kEntryRights)) break;
      if (partFitsEntry(who, tbl, row, existing, *perms, toWrite)) return;
      throw refuse(QStringLiteral("not a part of an entry of this business"));
    case Derived::CacheOnly: {
      // A money member's first cash, before the owner made the Cash wallet: that row.
      if (!existing && tbl.name == QLatin1String("wallets") && makesBuiltInCash(who, row, *perms)) {
        storeFigures(tbl, existing, toWrite);
        return;
      }
      // The cached balance or stock of a row the member may not otherwise change, by a
      // member whose actions move it: only those figures (and the row's change time)
      // are written, and the figures are the backend's own sums. A cache push carries
      // the whole row as the device knows it; columns it holds stale are kept as stored
      // rather than refused.
      if (!existing || !grants(perms, kCacheWriters)) break;
      Payload reduced;
      reduced.set(tbl.rowIdKey, row.str(tbl.rowIdKey)).set(QStringLiteral("business_id"), biz);
      for (const char* k : {"balance_paisa", "stock_cached", "updated_at"}) {
        auto it = toWrite->json().find(k);
        if (it != toWrite->json().end()) reduced.json()[k] = *it;
      }
      *toWrite = reduced;
      storeFigures(tbl, existing, toWrite);
      return;
    }
    case Derived::SupplierOwed:
      // A supplier's account as a bill, a return or a payment (or its trash or restore)
      // writes it: made with nothing owed to start with, brought back with its live
      // supplier, or its owed figure, which is the backend's own sum.
      if (!grants(perms, kSupplierOwedWriters) || !accountFitsAction(who, row, existing)) break;
      storeOwed(row, toWrite);
      return;
    case Derived::CallerStamp: {
      if (tbl.name == QLatin1String("edit_logs")) {
        if (row.str(QStringLiteral("actor_user_id")) == who.userId &&
            (!existing || existing->str(QStringLiteral("actor_user_id")) == who.userId))
          return;
      } else if (tbl.name == QLatin1String("action_approvals")) {
        auto mine = [&](const Payload& p) {
          return p.str(QStringLiteral("employee_id")) == who.userId &&
                 p.str(QStringLiteral("status"), QStringLiteral("pending")) == QLatin1String("pending") &&
                 p.isNull(QStringLiteral("decided_by")) == p.has(QStringLiteral("decided_by"));
        };
        // He files his own pending requests; changing one after (its target, its words,
        // its trash) is the owner's, or he could hide a request from the owner's queue.
        if (mine(row) && !existing && row.isNull(QStringLiteral("deleted_at")) == row.has(QStringLiteral("deleted_at"))) return;
        // The one use of the member's own approval: "approved" becomes "consumed", and
        // nothing else of the request changes (the use sent again passes as stored).
        const QString was = existing ? existing->str(QStringLiteral("status")) : QString();
        if (existing && existing->str(QStringLiteral("employee_id")) == who.userId &&
            (was == QLatin1String("approved") || was == QLatin1String("consumed")) &&
            row.str(QStringLiteral("status")) == QLatin1String("consumed") &&
            changesOnly(*existing, row, {"status", "updated_at"}))
          return;
      }
      break;
    }
  }
  throw refuse(QString::fromLatin1(key).isEmpty() ? QStringLiteral("owner only") : QString::fromLatin1(key));
}

namespace {

// The side of an entry's wallet legs: money received comes in, money given goes out.
QString legDirectionOf(const Payload& entry) {
  const QString type = entry.str(QStringLiteral("type"));
  if (type == QLatin1String("received")) return QStringLiteral("in");
  if (type == QLatin1String("gave")) return QStringLiteral("out");
  return {};
}

// The notice kinds a member writes, each with the rights of the actions that write it.
const QHash<QString, const char*>& memberNoticeKinds() {
  static const QHash<QString, const char*> kinds{
      {QStringLiteral("entry_added"), kEntryRights},
      {QStringLiteral("entry_edited"), kEntryRights},
      {QStringLiteral("entry_deleted"), kEntryRights},
      {QStringLiteral("payment_confirmed"), "confirm_payments"},
      {QStringLiteral("payment_rejected"), "confirm_payments"},
      {QStringLiteral("dispute_resolved"), "handle_disputes"},
      {QStringLiteral("guarantor_added"), "add_khata|edit_khata|manage_guarantors"},
      {QStringLiteral("guarantor_set"), "add_khata|edit_khata|manage_guarantors"},
      {QStringLiteral("guarantor_removed"), "edit_khata|manage_guarantors"},
      {QStringLiteral("reminder"), "send_reminders"},
      {QStringLiteral("broadcast"), "send_broadcasts"},
      {QStringLiteral("new_offer"), "manage_offers"},
      {QStringLiteral("chat_message"), "chat_customers"},
  };
  return kinds;
}

}  // namespace

bool BackendStore::neverWrittenNotice(const QString& kind) {
  // Kinds only the backend's own jobs would make: no device writes them.
  static const QStringList kinds{QStringLiteral("payment_submitted"), QStringLiteral("approval_pending"),
                                 QStringLiteral("installment_due"),   QStringLiteral("installment_overdue"),
                                 QStringLiteral("guarantor_late"),    QStringLiteral("guarantee_request"),
                                 QStringLiteral("complaint_opened"),  QStringLiteral("complaint_update"),
                                 QStringLiteral("complaint_status"),  QStringLiteral("app_update"),
                                 QStringLiteral("learn_new_video"),   QStringLiteral("team_message")};
  return kinds.contains(kind);
}

namespace {

// What a write does to a stored part: nothing that matters (the same part sent again),
// a new part, a change, a trash or a restore.
enum class PartChange { Same, New, Edit, Trash, Restore };

// The columns of a part that carry its meaning; the rest (times, notes) change freely.
const QHash<QString, QList<const char*>>& partColumns() {
  static const QHash<QString, QList<const char*>> cols{
      {QStringLiteral("wallet_transactions"), {"wallet_id", "direction", "amount_paisa", "source", "source_id", "transfer_pair_id"}},
      {QStringLiteral("sale_items"),
       {"entry_id", "counter_sale_id", "product_id", "variant_id", "qty", "unit_price_paisa", "amount_paisa", "unit_cost_paisa",
        "cost_value_paisa"}},
      {QStringLiteral("stock_movements"),
       {"product_id", "variant_id", "qty", "reason", "entry_id", "sale_item_id", "bill_id", "supplier_entry_id", "purchase_item_id",
        "counter_sale_id", "count_id", "transfer_pair_id", "unit_cost_paisa", "cost_value_paisa"}},
      {QStringLiteral("stock_lots"),
       {"product_id", "variant_id", "qty_initial", "qty_remaining", "unit_cost_paisa", "sale_price_paisa", "status", "source",
        "purchase_item_id", "intake_movement_id", "consumed_by_movement_id", "lot_code", "serial_no", "imei2"}},
      {QStringLiteral("installments"), {"plan_id", "seq", "due_date", "amount_paisa", "paid_paisa", "status"}},
  };
  return cols;
}

Json valueOf(const Payload& p, const char* key) { return p.json().value(key, Json()); }

bool sameColumns(const Payload& a, const Payload& b, const QList<const char*>& keys) {
  for (const char* k : keys)
    if (valueOf(a, k) != valueOf(b, k)) return false;
  return true;
}

PartChange partChange(const QString& table, const Payload& row, const std::optional<Payload>& existing) {
  if (!existing) return PartChange::New;
  if (isTrashed(row) != isTrashed(*existing)) return isTrashed(row) ? PartChange::Trash : PartChange::Restore;
  return sameColumns(row, *existing, partColumns().value(table)) ? PartChange::Same : PartChange::Edit;
}

// May the member make this change to a part of the entry: a new part of its own entry
// (add_entry) or of any (edit_entry); a change as the entry's edit; a trash as its edit
// or trash; a restore as its edit or a restore from the trash.
bool mayChangePart(const QString& userId, const Payload& entry, PartChange change, const std::optional<Payload>& perms) {
  switch (change) {
    case PartChange::Same: return true;
    case PartChange::New:
      return grants(perms, "edit_entry") || (grants(perms, "add_entry") && entry.str(QStringLiteral("created_by")) == userId);
    case PartChange::Edit: return grants(perms, "edit_entry");
    case PartChange::Trash: return grants(perms, "edit_entry|delete_entry");
    case PartChange::Restore: return grants(perms, "edit_entry|access_trash");
  }
  return false;
}

bool sameQty(double a, double b) { return std::abs(a - b) < 1e-9; }

}  // namespace

std::optional<Payload> BackendStore::businessRow(const char* table, const QString& id, const QString& businessId) const {
  auto row = storedRow(*this->table(QString::fromLatin1(table)), id);
  if (!row || row->str(QStringLiteral("business_id")) != businessId) return std::nullopt;
  return row;
}

bool BackendStore::partFitsEntry(const Identity& who, const TableLayout& tbl, const Payload& row, const std::optional<Payload>& existing,
                                 const Payload& perms, Payload* toWrite) const {
  const QString biz = row.str(QStringLiteral("business_id"));
  const PartChange change = partChange(tbl.name, row, existing);
  const std::optional<Payload> permsOf(perms);
  if (tbl.name == QLatin1String("installments")) return installmentFits(row, existing, toWrite);
  if (tbl.name == QLatin1String("stock_lots")) {
    // A lot changes under the entry rights only as a sale of its entry moves it: sold to
    // a live sale movement, or back in stock when that movement is trashed.
    if (change == PartChange::Same) return true;
    if (!existing || change != PartChange::Edit) return false;
    if (!sameColumns(row, *existing, {"product_id", "variant_id", "qty_initial", "unit_cost_paisa", "sale_price_paisa", "source",
                                      "purchase_item_id", "intake_movement_id", "lot_code", "serial_no", "imei2"}))
      return false;
    const auto movement = businessRow("stock_movements", row.str(QStringLiteral("consumed_by_movement_id")), biz);
    if (!movement || !sameColumns(row, *movement, {"product_id", "variant_id"})) return false;
    const auto entry = businessRow("entries", movement->str(QStringLiteral("entry_id")), biz);
    if (!entry) return false;
    const QString status = row.str(QStringLiteral("status"));
    const double left = valueOf(row, "qty_remaining").is_number() ? valueOf(row, "qty_remaining").get<double>() : -1;
    if (status == QLatin1String("sold"))
      return existing->str(QStringLiteral("status")) == QLatin1String("in_stock") && !isTrashed(*movement) && sameQty(left, 0) &&
             (mayChangePart(who.userId, *entry, PartChange::New, permsOf) || mayChangePart(who.userId, *entry, PartChange::Restore, permsOf));
    return status == QLatin1String("in_stock") && existing->str(QStringLiteral("status")) == QLatin1String("sold") &&
           valueOf(row, "consumed_by_movement_id") == valueOf(*existing, "consumed_by_movement_id") && isTrashed(*movement) &&
           sameQty(left, 1) && mayChangePart(who.userId, *entry, PartChange::Trash, permsOf);
  }
  const bool leg = tbl.name == QLatin1String("wallet_transactions");
  const QString entryKey = leg ? QStringLiteral("source_id") : QStringLiteral("entry_id");
  if (leg && row.str(QStringLiteral("source")) != QLatin1String("entry")) return false;
  if (existing && (existing->str(entryKey) != row.str(entryKey) ||
                   (leg && existing->str(QStringLiteral("source")) != QLatin1String("entry"))))
    return false;
  const auto entry = businessRow("entries", row.str(entryKey), biz);
  if (!entry) return false;
  // The same part sent again (a retry, or a cache push beside it) passes as stored.
  if (change == PartChange::Same) return true;
  if (!mayChangePart(who.userId, *entry, change, permsOf)) return false;
  if (isTrashed(row)) return true;  // a trashed part moves no money and no stock
  if (isTrashed(*entry)) return false;
  if (tbl.name == QLatin1String("sale_items")) {
    // A line of the entry; the product it names is one of this business.
    for (const char* k : {"product_id", "variant_id"}) {
      const QString id = row.str(QString::fromLatin1(k));
      const char* table = k[0] == 'p' ? "products" : "product_variants";
      if (!id.isEmpty() && !businessRow(table, id, biz)) return false;
    }
    return true;
  }
  if (tbl.name == QLatin1String("stock_movements")) {
    // The stock of one of the entry's live sale lines: its product, out by its quantity,
    // once.
    const auto line = businessRow("sale_items", row.str(QStringLiteral("sale_item_id")), biz);
    if (row.str(QStringLiteral("reason")) != QLatin1String("sale") || !line || isTrashed(*line) ||
        line->str(QStringLiteral("entry_id")) != entry->str(QStringLiteral("id")) || !sameColumns(row, *line, {"product_id", "variant_id"}))
      return false;
    const Json qty = valueOf(row, "qty"), sold = valueOf(*line, "qty");
    if (!qty.is_number() || !sold.is_number() || !sameQty(qty.get<double>(), -sold.get<double>())) return false;
    auto s = db_->prepare(QStringLiteral(
        "SELECT 1 FROM rest_stock_movements WHERE business_id = ? AND json_extract(body, '$.sale_item_id') = ?"
        " AND json_extract(body, '$.deleted_at') IS NULL AND row_id <> ? LIMIT 1"));
    s->bindAll(biz, line->str(QStringLiteral("id")), row.str(QStringLiteral("id")));
    const bool twice = s->step();
    s->reset();
    return !twice;
  }
  // A wallet leg: the entry's side, its wallet for the whole amount, at most its amount
  // across its live legs.
  if (entry->str(QStringLiteral("account_id")).isEmpty()) return false;
  const QString direction = legDirectionOf(*entry);
  const qint64 amount = row.i64(QStringLiteral("amount_paisa"));
  const qint64 total = entry->i64(QStringLiteral("amount_paisa"));
  if (direction.isEmpty() || row.str(QStringLiteral("direction")) != direction || amount <= 0 || amount > total) return false;
  // A leg of the whole amount is the entry's own wallet; the legs of a split share it.
  const QString walletId = row.str(QStringLiteral("wallet_id"));
  if (amount == total && walletId != entry->str(QStringLiteral("account_id"))) return false;
  const auto wallet = businessRow("wallets", walletId, biz);
  if (!wallet || isTrashed(*wallet)) return false;
  return liveLegsTotal(biz, row.str(QStringLiteral("source_id")), row.str(QStringLiteral("id"))) + amount <= total;
}

qint64 BackendStore::liveLegsTotal(const QString& businessId, const QString& entryId, const QString& exceptId) const {
  auto s = db_->prepare(QStringLiteral(
      "SELECT coalesce(sum(json_extract(body, '$.amount_paisa')), 0) FROM rest_wallet_transactions WHERE business_id = ?"
      " AND json_extract(body, '$.source') = 'entry' AND json_extract(body, '$.source_id') = ?"
      " AND json_extract(body, '$.deleted_at') IS NULL AND row_id <> ?"));
  s->bindAll(businessId, entryId, exceptId);
  const qint64 total = s->step() ? s->i64(0) : 0;
  s->reset();
  return total;
}

bool BackendStore::installmentFits(const Payload& row, const std::optional<Payload>& existing, Payload* toWrite) const {
  // A stored installment of a live plan, as an entry's write on its khata moves it: its
  // plan, place, day and amount unchanged; what is paid of it the backend's own share of
  // the khata's money received beyond the down payment, in the schedule's order.
  if (!existing || isTrashed(row) || isTrashed(*existing) || !sameColumns(row, *existing, {"plan_id", "seq", "due_date", "amount_paisa"}))
    return false;
  const QString biz = row.str(QStringLiteral("business_id"));
  const auto plan = businessRow("installment_plans", row.str(QStringLiteral("plan_id")), biz);
  if (!plan || isTrashed(*plan)) return false;
  auto s = db_->prepare(QStringLiteral(
      "SELECT coalesce(sum(json_extract(body, '$.amount_paisa')), 0) FROM rest_entries WHERE business_id = ?"
      " AND json_extract(body, '$.khata_id') = ? AND json_extract(body, '$.type') = 'received' AND json_extract(body, '$.deleted_at') IS NULL"));
  s->bindAll(biz, plan->str(QStringLiteral("khata_id")));
  const qint64 received = s->step() ? s->i64(0) : 0;
  s->reset();
  qint64 pool = std::max<qint64>(0, received - plan->i64(QStringLiteral("down_payment_paisa")));
  auto items = db_->prepare(QStringLiteral(
      "SELECT row_id, coalesce(json_extract(body, '$.amount_paisa'), 0) FROM rest_installments WHERE business_id = ?"
      " AND json_extract(body, '$.plan_id') = ? AND json_extract(body, '$.deleted_at') IS NULL"
      " ORDER BY json_extract(body, '$.seq'), row_id"));
  items->bindAll(biz, plan->str(QStringLiteral("id")));
  qint64 paid = 0;
  while (items->step()) {
    const qint64 share = std::min(items->i64(1), pool);
    pool -= share;
    if (items->text(0) == row.str(QStringLiteral("id"))) paid = share;
  }
  items->reset();
  const qint64 amount = row.i64(QStringLiteral("amount_paisa"));
  // Late is the device's own reading of its day: kept only for a day that has passed.
  const bool late = row.str(QStringLiteral("status")) == QLatin1String("overdue") &&
                    row.str(QStringLiteral("due_date")).left(10) < QDateTime::currentDateTimeUtc().addDays(1).date().toString(Qt::ISODate);
  const QString status = paid >= amount ? QStringLiteral("paid")
                         : late         ? QStringLiteral("overdue")
                         : paid == 0    ? QStringLiteral("pending")
                                        : QStringLiteral("partial");
  toWrite->set(QStringLiteral("paid_paisa"), paid).set(QStringLiteral("status"), status);
  return true;
}

QList<Payload> BackendStore::trashLegsBeyond(const Payload& entry, const QString& actor) {
  // The live legs of an entry a member changed, when they no longer fit it as a whole
  // (a trashed entry, another side, more than its amount, a whole-amount leg on another
  // wallet than the entry's): trashed with it, as the app's own edit does.
  const QString biz = entry.str(QStringLiteral("business_id"));
  const TableLayout& legs = *table(QStringLiteral("wallet_transactions"));
  QList<Payload> live;
  {
    auto s = db_->prepare(QStringLiteral(
        "SELECT body FROM rest_wallet_transactions WHERE business_id = ? AND json_extract(body, '$.source') = 'entry'"
        " AND json_extract(body, '$.source_id') = ? AND json_extract(body, '$.deleted_at') IS NULL"));
    s->bindAll(biz, entry.str(QStringLiteral("id")));
    while (s->step()) live << Payload::parse(s->text(0));
    s->reset();
  }
  const QString direction = legDirectionOf(entry), account = entry.str(QStringLiteral("account_id"));
  const qint64 total = entry.i64(QStringLiteral("amount_paisa"));
  bool fits = !isTrashed(entry) && !direction.isEmpty() && !account.isEmpty();
  qint64 sum = 0;
  for (const Payload& l : std::as_const(live)) {
    const qint64 amount = l.i64(QStringLiteral("amount_paisa"));
    sum += amount;
    fits = fits && l.str(QStringLiteral("direction")) == direction && amount > 0 &&
           (amount < total || l.str(QStringLiteral("wallet_id")) == account);
  }
  if (fits && sum <= total) return {};
  QList<Payload> trashed;
  const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  for (const Payload& l : std::as_const(live)) {
    Payload change;
    change.set(QStringLiteral("id"), l.str(QStringLiteral("id"))).set(QStringLiteral("business_id"), biz);
    change.set(QStringLiteral("deleted_at"), at).set(QStringLiteral("deleted_by"), actor).set(QStringLiteral("updated_at"), at);
    trashed << writeRow(legs, change, l);
  }
  return trashed;
}

void BackendStore::storeFigures(const TableLayout& tbl, const std::optional<Payload>& existing, Payload* toWrite) const {
  // The figures a member's device caches are the backend's sums over the rows it holds:
  // a wallet's opening plus its live legs (money in positive, every other side
  // negative), a product's or variant's live stock movements (revaluations move none).
  const QString id = toWrite->str(tbl.rowIdKey);
  auto scalar = [&](const QString& sql, const QString& biz) {
    auto s = db_->prepare(sql);
    s->bindAll(biz, id);
    const std::pair<qint64, double> v = s->step() ? std::pair<qint64, double>(s->i64(0), s->dbl(0)) : std::pair<qint64, double>();
    s->reset();
    return v;
  };
  const QString biz = toWrite->str(QStringLiteral("business_id"));
  if (tbl.name == QLatin1String("wallets")) {
    const qint64 opening = toWrite->has(QStringLiteral("opening_paisa")) ? toWrite->i64(QStringLiteral("opening_paisa"))
                           : existing ? existing->i64(QStringLiteral("opening_paisa"))
                                      : 0;
    const qint64 legs = scalar(QStringLiteral(
        "SELECT coalesce(sum(CASE WHEN json_extract(body, '$.direction') = 'in' THEN 1 ELSE -1 END"
        " * json_extract(body, '$.amount_paisa')), 0) FROM rest_wallet_transactions WHERE business_id = ?"
        " AND json_extract(body, '$.wallet_id') = ? AND json_extract(body, '$.deleted_at') IS NULL"), biz).first;
    toWrite->set(QStringLiteral("balance_paisa"), opening + legs);
    return;
  }
  const QString column = tbl.name == QLatin1String("products") ? QStringLiteral("product_id") : QStringLiteral("variant_id");
  const double stock = scalar(QStringLiteral(
      "SELECT coalesce(sum(json_extract(body, '$.qty')), 0) FROM rest_stock_movements WHERE business_id = ?"
      " AND json_extract(body, '$.%1') = ? AND json_extract(body, '$.deleted_at') IS NULL"
      " AND json_extract(body, '$.reason') IS NOT 'revalue'").arg(column), biz).second;
  toWrite->json()["stock_cached"] = stock;
}

bool BackendStore::accountFitsAction(const Identity& who, const Payload& row, const std::optional<Payload>& existing) const {
  const QString biz = row.str(QStringLiteral("business_id")), partyId = row.str(QStringLiteral("party_id"));
  if (isTrashed(row) || row.str(QStringLiteral("id")) != supplierAccountIdFor(biz, partyId)) return false;
  const auto party = businessRow("parties", partyId, biz);
  if (!party || isTrashed(*party) || party->str(QStringLiteral("kind")) != QLatin1String("supplier")) return false;
  if (existing) {
    // Its owed figure, and its way back from the trash; the rest as stored.
    return existing->str(QStringLiteral("party_id")) == partyId &&
           changesOnly(*existing, row, {"owed_paisa", "updated_at", "deleted_at", "deleted_by"});
  }
  // New, as the first bill or payment makes it: every figure and choice of its own empty.
  const Json none;
  for (const char* k : {"opening_as_of", "payment_terms_days", "default_wallet_id", "deleted_by"})
    if (valueOf(row, k) != none) return false;
  const Json opening = valueOf(row, "opening_owed_paisa");
  const Json maker = valueOf(row, "created_by");
  return (opening.is_null() || opening == Json(0)) && (maker.is_null() || maker == Json(toStd(who.userId)));
}

void BackendStore::storeOwed(const Payload& row, Payload* toWrite) const {
  // The opening plus the supplier's live bills (a return less) and live payments (money
  // in adds, but for a bonus, which adds nothing; every other side takes off).
  const QString biz = row.str(QStringLiteral("business_id")), partyId = row.str(QStringLiteral("party_id"));
  auto sum = [&](const QString& sql) {
    auto s = db_->prepare(sql);
    s->bindAll(biz, partyId);
    const qint64 v = s->step() ? s->i64(0) : 0;
    s->reset();
    return v;
  };
  const qint64 bills = sum(QStringLiteral(
      "SELECT coalesce(sum(CASE WHEN json_extract(body, '$.kind') = 'return' THEN -1 ELSE 1 END * json_extract(body, '$.amount_paisa')), 0)"
      " FROM rest_supplier_purchases WHERE business_id = ? AND json_extract(body, '$.supplier_party_id') = ?"
      " AND json_extract(body, '$.deleted_at') IS NULL"));
  const qint64 payments = sum(QStringLiteral(
      "SELECT coalesce(sum(CASE WHEN json_extract(body, '$.direction') = 'in' AND coalesce(json_extract(body, '$.reason'), '') = 'bonus' THEN 0"
      " WHEN json_extract(body, '$.direction') = 'in' THEN 1 ELSE -1 END * json_extract(body, '$.amount_paisa')), 0)"
      " FROM rest_supplier_payments WHERE business_id = ? AND json_extract(body, '$.supplier_party_id') = ?"
      " AND json_extract(body, '$.deleted_at') IS NULL"));
  toWrite->set(QStringLiteral("owed_paisa"), row.i64(QStringLiteral("opening_owed_paisa")) + bills + payments);
}

bool BackendStore::readsOwnNotice(const Identity& who, const Payload& row, const Payload& existing) const {
  // A stored notice is its reader's to mark read or put away; nothing else of it changes.
  if (existing.str(QStringLiteral("user_id")) != who.userId) return false;
  for (auto& [k, v] : row.json().items())
    if (k != "read_at" && k != "deleted_at" && k != "deleted_by" && existing.json().value(k, Json()) != v) return false;
  return true;
}

std::optional<QString> BackendStore::customerPartyOf(const QString& userId, const QString& businessId) const {
  auto s = db_->prepare(QStringLiteral("SELECT party_id FROM users WHERE id = ? AND kind = 'customer' AND business_id = ?"));
  s->bindAll(userId, businessId);
  std::optional<QString> out;
  if (s->step()) out = s->optText(0).value_or(QString());
  s->reset();
  return out;
}

bool BackendStore::mayNotify(const Identity& who, const Payload& row, const std::optional<Payload>& perms) const {
  const QString kind = row.str(QStringLiteral("kind"));
  const QString biz = row.str(QStringLiteral("business_id"));
  const QString to = row.str(QStringLiteral("user_id"));
  const auto right = memberNoticeKinds().constFind(kind);
  if (right == memberNoticeKinds().constEnd() || !grants(perms, *right)) return false;
  const auto party = customerPartyOf(to, biz);
  // A broadcast reaches the shop's customers and its team; every other kind a customer.
  if (kind == QLatin1String("broadcast")) return party || isOwner(to, biz) || memberPermissions(to, biz).has_value();
  if (!party) return false;
  const QString khataId = row.object(QStringLiteral("data")).value_or(Payload()).str(QStringLiteral("khata_id"));
  if (!(kind.startsWith(QLatin1String("entry_")) || kind.startsWith(QLatin1String("guarantor_")))) return true;
  // A khata's notice names the khata and goes to its customer; "guarantor_added" to its guarantor.
  if (khataId.isEmpty()) return false;
  const auto khata = storedRow(*table(QStringLiteral("khatas")), khataId);
  if (!khata || khata->str(QStringLiteral("business_id")) != biz) return false;
  if (kind != QLatin1String("guarantor_added")) return khata->str(QStringLiteral("party_id")) == *party;
  auto s = db_->prepare(QStringLiteral("SELECT 1 FROM rest_khata_guarantors WHERE business_id = ? AND json_extract(body, '$.khata_id') = ?"
                                       " AND json_extract(body, '$.guarantor_party_id') = ? LIMIT 1"));
  s->bindAll(biz, khataId, *party);
  const bool yes = s->step();
  s->reset();
  return yes;
}

void BackendStore::checkPurgeRights(const Identity& who, const QString& businessId, const QString& table) const {
  if (isOwner(who.userId, businessId)) return;
  const TableRule* rule = ruleOf(table);
  const auto perms = memberPermissions(who.userId, businessId);
  if (!rule || !grants(perms, "access_trash") || !grants(perms, rule->trash))
    throw refusal(QStringLiteral("42501"), QStringLiteral("permission denied to purge %1").arg(table), 403);
}

}  // namespace qirvane::localbackend
