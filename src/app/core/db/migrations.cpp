#include "core/db/migrations.h"

#include <QRegularExpression>

#include "core/db/deferred_indexes.h"
#include "core/db/kept_objects.h"
#include "core/db/transaction.h"
#include "core/util/errors.h"
#include "core/whatsnew/release_notes.h"

namespace qirvane {

namespace migration {

namespace {

constexpr int kCurrentVersion = 86;

struct PerfIndex {
  const char* table;
  const char* index;
  const char* columns;
};
constexpr PerfIndex kPerfIndexes[] = {
    {"stock_movements", "idx_sm_biz_reason_at", "(business_id, reason, created_at)"},
    {"stock_lots", "idx_slot_product", "(product_id)"},
    {"purchase_items", "idx_pitem_product_date", "(product_id, purchase_date)"},
    // A business's sale lines over a span with every column the sales figures sum,
    // and each line's entry checked as a counted sale, both without a row read.
    {"sale_items", "idx_sitem_biz_window",
     "(business_id, sale_date, deleted_at, entry_id, counter_sale_id, product_id, name, unit, qty, amount_paisa, unit_cost_paisa, "
     "cost_value_paisa)"},
    {"entries", "idx_entries_sale_check", "(id, deleted_at, type, khata_id)"},
    // A business's khata balances as of any day, summed off the index alone.
    {"entries", "idx_entries_biz_khata", "(business_id, deleted_at, khata_id, entry_date, type, amount_paisa)"},
    // A business's live expenses by date with what the book's totals and day totals sum,
    // read off the index alone.
    {"expenses", "idx_expenses_biz_book", "(business_id, deleted_at, expense_date, status, category_id, amount_paisa)"},
    {"investor_txns", "idx_itx_investor_date", "(investor_id, tx_date)"},
    {"investor_txns", "idx_itx_biz_date", "(business_id, tx_date)"},
    {"investor_txns", "idx_itx_share", "(split_share_id)"},
    {"employees", "idx_employees_biz", "(business_id, name)"},
    {"employees", "idx_employees_user", "(user_id)"},
    {"employee_txns", "idx_etx_emp_date", "(employee_id, tx_date)"},
    {"employee_txns", "idx_etx_biz_date", "(business_id, tx_date)"},
    {"employee_txns", "idx_etx_expense", "(expense_id)"},
    {"employee_attendance", "idx_eatt_day", "(business_id, day)"},
    {"employee_attendance", "idx_eatt_emp", "(employee_id, day)"},
    {"cost_corrections", "idx_cost_corr_scope", "(business_id, correction_date)"},
    {"cost_corrections", "idx_cost_corr_product", "(product_id)"},
    {"loan_people", "idx_loanp_biz_name", "(business_id, name)"},
    {"loan_people", "idx_loanp_party", "(party_id)"},
    {"loan_txns", "idx_ltx_person_date", "(loan_person_id, tx_date)"},
    {"loan_txns", "idx_ltx_biz_date", "(business_id, tx_date)"},
    {"loan_txns", "idx_ltx_due", "(business_id, due_date)"},
    {"loan_txns", "idx_ltx_expense", "(expense_id)"},
    // A business's live khatas in id order with what the board, its summary, the
    // needs-attention list and the home figures filter and sort on, read off the index
    // alone: walking idx_khatas_biz_due read each khata's row at a random place, and
    // in id order each khata's row of the totals table (keyed by the khata id) is next
    // to the one before.
    {"khatas", "idx_khatas_biz_live",
     "(business_id, deleted_at, id, party_id, status, balance_paisa, due_date, opened_at, created_at)"},
    // A khata's party checked as live and not a supplier off the index alone.
    {"parties", "idx_parties_id_live", "(id, deleted_at, kind)"},
    // The home list's pick: a business's live parties in id order with their kind and
    // change time, and each party's live khatas with what its figures count, both off
    // the indexes alone (in party id order each party's khatas follow the previous one's).
    {"parties", "idx_parties_biz_live", "(business_id, deleted_at, id, kind, updated_at)"},
    {"khatas", "idx_khatas_party_live", "(party_id, deleted_at, status, balance_paisa, due_date, id)"},
    // An entry's khata checked as live, with its party, off the index alone (the home's
    // period totals join each entry of the span to its khata and party).
    {"khatas", "idx_khatas_id_live", "(id, deleted_at, party_id)"},
    // The board's page by most late amount reads a business's khatas from the largest
    // balance down with what tells them late, off the index alone until the page is full.
    {"khatas", "idx_khatas_biz_balance", "(business_id, balance_paisa, due_date, deleted_at, party_id, id)"},
    // The board's first page in its default order (latest opened) read in that order
    // off the index alone, stopping at the page's end.
    {"khatas", "idx_khatas_biz_opened", "(business_id, opened_at, created_at, id, deleted_at, party_id)"},
};

QString ifNotExistsTable(QString sql) {
  static const QRegularExpression re(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?!IF\\s+NOT\\s+EXISTS)"),
                                     QRegularExpression::CaseInsensitiveOption);
  sql.replace(re, QStringLiteral("CREATE TABLE IF NOT EXISTS "));
  return sql;
}

QString ifNotExistsIndex(QString sql) {
  static const QRegularExpression re(QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(?!IF\\s+NOT\\s+EXISTS)"),
                                     QRegularExpression::CaseInsensitiveOption);
  sql.replace(re, QStringLiteral("CREATE \\1INDEX IF NOT EXISTS "));
  return sql;
}

// A name the steps use that the schema description lacks: the upgrade fails (and
// rolls back) rather than leave the file without it.
[[noreturn]] void undescribed(const char* what, const char* name) {
  throw AppError::withCode(QStringLiteral("schema_undescribed"), QStringLiteral("the schema has no %1 %2").arg(QLatin1String(what), QLatin1String(name)));
}

// A column's definition as a new file declares it, so an added flag keeps the CHECK
// that holds it to 0 and 1.
QString currentDefinition(const char* t, const char* col) {
  const QString def = schema_access::columnDefinition(QLatin1String(t), QLatin1String(col));
  if (def.isEmpty()) undescribed("column", col);
  return def;
}

// The operations of the upgrade steps. Every one is safe on a file that already has
// what it adds: tables and indexes IF NOT EXISTS, columns only when missing.
struct Ops {
  sqlite::Connection& c;

  void createTable(const char* t) {
    const QString sql = schema_access::createTableSql(QLatin1String(t));
    if (sql.isEmpty()) undescribed("table", t);
    c.exec(ifNotExistsTable(sql));
  }
  void createTables(std::initializer_list<const char*> ts) {
    for (auto* t : ts) createTable(t);
  }
  void createIndex(const char* i) {
    const QString sql = schema_access::createIndexSql(QLatin1String(i));
    if (sql.isEmpty()) undescribed("index", i);
    c.exec(ifNotExistsIndex(sql));
  }
  void createIndexes(std::initializer_list<const char*> is) {
    for (auto* i : is) createIndex(i);
  }
  // An index a new file no longer has; an older file may lack it too.
  void dropIndexes(std::initializer_list<const char*> is) {
    for (auto* i : is) c.exec(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(i));
  }
  // A column with its current definition, added only when the table lacks it.
  void addColumn(const char* t, const char* col) {
    const QString def = schema_access::columnDefinition(QLatin1String(t), QLatin1String(col));
    if (def.isEmpty()) undescribed("column", col);
    addMissing(t, {{col, def}});
  }
  void addColumns(const char* t, std::initializer_list<const char*> cols) {
    for (auto* col : cols) addColumn(t, col);
  }
  void addMissing(const char* t, std::initializer_list<std::pair<const char*, QString>> cols) {
    const QString table = QLatin1String(t);
    const QStringList have = columnsOfTable(c, table);
    if (have.isEmpty()) return;
    for (const auto& [name, def] : cols) {
      if (have.contains(QLatin1String(name))) continue;
      c.exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + QLatin1String(name) +
             QLatin1Char(' ') + def);
    }
  }
  void addMissingText(const char* t, std::initializer_list<const char*> cols, const char* def = "TEXT NULL") {
    for (auto* col : cols) addMissing(t, {{col, QLatin1String(def)}});
  }
  void guardedTable(const char* t, std::initializer_list<const char*> indexes) {
    if (tableExists(c, QLatin1String(t))) return;
    createTable(t);
    createIndexes(indexes);
  }
  void guardedIndex(const char* i) {
    if (!indexExists(c, QLatin1String(i))) createIndex(i);
  }
  // A statement of its own text on a table just created by the same step.
  void raw(const char* table, const char* sqlText) {
    if (tableExists(c, QLatin1String(table))) c.exec(QLatin1String(sqlText));
  }
};


bool columnNotNull(sqlite::Connection& c, const QString& table, const QString& column) {
  auto s = c.prepareUncached(QStringLiteral("SELECT \"notnull\" FROM pragma_table_info(?) WHERE name = ?"));
  s.bindAll(table, column);
  return s.step() && s.i64(0) != 0;
}

// Recreates a table with its current definition, copying every row by column name.
void rebuildTable(sqlite::Connection& c, const QString& table) {
  const QStringList oldCols = columnsOfTable(c, table);
  const QString tmp = table + QStringLiteral("__rebuild");
  if (schema_access::createTableSql(table).isEmpty()) undescribed("table", table.toLatin1().constData());
  QString create = ifNotExistsTable(schema_access::createTableSql(table));
  static const QRegularExpression nameRe(QStringLiteral("^(CREATE TABLE IF NOT EXISTS\\s+)(\"?)") );
  const QRegularExpressionMatch m = nameRe.match(create);
  if (!m.hasMatch()) throw AppError::withCode(QStringLiteral("schema_rebuild"), QStringLiteral("cannot rebuild ") + table);
  const qsizetype at = m.capturedEnd(0);
  if (!create.mid(at).startsWith(table)) throw AppError::withCode(QStringLiteral("schema_rebuild"), QStringLiteral("cannot rebuild ") + table);
  create.replace(at, table.size(), tmp);
  c.exec(QStringLiteral("DROP TABLE IF EXISTS ") + tmp);
  c.exec(create);
  QStringList shared;
  for (const QString& col : columnsOfTable(c, tmp))
    if (oldCols.contains(col)) shared << QLatin1Char('"') + col + QLatin1Char('"');
  const QString list = shared.join(QLatin1Char(','));
  c.exec(QStringLiteral("INSERT INTO ") + tmp + QLatin1Char('(') + list + QStringLiteral(") SELECT ") + list +
         QStringLiteral(" FROM ") + table);
  c.exec(QStringLiteral("DROP TABLE ") + table);
  c.exec(QStringLiteral("ALTER TABLE ") + tmp + QStringLiteral(" RENAME TO ") + table);
  for (const QString& index : schema_access::indexesInOrder()) {
    if (schema_access::indexTable(index) == table) c.exec(ifNotExistsIndex(schema_access::createIndexSql(index)));
  }
}

void stockAndSalesStep(Ops& o) {
  o.guardedTable("product_folders", {"idx_pfolder_parent"});
  o.guardedTable("variation_types", {});
  o.guardedTable("variation_values", {"idx_varval_type"});
  o.guardedTable("product_variants", {"idx_pvariant_product", "idx_pvariant_barcode"});
  o.guardedTable("product_rates", {"idx_prate_scope"});
  o.guardedTable("stock_lots", {"idx_slot_scope", "idx_slot_code", "idx_slot_imei2", "idx_slot_serial"});
  o.guardedTable("sale_items", {"idx_sitem_entry", "idx_sitem_counter", "idx_sitem_product_date"});
  o.guardedTable("counter_sales", {"idx_csale_date"});
  o.guardedTable("product_costs", {"idx_pcost_scope"});
  o.guardedTable("stock_count_drafts", {"idx_scdraft_session"});

  o.addMissing("products", {{"folder_id", QStringLiteral("TEXT NULL")},
                            {"track_units", currentDefinition("products", "track_units")},
                            {"pack_unit", QStringLiteral("TEXT NULL")},
                            {"pack_size", QStringLiteral("REAL NULL")},
                            {"reorder_qty", QStringLiteral("REAL NULL")}});
  o.addMissing("stock_movements", {{"variant_id", QStringLiteral("TEXT NULL")},
                                   {"unit_cost_paisa", QStringLiteral("INTEGER NULL")},
                                   {"cost_value_paisa", QStringLiteral("INTEGER NULL")}});
  o.addMissingText("stock_movements", {"purchase_item_id", "counter_sale_id", "sale_item_id", "count_id",
                                       "transfer_pair_id", "location_id", "photo_url"});
  o.addMissing("purchase_items", {{"variant_id", QStringLiteral("TEXT NULL")},
                                  {"stock_moved", currentDefinition("purchase_items", "stock_moved")}});
  o.addMissing("sync_cursors", {{"cursor_v2", QStringLiteral("TEXT NULL")}});

  for (auto* i : {"idx_products_folder", "idx_sm_purchase_item", "idx_sm_counter_sale", "idx_sm_sale_item",
                  "idx_sm_count", "idx_sm_transfer_pair", "idx_sm_fold"})
    o.guardedIndex(i);

  for (auto* t : {"supplier_purchases", "purchase_items", "supplier_payments"}) {
    if (columnNotNull(o.c, QLatin1String(t), QStringLiteral("supplier_party_id"))) rebuildTable(o.c, QLatin1String(t));
  }

  for (auto* i : {"idx_supur_party_date", "idx_pitem_item_date", "idx_pitem_supplier_item", "idx_pitem_purchase",
                  "idx_suppay_party_date", "idx_suppay_wallet"})
    o.guardedIndex(i);
}

void stockCostRepair(sqlite::Connection& c) {
  if (tableExists(c, QStringLiteral("product_costs")) && tableExists(c, QStringLiteral("stock_movements"))) repairProductCosts(c);
  c.exec(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('cost_refold_owed', '76')"));
}

}  // namespace

void repairProductCosts(sqlite::Connection& c) {
  static const char* kLive =
      "(SELECT COALESCE(SUM(sm.qty), 0) FROM stock_movements sm WHERE sm.business_id = product_costs.business_id "
      "AND sm.product_id = product_costs.product_id "
      "AND (sm.variant_id = product_costs.variant_id OR (sm.variant_id IS NULL AND product_costs.variant_id IS NULL)) "
      "AND sm.deleted_at IS NULL)";
  const QString live = QLatin1String(kLive);
  c.exec(QStringLiteral("UPDATE product_costs SET pool_qty = %1, "
                        "on_hand_value_paisa = CASE WHEN %1 <= 0 THEN 0 "
                        "WHEN %1 < pool_qty AND avg_cost_paisa IS NOT NULL THEN CAST(%1 * avg_cost_paisa + 0.5 AS INTEGER) "
                        "ELSE on_hand_value_paisa END, "
                        "watermark_created_at = NULL, watermark_id = NULL "
                        "WHERE pool_qty IS NOT %1")
             .arg(live));
}

bool tableExists(sqlite::Connection& c, const QString& table) {
  auto s = c.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
  s->bind(1, table);
  const bool found = s->step();
  s->reset();
  return found;
}

bool indexExists(sqlite::Connection& c, const QString& index) {
  auto s = c.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"));
  s->bind(1, index);
  const bool found = s->step();
  s->reset();
  return found;
}

QStringList columnsOfTable(sqlite::Connection& c, const QString& table) {
  QStringList cols;
  auto s = c.prepareUncached(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
  s.bind(1, table);
  while (s.step()) cols << s.text(0);
  return cols;
}

void create(sqlite::Connection& c) {
  for (const QString& t : schema_access::tablesInOrder()) c.exec(schema_access::createTableSql(t));
  for (const QString& i : schema_access::indexesInOrder()) c.exec(schema_access::createIndexSql(i));
  c.run(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?, ?)"), QStringLiteral("whats_new_last_seen_version"),
        latestReleaseVersion());
}

void beforeOpen(sqlite::Connection& c) {
  for (const auto& p : kPerfIndexes) {
    if (!tableExists(c, QLatin1String(p.table))) continue;
    c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 %3")
               .arg(QLatin1String(p.index), QLatin1String(p.table), QLatin1String(p.columns)));
  }
}

void upgrade(sqlite::Connection& c, int from) {
  runUpgradeSteps(c, from);
  createMissingEntities(c);
}

void runUpgradeSteps(sqlite::Connection& c, int from) {
  Ops o{c};
  auto below = [from](int n) { return from < n; };
  auto within = [from](int lo, int hiExclusive) { return from >= lo && from < hiExclusive; };

  if (below(2)) {
    o.createTables({"party_phones", "custom_field_defs", "custom_field_values", "edit_logs", "profiles"});
    o.createIndexes({"idx_party_phones_party", "idx_party_phones_search", "idx_cfv_party", "idx_edit_logs_entry", "idx_edit_logs_feed"});
    o.addColumn("entries", "dup_resolved_at");
  }
  if (below(3)) {
    o.addColumn("parties", "whatsapp");
    o.addColumns("businesses", {"address", "tax_number", "phones_json"});
    o.createTable("khata_guarantors");
    o.createIndex("idx_khata_guarantors_khata");
  }
  if (below(4)) {
    o.addColumns("khatas", {"khata_no", "description"});
    o.addColumns("businesses", {"logo_url", "signature_url", "email", "custom_fields_json"});
  }
  if (below(5)) o.addColumn("parties", "email");
  if (below(6)) {
    o.createTables({"business_members", "payment_methods", "payment_submissions", "disputes", "conversations", "messages", "notifications"});
    o.createIndexes({"idx_business_members_user", "idx_payment_methods_biz", "idx_pay_subs_queue", "idx_disputes_status",
                     "idx_conversations_party", "idx_messages_conv", "idx_notifications_user"});
  }
  if (below(7)) o.addColumn("parties", "cnic_photo_back_url");
  if (below(8)) o.addColumn("khatas", "due_date");
  if (below(9)) {
    o.createTables({"installment_plans", "installments", "reminders", "agreement_templates", "guarantees"});
    o.createIndexes({"idx_plans_khata", "idx_installments_plan", "idx_installments_due", "idx_reminders_due", "idx_guarantees_guarantor"});
    o.addColumn("profiles", "notification_prefs");
  }
  if (below(10)) o.createTables({"cash_entries", "expenses", "tags", "party_tags", "sections", "shop_broadcasts", "party_assignments"});
  if (below(11)) {
    o.createIndexes({"idx_cash_entries_biz_date", "idx_expenses_biz_date", "idx_tags_biz", "idx_party_tags_party",
                     "idx_sections_biz", "idx_shop_broadcasts_biz", "idx_party_assignments_user"});
  }
  if (below(12)) {
    o.createTables({"products", "stock_movements", "bills", "bill_items", "returns", "offers", "product_reports"});
    o.createIndexes({"idx_products_list", "idx_products_barcode", "idx_stock_movements_product",
                     "idx_bills_list", "idx_bills_party", "idx_bill_items_bill", "idx_returns_bill", "idx_offers_biz",
                     "idx_product_reports_biz"});
  }
  if (below(13)) {
    o.addColumn("stock_movements", "entry_id");
    o.addColumn("products", "images_json");
  }
  if (below(14)) o.createIndex("idx_khatas_biz_due");
  if (below(15)) o.createIndex("idx_stock_movements_entry");
  if (below(16)) o.createTable("khata_private_notes");
  if (below(17)) o.addColumn("entries", "payment_type");
  if (below(18)) {
    o.addColumn("parties", "profession");
    o.addColumn("custom_field_defs", "auto_add");
  }
  if (below(19)) o.createTable("member_tag_assignments");
  if (below(20)) o.addColumn("products", "extra_json");
  if (below(21)) o.createTable("home_snoozes");
  if (within(2, 22)) o.addColumn("profiles", "signature_url");
  if (below(23)) o.createTable("customer_visibility_settings");
  if (within(6, 24)) {
    o.addColumns("payment_methods", {"type", "account_title", "qr_url"});
    o.addColumns("payment_submissions", {"payment_method_id", "reference_number", "rejection_reason"});
  }
  if (within(6, 25)) o.addColumn("payment_submissions", "khata_id");
  if (below(26)) o.addColumn("khata_guarantors", "guarantor_name");
  if (below(27)) {
    o.addColumn("custom_field_values", "khata_id");
    o.createIndex("idx_cfv_khata");
  }
  if (below(31)) o.addColumn("parties", "father_name");
  if (below(32)) o.createTable("entry_private_notes");
  if (below(33)) {
    o.createTable("action_approvals");
    o.createIndex("idx_action_approvals_queue");
  }
  if (below(35)) o.addColumns("profiles", {"father_name", "cnic", "address", "city", "date_of_birth", "gender", "whatsapp"});
  if (below(36)) o.createTable("doc_gen_consumed");
  if (below(37)) o.createTable("history_purges");
  if (below(38)) o.createIndexes({"idx_messages_unread", "idx_parties_recent"});
  if (below(39)) {
    if (from >= 6) o.addColumns("conversations", {"blocked_by_party_at", "blocked_by_staff_at"});
    o.createTable("conversation_reports");
    o.createIndex("idx_conversation_reports_biz");
  }
  if (below(40)) o.addColumn("khatas", "khata_no_prefix");
  if (below(41)) o.addColumn("khatas", "khata_no_suffix");
  if (below(42)) {
    o.createTable("user_settings");
    o.createIndex("idx_user_settings_lookup");
  }
  if (below(43)) {
    o.createTables({"khata_groups", "khata_group_members"});
    o.createIndexes({"idx_khata_groups_biz", "idx_khata_group_members_khata", "idx_khata_group_members_group"});
  }
  if (below(44)) {
    o.addColumns("khatas", {"in_hidden_group", "hidden_for_customer"});
    if (from == 43) o.addColumn("khata_groups", "hide_from_customers");
  }
  if (within(23, 45)) o.addColumn("customer_visibility_settings", "party_id");
  if (below(46)) {
    if (!tableExists(c, QStringLiteral("call_logs"))) {
      o.createTable("call_logs");
      o.createIndexes({"idx_call_logs_next", "idx_call_logs_khata", "idx_call_logs_party"});
    }
  }
  if (below(47)) {
    o.guardedTable("investors", {"idx_investors_biz"});
    o.guardedTable("profit_splits", {"idx_profit_splits_biz"});
    o.guardedTable("profit_split_shares", {"idx_pss_split", "idx_pss_investor"});
  }
  if (below(48)) {
    o.addMissing("investors", {{"whatsapp", QStringLiteral("TEXT NULL")},
                               {"kind", QStringLiteral("TEXT NOT NULL DEFAULT 'sleeping'")},
                               {"work_share_kind", QStringLiteral("TEXT NOT NULL DEFAULT 'none'")},
                               {"work_share_value", QStringLiteral("INTEGER NOT NULL DEFAULT 0")}});
    o.addMissing("profit_splits", {{"work_total_paisa", QStringLiteral("INTEGER NOT NULL DEFAULT 0")}});
    o.addMissing("profit_split_shares", {{"investor_kind", QStringLiteral("TEXT NOT NULL DEFAULT 'sleeping'")},
                                         {"work_share_paisa", QStringLiteral("INTEGER NOT NULL DEFAULT 0")}});
  }
  if (below(49)) {
    o.addMissingText("investors", {"shop_name"});
    o.addMissingText("profit_split_shares", {"investor_shop_name"});
  }
  if (below(50)) o.createTable("deleted_rows");
  if (below(51)) {
    o.guardedTable("wallets", {"idx_wallets_biz"});
    o.guardedTable("wallet_transactions", {"idx_wtx_wallet_date", "idx_wtx_biz_date", "idx_wtx_source"});
    o.guardedTable("expense_categories", {});
    o.guardedTable("recurring_expenses", {});
    o.guardedTable("drawings", {});
    o.guardedTable("capital_movements", {});
    o.addMissing("expenses", {{"category_id", QStringLiteral("TEXT NULL")},
                              {"wallet_id", QStringLiteral("TEXT NULL")},
                              {"status", QStringLiteral("TEXT NULL")},
                              {"due_date", QStringLiteral("INTEGER NULL")},
                              {"paid_at", QStringLiteral("INTEGER NULL")},
                              {"paid_by", QStringLiteral("TEXT NULL")},
                              {"recurring_id", QStringLiteral("TEXT NULL")}});
  }
  if (below(52)) {
    o.addMissingText("wallets", {"account_title", "account_no", "iban", "branch_code", "branch_name"});
    o.addMissing("wallets", {{"custom_fields_json", QStringLiteral("TEXT NOT NULL DEFAULT '[]'")}});
  }
  if (below(53)) {
    for (auto* i : {"idx_expenses_biz_cat", "idx_expenses_biz_status", "idx_expenses_biz_wallet"}) o.guardedIndex(i);
  }
  if (below(54)) {
    o.addMissing("recurring_expenses", {{"frequency", QStringLiteral("TEXT NULL")},
                                        {"weekday", QStringLiteral("INTEGER NULL")},
                                        {"month_of_year", QStringLiteral("INTEGER NULL")}});
  }
  if (below(55)) o.addMissingText("entries", {"account_id"});
  if (below(56)) {
    o.guardedTable("supplier_accounts", {"idx_supacc_party"});
    o.guardedTable("supplier_purchases", {"idx_supur_party_date"});
    o.guardedTable("purchase_items", {"idx_pitem_item_date", "idx_pitem_supplier_item", "idx_pitem_purchase"});
    o.guardedTable("supplier_payments", {"idx_suppay_party_date", "idx_suppay_wallet"});
    o.addMissingText("parties", {"shop_name"});
    o.guardedIndex("idx_parties_biz_shop_name");
  }
  if (below(57)) stockAndSalesStep(o);
  if (below(58)) {
    o.addMissing("products", {{"product_no", QStringLiteral("INTEGER NULL")},
                              {"product_no_prefix", QStringLiteral("TEXT NULL")},
                              {"product_no_suffix", QStringLiteral("TEXT NULL")}});
  }
  if (below(59)) o.addMissing("stock_lots", {{"sale_price_paisa", QStringLiteral("INTEGER NULL")}});
  if (below(60)) {
    o.addMissing("purchase_items", {{"condition", QStringLiteral("TEXT NULL")},
                                    {"status", QStringLiteral("TEXT NULL")},
                                    {"extra_json", QStringLiteral("TEXT NOT NULL DEFAULT '[]'")}});
  }
  if (below(61)) o.addMissingText("supplier_payments", {"purchase_id"});
  if (below(62)) {
    o.addMissingText("entries", {"settlement"});
    o.addMissingText("khatas", {"close_reason"});
    o.addMissingText("supplier_payments", {"reason"});
  }
  if (below(63)) o.addMissingText("outbox", {"op_group"});
  if (below(64)) o.addMissing("products", {{"buy_rate_paisa", QStringLiteral("INTEGER NULL")}});
  if (below(65)) o.addMissing("khatas", {{"entries_local_complete", currentDefinition("khatas", "entries_local_complete")}});
  if (below(66)) {
    o.addMissingText("products", {"description"});
    o.createTable("sync_refusals");
  }
  if (below(67)) o.createTable("investor_txns");
  if (below(68)) o.createTables({"employees", "employee_txns", "employee_attendance"});
  if (below(69)) o.addMissingText("employees", {"week_offs"});
  if (below(70)) {
    o.addMissingText("expenses", {"employee_id"});
    o.addMissingText("employee_attendance", {"punches"});
  }
  if (below(71)) o.createTable("cost_corrections");
  if (below(72)) o.createTables({"loan_people", "loan_txns"});
  if (below(73)) {
    o.addMissing("loan_people", {{"phones_json", QStringLiteral("TEXT NOT NULL DEFAULT '[]'")}});
    o.addMissingText("loan_people", {"cnic", "cnic_photo_url", "cnic_photo_back_url", "profession"});
    o.addMissing("loan_people", {{"guarantors_json", QStringLiteral("TEXT NOT NULL DEFAULT '[]'")}});
  }
  if (below(75)) {
    o.createTable("supplier_corrections");
    o.raw("supplier_corrections", "CREATE INDEX IF NOT EXISTS idx_supcorr_party ON supplier_corrections (supplier_party_id, corrected_on)");
  }
  if (below(74)) o.addMissingText("loan_people", {"father_name"});
  if (below(77)) o.addMissingText("parties", {"alert_prefs"});
  if (below(78)) {
    o.createTable("complaints");
    o.raw("complaints", "CREATE INDEX IF NOT EXISTS idx_complaints_queue ON complaints (business_id, status)");
    o.createTable("complaint_updates");
    o.raw("complaint_updates", "CREATE INDEX IF NOT EXISTS idx_complaint_updates_ticket ON complaint_updates (complaint_id)");
  }
  if (below(79)) {
    o.createTable("zakat_records");
    o.raw("zakat_records", "CREATE INDEX IF NOT EXISTS idx_zakat_records_biz ON zakat_records (business_id, as_of_date)");
    o.addMissingText("reminders", {"tag"});
  }
  if (below(80)) {
    o.addMissing("reminders", {{"title", QStringLiteral("TEXT NULL")},
                               {"images_json", QStringLiteral("TEXT NOT NULL DEFAULT '[]'")},
                               {"no_due", currentDefinition("reminders", "no_due")},
                               {"repeat_rule", QStringLiteral("TEXT NULL")},
                               {"repeat_anchor_at", QStringLiteral("INTEGER NULL")}});
    o.raw("reminders", "CREATE INDEX IF NOT EXISTS idx_reminders_mine ON reminders (business_id, created_by)");
  }
  if (below(81)) {
    o.raw("entries",
          "CREATE INDEX IF NOT EXISTS idx_entries_khata_sums ON entries "
          "(khata_id, deleted_at, type, settlement, amount_paisa, entry_date, created_at, note)");
    o.raw("entries",
          "CREATE INDEX IF NOT EXISTS idx_entries_biz_day ON entries "
          "(business_id, entry_date, deleted_at, khata_id, type, settlement, amount_paisa)");
    o.raw("parties", "CREATE INDEX IF NOT EXISTS idx_parties_balance ON parties (business_id, deleted_at, balance_paisa)");
  }
  if (below(82)) {
    // What a subtree delete, the ledger's order, a wallet's running balance and the
    // flagged duplicates read.
    o.createIndexes({"idx_entries_khata_order", "idx_entries_flagged", "idx_sm_supplier_entry", "idx_sm_bill", "idx_wtx_wallet_live"});
  }
  if (below(83)) {
    // What the trash reads: the trashed khatas, products and wallet entries (partial
    // indexes of trashed rows only) and whether a row has a tombstone.
    o.createIndexes({"idx_khatas_trashed", "idx_products_trashed", "idx_wtx_trashed", "idx_deleted_rows_row"});
  }
  if (below(84)) {
    // The folders' counts and worth read from one index of live filed products.
    o.createIndexes({"idx_products_folder_worth"});
  }
  if (below(85)) {
    // Indexes whose columns begin a wider index of the same table: the wider one serves
    // every search they served, and each of them was one more b-tree for every written
    // row (a first pull wrote most of its log for the two date indexes of entries).
    o.dropIndexes({"idx_entries_biz_date", "idx_sitem_biz_date", "idx_khatas_party", "idx_stock_movements_biz"});
  }
  // A row's last trash or restore by the row, for the meeting after each pull.
  if (below(86)) o.createIndex("idx_edit_logs_trash");
  if (below(76)) stockCostRepair(c);
}

// The steps do not create every table and index a new file has (no step adds
// idx_member_tag_assignments_user, for one). An upgraded file must match a new one,
// so whatever is still missing is created last.
void createMissingEntities(sqlite::Connection& c) {
  for (const QString& t : schema_access::tablesInOrder()) c.exec(ifNotExistsTable(schema_access::createTableSql(t)));
  for (const QString& i : schema_access::indexesInOrder()) c.exec(ifNotExistsIndex(schema_access::createIndexSql(i)));
}

}  // namespace migration

QStringList beforeOpenOnlyIndexes() {
  return {QStringLiteral("idx_sm_biz_reason_at"), QStringLiteral("idx_slot_product"), QStringLiteral("idx_pitem_product_date"),
          QStringLiteral("idx_entries_biz_khata"), QStringLiteral("idx_sitem_biz_window"),
          QStringLiteral("idx_entries_sale_check"), QStringLiteral("idx_expenses_biz_book"), QStringLiteral("idx_khatas_biz_live"),
          QStringLiteral("idx_parties_id_live"), QStringLiteral("idx_parties_biz_live"), QStringLiteral("idx_khatas_party_live"),
          QStringLiteral("idx_khatas_id_live"), QStringLiteral("idx_khatas_biz_balance"),
          QStringLiteral("idx_khatas_biz_opened")};
}

void migrateOnOpen(sqlite::Connection& c) {
  int version = 0;
  {
    auto s = c.prepareUncached(QStringLiteral("PRAGMA user_version"));
    if (s.step()) version = int(s.i64(0));
  }
  runInTransaction(c, [&] {
    if (version == 0) {
      migration::create(c);
    } else if (version < migration::kCurrentVersion) {
      migration::upgrade(c, version);
    }
    migration::beforeOpen(c);
    // Indexes a first pull left to build after its rows, when its process ended first:
    // made before any kept sum is filled from the rows through them.
    deferred::buildAll(c);
    // The khata totals are filled again after any change of version: a file that an
    // older release has written may hold changes its triggers never saw.
    kept::ensureAll(c, version != migration::kCurrentVersion);
    // A file of a newer release is marked with this release's version.
    if (version != migration::kCurrentVersion) c.exec(QStringLiteral("PRAGMA user_version = %1").arg(migration::kCurrentVersion));
  });
}

bool isSchemaTable(const QString& name) {
  static const QStringList tables = schema_access::tablesInOrder();
  return tables.contains(name);
}

}  // namespace qirvane
