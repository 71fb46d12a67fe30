// The approval rule at the backend. A staff device files the request of an action the
// owner asks approval for, but only once it has pulled the rule: a row the member wrote
// offline after the owner set it would otherwise reach the books with no request. So
// the backend, which holds the rule as it stands, files the request itself for a
// member's new row that the rule sends to approval, as the member's device would have
// (same action, target, summary and author, pending). The device's own request, when
// it follows in the same push, is put in the trash as it arrives: one request per action.
// For every other action, the member's device sends the request it would have filed, as
// "offered", whenever his rights as it holds them ask no approval: the backend keeps it
// as pending when the rights as they stand ask approval for its action, and drops it
// otherwise.
#include <QDateTime>
#include <QUuid>

#include "localbackend/backend_store.h"
#include "localbackend/store_util.h"
#include "core/util/time_util.h"

namespace qirvane::localbackend {

namespace {

using Json = Payload::Json;

const QString kApprovals = QStringLiteral("action_approvals");

// The tables whose every new row a staff member writes is one action of the approval
// catalogue, with the action and the request's one line as the member's device writes
// it. (Rows of other tables are also written as parts of other actions, or without a
// request by some writers, so that their table alone does not name the action.)
struct RuledInsert {
  const char* table;
  const char* actionType;
  const char* approvalKey;
  QString (*summary)(const Payload& row);
};

QString customerAdded(const Payload& party) {
  const QString kind = party.str(QStringLiteral("kind"));
  const QString word = kind == QLatin1String("supplier")    ? QStringLiteral("supplier")
                       : kind == QLatin1String("guarantor") ? QStringLiteral("guarantor")
                                                            : QStringLiteral("customer");
  return QStringLiteral("Added ") + word + QLatin1Char(' ') + party.str(QStringLiteral("name"));
}

const RuledInsert kRuledInserts[] = {
    {"parties", "customer_add", "approve_customer_add", &customerAdded},
};

const RuledInsert* ruledInsertOf(const QString& table) {
  for (const RuledInsert& r : kRuledInserts)
    if (table == QLatin1String(r.table)) return &r;
  return nullptr;
}

bool trashed(const Payload& row) { return row.has(QStringLiteral("deleted_at")) && !row.isNull(QStringLiteral("deleted_at")); }

// The id of the request the backend files for an action on a row: one per action and
// row, so that a push sent again files nothing new.
QString filedRequestId(const QString& actionType, const QString& table, const QString& rowId) {
  static const QUuid ns = QUuid::fromString(QStringLiteral("{6f1d2a4e-3b7c-4e59-9a0d-8c2f5b71e3a4}"));
  return QUuid::createUuidV5(ns, (actionType + QLatin1Char('/') + table + QLatin1Char('/') + rowId).toUtf8())
      .toString(QUuid::WithoutBraces);
}

// The approval key of an action type, as the device reads it.
QString approvalKeyOf(const QString& actionType) {
  if (actionType == QLatin1String("group_customer_add") || actionType == QLatin1String("group_customer_remove"))
    return QStringLiteral("approve_group_customer");
  if (actionType == QLatin1String("group_khata_add") || actionType == QLatin1String("group_khata_remove"))
    return QStringLiteral("approve_group_khata");
  if (actionType == QLatin1String("stock_in_plain")) return QStringLiteral("approve_supplier_purchase_add");
  return QStringLiteral("approve_") + actionType;
}

}  // namespace

bool BackendStore::takeOfferedRequest(const Identity& who, const TableLayout& tbl, const std::optional<Payload>& existing,
                                      Payload* row) const {
  if (tbl.name != kApprovals || row->str(QStringLiteral("status")) != QLatin1String("offered")) return true;
  // Only a member's device offers, once: one sent again after it was taken is the same request.
  if (who.kind != QLatin1String("staff") || existing) return false;
  const QString biz = row->str(QStringLiteral("business_id"));
  if (row->str(QStringLiteral("employee_id")) != who.userId || isOwner(who.userId, biz)) return false;
  const QString action = row->str(QStringLiteral("action_type"));
  const auto perms = memberPermissions(who.userId, biz);
  // Only the text "true" asks approval, as on the device.
  if (!perms || !perms->isObject() || perms->json().value(approvalKeyOf(action).toStdString(), Json()) != Json("true")) return false;
  // The request the backend filed itself for the same action stays the only one.
  const QString target = row->str(QStringLiteral("target_table"));
  const RuledInsert* rule = ruledInsertOf(target);
  if (rule && action == QLatin1String(rule->actionType) &&
      storedRow(tbl, filedRequestId(action, target, row->str(QStringLiteral("target_row_id")))))
    return false;
  row->set(QStringLiteral("status"), "pending");
  return true;
}

bool BackendStore::hasRequestFor(const QString& businessId, const QString& employeeId, const QString& actionType,
                                 const QString& table, const QString& rowId) const {
  auto s = db_->prepare(QStringLiteral(
      "SELECT 1 FROM rest_action_approvals WHERE business_id = ? AND json_extract(body, '$.employee_id') = ?"
      " AND json_extract(body, '$.action_type') = ? AND json_extract(body, '$.target_table') = ?"
      " AND json_extract(body, '$.target_row_id') = ? LIMIT 1"));
  s->bindAll(businessId, employeeId, actionType, table, rowId);
  const bool found = s->step();
  s->reset();
  return found;
}

void BackendStore::fileRuledApproval(const Identity& who, const TableLayout& tbl, const Payload& stored,
                                     QList<RowChange>* changes) {
  if (who.kind != QLatin1String("staff")) return;
  const RuledInsert* rule = ruledInsertOf(tbl.name);
  if (!rule || trashed(stored)) return;
  const QString biz = stored.str(QStringLiteral("business_id"));
  const QString rowId = stored.str(tbl.rowIdKey);
  if (isOwner(who.userId, biz)) return;
  const auto perms = memberPermissions(who.userId, biz);
  // Only the text "true" asks approval, as on the device.
  if (!perms || !perms->isObject() || perms->json().value(rule->approvalKey, Json()) != Json("true")) return;
  const QString action = QString::fromLatin1(rule->actionType);
  if (hasRequestFor(biz, who.userId, action, tbl.name, rowId)) return;
  const TableLayout* approvals = table(kApprovals);
  if (!approvals) return;
  // Written when the member wrote the row, as the device's request would be.
  const std::optional<QString> at = canonicalStamp(stored.str(QStringLiteral("created_at")));
  const QString when = at ? stored.str(QStringLiteral("created_at")) : isoUtc(QDateTime::currentDateTimeUtc());
  Payload request;
  request.set(QStringLiteral("id"), filedRequestId(action, tbl.name, rowId));
  request.set(QStringLiteral("business_id"), biz).set(QStringLiteral("employee_id"), who.userId);
  request.set(QStringLiteral("action_type"), action).set(QStringLiteral("target_table"), tbl.name);
  request.set(QStringLiteral("target_row_id"), rowId).set(QStringLiteral("summary"), rule->summary(stored));
  request.json()["undo_json"] = Json(nullptr);
  request.set(QStringLiteral("status"), "pending");
  request.set(QStringLiteral("created_at"), when).set(QStringLiteral("created_by"), who.userId);
  request.set(QStringLiteral("updated_at"), when);
  const Payload written = writeRow(*approvals, request, std::nullopt);
  changes->push_back(RowChange{kApprovals, QStringLiteral("INSERT"), biz, {}, written});
}

void BackendStore::yieldToFiledApproval(const Identity& who, const TableLayout& tbl, const std::optional<Payload>& existing,
                                        Payload* toWrite) const {
  if (who.kind != QLatin1String("staff") || tbl.name != kApprovals || existing) return;
  const QString action = toWrite->str(QStringLiteral("action_type"));
  const QString target = toWrite->str(QStringLiteral("target_table"));
  const RuledInsert* rule = ruledInsertOf(target);
  if (!rule || action != QLatin1String(rule->actionType)) return;
  const QString filedId = filedRequestId(action, target, toWrite->str(QStringLiteral("target_row_id")));
  if (filedId == toWrite->str(tbl.rowIdKey)) return;
  const auto filed = storedRow(tbl, filedId);
  if (!filed || filed->str(QStringLiteral("business_id")) != toWrite->str(QStringLiteral("business_id")) ||
      filed->str(QStringLiteral("employee_id")) != who.userId)
    return;
  // The filed request is the one the owner sees, and may have decided already: the
  // device's own is kept beside it in the trash, so that both devices hold one.
  toWrite->set(QStringLiteral("deleted_at"), isoUtc(QDateTime::currentDateTimeUtc())).set(QStringLiteral("deleted_by"), who.userId);
}

}  // namespace qirvane::localbackend
