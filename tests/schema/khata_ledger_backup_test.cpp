// Old backups of the khata ledger tables, written in the rows' own JSON form: every
// ledger table comes back whole, and a row written before a later column existed reads
// with that column's default, NULL, or the JSON value its text stood for.
#include <gtest/gtest.h>

#include "schema/legacy_backup_rows.h"

namespace qirvane::schematest {
namespace ledgerbackup {

using legacy::legacyRow;
using legacy::readOld;
using legacy::s;
using legacy::setKey;
using legacy::without;

Json oldRow(const char* table) { return legacyRow(table); }

const char* const kLedgerTables[] = {"khatas", "entries", "edit_logs", "khata_guarantors", "khata_private_notes",
                                     "entry_private_notes", "installment_plans", "installments", "reminders",
                                     "agreement_templates", "guarantees", "call_logs", "khata_groups",
                                     "khata_group_members"};

TEST(KhataLedgerOldBackups, EveryLedgerTableComesBackWhole) {
  for (const char* t : kLedgerTables) {
    const backup::ParsedBackup p = readOld(t, oldRow(t));
    EXPECT_EQ(p.tables.value(QString::fromLatin1(t)).size(), 1u) << t;
    EXPECT_TRUE(p.completeTables.contains(QString::fromLatin1(t))) << t;
  }
}

struct OldRowCase {
  const char* table;
  std::vector<const char*> dropped;  // keys the old row does not have
  std::vector<std::pair<const char*, Json>> set;
  const char* key;  // in the backend's row form
  Json expected;
};

TEST(KhataLedgerOldBackups, RowsFromBeforeLaterColumnsReadWithTheirDefaults) {
  const std::vector<OldRowCase> cases = {
      {"reminders", {"imagesJson"}, {}, "images_json", "[]"},
      {"reminders", {"noDue"}, {}, "no_due", false},
      {"reminders", {"tag", "title", "repeatRule", "repeatAnchorAt"}, {}, "repeat_rule", nullptr},
      {"khatas", {"inHiddenGroup"}, {}, "in_hidden_group", false},
      {"khatas", {"hiddenForCustomer"}, {}, "hidden_for_customer", false},
      {"khatas", {"closeReason", "khataNoPrefix", "khataNoSuffix"}, {}, "close_reason", nullptr},
      {"entries", {"settlement", "accountId"}, {}, "settlement", nullptr},
      // The change columns hold JSON text; a text that is not JSON reads as no change.
      {"edit_logs", {}, {{"beforeJson", "not json"}}, "before", nullptr},
      {"edit_logs", {}, {{"afterJson", R"({"amount_paisa":500})"}}, "after", Json{{"amount_paisa", 500}}},
      {"agreement_templates", {}, {{"businessId", nullptr}}, "business_id", nullptr},
  };
  for (const OldRowCase& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.key);
    Json row = oldRow(c.table);
    for (const char* k : c.dropped) row.erase(k);
    for (const auto& [k, v] : c.set) row[k] = v;
    const backup::ParsedBackup p = readOld(c.table, row);
    const auto rows = p.tables.value(QString::fromLatin1(c.table));
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows.front().contains(c.key));
    EXPECT_EQ(rows.front()[c.key], c.expected);
  }
}

TEST(KhataLedgerOldBackups, ColumnsTheBackupFormLeavesOut) {
  // Whether this device holds every entry of a khata is its own affair, and a guarantor
  // link's copied name is not part of the backup form either; a link written before the
  // name existed still comes back.
  struct Left {
    const char* table;
    const char* key;
    const char* oldField;
  };
  for (const Left& l : {Left{"khatas", "entries_local_complete", "entriesLocalComplete"},
                        Left{"khata_guarantors", "guarantor_name", "guarantorName"}}) {
    Json row = oldRow(l.table);
    row.erase(l.oldField);
    const auto rows = readOld(l.table, row).tables.value(QString::fromLatin1(l.table));
    ASSERT_EQ(rows.size(), 1u) << l.table;
    EXPECT_FALSE(rows.front().contains(l.key)) << l.table;
  }
}

}  // namespace ledgerbackup
}  // namespace qirvane::schematest
