// Old backups of the staff, loan, investor and portal tables, written in the rows' own
// JSON form: which tables come back, what a row written before a later column existed
// reads as, and which rows are left out.
#include <gtest/gtest.h>

#include "schema/legacy_backup_rows.h"

namespace qirvane::schematest {
namespace ppbackup {

using legacy::legacyRow;
using legacy::readOld;
using legacy::s;
using legacy::setKey;
using legacy::without;
using legacy::expectKept;
using legacy::expectOneRowWith;

TEST(PeoplePortalOldBackups, EveryTableWithAReaderComesBackAndTheOthersAreLeftOut) {
  const char* const withReader[] = {
      "employees",    "employee_txns", "employee_attendance", "loan_people",       "loan_txns",   "investors",
      "investor_txns", "profit_splits", "profit_split_shares", "capital_movements", "drawings",    "conversations",
      "messages",     "complaints",    "complaint_updates",   "disputes",          "notifications", "shop_broadcasts",
      "offers",       "product_reports", "payment_methods",   "payment_submissions"};
  for (const char* t : withReader) {
    const backup::ParsedBackup p = readOld(t, legacyRow(t));
    EXPECT_EQ(p.tables.value(s(t)).size(), 1u) << t;
    EXPECT_TRUE(p.completeTables.contains(s(t))) << t;
  }
  // Tables the old form never held: a row there is not taken, and the table is not whole.
  for (const char* t : {"conversation_reports", "customer_visibility_settings", "zakat_records"}) {
    const backup::ParsedBackup p = readOld(t, legacyRow(t));
    EXPECT_TRUE(p.tables.value(s(t)).empty()) << t;
    EXPECT_FALSE(p.completeTables.contains(s(t))) << t;
  }
}

TEST(PeoplePortalOldBackups, ARowWrittenBeforeALaterColumnTakesWhatTheUpgradeGaveIt) {
  struct Case {
    const char* table;
    std::vector<const char*> missing;  // keys of the row's own form
    Json expected;                     // the row as it comes back, by wire key
  };
  const Case cases[] = {
      {"loan_people", {"phonesJson", "guarantorsJson"}, {{"phones_json", "[]"}, {"guarantors_json", "[]"}}},
      {"loan_people", {"fatherName", "cnic", "profession"}, {{"father_name", nullptr}, {"cnic", nullptr}}},
      {"investors",
       {"kind", "workShareKind", "workShareValue", "whatsapp", "shopName"},
       {{"kind", "sleeping"}, {"work_share_kind", "none"}, {"work_share_value", 0}, {"whatsapp", nullptr},
        {"shop_name", nullptr}}},
      {"profit_splits", {"workTotalPaisa"}, {{"work_total_paisa", 0}}},
      {"profit_split_shares",
       {"investorKind", "workSharePaisa", "investorShopName"},
       {{"investor_kind", "sleeping"}, {"work_share_paisa", 0}, {"investor_shop_name", nullptr}}},
      {"employees", {"weekOffs"}, {{"week_offs", nullptr}}},
      {"employee_attendance", {"punches"}, {{"punches", nullptr}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table + std::string(" without ") + c.missing.front());
    expectOneRowWith(readOld(c.table, without(legacyRow(c.table), c.missing)), c.table, c.expected);
  }
}

TEST(PeoplePortalOldBackups, ARowThatBreaksItsColumnsIsLeftOut) {
  struct Case {
    const char* name;
    const char* table;
    Json row;
    bool kept;
  };
  const Json investor = legacyRow("investors");
  const Json line = legacyRow("loan_txns");
  const Case cases[] = {
      // A key that is there but null is not an older row: a NOT NULL column refuses it.
      {"investor with a null kind", "investors", setKey(investor, "kind", nullptr), false},
      {"investor without a name", "investors", without(investor, {"name"}), false},
      {"investor with the capital as text", "investors", setKey(investor, "amountPaisa", "500"), false},
      {"loan line without its person", "loan_txns", without(line, {"loanPersonId"}), false},
      {"loan line dated in ISO text", "loan_txns", setKey(line, "txDate", "2024-03-05T00:00:00+05:00"), true},
      {"loan line with a null due day", "loan_txns", setKey(line, "dueDate", nullptr), true},
      {"offer switched on as a number", "offers", setKey(legacyRow("offers"), "isActive", 1), false},
      {"notification without a business", "notifications", without(legacyRow("notifications"), {"businessId"}), true},
      {"notification without its reader", "notifications", without(legacyRow("notifications"), {"userId"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectKept(c.table, c.row, c.kept);
  }
}

}  // namespace ppbackup
}  // namespace qirvane::schematest
