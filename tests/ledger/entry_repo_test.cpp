// Adding entries: the rows, legs, balances and outbox rows of one action, the
// refusals, the sale lines with their stock, notifications and approvals.
#include "ledger_fixture.h"

#include "core/repos/repo_base.h"
#include "core/repos/wallet_legs.h"

namespace qirvane {
namespace {

using test::LedgerFixture;

class AddEntry : public LedgerFixture {};

TEST_F(AddEntry, SplitReceiptWritesLegsBalancesAndOneOperationGroup) {
  const QString id = add(entry("received", 1000, QList<WalletLeg>{{"cash", 300}, {"bank", 700}}));
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT account_id FROM entries WHERE id = ?", id), "bank");
  EXPECT_EQ(liveLegs(id), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ? AND direction = 'in'", id), 2);
  EXPECT_EQ(walletBalance("cash"), 300);
  EXPECT_EQ(walletBalance("bank"), 700);
  EXPECT_EQ(khataBalance(), -1000);
  EXPECT_EQ(count("SELECT balance_paisa FROM parties WHERE id = 'p1'"), -1000);
  EXPECT_EQ(count("SELECT dena_paisa FROM businesses WHERE id = 'biz'"), 1000);
  // entries, the edit log, two legs, two wallet pushes: one action.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT op_group) FROM outbox"), 1);
  EXPECT_EQ(outbox("entries"), 1);
  EXPECT_EQ(outbox("edit_logs"), 1);
  EXPECT_EQ(outbox("wallet_transactions"), 2);
  EXPECT_EQ(outbox("khatas"), 0) << "the khata's touch and balance are caches";
  EXPECT_EQ(outbox("parties"), 0);
  const Payload wire = Payload::parse(query::scalar<QString>(db->connection(),
                                                             "SELECT payload_json FROM outbox WHERE table_name = 'entries'"));
  EXPECT_EQ(wire.str("entry_date"), "2024-03-05");
  EXPECT_EQ(wire.str("account_id"), "bank");
  EXPECT_FALSE(wire.boolean("is_edited", true));
}

TEST_F(AddEntry, EqualLegsPickTheSmallerWalletAndLateHoursKeepTheDay) {
  auto a = entry("received", 1000, QList<WalletLeg>{{"mobile", 500}, {"bank", 500}});
  a.date = QDateTime(QDate(2024, 3, 5), QTime(23, 30));
  const QString id = add(a);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT account_id FROM entries WHERE id = ?", id), "bank");
  EXPECT_EQ(count("SELECT entry_date FROM entries WHERE id = ?", id), toUnixSeconds(QDate(2024, 3, 5).startOfDay()));
}

TEST_F(AddEntry, MalformedSplitThrowsBeforeWriting) {
  EXPECT_THROW(entries->addEntry(entry("received", 1000, QList<WalletLeg>{{"cash", 999}})), ArgumentError);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);
}

TEST_F(AddEntry, TrashedWalletDropsTheLegsButKeepsTheEntry) {
  run("UPDATE wallets SET deleted_at = 5 WHERE id = 'bank'");
  const QString id = add(entry("received", 1000, QList<WalletLeg>{{"cash", 300}, {"bank", 700}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = ? AND account_id IS NULL", id), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions"), 0);
  EXPECT_EQ(khataBalance(), -1000);
}

TEST_F(AddEntry, OtherTypesGetNoLegsAndCountAsGiven) {
  auto a = entry("adjust", 400, QList<WalletLeg>{{"cash", 400}});
  a.gateApproval = true;
  const QString id = add(a);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = ? AND account_id IS NULL", id), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions"), 0);
  EXPECT_EQ(khataBalance(), 400);
  ASSERT_EQ(approvals.offers.size(), 1);
  EXPECT_EQ(approvals.offers[0].summary, QStringLiteral("Added entry given Rs 4"));
}

TEST_F(AddEntry, ApprovalSummaries) {
  struct Case {
    const char* type;
    std::optional<QString> settlement;
    const char* summary;
  } cases[] = {
      {"received", std::nullopt, "Added payment received Rs 10"},
      {"gave", std::nullopt, "Added entry given Rs 10"},
      {"received", QStringLiteral("discount"), "Gave discount Rs 10"},
      {"received", QStringLiteral("loss"), "Wrote off Rs 10"},
      {"received", QStringLiteral("markup"), "markup Rs 10"},
  };
  for (const auto& c : cases) {
    auto a = entry(c.type, 1000);
    a.settlement = c.settlement;
    a.gateApproval = true;
    add(a);
    EXPECT_EQ(approvals.offers.last().summary, QString::fromUtf8(c.summary));
    EXPECT_EQ(approvals.offers.last().actionType, QStringLiteral("entry_add"));
  }
}

TEST_F(AddEntry, SaleLinesWriteItemsAndMoveStockOnlyForNamedProducts) {
  run("INSERT INTO product_costs (id, business_id, product_id, avg_cost_paisa) VALUES ('biz|rice|', 'biz', 'rice', 150)");
  auto a = entry("gave", 2600, QList<WalletLeg>{{"cash", 2600}});
  a.productLines = {
      {QStringLiteral("rice"), std::nullopt, QStringLiteral(" Rice "), 2.5, 400},
      {QStringLiteral(""), std::nullopt, QStringLiteral("Loose bag"), 1, 100},  // an empty id names no product
      {std::nullopt, std::nullopt, QStringLiteral("Service"), 1, 1500},
      {QStringLiteral("oil"), std::nullopt, QStringLiteral("Oil"), 0, 300},  // nothing sold
  };
  const QString id = add(a);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_items WHERE entry_id = ?", id), 3);
  EXPECT_EQ(outbox("sale_items"), 3);
  ASSERT_EQ(stock->moves.size(), 1);
  EXPECT_EQ(stock->moves[0].productId, QStringLiteral("rice"));
  EXPECT_EQ(stock->moves[0].qty, -2.5);
  EXPECT_EQ(stock->moves[0].reason, QStringLiteral("sale"));
  EXPECT_EQ(stock->moves[0].note, QStringLiteral("Rice"));
  EXPECT_EQ(stock->moves[0].saleItemId,
            query::scalar<QString>(db->connection(), "SELECT id FROM sale_items WHERE position = 0"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE product_id = ''"), 0);
  // Costs: the pool's average for a product, none for a free line.
  EXPECT_EQ(count("SELECT unit_cost_paisa FROM sale_items WHERE position = 0"), 150);
  EXPECT_EQ(count("SELECT cost_value_paisa FROM sale_items WHERE position = 0"), 375);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT cost_source FROM sale_items WHERE position = 0"), "avg");
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_items WHERE position = 2 AND cost_source IS NULL"), 1);
  EXPECT_EQ(count("SELECT amount_paisa FROM sale_items WHERE position = 0"), 1000);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT op_group) FROM outbox"), 1);
}

TEST_F(AddEntry, ReceivedEntriesNeverWriteSaleLines) {
  auto a = entry("received", 500);
  a.productLines = {{QStringLiteral("rice"), std::nullopt, QStringLiteral("Rice"), 1, 500}};
  add(a);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_items"), 0);
  EXPECT_TRUE(stock->moves.isEmpty());
}

TEST_F(AddEntry, LotLineIsClampedToThePiecesStillInStock) {
  stock->inStock = {"l1", "l3"};
  auto a = entry("gave", 3000);
  ProductSaleLine line{QStringLiteral("phone"), std::nullopt, QStringLiteral("Phone"), 3, 1000};
  line.lotIds = {"l1", "l2", "l3"};
  line.discountPaisa = 100;
  a.productLines = {line};
  add(a);
  EXPECT_EQ(query::scalar<double>(db->connection(), "SELECT qty FROM sale_items"), 2.0);
  EXPECT_EQ(count("SELECT amount_paisa FROM sale_items"), 2000) << "a re-quoted line carries no discount";
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT cost_source FROM sale_items"), "unit");
  EXPECT_EQ(count("SELECT cost_value_paisa FROM sale_items"), 2000);
  EXPECT_EQ(stock->sold, (QStringList{"l1", "l3"}));
}

TEST_F(AddEntry, WithoutAStockPortASaleOfAProductRollsBack) {
  EntryRepo bare(*db);
  auto a = entry("gave", 500);
  a.productLines = {{QStringLiteral("rice"), std::nullopt, QStringLiteral("Rice"), 1, 500}};
  EXPECT_THROW(bare.addEntry(a), AppError);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);
}

TEST_F(AddEntry, CustomerIsToldUnlessItIsTheirOwnActionOrAConfirmedReport) {
  run("UPDATE parties SET linked_user_id = 'cust' WHERE id = 'p1'");
  add(entry("received", 1000));
  ASSERT_EQ(count("SELECT COUNT(*) FROM notifications"), 1);
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT body FROM notifications"),
            "We received your payment of Rs 10. Thank you!");
  EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT title FROM notifications"), "Shop");
  auto own = entry("gave", 500);
  own.actorUserId = QStringLiteral("cust");
  add(own);
  auto report = entry("received", 500);
  report.paymentSubmissionId = QStringLiteral("s1");
  add(report);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 1);
  EXPECT_EQ(outbox("notifications"), 1);
}

TEST_F(AddEntry, RetriedWithItsIdWritesNothingTwice) {
  auto a = entry("received", 1000, QList<WalletLeg>{{"cash", 1000}});
  a.settlement = QStringLiteral("loss");
  a.id = QStringLiteral("writeoff-1");
  add(a);
  const qint64 rows = count("SELECT COUNT(*) FROM outbox");
  const AddEntryResult again = entries->addEntry(a);
  EXPECT_EQ(again.result, LedgerResult::AlreadyRecorded);
  EXPECT_EQ(again.id, QStringLiteral("writeoff-1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), rows);
  EXPECT_EQ(khataBalance(), -1000);
  EXPECT_EQ(walletBalance("cash"), 1000);
}

TEST_F(AddEntry, AKhataTrashedMeanwhileTakesNoEntry) {
  const qint64 rows = count("SELECT COUNT(*) FROM outbox");
  run("UPDATE khatas SET deleted_at = 5 WHERE id = 'k1'");
  EXPECT_THROW(add(entry("received", 700, QList<WalletLeg>{{"cash", 700}})), RowGone);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM wallet_transactions"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), rows);
  EXPECT_EQ(walletBalance("cash"), 0);
}

TEST(SaleLines, Arithmetic) {
  ProductSaleLine l{std::nullopt, std::nullopt, QStringLiteral("x"), 1.5, 333};
  EXPECT_EQ(saleLineGrossPaisa(l), 500);
  l.discountPaisa = -50;
  EXPECT_EQ(saleLineAmountPaisa(l), 500);
  l.discountPaisa = 900;
  EXPECT_EQ(saleLineAmountPaisa(l), 0);
  EXPECT_FALSE(saleLineUsable({std::nullopt, std::nullopt, QStringLiteral(" "), 1, 1}));
  EXPECT_FALSE(saleLineUsable({QStringLiteral("p"), std::nullopt, QString(), std::nan(""), 1}));
  EXPECT_EQ(itemNoteFor({{std::nullopt, std::nullopt, "Rice", 2.5, 0}, {std::nullopt, std::nullopt, "Oil", 1, 0}}),
            QStringLiteral("Rice ×2.5, Oil"));
  EXPECT_EQ(itemNoteFor({{std::nullopt, std::nullopt, "Sugar", 3.0, 0}}), QStringLiteral("Sugar ×3"));
  EXPECT_EQ(itemNoteFor({{std::nullopt, std::nullopt, " ", 3.0, 0}}), std::nullopt);
}

}  // namespace
}  // namespace qirvane
