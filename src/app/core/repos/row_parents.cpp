/*
 * Turns a hand-kept list of table, column and parent names into an index that answers which
 * columns of a row name a row it hangs on. The first question builds the index by resolving each
 * name against the schema registry; later ones are a single hash lookup. A second list names the
 * id columns that are deliberately not parents; it is handed out as it stands and plays no part in
 * building the index. Everything handed out is a view into static data, so callers own nothing and
 * may keep it.
 */
#include "core/repos/row_parents.h"

#include <QHash>
#include <QString>

#include <vector>

#include "core/db/schema/registry.h"

namespace qirvane {

namespace {

// One line of the list, held as names and not as table pointers, so the list can be constexpr and
// the registry is not needed until the index is built. A table with several parents has one line
// for each, and a table may be its own parent, as expense_categories is through parent_id.
struct Link {
  std::string_view table;
  // Stays a plain C string because the pointer is copied as it is into RowParent::column; it must
  // point at text that lives as long as the program, as the literals below do.
  const char* column;
  std::string_view parent;
};

// A row and the row it hangs on: written under a parent, it has no meaning once the
// parent went.
constexpr Link kLinks[] = {
    {"bill_items", "bill_id", "bills"},
    {"bills", "party_id", "parties"},
    {"bills", "khata_id", "khatas"},
    {"call_logs", "party_id", "parties"},
    {"call_logs", "khata_id", "khatas"},
    {"capital_movements", "investor_id", "investors"},
    {"complaint_updates", "complaint_id", "complaints"},
    {"complaint_updates", "party_id", "parties"},
    {"complaints", "party_id", "parties"},
    {"conversation_reports", "conversation_id", "conversations"},
    {"conversations", "party_id", "parties"},
    {"custom_field_values", "def_id", "custom_field_defs"},
    {"custom_field_values", "party_id", "parties"},
    {"custom_field_values", "payment_method_id", "payment_methods"},
    {"custom_field_values", "khata_id", "khatas"},
    {"disputes", "party_id", "parties"},
    {"employee_attendance", "employee_id", "employees"},
    {"employee_txns", "employee_id", "employees"},
    {"entries", "khata_id", "khatas"},
    {"entry_private_notes", "entry_id", "entries"},
    {"expense_categories", "parent_id", "expense_categories"},
    {"guarantees", "party_id", "parties"},
    {"guarantees", "khata_id", "khatas"},
    {"guarantees", "plan_id", "installment_plans"},
    {"installment_plans", "khata_id", "khatas"},
    {"installments", "plan_id", "installment_plans"},
    {"investor_txns", "investor_id", "investors"},
    {"khata_group_members", "group_id", "khata_groups"},
    {"khata_group_members", "khata_id", "khatas"},
    {"khata_guarantors", "khata_id", "khatas"},
    {"khata_guarantors", "guarantor_party_id", "parties"},
    {"khata_private_notes", "khata_id", "khatas"},
    {"khatas", "party_id", "parties"},
    {"loan_txns", "loan_person_id", "loan_people"},
    {"member_tag_assignments", "tag_id", "tags"},
    {"messages", "conversation_id", "conversations"},
    {"offers", "product_id", "products"},
    {"party_assignments", "party_id", "parties"},
    {"party_phones", "party_id", "parties"},
    {"party_tags", "party_id", "parties"},
    {"party_tags", "tag_id", "tags"},
    {"payment_submissions", "party_id", "parties"},
    {"product_folders", "parent_id", "product_folders"},
    {"product_rates", "product_id", "products"},
    {"product_variants", "product_id", "products"},
    {"profit_split_shares", "split_id", "profit_splits"},
    {"purchase_items", "purchase_id", "supplier_purchases"},
    {"reminders", "party_id", "parties"},
    {"returns", "bill_id", "bills"},
    {"sale_items", "entry_id", "entries"},
    {"sale_items", "counter_sale_id", "counter_sales"},
    {"supplier_accounts", "party_id", "parties"},
    {"supplier_corrections", "supplier_party_id", "parties"},
    {"supplier_payments", "supplier_party_id", "parties"},
    {"supplier_purchases", "supplier_party_id", "parties"},
    {"variation_values", "type_id", "variation_types"},
    {"wallet_transactions", "wallet_id", "wallets"},
};

// Id columns that name no parent: users and devices (not rows of this file), links kept
// for the record or for reports that may outlive their target, and rows written by the
// server or the sync engine alone. Every table's business_id is one too (a business goes
// as a whole, never under a write).
constexpr std::string_view kNotParents[] = {
    "*.business_id",
    "action_approvals.employee_id", "action_approvals.target_row_id",
    "bill_items.product_id",
    "business_members.user_id", "businesses.owner_id",
    "conversation_reports.message_id", "conversation_reports.reporter_user_id",
    "cost_corrections.product_id", "cost_corrections.variant_id", "cost_corrections.source_row_id",
    "counter_sales.wallet_id", "counter_sales.return_of_id",
    "customer_visibility_settings.tag_id", "customer_visibility_settings.party_id",
    "deleted_rows.row_id",
    "disputes.entry_id",
    "drawings.wallet_id",
    "edit_logs.row_id", "edit_logs.entry_id", "edit_logs.actor_user_id",
    "employee_txns.wallet_id", "employee_txns.expense_id",
    "employees.user_id",
    "entries.bill_id", "entries.payment_submission_id", "entries.source_device_id", "entries.account_id",
    "expenses.category_id", "expenses.wallet_id", "expenses.recurring_id", "expenses.employee_id",
    "guarantees.guarantor_user_id",
    "installment_plans.bill_id",
    "investor_txns.wallet_id", "investor_txns.split_share_id",
    "capital_movements.wallet_id",
    "loan_people.party_id",
    "loan_txns.wallet_id", "loan_txns.expense_id",
    "member_tag_assignments.assigned_user_id",
    "messages.sender_user_id",
    "notifications.user_id",
    "parties.linked_user_id", "parties.section_id",
    "party_assignments.assigned_user_id",
    "payment_submissions.khata_id", "payment_submissions.confirmed_entry_id", "payment_submissions.payment_method_id",
    "product_rates.variant_id",
    "products.folder_id",
    "product_reports.product_id", "product_reports.reporter_user_id",
    "profiles.user_id",
    "profit_split_shares.investor_id",
    "purchase_items.supplier_party_id", "purchase_items.product_id", "purchase_items.variant_id",
    "recurring_expenses.category_id", "recurring_expenses.wallet_id",
    "sale_items.product_id", "sale_items.variant_id",
    "stock_lots.product_id", "stock_lots.variant_id", "stock_lots.purchase_item_id", "stock_lots.intake_movement_id",
    "stock_lots.consumed_by_movement_id",
    "stock_movements.product_id", "stock_movements.bill_id", "stock_movements.supplier_entry_id", "stock_movements.entry_id",
    "stock_movements.variant_id", "stock_movements.purchase_item_id", "stock_movements.counter_sale_id",
    "stock_movements.sale_item_id", "stock_movements.count_id", "stock_movements.transfer_pair_id",
    "stock_movements.location_id",
    "supplier_accounts.default_wallet_id",
    "supplier_payments.wallet_id", "supplier_payments.purchase_id",
    "user_settings.user_id",
    "wallet_transactions.source_id", "wallet_transactions.transfer_pair_id",
};

// The key is the address of a table description, not its name, so a lookup succeeds only with the
// very object that schema::findTable returns.
const QHash<const schema::TableDef*, std::vector<RowParent>>& parentIndex() {
  // Built on the first call and const from then on. C++ runs the initialiser of a local static
  // once even when threads race to it, so readers need no lock, and the vectors never grow after a
  // span to them was given out.
  static const auto index = [] {
    QHash<const schema::TableDef*, std::vector<RowParent>> out;
    for (const Link& l : kLinks) {
      const schema::TableDef* table = schema::findTable(l.table);
      const schema::TableDef* parent = schema::findTable(l.parent);
      // A link whose table, parent or column the registry does not know adds nothing to the index,
      // so a misspelt name here means no parent for that column and no error. The pointer tests
      // come first because table is dereferenced for the column.
      if (!table || !parent || !table->column(l.column)) continue;
      // The first link of a table creates its vector, and the order of the list is kept:
      // guarantees ends up with party_id, khata_id, plan_id. Nothing removes duplicates, so a line
      // written twice would be returned twice.
      out[table].push_back({l.column, parent});
    }
    return out;
  }();
  return index;
}

}  // namespace

// Pass the registry's own description, not a copy: a copy has another address and would look like
// a table with no parents.
std::span<const RowParent> parentsOf(const schema::TableDef& table) {
  const auto& index = parentIndex();
  const auto it = index.constFind(&table);
  // A table gets a key only with its first resolved link, so one without parents is absent, and
  // the empty span lets a caller loop without a special case.
  if (it == index.constEnd()) return {};
  return {it->data(), it->size()};
}

// The entries are text to match, and "*.business_id" stands for that column in every table, so a
// plain comparison with "table.column" misses it. Adding a name here does not switch off a link
// listed above.
std::span<const std::string_view> notParentColumns() { return kNotParents; }

}  // namespace qirvane
