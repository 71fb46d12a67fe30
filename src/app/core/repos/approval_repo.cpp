/*
 * Queues requests for what members do and lets the owner decide them, a whole group at a time.
 * Approving changes the status alone; rejecting first checks that the target and the ids in the
 * undo map belong to the business, then reverses the action through the ledger, stock, wallet,
 * expense, employee, call or tag code, or by writing a before-snapshot back. Undo steps report
 * refusal by returning false, which reject turns into an exception so that its transaction rolls
 * back. Documents go another way: the gate asks before anything is made, and an approved request
 * is spent when used.
 */
#include "core/repos/approval_repo.h"

#include "core/auth/permissions.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <nlohmann/json.hpp>

#include "core/backup/backup_catalogue.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/row_writes.h"
#include "core/db/schema/convert.h"
#include "core/db/schema/registry.h"
#include "core/repos/call_repo.h"
#include "core/repos/employee_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/repos/tag_repo.h"
#include "core/repos/wallet_ops.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/business_members.h"
#include "db/tables/doc_gen_consumed.h"
#include "db/tables/supplier_payments.h"
#include "db/tables/supplier_purchases.h"

namespace qirvane {

namespace {

using Json = Payload::Json;

bool endsWith(const QString& s, const char* suffix) { return s.endsWith(QLatin1String(suffix)); }

bool anyEndsWith(const QList<db::ActionApproval>& members, const char* suffix) {
  for (const auto& m : members)
    if (endsWith(m.actionType(), suffix)) return true;
  return false;
}

// Reads leniently: a missing key or a value that is not an array gives an empty list, and elements
// that are not text are skipped. The result therefore cannot tell a missing list from an empty
// one; where that matters the caller also asks the map whether it has the key, as idsOr in undo
// does.
QStringList undoIds(const Payload& map, const QString& key) {
  QStringList out;
  const Json& j = map.json();
  const auto it = j.find(key.toStdString());
  if (it == j.end() || !it->is_array()) return out;
  for (const auto& v : *it)
    if (v.is_string()) out.append(QString::fromStdString(v.get<std::string>()));
  return out;
}

// True only for a JSON true: an absent key, the text "true" and the number 1 all count as false.
bool undoFlag(const Payload& map, const QString& key) {
  const Json& j = map.json();
  const auto it = j.find(key.toStdString());
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

// A text of the map; absent or not text: nullopt.
std::optional<QString> undoText(const Payload& map, const QString& key) {
  const Json& j = map.json();
  const auto it = j.find(key.toStdString());
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// A fractional number loses its fraction towards zero, so 12.9 gives 12. A number written as text
// counts as absent.
std::optional<qint64> undoInt(const Payload& map, const QString& key) {
  const Json& j = map.json();
  const auto it = j.find(key.toStdString());
  if (it == j.end() || !it->is_number()) return std::nullopt;
  return it->is_number_float() ? qint64(it->get<double>()) : it->get<qint64>();
}

// Text that does not parse as a date counts as absent, so the caller's own fallback applies. A
// readable time comes back as the same moment in local time.
std::optional<QDateTime> undoDate(const Payload& map, const QString& key) {
  const auto t = undoText(map, key);
  if (!t) return std::nullopt;
  const auto parsed = parseIsoLenient(*t);
  if (!parsed || !parsed->isValid()) return std::nullopt;
  return parsed->toLocalTime();
}

bool undoHas(const Payload& map, const QString& key) { return map.has(key); }

// The table of the rows an undo map's id list names.
struct IdListTable {
  const char* key;
  const char* table;
};
// withinBusiness walks this table to check every listed id before anything is undone. Each id list
// that the undo steps read is named here; a new list key must be added as well, or its ids would
// reach the undo steps unchecked.
constexpr IdListTable kIdLists[] = {
    {"movement_ids", "stock_movements"},    {"tx_ids", "wallet_transactions"},
    {"call_log_ids", "call_logs"},          {"khata_ids", "khatas"},
    {"added", "parties"},                   {"removed", "parties"},
    {"close_marker_ids", "entries"},        {"reopen_marker_ids", "entries"},
    {"close_expense_ids", "expenses"},      {"reopen_expense_ids", "expenses"},
};

// Columns a before-snapshot never writes back: identity, trash state and the caches
// that today's rows decide.
bool keptColumn(const QString& table, const QString& column) {
  static const QSet<QString> always = {"id", "business_id", "created_at", "created_by", "updated_at",
                                       "server_updated_at", "deleted_at", "deleted_by"};
  if (always.contains(column)) return true;
  // The balances are left out because restoreRow has the ledger recompute them after the write; an
  // old balance from the snapshot would ignore the entries made since.
  if (table == QLatin1String("khatas"))
    return column == QLatin1String("in_hidden_group") || column == QLatin1String("hidden_for_customer") ||
           column == QLatin1String("balance_paisa");
  if (table == QLatin1String("parties"))
    return column == QLatin1String("is_archived") || column == QLatin1String("balance_paisa");
  if (table == QLatin1String("products"))
    return column == QLatin1String("track_units") || column == QLatin1String("stock_cached");
  return false;
}

// An unknown column and a NULL both give nullopt. The index comes from the table definition, so
// the statement must return its columns in the order of the definition.
std::optional<QString> columnText(const schema::TableDef& def, sqlite::Statement& st, const char* column) {
  const int i = def.columnIndex(column);
  if (i < 0 || st.isNull(i)) return std::nullopt;
  return st.text(i);
}

}  // namespace

// The value must be exactly "true"; a key missing from the member's rights yields an empty text,
// so no approval is asked.
bool StoredApprovalRights::asksApproval(const QString& permissionsJson, const QString& key) const {
  return decodePerms(permissionsJson).value(key) == QLatin1String("true");
}

// A port may be null. Undo steps that cannot do without the ledger or the stock code then return
// false, which refuses the rejection, and a null rights port falls back to storedRights_.
ApprovalRepo::ApprovalRepo(AppDb& db, ApprovalPorts ports)
    : db_(db), ports_(ports), calls_(std::make_unique<CallRepo>(db)), tags_(std::make_unique<TagRepo>(db)) {}

// Defined here, where CallRepo and TagRepo are complete types, as destroying a unique_ptr to them
// requires.
ApprovalRepo::~ApprovalRepo() = default;

std::optional<db::BusinessMember> ApprovalRepo::actingMember(const QString& businessId, const QString& userId) {
  auto member = query::queryOne<db::BusinessMembersTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM business_members WHERE business_id = ? AND user_id = ? AND deleted_at IS NULL LIMIT 1"),
      businessId, userId);
  // Nullopt means that no approval applies to this person: no live membership in the business, the
  // owner, or a member who is not active. Callers then queue nothing and let a document through.
  if (!member || member->role() == QLatin1String("owner") || !member->isActive()) return std::nullopt;
  return member;
}

bool ApprovalRepo::asksApproval(const QString& businessId, const QString& userId, const QString& key) {
  const auto member = actingMember(businessId, userId);
  if (!member) return false;
  const ApprovalRights& rights = ports_.rights ? *ports_.rights : storedRights_;
  return rights.asksApproval(member->permissionsJson(), key);
}

// The action is not held back by its request: the undo map stored here is what a later rejection
// uses to reverse it. Both paths below share one id and one timestamp, so created_at and
// updated_at start out equal.
void ApprovalRepo::maybeQueueApproval(const ApprovalOffer& offer) {
  const auto member = actingMember(offer.businessId, offer.actorUserId);
  if (!member) return;
  const ApprovalRights& rights = ports_.rights ? *ports_.rights : storedRights_;
  const bool asks = rights.asksApproval(member->permissionsJson(), ApprovalAction::permKey(offer.actionType));
  const QDateTime at = now();
  const QString id = uuidV7();
  const std::optional<QString> undo = offer.undo ? std::optional<QString>(offer.undo->toString()) : std::optional<QString>();
  if (!asks) {
    // The owner may have asked approval for this action since this device last read the
    // member's rights: the request goes with the action as "offered", and the backend,
    // which holds the rights as they stand, keeps it as pending when they ask approval
    // and drops it otherwise. Nothing is kept here: the request a pull brings back is the
    // one the owner sees.
    Payload::Json j = Payload::Json::object();
    // With no local row for the outbox to take its content from, the whole request is written out
    // in wire form, and the columns without a value are sent as explicit nulls.
    schema::gen::wirePut(j, "id", id);
    schema::gen::wirePut(j, "created_at", at);
    schema::gen::wirePut(j, "created_by", offer.actorUserId);
    schema::gen::wirePut(j, "updated_at", at);
    schema::gen::wirePutNull(j, "deleted_at");
    schema::gen::wirePutNull(j, "deleted_by");
    schema::gen::wirePut(j, "business_id", offer.businessId);
    schema::gen::wirePut(j, "employee_id", offer.actorUserId);
    schema::gen::wirePut(j, "action_type", offer.actionType);
    schema::gen::wirePut(j, "target_table", offer.targetTable);
    schema::gen::wirePut(j, "target_row_id", offer.targetRowId);
    schema::gen::wirePut(j, "summary", offer.summary);
    schema::gen::wirePut(j, "undo_json", undo);
    schema::gen::wirePut(j, "status", QStringLiteral("offered"));
    schema::gen::wirePutNull(j, "decided_by");
    schema::gen::wirePutNull(j, "decided_at");
    schema::gen::wirePutNull(j, "reject_reason");
    OutboxTx(db_).queueOutbox(QStringLiteral("action_approvals"), id, Payload(std::move(j)));
    return;
  }
  db::ActionApprovalsCompanion others;
  others.summary = std::optional<QString>(offer.summary);
  others.undoJson = undo;
  others.createdAt = at;
  others.updatedAt = at;
  others.createdBy = std::optional<QString>(offer.actorUserId);
  OutboxTx(db_).insert<db::ActionApprovalsTable>(db::ActionApprovalsCompanion::insert(
      id, offer.businessId, offer.actorUserId, offer.actionType, offer.targetTable, offer.targetRowId, others));
}

// Returns the request in whatever state it is, trashed or decided included. approve and reject use
// the result without testing it, which holds because requireLive has passed for the same id in the
// same transaction.
std::optional<db::ActionApproval> ApprovalRepo::load(const QString& id) {
  return query::queryOne<db::ActionApprovalsTable>(db_.connection(),
                                                   QStringLiteral("SELECT * FROM action_approvals WHERE id = ?"), id);
}

// Reads the group from the database as it stands now, not from the list a screen was showing, and
// oldest first, as undoGroup and the collapse rules expect. Only pending requests are taken, so a
// member decided earlier keeps its decision. A batch is found by undo_json text equal to this
// row's, other groups by the target row.
QList<db::ActionApproval> ApprovalRepo::group(const db::ActionApproval& row) {
  if (!approvalCollapsible(row)) return {row};
  QList<db::ActionApproval> rows;
  if (approvalBulkId(row)) {
    rows = query::queryList<db::ActionApprovalsTable>(
        db_.connection(),
        QStringLiteral("SELECT * FROM action_approvals WHERE business_id = ? AND employee_id = ? AND target_table = ? "
                       "AND undo_json = ? AND status = 'pending' AND deleted_at IS NULL ORDER BY created_at, id"),
        row.businessId(), row.employeeId(), row.targetTable(), row.undoJson().value_or(QString()));
  } else {
    rows = query::queryList<db::ActionApprovalsTable>(
        db_.connection(),
        QStringLiteral("SELECT * FROM action_approvals WHERE business_id = ? AND employee_id = ? AND target_table = ? "
                       "AND target_row_id = ? AND status = 'pending' AND deleted_at IS NULL ORDER BY created_at, id"),
        row.businessId(), row.employeeId(), row.targetTable(), row.targetRowId());
  }
  // The row itself stands in when the query finds nothing, so callers never get an empty list;
  // undoGroup takes the first member without a check.
  return rows.isEmpty() ? QList<db::ActionApproval>{row} : rows;
}

bool ApprovalRepo::sessionIsOwner() {
  // The same test as the owner-only doors: anyone but a signed-in employee. The
  // decider id a caller passes proves nothing.
  const std::optional<QString> mode = db_.getSetting(QStringLiteral("app_mode"));
  return !(mode && *mode == QLatin1String("employee"));
}

bool ApprovalRepo::approve(const QString& id, const QString& decidedBy) {
  if (!sessionIsOwner()) return false;
  db_.transaction([&] {
    // Read at the decision: a request gone while its card was open (in the trash, or removed
    // for good) is refused; one decided meanwhile stands as it was decided.
    OutboxTx(db_).requireLive<db::ActionApprovalsTable>(id);
    const auto row = load(id);
    // This return leaves only the lambda: approve still answers true for a request already
    // decided, and no status is written and no notification is queued.
    if (row->status() != QLatin1String("pending")) return;
    // Only the request whose card was decided may notify, so approving or rejecting a group of
    // three queues one message at most, not three.
    for (const auto& m : group(*row)) setStatus(m, QStringLiteral("approved"), decidedBy, std::nullopt, m.id() == id);
  });
  return true;
}

bool ApprovalRepo::reject(const QString& id, const QString& decidedBy, const std::optional<QString>& reason) {
  if (!sessionIsOwner()) return false;
  try {
    db_.asOneAction([&] {
      // Read at the decision, as approve does.
      OutboxTx(db_).requireLive<db::ActionApprovalsTable>(id);
      const auto row = load(id);
      if (row->status() != QLatin1String("pending")) return;
      const auto members = group(*row);
      // All members are checked before any is undone, so a request reaching outside the business
      // stops the rejection before the undo code runs.
      for (const auto& m : members)
        if (!withinBusiness(m)) throw Refused{};
      // Leaving by exception matters: a plain return would end the transaction normally and keep
      // the undo steps already done, while the requests stayed pending.
      if (!undoGroup(members, decidedBy)) throw Refused{};
      for (const auto& m : members) setStatus(m, QStringLiteral("rejected"), decidedBy, reason, m.id() == id);
    });
  } catch (const Refused&) {
    return false;
  } catch (const schema::RowReadError&) {
    return false;  // a before-snapshot that does not read as a row of its table
  } catch (const schema::InvalidDataError&) {
    return false;  // or lacks a value its table requires
  } catch (const nlohmann::json::exception&) {
    // A value of the wrong JSON type met while the undo map is read also ends as a refusal, with
    // the request still pending.
    return false;
  }
  return true;
}

void ApprovalRepo::setStatus(const db::ActionApproval& row, const QString& status, const QString& decidedBy,
                             const std::optional<QString>& reason, bool notify) {
  const QDateTime at = now();
  OutboxTx tx(db_);
  db::ActionApprovalsCompanion changes;
  changes.id = row.id();
  changes.status = status;
  changes.decidedBy = std::optional<QString>(decidedBy);
  changes.decidedAt = std::optional<QDateTime>(at);
  // A reason is stored with a rejection only; one passed along with another status is dropped.
  changes.rejectReason = status == QLatin1String("rejected") ? reason : std::nullopt;
  changes.updatedAt = at;
  tx.update<db::ActionApprovalsTable>(changes);
  if (!notify) return;
  const bool document = row.actionType() == ApprovalAction::kDocumentGenerate;
  QString title;
  QString body;
  if (status == QLatin1String("rejected")) {
    title = QStringLiteral("Rejected");
    const QString summary = row.summary().value_or(QString());
    // With the summary "Sale 500" and the reason "Wrong amount" the body is "Sale 500 — Wrong
    // amount"; without a reason it is "Sale 500 was rejected and undone." A document's text ends
    // after "rejected", since nothing had been made that could be undone.
    if (reason && !reason->isEmpty())
      body = summary + QStringLiteral(" — ") + *reason;
    else
      body = summary + QStringLiteral(" was rejected") + (document ? QStringLiteral(".") : QStringLiteral(" and undone."));
  } else if (status == QLatin1String("approved") && document) {
    title = QStringLiteral("Approved");
    body = row.summary().value_or(QStringLiteral("Your document")) + QStringLiteral(" was approved — you can generate it now.");
  } else {
    // Approving an ordinary action tells the employee nothing, because the action already stands.
    // An approved document is different: the employee has been waiting for it and can now go on.
    return;
  }
  NotificationArgs n;
  n.businessId = row.businessId();
  n.data = Payload().set("approval_id", row.id()).set("status", status);
  n.kind = QStringLiteral("approval_decided");
  n.title = title;
  n.userId = row.employeeId();
  n.body = body;
  tx.queueNotification(n);
}

// ---- what a request may touch ----

bool ApprovalRepo::rowOfOtherBusiness(const QString& table, const QString& rowId, const QString& businessId) {
  const schema::TableDef* def = schema::findTable(table.toStdString());
  // What cannot be checked counts as foreign: a table the registry does not know, or one without
  // an id or business_id column, makes the caller refuse.
  if (!def || def->columnIndex("business_id") < 0 || def->columnIndex("id") < 0) return true;
  auto st = rows::selectByKey(db_.connection(), *def, {{QStringLiteral("id"), schema::Value(rowId)}});
  if (!st->step()) return false;  // no such row: nothing of another business is touched
  const auto owner = columnText(*def, *st, "business_id");
  st->reset();
  // A row with no business_id compares unequal to every business and so counts as foreign too.
  return owner != businessId;
}

// Runs before anything is undone and refuses on the first mismatch. The action type must be in the
// catalogue and the target table must be the one listed for it: "khata_edit" naming "wallets" is
// refused, because the catalogue gives "khatas". The target row follows, then the ids inside the
// undo map, which may name rows of other tables.
bool ApprovalRepo::withinBusiness(const db::ActionApproval& row) {
  const QString& action = row.actionType();
  const QStringList tables = ApprovalAction::targetTablesOf(action);
  if (tables.isEmpty() || !tables.contains(row.targetTable())) return false;
  // A document request has its kind in place of a table and nothing to undo, so there are no rows
  // to look up.
  if (action == ApprovalAction::kDocumentGenerate) return true;
  const QString& biz = row.businessId();
  // The target row (for group actions the group, for a stock count its movements).
  if (row.targetTable() == QLatin1String("party_tags")) {
    if (rowOfOtherBusiness(QStringLiteral("tags"), row.targetRowId(), biz)) return false;
  } else if (row.targetTable() == QLatin1String("khata_group_members")) {
    if (rowOfOtherBusiness(QStringLiteral("khata_groups"), row.targetRowId(), biz)) return false;
  } else if (action == QLatin1String("stock_take_apply")) {
    // A stock count is identified by a count id shared by its movements, not by the id of one row.
    // A single movement of another business under that count is enough to refuse.
    if (query::scalar<qint64>(db_.connection(),
                              QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE count_id = ? AND business_id <> ?"),
                              countIdOf(row), biz) > 0)
      return false;
  } else if (rowOfOtherBusiness(row.targetTable(), row.targetRowId(), biz)) {
    return false;
  }
  const auto map = undoMap(row);
  if (!map) return true;
  if (const auto b = undoText(*map, QStringLiteral("business_id")); b && *b != biz) return false;
  // undoText reports a business_id that is not text, such as a number, as absent, so the line
  // above would let it pass. This test refuses it.
  if (undoHas(*map, QStringLiteral("business_id")) && !undoText(*map, QStringLiteral("business_id"))) return false;
  if (const auto t = undoText(*map, QStringLiteral("tag_id")); t && rowOfOtherBusiness(QStringLiteral("tags"), *t, biz))
    return false;
  if (const auto g = undoText(*map, QStringLiteral("group_id"));
      g && rowOfOtherBusiness(QStringLiteral("khata_groups"), *g, biz))
    return false;
  for (const auto& list : kIdLists)
    for (const auto& id : undoIds(*map, QString::fromLatin1(list.key)))
      if (rowOfOtherBusiness(QString::fromLatin1(list.table), id, biz)) return false;
  // A before-snapshot names its own row.
  if (const auto snapId = undoText(*map, QStringLiteral("id")); snapId && *snapId != row.targetRowId()) return false;
  return true;
}

// ---- undo ----

std::optional<Payload> ApprovalRepo::undoMap(const db::ActionApproval& row) {
  // Missing text, text that does not parse and JSON that is not an object all give nullopt. The
  // edit branches of undo take that as nothing to put back and still let the rejection succeed.
  if (!row.undoJson()) return std::nullopt;
  auto parsed = Payload::tryParse(row.undoJson()->toUtf8());
  if (!parsed || !parsed->isObject()) return std::nullopt;
  return parsed;
}

// The undo map's count_id comes first; when it is missing or empty, the target row id is taken as
// the count id.
QString ApprovalRepo::countIdOf(const db::ActionApproval& row) {
  const auto map = undoMap(row);
  if (map)
    if (const auto c = undoText(*map, QStringLiteral("count_id")); c && !c->isEmpty()) return *c;
  return row.targetRowId();
}

// Reverses the net effect of several requests on one row, not each step in turn. If the group
// contains an add, the row goes to the trash and the later edits need no undoing. Otherwise a
// deleted row comes back first and then the oldest undo map is applied: edits from 100 to 200 and
// from 200 to 300 end at 100 with one write.
bool ApprovalRepo::undoGroup(const QList<db::ActionApproval>& members, const QString& by) {
  if (members.size() == 1) return undo(members.first(), by);
  const auto& first = members.first();
  const QString rowId = first.targetRowId();
  const QString table = first.targetTable();
  if (table == QLatin1String("expenses")) {
    ExpenseRepo expenses(db_);
    const auto expense = expenses.get(rowId);
    if (anyEndsWith(members, "_add")) {
      if (expense && !expense->deletedAt()) expenses.trash(rowId, by, false);
      return true;
    }
    // The restore has to come before the edit is undone: undo leaves a trashed expense as it is,
    // so in the other order the old values would not be written.
    if (expense && expense->deletedAt() && anyEndsWith(members, "_delete"))
      if (!expenses.restore(rowId, by)) return false;
    for (const auto& m : members)
      if (m.actionType() == QLatin1String("expense_edit") && m.undoJson()) return undo(m, by);
    return true;
  }
  if (table == QLatin1String("supplier_purchases") || table == QLatin1String("supplier_payments")) {
    if (anyEndsWith(members, "_add")) {
      if (targetExists(table, rowId) && !isTrashed(table, rowId)) return trash(table, rowId, by, true);
      return true;
    }
    // As with expenses, the row must be out of the trash first, because undoSupplier does nothing
    // to a trashed bill or payment.
    if (anyEndsWith(members, "_delete") && isTrashed(table, rowId))
      if (!trash(table, rowId, by, false)) return false;
    for (const auto& m : members)
      if (endsWith(m.actionType(), "_edit") && m.undoJson()) return undoSupplier(m, by);
    return true;
  }
  if (approvalBulkId(first)) {
    // The members of a batch name different rows, so each is reversed on its own target. A refusal
    // partway returns false, and reject's rollback takes back the rows already done.
    for (const auto& m : members) {
      if (endsWith(m.actionType(), "_add")) {
        if (!trash(m.targetTable(), m.targetRowId(), by, true)) return false;
      } else if (endsWith(m.actionType(), "_delete")) {
        if (!trash(m.targetTable(), m.targetRowId(), by, false)) return false;
      }
    }
    return true;
  }
  if (table == QLatin1String("employee_txns")) return undoEmployeePay(first, by);
  if (table == QLatin1String("employees")) {
    EmployeeRepo employees(db_);
    for (const auto& m : members)
      if (m.actionType() == QLatin1String("employee_add")) {
        const auto e = employees.getEmployee(rowId);
        if (e && !e->deletedAt()) employees.deleteEmployee(*e, by, false);
        return true;
      }
    // An employee deleted within the group is restored before an edit is undone; the break leaves
    // this loop after one restore and lets the next loop look for the edit.
    for (const auto& m : members)
      if (m.actionType() == QLatin1String("employee_delete")) {
        if (!employees.restoreEmployee(rowId, by)) return false;
        break;
      }
    for (const auto& m : members)
      if (m.actionType() == QLatin1String("employee_edit") && m.undoJson()) return undo(m, by);
    return true;
  }
  if (anyEndsWith(members, "_add")) return trash(table, rowId, by, true);
  // isTrashed answers false for a table outside trashableTables. A group with a wallet_delete
  // therefore passes by here and is reversed through its oldest undo map below.
  if (anyEndsWith(members, "_delete") && isTrashed(table, rowId))
    if (!trash(table, rowId, by, false)) return false;
  for (const auto& m : members)
    if (m.undoJson()) return undo(m, by);
  return true;
}

// The branches run from exact action types to bare suffixes, and that order matters:
// "wallet_delete" must meet its wallet branch before the general "_delete", and "entry_edit" its
// own before "_edit". A type that reaches the end is refused, so its request stays pending.
bool ApprovalRepo::undo(const db::ActionApproval& row, const QString& by) {
  const QString& type = row.actionType();
  const QString& rowId = row.targetRowId();
  const QString& table = row.targetTable();
  const auto map = undoMap(row);
  // The target row stands in only when the map lacks the key altogether. A map with "tx_ids": []
  // names no rows and nothing is touched; without a map the list is just the target row.
  const auto idsOr = [&](const char* key) {
    QStringList ids = map ? undoIds(*map, QString::fromLatin1(key)) : QStringList{};
    return ids.isEmpty() && !(map && map->has(QString::fromLatin1(key))) ? QStringList{rowId} : ids;
  };
  if (type == ApprovalAction::kDocumentGenerate) return true;  // nothing was made yet
  if (type == QLatin1String("next_call")) {
    calls_->undo(idsOr("call_log_ids"));
    return true;
  }
  if (type == QLatin1String("wallet_txn") || type == QLatin1String("wallet_set_balance") ||
      type == QLatin1String("wallet_edit") || type == QLatin1String("wallet_delete")) {
    // The four wallet actions share this call; what tells them apart is the map's undo_restore
    // flag, not the action type. Without a map the flag is false.
    WalletOps(db_).setTransactionsDeleted(idsOr("tx_ids"), by, map && undoFlag(*map, QStringLiteral("undo_restore")));
    return true;
  }
  if (type == QLatin1String("expense_add")) {
    ExpenseRepo(db_).trash(rowId, by, false);
    return true;
  }
  if (type == QLatin1String("expense_delete")) {
    ExpenseRepo expenses(db_);
    const auto e = expenses.get(rowId);
    // An expense that is already live, or no longer there, needs no restoring, and the rejection
    // still succeeds.
    if (e && e->deletedAt()) return expenses.restore(rowId, by);
    return true;
  }
  if (type == QLatin1String("expense_edit")) {
    if (!map) return true;
    ExpenseRepo expenses(db_);
    const auto e = expenses.get(rowId);
    // A trashed or missing expense is not edited back; the request can still be rejected.
    if (!e || e->deletedAt()) return true;
    ExpenseEdit edit;
    edit.amountPaisa = undoInt(*map, "amount_paisa").value_or(0);
    edit.categoryId = undoText(*map, "category_id");
    edit.dueDate = undoDate(*map, "due_date");
    edit.expenseDate = undoDate(*map, "expense_date").value_or(now());
    // The legs are set only when the map names a wallet split; otherwise the default of
    // ExpenseEdit stands.
    if (map->has("wallet_split")) edit.legs = decodeLegs(map->json()["wallet_split"]);
    edit.note = undoText(*map, "note");
    edit.paidBy = undoText(*map, "paid_by");
    edit.photoUrl = undoText(*map, "photo_url");
    edit.status = undoText(*map, "status").value_or(QStringLiteral("paid"));
    edit.walletId = undoText(*map, "wallet_id");
    edit.legacyCategory = undoText(*map, "category");
    // Putting the old values back is itself an edit and must not raise a request of its own.
    edit.queueApproval = false;
    return expenses.edit(rowId, by, edit);
  }
  if (type.startsWith(QLatin1String("supplier_purchase_")) || type.startsWith(QLatin1String("supplier_payment_")))
    return undoSupplier(row, by);
  if (type == QLatin1String("stock_take_apply")) return undoStockTake(row, by);
  if (type == QLatin1String("stock_out") || type == QLatin1String("stock_damage") ||
      type == QLatin1String("stock_transfer") || type == QLatin1String("stock_in_plain"))
    return undoStockDoor(row, by);
  if (type == QLatin1String("employee_pay")) return undoEmployeePay(row, by);
  if (type == QLatin1String("employee_delete")) return EmployeeRepo(db_).restoreEmployee(rowId, by);
  if (type == QLatin1String("group_customer_add") || type == QLatin1String("group_customer_remove")) {
    if (!map) return true;
    const QString tag = undoText(*map, "tag_id").value_or(QString());
    // The lists are applied in reverse: parties the action added are taken out and those it
    // removed are put back. Both lists are read for either action type, and a missing one is
    // simply empty.
    for (const auto& partyId : undoIds(*map, "added")) tags_->removeMember(tag, partyId, by);
    for (const auto& partyId : undoIds(*map, "removed")) tags_->addMember(row.businessId(), tag, partyId, by, false);
    return true;
  }
  if (type == QLatin1String("group_khata_add") || type == QLatin1String("group_khata_remove")) {
    if (!map) return true;
    if (!ports_.ledger) return false;
    const QString groupId = undoText(*map, "group_id").value_or(QString());
    QStringList khatas = undoIds(*map, "khata_ids");
    // Each khata is handed to the ledger once, even if the map lists it twice.
    khatas.removeDuplicates();
    if (type == QLatin1String("group_khata_add"))
      ports_.ledger->removeKhatasFromGroup(groupId, khatas, by);
    else
      ports_.ledger->addKhatasToGroup(row.businessId(), groupId, by, khatas);
    return true;
  }
  // Closing or reopening a khata is also recorded as "khata_edit", but its map lists the marker
  // entries. It must be caught here, or the general edit branch would restore the khata's columns
  // and leave the markers as they are.
  if (type == QLatin1String("khata_edit") && map &&
      (map->has("close_marker_ids") || map->has("reopen_marker_ids")))
    return undoKhataClose(row, *map, by);
  if (endsWith(type, "_add")) return trash(table, rowId, by, true);
  if (endsWith(type, "_delete")) return trash(table, rowId, by, false);
  if (type == QLatin1String("entry_edit")) {
    if (!map) return true;
    if (!ports_.ledger) return false;
    EntryEditBack back;
    back.amountPaisa = undoInt(*map, "amount_paisa").value_or(0);
    back.date = undoDate(*map, "entry_date").value_or(now());
    back.note = undoText(*map, "note");
    back.paymentType = undoText(*map, "payment_type");
    back.photoUrl = undoText(*map, "photo_url");
    back.type = undoText(*map, "type");
    // Assigned only when the map has the key; without it the default of EntryEditBack stands, so a
    // map silent about the account differs from one that names none.
    if (map->has("account_id")) back.accountId = undoText(*map, "account_id");
    return ports_.ledger->editEntryBack(rowId, by, back);
  }
  if (endsWith(type, "_edit")) {
    // Edits with no branch of their own are undone by writing the before-snapshot over the row.
    if (map) return restoreRow(table, rowId, *map, row.businessId());
    return true;
  }
  return false;
}

// Serves purchases and payments alike. The table is derived from the action type and must match
// the one the request names, otherwise the undo is refused.
bool ApprovalRepo::undoSupplier(const db::ActionApproval& row, const QString& by) {
  const QString& type = row.actionType();
  const QString table = type.startsWith(QLatin1String("supplier_purchase_")) ? QStringLiteral("supplier_purchases")
                                                                             : QStringLiteral("supplier_payments");
  if (row.targetTable() != table) return false;
  const QString& rowId = row.targetRowId();
  if (endsWith(type, "_add")) return trash(table, rowId, by, true);
  if (endsWith(type, "_delete")) return trash(table, rowId, by, false);
  const auto map = undoMap(row);
  if (!map) return true;
  if (!ports_.stock) return false;
  if (table == QLatin1String("supplier_purchases")) {
    const auto bill = query::queryOne<db::SupplierPurchasesTable>(
        db_.connection(), QStringLiteral("SELECT * FROM supplier_purchases WHERE id = ?"), rowId);
    if (!bill || bill->deletedAt()) return true;
    // The supplier is changed back by a call of its own, as PurchaseEditBack is given no supplier
    // here. It is called only on a real difference: a bill now under B whose map says A goes back
    // to A, and a map without the key leaves the supplier alone.
    if (map->has("supplier_party_id")) {
      const auto previous = undoText(*map, "supplier_party_id");
      if (previous != bill->supplierPartyId())
        if (!ports_.stock->changePurchaseSupplier(rowId, by, previous)) return false;
    }
    PurchaseEditBack back;
    // An amount or date missing from the map keeps the bill's present value. The text fields have
    // no such fallback: a missing bill number or note is passed on as none.
    back.amountPaisa = undoInt(*map, "amount_paisa").value_or(bill->amountPaisa());
    back.billNo = undoText(*map, "bill_no");
    back.note = undoText(*map, "note");
    back.photoUrl = undoText(*map, "photo_url");
    back.date = undoDate(*map, "purchase_date").value_or(bill->purchaseDate());
    return ports_.stock->editPurchaseBack(rowId, by, back);
  }
  const auto payment = query::queryOne<db::SupplierPaymentsTable>(
      db_.connection(), QStringLiteral("SELECT * FROM supplier_payments WHERE id = ?"), rowId);
  if (!payment || payment->deletedAt()) return true;
  // A map that has the key decides the wallet, even when it names none; otherwise the payment's
  // present wallet is kept. The wallet is tested before the edit, so a payment is not moved back
  // onto a wallet in the trash.
  const std::optional<QString> wallet = map->has("wallet_id") ? undoText(*map, "wallet_id") : payment->walletId();
  if (!supplierWalletCanTakeLeg(payment->businessId(), wallet)) return false;
  PaymentEditBack back;
  back.amountPaisa = undoInt(*map, "amount_paisa").value_or(payment->amountPaisa());
  back.direction = undoText(*map, "direction").value_or(payment->direction());
  if (map->has("wallet_split")) back.legs = decodeLegs(map->json()["wallet_split"]);
  back.method = undoText(*map, "method");
  back.note = undoText(*map, "note");
  back.date = undoDate(*map, "payment_date").value_or(payment->paymentDate());
  back.photoUrl = undoText(*map, "photo_url");
  back.walletId = wallet;
  back.refNo = undoText(*map, "ref_no");
  if (map->has("reason")) back.reason = undoText(*map, "reason");
  return ports_.stock->editPaymentBack(rowId, by, back);
}

bool ApprovalRepo::undoStockDoor(const db::ActionApproval& row, const QString& by) {
  if (row.targetTable() != QLatin1String("stock_movements")) return false;
  if (!ports_.stock) return false;
  // A transfer is passed on by the one leg the request names; movement_ids is not read for it.
  if (row.actionType() == QLatin1String("stock_transfer")) {
    ports_.stock->trashTransferLeg(by, row.targetRowId());
    return true;
  }
  const auto map = undoMap(row);
  QStringList ids = map ? undoIds(*map, "movement_ids") : QStringList{};
  // The target row replaces an empty list, which also guarantees at least one placeholder for the
  // IN clause below.
  if (ids.isEmpty()) ids = {row.targetRowId()};
  const QStringList live = query::queryMapped<QString>(
      db_.connection(),
      QStringLiteral("SELECT id FROM stock_movements WHERE deleted_at IS NULL AND id IN (") +
          query::placeholders(ids.size()) + QStringLiteral(")"),
      [](const sqlite::Statement& s) { return s.text(0); }, ids);
  // Only movements still live are reversed, so one already trashed is not reversed a second time.
  // With none left there is nothing to do and the rejection succeeds.
  if (!live.isEmpty()) ports_.stock->reverseMovementsByIds(by, live);
  return true;
}

bool ApprovalRepo::undoStockTake(const db::ActionApproval& row, const QString& by) {
  if (row.targetTable() != QLatin1String("stock_movements")) return false;
  const QString countId = countIdOf(row);
  // A count without live movements is already undone. This is tested before the port, so such a
  // request can be rejected even when there is no stock code to call.
  if (countId.isEmpty() || countMovements(countId, true) == 0) return true;
  if (!ports_.stock) return false;
  ports_.stock->reverseByCountId(countId, by);
  return true;
}

bool ApprovalRepo::undoEmployeePay(const db::ActionApproval& row, const QString& by) {
  EmployeeRepo employees(db_);
  const auto record = employees.getTxn(row.targetRowId());
  if (!record) return true;
  const auto map = undoMap(row);
  // One action type covers both directions: with undo_restore set the payment record is brought
  // back, without it the record is deleted. A record that no longer exists counts as undone.
  if (map && undoFlag(*map, "undo_restore")) return employees.restoreTxn(*record, by);
  employees.deleteTxn(*record, by, false);
  return true;
}

bool ApprovalRepo::undoKhataClose(const db::ActionApproval& row, const Payload& map, const QString& by) {
  if (!ports_.ledger) return false;
  ExpenseRepo expenses(db_);
  // Three answers: nullopt for no such entry, false for a live one, true for a trashed one. The
  // loops below need the difference, since a missing entry refuses the undo while one already in
  // the wanted state is skipped.
  const auto entryState = [&](const QString& id) -> std::optional<bool> {  // trashed?
    const auto deleted = query::queryMapped<bool>(
        db_.connection(), QStringLiteral("SELECT deleted_at IS NOT NULL FROM entries WHERE id = ?"),
        [](const sqlite::Statement& s) { return s.i64(0) != 0; }, id);
    if (deleted.isEmpty()) return std::nullopt;
    return deleted.first();
  };
  // Every step runs inside reject's transaction, which rolls back on any refusal.
  for (const auto& id : undoIds(map, "close_marker_ids")) {
    const auto trashed = entryState(id);
    if (!trashed) return false;
    if (!*trashed && !ports_.ledger->setEntryDeleted(id, by, true)) return false;
  }
  for (const auto& id : undoIds(map, "close_expense_ids")) {
    const auto e = expenses.get(id);
    if (!e) return false;
    if (!e->deletedAt()) expenses.trash(id, by, false);
  }
  for (const auto& id : undoIds(map, "reopen_marker_ids")) {
    const auto trashed = entryState(id);
    if (!trashed) return false;
    if (*trashed && !ports_.ledger->setEntryDeleted(id, by, false)) return false;
  }
  for (const auto& id : undoIds(map, "reopen_expense_ids")) {
    const auto e = expenses.get(id);
    if (!e) return false;
    // Two ways of restoring are tried in turn, and the second runs only if the first returns
    // false. The undo is refused when both do.
    if (e->deletedAt() && !expenses.restoreLeglessKharcha(id, by) && !expenses.restore(id, by)) return false;
  }
  // This comes last because restoreRow also has the ledger recompute the khata, which must happen
  // after the marker entries have reached their final state.
  return restoreRow(QStringLiteral("khatas"), row.targetRowId(), map, row.businessId());
}

// ---- table-level steps ----

bool ApprovalRepo::trash(const QString& table, const QString& rowId, const QString& by, bool trashIt) {
  // Moves a row to the trash or, with trashIt false, back out of it, through the code that owns
  // the table rather than by setting deleted_at here. A table whose port is null refuses.
  if (table == QLatin1String("entries")) {
    if (!ports_.ledger) return false;
    if (trashIt) {
      ports_.ledger->trashEntry(rowId, by);
      return true;
    }
    // An entry that is missing or not in the trash needs no restoring and counts as done; the
    // ledger is asked only when there is something to bring back.
    if (targetExists(table, rowId) && isTrashed(table, rowId)) return ports_.ledger->restoreEntry(rowId, by);
    return true;
  }
  if (table == QLatin1String("khatas") || table == QLatin1String("parties")) {
    if (!ports_.ledger) return false;
    const bool khata = table == QLatin1String("khatas");
    if (trashIt)
      khata ? ports_.ledger->trashKhata(rowId, by) : ports_.ledger->trashParty(rowId, by);
    else
      khata ? ports_.ledger->restoreKhata(rowId, by) : ports_.ledger->restoreParty(rowId, by);
    return true;
  }
  if (table == QLatin1String("products")) {
    if (!ports_.stock) return false;
    trashIt ? ports_.stock->trashProduct(rowId, by) : ports_.stock->restoreProduct(rowId, by);
    return true;
  }
  if (table == QLatin1String("employees")) {
    EmployeeRepo employees(db_);
    if (!trashIt) return employees.restoreEmployee(rowId, by);
    const auto e = employees.getEmployee(rowId);
    // An employee already trashed or no longer there is left alone, so repeating the step does no
    // harm.
    if (e && !e->deletedAt()) employees.deleteEmployee(*e, by, false);
    return true;
  }
  if (table == QLatin1String("employee_txns")) {
    EmployeeRepo employees(db_);
    const auto record = employees.getTxn(rowId);
    if (!record) return true;
    if (!trashIt) return employees.restoreTxn(*record, by);
    employees.deleteTxn(*record, by, false);
    return true;
  }
  if (table == QLatin1String("supplier_purchases")) {
    if (!ports_.stock) return false;
    if (trashIt) {
      ports_.stock->trashPurchase(rowId, by);
      return true;
    }
    if (!targetExists(table, rowId) || !isTrashed(table, rowId)) return true;
    return ports_.stock->restorePurchase(rowId, by);
  }
  if (table == QLatin1String("supplier_payments")) {
    if (!ports_.stock) return false;
    if (trashIt) {
      ports_.stock->trashPayment(rowId, by);
      return true;
    }
    const auto payment = query::queryOne<db::SupplierPaymentsTable>(
        db_.connection(), QStringLiteral("SELECT * FROM supplier_payments WHERE id = ?"), rowId);
    if (!payment || !payment->deletedAt()) return true;
    // Restoring a payment brings its wallet leg back into use, so it is refused while that wallet
    // is in the trash. Trashing the payment needs no such test.
    if (!supplierWalletCanTakeLeg(payment->businessId(), payment->walletId())) return false;
    return ports_.stock->restorePayment(rowId, by);
  }
  // For this table rowId is taken as a count id, as in isTrashed and targetExists, so the whole
  // count is reversed together.
  if (table == QLatin1String("stock_movements")) {
    if (!trashIt) return true;
    if (!ports_.stock) return false;
    ports_.stock->reverseByCountId(rowId, by);
    return true;
  }
  // Tables without a step here count as done. Expenses have their own branches in undo and
  // undoGroup, which run before this method would be called.
  return true;
}

namespace {
// The tables isTrashed will look up by id. For a table not listed it answers false, apart from
// stock movements, which are judged by their count.
const QSet<QString>& trashableTables() {
  static const QSet<QString> t = {"entries",          "khatas",           "parties",       "products",
                                  "expenses",         "supplier_purchases", "supplier_payments", "counter_sales",
                                  "employees",        "employee_txns"};
  return t;
}
}  // namespace

bool ApprovalRepo::isTrashed(const QString& table, const QString& rowId) {
  // A count is trashed when it has movements and none is live: 3 with 0 live is trashed, 3 with 1
  // live is not, and a count with no movements at all is not either.
  if (table == QLatin1String("stock_movements"))
    return countMovements(rowId, false) > 0 && countMovements(rowId, true) == 0;
  if (!trashableTables().contains(table)) return false;
  const schema::TableDef* def = schema::findTable(table.toStdString());
  if (!def) return false;
  auto st = rows::selectByKey(db_.connection(), *def, {{QStringLiteral("id"), schema::Value(rowId)}});
  if (!st->step()) return false;
  const int i = def->columnIndex("deleted_at");
  const bool trashed = i >= 0 && !st->isNull(i);
  st->reset();
  return trashed;
}

bool ApprovalRepo::targetExists(const QString& table, const QString& rowId) {
  if (table == QLatin1String("stock_movements")) return countMovements(rowId, false) > 0;
  // Expenses answer false here although isTrashed knows them; their undo branches ask ExpenseRepo
  // instead.
  if (!trashableTables().contains(table) || table == QLatin1String("expenses")) return false;
  const schema::TableDef* def = schema::findTable(table.toStdString());
  if (!def) return false;
  auto st = rows::selectByKey(db_.connection(), *def, {{QStringLiteral("id"), schema::Value(rowId)}});
  // A trashed row exists too, so callers that need a live or a trashed row also ask isTrashed.
  const bool found = st->step();
  st->reset();
  return found;
}

qint64 ApprovalRepo::countMovements(const QString& countId, bool live) {
  // An empty id means no count, so it must not match movements stored with an empty count_id.
  if (countId.isEmpty()) return 0;
  return query::scalar<qint64>(
      db_.connection(),
      live ? QStringLiteral("SELECT COUNT(id) FROM stock_movements WHERE count_id = ? AND deleted_at IS NULL")
           : QStringLiteral("SELECT COUNT(id) FROM stock_movements WHERE count_id = ?"),
      countId);
}

// A payment without a wallet always passes. If the wallet's row is here, it must not be trashed.
// If there is no row, the answer is whether a tombstone is recorded for it: a wallet known to have
// been removed passes, an id nobody knows does not.
bool ApprovalRepo::supplierWalletCanTakeLeg(const QString& businessId, const std::optional<QString>& walletId) {
  if (!walletId) return true;
  const auto deleted = query::queryMapped<bool>(
      db_.connection(), QStringLiteral("SELECT deleted_at IS NOT NULL FROM wallets WHERE id = ?"),
      [](const sqlite::Statement& s) { return s.i64(0) != 0; }, *walletId);
  if (!deleted.isEmpty()) return !deleted.first();
  return money::isTombstoned(db_, businessId, QStringLiteral("wallets"), *walletId);
}

// Lays the snapshot over the row's present wire form, reads the result back into columns,
// validates and writes it, recomputes balances and queues the row for sending. A khata snapshot
// with balance_paisa 200 does not set the balance to 200: keptColumn leaves that column out. A
// missing row or a table that is not synced is left alone and counts as done.
bool ApprovalRepo::restoreRow(const QString& table, const QString& rowId, const Payload& map, const QString& businessId) {
  const schema::TableDef* def = schema::findTable(table.toStdString());
  if (!def || !def->synced || !def->ops || def->columnIndex("id") < 0) return true;
  const schema::ColumnMap key = {{QStringLiteral("id"), schema::Value(rowId)}};
  auto st = rows::selectByKey(db_.connection(), *def, key);
  if (!st->step()) return true;  // the row is gone: nothing to put back
  Json merged = def->ops->rowWire(*st);
  st->reset();
  // The snapshot's values for the editable columns; every other column keeps today's.
  for (const auto& column : def->columns) {
    // Snapshots are keyed by wire name, which is the SQL name unless the column defines another.
    const char* wireKey = column.wire.key ? column.wire.key : column.sqlName;
    if (column.wire.kind == schema::WireKind::None) continue;
    if (keptColumn(table, QString::fromLatin1(column.sqlName))) continue;
    const auto it = map.json().find(wireKey);
    // A key present with null is copied as well, so a column that was empty before the edit is
    // emptied again. A key the snapshot lacks keeps today's value.
    if (it != map.json().end()) merged[wireKey] = *it;
  }
  // Columns that do not travel (caches) are absent from the wire form: a stand-in lets
  // the row read back, and the column is then left out of the write.
  QSet<QString> standIns;
  for (const auto& column : def->columns) {
    if (column.wire.kind == schema::WireKind::None) continue;
    const char* wireKey = column.wire.key ? column.wire.key : column.sqlName;
    if (merged.contains(wireKey)) continue;
    standIns.insert(QString::fromLatin1(column.sqlName));
    switch (column.kind) {
      case schema::Kind::Text: merged[wireKey] = ""; break;
      case schema::Kind::Boolean: merged[wireKey] = false; break;
      case schema::Kind::DateTime:
        merged[wireKey] = column.wire.kind == schema::WireKind::Date ? "1970-01-01" : "1970-01-01T00:00:00Z";
        break;
      default: merged[wireKey] = 0; break;
    }
  }
  schema::ColumnMap columns = def->ops->wireColumns(merged);
  std::erase_if(columns, [&](const auto& c) { return standIns.contains(c.first); });
  // The merged form still carries the row's old update time, because keptColumn holds updated_at
  // back from the snapshot; the undo is a new change and gets the present time.
  for (auto& [name, value] : columns)
    if (name == QLatin1String("updated_at")) value = schema::Value(now());
  const QString text = def->ops->companionText(columns);
  // Validation comes before the write, so a snapshot without a required value raises an error that
  // reject turns into a refusal, and the row is not touched.
  schema::ensureValid(text, def->ops->validateCompanion(columns, false));
  rows::updateColumns(db_.connection(), *def, columns, [&text] { return text; });
  // The recomputing follows the write, since it must work on the restored columns, and precedes
  // the read below, so that the queued row includes what it changed.
  if (table == QLatin1String("khatas") && ports_.ledger) ports_.ledger->recomputeKhata(rowId);
  if (table == QLatin1String("parties") && ports_.ledger) ports_.ledger->recomputeParty(rowId, businessId);
  auto after = rows::selectByKey(db_.connection(), *def, key);
  if (!after->step()) return true;
  const Payload wire(def->ops->rowWire(*after));
  after->reset();
  OutboxTx(db_).queueOutbox(table, rowId, wire);
  return true;
}

// ---- document gate ----

DocGenGate ApprovalRepo::docGenApprovalGate(const QString& employeeId, const QString& businessId, const QString& kind,
                                            const std::optional<QString>& summary, const QString& targetRowId) {
  // Answers in a fixed order: allowed when no approval is asked, allowed by an approved request
  // not yet used, waiting while one is pending, and otherwise a new request. Rejected and used
  // requests do not block, so asking again after a rejection creates a fresh one. Requests are
  // matched on kind and target row, so an approval for one invoice does not open another.
  if (!asksApproval(businessId, employeeId, ApprovalAction::docPermKey(kind))) return DocGenGate::allow;
  const auto rows = query::queryList<db::ActionApprovalsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM action_approvals WHERE business_id = ? AND employee_id = ? AND action_type = ? "
                     "AND target_table = ? AND target_row_id = ? AND deleted_at IS NULL"),
      businessId, employeeId, ApprovalAction::kDocumentGenerate, kind, targetRowId);
  const QSet<QString> consumed = consumedDocGenIds();
  // All requests are searched for a usable approval before any pending one is considered, so with
  // one of each the document is allowed.
  for (const auto& r : rows)
    if (r.status() == QLatin1String("approved") && !consumed.contains(r.id())) {
      // The approval is spent before the answer is given; a second call for the same document no
      // longer finds it and has to ask again.
      consumeDocGen(r.id());
      return DocGenGate::allow;
    }
  for (const auto& r : rows)
    if (r.status() == QLatin1String("pending")) return DocGenGate::waiting;
  const QDateTime at = now();
  db::ActionApprovalsCompanion others;
  others.summary = summary;
  others.createdAt = at;
  others.updatedAt = at;
  others.createdBy = std::optional<QString>(employeeId);
  db_.transaction([&] {
    OutboxTx(db_).insert<db::ActionApprovalsTable>(db::ActionApprovalsCompanion::insert(
        uuidV7(), businessId, employeeId, ApprovalAction::kDocumentGenerate, kind, targetRowId, others));
  });
  return DocGenGate::requested;
}

void ApprovalRepo::consumeDocGen(const QString& id) {
  db_.transaction([&] {
    // A request deleted while its document was made (here, or by a pull of another
    // device's delete) is refused as gone and nothing is marked.
    OutboxTx(db_).requireLive<db::ActionApprovalsTable>(id);
    // The device's own record answers at once (the ready list reads it); the use also
    // travels with the request, so other devices of the member, or this one after a
    // fresh start, see it spent.
    rows::upsert<db::DocGenConsumedTable>(db_.connection(), db::DocGenConsumedCompanion::insert(id));
    const auto row = load(id);
    // Only an approved request changes its status to "consumed"; in any other state the local mark
    // is set and the request stays as it is.
    if (row && row->status() == QLatin1String("approved")) {
      db::ActionApprovalsCompanion changes;
      changes.id = id;
      changes.status = QStringLiteral("consumed");
      OutboxTx(db_).update<db::ActionApprovalsTable>(changes);
    }
  });
}

QSet<QString> ApprovalRepo::consumedDocGenIds() {
  const auto ids = query::queryMapped<QString>(db_.connection(), QStringLiteral("SELECT id FROM doc_gen_consumed"),
                                               [](const sqlite::Statement& s) { return s.text(0); });
  return QSet<QString>(ids.begin(), ids.end());
}

// Takes the form backupPayloadFor makes of the row when there is one, and otherwise the wire form
// unchanged. The wire value is moved from only in that second case, after backupPayloadFor has
// returned nothing.
Payload approvalSnapshot(const QString& table, Payload::Json wire) {
  if (auto server = backup::backupPayloadFor(table, wire)) return Payload(std::move(*server));
  return Payload(std::move(wire));
}

}  // namespace qirvane
