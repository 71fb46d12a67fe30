// The khata ledger, money and supplier tables: the definition history their migrations
// need and the wire forms their rows take.

#include <gtest/gtest.h>

#include <utility>
#include <nlohmann/json.hpp>

#include "core/db/row_writes.h"
#include "core/db/schema/registry.h"
#include "core/db/tables/khata_insert.h"
#include "core/db/sqlite/sqlite.h"
#include "db/tables/all_tables.h"

namespace qirvane {
namespace {

using Json = nlohmann::ordered_json;

// Writes a companion into a fresh in-memory table and reads the stored row back, so
// the row carries what SQLite made of defaults and conversions.
template <class Table>
typename Table::Row storeAndReadBack45(const typename Table::Companion& companion) {
  // A static in a function template exists once per instantiation, so each table type gets its own
  // in-memory database. It is opened on the first call and kept for later calls with the same
  // type.
  static sqlite::Connection db;
  if (!db.isOpen()) db.open(QStringLiteral(":memory:"));
  const schema::TableDef& def = Table::definition();
  const QString name = QString::fromLatin1(def.sqlName);
  // Several tests store the same table more than once. Dropping it first leaves exactly one row,
  // so the SELECT below needs no condition to find the companion just written.
  db.exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(name));
  db.exec(schema::createTableSql(def));
  rows::insert<Table>(db, companion);
  sqlite::Statement st = db.prepareUncached(QStringLiteral("SELECT * FROM \"%1\"").arg(name));
  // The non-fatal form is needed because ASSERT_TRUE works only in functions returning void, and
  // this one returns a row.
  EXPECT_TRUE(st.step());
  return Table(&db).reader(st).read();
}

// Held in local time because a due date is pushed as the local calendar day. In a zone eight hours
// ahead of UTC this moment is 00:30 on 6 March, so the expected text is taken from
// kMoment45.date() and not written out.
const QDateTime kMoment45 = QDateTime(QDate(2024, 3, 5), QTime(16, 30, 0), Qt::UTC).toLocalTime();

TEST(Tables45Schema, TablesAndIndexesCarryTheVersionThatAddedThem) {
  // The texts and the creation order are the shared suite's; what a migration needs
  // beyond them is the version at which each table and index appeared.
  static const std::pair<const char*, int> kTables[] = {
      {"khatas", 1}, {"entries", 1}, {"edit_logs", 2}, {"khata_guarantors", 3}, {"khata_private_notes", 16},
      {"entry_private_notes", 32}, {"installment_plans", 9}, {"installments", 9}, {"reminders", 9},
      {"agreement_templates", 9}, {"guarantees", 9}, {"cash_entries", 10}, {"expenses", 10}, {"khata_groups", 43},
      {"khata_group_members", 43}, {"call_logs", 46}, {"wallets", 51}, {"wallet_transactions", 51},
      {"expense_categories", 51}, {"recurring_expenses", 51}, {"supplier_accounts", 56},
      {"supplier_purchases", 56}, {"purchase_items", 56}, {"supplier_payments", 56}, {"supplier_corrections", 75},
  };
  // A missing table ends the test before its version is read through the pointer, and the name is
  // streamed because the loop gives no other hint which row failed.
  for (const auto& [name, version] : kTables) {
    const schema::TableDef* table = schema::findTable(name);
    ASSERT_NE(table, nullptr) << name;
    EXPECT_EQ(table->addedIn, version) << name;
  }
  struct Added {
    const char* index;
    int version;
  };
  // An index may be younger than its table: cash_entries came with 10 and
  // idx_cash_entries_biz_date with 11. A database already at 10 has the table but still needs the
  // index, which is why the two carry separate versions.
  static const Added kAdded[] = {
      {"idx_khatas_biz_due", 14}, {"idx_khatas_trashed", 83}, {"idx_entries_khata_date", 1},
      {"idx_entries_dup", 1}, {"idx_entries_khata_sums", 81}, {"idx_entries_biz_day", 81}, {"idx_entries_khata_order", 82}, {"idx_entries_flagged", 82}, {"idx_edit_logs_entry", 2},
      {"idx_edit_logs_feed", 2}, {"idx_edit_logs_trash", 86}, {"idx_khata_guarantors_khata", 3}, {"idx_plans_khata", 9},
      {"idx_installments_plan", 9}, {"idx_installments_due", 9}, {"idx_reminders_due", 9},
      {"idx_reminders_mine", 80}, {"idx_guarantees_guarantor", 9}, {"idx_cash_entries_biz_date", 11},
      {"idx_expenses_biz_date", 11}, {"idx_expenses_biz_cat", 53}, {"idx_expenses_biz_status", 53},
      {"idx_expenses_biz_wallet", 53}, {"idx_khata_groups_biz", 43}, {"idx_khata_group_members_khata", 43},
      {"idx_khata_group_members_group", 43}, {"idx_call_logs_next", 46}, {"idx_call_logs_khata", 46},
      {"idx_call_logs_party", 46}, {"idx_wallets_biz", 51}, {"idx_wtx_wallet_date", 51},
      {"idx_wtx_biz_date", 51}, {"idx_wtx_source", 51}, {"idx_wtx_wallet_live", 82}, {"idx_wtx_trashed", 83}, {"idx_supacc_party", 56}, {"idx_supur_party_date", 56},
      {"idx_pitem_item_date", 56}, {"idx_pitem_supplier_item", 56}, {"idx_pitem_purchase", 56},
      {"idx_suppay_party_date", 56}, {"idx_suppay_wallet", 56}, {"idx_supcorr_party", 75},
  };
  for (const auto& a : kAdded) {
    const schema::IndexDef* index = schema::findIndex(a.index);
    ASSERT_NE(index, nullptr) << a.index;
    EXPECT_EQ(index->addedIn, a.version) << a.index;
  }
}

TEST(Tables45Schema, DefinitionHistoryOfLaterColumnsAndTheSupplierRebuild) {
  // Lists the columns a table had at a given version, by SQL name. The table has to be registered,
  // as the result of findTable is dereferenced directly.
  const auto columnsOf = [](const char* table, int version) {
    QStringList names;
    for (const schema::ColumnDef* c : schema::columnsAt(*schema::findTable(table), version))
      names << QString::fromLatin1(c->sqlName);
    return names;
  };
  // A database coming from 43 gets the groups' customer flag at 44, with the khata flags.
  EXPECT_FALSE(columnsOf("khata_groups", 43).contains(QStringLiteral("hide_from_customers")));
  // The khata_groups table dates from 43, so its flag must come as an added column for databases
  // that already have the table. Names are joined as table.column, and contains() leaves room for
  // other columns added in the same step.
  QStringList addedAt44;
  for (const auto& ref : schema::columnsAddedAt(44))
    addedAt44 << QString::fromLatin1(ref.table->sqlName) + QLatin1Char('.') + QString::fromLatin1(ref.column->sqlName);
  for (const char* c : {"khatas.in_hidden_group", "khatas.hidden_for_customer", "khata_groups.hide_from_customers"})
    EXPECT_TRUE(addedAt44.contains(QString::fromLatin1(c))) << c;
  // Compares sizes and not names: the step from 79 to 80 has to bring reminders exactly five more
  // columns.
  EXPECT_EQ(columnsOf("reminders", 79).size() + 5, columnsOf("reminders", 80).size());
  EXPECT_FALSE(columnsOf("khatas", 64).contains(QStringLiteral("entries_local_complete")));
  EXPECT_FALSE(columnsOf("expenses", 69).contains(QStringLiteral("employee_id")));

  // Until the step to 57 the supplier tables required a supplier.
  QStringList rebuilt;
  // One column has two definitions depending on the version asked for: NOT NULL at 56 and NULL at
  // 57. A migration can thus build the table either as it was or as it became.
  for (const auto& ref : schema::columnsChangedAt(57)) {
    rebuilt << QString::fromLatin1(ref.table->sqlName);
    EXPECT_EQ(QString::fromLatin1(ref.column->sqlName), QStringLiteral("supplier_party_id"));
    EXPECT_EQ(schema::columnDefinition(*ref.column, 56), QStringLiteral("TEXT NOT NULL"));
    EXPECT_EQ(schema::columnDefinition(*ref.column, 57), QStringLiteral("TEXT NULL"));
  }
  // Checked after the loop because an empty result would skip every expectation inside it. The
  // comparison also fixes the order in which the tables are reported.
  EXPECT_EQ(rebuilt, (QStringList{QStringLiteral("supplier_purchases"), QStringLiteral("purchase_items"),
                                  QStringLiteral("supplier_payments")}));
}

TEST(Tables45Schema, KhataWireLeavesLocalColumnsAlone) {
  // A khata made here is marked as holding all of its entries, whatever the caller gave.
  db::KhatasCompanion made = khataInsert(
      QStringLiteral("k1"), QStringLiteral("b1"), QStringLiteral("p1"),
      {.dueDate = std::optional<QDateTime>(kMoment45), .balancePaisa = 1500, .entriesLocalComplete = false});
  // The caller passed false in the options above, so true here proves that khataInsert overrides
  // it.
  EXPECT_TRUE(made.entriesLocalComplete.value());
  EXPECT_EQ(made.partyId.value(), QStringLiteral("p1"));
  const db::Khata khata = storeAndReadBack45<db::KhatasTable>(made);
  EXPECT_TRUE(khata.entriesLocalComplete());
  // No name was passed to khataInsert, so this is the fallback a khata gets when its creator gives
  // none.
  EXPECT_EQ(khata.name(), QStringLiteral("Khata"));
  // Stored without the mark (a khata first seen through a pull), the flag is false.
  EXPECT_FALSE(storeAndReadBack45<db::KhatasTable>(
                   db::KhatasCompanion::insert(QStringLiteral("k2"), QStringLiteral("b1"), QStringLiteral("p1")))
                   .entriesLocalComplete());
  // The balance, the completeness mark and server_updated_at are held back from a push, though the
  // stored row has them.
  const Json pushed = khata.toWire();
  EXPECT_FALSE(pushed.contains("balance_paisa"));
  EXPECT_FALSE(pushed.contains("entries_local_complete"));
  EXPECT_FALSE(pushed.contains("server_updated_at"));
  EXPECT_EQ(pushed.at("due_date"), kMoment45.date().toString(Qt::ISODate).toStdString());
  // A khata without a number is pushed as 0, not left out.
  EXPECT_EQ(pushed.at("khata_no"), 0);

  // Starting from the pushed row supplies the keys that a pull insists on. The push left
  // balance_paisa out, so it is put back by hand below with a new value.
  Json pulled = pushed;
  pulled.erase("khata_no");
  pulled["in_hidden_group"] = "true";
  pulled["balance_paisa"] = 900;
  pulled["due_date"] = "2024-03-05";
  const db::KhatasCompanion fromServer = db::KhatasTable::fromWire(pulled);
  EXPECT_EQ(fromServer.khataNo.value(), 0);
  // The text "true" is not the JSON boolean, and for this column anything but a real true reads as
  // false instead of failing the row.
  EXPECT_FALSE(fromServer.inHiddenGroup.value());
  EXPECT_EQ(fromServer.balancePaisa.value(), 900);
  // Absent: an update keeps the local flag, an insert takes false.
  EXPECT_FALSE(fromServer.entriesLocalComplete.present());
  // A bare date becomes midnight in local time, not in UTC, so the khata falls due on the same
  // calendar day wherever it is read.
  EXPECT_EQ(fromServer.dueDate.value(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
}

TEST(Tables45Schema, EntryAndEditLogWireForms) {
  // The row mixes several odd inputs: a fractional amount, a null is_edited, and no duplicate_flag
  // or client_created_at at all. Each of them has to be filled in or converted without refusing
  // the row.
  Json entry = {{"id", "e1"},          {"business_id", "b1"},
                {"khata_id", "k1"},    {"type", "gave"},
                {"amount_paisa", 125.9}, {"entry_date", "2024-03-05"},
                {"is_edited", nullptr}, {"created_at", "2024-03-05T10:00:00Z"},
                {"updated_at", "2024-03-05T10:00:00Z"}};
  const db::EntriesCompanion c = db::EntriesTable::fromWire(entry);
  // The fraction is cut, not rounded: 125.9 becomes 125, where rounding would give 126.
  EXPECT_EQ(c.amountPaisa.value(), 125);
  EXPECT_FALSE(c.isEdited.value());
  EXPECT_FALSE(c.duplicateFlag.value());
  // With client_created_at missing, the entry's created_at stands in for it.
  EXPECT_EQ(c.clientCreatedAt.value(), QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
  // Null was accepted for this flag above, but a number is refused. That is stricter than
  // in_hidden_group of khatas, which turns a wrong kind into false.
  entry["is_edited"] = 1;
  EXPECT_THROW(db::EntriesTable::fromWire(entry), schema::RowReadError);

  Json log = {{"id", "l1"},       {"business_id", "b1"}, {"table_name", "entries"}, {"row_id", "e1"},
              {"actor_user_id", "u1"}, {"action", "edit"},  {"before", {{"amount_paisa", 100}}},
              {"at", "2024-03-05T10:00:00Z"}, {"client_created_at", "2024-03-05T10:00:00Z"}};
  const db::EditLogsCompanion pulledLog = db::EditLogsTable::fromWire(log);
  // The nested object is kept as compact JSON text in a text column. The missing "after" becomes a
  // null column, not an empty object.
  EXPECT_EQ(pulledLog.beforeJson.value(), std::optional<QString>(QStringLiteral(R"({"amount_paisa":100})")));
  EXPECT_EQ(pulledLog.afterJson.value(), std::nullopt);
  EXPECT_EQ(pulledLog.targetTable.value(), QStringLiteral("entries"));

  // Going through SQLite matters here, because the push must rebuild the object from the stored
  // text, not from the value that was pulled.
  const db::EditLog stored = storeAndReadBack45<db::EditLogsTable>(pulledLog);
  const Json pushed = stored.toWire();
  EXPECT_EQ(pushed.at("before"), (Json{{"amount_paisa", 100}}));  // the object, not its text
  // A null "after" is left out of the push altogether, and the state that is there travels as
  // "before", never under the column name before_json.
  EXPECT_FALSE(pushed.contains("after"));
  EXPECT_FALSE(pushed.contains("entry_id"));
  EXPECT_FALSE(pushed.contains("server_updated_at"));
  EXPECT_FALSE(pushed.contains("before_json"));
  EXPECT_EQ(pushed.at("table_name"), "entries");
}

TEST(Tables45Schema, MoneyAndSupplierWireForms) {
  const Json sync = {{"id", "r1"}, {"business_id", "b1"}, {"created_at", "2024-03-05T10:00:00Z"},
                     {"updated_at", "2024-03-05T10:00:00Z"}};
  // Each call copies the shared sync keys and lays the table's own keys over them, so a change
  // made for one case cannot leak into the next.
  const auto with = [&sync](const Json& own) {
    Json row = sync;
    for (const auto& [k, v] : own.items()) row[k] = v;
    return row;
  };

  // Wallet custom fields travel as a nested array under their own key.
  const Json fields = Json::array({{{"label", "Branch"}, {"value", "Saddar"}, {"type", "text"}}});
  const db::WalletsCompanion wallet = db::WalletsTable::fromWire(with({{"name", "Meezan"}, {"custom_fields", fields}}));
  // The pulled row names no kind, so the wallet falls back to "other".
  EXPECT_EQ(wallet.kind.value(), QStringLiteral("other"));
  EXPECT_EQ(wallet.customFieldsJson.value(), QStringLiteral(R"([{"label":"Branch","value":"Saddar","type":"text"}])"));
  EXPECT_EQ(db::WalletsTable::fromWire(with({{"name", "Cash"}})).customFieldsJson.value(), QStringLiteral("[]"));
  const Json walletPushed = storeAndReadBack45<db::WalletsTable>(wallet).toWire();
  EXPECT_EQ(walletPushed.at("custom_fields"), fields);
  EXPECT_FALSE(walletPushed.contains("custom_fields_json"));
  // A wallet's balance does go out with the row, unlike a khata's, which is held back.
  EXPECT_TRUE(walletPushed.contains("balance_paisa"));
  // No fields: an empty array, not the stored text.
  const Json plainPushed = storeAndReadBack45<db::WalletsTable>(db::WalletsTable::fromWire(with({{"name", "Cash"}}))).toWire();
  EXPECT_EQ(plainPushed.at("custom_fields"), Json::array());

  // A correction's day: pulled as a time, pushed as the date.
  const Json correction = {{"supplier_party_id", "s1"}, {"was_paisa", 1000}, {"target_paisa", 800},
                           {"delta_paisa", -200},       {"corrected_on", "2024-03-05"}};
  // The bare date is read as local midnight. On the way out that midnight is what lets the value
  // be written as a plain date again.
  const db::SupplierCorrectionsCompanion dated = db::SupplierCorrectionsTable::fromWire(with(correction));
  EXPECT_EQ(dated.correctedOn.value(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
  Json timed = with(correction);
  timed["corrected_on"] = "2024-03-05T10:00:00Z";
  EXPECT_EQ(db::SupplierCorrectionsTable::fromWire(timed).correctedOn.value(),
            QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
  const Json correctionPushed = storeAndReadBack45<db::SupplierCorrectionsTable>(dated).toWire();
  EXPECT_EQ(correctionPushed.at("corrected_on"), "2024-03-05");
  // A pulled time of day is not cut to its date when the row goes out again.
  const Json timedPushed =
      storeAndReadBack45<db::SupplierCorrectionsTable>(db::SupplierCorrectionsTable::fromWire(timed)).toWire();
  // The value is sent in UTC with milliseconds, so the pulled 10:00:00Z comes back as
  // 10:00:00.000Z: the same moment, though not the same text.
  EXPECT_EQ(timedPushed.at("corrected_on"), "2024-03-05T10:00:00.000Z");

  // Kinds that refuse or replace a value.
  const Json line = {{"purchase_id", "p1"}, {"purchase_date", "2024-03-05"}, {"item_name", "Rice"},
                     {"item_key", "rice"},  {"rate_paisa", 100},             {"amount_paisa", 200},
                     {"qty", 2}};
  const db::PurchaseItemsCompanion pulledLine = db::PurchaseItemsTable::fromWire(with(line));
  // A whole JSON number is accepted for a fractional column, so 2 becomes 2.0. The reverse is
  // refused for payment_terms_days further down.
  EXPECT_EQ(pulledLine.qty.value(), std::optional<double>(2.0));
  EXPECT_EQ(pulledLine.extraJson.value(), QStringLiteral("[]"));
  EXPECT_FALSE(pulledLine.stockMoved.value());
  Json nested = with(line);
  // This column takes JSON only as text. A nested array fails the row here, whereas custom_fields
  // of a wallet is expected to be nested.
  nested["extra_json"] = Json::array();
  EXPECT_THROW(db::PurchaseItemsTable::fromWire(nested), schema::RowReadError);
  Json noRate = with(line);
  // A missing rate fails the row instead of becoming 0, which would read as a real price.
  noRate.erase("rate_paisa");
  EXPECT_THROW(db::PurchaseItemsTable::fromWire(noRate), schema::RowReadError);

  Json account = with({{"party_id", "s1"}, {"opening_owed_paisa", 0}, {"owed_paisa", -500}});
  account["payment_terms_days"] = 30;
  EXPECT_EQ(db::SupplierAccountsTable::fromWire(account).paymentTermsDays.value(), std::optional<qint64>(30));
  // The whole number 30 was accepted just above, but 30.0 is a floating-point JSON value and is
  // refused, even though nothing would be lost by converting it.
  account["payment_terms_days"] = 30.0;
  EXPECT_THROW(db::SupplierAccountsTable::fromWire(account), schema::RowReadError);

  Json payment = with({{"payment_date", "2024-03-05"}, {"amount_paisa", 500}});
  EXPECT_THROW(db::SupplierPaymentsTable::fromWire(payment), schema::RowReadError);  // no direction
  payment["direction"] = "in";
  EXPECT_EQ(db::SupplierPaymentsTable::fromWire(payment).direction.value(), QStringLiteral("in"));

  const Json recurring = {{"label", "Rent"}, {"amount_paisa", 5000000}, {"next_due_date", "2024-04-01"}};
  struct ActiveCase {
    Json value;
    bool active;
  };
  // Only a JSON false switches the expense off. Null and the text "false" both give true, so an
  // unreadable flag leaves a recurring expense running. For in_hidden_group of khatas the fallback
  // goes the other way, to false.
  for (const auto& c : {ActiveCase{nullptr, true}, ActiveCase{false, false}, ActiveCase{"false", true}}) {
    Json row = with(recurring);
    row["active"] = c.value;
    const db::RecurringExpensesCompanion r = db::RecurringExpensesTable::fromWire(row);
    EXPECT_EQ(r.active.value(), c.active) << c.value.dump();
    // None of the rows has a day of the month, so each one gets 1.
    EXPECT_EQ(r.dayOfMonth.value(), 1);
  }
}

}  // namespace
}  // namespace qirvane
