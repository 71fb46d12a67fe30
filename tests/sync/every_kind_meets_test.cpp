// Every synchronised table says how two devices' versions of its rows meet: its rows are
// a record whose wallet legs the meeting derives, a set or row the meeting derives from
// another record, a kind the meeting table runs (the case that shows it), or a plain
// record whose whole row taking the backend's last version is right, for the reason given.
// A new table, or a new money column on a plain one, fails here until it is placed.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/db/schema/registry.h"
#include "core/sync/derived_rows.h"

#include "two_devices_meet.h"

namespace qirvane {
namespace {

// Rows the meeting derives from another record besides the sets of derivedSetKinds():
// wallet legs follow their record, stock movements the lines that move them.
const std::set<std::string> kDerivedRows = {"wallet_transactions", "stock_movements"};

// Kinds the meeting table runs, each with the case that shows how it meets.
const std::map<std::string, std::string> kMeetingCases = {
    {"parties", "a customer renamed on both, the phone kept"},
    {"khatas", "a khata trashed here, renamed there"},
    {"supplier_purchases", "a bill's items changed on both"},
    {"employees", "a pay line written there for an employee deleted here"},
    {"employee_attendance", "an attendance day marked there for an employee deleted here"},
    {"supplier_corrections", "a correction written there for a supplier trashed here"},
    {"wallets", "a split edited here while one of its wallets is deleted there"},
    {"supplier_accounts", "a supplier's opening owed set there, the supplier trashed here"},
    {"products", "a product's price changed here, the product trashed there"},
    {"product_variants", "a variant's price changed here, the variant trashed there"},
    {"loan_people", "a loan line written there for a person deleted here"},
    {"investors", "an investor's line written there for an investor deleted here"},
    {"installments", "an installment moved there, its plan cancelled here"},
    {"installment_plans", "a khata's plan replaced on both"},
    {"recurring_expenses", "a repeating expense trashed here, changed there"},
};

// Why the whole row taking the backend's last version is right for a plain record.
enum class Plain {
  noMoney,      // text, settings, links: nothing counted, nothing made from it
  keptFigure,   // its money is a figure kept from other rows, recomputed after every pull
  noLedger,     // an amount said or asked, not counted in any wallet, khata or stock
  madeOnce,     // written once with what it makes, never edited: nothing to meet
  history,      // a line of history or a tombstone, under an id of its own
  notWritten,   // mirrored only: no write on the device makes or changes it
};

const std::map<std::string, Plain> kPlain = {
    {"action_approvals", Plain::noMoney},
    {"agreement_templates", Plain::noMoney},
    {"business_members", Plain::noMoney},
    {"businesses", Plain::keptFigure},
    {"call_logs", Plain::noLedger},
    {"complaint_updates", Plain::noMoney},
    {"complaints", Plain::noMoney},
    {"conversation_reports", Plain::noMoney},
    {"conversations", Plain::noMoney},
    {"custom_field_defs", Plain::noMoney},
    {"custom_field_values", Plain::noMoney},
    {"customer_visibility_settings", Plain::noMoney},
    {"deleted_rows", Plain::history},
    {"disputes", Plain::noMoney},
    {"edit_logs", Plain::history},
    {"entry_private_notes", Plain::noMoney},
    {"expense_categories", Plain::noMoney},
    {"guarantees", Plain::noMoney},
    {"history_purges", Plain::history},
    {"khata_group_members", Plain::noMoney},
    {"khata_groups", Plain::noMoney},
    {"khata_guarantors", Plain::noMoney},
    {"khata_private_notes", Plain::noMoney},
    {"member_tag_assignments", Plain::noMoney},
    {"messages", Plain::noMoney},
    {"notifications", Plain::noMoney},
    {"offers", Plain::noMoney},
    {"party_assignments", Plain::noMoney},
    {"party_tags", Plain::noMoney},
    {"payment_methods", Plain::noMoney},
    {"payment_submissions", Plain::noLedger},
    {"product_folders", Plain::noMoney},
    {"product_rates", Plain::noLedger},
    {"product_reports", Plain::noMoney},
    {"profiles", Plain::noMoney},
    {"profit_split_shares", Plain::madeOnce},
    {"profit_splits", Plain::madeOnce},
    {"reminders", Plain::noMoney},
    {"sections", Plain::noMoney},
    {"shop_broadcasts", Plain::noMoney},
    {"stock_lots", Plain::keptFigure},
    {"tags", Plain::noMoney},
    {"user_settings", Plain::noMoney},
    {"variation_types", Plain::noMoney},
    {"variation_values", Plain::noMoney},
    {"zakat_records", Plain::madeOnce},
    {"bills", Plain::notWritten},
    {"bill_items", Plain::notWritten},
    {"cash_entries", Plain::notWritten},
    {"capital_movements", Plain::notWritten},
    {"counter_sales", Plain::notWritten},
    {"drawings", Plain::notWritten},
    {"returns", Plain::notWritten},
};

TEST(EveryKindMeets, EachSynchronisedTableIsPlacedInExactlyOneClass) {
  std::set<std::string> legSources, derived = kDerivedRows, cases;
  for (const sync::LegSourceKind& k : sync::legSourceKinds()) legSources.insert(k.table.toStdString());
  for (const sync::DerivedSetKind& k : sync::derivedSetKinds()) derived.insert(k.table.toStdString());
  for (const meet_test::MeetCase& c : meet_test::TwoDevicesMeetTest::cases()) cases.insert(c.what);
  std::set<std::string> synced;
  for (const schema::TableDef* t : schema::tables()) {
    if (!t->synced) continue;
    const std::string name(t->sqlName);
    synced.insert(name);
    const auto caseIt = kMeetingCases.find(name);
    const auto plainIt = kPlain.find(name);
    const int classes = int(legSources.contains(name)) + int(derived.contains(name)) + int(caseIt != kMeetingCases.end()) +
                        int(plainIt != kPlain.end());
    EXPECT_EQ(classes, 1) << name << " is placed in " << classes << " classes of how two devices' versions meet";
    if (caseIt != kMeetingCases.end()) {
      EXPECT_TRUE(cases.contains(caseIt->second)) << name << ": the meeting table has no case \"" << caseIt->second << "\"";
    }
    if (plainIt != kPlain.end() && plainIt->second == Plain::noMoney) {
      for (const schema::ColumnDef& c : t->columns)
        EXPECT_FALSE(c.money) << name << "." << c.sqlName << " holds money in a table said to hold none";
    }
  }
  for (const auto& [name, what] : kMeetingCases) EXPECT_TRUE(synced.contains(name)) << name << " is no synchronised table";
  for (const auto& [name, why] : kPlain) EXPECT_TRUE(synced.contains(name)) << name << " is no synchronised table";
}

}  // namespace
}  // namespace qirvane
