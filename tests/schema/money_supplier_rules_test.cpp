// The rules the money and supplier tables keep beyond their column definitions.

#include <gtest/gtest.h>

#include "core/db/tables/money_supplier_rules.h"

namespace qirvane {
namespace {

TEST(MoneySupplierRules, WalletBalanceFromOpeningAndLiveTransactions) {
  const QList<WalletTxAmount> txs = {{QStringLiteral("out"), 500, true}, {QStringLiteral("in"), 200, true}};
  EXPECT_EQ(walletBalance(1000, txs), 700);
  QList<WalletTxAmount> trashed = txs;
  trashed[0].live = false;
  EXPECT_EQ(walletBalance(1000, trashed), 1200);
  // Only "in" adds: any other direction word takes money out.
  EXPECT_EQ(walletTxEffect(QStringLiteral("adjust"), 300), -300);

  EXPECT_EQ(accountNoLast4(QStringLiteral("PK36-SCBL 0000 0011 2345 6702")), QStringLiteral("6702"));
  EXPECT_EQ(accountNoLast4(QStringLiteral("a1b2")), QStringLiteral("12"));
}

TEST(MoneySupplierRules, ExpenseStatesColoursAndFrequencies) {
  EXPECT_TRUE(expenseCountsAsPaid(std::nullopt));
  EXPECT_TRUE(expenseCountsAsPaid(QStringLiteral("paid")));
  EXPECT_FALSE(expenseCountsAsPaid(QStringLiteral("due")));

  const QDateTime startOfToday(QDate(2024, 3, 10), QTime(0, 0));
  EXPECT_TRUE(expenseIsOverdue(QStringLiteral("due"), startOfToday.addSecs(-1), startOfToday));
  EXPECT_FALSE(expenseIsOverdue(QStringLiteral("due"), startOfToday, startOfToday));
  EXPECT_FALSE(expenseIsOverdue(QStringLiteral("paid"), startOfToday.addDays(-3), startOfToday));
  EXPECT_FALSE(expenseIsOverdue(QStringLiteral("due"), std::nullopt, startOfToday));

  EXPECT_EQ(expenseCategoryColour(QStringLiteral("0EA5E9")), 0xFF0EA5E9u);
  EXPECT_EQ(expenseCategoryColour(QStringLiteral("#ef4444")), 0xFFEF4444u);
  for (const char* none : {"", "  ", "zz1122", "1FFFFFFF"})
    EXPECT_FALSE(expenseCategoryColour(QString::fromLatin1(none)).has_value()) << none;
  EXPECT_FALSE(expenseCategoryColour(std::nullopt).has_value());

  EXPECT_EQ(recurringFrequency(std::nullopt), QStringLiteral("monthly"));
  EXPECT_EQ(recurringFrequency(QStringLiteral("weekly")), QStringLiteral("weekly"));
}

TEST(MoneySupplierRules, SupplierBalanceFoldsBillsAndPayments) {
  const auto reason = [](const char* r) { return std::optional<QString>(QString::fromLatin1(r)); };
  const QList<SupplierBill> bills = {
      {QStringLiteral("purchase"), 10000, true},
      {QStringLiteral("return"), 500, true},
      {QStringLiteral("import"), 300, true},     // an unknown kind counts as a purchase
      {QStringLiteral("purchase"), 9999, false}, // trashed bills count for nothing
  };
  const QList<SupplierPaymentAmount> payments = {
      {QStringLiteral("out"), std::nullopt, 4000, true},
      {QStringLiteral("in"), std::nullopt, 700, true},     // a refund raises what is owed
      {QStringLiteral("in"), reason("bonus"), 900, true},  // a bonus changes nothing
      {QStringLiteral("out"), reason("bonus_cut"), 200, true},
      {QStringLiteral("out"), std::nullopt, 8888, false},
  };
  // 2000 opening + 10000 - 500 + 300 - 4000 + 700 + 0 - 200
  EXPECT_EQ(supplierOwed(2000, bills, payments), 8300);
  EXPECT_EQ(supplierOwed(-1500, {}, {}), -1500);  // an advance stays negative

  EXPECT_TRUE(isSupplierBonus(QStringLiteral("in"), reason("bonus")));
  EXPECT_TRUE(isSupplierBonus(QStringLiteral("out"), reason("bonus_cut")));
  EXPECT_FALSE(isSupplierBonus(QStringLiteral("out"), reason("bonus")));
  EXPECT_FALSE(isSupplierBonus(QStringLiteral("in"), std::nullopt));

  const QString id = supplierAccountIdFor(QStringLiteral("biz-1"), QStringLiteral("party-9"));
  EXPECT_EQ(id, supplierAccountIdFor(QStringLiteral("biz-1"), QStringLiteral("party-9")));
  EXPECT_NE(id, supplierAccountIdFor(QStringLiteral("biz-2"), QStringLiteral("party-9")));
  // Every device must meet in one row: the value is fixed by the name "biz-1:supplier:party-9".
  EXPECT_EQ(id, QStringLiteral("6c1f3a49-9103-5c2f-b314-74f6c31ab8a5"));
}

TEST(MoneySupplierRules, CorrectionsShiftTheOpeningBalance) {
  // Owed 1,000 corrected to 800 on an account opened at 300.
  const SupplierCorrectionAmounts added = addSupplierCorrection(300, 1000, 800);
  EXPECT_EQ(added, (SupplierCorrectionAmounts{1000, 800, -200, 100}));
  // The opening shift brings the rebuilt balance to the stated amount.
  EXPECT_EQ(supplierOwed(added.openingOwedPaisa, {{QStringLiteral("purchase"), 700, true}}, {}), 800);

  // Restated as 900 while the balance stands at 800.
  const SupplierCorrectionAmounts edited = editSupplierCorrection(added.openingOwedPaisa, 800, added.deltaPaisa, 900);
  EXPECT_EQ(edited, (SupplierCorrectionAmounts{1000, 900, -100, 200}));

  // Trashing the first form of the correction gives its 200 back.
  EXPECT_EQ(openingAfterTrashedCorrection(added.openingOwedPaisa, added.deltaPaisa), 300);
}

TEST(MoneySupplierRules, PurchaseLineKeysAndAmounts) {
  const auto text = [](const char* t) { return std::optional<QString>(QString::fromLatin1(t)); };
  EXPECT_EQ(purchaseItemKey(text(" p1 "), text(" v7 "), QStringLiteral("Rice")), QStringLiteral("v7"));
  EXPECT_EQ(purchaseItemKey(text("p1"), text("  "), QStringLiteral("Rice")), QStringLiteral("p1"));
  EXPECT_EQ(purchaseItemKey(std::nullopt, text("v7"), QStringLiteral("  Basmati Rice ")),
            QStringLiteral("basmati rice"));  // a variant counts only with its product

  struct Case {
    qint64 rate;
    std::optional<double> qty;
    qint64 amount;
  };
  const QList<Case> cases = {
      {1250, 4.0, 5000},
      {333, 1.5, 500},         // 499.5 rounds up
      {-333, 1.5, -500},       // halves go away from zero
      {1000, std::nullopt, 1000},  // no quantity counts as 1
      {199, 0.25, 50},         // 49.75
      {7, 0.0, 0},
      // Exact halves whose quantity has no exact binary form still round away from zero.
      {15, 4.1, 62},           // 61.5
      {25, 0.58, 15},          // 14.5
      {-15, 4.1, -62},
      {30, 2.05, 62},          // 61.5
      {1, 0.005, 0},           // 0.005
      {100, 0.005, 1},         // 0.5
      {3, 1234567.5, 3703703}, // 3703702.5
  };
  for (const auto& c : cases)
    EXPECT_EQ(purchaseLineAmount(c.rate, c.qty), c.amount) << c.rate << " x " << c.qty.value_or(-1);

  EXPECT_TRUE(purchaseLinePending(text("pending")));
  EXPECT_TRUE(purchaseLinePending(text("in_transit")));
  EXPECT_FALSE(purchaseLinePending(text("received")));
  EXPECT_FALSE(purchaseLinePending(std::nullopt));
}

}  // namespace
}  // namespace qirvane
