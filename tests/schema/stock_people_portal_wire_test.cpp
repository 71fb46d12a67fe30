// Wire form of the stock and sales, people and capital, and portal and messaging tables:
// what a pulled row stores (defaults for null, required keys, JSON columns, dates) and
// what a pushed row carries.
#include <gtest/gtest.h>

#include <map>
#include <variant>

#include "core/util/time_util.h"
#include "schema/schema_fixture.h"

namespace qirvane::schematest {
namespace t678wire {

QString s(const char* t) { return QString::fromUtf8(t); }

// The same instant as the created_at that serverRow writes. A bill pulled with a null bill_date
// takes its date from there, so the two must be changed together.
const QDateTime kCreated = QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);

// A server row of the table: its sync columns and business, then the case's keys.
Json serverRow(const char* table, const Json& keys) {
  // Starts as an object so that a case without keys still gives an object and not JSON null.
  Json row = Json::object();
  const auto* t = schema::findTable(table);
  // Each base key is set just when the table has that column. A notification, for example, has no
  // updated_at, so its row does not carry one either.
  if (t->column("id")) row["id"] = "r1";
  if (t->column("business_id")) row["business_id"] = "b1";
  if (t->column("created_at")) row["created_at"] = "2024-03-01T10:00:00Z";
  if (t->column("updated_at")) row["updated_at"] = "2024-03-01T11:00:00Z";
  // The case's keys come last and so win over the base ones: a case with business_id null turns b1
  // into null.
  for (const auto& [k, v] : keys.items()) {
    // A discarded value removes the key, while a null stays in the row as an explicit null. That
    // keeps a key the server left out apart from one it sent empty.
    if (v.is_discarded()) row.erase(k);
    else row[k] = v;
  }
  return row;
}

// Maps a server row to columns without a database, so the result shows what the reader itself
// decides, before SQLite could apply a default.
ColumnMap pull(const char* table, const Json& keys) {
  return schema::findTable(table)->ops->wireColumns(serverRow(table, keys));
}

Json drop() { return Json(Json::value_t::discarded); }

// Marks a column the reader must leave out of its result. This is not the same as an empty
// schema::Value, which stands for a stored null: a null business_id on a notification is written
// as null, but created_by on a message is not handed over at all.
struct Absent {};
using Expect = std::variant<schema::Value, Absent>;

// One pulled row and the single column looked at in the result. The name becomes part of the test
// name, so it must be unique within the list and made of letters, digits and underscores.
struct PullCase {
  const char* name;
  const char* table;
  Json keys;
  const char* column;
  Expect expected;
};

// Returns a copy of the smallest set of keys the table's reader accepts, which a case can then
// change. A table without an entry makes at() throw.
Json required(const char* table) {
  // Built on first use inside the function, so it is ready when the case lists below are
  // initialised before main. Employees and loan_people need no keys of their own: a missing name
  // is read as an empty text there, whereas products, investors and others must name theirs.
  static const std::map<std::string, Json> kRequired = {
      {"products", {{"name", "Soap"}, {"price_paisa", 0}}},
      {"stock_movements", {{"product_id", "p1"}, {"qty", 2}, {"reason", "sale"}}},
      {"bills", {{"bill_no", "7"}, {"kind", "sale"}, {"subtotal_paisa", 1}, {"discount_paisa", 0}, {"tax_paisa", 0},
                 {"total_paisa", 1}, {"status", "final"}, {"bill_date", "2024-03-02T00:00:00Z"}}},
      {"bill_items", {{"bill_id", "bl"}, {"name", "x"}, {"unit_price_paisa", 1}, {"line_discount_paisa", 0},
                      {"line_total_paisa", 1}}},
      {"returns", {{"bill_id", "bl"}, {"refund_paisa", 0}}},
      {"stock_lots", {{"product_id", "p1"}, {"lot_code", "IMEI1"}}},
      {"counter_sales", {{"sale_date", "2024-03-01"}, {"total_paisa", 100}}},
      {"sale_items", {{"sale_date", "2024-03-01"}, {"name", "x"}, {"qty", 1}}},
      {"cost_corrections", {{"correction_date", "2024-03-01"}, {"amount_paisa", -5}}},
      {"product_variants", {{"product_id", "p1"}, {"name", "Red"}}},
      {"employees", Json::object()},
      {"zakat_records", {{"as_of_date", "2024-03-01"}}},
      {"loan_people", Json::object()},
      {"loan_txns", {{"loan_person_id", "l1"}, {"kind", "given"}, {"amount_paisa", 5}, {"tx_date", "2024-03-05"}}},
      {"investors", {{"name", "Ali"}}},
      {"profit_splits", {{"profit_paisa", 10}, {"calculated_at", "2024-03-01T10:00:00Z"}}},
      {"profit_split_shares", {{"split_id", "s1"}, {"investor_name", "Ali"}}},
      {"drawings", {{"person_name", "Ali"}, {"direction", "out"}, {"amount_paisa", 5}, {"draw_date", "2024-03-01"}}},
      {"payment_methods", {{"label", "Bank"}, {"is_visible", true}, {"position", 0}}},
      {"notifications", {{"user_id", "u1"}, {"kind", "reminder"}, {"title", "Hi"}}},
      {"messages", {{"conversation_id", "c1"}, {"sender_user_id", "u1"}}},
      {"complaints", {{"party_id", "p1"}, {"body", "late"}, {"status", "pending"}}},
      {"offers", {{"title", "Eid"}}},
      {"customer_visibility_settings", {{"scope", "all"}, {"setting_key", "show_item"}}},
      {"shop_broadcasts", {{"title", "Hello"}}},
      {"conversations", {{"party_id", "p1"}}},
  };
  return kRequired.at(table);
}

// Sets extra keys on top of the required ones. A key given as null replaces the required value
// with null, which is how the cases below blank out a single key.
Json plus(const char* table, const Json& extra) {
  Json j = required(table);
  for (const auto& [k, v] : extra.items()) j[k] = v;
  return j;
}

// Midnight in the device's zone, which is how a plain calendar day is stored. A wire text of
// 2024-03-05 must give this value in any zone; read as midnight UTC it would fall on March 4 west
// of Greenwich.
QDateTime localDay(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

class PulledRow : public ::testing::TestWithParam<PullCase> {};

TEST_P(PulledRow, StoresTheWireValue) {
  const PullCase& c = GetParam();
  const ColumnMap m = pull(c.table, c.keys);
  // Null when the result has no such column, which is a different outcome from a column that holds
  // null.
  const schema::Value* got = schema::findColumn(m, QLatin1StringView(c.column));
  // Has to come before the assertion below, which demands that the column is present.
  if (std::holds_alternative<Absent>(c.expected)) {
    EXPECT_EQ(got, nullptr) << "a column the wire does not carry is left absent";
    return;
  }
  // Stops the test before the pointer is dereferenced.
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got, std::get<schema::Value>(c.expected)) << schema::describe(*got).toStdString();
}

// Some results are easy to get wrong. A fractional amount is cut, not rounded: 1250.7 gives 1250.
// Images sent as the text [] are kept as a JSON string, quotes included. For track_units just a
// JSON true counts, so 1 reads as false; show_khata is the reverse, and just a JSON false turns it
// off, so 0 and the text false both read as true. Objects keep the key order of the wire, Size
// before Colour, so sorting the keys would break those cases. Day columns become local midnight,
// and times become the same instant in local time.
const PullCase kPullCases[] = {
    // stock and sales
    {"price_truncated", "products", plus("products", {{"price_paisa", 1250.7}}), "price_paisa", qint64(1250)},
    {"unit_default", "products", required("products"), "unit", s("piece")},
    {"stock_default", "products", required("products"), "stock_cached", 0.0},
    {"stock_int_as_real", "products", plus("products", {{"stock_cached", 3}}), "stock_cached", 3.0},
    {"images_default", "products", required("products"), "images_json", s("[]")},
    {"images_compact", "products", plus("products", {{"images", {"a", "b"}}}), "images_json", s("[\"a\",\"b\"]")},
    {"images_text_is_quoted", "products", plus("products", {{"images", "[]"}}), "images_json", s("\"[]\"")},
    {"extra_default", "products", required("products"), "extra_json", s("[]")},
    {"showcase_default", "products", required("products"), "is_visible_in_showcase", false},
    {"track_units_number", "products", plus("products", {{"track_units", 1}}), "track_units", false},
    {"track_units_true", "products", plus("products", {{"track_units", true}}), "track_units", true},
    {"bill_date_from_created", "bills", plus("bills", {{"bill_date", nullptr}}), "bill_date", kCreated.toLocalTime()},
    {"bill_seq_default", "bills", required("bills"), "bill_seq", qint64(0)},
    {"bill_item_qty_default", "bill_items", required("bill_items"), "qty", 1.0},
    {"restock_default", "returns", required("returns"), "restock", true},
    {"restock_false", "returns", plus("returns", {{"restock", false}}), "restock", false},
    {"items_default", "returns", required("returns"), "items_json", s("[]")},
    {"lot_qty_initial", "stock_lots", required("stock_lots"), "qty_initial", 1.0},
    {"lot_qty_remaining", "stock_lots", required("stock_lots"), "qty_remaining", 1.0},
    {"lot_status", "stock_lots", required("stock_lots"), "status", s("in_stock")},
    {"lot_source", "stock_lots", required("stock_lots"), "source", s("manual")},
    {"lot_expiry_date", "stock_lots", plus("stock_lots", {{"expiry_date", "2025-03-01"}}), "expiry_date",
     localDay(2025, 3, 1)},
    {"counter_kind", "counter_sales", plus("counter_sales", {{"kind", nullptr}}), "kind", s("sale")},
    {"counter_day", "counter_sales", required("counter_sales"), "sale_date", localDay(2024, 3, 1)},
    {"sale_item_position", "sale_items", required("sale_items"), "position", qint64(0)},
    {"correction_reason", "cost_corrections", plus("cost_corrections", {{"reason", nullptr}}), "reason",
     s("rate_fix")},
    {"options_default", "product_variants", required("product_variants"), "options_json", s("{}")},
    {"options_object", "product_variants", plus("product_variants", {{"options_json", {{"Size", "M"}, {"Colour", "Red"}}}}),
     "options_json", s("{\"Size\":\"M\",\"Colour\":\"Red\"}")},
    {"variant_stock", "product_variants", required("product_variants"), "stock_cached", 0.0},
    // people and capital
    {"employee_name", "employees", required("employees"), "name", s("")},
    {"employee_salary_kind", "employees", required("employees"), "salary_kind", s("monthly")},
    {"employee_half_day", "employees", required("employees"), "half_day_bp", qint64(5000)},
    {"employee_day_minutes", "employees", required("employees"), "daily_minutes", qint64(480)},
    {"employee_overtime", "employees", required("employees"), "overtime_bp", qint64(10000)},
    {"employee_status", "employees", required("employees"), "status", s("active")},
    {"employee_auto_add", "employees", required("employees"), "auto_add", false},
    {"show_khata_missing", "employees", required("employees"), "show_khata", true},
    {"show_khata_false", "employees", plus("employees", {{"show_khata", false}}), "show_khata", false},
    {"show_khata_text", "employees", plus("employees", {{"show_khata", "false"}}), "show_khata", true},
    {"show_khata_zero", "employees", plus("employees", {{"show_khata", 0}}), "show_khata", true},
    {"zakat_rate", "zakat_records", required("zakat_records"), "rate_bp", qint64(250)},
    {"zakat_hijri_cut", "zakat_records", plus("zakat_records", {{"hijri_year", 1445.7}}), "hijri_year", qint64(1445)},
    {"loan_person_name", "loan_people", required("loan_people"), "name", s("")},
    {"loan_person_guarantors", "loan_people", required("loan_people"), "guarantors_json", s("[]")},
    {"loan_day_only", "loan_txns", required("loan_txns"), "tx_date", localDay(2024, 3, 5)},
    {"loan_day_and_time", "loan_txns", plus("loan_txns", {{"tx_date", "2024-03-05T10:00:00Z"}}), "tx_date",
     QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC).toLocalTime()},
    {"loan_images", "loan_txns", required("loan_txns"), "images_json", s("[]")},
    {"investor_kind", "investors", required("investors"), "kind", s("sleeping")},
    {"investor_work_share", "investors", required("investors"), "work_share_kind", s("none")},
    {"share_kind", "profit_split_shares", required("profit_split_shares"), "investor_kind", s("sleeping")},
    {"share_work", "profit_split_shares", required("profit_split_shares"), "work_share_paisa", qint64(0)},
    {"drawing_day", "drawings", required("drawings"), "draw_date", localDay(2024, 3, 1)},
    // portal and messaging
    {"fields_default", "payment_methods", required("payment_methods"), "fields_json", s("{}")},
    {"fields_in_wire_order", "payment_methods",
     plus("payment_methods", {{"fields", {{"b", "1"}, {"Account Number", "42"}}}}), "fields_json",
     s("{\"b\":\"1\",\"Account Number\":\"42\"}")},
    {"notification_data", "notifications", required("notifications"), "data_json", s("{}")},
    {"notification_business", "notifications", plus("notifications", {{"business_id", nullptr}}), "business_id",
     schema::Value{}},
    {"message_created_by", "messages", plus("messages", {{"created_by", "u9"}}), "created_by", Absent{}},
    {"complaint_images", "complaints", required("complaints"), "images_json", s("[]")},
    {"complaint_images_text", "complaints", plus("complaints", {{"images_json", "[\"k1\"]"}}), "images_json",
     s("[\"k1\"]")},
    {"offer_active", "offers", required("offers"), "is_active", true},
    {"offer_inactive", "offers", plus("offers", {{"is_active", false}}), "is_active", false},
    {"visibility_value", "customer_visibility_settings", required("customer_visibility_settings"), "value", true},
    {"audience_default", "shop_broadcasts", required("shop_broadcasts"), "audience_json", s("{\"type\":\"all\"}")},
    {"sent_count_default", "shop_broadcasts", required("shop_broadcasts"), "sent_count", qint64(0)},
    {"block_cleared", "conversations", plus("conversations", {{"blocked_by_staff_at", nullptr}}), "blocked_by_staff_at",
     schema::Value{}},
};

// Names each test after its case instead of its index, so a failure points straight at the row.
INSTANTIATE_TEST_SUITE_P(StockPeoplePortal, PulledRow, ::testing::ValuesIn(kPullCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Like PullCase, but without a column or an expected value, since the whole row is refused.
struct FailCase {
  const char* name;
  const char* table;
  Json keys;
};

class RefusedRow : public ::testing::TestWithParam<FailCase> {};

TEST_P(RefusedRow, FailsBeforeAnythingIsStored) {
  // The error comes from the mapping itself, before any insert. One bad key thus refuses the whole
  // row, and no half-read row reaches the database.
  EXPECT_THROW(pull(GetParam().table, GetParam().keys), schema::RowReadError);
}

// Each row is valid except for the keys named here, so the refusal can be put down to them.
// Strictness differs by column: the number 1 is refused for is_visible_in_showcase, restock and
// is_visible, though track_units reads it as false. The extra_json, phones_json and images_json
// columns here accept text but no nested array. A null bill_date alone falls back to created_at,
// so the bill is refused just when both are null. A payment method without a position is refused
// even though the local column has a default of 0.
const FailCase kFailCases[] = {
    {"price_null", "products", plus("products", {{"price_paisa", nullptr}})},
    {"price_text", "products", plus("products", {{"price_paisa", "12"}})},
    {"showcase_number", "products", plus("products", {{"is_visible_in_showcase", 1}})},
    {"extra_nested", "products", plus("products", {{"extra_json", Json::array()}})},
    {"movement_without_qty", "stock_movements", plus("stock_movements", {{"qty", nullptr}})},
    {"sale_item_without_qty", "sale_items", plus("sale_items", {{"qty", nullptr}})},
    {"bill_status_null", "bills", plus("bills", {{"status", nullptr}})},
    {"bill_without_any_date", "bills", plus("bills", {{"bill_date", nullptr}, {"created_at", nullptr}})},
    {"restock_number", "returns", plus("returns", {{"restock", 1}})},
    {"investor_without_name", "investors", plus("investors", {{"name", nullptr}})},
    {"split_without_time", "profit_splits", plus("profit_splits", {{"calculated_at", nullptr}})},
    {"split_without_profit", "profit_splits", plus("profit_splits", {{"profit_paisa", nullptr}})},
    {"phones_nested", "loan_people", plus("loan_people", {{"phones_json", Json::array({"0300"})}})},
    {"zakat_day_missing", "zakat_records", plus("zakat_records", {{"as_of_date", nullptr}})},
    {"method_visible_missing", "payment_methods", plus("payment_methods", {{"is_visible", nullptr}})},
    {"method_visible_number", "payment_methods", plus("payment_methods", {{"is_visible", 1}})},
    {"method_position_missing", "payment_methods", plus("payment_methods", {{"position", nullptr}})},
    {"notification_without_title", "notifications", plus("notifications", {{"title", nullptr}})},
    {"complaint_images_nested", "complaints", plus("complaints", {{"images_json", Json::array({"k1"})}})},
    {"complaint_status_null", "complaints", plus("complaints", {{"status", nullptr}})},
    {"offer_active_text", "offers", plus("offers", {{"is_active", "true"}})},
};

INSTANTIATE_TEST_SUITE_P(StockPeoplePortal, RefusedRow, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- push ---------------------------------------------------------------------------------

class PushedRow : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every test starts with an empty database and
  // its own row counter.
  PushedRow() { createSchema(db_); }

  // Stores the table's full sample with the given columns replaced and returns its wire form.
  Json pushed(const char* table, const ColumnMap& overrides) {
    const TableDef& t = *schema::findTable(table);
    // A fresh id per call, row-1, row-2 and so on, lets one test store several rows in the same
    // table, as the day column test does with employees.
    ColumnMap m = with(fullSample(t), "id", QStringLiteral("row-%1").arg(++rows_));
    // The UTF-8 bytes are a temporary that lives until the end of this statement, so the name
    // pointer must not be kept beyond the call.
    for (const auto& [k, v] : overrides) m = with(m, k.toUtf8().constData(), v);
    insertColumns(db_, t, m);
    // Earlier calls may have left rows in this table, so the new one is looked up by its id.
    // Reading it back means the wire form is built from what SQLite holds and not from the map
    // above.
    auto st = db_.prepareUncached(selectAll(t) + QStringLiteral(" WHERE id = ?"));
    schema::bindValue(st, 1, *schema::findColumn(m, QLatin1StringView("id")));
    // An ASSERT would not compile here, because it returns without a value and this method returns
    // Json.
    EXPECT_TRUE(st.step());
    // Reads from the statement's current row, so the step above has to come first.
    return t.ops->rowWire(st);
  }

  // Kept for the whole test, so rows from several calls to pushed sit side by side.
  MemoryDb db_;
  // Rows stored so far; raised before use, so the first id ends in 1.
  int rows_ = 0;
};

TEST_F(PushedRow, DayColumnsOfPeopleAndCapitalTravelAsCalendarDays) {
  // Local midnight, the form in which pulled days are stored, so this checks the way back to the
  // server.
  const QDateTime day = localDay(2024, 3, 5);
  struct Case {
    const char* table;
    const char* column;
  };
  for (const Case& c : {Case{"investor_txns", "tx_date"}, Case{"employees", "joining_date"}, Case{"employees", "left_at"},
                        Case{"employee_txns", "tx_date"}, Case{"employee_txns", "period_start"},
                        Case{"employee_txns", "period_end"}, Case{"employee_attendance", "day"},
                        Case{"loan_txns", "tx_date"}, Case{"loan_txns", "due_date"},
                        Case{"zakat_records", "as_of_date"}, Case{"drawings", "draw_date"},
                        Case{"capital_movements", "move_date"}}) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column);
    const Json w = pushed(c.table, {{QString::fromUtf8(c.column), day}});
    // The day must come out as it reads on the device. Turned into UTC first, midnight in a zone
    // five hours ahead would be 19:00 on the day before, and the text would say 2024-03-04.
    EXPECT_EQ(w.at(c.column), "2024-03-05");
  }
  // Times that are not days keep their instant, and a missing due day stays null.
  const QDateTime instant = QDateTime(QDate(2024, 3, 5), QTime(10, 30), Qt::UTC);
  // The same tx_date column carries a plain day at local midnight and a full time otherwise, so
  // the form depends on the value and not on the column alone.
  const Json w = pushed("loan_txns", {{s("tx_date"), instant.toLocalTime()}, {s("due_date"), schema::Value{}}});
  EXPECT_EQ(w.at("tx_date"), isoUtc(instant).toStdString());
  EXPECT_TRUE(w.at("due_date").is_null());
  // Instants of these tables stay ISO-8601 times.
  const Json att = pushed("employee_attendance", {{s("in_at"), instant.toLocalTime()}});
  // A clock-in time is compared as a UTC instant although it was stored in local time.
  EXPECT_EQ(att.at("in_at"), isoUtc(instant).toStdString());
}

TEST_F(PushedRow, JsonColumnsTravelAsValuesUnderTheirWireKeys) {
  const Json product = pushed("products", {{s("images_json"), s("[\"a\",\"b\"]")}});
  EXPECT_EQ(product.at("images"), Json::array({"a", "b"}));
  // The column name must not appear next to the wire key, or the server would get the list twice.
  EXPECT_FALSE(product.contains("images_json"));
  // This matches the pull side, where a nested array under extra_json is refused.
  EXPECT_TRUE(product.at("extra_json").is_string()) << "extra fields travel as JSON text";

  const Json method = pushed("payment_methods", {{s("fields_json"), s("{\"Account Number\":\"42\"}")}});
  // The stored text is parsed into an object, not sent as a string with escaped quotes.
  EXPECT_EQ(method.at("fields"), Json({{"Account Number", "42"}}));

  const Json note = pushed("notifications", {{s("data_json"), s("{\"khata_id\":\"k1\"}")}});
  EXPECT_EQ(note.at("data"), Json({{"khata_id", "k1"}}));
  // The notifications table has no created_by or updated_at column at all. It does have
  // server_updated_at, but that one is not sent back, and data_json travels under data.
  for (const char* k : {"created_by", "updated_at", "server_updated_at", "data_json"}) EXPECT_FALSE(note.contains(k)) << k;

  const Json returned = pushed("returns", {{s("items_json"), s("[{\"q\":1}]")}});
  // The nested braces build an array holding one object, [{"q":1}].
  EXPECT_EQ(returned.at("items"), Json::array({{{"q", 1}}}));

  const Json broadcast = pushed("shop_broadcasts", {{s("audience_json"), s("{\"type\":\"tag\",\"ids\":[\"t1\"]}")}});
  EXPECT_EQ(broadcast.at("audience").at("type"), "tag");
}

// The pull side reads options_json as an object as well, so a variant that holds some other kind
// of JSON is sent as an empty object instead of that value.
TEST_F(PushedRow, VariantOptionsAlwaysTravelAsAnObject) {
  struct Case {
    const char* stored;
    Json expected;
  };
  // Three of the four texts are no object: an array, text that does not parse, and a JSON string.
  // Each gives {}, while a real object passes through unchanged.
  for (const Case& c : {Case{"{\"Size\":\"M\"}", Json({{"Size", "M"}})}, Case{"[1,2]", Json::object()},
                        Case{"not json", Json::object()}, Case{"\"x\"", Json::object()}}) {
    SCOPED_TRACE(c.stored);
    const Json w = pushed("product_variants", {{s("options_json"), s(c.stored)}});
    EXPECT_EQ(w.at("options_json"), c.expected);
  }
}

// Covers tables outside this group too, such as businesses, profiles and wallets, because the
// fallback is a rule of each column. Text that does not parse and text of the wrong kind are
// treated alike, and neither makes the push fail.
TEST_F(PushedRow, AJsonTextOfTheWrongKindTravelsAsItsColumnsFallback) {
  struct Case {
    const char* table;
    const char* column;
    const char* wireKey;
    const char* stored;
    Json expected;
  };
  // The fallback for a broadcast's audience is not an empty object but the value the column gets
  // by default.
  const Json all = Json({{"type", "all"}});
  // The fallback follows the column and not its name: custom_fields_json gives an object for
  // businesses but an array for wallets. Rows with valid text are mixed in to show that a good
  // value is passed on and not replaced. The text 0300 does not parse, since JSON numbers have no
  // leading zero, and so it ends as an empty array.
  for (const Case& c : {
           Case{"products", "images_json", "images", "not json", Json::array()},
           Case{"products", "images_json", "images", "{\"a\":1}", Json::array()},
           Case{"products", "images_json", "images", "", Json::array()},
           Case{"products", "images_json", "images", "[\"k1\"]", Json::array({"k1"})},
           Case{"business_members", "permissions_json", "permissions", "not json", Json::object()},
           Case{"business_members", "permissions_json", "permissions", "[]", Json::object()},
           Case{"business_members", "permissions_json", "permissions", "{\"_name\":\"Ali\"}", Json({{"_name", "Ali"}})},
           Case{"businesses", "phones_json", "phones", "{}", Json::array()},
           Case{"businesses", "phones_json", "phones", "0300", Json::array()},
           Case{"businesses", "phones_json", "phones", "[\"0300\"]", Json::array({"0300"})},
           Case{"businesses", "custom_fields_json", "custom_fields", "[1]", Json::object()},
           Case{"businesses", "settings_json", "settings", "\"x\"", Json::object()},
           Case{"profiles", "notification_prefs", "notification_prefs", "true", Json::object()},
           Case{"profiles", "notification_prefs", "notification_prefs", "{\"chat\":false}", Json({{"chat", false}})},
           Case{"wallets", "custom_fields_json", "custom_fields", "{}", Json::array()},
           Case{"shop_broadcasts", "audience_json", "audience", "[]", all},
           Case{"shop_broadcasts", "audience_json", "audience", "broken", all},
           Case{"product_variants", "options_json", "options_json", "[1,2]", Json::object()},
       }) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column + " = " + c.stored);
    const TableDef& t = *schema::findTable(c.table);
    // The row as stored, keyed on its own identity column (profiles: user_id).
    const char* idColumn = std::string_view(c.table) == "profiles" ? "user_id" : "id";
    // Several cases write to the same table, so each needs its own id to be found again.
    const QString id = QStringLiteral("fallback-%1").arg(++rows_);
    // The sample fills the other columns with usable values; the broken text goes in last, so just
    // this column can cause the fallback.
    ColumnMap m = with(with(fullSample(t), idColumn, id), c.column, QString::fromUtf8(c.stored));
    insertColumns(db_, t, m);
    // The identity column differs by table, so its name goes into the text, while the id itself is
    // bound.
    auto st = db_.prepareUncached(selectAll(t) + QStringLiteral(" WHERE %1 = ?").arg(QLatin1String(idColumn)));
    st.bind(1, id);
    // Both readings below use this one stepped row, so without it neither has anything to read.
    ASSERT_TRUE(st.step());
    // The fallback must already be applied in the object, under the wire key and not the column
    // name.
    EXPECT_EQ(t.ops->rowWire(st).at(c.wireKey), c.expected);
    // The outbox text says the same as the object.
    EXPECT_EQ(Json::parse(t.ops->rowWireText(st).toStdString()).at(c.wireKey), c.expected);
  }
}

// The creator is set on the row in each case, so its absence from the wire form is a choice of the
// mapping and not an empty column. For messages, the pull case message_created_by checks the other
// direction.
TEST_F(PushedRow, LocalOnlyCreatorIsNeitherPushedNorPulled) {
  for (const char* table : {"messages", "conversation_reports", "product_reports"}) {
    SCOPED_TRACE(table);
    const Json w = pushed(table, {{s("created_by"), s("u1")}});
    EXPECT_FALSE(w.contains("created_by"));
    // Shows that just the creator is held back: the other user column still travels, even where it
    // is null.
    EXPECT_TRUE(w.contains("deleted_by"));
  }
}

}  // namespace t678wire
}  // namespace qirvane::schematest
