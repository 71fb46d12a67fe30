// Pulled rows of the khata ledger tables: what a key that is missing or null becomes,
// which keys fail the row although the local column has a default, and the kinds that
// take only a JSON boolean or only a text.
#include <gtest/gtest.h>

#include <map>

#include "schema/schema_fixture.h"

namespace qirvane::schematest {
namespace t45ledgerwire {

// Turns expected texts into QString, so a schema::Value holds them as text and not as whatever a
// bare literal might convert to.
QString s(const char* t) { return QString::fromUtf8(t); }

// The keys a row of the table cannot do without, beside its sync columns.
Json requiredKeys(const char* table) {
  // Built once, on the first call. Columns that can fill themselves in are left out on purpose,
  // such as agreement_text of guarantees, so a case without changes tests the missing key.
  static const std::map<std::string, Json> kRequired = {
      {"khatas", {{"party_id", "p1"}, {"name", "Khata"}, {"status", "active"},
                  {"opened_at", "2024-03-01T10:00:00Z"}, {"balance_paisa", 0}}},
      {"installment_plans", {{"khata_id", "k1"}, {"total_paisa", 1000}, {"down_payment_paisa", 0},
                             {"frequency", "monthly"}, {"status", "active"}}},
      {"installments", {{"plan_id", "pl1"}, {"seq", 1}, {"due_date", "2024-03-05"}, {"amount_paisa", 500},
                        {"paid_paisa", 0}, {"status", "pending"}}},
      {"reminders", {{"kind", "self"}, {"due_at", "2024-03-05T10:00:00Z"}, {"status", "pending"}}},
      {"agreement_templates", {{"language", "en"}, {"title", "T"}, {"body", "B"}}},
      {"guarantees", {{"party_id", "p1"}, {"guarantor_user_id", "u2"}, {"status", "pending"}}},
      {"khata_groups", {{"name", "Family"}}},
      {"call_logs", {{"party_id", "p1"}, {"outcome", "promised"}, {"called_at", "2024-03-05T10:00:00Z"}}},
      {"khata_guarantors", {{"khata_id", "k1"}, {"guarantor_party_id", "p2"}}},
      {"entries", {{"khata_id", "k1"}, {"type", "gave"}, {"amount_paisa", 500}, {"entry_date", "2024-03-05"}}},
  };
  // A table that is not listed throws std::out_of_range here, so a new case for another table
  // needs its keys added above first. The caller gets a copy it may change freely.
  return kRequired.at(table);
}

// Builds the row in three layers, each overriding the one before: the sync columns, the table's
// required keys, then the changes of the case. The created and updated times differ by an hour, so
// a value taken from the wrong one shows.
Json serverRow(const char* table, const Json& changes) {
  Json row = {{"id", "r1"}, {"business_id", "b1"}, {"created_at", "2024-03-01T10:00:00Z"},
              {"updated_at", "2024-03-01T11:00:00Z"}};
  // Kept in a named variable because items() only refers to the object. Calling it on the returned
  // temporary would leave the loop reading a destroyed value.
  const Json required = requiredKeys(table);
  for (const auto& [k, v] : required.items()) row[k] = v;
  for (const auto& [k, v] : changes.items()) {
    // A discarded value removes the key, while a null is written into the row as null. That keeps
    // "missing" and "null" apart, and the two can have different outcomes.
    if (v.is_discarded()) row.erase(k);
    else row[k] = v;
  }
  return row;
}

// Marks a key for removal in serverRow. Null cannot serve for this, since it is itself one of the
// inputs being tested.
Json dropped() { return Json(Json::value_t::discarded); }

// The column is the SQL name, and the expected value carries its kind: qint64(0) and false are
// different, and an empty schema::Value stands for null.
struct LedgerPullCase {
  const char* name;
  const char* table;
  Json changes;
  const char* column;
  schema::Value expected;
};

class LedgerPulledRow : public ::testing::TestWithParam<LedgerPullCase> {};

TEST_P(LedgerPulledRow, StoresTheColumnDefaultOrTheWireValue) {
  const LedgerPullCase& c = GetParam();
  // The table's conversion is reached by name through its ops, so one test body serves all the
  // tables. No database is involved.
  const ColumnMap m = schema::findTable(c.table)->ops->wireColumns(serverRow(c.table, c.changes));
  const schema::Value* got = schema::findColumn(m, QLatin1StringView(c.column));
  // The column has to be in the map even when its value is null, as with a guarantor_name that was
  // not sent. An absent column fails here, before the pointer is read.
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got, c.expected) << schema::describe(*got).toStdString();
}

// Empty changes leave the row with just its sync and required keys. For
// entry_created_stands_for_client_time that means client_created_at must equal the 10:00 of
// created_at, not the 11:00 of updated_at. For entry_day, the date set in requiredKeys must come
// out as local midnight of 5 March.
const LedgerPullCase kLedgerPullCases[] = {
    {"khata_no_missing", "khatas", {{"khata_no", dropped()}}, "khata_no", qint64(0)},
    {"hidden_group_text", "khatas", {{"in_hidden_group", "true"}}, "in_hidden_group", false},
    {"hidden_group_true", "khatas", {{"in_hidden_group", true}}, "in_hidden_group", true},
    {"khata_due_day", "khatas", {{"due_date", "2024-03-05"}}, "due_date", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
    {"khata_due_null", "khatas", {{"due_date", nullptr}}, "due_date", schema::Value{}},
    {"installment_day", "installments", {}, "due_date", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
    {"reminder_images_missing", "reminders", {}, "images_json", s("[]")},
    {"reminder_images_null", "reminders", {{"images_json", nullptr}}, "images_json", s("[]")},
    {"reminder_images_text", "reminders", {{"images_json", "[\"k1\"]"}}, "images_json", s("[\"k1\"]")},
    {"reminder_no_due_true", "reminders", {{"no_due", true}}, "no_due", true},
    {"reminder_no_due_null", "reminders", {{"no_due", nullptr}}, "no_due", false},
    {"template_without_business", "agreement_templates", {{"business_id", nullptr}}, "business_id", schema::Value{}},
    {"guarantee_text_null", "guarantees", {{"agreement_text", nullptr}}, "agreement_text", s("")},
    {"guarantee_text_missing", "guarantees", {}, "agreement_text", s("")},
    {"entry_flags_missing", "entries", {}, "duplicate_flag", false},
    {"entry_edited_missing", "entries", {}, "is_edited", false},
    {"entry_created_stands_for_client_time", "entries", {}, "client_created_at",
     QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC)},
    {"entry_day", "entries", {}, "entry_date", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
    {"group_hidden_null", "khata_groups", {{"hidden", nullptr}}, "hidden", false},
    {"group_hide_customers_null", "khata_groups", {{"hide_from_customers", nullptr}}, "hide_from_customers", false},
    {"group_position_missing", "khata_groups", {}, "position", qint64(0)},
    {"call_channel_missing", "call_logs", {}, "channel", s("call")},
    {"call_promise_amount_null", "call_logs", {{"promise_amount_paisa", nullptr}}, "promise_amount_paisa",
     schema::Value{}},
    {"call_promise_amount", "call_logs", {{"promise_amount_paisa", 2500}}, "promise_amount_paisa", qint64(2500)},
    {"call_promise_day", "call_logs", {{"promise_date", "2024-03-09"}}, "promise_date",
     QDateTime(QDate(2024, 3, 9), QTime(0, 0))},
    {"guarantor_name_missing", "khata_guarantors", {}, "guarantor_name", schema::Value{}},
};

// The last argument names each run after its case. GoogleTest requires these names to be unique
// within the suite and made of letters, digits and underscores, which holds for new cases too.
INSTANTIATE_TEST_SUITE_P(KhataLedger, LedgerPulledRow, ::testing::ValuesIn(kLedgerPullCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Has no column or expected value, because the row is refused as a whole.
struct LedgerFailCase {
  const char* name;
  const char* table;
  Json changes;
};

// A fixture apart from LedgerPulledRow, since its parameter is of another type and its cases run
// through a different test body.
class LedgerRefusedRow : public ::testing::TestWithParam<LedgerFailCase> {};

TEST_P(LedgerRefusedRow, FailsBeforeAnythingIsStored) {
  const LedgerFailCase& c = GetParam();
  // The conversion itself must throw, so no partial map reaches a writer. A default for a missing
  // key does not excuse a wrong kind: khata_no gives 0 when it is missing, but the text "7" is
  // refused. Likewise, hidden of khata_groups accepts null as false and refuses the text "true".
  EXPECT_THROW(schema::findTable(c.table)->ops->wireColumns(serverRow(c.table, c.changes)), schema::RowReadError);
}

// Keys whose null fails the row although the local column has a default, and values of
// the wrong JSON kind.
const LedgerFailCase kLedgerFailCases[] = {
    {"khata_name_null", "khatas", {{"name", nullptr}}},
    {"khata_status_null", "khatas", {{"status", nullptr}}},
    {"khata_opened_missing", "khatas", {{"opened_at", dropped()}}},
    {"khata_balance_null", "khatas", {{"balance_paisa", nullptr}}},
    {"khata_created_null", "khatas", {{"created_at", nullptr}}},
    {"khata_no_text", "khatas", {{"khata_no", "7"}}},
    {"plan_total_null", "installment_plans", {{"total_paisa", nullptr}}},
    {"plan_down_payment_null", "installment_plans", {{"down_payment_paisa", nullptr}}},
    {"plan_frequency_null", "installment_plans", {{"frequency", nullptr}}},
    {"plan_status_null", "installment_plans", {{"status", nullptr}}},
    {"installment_amount_null", "installments", {{"amount_paisa", nullptr}}},
    {"installment_paid_null", "installments", {{"paid_paisa", nullptr}}},
    {"installment_status_null", "installments", {{"status", nullptr}}},
    {"installment_day_unreadable", "installments", {{"due_date", "5 March"}}},
    {"reminder_status_null", "reminders", {{"status", nullptr}}},
    {"reminder_images_nested", "reminders", {{"images_json", Json::array({"k1"})}}},
    {"template_language_null", "agreement_templates", {{"language", nullptr}}},
    {"guarantee_status_null", "guarantees", {{"status", nullptr}}},
    {"group_hidden_text", "khata_groups", {{"hidden", "true"}}},
    {"call_called_at_null", "call_logs", {{"called_at", nullptr}}},
    {"call_outcome_number", "call_logs", {{"outcome", 3}}},
    {"call_channel_number", "call_logs", {{"channel", 1}}},
    {"entry_type_null", "entries", {{"type", nullptr}}},
    {"entry_amount_missing", "entries", {{"amount_paisa", dropped()}}},
    {"entry_day_missing", "entries", {{"entry_date", dropped()}}},
};

// The prefix can be the same as for the pulled rows because the fixture's name is part of each
// full test name.
INSTANTIATE_TEST_SUITE_P(KhataLedger, LedgerRefusedRow, ::testing::ValuesIn(kLedgerFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace t45ledgerwire
}  // namespace qirvane::schematest
