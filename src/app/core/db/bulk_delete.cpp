#include "core/db/bulk_delete.h"

#include "core/db/migrations.h"
#include "core/db/query.h"
#include "core/db/transaction.h"
#include "core/util/payload.h"

namespace qirvane::bulk {

namespace {

// Deleted by business, in this order. The stock-count key set is built before the
// drafts go (their session ids are part of it).
constexpr const char* kBusinessTablesBeforeDrafts[] = {
    "stock_movements", "disputes", "complaint_updates", "complaints", "messages", "conversations",
    "conversation_reports", "returns", "bill_items", "installments", "installment_plans", "guarantees",
    "khata_guarantors", "khata_private_notes", "entry_private_notes", "action_approvals", "history_purges",
    "reminders", "product_reports", "offers", "payment_submissions", "entries", "bills", "khatas",
    "khata_group_members", "call_logs", "custom_field_values", "party_tags", "party_assignments", "party_phones",
    "parties", "products", "sale_items", "counter_sales", "stock_lots", "product_rates", "product_variants",
    "variation_values", "variation_types", "product_folders", "product_costs", "cost_corrections"};
constexpr const char* kBusinessTablesAfterDrafts[] = {
    "cash_entries", "expenses", "shop_broadcasts", "profit_split_shares", "profit_splits", "investor_txns",
    "investors", "employee_attendance", "employee_txns", "employees", "loan_txns", "loan_people", "zakat_records",
    "supplier_corrections", "wallet_transactions", "wallets", "expense_categories", "recurring_expenses", "drawings",
    "capital_movements", "supplier_payments", "purchase_items", "supplier_purchases", "supplier_accounts", "edit_logs"};
// The set-up lists and team, removed only when the whole business goes.
constexpr const char* kBusinessSetupTables[] = {
    "member_tag_assignments", "customer_visibility_settings", "custom_field_defs", "payment_methods", "tags",
    "khata_groups", "sections", "agreement_templates", "notifications", "business_members"};

constexpr const char* kWipeBeforeRazerKeys[] = {
    "edit_logs", "history_purges", "deleted_rows", "conversation_reports", "bill_items", "returns", "stock_movements",
    "product_reports", "offers", "bills", "sale_items", "counter_sales", "stock_lots", "product_rates",
    "product_variants", "variation_values", "variation_types", "product_folders", "product_costs",
    "stock_count_drafts", "cost_corrections"};
constexpr const char* kWipeAfterRazerKeys[] = {
    "products", "customer_visibility_settings", "party_tags", "party_assignments", "member_tag_assignments",
    "cash_entries", "expenses", "shop_broadcasts", "tags", "sections", "installments", "installment_plans",
    "reminders", "guarantees", "agreement_templates", "khata_guarantors", "khata_private_notes",
    "entry_private_notes", "call_logs", "profit_split_shares", "profit_splits", "investor_txns", "investors",
    "employee_attendance", "employee_txns", "employees", "loan_txns", "loan_people", "wallet_transactions",
    "wallets", "expense_categories", "recurring_expenses", "drawings", "capital_movements", "supplier_payments",
    "purchase_items", "supplier_purchases", "supplier_accounts", "khata_group_members", "khata_groups",
    "action_approvals", "messages", "conversations", "disputes", "complaint_updates", "complaints", "zakat_records",
    "supplier_corrections", "payment_submissions", "payment_methods", "notifications", "entries", "khatas",
    "custom_field_values", "custom_field_defs", "party_phones", "parties", "business_members", "businesses",
    "profiles", "user_settings"};
constexpr const char* kWipedViewKeys[] = {
    "attn_filter", "home_period", "home_custom_start", "home_custom_end", "insights_period", "khatas_sort",
    "resume_last_place", "resume_quick_view", "khatas_last_filter", "khata_draft_v1", "pending_capture",
    "recovered_capture"};

// Tables the schema does not describe are not in the file either.
bool described(const char* table) { return isSchemaTable(QLatin1String(table)); }

void emptyTable(sqlite::Connection& c, const char* table) {
  if (described(table)) c.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

void deleteByBusiness(sqlite::Connection& c, const char* table, const QString& businessId) {
  if (!described(table)) return;
  c.run(QStringLiteral("DELETE FROM %1 WHERE business_id = ?").arg(QLatin1String(table)), businessId);
}

void deleteStockCountKeys(sqlite::Connection& c, const QString& businessId) {
  QStringList keys{QStringLiteral("products.razer.sessions.v1:") + businessId, QStringLiteral("products.razerNudge.v1:") + businessId};
  for (const QString& id : razerSessionIdsOf(c, businessId)) keys << QStringLiteral("products.razer.units.v1:") + id;
  // Built before the drafts go, deleted after.
  deleteByBusiness(c, "stock_count_drafts", businessId);
  auto s = c.prepareUncached(QStringLiteral("DELETE FROM app_settings WHERE key IN (") + query::placeholders(keys.size()) + QLatin1Char(')'));
  query::bindList(s, 1, keys);
  s.run();
}

// The working data of a business, its stock-count keys and the unsent changes whose
// payload names it. The business id is compared as a value, never as a pattern.
void deleteWorkingData(sqlite::Connection& c, const QString& businessId) {
  for (const char* t : kBusinessTablesBeforeDrafts) deleteByBusiness(c, t, businessId);
  deleteStockCountKeys(c, businessId);
  for (const char* t : kBusinessTablesAfterDrafts) deleteByBusiness(c, t, businessId);
}

void deleteOutboxOfBusiness(sqlite::Connection& c, const QString& businessId) {
  c.run(QStringLiteral("DELETE FROM outbox WHERE CASE WHEN json_valid(payload_json) "
                       "THEN json_extract(payload_json, '$.business_id') END = ?"),
        businessId);
}

}  // namespace

QStringList razerSessionIdsOf(sqlite::Connection& c, const QString& businessId) {
  QStringList ids;
  auto add = [&ids](const QString& id) {
    if (!id.isEmpty() && !ids.contains(id)) ids << id;
  };
  {
    auto s = c.prepare(QStringLiteral("SELECT value FROM app_settings WHERE key = ? LIMIT 1"));
    s->bind(1, QStringLiteral("products.razer.sessions.v1:") + businessId);
    if (s->step()) {
      const QString value = s->text(0);
      s->reset();
      if (!value.isEmpty()) {
        try {
          const auto parsed = Payload::Json::parse(value.toUtf8().toStdString());
          if (parsed.is_array()) {
            for (const auto& el : parsed) {
              if (!el.is_object()) continue;
              auto it = el.find("id");
              if (it != el.end() && it->is_string()) add(QString::fromStdString(it->get<std::string>()));
            }
          }
        } catch (const std::exception&) {
          // Unreadable content gives no ids.
        }
      }
    }
  }
  if (!described("stock_count_drafts")) return ids;
  auto s = c.prepare(QStringLiteral("SELECT DISTINCT session_id FROM stock_count_drafts WHERE business_id = ?"));
  s->bind(1, businessId);
  while (s->step()) {
    if (!s->isNull(0)) add(s->text(0));
  }
  return ids;
}

void deleteBusiness(sqlite::Connection& c, const QString& businessId) {
  runInTransaction(c, [&] {
    deleteWorkingData(c, businessId);
    for (const char* t : kBusinessSetupTables) deleteByBusiness(c, t, businessId);
    deleteOutboxOfBusiness(c, businessId);
    c.run(QStringLiteral("DELETE FROM outbox WHERE table_name = 'businesses' AND row_id = ?"), businessId);
    c.run(QStringLiteral("DELETE FROM businesses WHERE id = ?"), businessId);
  });
}

void resetBusinessData(sqlite::Connection& c, const QString& businessId) {
  runInTransaction(c, [&] {
    deleteWorkingData(c, businessId);
    deleteOutboxOfBusiness(c, businessId);
    c.run(QStringLiteral("UPDATE businesses SET lena_paisa = 0, dena_paisa = 0 WHERE id = ?"), businessId);
  });
}

void wipeSyncedData(sqlite::Connection& c) {
  runInTransaction(c, [&] {
    c.run(QStringLiteral("DELETE FROM app_settings WHERE key = 'sync_biz_complete_v1'"));
    for (const char* t : kWipeBeforeRazerKeys) emptyTable(c, t);
    c.run(QStringLiteral("DELETE FROM app_settings WHERE key LIKE 'products.razer.%'"));
    for (const char* t : kWipeAfterRazerKeys) emptyTable(c, t);
    QStringList viewKeys;
    for (const char* k : kWipedViewKeys) viewKeys << QString::fromLatin1(k);
    auto s = c.prepareUncached(QStringLiteral("DELETE FROM app_settings WHERE key IN (") + query::placeholders(viewKeys.size()) + QLatin1Char(')'));
    query::bindList(s, 1, viewKeys);
    s.run();
    c.exec(QStringLiteral("DELETE FROM outbox"));
    c.exec(QStringLiteral("DELETE FROM sync_refusals"));
    c.exec(QStringLiteral("DELETE FROM sync_cursors"));
  });
}

}  // namespace qirvane::bulk
