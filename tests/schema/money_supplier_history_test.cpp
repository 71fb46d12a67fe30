// The definition history of the wallet, expense and supplier tables: which version gave
// each table its later columns, and how each column is defined. An older file is built
// from this history, so the upgrade from it is only checked as far as the history is right.
#include <gtest/gtest.h>

#include <set>

#include "core/db/schema/registry.h"

namespace qirvane {
namespace mshistory {

QString s(const char* t) { return QString::fromUtf8(t); }

bool moneyOrSupplierTable(const char* table) {
  static const std::set<std::string> kTables = {
      "wallets",          "wallet_transactions", "expenses",           "expense_categories", "recurring_expenses",
      "cash_entries",     "supplier_accounts",   "supplier_purchases", "supplier_corrections", "purchase_items",
      "supplier_payments"};
  return kTables.count(table) > 0;
}

TEST(MoneySupplierHistory, EachStepAddsItsColumnsWithTheirDefinitions) {
  struct Step {
    int version;
    QStringList columns;  // "table.column definition", in the order the step adds them
  };
  const auto add = [](const char* table, const char* column, const char* definition) {
    return QStringLiteral("%1.%2 %3").arg(s(table), s(column), s(definition));
  };
  const Step steps[] = {
      {51,
       {add("expenses", "category_id", "TEXT NULL"), add("expenses", "wallet_id", "TEXT NULL"),
        add("expenses", "status", "TEXT NULL"), add("expenses", "due_date", "INTEGER NULL"),
        add("expenses", "paid_at", "INTEGER NULL"), add("expenses", "paid_by", "TEXT NULL"),
        add("expenses", "recurring_id", "TEXT NULL")}},
      {52,
       {add("wallets", "account_title", "TEXT NULL"), add("wallets", "account_no", "TEXT NULL"),
        add("wallets", "iban", "TEXT NULL"), add("wallets", "branch_code", "TEXT NULL"),
        add("wallets", "branch_name", "TEXT NULL"), add("wallets", "custom_fields_json", "TEXT NOT NULL DEFAULT '[]'")}},
      {54,
       {add("recurring_expenses", "frequency", "TEXT NULL"), add("recurring_expenses", "weekday", "INTEGER NULL"),
        add("recurring_expenses", "month_of_year", "INTEGER NULL")}},
      {57,
       {add("purchase_items", "variant_id", "TEXT NULL"),
        add("purchase_items", "stock_moved", "INTEGER NOT NULL DEFAULT 0 CHECK (\"stock_moved\" IN (0, 1))")}},
      {60,
       {add("purchase_items", "condition", "TEXT NULL"), add("purchase_items", "status", "TEXT NULL"),
        add("purchase_items", "extra_json", "TEXT NOT NULL DEFAULT '[]'")}},
      {61, {add("supplier_payments", "purchase_id", "TEXT NULL")}},
      {62, {add("supplier_payments", "reason", "TEXT NULL")}},
      {70, {add("expenses", "employee_id", "TEXT NULL")}},
  };
  std::set<int> listed;
  for (const Step& step : steps) {
    listed.insert(step.version);
    QStringList got;
    for (const auto& ref : schema::columnsAddedAt(step.version))
      if (moneyOrSupplierTable(ref.table->sqlName))
        got << QStringLiteral("%1.%2 %3").arg(s(ref.table->sqlName), s(ref.column->sqlName),
                                              schema::columnDefinition(*ref.column, step.version));
    EXPECT_EQ(got, step.columns) << step.version;
  }
  // No other step adds a column to these tables.
  for (int v = 2; v <= schema::kSchemaVersion; ++v) {
    if (listed.count(v)) continue;
    for (const auto& ref : schema::columnsAddedAt(v))
      EXPECT_FALSE(moneyOrSupplierTable(ref.table->sqlName)) << v << " " << ref.table->sqlName << "." << ref.column->sqlName;
  }
}

}  // namespace mshistory
}  // namespace qirvane
