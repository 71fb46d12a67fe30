// The khata ledger, money and supplier tables in the registry: their places, the
// exact index texts, their definition history and their wire forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/db/schema/registry.h"
#include "core/db/sqlite/sql.h"
#include "db/tables/all_tables.h"

namespace qirvane {
namespace {

using Json = nlohmann::ordered_json;

// Writes a companion into a fresh in-memory table and reads the stored row back, so
// the row carries what SQLite made of defaults and conversions.
template <class Table>
typename Table::Row storeAndReadBack45(const typename Table::Companion& companion) {
  // Each Table type instantiates this template with its own static connection, so two tables never
  // share a database, while repeated calls for one Table do.
  static sql::Database db = sql::Database::memory();
  const schema::TableDef& def = Table::definition();
  const QString name = QString::fromLatin1(def.sqlName);
  // The connection outlives the call, so a second call for the same Table would find the first
  // one's table. Dropping it lets CREATE TABLE succeed and leaves exactly one row to read back.
  db.exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(name));
  db.exec(schema::createTableSql(def));
  // Names, marks and values are filled in one pass, so the nth question mark binds the value of
  // the nth column. A column missing from the map is not named in the INSERT, and SQLite fills in
  // its declared default.
  const schema::ColumnMap columns = companion.toColumns();
  QStringList names, marks;
  std::vector<sql::Value> values;
  for (const auto& [column, value] : columns) {
    names << QLatin1Char('"') + column + QLatin1Char('"');
    marks << QStringLiteral("?");
    values.push_back(value);
  }
  // The three texts go in through a single arg call, which replaces all the places at once;
  // chained calls would look for markers inside text already inserted. Identifiers cannot be
  // bound, so they are quoted, while the values are bound.
  db.run(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(name, names.join(QStringLiteral(", ")),
                                                                    marks.join(QStringLiteral(", "))),
         values);
  // No WHERE is needed because the table holds just the row inserted above. The check is an EXPECT
  // since the ASSERT macros only compile in functions returning void.
  sql::Statement st = db.prepare(QStringLiteral("SELECT * FROM \"%1\"").arg(name));
  EXPECT_TRUE(st.step());
  return Table(&db).reader(st).read();
}

// 16:30 UTC held as local time, so its calendar day depends on the machine's zone: at UTC+8 it is
// 00:30 on 6 March. Expected days must therefore come from this value's own date() and not from a
// fixed text.
const QDateTime kMoment45 = QDateTime(QDate(2024, 3, 5), QTime(16, 30, 0), Qt::UTC).toLocalTime();

// The full list is cut down to the names the registry knows and then compared with the registry as
// a whole. A table out of place fails, and so does a registered table that the list lacks, because
// it appears only in the actual names.
TEST(Tables45Schema, RegistryKeepsTheCreationOrder) {
  // The creation order of every table of the account database; the described ones
  // must appear in it in this order.
  static const char* const kOrder[] = {
      "businesses", "parties", "khatas", "entries", "outbox", "sync_refusals", "sync_cursors", "app_settings",
      "party_phones", "custom_field_defs", "custom_field_values", "edit_logs", "profiles", "khata_guarantors",
      "khata_private_notes", "entry_private_notes", "action_approvals", "business_members", "payment_methods",
      "payment_submissions", "disputes", "complaints", "complaint_updates", "conversations", "messages",
      "notifications", "installment_plans", "installments", "reminders", "agreement_templates", "guarantees",
      "cash_entries", "expenses", "tags", "party_tags", "sections", "shop_broadcasts", "party_assignments",
      "member_tag_assignments", "customer_visibility_settings", "products", "stock_movements", "bills",
      "bill_items", "returns", "offers", "product_reports", "conversation_reports", "history_purges",
      "user_settings", "khata_groups", "khata_group_members", "call_logs", "investors", "investor_txns",
      "profit_splits", "profit_split_shares", "deleted_rows", "wallets", "wallet_transactions",
      "expense_categories", "recurring_expenses", "drawings", "capital_movements", "supplier_accounts",
      "supplier_purchases", "purchase_items", "supplier_payments", "product_folders", "variation_types",
      "variation_values", "product_variants", "product_rates", "stock_lots", "sale_items", "counter_sales",
      "employees", "employee_txns", "employee_attendance", "loan_people", "loan_txns", "supplier_corrections",
      "zakat_records", "home_snoozes", "doc_gen_consumed", "product_costs", "cost_corrections",
      "stock_count_drafts"};
  QStringList expected, actual;
  // A listed name the registry does not know is skipped here, so this comparison alone cannot
  // notice a missing table.
  for (const char* name : kOrder)
    if (schema::findTable(name)) expected << QString::fromLatin1(name);
  for (const schema::TableDef* t : schema::tables()) actual << QString::fromLatin1(t->sqlName);
  EXPECT_EQ(actual, expected);
  // Closes that gap: a table dropped from the registry would vanish from both lists above and
  // still compare equal, so these have to be present by name.
  for (const char* mine : {"khatas", "entries", "edit_logs", "khata_guarantors", "khata_private_notes",
                           "entry_private_notes", "installment_plans", "installments", "reminders",
                           "agreement_templates", "guarantees", "cash_entries", "expenses", "khata_groups",
                           "khata_group_members", "call_logs", "wallets", "wallet_transactions",
                           "expense_categories", "recurring_expenses", "supplier_accounts", "supplier_purchases",
                           "purchase_items", "supplier_payments", "supplier_corrections"})
    EXPECT_TRUE(actual.contains(QString::fromLatin1(mine))) << mine;
}

// The quoted text is the single source for each case: the index name is cut out of it, looked up,
// and the text generated from the definition must match it character for character.
TEST(Tables45Schema, IndexesAreCreatedByTheirExactTextsInOrder) {
  // One expected index: its whole CREATE statement and the schema version that introduced it. That
  // version can be later than that of another index on the same table, as with reminders at 9 and
  // 80.
  struct Quoted {
    const char* sql;
    int added;
  };
  // In creation order.
  static const Quoted kQuoted[] = {
      {"CREATE INDEX idx_khatas_party ON khatas (party_id)", 1},
      {"CREATE INDEX idx_khatas_biz_due ON khatas (business_id, due_date)", 14},
      {"CREATE INDEX idx_entries_khata_date ON entries (khata_id, entry_date)", 1},
      {"CREATE INDEX idx_entries_dup ON entries (khata_id, amount_paisa, entry_date)", 1},
      {"CREATE INDEX idx_entries_biz_date ON entries (business_id, entry_date)", 14},
      {"CREATE INDEX idx_edit_logs_entry ON edit_logs (entry_id)", 2},
      {"CREATE INDEX idx_edit_logs_feed ON edit_logs (business_id, at)", 2},
      {"CREATE INDEX idx_khata_guarantors_khata ON khata_guarantors (khata_id)", 3},
      {"CREATE INDEX idx_plans_khata ON installment_plans (khata_id)", 9},
      {"CREATE INDEX idx_installments_plan ON installments (plan_id, seq)", 9},
      {"CREATE INDEX idx_installments_due ON installments (business_id, due_date)", 9},
      {"CREATE INDEX idx_reminders_due ON reminders (business_id, due_at)", 9},
      {"CREATE INDEX idx_reminders_mine ON reminders (business_id, created_by)", 80},
      {"CREATE INDEX idx_guarantees_guarantor ON guarantees (guarantor_user_id)", 9},
      {"CREATE INDEX idx_cash_entries_biz_date ON cash_entries (business_id, entry_date)", 11},
      {"CREATE INDEX idx_expenses_biz_date ON expenses (business_id, expense_date)", 11},
      {"CREATE INDEX idx_expenses_biz_cat ON expenses (business_id, category_id)", 53},
      {"CREATE INDEX idx_expenses_biz_status ON expenses (business_id, status, due_date)", 53},
      {"CREATE INDEX idx_expenses_biz_wallet ON expenses (business_id, wallet_id)", 53},
      {"CREATE INDEX idx_khata_groups_biz ON khata_groups (business_id)", 43},
      {"CREATE INDEX idx_khata_group_members_khata ON khata_group_members (khata_id)", 43},
      {"CREATE INDEX idx_khata_group_members_group ON khata_group_members (group_id)", 43},
      {"CREATE INDEX idx_call_logs_next ON call_logs (business_id, next_call_at)", 46},
      {"CREATE INDEX idx_call_logs_khata ON call_logs (khata_id, called_at)", 46},
      {"CREATE INDEX idx_call_logs_party ON call_logs (business_id, party_id, called_at)", 46},
      {"CREATE INDEX idx_wallets_biz ON wallets (business_id, position)", 51},
      {"CREATE INDEX idx_wtx_wallet_date ON wallet_transactions (wallet_id, tx_date)", 51},
      {"CREATE INDEX idx_wtx_biz_date ON wallet_transactions (business_id, tx_date)", 51},
      {"CREATE INDEX idx_wtx_source ON wallet_transactions (source_id)", 51},
      {"CREATE INDEX idx_supacc_party ON supplier_accounts (business_id, party_id)", 56},
      {"CREATE INDEX idx_supur_party_date ON supplier_purchases (business_id, supplier_party_id, purchase_date)", 56},
      {"CREATE INDEX idx_pitem_item_date ON purchase_items (business_id, item_key, purchase_date)", 56},
      {"CREATE INDEX idx_pitem_supplier_item ON purchase_items (business_id, supplier_party_id, item_key)", 56},
      {"CREATE INDEX idx_pitem_purchase ON purchase_items (purchase_id)", 56},
      {"CREATE INDEX idx_suppay_party_date ON supplier_payments (business_id, supplier_party_id, payment_date)", 56},
      {"CREATE INDEX idx_suppay_wallet ON supplier_payments (wallet_id)", 56},
      {"CREATE INDEX idx_supcorr_party ON supplier_corrections (supplier_party_id, corrected_on)", 75},
  };
  QStringList quotedNames, registryOrder;
  for (const auto& q : kQuoted) {
    const QString sqlText = QString::fromLatin1(q.sql);
    // Sections count from zero, so "CREATE INDEX idx_khatas_party ON ..." gives CREATE, INDEX,
    // then the name at 2. This holds only while the statements start with exactly those two words;
    // a CREATE UNIQUE INDEX would yield "INDEX".
    const QString name = sqlText.section(QLatin1Char(' '), 2, 2);
    quotedNames << name;
    const schema::IndexDef* index = schema::findIndex(name.toStdString());
    // Must be an ASSERT, as the next lines dereference the pointer.
    ASSERT_NE(index, nullptr) << q.sql;
    EXPECT_EQ(schema::createIndexSql(*index), sqlText);
    EXPECT_EQ(index->addedIn, q.added) << q.sql;
  }
  // Indexes not quoted above are filtered out, so they may stand between the quoted ones. What is
  // compared is the relative order, and a quoted name registered twice would also fail.
  for (const schema::IndexDef* index : schema::indexes())
    if (quotedNames.contains(QString::fromLatin1(index->name))) registryOrder << QString::fromLatin1(index->name);
  EXPECT_EQ(registryOrder, quotedNames);
  // The note tables, the templates and four money tables have no index of their own.
  for (const char* table : {"khata_private_notes", "entry_private_notes", "agreement_templates",
                            "expense_categories", "recurring_expenses"})
    EXPECT_TRUE(schema::findTable(table)->indexes.empty()) << table;
}

// Asks the registry how tables looked at given versions, so changing a column's recorded history
// fails here even when the newest schema stays the same.
TEST(Tables45Schema, DefinitionHistoryOfLaterColumnsAndTheSupplierRebuild) {
  // Column names of a table as of a version. The lookup result is dereferenced directly, so the
  // table must be registered.
  const auto columnsOf = [](const char* table, int version) {
    QStringList names;
    for (const schema::ColumnDef* c : schema::columnsAt(*schema::findTable(table), version))
      names << QString::fromLatin1(c->sqlName);
    return names;
  };
  // A database coming from 43 gets the groups' customer flag at 44, with the khata flags.
  EXPECT_FALSE(columnsOf("khata_groups", 43).contains(QStringLiteral("hide_from_customers")));
  // Names are joined as table.column so that equal column names in different tables stay distinct.
  // Only containment is checked, which leaves room for other columns added at 44.
  QStringList addedAt44;
  for (const auto& ref : schema::columnsAddedAt(44))
    addedAt44 << QString::fromLatin1(ref.table->sqlName) + QLatin1Char('.') + QString::fromLatin1(ref.column->sqlName);
  for (const char* c : {"khatas.in_hidden_group", "khatas.hidden_for_customer", "khata_groups.hide_from_customers"})
    EXPECT_TRUE(addedAt44.contains(QString::fromLatin1(c))) << c;
  // Compares the net count only: the step to 80 makes reminders five columns wider, whichever
  // columns those are.
  EXPECT_EQ(columnsOf("reminders", 79).size() + 5, columnsOf("reminders", 80).size());
  EXPECT_FALSE(columnsOf("khatas", 64).contains(QStringLiteral("entries_local_complete")));
  EXPECT_FALSE(columnsOf("expenses", 69).contains(QStringLiteral("employee_id")));

  // Until the step to 57 the supplier tables required a supplier.
  QStringList rebuilt;
  // One column definition answers for both versions: 56 still gives NOT NULL and 57 gives NULL.
  // The checks in the body would pass unnoticed if the list were empty; the comparison after the
  // loop rules that out.
  for (const auto& ref : schema::columnsChangedAt(57)) {
    rebuilt << QString::fromLatin1(ref.table->sqlName);
    EXPECT_EQ(QString::fromLatin1(ref.column->sqlName), QStringLiteral("supplier_party_id"));
    EXPECT_EQ(schema::columnDefinition(*ref.column, 56), QStringLiteral("TEXT NOT NULL"));
    EXPECT_EQ(schema::columnDefinition(*ref.column, 57), QStringLiteral("TEXT NULL"));
  }
  // The order of the tables counts too. The extra parentheses keep the commas inside the braces
  // from splitting the macro's arguments.
  EXPECT_EQ(rebuilt, (QStringList{QStringLiteral("supplier_purchases"), QStringLiteral("purchase_items"),
                                  QStringLiteral("supplier_payments")}));
}

TEST(Tables45Schema, KhataWireLeavesLocalColumnsAlone) {
  // The balance and the local flag get values other than zero and false, and the name is left out
  // so that the stored row has to show its default.
  db::KhatasCompanion made = db::KhatasCompanion::insert(
      QStringLiteral("k1"), QStringLiteral("b1"), QStringLiteral("p1"),
      {.dueDate = std::optional<QDateTime>(kMoment45), .balancePaisa = 1500, .entriesLocalComplete = true});
  const db::Khata khata = storeAndReadBack45<db::KhatasTable>(made);
  EXPECT_EQ(khata.name(), QStringLiteral("Khata"));
  const Json pushed = khata.toWire();
  EXPECT_FALSE(pushed.contains("balance_paisa"));
  EXPECT_FALSE(pushed.contains("entries_local_complete"));
  EXPECT_FALSE(pushed.contains("server_updated_at"));
  // The due date is pushed as a bare day, dropping the 16:30, and the day is the local one.
  EXPECT_EQ(pushed.at("due_date"), kMoment45.date().toString(Qt::ISODate).toStdString());
  EXPECT_EQ(pushed.at("khata_no"), 0);

  // Starting from the pushed row keeps the other keys valid, so each difference below comes from
  // one edit.
  Json pulled = pushed;
  pulled.erase("khata_no");
  pulled["in_hidden_group"] = "true";
  pulled["balance_paisa"] = 900;
  pulled["due_date"] = "2024-03-05";
  const db::KhatasCompanion fromServer = db::KhatasTable::fromWire(pulled);
  // The erased key reads as 0 and does not throw.
  EXPECT_EQ(fromServer.khataNo.value(), 0);
  // The text "true" is not a JSON boolean; for this column it reads as false, without an error.
  EXPECT_FALSE(fromServer.inHiddenGroup.value());
  // The balance goes one way: it is taken from the server here although the push above left it
  // out.
  EXPECT_EQ(fromServer.balancePaisa.value(), 900);
  // Absent: an update keeps the local flag, an insert takes false.
  EXPECT_FALSE(fromServer.entriesLocalComplete.present());
  // A day without a time becomes local midnight, not midnight UTC.
  EXPECT_EQ(fromServer.dueDate.value(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
}

TEST(Tables45Schema, EntryAndEditLogWireForms) {
  Json entry = {{"id", "e1"},          {"business_id", "b1"},
                {"khata_id", "k1"},    {"type", "gave"},
                {"amount_paisa", 125.9}, {"entry_date", "2024-03-05"},
                {"is_edited", nullptr}, {"created_at", "2024-03-05T10:00:00Z"},
                {"updated_at", "2024-03-05T10:00:00Z"}};
  const db::EntriesCompanion c = db::EntriesTable::fromWire(entry);
  // The fraction is cut off, not rounded: 125.9 gives 125, where rounding would give 126.
  EXPECT_EQ(c.amountPaisa.value(), 125);
  // A null is_edited and an absent duplicate flag both read as false.
  EXPECT_FALSE(c.isEdited.value());
  EXPECT_FALSE(c.duplicateFlag.value());
  // The row has no client_created_at, so the value comes from the row's own 10:00 UTC stamps.
  EXPECT_EQ(c.clientCreatedAt.value(), QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
  entry["is_edited"] = 1;
  // This flag accepts null but not the number 1, so it is stricter than the khata's hidden-group
  // flag, which turned a wrong type into false.
  EXPECT_THROW(db::EntriesTable::fromWire(entry), schema::RowReadError);

  Json log = {{"id", "l1"},       {"business_id", "b1"}, {"table_name", "entries"}, {"row_id", "e1"},
              {"actor_user_id", "u1"}, {"action", "edit"},  {"before", {{"amount_paisa", 100}}},
              {"at", "2024-03-05T10:00:00Z"}, {"client_created_at", "2024-03-05T10:00:00Z"}};
  // The wire keys differ from the fields: before and after become JSON texts, and table_name
  // becomes targetTable. An absent after stays null and does not become an empty object.
  const db::EditLogsCompanion pulledLog = db::EditLogsTable::fromWire(log);
  EXPECT_EQ(pulledLog.beforeJson.value(), std::optional<QString>(QStringLiteral(R"({"amount_paisa":100})")));
  EXPECT_EQ(pulledLog.afterJson.value(), std::nullopt);
  EXPECT_EQ(pulledLog.targetTable.value(), QStringLiteral("entries"));

  const db::EditLog stored = storeAndReadBack45<db::EditLogsTable>(pulledLog);
  const Json pushed = stored.toWire();
  EXPECT_EQ(pushed.at("before"), (Json{{"amount_paisa", 100}}));  // the object, not its text
  // A null snapshot is left out of the push altogether, not sent as a JSON null.
  EXPECT_FALSE(pushed.contains("after"));
  EXPECT_FALSE(pushed.contains("entry_id"));
  EXPECT_FALSE(pushed.contains("server_updated_at"));
  EXPECT_FALSE(pushed.contains("before_json"));
  EXPECT_EQ(pushed.at("table_name"), "entries");
}

TEST(Tables45Schema, MoneyAndSupplierWireForms) {
  const Json sync = {{"id", "r1"}, {"business_id", "b1"}, {"created_at", "2024-03-05T10:00:00Z"},
                     {"updated_at", "2024-03-05T10:00:00Z"}};
  // Returns a fresh copy, so a case can edit its row without touching the shared keys. A key
  // present in both takes the value from own.
  const auto with = [&sync](const Json& own) {
    Json row = sync;
    for (const auto& [k, v] : own.items()) row[k] = v;
    return row;
  };

  // Wallet custom fields travel as a nested array under their own key.
  const Json fields = Json::array({{{"label", "Branch"}, {"value", "Saddar"}, {"type", "text"}}});
  const db::WalletsCompanion wallet = db::WalletsTable::fromWire(with({{"name", "Meezan"}, {"custom_fields", fields}}));
  EXPECT_EQ(wallet.kind.value(), QStringLiteral("other"));
  // The text depends on Json being the ordered kind: label, value, type stay as written, whereas
  // plain nlohmann::json would sort them to label, type, value.
  EXPECT_EQ(wallet.customFieldsJson.value(), QStringLiteral(R"([{"label":"Branch","value":"Saddar","type":"text"}])"));
  // Without the key the column holds the text of an empty array, not null.
  EXPECT_EQ(db::WalletsTable::fromWire(with({{"name", "Cash"}})).customFieldsJson.value(), QStringLiteral("[]"));
  const Json walletPushed = storeAndReadBack45<db::WalletsTable>(wallet).toWire();
  EXPECT_EQ(walletPushed.at("custom_fields"), fields);
  EXPECT_FALSE(walletPushed.contains("custom_fields_json"));
  // Unlike a khata's balance, a wallet's is part of the push.
  EXPECT_TRUE(walletPushed.contains("balance_paisa"));

  // A correction's day: pulled as a time, pushed as the date.
  const Json correction = {{"supplier_party_id", "s1"}, {"was_paisa", 1000}, {"target_paisa", 800},
                           {"delta_paisa", -200},       {"corrected_on", "2024-03-05"}};
  const db::SupplierCorrectionsCompanion dated = db::SupplierCorrectionsTable::fromWire(with(correction));
  EXPECT_EQ(dated.correctedOn.value(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
  Json timed = with(correction);
  timed["corrected_on"] = "2024-03-05T10:00:00Z";
  // With a time given, the exact instant is kept; the day is cut out only when pushing.
  EXPECT_EQ(db::SupplierCorrectionsTable::fromWire(timed).correctedOn.value(),
            QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
  // Uses the row pulled from a bare day: local midnight formats back to the same day, so the
  // expected text can be fixed.
  const Json correctionPushed = storeAndReadBack45<db::SupplierCorrectionsTable>(dated).toWire();
  EXPECT_EQ(correctionPushed.at("corrected_on"), "2024-03-05");

  // Kinds that refuse or replace a value.
  const Json line = {{"purchase_id", "p1"}, {"purchase_date", "2024-03-05"}, {"item_name", "Rice"},
                     {"item_key", "rice"},  {"rate_paisa", 100},             {"amount_paisa", 200},
                     {"qty", 2}};
  const db::PurchaseItemsCompanion pulledLine = db::PurchaseItemsTable::fromWire(with(line));
  // The integer 2 is accepted for a fractional quantity.
  EXPECT_EQ(pulledLine.qty.value(), std::optional<double>(2.0));
  EXPECT_EQ(pulledLine.extraJson.value(), QStringLiteral("[]"));
  EXPECT_FALSE(pulledLine.stockMoved.value());
  Json nested = with(line);
  nested["extra_json"] = Json::array();
  // Here extra_json is expected as text under its own name, so a real array is refused, the
  // opposite of a wallet's custom_fields.
  EXPECT_THROW(db::PurchaseItemsTable::fromWire(nested), schema::RowReadError);
  Json noRate = with(line);
  noRate.erase("rate_paisa");
  // The rate has no fallback: a line without it is refused, while the absent extra_json and stock
  // flag above were filled in.
  EXPECT_THROW(db::PurchaseItemsTable::fromWire(noRate), schema::RowReadError);

  Json account = with({{"party_id", "s1"}, {"opening_owed_paisa", 0}, {"owed_paisa", -500}});
  account["payment_terms_days"] = 30;
  EXPECT_EQ(db::SupplierAccountsTable::fromWire(account).paymentTermsDays.value(), std::optional<qint64>(30));
  account["payment_terms_days"] = 30.0;
  // A floating-point JSON number is refused even when whole: 30 passes, 30.0 throws. The entry
  // amount, by contrast, accepted 125.9.
  EXPECT_THROW(db::SupplierAccountsTable::fromWire(account), schema::RowReadError);

  Json payment = with({{"payment_date", "2024-03-05"}, {"amount_paisa", 500}});
  EXPECT_THROW(db::SupplierPaymentsTable::fromWire(payment), schema::RowReadError);  // no direction
  payment["direction"] = "in";
  // The same row passes once the direction is set, which shows that its absence caused the throw.
  // The row names no supplier, in line with the column being nullable since 57.
  EXPECT_EQ(db::SupplierPaymentsTable::fromWire(payment).direction.value(), QStringLiteral("in"));

  const Json recurring = {{"label", "Rent"}, {"amount_paisa", 5000000}, {"next_due_date", "2024-04-01"}};
  struct ActiveCase {
    Json value;
    bool active;
  };
  // Of these three values only a real JSON false switches the expense off. Null and the text
  // "false" both leave it active, so the text is not interpreted.
  for (const auto& c : {ActiveCase{nullptr, true}, ActiveCase{false, false}, ActiveCase{"false", true}}) {
    Json row = with(recurring);
    row["active"] = c.value;
    const db::RecurringExpensesCompanion r = db::RecurringExpensesTable::fromWire(row);
    EXPECT_EQ(r.active.value(), c.active) << c.value.dump();
    // The rows carry no day_of_month, which then reads as 1.
    EXPECT_EQ(r.dayOfMonth.value(), 1);
  }
}

}  // namespace
}  // namespace qirvane
