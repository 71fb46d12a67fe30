/*
 * Maps action types and document kinds to approval keys and target tables, and folds a
 * newest-first list of pending requests into one card per group. Grouping rests on
 * approvalGroupKey: the collapse, the lookup of one group and the one-pass split of a list all
 * compare that key, so they agree on which requests belong together. Everything is worked out from
 * the arguments; the static tables are filled on first use and then only read. The collapse
 * function is handed to the pending-approval reads while static data is initialized.
 */
#include "core/repos/approval_catalogue.h"

#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

#include "core/util/payload.h"

namespace qirvane {

namespace ApprovalAction {

// Adding to and removing from a group share one key, so one setting covers both directions. A type
// without a case of its own gets the prefix: "entry_edit" gives "approve_entry_edit".
QString permKey(const QString& actionType) {
  if (actionType == QLatin1String("group_customer_add") || actionType == QLatin1String("group_customer_remove"))
    return QStringLiteral("approve_group_customer");
  if (actionType == QLatin1String("group_khata_add") || actionType == QLatin1String("group_khata_remove"))
    return QStringLiteral("approve_group_khata");
  if (actionType == QLatin1String("stock_in_plain")) return QStringLiteral("approve_supplier_purchase_add");
  return QStringLiteral("approve_") + actionType;
}

QString docPermKey(const QString& kind) {
  static const QHash<QString, QString> keys = {
      {"invoice", "approve_doc_invoice"},
      {"statement_khata", "approve_doc_statement"},
      {"statement_person", "approve_doc_statement"},
      {"statement_wallet", "approve_doc_statement_wallet"},
      {"statement_wallets", "approve_doc_statement_wallet"},
      {"statement_supplier", "approve_doc_statement_supplier"},
      {"statement_loan", "approve_doc_statement_loan"},
      {"expense_export", "approve_doc_expense_export"},
      {"export", "approve_doc_export"},
      {"expense_report", "approve_doc_expense_report"},
      {"stock_report", "approve_doc_stock_report"},
      {"buy_list", "approve_doc_buy_list"},
      {"roznamcha", "approve_doc_roznamcha"},
      {"receipt_counter", "approve_doc_receipt_counter"},
      {"report", "approve_doc_report"},
      {"history", "approve_doc_history"},
  };
  // A kind missing from the table falls under the invoice key; "entry_invoice", which
  // targetTablesOf lists as a kind, gets its key this way.
  return keys.value(kind, QStringLiteral("approve_doc_invoice"));
}

QStringList targetTablesOf(const QString& actionType) {
  static const QHash<QString, QString> tables = [] {
    QHash<QString, QString> t;
    // Registers the three usual actions of one prefix: three("entry", "entries") maps entry_add,
    // entry_edit and entry_delete to "entries".
    const auto three = [&t](const char* prefix, const char* table) {
      for (const char* suffix : {"_add", "_edit", "_delete"}) t.insert(QString::fromLatin1(prefix) + suffix, table);
    };
    three("entry", "entries");
    three("khata", "khatas");
    three("customer", "parties");
    three("product", "products");
    three("expense", "expenses");
    three("employee", "employees");
    three("supplier_purchase", "supplier_purchases");
    three("supplier_payment", "supplier_payments");
    for (const char* a : {"stock_in_plain", "stock_out", "stock_damage", "stock_transfer", "stock_take_apply"})
      t.insert(a, "stock_movements");
    t.insert("employee_pay", "employee_txns");
    for (const char* a : {"wallet_txn", "wallet_edit", "wallet_delete", "wallet_set_balance"})
      t.insert(a, "wallet_transactions");
    t.insert("next_call", "call_logs");
    t.insert("group_customer_add", "party_tags");
    t.insert("group_customer_remove", "party_tags");
    t.insert("group_khata_add", "khata_group_members");
    t.insert("group_khata_remove", "khata_group_members");
    return t;
  }();
  if (actionType == kDocumentGenerate) {
    return {"invoice", "statement_khata", "statement_person", "statement_wallet", "statement_wallets",
            "statement_supplier", "statement_loan", "expense_export", "export", "expense_report",
            "stock_report", "buy_list", "roznamcha", "receipt_counter", "report", "history", "entry_invoice"};
  }
  const auto it = tables.constFind(actionType);
  return it == tables.constEnd() ? QStringList{} : QStringList{*it};
}

}  // namespace ApprovalAction

namespace {
// Separates the parts of a group key, so that "a" + "bc" and "ab" + "c" give different keys.
constexpr QChar kUnit(0x001F);
}

// For the two group tables the target row is the group itself, so folding on it would merge
// requests about different members.
bool approvalCollapsible(const db::ActionApproval& row) {
  static const QSet<QString> single = {"party_tags", "khata_group_members", "call_logs", "stock_movements"};
  return !single.contains(row.targetTable());
}

std::optional<QString> approvalBulkId(const db::ActionApproval& row) {
  if (!row.undoJson()) return std::nullopt;
  // The text must begin exactly like this, so "bulk" has to be the first key, without spaces.
  // Ordinary undo maps are turned away here without being parsed.
  if (!row.undoJson()->startsWith(QLatin1String("{\"bulk\":\""))) return std::nullopt;
  const auto parsed = Payload::tryParse(row.undoJson()->toUtf8());
  if (!parsed || !parsed->isObject()) return std::nullopt;
  const auto* v = parsed->json().contains("bulk") ? &parsed->json()["bulk"] : nullptr;
  if (!v || !v->is_string()) return std::nullopt;
  const QString id = QString::fromStdString(v->get<std::string>()).trimmed();
  if (id.isEmpty()) return std::nullopt;
  return id;
}

// A batch shares one key although its rows differ. The "bulk:" prefix keeps a batch id from being
// taken for a row id.
QString approvalGroupKey(const db::ActionApproval& row) {
  const auto bulk = approvalBulkId(row);
  return row.employeeId() + kUnit + row.targetTable() + kUnit +
         (bulk ? QStringLiteral("bulk:") + *bulk : row.targetRowId());
}

// An add wins wherever it stands, since before the group the row did not exist. Otherwise the last
// request decides if it is a delete: edit, delete gives the delete, while delete, edit gives the
// edit.
QString collapsedActionType(const QList<db::ActionApproval>& members) {
  if (members.isEmpty()) return {};
  for (const auto& m : members)
    if (m.actionType().endsWith(QLatin1String("_add"))) return m.actionType();
  if (members.last().actionType().endsWith(QLatin1String("_delete"))) return members.last().actionType();
  for (const auto& m : members)
    if (m.actionType().endsWith(QLatin1String("_edit"))) return m.actionType();
  return members.last().actionType();
}

std::optional<QString> collapsedUndoJson(const QList<db::ActionApproval>& members) {
  for (const auto& m : members)
    if (m.actionType().endsWith(QLatin1String("_add"))) return std::nullopt;
  // Members come oldest first, so the first undo text found describes the row before the whole
  // group: for 100 to 200 to 300 it holds 100.
  for (const auto& m : members)
    if (m.undoJson()) return m.undoJson();
  return std::nullopt;
}

QList<db::ActionApproval> collapsePendingApprovals(const QList<db::ActionApproval>& list) {
  QHash<QString, QList<db::ActionApproval>> members;
  QHash<QString, qsizetype> representative;  // key -> index in list
  QStringList order;
  for (qsizetype i = 0; i < list.size(); ++i) {
    const auto& row = list[i];
    if (!approvalCollapsible(row)) continue;
    const QString key = approvalGroupKey(row);
    if (!representative.contains(key)) {
      // The list is newest first, so the first index met is the group's newest request; its id and
      // other fields stand for the card.
      representative.insert(key, i);
      order.append(key);
    }
    // Prepending turns newest first into the oldest-first order that the collapsed* rules need.
    members[key].prepend(row);
  }
  QHash<QString, db::ActionApproval> collapsed;
  for (const auto& key : order) {
    const auto& m = members[key];
    if (m.size() < 2) continue;
    db::ActionApproval::Changes c;
    c.actionType = collapsedActionType(m);
    c.undoJson = collapsedUndoJson(m);
    collapsed.insert(key, list[representative[key]].copyWith(c));
  }
  QList<db::ActionApproval> out;
  QSet<QString> met;
  for (const auto& row : list) {
    if (!approvalCollapsible(row)) {
      out.append(row);
      continue;
    }
    const QString key = approvalGroupKey(row);
    // A group appears once, at the place of its newest request: A2, B1, A1 becomes A, B1.
    if (met.contains(key)) continue;
    met.insert(key);
    const auto it = collapsed.constFind(key);
    out.append(it == collapsed.constEnd() ? row : *it);
  }
  return out;
}

QList<db::ActionApproval> approvalGroupRows(const QList<db::ActionApproval>& list, const db::ActionApproval& row) {
  if (!approvalCollapsible(row)) return {row};
  const QString key = approvalGroupKey(row);
  QList<db::ActionApproval> out;
  // Walking backwards yields oldest first. If the list holds no request with the row's key, the
  // result is empty.
  for (auto it = list.crbegin(); it != list.crend(); ++it)
    if (approvalCollapsible(*it) && approvalGroupKey(*it) == key) out.append(*it);
  return out;
}

QHash<QString, QList<db::ActionApproval>> approvalGroupsOf(const QList<db::ActionApproval>& list) {
  QHash<QString, QList<db::ActionApproval>> out;
  for (auto it = list.crbegin(); it != list.crend(); ++it)
    if (approvalCollapsible(*it)) out[approvalGroupKey(*it)].append(*it);
  return out;
}

}  // namespace qirvane

#include "core/db/queries/social_queries.h"

namespace qirvane {
namespace {
// The pending-approval reads fold their rows through these rules.
const bool collapserInstalled = [] {
  // The variable exists to run this call once, without any caller having to set the rule up.
  setPendingApprovalCollapser(&collapsePendingApprovals);
  return true;
}();
}  // namespace
}  // namespace qirvane
