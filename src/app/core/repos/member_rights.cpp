/*
 * Lists which permission keys let a shop's staff read, add, edit and trash rows of each table, and
 * judges a write against that list. requireMemberRight works out who acts, for which business and
 * whether the row already exists, then picks the matching key and throws NoAccess when the member
 * lacks it. Some rules carry a mark that lets through writes which follow from another action,
 * such as the stock rows of an entry. The owner, and a user with no membership row in this
 * database, are not judged by the list. memberMayWrite tests a single key and answers with a bool
 * instead of throwing.
 */
#include "core/repos/member_rights.h"

#include "core/auth/permissions.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/providers/shared_providers.h"
#include "core/repos/entry_repo.h"
#include "core/repos/wallet_ids.h"
#include "db/tables/business_members.h"

namespace qirvane {

namespace {

// A table only the owner reads and writes.
constexpr TableRule ownerOnly(const char* table) { return {table, "", "", "", ""}; }
// A table whose reads and every kind of change one set of keys grants.
constexpr TableRule oneRight(const char* table, const char* keys) { return {table, keys, keys, keys, keys}; }
// A table every live member reads and one set of keys changes.
constexpr TableRule teamReads(const char* table, const char* keys) { return {table, "*", keys, keys, keys}; }

}  // namespace

// Each row gives the table, then its keys for reading, adding, editing and trashing, then an
// optional mark for derived writes. Keys joined by "|" are alternatives: a member with either
// generate_invoice or edit_entry may edit a bill. An empty text grants nobody on the staff, and
// "*" grants every live, active member. The checks below use the add, edit and trash keys, not the
// read keys. The list is built on the first call and stays unchanged, so pointers into it remain
// valid.
const std::vector<TableRule>& memberWriteRules() {
  static const std::vector<TableRule> list{
      // customers, khatas and their parts
      {"parties", "*", "add_customer|add_khata", "edit_customer|rate_customer|add_khata|edit_khata", "delete_customer"},
      {"party_phones", "*", "add_customer|edit_customer|add_khata", "add_customer|edit_customer|add_khata", "edit_customer|delete_customer"},
      {"party_assignments", "*", "add_customer|edit_customer", "edit_customer", "edit_customer"},
      {"party_tags", "*", "manage_tags|add_customer|edit_customer", "manage_tags|edit_customer", "manage_tags|edit_customer"},
      teamReads("tags", "manage_tags"),
      teamReads("member_tag_assignments", "manage_tags"),
      teamReads("custom_field_defs", "edit_business"),
      {"custom_field_values", "*", "add_customer|edit_customer|add_khata|edit_khata", "add_customer|edit_customer|add_khata|edit_khata",
       "edit_customer|edit_khata|delete_customer|delete_khata"},
      {"khatas", "*", "add_khata", "edit_khata|close_khata|manage_installments", "delete_khata"},
      teamReads("khata_groups", "manage_khata_groups"),
      teamReads("khata_group_members", "manage_khata_groups"),
      {"khata_guarantors", "*", "add_khata|edit_khata|manage_guarantors", "edit_khata|manage_guarantors", "edit_khata|manage_guarantors"},
      teamReads("guarantees", "manage_guarantors"),
      oneRight("khata_private_notes", "view_private_notes"),
      {"installment_plans", "*", "add_khata|manage_installments", "edit_khata|manage_installments", "delete_khata|manage_installments"},
      {"installments", "*", "add_khata|manage_installments", "edit_khata|manage_installments", "delete_khata|manage_installments",
       TableWrite::EntryPart},
      {"agreement_templates", "*", "edit_business|manage_installments", "edit_business|manage_installments", "edit_business"},
      teamReads("reminders", "send_reminders"),
      {"call_logs", "view_calls|log_calls", "log_calls", "log_calls", "log_calls"},
      // entries and sales
      {"entries", "*", "add_entry", "edit_entry", "delete_entry"},
      oneRight("entry_private_notes", "view_private_notes"),
      {"sale_items", "*", "add_entry", "edit_entry", "delete_entry", TableWrite::EntryLine},
      {"counter_sales", "*", "add_entry", "edit_entry", "delete_entry"},
      {"bills", "*", "generate_invoice|add_entry", "generate_invoice|edit_entry", "delete_entry"},
      {"bill_items", "*", "generate_invoice|add_entry", "generate_invoice|edit_entry", "delete_entry"},
      {"returns", "*", "add_entry|supplier_returns", "edit_entry|supplier_returns", "delete_entry"},
      teamReads("payment_submissions", "confirm_payments"),
      teamReads("payment_methods", "manage_payment_methods"),
      // stock
      {"products", "*", "add_product", "edit_product", "delete_product", TableWrite::CacheOnly},
      {"product_variants", "*", "add_product", "edit_product", "delete_product", TableWrite::CacheOnly},
      {"product_folders", "*", "add_product|edit_product", "edit_product", "edit_product|delete_product"},
      {"product_rates", "*", "add_product|edit_product", "edit_product", "edit_product"},
      {"product_reports", "*", "add_product|edit_product|manage_stock", "edit_product|manage_stock", "edit_product|manage_stock"},
      {"product_costs", "view_cost|view_buy_rate", "record_purchase|manage_stock|edit_product", "record_purchase|manage_stock|edit_product",
       "record_purchase|manage_stock"},
      {"cost_corrections", "view_cost|view_buy_rate", "record_purchase|manage_stock", "record_purchase|manage_stock", "record_purchase|manage_stock"},
      {"variation_types", "*", "add_product|edit_product", "edit_product", "edit_product"},
      {"variation_values", "*", "add_product|edit_product", "edit_product", "edit_product"},
      {"stock_movements", "*", "manage_stock|record_purchase", "manage_stock|record_purchase", "manage_stock|record_purchase", TableWrite::EntryPart},
      {"stock_lots", "*", "manage_stock|record_purchase", "manage_stock|record_purchase", "manage_stock|record_purchase", TableWrite::EntryPart},
      teamReads("stock_count_drafts", "manage_stock"),
      teamReads("sections", "manage_sections"),
      teamReads("offers", "manage_offers"),
      teamReads("customer_visibility_settings", "edit_business"),
      // money
      {"wallets", "view_wallets", "manage_wallets", "manage_wallets", "manage_wallets", TableWrite::CacheOnly},
      {"wallet_transactions", "view_wallets",
       "wallet_manual_txn|manage_wallets|loan_money|pay_suppliers|pay_employee|manage_expenses",
       "wallet_manual_txn|manage_wallets|edit_loan_money|pay_suppliers|pay_employee|manage_expenses",
       "wallet_manual_txn|manage_wallets|edit_loan_money|pay_suppliers|pay_employee|delete_expense", TableWrite::EntryPart},
      {"cash_entries", "view_roznamcha", "wallet_manual_txn|add_entry", "wallet_manual_txn|edit_entry", "wallet_manual_txn|delete_entry"},
      {"expenses", "view_expenses", "manage_expenses", "manage_expenses", "delete_expense"},
      {"recurring_expenses", "view_expenses", "manage_recurring_expenses", "manage_recurring_expenses", "manage_recurring_expenses"},
      {"expense_categories", "view_expenses|manage_expenses", "manage_expense_categories", "manage_expense_categories", "manage_expense_categories"},
      {"loan_people", "view_loans", "manage_loans|loan_money", "manage_loans", "manage_loans"},
      {"loan_txns", "view_loans", "loan_money", "edit_loan_money|write_off_loan", "edit_loan_money"},
      {"supplier_accounts", "view_suppliers|pick_supplier|view_supplier_name", "manage_suppliers", "manage_suppliers", "manage_suppliers|delete_supplier_record",
       TableWrite::SupplierOwed},
      {"supplier_purchases", "view_suppliers", "record_purchase", "record_purchase|supplier_returns", "delete_supplier_record"},
      {"purchase_items", "view_suppliers", "record_purchase", "record_purchase|supplier_returns", "delete_supplier_record"},
      {"supplier_payments", "view_suppliers", "pay_suppliers", "pay_suppliers", "delete_supplier_record"},
      {"supplier_corrections", "view_suppliers", "manage_suppliers", "manage_suppliers", "manage_suppliers|delete_supplier_record"},
      // the team
      {"employees", "view_employees", "manage_employees", "manage_employees", "delete_employee"},
      {"employee_txns", "view_employee_money", "pay_employee", "pay_employee", "pay_employee"},
      {"employee_attendance", "view_employees", "mark_attendance", "mark_attendance", "mark_attendance"},
      {"business_members", "*", "", "", ""},
      // the owner's own books
      ownerOnly("investors"),
      ownerOnly("investor_txns"),
      ownerOnly("capital_movements"),
      ownerOnly("drawings"),
      ownerOnly("profit_splits"),
      ownerOnly("profit_split_shares"),
      ownerOnly("zakat_records"),
      ownerOnly("history_purges"),
      // messages and service
      oneRight("conversations", "chat_customers"),
      oneRight("messages", "chat_customers"),
      oneRight("conversation_reports", "chat_customers"),
      oneRight("complaints", "handle_complaints"),
      oneRight("complaint_updates", "handle_complaints"),
      oneRight("disputes", "handle_disputes"),
      oneRight("shop_broadcasts", "send_broadcasts"),
      oneRight("home_snoozes", "*"),
      // written by the backend, or as the caller
      {"deleted_rows", "*", "", "", ""},
      {"edit_logs", "view_logs", "", "", "", TableWrite::CallerStamp},
      {"notifications", "*", "", "", "", TableWrite::CallerStamp},
      {"action_approvals", "*", "", "", "", TableWrite::CallerStamp},
  };
  return list;
}

// A table with no row in the list gives nullptr, and requireMemberRight then returns without
// judging the write, so a new table needs a row in the list to be covered. The businesses table
// has none because it is handled apart.
const TableRule* writeRuleOf(const QString& table) {
  for (const TableRule& r : memberWriteRules())
    if (table == QLatin1String(r.table)) return &r;
  return nullptr;
}


namespace {

// The row returned may be a trashed one, when the user has no live membership; callers that care
// must look at deletedAt themselves.
std::optional<db::BusinessMember> memberRow(AppDb& db, const QString& businessId, const QString& userId) {
  // A live row first: a member removed and added again holds both.
  return query::queryOne<db::BusinessMembersTable>(
      db.connection(),
      QStringLiteral("SELECT * FROM business_members WHERE business_id = ? AND user_id = ? "
                     "ORDER BY deleted_at IS NULL DESC, updated_at DESC LIMIT 1"),
      businessId, userId);
}

// A business that is not stored gives false, the same as one owned by somebody else.
bool isOwnerOf(AppDb& db, const QString& businessId, const QString& userId) {
  const auto owner =
      query::scalarOpt<QString>(db.connection(), QStringLiteral("SELECT owner_id FROM businesses WHERE id = ?"), businessId);
  return owner && *owner == userId;
}

// Any of the keys "a|b" granted by the row; "*" is any live, active membership.
bool grantsAny(const db::BusinessMember& member, const char* keys) {
  // An empty text splits into no keys and so grants nothing. "*" has its meaning only when it
  // stands alone; inside a list it would be looked up as an ordinary key.
  const QString k = QString::fromLatin1(keys);
  if (k == QLatin1String("*")) return !member.deletedAt() && member.isActive();
  for (const QString& one : k.split(QLatin1Char('|'), Qt::SkipEmptyParts))
    if (memberHasPerm(member, one)) return true;
  return false;
}

// A column that is absent, null or not text comes back as an empty string, which the callers read
// as "not given" and answer with their next source.
QString textOf(const schema::ColumnMap& columns, const char* name) {
  const schema::Value* v = schema::findColumn(columns, QLatin1StringView(name));
  return v && std::holds_alternative<QString>(*v) ? std::get<QString>(*v) : QString();
}

}  // namespace

// Only a stored membership row can turn the answer to false. An empty id, the owner and a user
// without such a row all get true.
bool memberMayWrite(AppDb& db, const QString& businessId, const QString& actorUserId, const QString& key) {
  if (businessId.isEmpty() || actorUserId.isEmpty()) return true;
  if (isOwnerOf(db, businessId, actorUserId)) return true;
  const auto row = memberRow(db, businessId, actorUserId);
  if (!row) return true;
  return memberHasPerm(*row, key);
}

// Turns a ledger result into an exception so that a caller's sequence of steps stops at the first
// failure. AlreadyRecorded passes like Written, so a step repeated after it has been recorded does
// not fail.
void requireEntryStep(LedgerResult r) {
  if (r == LedgerResult::Written || r == LedgerResult::AlreadyRecorded) return;
  if (r == LedgerResult::NoPermission) throw NoAccess(QStringLiteral("entries"));
  throw AppError::withCode(ledgerResultCode(r));
}

// Must run before the write itself, because it compares the new columns with the row as stored.
// After the write the two would agree, and an add would look like an edit.
void requireMemberRight(AppDb& db, const schema::TableDef& table, const schema::ColumnMap& columns, OutboxTx::Write kind) {
  const QString name = QString::fromLatin1(table.sqlName);
  const bool profile = name == QLatin1String("businesses");
  const TableRule* rule = profile ? nullptr : writeRuleOf(name);
  // Rules marked CallerStamp have empty change keys, so going on would refuse these tables to all
  // staff.
  if (!profile && (!rule || rule->derived == TableWrite::CallerStamp)) return;
  // The user the row names as its maker or its trasher, else the signed-in one.
  std::optional<QString> actor = textOf(columns, "deleted_by");
  // The maker counts only when a row is being put in. On an update, created_by names who first
  // made the row, not who is changing it now.
  if (actor->isEmpty() && (kind == OutboxTx::Write::Insert || kind == OutboxTx::Write::Upsert)) actor = textOf(columns, "created_by");
  if (!actor || actor->isEmpty()) actor = currentUserId();
  if (!actor || actor->isEmpty()) return;
  const QString id = textOf(columns, "id");
  // The row as stored, when there is one: an edit names only what it changes.
  schema::ColumnMap stored;
  // Stays empty for a new row and for a write that carries no id. The write is then judged as an
  // add, unless its kind says trash or restore.
  if (table.column("id") && !id.isEmpty()) {
    auto st = rows::selectByKey(db.connection(), table, columns);
    if (st->step()) stored = table.ops->rowColumns(*st, false);
    st->reset();
  }
  // A partial edit often leaves out business_id, so the stored row supplies it. With no business
  // from either, there is no membership to judge by.
  QString business = profile ? id : textOf(columns, "business_id");
  if (business.isEmpty()) business = textOf(stored, "business_id");
  if (business.isEmpty() || isOwnerOf(db, business, *actor)) return;
  const auto member = memberRow(db, business, *actor);
  // The table judges the shop's staff; the owner writes his own books, and a customer's
  // portal writes are the backend's customer rules to judge.
  if (!member || member->role() == QLatin1String("owner") || member->role() == QLatin1String("customer")) return;
  // Staff need edit_business for any kind of write to the business row, and the row must already
  // be stored.
  if (profile) {
    if (stored.empty() || !memberHasPerm(*member, QStringLiteral("edit_business"))) throw NoAccess(name);
    return;
  }
  const bool exists = !stored.empty();
  // A null pointer means the write does not mention deleted_at; a pointer to a null value means it
  // clears it. The choice of key below depends on that difference.
  const schema::Value* ending = schema::findColumn(columns, QLatin1StringView("deleted_at"));
  const bool wasTrashed = exists && !schema::isNull(*schema::findColumn(stored, QLatin1StringView("deleted_at")) );
  // The write's kind decides first, then what it does to the stored row, so an upsert over an
  // existing row needs the edit key, not the add key. Setting deleted_at on a live row needs the
  // trash key, clearing it on a trashed row needs access_trash, and setting it again on a row
  // already trashed is a plain edit.
  const char* key = rule->add;
  if (kind == OutboxTx::Write::SoftDelete) key = rule->trash;
  else if (kind == OutboxTx::Write::Restore) key = "access_trash";
  else if (exists) {
    if (ending && !schema::isNull(*ending) && !wasTrashed) key = rule->trash;
    else if (ending && schema::isNull(*ending) && wasTrashed) key = "access_trash";
    else key = rule->edit;
  }
  if (grantsAny(*member, key)) return;
  // Reached only when the member lacks the key. The rule's mark may still let the write through; a
  // break leads to the refusal at the end.
  switch (rule->derived) {
    case TableWrite::EntryPart:
    case TableWrite::EntryLine:
    {
      // A part written with an entry (its lines, legs, plan steps, stock): the entry's own
      // write asks for its right. An account's leg is an entry's only when it says so.
      if (!grantsAny(*member, kEntryRights)) break;
      if (name != QLatin1String("wallet_transactions")) return;
      // The source in the write wins, and the stored one fills in when the write leaves it out. An
      // edit that names only the amount of a leg stored with source "entry" therefore passes,
      // while a leg with another source is refused.
      const QString source = textOf(columns, "source");
      if ((source.isEmpty() ? textOf(stored, "source") : source) == QLatin1String("entry")) return;
      break;
    }
    // Lets a member whose sale or payment moves a cached figure save that figure without the right
    // to edit the product or wallet.
    case TableWrite::CacheOnly: {
      // Holding one of the cache writers' keys comes first; without it neither exception below
      // applies.
      if (!grantsAny(*member, kCacheWriters)) break;
      // The cash account a member's first cash needs.
      if (!exists && name == QLatin1String("wallets") && id == cashWalletIdFor(business)) return;
      // Only the figures the member's actions move.
      if (!exists) break;
      // Columns may be repeated as long as they hold their stored value. A write with a new
      // balance_paisa and the same name passes; with a different name it is refused. Setting
      // deleted_at on a live row differs from the stored null, so a trash does not pass this way
      // either.
      bool figuresOnly = true;
      for (const auto& [column, value] : columns) {
        if (column == QLatin1String("balance_paisa") || column == QLatin1String("stock_cached") ||
            column == QLatin1String("updated_at") || column == QLatin1String("server_updated_at"))
          continue;
        const schema::Value* was = schema::findColumn(stored, QLatin1StringView(column.toLatin1()));
        // A column the stored row does not have counts as a change, since there is nothing to
        // compare it with.
        if (!was || *was != value) {
          figuresOnly = false;
          break;
        }
      }
      if (figuresOnly) return;
      break;
    }
    // Other marks add no exception here, so the missing key stands.
    default:
      break;
  }
  // The exception carries the table's name, so the caller can tell which table was refused.
  throw NoAccess(name);
}

}  // namespace qirvane
