// Old backups of the wallet, expense, cash and supplier tables, written in the rows' own
// JSON form: which tables come back, what a row written before a later column existed
// reads as, and which rows are left out.
#include <gtest/gtest.h>

#include "schema/legacy_backup_rows.h"

namespace qirvane::schematest {
namespace msbackup {

using legacy::legacyRow;
using legacy::readOld;
using legacy::s;
using legacy::setKey;
using legacy::without;
using legacy::expectKept;
using legacy::expectOneRowWith;

TEST(MoneySupplierOldBackups, TheMoneyTablesComeBackAndTheSupplierTablesAreLeftOut) {
  for (const char* t : {"wallets", "wallet_transactions", "expenses", "expense_categories", "recurring_expenses",
                        "cash_entries"}) {
    const backup::ParsedBackup p = readOld(t, legacyRow(t));
    EXPECT_EQ(p.tables.value(s(t)).size(), 1u) << t;
    EXPECT_TRUE(p.completeTables.contains(s(t))) << t;
  }
  // The supplier tables came after the old form: a row there is not taken, and the
  // table is not whole.
  for (const char* t : {"supplier_accounts", "supplier_purchases", "supplier_corrections", "purchase_items",
                        "supplier_payments"}) {
    const backup::ParsedBackup p = readOld(t, legacyRow(t));
    EXPECT_TRUE(p.tables.value(s(t)).empty()) << t;
    EXPECT_FALSE(p.completeTables.contains(s(t))) << t;
  }
}

TEST(MoneySupplierOldBackups, ARowWrittenBeforeALaterColumnTakesWhatTheUpgradeGaveIt) {
  struct Case {
    const char* table;
    std::vector<const char*> missing;  // keys of the row's own form
    Json expected;                     // the row as it comes back, by wire key
  };
  const Case cases[] = {
      // A wallet from before its bank details and extra fields: no fields, details unknown.
      {"wallets",
       {"customFieldsJson", "accountTitle", "accountNo", "iban", "branchCode", "branchName"},
       {{"custom_fields", Json::array()}, {"account_title", nullptr}, {"iban", nullptr}, {"branch_name", nullptr},
        {"is_cash_default", false}}},
      // An expense from before statuses: the status stays unknown (the lists count it as paid).
      {"expenses",
       {"categoryId", "walletId", "status", "dueDate", "paidAt", "paidBy", "recurringId", "employeeId"},
       {{"status", nullptr}, {"due_date", nullptr}, {"paid_at", nullptr}, {"employee_id", nullptr}}},
      {"recurring_expenses",
       {"frequency", "weekday", "monthOfYear"},
       {{"frequency", nullptr}, {"weekday", nullptr}, {"month_of_year", nullptr}, {"active", true},
        {"day_of_month", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table + std::string(" without ") + c.missing.front());
    const backup::ParsedBackup p = readOld(c.table, without(legacyRow(c.table), c.missing));
    EXPECT_TRUE(p.completeTables.contains(s(c.table)));
    expectOneRowWith(p, c.table, c.expected);
  }
}

TEST(MoneySupplierOldBackups, ARowThatBreaksItsColumnsIsLeftOut) {
  struct Case {
    const char* name;
    const char* table;
    Json row;
    bool kept;
  };
  const Json wallet = legacyRow("wallets");
  const Json leg = legacyRow("wallet_transactions");
  const Case cases[] = {
      // A key that is there but null is not an older row: a NOT NULL column refuses it.
      {"wallet with null extra fields", "wallets", setKey(wallet, "customFieldsJson", nullptr), false},
      {"wallet marked as the cash wallet by a number", "wallets", setKey(wallet, "isCashDefault", 1), false},
      {"wallet marked as the cash wallet", "wallets", setKey(wallet, "isCashDefault", true), true},
      {"wallet without a kind", "wallets", without(wallet, {"kind"}), false},
      {"leg without its source", "wallet_transactions", without(leg, {"source"}), false},
      {"leg dated in ISO text", "wallet_transactions", setKey(leg, "txDate", "2024-03-05T00:00:00+05:00"), true},
      {"expense without its day", "expenses", without(legacyRow("expenses"), {"expenseDate"}), false},
      {"category hidden as a number", "expense_categories", setKey(legacyRow("expense_categories"), "hidden", 0),
       false},
      {"category without a position", "expense_categories", without(legacyRow("expense_categories"), {"position"}),
       false},
      {"cash entry with the amount as text", "cash_entries", setKey(legacyRow("cash_entries"), "amountPaisa", "500"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectKept(c.table, c.row, c.kept);
  }
}

}  // namespace msbackup
}  // namespace qirvane::schematest
