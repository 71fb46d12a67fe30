// Storage of the stock and sales, people and capital, and portal and messaging tables as
// their descriptions must give it: what an insert must name, what it gets by default,
// the tables with their own column layout, and the schema versions the upgrades follow.
#include <gtest/gtest.h>

#include <set>

#include "schema/schema_fixture.h"

namespace qirvane::schematest {
namespace t678store {

QString s(const char* t) { return QString::fromUtf8(t); }

// The tables these tests answer for. The list drives the layout and page size loops and filters
// the version checks, and a table added here without an entry in the required-column test fails
// that test's closing loop.
const char* const kMine[] = {
    "payment_methods", "payment_submissions", "disputes", "complaints", "complaint_updates", "conversations",
    "messages", "notifications", "shop_broadcasts", "customer_visibility_settings", "products", "stock_movements",
    "bills", "bill_items", "returns", "offers", "product_reports", "conversation_reports", "investors",
    "investor_txns", "profit_splits", "profit_split_shares", "drawings", "capital_movements", "product_folders",
    "variation_types", "variation_values", "product_variants", "product_rates", "stock_lots", "sale_items",
    "counter_sales", "employees", "employee_txns", "employee_attendance", "loan_people", "loan_txns",
    "zakat_records", "product_costs", "cost_corrections", "stock_count_drafts"};

// Compares the characters through QByteArray, because two equal names may sit at different
// addresses and comparing the pointers could miss a match.
bool isMine(const char* table) {
  for (const char* t : kMine)
    if (QByteArray(t) == table) return true;
  return false;
}

// Validates a companion with no fields as an insert, which makes every required field report
// itself. The reported names are joined in order and compared as one text, so a missing, an extra
// or a reordered field each fails the case.
TEST(StockPeoplePortalTables, InsertsMustNameExactlyTheRequiredColumns) {
  struct Case {
    const char* table;
    const char* fields;
  };
  // These are the companion's field names, such as businessId, and not the SQL names used by the
  // other tests. A column with a default does not belong here: qty is listed for sale_items, but
  // bill_items leaves it out because it falls back to 1.0.
  const Case cases[] = {
      {"products", "id businessId name"},
      {"stock_movements", "id businessId productId qty reason"},
      {"sale_items", "id businessId saleDate name qty"},
      {"counter_sales", "id businessId saleDate totalPaisa"},
      {"stock_lots", "id businessId productId lotCode"},
      {"product_costs", "id businessId productId"},
      {"cost_corrections", "id businessId correctionDate amountPaisa"},
      {"product_folders", "id businessId name"},
      {"variation_types", "id businessId"},
      {"variation_values", "id businessId typeId"},
      {"product_variants", "id businessId productId name"},
      {"product_rates", "id businessId productId"},
      {"bills", "id businessId billNo kind"},
      {"bill_items", "id businessId billId name"},
      {"returns", "id businessId billId"},
      {"stock_count_drafts", "id businessId sessionId productId"},
      {"employees", "id businessId name"},
      {"employee_txns", "id businessId employeeId kind amountPaisa txDate"},
      {"employee_attendance", "id businessId employeeId day"},
      {"loan_people", "id businessId name"},
      {"loan_txns", "id businessId loanPersonId kind amountPaisa txDate"},
      {"investors", "id businessId name"},
      {"investor_txns", "id businessId investorId kind amountPaisa txDate"},
      {"profit_splits", "id businessId profitPaisa"},
      {"profit_split_shares", "id businessId splitId investorName"},
      {"drawings", "id businessId personName direction amountPaisa drawDate"},
      {"capital_movements", "id businessId investorId kind amountPaisa moveDate"},
      {"zakat_records", "id businessId asOfDate"},
      {"conversations", "id businessId partyId"},
      {"messages", "id businessId conversationId senderUserId"},
      {"conversation_reports", "id businessId conversationId reporterUserId reason"},
      {"complaints", "id businessId partyId body"},
      {"complaint_updates", "id businessId complaintId partyId"},
      {"disputes", "id businessId entryId partyId reason"},
      {"notifications", "id userId kind title"},
      {"shop_broadcasts", "id businessId title"},
      {"offers", "id businessId title"},
      {"product_reports", "id businessId productId reporterUserId reason"},
      {"customer_visibility_settings", "id businessId scope settingKey"},
      {"payment_methods", "id businessId label"},
      {"payment_submissions", "id businessId partyId amountPaisa"},
  };
  // Collects the tables that had a case, for the completeness check after the loop.
  std::set<std::string> covered;
  for (const Case& c : cases) {
    const TableDef& t = *schema::findTable(c.table);
    QStringList fields;
    for (const auto& f : t.ops->validateCompanion({}, true)) fields << f.field;
    EXPECT_EQ(fields.join(QLatin1Char(' ')), s(c.fields)) << c.table;
    covered.insert(c.table);
  }
  // The loop above sees just the tables that have a case; this one goes the other way and catches
  // a table of kMine that has none.
  for (const char* t : kMine) EXPECT_TRUE(covered.count(t)) << t;
}

// Inserts a row from the required sample into each table and reads the listed columns back from
// SQLite, so the defaults are checked as the database holds them and not as the description states
// them.
TEST(StockPeoplePortalTables, MinimalInsertStoresTheDefaults) {
  struct Default {
    const char* column;
    // Given in the type the column is stored with: amounts, counters and flags as qint64,
    // quantities as double, texts as QString. A flag that is on is therefore qint64(1) here, while
    // the pull tests expect a bool for the same column.
    schema::Value stored;
  };
  struct Case {
    const char* table;
    std::vector<Default> defaults;
  };
  // A table has at most one case, and the read below depends on that. JSON columns default to text
  // that already parses, such as [] or {}, so a reader meets a valid value in a row that never set
  // them.
  const Case cases[] = {
      {"products", {{"price_paisa", qint64(0)}, {"unit", s("piece")}, {"stock_cached", 0.0}, {"images_json", s("[]")},
                    {"extra_json", s("[]")}, {"is_visible_in_showcase", qint64(0)}, {"track_units", qint64(0)}}},
      {"sale_items", {{"unit_price_paisa", qint64(0)}, {"amount_paisa", qint64(0)}, {"position", qint64(0)}}},
      {"counter_sales", {{"kind", s("sale")}, {"discount_paisa", qint64(0)}}},
      {"stock_lots", {{"qty_initial", 1.0}, {"qty_remaining", 1.0}, {"status", s("in_stock")}, {"source", s("manual")}}},
      {"product_costs", {{"on_hand_value_paisa", qint64(0)}, {"pool_qty", 0.0}, {"pool_value_paisa", qint64(0)}}},
      {"cost_corrections", {{"reason", s("rate_fix")}}},
      {"product_folders", {{"position", qint64(0)}}},
      {"variation_types", {{"hidden", qint64(0)}, {"position", qint64(0)}}},
      {"variation_values", {{"position", qint64(0)}}},
      {"product_variants", {{"options_json", s("{}")}, {"stock_cached", 0.0}, {"position", qint64(0)}}},
      {"bills", {{"bill_seq", qint64(0)}, {"subtotal_paisa", qint64(0)}, {"discount_paisa", qint64(0)},
                 {"tax_paisa", qint64(0)}, {"total_paisa", qint64(0)}, {"status", s("final")}}},
      {"bill_items", {{"qty", 1.0}, {"unit_price_paisa", qint64(0)}, {"line_discount_paisa", qint64(0)},
                      {"line_total_paisa", qint64(0)}}},
      {"returns", {{"items_json", s("[]")}, {"refund_paisa", qint64(0)}, {"restock", qint64(1)}}},
      {"stock_count_drafts", {{"blind", qint64(0)}, {"expected_qty", 0.0}}},
      {"employees", {{"salary_kind", s("monthly")}, {"salary_paisa", qint64(0)}, {"auto_add", qint64(0)},
                     {"attendance_based", qint64(0)}, {"absent_deduct", qint64(0)}, {"free_leaves", qint64(0)},
                     {"half_day_bp", qint64(5000)}, {"daily_minutes", qint64(480)}, {"overtime_bp", qint64(10000)},
                     {"show_khata", qint64(1)}, {"status", s("active")}, {"extra_json", s("[]")},
                     {"position", qint64(0)}}},
      {"employee_txns", {{"auto", qint64(0)}}},
      {"employee_attendance", {{"status", s("present")}}},
      {"loan_people", {{"phones_json", s("[]")}, {"guarantors_json", s("[]")}, {"extra_json", s("[]")},
                       {"balance_paisa", qint64(0)}, {"position", qint64(0)}}},
      {"loan_txns", {{"images_json", s("[]")}}},
      {"investors", {{"kind", s("sleeping")}, {"work_share_kind", s("none")}, {"work_share_value", qint64(0)},
                     {"amount_paisa", qint64(0)}, {"extra_json", s("[]")}, {"position", qint64(0)}}},
      {"profit_splits", {{"work_total_paisa", qint64(0)}, {"total_capital_paisa", qint64(0)}}},
      {"profit_split_shares", {{"investor_kind", s("sleeping")}, {"capital_paisa", qint64(0)},
                               {"share_paisa", qint64(0)}, {"work_share_paisa", qint64(0)}, {"share_bp", qint64(0)}}},
      {"zakat_records", {{"worth_paisa", qint64(0)}, {"zakat_paisa", qint64(0)}, {"rate_bp", qint64(250)},
                         {"custom_worth", qint64(0)}, {"paid", qint64(0)}}},
      {"payment_methods", {{"fields_json", s("{}")}, {"is_visible", qint64(1)}, {"position", qint64(0)}}},
      {"payment_submissions", {{"status", s("pending")}}},
      {"disputes", {{"status", s("open")}}},
      {"complaints", {{"images_json", s("[]")}, {"status", s("pending")}}},
      {"complaint_updates", {{"kind", s("message")}, {"images_json", s("[]")}}},
      {"notifications", {{"data_json", s("{}")}}},
      {"shop_broadcasts", {{"audience_json", s("{\"type\":\"all\"}")}, {"sent_count", qint64(0)}}},
      {"offers", {{"is_active", qint64(1)}}},
      {"product_reports", {{"status", s("open")}}},
      {"conversation_reports", {{"status", s("open")}}},
      {"customer_visibility_settings", {{"value", qint64(1)}}},
  };
  // One database serves all cases; they do not disturb each other because each writes to its own
  // table.
  MemoryDb db;
  createSchema(db);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const TableDef& t = *schema::findTable(c.table);
    // A default shows up just for a column the insert leaves out, so the sample must not name any
    // column listed in the case.
    insertColumns(db, t, requiredSample(t));
    for (const Default& d : c.defaults) {
      // Table and column names cannot be bound as parameters, so they are placed in the text, in
      // quotes. There is no WHERE because the table holds the single row inserted above; a second
      // case for the same table would make it unclear which row is read.
      auto st = db.prepareUncached(QStringLiteral("SELECT \"%1\" FROM \"%2\"").arg(s(d.column), s(c.table)));
      // Without a row there is no column to read, so the test stops here instead of going on.
      ASSERT_TRUE(st.step()) << d.column;
      const schema::Value got = schema::storedValue(st.handle(), 0);
      EXPECT_EQ(got, d.stored) << d.column << " holds " << schema::describe(got).toStdString();
    }
  }
}

TEST(StockPeoplePortalTables, OwnLayoutsAndTheSharedSyncColumns) {
  // Joins the SQL names in the order of the description, so the comparisons below check column
  // order as well as presence.
  auto names = [](const TableDef& t) {
    QStringList out;
    for (const auto& c : t.columns) out << s(c.sqlName);
    return out.join(QLatin1Char(' '));
  };
  EXPECT_EQ(names(*schema::findTable("notifications")),
            s("id user_id business_id kind title body data_json read_at created_at server_updated_at deleted_at "
              "deleted_by"));
  // A notification may belong to no business, so a null business_id from the server has to be
  // storable.
  EXPECT_TRUE(schema::findTable("notifications")->column("business_id")->nullable);
  EXPECT_EQ(names(*schema::findTable("product_costs")),
            s("id business_id product_id variant_id avg_cost_paisa on_hand_value_paisa last_cost_paisa "
              "last_purchase_at last_sold_at cost_as_of pool_qty pool_value_paisa watermark_created_at watermark_id"));
  EXPECT_EQ(names(*schema::findTable("stock_count_drafts")),
            s("id business_id session_id folder_id blind product_id variant_id expected_qty counted_qty at"));
  // These two hold no server_updated_at or deleted_at in the layouts above, which fits tables that
  // are not synced.
  for (const char* local : {"product_costs", "stock_count_drafts"})
    EXPECT_FALSE(schema::findTable(local)->synced) << local << " stays on the device";

  // The column prefix that the remaining tables share; columns of their own come after
  // business_id.
  const QString sharedStart =
      s("id created_at created_by updated_at server_updated_at deleted_at deleted_by business_id");
  for (const char* t : kMine) {
    const QString n = names(*schema::findTable(t));
    // The three tables whose full layouts are spelled out above.
    const bool own = QByteArray(t) == "notifications" || QByteArray(t) == "product_costs" ||
                     QByteArray(t) == "stock_count_drafts";
    // Checks both directions: an ordinary table must begin with the shared columns, and these
    // three must not; notifications, for one, starts with id user_id. The added space makes
    // business_id match as a whole name and also demands at least one further column after it.
    EXPECT_EQ(n.startsWith(sharedStart + QLatin1Char(' ')), !own) << t;
  }
}

TEST(StockPeoplePortalTables, PageSizesOfThePull) {
  // The tables pulled in pages of 1000 rows; the other synced tables of the list use 500.
  const std::set<std::string> thousand = {"stock_movements", "product_variants", "stock_lots", "sale_items",
                                          "cost_corrections"};
  for (const char* t : kMine) {
    const TableDef& def = *schema::findTable(t);
    // A table that stays on the device is not pulled, so its page size is not checked.
    if (!def.synced) continue;
    EXPECT_EQ(def.pageSize, thousand.count(t) ? 1000 : 500) << t;
  }
}

TEST(StockPeoplePortalTables, SchemaVersionsFollowTheUpgradeSteps) {
  // Lists the tables introduced at a version, in the order the schema reports them. Other groups
  // may add tables at the same version, so the result is cut down to kMine first.
  auto mineAddedAt = [](int v) {
    QStringList out;
    for (const auto* t : schema::tablesAddedAt(v))
      if (isMine(t->sqlName)) out << s(t->sqlName);
    return out.join(QLatin1Char(' '));
  };
  // An upgrade creates what its version lists, so moving a table to another version changes what
  // existing databases receive. The texts are compared whole, which makes the order within a
  // version count too.
  EXPECT_EQ(mineAddedAt(6), s("payment_methods payment_submissions disputes conversations messages notifications"));
  EXPECT_EQ(mineAddedAt(12), s("products stock_movements bills bill_items returns offers product_reports"));
  EXPECT_EQ(mineAddedAt(47), s("investors profit_splits profit_split_shares"));
  EXPECT_EQ(mineAddedAt(57), s("product_folders variation_types variation_values product_variants product_rates "
                               "stock_lots sale_items counter_sales product_costs stock_count_drafts"));
  EXPECT_EQ(mineAddedAt(78), s("complaints complaint_updates"));

  // The same for single columns, written as table.column.
  auto columnsAt = [](int v) {
    QStringList out;
    for (const auto& r : schema::columnsAddedAt(v))
      if (isMine(r.table->sqlName)) out << s(r.table->sqlName) + QLatin1Char('.') + s(r.column->sqlName);
    return out.join(QLatin1Char(' '));
  };
  // These columns were added to tables that already existed: payment_methods is created at 6 and
  // gains type at 24.
  EXPECT_EQ(columnsAt(24), s("payment_methods.type payment_methods.account_title payment_methods.qr_url "
                             "payment_submissions.payment_method_id payment_submissions.reference_number "
                             "payment_submissions.rejection_reason"));
  // The investor tables are created at 47 and extended one version later, so a database that
  // stopped at 47 needs these columns added.
  EXPECT_EQ(columnsAt(48), s("investors.whatsapp investors.kind investors.work_share_kind investors.work_share_value "
                             "profit_splits.work_total_paisa profit_split_shares.investor_kind "
                             "profit_split_shares.work_share_paisa"));
  // Version 57 both creates tables and extends older ones. A table created in the same step, such
  // as stock_lots, does not show up here, because its columns come with the table and adding them
  // again would fail in SQLite.
  EXPECT_EQ(columnsAt(57), s("products.folder_id products.track_units products.pack_unit products.pack_size "
                             "products.reorder_qty stock_movements.variant_id stock_movements.unit_cost_paisa "
                             "stock_movements.cost_value_paisa stock_movements.purchase_item_id "
                             "stock_movements.counter_sale_id stock_movements.sale_item_id stock_movements.count_id "
                             "stock_movements.transfer_pair_id stock_movements.location_id stock_movements.photo_url"));
  EXPECT_EQ(columnsAt(73), s("loan_people.phones_json loan_people.cnic loan_people.cnic_photo_url "
                             "loan_people.cnic_photo_back_url loan_people.profession loan_people.guarantors_json"));

  // The index list is not filtered by table, so it is searched for names and not compared as a
  // whole. The messages table dates from version 6, yet its unread index belongs to 38, while
  // idx_messages_conv must not be counted as added there.
  QStringList idx;
  for (const auto* i : schema::indexesAddedAt(38)) idx << s(i->name);
  EXPECT_TRUE(idx.contains(s("idx_messages_unread")));
  EXPECT_FALSE(idx.contains(s("idx_messages_conv")));
}

}  // namespace t678store
}  // namespace qirvane::schematest
