// Loan lines: the balance rule, legs and due days, write-off with its loss expense,
// closing, the edit that replaces a line in one transaction, and the person cascade.
#include "money_fixture.h"

#include "core/repos/expense_repo.h"
#include "core/repos/loan_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/util/errors.h"

namespace qirvane {
namespace {

// Fixture with one person and the two bank wallets A and B. The tests compare three things that
// must move together: the loan line, the person's balance and the wallet balances.
class LoanRepoTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    db->setCursor("expense_categories", QDateTime::currentDateTime());
    wallets = std::make_unique<WalletRepo>(*db);
    repo = std::make_unique<LoanRepo>(*db);
    addBankWalletsAB(*wallets);
    personId = repo->createPerson("u", "biz", "Bilal");
  }
  // Fetches the row on each call, so the balance is current. A trashed person is returned too,
  // which the cascade test relies on.
  db::LoanPerson person() { return *repo->getPerson(personId); }
  // Arguments with nothing but the wallet legs set, naming which wallet pays or receives how much.
  LoanTxnArgs legs(QList<WalletLeg> l) {
    LoanTxnArgs a;
    a.legs = std::move(l);
    return a;
  }
  std::unique_ptr<WalletRepo> wallets;
  std::unique_ptr<LoanRepo> repo;
  QString personId;
};

TEST_F(LoanRepoTest, BalanceRule) {
  // The dead and adjust lines add their signed amounts, the other known kinds get their sign from
  // the kind, and the unknown one adds nothing, so the result is 435 and not 1434.
  EXPECT_EQ(loanBalanceOf({{"given", 1000}, {"taken", 300}, {"repaid_in", 200}, {"repaid_out", 50}, {"dead", -100},
                           {"adjust", -20}, {"opening", 5}, {"other", 999}}),
            1000 - 300 - 200 + 50 - 100 - 20 + 5);
}

TEST_F(LoanRepoTest, LinesLegsAndDueDays) {
  // A refused amount gives an empty result, not an exception. A given line must be above zero,
  // while an adjust line may be negative, since its sign says which way it corrects.
  EXPECT_FALSE(repo->addTxn("u", 0, "biz", "given", person(), day(2024, 3, 5)));
  EXPECT_FALSE(repo->addTxn("u", -500, "biz", "given", person(), day(2024, 3, 5)));
  ASSERT_TRUE(repo->addTxn("u", -500, "biz", "adjust", person(), day(2024, 3, 5)));
  EXPECT_EQ(person().balancePaisa(), -500);
  // An opening balance records an old debt, so no money moves now: the leg passed here is ignored
  // and wallet A stays at zero.
  const auto opening = repo->addTxn("u", 700, "biz", "opening", person(), day(2024, 3, 5), legs({{"A", 700}}));
  EXPECT_FALSE(repo->getTxn(*opening)->walletId());
  EXPECT_EQ(balanceOf("A"), 0);
  // The legs are equal and B is listed first, yet the line names A as its wallet, so the order of
  // the list does not decide it.
  auto a = legs({{"B", 500}, {"A", 500}});
  a.dueDate = QDateTime(QDate(2024, 4, 1), QTime(15, 0));
  const auto given = repo->addTxn("u", 1000, "biz", "given", person(), day(2024, 3, 5), a);
  EXPECT_EQ(repo->getTxn(*given)->walletId(), QString("A"));
  // The due time of 15:00 is cut to the start of its day, because a due date counts by calendar
  // day.
  EXPECT_EQ(repo->getTxn(*given)->dueDate()->time(), QTime(0, 0));
  EXPECT_EQ(balanceOf("A") + balanceOf("B"), -1000);
  // The arguments are reused with the due date still set, to check that a repayment line drops it.
  a.legs = {{"A", 100}};
  const auto repaid = repo->addTxn("u", 100, "biz", "repaid_in", person(), day(2024, 3, 5), a);
  EXPECT_FALSE(repo->getTxn(*repaid)->dueDate());
  EXPECT_EQ(person().balancePaisa(), -500 + 700 + 1000 - 100);
}

TEST_F(LoanRepoTest, WriteOffAndClosing) {
  repo->addTxn("u", 1000, "biz", "given", person(), day(2024, 3, 5));
  // A person can't be closed while 1000 is still owed; the write-off below brings the balance to
  // zero first.
  EXPECT_FALSE(repo->setClosed(person(), "u", true));
  const auto dead = repo->writeOff("u", "biz", QString("gone"), person(), -1000, day(2024, 3, 6));
  ASSERT_TRUE(dead);
  EXPECT_EQ(person().balancePaisa(), 0);
  const auto expenseId = repo->getTxn(*dead)->expenseId();
  ASSERT_TRUE(expenseId);
  // The expense id is worked out from the line id, so the loss of a given line can be found
  // without a search.
  EXPECT_EQ(*expenseId, loanLossExpenseIdFor(*dead));
  // The line holds -1000 but the expense holds the positive size of the loss.
  EXPECT_EQ(repo->expenses().get(*expenseId)->amountPaisa(), 1000);
  EXPECT_TRUE(repo->setClosed(person(), "u", true));
  EXPECT_TRUE(person().closedAt());
  // The loss belongs to its line, so trashing the line trashes the expense as well and restoring
  // brings both back.
  repo->deleteTxn(*repo->getTxn(*dead), "u");
  EXPECT_TRUE(repo->expenses().get(*expenseId)->deletedAt());
  EXPECT_TRUE(person().closedAt());  // trashing never reopens
  EXPECT_TRUE(repo->restoreTxn(*repo->getTxn(*dead), "u"));
  EXPECT_FALSE(repo->expenses().get(*expenseId)->deletedAt());
  // Restoring a line reopens the person, unlike trashing one.
  EXPECT_FALSE(person().closedAt());
  // A balance the shop owes: a positive dead line, no expense.
  repo->addTxn("u", 400, "biz", "taken", person(), day(2024, 3, 7));
  // The taken line put the balance at -400, so +400 settles it. The shop loses nothing here, hence
  // no expense.
  const auto gain = repo->writeOff("u", "biz", std::nullopt, person(), 400, day(2024, 3, 7));
  EXPECT_FALSE(repo->getTxn(*gain)->expenseId());
  EXPECT_EQ(person().balancePaisa(), 0);
}

TEST_F(LoanRepoTest, EditReplacesTheLine) {
  const auto id = repo->addTxn("u", 1000, "biz", "given", person(), day(2024, 3, 5), legs({{"A", 1000}}));
  // The edit trashes the old line and adds a new one under a new id. The balance must be 1200 and
  // not 2200, and the 1000 taken from wallet A must return before B pays.
  const auto newId = repo->editTxn("u", 1200, std::nullopt, person(), day(2024, 3, 6), *repo->getTxn(*id),
                                   std::nullopt, legs({{"B", 1200}}));
  ASSERT_TRUE(newId);
  EXPECT_TRUE(repo->getTxn(*id)->deletedAt());
  EXPECT_EQ(person().balancePaisa(), 1200);
  EXPECT_EQ(balanceOf("A"), 0);
  EXPECT_EQ(balanceOf("B"), -1200);
}

TEST_F(LoanRepoTest, AFailedReplacementLeavesTheOldLineLive) {
  const auto id = repo->addTxn("u", 1000, "biz", "given", person(), day(2024, 3, 5), legs({{"A", 1000}}));
  // Taken before the attempt, to show that the failed edit queues nothing for sync either.
  const qint64 outbox = totalOutbox();
  // The leg of 1100 does not add up to the amount of 1200, so the replacement throws. The trashing
  // of the old line must be undone with it, or the debt would vanish.
  EXPECT_THROW(repo->editTxn("u", 1200, std::nullopt, person(), day(2024, 3, 6), *repo->getTxn(*id), std::nullopt,
                             legs({{"B", 1100}})),
               ArgumentError);
  EXPECT_FALSE(repo->getTxn(*id)->deletedAt());
  EXPECT_EQ(person().balancePaisa(), 1000);
  EXPECT_EQ(balanceOf("A"), -1000);
  EXPECT_EQ(totalOutbox(), outbox);
  // A negative amount is refused with an empty result instead of an exception, and the old line
  // stays live here too.
  EXPECT_FALSE(repo->editTxn("u", -5, std::nullopt, person(), day(2024, 3, 6), *repo->getTxn(*id)));
  EXPECT_FALSE(repo->getTxn(*id)->deletedAt());
}

TEST_F(LoanRepoTest, PersonCascade) {
  const auto live = repo->addTxn("u", 1000, "biz", "given", person(), day(2024, 3, 5), legs({{"A", 1000}}));
  const auto own = repo->addTxn("u", 300, "biz", "taken", person(), day(2024, 3, 5));
  // This line goes to the trash on its own before the person does, so the person's restore must
  // not bring it back.
  repo->deleteTxn(*repo->getTxn(*own), "u");
  repo->deletePerson(person(), "u");
  EXPECT_TRUE(person().deletedAt());
  // The clock is not advanced between the two trashes, yet the person's mark is one higher than
  // that of the line trashed earlier, so the two stay distinguishable. The second query needs no
  // condition because there is just one person.
  EXPECT_EQ(count("SELECT deleted_at FROM loan_txns WHERE id = ?", *own) + 1, count("SELECT deleted_at FROM loan_people"));
  EXPECT_EQ(balanceOf("A"), 0);
  EXPECT_TRUE(repo->restorePerson(personId, "u"));
  EXPECT_FALSE(repo->getTxn(*live)->deletedAt());
  EXPECT_TRUE(repo->getTxn(*own)->deletedAt());
  // The restore puts the leg back on the wallet too. The balance is 1000 and not 700, as the taken
  // line of 300 stays out.
  EXPECT_EQ(balanceOf("A"), -1000);
  EXPECT_EQ(person().balancePaisa(), 1000);
}

// A written-off line trashed on its own whose loss was then brought back from the
// trash: the person's trash takes that loss too, so it stops lowering the profit.
TEST_F(LoanRepoTest, TrashingThePersonTakesTheLossOfAnEarlierTrashedLine) {
  ASSERT_TRUE(repo->addTxn("u", 1000, "biz", "given", person(), day(2024, 3, 5), legs({{"A", 1000}})));
  const auto off = repo->writeOff("u", "biz", std::nullopt, person(), -400, day(2024, 3, 6));
  ASSERT_TRUE(off);
  const auto expenseId = repo->getTxn(*off)->expenseId();
  ASSERT_TRUE(expenseId);
  repo->deleteTxn(*repo->getTxn(*off), "u");
  ExpenseRepo expenses(*db);
  // Two ways of restoring are tried in turn, and the second runs if the first refuses. Either will
  // do, as long as the loss is live while its line stays trashed.
  ASSERT_TRUE(expenses.restoreLeglessKharcha(*expenseId, "u") || expenses.restore(*expenseId, "u"));
  ASSERT_FALSE(expenses.get(*expenseId)->deletedAt());
  repo->deletePerson(person(), "u");
  // The person's trash must reach this loss through a line that was already in the trash, so
  // looking at live lines would not be enough.
  EXPECT_TRUE(expenses.get(*expenseId)->deletedAt());
}

}  // namespace
}  // namespace qirvane
